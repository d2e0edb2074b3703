// The telnet program's window beside xterm on a private Xvfb, both logged in
// to the same loopback telnetd, whose login program cats the same coloured
// text and ends with a cursor-position request that the terminal answers.
// Runs are interleaved, one of each in turn. Prints, for 1 MB and 8 MB,
// xterm's time divided by ours (above 1: ours is faster); the start-up to
// the first mapped window and to the first answered request over ten pairs;
// the resident memory and threads of an idle connected window; and whether
// an OpenGL stack was loaded. Both must answer with the same cursor
// position, or the run says so. Prints figures; it is not a test.
#include "peers.h"

#include <tvbench/sandbox.h>
#include <tvtest/xvfb.h>

#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::system_clock;

double NowSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// Coloured lines as a log file has them: a dim time stamp, a coloured level,
// a source in bold, the message, and an erase to the line's end.
std::string Payload(std::size_t bytes) {
    static const char* const kLevels[] = {"\x1b[32mINFO \x1b[0m", "\x1b[36mDEBUG\x1b[0m", "\x1b[33mWARN \x1b[0m",
                                          "\x1b[1;31mERROR\x1b[0m"};
    std::string s;
    s.reserve(bytes + 256);
    unsigned seed = 12345;
    for (int i = 0; s.size() < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        char line[256];
        std::snprintf(line, sizeof line,
                      "\x1b[2m2026-12-28 09:%02d:%02d.%03d\x1b[0m %s \x1b[1m[worker-%u]\x1b[0m request %7d handled in "
                      "%3u ms from 10.0.%u.%u\x1b[K\r\n",
                      (i / 3600) % 60, (i / 60) % 60, i % 1000, kLevels[(seed >> 16) % 4], (seed >> 8) % 16, i,
                      (seed >> 4) % 1000, (seed >> 12) % 256, (seed >> 20) % 256);
        s += line;
    }
    return s;
}

struct Run {
    double mapped = -1;     // seconds from start to the first mapped top-level window
    double ready = -1;      // seconds from start to the first answered request
    double catSeconds = -1; // the payload and the last request's answer
    std::string answer;     // the last cursor-position answer
    long rssKb = 0;         // idle and connected, the terminal's own process
    long childRssKb = 0;    // its children (xterm's telnet client)
    int threads = 0;
    bool glStack = false;
};

long StatusField(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (in >> key) {
        if (key == name) {
            in >> value;
            return value;
        }
        std::getline(in, key);
    }
    return 0;
}

bool LoadsGl(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line))
        if (line.find("libLLVM") != std::string::npos || line.find("swrast") != std::string::npos ||
            line.find("libGLX_mesa") != std::string::npos)
            return true;
    return false;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> out;
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t c;
    while (in >> c) out.push_back(c);
    return out;
}

