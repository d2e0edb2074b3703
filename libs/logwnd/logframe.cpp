// The frame of the "Log" windows: sizing, the buttons' enable flags, the
// edit's subclass and the Copy check it asks for.
#include "logframe.h"

namespace logwnd {

namespace {

// The edit's own procedure, kept on the edit itself so that any number of
// Log windows (of any module) share the one subclass procedure.
constexpr char kEditProc[] = "LogWndEditProc";

HWND Edit(HWND window) { return GetDlgItem(window, static_cast<int>(kText)); }

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto own = reinterpret_cast<WNDPROC>(GetPropA(edit, kEditProc));
    // Without the property the original procedure is unknown, as in the moment between the two
    // calls in Open that install this one.
    if (!own) return DefWindowProcA(edit, message, wParam, lParam);
    switch (message) {
    // Asks for all keys, so that Enter reaches the edit instead of pressing the dialog's default
    // button.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    // The text is the log's: only a line break may be typed into it.
    case WM_CHAR:
        // Backspace and the Ctrl combinations that arrive as characters are dropped here too.
        if (wParam != '\r') return 0;
        break;
    case WM_CUT: return 0;
    // Posted, so that the edit has settled its selection before UpdateCopy reads it.
    case WM_LBUTTONUP: PostMessageA(GetParent(edit), kCopyCheck, 0, 0); break;
    case WM_NCDESTROY:
        // The last message still reaches the original procedure below, because `own` was read
        // before the property is removed.
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(edit, kEditProc);
        break;
    default: break;
    }
    return CallWindowProcA(own, edit, message, wParam, lParam);
}

// Sets the edit's font and measures it. Without a device context the sizes keep their former
// values, which start at 1.
void Measure(HWND edit, Frame& frame) {
    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HDC dc = GetDC(edit);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Never below 1, so the heights worked out from it always leave room for the lines.
    frame.lineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 1;
    frame.charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
}

void KeepEditSize(HWND window, Frame& frame) {
    RECT client{};
    GetClientRect(Edit(window), &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    frame.editWidth = client.right;
    frame.editHeight = client.bottom;
}

// Each control keeps its top left corner and reaches to the right edge of the client area: at a
// width of 400 a control starting at 10 becomes 390 wide. Sizes that would be negative become 0.
void Resize(HWND window, Frame& frame, int width, int height) {
    auto stretch = [&](UINT id, bool toBottom) {
        HWND child = GetDlgItem(window, static_cast<int>(id));
        if (!child) return;
        RECT rc;
        GetWindowRect(child, &rc);
        POINT top{rc.left, rc.top};
        ScreenToClient(window, &top);
        const int h = toBottom ? height - top.y : rc.bottom - rc.top;
        MoveWindow(child, top.x, top.y, width - top.x > 0 ? width - top.x : 0, h > 0 ? h : 0, TRUE);
    };
    stretch(kLabel, false);
    stretch(kFrame, false);
    stretch(kText, true);
    // Read after the edit was moved, or the frame would keep the old size.
    KeepEditSize(window, frame);
}

}  // namespace

void Open(HWND window, Frame& frame, HINSTANCE instance, int chromeTrim) {
    frame.icon = LoadIconA(instance, MAKEINTRESOURCE(kIcon));
    if (frame.icon) SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(frame.icon));
    HWND edit = Edit(window);
    Measure(edit, frame);
    RECT windowRect{}, clientRect{}, editRect{};
    GetWindowRect(window, &windowRect);
    GetClientRect(window, &clientRect);
    GetWindowRect(edit, &editRect);
    POINT editTop{editRect.left, editRect.top};
    ScreenToClient(window, &editTop);
    const int chrome = (windowRect.bottom - windowRect.top) - clientRect.bottom - chromeTrim;
    const int frames = 2 * GetSystemMetrics(SM_CYFRAME);
    // With a chrome of 30, the edit at 40, lines of 15 and frames of 8 this is 108, and the window
    // opens at 168. It is set before the resize below, during which the window may already be
    // asked for its smallest height.
    frame.minHeight = chrome + editTop.y + 2 * frame.lineHeight + frames;
    SetWindowPos(window, nullptr, 0, 0, windowRect.right - windowRect.left, chrome + editTop.y + 6 * frame.lineHeight + frames,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    KeepEditSize(window, frame);
    GreyTextButtons(window, frame);
    // A second Open must not subclass again: EditProc would then be kept as the original and call
    // itself without end.
    if (edit && !GetPropA(edit, kEditProc)) {
        const LONG_PTR own = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc));
        SetPropA(edit, kEditProc, reinterpret_cast<HANDLE>(own));
    }
}

void Close(HWND window) {
    HWND edit = Edit(window);
    if (!edit) return;
    // Without the property there is nothing to undo, so a repeated call does no harm.
    if (HANDLE own = GetPropA(edit, kEditProc)) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(edit, kEditProc);
    }
}

void Enable(HWND window, const Frame& frame, UINT id, bool on) {
    // The id gives the flag's place, so kCopy is 1909 - 1906 = 3. Ids outside the button range
    // have no flag and are always enabled on request.
    if (on && id >= kStop && id <= kPlay && frame.enabled[id - kStop] != 1) return;
    EnableWindow(GetDlgItem(window, static_cast<int>(id)), on);
}

void GreyTextButtons(HWND window, const Frame& frame) {
    for (UINT id : {kClear, kSave, kPrint, kCopy}) Enable(window, frame, id, false);
}

void TextAdded(HWND window, const Frame& frame) {
    // Print follows the state of Clear and is not checked itself. If the flag of Clear forbids
    // enabling, this branch runs again at each addition.
    if (!IsWindowEnabled(GetDlgItem(window, static_cast<int>(kClear)))) {
        Enable(window, frame, kClear, true);
        Enable(window, frame, kPrint, true);
    }
    if (!IsWindowEnabled(GetDlgItem(window, static_cast<int>(kSave)))) Enable(window, frame, kSave, true);
}

void UpdateCopy(HWND window, const Frame& frame) {
    HWND edit = Edit(window);
    // Both stay 0 when there is no edit to answer, which counts as no selection.
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    Enable(window, frame, kCopy, edit && GetFocus() == edit && end > start);
}

bool Common(HWND window, Frame& frame, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& answer) {
    answer = FALSE;
    switch (message) {
    case WM_SIZE:
        // A minimised window is claimed as handled too, but its controls keep their sizes.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) Resize(window, frame, LOWORD(lParam), HIWORD(lParam));
        return true;
    case WM_GETMINMAXINFO:
        // Only the height is limited; the smallest width stays the one the system filled in.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = frame.minHeight;
        return true;
    case kCopyCheck:
        UpdateCopy(window, frame);
        answer = TRUE;
        return true;
    case WM_QUERYDRAGICON: answer = reinterpret_cast<INT_PTR>(frame.icon); return true;
    default: return false;
    }
}

}  // namespace logwnd
