// Preference toggles, the font text form and number parsing as the shared
// utility library gives them. Kept here, in a file of their own, until that
// library exists; its helper moves them over unchanged.
#pragma once

#include "tnsettings.h"

#include <platform/types.h>

TV_INTERNAL int TVPREF_IsToggle(const char* file, const char* section, const char* key, int defaultValue);
TV_INTERNAL int TVPREF_WriteToggle(const char* file, const char* section, const char* key, int value, int style);
TV_INTERNAL int TVPREF_LogFont2Str(char* buffer, const TNLOGFONT* font);
TV_INTERNAL void TVPREF_Str2LogFont(const char* text, TNLOGFONT* font);
// An optional comma, optional blanks, an optional minus sign and decimal
// digits. Returns the position after the number, or null when there is none.
TV_INTERNAL const char* TVGetNumber(const char* text, long long* value);
