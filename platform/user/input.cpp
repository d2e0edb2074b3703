// Keyboard and mouse input: key state, the US keyboard layout, making
// messages from injected events, capture and the cursor.
#include "state.h"

#include <platform/kernel.h>
#include <platform/internal/gdi_support.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace platform::user {

namespace {

// Keyboard state as the hardware sees it (GetAsyncKeyState).
struct AsyncState {
    // PlaceCursor, ClampToClip and SetKey on the shared keys run under this lock and don't take it
    // themselves. It is not recursive, so locking inside one of them would hang the caller.
    std::mutex mu;
    // Indexed by virtual key: 0x80 means the key is down, and 1 is a toggle that flips at each new
    // press.
    BYTE keys[256]{};
    POINT cursor{512, 384};
    // The cursor as x << 32 | y: every post reads it, without the lock.
    std::atomic<std::uint64_t> cursorSeen{512ull << 32 | 384};
    // Holds a usable rectangle only while clipped is true; its right and bottom edges lie outside
    // the allowed area.
    RECT clip{};
    bool clipped = false;
    HCURSOR current = nullptr;
    int showCount = 0;
    UINT doubleClickTime = 500;
    bool swapped = false;
};

// The state is allocated once and never freed, so code that still runs while the process's static
// objects are being destroyed can go on using it.
AsyncState& Async() {
    static AsyncState* a = new AsyncState;
    return *a;
}

// Under the state's lock.
void PlaceCursor(AsyncState& a, POINT p) {
    // Both forms of the position must change together, since GetCursorPos reads only the packed
    // one. Each half goes through a 32-bit unsigned value first: without that a negative y would
    // extend its sign over x. For example (-1, 5) packs as 0xFFFFFFFF00000005.
    a.cursor = p;
    a.cursorSeen.store(static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32 |
                           static_cast<std::uint32_t>(p.y),
                       std::memory_order_relaxed);
}

// One row of the table searched in both directions, always taking the first match. The order of
// rows therefore matters where keys share a code: VK_CONTROL stands before VK_LCONTROL, and both
// have 0x1D.
struct ScanEntry {
    BYTE vk;
    BYTE scan;
    bool extended;
};

// Set-1 scan codes of the US keyboard.
constexpr ScanEntry kScanCodes[] = {
    {VK_ESCAPE, 0x01, false}, {'1', 0x02, false}, {'2', 0x03, false}, {'3', 0x04, false},
    {'4', 0x05, false}, {'5', 0x06, false}, {'6', 0x07, false}, {'7', 0x08, false},
    {'8', 0x09, false}, {'9', 0x0A, false}, {'0', 0x0B, false}, {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false}, {VK_BACK, 0x0E, false}, {VK_TAB, 0x0F, false}, {'Q', 0x10, false},
    {'W', 0x11, false}, {'E', 0x12, false}, {'R', 0x13, false}, {'T', 0x14, false},
    {'Y', 0x15, false}, {'U', 0x16, false}, {'I', 0x17, false}, {'O', 0x18, false},
    {'P', 0x19, false}, {VK_OEM_4, 0x1A, false}, {VK_OEM_6, 0x1B, false}, {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false}, {VK_LCONTROL, 0x1D, false}, {'A', 0x1E, false}, {'S', 0x1F, false},
    {'D', 0x20, false}, {'F', 0x21, false}, {'G', 0x22, false}, {'H', 0x23, false},
    {'J', 0x24, false}, {'K', 0x25, false}, {'L', 0x26, false}, {VK_OEM_1, 0x27, false},
    {VK_OEM_7, 0x28, false}, {VK_OEM_3, 0x29, false}, {VK_SHIFT, 0x2A, false}, {VK_LSHIFT, 0x2A, false},
    {VK_OEM_5, 0x2B, false}, {'Z', 0x2C, false}, {'X', 0x2D, false}, {'C', 0x2E, false},
    {'V', 0x2F, false}, {'B', 0x30, false}, {'N', 0x31, false}, {'M', 0x32, false},
    {VK_OEM_COMMA, 0x33, false}, {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false},
    {VK_RSHIFT, 0x36, false}, {VK_MULTIPLY, 0x37, false}, {VK_MENU, 0x38, false}, {VK_LMENU, 0x38, false},
    {VK_SPACE, 0x39, false}, {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false}, {VK_F2, 0x3C, false},
    {VK_F3, 0x3D, false}, {VK_F4, 0x3E, false}, {VK_F5, 0x3F, false}, {VK_F6, 0x40, false},
    {VK_F7, 0x41, false}, {VK_F8, 0x42, false}, {VK_F9, 0x43, false}, {VK_F10, 0x44, false},
    {VK_NUMLOCK, 0x45, true}, {VK_SCROLL, 0x46, false}, {VK_NUMPAD7, 0x47, false}, {VK_NUMPAD8, 0x48, false},
    {VK_NUMPAD9, 0x49, false}, {VK_SUBTRACT, 0x4A, false}, {VK_NUMPAD4, 0x4B, false}, {VK_NUMPAD5, 0x4C, false},
    {VK_NUMPAD6, 0x4D, false}, {VK_ADD, 0x4E, false}, {VK_NUMPAD1, 0x4F, false}, {VK_NUMPAD2, 0x50, false},
    {VK_NUMPAD3, 0x51, false}, {VK_NUMPAD0, 0x52, false}, {VK_DECIMAL, 0x53, false}, {VK_OEM_102, 0x56, false},
    {VK_F11, 0x57, false}, {VK_F12, 0x58, false}, {VK_RCONTROL, 0x1D, true}, {VK_RMENU, 0x38, true},
    {VK_DIVIDE, 0x35, true}, {VK_HOME, 0x47, true}, {VK_UP, 0x48, true}, {VK_PRIOR, 0x49, true},
    {VK_LEFT, 0x4B, true}, {VK_RIGHT, 0x4D, true}, {VK_END, 0x4F, true}, {VK_DOWN, 0x50, true},
    {VK_NEXT, 0x51, true}, {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true}, {VK_LWIN, 0x5B, true},
    {VK_RWIN, 0x5C, true}, {VK_APPS, 0x5D, true}, {VK_SNAPSHOT, 0x37, true}, {VK_PAUSE, 0x45, false},
};

// Gives null for a virtual key without a row, such as a mouse button or VK_F13, so callers must
// check.
const ScanEntry* ScanOf(UINT vk) {
    for (auto& e : kScanCodes)
        if (e.vk == vk) return &e;
    return nullptr;
}

struct OemKey {
    BYTE vk;
    char plain;
    char shifted;
};

// VK_OEM_5 and VK_OEM_102 give the same two characters. Going from key to character both rows
// serve; going back, VkKeyScanA settles on VK_OEM_5.
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'}, {VK_OEM_102, '\\', '|'},
};

