// Preference toggles and the font text form come from the shared utility
// library; the profile fields' numbers are read here.
#pragma once

#include "tnsettings.h"

#include <platform/types.h>
#include <tvtoolbox.h>

// An optional comma, optional blanks, an optional minus sign and decimal
// digits. Returns the position after the number, or null when there is none
// (unlike the library's TVGetNumber, which reads no digits as zero).
TV_INTERNAL const char* TN_GetNumber(const char* text, long long* value);
