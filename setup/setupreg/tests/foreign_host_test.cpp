// An installer that was not built with the suite registers the library: a
// Python script loads the copy beside the scripts through ctypes and calls
// its two entries, which find the scripts in the library's own folder.
#include "setuptest.h"

#include <tvtest/foreignhost.h>

using namespace setuptest;

namespace {

constexpr char kPythonInstaller[] = R"(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
entry = getattr(lib, sys.argv[2])
entry.restype = ctypes.c_int32
print("result", entry())
)";

TEST_F(SetupReg, APythonInstallerRegistersAndUnregistersThroughCtypes) {
    Script(0, ProbeAction(1, "ProbeA", "ProbeB"));
    const std::string library = folder_ + "/libtvsetupreg.so";
    tvtest::HostRun run = tvtest::RunPythonHost("install.py", kPythonInstaller, {library, "DllRegisterServer"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("result 0"), std::string::npos) << run.output;
    EXPECT_EQ(TakeLog(), "ProbeA;") << "the scripts beside the library ran";
    run = tvtest::RunPythonHost("install.py", kPythonInstaller, {library, "DllUnregisterServer"});
    EXPECT_NE(run.output.find("result 0"), std::string::npos) << run.output;
    EXPECT_EQ(TakeLog(), "ProbeB;");
}

}  // namespace
