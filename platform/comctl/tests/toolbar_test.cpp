/*
 * Drives real toolbar windows through messages and simulated input, and checks layout, commands,
 * labels and tooltips. Most tests build a bar from a list of command ids, where 0 stands for a
 * separator, then compare item rectangles as text or aim clicks at their centres. Handlers
 * installed on the fixture record the commands sent to the parent and supply the tooltip texts.
 * The tooltip tests depend on order: the pointer moves first, then the driver's clock is advanced
 * past the delay in question.
 */
#include "fixture.h"

using namespace comctltest;

namespace {

class Toolbar : public ComctlTest {
protected:
    // Buttons 100.. with bitmaps 0.., separators as given by id 0.
    HWND Make(DWORD style, int width, const std::vector<int>& ids, BYTE wrapAt = 0xFF) {
        // The two CCS styles stop the bar from fitting itself to its parent, so the rows break by
        // the width given here and the expected rectangles stay fixed.
        HWND tb = Child(TOOLBARCLASSNAMEA, style | CCS_NORESIZE | CCS_NOPARENTALIGN, {0, 0, width, 80}, 50);
        // The bar must know the structure size before buttons are added, since it steps through
        // the array by it.
        SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        HBITMAP bmp = Strip(16, 15, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0),
                                     RGB(0, 255, 255), RGB(255, 0, 255)});
        // With a null instance the second member is taken as a bitmap handle, not a resource id.
        TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(bmp)};
        EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 6, reinterpret_cast<LPARAM>(&ab)), 0);
        DeleteObject(bmp);
        std::vector<TBBUTTON> buttons;
        // Counts real buttons only: ids 100, 101, 0, 102 get images 0, 1, none and 2.
        int image = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            TBBUTTON b{};
            if (ids[i] == 0) {
                // For a separator iBitmap is its width, and the zero left here asks for the
                // default, which the expected rectangles show to be 8 pixels.
                b.fsStyle = TBSTYLE_SEP;
            } else {
                b.iBitmap = image++;
                b.idCommand = ids[i];
                b.fsState = TBSTATE_ENABLED;
                // Zero would name the first pooled string, so -1 says that the button has no
                // label.
                b.iString = -1;
            }
            // The mark ends the row after button i. The default of 0xFF lies beyond the short
            // lists used here, so it marks nothing.
            if (i == wrapAt) b.fsState |= TBSTATE_WRAP;
            buttons.push_back(b);
        }
        EXPECT_TRUE(SendMessageA(tb, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data())));
        SendMessageA(tb, TB_AUTOSIZE, 0, 0);
        return tb;
    }
    static RECT Item(HWND tb, int index) {
        RECT r{};
        EXPECT_TRUE(SendMessageA(tb, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Rectangles are compared as strings so that a failure prints the coordinates.
    static std::string Str(RECT r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
};

TEST_F(Toolbar, ItemRectanglesWithSeparatorsAndExplicitWraps) {
    // Wrapping after index 3, which is button 102, sends 103 to the second row. The first row adds
    // up as 24 + 24 + 8 + 24 = 80.
    HWND tb = Make(0, 400, {100, 101, 0, 102, 103}, 3);
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONSIZE, 0, 0), MAKELONG(24, 22));
    const char* expected[] = {"0,0,24,22", "24,0,48,22", "48,0,56,22", "56,0,80,22", "0,22,24,44"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Str(Item(tb, i)), expected[i]) << i;
    EXPECT_EQ(SendMessageA(tb, TB_GETROWS, 0, 0), 2);
    // The separator takes up an index as well, so the fourth button is found at 4.
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, 103, 0), 4);
    // x = 50 falls within the separator at 48 to 56; its index is 2, hence -2.
    POINT onSep{50, 5};
    EXPECT_EQ(SendMessageA(tb, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&onSep)), -2) << "separators answer negated";
}

