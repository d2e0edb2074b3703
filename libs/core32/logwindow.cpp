// The log window every program of the suite uses for traces and connection
// logs: a modeless dialog with a read-only view, optionally mirrored into a
// log file.
#include "logwindow.h"

#include <platform/internal/privatefile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// Creates the log window, writes text to its view and its file, and frees its state when it goes.
// TVLogCreate and TVLogStart build a LogState and hand it to Create; once InitDialog has claimed
// it, the window owns it until WM_DESTROY. TVLogWrite passes text to Append, which adds it to the
// view and then, through FilePiece, to the file. Calls that take a window handle look it up in
// gLogs before its state is touched. With keepOpen the file stays open behind a small buffer, so
// it must be closed through CORE_LogCloseFile, which flushes first.
constexpr int kLogDialog = 3;
// Posted by LogViewProc after a mouse release and answered in LogDlgProc, which sets the Copy
// button.
constexpr UINT kSelectionCheck = WM_USER + 1;
// Once the view holds this many characters, Append removes the first kViewDrop before adding more:
// 32000 becomes 27904.
constexpr int kViewLimit = 32000;
constexpr int kViewDrop = 4096;
constexpr size_t kBufferSize = 1024;
// The caption is the dialog's own text followed by the caller's title, each up to this length,
// hence the buffers of 2 * 80 + 1.
constexpr int kCaptionPart = 80;

// The windows that are log windows, so that a write to any other handle is
// told apart (the UI thread owns them all).
std::set<HWND> gLogs;
// Declared ahead for InitDialog, which stands above the definition.
extern LogState* gUnclaimed;

// Looks in gLogs first, because DWLP_USER of some other window would not hold a LogState. Null for
// a handle that is null, unknown or already destroyed.
LogState* StateOf(HWND log) {
    if (!log || !gLogs.count(log)) return nullptr;
    return reinterpret_cast<LogState*>(GetWindowLongPtrA(log, DWLP_USER));
}

