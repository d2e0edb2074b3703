// The dialogs that start a trace when the data-stream side asks without a
// path: the log modes, the packet interval of a play back and the file the
// disk trace goes to.
#include "internal.h"
#include "trace.h"

#include <tvds5250.h>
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
// The switch is made here in code, so the procedure relies on boxes that do not change on their
// own when clicked.
void Toggle(HWND dialog, int id) { CheckDlgButton(dialog, id, Checked(dialog, id) ? BST_UNCHECKED : BST_CHECKED); }

// `state` is null until WM_INITDIALOG stores lParam in DWLP_USER; other messages that come earlier
// fall through to FALSE. Play back excludes both traces: checking it clears and disables their
// boxes. OK is the one place where the choice is written, so Cancel leaves the caller's values.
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
                // At the start this box follows windowFree, here noWindowTrace: a session that
                // already had the window trace while another has it too may keep it, but cannot
                // choose it anew once play back has cleared it.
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

// Works directly on the record: kAll stores 0 to 60000, a block the two numbers read. An
// unreadable number, such as an empty field, stores 0 to 9999 and answers 0 as Cancel does, though
// Cancel itself leaves the interval alone.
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
            // Without the limit the cast would keep the low 16 bits: 70000 would become 4464
            // instead of 65535.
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
    // Zero bytes separate the filter's parts in the form the file dialogs expect; a std::string
    // carries them, where a plain C string would end at the first.
    std::replace(filter.begin(), filter.end(), '?', '\0');
    return filter;
}

}  // namespace

bool DialogOpen() { return g_dialogOpen; }

bool ChooseModes(HWND owner, ModeChoice& choice, bool playBackFree, bool windowFree, bool noWindowTrace) {
    ModesState state{&choice, playBackFree, windowFree, noWindowTrace};
    // 1 comes from OK alone; 0 for Cancel and -1 for a dialog that could not be made both count as
    // no choice.
    return DialogBoxParamA(L().instance, "TraceModes", owner, ModesProc, reinterpret_cast<LPARAM>(&state)) == 1;
}

bool ChooseInterval(HWND owner, APPC_SESSION& r) {
    return DialogBoxParamA(L().instance, "Packets_Interval", owner, IntervalProc, reinterpret_cast<LPARAM>(&r)) == 1;
}

namespace {

// The trace's file dialogs: the log file filter, "*.log" and its extension,
// a name of at most 127 characters.
bool AskFileName(HWND owner, UINT title, bool save, char (&name)[128]) {
    const std::string filter = Filter();
    const std::string caption = Text(title);
    std::strcpy(name, "*.log");
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    o.lpstrFilter = filter.c_str();
    o.nFilterIndex = 1;
    o.lpstrFile = name;
    // Counts the closing zero: a name of 127 characters fits, a longer one makes the dialog call
    // fail, which reads as no choice.
    o.nMaxFile = sizeof name;
    o.lpstrTitle = caption.c_str();
    o.lpstrDefExt = "log";
    o.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    return save ? GetSaveFileNameA(&o) != 0 : GetOpenFileNameA(&o) != 0;
}

}  // namespace

bool ChooseTraceFile(HWND owner, APPC_SESSION& r) {
    char name[128];
    // tracePath is not touched until the file has been created, so a cancelled dialog or a failed
    // create leaves the earlier path in place.
    if (!AskFileName(owner, 310, true, name)) return false;
    HANDLE file = TV_OpenFileWrite(name);
    if (file == INVALID_HANDLE_VALUE || !file) return false;
    TV_CloseFile(file);
    std::memset(r.tracePath, 0, sizeof r.tracePath);
    std::memcpy(r.tracePath, name, strnlen(name, sizeof r.tracePath - 1));
    return true;
}

bool ChoosePlayBackFile(HWND owner, APPC_SESSION& r) {
    if (r.playbackFile) return true;
    char name[128];
    if (!AskFileName(owner, 309, false, name)) return false;
    HANDLE file = TV_OpenFileRead(name);
    if (file == INVALID_HANDLE_VALUE || !file) {
        MessageBoxA(owner, Text(311).c_str(), Text(325).c_str(), MB_OK);
        return false;
    }
    // The file stays open while its handle sits in the record, and CloseFileOf closes it. Windows
    // handles keep their value in 32 bits, so the DWORD is wide enough in a 64-bit process too.
    r.playbackFile = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(file));
    return true;
}

}  // namespace appclink::trace

