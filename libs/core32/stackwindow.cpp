// This library's own copy of the stack-window check, exported for callers
// that link against it; the library does not run it at its own load.
#include "core32_internal.h"

#include <tvstackcheck.h>

namespace {

tvstack::StackWindowCheck gCheck;

}  // namespace

HWND StackWindowFind(void) { return gCheck.Find(); }

BOOL StackWindowAttach(HINSTANCE instance) { return gCheck.Attach(instance); }

BOOL StackWindowDetach(void) { return gCheck.Detach(); }
