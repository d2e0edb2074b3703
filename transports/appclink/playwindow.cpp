// The play back window (dialog 100): the received packets of a trace file
// handed to the data-stream library one step at a time, by Next, or on the
// window's 1-second timer while animating (three steps a tick in fast
// mode); the lines read are listed.
#include "internal.h"
#include "trace.h"

#include <tvds5250.h>
#include <tvfileio.h>

namespace appclink {

namespace {

constexpr int kNext = 106, kFast = 107, kAnimate = 108, kClose = 109, kList = 111;
constexpr UINT kTimer = 2;
// The list keeps at most this many lines: the oldest goes first.
constexpr LRESULT kListMax = 32767;

HWND AsWindow(DWORD value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }
HANDLE AsHandle(DWORD value) { return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(value)); }

struct PlayBack {
    explicit PlayBack(Session& session) : s(session), reader(AsHandle(session.rec->playbackFile)) {}
    Session& s;
    trace::Reader reader;
    bool animate = false, fast = false;
    bool canAnimate = true;  // the timer runs
    bool atFirst = true;     // nothing handed on since the reader was put at the first packet
    bool empty = false;      // nothing to play
};

PlayBack* Of(HWND window) { return reinterpret_cast<PlayBack*>(GetWindowLongPtrA(window, DWLP_USER)); }

void List(HWND window, const std::string& line) {
    HWND list = GetDlgItem(window, kList);
    const std::string shown = line.substr(0, trace::kLineWidth);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    if (at < 0 || at >= kListMax) {
        SendMessageA(list, LB_DELETESTRING, 0, 0);
        if (at < 0) at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    if (at >= 0) SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(at), 0);
}

void Update(HWND window, const PlayBack& p) {
    SetDlgItemTextA(window, kFast, Text(p.fast ? 314 : 313).c_str());
    SetDlgItemTextA(window, kAnimate, Text(p.animate ? 308 : 307).c_str());
    EnableWindow(GetDlgItem(window, kNext), !p.empty && !p.fast && !p.animate);
    EnableWindow(GetDlgItem(window, kFast), !p.empty && !p.animate);
    EnableWindow(GetDlgItem(window, kAnimate), !p.empty && !p.fast && p.canAnimate);
}

void PutAtFirst(PlayBack& p) {
    p.empty = !trace::SeekFirst(p.reader, p.s.rec->playFirst);
    p.atFirst = true;
}

// One step: true when a received packet was handed on. At the end the
// reader goes back to the first packet; an end met before anything was
// handed from there means there is nothing to play.
bool Step(HWND window, PlayBack& p) {
    if (p.empty) return false;
    trace::StepSink listing;
    listing.context = window;
    listing.list = [](void* w, const std::string& line) { List(static_cast<HWND>(w), line); };
    if (trace::PlayStep(p.reader, *p.s.rec, p.s.rec->playLast, listing) == trace::StepResult::Handed) {
        p.atFirst = false;
        return true;
    }
    if (p.atFirst) {
        p.empty = true;
        p.animate = p.fast = false;
        Update(window, p);
        return false;
    }
    PutAtFirst(p);
    if (p.empty) {
        p.animate = p.fast = false;
        Update(window, p);
    }
    return false;
}

void OnInit(HWND window, PlayBack& p) {
    HWND list = GetDlgItem(window, kList);
    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int width = 8;
    if (HDC dc = GetDC(list)) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        if (tm.tmAveCharWidth > 0) width = tm.tmAveCharWidth;
        SelectObject(dc, old);
        ReleaseDC(list, dc);
    }
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(trace::kLineWidth) * width, 0);
    PutAtFirst(p);
    if (!p.empty) {
        while (!SetTimer(window, kTimer, 1000, nullptr)) {
            if (MessageBoxA(window, Text(302).c_str(), Text(325).c_str(), MB_RETRYCANCEL) != IDRETRY) {
                p.canAnimate = false;
                break;
            }
        }
    }
    Update(window, p);
}

INT_PTR CALLBACK PlayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlayBack* p = Of(window);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        OnInit(window, *reinterpret_cast<PlayBack*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (!p) return FALSE;
        switch (LOWORD(wParam)) {
        case kNext: Step(window, *p); return TRUE;
        case kFast:
            p->fast = !p->fast;
            Update(window, *p);
            return TRUE;
        case kAnimate:
            p->animate = !p->animate;
            Update(window, *p);
            return TRUE;
        case kClose:
        case IDCANCEL: EndPlayBack(p->s, kPlayBackClosed); return TRUE;
        case kPlayBackEndCommand: EndPlayBack(p->s, kPlayBackEndedByRequest); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        if (p) EndPlayBack(p->s, kPlayBackClosed);
        return TRUE;
    case WM_TIMER:
        if (!p || wParam != kTimer) return FALSE;
        if (p->fast) {
            for (int i = 0; i < 3 && Step(window, *p); ++i) {
            }
        } else if (p->animate) {
            Step(window, *p);
        }
        return TRUE;
    case WM_DESTROY:
        KillTimer(window, kTimer);
        SetWindowLongPtrA(window, DWLP_USER, 0);
        delete p;
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

HWND OpenPlayBack(Session& s) {
    auto* p = new PlayBack(s);
    HWND window = CreateDialogParamA(L().instance, MAKEINTRESOURCE(100), s.window, PlayProc, reinterpret_cast<LPARAM>(p));
    if (!window) {
        delete p;
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    return window;
}

void EndPlayBack(Session& s, WORD status) {
    APPC_SESSION& r = *s.rec;
    if (!r.playback || s.playEnding) return;
    s.playEnding = true;
    HWND window = AsWindow(r.traceWindow);
    r.code = status;
    ProcessStatus(&r);
    r.lastRequest = r.request;
    if (window) KillTimer(window, kTimer);
    if (r.playbackFile) TV_CloseFile(AsHandle(r.playbackFile));
    r.playbackFile = 0;
    if (window && IsWindow(window)) DestroyWindow(window);
    r.traceWindow = 0;
    r.playback = 0;
    s.playEnding = false;
}

}  // namespace appclink
