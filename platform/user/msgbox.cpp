// Message boxes (real windows on a desktop, answered by policy otherwise),
// beeps, help requests and file drops, all recorded for tests.
#include "msgbox_dialog.h"
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::user {

namespace {

// Implements message boxes, beeps, help requests and file drops, and keeps a record of the first
// three that can be read back and cleared. MessageBoxExA copies the policy and window mode, gets
// an answer from a dialog, the policy or the default button, and then records the box. DropFiles
// registers a drop under a made-up handle and posts it to a window; the DragQuery calls read it
// and DragFinish releases it. Those calls also accept a drop held in global memory. The records
// have their own mutex, while drops and windows are guarded by Locked.
struct Records {
    std::mutex mu;
    MessageBoxPolicy policy;
    MessageBoxWindows windows = MessageBoxWindows::Auto;
    std::vector<MessageBoxRecord> boxes;
    std::vector<UINT> beeps;
    std::vector<HelpRequest> help;
};

Records& Recs() {
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed. AllDrops does the same.
    static Records* r = new Records;
    return *r;
}

// The order matters: the default-button bits of the type are used as an index into this list.
// Unlisted types get a lone OK button.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

struct Drop {
    std::vector<std::string> files;
    POINT pt{};
    bool nonClient = false;
};

struct Drops {
    // Entries stay until DragFinish erases them, so a receiver must call it once it has read the
    // drop.
    std::map<HDROP, Drop> live;
    std::uint32_t next = 1;
};

Drops& AllDrops() {
    static Drops* d = new Drops;
    return *d;
}

}  // namespace

int DefaultMessageBoxResult(UINT type) {
    auto buttons = ButtonsOf(type);
    // The default-button bits start at bit 8, so MB_DEFBUTTON2 (0x100) becomes index 1 and picks
    // IDNO for MB_YESNOCANCEL. An index past the last button falls back to the first: MB_OK with
    // MB_DEFBUTTON3 gives IDOK.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

void SetMessageBoxPolicy(MessageBoxPolicy policy) {
    std::lock_guard lk(Recs().mu);
    Recs().policy = std::move(policy);
}

void SetMessageBoxWindows(MessageBoxWindows mode) {
    std::lock_guard lk(Recs().mu);
    Recs().windows = mode;
}

std::vector<MessageBoxRecord> RecordedMessageBoxes() {
    std::lock_guard lk(Recs().mu);
    return Recs().boxes;
}

// Clears the recorded calls only; the policy and the window mode stay in force.
void ClearRecordedMessageBoxes() {
    std::lock_guard lk(Recs().mu);
    Recs().boxes.clear();
    Recs().beeps.clear();
    Recs().help.clear();
}

std::vector<UINT> RecordedBeeps() {
    std::lock_guard lk(Recs().mu);
    return Recs().beeps;
}

std::vector<HelpRequest> RecordedHelpRequests() {
    std::lock_guard lk(Recs().mu);
    return Recs().help;
}

// Climbs from the given window through its parents until one accepts files, and returns false if
// none does. The climb stops at the first window without WS_CHILD, so it does not pass from a
// top-level window to its owner.
bool DropFiles(HWND hwnd, const std::vector<std::string>& files, POINT clientPoint, bool nonClient) {
    HDROP h = nullptr;
    {
        Locked lock;
        Window* w = Need(hwnd);
        if (!w) return false;
        // The drop goes to the nearest window that accepts files.
        while (w && !(w->exStyle & WS_EX_ACCEPTFILES) && (w->style & WS_CHILD)) {
            // The point is relative to the current window, so it goes through screen coordinates
            // into the parent's. With a child at (100, 50) in its parent's client area, (10, 5)
            // becomes (110, 55).
            POINT p = clientPoint;
            ClientToScreen(w->hwnd, &p);
            hwnd = w->parent;
            w = Find(hwnd);
            if (w) {
                ScreenToClient(hwnd, &p);
                clientPoint = p;
            }
        }
        if (!w || !(w->exStyle & WS_EX_ACCEPTFILES)) return false;
        auto& d = AllDrops();
        // The handle is a map key and not a memory address; the first drop gets 0x00D70001.
        h = reinterpret_cast<HDROP>(static_cast<std::uintptr_t>(0x00D70000u | (d.next++ & 0xffff)));
        d.live[h] = {files, clientPoint, nonClient};
    }
    // The message carries only the handle, so the drop has to be registered before this. By now
    // hwnd names the accepting window, which may be an ancestor of the one passed in.
    return PostMessageA(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0) != FALSE;
}

}  // namespace platform::user

using namespace platform::user;

int MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD) {
    // A null owner is allowed. A stale one fails with 0, and nothing is recorded.
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    MessageBoxRecord rec;
    rec.owner = hWnd;
    rec.text = lpText ? lpText : "";
    rec.caption = lpCaption ? lpCaption : "Error";
    rec.type = uType;
    MessageBoxPolicy policy;
    MessageBoxWindows mode;
    {
        // Copies are taken so that the policy and the dialog run without the mutex. It is not
        // recursive, so a policy that read the recorded boxes would otherwise lock up.
        std::lock_guard lk(Recs().mu);
        policy = Recs().policy;
        mode = Recs().windows;
    }
    int result = DefaultMessageBoxResult(uType);
    // On a desktop the user answers; headless, or with a test's policy set,
    // nobody could, so the box answers itself.
    const bool shown = !policy && (mode == MessageBoxWindows::Windows || SurfaceObserved());
    if (shown) {
        {
            std::lock_guard lk(Recs().mu);
            // Recorded before the dialog blocks, so the beep can be seen while the box is still
            // open. Boxes that are not shown record theirs at the end instead, which gives one
            // beep per box with an icon.
            if (uType & MB_ICONMASK) Recs().beeps.push_back(uType & MB_ICONMASK);
        }
        const auto buttons = ButtonsOf(uType);
        // 0 means the dialog gave no usable answer, and the default button's result then stands.
        if (int chosen = ShowMessageBoxWindow(hWnd, rec.text, rec.caption, uType, buttons, result)) result = chosen;
    } else if (policy) {
        // An answer counts only if the box has that button, except that IDCANCEL on a plain OK box
        // becomes IDOK. Otherwise the default stands: IDCANCEL for MB_YESNO without a default flag
        // gives IDYES.
        int asked = policy(rec);
        auto buttons = ButtonsOf(uType);
        // Escape answers IDCANCEL only where there is a way out.
        bool cancelable = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
        if (std::find(buttons.begin(), buttons.end(), asked) != buttons.end())
            result = asked;
        else if (asked == IDCANCEL && (uType & MB_TYPEMASK) == MB_OK)
            result = IDOK;
        else if (asked == IDCANCEL && cancelable)
            result = IDCANCEL;
    }
    rec.result = result;
    {
        std::lock_guard lk(Recs().mu);
        // Added once the answer is known, so a box opened while another is showing is recorded
        // before the outer one.
        Recs().boxes.push_back(rec);
        if ((uType & MB_ICONMASK) && !shown) Recs().beeps.push_back(uType & MB_ICONMASK);
    }
    return result;
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    return MessageBoxExA(hWnd, lpText, lpCaption, uType, 0);
}

