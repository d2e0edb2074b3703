// Tab control: items, the current tab by mouse and keys with the parent
// able to refuse, geometry and the display area.
#include "fixture.h"

#include <platform/tabctrl.h>

using namespace comctltest;

namespace {

// Fixture for the tab tests: one helper builds the control, and the other two read a tab's place
// and text back through messages, so the expectations rest on what the control itself answers.
class TabCtrl : public ComctlTest {
protected:
    // Inserts the labels in order, so the index returned for label i must be i. Item i carries the
    // value 100 + i, which lets a test recognise an item after its index has shifted.
    HWND MakeTabs(const std::vector<std::string>& labels, DWORD style = 0) {
        HWND tabs = Child(WC_TABCONTROLA, style, {10, 10, 310, 210}, 70);
        for (size_t i = 0; i < labels.size(); ++i) {
            TCITEMA it{};
            it.mask = TCIF_TEXT | TCIF_PARAM;
            it.pszText = const_cast<char*>(labels[i].c_str());
            it.lParam = static_cast<LPARAM>(100 + i);
            EXPECT_EQ(TabCtrl_InsertItem(tabs, static_cast<int>(i), &it), static_cast<int>(i));
        }
        // The log is emptied last, so a test sees only the notifications that its own steps cause.
        drive.Idle();
        Notes().clear();
        return tabs;
    }
    POINT CentreOf(HWND tabs, int i) {
        RECT r{};
        EXPECT_TRUE(SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Answers "?" when the control refuses the index, which keeps a missing tab apart from one
    // with an empty label. The buffer holds 31 characters and the terminator.
    std::string TextOf(HWND tabs, int i) {
        char buf[32] = "";
        TCITEMA it{};
        it.mask = TCIF_TEXT;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        if (!SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it))) return "?";
        return buf;
    }
};

TEST_F(TabCtrl, ItemsInsertReadAndDelete) {
    HWND tabs = MakeTabs({"&General", "Advanced"});
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0) << "the first tab inserted is current";
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>("Middle");
    EXPECT_EQ(TabCtrl_InsertItem(tabs, 1, &it), 1);
    // Three tabs exist by now, so index 99 is brought down to 3, the next free place.
    EXPECT_EQ(TabCtrl_InsertItem(tabs, 99, &it), 3) << "past the end appends";
    EXPECT_EQ(TextOf(tabs, 0), "&General");
    EXPECT_EQ(TextOf(tabs, 2), "Advanced");
    EXPECT_EQ(TextOf(tabs, 4), "?");

    // Four bytes leave room for three characters and the terminator, so "Advanced" comes back as
    // "Adv". The value 101 shows that the item kept its data when "Middle" pushed it from index 1
    // to 2.
    char small[4] = "";
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = small;
    it.cchTextMax = sizeof small;
    ASSERT_TRUE(SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(small, "Adv") << "the text is cut to the buffer";
    EXPECT_EQ(it.lParam, 101);

    // The return value is the tab that was current before, here 0.
    EXPECT_EQ(TabCtrl_SetCurSel(tabs, 2), 0);
    // Deleting tab 0 moves "Advanced" from index 2 to 1, and the current index has to follow it
    // down.
    EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1) << "the current tab keeps its item";
    EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), -1) << "deleting the current tab leaves none";
    EXPECT_FALSE(SendMessageA(tabs, TCM_DELETEITEM, 7, 0));
    EXPECT_TRUE(SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 0);
    // With no items left there is neither a tab to select nor a previous one to report, so the
    // answer is -1.
    EXPECT_EQ(TabCtrl_SetCurSel(tabs, 0), -1);
    EXPECT_TRUE(Notes().empty()) << "changes by message tell the parent nothing";
}

