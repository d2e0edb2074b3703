// The tab strip on its own, attached to a context as a tabbed dialog
// attaches it: hit testing, arrow keys, notifications and painting.
#include "control_fixture.h"

#include <string>
#include <vector>

using namespace controltest;

namespace {

// Page notifications and the owner's selection messages go into one list, which lets a test check
// their order relative to each other. The list survives from test to test, so SetUp empties it.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Window procedures cannot reach the fixture's members, so the owner finds the context through
// this pointer. It is valid from SetUp until the end of TearDown.
TVTabDialog* g_context = nullptr;

// Stands in for the tabbed dialog: makes the selected page current.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TVTABSELECT) {
        Events().push_back("select " + std::to_string(wParam) + "," + std::to_string(lParam));
        g_context->current = static_cast<LONG>(wParam);
        // The strip is the owner's only child here; repainting it makes the new current page show.
        InvalidateRect(GetWindow(hwnd, GW_CHILD), nullptr, TRUE);
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

template <int Page>
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) Events().push_back(std::to_string(Page) + ":" + std::to_string(wParam));
    return 1;
}

class TabStrip : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        Events().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TabStripOwner";
        background = CreateSolidBrush(RGB(0, 0, 128));  // shows what the strip leaves alone
        wc.hbrBackground = background;
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "TabStripOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 320, 120,
                                parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        pages[0] = {MAKEINTRESOURCE(1), nullptr, nullptr, 0, 1};
        pages[1] = {MAKEINTRESOURCE(2), PageProc<1>, "One", 11, 1};
        pages[2] = {MAKEINTRESOURCE(3), PageProc<2>, "Two", 22, 1};
        pages[3] = {MAKEINTRESOURCE(4), PageProc<3>, "Three", 33, 1};
        context = {};
        // These fields are filled in by hand because no tabbed dialog exists to do it. The count
        // includes entry 0, the frame, so there are three tabs.
        context.pages = pages;
        context.count = 4;
        context.current = 1;
        context.tabHeight = 16;
        context.normalFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        context.boldFont = context.normalFont;
        g_context = &context;
    }
    void TearDown() override {
        // Comes first because a window class can be unregistered only when no window of it is
        // left.
        ControlTest::TearDown();
        UnregisterClassA("TabStripOwner", GetModuleHandleA(nullptr));
        DeleteObject(background);
        g_context = nullptr;
    }
    HWND Strip(int width = 300, int height = 60, bool attach = true) {
        HWND s = CreateWindowExA(0, "TVTABControl32", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, width, height,
                                 owner, reinterpret_cast<HMENU>(50), GetModuleHandleA(nullptr), nullptr);
        // Sent to the strip itself, this message attaches the context passed in lParam; sent to
        // the owner, the same message selects a page.
        if (attach) SendMessageA(s, WM_TVTABSELECT, 0, reinterpret_cast<LPARAM>(&context));
        drive.Idle();
        return s;
    }

    HWND owner = nullptr;
    HBRUSH background = nullptr;
    TVTabPage pages[4]{};
    TVTabDialog context{};
};

struct HitCase {
    int x;
    int page;
};

TEST_F(TabStrip, ThreeTabsSplitThreeHundredPixels) {
    HWND s = Strip();
    // Each tab is 300 / 3 = 100 pixels wide, and the cases take the first and last pixel of each:
    // 99 is still page 1, 100 already page 2.
    const HitCase cases[] = {{0, 1}, {99, 1}, {100, 2}, {199, 2}, {200, 3}, {299, 3}};
    for (const HitCase& c : cases) {
        // Starts on a different page each time, since a click on the current tab produces no
        // events.
        context.current = c.page == 1 ? 3 : 1;
        Events().clear();
        drive.Click(s, {c.x, 5});
        ASSERT_FALSE(Events().empty()) << c.x;
        EXPECT_EQ(Events().back(), "select " + std::to_string(c.page) + ",1") << c.x;
        EXPECT_EQ(context.current, c.page);
        // Lets enough time pass that the next click cannot count as the second half of a double
        // click.
        drive.Advance(1000);
    }
}

