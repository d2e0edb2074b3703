/*
 * Checks the life and bookkeeping of windows: creation and destruction, classes, subclassing,
 * window longs, the tree and its z-order, frames, placement, text, hooks and windows of other
 * processes. The usual course is to build windows with Top and Child, clear the log, do one thing,
 * and compare the logged messages or the state read back. A handler that must see creation is put
 * in NextHandler() beforehand; one for later messages goes into Handlers() under the window's
 * handle. Callbacks that cannot capture keep their results in globals, which the tests using them
 * reset first. Expected coordinates build on a sizing frame of 4 and a caption of 19.
 */
#include "msglog.h"

#include <cstring>

using namespace usertest;

namespace {

class Windows : public UserTest {};

// A filter rather than an expected order. WM_SHOWWINDOW and WM_PARENTNOTIFY are in it so that they
// would show up if a hidden top-level window got them.
const std::vector<UINT> kCreation = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                                     WM_SHOWWINDOW, WM_PARENTNOTIFY};

TEST_F(Windows, TopLevelCreationMessagesComeInWindowsOrder) {
    int param = 42;
    void* seen = nullptr;
    // WM_CREATE arrives before CreateWindowEx returns, so the handler cannot be registered by
    // handle. It returns false to let creation go on normally.
    NextHandler() = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT&) {
        if (msg == WM_CREATE) seen = reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams;
        return false;
    };
    HWND w = CreateWindowExA(0, kLogClass, "Top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             &param);
    ASSERT_TRUE(w);
    EXPECT_EQ(seen, &param);
    EXPECT_EQ(MessagesOf(w, kCreation),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(Windows, VisibleChildNotifiesItsParentThenShows) {
    HWND top = Top();
    Log().clear();
    HWND c = Child(top, 7);
    ASSERT_TRUE(c);
    // Taken from both windows together, since the point is where the parent's message falls among
    // the child's.
    auto seq = Sequence({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY, WM_SHOWWINDOW});
    std::vector<std::pair<HWND, UINT>> want = {{c, WM_NCCREATE}, {c, WM_CREATE},        {c, WM_SIZE},
                                               {c, WM_MOVE},     {top, WM_PARENTNOTIFY}, {c, WM_SHOWWINDOW}};
    EXPECT_EQ(seq, want);
    for (auto& l : Log())
        if (l.msg == WM_PARENTNOTIFY) {
            // WM_PARENTNOTIFY packs the event in the low word of wParam and the child's id in the
            // high word; lParam is the child.
            EXPECT_EQ(LOWORD(l.wParam), WM_CREATE);
            EXPECT_EQ(HIWORD(l.wParam), 7);
            EXPECT_EQ(reinterpret_cast<HWND>(l.lParam), c);
        }
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 7);
    EXPECT_EQ(GetParent(c), top);
}

// Creation can be refused at two points. FALSE from WM_NCCREATE stops it early; -1 from WM_CREATE
// comes when the window is already built, so it is destroyed with the usual two messages.
TEST_F(Windows, FailedCreationGivesNoWindow) {
    NextHandler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg == WM_NCCREATE) {
            r = FALSE;
            return true;
        }
        return false;
    };
    EXPECT_EQ(Top(), nullptr);
    HWND seen = nullptr;
    NextHandler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        // The creator gets just a null result, so the handler is where the failed window's handle
        // can be learned.
        seen = h;
        if (msg == WM_CREATE) {
            r = -1;
            return true;
        }
        return false;
    };
    Log().clear();
    EXPECT_EQ(Top(), nullptr);
    EXPECT_FALSE(IsWindow(seen));
    auto msgs = MessagesOf(seen, {WM_CREATE, WM_DESTROY, WM_NCDESTROY});
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(Windows, UnknownClassAndChildWithoutParentFail) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // WS_CHILD without a parent is refused even though the class exists.
    EXPECT_EQ(CreateWindowExA(0, kLogClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
    HWND top = Top();
    HWND a = Child(top, 1);
    HWND a1 = Child(a, 11);
    HWND b = Child(top, 2);
    HWND owned = CreateWindowExA(0, kLogClass, "owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr,
                                 nullptr);
    Log().clear();
    ASSERT_TRUE(DestroyWindow(top));
    auto seq = Sequence({WM_DESTROY, WM_NCDESTROY});
    // The owned popup goes completely before its owner starts. Then WM_DESTROY runs from the top
    // down, each child followed by its own children, and WM_NCDESTROY runs back up, so a1 ends
    // before a and top comes last.
    std::vector<std::pair<HWND, UINT>> want = {
        {owned, WM_DESTROY},  {owned, WM_NCDESTROY}, {top, WM_DESTROY},   {a, WM_DESTROY},    {a1, WM_DESTROY},
        {b, WM_DESTROY},      {a1, WM_NCDESTROY},    {a, WM_NCDESTROY},   {b, WM_NCDESTROY},  {top, WM_NCDESTROY}};
    EXPECT_EQ(seq, want);
    for (HWND h : {top, a, a1, b, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(Windows, DestroyedHandleIsRejectedEverywhere) {
    HWND w = Top();
    HWND c = Child(w, 3);
    ASSERT_TRUE(DestroyWindow(w));
    // c was not destroyed by name but went with its parent, and must be just as dead.
    for (HWND h : {w, c}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 0);
        // SetWindowLong also returns 0 when the old value was 0, so the error code, cleared first,
        // is what shows the failure.
        SetLastError(0);
        EXPECT_EQ(SetWindowLongA(h, GWL_USERDATA, 5), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
        char buf[8] = "x";
        EXPECT_EQ(GetWindowTextA(h, buf, sizeof buf), 0);
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_EQ(GetParent(h), nullptr);
        RECT r;
        EXPECT_FALSE(GetClientRect(h, &r));
        EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
    }
    // New windows do not get the old values back.
    for (int i = 0; i < 50; ++i) {
        HWND n = Top("again", WS_OVERLAPPED);
        EXPECT_NE(n, w);
        EXPECT_NE(n, c);
        // Handles fit in 32 bits, so they survive being stored in a LONG, as GWL_HWNDPARENT does
        // through GetWindowLongA.
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(n), 0x100000000u);
        DestroyWindow(n);
    }
}

LRESULT CALLBACK Sub1(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK Sub2(HWND, UINT, WPARAM, LPARAM);
// Sub1 calls on through a 32-bit token and Sub2 through a full pointer, so one chain covers both
// forms.
LONG g_prev1 = 0;
LONG_PTR g_prev2 = 0;
std::vector<std::string> g_chain;

// Adds 10 to what the next procedure returned, as Sub2 adds 100, so the final number shows which
// procedures took part. Other messages pass through with their result unchanged.
LRESULT CALLBACK Sub1(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) g_chain.push_back("sub1");
    return CallWindowProcA(reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(g_prev1)), h, m, w, l) + (m == WM_USER ? 10 : 0);
}

LRESULT CALLBACK Sub2(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) g_chain.push_back("sub2");
    return CallWindowProcA(reinterpret_cast<WNDPROC>(g_prev2), h, m, w, l) + (m == WM_USER ? 100 : 0);
}

TEST_F(Windows, SubclassingChainsThroughCallWindowProc) {
    HWND w = Top();
    Handlers()[w] = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
        if (msg != WM_USER) return false;
        g_chain.push_back("base");
        r = 1;
        return true;
    };
    g_chain.clear();
    // The 32-bit form hands out a token that stands for the procedure.
    LONG base = GetWindowLongA(w, GWL_WNDPROC);
    ASSERT_NE(base, 0);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWL_WNDPROC)), LogProc);
    // Applies when the code is loaded above 4 GB; below that the cast to LONG would lose nothing
    // and there would be nothing to refuse.
    if (reinterpret_cast<std::uintptr_t>(Sub1) >> 32) {
        // A 64-bit address cut to a LONG is refused, never installed.
        SetLastError(0);
        EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(Sub1))), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1))), LogProc);
    // Sub1 was installed by pointer just to read back its token. LogProc is then restored, so that
    // installing Sub1 by token returns LogProc's token as the previous one.
    LONG sub1 = GetWindowLongA(w, GWL_WNDPROC);
    SetWindowLongPtrA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LogProc));
    // The chain Sub2 -> Sub1 -> LogProc, with Sub1 installed and calling on
    // through 32-bit tokens.
    g_prev1 = SetWindowLongA(w, GWL_WNDPROC, sub1);
    EXPECT_EQ(g_prev1, base);
    g_prev2 = SetWindowLongPtrA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Sub2));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(g_prev2), Sub1);
    // The base handler answers 1, Sub1 adds 10 and Sub2 adds 100. The names are recorded on the
    // way in, so the outermost comes first.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 111);
    EXPECT_EQ(g_chain, (std::vector<std::string>{"sub2", "sub1", "base"}));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWL_WNDPROC)), Sub2);
}

