// Window classes: registration, look-up (module-local, global, system) and
// class longs.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace platform::user {

namespace {

// Stores window classes in two lists, one for those the program registers and one for system
// classes, and finds them by name or atom in a fixed order. System classes are made late:
// registrars are collected first, and EnsureSystemClasses runs them before a look-up or a
// registration. Class names become atoms through UserAtom, which prefers the global atom table and
// falls back to one of the process. All sizes of class long meet in ClassLongPtr, which works on
// the shared class record, so a change is seen through every window of that class.
struct ClassTable {
    std::vector<std::shared_ptr<WindowClass>> classes;  // local and global
    std::vector<std::shared_ptr<WindowClass>> system;
    std::vector<void (*)()> registrars;
    // Registrars below this index have been called; those added later wait for the next
    // EnsureSystemClasses.
    std::size_t registrarsRun = 0;
};

ClassTable& Classes() {
    static ClassTable* t = new ClassTable;
    return *t;
}

// Names are only added, never removed or moved, because the position is the atom's number.
struct AtomTable {
    std::vector<std::string> names;  // atom 0xC000 + i
};

AtomTable& Atoms() {
    static AtomTable* t = new AtomTable;
    return *t;
}

// A name that is really a number carries a class atom in its low word and is compared as such;
// real text goes through SameText.
bool NameMatches(const WindowClass& c, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
    return SameText(c.name.c_str(), name);
}

// Expects a structure that passed ValidClass: a negative cbClsExtra would turn into a huge size
// for the extra bytes, which start as zeros.
std::shared_ptr<WindowClass> MakeClass(const WNDCLASSEXA& wc) {
    auto c = std::make_shared<WindowClass>();
    c->name = ClassNameOf(wc.lpszClassName);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // Menu name text is copied, so the caller's buffer may go away. A resource number or null
    // stays in the pointer, and MenuNameOf tells the two cases apart by whether the text is empty.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        c->menuNameText = wc.lpszMenuName;
        c->menuName = nullptr;
    } else {
        c->menuName = wc.lpszMenuName;
    }
    c->global = (wc.style & CS_GLOBALCLASS) != 0;
    c->extra.assign(static_cast<std::size_t>(wc.cbClsExtra), 0);
    // A class named by a number uses that number as its atom; a text name gets one from UserAtom.
    c->atom = IS_INTRESOURCE(wc.lpszClassName)
                  ? static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(wc.lpszClassName))
                  : UserAtom(c->name);
    return c;
}

