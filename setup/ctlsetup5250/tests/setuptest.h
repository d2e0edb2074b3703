// Steering the 5250 control's stand-in: what its registration answers and
// whether it loads at all (its README).
#pragma once

#include <platform/win32.h>

namespace ctlsetuptest {

inline void SetStandIn(const char* name, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\Standins\\tvhostctl5250", 0, nullptr, 0, KEY_SET_VALUE,
                    nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

}  // namespace ctlsetuptest
