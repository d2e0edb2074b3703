// Desktop keys to virtual keys and PC scan codes. Desktop keys are the
// kernel's input key codes (an X key code less 8 on an evdev keyboard).
#pragma once

#include <platform/types.h>

#include <cstdint>

namespace platform::present {

struct KeyInfo {
    UINT vk = 0;
    UINT scan = 0;
    bool extended = false;
};

// False for keys the system has no virtual key for.
TV_INTERNAL bool TranslateKey(unsigned code, KeyInfo& out);

// A key event as the keyboard reports it to the system.
struct KeyEvent {
    UINT vk = 0;
    UINT scan = 0;
    bool extended = false;
    bool down = false;
    bool operator==(const KeyEvent&) const = default;
};

// What a desktop key press or release becomes, as a Windows keyboard would
// report it: the keypad's navigation keys while Num Lock is off, the
// layout's AltGr as left Control and right Alt, Print Screen only on its
// release. `numLock` is the desktop's Num Lock; `altGr` says the key is the
// layout's AltGr. Answers the number of events written to `out`.
TV_INTERNAL int DesktopKeyEvents(unsigned code, bool down, bool numLock, bool altGr, KeyEvent out[2]);

}  // namespace platform::present
