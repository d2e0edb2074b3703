// The trace window: the Log window's frame in this library's dialog 1900,
// lines appended through the selection, its buttons and brushes, and texts
// written from another thread.
#include "../trace.h"
#include "appcfixture.h"

#include <logframe.h>

#include <platform/testing/driver.h>

#include <thread>

namespace {

using namespace appctest;
using namespace appclink::trace;

DWORD AsValue(HWND window) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window)); }
std::string EditText(HWND window) {
    HWND edit = GetDlgItem(window, logwnd::kText);
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}
bool On(HWND window, UINT id) { return IsWindowEnabled(GetDlgItem(window, static_cast<int>(id))) != 0; }

class TraceWindowTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    std::unique_ptr<APPC_SESSION> r = std::make_unique<APPC_SESSION>();
    HWND window = nullptr;
    void SetUp() override {
        std::memset(r.get(), 0, sizeof *r);
        window = OpenTraceWindow(nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        drive.Idle();
        r->traceWindowOn = 1;
        r->traceWindow = AsValue(window);
    }
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        drive.Idle();
    }
};

TEST_F(TraceWindowTest, OnePerProcessSizedAsTheLogWindowWithItsIconAndTheTextGrey) {
    EXPECT_EQ(OpenTraceWindow(nullptr), window);
    EXPECT_EQ(TraceWindow(), window);
    EXPECT_EQ(platform::testing::WindowText(window), "Log");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, logwnd::kPlay))) << "no Play callback";
    HWND edit = GetDlgItem(window, logwnd::kText);
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY, 0);
    for (UINT id : {logwnd::kClear, logwnd::kSave, logwnd::kPrint, logwnd::kCopy}) EXPECT_FALSE(On(window, id)) << id;
    EXPECT_NE(SendMessageA(window, WM_QUERYDRAGICON, 0, 0), 0) << "icon 1901";

    // d is the window's height less its client height less 1.
    HDC dc = GetDC(edit);
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(edit, dc);
    RECT w, c, e;
    GetWindowRect(window, &w);
    GetClientRect(window, &c);
    GetWindowRect(edit, &e);
    POINT top{e.left, e.top};
    ScreenToClient(window, &top);
    const int d = (w.bottom - w.top) - c.bottom - 1, line = tm.tmHeight + tm.tmExternalLeading;
    EXPECT_EQ(w.bottom - w.top, d + top.y + 6 * line + 2 * GetSystemMetrics(SM_CYFRAME));
    MINMAXINFO info{};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.y, d + top.y + 2 * line + 2 * GetSystemMetrics(SM_CYFRAME));

    // Stop, Save, Print and Clear on the button grey, the text strip on light grey.
    HDC paint = GetDC(window);
    for (UINT id : {logwnd::kStop, logwnd::kSave, logwnd::kPrint, logwnd::kClear}) {
        EXPECT_EQ(SendMessageA(window, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(paint),
                               reinterpret_cast<LPARAM>(GetDlgItem(window, static_cast<int>(id)))),
                  reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)))
            << id;
        EXPECT_EQ(GetBkColor(paint), RGB(0xC0, 0xC0, 0xC0));
    }
    EXPECT_NE(SendMessageA(window, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(paint),
                           reinterpret_cast<LPARAM>(GetDlgItem(window, logwnd::kCopy))),
              reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)));
    EXPECT_EQ(SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(paint),
                           reinterpret_cast<LPARAM>(GetDlgItem(window, logwnd::kLabel))),
              reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH)));
    ReleaseDC(window, paint);

    // Destroyed, it is forgotten, and a new one is made on the next use.
    DestroyWindow(window);
    EXPECT_EQ(TraceWindow(), nullptr);
    window = OpenTraceWindow(nullptr);
    EXPECT_NE(window, nullptr);
}

TEST_F(TraceWindowTest, LinesAreAppendedAsPlainTextAndEnableClearPrintAndSave) {
    // 0x6C is '%' in code page 037: shown as it is, never taken as a format.
    const BYTE data[20] = {0x6C, 0x6C, 0xC1, 0x6C, 0xA2, 0x40, 0xC2, 0xC3, 0xC4, 0xC5,
                           0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0x6C, 0x84, 0x6C, 0x6C};
    const std::string records = PacketRecords(false, 0, data, sizeof data, "10:11:12", 1, false);
    WriteToWindow(*r, records);
    EXPECT_EQ(EditText(window), records);
    EXPECT_NE(EditText(window).find("%%A%s BCDEFGHIJK"), std::string::npos);
    EXPECT_NE(EditText(window).find("%d%%"), std::string::npos);
    EXPECT_EQ(TraceWindowLines(), 3);
    EXPECT_TRUE(On(window, logwnd::kClear));
    EXPECT_TRUE(On(window, logwnd::kPrint));
    EXPECT_TRUE(On(window, logwnd::kSave));
    EXPECT_FALSE(On(window, logwnd::kCopy));

    // Copy follows a selection made in the text.
    drive.Drag(GetDlgItem(window, logwnd::kText), {2, 3}, {100, 3});
    drive.Idle();
    EXPECT_TRUE(On(window, logwnd::kCopy));
    SendMessageA(window, WM_COMMAND, logwnd::kCopy, 0);
    EXPECT_EQ(EditText(window), records) << "Copy does nothing to the text";

    // Nothing while the window trace is off, or for a window that is not the trace window.
    r->traceWindowOn = 0;
    WriteToWindow(*r, CommentRecords("off"));
    r->traceWindowOn = 1;
    r->traceWindow = 0;
    WriteToWindow(*r, CommentRecords("none"));
    EXPECT_EQ(EditText(window), records);

    // Clear empties it and greys the text buttons again.
    SendMessageA(window, WM_COMMAND, logwnd::kClear, 0);
    EXPECT_EQ(EditText(window), "");
    EXPECT_EQ(TraceWindowLines(), 0);
    EXPECT_FALSE(On(window, logwnd::kClear));
    EXPECT_FALSE(On(window, logwnd::kSave));
}

