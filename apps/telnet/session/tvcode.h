// The common library's scrambler and profile escaping, and the colour
// template section the settings file shares with the colour dialog.
#pragma once

#include <platform/types.h>
#include <tvcore32.h>

// Sixteen custom colours in section "COLOR TEMPLATE"; read when `read` is set.
TV_INTERNAL int TVGetPrivateProfileTemplate(const char* file, DWORD* colours, int read);
