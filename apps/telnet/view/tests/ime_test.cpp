// The input method's calls, through an input method of the test's own bound
// in place of the library's: the caret places the composition window at the
// cursor while the host takes double-byte text and the input method is open;
// fitting or choosing the font makes it the composition font on a
// double-byte language system; every context taken is released.
#include "view_fixture.h"

#include "core/emumodes.h"
#include "core/neighbours/session.h"
#include "dbcs.h"
#include "keyboard_internal.h"

#include <platform/profile.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace viewtest {
namespace {

struct Recorder {
    bool open = true;
    std::vector<int> enables;
    int taken = 0, released = 0;
    std::vector<COMPOSITIONFORM> windows;
    std::vector<LOGFONTA> fonts;
    HWND lastWindow = nullptr;
};
// Global because the entry points are plain functions with no argument that could carry a test's
// own state.
Recorder g_ime;
// An arbitrary non-null handle that is compared but never dereferenced.
const HIMC kContext = reinterpret_cast<HIMC>(0x5A5A);

HIMC GetContext(HWND window) {
    ++g_ime.taken;
    g_ime.lastWindow = window;
    return kContext;
}
BOOL ReleaseContext(HWND, HIMC c) {
    // A foreign handle is not counted, so releasing the wrong context leaves taken and released
    // unequal, just as a forgotten release does.
    if (c == kContext) ++g_ime.released;
    return TRUE;
}
BOOL GetOpenStatus(HIMC c) { return c == kContext && g_ime.open; }
BOOL SetCompositionFont(HIMC, LOGFONTA* font) {
    g_ime.fonts.push_back(*font);
    return TRUE;
}
BOOL SetCompositionWindow(HIMC, COMPOSITIONFORM* form) {
    g_ime.windows.push_back(*form);
    return TRUE;
}

BOOL EnableIme(HWND, BOOL enable) {
    g_ime.enables.push_back(enable);
    return TRUE;
}

void BindRecorder() {
    g_ime = Recorder{};
    DBCSIMM entries{};
    entries.getContext = reinterpret_cast<void*>(&GetContext);
    entries.releaseContext = reinterpret_cast<void*>(&ReleaseContext);
    entries.getOpenStatus = reinterpret_cast<void*>(&GetOpenStatus);
    entries.setCompositionFont = reinterpret_cast<void*>(&SetCompositionFont);
    entries.setCompositionWindow = reinterpret_cast<void*>(&SetCompositionWindow);
    entries.enableIme = reinterpret_cast<void*>(&EnableIme);
    DBCS_BindImm(&entries);
}

class InputMethod : public ViewFixture {
protected:
    void TearDown() override {
        // Unbound before the base class tears down, so nothing done there reaches the recorder.
        DBCS_BindImm(nullptr);
        ViewFixture::TearDown();
        // The environment belongs to the whole process; a locale left set would carry over into
        // later tests.
        unsetenv("TARVIC_SYSTEM_LOCALE");
    }
};

TEST_F(InputMethod, TheCompositionWindowFollowsTheCursorOnlyForADoubleByteHostWithTheMethodOpen) {
    Open();
    BindRecorder();
    ::SetFocus(View()->m_hWnd);
    drive.Idle();
    // Sets the mode bit directly instead of having the host switch it on.
    emulator->Modes(0) |= MODE_DBCS_HOST;
    Feed("ab");
    ASSERT_FALSE(g_ime.windows.empty());
    // Refers into the vector, so it must not be used after the next Feed, which may append and
    // reallocate.
    const COMPOSITIONFORM& at = g_ime.windows.back();
    EXPECT_EQ(at.dwStyle, CFS_POINT);
    // "ab" leaves the cursor in column 2 of row 0, hence x is two cell widths and y is 0.
    EXPECT_EQ(at.ptCurrentPos.x, 2 * CW());
    EXPECT_EQ(at.ptCurrentPos.y, 0);
    EXPECT_EQ(g_ime.lastWindow, View()->m_hWnd);
    Feed("\r\nxyz");
    // The line break and "xyz" put the cursor in column 3 of row 1.
    EXPECT_EQ(g_ime.windows.back().ptCurrentPos.x, 3 * CW());
    EXPECT_EQ(g_ime.windows.back().ptCurrentPos.y, CH());
    EXPECT_EQ(g_ime.taken, g_ime.released);

    // A closed input method, or a host that takes no double-byte text: the
    // composition window stays where it is.
    g_ime.open = false;
    g_ime.windows.clear();
    Feed("1");
    EXPECT_TRUE(g_ime.windows.empty());
    // Opened again so that the cleared host mode is the one remaining reason for no call.
    g_ime.open = true;
    emulator->Modes(0) &= ~MODE_DBCS_HOST;
    Feed("2");
    EXPECT_TRUE(g_ime.windows.empty());
    EXPECT_EQ(g_ime.taken, g_ime.released);
}

TEST_F(InputMethod, WithoutBoundEntryPointsNothingIsCalled) {
    Open();
    DBCS_BindImm(nullptr);
    // The fresh recorder reports an open method and the host bit is set below, so the missing
    // entry points alone account for the silence.
    g_ime = Recorder{};
    ::SetFocus(View()->m_hWnd);
    drive.Idle();
    emulator->Modes(0) |= MODE_DBCS_HOST;
    Feed("ab");
    EXPECT_EQ(g_ime.taken, 0);
    EXPECT_FALSE(DBCS_ImeIsOpen(View()->m_hWnd));
    EXPECT_FALSE(DBCS_ImeSetCompositionWindow(View()->m_hWnd, POINT{1, 2}));
}

TEST_F(InputMethod, TheKeyboardUsesTheEntryPointsTheStartUpBound) {
    Open();
    BindRecorder();
    HWND view = View()->m_hWnd;
    // The query has side effects too: it enables the input method and moves the composition window
    // to the given point, unchanged.
    EXPECT_TRUE(KEYBOARD_ImeIsOpen(view, 5, 7));
    EXPECT_EQ(g_ime.enables, std::vector<int>{TRUE});
    ASSERT_EQ(g_ime.windows.size(), 1u);
    EXPECT_EQ(g_ime.windows[0].dwStyle, CFS_POINT);
    EXPECT_EQ(g_ime.windows[0].ptCurrentPos.x, 5);
    EXPECT_EQ(g_ime.windows[0].ptCurrentPos.y, 7);
    EXPECT_EQ(g_ime.lastWindow, view);
    g_ime.open = false;
    EXPECT_FALSE(KEYBOARD_ImeIsOpen(view, 5, 7));
    EXPECT_EQ(g_ime.taken, g_ime.released);

    DBCS_BindImm(nullptr);
    // The first half left counts and enables behind, which would spoil the checks for no calls.
    g_ime = Recorder{};
    EXPECT_FALSE(KEYBOARD_ImeIsOpen(view, 5, 7));
    EXPECT_TRUE(g_ime.enables.empty());
    EXPECT_EQ(g_ime.taken, 0);
}

TEST_F(InputMethod, FittingTheFontMakesItTheCompositionFontOnADoubleByteLanguageSystem) {
    Open();
    BindRecorder();
    HWND term = Split().m_hWnd;
    // Room for 80 columns of 8 pixels and 24 rows of 16, that is 640 by 384.
    TNFONT_FitFontToWindow(term, 24, 80, 80 * 8, 24 * 16, 0, 0);
    EXPECT_TRUE(g_ime.fonts.empty()) << "not a double-byte system";

    setenv("TARVIC_SYSTEM_LOCALE", "JPN", 1);
    WriteProfileStringA("intl", "sLanguage", "jpn");
    // Released and initialised again after the locale and profile are set, so that the start-up
    // runs under the Japanese settings.
    DBCS_Release(nullptr);
    DBCS_Init();
    BindRecorder();
    TNFONT_FitFontToWindow(term, 24, 80, 80 * 8, 24 * 16, 0, 0);
    ASSERT_EQ(g_ime.fonts.size(), 1u);
    EXPECT_EQ(g_ime.fonts[0].lfHeight, g_tnFont.main.lfHeight);
    EXPECT_EQ(g_ime.fonts[0].lfWidth, g_tnFont.main.lfWidth);
    EXPECT_STREQ(g_ime.fonts[0].lfFaceName, g_tnFont.main.lfFaceName);
    EXPECT_EQ(g_ime.lastWindow, term);
    EXPECT_EQ(g_ime.taken, g_ime.released);
    DBCS_Release(nullptr);
}

}  // namespace
}  // namespace viewtest
