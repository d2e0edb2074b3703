// The Log window.
#include "logwnd.h"

#include "tnapp.h"

#include "ptrsdefs.h"

#include <logframe.h>

#include <platform/win32.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keeps a single modeless log dialog, with its state in gLog. LOG_CreateWindow makes the dialog,
// whose WM_INITDIALOG allocates the text buffer; WM_DESTROY frees it and resets the state. Both
// print calls end in Add, which reads the edit's whole text, trims it with LOG_AppendTrimmed and
// writes it back. Nothing is added until LOG_CreateWindow has stored the handle, nor for a handle
// other than the stored one.
struct LogState {
    HWND window = nullptr;
    LOG_PLAYPROC play = nullptr;
    std::vector<char>* buffer = nullptr;
    int output = 0;
    int additions = 0;
    logwnd::Frame frame;
};

LogState gLog;

// A string that cannot be loaded comes back empty, and a longer one is cut to 255 characters.
std::string Str(UINT id) {
    char text[256] = "";
    ::LoadStringA(TNAPP_GetInstance(), id, text, sizeof text);
    return text;
}

// The edit control itself holds the log; the buffer only carries its text out. While output is off
// the text is dropped, not queued for later.
void Add(HWND window, const char* format, va_list args) {
    if (window == nullptr) window = gLog.window;
    if (window == nullptr || window != gLog.window || !gLog.output || gLog.buffer == nullptr) return;
    char added[LOG_ADDITION_MAX + 1];
    // Longer text is cut to LOG_ADDITION_MAX characters and still ends in a null.
    std::vsnprintf(added, sizeof added, format, args);
    HWND edit = ::GetDlgItem(window, static_cast<int>(IDC_LOG_TEXT));
    std::vector<char>& buffer = *gLog.buffer;
    const int length = ::GetWindowTextA(edit, buffer.data(), LOG_BUFFER_SIZE);
    std::string text(buffer.data(), static_cast<size_t>(length > 0 ? length : 0));
    LOG_AppendTrimmed(text, added);
    ::SetWindowTextA(edit, text.c_str());
    ++gLog.additions;
    // The newest line stays in view.
    const int visible = gLog.frame.lineHeight > 0 ? gLog.frame.editHeight / gLog.frame.lineHeight : 0;
    const int lines = static_cast<int>(::SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    // Setting the text put the view back at the top, so the distance counts from the first line:
    // 50 lines with 20 visible scroll down by 30.
    if (gLog.additions > visible && lines > visible) ::SendMessageA(edit, EM_LINESCROLL, 0, lines - visible);
    logwnd::TextAdded(window, gLog.frame);
}

void OnInitDialog(HWND window) {
    logwnd::Open(window, gLog.frame, TNAPP_GetInstance(), 0);
    gLog.additions = 0;
    if (gLog.buffer == nullptr) gLog.buffer = new std::vector<char>(LOG_BUFFER_SIZE + 1, '\0');
}

}  // namespace

// With 32700 characters kept and 100 added, need is 32800 - 32766 = 34. The search starts at index
// 33, so a line end there cuts exactly 34; one at index 50 cuts 51 and leaves 32649 + 100 = 32749.
// The limit holds for additions shorter than LOG_BUFFER_SIZE, since added itself is not cut.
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

// When the window exists already it is returned as it is, and the play argument is ignored.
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

// DestroyWindow runs WM_DESTROY before it returns. That leaves frame.icon alone, so the icon is
// released here, after the window, and also when window is null.
void LOG_DestroyWindow(HWND window) {
    if (window != nullptr) ::DestroyWindow(window);
    if (gLog.frame.icon != nullptr) {
        ::DestroyIcon(gLog.frame.icon);
        gLog.frame.icon = nullptr;
    }
}

// Forces output on for this one addition and then restores the earlier state, so a paused log
// stays paused.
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
    INT_PTR answer = FALSE;
    if (logwnd::Common(window, gLog.frame, message, wParam, lParam, answer)) return answer;
    switch (message) {
    case WM_INITDIALOG: OnInitDialog(window); return TRUE;
    case WM_COMMAND: {
        // The callback's result is ignored: the window's own handling follows in either case.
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
            logwnd::GreyTextButtons(window, gLog.frame);
            return TRUE;
        case IDC_LOG_CLOSE:
        // Hiding keeps the text and the buffer, so additions still go in while the window is out
        // of sight.
        case IDCANCEL: ::ShowWindow(window, SW_HIDE); return TRUE;
        default: return FALSE;
        }
    }
    case WM_CLOSE: ::ShowWindow(window, SW_HIDE); return TRUE;
    // A release on the window itself, as the edit's own release asks.
    case WM_LBUTTONUP: logwnd::UpdateCopy(window, gLog.frame); return FALSE;
    case WM_DESTROY:
        delete gLog.buffer;
        gLog.buffer = nullptr;
        logwnd::Close(window);
        gLog.output = 0;
        // With the handle cleared, the next LOG_CreateWindow makes a new dialog instead of
        // returning a dead one.
        gLog.window = nullptr;
        gLog.play = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

INT_PTR TN_PortOpenMSWin32(int port, DWORD speed, char parity, int dataBits, int stopBits) {
    if (gXferProto.PortOpenMSWin32 == nullptr) return -1;
    return gXferProto.PortOpenMSWin32(port, speed, parity, dataBits, stopBits);
}
