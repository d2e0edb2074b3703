// The printer program installed in the test's drive C (C:\HPRINT) with the
// coax adapter double beside it, which it finds before the simulated
// adapter of the build (that one keeps its adapter in memory that an unload
// leaves behind, which the program's leak check would report). Gives the
// folder. HOSTPRINT_PROGRAM and HOSTPRINT_TEST_DIR come from the build.
#pragma once

#include <tvtest/sandbox.h>

#include <cstdlib>
#include <string>

namespace hptest {

inline std::string InstallProgram() {
    const std::string dir = tvtest::DriveC() + "/HPRINT";
    std::system(("mkdir -p '" + dir + "' && cp '" HOSTPRINT_PROGRAM "' '" + dir + "/hostprint' && cp '" +
                 std::string(HOSTPRINT_TEST_DIR) + "/libtvhwaccess.so' '" + dir + "/'")
                    .c_str());
    return dir;
}

}  // namespace hptest