TEST_F(TabCtrl, ClicksAndArrowsAskTheParent) {
    HWND tabs = MakeTabs({"One", "Two", "Three"});
    bool refuse = false;
    // Starts at -2 because -1 is a real answer, meaning no current tab; a handler that never ran
    // would show.
    int curDuringChanging = -2;
    // Captures by reference, so the test can flip refuse between clicks without installing a new
    // handler.
    OnNotify() = [&](NMHDR* hdr, LRESULT& res) {
        if (hdr->code != TCN_SELCHANGING) return false;
        curDuringChanging = TabCtrl_GetCurSel(tabs);
        // A nonzero result to TCN_SELCHANGING keeps the old tab; zero lets the change go on.
        res = refuse;
        return true;
    };
    drive.Click(tabs, CentreOf(tabs, 2));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 2);
    EXPECT_EQ(curDuringChanging, 0) << "the parent is asked before the change";
    EXPECT_EQ(CodesFrom(tabs, {TCN_SELCHANGING, TCN_SELCHANGE}), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(GetFocus(), tabs);

    Notes().clear();
    drive.Click(tabs, CentreOf(tabs, 2));
    EXPECT_TRUE(CodesFrom(tabs, {TCN_SELCHANGING, TCN_SELCHANGE}).empty()) << "the current tab again changes nothing";

    refuse = true;
    drive.Click(tabs, CentreOf(tabs, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 2) << "a refusal keeps the tab";
    EXPECT_EQ(CodesFrom(tabs, {TCN_SELCHANGE}).size(), 0u);

    refuse = false;
    Notes().clear();
    // The keys reach the control because the first click gave it the focus. The current tab goes
    // 2, 1, 0, stays at 0, then jumps to 2: four key notifications but only three changes.
    drive.Key(VK_LEFT);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 1);
    drive.Key(VK_HOME);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0);
    drive.Key(VK_LEFT);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 0) << "no wrap at the ends";
    drive.Key(VK_END);
    EXPECT_EQ(TabCtrl_GetCurSel(tabs), 2);
    EXPECT_EQ(CodesFrom(tabs, {TCN_KEYDOWN}).size(), 4u);
    EXPECT_EQ(CodesFrom(tabs, {TCN_SELCHANGE}).size(), 3u);

    RECT row{};
    SendMessageA(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    Notes().clear();
    // The first point is level with the tabs but 20 pixels past the last one; the second lies far
    // below the row.
    drive.Click(tabs, {row.right + 20, (row.top + row.bottom) / 2});
    drive.Click(tabs, {150, 150});
    EXPECT_TRUE(CodesFrom(tabs, {TCN_SELCHANGING}).empty()) << "clicks off the tabs change nothing";
}

TEST_F(TabCtrl, GeometryHitTestAndDisplayArea) {
    HWND tabs = MakeTabs({"A", "A much longer label"});
    RECT r0{}, r1{};
    SendMessageA(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    EXPECT_EQ(r1.left, r0.right) << "tabs stand side by side";
    EXPECT_GT(r1.right - r1.left, r0.right - r0.left) << "each as wide as its label";
    EXPECT_EQ(r0.top, r1.top);

    // Three pixels in from the corner is already on the label, and five past the right edge of the
    // last tab is on nothing.
    TCHITTESTINFO hit{{r1.left + 3, r1.top + 3}, 0};
    EXPECT_EQ(SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
    hit.pt = {r1.right + 5, r1.top + 3};
    EXPECT_EQ(SendMessageA(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));

    RECT client{};
    GetClientRect(tabs, &client);
    RECT area = client;
    // FALSE turns a window rectangle into the display area inside it, and TRUE goes the other way.
    // Feeding the shrunk rectangle back must therefore give the client rectangle again.
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    EXPECT_GT(area.top, r0.bottom) << "the display area lies below the tabs";
    EXPECT_GT(area.left, client.left);
    EXPECT_LT(area.right, client.right);
    EXPECT_LT(area.bottom, client.bottom);
    TabCtrl_AdjustRect(tabs, TRUE, &area);
    EXPECT_EQ(area.left, client.left);
    EXPECT_EQ(area.top, client.top);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, client.bottom) << "growing undoes shrinking";

    // The style is added to a live control, and the size packs the width low and the height high.
    // Tab 1 was sized by its long label before, so 80 by 30 shows that the fixed size took over.
    SetWindowLongA(tabs, GWL_STYLE, GetWindowLongA(tabs, GWL_STYLE) | TCS_FIXEDWIDTH);
    SendMessageA(tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(80, 30));
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    EXPECT_EQ(r1.right - r1.left, 80);
    EXPECT_EQ(r1.bottom - r1.top, 30);
}

TEST_F(TabCtrl, PaintsTheLabelsOfItsTabs) {
    HWND tabs = MakeTabs({"One", "Two"});
    // Forces the pending paint now, so that the capture below does not read a window still
    // undrawn.
    UpdateWindow(tabs);
    RECT r{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    platform::Surface s = platform::testing::CapturePixels(tabs);
    // The label's pixels: anything in the tab's inside that is not the face.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in the lowest byte, while the captured pixels have blue there, so the
    // channels are swapped before comparing. The mask in the loop drops the top byte, which holds
    // no colour.
    std::uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    int dark = 0;
    // The three pixel inset leaves the tab's edges out of the count, as they would differ from the
    // face even with no label drawn.
    for (int y = r.top + 3; y < r.bottom - 3; ++y)
        for (int x = r.left + 3; x < r.right - 3; ++x)
            if ((s.pixels[static_cast<size_t>(y * s.stride + x)] & 0xFFFFFF) != faceRgb) ++dark;
    EXPECT_GT(dark, 20) << "the label is drawn in the tab";
}

}  // namespace