// Indexed by the digit on the key, so it starts with the shifted 0: index 2 is '@' and index 9 is
// '('.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The layout is shared by all threads, while a dead key waiting for its letter belongs to the
// thread that translated it.
std::atomic<KeyboardLayout> g_layout{KeyboardLayout::Us};
thread_local BYTE t_pendingDead = 0;  // the plain character of a dead key typed last

// The two characters can differ: the apostrophe key reports 0xB4 in WM_DEADCHAR but is remembered
// as a plain apostrophe, and that plain form is what the compose table is searched by.
struct DeadKey {
    BYTE vk;
    bool shifted;
    BYTE plain;    // the key's own character
    BYTE spacing;  // what WM_DEADCHAR carries
};

constexpr DeadKey kDeadKeys[] = {
    {VK_OEM_7, false, '\'', 0xB4}, {VK_OEM_7, true, '"', 0xA8}, {VK_OEM_3, false, '`', '`'},
    {VK_OEM_3, true, '~', '~'},     {'6', true, '^', '^'},
};

// The dead field must hold the plain character of a DeadKey, not its spacing one, or ToAscii finds
// no match.
struct Composed {
    BYTE dead;
    BYTE base;
    BYTE result;
};

// Code page 1252 letters with accents.
constexpr Composed kComposed[] = {
    {'`', 'a', 0xE0}, {'`', 'e', 0xE8}, {'`', 'i', 0xEC}, {'`', 'o', 0xF2}, {'`', 'u', 0xF9},
    {'`', 'A', 0xC0}, {'`', 'E', 0xC8}, {'`', 'I', 0xCC}, {'`', 'O', 0xD2}, {'`', 'U', 0xD9},
    {'\'', 'a', 0xE1}, {'\'', 'e', 0xE9}, {'\'', 'i', 0xED}, {'\'', 'o', 0xF3}, {'\'', 'u', 0xFA},
    {'\'', 'y', 0xFD}, {'\'', 'c', 0xE7}, {'\'', 'A', 0xC1}, {'\'', 'E', 0xC9}, {'\'', 'I', 0xCD},
    {'\'', 'O', 0xD3}, {'\'', 'U', 0xDA}, {'\'', 'Y', 0xDD}, {'\'', 'C', 0xC7},
    {'^', 'a', 0xE2}, {'^', 'e', 0xEA}, {'^', 'i', 0xEE}, {'^', 'o', 0xF4}, {'^', 'u', 0xFB},
    {'^', 'A', 0xC2}, {'^', 'E', 0xCA}, {'^', 'I', 0xCE}, {'^', 'O', 0xD4}, {'^', 'U', 0xDB},
    {'~', 'a', 0xE3}, {'~', 'o', 0xF5}, {'~', 'n', 0xF1}, {'~', 'A', 0xC3}, {'~', 'O', 0xD5}, {'~', 'N', 0xD1},
    {'"', 'a', 0xE4}, {'"', 'e', 0xEB}, {'"', 'i', 0xEF}, {'"', 'o', 0xF6}, {'"', 'u', 0xFC},
    {'"', 'y', 0xFF}, {'"', 'A', 0xC4}, {'"', 'E', 0xCB}, {'"', 'I', 0xCF}, {'"', 'O', 0xD6}, {'"', 'U', 0xDC},
};

// Gives null unless the international layout is on. Shift has to match exactly, so the 6 key is
// dead only as '^' and still types a plain 6; with Ctrl or Alt held no key is dead.
const DeadKey* DeadKeyOf(UINT vk, const BYTE* state) {
    if (g_layout != KeyboardLayout::UsInternational) return nullptr;
    bool shift = (state[VK_SHIFT] & 0x80) != 0;
    if ((state[VK_CONTROL] & 0x80) || (state[VK_MENU] & 0x80)) return nullptr;
    for (auto& d : kDeadKeys)
        if (d.vk == vk && d.shifted == shift) return &d;
    return nullptr;
}

