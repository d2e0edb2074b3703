// emu-replay over a 50 MB scrolling stream fed through a pipe: its speed,
// and its peak memory, which must not grow with the stream (display
// operations are kept only for --ops).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// The directory part of this executable's own path plus the tool name. When readlink fails the
// path is empty, rfind gives npos, npos + 1 wraps to 0, and the bare name remains.
std::string Beside(const char* tool) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + tool;
}

void EmuReplayScrollingStream(benchmark::State& state) {
    const std::string tool = Beside("emu-replay");
    std::string block;
    // 32768 lines of 3 bytes: 98304 bytes per write.
    for (int i = 0; i < 1 << 15; ++i) block += "x\r\n";
    const size_t total = 50u << 20;
    long peakKb = 0;
    for (auto _ : state) {
        int in[2];
        if (pipe(in) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            close(in[0]);
            // A write end left open here would keep the child from ever seeing end of input.
            close(in[1]);
            execl(tool.c_str(), tool.c_str(), "--type", "VT100", "-", static_cast<char*>(nullptr));
            // Reached only when execl fails; the exit status check below reports the 127.
            _exit(127);
        }
        close(in[0]);
        size_t sent = 0;
        while (sent < total) {
            const ssize_t n = write(in[1], block.data(), block.size());
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        // Must come before the wait: the child reads until end of input.
        close(in[1]);
        int status = 0;
        struct rusage usage{};
        // Unlike getrusage, gives the usage of this one child.
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("emu-replay failed");
        peakKb = usage.ru_maxrss;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.counters["peak_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
// Real time, because the work is done in the child, outside this process's CPU time.
BENCHMARK(EmuReplayScrollingStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
