/*
 * Exercises a user32-style window layer through its Win32 calls: message boxes, the clipboard,
 * scroll bars, system settings, file drops, help requests, rectangles and menu keys. Tests create
 * windows, hook their messages through Handlers(), then call the API directly or feed input
 * through drive, and compare return values with what the handlers, the message log or the layer's
 * own records captured. Several of these stores outlive a single call, so tests clear the log just
 * before the step they measure. The message box policy and the menu bridge are global settings,
 * which the fixtures remove in TearDown before the base class tears down.
 */
#include "msglog.h"

#include <tvtest/sandbox.h>

using namespace usertest;
using platform::user::MessageBoxRecord;

namespace {

class Misc : public UserTest {
protected:
    // The policy and the recorded boxes live outside the fixture object. Left in place, a policy
    // would answer the next test's boxes, and old records would break the exact counts that tests
    // assert.
    void TearDown() override {
        platform::user::SetMessageBoxPolicy(nullptr);
        platform::user::ClearRecordedMessageBoxes();
        UserTest::TearDown();
    }
};

// Without a policy, a box returns its default button at once. The last case asks for a third
// default on a box with two buttons, and the answer falls back to the first, IDYES.
TEST_F(Misc, MessageBoxesAnswerWithTheDefaultButton) {
    struct Case {
        UINT type;
        int result;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
    };
    for (auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.result) << c.type;
    auto boxes = drive.MessageBoxes();
    // This has to be an ASSERT, because the lines below index into the vector and must not run
    // when it is shorter than expected.
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[0].caption, "caption");
    EXPECT_EQ(boxes[1].result, IDCANCEL);
}

TEST_F(Misc, MessageBoxPolicyChoosesAmongTheBoxesButtons) {
    HWND w = Top();
    // The policy only proposes an answer, which must belong to a button on the box. IDCANCEL on a
    // Yes/No box is replaced by the default IDYES, and on a plain OK box it becomes IDOK.
    drive.AnswerMessageBoxes([](const MessageBoxRecord& r) { return r.text == "Save?" ? IDNO : IDCANCEL; });
    EXPECT_EQ(MessageBoxA(w, "Save?", "Editor", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(w, "Quit?", "Editor", MB_YESNO), IDYES) << "no cancel button: the default answers";
    EXPECT_EQ(MessageBoxA(w, "Done", nullptr, MB_OK), IDOK) << "Escape closes an OK box with IDOK";
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, w);
    // A null caption is recorded as the text "Error", the title Windows gives such a box.
    EXPECT_EQ(boxes[2].caption, "Error");
    // An owner that is not a window makes the call fail with 0, before any button is chosen.
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x12345), "x", "y", MB_OK), 0);
    // Of the boxes above only the first carries an icon flag, so exactly one beep is recorded,
    // under that icon's value.
    EXPECT_EQ(platform::user::RecordedBeeps(), (std::vector<UINT>{MB_ICONQUESTION}));
}

// Makes distinct dummy handles, such as 0x5001 for n = 1. They refer to no memory, so the tests
// can only compare them, which shows that the clipboard hands back the handle it was given.
HANDLE Data(int n) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5000 + n)); }

TEST_F(Misc, ClipboardKeepsHandlesByFormat) {
    HWND w = Top();
    EXPECT_EQ(SetClipboardData(CF_TEXT, Data(1)), nullptr) << "closed clipboard";
    ASSERT_TRUE(OpenClipboard(w));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "already open for another window";
    // Emptying makes the window that opened the clipboard its owner. Opening alone does not do
    // that, which is why the owner is checked only after this call.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), w);
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones. Names compare
    // without regard to case, so the second registration gives back the same number.
    UINT custom = RegisterClipboardFormatA("Tarvic Cells");
    EXPECT_GE(custom, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("tarvic cells"), custom);
    char name[32];
    // The result counts characters without the terminator: "Tarvic Cells" is 6 + 1 + 5 = 12.
    EXPECT_EQ(GetClipboardFormatNameA(custom, name, sizeof name), 12);
    SetClipboardData(CF_TEXT, Data(1));
    SetClipboardData(custom, Data(2));
    SetClipboardData(CF_DIB, Data(3));
    EXPECT_EQ(CountClipboardFormats(), 3);
    // Enumeration follows the order in which formats were set, not their numbers: 0 gives CF_TEXT,
    // CF_TEXT gives the custom format, and CF_DIB, set last, gives 0 for the end.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), custom);
    EXPECT_EQ(EnumClipboardFormats(CF_DIB), 0u);
    EXPECT_EQ(GetClipboardData(custom), Data(2));
    ASSERT_TRUE(CloseClipboard());
    // Asking whether a format is present works on a closed clipboard, while fetching its data does
    // not. The contents survive the close and can be read after the next open.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs the clipboard open";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(GetClipboardData(CF_TEXT), Data(1));
    CloseClipboard();
}

