// Interfaces between the parts of the user-interface floor: what the dialog
// manager, the standard controls, the menus and the presenter build on.
#pragma once

#include <platform/user.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::user {

// ---- System classes ------------------------------------------------------------
// Registers a class that every module sees (like "BUTTON", "EDIT", "STATIC",
// "LISTBOX", "COMBOBOX", "SCROLLBAR" and the dialog class "#32770"). The
// class's hInstance is ignored; GetClassInfo finds it for any module,
// including a null one, so callers can superclass it. Registering a name
// again replaces the class for windows created afterwards. Returns the atom.
TV_INTERNAL ATOM RegisterSystemClass(const WNDCLASSEXA& wc);

// Called once, before the first window or class look-up, so that other parts
// of the floor can register their system classes lazily. Several
// registrars may be added; each runs once.
TV_INTERNAL void AddSystemClassRegistrar(void (*registrar)());

// ---- Fields of the window record ----------------------------------------------------
// The font a control keeps for WM_SETFONT/WM_GETFONT (DefWindowProc itself
// keeps none, as on Windows).
TV_INTERNAL HFONT GetWindowFontField(HWND hwnd);
TV_INTERNAL void SetWindowFontField(HWND hwnd, HFONT font);

// The menu of a top-level window (the control id of a child window lives in
// GWL_ID). SetMenu belongs to the menus; it stores the handle here and then
// calls SetWindowPos with SWP_FRAMECHANGED so the frame is measured again.
TV_INTERNAL HMENU GetWindowMenuField(HWND hwnd);
TV_INTERNAL bool SetWindowMenuField(HWND hwnd, HMENU menu);

// The class atom of a window, and whether it was made from a given class
// name (case-insensitive), without sending messages.
TV_INTERNAL ATOM GetWindowClassAtom(HWND hwnd);
TV_INTERNAL bool IsWindowOfClass(HWND hwnd, const char* className);

// ---- Hooks for the menus -----------------------------------------------------------
// Registered by the menus part; every member may be null.
struct MenuBridge {
    // Height of the menu bar of `hwnd` for a window `width` pixels wide
    // (0: no bar). Used by the default WM_NCCALCSIZE and AdjustWindowRect.
    int (*barHeight)(HWND hwnd, HMENU menu, int width) = nullptr;
    // Paints the menu bar into a window DC (from the default WM_NCPAINT).
    void (*paintBar)(HWND hwnd, HDC windowDc, const RECT& barRect) = nullptr;
    // Mouse down on HTMENU, or WM_SYSCOMMAND SC_KEYMENU / SC_MOUSEMENU: runs
    // the menu loop.
    void (*track)(HWND hwnd, UINT sysCommand, LPARAM lParam) = nullptr;
    // A window is being destroyed: its menu (and system menu) go with it.
    void (*windowDestroyed)(HWND hwnd, HMENU menu) = nullptr;
    // A top-level window is created without a menu while its class names
    // one (lpszMenuName): loads it from the module.
    HMENU (*loadClassMenu)(HINSTANCE instance, LPCSTR name) = nullptr;
};
TV_INTERNAL void SetMenuBridge(const MenuBridge* bridge);

