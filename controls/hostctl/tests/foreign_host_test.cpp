// An installer that was not built with the suite registers the control: a
// Python script loads the module through ctypes and calls its
// self-registration, and a container of this process then creates the
// control from what it wrote.
#include "hostctl_fixture.h"

#include <tvtest/foreignhost.h>

namespace {

using namespace hostctltest;

constexpr char kPythonInstaller[] = R"(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
lib.DllRegisterServer.restype = ctypes.c_int32
print("result", lib.DllRegisterServer())
)";

TEST(HostCtlForeignHost, APythonInstallerRegistersTheControlThroughCtypes) {
    ASSERT_EQ(S_OK, OleInitialize(nullptr));
    ASSERT_EQ(S_OK, SelfRegister(false));
    const tvtest::HostRun run = tvtest::RunPythonHost("install.py", kPythonInstaller, {TV_HOSTCTL_LIBRARY});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("result 0"), std::string::npos) << run.output;
    {
        tvcomtest::Container container;
        EXPECT_EQ(S_OK, container.Create(kProgId));
    }
    CoFreeUnusedLibraries();
    OleUninitialize();
}

}  // namespace
