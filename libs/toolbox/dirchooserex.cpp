// The extended directory chooser: the folder chooser with an editable path
// field whose typed path is checked, reported when wrong and, when the
// caller allows it, created level by level.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <platform/commdlg.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Stands in as a file name, because the open-file dialog only closes with OK on a file; OnOk
// appends it to the accepted folder and TV_GetDirectoryEx cuts it off again.
constexpr char kDummyName[] = "B_______.V__";
constexpr int kTextSize = 260;
constexpr int kPathField = 1153;
constexpr int kCreateButton = 1026;
constexpr int kFoldersLabel = 0xFFFF;
// Both private messages carry a global memory block with a path in lParam. The block belongs to
// whoever handles the message, which must release it through TakeText.
constexpr UINT WM_TVDIR_EDITPATH = 2135;
constexpr UINT WM_TVDIR_CREATEPATH = 2136;

// State in the dialog's user slot: flags in the high word, the folder-list
// mark in byte 0 and the drive-list mark in byte 1.
DWORD State(HWND d) { return static_cast<DWORD>(GetWindowLongPtrA(d, GWLP_USERDATA)); }
void SetState(HWND d, DWORD s) { SetWindowLongPtrA(d, GWLP_USERDATA, static_cast<LONG_PTR>(s)); }
// Clears the whole byte before setting its lowest bit, so the other mark and the flags stay as
// they are: state 0x00010001 with byte 1 switched on becomes 0x00010101.
void SetMark(HWND d, int byte, bool on) {
    DWORD s = State(d) & ~(0xFFu << (8 * byte));
    SetState(d, s | (on ? 1u << (8 * byte) : 0u));
}
bool Mark(HWND d, int byte) { return ((State(d) >> (8 * byte)) & 0xFF) != 0; }

// One chooser is open at a time: the watched current-folder text's own
// procedure.
WNDPROC g_folderTextProc = nullptr;

std::string String(UINT id) {
    char text[kTextSize] = "";
    LoadStringA(tvtoolbox::Module(), id, text, sizeof text);
    return text;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// accented letters can have in a plain char.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int Message(HWND d, const std::string& path, UINT textId, UINT style) {
    std::string text = Upper(path) + "\n" + String(textId);
    return MessageBoxA(d, text.c_str(), String(IDS_DIR_TITLE).c_str(), style);
}

// Posts instead of sending, so the text is handled only after the current message is finished. The
// copy is cut to 259 characters, and without memory nothing is posted.
void PostText(HWND d, UINT msg, WPARAM wParam, const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTextSize);
    if (!block) return;
    if (char* p = static_cast<char*>(GlobalLock(block))) {
        lstrcpynA(p, text.c_str(), kTextSize);
        GlobalUnlock(block);
    }
    PostMessageA(d, msg, wParam, reinterpret_cast<LPARAM>(block));
}

// Copies the posted text and frees its block, so it may be called just once for each message.
std::string TakeText(LPARAM lParam) {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    std::string text;
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
        text = p;
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return text;
}