// A null handle promises a format without supplying it. The first read sends WM_RENDERFORMAT to
// the owner, whose handler stores the real handle, and that same read then returns it.
TEST_F(Misc, ClipboardRendersDelayedFormatsThroughTheOwner) {
    HWND w = Top();
    Handlers()[w] = [](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        // The format wanted comes in wParam. The handler sets the data without opening the
        // clipboard, since the reader already has it open.
        if (msg == WM_RENDERFORMAT) SetClipboardData(static_cast<UINT>(wp), Data(9));
        return false;
    };
    OpenClipboard(w);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, nullptr);
    CloseClipboard();
    OpenClipboard(nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), Data(9));
    CloseClipboard();
    HWND other = Top("Other");
    OpenClipboard(other);
    // Clearing here leaves only what the next EmptyClipboard sends. The window w still owns the
    // contents from its own EmptyClipboard, so it is the one told that they are being destroyed.
    Log().clear();
    EmptyClipboard();
    EXPECT_EQ(MessagesOf(w, {WM_DESTROYCLIPBOARD}).size(), 1u);
    CloseClipboard();
}

// Viewers form a linked list kept by the windows themselves: each remembers the next one and must
// pass messages on. The newest viewer is the head, so the chain here runs v2, v1, null.
TEST_F(Misc, ClipboardViewerChainIsToldOfChanges) {
    HWND v1 = Top("V1"), v2 = Top("V2");
    HWND next1 = nullptr, next2 = nullptr;
    // Builds a handler around a pointer to the test's own variable rather than a copy. The handler
    // can therefore be installed before the next window is known, and the test can see when the
    // handler relinks it.
    auto viewer = [](HWND* next) {
        return [next](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT& r) {
            if (msg == WM_DRAWCLIPBOARD) {
                if (*next) SendMessageA(*next, msg, wp, lp);
                r = 0;
                return true;
            }
            if (msg == WM_CHANGECBCHAIN) {
                // wParam is the window leaving and lParam its successor. Only the viewer just
                // before the leaving window relinks; any other passes the message along so that it
                // can reach that viewer.
                if (reinterpret_cast<HWND>(wp) == *next)
                    *next = reinterpret_cast<HWND>(lp);
                else if (*next)
                    SendMessageA(*next, msg, wp, lp);
                r = 0;
                return true;
            }
            return false;
        };
    };
    Handlers()[v1] = viewer(&next1);
    Handlers()[v2] = viewer(&next2);
    next1 = SetClipboardViewer(v1);
    EXPECT_EQ(next1, nullptr);
    next2 = SetClipboardViewer(v2);
    EXPECT_EQ(next2, v1);
    EXPECT_EQ(GetClipboardViewer(), v2);
    Log().clear();
    OpenClipboard(nullptr);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Data(1));
    CloseClipboard();
    // Emptying and setting data give a single notification for the whole session. It goes to the
    // head v2, and v1 gets it only because v2's handler forwards it.
    EXPECT_EQ(Sequence({WM_DRAWCLIPBOARD}),
              (std::vector<std::pair<HWND, UINT>>{{v2, WM_DRAWCLIPBOARD}, {v1, WM_DRAWCLIPBOARD}}));
    Log().clear();
    // v2 receives v1 as the leaving window and null as its successor. That matches next2, so next2
    // becomes null.
    ChangeClipboardChain(v1, next1);
    EXPECT_EQ(next2, nullptr) << "v2 learnt that v1 left";
    EXPECT_EQ(MessagesOf(v2, {WM_CHANGECBCHAIN}).size(), 1u);
    // Removing the head makes its successor the new head. As next2 is null by now, the chain ends
    // up empty.
    ChangeClipboardChain(v2, next2);
    EXPECT_EQ(GetClipboardViewer(), nullptr);
}

