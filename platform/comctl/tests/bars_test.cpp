// Status bar, progress bar, up-down and header controls.
#include "fixture.h"

using namespace comctltest;

namespace {

class Bars : public ComctlTest {};

TEST_F(Bars, StatusBarPartsTextOwnerDrawAndSimpleMode) {
    HWND sb = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Ready", host, 60);
    ASSERT_TRUE(sb);
    RECT hostRect, sbRect;
    GetClientRect(host, &hostRect);
    GetWindowRect(sb, &sbRect);
    // Both corners of the screen rectangle are mapped into host client coordinates, so the bottom
    // edge can be compared with the client rectangle.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&sbRect), 2);
    EXPECT_EQ(sbRect.bottom, hostRect.bottom) << "it sits at the bottom of its parent";
    EXPECT_EQ(sbRect.right - sbRect.left, hostRect.right);
    // Each entry is the right edge of a part: part 0 covers 0 to 100, part 1 covers 100 to 200,
    // and part 2 runs from 200 to the end of the bar.
    int rights[] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    int back[4] = {};
    EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 3);
    EXPECT_EQ(back[1], 200);
    // The part index and the drawing style share wParam, so part 1 with a raised border is `1 |
    // SBT_POPOUT`.
    EXPECT_TRUE(SendMessageA(sb, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Line 1")));
    char buf[32] = "";
    LRESULT r = SendMessageA(sb, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Line 1");
    EXPECT_EQ(LOWORD(r), 6);
    EXPECT_EQ(HIWORD(r), SBT_POPOUT);
    EXPECT_EQ(platform::testing::WindowText(sb), "Ready") << "the window text is part 0";
    RECT part{};
    EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part)));
    EXPECT_EQ(part.right, hostRect.right) << "-1 runs to the end";

    std::vector<std::pair<UINT, ULONG_PTR>> drawn;
    // The handler refers to the local `drawn`. This is sound because TearDown clears the handler
    // before it destroys the windows, so no message reaches it after the test body has ended.
    OnMessage() = [&](HWND h, UINT msg, WPARAM, LPARAM lParam, LRESULT& res) {
        if (h != host || msg != WM_DRAWITEM) return false;
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        drawn.emplace_back(di->itemID, di->itemData);
        res = TRUE;
        return true;
    };
    // For an owner-drawn part lParam is a plain value, not a string. It comes back as itemData in
    // WM_DRAWITEM.
    SendMessageA(sb, SB_SETTEXTA, 2 | SBT_OWNERDRAW, 1234);
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTA, 2, 0), 1234) << "owner-drawn parts give back their data";
    // UpdateWindow paints before it returns, so the WM_DRAWITEM has been recorded by the time
    // `drawn` is checked.
    UpdateWindow(sb);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), (std::pair<UINT, ULONG_PTR>{2, 1234}));

    SendMessageA(sb, SB_SIMPLE, TRUE, 0);
    EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
    SendMessageA(sb, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Menu help"));
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf)) & 0xFFFF, 6)
        << "the parts keep their text under the simple part";
    SendMessageA(sb, SB_SIMPLE, FALSE, 0);
    EXPECT_FALSE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
    // Both counts must be refused: a bar needs at least one part, and 300 is over the control's
    // limit of 256.
    int bad[1] = {0};
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(bad)));
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(bad)));
}

TEST_F(Bars, ProgressBarClampsAndSteps) {
    HWND pb = Child(PROGRESS_CLASSA, 0, {10, 10, 210, 30}, 61);
    // TRUE asks for the low limit and FALSE for the high one; a new bar runs from 0 to 100.
    EXPECT_EQ(SendMessageA(pb, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETRANGE, FALSE, 0), 100);
    // The result is the previous range, packed as low and high words. The position was 0, so the
    // new range 10 to 50 lifts it to 10.
    EXPECT_EQ(SendMessageA(pb, PBM_SETRANGE32, 10, 50), MAKELONG(0, 100));
    // PBM_SETPOS returns the position before the call, here 10. The requested 70 is then cut to
    // the upper limit 50.
    EXPECT_EQ(SendMessageA(pb, PBM_SETPOS, 70, 0), 10) << "the position was clamped to the new range";
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 50);
    SendMessageA(pb, PBM_SETPOS, 20, 0);
    SendMessageA(pb, PBM_SETSTEP, 15, 0);
    SendMessageA(pb, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 35);
    SendMessageA(pb, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 50);
    // 50 + 15 = 65 is 15 past the upper limit 50, and the excess is counted from the lower limit:
    // 10 + 15 = 25.
    SendMessageA(pb, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 25) << "past the end it starts over";
    SendMessageA(pb, PBM_DELTAPOS, 5, 0);
    EXPECT_EQ(SendMessageA(pb, PBM_GETPOS, 0, 0), 30);
    drive.Idle();
}

