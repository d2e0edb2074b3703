/*
 * Turns one press or release of a desktop key into the key events a Windows keyboard would send.
 * TranslateKey finds the virtual key in a constant table and asks KeyScanCode for the scan code
 * and extended bit. DesktopKeyEvents builds on it and treats Print Screen, AltGr and the keypad
 * without Num Lock apart. Nothing is remembered between calls: the caller passes in the state of
 * Num Lock and whether the key is AltGr.
 */
#include "present/keymap.h"

#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <linux/input-event-codes.h>

namespace platform::present {

namespace {

// Desktop keys to virtual keys; the scan codes and extended bits come from
// the floor's keyboard table, which key injection uses as well. Only the
// keypad's Enter differs from the key of its virtual key.
struct KeyRow {
    unsigned code;
    UINT vk;
    // Both Enter keys are VK_RETURN, so a lookup by virtual key can't tell them apart; this flag
    // adds the extended bit for the keypad's one.
    bool extendedTwin;  // the extended one of two keys with one virtual key
};

// The first row with a matching code wins, so a second row for the same code would never be
// reached. Letters and digits stand for themselves, as their virtual keys equal the ASCII capitals
// and digits.
constexpr KeyRow kKeys[] = {
    {KEY_A, 'A', false}, {KEY_B, 'B', false}, {KEY_C, 'C', false},
    {KEY_D, 'D', false}, {KEY_E, 'E', false}, {KEY_F, 'F', false},
    {KEY_G, 'G', false}, {KEY_H, 'H', false}, {KEY_I, 'I', false},
    {KEY_J, 'J', false}, {KEY_K, 'K', false}, {KEY_L, 'L', false},
    {KEY_M, 'M', false}, {KEY_N, 'N', false}, {KEY_O, 'O', false},
    {KEY_P, 'P', false}, {KEY_Q, 'Q', false}, {KEY_R, 'R', false},
    {KEY_S, 'S', false}, {KEY_T, 'T', false}, {KEY_U, 'U', false},
    {KEY_V, 'V', false}, {KEY_W, 'W', false}, {KEY_X, 'X', false},
    {KEY_Y, 'Y', false}, {KEY_Z, 'Z', false},
    {KEY_1, '1', false}, {KEY_2, '2', false}, {KEY_3, '3', false},
    {KEY_4, '4', false}, {KEY_5, '5', false}, {KEY_6, '6', false},
    {KEY_7, '7', false}, {KEY_8, '8', false}, {KEY_9, '9', false},
    {KEY_0, '0', false},
    {KEY_ENTER, VK_RETURN, false}, {KEY_ESC, VK_ESCAPE, false},
    {KEY_BACKSPACE, VK_BACK, false}, {KEY_TAB, VK_TAB, false},
    {KEY_SPACE, VK_SPACE, false},
    {KEY_MINUS, 0xBD, false}, {KEY_EQUAL, 0xBB, false},
    {KEY_LEFTBRACE, 0xDB, false}, {KEY_RIGHTBRACE, 0xDD, false},
    {KEY_BACKSLASH, 0xDC, false}, {KEY_SEMICOLON, 0xBA, false},
    {KEY_APOSTROPHE, 0xDE, false}, {KEY_GRAVE, 0xC0, false},
    {KEY_COMMA, 0xBC, false}, {KEY_DOT, 0xBE, false},
    {KEY_SLASH, 0xBF, false}, {KEY_CAPSLOCK, VK_CAPITAL, false},
    {KEY_F1, VK_F1, false}, {KEY_F2, VK_F2, false}, {KEY_F3, VK_F3, false},
    {KEY_F4, VK_F4, false}, {KEY_F5, VK_F5, false}, {KEY_F6, VK_F6, false},
    {KEY_F7, VK_F7, false}, {KEY_F8, VK_F8, false}, {KEY_F9, VK_F9, false},
    {KEY_F10, VK_F10, false}, {KEY_F11, VK_F11, false}, {KEY_F12, VK_F12, false},
    {KEY_SYSRQ, VK_SNAPSHOT, false}, {KEY_SCROLLLOCK, VK_SCROLL, false},
    {KEY_PAUSE, VK_PAUSE, false},
    {KEY_INSERT, VK_INSERT, false}, {KEY_HOME, VK_HOME, false},
    {KEY_PAGEUP, VK_PRIOR, false}, {KEY_DELETE, VK_DELETE, false},
    {KEY_END, VK_END, false}, {KEY_PAGEDOWN, VK_NEXT, false},
    {KEY_RIGHT, VK_RIGHT, false}, {KEY_LEFT, VK_LEFT, false},
    {KEY_DOWN, VK_DOWN, false}, {KEY_UP, VK_UP, false},
    {KEY_NUMLOCK, VK_NUMLOCK, false}, {KEY_KPSLASH, VK_DIVIDE, false},
    {KEY_KPASTERISK, VK_MULTIPLY, false}, {KEY_KPMINUS, VK_SUBTRACT, false},
    {KEY_KPPLUS, VK_ADD, false}, {KEY_KPENTER, VK_RETURN, true},
    {KEY_KP1, VK_NUMPAD1, false}, {KEY_KP2, VK_NUMPAD2, false},
    {KEY_KP3, VK_NUMPAD3, false}, {KEY_KP4, VK_NUMPAD4, false},
    {KEY_KP5, VK_NUMPAD5, false}, {KEY_KP6, VK_NUMPAD6, false},
    {KEY_KP7, VK_NUMPAD7, false}, {KEY_KP8, VK_NUMPAD8, false},
    {KEY_KP9, VK_NUMPAD9, false}, {KEY_KP0, VK_NUMPAD0, false},
    {KEY_KPDOT, VK_DECIMAL, false}, {KEY_COMPOSE, VK_APPS, false},
    // Each side by its own key, so that the system knows which one is down.
    {KEY_LEFTCTRL, VK_LCONTROL, false}, {KEY_LEFTSHIFT, VK_LSHIFT, false},
    {KEY_LEFTALT, VK_LMENU, false}, {KEY_RIGHTCTRL, VK_RCONTROL, false},
    {KEY_RIGHTSHIFT, VK_RSHIFT, false}, {KEY_RIGHTALT, VK_RMENU, false},
};

// The keypad's keys while Num Lock is off: the navigation keys, with the
// keypad's scan codes and not extended.
struct KeypadRow {
    unsigned code;
    UINT vk;
};
// Only the digits and the point change with Num Lock. The keypad's operators and Enter have no row
// here and keep their usual event.
constexpr KeypadRow kKeypadNavigation[] = {
    {KEY_KP0, VK_INSERT}, {KEY_KP1, VK_END},    {KEY_KP2, VK_DOWN},
    {KEY_KP3, VK_NEXT},   {KEY_KP4, VK_LEFT},   {KEY_KP5, VK_CLEAR},
    {KEY_KP6, VK_RIGHT},  {KEY_KP7, VK_HOME},   {KEY_KP8, VK_UP},
    {KEY_KP9, VK_PRIOR},  {KEY_KPDOT, VK_DELETE},
};

// Print Screen's release carries scan field 1, as the keyboard driver reports it.
constexpr UINT kPrintScreenReleaseScan = 1;

}  // namespace

// On false, `out` is left as it was.
bool TranslateKey(unsigned code, KeyInfo& out) {
    for (const KeyRow& k : kKeys)
        if (k.code == code) {
            UINT scan = 0;
            bool extended = false;
            // A key that has a row but no scan code counts as unknown too.
            if (!platform::user::KeyScanCode(k.vk, &scan, &extended)) return false;
            out = KeyInfo{k.vk, scan, extended || k.extendedTwin};
            return true;
        }
    return false;
}

int DesktopKeyEvents(unsigned code, bool down, bool numLock, bool altGr, KeyEvent out[2]) {
    // Handled before the lookup, because the key has a row in kKeys and would otherwise report its
    // press as well.
    if (code == KEY_SYSRQ) {
        if (down) return 0;
        out[0] = KeyEvent{VK_SNAPSHOT, kPrintScreenReleaseScan, false, false};
        return 1;
    }
    KeyInfo k;
    if (!TranslateKey(code, k)) return 0;
    const KeyEvent key{k.vk, k.scan, k.extended, down};
    // The two events nest: a press sends Control and then Alt, a release Alt and then Control, so
    // Control is down for as long as Alt is. Without `altGr` the right Alt goes on as a single
    // event.
    if (code == KEY_RIGHTALT && altGr) {
        const KeyEvent control{VK_LCONTROL, 0x1D, false, down};
        out[0] = down ? control : key;
        out[1] = down ? key : control;
        return 2;
    }
    if (!numLock)
        for (const KeypadRow& r : kKeypadNavigation)
            if (r.code == code) {
                // The scan code stays that of the digit: keypad 7 becomes VK_HOME with the scan
                // code of VK_NUMPAD7. With the extended bit clear, programs can tell it from the
                // separate Home key.
                out[0] = KeyEvent{r.vk, k.scan, false, down};
                return 1;
            }
    out[0] = key;
    return 1;
}

}  // namespace platform::present