// ---- Windows of other processes ------------------------------------------------------
// A window handle names one window in every process: bits 24..30 tell the
// process that made it. Handles of another process's windows (and handles
// with bit 31 set, which no process makes) go to the directory bridge. By
// default the floor's own shared directory serves (docs/windowing.md); a
// test may install another. Every member may be null.
struct RemoteWindowInfo {
    DWORD processId = 0;
    DWORD threadId = 0;
    bool visible = false;
    std::uint32_t instance = 0;  // GWL_HINSTANCE
    std::string className;
    std::string title;
};
struct WindowDirectoryBridge {
    // A top-level window appeared, changed its title, or went away.
    void (*topLevelChanged)(HWND hwnd, bool alive, const char* className, const char* title) = nullptr;
    // FindWindow/FindWindowEx found nothing in this process.
    HWND (*find)(const char* className, const char* title) = nullptr;
    // Posting and sending to a handle with bit 31 set.
    bool (*post)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
    bool (*send)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) = nullptr;
    bool (*isWindow)(HWND hwnd) = nullptr;
    // Owner, class, title and visibility of another process's window.
    bool (*describe)(HWND hwnd, RemoteWindowInfo& out) = nullptr;
    // SendMessageTimeout: false with timedOut set when no reply came in time.
    bool (*sendTimeout)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT& result,
                        bool& timedOut) = nullptr;
    // PostMessage(HWND_BROADCAST): every top-level window of other processes.
    void (*broadcast)(UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
    // PostThreadMessage to a thread that is not one of this process's.
    bool (*postThread)(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) = nullptr;
};
TV_INTERNAL void SetWindowDirectoryBridge(const WindowDirectoryBridge* bridge);
// The process that sent the message being handled, or that posted the
// message this thread retrieved last; 0 when it is this process.
TV_INTERNAL DWORD MessageSenderProcessId();
constexpr std::uintptr_t kRemoteWindowBit = 0x80000000u;

// ---- Hooks for painting defaults ------------------------------------------------------
// Registered by the GDI floor: how DefWindowProc fills the background
// (FillRect semantics, including (HBRUSH)(COLOR_x + 1)), draws a window's
// frame and scroll bars, and which brush WM_CTLCOLOR* answers.
struct PaintBridge {
    int (*fillRect)(HDC hdc, const RECT* rect, HBRUSH brush) = nullptr;
    void (*paintNonClient)(HWND hwnd, HDC windowDc) = nullptr;
    HBRUSH (*ctlColor)(HDC hdc, UINT message) = nullptr;
    // Draws (on = true) or removes the caret at `rect` in client coordinates.
    void (*paintCaret)(HWND hwnd, const RECT& rect, HBITMAP bitmap, bool on) = nullptr;
};
TV_INTERNAL void SetPaintBridge(const PaintBridge* bridge);
// Draws a window's shown scroll bars (WS_HSCROLL/WS_VSCROLL) into its window
// DC, for the bridge's paintNonClient once it has drawn the frame.
TV_INTERNAL void PaintScrollBars(HWND hwnd, HDC windowDc);

// ---- Input injection (the presenter and the test driver) -------------------------------
// A key press or release as the keyboard reports it; the message is made
// when the application retrieves it (focus, Alt state and repeat decided
// then), as on Windows.
TV_INTERNAL void InjectKey(UINT vk, bool down, UINT scanCode = 0, bool extended = false);
// The scan code and extended bit of a virtual key on the US keyboard, the
// one table that key injection and the presenter share; false for a key
// without one.
TV_INTERNAL bool KeyScanCode(UINT vk, UINT* scan, bool* extended);
// A character that no key produces (text input of the desktop): WM_CHAR to
// the focus window, posted after the queued input.
TV_INTERNAL void InjectChar(BYTE ch);
// Mouse buttons: 0 left, 1 right, 2 middle. Positions in screen coordinates.
TV_INTERNAL void InjectMouseMove(POINT screen);
TV_INTERNAL void InjectMouseButton(int button, bool down, POINT screen);

// The keyboard layout TranslateMessage and ToAscii follow: the US layout,
// or the US-International one whose ' " ` ~ ^ keys are dead keys (they give
// WM_DEADCHAR, and the next key a composed character).
// Desktop: the presenter's layout. The desktop turns keys into text in its
// own layout, so TranslateMessage makes only the control characters (Enter,
// Tab, Backspace, Escape, Ctrl+letter) and the system characters of Alt
// combinations; the printable text comes as InjectChar.
enum class KeyboardLayout { Us, UsInternational, Desktop };
TV_INTERNAL void SetKeyboardLayout(KeyboardLayout layout);

