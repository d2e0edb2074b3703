// What the printer's benchmarks start from: a sandbox with the C:\HP
// folder, and the printer's session as start-up leaves it. Made on the
// first call; gives the sandbox's folder.
#pragma once

#include "hostprint.h"

#include <platform/win32.h>
#include <tvbench/sandbox.h>

#include <cstdlib>
#include <string>

inline const std::string& PrinterBenchSetup(const char* name) {
    static bool done = false;
    const std::string& folder = tvbench::Sandbox(name);
    if (done) return folder;
    done = true;
    if (std::system(("mkdir -p '" + folder + "/c/HP'").c_str()) != 0) std::abort();
    g_instance = GetModuleHandleA(nullptr);
    if (!PRT_AllocSession()) std::abort();
    return folder;
}