bool ValidClass(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 ||
        wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // 255 characters is also the longest name the atom table takes.
    if (!IS_INTRESOURCE(wc.lpszClassName) && (wc.lpszClassName[0] == 0 || std::strlen(wc.lpszClassName) > 255)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

LPCSTR MenuNameOf(const WindowClass& c) { return c.menuNameText.empty() ? c.menuName : c.menuNameText.c_str(); }

}  // namespace

// The atoms live in the global atom table shared by the processes of the
// namespace, so a window message registered under one name has the same
// number in every process ("#123" names the integer atom 123, as there). A
// name the shared table cannot take (it is not there, or full) goes to a
// table of the process's own.
namespace {

// The global atom calls report a missing name through the last error;
// looking a name up here is no failure of the caller's.
struct KeepLastError {
    // Saved when the object is made and put back at the end of its scope, on early returns too.
    DWORD saved = GetLastError();
    ~KeepLastError() { SetLastError(saved); }
};

}  // namespace

// Looks the name up first, so that one name keeps one number and the reference count of a global
// atom is not raised on each use. Returns 0 only when both tables refuse.
ATOM UserAtom(const std::string& name) {
    if (ATOM a = FindUserAtom(name)) return a;
    {
        KeepLastError keep;
        if (ATOM a = GlobalAddAtom(name.c_str())) return a;
    }
    auto& t = Atoms();
    // The limit makes 0xFFFE the highest atom given out here; the first is 0xC000.
    if (t.names.size() >= 0x3fff) return 0;
    t.names.push_back(name);
    return static_cast<ATOM>(0xC000 + t.names.size() - 1);
}

// The process's own table comes first: a name that once had to go there keeps its number even if
// the shared table could take it later.
ATOM FindUserAtom(const std::string& name) {
    auto& t = Atoms();
    for (std::size_t i = 0; i < t.names.size(); ++i)
        if (SameText(t.names[i].c_str(), name.c_str())) return static_cast<ATOM>(0xC000 + i);
    if (name.empty() || name.size() > 255) return 0;
    KeepLastError keep;
    return GlobalFindAtom(name.c_str());
}

// Finds text for string atoms only; anything below 0xC000 is an integer atom and gives false. The
// shared table is asked before the process's own.
bool UserAtomName(ATOM atom, std::string& name) {
    {
        KeepLastError keep;
        char buf[256];
        if (atom >= 0xC000)
            if (UINT n = GlobalGetAtomName(atom, buf, sizeof buf)) {
                name.assign(buf, n);
                return true;
            }
    }
    auto& t = Atoms();
    if (atom < 0xC000 || atom - 0xC000u >= t.names.size()) return false;
    name = t.names[atom - 0xC000u];
    return true;
}

void AddSystemClassRegistrar(void (*registrar)()) {
    Locked lock;
    if (registrar) Classes().registrars.push_back(registrar);
}

// The index moves on before the registrar is called, so a registrar that comes back here through a
// look-up does not start itself again. No lock is taken here or in FindClass; callers such as
// RegisterClassExA already hold it.
void EnsureSystemClasses() {
    auto& t = Classes();
    while (t.registrarsRun < t.registrars.size()) t.registrars[t.registrarsRun++]();
}

ATOM RegisterSystemClass(const WNDCLASSEXA& wc) {
    Locked lock;
    if (!ValidClass(wc)) return 0;
    auto c = MakeClass(wc);
    c->system = true;
    c->global = true;
    c->instance = nullptr;
    auto& sys = Classes().system;
    // A second registration under the same name replaces the first instead of failing, unlike
    // RegisterClassExA.
    std::erase_if(sys, [&](const auto& old) { return SameText(old->name.c_str(), c->name.c_str()); });
    sys.push_back(c);
    return c->atom;
}

// The order decides who wins: the module's own class, then a global one, then the system's. A
// program can therefore register its own "Button" and get it in place of the system class. A null
// result sets no error; the callers do that.
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    EnsureSystemClasses();
    auto& t = Classes();
    for (auto& c : t.classes)
        if (!c->global && c->instance == instance && NameMatches(*c, name)) return c;
    for (auto& c : t.classes)
        if (c->global && NameMatches(*c, name)) return c;
    // Without an instance, a local class of whatever module will do, but still ahead of the system
    // classes.
    if (!instance)
        for (auto& c : t.classes)
            if (NameMatches(*c, name)) return c;
    for (auto& c : t.system)
        if (NameMatches(*c, name)) return c;
    return nullptr;
}

ATOM GetWindowClassAtom(HWND hwnd) {
    Locked lock;
    Window* w = Find(hwnd);
    return w && w->cls ? w->cls->atom : 0;
}

// Compares the name of the window's own class, so a class built on another one under a new name
// does not count as the old one.
bool IsWindowOfClass(HWND hwnd, const char* className) {
    Locked lock;
    Window* w = Find(hwnd);
    return w && w->cls && className && SameText(w->cls->name.c_str(), className);
}

}  // namespace platform::user