TEST_F(Misc, WindowScrollBarsTakeClientSpaceAndClampPositions) {
    // A popup without a border has a client area as large as the window, so any change in width
    // below comes from the scroll bar alone.
    HWND w = Top("S", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200);
    SetScrollRange(w, SB_VERT, 0, 50, FALSE);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200 - 16);
    // SIF_RANGE is not set, so the two zeros for the range are ignored and 0 to 50 stays. With a
    // page of 11 the requested position 100 is clamped to 50 - 11 + 1 = 40.
    SCROLLINFO si{sizeof si, SIF_PAGE | SIF_POS, 0, 0, 11, 100, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 40) << "pos stops at max - page + 1";
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
    // SetScrollPos returns the previous position, 40, not the new one.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 5, TRUE), 40);
    int lo, hi;
    GetScrollRange(w, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 50);
    SetScrollRange(w, SB_VERT, 0, 0, FALSE);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) << "an empty range hides the bar";
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200);
}

TEST_F(Misc, ClicksOnAScrollBarSendScrollMessages) {
    HWND w = Top("S", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    drive.Idle();
    std::vector<std::pair<int, int>> got;
    // WM_VSCROLL packs the scroll code into the low word and a position into the high word. The
    // handler does not move the scroll position, so the thumb is still at the top for the second
    // click.
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_VSCROLL) got.emplace_back(LOWORD(wp), static_cast<SHORT>(HIWORD(wp)));
        return false;
    };
    RECT wr;
    GetWindowRect(w, &wr);
    // The bar is 16 pixels wide and its arrows 16 high, so 8 in from the right and the bottom is
    // the middle of the lower arrow.
    drive.ClickScreen({wr.right - 8, wr.bottom - 8});  // the down arrow
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    got.clear();
    drive.ClickScreen({wr.right - 8, wr.top + 60});  // below the thumb
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // Hit testing takes screen coordinates, hence the window rectangle rather than the client one.
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 8, wr.top + 50)), HTVSCROLL);
}

