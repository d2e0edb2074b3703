// The Log window: what it keeps of what is written to it, pausing, closing
// and the typed keys it takes.
#include "../logwnd.h"
#include "../tnapp.h"
#include "ptrsdefs.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens a log window under a plain owner window for each test and notes the commands that its
// callback receives.
class LogWindow : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND owner = nullptr;
    HWND log = nullptr;
    // Static because the callback is a lambda without captures and cannot reach the fixture
    // object. It therefore outlives a test, and SetUp has to clear it.
    static inline std::vector<UINT> commands;

    void SetUp() override {
        TNAPP_SetInstance(::GetModuleHandleA(nullptr));
        owner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        commands.clear();
        log = LOG_CreateWindow(owner, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            commands.push_back(LOWORD(wParam));
            return 0;
        });
        ASSERT_NE(log, nullptr);
        drive.Idle();
    }
    void TearDown() override {
        // A test may have destroyed the window itself, so the handle is checked first. The log
        // goes before its owner, which would otherwise take it along.
        if (log != nullptr && ::IsWindow(log)) LOG_DestroyWindow(log);
        ::DestroyWindow(owner);
        drive.Idle();
    }
    // Reads the edit control's text. The buffer has one byte more than LOG_BUFFER_SIZE for the
    // terminating zero, and a failed read gives an empty string.
    std::string Text() const {
        std::vector<char> text(LOG_BUFFER_SIZE + 1, '\0');
        const int n = ::GetWindowTextA(::GetDlgItem(log, IDC_LOG_TEXT), text.data(), LOG_BUFFER_SIZE + 1);
        return std::string(text.data(), static_cast<size_t>(n > 0 ? n : 0));
    }
    // Sends the click notification straight to the window, so it works while the log is still
    // hidden.
    void Press(UINT id) {
        ::SendMessageA(log, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(log, static_cast<int>(id))));
        drive.Idle();
    }
};

TEST(LogTrimming, DropsTheOldestLinesOrBytesAndKeepsTheNewest) {
    std::string lines;
    for (int i = 0; i < 800; ++i) {
        char line[64];
        // Five digits, a blank, 42 filler characters and the line end make exactly 50 bytes, the
        // figure the checks below count with.
        std::snprintf(line, sizeof line, "%05d 456789012345678901234567890123456789012345\r\n", i);
        LOG_AppendTrimmed(lines, line);
        // Checked after each addition, so the text may not go over the limit even for a moment.
        ASSERT_LT(lines.size(), static_cast<size_t>(LOG_BUFFER_SIZE));
    }
    // 40,000 characters in lines of 50: whole lines went, the newest is last.
    EXPECT_EQ(lines.substr(lines.size() - 50, 5), "00799");
    // Numbers below 800 print with a leading 0, so the first character of a whole line is 0.
    EXPECT_EQ(lines.substr(0, 1), "0") << "the text starts at a line";
    // Trimming may not throw away more than it must: less than two lines of room is left.
    EXPECT_GT(lines.size(), static_cast<size_t>(LOG_BUFFER_SIZE - 100));

    std::string bare;
    // Each addition is 100 bytes, 99 letters and a digit. The last one has i = 399 and so ends in
    // 9.
    for (int i = 0; i < 400; ++i) LOG_AppendTrimmed(bare, std::string(99, 'a') + static_cast<char>('0' + i % 10));
    EXPECT_LT(bare.size(), static_cast<size_t>(LOG_BUFFER_SIZE)) << "text without a line end shrinks too";
    EXPECT_GT(bare.size(), static_cast<size_t>(LOG_BUFFER_SIZE - 101));
    EXPECT_EQ(bare.back(), '9') << "the newest addition is whole at the end";
}

TEST_F(LogWindow, KeepsTheNewestTextUnderTheBufferSizeWithTheNewestLineLast) {
    for (int i = 0; i < 800; ++i) LOG_Printf(log, "%05d 456789012345678901234567890123456789012345\r\n", i);
    const std::string text = Text();
    EXPECT_LT(text.size(), static_cast<size_t>(LOG_BUFFER_SIZE));
    EXPECT_EQ(text.substr(text.size() - 50, 5), "00799");
    // The same without any line end.
    Press(IDC_LOG_CLEAR);
    EXPECT_EQ(Text(), "");
    // Passing no window still reaches the open log, as the text read back below shows.
    for (int i = 0; i < 400; ++i) LOG_Printf(nullptr, "%s%d", std::string(99, 'b').c_str(), i % 10);
    const std::string bare = Text();
    EXPECT_LT(bare.size(), static_cast<size_t>(LOG_BUFFER_SIZE));
    EXPECT_EQ(bare.back(), '9');
}

TEST_F(LogWindow, StopPausesOnlyTheIfOnOutputAndTheButtonSaysStart) {
    // Written while output is on, so this line has to stay.
    LOG_PrintfIfOn(log, "one\r\n");
    Press(IDC_LOG_STOP);
    EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(log, IDC_LOG_STOP)), "Start");
    // Written while paused, this line is dropped and not held back: it is still missing after the
    // whole text is read. LOG_Printf takes no notice of the pause.
    LOG_PrintfIfOn(log, "two\r\n");
    LOG_Printf(log, "three\r\n");
    EXPECT_EQ(Text(), "one\r\nthree\r\n");
    Press(IDC_LOG_STOP);
    EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(log, IDC_LOG_STOP)), "Stop");
    // The play callback saw each command first.
    EXPECT_EQ(commands, (std::vector<UINT>{IDC_LOG_STOP, IDC_LOG_STOP}));
}

