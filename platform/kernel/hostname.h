// File names cross between the system's code page (1252) and the host's
// UTF-8 here, one name (or path component) at a time.
#pragma once

#include <platform/types.h>

#include <string>
#include <string_view>

namespace platform::kernel {

// The host (UTF-8) form of a Windows name in code page 1252.
TV_INTERNAL std::string HostNameOf(std::string_view windowsName);

// The code page 1252 form of a host name; characters the code page lacks,
// and bytes that are not UTF-8, become '?', as the ANSI calls of Windows
// show them. `exact` tells whether nothing was lost.
TV_INTERNAL std::string WindowsNameOf(std::string_view hostName, bool* exact = nullptr);

// A code page 1252 character in upper case, for comparing names.
TV_INTERNAL char FoldNameChar(char c);

// True when two Windows names are equal without regard to case.
TV_INTERNAL bool SameName(std::string_view a, std::string_view b);

// Orders Windows names without regard to case (then by bytes).
TV_INTERNAL bool NameLess(std::string_view a, std::string_view b);

}  // namespace platform::kernel
