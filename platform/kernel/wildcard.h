// Windows file-name patterns: '*' and '?' with the rules FindFirstFile
// applies, compared without regard to case.
#pragma once

#include <platform/types.h>

#include <string_view>

namespace platform::kernel {

// True when `name` (one file name, no folder) matches `pattern`.
// "*.*" and "*" match every name, "*." the names without a dot, "?" one
// character (or none at the end of the name or before its extension's dot),
// "*.txt" the names whose last extension is txt.
TV_INTERNAL bool MatchWildcard(std::string_view pattern, std::string_view name);

TV_INTERNAL bool HasWildcard(std::string_view pattern);

}  // namespace platform::kernel