namespace appclink {

namespace {

HWND AsWindow(DWORD value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }

void CloseFileOf(APPC_SESSION& r) {
    if (r.playbackFile) TV_CloseFile(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(r.playbackFile)));
    r.playbackFile = 0;
}

// Play back chosen: a connected session is disconnected first (when the
// user agrees), then the file is chosen. False when play back stays off.
bool PreparePlayBack(Session& s, HWND owner, BYTE disk, BYTE window) {
    APPC_SESSION& r = *s.rec;
    if (r.lastRequest == APPC_REQ_CONNECT || r.lastRequest == APPC_REQ_CONN_ACTIVE) {
        if (MessageBoxA(owner, Text(304).c_str(), Text(325).c_str(), MB_OKCANCEL) != IDOK) return false;
        // The disconnect is traced as the trace was before the dialog.
        const BYTE chosenDisk = r.traceDisk, chosenWindow = r.traceWindowOn;
        r.traceDisk = disk;
        r.traceWindowOn = window;
        DisconnectForPlayBack(s);
        r.traceDisk = chosenDisk;
        r.traceWindowOn = chosenWindow;
    }
    return trace::ChoosePlayBackFile(s.window, r);
}

bool StartPlayBack(Session& s) {
    APPC_SESSION& r = *s.rec;
    // The trace window is destroyed just when it belongs to this session; r.traceWindow is then
    // reused for the play back window.
    if (HWND trace = trace::TraceWindow(); trace && AsWindow(r.traceWindow) == trace) DestroyWindow(trace);
    r.traceWindowOn = 0;
    r.traceWindow = 0;
    r.playback = 1;
    HWND window = OpenPlayBack(s);
    if (!window) {
        r.playback = 0;
        CloseFileOf(r);
        return false;
    }
    r.traceWindow = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
    // The data side is initialised first and then told of a connection. ProcessStatus gets nothing
    // but the record, so code, indication and reason have to be in it before that call.
    ProcessDataInit(&r);
    r.code = APPC_ST_CONNECTED;
    r.indication = 10;
    r.reason = 0;
    ProcessStatus(&r);
    r.sndLength = 0;
    r.lastRequest = 0;
    r.serial = 0;
    r.playCleared = 0;
    r.turnAround = 0;
    return true;
}

}  // namespace

void RunLogModes(Session& s) {
    APPC_SESSION& r = *s.rec;
    // Modal dialogs go on dispatching messages, so another request can arrive while one is open;
    // g_dialogOpen turns it away.
    if (s.number != 0 || trace::g_dialogOpen || r.playback) return;
    bool playBackFree = true, noWindowTrace = true;
    {
        // The lock covers this scan alone and is released before a dialog waits for the user. The
        // two flags are therefore a picture of that moment.
        std::lock_guard t(L().table);
        for (Session* other : L().sessions) {
            if (!other || !other->rec) continue;
            if (other->rec->playback) playBackFree = false;
            // This session is left out, as its own window trace must not bar it from the box: with
            // session 0 alone tracing to the window, noWindowTrace stays true.
            if (other != &s && other->rec->traceWindowOn) noWindowTrace = false;
        }
    }
    trace::g_dialogOpen = true;
    HWND focus = GetFocus();
    HWND owner = AsWindow(r.parent);
    trace::ModeChoice choice{r.traceDisk != 0, r.traceWindowOn != 0, false};
    const BYTE wasDisk = r.traceDisk, wasWindow = r.traceWindowOn;
    bool playing = false;
    if (trace::ChooseModes(owner, choice, playBackFree, noWindowTrace || r.traceWindowOn, noWindowTrace)) {
        r.asciiDump = 0;  // the dialog offers no choice: EBCDIC
        r.traceDisk = choice.disk ? 1 : 0;
        r.traceWindowOn = choice.window ? 1 : 0;
        // Play back mode is on once its window is; until then the session
        // goes on as it was.
        bool play = choice.playback && trace::ChooseInterval(owner, r);
        if (play) play = PreparePlayBack(s, owner, wasDisk, wasWindow);
        // Ended while the dialogs ran: nothing is opened for it.
        if (s.ending) {
            // PreparePlayBack left the file open and StartPlayBack, which would take it over, will
            // not run, so it is closed here.
            if (play) CloseFileOf(r);
            play = false;
            r.traceWindowOn = 0;
        }
        if (choice.disk && !wasDisk) {
            // Off again until a file is chosen: a cancelled dialog leaves the disk trace off. A
            // trace that was on already keeps its file and gets no second report.
            r.traceDisk = 0;
            if (trace::ChooseTraceFile(s.window, r)) {
                r.traceDisk = 1;
                trace::WriteToDisk(r, owner, trace::VersionReport(r, trace::DateNow(), trace::TimeNow()));
            }
        }
        if (r.traceWindowOn && !r.traceWindow) {
            if (HWND window = trace::OpenTraceWindow(s.window)) {
                r.traceWindow = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
                ShowWindow(window, SW_SHOW);
                BringWindowToTop(window);
                // The report goes to the window only: the disk has its own.
                trace::WriteToWindow(r, trace::VersionReport(r, trace::DateNow(), trace::TimeNow()));
            } else {
                r.traceWindowOn = 0;
            }
        }
        if (play) playing = StartPlayBack(s);
    }
    trace::g_dialogOpen = false;
    // A started play back keeps the focus where it is. IsWindow is asked because the earlier focus
    // window may have been destroyed while the dialogs ran.
    if (!playing && focus && IsWindow(focus)) SetFocus(focus);
}

}  // namespace appclink
