// What the library's files share: its own module instance.
#pragma once

#include <platform/win32.h>

namespace barctl {

HINSTANCE LibInstance();

}  // namespace barctl