TEST_F(Bars, UpDownStepsItsBuddyAndAsksFirst) {
    HWND edit = Child("EDIT", WS_BORDER, {10, 10, 110, 30}, 62);
    HWND ud = Child(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, {0, 0, 16, 20}, 63);
    // The range has to be set before the position, because 998 lies outside the default range.
    SendMessageA(ud, UDM_SETRANGE32, 0, 1500);
    SendMessageA(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageA(ud, UDM_SETPOS, 0, 998);
    EXPECT_EQ(platform::testing::WindowText(edit), "998");
    RECT er, ur;
    GetWindowRect(edit, &er);
    GetWindowRect(ud, &ur);
    EXPECT_EQ(ur.left, er.right) << "aligned to the buddy's right";
    std::vector<int> deltas;
    bool refuse = false;
    // The delta is recorded before the answer is given, so a refused step is listed too. A nonzero
    // result stops the change, and `refuse` is captured by reference so that the test can switch
    // it on later.
    OnNotify() = [&](NMHDR* n, LRESULT& r) {
        if (n->code != UDN_DELTAPOS) return false;
        deltas.push_back(reinterpret_cast<NMUPDOWN*>(n)->iDelta);
        r = refuse;
        return true;
    };
    std::vector<int> scrolls;
    // This only records the new position from the high word; returning false leaves the message to
    // the rest of HostProc.
    OnMessage() = [&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
        if (h == host && msg == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION) scrolls.push_back(HIWORD(wParam));
        return false;
    };
    RECT client;
    GetClientRect(ud, &client);
    // The upper half of the control steps up and the lower half steps down. Two clicks near the
    // top take 998 to 999 and then 1000.
    drive.Click(ud, {client.right / 2, 2});
    drive.Click(ud, {client.right / 2, 2});
    EXPECT_EQ(platform::testing::WindowText(edit), "1,000") << "thousands are separated";
    drive.Click(ud, {client.right / 2, client.bottom - 2});
    // The position is in the low word only; the high word reports whether it could be read, so it
    // is masked off.
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS, 0, 0) & 0xFFFF, 999);
    // The keys go to the edit control, and UDS_ARROWKEYS lets the up-down control act on them
    // there.
    SetFocus(edit);
    drive.Key(VK_UP);
    EXPECT_EQ(platform::testing::WindowText(edit), "1,000") << "arrow keys in the buddy";
    refuse = true;
    drive.Key(VK_UP);
    EXPECT_EQ(platform::testing::WindowText(edit), "1,000") << "the parent refused";
    // Two clicks up, one down and two keys make five requests. The last was refused, so there are
    // only four scroll messages.
    EXPECT_EQ(deltas, (std::vector<int>{1, 1, -1, 1, 1}));
    EXPECT_EQ(scrolls, (std::vector<int>{999, 1000, 999, 1000}));
    // Typed text is read back.
    SetWindowTextA(edit, "42");
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS, 0, 0) & 0xFFFF, 42);
}

TEST_F(Bars, HeaderColumnsClicksAndDividerDrags) {
    HWND hd = Child(WC_HEADERA, HDS_BUTTONS, {0, 0, 400, 20}, 64);
    const char* names[] = {"Name", "Size", "Date"};
    for (int i = 0; i < 3; ++i) {
        HDITEMA it{};
        it.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        it.pszText = const_cast<char*>(names[i]);
        // Widths of 100, 110 and 120 put the column edges at 0, 100, 210 and 330, which the
        // rectangle and hit tests below depend on.
        it.cxy = 100 + 10 * i;
        it.fmt = HDF_LEFT | HDF_STRING;
        EXPECT_EQ(SendMessageA(hd, HDM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&it)), i);
    }
    EXPECT_EQ(SendMessageA(hd, HDM_GETITEMCOUNT, 0, 0), 3);
    RECT r{};
    EXPECT_TRUE(SendMessageA(hd, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 210);
    EXPECT_EQ(r.right, 330);
    HDHITTESTINFO hit{};
    // x = 101 lies inside column 1, but a divider can be grabbed from both sides, so the hit
    // belongs to the divider of column 0.
    hit.pt = {101, 5};
    EXPECT_EQ(SendMessageA(hd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_ONDIVIDER));
    hit.pt = {150, 5};
    EXPECT_EQ(SendMessageA(hd, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(HHT_ONHEADER));

    drive.Click(hd, {150, 5});
    // The drag moves the right edge of column 0 from 100 to 140, so its width becomes 140.
    drive.Drag(hd, {100, 5}, {140, 5});
    // No filter is passed to CodesFrom, so an extra notification from the header would fail this
    // too. The width change is reported only after tracking has ended.
    EXPECT_EQ(CodesFrom(hd), (std::vector<UINT>{HDN_ITEMCLICKA, HDN_BEGINTRACKA, HDN_TRACKA, HDN_TRACKA, HDN_TRACKA,
                                                HDN_TRACKA, HDN_ENDTRACKA, HDN_ITEMCHANGINGA, HDN_ITEMCHANGEDA}));
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    SendMessageA(hd, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(it.cxy, 140);

    // HDM_LAYOUT takes the available area, fills `wp` with the place for the header and moves the
    // top of `area` down by the header's height.
    RECT area{0, 0, 400, 300};
    WINDOWPOS wp{};
    HDLAYOUT lay{&area, &wp};
    EXPECT_TRUE(SendMessageA(hd, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&lay)));
    EXPECT_GT(wp.cy, 0);
    EXPECT_EQ(area.top, wp.cy) << "the rest of the area is below the header";
}

}  // namespace
