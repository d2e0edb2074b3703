// The version marks of configuration files: "WWW_VERSION(n)" in the first
// bytes of a remote copy or the first line of the local file.
#pragma once

#include <cstddef>

namespace hostctl {

// The version a remote file's first chunk names (0 when it names none or
// no readable number); `errorPage` is set when the chunk reads as a
// server's error page ("ERROR", "NOT FOUND", in any case).
float RemoteConfigVersion(const char* chunk, size_t size, bool* errorPage);

// The version the local file's first line names, 0 when none.
float LocalConfigVersion(const char* line, size_t size);

}  // namespace hostctl
