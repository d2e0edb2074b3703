// The log options dialog: where the log goes and the caller's own switches.
#include "commondlg.h"
#include "logwindow.h"

#include <string>

namespace {

// Runs a modal dialog that edits the settings held in a log window's LogState. The state pointer
// comes in with WM_INITDIALOG and is kept in DWLP_USER, where the later messages find it again.
// Init fills the controls from the state and shrinks the dialog to the options the caller has. The
// edits stay in the controls until OK, when Apply checks the file name, switches the open file if
// it must, copies the choices into the state and posts TVLOGN_OPTIONS to the owner.
constexpr int kOptionsDialog = 4;
constexpr int kOptionSlots = 7;

// Null until Init has stored the pointer, as a dialog gets some messages before WM_INITDIALOG;
// LogOptionProc tests for this.
LogState* StateOf(HWND dialog) { return reinterpret_cast<LogState*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The item's rectangle in the dialog's client coordinates, or all zeros if the dialog has no such
// item.
RECT ItemRect(HWND dialog, int id) {
    RECT rc{};
    if (HWND item = GetDlgItem(dialog, id)) {
        GetWindowRect(item, &rc);
        // Mapping two points converts both corners of the RECT at once.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
    }
    return rc;
}

void Hide(HWND dialog, int id) {
    if (HWND item = GetDlgItem(dialog, id)) {
        // A hidden control can still react to its mnemonic key, so it is disabled as well.
        ShowWindow(item, SW_HIDE);
        EnableWindow(item, FALSE);
    }
}

// Browse and the name field are usable only while the file box is checked. It reads the box
// itself, so the box must be set before this is called.
void FollowFileCheck(HWND dialog) {
    const bool on = IsDlgButtonChecked(dialog, IDC_LOGOPT_FILE) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, IDC_LOGOPT_BROWSE), on);
    EnableWindow(GetDlgItem(dialog, IDC_LOGOPT_NAME), on);
}

