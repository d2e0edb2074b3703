// Owner-drawn list boxes draw, measure, order and let go of their items in
// their own object: the parent's WM_DRAWITEM, WM_MEASUREITEM (found by the
// control id, also inside the list's creation), WM_COMPAREITEM and
// WM_DELETEITEM reach the CListBox's virtuals; a list whose object does not
// override them gets the messages sent to its own window.
#include <framework/afxwin.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creates owner-drawn lists under a host window and checks which object handles their messages.
// COwnList overrides the virtuals and logs the calls, while CPlainList records the raw messages in
// its WindowProc. The parent finds the list by this control id when it must be measured, so Create
// has to be given it. Items carry plain numbers as data, which makes order and log easy to
// compare.
constexpr UINT kListId = 4711;

class CHost : public CWnd {
public:
    CHost() {
        CreateEx(0, AfxRegisterWndClass(0), "Host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
    }
    ~CHost() override {
        // The handle is null if the window is already gone, so it is not destroyed twice.
        if (m_hWnd != nullptr) DestroyWindow();
    }
};

class COwnList : public CListBox {
public:
    std::vector<std::string> log;
    void DrawItem(LPDRAWITEMSTRUCT p) override { log.push_back("draw " + std::to_string(p->itemData)); }
    void MeasureItem(LPMEASUREITEMSTRUCT p) override {
        log.push_back("measure " + std::to_string(p->CtlID) + " " + std::to_string(p->itemData));
        // This height is what the position checks below build on.
        p->itemHeight = 21;
    }
    int CompareItem(LPCOMPAREITEMSTRUCT p) override {
        // Item data is unsigned, so the values are compared instead of subtracted, where 10 - 20
        // would wrap round.
        return p->itemData1 < p->itemData2 ? -1 : p->itemData1 > p->itemData2 ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT p) override { log.push_back("delete " + std::to_string(p->itemData)); }
};

// A list object that overrides nothing: the messages arrive at its window.
class CPlainList : public CListBox {
public:
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM || message == WM_DELETEITEM) {
            seen.push_back(message);
            if (message == WM_COMPAREITEM) {
                auto* p = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
                // The answer is returned at once, as the list sorts by it. The other recorded
                // messages go on to the base class. The test's items differ, so equality needs no
                // case.
                return p->itemData1 < p->itemData2 ? -1 : 1;
            }
        }
        return CListBox::WindowProc(message, wParam, lParam);
    }
};

}  // namespace

TEST(ListBoxReflection, OwnerDrawMessagesReachTheListsOwnObject) {
    platform::testing::Driver driver;
    CHost host;
    COwnList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT, CRect(0, 0, 200, 150), &host, kListId));
    EXPECT_EQ(list.GetDlgCtrlID(), static_cast<int>(kListId));
    // An owner-drawn list without LBS_HASSTRINGS stores the pointer value itself as item data, so
    // the numbers are passed as if they were strings.
    for (DWORD_PTR data : {30, 10, 20}) list.AddString(reinterpret_cast<LPCSTR>(data));
    ASSERT_EQ(list.GetCount(), 3);
    // Sorted by the object's CompareItem, measured by its MeasureItem.
    EXPECT_EQ(list.GetItemData(0), 10u);
    EXPECT_EQ(list.GetItemData(1), 20u);
    EXPECT_EQ(list.GetItemData(2), 30u);
    EXPECT_EQ(list.GetItemHeight(1), 21);
    CRect r;
    list.GetItemRect(2, &r);
    // Two items of height 21 lie above the third: 2 * 21 = 42.
    EXPECT_EQ(r.top, 42);
    // The first item added was 30, and it is measured with its own data before sorting shows in
    // the log.
    EXPECT_EQ(list.log[0], "measure 4711 30");
    list.log.clear();
    list.Invalidate();
    driver.Idle();
    EXPECT_EQ(list.log, (std::vector<std::string>{"draw 10", "draw 20", "draw 30"}));
    list.log.clear();
    list.DeleteString(1);
    list.ResetContent();
    // Deleting index 1 removes 20. Emptying the list then reports 10 and 30 in their list order.
    EXPECT_EQ(list.log, (std::vector<std::string>{"delete 20", "delete 10", "delete 30"}));
    list.DestroyWindow();
}

TEST(ListBoxReflection, FixedHeightListIsMeasuredInsideItsOwnCreation) {
    platform::testing::Driver driver;
    CHost host;
    COwnList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(0, 0, 200, 150), &host, kListId));
    ASSERT_FALSE(list.log.empty());
    // A search that may match just at position 0 is a prefix test. The item data after the id is
    // left open.
    EXPECT_EQ(list.log[0].rfind("measure 4711", 0), 0u);
    EXPECT_EQ(list.GetItemHeight(0), 21);
}

TEST(ListBoxReflection, ListWithoutOverridesGetsTheMessagesItself) {
    platform::testing::Driver driver;
    CHost host;
    CPlainList list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT, CRect(0, 0, 200, 150), &host, kListId));
    list.AddString(reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(2)));
    list.AddString(reinterpret_cast<LPCSTR>(static_cast<DWORD_PTR>(1)));
    EXPECT_EQ(list.GetItemData(0), 1u);
    driver.Idle();
    list.ResetContent();
    auto count = [&](UINT m) { return std::count(list.seen.begin(), list.seen.end(), m); };
    EXPECT_EQ(count(WM_MEASUREITEM), 2);
    // The first item enters an empty list with nothing to compare, and the second needs one
    // comparison.
    EXPECT_EQ(count(WM_COMPAREITEM), 1);
    EXPECT_GE(count(WM_DRAWITEM), 2);
    EXPECT_EQ(count(WM_DELETEITEM), 2);
    list.DestroyWindow();
}
