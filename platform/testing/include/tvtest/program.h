// One of the suite's programs as a process of its own, headless or on a
// given X display, driven across processes by the remote test driver.
#pragma once

#include <platform/testing/remote.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tvtest {

class ProgramProcess {
public:
    explicit ProgramProcess(std::string program) : program_(std::move(program)) {}
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the program with `args`, headless unless `display` is given.
    bool Start(const std::vector<std::string>& args, const std::string& display = "") {
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (display.empty()) {
                setenv("TARVIC_PRESENTER", "off", 1);
                unsetenv("DISPLAY");
            } else {
                setenv("DISPLAY", display.c_str(), 1);
                unsetenv("TARVIC_PRESENTER");
                // The desktop library (Xlib: its locale and input method tables) keeps allocations until
                // exit; the headless runs check for leaks.
                setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            }
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv{const_cast<char*>(program_.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program_.c_str(), argv.data());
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
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    std::string program_;
    pid_t pid_ = -1;
    std::unique_ptr<platform::testing::RemoteProgram> remote_;
};

}  // namespace tvtest