TEST_F(Windows, ClassRegistrationRules) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kLogClass;
    // SetUp registered this name for the same null module. A class belongs to its module, so the
    // same name under another instance is accepted below.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    auto other = reinterpret_cast<HINSTANCE>(0x1234);
    wc.hInstance = other;
    ATOM a = RegisterClassA(&wc);
    // Atoms made from strings start at 0xC000.
    EXPECT_GE(a, 0xC000);
    EXPECT_TRUE(UnregisterClassA(kLogClass, other));

    wc.lpszClassName = "GlobalOne";
    wc.style = CS_GLOBALCLASS;
    wc.cbClsExtra = 8;
    wc.cbWndExtra = 12;
    ASSERT_TRUE(RegisterClassA(&wc));
    WNDCLASSA got{};
    // CS_GLOBALCLASS makes the class visible to a module that did not register it, and the name is
    // compared without regard to case.
    EXPECT_TRUE(GetClassInfoA(reinterpret_cast<HINSTANCE>(0x9999), "globalone", &got));
    EXPECT_EQ(got.cbWndExtra, 12);
    HWND w = CreateWindowExA(0, "GlobalOne", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                             reinterpret_cast<HINSTANCE>(0x5555), nullptr);
    ASSERT_TRUE(w);
    // With 12 extra bytes a LONG at offset 8 takes bytes 8 to 11 and just fits; at offset 9 it
    // would need byte 12 and is refused.
    EXPECT_EQ(SetWindowLongA(w, 8, 77), 0);
    EXPECT_EQ(GetWindowLongA(w, 8), 77);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(w, 9), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // The class has its own 8 extra bytes, apart from those of the window, and offset 4 is the
    // last that holds a LONG. The 0 returned is the initial content.
    EXPECT_EQ(SetClassLongA(w, 4, 9), 0u);
    EXPECT_EQ(GetClassLongA(w, 4), 9u);
    EXPECT_EQ(GetClassLongA(w, GCL_CBWNDEXTRA), 12u);
    // Refused while w exists; the same call succeeds once the window is destroyed.
    EXPECT_FALSE(UnregisterClassA("GlobalOne", other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("GlobalOne", other));
}