TEST_F(Misc, SystemMetricsAndColoursHaveWindows95Values) {
    struct {
        int index;
        int value;
    } metrics[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CYCAPTION, 19}, {SM_CXBORDER, 1},
                   {SM_CXFRAME, 4},     {SM_CXVSCROLL, 16}, {SM_CYMENU, 19},    {SM_CXHTHUMB, 16},
                   {SM_CXICON, 32},     {SM_DBCSENABLED, 0}, {SM_CXDOUBLECLK, 4}};
    for (auto& m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    // A COLORREF is 0x00BBGGRR, with red in the lowest byte: 0x00800000 is dark blue and
    // 0x00808000 is teal.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00C0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), 0x00800000u);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0x00FFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_BACKGROUND), 0x00808000u);
    HWND w = Top();
    INT which = COLOR_WINDOW;
    COLORREF value = 0x00112233;
    Log().clear();
    SetSysColors(1, &which, &value);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), value);
    EXPECT_EQ(MessagesOf(w, {WM_SYSCOLORCHANGE}).size(), 1u);
    // System colours are shared by all windows, and this fixture's TearDown does not reset them,
    // so the test puts white back itself.
    COLORREF white = 0x00FFFFFF;
    SetSysColors(1, &which, &white);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 8);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Misc, DroppedFilesArriveAsWmDropFiles) {
    HWND w = Top();
    HWND c = Child(w, 1);
    // Neither the child nor its parent accepts files yet, so the drop is refused. Once the parent
    // accepts them, the same drop on the child is delivered to the parent.
    EXPECT_FALSE(platform::user::DropFiles(c, {"C:\\A.TXT"}, {1, 1}, false));
    DragAcceptFiles(w, TRUE);
    HDROP drop = nullptr;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_DROPFILES) drop = reinterpret_cast<HDROP>(wp);
        return false;
    };
    ASSERT_TRUE(platform::user::DropFiles(c, {"C:\\A.TXT", "C:\\LONGER.CFG"}, {1, 1}, false));
    drive.Idle();
    ASSERT_TRUE(drop);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // An index of 0xFFFFFFFF asks for the number of files, and a null buffer for a name's length
    // without its terminator: 3 + 6 + 4 = 13 here.
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 13u);
    char buf[8];
    // A short buffer gets a cut but terminated name. Eight bytes hold 7 characters and the zero,
    // and the result is the number copied.
    EXPECT_EQ(DragQueryFileA(drop, 1, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "C:\\LONG");
    POINT p;
    EXPECT_TRUE(DragQueryPoint(drop, &p));
    // The point was given relative to the child. It is reported relative to the window that
    // receives the message, so the child's offset of 10 is added.
    EXPECT_EQ(p.x, 1 + 10);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(Misc, DropsInGlobalBlocksReadAsPlatformDrops) {
    // Header (offset of the names, point, non-client flag), then the names.
    const char names[] = "NAME\0SECOND\0";
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 16 + sizeof names);
    auto* p = static_cast<char*>(GlobalLock(h));
    DWORD header[4] = {16, 7, 9, 1};
    std::memcpy(p, header, sizeof header);
    std::memcpy(p + 16, names, sizeof names);
    GlobalUnlock(h);
    auto drop = reinterpret_cast<HDROP>(h);
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    char buf[16];
    EXPECT_EQ(DragQueryFileA(drop, 1, buf, sizeof buf), 6u);
    EXPECT_STREQ(buf, "SECOND");
    POINT pt{};
    // A FALSE result only says that the drop fell outside the client area. The point is filled in
    // all the same.
    EXPECT_FALSE(DragQueryPoint(drop, &pt));  // outside the client area
    EXPECT_EQ(pt.x, 7);
    EXPECT_EQ(pt.y, 9);
    DragFinish(drop);  // frees the block (ASan sees a leak otherwise)
    EXPECT_EQ(GlobalSize(h), 0u);
    // A block whose offset points past its end has no names.
    HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    DWORD far[4] = {4000, 0, 0, 0};
    std::memcpy(GlobalLock(bad), far, sizeof far);
    GlobalUnlock(bad);
    EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(bad), 0xFFFFFFFF, nullptr, 0), 0u);
    DragFinish(reinterpret_cast<HDROP>(bad));
}

