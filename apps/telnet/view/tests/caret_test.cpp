// The caret: only while connected, hidden by operation 2 over cursor moves
// until operation 3, twice as wide on double-width rows, the drawn block of
// setting 209 = 0 inverting exactly the cursor cell; the popup menu's pause
// item by connection type; a drag held below the view scrolling to the end.
#include "view_fixture.h"

#include "core/neighbours/session.h"
#include "selection.h"
#include "tncolors.h"

#include <platform/internal/user_internal.h>

namespace viewtest {
namespace {

using platform::user::GetCaretState;

// Follows the caret through the platform's caret state and, where the view draws its own block,
// through the pixels. Tests of the system caret give the view the focus first, since the caret
// belongs to the focused window, then feed text and compare the caret's place with the cursor's
// cell. The later tests use the mouse and the popup menu: word selection by double click, the
// menu's items, and scrolling during a drag. Settings are changed through emutest and read by the
// view code when the action runs.
class Caret : public ViewFixture {
protected:
    void Focus() {
        ::SetFocus(View()->m_hWnd);
        drive.Idle();
    }
    // Shown means owned by this view, with no hide outstanding, at the cell's top left pixel. The
    // column is counted in single-width cells, so a double-width row needs its own sum.
    bool CaretShownAt(int column, int row) {
        const auto c = GetCaretState();
        return c.owner == View()->m_hWnd && c.hideLevel == 0 && c.pos.x == column * CW() && c.pos.y == row * CH();
    }
};

TEST_F(Caret, NoCaretWhileDisconnectedThenItFollowsTheCursor) {
    Open();
    emutest::SetSessionState(0);
    Focus();
    Feed("abc");
    EXPECT_EQ(GetCaretState().owner, nullptr);
    // No caret exists yet, and the hide count must still be even; a hide left over here would keep
    // the later caret from showing.
    EXPECT_EQ(View()->CaretHideCount(), 0);

    emutest::SetSessionState(TNSTATE_CONNECTED);
    ::SetFocus(nullptr);
    // Taking the focus away and giving it back lets the view make its caret now that the session
    // is connected. The text fed while disconnected has moved the cursor, so "abc" and "de" end at
    // column 5.
    Focus();
    Feed("de");
    EXPECT_TRUE(CaretShownAt(5, 0)) << GetCaretState().pos.x << "," << GetCaretState().pos.y;
    EXPECT_EQ(GetCaretState().width, CW());
    EXPECT_EQ(GetCaretState().height, CH());
    Feed("\r\nxy");
    EXPECT_TRUE(CaretShownAt(2, 1));
    // Losing the focus destroys it.
    ::SetFocus(nullptr);
    drive.Idle();
    EXPECT_EQ(GetCaretState().owner, nullptr);
}

TEST_F(Caret, OperationTwoHidesItOverCursorMovesUntilOperationThree) {
    Open();
    Focus();
    Feed("ab");
    ASSERT_TRUE(CaretShownAt(2, 0));
    Post(DOP_CURSOR_HIDE);
    Feed("cd\r\nef");
    // An update alone must not bring the caret back. It only appears with the show operation, and
    // then at the cursor's latest cell, (2, 1).
    Post(DOP_CARET_UPDATE);
    EXPECT_NE(GetCaretState().hideLevel, 0);
    Post(DOP_CURSOR_SHOW);
    EXPECT_TRUE(CaretShownAt(2, 1)) << GetCaretState().hideLevel;
}

TEST_F(Caret, OnADoubleWidthRowTheCaretIsTwiceAsWide) {
    Open();
    Focus();
    Feed("\x1b#6ab");
    const auto c = GetCaretState();
    EXPECT_EQ(c.width, 2 * CW());
    // After two characters the cursor is in column 2, and each column is two cells wide: 2 * 2 *
    // CW.
    EXPECT_EQ(c.pos.x, 4 * CW());
    EXPECT_EQ(c.hideLevel, 0);
    Feed("\r\nxyz");
    EXPECT_EQ(GetCaretState().width, CW());
    EXPECT_TRUE(CaretShownAt(3, 1));
}

TEST_F(Caret, TheDrawnCaretInvertsExactlyTheCursorCell) {
    SessionSettings s;
    s.blinkingCursor = 0;
    Open(s);
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetNormalColors(&fg, &bg);
    // Inverting takes each channel from 255, so a channel of 0 becomes 255. Doing it twice gives
    // the old colour back, which is why the block has to be drawn exactly once after each paint.
    const COLORREF inverted = RGB(255 - GetRValue(bg), 255 - GetGValue(bg), 255 - GetBValue(bg));
    Focus();
    Feed("\r\n   ");
    // With the drawn block the view owns no system caret, even with the focus.
    EXPECT_EQ(GetCaretState().owner, nullptr);
    // Every pixel of cell (3, 1) is inverted, none of its neighbours'.
    for (int y = 0; y < CH(); ++y)
        for (int x = 0; x < CW(); ++x) ASSERT_EQ(Pixel(View(), 3 * CW() + x, CH() + y), inverted) << x << "," << y;
    for (POINT n : {POINT{2, 1}, POINT{4, 1}, POINT{3, 0}, POINT{3, 2}})
        EXPECT_EQ(CellBackground(View(), n.x, n.y), bg) << n.x << "," << n.y;
    // Moving on leaves no block behind; a repaint neither.
    Feed(" ");
    EXPECT_EQ(CellBackground(View(), 3, 1), bg);
    EXPECT_EQ(CellBackground(View(), 4, 1), inverted);
    ::InvalidateRect(View()->m_hWnd, nullptr, TRUE);
    drive.Idle();
    EXPECT_EQ(CellBackground(View(), 4, 1), inverted);
    EXPECT_EQ(CellBackground(View(), 3, 1), bg);
}

TEST_F(Caret, ADoubleClickSelectsTheWordFromItsFirstColumn) {
    Open();
    Feed("a word, " + std::string(140, 'z') + "\r\n");
    struct Case {
        int mode, column;
        RECT screen;
    };
    // Line mode (0) takes one column more; a blank selects nothing.
    for (const Case c : {Case{1, 3, RECT{2, 0, 6, 1}}, Case{0, 4, RECT{2, 0, 7, 1}}, Case{1, 1, RECT{0, 0, 0, 0}}}) {
        emutest::SetIntSetting(24, c.mode);
        // Puts time between the cases, so a click does not join up with the one before.
        drive.Advance(1000);
        drive.DoubleClick(View()->m_hWnd, {c.column * CW() + 2, CH() / 2});
        drive.Idle();
        // The word lies in columns 2 to 5 and the right edge is exclusive, so block mode gives 6
        // and line mode 7.
        const RECT r = Split().m_pSelection->GetScreenRect(1);
        EXPECT_TRUE(r.left == c.screen.left && r.right == c.screen.right && r.top == c.screen.top &&
                    r.bottom == c.screen.bottom)
            << c.mode << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_FALSE(Split().m_pSelection->IsTracking());
    }
}

TEST_F(Caret, ThePopupMenuHasThePauseItemOfTheConnectionType) {
    Open();
    struct Case {
        int type;
        UINT present, absent;
    };
    for (const Case c : {Case{2, 297, 292}, Case{0, 292, 297}, Case{1, 292, 297}}) {
        emutest::SetIntSetting(38, c.type);
        emutest::SetIntSetting(24, 1);
        emutest::SetIntSetting(37, 0);
        HMENU m = PSMGR_MakePopupMenu();
        // GetMenuState returns 0xFFFFFFFF for a command the menu does not have.
        EXPECT_NE(GetMenuState(m, c.present, MF_BYCOMMAND), 0xFFFFFFFFu) << c.type;
        EXPECT_EQ(GetMenuState(m, c.absent, MF_BYCOMMAND), 0xFFFFFFFFu) << c.type;
        // The pause item comes just before Reset Size.
        int reset = -1;
        for (int i = 0; i < GetMenuItemCount(m); ++i)
            if (GetMenuItemID(m, i) == 269) reset = i;
        // Stays -1 without a Reset Size item; a position above 0 is needed for the item before it.
        ASSERT_GT(reset, 0);
        EXPECT_EQ(GetMenuItemID(m, reset - 1), c.present);
        EXPECT_TRUE(GetMenuState(m, 308, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(GetMenuState(m, 309, MF_BYCOMMAND) & MF_CHECKED);
        // The menu is made anew on every pass and belongs to the caller.
        DestroyMenu(m);
    }
}

TEST_F(Caret, ADragHeldBelowTheViewScrollsToTheEndOfTheRange) {
    Open();
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
    Feed(lines);
    // 40 lines and the cursor's line overflow the 24 rows, so there is history to scroll. The view
    // starts five rows above the end.
    const int end = View()->GetScrollPos(SB_VERT);
    View()->SetVertScroll(nullptr, end, 5, 0);
    ASSERT_EQ(View()->GetScrollPos(SB_VERT), end - 5);
    drive.Press(View()->m_hWnd, {2 * CW() + 1, 3 * CH() + 2});
    // The pointer stays on the last pixel row with the button down; the scrolling to the end
    // happens while the messages are worked off, with no further move.
    drive.MoveTo(View()->m_hWnd, {5 * CW() + 1, View()->Geometry()->pixelHeight - 1});
    drive.Idle();
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), end);
    drive.Release(View()->m_hWnd, {5 * CW() + 1, View()->Geometry()->pixelHeight - 1});
    EXPECT_FALSE(Split().m_pSelection->IsTracking());
}

}  // namespace
}  // namespace viewtest
