/*
 * Drives TVMicroScrollBar controls with simulated mouse input and clock steps, and checks what
 * they report to their parent. Each test creates its own control, and the inherited log collects
 * the messages that arrive. Tests that count messages clear the log after set-up, because setting
 * the position or range by a call also reports. Scrolls() then picks the scroll messages out of
 * the log, while range, position, flags and colours are read back from the control itself.
 */
#include "control_fixture.h"

namespace {

class MicroScroll : public ControlTest {
protected:
    // With the default height of 24 the halves meet at y 12, so the tests press at y 3 for the
    // first half and y 18 for the second. No id is passed here; the notifications expected later
    // carry id 7.
    HWND Make(DWORD style = MSS_VERTICAL, const char* text = "", int w = 14, int h = 24) {
        return Child("TVMicroScrollBar", text, style, 10, 10, w, h);
    }
    // Builds a new vector from the log on each call, so a result kept in a variable does not grow
    // with later input. WM_COMMAND notifications are left out.
    std::vector<Notification> Scrolls() const {
        std::vector<Notification> out;
        for (const Notification& e : log)
            if (e.msg == WM_VSCROLL || e.msg == WM_HSCROLL) out.push_back(e);
        return out;
    }
};

}  // namespace

TEST_F(MicroScroll, CreationTextGivesTheRangeAndPosition) {
    struct Case {
        const char* text;
        WORD minimum, maximum, position;
    };
    // The text must hold exactly three numeric fields, otherwise the defaults 0, 9 and 5 stay. A
    // position outside the range is replaced: 30 in 1..20 becomes 10, which is (1 + 20) / 2
    // rounded down. The reversed range 2..0 is taken as written here, although MSDwRangeSet
    // refuses one.
    const Case cases[] = {
        {"1,20,30", 1, 20, 10}, {"1,20,7", 1, 20, 7}, {"1,x,5", 0, 9, 5}, {"7", 0, 9, 5},
        {"1,2,", 0, 9, 5},  {"1,2", 0, 9, 5},      {"", 0, 9, 5},       {"1,2,3,4", 0, 9, 5},
        {",5,3", 0, 5, 3},  // an empty field counts 0
        {"2,,1", 2, 0, 1},
    };
    for (const Case& c : cases) {
        HWND ms = Make(MSS_VERTICAL | MSS_TEXTHASRANGE, c.text);
        ASSERT_NE(ms, nullptr);
        EXPECT_EQ(MSDwRangeGet(ms), MAKELONG(c.minimum, c.maximum)) << c.text;
        EXPECT_EQ(MSWCurrentPosGet(ms), c.position) << c.text;
        DestroyWindow(ms);
    }
    HWND plain = Make(MSS_VERTICAL, "1,20,30");
    EXPECT_EQ(MSDwRangeGet(plain), MAKELONG(0, 9)) << "the text counts only with its style";
}

