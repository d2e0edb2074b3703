// A program that was not built with the suite uses the library: a Python
// script loads it through ctypes, logs in to vsftpd and lists a folder,
// pumping the platform's messages itself as any such host must.
#include "vsftpd_fixture.h"

#include <tvtest/foreignhost.h>

namespace ftptest {
namespace {

// Notifications are posted to the script's window and taken from its
// queue; everything else (the task window's socket events) is dispatched.
constexpr char kPythonClient[] = R"(import ctypes, sys, time
ftp = ctypes.CDLL(sys.argv[1])
user32 = ctypes.CDLL(sys.argv[2])
port = int(sys.argv[3])
class MSG(ctypes.Structure):
    _fields_ = [("hwnd", ctypes.c_void_p), ("message", ctypes.c_uint), ("wParam", ctypes.c_size_t),
                ("lParam", ctypes.c_ssize_t), ("time", ctypes.c_uint32), ("x", ctypes.c_int32), ("y", ctypes.c_int32)]
user32.CreateWindowExA.restype = ctypes.c_void_p
user32.CreateWindowExA.argtypes = ([ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32] +
                                   [ctypes.c_int] * 4 + [ctypes.c_void_p] * 4)
user32.PeekMessageA.argtypes = [ctypes.POINTER(MSG), ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
user32.DispatchMessageA.argtypes = [ctypes.POINTER(MSG)]
user32.DispatchMessageA.restype = ctypes.c_ssize_t
ftp.TVFTPGetVersion.argtypes = [ctypes.c_char_p, ctypes.c_int]
ftp.TVFTPLogin.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                           ctypes.c_char_p]
ftp.TVFTPGetList.argtypes = [ctypes.c_int, ctypes.c_char_p]
ftp.TVFTPDataLock.restype = ctypes.c_char_p
NOTIFY, LOGIN, LIST = 2047, 100, 101
owner = user32.CreateWindowExA(0, b"STATIC", b"", 0, 0, 0, 0, 0, None, None, None, None)
if not owner: sys.exit("no owner window")
def outcome(code):
    msg = MSG()
    for _ in range(600):
        while user32.PeekMessageA(ctypes.byref(msg), None, 0, 0, 1):
            if msg.hwnd == owner and msg.message == NOTIFY:
                if ctypes.c_short(msg.lParam >> 16).value == code: return ctypes.c_short(msg.lParam).value
            else:
                user32.DispatchMessageA(ctypes.byref(msg))
        time.sleep(0.05)
    sys.exit("no outcome of %d" % code)
session = ftp.TVFTPLogin(owner, NOTIFY, b"127.0.0.1", port, b"anonymous", b"me@")
if session <= 0: sys.exit("login refused: %d" % session)
status = outcome(LOGIN)
if status != 230: sys.exit("login answered %d" % status)
if ftp.TVFTPGetList(session, None) != 0: sys.exit("list refused")
status = outcome(LIST)
if status != 226: sys.exit("list answered %d" % status)
print("listing:", ftp.TVFTPDataLock(session).decode())
ftp.TVFTPDataUnlock(session)
ftp.TVFTPClose(session)
version = ctypes.create_string_buffer(64)
if ftp.TVFTPGetVersion(version, 64) <= 0: sys.exit("no version text")
)";

TEST_F(VsftpdTest, APythonScriptLogsInAndListsThroughCtypes) {
    const tvtest::HostRun run = tvtest::RunPythonHost(
        "ftpclient.py", kPythonClient, {TV_FTPAPI_LIBRARY, TV_PLATFORM_LIBRARY, std::to_string(server.port())});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("hello.txt"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sub"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ftptest
