// The auto-login's prompt matcher: 1 when `prompt` (ignoring case) stands in
// the final run of printable bytes of the chunk, which must end the chunk.
#pragma once

#include <platform/types.h>

TV_INTERNAL int TN_MatchPromptIn(const BYTE* chunk, int count, const char* prompt);