TEST_F(MicroScroll, RangeAndPositionAreCheckedAndReported) {
    HWND ms = Make();
    // The minimum must lie below the maximum. A refused range returns -1 and reports nothing.
    EXPECT_EQ(MSDwRangeSet(ms, 4, 4), -1);
    EXPECT_EQ(MSDwRangeSet(ms, 5, 4), -1);
    EXPECT_TRUE(log.empty());
    // Puts the position on the lower bound for the range change below. The setter returns the
    // previous position, here the default 5, and its own report must be cleared.
    ASSERT_EQ(MSWCurrentPosSet(ms, 0), 5);
    log.clear();
    // Position 0 lies on the new bound, so it moves to the middle, (0 + 10) / 2 = 5. The old range
    // is returned, and the range notification comes before the scroll message.
    EXPECT_EQ(MSDwRangeSet(ms, 0, 10), MAKELONG(0, 9));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msg, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(log[0].wParam, MAKEWPARAM(7, MSN_RANGECHANGE));
    EXPECT_EQ(log[1].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(log[1].wParam, 5u);
    EXPECT_EQ(log[1].lParam, MAKELONG(5, 0)) << "a position on a new bound counts as outside";
    log.clear();
    EXPECT_EQ(MSWCurrentPosSet(ms, 11), -1);
    EXPECT_EQ(MSWCurrentPosSet(ms, 10), 5) << "the bounds themselves are allowed";
    EXPECT_EQ(MSWCurrentPosSet(ms, 0), 10);
    // Only the two accepted positions are reported; the refused 11 adds no message.
    EXPECT_EQ(Scrolls().size(), 2u);
}

TEST_F(MicroScroll, FlagsColoursAndAssociate) {
    HWND ms = Make();
    // The setters return the earlier state as 0 or 1, while the getters return the style bit
    // itself.
    EXPECT_EQ(MSFNoPegScrollSet(ms, TRUE), 0);
    EXPECT_EQ(MSFNoPegScrollGet(ms), MSS_NOPEGSCROLL);
    EXPECT_EQ(MSFNoPegScrollSet(ms, FALSE), 1);
    EXPECT_EQ(MSFInvertRangeSet(ms, TRUE), 0);
    EXPECT_EQ(MSFInvertRangeGet(ms), MSS_INVERTRANGE);
    // A colour that has not been set reads as -1, also as the previous value returned by the first
    // set. An index outside the known colours gives 0 instead.
    EXPECT_EQ(MSCrColorGet(ms, MSCOLOR_ARROW), -1);
    EXPECT_EQ(MSCrColorSet(ms, MSCOLOR_ARROW, RGB(1, 2, 3)), -1);
    EXPECT_EQ(MSCrColorGet(ms, MSCOLOR_ARROW), static_cast<LRESULT>(RGB(1, 2, 3)));
    EXPECT_EQ(MSCrColorSet(ms, 5, RGB(1, 2, 3)), 0);
    EXPECT_EQ(MSCrColorGet(ms, 5), 0);
    EXPECT_EQ(SendMessageA(ms, WM_USER + 40, 0, 0), 0);

    EXPECT_EQ(MSHwndAssociateSet(ms, reinterpret_cast<HWND>(0x7777)), -1);
    // The second control gets id 8, so the id 7 in the loss notification shows that it names the
    // control losing its associate. It goes to the old associate, the parent.
    HWND other = Child("TVMicroScrollBar", "", MSS_VERTICAL, 50, 10, 14, 24, 8);
    log.clear();
    EXPECT_EQ(MSHwndAssociateSet(ms, other), reinterpret_cast<LRESULT>(parent));
    ASSERT_EQ(log.size(), 1u) << "the new associate is a control, which records nothing";
    EXPECT_EQ(log[0].wParam, MAKEWPARAM(7, MSN_ASSOCIATELOSS));
    EXPECT_EQ(MSHwndAssociateGet(ms), reinterpret_cast<LRESULT>(other));
}

TEST_F(MicroScroll, PressingAHalfStepsAndRepeatsWhileHeld) {
    HWND ms = Make();
    MSWCurrentPosSet(ms, 5);
    log.clear();
    // The press itself steps at once, from 5 to 6, without waiting for the repeat delay.
    drive.Press(ms, {7, 18});  // second half: up toward the maximum
    ASSERT_EQ(Scrolls().size(), 1u);
    EXPECT_EQ(Scrolls()[0].wParam, 1u);
    EXPECT_EQ(Scrolls()[0].lParam,
              MAKELONG(6, static_cast<WORD>(reinterpret_cast<UINT_PTR>(ms) & 0xFFFF)));
    drive.Advance(399);
    EXPECT_EQ(Scrolls().size(), 1u) << "no repeat before 400 ms";
    drive.Advance(1);
    EXPECT_EQ(Scrolls().size(), 2u);
    // The press gave 6 and the first repeat 7, so the repeats at 450 and 500 ms end on 9, the
    // default maximum.
    drive.Advance(100);
    EXPECT_EQ(Scrolls().size(), 4u) << "then every 50 ms";
    EXPECT_EQ(MSWCurrentPosGet(ms), 9);
    drive.Advance(100);
    EXPECT_EQ(Scrolls().size(), 6u) << "at the bound the unchanged position is still reported";
    EXPECT_EQ(LOWORD(Scrolls().back().lParam), 9);
    drive.Release(ms, {7, 18});
    drive.Advance(200);
    EXPECT_EQ(Scrolls().size(), 6u) << "the repeat stops with the button";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MicroScroll, NoScrollAtBoundAndInversion) {
    // With MSS_NOPEGSCROLL a step that cannot change the position sends nothing, neither on the
    // press nor on the repeat at 400 ms.
    HWND ms = Make(MSS_VERTICAL | MSS_NOPEGSCROLL);
    MSWCurrentPosSet(ms, 9);
    log.clear();
    drive.Press(ms, {7, 18});
    drive.Advance(500);
    drive.Release(ms, {7, 18});
    EXPECT_TRUE(Scrolls().empty());

    MSFInvertRangeSet(ms, TRUE);
    drive.Click(ms, {7, 3});  // the first half now increases... at the maximum
    EXPECT_TRUE(Scrolls().empty());
    drive.Click(ms, {7, 18});
    ASSERT_EQ(Scrolls().size(), 1u);
    EXPECT_EQ(LOWORD(Scrolls()[0].lParam), 8);
    EXPECT_EQ(Scrolls()[0].wParam, 1u) << "the code names the half, not the direction";
}

TEST_F(MicroScroll, DraggingOutStopsTheRepeatAndBackInResumesIt) {
    HWND ms = Make();
    MSWCurrentPosSet(ms, 2);
    log.clear();
    drive.Press(ms, {7, 3});
    // The point is still inside the control but in the other half, so leaving the pressed half is
    // enough to suspend the repeat.
    drive.MoveTo(ms, {7, 20});
    drive.Advance(600);
    EXPECT_EQ(Scrolls().size(), 1u);
    drive.MoveTo(ms, {7, 4});
    // Back in the pressed half, 50 ms are enough for the next step; the first delay of 400 ms is
    // not waited for again. The position goes from 2 to 1 on the press and to 0 here.
    drive.Advance(50);
    EXPECT_EQ(Scrolls().size(), 2u);
    drive.Release(ms, {7, 4});
    EXPECT_EQ(MSWCurrentPosGet(ms), 0);
}

TEST_F(MicroScroll, OrientationDecidesTheMessage) {
    // Vertical wins when both styles are set, and a control with neither counts as horizontal. The
    // wide controls are split by x: 20 of 24 is the second half, code 1, and 3 is the first, code
    // 0.
    HWND both = Make(MSS_VERTICAL | MSS_HORIZONTAL);
    drive.Click(both, {7, 3});
    HWND horizontal = Child("TVMicroScrollBar", "", MSS_HORIZONTAL, 40, 10, 24, 14, 9);
    drive.Click(horizontal, {20, 7});
    HWND neither = Child("TVMicroScrollBar", "", 0, 80, 10, 24, 14, 10);
    drive.Click(neither, {3, 7});
    const std::vector<Notification> s = Scrolls();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].msg, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(s[1].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(s[1].wParam, 1u);
    EXPECT_EQ(s[2].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(s[2].wParam, 0u);
}

TEST_F(MicroScroll, CancelModeStopsTracking) {
    HWND ms = Make();
    log.clear();
    drive.Press(ms, {7, 18});
    SendMessageA(ms, WM_CANCELMODE, 0, 0);
    // Without the cancel, repeats would begin at 400 ms; the one message counted comes from the
    // press.
    drive.Advance(600);
    EXPECT_EQ(Scrolls().size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MicroScroll, Pictures) {
    // Maps each expected colour to its letter in the stored pictures. If two system colours are
    // equal, the map keeps the first entry, which makes no difference for the two that share '#'.
    const std::map<COLORREF, char> key = {
        {GetSysColor(COLOR_BTNFACE), '.'},  {GetSysColor(COLOR_BTNSHADOW), 's'},
        {RGB(255, 255, 255), 'w'},          {GetSysColor(COLOR_WINDOWFRAME), '#'},
        {GetSysColor(COLOR_BTNTEXT), '#'},
    };
    HWND ms = Make();
    ExpectPicture("microscroll_raised", Picture(ms, key));
    drive.Press(ms, {7, 3});
    ExpectPicture("microscroll_first_pressed", Picture(ms, key));
    drive.Release(ms, {7, 3});
    EnableWindow(ms, FALSE);
    drive.Idle();
    ExpectPicture("microscroll_disabled", Picture(ms, key));
}