// The character a key gives on the US layout, 0 for none.
int CharForKey(UINT vk, const BYTE* state) {
    // Only Shift, Ctrl and Alt are read by their down bit; Caps Lock and Num Lock count by their
    // toggle bit, so they act after the key has been let go.
    bool shift = (state[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
    bool alt = (state[VK_MENU] & 0x80) != 0;
    bool caps = (state[VK_CAPITAL] & 1) != 0;
    bool num = (state[VK_NUMLOCK] & 1) != 0;
    if (ctrl && alt) return 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its place in the alphabet, whatever Shift and Caps Lock say:
        // Ctrl+A is 1 and Ctrl+Z is 26.
        if (ctrl) return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other: either one alone gives a capital, both together
        // give a small letter.
        bool upper = shift != caps;
        return upper ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    // Each path of this switch returns, so everything below can assume that Ctrl is up. That is
    // why Enter is '\n' here and '\r' further down.
    if (ctrl) {
        switch (vk) {
        case VK_OEM_4: return 0x1b;
        case VK_OEM_5: return 0x1c;
        case VK_OEM_6: return 0x1d;
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\n';
        case VK_BACK: return 0x7f;
        case VK_CANCEL: return 0x03;
        case '2': return shift ? 0 : 0;
        case '6': return shift ? 0x1e : 0;
        case VK_OEM_MINUS: return shift ? 0x1f : 0;
        default: return 0;
        }
    }
    if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<int>(vk);
    // With Num Lock off the keypad digits give no character, and neither does VK_DECIMAL below;
    // the keypad's arithmetic keys ignore Num Lock.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return num ? static_cast<int>('0' + vk - VK_NUMPAD0) : 0;
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_TAB: return '\t';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1b;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return num ? '.' : 0;
    case VK_CANCEL: return 0x03;
    default: break;
    }
    for (auto& o : kOemKeys)
        if (o.vk == vk) return shift ? o.shifted : o.plain;
    return 0;
}

// The toggle bit flips only when the key was up, so auto-repeat leaves it alone. From 0x00 a press
// gives 0x81, a repeat keeps 0x81, a release gives 0x01, and the next press gives 0x80.
void SetKey(BYTE* keys, UINT vk, bool down) {
    auto apply = [&](UINT k) {
        if (down) {
            if (!(keys[k] & 0x80)) keys[k] ^= 1;
            keys[k] |= 0x80;
        } else {
            keys[k] &= static_cast<BYTE>(~0x80);
        }
    };
    apply(vk & 0xff);
    // A left or right modifier also sets its generic key, which is the one the character and
    // message code tests. A generic modifier is taken to be the left one.
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: apply(VK_SHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: apply(VK_CONTROL); break;
    case VK_LMENU:
    case VK_RMENU: apply(VK_MENU); break;
    case VK_SHIFT: apply(VK_LSHIFT); break;
    case VK_CONTROL: apply(VK_LCONTROL); break;
    case VK_MENU: apply(VK_LMENU); break;
    default: break;
    }
}

// Key messages carry the generic modifier in wParam, so side keys are folded here before a message
// is made; other keys pass through unchanged.
UINT GenericVk(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// The event goes to the calling thread's queue, still raw. Choosing a window and building the
// message wait until CookInput, so focus and capture are those of that later moment.
void PushInput(RawInput ev) {
    auto& q = MyQueue();
    {
        // The queue lock ends with this block, before WakeQueue is called.
        std::lock_guard lk(q.mu);
        // Moves that nobody has seen yet collapse into the latest one.
        if (ev.kind == RawInput::Mouse && ev.button < 0 && !q.input.empty()) {
            auto& last = q.input.back();
            if (last.kind == RawInput::Mouse && last.button < 0 && !last.cooked) {
                // The merged move keeps the id of the entry it replaces, so ids stay in queue
                // order. Returning here skips the change count and the wake-up, which were due
                // when that entry was first added. A move that is already cooked is left as it is,
                // because its message has been made.
                std::uint64_t id = last.id;
                last = ev;
                last.id = id;
                return;
            }
        }
        ev.id = q.nextInputId++;
        q.input.push_back(ev);
        ++q.changes;
    }
    WakeQueue(q);
}

// The caller holds the state's lock. Right and bottom are exclusive, so on a screen 1024 wide
// without a clip x = 1024 becomes 1023 and x = -5 becomes 0.
POINT ClampToClip(POINT p) {
    auto& a = Async();
    int w = Metric(SM_CXSCREEN), h = Metric(SM_CYSCREEN);
    RECT r = a.clipped ? a.clip : RECT{0, 0, w, h};
    if (p.x < r.left) p.x = r.left;
    if (p.y < r.top) p.y = r.top;
    if (p.x >= r.right) p.x = r.right - 1;
    if (p.y >= r.bottom) p.y = r.bottom - 1;
    return p;
}

// Covers the buttons only; CookMouse adds MK_SHIFT and MK_CONTROL from the event.
WORD ButtonFlags(const BYTE* keys) {
    WORD f = 0;
    if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    return f;
}

// Indexed by button number: 0 left, 1 right, 2 middle. The message table below has the same order,
// and the two must stay in step.
constexpr UINT kButtonVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
// The other messages are reached by adding: the release is the press plus 1 and the double click
// the press plus 2, so WM_LBUTTONDOWN 0x201 leads to 0x202 and 0x203.
constexpr UINT kDownMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};

// Returns false when no window can take the key: neither focus nor active window exists, or the
// chosen one is disabled. ev.msg is then not filled in.
bool CookKey(ThreadQueue& q, RawInput& ev) {
    HWND target = q.focus;
    bool noFocus = false;
    if (!target || !Find(target)) {
        target = q.active;
        // Without a focus window the active window gets the key, and it always arrives as a system
        // key.
        noFocus = true;
    }
    if (!target || !Find(target)) return false;
    Window* w = Find(target);
    if (w->style & WS_DISABLED) return false;
    UINT vk = ev.vk;
    // Alt alone makes a system key, but Ctrl+Alt does not. F10 counts as one whatever is held.
    bool sys = (ev.alt && !ev.ctrl) || GenericVk(vk) == VK_F10 || noFocus;
    UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The low word is a repeat count of 1 and the scan code sits in bits 16 to 23. Pressing 'A'
    // (scan 0x1E) for the first time gives 0x001E0001.
    DWORD lp = 1u | (ev.scan & 0xffu) << 16;
    if (ev.extended) lp |= 1u << 24;
    if (ev.alt && !ev.ctrl) lp |= 1u << 29;
    // A release always reports the key as previously down, and bit 31 marks it as a release:
    // letting 'A' go gives 0xC01E0001.
    if (ev.prevDown || !ev.down) lp |= 1u << 30;
    if (!ev.down) lp |= 1u << 31;
    ev.msg = {target, msg, GenericVk(vk), static_cast<LPARAM>(lp), ev.time, Async().cursor};
    return true;
}

// Unlike CookKey this does not fall back to the active window: without a focus window the
// character is refused.
bool CookChar(ThreadQueue& q, RawInput& ev) {
    HWND target = q.focus;
    if (!target || !Find(target)) return false;
    ev.msg = {target, WM_CHAR, ev.ch, 1, ev.time, Async().cursor};
    return true;
}

}  // namespace