// Replaces the field's text and selects it all for retyping. The change also raises EN_CHANGE,
// through which the hook copies the text to the hidden file name field.
void EditPath(HWND d, const std::string& text) {
    HWND field = GetDlgItem(d, kPathField);
    SetWindowTextA(field, text.c_str());
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

std::string FieldText(HWND d, int id) {
    char text[kTextSize] = "";
    GetDlgItemTextA(d, id, text, sizeof text);
    return text;
}

std::string CurrentFolder() {
    char folder[kTextSize] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

// Resolves against the process's current directory: "sub" becomes C:\work\sub while C:\work is
// current. Callers must therefore call it while the dialog's folder is the current one. On failure
// the text comes back unchanged.
std::string FullPath(const std::string& text) {
    char full[kTextSize] = "";
    if (!GetFullPathNameA(text.c_str(), sizeof full, full, nullptr)) return text;
    return full;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A wildcard, a ".." that is not a whole path step, or a character no file
// name may hold makes a path invalid.
bool IsValidPath(const std::string& text) {
    if (text.find('*') != std::string::npos) return false;
    // Only the character after the two dots is looked at: "..\x" and a closing ".." pass, while
    // "a..b" and "..." fail.
    for (size_t i = text.find(".."); i != std::string::npos; i = text.find("..", i + 1)) {
        char next = i + 2 < text.size() ? text[i + 2] : '\0';
        if (next != '\0' && !IsSeparator(next)) return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
        // A colon is accepted only as the second character, as in C:\x; "ab:c" fails.
        if (c == ':' && i != 1) return false;
    }
    return !text.empty();
}

// Only the directory attribute makes a folder (a drive root always is one).
bool IsFolder(const std::string& path) {
    // A path this short is accepted without asking the file system, so callers first check that
    // the drive's root can be entered.
    if (path.size() <= 3) return true;
    DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled
    // out before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates every missing level, keeping the case as typed; the failing part
// comes back in `failed` (empty for a path that exists as a file).
bool CreatePath(std::string path, std::string& failed) {
    failed.clear();
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // On a drive path a level that cannot be created is passed over, because creating the last
    // level fails anyway when one above it is missing. Other paths stop at the first level that
    // neither exists nor can be made.
    const bool drivePath = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    // Each separator ends one level. For C:\a\b the part "C:" is skipped, C:\a is created in the
    // loop and the full path after it.
    for (size_t i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        path[i] = '\\';
        std::string part = path.substr(0, i);
        if (part.empty() || (part.size() == 2 && part[1] == ':')) continue;
        // CreateDirectoryA also fails for a level that already exists, so failure alone does not
        // end the loop.
        if (!CreateDirectoryA(part.c_str(), nullptr) && !drivePath &&
            GetFileAttributesA(part.c_str()) == INVALID_FILE_ATTRIBUTES) {
            failed = part;
            return false;
        }
    }
    if (IsSeparator(path.back())) return true;
    if (!CreateDirectoryA(path.c_str(), nullptr)) {
        failed = path;
        return false;
    }
    return true;
}

// Sits in front of the dialog's current-folder text. Whenever the dialog writes a new folder
// there, the path field gets the same text, and the message then goes on to the original
// procedure.
LRESULT CALLBACK FolderTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETTEXT) SetDlgItemTextA(GetParent(hwnd), kPathField, reinterpret_cast<LPCSTR>(lParam));
    return CallWindowProcA(g_folderTextProc, hwnd, msg, wParam, lParam);
}

// Rebuilds the dialog once, at WM_INITDIALOG. The positions are measured first, because the later
// steps move the controls and narrow the dialog that the sums rely on.
void Initialise(HWND d, const OPENFILENAMEA* ofn) {
    RECT nameField{}, nameLabel{}, foldersLabel{}, box{}, folderText{};
    GetWindowRect(GetDlgItem(d, edt1), &nameField);
    GetWindowRect(GetDlgItem(d, stc3), &nameLabel);
    GetWindowRect(GetDlgItem(d, kFoldersLabel), &foldersLabel);
    GetWindowRect(d, &box);
    RECT help{};
    GetWindowRect(GetDlgItem(d, pshHelp), &help);
    // Hidden controls are disabled too, so that the keyboard cannot reach them. The name field
    // edt1 stays in use behind the scenes: OnOk writes into it what the dialog is to open.
    for (int id : {stc3, edt1, lst1, stc2, cmb1, pshHelp}) {
        HWND c = GetDlgItem(d, id);
        ShowWindow(c, SW_HIDE);
        EnableWindow(c, FALSE);
    }
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    // The distance everything moves left, and by which the dialog gets narrower. With the labels
    // at 20 and 180 and a frame of 3 it is 180 - 20 + 6 = 166.
    const int across = foldersLabel.left - nameLabel.left + 2 * frame;
    // Child positions count from the client area but the dialog's rectangle includes the caption,
    // so the caption and border heights are taken off.
    const int down = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER);
    for (int id : {kFoldersLabel, stc1, lst2, stc4, cmb2, IDOK, IDCANCEL}) {
        HWND c = GetDlgItem(d, id);
        if (!c) continue;
        RECT r;
        GetWindowRect(c, &r);
        int extra = id == kFoldersLabel ? 2 : 0;
        SetWindowPos(c, nullptr, r.left - box.left - across, r.top - box.top - down - extra, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(d, nullptr, 0, 0, box.right - box.left - across, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Measured only now, after the loop has moved the text, since the path field is laid over its
    // new place. Mapping two points converts the whole rectangle to client coordinates.
    HWND text = GetDlgItem(d, stc1);
    GetWindowRect(text, &folderText);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&folderText), 2);
    const int height = nameField.bottom - nameField.top + 2 * GetSystemMetrics(SM_CYEDGE);
    // Typed paths keep their case: the file system tells letters apart.
    HWND field = CreateWindowExA(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP |
                                 ES_AUTOHSCROLL, folderText.left - 1, folderText.bottom - height,
                                 folderText.right - folderText.left + 2, height, d,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPathField)),
                                 GetModuleHandleA(nullptr), nullptr);
    SendMessageA(field, WM_SETFONT, SendMessageA(text, WM_GETFONT, 0, 0), FALSE);
    // Tab order follows the window order, so the top place makes the path field the first stop.
    SetWindowPos(field, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The text is only hidden, not removed: the dialog keeps writing its folder there, which is
    // what FolderTextProc listens for.
    ShowWindow(text, SW_HIDE);
    g_folderTextProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FolderTextProc)));
    // The watcher sees only later changes, so the starting folder is filled in by hand.
    SetWindowTextA(field, CurrentFolder().c_str());
    // Stores the caller's flags in the high word and starts with both marks clear.
    SetState(d, static_cast<DWORD>(ofn->lCustData & 0xFFFF) << 16);
    if (ofn->lCustData & TVDIR_ALLOWCREATE) {
        // Takes the place of the hidden help button, shifted like the other controls.
        HWND button = CreateWindowExA(0, "BUTTON", String(IDS_DIR_CREATE).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                      help.left - box.left - across, help.top - box.top - down,
                                      help.right - help.left, help.bottom - help.top, d,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCreateButton)),
                                      GetModuleHandleA(nullptr), nullptr);
        SendMessageA(button, WM_SETFONT, SendMessageA(text, WM_GETFONT, 0, 0), FALSE);
        // OK and Cancel after the button in tab order.
        for (int id : {IDOK, IDCANCEL})
            SetWindowPos(GetDlgItem(d, id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ShowWindow(d, SW_RESTORE);
}

// OK: returns nonzero when the hook dealt with it and the dialog must not.
UINT_PTR OnOk(HWND d) {
    HWND field = GetDlgItem(d, kPathField);
    if (!field) return 0;
    HWND focus = GetFocus();
    // The first OK on the folder list is left to the dialog, which opens the highlighted folder.
    // The mark lets the next OK go on to accept the path, until a new selection clears it.
    if (focus == GetDlgItem(d, lst2) && !Mark(d, 0)) {
        SetMark(d, 0, true);
        return 0;
    }
    HWND drives = GetDlgItem(d, cmb2);
    // The drive list works the same way with its own mark; IsChild covers focus on a window inside
    // the combo box.
    if ((focus == drives || IsChild(drives, focus)) && !Mark(d, 1)) {
        SetMark(d, 1, true);
        return 0;
    }
    const std::string text = FieldText(d, kPathField);
    if (text.empty()) {
        SetFocus(field);
        return 1;
    }
    // The checks below try out folders by changing the process's current directory, so the old one
    // is kept and put back after each try. The full path must be worked out before the first try,
    // or a relative text would resolve against the wrong folder.
    const std::string before = CurrentFolder();
    const std::string full = FullPath(text);
    const bool allowCreate = (State(d) >> 16) & TVDIR_ALLOWCREATE;
    // A text is reported as invalid only when it can neither be entered nor passes the character
    // check; a folder that opens needs no further check.
    if (!SetCurrentDirectoryA(text.c_str()) && !IsValidPath(text)) {
        Message(d, text, IDS_DIR_INVALID, MB_OK | MB_ICONEXCLAMATION);
        PostText(d, WM_TVDIR_EDITPATH, 0, text);
        return 1;
    }
    SetCurrentDirectoryA(before.c_str());
    // Tests the drive by entering its root: for D:\a\b that is D:\.
    if (full.size() < 3 || !SetCurrentDirectoryA(full.substr(0, 3).c_str())) {
        SetCurrentDirectoryA(before.c_str());
        Message(d, text, IDS_DIR_NO_DRIVE, MB_OK | MB_ICONEXCLAMATION);
        PostText(d, WM_TVDIR_EDITPATH, 0, text);
        return 1;
    }
    SetCurrentDirectoryA(before.c_str());
    if (!IsFolder(full)) {
        if (!allowCreate) {
            Message(d, text, IDS_DIR_NO_PATH, MB_OK | MB_ICONEXCLAMATION);
            PostText(d, WM_TVDIR_EDITPATH, 0, text);
        } else if (Message(d, full, IDS_DIR_ASK_CREATE, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The wParam tells the handler where OK came from: from the path field the dialog
            // should next move into the new folder, from elsewhere it should accept it.
            PostText(d, WM_TVDIR_CREATEPATH, focus == field ? kPathField : IDOK, full);
        } else {
            PostText(d, WM_TVDIR_EDITPATH, 0, text);
        }
        return 1;
    }
    // Enter on a newly typed folder only opens it. Once that folder is the current one the
    // comparison finds no difference, and the next OK accepts it.
    if (focus == field && lstrcmpiA(full.c_str(), before.c_str()) != 0) {
        // Let the dialog move into the typed folder and stay open.
        SetDlgItemTextA(d, edt1, full.c_str());
        return 0;
    }
    // Accept: the dialog takes the folder with the dummy name behind it.
    SetCurrentDirectoryA(full.c_str());
    std::string accepted = full;
    if (!IsSeparator(accepted.back())) accepted += '\\';
    SetDlgItemTextA(d, edt1, (accepted + kDummyName).c_str());
    return 0;
}

void SelectPath(HWND d) {
    HWND field = GetDlgItem(d, kPathField);
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
}

// Makes the same checks as OnOk for the create button but does not close the dialog: a usable new
// path goes to WM_TVDIR_CREATEPATH, and problems are reported with the field selected.
void OnCreate(HWND d) {
    const std::string text = FieldText(d, kPathField);
    const std::string before = CurrentFolder();
    if (text.empty()) {
        SetFocus(GetDlgItem(d, kPathField));
    } else if (!SetCurrentDirectoryA(text.c_str()) && !IsValidPath(text)) {
        Message(d, text, IDS_DIR_INVALID, MB_OK | MB_ICONEXCLAMATION);
        SelectPath(d);
    } else {
        // The try may have changed the folder, so it is put back before a relative text is
        // resolved.
        SetCurrentDirectoryA(before.c_str());
        const std::string full = FullPath(text);
        const bool driveExists = full.size() >= 3 && SetCurrentDirectoryA(full.substr(0, 3).c_str());
        SetCurrentDirectoryA(before.c_str());
        if (!driveExists) {
            Message(d, text, IDS_DIR_NO_DRIVE, MB_OK | MB_ICONEXCLAMATION);
            SelectPath(d);
        } else if (IsFolder(full)) {
            Message(d, full, IDS_DIR_EXISTS, MB_OK | MB_ICONINFORMATION);
            SelectPath(d);
        } else {
            PostText(d, WM_TVDIR_CREATEPATH, kCreateButton, full);
            SetFocus(GetDlgItem(d, lst2));
        }
    }
    // Clicking the button makes it the default one, so the default goes back to OK and the button
    // is redrawn as a plain one.
    SendMessageA(d, DM_SETDEFID, IDOK, 0);
    SendDlgItemMessageA(d, kCreateButton, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

// A nonzero result keeps the message from the dialog's own handling; zero lets the dialog go on
// with it.
UINT_PTR CALLBACK TVDir_ExHookProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        Initialise(d, reinterpret_cast<const OPENFILENAMEA*>(lParam));
        return 1;
    case WM_DESTROY:
        // The parent gets WM_DESTROY before its children, so the text control still exists and can
        // have its own procedure back.
        if (HWND text = GetDlgItem(d, stc1))
            if (g_folderTextProc)
                SetWindowLongPtrA(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_folderTextProc));
        g_folderTextProc = nullptr;
        return 0;
    case WM_TVDIR_EDITPATH:
        EditPath(d, TakeText(lParam));
        return 1;
    case WM_TVDIR_CREATEPATH: {
        std::string path = TakeText(lParam);
        std::string failed;
        if (!CreatePath(path, failed)) {
            if (!failed.empty()) {
                Message(d, failed, IDS_DIR_CANNOT_CREATE, MB_OK | MB_ICONEXCLAMATION);
                EditPath(d, failed);
            }
            return 1;
        }
        if (wParam == kCreateButton) {
            // Show the new entry when it lies in the open folder.
            const std::string open = CurrentFolder();
            // Compares without regard to case whether the new path starts with the open folder.
            // The posted double click then makes the dialog open the highlighted folder as if the
            // user had done it, which renews the list.
            if (Upper(path).rfind(Upper(open), 0) == 0)
                PostMessageA(d, WM_COMMAND, MAKEWPARAM(lst2, LBN_DBLCLK), reinterpret_cast<LPARAM>(GetDlgItem(d, lst2)));
            else
                SetDlgItemTextA(d, kPathField, open.c_str());
            return 1;
        }
        // With the new folder already current, the OK posted below finds nothing left to open and
        // accepts it.
        if (wParam == IDOK) SetCurrentDirectoryA(path.c_str());
        SetDlgItemTextA(d, kPathField, path.c_str());
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case lst2:
            // A double click opens the folder at once, so the next OK may accept; a new selection
            // has yet to be opened.
            if (HIWORD(wParam) == LBN_DBLCLK) SetMark(d, 0, true);
            if (HIWORD(wParam) == LBN_SELCHANGE) SetMark(d, 0, false);
            return 0;
        case cmb2:
            if (HIWORD(wParam) == CBN_CLOSEUP) SetMark(d, 1, true);
            if (HIWORD(wParam) == CBN_KILLFOCUS) SetMark(d, 1, false);
            return 0;
        case kPathField:
            // Keeps the dialog's hidden name field equal to the path field, whether the user or
            // the code changed it.
            if (HIWORD(wParam) == EN_CHANGE) SetDlgItemTextA(d, edt1, FieldText(d, kPathField).c_str());
            return 0;
        case IDOK:
            return OnOk(d);
        case kCreateButton:
            OnCreate(d);
            return 1;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

}  // namespace

// Returns 0 and leaves the buffer alone when it is null or the dialog is cancelled or fails.
// Otherwise all of its size bytes are cleared, so size must not exceed the real buffer.
int WINAPI TV_GetDirectoryEx(HWND owner, LPCSTR initial, LPSTR buffer, int size, DWORD flags) {
    if (!buffer) return 0;
    char file[kTextSize] = "";
    std::strcpy(file, kDummyName);
    // The dialog structure only points at this text, so the string must live until the dialog has
    // closed.
    std::string title = String(IDS_DIR_TITLE);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = tvtoolbox::Module();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initial;
    ofn.lpstrTitle = title.c_str();
    // OFN_SHOWHELP provides the help button whose place the create button takes. Without
    // OFN_EXPLORER a hooked dialog keeps the old style, whose control ids the hook relies on.
    ofn.Flags = OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_ENABLEHOOK | ((flags & TVDIR_NOCHANGEDIR) ? OFN_NOCHANGEDIR : 0);
    ofn.lCustData = static_cast<LPARAM>(flags & 0xFFFF);
    ofn.lpfnHook = TVDir_ExHookProc;
    BOOL result = GetOpenFileNameA(&ofn);
    if (!result) return 0;
    // For D:\x\B_______.V__ the name starts at 5, so the cut at 4 leaves D:\x; for D:\B_______.V__
    // it stays at 3 and leaves D:\.
    size_t cut = ofn.nFileOffset;
    if (cut > 3) --cut;  // the separator goes unless it belongs to a drive root
    if (cut < std::strlen(file)) file[cut] = '\0';
    if (size > 0) {
        std::memset(buffer, 0, static_cast<size_t>(size));
        lstrcpynA(buffer, file, size);
    }
    return result;
}
