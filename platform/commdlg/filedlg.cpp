// GetOpenFileName and GetSaveFileName in the classic layout: the file
// column (name field, file list, type list) and the folder column (current
// folder, folder list, drive list), over the file system as the path
// mapping shows it. Hooks and custom templates find every control by its
// standard id.
#include <platform/commdlg.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/strings.h>

#include "template.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace platform::commdlg {

// Runs the modal open and save dialogs and writes the chosen path back into the caller's
// OPENFILENAMEA. Run checks the structure, picks the template and starts the dialog with a
// FileDialog on its own stack, which FileProc attaches to the window as a property and passes to
// the helpers. Folder changes go through ChangeDir, which refills the lists. The OK button goes
// through Ok, which checks the name, has Fill write the result and then lets the hook refuse it.
// In the Explorer layout the hook sits on a child dialog that also gets CDN_* notifications.
void SetExtendedError(DWORD code);

namespace {

// ---- the standard template -------------------------------------------------

// The classic open/save layout with the standard ids.
TemplateWriter StandardTemplate(const char* title) {
    // Labels come ahead of the control they name, because the dialog manager passes a label's
    // mnemonic on to the next control that can take the focus. The order of the items is also the
    // tab order.
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, 280, 134, title);
    t.Item(kStatic, stc3, WS_VISIBLE | SS_LEFT, 6, 6, 76, 9, "File &name:");
    t.Item(kEdit, edt1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12, "");
    t.Item(kListBox, lst1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS,
           6, 32, 90, 68, "");
    t.Item(kStatic, IDC_STATIC, WS_VISIBLE | SS_LEFT, 110, 6, 96, 9, "&Folders:");
    // SS_NOPREFIX keeps an ampersand in a folder name visible instead of turning it into an
    // underline.
    t.Item(kStatic, stc1, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 110, 18, 96, 9, "");
    // Not sorted, unlike the file list: the steps of the path must stay on top in path order,
    // because OpenFolderItem tells steps from subfolders by index.
    t.Item(kListBox, lst2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 110, 32,
           92, 68, "");
    t.Item(kStatic, stc2, WS_VISIBLE | SS_LEFT, 6, 104, 90, 9, "List files of &type:");
    t.Item(kComboBox, cmb1, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 6, 114, 90, 96, "");
    t.Item(kStatic, stc4, WS_VISIBLE | SS_LEFT, 110, 104, 92, 9, "Dri&ves:");
    t.Item(kComboBox, cmb2, WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 110, 114,
           92, 68, "");
    t.Item(kButton, IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 212, 6, 60, 14, "OK");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 212, 24, 60, 14, "Cancel");
    t.Item(kButton, pshHelp, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 212, 46, 60, 14, "&Help");
    t.Item(kButton, chx1, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 212, 68, 60, 12, "&Read only");
    return t;
}

// ---- names and folders -----------------------------------------------------

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Matches a whole name against one pattern without regard to case. A star is tried against each
// remaining position by recursion: for "*.txt" and "a.txt" the rest ".txt" fails at "a" and
// matches one character later.
bool Match(const char* p, const char* s) {
    for (; *p; ++p, ++s) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            // A star at the end takes whatever is left, including nothing.
            if (!p[1]) return true;
            for (; *s; ++s)
                if (Match(p + 1, s)) return true;
            return Match(p + 1, s);
        }
        if (!*s) return false;
        // A question mark stands for exactly one character; the test above has already turned down
        // a name that ended too early.
        if (*p != '?' && Lower(*p) != Lower(*s)) return false;
    }
    return *s == 0;
}

