// The 5250 side as a program that was not built with the suite: a Python
// script loads the library through ctypes and activates and deactivates a
// session of each provider against the scripted partner of this process.
#include "appcfixture.h"

#include <tvtest/foreignhost.h>

namespace {

using namespace appctest;

constexpr char kPythonCaller[] = R"(import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
provider = int(sys.argv[2])
out = (ctypes.c_uint32 * 2)(0, 0)
if lib.ActConnDll(3, out, provider) != 1: sys.exit("activation refused")
print("window", hex(out[0]), "message", out[1])
if lib.DesactConnDll(3, out) != 1 or out[0] != 0: sys.exit("deactivation refused")
)";

class AppcForeignHost : public AppcTest {};

TEST_F(AppcForeignHost, APythonScriptActivatesSessionsOfBothProvidersThroughCtypes) {
    StartHost("");
    for (int provider : {APPC_PROVIDER_ROUTER, APPC_PROVIDER_WINAPPC}) {
        const tvtest::HostRun run =
            tvtest::RunPythonHost("appc.py", kPythonCaller, {TV_APPCLINK_LIBRARY, std::to_string(provider)});
        EXPECT_EQ(run.status, 0) << "provider " << provider << ": " << run.output;
        EXPECT_NE(run.output.find("message 1127"), std::string::npos) << run.output;
    }
}

}  // namespace
