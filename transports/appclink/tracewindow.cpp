// The trace window: the suite's Log window (libs/logwnd) in this library's
// own dialog 1900, one per process. Lines are appended through the edit's
// selection; Stop and Close end the window trace of every session.
#include "internal.h"
#include "trace.h"

#include <logframe.h>

#include <utility>

namespace appclink::trace {

namespace {

// Texts written on another thread (the poll thread), handed to the
// window's own thread.
constexpr UINT kDrain = WM_APP + 3;
// The edit is emptied before its text would reach this length.
constexpr std::size_t kReplaceAt = 32000;

struct TraceWindowState {
    std::mutex lock;  // the window and the queue
    HWND window = nullptr;
    std::vector<std::string> pending;
    int lines = 0;
    logwnd::Frame frame;
};

TraceWindowState& TW() {
    static TraceWindowState state;
    return state;
}

HWND AsWindow(DWORD value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }

// Records as lines of the edit, each with its CR LF, appended together
// through the selection: the edit's cost is per change, not per line. When
// the text would reach 32000 characters the records replace it; a text that
// alone would reach it keeps its newest lines.
void AppendRecords(HWND window, const std::string& records) {
    std::size_t from = 0;
    while (records.size() - from >= kReplaceAt) {
        const std::size_t end = records.find('\n', from);
        if (end == std::string::npos) {
            from = records.size() - (kReplaceAt - 1);
            break;
        }
        from = end + 1;
    }
    const std::string block = records.substr(from);
    if (block.empty()) return;
    HWND edit = GetDlgItem(window, static_cast<int>(logwnd::kText));
    const auto length = static_cast<std::size_t>(GetWindowTextLengthA(edit));
    if (length + block.size() >= kReplaceAt) {
        SetWindowTextA(edit, block.c_str());
    } else {
        SendMessageA(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.c_str()));
    }
    int lines = 0;
    for (char c : block) lines += c == '\n';
    TW().lines += lines > 0 ? lines : 1;
    logwnd::TextAdded(window, TW().frame);
}

void Drain(HWND window) {
    std::vector<std::string> texts;
    {
        std::lock_guard held(TW().lock);
        if (TW().window != window) return;
        texts.swap(TW().pending);
    }
    for (const std::string& text : texts) AppendRecords(window, text);
}

// Every session's window trace off, their trace window forgotten.
void StopAll(HWND window) {
    std::lock_guard t(L().table);
    for (Session* s : L().sessions) {
        if (!s || !s->rec || s->rec->playback) continue;
        s->rec->traceWindowOn = 0;
        if (AsWindow(s->rec->traceWindow) == window) s->rec->traceWindow = 0;
    }
}

void Clear(HWND window) {
    SetDlgItemTextA(window, static_cast<int>(logwnd::kText), "");
    TW().lines = 0;
}

bool Grey(HWND control) {
    switch (GetDlgCtrlID(control)) {
    case logwnd::kStop:
    case logwnd::kSave:
    case logwnd::kPrint:
    case logwnd::kClear: return true;
    default: return false;
    }
}

INT_PTR CALLBACK TraceWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR answer = FALSE;
    if (logwnd::Common(window, TW().frame, message, wParam, lParam, answer)) return answer;
    switch (message) {
    case WM_INITDIALOG:
        logwnd::Open(window, TW().frame, L().instance, 1);
        SendDlgItemMessageA(window, static_cast<int>(logwnd::kText), EM_SETREADONLY, TRUE, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case logwnd::kStop: StopAll(window); return TRUE;
        case logwnd::kClear:
            Clear(window);
            logwnd::GreyTextButtons(window, TW().frame);
            return TRUE;
        case logwnd::kClose:
        case IDCANCEL:
            Clear(window);
            ShowWindow(window, SW_HIDE);
            StopAll(window);
            return TRUE;
        default: return FALSE;  // Save, Print and Copy do nothing
        }
    case WM_CLOSE:
        Clear(window);
        ShowWindow(window, SW_HIDE);
        StopAll(window);
        return TRUE;
    case WM_CTLCOLORBTN:
        if (!Grey(reinterpret_cast<HWND>(lParam))) return FALSE;
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0xC0, 0xC0, 0xC0));
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_CTLCOLORSTATIC:
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != static_cast<int>(logwnd::kLabel)) return FALSE;
        return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
    case WM_PAINT: {
        if (!IsIconic(window) || !TW().frame.icon) return FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        DrawIcon(dc, 2, 2, TW().frame.icon);
        EndPaint(window, &ps);
        return TRUE;
    }
    case kDrain: Drain(window); return TRUE;
    case WM_DESTROY: {
        logwnd::Close(window);
        {
            std::lock_guard held(TW().lock);
            TW().window = nullptr;
            TW().pending.clear();
            TW().lines = 0;
        }
        std::lock_guard t(L().table);
        for (Session* s : L().sessions) {
            if (s && s->rec && !s->rec->playback && AsWindow(s->rec->traceWindow) == window) {
                s->rec->traceWindow = 0;
                s->rec->traceWindowOn = 0;
            }
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

}  // namespace

HWND TraceWindow() {
    std::lock_guard held(TW().lock);
    return TW().window;
}

int TraceWindowLines() { return TW().lines; }

HWND OpenTraceWindow(HWND owner) {
    if (HWND window = TraceWindow()) return window;
    HWND window = CreateDialogParamA(L().instance, MAKEINTRESOURCE(1900), owner, TraceWndProc, 0);
    if (!window) return nullptr;
    // No Play callback is ever given here.
    ShowWindow(GetDlgItem(window, static_cast<int>(logwnd::kPlay)), SW_HIDE);
    std::lock_guard held(TW().lock);
    TW().window = window;
    TW().lines = 0;
    return window;
}

void WriteToWindow(APPC_SESSION& r, const std::string& records) {
    if (!r.traceWindowOn || !r.traceWindow || records.empty()) return;
    HWND window;
    {
        std::lock_guard held(TW().lock);
        window = TW().window;
        if (!window || AsWindow(r.traceWindow) != window) return;
        if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
            // Never sent: the window's thread may be waiting for this
            // session's busy lock, which the caller holds.
            TW().pending.push_back(records);
            if (TW().pending.size() == 1) PostMessageA(window, kDrain, 0, 0);
            return;
        }
    }
    Drain(window);
    AppendRecords(window, records);
}

void Write(APPC_SESSION& r, HWND owner, const std::string& records) {
    WriteToDisk(r, owner, records);
    WriteToWindow(r, records);
}

}  // namespace appclink::trace
