// Values of the system profile (WIN.INI) that other parts of the floor
// know better than the file: the printing floor answers "windows"/"device"
// from the CUPS destinations.
#pragma once

#include <platform/types.h>

#include <string>

namespace platform::kernel {

// Answers a section and key of the system profile; false leaves it to the file.
using SystemProfileProvider = bool (*)(const char* section, const char* key, std::string& value);
TV_INTERNAL void SetSystemProfileProvider(SystemProfileProvider provider);

}  // namespace platform::kernel
