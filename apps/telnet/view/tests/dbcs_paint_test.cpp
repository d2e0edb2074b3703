// Double-byte characters on a Japanese system are painted whole: a paint
// that starts on a character's second half draws its first half too, one
// that covers only its first half draws the second too, on the screen and
// in the history.
#include "view_fixture.h"

#include "core/emumodes.h"
#include "core/screencell.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "dbcs.h"
#include "panes.h"

#include <platform/profile.h>

#include <cstdlib>
#include <string>

namespace viewtest {
namespace {

// 日 A 漾 in Shift-JIS: columns 0-1, 2, 3-4. The second's lead byte keeps
// its value as a glyph, which is what the history tests.
const std::string kRow = "\x93\xFA" "A" "\xE0\x40";

class DbcsPainting : public ViewFixture {
protected:
    void SetUp() override {
        setenv("TARVIC_SYSTEM_LOCALE", "JPN", 1);
        WriteProfileStringA("intl", "sLanguage", "jpn");
        DBCS_Release(nullptr);
        DBCS_Init();
        ASSERT_TRUE(DBCS_IsLanguageSystem());
    }
    void TearDown() override {
        ViewFixture::TearDown();
        DBCS_Release(nullptr);
        unsetenv("TARVIC_SYSTEM_LOCALE");
    }
    void OpenDoubleByteHost() {
        Open();
        emulator->Modes(0) |= MODE_DBCS_HOST;
    }
    int Half(int column, int row = 0) {
        const CScreenCell* c = emulator->Page()->m_pRing->RowAt(row)->CellAt(column);
        return (c->ext & EXT_DBCS_MASK) >> EXT_DBCS_SHIFT;
    }
    // Paints over the cells with a colour no rendition has.
    void Spoil(HDC dc, int first, int last, int row = 0) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{first * CW(), row * CH(), (last + 1) * CW(), (row + 1) * CH()};
        FillRect(dc, &r, red);
        DeleteObject(red);
    }
    std::string Inks(int first, int last, int row = 0) {
        std::string s;
        for (int c = first; c <= last; ++c) s += CellInk(View(), c, row) + "--\n";
        return s;
    }
};

TEST_F(DbcsPainting, APaintOnEitherHalfOfAScreenCharacterDrawsItWhole) {
    OpenDoubleByteHost();
    Feed(kRow);
    ASSERT_EQ(Half(0), DBCS_HALF_LEAD);
    ASSERT_EQ(Half(1), DBCS_HALF_TRAIL);
    ASSERT_EQ(Half(2), DBCS_HALF_NONE);
    ASSERT_EQ(Half(3), DBCS_HALF_LEAD);
    const std::string first = Inks(0, 1), second = Inks(3, 4);
    const COLORREF background = CellBackground(View(), 0, 0);

    // A paint erases from its first cell to the right edge: the second
    // character is checked after the first.
    HDC dc = GetDC(View()->m_hWnd);
    Spoil(dc, 0, 1);
    RECT secondHalf{1, 0, 2, 1};
    View()->ScreenPane()->Paint(dc, nullptr, FALSE, TRUE, FALSE, &secondHalf, TRUE, FALSE, nullptr);
    EXPECT_EQ(CellBackground(View(), 0, 0), background) << "the first half is drawn with the second";
    EXPECT_EQ(CellBackground(View(), 1, 0), background);
    EXPECT_EQ(Inks(0, 1), first);

    Spoil(dc, 3, 4);
    RECT firstHalf{3, 0, 4, 1};
    View()->ScreenPane()->Paint(dc, nullptr, FALSE, TRUE, FALSE, &firstHalf, TRUE, FALSE, nullptr);
    EXPECT_EQ(CellBackground(View(), 4, 0), background) << "the second half is drawn with the first";
    EXPECT_EQ(Inks(3, 4), second);
    ReleaseDC(View()->m_hWnd, dc);
}

TEST_F(DbcsPainting, SingleByteTextIsPaintedAsItWas) {
    OpenDoubleByteHost();
    Feed("AB");
    HDC dc = GetDC(View()->m_hWnd);
    Spoil(dc, 0, 1);
    RECT second{1, 0, 2, 1};
    View()->ScreenPane()->Paint(dc, nullptr, FALSE, TRUE, FALSE, &second, TRUE, FALSE, nullptr);
    ReleaseDC(View()->m_hWnd, dc);
    EXPECT_NE(CellBackground(View(), 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(CellBackground(View(), 0, 0), RGB(255, 0, 0)) << "a single-byte neighbour is left alone";
}

TEST_F(DbcsPainting, AHistoryRunOnAFirstHalfTakesItsSecondHalfAlong) {
    OpenDoubleByteHost();
    Feed(kRow);
    std::string lines;
    for (int i = 0; i < 24; ++i) lines += "\r\n";
    Feed(lines);
    // One history line above the screen: the double-byte row.
    const int end = View()->GetScrollPos(SB_VERT);
    View()->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, end - 1), 0);
    drive.Idle();
    ASSERT_EQ(View()->HistoryPane()->PaneRect().bottom, CH());
    const std::string whole = Inks(3, 4);
    const COLORREF background = CellBackground(View(), 4, 0);

    HDC dc = GetDC(View()->m_hWnd);
    Spoil(dc, 3, 4);
    RECT lead{3 * CW(), 0, 4 * CW(), CH()};
    View()->HistoryPane()->Paint(dc, &lead, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
    ReleaseDC(View()->m_hWnd, dc);
    EXPECT_EQ(CellBackground(View(), 4, 0), background) << "the second half is drawn with the first";
    EXPECT_EQ(Inks(3, 4), whole);
}

}  // namespace
}  // namespace viewtest
