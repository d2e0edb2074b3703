// Serial ports on a pseudo-terminal: how fast bytes go through WriteFile and
// ReadFile, and what an open, idle port with notices on costs the loop.
#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Maps COM1 to the slave side of a fresh pseudo-terminal. The variable has to be set before
// CreateFileA looks the port up, and the master stays open as long as the port, since closing it
// would hang the line up.
struct Line {
    Line() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        setenv("TARVIC_COM1", ptsname(master), 1);
        port = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~Line() {
        CloseHandle(port);
        close(master);
    }
    int master;
    HANDLE port;
};

void BM_PtyWrite(benchmark::State& state) {
    Line line;
    std::atomic<bool> stop{false};
    // Someone must keep taking bytes: the port has no write time-out set, so WriteFile would wait
    // without end once the kernel's buffer is full.
    std::thread sink([&] {
        std::vector<char> buf(1 << 16);
        while (!stop) {
            pollfd p{line.master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0 && read(line.master, buf.data(), buf.size()) == 0) break;
        }
    });
    std::vector<char> chunk(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        DWORD done = 0;
        WriteFile(line.port, chunk.data(), static_cast<DWORD>(chunk.size()), &done, nullptr);
    }
    // Without a write time-out a successful call sends its whole chunk, so 1000 iterations of 4096
    // count as 4,096,000 bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    stop = true;
    sink.join();
}
BENCHMARK(BM_PtyWrite)->Arg(64)->Arg(4096)->Arg(65536);

void BM_PtyRead(benchmark::State& state) {
    Line line;
    // Returns as soon as some bytes are there and waits at most a second for the first, so an
    // iteration does not wait to fill the 64 KB buffer.
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, 1000, 0, 0};
    SetCommTimeouts(line.port, &t);
    std::atomic<bool> stop{false};
    std::thread source([&] {
        std::vector<char> buf(1 << 16, 'y');
        while (!stop) {
            pollfd p{line.master, POLLOUT, 0};
            if (poll(&p, 1, 50) > 0 && write(line.master, buf.data(), buf.size()) < 0 && errno != EAGAIN) break;
        }
    });
    std::vector<char> buf(1 << 16);
    int64_t bytes = 0;
    for (auto _ : state) {
        DWORD done = 0;
        ReadFile(line.port, buf.data(), static_cast<DWORD>(buf.size()), &done, nullptr);
        bytes += done;
    }
    state.SetBytesProcessed(bytes);
    stop = true;
    source.join();
}
BENCHMARK(BM_PtyRead);

LRESULT CALLBACK Quiet(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// CPU time of the whole process, so time asleep in poll adds nothing.
double CpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The loop waiting with an idle port registered: the CPU it takes per
// second of waiting (a port with nothing to read should cost nothing).
void BM_IdlePortCpu(benchmark::State& state) {
    Line line;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "SerialBenchWnd";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "SerialBenchWnd", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EnableCommNotification(line.port, w, 0, 0);
    double cpu = 0;
    for (auto _ : state) {
        double before = CpuSeconds();
        platform::loop::PollDescriptors(200);
        cpu += CpuSeconds() - before;
    }
    // Each iteration counts as 0.2 s of waiting: 0.004 s of CPU over 10 iterations gives 4 / 2 = 2
    // ms per second.
    state.counters["cpu_ms_per_s"] = cpu * 1000.0 / (0.2 * static_cast<double>(state.iterations()));
    // Notices end while the window still exists, so none is posted to a destroyed one.
    EnableCommNotification(line.port, nullptr, 0, 0);
    DestroyWindow(w);
}
BENCHMARK(BM_IdlePortCpu)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