TEST_F(Misc, HelpRequestsAreRecordedAndFailWithoutTheFile) {
    HWND w = Top();
    char here[MAX_PATH];
    // The current folder belongs to the whole process, so it is saved here and restored below. The
    // checks in between are EXPECTs, because a failed ASSERT would leave the test before the
    // restore.
    ASSERT_GT(GetCurrentDirectoryA(sizeof here, here), 0u);
    const std::string folder = tvtest::SandboxDir() + "/helpfiles";
    tvtest::WriteHostFile(folder + "/Telnet.hlp", "help");
    const std::string windowsFolder = "Z:" + folder;  // drive Z: is the host's root
    ASSERT_TRUE(SetCurrentDirectoryA(windowsFolder.c_str()));
    EXPECT_TRUE(WinHelpA(w, "TELNET.HLP", HELP_CONTEXT, 42)) << "found in the current folder, in any case";
    EXPECT_TRUE(WinHelpA(w, "TELNET.HLP>main", HELP_FINDER, 0)) << "a window name after the file";
    EXPECT_TRUE(WinHelpA(w, (windowsFolder + "\\TELNET.HLP").c_str(), HELP_CONTENTS, 0)) << "a full path";
    // Resetting the error first makes sure that the code read below was set by the failing call
    // and is not left over.
    SetLastError(0);
    EXPECT_FALSE(WinHelpA(w, "NOHELP.HLP", HELP_CONTEXT, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(WinHelpA(w, (windowsFolder + "\\GONE.HLP").c_str(), HELP_CONTENTS, 0));
    EXPECT_FALSE(WinHelpA(w, "", HELP_CONTENTS, 0));
    EXPECT_TRUE(WinHelpA(w, "NOHELP.HLP", HELP_QUIT, 0)) << "closing help needs no file";
    ASSERT_TRUE(SetCurrentDirectoryA(here));
    EXPECT_FALSE(WinHelpA(w, "TELNET.HLP", HELP_CONTEXT, 1)) << "not beside the program nor here";
    auto help = platform::user::RecordedHelpRequests();
    // Each WinHelpA call above leaves one record, whether it succeeded or not. The fourth call,
    // index 3, is the first that failed.
    ASSERT_EQ(help.size(), 8u) << "failed requests are recorded too";
    EXPECT_EQ(help[0].file, "TELNET.HLP");
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(help[0].data, 42u);
    EXPECT_EQ(help[3].file, "NOHELP.HLP");
}

TEST_F(Misc, RectangleArithmetic) {
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_TRUE(EqualRect(&r, std::make_unique<RECT>(RECT{5, 5, 10, 10}).get()));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.right, 20);
    RECT c{20, 20, 30, 30};
    // Rectangles that do not overlap give FALSE and also set the result to empty, instead of
    // leaving the earlier union in it.
    EXPECT_FALSE(IntersectRect(&r, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&r));
    RECT whole{0, 0, 10, 10}, cut{0, 0, 10, 4};
    // Subtraction works only when the rest is still a rectangle. The cut spans the full width, so
    // {0, 4, 10, 10} remains.
    EXPECT_TRUE(SubtractRect(&r, &whole, &cut));
    EXPECT_EQ(r.top, 4);
    // The right and bottom edges lie outside a rectangle: x = 9 is inside {0, 0, 10, 10} and x =
    // 10 is not.
    EXPECT_TRUE(PtInRect(&a, {9, 9}));
    EXPECT_FALSE(PtInRect(&a, {10, 9}));
    InflateRect(&a, 2, 3);
    EXPECT_EQ(a.left, -2);
    EXPECT_EQ(a.bottom, 13);
}

}  // namespace

namespace {

class ScrollTracking : public UserTest {};

TEST_F(ScrollTracking, DraggingTheThumbTracksThenSetsThePosition) {
    HWND w = Top("S", WS_POPUP | WS_VISIBLE, {0, 0, 200, 116});
    SetScrollRange(w, SB_VERT, 0, 68, FALSE);  // 84 px of track less a 16 px thumb: a unit a pixel
    drive.Idle();
    std::vector<std::pair<int, int>> got;
    int mouseMessages = 0;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_VSCROLL) got.emplace_back(LOWORD(wp), static_cast<SHORT>(HIWORD(wp)));
        if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) ++mouseMessages;
        return false;
    };
    RECT wr;
    GetWindowRect(w, &wr);
    // 16 pixels skip the upper arrow and 4 more reach into the thumb. Tracking goes by the
    // distance from this point, so 10 pixels down gives position 10 and not 14.
    POINT grab{wr.right - 8, wr.top + 16 + 4};  // inside the thumb at the top
    platform::user::InjectMouseMove(grab);
    platform::user::InjectMouseButton(0, true, grab);
    drive.Idle();
    for (int dy : {10, 20}) {
        platform::user::InjectMouseMove({grab.x, grab.y + dy});
        // Letting each move be handled before the next is injected gives every move its own
        // SB_THUMBTRACK.
        drive.Idle();
    }
    platform::user::InjectMouseButton(0, false, {grab.x, grab.y + 20});
    drive.Idle();
    std::vector<std::pair<int, int>> want = {
        {SB_THUMBTRACK, 10}, {SB_THUMBTRACK, 20}, {SB_THUMBPOSITION, 20}, {SB_ENDSCROLL, 0}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(mouseMessages, 0) << "the tracking eats the mouse messages";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollTracking, HoldingAnArrowRepeats) {
    HWND w = Top("S", WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    SetScrollRange(w, SB_VERT, 0, 10, FALSE);
    drive.Idle();
    int lines = 0;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_VSCROLL && LOWORD(wp) == SB_LINEDOWN) ++lines;
        return false;
    };
    RECT wr;
    GetWindowRect(w, &wr);
    POINT arrow{wr.right - 8, wr.bottom - 8};
    platform::user::InjectMouseMove(arrow);
    platform::user::InjectMouseButton(0, true, arrow);
    // The press scrolls once at once. The first repeat comes after 400 ms and the others every 100
    // ms, so 700 ms add four, at 400, 500, 600 and 700.
    drive.Advance(400 + 3 * 100);
    platform::user::InjectMouseButton(0, false, arrow);
    drive.Idle();
    EXPECT_EQ(lines, 1 + 4);
    drive.Advance(1000);
    EXPECT_EQ(lines, 5) << "the release stops the repeat";
}

}  // namespace

