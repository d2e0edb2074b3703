// Desktop keys as the system must see them, as data.
#include "present/keymap.h"

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::present::DesktopKeyEvents;
using platform::present::KeyEvent;

std::vector<KeyEvent> Events(SDL_Scancode code, bool down, bool numLock, bool altGr = false) {
    KeyEvent out[2];
    const int n = DesktopKeyEvents(code, down, numLock, altGr, out);
    return std::vector<KeyEvent>(out, out + n);
}

TEST(DesktopKeys, AsAWindowsKeyboardReportsThem) {
    const struct {
        SDL_Scancode code;
        bool down, numLock, altGr;
        std::vector<KeyEvent> events;
    } cases[] = {
        {SDL_SCANCODE_NUMLOCKCLEAR, true, false, false, {{VK_NUMLOCK, 0x45, true, true}}},
        {SDL_SCANCODE_PAUSE, true, false, false, {{VK_PAUSE, 0x45, false, true}}},
        {SDL_SCANCODE_KP_1, true, true, false, {{VK_NUMPAD1, 0x4F, false, true}}},
        {SDL_SCANCODE_KP_1, true, false, false, {{VK_END, 0x4F, false, true}}},
        {SDL_SCANCODE_KP_5, false, false, false, {{VK_CLEAR, 0x4C, false, false}}},
        {SDL_SCANCODE_KP_PERIOD, true, false, false, {{VK_DELETE, 0x53, false, true}}},
        {SDL_SCANCODE_KP_ENTER, true, false, false, {{VK_RETURN, 0x1C, true, true}}},
        {SDL_SCANCODE_END, true, true, false, {{VK_END, 0x4F, true, true}}},
        {SDL_SCANCODE_PRINTSCREEN, true, false, false, {}},
        {SDL_SCANCODE_PRINTSCREEN, false, false, false, {{VK_SNAPSHOT, 1, false, false}}},
        {SDL_SCANCODE_RALT, true, false, true, {{VK_LCONTROL, 0x1D, false, true}, {VK_RMENU, 0x38, true, true}}},
        {SDL_SCANCODE_RALT, false, false, true, {{VK_RMENU, 0x38, true, false}, {VK_LCONTROL, 0x1D, false, false}}},
        {SDL_SCANCODE_RALT, true, false, false, {{VK_RMENU, 0x38, true, true}}},
        {SDL_SCANCODE_RSHIFT, true, false, false, {{VK_RSHIFT, 0x36, false, true}}},
        {SDL_SCANCODE_Q, true, false, false, {{'Q', 0x10, false, true}}},
        {SDL_SCANCODE_UNKNOWN, true, false, false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Events(c.code, c.down, c.numLock, c.altGr), c.events) << c.code;
}

}  // namespace
