// The test driver across processes: a test drives a program running as a
// process of its own (a real window, headless or on a desktop) as a user
// would. Requests go as WM_COPYDATA whose dwData is the registered message
// "TV_TEST_DRIVER" to any window of the program; the program's platform
// answers them itself on its user-interface thread, before the window sees
// anything. Only processes of the same user reach the endpoint that carries
// them, and nothing needs switching on.
//
// A request is text: a verb and its arguments, separated by tabs. Answers
// that carry data are written to the host file the request names.
//   list  OUT                    one line per window of the process:
//                                handle parent class title l t r b visible
//                                (line breaks in a title become spaces; a
//                                message box is class "#32770", its text a
//                                "Static" child, its buttons "Button"s)
//   key   VK DOWN                a key press (DOWN 1) or release (0)
//   type  TEXT                   each character by its key, with Shift/Ctrl
//   char  CODE                   a WM_CHAR only
//   click HWND                   the left button at the window's middle
//   idle                         the number of messages still waiting
//   png   HWND OUT CLIENT        the window's pixels (CLIENT 1: client area)
//   text  HWND OUT               the window's text; a window that answers
//                                "TV_TEST_TEXT" gives its own (a terminal
//                                view: "cell W H origin X Y", then its rows)
//   menu  HWND OUT               the window's menu bar, one item a line, a tab
//                                per level: "ID TEXT", "popup TEXT", "separator"
#pragma once

#include <platform/user.h>

#include <string>
#include <vector>

namespace platform::testing {

// The registered message number of requests (their COPYDATASTRUCT::dwData).
TV_INTERNAL UINT RemoteDriverMessage();
// Sent within the answering process to the window whose text is asked for,
// lParam a RemoteTextAnswer; a window that fills it answers non-zero.
TV_INTERNAL UINT RemoteTextMessage();
struct RemoteTextAnswer {
    char* buffer;
    DWORD size;    // bytes the buffer holds
    DWORD length;  // bytes written (without the terminating zero)
};

// The program's side: answers one request (called by the cross-process
// delivery; not for tests).
TV_INTERNAL LRESULT AnswerRemoteRequest(HWND target, const char* request, DWORD length);

// The test's side.
class TV_INTERNAL RemoteProgram {
public:
    struct Window {
        HWND hwnd = nullptr;
        HWND parent = nullptr;
        std::string className;
        std::string title;
        RECT rect{};
        bool visible = false;
    };

    explicit RemoteProgram(DWORD pid) : pid_(pid) {}
    // Waits (real time) until the process has a visible top-level window.
    HWND WaitForMainWindow(DWORD timeoutMs = 20000);
    HWND MainWindow() const { return main_; }

    std::vector<Window> ListWindows();
    // The first listed window of that class (and title, when given).
    HWND FindWindow(const std::string& className, const std::string& title = "");
    bool Key(UINT vk, bool down);
    bool KeyPress(UINT vk) { return Key(vk, true) && Key(vk, false); }
    bool Type(const std::string& text);
    bool Char(BYTE ch);
    // The left button pressed and released at the middle of `hwnd`.
    bool Click(HWND hwnd);
    // True once nothing waits twice in a row (real time, polling).
    bool WaitIdle(DWORD timeoutMs = 10000);
    bool Png(HWND hwnd, const std::string& hostPath, bool clientOnly = true);
    std::string Text(HWND hwnd);
    // The menu bar, as the "menu" request writes it.
    std::string Menu(HWND hwnd);
    // Polls Text(hwnd) until it contains `needle`.
    bool WaitForText(HWND hwnd, const std::string& needle, DWORD timeoutMs = 20000);

    // A raw request; -1 when it could not be delivered.
    LRESULT Ask(const std::string& request);

private:
    std::string TempPath() const;
    std::string AskForFile(const std::string& request);
    DWORD pid_;
    HWND main_ = nullptr;
};

}  // namespace platform::testing