// The window under a screen point for mouse input, and its hit-test code. A
// child that answers HTTRANSPARENT (a group box, a static) passes the point
// to the siblings beneath it, and to its parent when none holds it.
HWND MouseTarget(POINT pt, LRESULT& hit) {
    // The list is copied because WM_NCHITTEST below runs window procedures, which may create,
    // destroy or reorder top-level windows during the walk. Handles in the copy can go stale,
    // hence the Find for each.
    for (HWND top : std::vector<HWND>(Desktop()->children)) {
        Window* w = Find(top);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        RECT r = ScreenRectOf(w);
        if (!PtInRect(&r, pt)) continue;
        std::vector<HWND> transparent;
        HWND found = top;
        while (true) {
            // Descends from found to the deepest visible child that holds the point. It stops at a
            // minimized window and where the point is outside the client area, as children lie
            // only there.
            while (true) {
                Window* cur = Find(found);
                if (cur->style & WS_MINIMIZE) break;
                POINT o = ClientOriginScreen(cur);
                // Child rectangles are relative to the parent's client area, so the point is
                // converted again at every level.
                POINT local{pt.x - o.x, pt.y - o.y};
                RECT client{0, 0, cur->client.right - cur->client.left, cur->client.bottom - cur->client.top};
                if (!PtInRect(&client, local)) break;
                HWND next = nullptr;
                for (HWND c : cur->children) {
                    if (std::find(transparent.begin(), transparent.end(), c) != transparent.end()) continue;
                    Window* cw = Find(c);
                    if (!cw || !(cw->style & WS_VISIBLE) || !PtInRect(&cw->rect, local)) continue;
                    // A disabled child ends the search among its siblings, so a window lying
                    // beneath it does not get the point either.
                    if (cw->style & WS_DISABLED) break;  // the parent gets it
                    next = c;
                    break;
                }
                if (!next) break;
                found = next;
            }
            // A disabled top-level window is never asked for a hit code. HTERROR tells CookMouse
            // to drop the event.
            if (Find(top)->style & WS_DISABLED) {
                hit = HTERROR;
                return found;
            }
            hit = Send(found, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
            if (hit != HTTRANSPARENT) return found;
            // The window may have destroyed itself while answering. In that case, or when there is
            // no parent left to try, the search moves on to the next top-level window.
            Window* fw = Find(found);
            if (!fw || !fw->parent || fw->parent == DesktopHandle()) break;
            // Remembering the window keeps the new descent from the parent from picking it again.
            // With a group box over a button, the box answers HTTRANSPARENT, is listed here, and
            // the second pass finds the button. Each round adds one window, so the loop ends.
            transparent.push_back(found);
            found = fw->parent;
        }
    }
    hit = HTNOWHERE;
    return nullptr;
}

namespace {

// Works in a fixed order: target, activation, cursor, double click, parent notification, message.
// The sends run window procedures that may destroy the target, so it is looked up again after
// them. False means that no mouse message results, though activation may already have happened.
bool CookMouse(ThreadQueue& q, RawInput& ev) {
    POINT pt = ev.pt;
    LRESULT hit = HTCLIENT;
    // A capturing window takes the event wherever the point is. hit stays HTCLIENT, so it gets
    // client messages and is sent no hit test, activation or WM_SETCURSOR.
    HWND target = q.capture && Find(q.capture) ? q.capture : nullptr;
    bool captured = target != nullptr;
    if (!captured) {
        target = MouseTarget(pt, hit);
        if (!target || !Find(target)) return false;
    }
    int b = ev.button;
    bool down = b >= 0 && ev.down;
    bool up = b >= 0 && !ev.down;
    UINT clientMsg = WM_MOUSEMOVE;
    if (down) clientMsg = kDownMsg[b];
    if (up) clientMsg = kDownMsg[b] + 1;
    // The top-level window is disabled: a press still sends WM_SETCURSOR with HTERROR, while moves
    // and releases vanish silently.
    if (hit == HTERROR) {
        if (down) {
            Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTERROR, clientMsg));
        }
        return false;
    }
    if (down && !captured) {
        HWND top = TopLevelOf(target);
        if (top && top != q.active) {
            LRESULT r = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, clientMsg));
            // A reply of 0 counts as MA_ACTIVATE. The test for the eating replies must come after
            // this one, because MA_ACTIVATEANDEAT both activates the window and swallows the
            // press.
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) ActivateWindow(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
            if (!Find(target)) return false;
        }
    }
    if (!captured) {
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, clientMsg));
        if (!Find(target)) return false;
    }
    bool client = hit == HTCLIENT;
    // Client and non-client messages lie a fixed 0x160 apart, so WM_LBUTTONDOWN 0x201 becomes
    // WM_NCLBUTTONDOWN 0xA1.
    UINT msg = client ? clientMsg : clientMsg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
    if (down) {
        Window* w = Find(target);
        auto& last = q.lastClick;
        // Outside the client area a double click needs no CS_DBLCLKS in the class.
        bool allowed = !client || (w->cls && (w->cls->style & CS_DBLCLKS));
        int dx = std::abs(pt.x - last.pt.x), dy = std::abs(pt.y - last.pt.y);
        // The second press must match the first in button, window and area, and come soon and near
        // enough. The metric is the full width of the zone, so half of it is allowed to each side:
        // a width of 4 permits 2 pixels.
        if (allowed && last.button == b && last.hwnd == target && last.client == client &&
            ev.time - last.time <= Async().doubleClickTime && dx <= Metric(SM_CXDOUBLECLK) / 2 &&
            dy <= Metric(SM_CYDOUBLECLK) / 2) {
            msg += 2;  // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN by two
            // Forgetting the click makes a third quick press a single one again, which can then
            // start a new pair.
            last.button = -1;
        } else {
            last = {b, target, ev.time, pt, client};
        }
    }
    bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK ||
               msg == WM_NCLBUTTONDBLCLK || msg == WM_NCRBUTTONDBLCLK || msg == WM_NCMBUTTONDBLCLK;
    // Climbs one parent at a time, giving each the point in its own client coordinates. It stops
    // at the first window that is not a child or has WS_EX_NOPARENTNOTIFY, and never notifies the
    // desktop. A double click is not announced.
    if (down && !dbl) {
        // Ancestors of a child hear about presses on it.
        HWND current = target;
        while (true) {
            Window* c = Find(current);
            if (!c || !(c->style & WS_CHILD) || (c->exStyle & WS_EX_NOPARENTNOTIFY)) break;
            HWND parent = c->parent;
            Window* p = Find(parent);
            if (!p || parent == DesktopHandle()) break;
            POINT o = ClientOriginScreen(p);
            Send(parent, WM_PARENTNOTIFY, clientMsg, MAKELPARAM(static_cast<WORD>(pt.x - o.x), static_cast<WORD>(pt.y - o.y)));
            current = parent;
        }
        if (!Find(target)) return false;
    }
    WPARAM wp;
    LPARAM lp;
    if (client) {
        Window* w = Find(target);
        POINT o = ClientOriginScreen(w);
        // Buttons and modifiers are those noted when the event was injected, not those held now,
        // so a late reader still sees the state that went with the click.
        wp = ev.buttons | (ev.shift ? MK_SHIFT : 0) | (ev.ctrl ? MK_CONTROL : 0);
        // Coordinates are cut to 16 bits. Under capture the point may lie left of or above the
        // window: -3 is stored as 0xFFFD, and the receiver has to read it as signed.
        lp = MAKELPARAM(static_cast<WORD>(pt.x - o.x), static_cast<WORD>(pt.y - o.y));
    } else {
        // Non-client messages carry the hit code in place of the button flags, and screen
        // coordinates in place of client ones.
        wp = static_cast<WPARAM>(hit);
        lp = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    ev.msg = {target, msg, wp, lp, ev.time, pt};
    return true;
}

}  // namespace