TEST_F(Toolbar, WrapableBarBreaksAtTheSeparatorWithAGap) {
    // 3 x 24 + 8 = 80; the fourth button would end at 104 > 100.
    HWND tb = Make(TBSTYLE_WRAPABLE, 100, {100, 101, 102, 0, 103, 104, 105});
    EXPECT_TRUE(SendMessageA(tb, TB_GETSTATE, 103, 0) >= 0);
    TBBUTTON sep{};
    SendMessageA(tb, TB_GETBUTTON, 3, reinterpret_cast<LPARAM>(&sep));
    EXPECT_TRUE(sep.fsState & TBSTATE_WRAP) << "the wrap mark goes on the separator";
    // The gap is two thirds of the separator's width in whole pixels, 16 / 3 = 5, so the second
    // row runs from 27 to 49.
    int gap = 8 * 2 / 3;
    EXPECT_EQ(Str(Item(tb, 2)), "48,0,72,22");
    EXPECT_EQ(Str(Item(tb, 4)), "0," + std::to_string(22 + gap) + ",24," + std::to_string(44 + gap));
    EXPECT_EQ(Str(Item(tb, 6)), "48," + std::to_string(22 + gap) + ",72," + std::to_string(44 + gap));

    // Without a separator in the row, the button before the one that does not fit wraps.
    HWND tb2 = Make(TBSTYLE_WRAPABLE, 60, {100, 101, 102});
    EXPECT_EQ(Str(Item(tb2, 1)), "24,0,48,22");
    EXPECT_EQ(Str(Item(tb2, 2)), "0,22,24,44");
    // Flat bars put the whole separator width between the rows.
    HWND tb3 = Make(TBSTYLE_WRAPABLE | TBSTYLE_FLAT, 100, {100, 101, 102, 0, 103});
    // 22 for the first row plus the full 8 of the separator puts the second row at 30.
    EXPECT_EQ(Str(Item(tb3, 4)), "0,30,24,52");
}

TEST_F(Toolbar, ClicksCommandAndCheckGroupsAreExclusive) {
    HWND tb = Make(0, 400, {100, 101, 102});
    TBBUTTON check{};
    check.iBitmap = 3;
    check.idCommand = 200;
    check.fsState = TBSTATE_ENABLED;
    check.fsStyle = TBSTYLE_CHECKGROUP;
    check.iString = -1;
    // The pair stand side by side at indexes 3 and 4, which makes them one group; only the command
    // differs.
    TBBUTTON check2 = check;
    check2.idCommand = 201;
    SendMessageA(tb, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&check));
    SendMessageA(tb, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&check2));
    std::vector<int> commands;
    // Only listens: returning false leaves the message to be handled as usual.
    OnMessage() = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT&) {
        if (h == host && msg == WM_COMMAND && reinterpret_cast<HWND>(lParam) == tb) commands.push_back(LOWORD(wParam));
        return false;
    };
    auto centre = [&](int i) {
        RECT r = Item(tb, i);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    drive.Click(tb, centre(1));
    // 102 is disabled before its click, so it must be absent from the recorded commands.
    SendMessageA(tb, TB_ENABLEBUTTON, 102, FALSE);
    drive.Click(tb, centre(2));
    drive.Click(tb, centre(3));
    drive.Click(tb, centre(4));
    // Pressed and released outside: no command.
    drive.Press(tb, centre(0));
    // The five buttons end at x = 120, so this point is off them all, yet still on the bar.
    drive.MoveTo(tb, {300, 70});
    drive.Release(tb, {300, 70});
    // Both group buttons send their command, and checking 201 released 200.
    EXPECT_EQ(commands, (std::vector<int>{101, 200, 201}));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 200, 0));
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 201, 0));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, 102, 0));
}

