// The replay's "Log" window as the program shows it: the text of the replay
// and a "&Play" button whose presses go to the replay's command callback.
#include "tnreplay.h"

#include "tnframe.h"

#include <platform/user.h>
#include <platform/win32.h>

namespace {

// Builds the log window, keeps it laid out and adds text to it. Creation registers the class once,
// stores the caller's callback in the window's user data and adds the button and a read-only edit,
// both found again later by control id. The procedure reads the callback back when a command comes
// and passes it the window and the control's id, so nothing here knows how a step is replayed. The
// window is created hidden; showing it is left to the caller.
constexpr char kClass[] = "TnReplayLog";
constexpr int kViewId = 1913;
constexpr int kPlayId = 1912;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;

LRESULT CALLBACK ReplayLogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE: {
        const int width = LOWORD(lParam);
        const int height = HIWORD(lParam);
        if (HWND play = GetDlgItem(window, kPlayId)) MoveWindow(play, 4, 4, kButtonWidth, kButtonHeight, TRUE);
        if (HWND view = GetDlgItem(window, kViewId)) {
            // The view gets what is left below the button strip of 24 + 8 = 32 pixels: a client
            // height of 300 gives 268, one of 20 gives 0 instead of a negative height.
            MoveWindow(view, 0, kButtonHeight + 8, width, height > kButtonHeight + 8 ? height - kButtonHeight - 8 : 0,
                       TRUE);
        }
        return 0;
    }
    case WM_COMMAND: {
        const auto onCommand = reinterpret_cast<TnFrame::LogCommand>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // The edit sends its own notifications as WM_COMMAND too; without the id test they would
        // count as presses.
        if (onCommand && LOWORD(wParam) != kViewId) onCommand(window, LOWORD(wParam));
        return 0;
    }
    // Closing only hides it: the replay owns the window until it stops.
    case WM_CLOSE: ShowWindow(window, SW_HIDE); return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

}  // namespace

HWND TNPLAYER_CreateLogWindow(HWND owner, TnFrame::LogCommand onCommand) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ReplayLogProc;
        wc.lpszClassName = kClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        // A failed registration leaves the flag false, so the next call tries again.
        registered = RegisterClassA(&wc) != 0;
        if (!registered) return nullptr;
    }
    HWND window = CreateWindowExA(0, kClass, "Log", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 560, 360, owner,
                                  nullptr, nullptr, nullptr);
    if (!window) return nullptr;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(onCommand));
    CreateWindowExA(0, "BUTTON", "&Play", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 4, kButtonWidth, kButtonHeight,
                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPlayId)), nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
                    kButtonHeight + 8, 560, 300, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kViewId)),
                    nullptr, nullptr);
    return window;
}

void TNPLAYER_WriteLogWindow(HWND log, const char* text) {
    HWND view = log ? GetDlgItem(log, kViewId) : nullptr;
    if (!view || !text) return;
    const int end = GetWindowTextLengthA(view);
    // An empty selection at the end turns the replace into an append.
    SendMessageA(view, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageA(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}
