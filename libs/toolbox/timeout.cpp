// Waiting a number of milliseconds while the thread's windows keep
// working, and the dialog that asks what to do after a host's time-out.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <cstdlib>

namespace {

// Pumps the calling thread's messages until a timer fires or the message stamps show that enough
// time has passed, and separately runs a modal dialog that yields a number of seconds. The dialog
// gets its title and starting value through a TimeOutRequest on the caller's stack, which outlives
// it because the dialog is modal. Its procedure ends with 0 for giving up or with the number in
// the box, and TV_TimeOutDlg maps that to its own result.
constexpr UINT_PTR kWaitTimer = 7777;
constexpr UINT kNumBoxSetRange = 2023;
constexpr WORD kMaximumSeconds = 32000;

struct TimeOutRequest {
    LPCSTR title;
    WORD seconds;
};

INT_PTR CALLBACK TimeOutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* request = reinterpret_cast<const TimeOutRequest*>(lParam);
        if (request->title) SetWindowTextA(dialog, request->title);
        SendDlgItemMessageA(dialog, IDC_TIMEOUT_BOX, kNumBoxSetRange, 1, MAKELPARAM(request->seconds, kMaximumSeconds));
        char text[16];
        wsprintfA(text, "%u", static_cast<unsigned>(request->seconds));
        SetDlgItemTextA(dialog, IDC_TIMEOUT_BOX, text);
        // Box and label start disabled and only the change button enables them, so a plain retry
        // hands back the seconds that were passed in.
        EnableWindow(GetDlgItem(dialog, IDC_TIMEOUT_BOX), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_TIMEOUT_LABEL), FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_TIMEOUT_ABORT:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_TIMEOUT_CHANGE:
            EnableWindow(GetDlgItem(dialog, IDC_TIMEOUT_BOX), TRUE);
            EnableWindow(GetDlgItem(dialog, IDC_TIMEOUT_LABEL), TRUE);
            SetFocus(GetDlgItem(dialog, IDC_TIMEOUT_BOX));
            EnableWindow(GetDlgItem(dialog, IDC_TIMEOUT_CHANGE), FALSE);
            return TRUE;
        case IDC_TIMEOUT_RETRY: {
            char text[16] = "";
            SendDlgItemMessageA(dialog, IDC_TIMEOUT_BOX, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            // Text without a leading number parses to 0 and so counts as an abort; "45" ends the
            // dialog with 45.
            EndDialog(dialog, static_cast<INT_PTR>(std::strtoul(text, nullptr, 10)));
            return TRUE;
        }
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// A quit message ends the wait at once and stays in the queue for the
// caller's loop: waiting on would only take it again and again.
int WINAPI TV_TimeOut(HWND window, DWORD milliseconds, HWND dialog) {
    if (!IsWindow(window)) return 0;
    SetTimer(window, kWaitTimer, milliseconds, nullptr);
    bool started = false;
    DWORD start = 0;
    for (;;) {
        MSG msg;
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Time counts from the stamp of the first message taken, not from the call itself.
        if (!started) {
            start = msg.time;
            started = true;
        }
        if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) DispatchMessageA(&msg);
        if (msg.message == WM_TIMER && msg.wParam == kWaitTimer) break;
        // WM_TIMER is only produced when no other message waits, so a busy queue can hold it back;
        // the stamps end the wait then. Unsigned subtraction survives the wrap of the tick count:
        // from 4294967000 to 704 gives 1000.
        if (msg.time - start >= milliseconds) break;
    }
    // A handler run by the dispatch may have destroyed the window, and its timer with it.
    if (IsWindow(window)) KillTimer(window, kWaitTimer);
    return 1;
}

int WINAPI TV_TimeOutDlg(LPVOID, HWND owner, LPCSTR title, WORD seconds) {
    TimeOutRequest request{title, seconds};
    INT_PTR result = DialogBoxParamA(tvtoolbox::Module(), IDD_TIMEOUT, owner, TimeOutDlgProc,
                                     reinterpret_cast<LPARAM>(&request));
    // Abort, close, a 0 in the box and a dialog that could not be created all come back as -1.
    if (result < 1) return -1;
    return LOWORD(result);
}