// The size includes the terminator, so 16 loads at most 15 characters. A null module or a missing
// string gives an empty text.
std::string LoadFrom(HINSTANCE module, UINT id, int size) {
    std::string text(static_cast<size_t>(size), '\0');
    const int n = module ? LoadStringA(module, id, text.data(), size) : 0;
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

std::string Caption(HWND window) {
    char text[2 * kCaptionPart + 1] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

void Enable(HWND dialog, int id, bool on) {
    if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, on);
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
    DWORD written = 0;
    // A write that succeeds but stores fewer bytes counts as failed.
    return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Exclusive, so that a second logger of the same file is told instead of
// interleaving its lines with ours.
HANDLE OpenExclusive(LogState& state) { return CORE_LogOpenFile(state, state.options.fileName); }

}  // namespace

// Opens the file for appending, creating it if needed. A failure is shown to the user here, so
// callers only test for INVALID_HANDLE_VALUE.
HANDLE CORE_LogOpenFile(LogState& state, const char* name) {
    if (!name || !name[0]) return INVALID_HANDLE_VALUE;
    // A trace holds everything the session carried: only its owner reads it.
    platform::files::CreatePrivateFile(name);
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string format = CORE_String(IDS_CORE_LOG_CANT_OPEN);
        std::string message(format.size() + std::strlen(name) + 1, '\0');
        const int n = std::snprintf(message.data(), message.size(), format.c_str(), name);
        message.resize(static_cast<size_t>(std::max(n, 0)));
        MessageBoxA(state.window, message.c_str(), Caption(state.window).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return INVALID_HANDLE_VALUE;
    }
    // OPEN_ALWAYS leaves the position at the start, where new lines would overwrite the old ones.
    SetFilePointer(file, 0, nullptr, FILE_END);
    return file;
}

namespace {

void FilePiece(LogState& state, const std::string& piece) {
    if (!state.options.logToFile) return;
    // Without keepOpen the file is opened, extended and closed for each piece, so it is free for
    // others between writes.
    if (!state.keepOpen) {
        HANDLE file = OpenExclusive(state);
        if (file == INVALID_HANDLE_VALUE) return;
        WriteAll(file, piece.data(), piece.size());
        CloseHandle(file);
        return;
    }
    // The open failed earlier, and the user was told then; the piece goes only to the view.
    if (state.file == INVALID_HANDLE_VALUE) return;
    // Flushes before the buffer would overflow: with 1000 bytes held, 23 more fit, but 24 make
    // 1025 and flush first. A piece of 1023 bytes or more skips the buffer, and as any held text
    // has then just been flushed, the order in the file is kept.
    if (state.buffer.size() + piece.size() + 1 > kBufferSize && !state.buffer.empty()) CORE_LogFlush(state);
    if (piece.size() < kBufferSize - 1) state.buffer += piece;
    else WriteAll(state.file, piece.data(), piece.size());
}

void Append(LogState& state, const std::string& piece) {
    if (state.options.logToWindow) {
        HWND view = GetDlgItem(state.window, IDC_LOG_VIEW);
        // Keeps the view from growing without end; the file still gets everything.
        if (GetWindowTextLengthA(view) >= kViewLimit) {
            SendMessageA(view, EM_SETSEL, 0, kViewDrop);
            SendMessageA(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        }
        // Read again, as the trim above changes the length. An empty selection at the end makes
        // EM_REPLACESEL insert there.
        const int end = GetWindowTextLengthA(view);
        SendMessageA(view, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageA(view, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
    }
    FilePiece(state, piece);
}

// "Ends in a line end" looks only at the last-but-one character.
bool EndsInLineEnd(const char* text) {
    // Null or a text under two characters never counts: "ab\r\n" does, "ab\n" does not.
    const size_t n = text ? std::strlen(text) : 0;
    return n >= 2 && text[n - 2] == '\r';
}

// Tells the owner in the form of a control notification: command id and code in wParam, log window
// in lParam. A sent one is handled before this returns, a posted one later.
void Notify(const LogState& state, WORD code, bool post) {
    const WPARAM wParam = MAKEWPARAM(state.commandId, code);
    const LPARAM lParam = reinterpret_cast<LPARAM>(state.window);
    if (post) PostMessageA(state.owner, WM_COMMAND, wParam, lParam);
    else SendMessageA(state.owner, WM_COMMAND, wParam, lParam);
}

void NarrowWithoutHelp(HWND dialog) {
    HWND help = GetDlgItem(dialog, IDC_LOG_HELP);
    if (!help) return;
    ShowWindow(help, SW_HIDE);
    EnableWindow(help, FALSE);
    RECT helpRect, window;
    GetWindowRect(help, &helpRect);
    GetWindowRect(dialog, &window);
    // Both rectangles are in screen coordinates, so the difference is the new width: Help at 500
    // in a window at 100 leaves 400, cutting the window off where the button began.
    SetWindowPos(dialog, nullptr, 0, 0, helpRect.left - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sets the window up from its state, and runs the options dialog first if asked. The state must be
// claimed and registered before the rest, since StateOf finds nothing until then.
BOOL InitDialog(HWND dialog, LogState* state) {
    // From here on the window frees the state, and Create must not.
    if (state == gUnclaimed) gUnclaimed = nullptr;
    state->window = dialog;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    gLogs.insert(dialog);

    char own[kCaptionPart + 1] = "";
    GetWindowTextA(dialog, own, sizeof own);
    const std::string title = LoadFrom(state->module, state->titleId, kCaptionPart + 1);
    SetWindowTextA(dialog, (std::string(own) + title).c_str());

    state->running = true;
    SetDlgItemTextA(dialog, IDC_LOG_STARTSTOP, CORE_String(IDS_CORE_LOG_STOP).c_str());
    for (int id : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT, IDC_LOG_COPY}) Enable(dialog, id, false);
    if (HWND view = GetDlgItem(dialog, IDC_LOG_VIEW)) {
        // The former procedure is saved before the new one is installed, as LogViewProc passes
        // messages on to it.
        state->viewProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(view, GWLP_WNDPROC));
        SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogViewProc));
    }
    // A log from TVLogCreate has no start info: it writes to the window only and its Options
    // button is disabled.
    if (!state->fromStart) {
        state->options = TVLogOptions{};
        state->options.logToWindow = 1;
        state->optionsEnabled = false;
        state->optionCount = 0;
    }
    Enable(dialog, IDC_LOG_OPTIONS, state->optionsEnabled);
    if (state->helpContext == 0 || !state->helpFile[0]) NarrowWithoutHelp(dialog);
    // With keepOpen the file is opened now, so FilePiece only has to buffer.
    if (state->keepOpen && state->options.logToFile) state->file = OpenExclusive(*state);
    TVCenterWindow(dialog, state->owner);

    if (state->flags & TVLOG_OPTIONS_FIRST) {
        state->optionsFirst = true;
        const INT_PTR answer = CORE_LogRunOptions(*state);
        state->optionsFirst = false;
        if (answer != IDOK) {
            // Posted, so that the window is destroyed after its creation has finished and not from
            // inside WM_INITDIALOG. Create therefore still returns a handle.
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return FALSE;
        }
    }
    // Minimized is tested first and wins if both flags are set. The FALSE returned for a hidden
    // log keeps the system from giving it the focus.
    if (state->flags & TVLOG_MINIMIZED) ShowWindow(dialog, SW_SHOWMINNOACTIVE);
    else if (!(state->flags & TVLOG_HIDDEN)) ShowWindow(dialog, SW_SHOW);
    return (state->flags & TVLOG_HIDDEN) ? FALSE : TRUE;
}

// Ends the life of the state, whichever way the window was closed.
void Destroyed(HWND dialog) {
    LogState* state = StateOf(dialog);
    if (!state) return;
    // Writes out what is still buffered before the state is lost.
    CORE_LogCloseFile(*state);
    Notify(*state, TVLOGN_DESTROYED, true);
    // Copied because it is needed after the delete.
    HWND owner = state->owner;
    // Unregistered before the delete, so messages that still arrive find no state instead of a
    // freed one.
    gLogs.erase(dialog);
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    delete state;
    if (IsWindow(owner)) SetFocus(owner);
}

void Command(HWND dialog, LogState& state, int id) {
    HWND view = GetDlgItem(dialog, IDC_LOG_VIEW);
    switch (id) {
    case IDC_LOG_STARTSTOP:
        state.running = !state.running;
        SetDlgItemTextA(dialog, IDC_LOG_STARTSTOP,
                        CORE_String(state.running ? IDS_CORE_LOG_STOP : IDS_CORE_LOG_START).c_str());
        // A log whose flags are zero starts and stops without telling its owner.
        if (state.flags) Notify(state, state.running ? TVLOGN_STARTED : TVLOGN_STOPPED, false);
        break;
    case IDC_LOG_SAVE: {
        char name[sizeof state.saveName] = "";
        if (TVGetSaveFileName(dialog, name, sizeof name, state.saveName, CORE_Instance(), IDS_CORE_LOG_SAVE_TITLE,
                              IDS_CORE_LOG_EXTENSION, IDS_CORE_LOG_FILTER))
            CORE_LogSaveView(dialog, name);
        break;
    }
    case IDC_LOG_COPY:
        SendMessageA(view, WM_COPY, 0, 0);
        // Stays disabled until a mouse release in the view finds a new selection.
        Enable(dialog, IDC_LOG_COPY, false);
        break;
    case IDC_LOG_CLEAR:
        SetWindowTextA(view, "");
        // Nothing is left to act on; the next TVLogWrite enables these again, except Copy.
        for (int item : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT, IDC_LOG_COPY}) Enable(dialog, item, false);
        break;
    case IDC_LOG_PRINT:
        CORE_LogPrintToPrinter(dialog);
        break;
    case IDC_LOG_OPTIONS:
        CORE_LogRunOptions(state);
        break;
    case IDC_LOG_HELP:
        if (state.helpFile[0])
            WinHelpA(dialog, state.helpFile, state.helpContext == -1 ? HELP_CONTENTS : HELP_CONTEXT,
                     static_cast<ULONG_PTR>(state.helpContext));
        break;
    case IDC_LOG_CLOSE:
    // The Escape key arrives as IDCANCEL. A modeless dialog is ended by DestroyWindow, not
    // EndDialog.
    case IDCANCEL:
        DestroyWindow(dialog);
        break;
    default:
        break;
    }
}

// The state is handed over when the dialog initialises; until then it is
// still the creator's to free.
LogState* gUnclaimed = nullptr;

// Takes over the state in every case: it is deleted here on failure, or by the window when that is
// destroyed, so callers must not use it afterwards.
HWND Create(LogState* state) {
    if (!TVEnufResources(4, 4, 4, TRUE, nullptr, 0) || !IsWindow(state->owner) || !state->module) {
        delete state;
        return nullptr;
    }
    HWND parent = (state->flags & TVLOG_NO_OWNER) ? nullptr : state->owner;
    gUnclaimed = state;
    HWND log = CreateDialogParamA(CORE_Instance(), MAKEINTRESOURCE(kLogDialog), parent, LogDlgProc,
                                  reinterpret_cast<LPARAM>(state));
    // Still set only if the dialog never reached InitDialog; otherwise the window owns the state
    // or has already freed it.
    if (gUnclaimed == state) delete state;
    gUnclaimed = nullptr;
    return log;
}

}  // namespace

// Empties the buffer even when no file is open, so old text cannot turn up in a file opened later.
void CORE_LogFlush(LogState& state) {
    if (state.file != INVALID_HANDLE_VALUE && !state.buffer.empty()) WriteAll(state.file, state.buffer.data(), state.buffer.size());
    state.buffer.clear();
}

// Flushes while the handle is still valid, then marks it closed. With no file open it only clears
// the buffer, so it can be called again.
void CORE_LogCloseFile(LogState& state) {
    CORE_LogFlush(state);
    if (state.file != INVALID_HANDLE_VALUE) CloseHandle(state.file);
    state.file = INVALID_HANDLE_VALUE;
}

// Writes the view's present text over any file at the path, and remembers the path as the next
// suggestion. After a full write Save and Print stay disabled until TVLogWrite adds something.
BOOL CORE_LogSaveView(HWND log, LPCSTR path) {
    LogState* state = StateOf(log);
    if (!state || !path) return FALSE;
    HWND view = GetDlgItem(log, IDC_LOG_VIEW);
    constexpr int kSaveLimit = 64000;
    std::string text(kSaveLimit + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(view, text.data(), kSaveLimit + 1)));
    platform::files::CreatePrivateFile(path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    const bool all = WriteAll(file, text.data(), text.size());
    CloseHandle(file);
    std::strncpy(state->saveName, path, sizeof state->saveName - 1);
    if (all) {
        Enable(log, IDC_LOG_SAVE, false);
        Enable(log, IDC_LOG_PRINT, false);
    }
    return all ? TRUE : FALSE;
}

INT_PTR CALLBACK LogDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) return InitDialog(dialog, reinterpret_cast<LogState*>(lParam));
    LogState* state = StateOf(dialog);
    if (!state) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        Command(dialog, *state, LOWORD(wParam));
        return TRUE;
    case kSelectionCheck: {
        HWND view = GetDlgItem(dialog, IDC_LOG_VIEW);
        DWORD start = 0, end = 0;
        SendMessageA(view, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Copy needs a selection that is not empty in a view that has the focus.
        Enable(dialog, IDC_LOG_COPY, GetFocus() == view && end > start);
        return TRUE;
    }
    case WM_SIZE:
        // Minimizing also sends WM_SIZE, but with a size that is no use for layout.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) {
            const int width = LOWORD(lParam), height = HIWORD(lParam);
            HWND title = GetDlgItem(dialog, IDC_LOG_TITLE);
            HWND view = GetDlgItem(dialog, IDC_LOG_VIEW);
            RECT rc{};
            if (title) {
                GetWindowRect(title, &rc);
                SetWindowPos(title, nullptr, 0, 0, width, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
            }
            if (view) {
                GetWindowRect(view, &rc);
                // A child is placed in its parent's client coordinates, while GetWindowRect gives
                // screen ones.
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
                // The view reaches one pixel past the left, right and bottom edges, so its border
                // there is cut off: in a client area of 400 by 300 with the view at 30, it spans
                // -1 to 401 and ends at 301.
                SetWindowPos(view, nullptr, -1, rc.top, width + 2, height - rc.top + 1, SWP_NOZORDER);
            }
        }
        return FALSE;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off. The focus
        // goes to the owner first, and FALSE lets the system carry out the command.
        if ((wParam & 0xFFF0) == SC_CLOSE || (wParam & 0xFFF0) == SC_MINIMIZE) {
            if (IsWindow(state->owner)) SetFocus(state->owner);
        }
        return FALSE;
    case WM_CLOSE:
        DestroyWindow(dialog);
        return TRUE;
    case WM_DESTROY:
        Destroyed(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

// Stands in front of the view's own procedure to block WM_CUT and to watch for a finished
// selection.
LRESULT CALLBACK LogViewProc(HWND view, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(view);
    LogState* state = StateOf(dialog);
    if (msg == WM_CUT) return 0;
    // Posted, so the check runs after the view has handled the release and settled its selection.
    if (msg == WM_LBUTTONUP) PostMessageA(dialog, kSelectionCheck, 0, 0);
    if (!state || !state->viewProc) return DefWindowProcA(view, msg, wParam, lParam);
    return CallWindowProcA(state->viewProc, view, msg, wParam, lParam);
}

HWND TVLogCreate(HWND owner, HINSTANCE module, UINT titleId, UINT commandId) {
    auto* state = new LogState{};
    state->owner = owner;
    state->module = module;
    state->titleId = titleId;
    state->commandId = commandId;
    return Create(state);
}

// Copies what it needs from the start info, so the caller need not keep it once this returns.
HWND TVLogStart(HWND owner, const TVLogStartInfo* info) {
    if (!info) return nullptr;
    auto* state = new LogState{};
    state->owner = owner;
    state->module = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(info->module));
    state->titleId = info->titleId;
    state->commandId = info->commandId;
    state->fromStart = true;
    std::memcpy(state->helpFile, info->helpFile, sizeof state->helpFile - 1);
    state->helpContext = info->helpContext;
    state->optionsHelpContext = info->optionsHelpContext;
    state->keepOpen = info->keepOpen != 0;
    state->optionsEnabled = info->optionsEnabled != 0;
    // Held to the seven options there are: 9 becomes 7 and -1 becomes 0.
    state->optionCount = std::clamp(info->optionCount, 0, 7);
    std::memcpy(state->labels, info->optionLabels, sizeof state->labels);
    state->options = info->options;
    // The name comes from the caller and may fill the field without a terminator.
    state->options.fileName[sizeof state->options.fileName - 1] = '\0';
    state->flags = info->flags;
    return Create(state);
}

void TVLogDestroy(HWND log) {
    if (IsWindow(log)) DestroyWindow(log);
}

void TVLogEnd(HWND log) { TVLogDestroy(log); }

// The result is ShowWindow's: whether the window was visible before.
BOOL TVLogShowWindow(HWND log, int show) {
    const BOOL result = ShowWindow(log, show);
    if (show == SW_RESTORE || show == SW_SHOWNORMAL) SetFocus(log);
    return result;
}

// Writes both texts with a space between them, and ends the line unless one already has a line
// end: "a" and "b" give "a b\r\n". Returns 0 only for a handle that is not a log; while the log is
// stopped the text is dropped and the result is still 1.
int TVLogWrite(HWND log, LPCSTR text, LPCSTR text2) {
    LogState* state = StateOf(log);
    if (!state) return 0;
    if (!state->running) return 1;
    if (text) Append(*state, text);
    if (text2) Append(*state, std::string(" ") + text2);
    if (!EndsInLineEnd(text) && !EndsInLineEnd(text2)) Append(*state, "\r\n");
    for (int id : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT}) {
        HWND item = GetDlgItem(log, id);
        // Enables only what Clear or a save had disabled, so a run of writes does not touch the
        // buttons each time.
        if (item && !IsWindowEnabled(item)) EnableWindow(item, TRUE);
    }
    return 1;
}