TEST_F(TraceWindowTest, ALineThatWouldReach32000CharactersReplacesTheText) {
    const std::string line = Record("; a comment line of the trace");
    std::size_t written = 0;
    while (written + line.size() < 32000) {
        WriteToWindow(*r, line);
        written += line.size();
    }
    EXPECT_EQ(EditText(window).size(), written);
    const std::string last = Record("; the line that no longer fits");
    WriteToWindow(*r, last);
    EXPECT_EQ(EditText(window), last);

    // A packet of 8200 bytes (513 dump lines) alone would reach it: its
    // newest lines are kept, whole.
    std::vector<BYTE> data(APPC_BUFFER_SIZE, 0xC1);
    const std::string big = PacketRecords(false, 0, data.data(), data.size(), "10:11:12", 2, false);
    ASSERT_GT(big.size(), 32000u);
    WriteToWindow(*r, big);
    const std::string kept = EditText(window);
    EXPECT_LT(kept.size(), 32000u);
    EXPECT_EQ(kept.size() % kRecordSize, 0u);
    EXPECT_EQ(big.substr(big.size() - kept.size()), kept);
}

TEST_F(TraceWindowTest, TextsFromAnotherThreadArriveThroughTheWindowsQueueInOrder) {
    std::thread poll([&] {
        WriteToWindow(*r, CommentRecords("first"));
        WriteToWindow(*r, CommentRecords("second"));
    });
    poll.join();
    EXPECT_EQ(EditText(window), "") << "never sent across threads";
    WriteToWindow(*r, CommentRecords("third"));  // the window's own thread: the queue goes first
    EXPECT_EQ(EditText(window), CommentRecords("first") + CommentRecords("second") + CommentRecords("third"));
    std::thread late([&] { WriteToWindow(*r, CommentRecords("fourth")); });
    late.join();
    drive.Idle();
    EXPECT_EQ(EditText(window).substr(3 * kRecordSize), CommentRecords("fourth"));
}

// Stop and Close end the window trace of every session of the process.
class TraceWindowOfSessions : public AppcTest {};

TEST_F(TraceWindowOfSessions, StopAndCloseSwitchEverySessionOffAndCloseHidesAndClears) {
    platform::testing::Driver drive;
    StartHost("allocate\n");
    Activate(0);
    Activate(1);
    HWND window = OpenTraceWindow(windows_[0]);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    // The stand-in learns a record at its first call.
    Request(0, 0);
    Request(1, 0);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0) && tvds5250sim::Record(1); }));
    APPC_SESSION* a = tvds5250sim::Record(0);
    APPC_SESSION* b = tvds5250sim::Record(1);
    auto traceBoth = [&] {
        for (APPC_SESSION* rec : {a, b}) {
            rec->traceWindowOn = 1;
            rec->traceWindow = AsValue(window);
        }
    };
    traceBoth();
    WriteToWindow(*a, CommentRecords("a"));
    SendMessageA(window, WM_COMMAND, logwnd::kStop, 0);
    drive.Idle();
    for (APPC_SESSION* rec : {a, b}) {
        EXPECT_EQ(rec->traceWindowOn, 0);
        EXPECT_EQ(rec->traceWindow, 0u);
    }
    EXPECT_TRUE(IsWindowVisible(window)) << "Stop leaves the window and its text";
    EXPECT_EQ(EditText(window), CommentRecords("a"));

    traceBoth();
    SendMessageA(window, WM_CLOSE, 0, 0);
    drive.Idle();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(EditText(window), "");
    EXPECT_EQ(TraceWindowLines(), 0);
    for (APPC_SESSION* rec : {a, b}) EXPECT_EQ(rec->traceWindowOn, 0);

    // Destroyed with its owner's session window, the sessions forget it.
    traceBoth();
    Deactivate(0);
    EXPECT_EQ(TraceWindow(), nullptr);
    EXPECT_EQ(b->traceWindow, 0u);
    EXPECT_EQ(b->traceWindowOn, 0);
}

}  // namespace
