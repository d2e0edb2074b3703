// The Log window.
#include "logwnd.h"

#include "tnapp.h"

#include "ptrsdefs.h"

#include <platform/win32.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct LogState {
    HWND window = nullptr;
    LOG_PLAYPROC play = nullptr;
    std::vector<char>* buffer = nullptr;
    int output = 0;
    int additions = 0;
    int lineHeight = 1;
    int charWidth = 1;
    int editWidth = 0;
    int editHeight = 0;
    int minHeight = 0;
    HICON icon = nullptr;
    WNDPROC editProc = nullptr;
};

LogState gLog;

std::string Str(UINT id) {
    char text[256] = "";
    ::LoadStringA(TNAPP_GetInstance(), id, text, sizeof text);
    return text;
}

void Enable(HWND window, UINT id, bool on) { ::EnableWindow(::GetDlgItem(window, static_cast<int>(id)), on); }

void GreyTextButtons(HWND window) {
    for (UINT id : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT, IDC_LOG_COPY}) Enable(window, id, false);
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    // The text is the log's: only a line break may be typed into it.
    case WM_CHAR:
        if (wParam != '\r') return 0;
        break;
    case WM_CUT: return 0;
    case WM_LBUTTONUP: ::PostMessageA(::GetParent(edit), WM_USER + 1, 0, 0); break;
    default: break;
    }
    return ::CallWindowProcA(gLog.editProc, edit, message, wParam, lParam);
}

void Add(HWND window, const char* format, va_list args) {
    if (window == nullptr) window = gLog.window;
    if (window == nullptr || window != gLog.window || !gLog.output || gLog.buffer == nullptr) return;
    char added[LOG_ADDITION_MAX + 1];
    std::vsnprintf(added, sizeof added, format, args);
    HWND edit = ::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT));
    std::vector<char>& buffer = *gLog.buffer;
    const int length = ::GetWindowTextA(edit, buffer.data(), LOG_BUFFER_SIZE);
    std::string text(buffer.data(), static_cast<size_t>(length > 0 ? length : 0));
    LOG_AppendTrimmed(text, added);
    ::SetWindowTextA(edit, text.c_str());
    ++gLog.additions;
    // The newest line stays in view.
    const int visible = gLog.lineHeight > 0 ? gLog.editHeight / gLog.lineHeight : 0;
    const int lines = static_cast<int>(::SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    if (gLog.additions > visible && lines > visible) ::SendMessageA(edit, EM_LINESCROLL, 0, lines - visible);
    if (!::IsWindowEnabled(::GetDlgItem(window, static_cast<int>(IDC_LOG_CLEAR)))) {
        Enable(window, IDC_LOG_CLEAR, true);
        Enable(window, IDC_LOG_PRINT, true);
    }
    if (!::IsWindowEnabled(::GetDlgItem(window, static_cast<int>(IDC_LOG_SAVE)))) Enable(window, IDC_LOG_SAVE, true);
}

void OnInitDialog(HWND window) {
    gLog.icon = ::LoadIconA(TNAPP_GetInstance(), MAKEINTRESOURCE(1901));
    if (gLog.icon != nullptr) ::SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(gLog.icon));
    HWND edit = ::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT));
    HFONT font = static_cast<HFONT>(::GetStockObject(SYSTEM_FIXED_FONT));
    ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (HDC dc = ::GetDC(edit)) {
        HGDIOBJ old = ::SelectObject(dc, font);
        TEXTMETRICA tm{};
        ::GetTextMetricsA(dc, &tm);
        gLog.lineHeight = tm.tmHeight + tm.tmExternalLeading > 0 ? tm.tmHeight + tm.tmExternalLeading : 1;
        gLog.charWidth = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
        ::SelectObject(dc, old);
        ::ReleaseDC(edit, dc);
    }
    RECT windowRect, editRect;
    ::GetWindowRect(window, &windowRect);
    ::GetWindowRect(edit, &editRect);
    POINT editTop{editRect.left, editRect.top};
    ::ScreenToClient(window, &editTop);
    const int chrome = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYFRAME);
    const int height = chrome + editTop.y + 6 * gLog.lineHeight + 2 * ::GetSystemMetrics(SM_CYFRAME);
    gLog.minHeight = chrome + editTop.y + 2 * gLog.lineHeight + 2 * ::GetSystemMetrics(SM_CYFRAME);
    ::SetWindowPos(window, nullptr, 0, 0, windowRect.right - windowRect.left, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    ::GetClientRect(edit, &client);
    gLog.editWidth = client.right;
    gLog.editHeight = client.bottom;
    gLog.additions = 0;
    GreyTextButtons(window);
    gLog.editProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    if (gLog.buffer == nullptr) gLog.buffer = new std::vector<char>(LOG_BUFFER_SIZE + 1, '\0');
}