// Shows as many option boxes as the caller has, and fits the group, the Help
// button and the dialog to them.
void LayOut(HWND dialog, const LogState& state) {
    for (int i = 0; i < kOptionSlots; ++i) {
        // The boxes have consecutive ids. With optionCount 3 the first three are filled and the
        // other four hidden.
        const int id = IDC_LOGOPT_FIRST + i;
        if (i < state.optionCount) {
            // Without a module the label stays empty, but the box is still shown and checked.
            char label[80] = "";
            if (state.module) LoadStringA(state.module, state.labels[i], label, sizeof label);
            SetDlgItemTextA(dialog, id, label);
            CheckDlgButton(dialog, id, state.options.options[i] ? BST_CHECKED : BST_UNCHECKED);
        } else {
            Hide(dialog, id);
        }
    }
    const RECT settings = ItemRect(dialog, IDC_LOGOPT_SETTINGS);
    RECT group = ItemRect(dialog, IDC_LOGOPT_GROUP);
    int lastBottom = settings.bottom;
    if (state.optionCount == 0) {
        Hide(dialog, IDC_LOGOPT_GROUP);
    } else {
        const RECT last = ItemRect(dialog, IDC_LOGOPT_FIRST + state.optionCount - 1);
        // The group ends half a box height plus 2 below the last box in use: a box from 100 to 110
        // gives 110 + 5 + 2 = 117.
        group.bottom = last.bottom + (last.bottom - last.top) / 2 + 2;
        SetWindowPos(GetDlgItem(dialog, IDC_LOGOPT_GROUP), nullptr, 0, 0, group.right - group.left,
                     group.bottom - group.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        lastBottom = group.bottom;
    }
    // The gap above the settings group serves again as the gap above the Help button and at the
    // foot of the dialog.
    const int margin = settings.top;
    // Help needs both a context and a file; without either, the button takes no room in the
    // height.
    if (state.optionsHelpContext == 0 || !state.helpFile[0]) {
        Hide(dialog, IDC_LOG_HELP);
    } else {
        const RECT help = ItemRect(dialog, IDC_LOG_HELP);
        SetWindowPos(GetDlgItem(dialog, IDC_LOG_HELP), nullptr, settings.left, lastBottom + margin, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        lastBottom += margin + (help.bottom - help.top);
    }
    RECT window, client;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // Caption and borders together: the client rectangle starts at 0, so its bottom is its height.
    // SetWindowPos takes the outer height, so this is added back.
    const int frame = (window.bottom - window.top) - client.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, lastBottom + margin + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL Init(HWND dialog, LogState* state) {
    // Stored before anything else, so that messages raised by the calls below find the state.
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    LayOut(dialog, *state);
    char own[80] = "";
    GetWindowTextA(dialog, own, sizeof own);
    char logCaption[161] = "";
    GetWindowTextA(state->window, logCaption, sizeof logCaption);
    // When the options come before the log is first shown, the log's caption stands alone;
    // otherwise the dialog's own caption is added after it.
    SetWindowTextA(dialog, state->optionsFirst ? logCaption : (std::string(logCaption) + own).c_str());
    CheckDlgButton(dialog, IDC_LOGOPT_WINDOW, state->options.logToWindow ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_LOGOPT_FILE, state->options.logToFile ? BST_CHECKED : BST_UNCHECKED);
    // One less than the field, leaving room for the terminator.
    SendDlgItemMessageA(dialog, IDC_LOGOPT_NAME, EM_LIMITTEXT, sizeof state->options.fileName - 1, 0);
    SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, state->options.fileName);
    FollowFileCheck(dialog);
    TVCenterWindow(dialog, state->window);
    return TRUE;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Tells whether the part before the last separator is an existing directory; a bare name counts as
// being in the current folder.
bool FolderExists(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return true;  // the current folder
    // A drive root keeps its backslash, since "C:" alone means the current folder of that drive:
    // "C:\a.log" gives "C:\", while "C:\logs\a.log" gives "C:\logs".
    const std::string folder = path.substr(0, cut == 2 && path[1] == ':' ? 3 : cut);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Box(HWND dialog, UINT text) {
    char caption[200] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    MessageBoxA(dialog, CORE_String(text).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// Selects the whole name and moves the focus there, so that typing replaces the refused name.
void SelectName(HWND dialog) {
    HWND name = GetDlgItem(dialog, IDC_LOGOPT_NAME);
    SendMessageA(name, EM_SETSEL, 0, -1);
    SetFocus(name);
}

// Checks the chosen name; false keeps the dialog open.
bool Validate(HWND dialog, const LogState& state, std::string& name) {
    char text[sizeof state.options.fileName] = "";
    TVGetStripWindowText(GetDlgItem(dialog, IDC_LOGOPT_NAME), text, sizeof text);
    name = text;
    if (name.empty()) {
        Box(dialog, IDS_CORE_LOG_EMPTY);
        SelectName(dialog);
        return false;
    }
    if (Exists(name)) {
        // Only a notice: an existing file is accepted, and the name already in use, compared
        // without regard to case, brings no message.
        if (lstrcmpiA(name.c_str(), state.options.fileName) != 0) Box(dialog, IDS_CORE_LOG_EXISTS);
        return true;
    }
    if (!FolderExists(name)) {
        Box(dialog, IDS_CORE_LOG_BAD_PATH);
        SelectName(dialog);
        return false;
    }
    return true;
}

// Stores the dialog's choices and closes it. The early returns leave the dialog open with the name
// selected for another try.
void Apply(HWND dialog, LogState& state) {
    const bool toFile = IsDlgButtonChecked(dialog, IDC_LOGOPT_FILE) == BST_CHECKED;
    std::string name;
    if (toFile && !Validate(dialog, state, name)) return;
    state.options.logToWindow = IsDlgButtonChecked(dialog, IDC_LOGOPT_WINDOW) == BST_CHECKED;
    if (toFile) {
        // The old file is flushed and closed before the new one is opened, so buffered lines go to
        // the file they were written for.
        if (lstrcmpiA(name.c_str(), state.options.fileName) != 0 && state.file != INVALID_HANDLE_VALUE)
            CORE_LogCloseFile(state);
        // Reached with no file open either after a change of name or when file logging is being
        // turned on. Without keepOpen nothing is opened here, as each write opens the file itself.
        if (state.keepOpen && state.file == INVALID_HANDLE_VALUE) {
            state.file = CORE_LogOpenFile(state, name.c_str());
            if (state.file == INVALID_HANDLE_VALUE) {
                SelectName(dialog);
                return;
            }
        }
        // Stored only after the open has succeeded.
        lstrcpynA(state.options.fileName, name.c_str(), sizeof state.options.fileName);
    } else {
        CORE_LogCloseFile(state);
    }
    state.options.logToFile = toFile;
    for (int i = 0; i < state.optionCount; ++i)
        state.options.options[i] = IsDlgButtonChecked(dialog, IDC_LOGOPT_FIRST + i) == BST_CHECKED;
    // Posted once the options are stored, so the owner reads the new values, and does so outside
    // this call.
    PostMessageA(state.owner, WM_COMMAND, MAKEWPARAM(state.commandId, TVLOGN_OPTIONS),
                 reinterpret_cast<LPARAM>(state.window));
    EndDialog(dialog, IDOK);
}

// The log is appended to an existing file, so choosing one asks nothing.
// The name keeps its case: on a case-sensitive file system a lower-cased
// name is another file.
void ChooseFile(HWND dialog) {
    char current[sizeof(TVLogOptions::fileName)] = "";
    GetDlgItemTextA(dialog, IDC_LOGOPT_NAME, current, sizeof current);
    char chosen[sizeof current] = "";
    if (CORE_GetFileName(CoreFileDialog::Append, dialog, chosen, sizeof chosen, current, CORE_Instance(),
                         IDS_CORE_LOG_FILE_TITLE, IDS_CORE_LOG_EXTENSION, IDS_CORE_LOG_FILTER))
        SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, chosen);
}

}  // namespace

// Blocks until the dialog ends, and returns IDOK or IDCANCEL from EndDialog; InitDialog relies on
// IDOK to go on with the log.
INT_PTR CORE_LogRunOptions(LogState& state) {
    return DialogBoxParamA(CORE_Instance(), MAKEINTRESOURCE(kOptionsDialog), state.window, LogOptionProc,
                           reinterpret_cast<LPARAM>(&state));
}

INT_PTR CALLBACK LogOptionProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) return Init(dialog, reinterpret_cast<LogState*>(lParam));
    LogState* state = StateOf(dialog);
    if (!state || msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_LOGOPT_FILE:
        FollowFileCheck(dialog);
        return TRUE;
    case IDC_LOGOPT_BROWSE:
        ChooseFile(dialog);
        return TRUE;
    case IDOK:
        Apply(dialog, *state);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_LOG_HELP:
        if (state->helpFile[0])
            WinHelpA(dialog, state->helpFile, state->optionsHelpContext == -1 ? HELP_CONTENTS : HELP_CONTEXT,
                     static_cast<ULONG_PTR>(state->optionsHelpContext));
        return TRUE;
    default:
        return FALSE;
    }
}
