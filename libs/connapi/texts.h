// The library's string resources and formatting with them.
#pragma once

#include <platform/types.h>

#include <string>

namespace connapi {

// String `id` of the library's string table (empty when missing).
TV_INTERNAL std::string ConnText(UINT id, std::size_t max = 256);
// printf-style formatting of a text of the library's own table.
TV_INTERNAL std::string ConnFormat(const char* format, ...);
// The library's module handle, set by its entry routine.
TV_INTERNAL HINSTANCE ConnInstance();
void SetConnInstance(HINSTANCE instance);

}  // namespace connapi
