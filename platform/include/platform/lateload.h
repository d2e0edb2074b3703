// For libraries that other programs load themselves.
//
// A program of the suite attaches its libraries as it starts, and
// LoadLibrary attaches what it loads; a host that loaded a library itself (a
// plain dlopen, a script through ctypes) has no such moment. Nor can the
// library's load attach it: while the host's loader builds the library's
// static objects, the ones not yet built are what its entry routine may use.
// So the exports such a host calls first call TvModuleAttachPending before
// they use what the entry routine sets up: the entry routines still pending
// run then, as at any module function, and once.
#pragma once

#include <platform/module.h>

inline void TvModuleAttachPending() { GetModuleHandleA(nullptr); }