// Tries each pattern of a semicolon list, so "*.c; *.h" is tested as "*.c" and "*.h". Leading
// blanks are dropped and empty pieces match nothing.
bool MatchAny(const std::string& patterns, const std::string& name) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        while (!p.empty() && p.front() == ' ') p.erase(p.begin());
        // Taken literally, "*.*" would demand a dot and leave out names such as "makefile".
        if (p == "*.*") p = "*";
        if (!p.empty() && Match(p.c_str(), name.c_str())) return true;
        start = end + 1;
    }
    return false;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool IsDirectory(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // The error value has every bit set, the directory bit too, so it must be ruled out before the
    // bit is tested.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The extension of the path's last step (after its last dot), or null.
const char* Extension(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    // The dot must lie inside the last step and not start it: "c:\a.b\file" and ".profile" have no
    // extension. A name ending in a dot gives an empty string, not null. The pointer goes into the
    // caller's string and is good only while that string is unchanged.
    return dot != std::string::npos && dot > nameAt ? path.c_str() + dot + 1 : nullptr;
}

// A name with a drive replaces the folder entirely, and a rooted name keeps just the folder's
// drive: "c:\work" with "\tmp" gives "c:\tmp". Otherwise the two are joined with exactly one
// backslash added when the folder lacks it, so the root "c:\" works too.
std::string Join(const std::string& dir, const std::string& name) {
    if (name.size() >= 2 && name[1] == ':') return name;
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return dir.substr(0, 2) + name;
    if (!dir.empty() && dir.back() == '\\') return dir + name;
    return dir + "\\" + name;
}

std::string Full(const std::string& path) {
    char buf[MAX_PATH * 2] = "";
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
    // When the buffer is too small the call returns the size it needs, which is not below sizeof
    // buf. That case and a plain failure both give the path back unchanged.
    return n && n < sizeof buf ? std::string(buf) : path;
}

std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return path;
    // The root keeps its backslash: the parent of "c:\a.txt" is "c:\", since a bare "c:" would
    // mean the current folder of that drive.
    if (slash <= 2) return path.substr(0, 3);
    return path.substr(0, slash);
}

