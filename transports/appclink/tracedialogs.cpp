// The dialogs that start a trace when the data-stream side asks without a
// path: the log modes, the packet interval of a play back and the file the
// disk trace goes to.
#include "internal.h"
#include "trace.h"

#include <tvfileio.h>

#include <algorithm>
#include <cstring>

namespace appclink::trace {

namespace {

constexpr int kWindowBox = 102, kDiskBox = 101, kPlayBackBox = 105;
constexpr int kAll = 201, kBlock = 202, kFromText = 203, kToText = 204, kFrom = 103, kTo = 104;

// The one trace dialog of the process; another asked meanwhile is ignored.
bool g_dialogOpen = false;

struct ModesState {
    ModeChoice* choice;
    bool playBackFree;  // no session of the process plays back
    bool windowFree;    // the window trace may be chosen at start
    bool noWindowTrace; // no session traces to the window
};

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Toggle(HWND dialog, int id) { CheckDlgButton(dialog, id, Checked(dialog, id) ? BST_UNCHECKED : BST_CHECKED); }

INT_PTR CALLBACK ModesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<ModesState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<ModesState*>(lParam);
        const ModeChoice& c = *state->choice;
        CheckDlgButton(dialog, kWindowBox, c.window ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kDiskBox, c.disk ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kPlayBackBox, c.playback ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kPlayBackBox), state->playBackFree);
        EnableWindow(GetDlgItem(dialog, kWindowBox), state->windowFree);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kDiskBox:
        case kWindowBox:
            if (!Checked(dialog, kPlayBackBox)) Toggle(dialog, LOWORD(wParam));
            return TRUE;
        case kPlayBackBox:
            Toggle(dialog, kPlayBackBox);
            if (Checked(dialog, kPlayBackBox)) {
                for (int id : {kDiskBox, kWindowBox}) {
                    CheckDlgButton(dialog, id, BST_UNCHECKED);
                    EnableWindow(GetDlgItem(dialog, id), FALSE);
                }
            } else {
                EnableWindow(GetDlgItem(dialog, kDiskBox), TRUE);
                EnableWindow(GetDlgItem(dialog, kWindowBox), state->noWindowTrace);
            }
            return TRUE;
        case IDOK: {
            ModeChoice& c = *state->choice;
            c.playback = Checked(dialog, kPlayBackBox);
            c.disk = !c.playback && Checked(dialog, kDiskBox);
            c.window = !c.playback && Checked(dialog, kWindowBox);
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

void EnableBlock(HWND dialog, bool on) {
    for (int id : {kFromText, kToText, kFrom, kTo}) EnableWindow(GetDlgItem(dialog, id), on);
}

INT_PTR CALLBACK IntervalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* r = reinterpret_cast<APPC_SESSION*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        r = reinterpret_cast<APPC_SESSION*>(lParam);
        SetDlgItemInt(dialog, kFrom, r->playFirst, FALSE);
        SetDlgItemInt(dialog, kTo, r->playLast, FALSE);
        CheckRadioButton(dialog, kAll, kBlock, kAll);
        EnableBlock(dialog, false);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kAll:
        case kBlock: EnableBlock(dialog, Checked(dialog, kBlock)); return TRUE;
        case IDOK: {
            if (!Checked(dialog, kBlock)) {
                r->playFirst = 0;
                r->playLast = 60000;
                EndDialog(dialog, 1);
                return TRUE;
            }
            BOOL firstOk = FALSE, lastOk = FALSE;
            const UINT first = GetDlgItemInt(dialog, kFrom, &firstOk, FALSE);
            const UINT last = GetDlgItemInt(dialog, kTo, &lastOk, FALSE);
            if (!firstOk || !lastOk) {
                r->playFirst = 0;
                r->playLast = 9999;
                EndDialog(dialog, 0);
                return TRUE;
            }
            // Serials are 16-bit: a larger number means "to the end".
            r->playFirst = static_cast<WORD>(std::min<UINT>(first, 0xFFFF));
            r->playLast = static_cast<WORD>(std::min<UINT>(last, 0xFFFF));
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

// The file filter of the trace's file dialogs: '?' stands for the zero bytes.
std::string Filter() {
    std::string filter = Text(324);
    std::replace(filter.begin(), filter.end(), '?', '\0');
    return filter;
}

}  // namespace

bool DialogOpen() { return g_dialogOpen; }

bool ChooseModes(HWND owner, ModeChoice& choice, bool playBackFree, bool windowFree, bool noWindowTrace) {
    ModesState state{&choice, playBackFree, windowFree, noWindowTrace};
    return DialogBoxParamA(L().instance, "TraceModes", owner, ModesProc, reinterpret_cast<LPARAM>(&state)) == 1;
}

bool ChooseInterval(HWND owner, APPC_SESSION& r) {
    return DialogBoxParamA(L().instance, "Packets_Interval", owner, IntervalProc, reinterpret_cast<LPARAM>(&r)) == 1;
}

bool ChooseTraceFile(HWND owner, APPC_SESSION& r) {
    const std::string filter = Filter();
    const std::string title = Text(310);
    char name[128] = "*.log";
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    o.lpstrFilter = filter.c_str();
    o.nFilterIndex = 1;
    o.lpstrFile = name;
    o.nMaxFile = sizeof name;
    o.lpstrTitle = title.c_str();
    o.lpstrDefExt = "log";
    o.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&o)) return false;
    HANDLE file = TV_OpenFileWrite(name);
    if (file == INVALID_HANDLE_VALUE || !file) return false;
    TV_CloseFile(file);
    std::memset(r.tracePath, 0, sizeof r.tracePath);
    std::memcpy(r.tracePath, name, strnlen(name, sizeof r.tracePath - 1));
    return true;
}

}  // namespace appclink::trace

namespace appclink {

void RunLogModes(Session& s) {
    APPC_SESSION& r = *s.rec;
    if (s.number != 0 || trace::g_dialogOpen || r.playback) return;
    bool playBackFree = true, noWindowTrace = true;
    {
        std::lock_guard t(L().table);
        for (Session* other : L().sessions) {
            if (!other || !other->rec) continue;
            if (other->rec->playback) playBackFree = false;
            if (other != &s && other->rec->traceWindowOn) noWindowTrace = false;
        }
    }
    trace::g_dialogOpen = true;
    HWND focus = GetFocus();
    HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(r.parent));
    trace::ModeChoice choice{r.traceDisk != 0, r.traceWindowOn != 0, false};
    const bool wasDisk = r.traceDisk != 0;
    if (trace::ChooseModes(owner, choice, playBackFree, noWindowTrace || r.traceWindowOn, noWindowTrace)) {
        r.asciiDump = 0;  // the dialog offers no choice: EBCDIC
        r.traceDisk = choice.disk ? 1 : 0;
        r.traceWindowOn = choice.window ? 1 : 0;
        // The interval is asked and kept; play back itself starts with its
        // window, which this library does not offer yet, so it stays off.
        if (choice.playback) trace::ChooseInterval(owner, r);
        r.playback = 0;
        if (choice.disk && !wasDisk) {
            r.traceDisk = 0;
            if (trace::ChooseTraceFile(s.window, r)) {
                r.traceDisk = 1;
                trace::WriteToDisk(r, owner, trace::VersionReport(r, trace::DateNow(), trace::TimeNow()));
            }
        }
    }
    trace::g_dialogOpen = false;
    if (focus && IsWindow(focus)) SetFocus(focus);
}

}  // namespace appclink