TEST_F(Toolbar, StringPoolGivesLabels) {
    HWND tb = Child(TOOLBARCLASSNAMEA, CCS_NORESIZE, {0, 0, 400, 60}, 50);
    // The list ends at a double null, of which the literal supplies the second. The answer is the
    // index of the first string added: 0 here, then 2 after "Open" and "Save".
    EXPECT_EQ(SendMessageA(tb, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("Open\0Save\0")), 0);
    EXPECT_EQ(SendMessageA(tb, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>("Print\0")), 2);
    TBBUTTON b{};
    b.idCommand = 7;
    b.fsState = TBSTATE_ENABLED;
    b.iString = 2;
    SendMessageA(tb, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
    char text[32] = "";
    // The length leaves out the terminator.
    EXPECT_EQ(SendMessageA(tb, TB_GETBUTTONTEXTA, 7, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Print");
    EXPECT_GT(HIWORD(SendMessageA(tb, TB_GETBUTTONSIZE, 0, 0)), 22) << "labels make the buttons taller";
}

TEST_F(Toolbar, ToolTipAppearsAfterTheDelayAndFollowsTheMouse) {
    HWND tb = Make(TBSTYLE_TOOLTIPS, 400, {100, 101, 0, 102});
    HWND tip = reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tip);
    // Three tools for four items: the separator gets none.
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 3);
    std::vector<UINT_PTR> asked;
    OnNotify() = [&](NMHDR* n, LRESULT&) {
        if (n->code != TTN_GETDISPINFOA) return false;
        auto* di = reinterpret_cast<NMTTDISPINFOA*>(n);
        asked.push_back(n->idFrom);
        wsprintfA(di->szText, "Command %d", static_cast<int>(n->idFrom));
        // The text is written into the structure's own buffer, because a local one would be gone
        // by the time the tip reads it.
        di->lpszText = di->szText;
        return true;
    };
    auto centre = [&](int i) {
        RECT r = Item(tb, i);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    UINT initial = static_cast<UINT>(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    EXPECT_EQ(initial, GetDoubleClickTime());
    drive.MoveTo(tb, centre(1));
    // Stops 50 ms short of the delay; the next step of 100 ms ends 50 ms past it.
    drive.Advance(initial - 50);
    EXPECT_FALSE(IsWindowVisible(tip)) << "not before the delay";
    drive.Advance(100);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(platform::testing::WindowText(tip), "Command 101");
    // The text was asked for once, with the command id as the tool's id.
    EXPECT_EQ(asked, (std::vector<UINT_PTR>{101}));
    EXPECT_EQ(CodesFrom(nullptr, {TTN_GETDISPINFOA, TTN_SHOW, TTN_POP}),
              (std::vector<UINT>{TTN_GETDISPINFOA, TTN_SHOW}));
    RECT tr;
    GetWindowRect(tip, &tr);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_GT(tr.top, cursor.y) << "below the pointer";

    // Moving to the next button while the tip is up: the reshow delay.
    drive.MoveTo(tb, centre(3));
    EXPECT_FALSE(IsWindowVisible(tip));
    // Only the shorter reshow time is waited for, with 10 ms to spare. Item 3 is button 102, as
    // the separator sits at 2.
    drive.Advance(static_cast<DWORD>(SendMessageA(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0)) + 10);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(platform::testing::WindowText(tip), "Command 102");

    // Leaving the bar takes it down.
    Notes().clear();
    drive.MoveTo(host, {300, 300});
    drive.Advance(200);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(CodesFrom(nullptr, {TTN_POP}), (std::vector<UINT>{TTN_POP}));

    // The autopop time takes it down too.
    drive.MoveTo(tb, centre(0));
    drive.Advance(initial + 10);
    EXPECT_TRUE(IsWindowVisible(tip));
    // By default a tip stays up for ten times the initial delay. It has already been up for some
    // 10 ms, so this step ends just past that time.
    drive.Advance(initial * 10);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(Toolbar, InactiveToolTipStaysHidden) {
    HWND tb = Make(TBSTYLE_TOOLTIPS, 400, {100});
    HWND tip = reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0));
    OnNotify() = [&](NMHDR* n, LRESULT&) {
        if (n->code != TTN_GETDISPINFOA) return false;
        // A literal outlives the handler, so the pointer can be handed over directly.
        reinterpret_cast<NMTTDISPINFOA*>(n)->lpszText = const_cast<char*>("tip");
        return true;
    };
    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    drive.MoveTo(tb, {10, 10});
    drive.Advance(2000);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    // Activating alone shows nothing; a fresh mouse move, here by one pixel, is what starts the
    // delay again.
    drive.MoveTo(tb, {11, 10});
    drive.Advance(GetDoubleClickTime() + 10);
    EXPECT_TRUE(IsWindowVisible(tip));
}

}  // namespace