bool CookInput(ThreadQueue& q, RawInput& ev) {
    switch (ev.kind) {
    case RawInput::Key: return CookKey(q, ev);
    case RawInput::Char: return CookChar(q, ev);
    case RawInput::Mouse: return CookMouse(q, ev);
    }
    return false;
}

// The thread's own key table moves only as messages are retrieved, so GetKeyState matches the
// message being handled, while GetAsyncKeyState already shows every injected event.
void KeyStateOnRetrieve(ThreadQueue& q, const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: SetKey(q.keys, static_cast<UINT>(m.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetKey(q.keys, static_cast<UINT>(m.wParam), false); break;
    default:
        if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK) ||
            (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)) {
            std::lock_guard lk(Async().mu);
            // Buttons are copied from the shared state, and only where they differ, so a run of
            // mouse messages during one press flips the toggle bit once.
            for (UINT vk : kButtonVk) {
                bool down = (Async().keys[vk] & 0x80) != 0;
                if (down != ((q.keys[vk] & 0x80) != 0)) SetKey(q.keys, vk, down);
            }
        }
        break;
    }
}

// Updates the shared state at once and queues the event with a snapshot of the modifiers. The
// thread's own key table follows later, when the message is retrieved or dropped.
void InjectKey(UINT vk, bool down, UINT scanCode, bool extended) {
    Locked lock;
    RawInput ev;
    ev.kind = RawInput::Key;
    ev.vk = vk & 0xff;
    const ScanEntry* s = ScanOf(ev.vk);
    // A caller that gives the scan code gives the extended bit with it (the
    // keypad's navigation keys share virtual keys with the extended ones).
    ev.scan = scanCode ? scanCode : (s ? s->scan : 0);
    ev.extended = scanCode ? extended : (extended || (s && s->extended));
    ev.down = down;
    ev.time = platform::loop::TickCount();
    {
        auto& a = Async();
        std::lock_guard lk(a.mu);
        // Must be read before SetKey changes the entry, otherwise every press would look like a
        // repeat.
        ev.prevDown = (a.keys[ev.vk] & 0x80) != 0;
        SetKey(a.keys, ev.vk, down);
        // SetKey has just cleared Alt when Alt itself is released. Counting it as held for that
        // one event makes the release a WM_SYSKEYUP, provided Ctrl is up.
        ev.alt = (a.keys[VK_MENU] & 0x80) || (!down && GenericVk(ev.vk) == VK_MENU);
        ev.ctrl = (a.keys[VK_CONTROL] & 0x80) != 0;
        ev.shift = (a.keys[VK_SHIFT] & 0x80) != 0;
    }
    PushInput(ev);
}

// Queues a character with no key behind it: it becomes WM_CHAR directly, without key messages, key
// state or the keyboard layout.
void InjectChar(BYTE ch) {
    Locked lock;
    RawInput ev;
    ev.kind = RawInput::Char;
    ev.ch = ch;
    ev.time = platform::loop::TickCount();
    PushInput(ev);
}

void InjectMouseMove(POINT screen) {
    Locked lock;
    RawInput ev;
    ev.kind = RawInput::Mouse;
    ev.time = platform::loop::TickCount();
    auto& a = Async();
    {
        std::lock_guard lk(a.mu);
        PlaceCursor(a, ClampToClip(screen));
        // The event carries the clamped position, so a window never sees a point the cursor could
        // not reach.
        ev.pt = a.cursor;
        ev.buttons = ButtonFlags(a.keys);
        ev.ctrl = (a.keys[VK_CONTROL] & 0x80) != 0;
        ev.shift = (a.keys[VK_SHIFT] & 0x80) != 0;
    }
    PushInput(ev);
}

void InjectMouseButton(int button, bool down, POINT screen) {
    // The number indexes tables of three entries, so anything else is ignored.
    if (button < 0 || button > 2) return;
    Locked lock;
    auto& a = Async();
    int b = button;
    // Swapping exchanges 0 and 1 only; the middle button stays 2. From here on, key state and
    // messages use the swapped button.
    if (a.swapped && b < 2) b = 1 - b;
    RawInput ev;
    ev.kind = RawInput::Mouse;
    ev.button = b;
    ev.down = down;
    ev.time = platform::loop::TickCount();
    {
        std::lock_guard lk(a.mu);
        PlaceCursor(a, ClampToClip(screen));
        ev.pt = a.cursor;
        // Done before the flags are taken: a press then includes its own button in them, and a
        // release no longer does.
        SetKey(a.keys, kButtonVk[b], down);
        ev.buttons = ButtonFlags(a.keys);
        ev.ctrl = (a.keys[VK_CONTROL] & 0x80) != 0;
        ev.shift = (a.keys[VK_SHIFT] & 0x80) != 0;
    }
    PushInput(ev);
}