void OnSize(HWND window, int width, int height) {
    auto stretch = [&](UINT id, bool toBottom) {
        HWND child = ::GetDlgItem(window, static_cast<int>(id));
        if (child == nullptr) return;
        RECT rc;
        ::GetWindowRect(child, &rc);
        POINT top{rc.left, rc.top};
        ::ScreenToClient(window, &top);
        const int h = toBottom ? height - top.y : rc.bottom - rc.top;
        ::MoveWindow(child, top.x, top.y, width - top.x > 0 ? width - top.x : 0, h > 0 ? h : 0, TRUE);
    };
    stretch(IDC_LOG_LABEL, false);
    stretch(IDC_LOG_FRAME, false);
    stretch(IDC_LOG_TEXT, true);
    RECT client;
    ::GetClientRect(::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT)), &client);
    gLog.editWidth = client.right;
    gLog.editHeight = client.bottom;
}

}  // namespace

void LOG_AppendTrimmed(std::string& text, const std::string& added) {
    if (text.size() + added.size() >= static_cast<size_t>(LOG_BUFFER_SIZE)) {
        const size_t need = text.size() + added.size() - (LOG_BUFFER_SIZE - 1);
        // Whole lines go while a line end lies beyond what must go; a text
        // without one loses its oldest bytes.
        size_t cut = need;
        const size_t lineEnd = text.find('\n', need > 0 ? need - 1 : 0);
        if (lineEnd != std::string::npos) cut = lineEnd + 1;
        text.erase(0, cut < text.size() ? cut : text.size());
    }
    text += added;
}

HWND LOG_CreateWindow(HWND owner, LOG_PLAYPROC play) {
    if (gLog.window != nullptr) return gLog.window;
    gLog.output = 1;
    HWND window = ::CreateDialogParamA(TNAPP_GetInstance(), MAKEINTRESOURCE(IDD_LOG), owner, LogWndProc, 0);
    if (window == nullptr) {
        gLog.output = 0;
        ::MessageBoxA(owner, Str(7857).c_str(), Str(7856).c_str(), MB_OK);
        return nullptr;
    }
    gLog.window = window;
    gLog.play = play;
    ::ShowWindow(::GetDlgItem(window, static_cast<int>(IDC_LOG_PLAY)), play != nullptr ? SW_SHOW : SW_HIDE);
    return window;
}

void LOG_ShowWindow(HWND window) {
    if (window == nullptr) {
        ::MessageBeep(static_cast<UINT>(-1));
        return;
    }
    if (!::IsWindowVisible(window)) ::ShowWindow(window, SW_SHOW);
    ::BringWindowToTop(window);
}

void LOG_DestroyWindow(HWND window) {
    if (window != nullptr) ::DestroyWindow(window);
    if (gLog.icon != nullptr) {
        ::DestroyIcon(gLog.icon);
        gLog.icon = nullptr;
    }
}

void LOG_Printf(HWND window, const char* format, ...) {
    const int saved = gLog.output;
    gLog.output = 1;
    va_list args;
    va_start(args, format);
    Add(window, format, args);
    va_end(args);
    gLog.output = saved;
}

void LOG_PrintfIfOn(HWND window, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Add(window, format, args);
    va_end(args);
}

INT_PTR CALLBACK LogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: OnInitDialog(window); return TRUE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(gLog.icon);
    case WM_COMMAND: {
        if (gLog.play != nullptr) gLog.play(window, message, wParam, lParam);
        switch (LOWORD(wParam)) {
        case IDC_LOG_STOP:
            if (gLog.buffer != nullptr) {
                gLog.output = gLog.output ? 0 : 1;
                ::SetDlgItemTextA(window, static_cast<int>(IDC_LOG_STOP), Str(gLog.output ? 1905 : 1904).c_str());
            }
            return TRUE;
        case IDC_LOG_CLEAR:
            ::SetDlgItemTextA(window, static_cast<int>(IDC_LOG_TEXT), "");
            gLog.additions = 0;
            GreyTextButtons(window);
            return TRUE;
        case IDC_LOG_CLOSE:
        case IDCANCEL: ::ShowWindow(window, SW_HIDE); return TRUE;
        default: return FALSE;
        }
    }
    case WM_CLOSE: ::ShowWindow(window, SW_HIDE); return TRUE;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) OnSize(window, LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = gLog.minHeight;
        return FALSE;
    case WM_LBUTTONUP: {
        HWND edit = ::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT));
        DWORD start = 0, end = 0;
        ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        Enable(window, IDC_LOG_COPY, ::GetFocus() == edit && end > start);
        return FALSE;
    }
    case WM_DESTROY: {
        delete gLog.buffer;
        gLog.buffer = nullptr;
        HWND edit = ::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT));
        if (edit != nullptr && gLog.editProc != nullptr) {
            ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gLog.editProc));
        }
        gLog.editProc = nullptr;
        gLog.output = 0;
        gLog.window = nullptr;
        gLog.play = nullptr;
        return FALSE;
    }
    default: return FALSE;
    }
}

INT_PTR TN_PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits) {
    if (gXferProto.PortOpenMSWin32 == nullptr) return -1;
    return gXferProto.PortOpenMSWin32(port, speed, parity, dataBits, stopBits);
}
