// Accelerator tables: loading, creating and translating keys into commands.
#include "menus.h"

#include "controls.h"
#include "state.h"

#include <platform/kernel.h>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform::user {

namespace {

// Keeps accelerator tables in one process-wide map from invented handle values to copies of their
// entries, and turns key messages into commands. A table comes from a caller's array or from a
// resource, and both ways end in NewTable. Readers copy a table out through Entries under the lock
// and then work on the copy, so a table destroyed by a window procedure in the middle of a
// translation does not disturb the loop. TranslateAcceleratorA tries the entries in order and
// stops at the first match.
struct AccelTables {
    std::unordered_map<std::uintptr_t, std::vector<ACCEL>> tables;
    std::uintptr_t next = 1;
};

AccelTables& Accels() {
    static auto* t = new AccelTables;
    return *t;
}

constexpr std::uintptr_t kAccelTag = 0x00AC0000u;

// The handle is the tag plus a 16-bit counter, so the first table gets 0x00AC0001. After the
// counter wraps, the loop steps over handles still in use.
HACCEL NewTable(std::vector<ACCEL> entries) {
    Locked lock;
    auto& t = Accels();
    std::uintptr_t h = kAccelTag | (t.next++ & 0xFFFF);
    while (t.tables.count(h)) h = kAccelTag | (t.next++ & 0xFFFF);
    t.tables[h] = std::move(entries);
    return reinterpret_cast<HACCEL>(h);
}

bool Entries(HACCEL h, std::vector<ACCEL>& out) {
    Locked lock;
    auto it = Accels().tables.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == Accels().tables.end()) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return false;
    }
    out = it->second;
    return true;
}

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// A virtual-key entry matches key-down messages alone, a character entry character messages alone.
// Shift, Control and Alt must agree exactly for a key: an entry for Ctrl+S does not fire on
// Ctrl+Shift+S. Bit 29 of lParam tells that Alt is held.
bool Matches(const ACCEL& a, const MSG& m) {
    bool virt = (a.fVirt & FVIRTKEY) != 0;
    bool alt = (m.lParam & (1 << 29)) != 0;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        if (!virt || a.key != m.wParam) return false;
        return ((a.fVirt & FSHIFT) != 0) == Down(VK_SHIFT) && ((a.fVirt & FCONTROL) != 0) == Down(VK_CONTROL) &&
               ((a.fVirt & FALT) != 0) == alt;
    }
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        // Shift and Control are not tested here, since the character already reflects them.
        if (virt || a.key != (m.wParam & 0xFF)) return false;
        return ((a.fVirt & FALT) != 0) == (m.message == WM_SYSCHAR && alt);
    }
    return false;
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewTable(std::vector<ACCEL>(paccel, paccel + cAccel));
}

HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
    HRSRC res = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
    if (!res) return nullptr;
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res)));
    DWORD size = SizeofResource(hInstance, res);
    if (!p) return nullptr;
    std::vector<ACCEL> entries;
    // A record is 8 bytes: flags, key, command and two bytes that are not read. A cut-off tail is
    // ignored, so 20 bytes give at most the records at 0 and 8.
    for (DWORD off = 0; off + 8 <= size; off += 8) {
        WORD f, key, cmd;
        std::memcpy(&f, p + off, 2);
        std::memcpy(&key, p + off + 2, 2);
        std::memcpy(&cmd, p + off + 4, 2);
        entries.push_back({static_cast<BYTE>(f & 0x7F), key, cmd});
        // Bit 0x80 marks the last record. It is masked out of the stored flags, as it says nothing
        // about the key.
        if (f & 0x80) break;
    }
    if (entries.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return NewTable(std::move(entries));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
    Locked lock;
    return Accels().tables.erase(reinterpret_cast<std::uintptr_t>(hAccel)) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    std::vector<ACCEL> e;
    if (!Entries(hAccelSrc, e)) return 0;
    // Without a destination the call only reports how many entries there are.
    if (!lpAccelDst) return static_cast<int>(e.size());
    int n = std::min<int>(cAccelEntries, static_cast<int>(e.size()));
    for (int i = 0; i < n; ++i) lpAccelDst[i] = e[static_cast<std::size_t>(i)];
    return n;
}

// A result of 1 means the message is used up, even when no command went out; 0 leaves it to the
// caller.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    if (!lpMsg || !IsWindow(hWnd)) return 0;
    UINT msg = lpMsg->message;
    if (msg != WM_KEYDOWN && msg != WM_SYSKEYDOWN && msg != WM_CHAR && msg != WM_SYSCHAR) return 0;
    std::vector<ACCEL> e;
    if (!Entries(hAccTable, e)) return 0;
    for (const ACCEL& a : e) {
        if (!Matches(a, *lpMsg)) continue;
        // A command of the window's menu that is disabled is swallowed
        // without a command, as the menu would not let it through.
        HMENU menu = GetMenu(hWnd);
        if (menu && GetCapture() == nullptr) {
            UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1)) {
                // The window may enable or disable items, or destroy itself, while it handles
                // WM_INITMENU, so both the window and the item's state are looked at again
                // afterwards.
                SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
                if (!IsWindow(hWnd)) return 1;
                state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
                if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;
            }
        }
        if (IsIconic(hWnd))
            SendMessageA(hWnd, WM_SYSCOMMAND, a.cmd, 0);
        else
            SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
