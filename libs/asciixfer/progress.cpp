// The progress window of a transfer ("FTWShowDlg").
#include "aftinternal.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kBarItem = 104;
constexpr int kAbortItem = 105;

INT_PTR CALLBACK ProgressProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The record reaches the window through DWLP_USER, which stays null until WM_INITDIALOG stores
    // it, so messages that come earlier see a null r.
    auto* r = reinterpret_cast<FTW_PROGRESS*>(GetWindowLongPtrA(w, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        r = reinterpret_cast<FTW_PROGRESS*>(lParam);
        SetWindowLongPtrA(w, DWLP_USER, lParam);
        r->Window = w;
        FTW_UpdateTime(w, r);
        SetFocus(GetDlgItem(w, kAbortItem));
        return TRUE;
    case WM_PAINT:
        // The bar is drawn from a posted command, after this paint message is done. Returning
        // FALSE leaves the painting of the dialog itself to the system.
        PostMessageA(w, WM_COMMAND, kBarItem, 0);
        return FALSE;
    case WM_COMMAND:
        if (!r) return FALSE;
        if (LOWORD(wParam) == kBarItem) FTW_UpdateProgress(w, r);
        if (LOWORD(wParam) == kAbortItem && r->StopRoutine) r->StopRoutine(r);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

HWND FTW_ShowDlg(HWND parent, HMODULE module, FTW_PROGRESS* r) {
    if (!r) return nullptr;
    if (!IsWindow(parent)) {
        r->Window = nullptr;
        return nullptr;
    }
    r->DlgProc = ProgressProc;
    // These must be cleared before the window exists: WM_INITDIALOG runs inside
    // CreateDialogParamA, and its FTW_UpdateTime starts the clock when StartTime is 0.
    r->BytesDone = 0;
    r->StartTime = 0;
    r->Percent = 0;
    HWND w = CreateDialogParamA(module, "FTWShowDlg", parent, ProgressProc, reinterpret_cast<LPARAM>(r));
    if (w) FTW_UpdateProgress(w, r);
    r->Window = w;
    return w;
}

void FTW_CloseDlg(HWND w) {
    if (IsWindow(w)) DestroyWindow(w);
}

void FTW_SetText(HWND w, const char* text, int item) {
    if (!IsWindow(w)) return;
    // An item below 110 sets the text of w itself, whatever the number; from 110 on it names a
    // child control.
    if (item < 110)
        SetWindowTextA(w, text);
    else
        SetDlgItemTextA(w, item, text);
}

void FTW_SetNumber(HWND w, int64_t value, int item) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    FTW_SetText(w, text, item);
}

void FTW_SetMinSec(HWND w, int64_t seconds, int item) {
    char text[48];
    // Minutes run on past the hour: 3700 seconds give 61:40.
    std::snprintf(text, sizeof text, "%" PRId64 ":%" PRId64, seconds / 60, seconds % 60);
    FTW_SetText(w, text, item);
}

int64_t FTW_UpdateTime(HWND w, FTW_PROGRESS* r) {
    if (!r) return 0;
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (r->StartTime <= 0) r->StartTime = now;
    FTW_SetNumber(w, r->BytesDone, 114);
    int64_t elapsed = now - r->StartTime;
    FTW_SetMinSec(w, elapsed, 116);
    return elapsed;
}

void FTW_UpdateProgress(HWND w, FTW_PROGRESS* r) {
    if (!IsWindow(w) || !r) return;
    FTW_SetNumber(w, r->Percent, 115);
    HWND bar = GetDlgItem(w, kBarItem);
    if (bar) {
        RECT rc;
        GetClientRect(bar, &rc);
        InflateRect(&rc, -2, -2);
        if (rc.right > rc.left) {
            HDC dc = GetDC(bar);
            RECT done = rc;
            // Multiplying before dividing keeps the integer result exact enough: with left 2,
            // right 202 and 25 percent, the blue part ends at 2 + 25 * 200 / 100 = 52.
            done.right = rc.left + r->Percent * (rc.right - rc.left) / 100;
            RECT rest = rc;
            rest.left = done.right;
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(dc, &done, blue);
            FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            DeleteObject(blue);
            ReleaseDC(bar, dc);
        }
    }
    // At 0 percent no estimate exists and the division would fail. Otherwise the rest is scaled
    // from the elapsed time: 30 seconds at 25 percent leave 30 * 75 / 25 = 90, shown as 1:30.
    if (r->Percent != 0) {
        int64_t elapsed = FTW_UpdateTime(w, r);
        FTW_SetMinSec(w, elapsed * (100 - r->Percent) / r->Percent, 117);
    }
}
