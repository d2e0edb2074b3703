// A router session against the scripted partner in this process: 1 MB from
// the host in 8200-byte receives (MB/s, and the time per receive, which the
// 50 ms poll bounds), the time from the partner answering a receive to the
// data-stream side holding the data, and the CPU an idle connected session
// takes.
#include "host.h"
#include "tvappclink.h"
#include "tvds5250sim.h"

#include <benchmark/benchmark.h>
#include <tvbench/sandbox.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string g_socket;

void Sandbox() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string& dir = tvbench::Sandbox("appclink_bench");
    setenv("TARVIC_NAMESPACE", ("appclink-bench-" + std::to_string(getpid())).c_str(), 1);
    g_socket = dir + "/host.sock";
    WritePrivateProfileStringA("Host", "Socket", g_socket.c_str(), "E32APPC.INI");
}

void PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int Count(const char* function) { return static_cast<int>(tvds5250sim::CallsOf(function).size()); }

// One connected router session 0 whose partner plays `script`.
struct Session {
    std::unique_ptr<appchost::Host> host;
    HWND window = nullptr;
    explicit Session(const std::string& script) {
        Sandbox();
        tvds5250sim::Reset();
        host = std::make_unique<appchost::Host>(script);
        if (!host->Start(g_socket)) std::abort();
        DWORD out[2] = {};
        if (ActConnDll(0, out, APPC_PROVIDER_ROUTER) != 1) std::abort();
        window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0]));
        tvds5250sim::QueueRequestWith(0, APPC_REQ_CONNECT, [](APPC_SESSION* r) {
            r->kind = 2;
            std::strcpy(r->routerSystem, "HOSTA");
            std::strcpy(r->routerDevice, "DSP01");
        });
        PostMessageA(window, WM_APPC_REQUEST, 0, 0);
        PumpUntil([] {
            APPC_SESSION* r = tvds5250sim::Record(0);
            return r && r->allocated;
        });
    }
    ~Session() {
        // The partner gives the turn when asked, so the end is quick.
        DWORD out = 0;
        DesactConnDll(0, &out);
        host->Stop();
    }
};

void BM_MegabyteFromHost(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s("allocate\ndata bytes=8200 what=0 count=128\n");
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        PumpUntil([] { return Count("ProcessLuLuData") == 128; });
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetBytesProcessed(state.iterations() * 128 * 8200);
    // One receive per poll: the 50 ms period sets the pace.
    state.counters["ms_per_receive"] = ms / (static_cast<double>(state.iterations()) * 128);
}
BENCHMARK(BM_MegabyteFromHost)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiveToLuLuData(benchmark::State& state) {
    Session s("allocate\ndata F1 what=1 count=40\n");
    int seen = 0;
    for (auto _ : state) {
        PumpUntil([&] { return Count("ProcessLuLuData") > seen; });
        auto calls = tvds5250sim::CallsOf("ProcessLuLuData");
        std::vector<appchost::Event> delivered;
        for (auto& e : s.host->Events()) {
            if (e.kind == appchost::EventKind::Delivered) delivered.push_back(e);
        }
        const auto gap = calls[static_cast<std::size_t>(seen)].at - delivered[static_cast<std::size_t>(seen)].at;
        state.SetIterationTime(std::chrono::duration<double>(gap).count());
        ++seen;
    }
}
BENCHMARK(BM_ReceiveToLuLuData)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The whole process: the poll thread's receive every 50 ms and the
// partner's answers to it.
void BM_IdleSessionCpu(benchmark::State& state) {
    Session s("allocate\n");
    double used = 0;
    for (auto _ : state) {
        const double before = CpuMs();
        Sleep(2000);
        used += CpuMs() - before;
    }
    state.counters["cpu_ms_per_s"] = used / (2.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IdleSessionCpu)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
