// Files only their owner may read (logs that can hold a session's traffic).
#pragma once

#include <platform/types.h>

namespace platform::files {

// Creates the file at a Windows path readable and writable by its owner
// alone (mode 0600), unless it exists already. False when it could not be
// created; an existing file is left as it is.
TV_INTERNAL bool CreatePrivateFile(LPCSTR windowsPath);

}  // namespace platform::files
