// What starting a support wizard costs: the fifteen facts of this machine
// (also with a name service that takes 3 s to answer), and the processor
// time InstallQuorvisEx takes while an installer's window lives 2 s: its
// waits sleep on the queue, so that time stays near zero.
#include <helpdesk/helpdesk.h>

#include <platform/hostinfo.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>
#include <tvbench/sandbox.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

void Sandbox() { tvbench::Sandbox("helpdesk_start_bench"); }

// Each type gets a field of its own, so no value carries over from the one before. DoNotOptimize
// keeps the compiler from dropping results nobody reads.
void AllFacts() {
    const std::string uname = platform::hostinfo::WindowsPathOf("/usr/bin/uname");
    for (int type = 1; type <= 15; ++type) {
        CFieldSystem field;
        field.SetInfoType(type);
        field.FindValueAndSet(uname.c_str());
        benchmark::DoNotOptimize(field.GetValue());
    }
}

void BM_FifteenFacts(benchmark::State& state) {
    // Set up outside the loop, so its cost isn't timed.
    Sandbox();
    for (auto _ : state) AllFacts();
}
BENCHMARK(BM_FifteenFacts)->Unit(benchmark::kMillisecond);

void BM_FifteenFactsWithASlowNameService(benchmark::State& state) {
    Sandbox();
    platform::hostinfo::SetHostLookup([](const std::string&, platform::hostinfo::HostEntry& out) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        out.aliases = {"slow"};
        out.addresses = {"127.0.0.1"};
        return true;
    });
    for (auto _ : state) AllFacts();
    // The lookup is set for the whole process, so it is taken out again before another benchmark
    // runs.
    platform::hostinfo::SetHostLookup(nullptr);
}
// The fixed count keeps the library from repeating a run that may take seconds.
BENCHMARK(BM_FifteenFactsWithASlowNameService)->Unit(benchmark::kMillisecond)->Iterations(1);

// User plus system time of the whole process, all threads included: 1.6 s and 0.5 s give 1 +
// 1,100,000 / 1e6 = 2.1.
double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Global because the timer callback must be a plain function pointer, which a lambda with captures
// can't become.
HWND g_window = nullptr;

void BM_InstallWaitWhileAnInstallerWindowLives(benchmark::State& state) {
    Sandbox();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kInstallerWindowClass;
    RegisterClassA(&wc);
    double cpu = 0;
    for (auto _ : state) {
        g_window = CreateWindowExA(0, kInstallerWindowClass, "set-up", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
        // Without a window the timer gets an id from the system, not the 1 passed here, so the
        // callback stops it by the id it receives. It runs only when this thread dispatches
        // messages, which has to happen inside the install call.
        SetTimer(nullptr, 1, 2000, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            DestroyWindow(g_window);
        });
        // Read after the window and timer exist, so only the install call is counted.
        const double before = CpuSeconds();
        InstallQuorvisEx("\"Z:\\bin\\true\"", 1);
        cpu += CpuSeconds() - before;
    }
    // Divides the sum by the iterations, giving the mean for one install.
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InstallWaitWhileAnInstallerWindowLives)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
