#include "present/keymap.h"

#include <platform/internal/user_internal.h>
#include <platform/user.h>

namespace platform::present {

namespace {

// Desktop keys to virtual keys; the scan codes and extended bits come from
// the floor's keyboard table, which key injection uses as well. Only the
// keypad's Enter differs from the key of its virtual key.
struct KeyRow {
    SDL_Scancode code;
    UINT vk;
    bool extendedTwin;  // the extended one of two keys with one virtual key
};

constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_A, 'A', false}, {SDL_SCANCODE_B, 'B', false}, {SDL_SCANCODE_C, 'C', false},
    {SDL_SCANCODE_D, 'D', false}, {SDL_SCANCODE_E, 'E', false}, {SDL_SCANCODE_F, 'F', false},
    {SDL_SCANCODE_G, 'G', false}, {SDL_SCANCODE_H, 'H', false}, {SDL_SCANCODE_I, 'I', false},
    {SDL_SCANCODE_J, 'J', false}, {SDL_SCANCODE_K, 'K', false}, {SDL_SCANCODE_L, 'L', false},
    {SDL_SCANCODE_M, 'M', false}, {SDL_SCANCODE_N, 'N', false}, {SDL_SCANCODE_O, 'O', false},
    {SDL_SCANCODE_P, 'P', false}, {SDL_SCANCODE_Q, 'Q', false}, {SDL_SCANCODE_R, 'R', false},
    {SDL_SCANCODE_S, 'S', false}, {SDL_SCANCODE_T, 'T', false}, {SDL_SCANCODE_U, 'U', false},
    {SDL_SCANCODE_V, 'V', false}, {SDL_SCANCODE_W, 'W', false}, {SDL_SCANCODE_X, 'X', false},
    {SDL_SCANCODE_Y, 'Y', false}, {SDL_SCANCODE_Z, 'Z', false},
    {SDL_SCANCODE_1, '1', false}, {SDL_SCANCODE_2, '2', false}, {SDL_SCANCODE_3, '3', false},
    {SDL_SCANCODE_4, '4', false}, {SDL_SCANCODE_5, '5', false}, {SDL_SCANCODE_6, '6', false},
    {SDL_SCANCODE_7, '7', false}, {SDL_SCANCODE_8, '8', false}, {SDL_SCANCODE_9, '9', false},
    {SDL_SCANCODE_0, '0', false},
    {SDL_SCANCODE_RETURN, VK_RETURN, false}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, false}, {SDL_SCANCODE_TAB, VK_TAB, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, false},
    {SDL_SCANCODE_MINUS, 0xBD, false}, {SDL_SCANCODE_EQUALS, 0xBB, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, false}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, false}, {SDL_SCANCODE_SEMICOLON, 0xBA, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, false}, {SDL_SCANCODE_GRAVE, 0xC0, false},
    {SDL_SCANCODE_COMMA, 0xBC, false}, {SDL_SCANCODE_PERIOD, 0xBE, false},
    {SDL_SCANCODE_SLASH, 0xBF, false}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, false},
    {SDL_SCANCODE_F1, VK_F1, false}, {SDL_SCANCODE_F2, VK_F2, false}, {SDL_SCANCODE_F3, VK_F3, false},
    {SDL_SCANCODE_F4, VK_F4, false}, {SDL_SCANCODE_F5, VK_F5, false}, {SDL_SCANCODE_F6, VK_F6, false},
    {SDL_SCANCODE_F7, VK_F7, false}, {SDL_SCANCODE_F8, VK_F8, false}, {SDL_SCANCODE_F9, VK_F9, false},
    {SDL_SCANCODE_F10, VK_F10, false}, {SDL_SCANCODE_F11, VK_F11, false}, {SDL_SCANCODE_F12, VK_F12, false},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, false}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, false}, {SDL_SCANCODE_HOME, VK_HOME, false},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, false}, {SDL_SCANCODE_DELETE, VK_DELETE, false},
    {SDL_SCANCODE_END, VK_END, false}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, false},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, false}, {SDL_SCANCODE_LEFT, VK_LEFT, false},
    {SDL_SCANCODE_DOWN, VK_DOWN, false}, {SDL_SCANCODE_UP, VK_UP, false},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, false}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, false},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, false}, {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, false},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, false}, {SDL_SCANCODE_KP_ENTER, VK_RETURN, true},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, false}, {SDL_SCANCODE_KP_2, VK_NUMPAD2, false},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, false}, {SDL_SCANCODE_KP_4, VK_NUMPAD4, false},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, false}, {SDL_SCANCODE_KP_6, VK_NUMPAD6, false},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, false}, {SDL_SCANCODE_KP_8, VK_NUMPAD8, false},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, false}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, false},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, false}, {SDL_SCANCODE_APPLICATION, VK_APPS, false},
    // Each side by its own key, so that the system knows which one is down.
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, false}, {SDL_SCANCODE_LSHIFT, VK_LSHIFT, false},
    {SDL_SCANCODE_LALT, VK_LMENU, false}, {SDL_SCANCODE_RCTRL, VK_RCONTROL, false},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, false}, {SDL_SCANCODE_RALT, VK_RMENU, false},
};

// The keypad's keys while Num Lock is off: the navigation keys, with the
// keypad's scan codes and not extended.
struct KeypadRow {
    SDL_Scancode code;
    UINT vk;
};
constexpr KeypadRow kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_END},    {SDL_SCANCODE_KP_2, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NEXT},   {SDL_SCANCODE_KP_4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_HOME},   {SDL_SCANCODE_KP_8, VK_UP},
    {SDL_SCANCODE_KP_9, VK_PRIOR},  {SDL_SCANCODE_KP_PERIOD, VK_DELETE},
};

// Print Screen's release carries scan field 1, as the keyboard driver reports it.
constexpr UINT kPrintScreenReleaseScan = 1;

}  // namespace

bool TranslateKey(SDL_Scancode code, KeyInfo& out) {
    for (const KeyRow& k : kKeys)
        if (k.code == code) {
            UINT scan = 0;
            bool extended = false;
            if (!platform::user::KeyScanCode(k.vk, &scan, &extended)) return false;
            out = KeyInfo{k.vk, scan, extended || k.extendedTwin};
            return true;
        }
    return false;
}

int DesktopKeyEvents(SDL_Scancode code, bool down, bool numLock, bool altGr, KeyEvent out[2]) {
    if (code == SDL_SCANCODE_PRINTSCREEN) {
        if (down) return 0;
        out[0] = KeyEvent{VK_SNAPSHOT, kPrintScreenReleaseScan, false, false};
        return 1;
    }
    KeyInfo k;
    if (!TranslateKey(code, k)) return 0;
    const KeyEvent key{k.vk, k.scan, k.extended, down};
    if (code == SDL_SCANCODE_RALT && altGr) {
        const KeyEvent control{VK_LCONTROL, 0x1D, false, down};
        out[0] = down ? control : key;
        out[1] = down ? key : control;
        return 2;
    }
    if (!numLock)
        for (const KeypadRow& r : kKeypadNavigation)
            if (r.code == code) {
                out[0] = KeyEvent{r.vk, k.scan, false, down};
                return 1;
            }
    out[0] = key;
    return 1;
}

unsigned char ToCp1252(std::uint32_t ucs) {
    if (ucs < 0x80 || (ucs >= 0xA0 && ucs <= 0xFF)) return static_cast<unsigned char>(ucs);
    static constexpr std::uint16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                                0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == ucs) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

}  // namespace platform::present
