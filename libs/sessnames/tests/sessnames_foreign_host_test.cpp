// A program that was not built with the suite uses the service: a Python
// script loads the library through ctypes, finds the session this process
// registered and registers one of its own, which this process then finds.
#include "snstest.h"

#include <tvtest/foreignhost.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace snstest;

namespace {

// Runs one exchange of session names between this process and a Python one. The test registers QA,
// then starts the script on a second thread with two library paths, QA's window and the path of a
// marker file. The script looks QA up, registers QB and keeps it until that file exists, while the
// test polls for QB, writes the file and joins. The packed structure has to match the C record:
// 2+2+3+2+83+4+2+2+4+2+2 is 108 bytes, with the window at offset 92.
constexpr char kPythonClient[] = R"(import ctypes, os, sys, time
sns = ctypes.CDLL(sys.argv[1])
user32 = ctypes.CDLL(sys.argv[2])
theirs = int(sys.argv[3])
done = sys.argv[4]
class Session(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("reserved0", ctypes.c_uint16), ("kind", ctypes.c_uint16), ("shortName", ctypes.c_char * 3),
                ("reserved1", ctypes.c_char * 2), ("text", ctypes.c_char * 83), ("window", ctypes.c_uint32),
                ("status", ctypes.c_int16), ("reserved2", ctypes.c_char * 2), ("id", ctypes.c_uint32),
                ("secondId", ctypes.c_int16), ("reserved3", ctypes.c_char * 2)]
assert ctypes.sizeof(Session) == 108
user32.CreateWindowExA.restype = ctypes.c_void_p
user32.CreateWindowExA.argtypes = ([ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32] +
                                   [ctypes.c_int] * 4 + [ctypes.c_void_p] * 4)
handle = ctypes.c_void_p()
if sns.SNS_DllInit(ctypes.byref(handle)) != 1: sys.exit("no handle")
found = Session(kind=3, shortName=b"QA")
if sns.SNS_DllGetSession(ctypes.byref(found), handle) != 0 or found.status != 0: sys.exit("QA not found")
if found.window != theirs: sys.exit("QA has window %x, not %x" % (found.window, theirs))
window = user32.CreateWindowExA(0, b"STATIC", b"", 0, 0, 0, 0, 0, None, None, None, None)
if not window: sys.exit("no window")
mine = Session(kind=3, shortName=b"QB", window=window)
if sns.SNS_DllSetSession(ctypes.byref(mine), handle) != 0 or mine.status != 0:
    sys.exit("QB answered status %d" % mine.status)
again = Session(kind=3, shortName=b"QB")
if sns.SNS_DllGetSession(ctypes.byref(again), handle) != 0 or again.window != window: sys.exit("QB not found")
# Registered until the other process has looked the name up.
for _ in range(400):
    if os.path.exists(done): break
    time.sleep(0.05)
sns.SNS_DllRelease(ctypes.byref(handle))
print("registered QB for window", window)
)";

TEST(SessionNamesForeignHost, APythonScriptFindsAndRegistersNamesThroughCtypes) {
    SNS_HANDLE handle = nullptr;
    ASSERT_EQ(SNS_DllInit(&handle), 1);
    HWND window = MakeWindow();
    SNS_SESSION ours = Record(SNS_KIND_TELNET, "QA", window);
    ASSERT_EQ(SNS_DllSetSession(&ours, handle), 0);
    ASSERT_EQ(ours.status, SNS_STATUS_DONE);

    const std::string done = tvtest::SandboxDir() + "/looked-up";
    tvtest::HostRun run;
    // The script needs this process to answer while it runs, so it gets its own thread. That
    // thread writes run, which is read here after the join and not before.
    std::thread host([&] {
        run = tvtest::RunPythonHost(
            "snsclient.py", kPythonClient,
            {TV_SESSNAMES_LIBRARY, TV_PLATFORM_LIBRARY, std::to_string(FromHwnd(window)), done});
    });
    SNS_SESSION theirs = Record(SNS_KIND_TELNET, "QB", nullptr);
    bool found = false;
    // 400 tries, 50 ms apart, give the script about 20 seconds to start and register QB; a return
    // of 0 alone is not enough, the status has to be done too.
    for (int i = 0; i < 400 && !found; ++i) {
        found = SNS_DllGetSession(&theirs, handle) == 0 && theirs.status == SNS_STATUS_DONE;
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Written whether or not QB was found, as the script would otherwise sit out its own 20
    // seconds before it releases QB.
    tvtest::WriteHostFile(done, "");
    // The join comes before the assertions because a failing ASSERT leaves the function, and
    // destroying a thread that is still joinable ends the program.
    host.join();
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(found) << run.output;
    EXPECT_NE(run.output.find("registered QB for window " + std::to_string(theirs.window)), std::string::npos)
        << run.output;
    SNS_DllRelease(&handle);
    DestroyWindow(window);
}

}  // namespace