class Bench {
public:
    bool Start() {
        dir_ = tvbench::Sandbox("bench_view_desktop");
        if (!x_.Start(tvtest::FindProgram("Xvfb"), "1280x1024x24")) return false;
        display_ = XOpenDisplay(x_.Display().c_str());
        if (!display_) return false;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, True);
        return true;
    }
    ~Bench() {
        if (display_) XCloseDisplay(display_);
    }

    void WritePayload(const std::string& name, std::size_t bytes) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << Payload(bytes);
    }

    // One session of `xterm` (true) or ours against a fresh telnetd that cats
    // `payload` (a file in the sandbox, or "" for none).
    Run Session(bool xterm, const std::string& payload) {
        Run run;
        const std::string result = dir_ + "/result", login = dir_ + "/login.sh";
        std::remove(result.c_str());
        {
            std::ofstream s(login);
            s << "#!/bin/bash\n"
                 "stty raw -echo\n"
                 "printf '\\033[6n'; IFS= read -r -s -d R a\n"
                 "echo \"ready $EPOCHREALTIME\" > "
              << result << ".tmp\n";
            if (!payload.empty()) s << "start=$EPOCHREALTIME; cat " << dir_ << "/" << payload << "\n";
            s << "printf '\\033[6n'; IFS= read -r -s -d R b\n"
                 "echo \"done $start $EPOCHREALTIME ${b#*[}\" >> "
              << result << ".tmp\n"
              << "mv " << result << ".tmp " << result << "\nexec sleep 3600\n";
        }
        ::chmod(login.c_str(), 0755);
        peers::TelnetServer server;
        if (!server.Start(login)) return run;
        const std::string port = std::to_string(server.port());
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
        const double t0 = NowSeconds();
        const pid_t pid = ::fork();
        if (pid == 0) {
            setenv("DISPLAY", x_.Display().c_str(), 1);
            if (xterm) {
                execlp("xterm", "xterm", "-fn", "12x24", "-geometry", "80x24", "-e", "telnet", "127.0.0.1",
                       port.c_str(), static_cast<char*>(nullptr));
            } else {
                setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
                setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
                setenv("HOME", dir_.c_str(), 1);
                unsetenv("TARVIC_PRESENTER");
                // A profiler or tracer in front of ours, for looking into a run:
                // TV_BENCH_WRAP='perf record -g -o /tmp/telnet.$$.data'.
                if (const char* wrap = std::getenv("TV_BENCH_WRAP")) {
                    const std::string line = std::string("exec ") + wrap + " \"$@\"";
                    execl("/bin/sh", "sh", "-c", line.c_str(), "sh", TN_TELNET_PROGRAM, "127.0.0.1", port.c_str(),
                          static_cast<char*>(nullptr));
                }
                execl(TN_TELNET_PROGRAM, TN_TELNET_PROGRAM, "127.0.0.1", port.c_str(), static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        run.mapped = WaitForMap(t0, 20.0);
        // The result file appears once the last request is answered.
        const double limit = NowSeconds() + 600;
        struct stat st {};
        while (::stat(result.c_str(), &st) != 0 && NowSeconds() < limit) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::ifstream in(result);
        std::string word;
        double ready = 0, start = 0, done = 0;
        while (in >> word) {
            if (word == "ready") {
                in >> ready;
                run.ready = ready - t0;
            } else if (word == "done") {
                in >> start >> done >> run.answer;
                if (!payload.empty()) run.catSeconds = done - start;
            }
        }
        // Idle and connected: what it holds once output has stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        run.rssKb = StatusField(pid, "VmRSS:");
        run.threads = static_cast<int>(StatusField(pid, "Threads:"));
        run.glStack = LoadsGl(pid);
        for (pid_t c : ChildrenOf(pid)) run.childRssKb += StatusField(c, "VmRSS:");
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return run;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return run;
    }

private:
    // Seconds from t0 to the first top-level window mapped, -1 after `limit`.
    double WaitForMap(double t0, double limit) {
        const int fd = ConnectionNumber(display_);
        while (NowSeconds() - t0 < limit) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(display_)) return NowSeconds() - t0;
            }
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        return -1;
    }

    std::string dir_;
    tvtest::Xvfb x_;
    Display* display_ = nullptr;
};

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    if (tvtest::FindProgram("Xvfb").empty() || tvtest::FindProgram("xterm").empty() ||
        tvtest::FindProgram("telnet").empty() || !peers::IsExecutable(peers::TelnetServer::kProgram)) {
        std::printf("needs Xvfb, xterm, telnet and telnetd (tools/setup installs them)\n");
        return 1;
    }
    Bench bench;
    if (!bench.Start()) {
        std::printf("Xvfb did not start\n");
        return 1;
    }
    const char* const kNames[] = {"xterm", "telnet"};
    bool same = true;
    // Output: the payloads, a few rounds each, the two in turn (the first
    // of a pair alternates).
    struct Size {
        const char* label;
        std::size_t bytes;
        int rounds;
    };
    for (const Size& size : {Size{"1 MB", 1u << 20, 5}, Size{"8 MB", 8u << 20, 3}}) {
        bench.WritePayload("payload", size.bytes);
        std::vector<double> seconds[2];
        std::string answers[2];
        for (int round = 0; round < size.rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                const int which = (round + k) % 2;
                Run r = bench.Session(which == 0, "payload");
                if (r.catSeconds > 0) seconds[which].push_back(r.catSeconds);
                if (answers[which].empty()) answers[which] = r.answer;
                if (r.answer != answers[which] || r.answer.empty()) same = false;
            }
        if (answers[0] != answers[1]) same = false;
        const double x = Median(seconds[0]), t = Median(seconds[1]);
        std::printf("%s of coloured text: xterm %.3f s, telnet %.3f s (medians of %zu and %zu); "
                    "xterm / telnet = %.2f; cursor answers %s / %s\n",
                    size.label, x, t, seconds[0].size(), seconds[1].size(), t > 0 ? x / t : 0.0,
                    answers[0].c_str(), answers[1].c_str());
    }
    // Start-up: ten pairs, then the idle connected window's memory.
    std::vector<double> mapped[2], ready[2];
    Run last[2];
    for (int round = 0; round < 10; ++round)
        for (int k = 0; k < 2; ++k) {
            const int which = (round + k) % 2;
            Run r = bench.Session(which == 0, "");
            if (r.mapped > 0) mapped[which].push_back(r.mapped);
            if (r.ready > 0) ready[which].push_back(r.ready);
            last[which] = r;
        }
    for (int which = 0; which < 2; ++which)
        std::printf("%-6s start-up: first window mapped %.0f ms, first request answered %.0f ms (medians of %zu); "
                    "idle connected: %ld KB resident (+%ld KB in children), %d threads, OpenGL stack %s\n",
                    kNames[which], Median(mapped[which]) * 1000, Median(ready[which]) * 1000, ready[which].size(),
                    last[which].rssKb, last[which].childRssKb, last[which].threads,
                    last[which].glStack ? "loaded" : "not loaded");
    const double m0 = Median(mapped[0]), m1 = Median(mapped[1]);
    std::printf("start-up xterm / telnet = %.2f (window mapped); memory telnet / xterm = %.2f (own process), "
                "%.2f (with xterm's telnet client)\n",
                m1 > 0 ? m0 / m1 : 0.0, last[0].rssKb ? static_cast<double>(last[1].rssKb) / last[0].rssKb : 0.0,
                last[0].rssKb ? static_cast<double>(last[1].rssKb) / (last[0].rssKb + last[0].childRssKb) : 0.0);
    if (!same) std::printf("the two did not end with the same cursor position: the figures do not compare\n");
    return same ? 0 : 2;
}
