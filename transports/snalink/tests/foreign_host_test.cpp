// The 3270 engine side as a program that was not built with the suite: a
// Python script loads the SNA layer through ctypes and configures and
// starts an 802.2 link, answered by the stand-in data link it loads.
#include "caller.h"

#include <tvtest/foreignhost.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kPythonEngineSide[] = R"(import ctypes, sys
sna = ctypes.CDLL(sys.argv[1])
user32 = ctypes.CDLL(sys.argv[2])
config = ctypes.create_string_buffer(bytes.fromhex(sys.argv[3]))
user32.CreateWindowExA.restype = ctypes.c_void_p
user32.CreateWindowExA.argtypes = ([ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32] +
                                   [ctypes.c_int] * 4 + [ctypes.c_void_p] * 4)
comm = sna.comm_SNA
comm.restype = ctypes.c_short
comm.argtypes = [ctypes.c_uint32] * 6 + [ctypes.c_void_p]
window = user32.CreateWindowExA(0, b"STATIC", b"", 0, 0, 0, 0, 0, None, None, None, None)
if not window: sys.exit("no window")
CONFIGURE, START_LINK = int(sys.argv[4]), int(sys.argv[5])
if comm(CONFIGURE, 0, window, 1, 0, 0, ctypes.cast(config, ctypes.c_void_p)) != 1: sys.exit("configuration refused")
if comm(START_LINK, 1, 0, 0, 0, 0, None) != 1: sys.exit("the link did not start")
print("link started")
)";

TEST(SnaForeignHost, APythonScriptConfiguresAndStartsALinkThroughCtypes) {
    std::string config;
    for (std::uint8_t byte : snatest::Config(1)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        config += hex;
    }
    const tvtest::HostRun run =
        tvtest::RunPythonHost("engine.py", kPythonEngineSide,
                              {TV_SNALINK_LIBRARY, TV_PLATFORM_LIBRARY, config, std::to_string(SNA_CONFIGURE),
                               std::to_string(SNA_START_LINK)});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("link started"), std::string::npos) << run.output;
}

}  // namespace
