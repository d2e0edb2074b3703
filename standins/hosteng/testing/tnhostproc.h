// tools/tnhost as a process of a test: started on a free loopback port with
// a script of the test's, its log read back line by line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

// A peer program as a child of the test, its output to `outputFile` (or
// nowhere); it dies with the test and holds none of the test's descriptors.
inline pid_t SpawnPeer(std::vector<std::string> argv, const std::string& outputFile = "",
                       const std::string& inputFile = "") {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open(outputFile.empty() ? "/dev/null" : outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    std::vector<char*> v;
    for (std::string& a : argv) v.push_back(a.data());
    v.push_back(nullptr);
    execvp(v[0], v.data());
    _exit(127);
}

// Waits up to `ms` for the child to end; its exit status, or -1.
inline int WaitPeer(pid_t& pid, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

inline void StopPeer(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Whether `program` is on PATH.
inline bool OnPath(const std::string& program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

class TnHost {
public:
    TnHost() = default;
    TnHost(const TnHost&) = delete;
    TnHost& operator=(const TnHost&) = delete;
    // The log and script stay behind only for a test that failed.
    ~TnHost() {
        Stop();
        if (!log_.empty() && !::testing::Test::HasFailure()) {
            std::error_code ignored;
            for (const char* suffix : {"", ".s3270.in", ".s3270.out"}) std::filesystem::remove(log_ + suffix, ignored);
            std::filesystem::remove(base_ + ".script", ignored);
        }
    }

    // Starts `tnhost kind [script] args...`; false when it did not report a port.
    bool Start(const std::string& tnhost, const std::string& kind, const std::string& script,
               const std::vector<std::string>& args = {}) {
        static int serial = 0;
        const std::string base = "/tmp/tnhost-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        log_ = base + ".log";
        base_ = base;
        std::vector<std::string> argv{"python3", tnhost, kind};
        if (!script.empty()) {
            const std::string path = base + ".script";
            std::ofstream(path) << script;
            argv.push_back(path);
        }
        argv.push_back("--log");
        argv.push_back(log_);
        for (const std::string& a : args) argv.push_back(a);
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies takes its host with it, and the host keeps
            // nothing of the test's open: ctest waits on those.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != out[1]) close(fd);
            close(out[0]);
            close(out[1]);
            std::vector<char*> v;
            for (std::string& a : argv) v.push_back(a.data());
            v.push_back(nullptr);
            execvp("python3", v.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        const size_t space = line.rfind(' ');
        if (line.rfind("tnhost: listening", 0) != 0 || space == std::string::npos) return false;
        port_ = std::stoi(line.substr(space + 1));
        return true;
    }

    void Stop() { StopPeer(pid_); }

    int Port() const { return port_; }
    const std::string& LogPath() const { return log_; }

    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
        return lines;
    }
    bool LogHas(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line) return true;
        return false;
    }
    // The first logged line starting with `prefix`, without it; "" when none.
    std::string LogAfter(const std::string& prefix, int nth = 0) const {
        for (const std::string& l : Log())
            if (l.rfind(prefix, 0) == 0 && nth-- == 0) return l.substr(prefix.size());
        return "";
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
    std::string base_;
};

}  // namespace hosttest
