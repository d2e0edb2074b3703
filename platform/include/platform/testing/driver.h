// The headless test driver: runs the message loop of the calling thread
// under the simulated clock and injects input as a user would give it.
//
// Typical use:
//   platform::testing::Driver drive;          // simulated clock from here on
//   HWND w = CreateWindowEx(...);
//   drive.Idle();                             // every pending message handled
//   drive.Click(w, {10, 10});                 // WM_LBUTTONDOWN/UP at a client point
//   drive.Type("abc\r");                      // keys with WM_CHAR from TranslateMessage
//   drive.Advance(1000);                      // timers fire in order, no sleeping
#pragma once

#include <platform/internal/surface.h>
#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

class TV_INTERNAL Driver {
public:
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Messages dispatched before pumping stops, so a loop that never goes
    // idle fails the test instead of hanging it.
    static constexpr int kMaxMessages = 100000;

    // A filter that sees each retrieved message first and returns true when
    // it handled it (IsDialogMessage, TranslateAccelerator ...).
    using PreTranslate = std::function<bool(MSG&)>;
    void SetPreTranslate(PreTranslate filter) { pre_ = std::move(filter); }

    // Handles everything pending now: sent and posted messages, input,
    // paints and due timers, without moving the clock. Returns the number of
    // messages dispatched; WM_QUIT is remembered (QuitSeen) and not dispatched.
    int Idle();
    // Moves the simulated clock on by `ms`, stopping at every timer due in
    // between so that timers fire in order and as often as they would.
    int Advance(DWORD ms);
    // Pumps (moving the clock up to `maxMs`) until `done` holds; false when
    // it still does not.
    bool Until(const std::function<bool()>& done, DWORD maxMs = 10000);

    bool QuitSeen() const { return quit_; }
    int QuitCode() const { return quitCode_; }

    // Keyboard. Key presses go through TranslateMessage, so WM_CHAR follows.
    void KeyDown(UINT vk);
    void KeyUp(UINT vk);
    void Key(UINT vk);                             // down and up
    void KeyWith(UINT modifierVk, UINT vk);        // e.g. (VK_MENU, 'F') or (VK_SHIFT, VK_TAB)
    void Type(const std::string& text);            // each character by its key, with Shift/Ctrl
    void Char(BYTE ch);                            // WM_CHAR only, no key

    // Mouse, at points in the client coordinates of `hwnd`.
    void MoveTo(HWND hwnd, POINT client);
    void Press(HWND hwnd, POINT client, int button = 0);
    void Release(HWND hwnd, POINT client, int button = 0);
    void Click(HWND hwnd, POINT client, int button = 0);
    void DoubleClick(HWND hwnd, POINT client, int button = 0);
    void Drag(HWND hwnd, POINT from, POINT to, int button = 0, int steps = 4);
    // The same at screen points (for non-client areas).
    void ClickScreen(POINT screen, int button = 0);

    // Runs `fn` from inside the loop after `ms` of simulated time, e.g. to act
    // while a modal loop runs. The driver's own input calls made from `fn`
    // pump inside that loop; a modal dialog's loop gets each message first
    // (its keyboard handling), as it would from its own GetMessage.
    void Later(DWORD ms, std::function<void()> fn);

    // Message boxes: answered by `policy` (default: the default button).
    void AnswerMessageBoxes(platform::user::MessageBoxPolicy policy);
    void AnswerMessageBoxesWith(int id);
    std::vector<platform::user::MessageBoxRecord> MessageBoxes() const;

    // Destroys every window the test left, so that no test sees another's.
    void DestroyAll();

private:
    bool PumpOne();
    PreTranslate pre_;
    bool quit_ = false;
    int quitCode_ = 0;
};

// Under the simulated clock a message loop with nothing that could ever
// give it a message (nothing posted or sent, no input, no timer or scheduled
// call, no watched descriptor, no other thread in the process) would wait
// for ever: a modal loop that the test does not end. It calls `handler`
// instead (the test main's reports the test as failed and ends the process);
// without one it waits, as a program's loop does.
using StuckLoopHandler = void (*)();
TV_INTERNAL void SetStuckLoopHandler(StuckLoopHandler handler);

// Reading state.
TV_INTERNAL std::string WindowText(HWND hwnd);
TV_INTERNAL std::string ClassName(HWND hwnd);
// One line per window, indented by depth: handle-free so tests can compare:
//   "Frame" "Title" (0,0 300x200) visible
TV_INTERNAL std::string DumpWindowTree(HWND root = nullptr);
// A copy of the pixels a window shows: its client area (or whole window)
// cut from its top-level window's surface.
TV_INTERNAL Surface CapturePixels(HWND hwnd, bool clientOnly = true);

}  // namespace platform::testing