TEST_F(LogWindow, ClosingHidesAndKeepsTheTextAndANewWindowStartsEmptyAndOn) {
    LOG_Printf(log, "kept\r\n");
    LOG_ShowWindow(log);
    ::SendMessageA(log, WM_CLOSE, 0, 0);
    drive.Idle();
    // WM_CLOSE only hides the window, so text written afterwards is still added to what it holds.
    EXPECT_TRUE(::IsWindow(log));
    EXPECT_FALSE(::IsWindowVisible(log));
    LOG_Printf(log, "more\r\n");
    LOG_ShowWindow(log);
    EXPECT_TRUE(::IsWindowVisible(log));
    EXPECT_EQ(Text(), "kept\r\nmore\r\n");
    // A second create call returns the existing window and leaves its text alone.
    EXPECT_EQ(LOG_CreateWindow(owner, nullptr), log) << "one window at a time";

    // Paused on purpose before the window is destroyed: the next one has to start with output on,
    // whatever state the last one was left in.
    Press(IDC_LOG_STOP);
    LOG_DestroyWindow(log);
    drive.Idle();
    // Stored in the member again so that TearDown destroys the new window.
    log = LOG_CreateWindow(owner, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(Text(), "");
    LOG_PrintfIfOn(log, "on\r\n");
    EXPECT_EQ(Text(), "on\r\n");
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(log, IDC_LOG_PLAY))) << "no callback, no Play";
}

TEST_F(LogWindow, TypedLettersChangeNothingAndEnterBreaksTheLine) {
    HWND edit = ::GetDlgItem(log, IDC_LOG_TEXT);
    LOG_Printf(log, "abc");
    ::SendMessageA(edit, EM_SETSEL, 3, 3);
    ::SendMessageA(edit, WM_CHAR, 'x', 0);
    EXPECT_EQ(Text(), "abc");
    ::SendMessageA(edit, WM_CHAR, '\r', 0);
    // Only a change after "abc" is asked for; which line end Enter adds is left open.
    EXPECT_NE(Text(), "abc");
    EXPECT_EQ(Text().substr(0, 3), "abc");
    EXPECT_EQ(Text().find('x'), std::string::npos);
}

// The window is six lines of the fixed font high below its buttons; a
// selection dragged in the text enables Copy (the edit's release asks the
// window), a click that leaves none greys it again.
TEST_F(LogWindow, SixLinesHighAndCopyFollowsASelectionMadeInTheText) {
    HWND edit = ::GetDlgItem(log, IDC_LOG_TEXT);
    HDC dc = ::GetDC(edit);
    ::SelectObject(dc, ::GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::ReleaseDC(edit, dc);
    RECT rc, editRect;
    ::GetWindowRect(log, &rc);
    ::GetWindowRect(edit, &editRect);
    // The top edge of the edit in the log's client area, which is the height taken up by the
    // buttons above it.
    POINT top{editRect.left, editRect.top};
    ::ScreenToClient(log, &top);
    const int chrome = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME);
    // Caption and frame, the button strip, six text lines and another two frame heights add up to
    // the whole window.
    EXPECT_EQ(rc.bottom - rc.top,
              chrome + top.y + 6 * (tm.tmHeight + tm.tmExternalLeading) + 2 * ::GetSystemMetrics(SM_CYFRAME));

    LOG_ShowWindow(log);
    LOG_Printf(log, "a line to select\r\nand another\r\n");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(log, IDC_LOG_COPY)));
    // Both points lie in the first line, so the drag selects part of "a line to select".
    drive.Drag(edit, {2, 3}, {100, 3});
    drive.Idle();
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(log, IDC_LOG_COPY)));
    drive.Click(edit, {20, 3});
    drive.Idle();
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(log, IDC_LOG_COPY)));
}

}  // namespace

namespace {
// The starting values differ from those the test passes, so a call that never arrives cannot look
// like a correct one.
struct PortCall {
    int port = -1;
    DWORD speed = 0;
    char parity = 0;
    int dataBits = 0, stopBits = 0;
} gPortCall;
INT_PTR RecordingPortOpen(int port, DWORD speed, char parity, int dataBits, int stopBits) {
    gPortCall = {port, speed, parity, dataBits, stopBits};
    // An answer unlike the -1 for an unbound library, so the test can tell a forwarded result from
    // the error.
    return -25;
}
}  // namespace

// The program's port opening passes its five values to the bound serial
// library and gives back its answer; unbound it is a port error, not a call.
TEST(PortOpen, ForwardsToTheBoundSerialLibraryAndAnswersAnErrorWithoutIt) {
    // The table is shared by the whole program, so the original entry is kept and put back once
    // the calls are made.
    const auto bound = gXferProto.PortOpenMSWin32;
    gXferProto.PortOpenMSWin32 = nullptr;
    EXPECT_EQ(TN_PortOpenMSWin32(1, 9600, 'N', 8, 1), -1);
    gXferProto.PortOpenMSWin32 = RecordingPortOpen;
    EXPECT_EQ(TN_PortOpenMSWin32(2, 115200, 'E', 7, 2), -25);
    gXferProto.PortOpenMSWin32 = bound;
    EXPECT_EQ(gPortCall.port, 2);
    EXPECT_EQ(gPortCall.speed, 115200u);
    EXPECT_EQ(gPortCall.parity, 'E');
    EXPECT_EQ(gPortCall.dataBits, 7);
    EXPECT_EQ(gPortCall.stopBits, 2);
}