using namespace platform::user;

ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass) {
    if (!lpWndClass || lpWndClass->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Locked lock;
    const WNDCLASSEXA& wc = *lpWndClass;
    if (!ValidClass(wc)) return 0;
    // System classes are made ready but not searched for a clash, so their names are free for the
    // program to take.
    EnsureSystemClasses();
    bool global = (wc.style & CS_GLOBALCLASS) != 0;
    for (auto& c : Classes().classes) {
        if (!NameMatches(*c, wc.lpszClassName) &&
            !(!IS_INTRESOURCE(wc.lpszClassName) && SameText(c->name.c_str(), wc.lpszClassName)))
            continue;
        // Names clash only within one kind: two global classes, or two local ones of the same
        // instance. Two modules may each have a local "Main", and a local class may share its name
        // with a global one.
        if ((global && c->global) || (!global && !c->global && c->instance == wc.hInstance)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    auto c = MakeClass(wc);
    Classes().classes.push_back(c);
    return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Fields the older structure lacks stay zero, so the class has no small icon.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = lpWndClass->style;
    ex.lpfnWndProc = lpWndClass->lpfnWndProc;
    ex.cbClsExtra = lpWndClass->cbClsExtra;
    ex.cbWndExtra = lpWndClass->cbWndExtra;
    ex.hInstance = lpWndClass->hInstance;
    ex.hIcon = lpWndClass->hIcon;
    ex.hCursor = lpWndClass->hCursor;
    ex.hbrBackground = lpWndClass->hbrBackground;
    ex.lpszMenuName = lpWndClass->lpszMenuName;
    ex.lpszClassName = lpWndClass->lpszClassName;
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance) {
    Locked lock;
    if (!lpClassName) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    auto& list = Classes().classes;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) {
        // A global class can be removed with whatever instance is passed, a local one only with
        // its own. System classes are in the other list, so they are reported as not existing.
        return NameMatches(*c, lpClassName) && (c->global || c->instance == hInstance);
    });
    if (it == list.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class with windows stays registered, since they still depend on it.
    if ((*it)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    (*it)->unregistered = true;
    list.erase(it);
    return TRUE;
}

// The class is looked up before the output pointer is tested, so an unknown name is reported even
// with a null pointer. The menu and class names handed out are not copies: text points into the
// class record.
BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx) {
    Locked lock;
    auto c = FindClass(lpszClass, hInstance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (!lpwcx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpwcx->style = c->style;
    lpwcx->lpfnWndProc = c->proc;
    lpwcx->cbClsExtra = c->clsExtra;
    lpwcx->cbWndExtra = c->wndExtra;
    lpwcx->hInstance = c->system ? nullptr : c->instance;
    lpwcx->hIcon = c->icon;
    lpwcx->hIconSm = c->iconSmall;
    lpwcx->hCursor = c->cursor;
    lpwcx->hbrBackground = c->background;
    lpwcx->lpszMenuName = MenuNameOf(*c);
    // The name stays valid while the class exists, as callers that
    // superclass rely on.
    lpwcx->lpszClassName = IS_INTRESOURCE(lpszClass) ? lpszClass : c->name.c_str();
    // Success is reported as the class atom, which is nonzero; TRUE steps in for a class that got
    // no atom.
    return c->atom ? static_cast<BOOL>(c->atom) : TRUE;
}

BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass) {
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    BOOL ok = GetClassInfoExA(hInstance, lpClassName, &ex);
    if (!ok) return FALSE;
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpWndClass->style = ex.style;
    lpWndClass->lpfnWndProc = ex.lpfnWndProc;
    lpWndClass->cbClsExtra = ex.cbClsExtra;
    lpWndClass->cbWndExtra = ex.cbWndExtra;
    lpWndClass->hInstance = ex.hInstance;
    lpWndClass->hIcon = ex.hIcon;
    lpWndClass->hCursor = ex.hCursor;
    lpWndClass->hbrBackground = ex.hbrBackground;
    lpWndClass->lpszMenuName = ex.lpszMenuName;
    lpWndClass->lpszClassName = ex.lpszClassName;
    return ok;
}

int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount) {
    Locked lock;
    RemoteWindowInfo info;
    // A window that DescribeRemote knows has its class name in info; only other windows are looked
    // up here as a Window.
    const bool remote = DescribeRemote(hWnd, info);
    Window* w = remote ? nullptr : Need(hWnd);
    if (!remote && (!w || !w->cls)) return 0;
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return CopyText(remote ? info.className : w->cls->name, lpClassName, nMaxCount);
}

namespace {

// Does the work of the four class long calls. Here old receives the previous value before anything
// is written, wide selects pointer size over 32 bits, and false means failure with old not to be
// used. Indexes from 0 up address the extra bytes, negative ones the named fields.
bool ClassLongPtr(HWND hWnd, int nIndex, bool set, LONG_PTR value, bool wide, ULONG_PTR& old) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !w->cls) return false;
    WindowClass& c = *w->cls;
    if (nIndex >= 0) {
        std::size_t size = wide ? sizeof(LONG_PTR) : sizeof(LONG);
        // The whole value must fit: with 8 extra bytes, index 4 is good for a 4-byte long but not
        // for an 8-byte pointer.
        if (static_cast<std::size_t>(nIndex) + size > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        if (wide) {
            LONG_PTR v;
            // Copied bytewise because the index need not be a multiple of the value's size.
            std::memcpy(&v, &c.extra[nIndex], size);
            old = static_cast<ULONG_PTR>(v);
            if (set) std::memcpy(&c.extra[nIndex], &value, size);
        } else {
            LONG v;
            std::memcpy(&v, &c.extra[nIndex], size);
            // Goes through DWORD so that a negative long is not sign-extended: -1 comes back as
            // 0xFFFFFFFF.
            old = static_cast<DWORD>(v);
            LONG nv = static_cast<LONG>(value);
            if (set) std::memcpy(&c.extra[nIndex], &nv, size);
        }
        return true;
    }
    // Reads a handle field and, when setting, replaces it with the value cast to the field's own
    // type.
    auto handle = [&](auto& field) {
        old = reinterpret_cast<ULONG_PTR>(field);
        if (set) field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(value);
    };
    switch (nIndex) {
    case GCL_MENUNAME:
        old = reinterpret_cast<ULONG_PTR>(MenuNameOf(c));
        if (set) {
            auto name = reinterpret_cast<LPCSTR>(value);
            if (name && !IS_INTRESOURCE(name)) {
                c.menuNameText = name;
                c.menuName = nullptr;
            } else {
                // The text must be emptied, because MenuNameOf prefers it over the number or null
                // stored next.
                c.menuNameText.clear();
                c.menuName = name;
            }
        }
        return true;
    case GCL_HBRBACKGROUND: handle(c.background); return true;
    case GCL_HCURSOR: handle(c.cursor); return true;
    case GCL_HICON: handle(c.icon); return true;
    case GCL_HICONSM: handle(c.iconSmall); return true;
    case GCL_HMODULE: handle(c.instance); return true;
    case GCL_CBWNDEXTRA:
        old = static_cast<ULONG_PTR>(c.wndExtra);
        if (set) c.wndExtra = static_cast<int>(value);
        return true;
    case GCL_CBCLSEXTRA:
        old = static_cast<ULONG_PTR>(c.clsExtra);
        // The extra bytes were laid out when the class was made, so their size can be read but not
        // set.
        if (set) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    case GCL_WNDPROC:
        // A 32-bit result cannot hold a 64-bit procedure address, so the narrow calls give out a
        // token from ProcToken instead.
        old = wide ? reinterpret_cast<ULONG_PTR>(c.proc) : static_cast<DWORD>(ProcToken(c.proc));
        if (set) {
            WNDPROC p = ProcFromValue(value);
            // A value that leads to no procedure is refused and the class keeps the one it has.
            if (!p) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            c.proc = p;
        }
        return true;
    case GCL_STYLE:
        old = c.style;
        if (set) c.style = static_cast<UINT>(value);
        return true;
    case GCW_ATOM:
        old = c.atom;
        // The atom is how NameMatches finds the class by number, so it stays fixed.
        if (set) {
            SetLastError(ERROR_INVALID_INDEX);
            return false;
        }
        return true;
    default: SetLastError(ERROR_INVALID_INDEX); return false;
    }
}

}  // namespace

// A 0 can be a stored zero as well as a failure; the same holds for the other three calls.
DWORD GetClassLongA(HWND hWnd, int nIndex) {
    ULONG_PTR old = 0;
    return ClassLongPtr(hWnd, nIndex, false, 0, false, old) ? static_cast<DWORD>(old) : 0;
}

DWORD SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    ULONG_PTR old = 0;
    return ClassLongPtr(hWnd, nIndex, true, dwNewLong, false, old) ? static_cast<DWORD>(old) : 0;
}

ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex) {
    ULONG_PTR old = 0;
    return ClassLongPtr(hWnd, nIndex, false, 0, true, old) ? old : 0;
}

ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    ULONG_PTR old = 0;
    return ClassLongPtr(hWnd, nIndex, true, dwNewLong, true, old) ? old : 0;
}

WORD GetClassWord(HWND hWnd, int nIndex) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !w->cls) return 0;
    if (nIndex == GCW_ATOM) return w->cls->atom;
    // The atom is the only negative index served here. A word needs two bytes, so 4 extra bytes
    // allow indexes 0 to 2.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) + 2 > w->cls->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WORD v;
    std::memcpy(&v, &w->cls->extra[nIndex], 2);
    return v;
}

WORD SetClassWord(HWND hWnd, int nIndex, WORD wNewWord) {
    Locked lock;
    Window* w = Need(hWnd);
    if (!w || !w->cls) return 0;
    // No exception for GCW_ATOM as in GetClassWord: negative indexes all fail, and only extra
    // bytes can be written.
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) + 2 > w->cls->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WORD v;
    std::memcpy(&v, &w->cls->extra[nIndex], 2);
    std::memcpy(&w->cls->extra[nIndex], &wNewWord, 2);
    return v;
}
