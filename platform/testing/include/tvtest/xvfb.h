// A private X server for tests that need a real desktop: Xvfb on the first
// free display, which the server itself reports through -displayfd.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tvtest {

// The program's path along PATH, or "" when it is not installed.
inline std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string all = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// The X window id (as xdotool prints it) of a visible window of process
// `pid` on `display`, waiting up to five seconds; "" when there is none.
inline std::string DesktopWindowOf(const std::string& display, pid_t pid) {
    const std::string command = "DISPLAY=" + display + " xdotool search --onlyvisible --pid " + std::to_string(pid);
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        std::istringstream ids(CommandOutput(command));
        ids >> id;
        if (id.empty()) ::usleep(50000);
    }
    return id;
}

// The X server's shot of window `id` (written to `shot`) against the PNG
// `own`: the number of differing pixels, -1 when the shot failed.
inline int ShotDifference(const std::string& display, const std::string& id, const std::string& own,
                          const std::string& shot) {
    if (std::system(("DISPLAY=" + display + " import -window " + id + " " + shot).c_str()) != 0) return -1;
    return std::atoi(CommandOutput("compare -metric AE " + own + " " + shot + " null: 2>&1").c_str());
}

class Xvfb {
public:
    // `program` is Xvfb's path; `screen` its -screen 0 geometry.
    bool Start(const std::string& program, const char* screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 1);
            dup2(devnull, 2);
            const std::string fd = std::to_string(fds[1]);
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) return false;
        display_ = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tvtest
