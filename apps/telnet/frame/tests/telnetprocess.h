// The telnet program as a process of its own, driven across processes.
#pragma once

#include <platform/testing/remote.h>
#include <platform/win32.h>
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

class TelnetProcess {
public:
    // Starts the program with `args`, headless unless `display` is given.
    bool Start(const std::vector<std::string>& args, const std::string& display = "") {
        UseSandboxInstallFolder();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (display.empty()) {
                setenv("TARVIC_PRESENTER", "off", 1);
                unsetenv("DISPLAY");
            } else {
                setenv("DISPLAY", display.c_str(), 1);
                unsetenv("TARVIC_PRESENTER");
                // The desktop libraries (SDL, D-Bus) keep allocations until
                // exit; the headless runs check for leaks.
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            }
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(TN_TELNET_PROGRAM));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TN_TELNET_PROGRAM, argv.data());
            _exit(127);
        }
        remote_ = std::make_unique<platform::testing::RemoteProgram>(static_cast<DWORD>(pid_));
        return true;
    }
    platform::testing::RemoteProgram& Remote() { return *remote_; }
    pid_t Pid() const { return pid_; }

    // The exit status, waiting at most `ms`; -1 when it did not end.
    int WaitExit(int ms = 20000) {
        for (int waited = 0; waited < ms; waited += 20) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    ~TelnetProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    std::unique_ptr<platform::testing::RemoteProgram> remote_;
};

}  // namespace tntest