void TVLogGetDT_TM(LPSTR buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = '\0';
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string half = CORE_String(now.wHour < 12 ? IDS_CORE_LOG_AM : IDS_CORE_LOG_PM);
    char text[96];
    const int n = std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d %s", now.wMonth, now.wDay, now.wYear,
                                now.wHour, now.wMinute, now.wSecond, half.c_str());
    // Copied only if it fits with its terminator, otherwise the buffer stays empty. Date, time and
    // blanks take 20 characters, so a two-letter suffix needs a size of at least 23.
    if (n >= 0 && n < size) std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
}

void TVLogWriteDT_TM(HWND log) {
    LogState* state = StateOf(log);
    if (!state) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The am/pm texts come from the window's module, falling back to ours.
    std::string half = LoadFrom(state->module, now.wHour < 12 ? IDS_CORE_LOG_AM : IDS_CORE_LOG_PM, 16);
    if (half.empty()) half = CORE_String(now.wHour < 12 ? IDS_CORE_LOG_AM : IDS_CORE_LOG_PM);
    char text[96];
    std::snprintf(text, sizeof text, "-Date: %02d-%02d-%02d Time: %02d:%02d:%02d %s ", now.wMonth, now.wDay,
                  now.wYear % 100, now.wHour, now.wMinute, now.wSecond, half.c_str());
    // The second text is a lone blank and the first ends in one, so neither has a line end and
    // TVLogWrite closes the line.
    TVLogWrite(log, text, " ");
}

// Hands out a copy, so changing it does not affect the log. After TVLOGN_OPTIONS it holds the
// values just chosen.
BOOL TVLogGetOption(HWND log, TVLogOptions* options) {
    LogState* state = StateOf(log);
    if (!state || !options) return FALSE;
    *options = state->options;
    return TRUE;
}
