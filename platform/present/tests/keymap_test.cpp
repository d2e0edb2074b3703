// Desktop keys as the system must see them, as data.
#include "present/keymap.h"

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <vector>

namespace {

using platform::present::DesktopKeyEvents;
using platform::present::KeyEvent;

// Collects what one key change produces. The array has room for two events, the most a case below
// expects, and a count of 0 gives an empty vector that equals {} in the table.
std::vector<KeyEvent> Events(unsigned code, bool down, bool numLock, bool altGr = false) {
    KeyEvent out[2];
    const int n = DesktopKeyEvents(code, down, numLock, altGr, out);
    return std::vector<KeyEvent>(out, out + n);
}

// The last value of an event follows `down`; the third separates keys that share a scan code, as
// keypad 1 and End do with 0x4F. Num Lock changes the key but not that code. With altGr, right Alt
// brings a left Control that is pressed before it and released after it.
TEST(DesktopKeys, AsAWindowsKeyboardReportsThem) {
    const struct {
        unsigned code;
        bool down, numLock, altGr;
        std::vector<KeyEvent> events;
    } cases[] = {
        {KEY_NUMLOCK, true, false, false, {{VK_NUMLOCK, 0x45, true, true}}},
        {KEY_PAUSE, true, false, false, {{VK_PAUSE, 0x45, false, true}}},
        {KEY_KP1, true, true, false, {{VK_NUMPAD1, 0x4F, false, true}}},
        {KEY_KP1, true, false, false, {{VK_END, 0x4F, false, true}}},
        {KEY_KP5, false, false, false, {{VK_CLEAR, 0x4C, false, false}}},
        {KEY_KPDOT, true, false, false, {{VK_DELETE, 0x53, false, true}}},
        {KEY_KPENTER, true, false, false, {{VK_RETURN, 0x1C, true, true}}},
        {KEY_END, true, true, false, {{VK_END, 0x4F, true, true}}},
        {KEY_SYSRQ, true, false, false, {}},
        {KEY_SYSRQ, false, false, false, {{VK_SNAPSHOT, 1, false, false}}},
        {KEY_RIGHTALT, true, false, true, {{VK_LCONTROL, 0x1D, false, true}, {VK_RMENU, 0x38, true, true}}},
        {KEY_RIGHTALT, false, false, true, {{VK_RMENU, 0x38, true, false}, {VK_LCONTROL, 0x1D, false, false}}},
        {KEY_RIGHTALT, true, false, false, {{VK_RMENU, 0x38, true, true}}},
        {KEY_RIGHTSHIFT, true, false, false, {{VK_RSHIFT, 0x36, false, true}}},
        {KEY_Q, true, false, false, {{'Q', 0x10, false, true}}},
        {KEY_RESERVED, true, false, false, {}},
    };
    // The comparison covers order too. A failure prints the key code, which several cases share.
    for (const auto& c : cases) EXPECT_EQ(Events(c.code, c.down, c.numLock, c.altGr), c.events) << c.code;
}

}  // namespace
