// socat as the connection tests' peer: started with its arguments, stdout
// and stderr to /dev/null, stopped when the object goes. Loopback only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace foundtest {

class Socat {
public:
    static constexpr const char* kProgram = "/usr/bin/socat";
    bool Start(const std::vector<std::string>& args) {
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>("socat")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kProgram, argv.data());
            ::_exit(127);
        }
        return true;
    }
    // The exit status once it ended, -1 while it runs.
    int Poll() {
        if (pid_ <= 0) return status_;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
        }
        return status_;
    }
    ~Socat() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Waits until something listens on 127.0.0.1:port (a peer just started);
// on the C library's sockets, in a file of its own beside the WinSock names.
bool WaitListening(unsigned short port, int ms = 10000);

}  // namespace foundtest
