// For libraries that other programs load themselves.
//
// A program of the suite attaches its libraries as it starts, and
// LoadLibrary attaches what it loads; a host that loaded a library itself (a
// plain dlopen, a script through ctypes) has no such moment. Nor can the
// library attach itself while it loads: the host's loader builds the
// library's static objects one after another, and its entry routine may use
// those not built yet. So the exports that such a host calls first call
// TvModuleAttachPending before they use what the entry routine sets up: the
// entry routines still pending run then, each once, as at any module
// function.
#pragma once

#include <platform/module.h>

inline void TvModuleAttachPending() { GetModuleHandleA(nullptr); }
