/*
 * Copies sixteen colours between the caller's array and the keys BKG0 to BKG15 of a profile file,
 * as hexadecimal text.
 */
#include "tvcode.h"

#include <platform/profile.h>

#include <cstdio>
#include <cstdlib>

int TVGetPrivateProfileTemplate(const char* file, DWORD* colours, int read) {
    for (int i = 0; i < 16; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "BKG%d", i);
        if (read) {
            char value[40];
            GetPrivateProfileStringA("COLOR TEMPLATE", key, "0X0", value, sizeof value, file);
            // Base 16 accepts the number with or without 0X, so both written forms read back. A
            // missing key or text without digits gives 0.
            colours[i] = static_cast<DWORD>(std::strtoul(value, nullptr, 16));
        } else {
            char value[16];
            // The "%#.8lX" form: no prefix for zero.
            std::snprintf(value, sizeof value, colours[i] ? "0X%08X" : "%08X", colours[i]);
            WritePrivateProfileStringA("COLOR TEMPLATE", key, value, file);
        }
    }
    return 16;
}
