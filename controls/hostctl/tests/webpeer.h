// The tests' web server (webpeer.py, whose path the build gives as
// WEBPEER) in a child process serving a folder on a loopback port, for the
// web update's tests and its benchmark.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace hostctltest {

class WebPeer {
public:
    ~WebPeer() { Stop(); }
    bool Start(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            execlp("python3", "python3", WEBPEER, folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        if (line.rfind("webpeer: listening ", 0) != 0) return false;
        port_ = std::atoi(line.c_str() + 19);
        return port_ > 0;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace hostctltest