SHORT KeyForChar(BYTE ch) { return VkKeyScanA(static_cast<CHAR>(ch)); }

// Clears keys, last click and pending dead key for the calling thread, and the shared keys, clip
// and cursor position for the process. Cursor shape, show count, double-click time and button swap
// keep their values.
void ResetInputState() {
    Locked lock;
    auto& q = MyQueue();
    std::memset(q.keys, 0, sizeof q.keys);
    q.lastClick = {};
    auto& a = Async();
    std::lock_guard lk(a.mu);
    std::memset(a.keys, 0, sizeof a.keys);
    a.clipped = false;
    // Set directly, without ClampToClip or a mouse event; a screen of 1024 by 768 gives (512,
    // 384).
    PlaceCursor(a, {Metric(SM_CXSCREEN) / 2, Metric(SM_CYSCREEN) / 2});
    t_pendingDead = 0;
}

void KeyStateOnDrop(ThreadQueue& q, const RawInput& ev) {
    // A key that reached no window still goes up or down for the thread.
    if (ev.kind == RawInput::Key) SetKey(q.keys, ev.vk, ev.down);
}

// Only the calling thread's pending dead key is dropped; one waiting in another thread stays
// there.
void SetKeyboardLayout(KeyboardLayout layout) {
    g_layout = layout;
    t_pendingDead = 0;
}

}  // namespace platform::user

using namespace platform::user;

