// The telnet program as a process of its own, driven across processes.
#pragma once

#include <platform/testing/remote.h>
#include <platform/win32.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tntest {

// A login program for telnetd: asks for a user and a password, lets alice in
// with secret and runs the shell; anyone else is turned away. Answers its
// path.
inline std::string WriteLoginProgram() {
    static const char kLoginProgram[] =
        "#!/bin/sh\n"
        "printf 'login: '\n"
        "read user\n"
        "stty -echo 2>/dev/null\n"
        "printf 'Password: '\n"
        "read password\n"
        "stty echo 2>/dev/null\n"
        "echo\n"
        "if [ \"$user\" = alice ] && [ \"$password\" = secret ]; then\n"
        "  PS1='$ ' exec /bin/sh\n"
        "fi\n"
        "echo 'Login incorrect'\n";
    const std::string path = tvtest::SandboxDir() + "/login.sh";
    tvtest::WriteHostFile(path, kLoginProgram);
    ::chmod(path.c_str(), 0700);
    return path;
}

// The installation folder (menu and help files) inside the test's drive C,
// never the build's program folder.
inline void UseSandboxInstallFolder() {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) == ERROR_SUCCESS) {
        static const char path[] = "C:\\";
        ::RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path);
        ::RegCloseKey(key);
    }
}

// The telnet program, with its installation folder in the test's drive C.
class TelnetProcess : public tvtest::ProgramProcess {
public:
    TelnetProcess() : ProgramProcess(TN_TELNET_PROGRAM) {}
    bool Start(const std::vector<std::string>& args, const std::string& display = "") {
        UseSandboxInstallFolder();
        return ProgramProcess::Start(args, display);
    }
};

}  // namespace tntest