BOOL MessageBeep(UINT uType) {
    std::lock_guard lk(Recs().mu);
    Recs().beeps.push_back(uType);
    return TRUE;
}

// These three do nothing and report success, so a program that checks the result carries on.
BOOL Ctl3dRegister(HINSTANCE) { return TRUE; }
BOOL Ctl3dAutoSubclass(HINSTANCE) { return TRUE; }
BOOL Ctl3dUnregister(HINSTANCE) { return TRUE; }

namespace {

bool IsFile(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A missing path and a folder both count as no file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The help file as programs name it: a full path, or a name found in the
// current folder or else beside the program. A ">window" suffix names the
// window to show it in, not the file.
bool HelpFileExists(const char* name) {
    std::string file = name ? name : "";
    // "guide.hlp>main" is cut to "guide.hlp", while ">main" leaves nothing and fails on the next
    // line.
    if (auto gt = file.find('>'); gt != std::string::npos) file.resize(gt);
    if (file.empty()) return false;
    const bool full = file[0] == '\\' || file[0] == '/' || (file.size() > 1 && file[1] == ':');
    // A name with a folder in it is tried only as given; the program's own folder is searched just
    // for bare names.
    if (full || file.find_first_of("\\/") != std::string::npos) return IsFile(file);
    if (IsFile(file)) return true;
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program, n);
    auto slash = folder.find_last_of("\\/");
    // The cut keeps the separator, so the file name can be appended directly.
    return slash != std::string::npos && IsFile(folder.substr(0, slash + 1) + file);
}

}  // namespace

BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData) {
    {
        std::lock_guard lk(Recs().mu);
        // Recorded before the file check, so requests that fail appear in the list too.
        Recs().help.push_back({hWndMain, lpszHelp ? lpszHelp : "", uCommand, dwData});
    }
    // Closing help needs no file; everything else shows one, so a missing
    // file fails and the program can say so.
    if (uCommand != HELP_QUIT && !HelpFileExists(lpszHelp)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    Locked lock;
    // An unknown window is ignored. The flag set here is the one DropFiles looks for on its way
    // up.
    Window* w = Find(hWnd);
    if (!w) return;
    if (fAccept)
        w->exStyle |= WS_EX_ACCEPTFILES;
    else
        w->exStyle &= ~WS_EX_ACCEPTFILES;
}

namespace {

// A drop built by a program of its own in moveable global memory, as a
// Windows drop handle is: this header, then the zero-separated names
// ending with an empty one.
struct GlobalDropHeader {
    DWORD filesOffset;
    LONG x;
    LONG y;
    DWORD nonClient;
};
static_assert(sizeof(GlobalDropHeader) == 16);

struct GlobalDrop {
    std::vector<std::string> files;
    POINT pt{};
    bool nonClient = false;
};

// The drop in a global block; false when the handle is none.
bool ReadGlobalDrop(HDROP hDrop, GlobalDrop& out) {
    auto h = reinterpret_cast<HGLOBAL>(hDrop);
    // A size too small for the header, including 0, means this is not a drop.
    SIZE_T size = GlobalSize(h);
    if (size < sizeof(GlobalDropHeader)) return false;
    const auto* base = static_cast<const char*>(GlobalLock(h));
    if (!base) return false;
    // Copied out so that the fields are read from an aligned local object.
    GlobalDropHeader header;
    std::memcpy(&header, base, sizeof header);
    out.pt = POINT{header.x, header.y};
    out.nonClient = header.nonClient != 0;
    // Names never run past the block, whatever its offsets say.
    for (SIZE_T at = header.filesOffset; at >= sizeof header && at < size;) {
        const char* name = base + at;
        SIZE_T n = 0;
        while (at + n < size && name[n] != '\0') ++n;
        // A name that reaches the end of the block without a terminator is left out.
        if (n == 0 || at + n >= size) break;
        out.files.emplace_back(name, n);
        at += n + 1;
    }
    GlobalUnlock(h);
    return true;
}

}  // namespace

UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    // Declared outside the lookup because files below may refer to its list until the function
    // returns.
    GlobalDrop global;
    Locked lock;
    auto& d = AllDrops();
    auto it = d.live.find(hDrop);
    // Registered drops are looked up first; only an unknown handle is tried as global memory.
    if (it == d.live.end() && !ReadGlobalDrop(hDrop, global)) return 0;
    const auto& files = it != d.live.end() ? it->second.files : global.files;
    if (iFile == 0xffffffffu) return static_cast<UINT>(files.size());
    if (iFile >= files.size()) return 0;
    const std::string& f = files[iFile];
    // Without a buffer the result is the length needed, not counting the terminator, so callers
    // must add one.
    if (!lpszFile || cch == 0) return static_cast<UINT>(f.size());
    // Leaves room for the terminator: "a.txt" with cch 5 is cut to "a.tx" and returns 4.
    std::size_t n = std::min<std::size_t>(f.size(), cch - 1);
    std::memcpy(lpszFile, f.data(), n);
    lpszFile[n] = 0;
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt) {
    Locked lock;
    auto& d = AllDrops();
    auto it = d.live.find(hDrop);
    if (!ppt) return FALSE;
    if (it == d.live.end()) {
        GlobalDrop global;
        if (!ReadGlobalDrop(hDrop, global)) return FALSE;
        *ppt = global.pt;
        // The result tells whether the point lies in the client area. FALSE can therefore come
        // with a point that has been filled in.
        return global.nonClient ? FALSE : TRUE;
    }
    *ppt = it->second.pt;
    return it->second.nonClient ? FALSE : TRUE;
}

void DragFinish(HDROP hDrop) {
    Locked lock;
    // A registered drop only needs its map entry erased. Any other handle is freed as global
    // memory, provided it has a size, so the program must not use the block afterwards.
    if (AllDrops().live.erase(hDrop) == 0 && GlobalSize(reinterpret_cast<HGLOBAL>(hDrop)) != 0)
        GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}