// The folder path split into its steps: "c:\", "work", "sub".
std::vector<std::string> Steps(const std::string& dir) {
    std::vector<std::string> out;
    if (dir.size() < 2) return out;
    out.push_back(dir.substr(0, 3));
    // Starts behind the root. In "c:\work\sub" the next backslash is at 7, which gives "work"; the
    // search goes on at 8 and runs to the end for "sub". Doubled backslashes yield no empty step.
    size_t start = 3;
    while (start < dir.size()) {
        size_t end = dir.find('\\', start);
        if (end == std::string::npos) end = dir.size();
        if (end > start) out.push_back(dir.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Returns bare names, either the subfolders or the files of the folder, sorted without regard to
// case. A folder that can't be read gives an empty list, the same as an empty folder.
std::vector<std::string> List(const std::string& dir, bool folders) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd{};
    HANDLE h = FindFirstFileA(Join(dir, "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        std::string n = fd.cFileName;
        // The way up is offered by the path steps in the folder list, so the dot entries are not
        // needed.
        if (n == "." || n == "..") continue;
        bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isDir == folders) out.push_back(n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return out;
}

// ---- the dialog ------------------------------------------------------------

struct FileDialog {
    // Owned by the caller and updated while the dialog is still open: SetFilter writes the filter
    // index and Fill writes the result fields.
    OPENFILENAMEA* ofn = nullptr;
    bool save = false;
    // Full path of the folder shown, set by ChangeDir. It has no trailing backslash unless it is a
    // root such as "c:\".
    std::string dir;
    std::vector<std::pair<std::string, std::string>> filters;
    std::string pattern = "*";
    int steps = 0;  // entries of the folder list that are steps of the path
    // Set once Fill has run and cleared again when the hook refuses the name. Run fills the
    // structure itself if this is still false after a successful close.
    bool filled = false;
    bool explorer = false;
    HWND child = nullptr;  // the hook's dialog in the Explorer layout
    const DLGTEMPLATE* childTemplate = nullptr;
    HINSTANCE childInstance = nullptr;
    std::string defExt;
    std::string lastName;  // the name field as the dialog closed
    // The caller's buffer was too small; Run then returns FALSE whatever value the dialog ended
    // with.
    bool failed = false;
    UINT fileOk = 0, selChange = 0, shareVi = 0, help = 0;
    // Null before WM_INITDIALOG and again from WM_DESTROY on, so a Fill made after the dialog has
    // closed does not ask a destroyed window for its check box.
    HWND hwnd = nullptr;
};

constexpr char kStateProp[] = "tv.filedlg";

// Null until WM_INITDIALOG has set the property and again after WM_NCDESTROY; FileProc leaves
// messages outside that span to the default handling.
FileDialog* StateOf(HWND d) { return reinterpret_cast<FileDialog*>(GetPropA(d, kStateProp)); }

UINT_PTR CallHook(FileDialog* s, HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    // In the Explorer layout the hook belongs to the child dialog.
    if (s->explorer || !(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook) return 0;
    return s->ofn->lpfnHook(d, msg, wParam, lParam);
}

// CDN_* to the child dialog; its answer (DWLP_MSGRESULT) comes back.
LRESULT SendCdn(FileDialog* s, UINT code, LPSTR file = nullptr) {
    // Zero also means "not refused", so callers need not check the layout first. The child does
    // not exist yet while Init runs, so the notification from the first ChangeDir goes nowhere.
    if (!s->explorer || !s->child || !IsWindow(s->child)) return 0;
    OFNOTIFYA nm{};
    nm.hdr.hwndFrom = s->hwnd;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lpOFN = s->ofn;
    nm.pszFile = file;
    return SendMessageA(s->child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Hands the state to ChildProc during creation, before the child has its property. Being per
// thread, it keeps dialogs opened on different threads apart.
thread_local FileDialog* creatingChild = nullptr;

INT_PTR CALLBACK ChildProc(HWND c, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive ahead of WM_INITDIALOG find no property, so they end with FALSE and the
    // hook does not see them.
    FileDialog* s = msg == WM_INITDIALOG ? creatingChild : reinterpret_cast<FileDialog*>(GetPropA(c, "tv.filedlg.child"));
    if (msg == WM_INITDIALOG && s) {
        SetPropA(c, "tv.filedlg.child", s);
        // Set before the hook gets WM_INITDIALOG, since CreateDialogIndirectParamA has not yet
        // returned the handle at that point.
        s->child = c;
        lParam = reinterpret_cast<LPARAM>(s->ofn);
    }
    // The state was read above, so the hook still receives this last message after the property is
    // gone.
    if (msg == WM_NCDESTROY) RemovePropA(c, "tv.filedlg.child");
    if (!s || !(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook) return msg == WM_INITDIALOG;
    return static_cast<INT_PTR>(s->ofn->lpfnHook(c, msg, wParam, lParam));
}

// The child dialog goes below the standard controls; the dialog grows by its size.
void CreateChild(HWND d, FileDialog* s) {
    // A dialog template without items: style, extended style, item count, position and size, then
    // empty menu, class and title. It gives a hook without a template of its own a child window to
    // work on.
    static const WORD kEmpty[] = {
        LOWORD(WS_CHILD | DS_CONTROL), HIWORD(WS_CHILD | DS_CONTROL), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const DLGTEMPLATE* t = s->childTemplate ? s->childTemplate : reinterpret_cast<const DLGTEMPLATE*>(kEmpty);
    creatingChild = s;
    HWND c = CreateDialogIndirectParamA(s->childInstance, t, d, ChildProc, reinterpret_cast<LPARAM>(s->ofn));
    creatingChild = nullptr;
    if (!c) return;
    s->child = c;
    LONG style = GetWindowLongA(c, GWL_STYLE);
    // The caller's template may describe a popup with a caption. Those styles have to go for the
    // window to sit inside the dialog as a child; DS_CONTROL lets the Tab key move between its
    // controls and the standard ones.
    style &= ~static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    SetWindowLongA(c, GWL_STYLE, style | WS_CHILD | DS_CONTROL);
    RECT client, cr, wr;
    GetClientRect(d, &client);
    GetWindowRect(c, &cr);
    GetWindowRect(d, &wr);
    int cw = cr.right - cr.left, ch = cr.bottom - cr.top;
    // The old client height is the child's top edge, so this uses the measurements taken before
    // the dialog grows.
    SetWindowPos(c, HWND_BOTTOM, 0, client.bottom, std::max<int>(cw, client.right), ch, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The difference between window and client width is the frame. With a client width of 420, a
    // window width of 426 and a child 500 wide, the dialog becomes 506 wide. It does not shrink
    // for a narrow child.
    SetWindowPos(d, nullptr, 0, 0, std::max<int>(wr.right - wr.left, cw + (wr.right - wr.left - client.right)),
                 wr.bottom - wr.top + ch, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Cuts the text to the buffer but returns the full size with the closing null, so a caller can
// pass size 0 to ask how much room it needs.
LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
    if (buffer && size > 0) lstrcpynA(reinterpret_cast<LPSTR>(buffer), text.c_str(), static_cast<int>(size));
    return static_cast<LRESULT>(text.size() + 1);
}

void FillFiles(HWND d, FileDialog* s) {
    HWND l = GetDlgItem(d, lst1);
    // A custom template may leave the list out; the other fill functions make the same allowance
    // for their controls.
    if (!l) return;
    SendMessageA(l, LB_RESETCONTENT, 0, 0);
    for (const auto& n : List(s->dir, false))
        if (MatchAny(s->pattern, n)) {
            std::string shown = n;
            std::transform(shown.begin(), shown.end(), shown.begin(), Lower);
            SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        }
}

void FillFolders(HWND d, FileDialog* s) {
    HWND l = GetDlgItem(d, lst2);
    SetDlgItemTextA(d, stc1, [&] {
        std::string t = s->dir;
        std::transform(t.begin(), t.end(), t.begin(), Lower);
        return t;
    }().c_str());
    // The folder text above is set even when there is no folder list.
    if (!l) return;
    SendMessageA(l, LB_RESETCONTENT, 0, 0);
    auto steps = Steps(s->dir);
    // Stored for OpenFolderItem: entries below this index are steps of the path, the ones from it
    // on are subfolders.
    s->steps = static_cast<int>(steps.size());
    for (auto& st : steps) {
        std::transform(st.begin(), st.end(), st.begin(), Lower);
        SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(st.c_str()));
    }
    for (auto n : List(s->dir, true)) {
        std::transform(n.begin(), n.end(), n.begin(), Lower);
        SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    }
    // Selects the current folder, which is the last step: "c:\work\sub" has three steps, so index
    // 2. The lower bound covers a path without steps.
    SendMessageA(l, LB_SETCURSEL, static_cast<WPARAM>(std::max(s->steps - 1, 0)), 0);
}

void FillDrives(HWND d, FileDialog* s) {
    HWND c = GetDlgItem(d, cmb2);
    if (!c) return;
    SendMessageA(c, CB_RESETCONTENT, 0, 0);
    // Room for 26 drives of four bytes each, such as "c:\" with its null, and the null that ends
    // the list.
    char buf[26 * 4 + 1] = "";
    GetLogicalDriveStringsA(sizeof buf, buf);
    int current = -1;
    for (const char* p = buf; *p; p += std::strlen(p) + 1) {
        // Takes "c:" without the backslash; the code that reads a chosen drive back adds it again.
        std::string drive(p, 2);
        std::transform(drive.begin(), drive.end(), drive.begin(), Lower);
        int at = static_cast<int>(SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive.c_str())));
        if (!s->dir.empty() && Lower(s->dir[0]) == drive[0]) current = at;
    }
    if (current >= 0) SendMessageA(c, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
}

// Makes the given folder the current one and refills the lists. If it is not an existing folder,
// the result is false and nothing has changed.
bool ChangeDir(HWND d, FileDialog* s, const std::string& to) {
    std::string full = Full(to);
    if (!IsDirectory(full)) return false;
    // A length of 3 is a root, which needs its backslash.
    if (full.size() > 3 && full.back() == '\\') full.pop_back();
    s->dir = full;
    // This moves the current folder of the whole process, which is why Run saves it beforehand and
    // puts it back for OFN_NOCHANGEDIR.
    SetCurrentDirectoryA(full.c_str());
    FillFolders(d, s);
    FillFiles(d, s);
    FillDrives(d, s);
    SendCdn(s, CDN_FOLDERCHANGE);
    return true;
}

void OpenFolderItem(HWND d, FileDialog* s, int index) {
    // A list without a selection reports a negative index.
    if (index < 0) return;
    if (index < s->steps) {
        auto steps = Steps(s->dir);
        std::string path = steps[0];
        // Rebuilds the path up to the chosen step: in "c:\work\sub", index 1 joins "c:\" and
        // "work" to "c:\work".
        for (int k = 1; k <= index; ++k) path = Join(path, steps[static_cast<size_t>(k)]);
        ChangeDir(d, s, path);
        return;
    }
    char name[MAX_PATH] = "";
    SendDlgItemMessageA(d, lst2, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
    ChangeDir(d, s, Join(s->dir, name));
}

// An index outside the filters keeps the present pattern, but the list is still refilled. The
// caller's nFilterIndex counts from 1, the combo box from 0.
void SetFilter(HWND d, FileDialog* s, int index) {
    if (index >= 0 && index < static_cast<int>(s->filters.size())) {
        s->pattern = s->filters[static_cast<size_t>(index)].second;
        s->ofn->nFilterIndex = static_cast<DWORD>(index + 1);
    }
    FillFiles(d, s);
    SendCdn(s, CDN_TYPECHANGE);
}

// Puts the chosen path into the caller's structure; false (with the
// extended error set) when the buffer is too small.
bool Fill(FileDialog* s, const std::string& path) {
    OPENFILENAMEA* o = s->ofn;
    s->filled = true;
    if (!o->lpstrFile || o->nMaxFile < path.size() + 1) {
        if (o->lpstrFile && o->nMaxFile >= 2) {
            // Tells the caller the size needed, closing null included, in the first two bytes of
            // the buffer: a path of 300 characters stores 301. The value is capped at what a WORD
            // can hold.
            WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
            std::memcpy(o->lpstrFile, &need, sizeof need);
        }
        SetExtendedError(FNERR_BUFFERTOOSMALL);
        s->failed = true;
        return false;
    }
    std::memcpy(o->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of('\\');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    o->nFileOffset = static_cast<WORD>(nameAt);
    const char* ext = Extension(path);
    // For "c:\work\a.txt" the name offset is 8 and the extension offset 10. Without an extension
    // this is the offset of the closing null.
    o->nFileExtension = static_cast<WORD>(ext ? ext - path.c_str() : static_cast<std::ptrdiff_t>(path.size()));
    if (o->lpstrFileTitle && o->nMaxFileTitle) lstrcpynA(o->lpstrFileTitle, path.c_str() + nameAt, static_cast<int>(o->nMaxFileTitle));
    // Cleared first, because the structure may still carry the flag from an earlier call. The
    // comparison below ignores case, and a missing extension counts as an empty one.
    o->Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
    if (o->lpstrDefExt && lstrcmpiA(ext ? ext : "", o->lpstrDefExt) != 0) o->Flags |= OFN_EXTENSIONDIFFERENT;
    if (!(o->Flags & OFN_HIDEREADONLY) && s->hwnd && IsDlgButtonChecked(s->hwnd, chx1)) o->Flags |= OFN_READONLY;
    return true;
}

void Ok(HWND d, FileDialog* s) {
    // Enter arrives here as IDOK with the focus still in the list. In the folder list or the drive
    // box it opens the selected entry instead of closing the dialog.
    HWND focus = GetFocus();
    if (focus && focus == GetDlgItem(d, lst2)) {
        OpenFolderItem(d, s, static_cast<int>(SendDlgItemMessageA(d, lst2, LB_GETCURSEL, 0, 0)));
        return;
    }
    if (focus && (focus == GetDlgItem(d, cmb2) || IsChild(GetDlgItem(d, cmb2), focus))) {
        char drive[8] = "";
        int sel = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
        SendDlgItemMessageA(d, cmb2, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(drive));
        ChangeDir(d, s, std::string(drive) + "\\");
        return;
    }
    char text[MAX_PATH * 2] = "";
    GetDlgItemTextA(d, edt1, text, sizeof text);
    std::string name = text;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    // A typed pattern such as "*.c" replaces the filter's pattern and stays in force until a type
    // is chosen or another pattern is typed.
    if (HasWildcard(name)) {
        s->pattern = name;
        FillFiles(d, s);
        return;
    }
    // The name may hold a drive, a rooted path or steps such as "..", so it is resolved before
    // anything is tested.
    std::string path = Full(Join(s->dir, name));
    if (IsDirectory(path)) {
        ChangeDir(d, s, path);
        // The folder name has done its work, so the field goes back to the pattern.
        SetDlgItemTextA(d, edt1, s->pattern.c_str());
        return;
    }
    // A name typed without an extension takes the default one: always when
    // saving; when opening, unless a file of the bare name is there.
    const char* defExt = s->ofn->lpstrDefExt;
    if (defExt && *defExt && Extension(path) == nullptr && (s->save || !Exists(path)))
        path += std::string(".") + defExt;
    const char* title = s->save ? "Save As" : "Open";
    DWORD flags = s->ofn->Flags;
    // OFN_NOVALIDATE skips the two checks and the two questions below. Each of them that fails or
    // is not answered with Yes leaves the dialog open with the typed name in place.
    if (!(flags & OFN_NOVALIDATE)) {
        // Tested ahead of the file, so that a missing folder is reported as such and not as a
        // missing file.
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsDirectory(Parent(path))) {
            MessageBoxA(d, (path + "\nPath does not exist.\nCheck the path and try again.").c_str(), title,
                        MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // A Save As dialog makes the file: must-exist is for opening only.
        if (!s->save && (flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
            MessageBoxA(d, (path + "\nFile not found.\nPlease verify the correct file name was given.").c_str(), title,
                        MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (s->save && (flags & OFN_OVERWRITEPROMPT) && Exists(path) &&
            MessageBoxA(d, (path + " already exists.\nDo you want to replace it?").c_str(), title,
                        MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        if (!s->save && (flags & OFN_CREATEPROMPT) && !Exists(path) &&
            MessageBoxA(d, (path + "\nThis file does not exist.\nDo you want to create it?").c_str(), title,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // Must come before the hook is asked, because the hook judges the name from the filled
    // structure. A buffer that is too small ends the dialog as a failure.
    if (!Fill(s, path)) {
        EndDialog(d, 0);
        return;
    }
    // The hook may still refuse the name.
    if (CallHook(s, d, s->fileOk, 0, reinterpret_cast<LPARAM>(s->ofn))) {
        // The dialog stays open. Should the hook close it later by itself, Run must fill the
        // structure again from the name field.
        s->filled = false;
        return;
    }
    if (s->explorer && s->child) {
        // The Explorer layout has two chances to refuse: the CDN_FILEOK notification first, then
        // the registered message sent straight to the hook.
        bool refused = SendCdn(s, CDN_FILEOK) != 0;
        if (!refused && (s->ofn->Flags & OFN_ENABLEHOOK) && s->ofn->lpfnHook) {
            // Cleared first, as the answer to an earlier message may still be stored there and
            // would read as a refusal.
            SetWindowLongPtrA(s->child, DWLP_MSGRESULT, 0);
            // Explorer-style hooks answer through DWLP_MSGRESULT.
            s->ofn->lpfnHook(s->child, s->fileOk, 0, reinterpret_cast<LPARAM>(s->ofn));
            refused = GetWindowLongPtrA(s->child, DWLP_MSGRESULT) != 0;
        }
        if (refused) {
            s->filled = false;
            return;
        }
    }
    EndDialog(d, IDOK);
}

void Init(HWND d, FileDialog* s) {
    OPENFILENAMEA* o = s->ofn;
    if (o->lpstrTitle) SetWindowTextA(d, o->lpstrTitle);
    else SetWindowTextA(d, s->save ? "Save As" : "Open");
    if (o->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(d, chx1), SW_HIDE);
    else CheckDlgButton(d, chx1, (o->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    if (!(o->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
    // Filters: pairs of description and pattern, the custom filter first.
    if (o->lpstrCustomFilter && *o->lpstrCustomFilter) {
        const char* desc = o->lpstrCustomFilter;
        const char* pat = desc + std::strlen(desc) + 1;
        // A custom filter that has a description but an empty pattern is left out.
        if (*pat) s->filters.emplace_back(desc, pat);
    }
    // The list ends at an empty string: "Text\0*.txt\0All\0*.*\0\0" gives two pairs. A description
    // without a pattern behind it ends the list as well.
    for (const char* p = o->lpstrFilter; p && *p;) {
        std::string desc = p;
        p += desc.size() + 1;
        if (!*p) break;
        std::string pat = p;
        p += pat.size() + 1;
        s->filters.emplace_back(desc, pat);
    }
    for (const auto& f : s->filters)
        SendDlgItemMessageA(d, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
    // The caller counts from 1. Zero and a number beyond the list both select the first filter.
    int index = o->nFilterIndex ? static_cast<int>(o->nFilterIndex) - 1 : 0;
    if (index >= static_cast<int>(s->filters.size())) index = 0;
    if (!s->filters.empty()) {
        SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        s->pattern = s->filters[static_cast<size_t>(index)].second;
    }
    // The initial folder: given, else the folder of the given file, else the current one.
    std::string file = o->lpstrFile ? o->lpstrFile : "";
    std::string start;
    if (o->lpstrInitialDir && *o->lpstrInitialDir) start = o->lpstrInitialDir;
    else if (file.find('\\') != std::string::npos) start = Parent(Full(file));
    // A starting folder that does not exist is passed over for the current one.
    if (start.empty() || !IsDirectory(Full(start))) {
        char cur[MAX_PATH * 2] = "";
        GetCurrentDirectoryA(sizeof cur, cur);
        start = cur;
    }
    if (file.find('\\') != std::string::npos && !IsDirectory(Full(file))) file = file.substr(file.find_last_of('\\') + 1);
    // Must follow the choice of the filter, since it fills the file list with the pattern set
    // above.
    ChangeDir(d, s, start);
    SetDlgItemTextA(d, edt1, file.empty() ? s->pattern.c_str() : file.c_str());
    // Leaves room for the closing null. This bounds just what is typed; the full path can still be
    // longer, which Fill catches.
    SendDlgItemMessageA(d, edt1, EM_LIMITTEXT, o->nMaxFile ? o->nMaxFile - 1 : MAX_PATH, 0);
}

INT_PTR CALLBACK FileProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The state comes in as the creation parameter from Run. Hooks are given the caller's
        // structure in its place.
        auto* s = reinterpret_cast<FileDialog*>(lParam);
        s->hwnd = d;
        SetPropA(d, kStateProp, s);
        Init(d, s);
        SetFocus(GetDlgItem(d, edt1));
        SendDlgItemMessageA(d, edt1, EM_SETSEL, 0, -1);
        // The child comes after Init, so the hook finds the standard controls already filled.
        // Focus is set again in case creating the child moved it, and the folder notification that
        // Init could not deliver is sent now.
        if (s->explorer) {
            CreateChild(d, s);
            SetFocus(GetDlgItem(d, edt1));
            SendCdn(s, CDN_INITDONE);
            SendCdn(s, CDN_FOLDERCHANGE);
        }
        if (CallHook(s, d, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(s->ofn))) SetFocus(GetDlgItem(d, edt1));
        // FALSE keeps the dialog manager from moving the focus to the first control.
        return FALSE;
    }
    FileDialog* s = StateOf(d);
    if (!s) return FALSE;
    if (msg == WM_DESTROY) {
        // The controls still exist during WM_DESTROY, so this is the last point to read the field.
        // Run uses the name if a hook ended the dialog.
        char name[MAX_PATH * 2] = "";
        GetDlgItemTextA(d, edt1, name, sizeof name);
        s->lastName = name;
        s->hwnd = nullptr;
    }
    if (msg == WM_NCDESTROY) {
        // The hook sees the final message before the property goes. The state itself lives in Run
        // until the dialog call returns.
        CallHook(s, d, msg, wParam, lParam);
        RemovePropA(d, kStateProp);
        return FALSE;
    }
    // The hook comes first, and a nonzero answer keeps the message from the code below.
    if (CallHook(s, d, msg, wParam, lParam)) return TRUE;
    // The hook may have ended the dialog.
    if (!IsWindow(d)) return TRUE;
    // Requests the hook sends to its parent dialog. The answer is stored in DWLP_MSGRESULT and
    // TRUE returned, which is how a dialog procedure passes a result back to SendMessage.
    if (s->explorer && msg >= CDM_FIRST && msg <= CDM_SETDEFEXT) {
        char name[MAX_PATH * 2] = "";
        GetDlgItemTextA(d, edt1, name, sizeof name);
        LRESULT r = 0;
        switch (msg) {
        case CDM_GETSPEC: r = CopyOut(name, wParam, lParam); break;
        case CDM_GETFILEPATH: r = CopyOut(Full(Join(s->dir, name)), wParam, lParam); break;
        case CDM_GETFOLDERPATH: r = CopyOut(s->dir, wParam, lParam); break;
        case CDM_SETCONTROLTEXT: SetDlgItemTextA(d, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam)); break;
        case CDM_HIDECONTROL: ShowWindow(GetDlgItem(d, static_cast<int>(wParam)), SW_HIDE); break;
        case CDM_SETDEFEXT:
            s->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            s->ofn->lpstrDefExt = s->defExt.c_str();
            break;
        default: r = -1; break;
        }
        SetWindowLongPtrA(d, DWLP_MSGRESULT, r);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDOK: Ok(d, s); return TRUE;
    case IDCANCEL: EndDialog(d, 0); return TRUE;
    case pshHelp:
        if (s->help) SendMessageA(s->ofn->hwndOwner, s->help, reinterpret_cast<WPARAM>(d), reinterpret_cast<LPARAM>(s->ofn));
        return TRUE;
    case lst1:
        if (code == LBN_SELCHANGE) {
            int sel = static_cast<int>(SendDlgItemMessageA(d, lst1, LB_GETCURSEL, 0, 0));
            char name[MAX_PATH] = "";
            if (sel >= 0) SendDlgItemMessageA(d, lst1, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(name));
            // Ok reads its name from this field, so the selection has to be copied there. Without
            // a selection the field is emptied.
            SetDlgItemTextA(d, edt1, name);
            CallHook(s, d, s->selChange, lst1, MAKELONG(sel, CD_LBSELCHANGE));
            SendCdn(s, CDN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
            // The first click of the double-click has already put the name into the field.
            Ok(d, s);
        }
        return TRUE;
    case lst2:
        if (code == LBN_DBLCLK) OpenFolderItem(d, s, static_cast<int>(SendDlgItemMessageA(d, lst2, LB_GETCURSEL, 0, 0)));
        return TRUE;
    case cmb1:
        if (code == CBN_SELCHANGE) SetFilter(d, s, static_cast<int>(SendDlgItemMessageA(d, cmb1, CB_GETCURSEL, 0, 0)));
        return TRUE;
    case cmb2:
        if (code == CBN_SELCHANGE) {
            char drive[8] = "";
            int sel = static_cast<int>(SendDlgItemMessageA(d, cmb2, CB_GETCURSEL, 0, 0));
            SendDlgItemMessageA(d, cmb2, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(drive));
            ChangeDir(d, s, std::string(drive) + "\\");
        }
        return TRUE;
    default: return FALSE;
    }
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
    // Cleared at the start, so that after FALSE a zero error means the user cancelled.
    SetExtendedError(0);
    // Both the present structure size and the shorter older one are accepted.
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    FileDialog s;
    s.ofn = ofn;
    s.save = save;
    s.explorer = (ofn->Flags & OFN_EXPLORER) != 0;
    s.fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
    s.selChange = RegisterWindowMessageA(LBSELCHSTRINGA);
    s.shareVi = RegisterWindowMessageA(SHAREVISTRINGA);
    s.help = RegisterWindowMessageA(HELPMSGSTRINGA);
    char before[MAX_PATH * 2] = "";
    // Saved before the dialog starts, because filling it already changes the current folder.
    GetCurrentDirectoryA(sizeof before, before);
    TemplateWriter standard = StandardTemplate(save ? "Save As" : "Open");
    const DLGTEMPLATE* tmpl = standard.Get();
    HINSTANCE inst = nullptr;
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        // With this flag hInstance holds the template's memory, not a module, so inst stays null.
        tmpl = reinterpret_cast<const DLGTEMPLATE*>(ofn->hInstance);
        if (!tmpl) {
            SetExtendedError(CDERR_NOTEMPLATE);
            return FALSE;
        }
    } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->lpTemplateName) {
            SetExtendedError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        inst = ofn->hInstance;
        HRSRC res = FindResourceA(inst, ofn->lpTemplateName, RT_DIALOG);
        if (!res) {
            SetExtendedError(CDERR_FINDRESFAILURE);
            return FALSE;
        }
        HGLOBAL mem = LoadResource(inst, res);
        tmpl = mem ? static_cast<const DLGTEMPLATE*>(LockResource(mem)) : nullptr;
        if (!tmpl) {
            SetExtendedError(CDERR_LOADRESFAILURE);
            return FALSE;
        }
    }
    // In the classic layout the caller's template replaces the whole dialog, so it must bring the
    // standard ids itself.
    if (s.explorer && tmpl != standard.Get()) {
        // The caller's template is the child of the standard dialog.
        s.childTemplate = tmpl;
        s.childInstance = inst;
        tmpl = standard.Get();
        inst = nullptr;
    }
    INT_PTR r = DialogBoxIndirectParamA(inst, tmpl, ofn->hwndOwner, FileProc, reinterpret_cast<LPARAM>(&s));
    // Done for every outcome, a cancelled or failed dialog included.
    if (ofn->Flags & OFN_NOCHANGEDIR) SetCurrentDirectoryA(before);
    if (r == -1) {
        SetExtendedError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    // Zero covers both Cancel and a Fill that failed; in the second case the extended error is
    // already set.
    if (r == 0 || s.failed) return FALSE;
    // A hook that ended the dialog itself gets the folder and the name field.
    if (!s.filled) return Fill(&s, Join(s.dir, s.lastName)) ? TRUE : FALSE;
    return TRUE;
}

}  // namespace

}  // namespace platform::commdlg

extern "C" {

WINUSERAPI BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return platform::commdlg::Run(ofn, false); }
WINUSERAPI BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return platform::commdlg::Run(ofn, true); }

// Returns 0 on success, -1 for a null path or one without a last step, and otherwise the size
// needed with the closing null. "c:\work\a.txt" needs 6, and a null title or a smaller size gets
// that number with nothing copied.
WINUSERAPI short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
    if (!file) return -1;
    const char* name = file;
    for (const char* p = file; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    // The path was empty or ended in a separator, as "c:\" does.
    if (!*name) return -1;
    size_t need = std::strlen(name) + 1;
    if (!title || size < need) return static_cast<short>(need);
    std::memcpy(title, name, need);
    return 0;
}
}
