// Linked into a program (tv_program_start): the program's static objects
// are built after those of every library it links, so this is the moment
// the process has started, and the libraries' entry routines run now
// rather than at the first module call.
#include "kernel/module_internal.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A program whose libraries could not start would run without what they set
// up (their shared state, their windows) and fail later, or worse end as if
// all went well: it stops here, nonzero, after the reasons were given.
struct ProgramStart {
    ProgramStart() {
        if (!platform::kernel::AttachPendingModules()) {
            std::fputs("tvplatform: the program cannot start without its libraries\n", stderr);
            std::exit(EXIT_FAILURE);
        }
    }
};

ProgramStart g_programStart;

}  // namespace
