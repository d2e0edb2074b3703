// Linked into a program (tv_program_start): the program's static objects
// are built after those of every library it links, so this is the moment
// the process has started, and the libraries' entry routines run now
// rather than at the first module call.
#include "kernel/module_internal.h"

namespace {

struct ProgramStart {
    ProgramStart() { platform::kernel::AttachPendingModules(); }
};

ProgramStart g_programStart;

}  // namespace
