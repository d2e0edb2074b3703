// The recorder stand-in: a session recorded into a line script, and such a
// script run as key macros to the program's window.
#include <tvrecorder.h>

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the recorder through its exported calls and checks both directions: what a recording
// leaves on drive C, and which macros a script sends to a window. HostProc collects the macros in
// gMacros, which the fixture empties before each test. The fixture also gives each test its own
// window.
std::vector<std::string> gMacros;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 1071) {
        // The text is copied here because the pointer belongs to the sender and need only last for
        // the call.
        gMacros.emplace_back(reinterpret_cast<const char*>(lParam));
        return 1;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

class Recorder : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND window = nullptr;
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "RecorderHost";
        ::RegisterClassA(&wc);
        window = ::CreateWindowExA(0, "RecorderHost", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
        gMacros.clear();
    }
    void TearDown() override { ::DestroyWindow(window); }
};

TEST_F(Recorder, ASessionIsRecordedAsLinesAndPlaysBackAsMacros) {
    const DWORD h = REC_Init(window, 1074);
    ASSERT_EQ(REC_Start(h, "C:\\rec.scr"), 1);
    EXPECT_EQ(REC_IsRecording(h), 1);
    REC_WriteCONNTelnet(h, "127.0.0.1", 23);
    // The text after the line break stays an unfinished line, so REC_Insert with null records
    // "login: " and not "Welcome".
    const char host[] = "Welcome\r\nlogin: ";
    REC_Add2Buffer(h, host, static_cast<int>(sizeof host - 1));
    REC_Insert(h, nullptr);
    // The carriage return closes the typed text, which gives one "send" line for all six
    // characters.
    for (char c : std::string("guest\r")) REC_OnKbMsg(h, WM_CHAR, static_cast<WPARAM>(c), 0);
    REC_Pause(h);
    EXPECT_EQ(REC_IsPaused(h), 1);
    // Typed while paused, so no x may appear in the file checked below.
    REC_OnKbMsg(h, WM_CHAR, 'x', 0);
    REC_Pause(h);
    REC_WriteBPKey(h, "ls\r", 3);
    ASSERT_EQ(REC_Stop(h), 1);
    EXPECT_EQ(REC_IsRecording(h), 0);
    char name[64] = "";
    REC_GetFileName(h, name, sizeof name);
    EXPECT_STREQ(name, "C:\\rec.scr");
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/rec.scr"),
              "connect 127.0.0.1 23\r\nwait login: \r\nsend guest\\r\r\nmacro ls\\r\r\n");

    // Played back: the typed text and the macro, with the credentials given.
    tvtest::WriteHostFile(tvtest::DriveC() + "/run.scr",
                          "connect h 23\r\nsend guest\\r\r\nuser\r\npassword\r\nmacro ls\\r\r\n");
    REC_SetCmdLine("alice", "s3cret");
    int idles = 0;
    // Only a lambda without captures converts to REC_IDLEPROC, so the count is reached through a
    // static pointer.
    static int* counter = nullptr;
    counter = &idles;
    ASSERT_EQ(REC_InitVBA(window, [] {
        ++*counter;
        return 0;
    }), 1);
    ASSERT_EQ(REC_RunVBAScript(window, "C:\\run.scr", "TELNET", "A"), 1);
    EXPECT_EQ(gMacros, (std::vector<std::string>{"guest\r", "alice", "s3cret", "ls\r"}));
    // One idle call for each of the five lines, including "connect", which sends no macro.
    EXPECT_EQ(idles, 5);
    EXPECT_EQ(REC_RunVBAScript(window, "C:\\missing.scr", "TELNET", "A"), 0);
    REC_Clean(h);
}

TEST_F(Recorder, TheLoginPasswordIsNeverWrittenIntoARecording) {
    REC_SetCmdLine("alice", "s3cret");
    const DWORD h = REC_Init(window, 1074);
    ASSERT_EQ(REC_Start(h, "C:\\secret.scr"), 1);
    // The user name is passed too, yet only the profile name may reach the file.
    REC_WriteAlias(h, "home", "h", "alice", "VT320");
    REC_Stop(h);
    const std::string text = tvtest::ReadHostFile(tvtest::DriveC() + "/secret.scr");
    EXPECT_EQ(text, "profile home\r\n");
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // REC_Start writes an empty file at once, so a bad path fails here and not at REC_Stop.
    EXPECT_EQ(REC_Start(h, "C:\\no such folder\\x.scr"), 0) << "a file that cannot be written starts nothing";
    EXPECT_EQ(REC_IsRecording(h), 0);
    REC_Clean(h);
}

}  // namespace