// Forgets every key and button held, the last click, the cursor clip and a
// pending dead key; the cursor goes to the middle of the screen. For tests.
TV_INTERNAL void ResetInputState();

// The virtual keys the US keyboard layout translates for a character, with
// the shift state needed (VkKeyScan's result); -1 when none.
TV_INTERNAL SHORT KeyForChar(BYTE ch);

// ---- Message boxes ----------------------------------------------------------------------
// Every message box is recorded. While the presenter shows the process's
// windows and no policy is set, it is a real modal window the user answers;
// otherwise (headless, or a policy set) no window appears and the policy or
// the default button answers.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
    int result = 0;
};
// The policy answers a box (return one of its buttons' IDs); without one, the
// default button answers.
using MessageBoxPolicy = std::function<int(const MessageBoxRecord&)>;
TV_INTERNAL void SetMessageBoxPolicy(MessageBoxPolicy policy);
TV_INTERNAL std::vector<MessageBoxRecord> RecordedMessageBoxes();
TV_INTERNAL void ClearRecordedMessageBoxes();
// The default button's ID of a box of `type` (MB_DEFBUTTONn of its buttons).
TV_INTERNAL int DefaultMessageBoxResult(UINT type);
// Whether boxes without a policy are windows: Auto follows the presenter;
// Windows makes them windows headless too, for tests of the box itself.
enum class MessageBoxWindows { Auto, Windows };
TV_INTERNAL void SetMessageBoxWindows(MessageBoxWindows mode);

// Beeps and help requests, recorded for tests.
TV_INTERNAL std::vector<UINT> RecordedBeeps();
struct HelpRequest {
    HWND hwnd = nullptr;
    std::string file;
    UINT command = 0;
    ULONG_PTR data = 0;
};
TV_INTERNAL std::vector<HelpRequest> RecordedHelpRequests();

// ---- Drag and drop -----------------------------------------------------------------------
// Posts WM_DROPFILES with a drop handle to `hwnd` (it must accept files).
TV_INTERNAL bool DropFiles(HWND hwnd, const std::vector<std::string>& files, POINT clientPoint, bool nonClient);

// ---- Clipboard bridge ------------------------------------------------------------------------
// The presenter connects the desktop clipboard: after each CloseClipboard
// that changed the contents, `changed` runs; before the clipboard is opened
// `refresh` may take newer desktop text in, and before it is asked whether
// it holds text `ask` (or, without one, `refresh`).
struct ClipboardBridge {
    void (*changed)() = nullptr;
    void (*refresh)() = nullptr;
    void (*ask)() = nullptr;
};
TV_INTERNAL void SetClipboardBridge(const ClipboardBridge* bridge);
// Takes newer desktop text in now, past the answer `ask` may have kept: for
// a decision a moment's old answer must not make (whether a command runs).
TV_INTERNAL void ClipboardTakeDesktopText();
// Formats currently on the clipboard, in the order they were set.
TV_INTERNAL std::vector<UINT> ClipboardFormats();

// ---- Screen -------------------------------------------------------------------------------------
// The presenter reports the real screen size; metrics and the work area
// follow (default 1024x768).
TV_INTERNAL void SetScreenSize(int width, int height);

// ---- Scheduled work ---------------------------------------------------------------------------
// Runs `fn` from the calling thread's loop once the tick clock has moved
// `delayMs` on; with the simulated clock the idle loop jumps to it, which
// lets a test act inside a modal loop. Returns an id for CancelScheduled.
TV_INTERNAL UINT_PTR Schedule(DWORD delayMs, std::function<void()> fn);
TV_INTERNAL bool CancelScheduled(UINT_PTR id);

// ---- The caret -----------------------------------------------------------------------------------
struct CaretState {
    HWND owner = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hideLevel = 0;  // 0: shown
    bool on = false;    // blink phase: drawn now
};
TV_INTERNAL CaretState GetCaretState();

}  // namespace platform::user