SHORT GetKeyState(int nVirtKey) {
    Locked lock;
    BYTE k = MyQueue().keys[nVirtKey & 0xff];
    // A key that is down gives a negative value: 0xff80, or 0xff81 with the toggle on. A key that
    // is up gives just the toggle, 0 or 1.
    return static_cast<SHORT>(((k & 0x80) ? 0xff80 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vKey) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    // Only the down bit is reported; the toggle kept in the table is not passed on.
    return static_cast<SHORT>((a.keys[vKey & 0xff] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    Locked lock;
    std::memcpy(lpKeyState, MyQueue().keys, 256);
    return TRUE;
}

// Replaces all 256 bytes of the calling thread's table and leaves the shared one alone, so
// GetAsyncKeyState does not change.
BOOL SetKeyboardState(LPBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    Locked lock;
    std::memcpy(MyQueue().keys, lpKeyState, 256);
    return TRUE;
}

// On false neither output is written. Both pointers must be valid, as they are not checked.
bool platform::user::KeyScanCode(UINT vk, UINT* scan, bool* extended) {
    const ScanEntry* s = ScanOf(vk);
    if (!s) return false;
    *scan = s->scan;
    *extended = s->extended;
    return true;
}

UINT MapVirtualKeyA(UINT uCode, UINT uMapType) {
    switch (uMapType) {
    case MAPVK_VK_TO_VSC: {
        const ScanEntry* s = ScanOf(uCode);
        return s ? s->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        // Extended rows are passed over, so a code shared with the keypad gives the keypad key:
        // 0x47 is VK_NUMPAD7, not VK_HOME.
        for (auto& e : kScanCodes)
            if (e.scan == uCode && !e.extended) {
                // The plain mapping folds sides, so 0x36 gives VK_SHIFT. The EX mapping keeps
                // them: 0x36 gives VK_RSHIFT, and for 0x2A the generic row is skipped to reach
                // VK_LSHIFT.
                if (uMapType == MAPVK_VSC_TO_VK) return GenericVk(e.vk);
                if (e.vk == VK_SHIFT || e.vk == VK_CONTROL || e.vk == VK_MENU) continue;
                return e.vk;
            }
        return 0;
    case MAPVK_VK_TO_CHAR: {
        // An all-clear state means no modifiers and Num Lock off, so keypad digits map to 0.
        // Letters would come out small, which is why they are returned as capitals below.
        BYTE none[256]{};
        int c = CharForKey(uCode, none);
        if (uCode >= 'A' && uCode <= 'Z') return uCode;
        return static_cast<UINT>(c);
    }
    default: return 0;
    }
}

// The low byte is the virtual key, 0x100 adds Shift and 0x200 adds Ctrl: 'a' gives 0x41, 'A' gives
// 0x141 and '@' gives 0x132. A character the layout cannot type gives -1.
SHORT VkKeyScanA(CHAR ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<SHORT>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<SHORT>(0x100 | c);
    if (c >= '0' && c <= '9') return static_cast<SHORT>(c);
    for (int d = 0; d < 10; ++d)
        if (kShiftedDigits[d] == c) return static_cast<SHORT>(0x100 | ('0' + d));
    for (auto& o : kOemKeys) {
        if (o.vk == VK_OEM_102) continue;
        if (o.plain == c) return o.vk;
        if (o.shifted == c) return static_cast<SHORT>(0x100 | o.vk);
    }
    switch (c) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\n': return static_cast<SHORT>(0x200 | VK_RETURN);
    case '\t': return VK_TAB;
    case '\b': return VK_BACK;
    case 0x1b: return VK_ESCAPE;
    case 0x03: return static_cast<SHORT>(0x200 | VK_CANCEL);
    default: break;
    }
    // Must follow the switch, because tab, backspace and Enter also fall in this range and have
    // keys of their own. What remains is Ctrl with a letter: 1 gives 0x241, Ctrl+A.
    if (c >= 1 && c <= 26) return static_cast<SHORT>(0x200 | ('A' + c - 1));
    return -1;
}

// Returns -1 for a dead key now waiting, 0 for no character, or the number of characters. When
// there are two, they share one WORD, the first in the low byte.
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT) {
    if (!lpKeyState || !lpChar) return 0;
    if (uScanCode & 0x8000) return 0;  // key release
    if (const DeadKey* d = DeadKeyOf(uVirtKey, lpKeyState)) {
        if (t_pendingDead) {
            // A dead key twice gives its character twice.
            BYTE first = t_pendingDead;
            t_pendingDead = 0;
            lpChar[0] = static_cast<WORD>(first | (d->plain << 8));
            return 2;
        }
        // The plain form is kept for composing, while the caller gets the spacing form to show.
        t_pendingDead = d->plain;
        *lpChar = d->spacing;
        return -1;
    }
    int c = CharForKey(uVirtKey, lpKeyState);
    // This return comes before the pending dead key is cleared, so pressing Shift between the
    // accent and its letter does not lose the accent.
    if (!c) return 0;
    if (BYTE dead = t_pendingDead) {
        t_pendingDead = 0;
        // Space after a dead key types the accent's plain character by itself.
        if (c == ' ') {
            *lpChar = dead;
            return 1;
        }
        // An apostrophe followed by 'e' gives 0xE9. Followed by 'x' nothing matches, and the
        // result is 0x7827 with a return of 2.
        for (auto& k : kComposed)
            if (k.dead == dead && k.base == c) {
                *lpChar = k.result;
                return 1;
            }
        // Nothing composes: both characters, as two bytes of the buffer.
        lpChar[0] = static_cast<WORD>(dead | (static_cast<BYTE>(c) << 8));
        return 2;
    }
    *lpChar = static_cast<WORD>(c);
    return 1;
}

int GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize) {
    if (!lpString || cchSize <= 0) return 0;
    UINT scan = (static_cast<DWORD>(lParam) >> 16) & 0xff;
    bool ext = (lParam >> 24) & 1;
    std::string name;
    // Rows can share a scan code, so the search goes on past a matching row that yields no name.
    // Without any name the result is an empty string and 0.
    for (auto& e : kScanCodes)
        if (e.scan == scan && e.extended == ext) {
            UINT vk = e.vk;
            if (vk >= VK_F1 && vk <= VK_F24) {
                name = std::to_string(vk - VK_F1 + 1);
                name.insert(name.begin(), 'F');
            } else {
                BYTE none[256]{};
                int c = CharForKey(vk, none);
                static const std::pair<UINT, const char*> kNames[] = {
                    {VK_ESCAPE, "Esc"}, {VK_BACK, "Backspace"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"},
                    {VK_CONTROL, "Ctrl"}, {VK_SHIFT, "Shift"}, {VK_MENU, "Alt"}, {VK_SPACE, "Space"},
                    {VK_CAPITAL, "Caps Lock"}, {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"},
                    {VK_HOME, "Home"}, {VK_END, "End"}, {VK_PRIOR, "Page Up"}, {VK_NEXT, "Page Down"},
                    {VK_LEFT, "Left"}, {VK_RIGHT, "Right"}, {VK_UP, "Up"}, {VK_DOWN, "Down"},
                    {VK_INSERT, "Insert"}, {VK_DELETE, "Delete"}, {VK_RSHIFT, "Right Shift"},
                };
                // Names from the list win over the key's character; what is left gets its
                // unshifted character, with letters as capitals.
                for (auto& [k, n] : kNames)
                    if (k == vk) name = n;
                if (name.empty() && c > ' ') name = std::string(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
            }
            if (!name.empty()) break;
        }
    // A long name is cut to leave room for the terminating zero, which the returned length does
    // not count.
    int n = std::min<int>(static_cast<int>(name.size()), cchSize - 1);
    std::memcpy(lpString, name.data(), static_cast<std::size_t>(n));
    lpString[n] = 0;
    return n;
}

int GetKeyboardType(int nTypeFlag) {
    switch (nTypeFlag) {
    case 0: return 4;   // enhanced 101/102-key keyboard
    case 1: return 0;
    case 2: return 12;  // function keys
    default: return 0;
    }
}

// Uses the thread's key table as it stands, so it should run right after the message is retrieved,
// before later ones change the modifiers. TRUE means that this was a key message, not that a
// character came of it.
BOOL TranslateMessage(const MSG* lpMsg) {
    if (!lpMsg) return FALSE;
    UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
    Locked lock;
    BYTE state[256];
    std::memcpy(state, MyQueue().keys, 256);
    WORD ch = 0;
    UINT scan = (static_cast<DWORD>(lpMsg->lParam) >> 16) & 0xff;
    int n = ToAscii(static_cast<UINT>(lpMsg->wParam), scan, state, &ch, 0);
    if (n == 0) return TRUE;
    bool sys = m == WM_SYSKEYDOWN;
    // Under the Desktop layout a printable character posts nothing here. Control characters such
    // as '\r', the code 0x7f and system keys still go on.
    if (g_layout == KeyboardLayout::Desktop && !sys && n == 1 && (ch & 0xff) >= 0x20 && (ch & 0xff) != 0x7f)
        return TRUE;
    std::vector<MSG> out;
    // Starting from the key message gives the characters the same window, lParam and time.
    MSG c = *lpMsg;
    if (n < 0) {
        c.message = sys ? WM_SYSDEADCHAR : WM_DEADCHAR;
        c.wParam = ch & 0xff;
        out.push_back(c);
    } else {
        c.message = sys ? WM_SYSCHAR : WM_CHAR;
        c.wParam = ch & 0xff;
        out.push_back(c);
        if (n == 2) {
            c.wParam = (ch >> 8) & 0xff;
            out.push_back(c);
        }
    }
    // The characters go ahead of everything posted later, as the keyboard
    // driver puts them at the front of the queue on Windows.
    auto& q = MyQueue();
    {
        std::lock_guard lk(q.mu);
        // Walking backwards while pushing to the front keeps the typing order: for an apostrophe
        // and 'x', 'x' goes in first and the apostrophe then lands ahead of it.
        for (auto it = out.rbegin(); it != out.rend(); ++it) q.posted.push_front(*it);
    }
    return TRUE;
}

// ---- Capture and cursor -------------------------------------------------------------------------

HWND SetCapture(HWND hWnd) {
    Locked lock;
    auto& q = MyQueue();
    HWND old = q.capture;
    // A bad handle leaves the present capture untouched.
    if (hWnd && !Need(hWnd)) return nullptr;
    // Set before the old window is told, so its handler already sees the new owner in GetCapture.
    // Setting the same window again sends nothing.
    q.capture = hWnd;
    if (old && old != hWnd && Find(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL ReleaseCapture(void) {
    Locked lock;
    auto& q = MyQueue();
    HWND old = q.capture;
    q.capture = nullptr;
    if (old && Find(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture(void) {
    Locked lock;
    auto& q = MyQueue();
    // A window destroyed while it held the capture is noticed here, and the stale handle is
    // cleared.
    if (q.capture && !Find(q.capture)) q.capture = nullptr;
    return q.capture;
}

BOOL ClipCursor(const RECT* lpRect) {
    auto& a = Async();
    {
        std::lock_guard lk(a.mu);
        if (!lpRect) {
            a.clipped = false;
            return TRUE;
        }
        RECT screen{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
        RECT r;
        // A rectangle wholly off the screen shrinks to the single pixel at its top left corner, so
        // the clip is never empty.
        if (!IntersectRect(&r, lpRect, &screen)) r = {lpRect->left, lpRect->top, lpRect->left + 1, lpRect->top + 1};
        a.clip = r;
        a.clipped = true;
        // The new clip has to be stored first, as ClampToClip reads it. The cursor jumps inside at
        // once, but no mouse move is queued.
        PlaceCursor(a, ClampToClip(a.cursor));
    }
    return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
    if (!lpRect) return FALSE;
    auto& a = Async();
    std::lock_guard lk(a.mu);
    *lpRect = a.clipped ? a.clip : RECT{0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
    return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    // A single load gives x and y of the same move without the lock. Going back through 32 bits
    // restores negative values.
    const std::uint64_t v = Async().cursorSeen.load(std::memory_order_relaxed);
    lpPoint->x = static_cast<LONG>(static_cast<std::uint32_t>(v >> 32));
    lpPoint->y = static_cast<LONG>(static_cast<std::uint32_t>(v));
    return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
    // Going through the injection path applies the clip and queues a mouse move for the calling
    // thread.
    InjectMouseMove({X, Y});
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    HCURSOR old = a.current;
    a.current = hCursor;
    return old;
}

HCURSOR GetCursor(void) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    return a.current;
}

namespace {

// An entry's index is part of the handle given out, so entries must never be removed or reordered.
// Icons share the list with cursors.
struct CursorNames {
    std::mutex mu;
    std::vector<std::pair<HINSTANCE, std::string>> names;
};

CursorNames& Cursors() {
    static CursorNames* c = new CursorNames;
    return *c;
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    if (!lpCursorName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!hInstance) {
        if (!IS_INTRESOURCE(lpCursorName)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpCursorName));
        static constexpr UINT kStandard[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                             32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
        // Only the listed ids exist without a module. Each handle is built from its id, so 32512
        // (0x7F00) is always 0x00C17F00.
        for (UINT s : kStandard)
            if (s == id) return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x00C10000u | id));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Cursors of modules are only shapes: each name gets a stable handle of
    // its own so that comparisons and SetCursor round-trips work.
    auto& c = Cursors();
    std::lock_guard lk(c.mu);
    std::string name = ClassNameOf(lpCursorName);
    for (std::size_t i = 0; i < c.names.size(); ++i)
        if (c.names[i].first == hInstance && SameText(c.names[i].second.c_str(), name.c_str()))
            return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x00C20000u + i));
    // The limit keeps index handles below 0x00C30000, where the standard icons begin.
    if (c.names.size() >= 0xffff) return nullptr;
    c.names.emplace_back(hInstance, name);
    return reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x00C20000u + c.names.size() - 1));
}

HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (!lpIconName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!hInstance) {
        // A name given as text becomes id 0, which fails the range test below and ends in the same
        // error as an unknown number.
        auto id = IS_INTRESOURCE(lpIconName) ? static_cast<UINT>(reinterpret_cast<std::uintptr_t>(lpIconName)) : 0u;
        if (id >= 32512 && id <= 32517) return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x00C30000u | id));
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // An icon the module really has comes with its pixels; a name it lacks
    // still gets a stable handle, as cursors do.
    if (HICON image = platform::gdi::LoadIconImage(hInstance, lpIconName)) return image;
    auto& c = Cursors();
    std::lock_guard lk(c.mu);
    std::string name = ClassNameOf(lpIconName);
    // The prefix keeps an icon from getting the handle of a cursor with the same name in the same
    // module.
    name.insert(0, "icon:");
    for (std::size_t i = 0; i < c.names.size(); ++i)
        if (c.names[i].first == hInstance && SameText(c.names[i].second.c_str(), name.c_str()))
            return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x00C20000u + i));
    if (c.names.size() >= 0xffff) return nullptr;
    c.names.emplace_back(hInstance, name);
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x00C20000u + c.names.size() - 1));
}

// The image is released first if there is one; the handles made from names or standard ids own
// nothing, so any non-null handle reports success.
BOOL DestroyIcon(HICON hIcon) { return platform::gdi::DestroyIconImage(hIcon) || hIcon != nullptr; }

BOOL DestroyCursor(HCURSOR hCursor) { return hCursor != nullptr; }

int ShowCursor(BOOL bShow) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    // The count may go negative; each call moves it by one and returns the new value.
    a.showCount += bShow ? 1 : -1;
    return a.showCount;
}

UINT GetDoubleClickTime(void) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    return a.doubleClickTime;
}

BOOL SetDoubleClickTime(UINT uInterval) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    // Zero restores the default of 500 milliseconds.
    a.doubleClickTime = uInterval ? uInterval : 500;
    return TRUE;
}

BOOL SwapMouseButton(BOOL fSwap) {
    auto& a = Async();
    std::lock_guard lk(a.mu);
    BOOL old = a.swapped;
    // Affects only buttons injected from now on; events already queued keep the button they were
    // given.
    a.swapped = fSwap != 0;
    return old;
}