TEST_F(Windows, SystemClassesAreFoundForAnyModuleAndCanBeSuperclassed) {
    WNDCLASSEXA sys{};
    sys.cbSize = sizeof sys;
    sys.lpfnWndProc = LogProc;
    sys.cbWndExtra = 4;
    sys.lpszClassName = "TESTSYS";
    ASSERT_TRUE(platform::user::RegisterSystemClass(sys));
    WNDCLASSA info{};
    // Found in another case and without naming a module.
    ASSERT_TRUE(GetClassInfoA(nullptr, "TestSys", &info));
    EXPECT_EQ(info.lpfnWndProc, LogProc);
    EXPECT_EQ(info.hInstance, nullptr);
    // Superclass: same procedure underneath, a new name, more bytes.
    info.lpszClassName = "SuperSys";
    // The window's extra bytes must grow from the base class's count, because its procedure may
    // use the first 4. The total is 12.
    info.cbWndExtra += 8;
    info.hInstance = reinterpret_cast<HINSTANCE>(0x77);
    ASSERT_TRUE(RegisterClassA(&info));
    HWND w = CreateWindowExA(0, "SuperSys", "s", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, info.hInstance, nullptr);
    ASSERT_TRUE(w);
    EXPECT_EQ(platform::testing::ClassName(w), "SuperSys");
    EXPECT_EQ(GetClassLongA(w, GCL_CBWNDEXTRA), 12u);
    DestroyWindow(w);
    UnregisterClassA("SuperSys", info.hInstance);
}

