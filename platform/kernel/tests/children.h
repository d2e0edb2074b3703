// Child processes for tests of objects shared between processes: unlike
// tvtest::RunInChild these run alongside the test until joined.
#pragma once

#include <cstdio>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace synctest {

inline pid_t StartChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int rc = body();
        std::fflush(nullptr);
        _exit(rc);
    }
    return pid;
}

// The child's exit code, or 128 + signal.
inline int JoinChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Kills and reaps a child that a failed test left running.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Waits no longer than this in tests: a wait that should end but does not
// fails the test instead of hanging it.
constexpr unsigned kPatience = 10000;

}  // namespace synctest
