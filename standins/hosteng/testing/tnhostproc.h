// tools/tnhost as a process of a test: started on a free loopback port with
// a script of the test's, its log read back line by line.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hosttest {

class TnHost {
public:
    TnHost() = default;
    TnHost(const TnHost&) = delete;
    TnHost& operator=(const TnHost&) = delete;
    ~TnHost() { Stop(); }

    // Starts `tnhost kind [script] args...`; false when it did not report a port.
    bool Start(const std::string& tnhost, const std::string& kind, const std::string& script,
               const std::vector<std::string>& args = {}) {
        static int serial = 0;
        const std::string base = "/tmp/tnhost-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        log_ = base + ".log";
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

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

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
};

}  // namespace hosttest