TEST_F(Windows, WindowLongsReportAndChange) {
    HWND top = Top();
    HWND c = Child(top, 9);
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 9);
    EXPECT_EQ(SetWindowLongA(c, GWL_ID, 10), 9);
    EXPECT_EQ(GetWindowLongA(c, GWL_ID), 10);
    // Wider than 32 bits, so a value cut to a LONG on the way would not compare equal.
    EXPECT_EQ(SetWindowLongPtrA(c, GWL_USERDATA, 0x123456789LL), 0);
    EXPECT_EQ(GetWindowLongPtrA(c, GWL_USERDATA), 0x123456789LL);
    EXPECT_EQ(GetWindowLongA(c, GWL_HWNDPARENT), static_cast<LONG>(reinterpret_cast<LONG_PTR>(top)));
    LONG style = GetWindowLongA(c, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    Log().clear();
    SetWindowLongA(c, GWL_STYLE, style | WS_BORDER);
    // The pair surrounds the change: WM_STYLECHANGING before the new style is stored,
    // WM_STYLECHANGED after.
    EXPECT_EQ(MessagesOf(c, {WM_STYLECHANGING, WM_STYLECHANGED}), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_TRUE(GetWindowLongA(c, GWL_STYLE) & WS_BORDER);
    // 0 could also be a stored value, so the cleared error code has to tell the two apart.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(c, -100), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
}

TEST_F(Windows, TreeNavigationAndZOrder) {
    HWND top = Top();
    HWND a = Child(top, 1), b = Child(top, 2), c = Child(top, 3);
    // Children are created at the bottom: creation order is z-order.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    // The order goes from a, b, c to c, a, b.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(top), c);
    // The second argument is the window to be placed behind, so the order becomes a, c, b, which
    // the enumeration below repeats.
    SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
    std::vector<HWND> seen;
    EnumChildWindows(
        top, [](HWND h, LPARAM p) { reinterpret_cast<std::vector<HWND>*>(p)->push_back(h); return TRUE; },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{a, c, b}));
    EXPECT_TRUE(IsChild(top, a));
    EXPECT_FALSE(IsChild(a, top));
    HWND top2 = Top("Second");
    // SetParent returns the former parent. b leaves the first tree, so c is left as the sibling
    // after a.
    EXPECT_EQ(SetParent(b, top2), top);
    EXPECT_EQ(GetParent(b), top2);
    EXPECT_FALSE(IsChild(top, b));
    EXPECT_EQ(FindWindowA(kLogClass, "second"), top2);
    EXPECT_EQ(FindWindowA(nullptr, "Top"), top);
    EXPECT_EQ(FindWindowA("NoSuchClass", nullptr), nullptr);
    // The search starts behind a, and null for class and title matches any window.
    EXPECT_EQ(FindWindowExA(top, a, nullptr, nullptr), c);
    EXPECT_EQ(platform::testing::ClassName(GetDesktopWindow()), "#32769");
    // A top-level window's parent in the tree is the desktop, although GetParent reports an owner
    // or null for it.
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(top, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST_F(Windows, OwnedPopupsReportTheirOwner) {
    HWND top = Top();
    HWND pop = CreateWindowExA(0, kLogClass, "pop", WS_POPUP, 0, 0, 20, 20, top, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(pop, GW_OWNER), top);
    // For a popup GetParent gives the owner; there is no parent link to the owner in the tree.
    EXPECT_EQ(GetParent(pop), top);
    EXPECT_EQ(GetWindowLongA(pop, GWL_HWNDPARENT), static_cast<LONG>(reinterpret_cast<LONG_PTR>(top)));
}

TEST_F(Windows, FramesAndClientAreasFollowStyles) {
    RECT r{0, 0, 100, 100};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(r.left, -4);
    // A frame of 4 plus a caption of 19.
    EXPECT_EQ(r.top, -23);
    EXPECT_EQ(r.right, 104);
    EXPECT_EQ(r.bottom, 104);
    r = {0, 0, 100, 100};
    AdjustWindowRectEx(&r, WS_POPUP | WS_CAPTION, TRUE, WS_EX_DLGMODALFRAME);
    EXPECT_EQ(r.left, -3);
    // The dialog frame is 3 wide, and the caption and the menu bar take 19 each, so the top is
    // -41.
    EXPECT_EQ(r.top, -3 - 19 - 19);
    // The outer size is chosen for a round client area: 308 less 4 on both sides is 300, and 227
    // less 23 above and 4 below is 200.
    HWND w = Top("t", WS_OVERLAPPEDWINDOW, {0, 0, 308, 227});
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 300);
    EXPECT_EQ(c.bottom, 200);
    HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, kLogClass, "", WS_CHILD | WS_VSCROLL, 5, 6, 100, 50, w, nullptr,
                                 nullptr, nullptr);
    GetClientRect(child, &c);
    // The sunken edge takes 2 on each side and the vertical scroll bar 16 of the width, leaving 80
    // by 46.
    EXPECT_EQ(c.right, 100 - 4 - 16);
    EXPECT_EQ(c.bottom, 50 - 4);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // From the screen corner: the parent's frame, the child's position in the client area, then
    // the child's own edge of 2, giving 11 and 31.
    EXPECT_EQ(p.x, 4 + 5 + 2);
    EXPECT_EQ(p.y, 23 + 6 + 2);
    POINT q{1, 1};
    MapWindowPoints(child, w, &q, 1);
    // Both sides are client coordinates, so the parent's frame does not count: 5 + 2 + 1 is 8.
    EXPECT_EQ(q.x, 5 + 2 + 1);
    EXPECT_EQ(q.y, 6 + 2 + 1);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);
    RECT wr;
    GetWindowRect(child, &wr);
    // The window rectangle starts outside the child's edge: 4 + 5, without the 2.
    EXPECT_EQ(wr.left, 9);
    EXPECT_EQ(wr.right - wr.left, 100);
}

