// The scrambler's one engine behind tv_code and tv_cfgcode.
#pragma once

#include <platform/types.h>

// Mode 1 (passwords) or 3 (profile strings); direction 0 scrambles. With
// `compact` the compact alphabet is used whatever the mode (older values
// were written that way; the tests write such values with it).
TV_INTERNAL const char* CORE_Scramble(int mode, int direction, const char* text, bool compact);

// Whether a text carries the check characters of the wide or the compact
// alphabet.
TV_INTERNAL bool CORE_ScramblePassesCheck(const char* text, bool compact);