TEST_F(TabStrip, SwitchingNotifiesBothPagesThenTheDialog) {
    HWND s = Strip();
    drive.Click(s, {100, 5});
    // Page 1, which is being left, gets 1004 first, then page 2 gets 1003, and the owner is told
    // last. The 1 after the comma tells it that the pages have already been notified.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1:1004", "2:1003", "select 2,1"}));
    EXPECT_EQ(GetFocus(), s);
}

TEST_F(TabStrip, ClicksThatChangeNothing) {
    HWND s = Strip();
    pages[3].enabled = 0;
    // The tab row is 16 pixels high, so y 40 lies in the page area although x would fit the second
    // tab.
    drive.Click(s, {150, 40});  // below the tab row
    drive.Advance(1000);
    drive.Click(s, {250, 5});  // a disabled page's tab
    drive.Advance(1000);
    drive.Click(s, {50, 5});  // the current tab
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(context.current, 1);
}

struct ArrowCase {
    const char* name;
    int current;
    // Page numbers to disable; 0 fills an unused place, since the loop over pages starts at 1.
    int disabled[2];
    UINT key;
    int expected;
};

TEST_F(TabStrip, ArrowKeysSkipDisabledPagesAndWrap) {
    const ArrowCase cases[] = {
        {"only page 1 enabled", 1, {2, 3}, VK_RIGHT, 1},
        {"right past 3 wraps to 1", 2, {3, 0}, VK_RIGHT, 1},
        {"down is right", 1, {0, 0}, VK_DOWN, 2},
        {"left from 1 wraps to 3", 1, {0, 0}, VK_LEFT, 3},
        {"up skips 2", 3, {2, 0}, VK_UP, 1},
        {"other keys do nothing", 1, {0, 0}, VK_HOME, 1},
    };
    HWND s = Strip();
    for (const ArrowCase& c : cases) {
        // Sets all three flags again for every case. With {2, 0} pages 1 and 3 stay enabled, so
        // going up from 3 passes over 2 and lands on 1.
        for (int p = 1; p < 4; ++p) pages[p].enabled = p != c.disabled[0] && p != c.disabled[1];
        context.current = c.current;
        SetFocus(s);
        drive.KeyDown(c.key);
        EXPECT_EQ(context.current, c.current) << c.name << ": keys act on release";
        drive.KeyUp(c.key);
        EXPECT_EQ(context.current, c.expected) << c.name;
        EXPECT_EQ(GetFocus(), s) << c.name;
    }
}

TEST_F(TabStrip, ArrowKeysNeedTheFocus) {
    HWND s = Strip();
    SetFocus(owner);
    // Sent straight to the strip, because a simulated key press would go to the window that has
    // the focus.
    SendMessageA(s, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(context.current, 1);
}

TEST_F(TabStrip, UnattachedStripOnlyTakesTheFocus) {
    HWND s = Strip(300, 60, false);
    drive.Click(s, {150, 5});
    // The strip has the focus now, so only the lack of a context keeps the key from doing
    // anything.
    SendMessageA(s, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(GetFocus(), s);
    // Asking for the arrow keys keeps the dialog manager from using them to move the focus between
    // controls.
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(TabStrip, PaintsTabsAndThePageOutline) {
    pages[2].enabled = 0;
    HWND s = Strip(90, 40);
    ExpectPicture(s, "tabstrip_page1");
    // Goes to the owner directly, so no page is notified; the owner changes the current page and
    // invalidates the strip.
    SendMessageA(owner, WM_TVTABSELECT, 3, 1);
    drive.Idle();
    ExpectPicture(s, "tabstrip_page3");
}

TEST_F(TabStrip, FocusRectangleComesAndGoes) {
    HWND s = Strip(90, 40);
    std::string plain = Picture(s);
    SetFocus(s);
    drive.Idle();
    std::string focused = Picture(s);
    EXPECT_NE(focused, plain);
    // The strip records the focus rectangle in the shared context; it must not be empty while the
    // focus is there.
    EXPECT_LT(context.focus.left, context.focus.right);
    SetFocus(owner);
    drive.Idle();
    // The picture must match the first one exactly, so no trace of the rectangle may remain.
    EXPECT_EQ(Picture(s), plain);
}

}  // namespace