// A window that places itself while it is being placed: a bar that keeps to
// its parent's bottom edge whatever it is asked, even when asked to stay put.
TEST_F(Windows, WindowThatPlacesItselfInPosChangingMoves) {
    HWND w = Top();
    NextHandler() = [](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
        if (msg == WM_WINDOWPOSCHANGING) {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            // The fields are changed just when the flags let them count, so a caller who asks for
            // no move gets none.
            if (!(wp->flags & SWP_NOMOVE)) wp->y = 70;
            if (!(wp->flags & SWP_NOSIZE)) wp->cy = 20;
        }
        return false;
    };
    HWND bar = Child(w, 1, {0, 0, 100, 20});
    RECT r;
    GetWindowRect(bar, &r);
    // A RECT is read as two POINTs here, which turns the screen rectangle into the parent's client
    // coordinates in one call.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    ASSERT_EQ(r.top, 0);
    // Asked for the place and size it already has: the handler still moves it.
    SetWindowPos(bar, nullptr, 0, 0, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.bottom, 90);
    // The caller's own SWP_NOMOVE still holds.
    SetWindowPos(bar, nullptr, 0, 0, 100, 20, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    GetWindowRect(bar, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 70);
}

TEST_F(Windows, SetWindowPosMessagesAndSizeCodes) {
    HWND w = Top();
    Log().clear();
    SetWindowPos(w, nullptr, 20, 30, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(MessagesOf(w, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    Log().clear();
    // Only x differs from the last call, 25 instead of 20, so there is a WM_MOVE and no WM_SIZE.
    MoveWindow(w, 25, 30, 400, 300, TRUE);
    EXPECT_EQ(MessagesOf(w, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_MOVE}));
    Log().clear();
    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    // Not a size code, so it would remain if no WM_SIZE came.
    WPARAM sizeCode = 99;
    for (auto& l : Log())
        if (l.hwnd == w && l.msg == WM_SIZE) sizeCode = l.wParam;
    EXPECT_EQ(sizeCode, static_cast<WPARAM>(SIZE_MAXIMIZED));
    RECT r;
    GetWindowRect(w, &r);
    // A maximized window hangs over the 1024 wide screen by its frame of 4 on each side.
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.right, 1024 + 4);
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    // Back to the rectangle from before maximizing: 25, and 25 + 400.
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.right, 425);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    Log().clear();
    // ShowWindow returns whether the window was visible before. A minimized window still is, so
    // the first hide gives TRUE and the second FALSE.
    EXPECT_TRUE(ShowWindow(w, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(MessagesOf(w, {WM_SHOWWINDOW}), (std::vector<UINT>{WM_SHOWWINDOW}));
    EXPECT_FALSE(ShowWindow(w, SW_HIDE));
}

TEST_F(Windows, TextPropertiesAndRegisteredMessages) {
    HWND w = Top("Hello");
    EXPECT_EQ(GetWindowTextLengthA(w), 5);
    char buf[4];
    // Four bytes hold three characters and the terminator, and the terminator is not counted.
    EXPECT_EQ(GetWindowTextA(w, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "Hel");
    EXPECT_TRUE(SetWindowTextA(w, "World"));
    EXPECT_EQ(platform::testing::WindowText(w), "World");

    int data = 1;
    EXPECT_TRUE(SetPropA(w, "Key", &data));
    // Property names ignore case, and removing a property hands its value back to the caller.
    EXPECT_EQ(GetPropA(w, "KEY"), &data);
    EXPECT_EQ(RemovePropA(w, "key"), &data);
    EXPECT_EQ(GetPropA(w, "Key"), nullptr);

    UINT m1 = RegisterWindowMessageA("TvTestMessage");
    // Registered messages have their own range, 0xC000 to 0xFFFF. The same name in another case
    // gives the same number, and an empty name is refused with 0.
    EXPECT_GE(m1, 0xC000u);
    EXPECT_LE(m1, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("tvtestmessage"), m1);
    EXPECT_NE(RegisterWindowMessageA("Other"), m1);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST_F(Windows, WindowFromPointFindsTheDeepestVisibleEnabledChild) {
    HWND w = Top("t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 308, 227});
    HWND a = Child(w, 1, {10, 10, 110, 60});
    HWND hidden = Child(w, 2, {10, 10, 110, 60}, WS_CHILD);
    HWND disabled = Child(w, 3, {200, 10, 250, 60}, WS_CHILD | WS_VISIBLE | WS_DISABLED);
    POINT p{20, 20};
    ClientToScreen(w, &p);
    EXPECT_EQ(WindowFromPoint(p), a);
    POINT d{210, 20};
    ClientToScreen(w, &d);
    // WindowFromPoint passes over a disabled child and answers with the parent behind it.
    EXPECT_EQ(WindowFromPoint(d), w);
    // ChildWindowFromPoint takes client coordinates and does count disabled children, unless the
    // Ex form is told to skip them.
    EXPECT_EQ(ChildWindowFromPoint(w, {210, 20}), disabled);
    EXPECT_EQ(ChildWindowFromPointEx(w, {210, 20}, CWP_SKIPDISABLED), w);
    EXPECT_EQ(ChildWindowFromPointEx(w, {20, 20}, CWP_SKIPINVISIBLE), a);
    (void)hidden;
}

TEST_F(Windows, CopyDataReachesTheWindowInProcess) {
    HWND w = Top();
    std::string got;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT& r) {
        if (msg != WM_COPYDATA) return false;
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lp);
        // The data belongs to the sender and is valid during the message, so it is copied. The
        // length must be given, because cbData is 7 here and leaves out the terminator.
        got.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        r = static_cast<LRESULT>(cds->dwData);
        return true;
    };
    const char text[] = "payload";
    COPYDATASTRUCT cds{7, static_cast<DWORD>(std::strlen(text)), const_cast<char*>(text)};
    EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 7);
    EXPECT_EQ(got, "payload");
}

TEST_F(Windows, TreeDumpListsWindowsByDepth) {
    HWND w = Top("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 80});
    Child(w, 5, {1, 2, 31, 12});
    std::string dump = platform::testing::DumpWindowTree(w);
    // Searching backwards from position 0 can match just there, so this checks that the dump
    // starts with the text.
    EXPECT_EQ(dump.rfind("\"LogWnd\" \"Main\" (0,0 200x80) visible", 0), 0u) << dump;
    // The child is indented by two spaces and placed relative to its parent; 1 to 31 and 2 to 12
    // print as 30x10.
    EXPECT_NE(dump.find("  \"LogWnd\" \"child\" (1,2 30x10) visible id=5"), std::string::npos) << dump;
}

}  // namespace

namespace {

struct RemoteLog {
    std::vector<UINT> posted;
    std::vector<std::string> changes;
};
RemoteLog g_remote;
// The one handle for which the bridge's post, send and isWindow say yes. No window is created for
// it, so it stops being valid when the bridge is removed.
const HWND kRemote = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x80001234u));

TEST_F(Windows, OtherProcessesWindowsGoThroughTheDirectory) {
    g_remote = {};
    // A local object, so it has to be unregistered before the test returns. The checks up to that
    // point are EXPECTs, which do not leave early.
    platform::user::WindowDirectoryBridge bridge;
    bridge.topLevelChanged = [](HWND, bool alive, const char*, const char* title) {
        g_remote.changes.push_back(std::string(alive ? "+" : "-") + title);
    };
    bridge.find = [](const char* cls, const char* title) -> HWND {
        return cls && std::strcmp(cls, "Remote") == 0 && !title ? kRemote : nullptr;
    };
    bridge.post = [](HWND h, UINT msg, WPARAM, LPARAM) {
        g_remote.posted.push_back(msg);
        return h == kRemote;
    };
    bridge.send = [](HWND h, UINT, WPARAM wp, LPARAM, LRESULT& r) {
        // Doubling wParam shows that the argument went out and the result came back: 21 gives 42.
        r = static_cast<LRESULT>(wp) * 2;
        return h == kRemote;
    };
    bridge.isWindow = [](HWND h) { return h == kRemote; };
    platform::user::SetWindowDirectoryBridge(&bridge);
    HWND w = Top("Local");
    SetWindowTextA(w, "Renamed");
    DestroyWindow(w);
    // A new title is reported as another live entry, without a removal of the old one; the removal
    // at the end carries the current title.
    EXPECT_EQ(g_remote.changes, (std::vector<std::string>{"+Local", "+Renamed", "-Renamed"}));
    EXPECT_EQ(FindWindowA("Remote", nullptr), kRemote);
    EXPECT_TRUE(IsWindow(kRemote));
    EXPECT_TRUE(PostMessageA(kRemote, WM_USER + 1, 0, 0));
    EXPECT_EQ(g_remote.posted, (std::vector<UINT>{WM_USER + 1}));
    EXPECT_EQ(SendMessageA(kRemote, WM_USER, 21, 0), 42);
    platform::user::SetWindowDirectoryBridge(nullptr);
    EXPECT_FALSE(IsWindow(kRemote));
    EXPECT_FALSE(PostMessageA(kRemote, WM_USER, 0, 0));
}

}  // namespace

namespace {

TEST_F(Windows, DeferredPositionsApplyTogether) {
    HWND w = Top();
    HWND a = Child(w, 1), b = Child(w, 2);
    HDWP dwp = BeginDeferWindowPos(2);
    ASSERT_TRUE(dwp);
    // Each call returns the handle to use for the next one, so the result must replace dwp.
    dwp = DeferWindowPos(dwp, a, nullptr, 1, 2, 30, 40, SWP_NOZORDER);
    dwp = DeferWindowPos(dwp, b, nullptr, 50, 60, 10, 10, SWP_NOZORDER);
    RECT r;
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 100) << "nothing moves before EndDeferWindowPos";
    ASSERT_TRUE(EndDeferWindowPos(dwp));
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 30);
    // Ending the batch used up the handle.
    EXPECT_FALSE(EndDeferWindowPos(dwp));
    HDWP bad = BeginDeferWindowPos(1);
    // One invalid window makes the call return null instead of a handle to go on with.
    EXPECT_EQ(DeferWindowPos(bad, reinterpret_cast<HWND>(0x7777), nullptr, 0, 0, 1, 1, 0), nullptr);
}

