// The coax link over the simulated adapter: received units handed to the
// SNA layer per second, the time from an adapter event to its hand-off, and
// the CPU an idle link's poll thread takes.
#include "../tests/linkup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

dfttest::Link& Up() {
    const WORD words[5] = {0, 0, 0, 0, 0};
    return dfttest::Started(TV_DFT_DOUBLE, words);
}

int Drain(const dfttest::Link& link) {
    int calls[64];
    return link.take(calls, 64);
}

void BM_UnitsToDoInt(benchmark::State& state) {
    auto& link = Up();
    const std::vector<std::uint8_t> unit(static_cast<std::size_t>(state.range(0)), 0x5A);
    constexpr int kBatch = 16;
    Drain(link);
    for (auto _ : state) {
        tvhwsim::Hold(true);
        for (int i = 0; i < kBatch; ++i) tvhwsim::QueueFrame(2, unit);
        tvhwsim::Hold(false);
        int handed = 0;
        // The SNA layer reads as units arrive, so a batch larger than the
        // ring still flows.
        while (handed < kBatch) {
            link.pass();
            handed += Drain(link);
            while (link.Cmd(DL_READ) != 0) {
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * state.range(0));
}
BENCHMARK(BM_UnitsToDoInt)->Arg(64)->Arg(1024)->Arg(4000);

// With the poll thread alone: its 20 ms period dominates.
void BM_EventToHandOff(benchmark::State& state) {
    auto& link = Up();
    Drain(link);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        tvhwsim::QueueLtStatus(2, 0xF6);
        while (Drain(link) == 0) Sleep(0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_EventToHandOff)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_IdlePollCpu(benchmark::State& state) {
    Up();
    for (auto _ : state) {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        Sleep(1000);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        state.counters["cpu_ms_per_s"] = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    }
}
BENCHMARK(BM_IdlePollCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
