// A modal dialog waits for a user the fuzzer is not (Save runs Save As when
// the configuration has no file yet; with no printer on the machine the
// printer set-up that cannot be refused comes up). Every dialog loop but
// the one kept is ended at its first message, as Cancel would end it.
#pragma once

#include <platform/win32.h>

#include <cstring>

namespace hostprintfuzz {

inline HWND* gKeptDialog = nullptr;
inline HHOOK gCancelHook = nullptr;

inline BOOL CALLBACK CancelDialog(HWND w, LPARAM) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if ((!gKeptDialog || w != *gKeptDialog) && std::strcmp(cls, "#32770") == 0) EndDialog(w, IDCANCEL);
    return TRUE;
}

inline LRESULT CALLBACK CancelModal(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX) EnumThreadWindows(GetCurrentThreadId(), CancelDialog, 0);
    return CallNextHookEx(gCancelHook, code, wParam, lParam);
}

// `kept` (may be null) names the dialog whose own loop stays.
inline void CancelEveryModalDialog(HWND* kept) {
    gKeptDialog = kept;
    if (!gCancelHook) gCancelHook = SetWindowsHookExA(WH_MSGFILTER, CancelModal, nullptr, GetCurrentThreadId());
}

}  // namespace hostprintfuzz