TEST_F(Windows, AncestorsAndOwners) {
    HWND top = Top();
    HWND c = Child(top, 1);
    HWND cc = Child(c, 2);
    // The owner is named as the grandchild cc but stored as its top-level window. GA_ROOT follows
    // parents and so stops at the popup itself, while GA_ROOTOWNER goes on through the owner to
    // top.
    HWND pop = CreateWindowExA(0, kLogClass, "pop", WS_POPUP, 0, 0, 5, 5, cc, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetAncestor(cc, GA_PARENT), c);
    EXPECT_EQ(GetAncestor(cc, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(pop, GA_ROOT), pop);
    EXPECT_EQ(GetAncestor(pop, GA_ROOTOWNER), top);
    EXPECT_EQ(GetWindow(pop, GW_OWNER), top) << "the owner is the child's top-level window";
}

int g_cbtCreates = 0;
LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        ++g_cbtCreates;
        auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lp);
        // A nonzero answer to HCBT_CREATEWND refuses the window. The name may be null, so it is
        // tested before the comparison.
        if (cbt->lpcs->lpszName && std::strcmp(cbt->lpcs->lpszName, "veto") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

TEST_F(Windows, CbtHookSeesAndCanRefuseCreation) {
    g_cbtCreates = 0;
    HHOOK h = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    EXPECT_TRUE(Top("fine"));
    EXPECT_EQ(Top("veto"), nullptr);
    // The hook counts before it decides, so the refused window is included.
    EXPECT_EQ(g_cbtCreates, 2);
    // The hook covers the whole thread and would otherwise see the windows of later tests.
    UnhookWindowsHookEx(h);
}

TEST_F(Windows, StandardIconsAndCursorsHaveFixedHandles) {
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_TRUE(app);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), app);
    EXPECT_NE(LoadIconA(nullptr, IDI_HAND), app);
    auto module = reinterpret_cast<HINSTANCE>(0x4000);
    HICON mine = LoadIconA(module, MAKEINTRESOURCE(100));
    EXPECT_TRUE(mine);
    EXPECT_EQ(LoadIconA(module, MAKEINTRESOURCE(100)), mine);
    // Icons and cursors are kept apart: the same module and number give different handles.
    EXPECT_NE(LoadCursorA(module, MAKEINTRESOURCE(100)), static_cast<HCURSOR>(mine));
}

}  // namespace