namespace {

class MenuKeys : public UserTest {
protected:
    // The bridge is registered by address and stays in force until replaced, so it is removed
    // before the base class cleans up.
    void TearDown() override {
        platform::user::SetMenuBridge(nullptr);
        UserTest::TearDown();
    }
};

// Kept at namespace scope so that the bridge's lambda can fill it without a capture. It outlives
// the test, which therefore clears it first.
std::vector<std::pair<UINT, LPARAM>> g_tracked;

TEST_F(MenuKeys, AltAloneAndAltLetterReachTheMenusThroughSysCommand) {
    g_tracked.clear();
    static platform::user::MenuBridge bridge;
    // The low four bits of a system command are reserved for the system's own use and must be
    // masked off before comparing.
    bridge.track = [](HWND, UINT cmd, LPARAM lp) { g_tracked.emplace_back(cmd & 0xfff0, lp); };
    bridge.barHeight = [](HWND, HMENU, int) { return 19; };
    platform::user::SetMenuBridge(&bridge);
    HWND w = CreateWindowExA(0, kLogClass, "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             reinterpret_cast<HMENU>(0x1234), nullptr, nullptr);
    HWND c = Child(w, 1);
    SetFocus(c);
    drive.Idle();
    EXPECT_EQ(platform::user::GetWindowMenuField(w), reinterpret_cast<HMENU>(0x1234));
    RECT r;
    GetClientRect(w, &r);
    // The frame takes 4 pixels at the top and 4 at the bottom, so 200 - 8 - 19 - 19 = 154 rows are
    // left.
    EXPECT_EQ(r.bottom, 200 - 8 - 19 - 19) << "frame, caption and the bar";
    drive.Key(VK_MENU);
    drive.KeyWith(VK_MENU, 'F');
    std::vector<std::pair<UINT, LPARAM>> want = {{SC_KEYMENU, 0}, {SC_KEYMENU, 'f'}};
    EXPECT_EQ(g_tracked, want);
    RECT wr;
    GetWindowRect(w, &wr);
    EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 40, wr.top + 4 + 19 + 5)), HTMENU);
    drive.ClickScreen({wr.left + 40, wr.top + 4 + 19 + 5});
    ASSERT_EQ(g_tracked.size(), 3u);
    EXPECT_EQ(g_tracked[2].first, static_cast<UINT>(SC_MOUSEMENU));
    // The close is posted, not sent: whoever handles the key finishes first.
    Log().clear();
    // Bit 29 of lParam says that Alt is held down. The key goes to the child, yet the close
    // command is queued for its top-level window.
    DefWindowProcA(c, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    EXPECT_TRUE(MessagesOf(w, {WM_SYSCOMMAND, WM_CLOSE}).empty()) << "nothing closed inside the key's handling";
    MSG queued;
    // Taking the queued command off with PM_REMOVE keeps it from closing the window before the
    // full Alt+F4 check below.
    ASSERT_TRUE(PeekMessageA(&queued, w, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(queued.wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    Log().clear();
    drive.KeyWith(VK_MENU, VK_F4);
    EXPECT_EQ(MessagesOf(w, {WM_CLOSE}).size(), 1u) << "Alt+F4 closes the top-level window from a child";
    EXPECT_FALSE(IsWindow(w));
}

}  // namespace
