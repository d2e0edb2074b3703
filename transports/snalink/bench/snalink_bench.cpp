// PIUs per second through the SNA layer's two pumps: inbound (units from
// the host to the SNA core, each answered) and outbound (terminal data from
// the SNA core to the host), PIU trace off and on, over a fake link (the
// 802.2 stand-in in process) and over the coax data link with the simulated
// adapter (its poll thread in the loop).
#include "../tests/caller.h"
#include "tvhwsim.h"
#include "tvllcsim.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using snatest::Bytes;
using snatest::Piu;

constexpr int kBatch = 16;
const Bytes kBind = {0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00, 0x01, 0x85, 0x85, 0x00, 0x00, 0x02};

struct Setup {
    snatest::Caller caller;
    int type = -1;
    bool trace = false;
};

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

template <typename Done>
void PumpUntil(Done done) {
    for (int i = 0; i < 200000 && !done(); ++i) {
        Pump();
        if (!done()) Sleep(0);
    }
}

int FmdCount() { return static_cast<int>(snatest::Reports(SNACORE_FMD).size()); }

// The host's activation and BIND, by whichever link.
void Host(int type, const Bytes& piu) {
    if (type == 1) {
        tvllcsim::QueueUnit(2, piu);
    } else {
        tvhwsim::QueueFrame(2, piu);
    }
}

// The SNA layer runs one link at a time: a switch resets the other first.
Setup& Up(int type, bool trace) {
    static Setup setup;
    if (setup.type != type) {
        if (setup.type >= 0) setup.caller.Call(SNA_RESET, static_cast<DWORD>(setup.type));
        setup.type = type;
        tvsnacoresim::Reset();
        if (type == 1) tvllcsim::Reset();
        if (type == 0) tvhwsim::Reset();
        setup.caller.linkType = type;
        if (!setup.caller.comm && !setup.caller.Load()) std::abort();
        const Bytes cfg = snatest::Config(type, 0, 521, trace);
        if (setup.caller.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(setup.caller.window)),
                              static_cast<DWORD>(type), 0, 0, cfg.data()) != 1 ||
            setup.caller.Call(SNA_START_LINK, static_cast<DWORD>(type)) != 1)
            std::abort();
        if (type == 0) Sleep(100);  // the link up
        Host(type, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
        Host(type, Piu(0x2D, 2, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
        Host(type, Piu(0x2D, 2, 1, 1, 0x6B, 0x80, 0, kBind));
        Host(type, Piu(0x2D, 2, 1, 2, 0x6B, 0x80, 0, {0xA0}));
        PumpUntil([] { return !snatest::Reports(SNACORE_BIND_CHECK).empty(); });
        for (int i = 0; i < 50; ++i) {
            Pump();
            Sleep(2);
        }
    }
    setup.caller.Call(SNA_PIU_TRACE, 0, 0, trace ? 1 : 0);
    tvsnacoresim::Clear();
    if (type == 1) tvllcsim::TakeSent();
    return setup;
}

void BM_Inbound(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    Up(type, state.range(1) != 0);
    const Bytes unit = Piu(0x2C, 2, 1, 5, 0x03, 0x80, 0x00, Bytes(256, 0x40));
    for (auto _ : state) {
        if (type == 0) tvhwsim::Hold(true);
        for (int i = 0; i < kBatch; ++i) Host(type, unit);
        if (type == 0) tvhwsim::Hold(false);
        PumpUntil([] { return FmdCount() >= kBatch; });
        tvsnacoresim::Clear();
        if (type == 1) tvllcsim::TakeSent();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Inbound)->ArgNames({"llc", "trace"})->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->UseRealTime();

void BM_Outbound(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    Setup& s = Up(type, state.range(1) != 0);
    const Bytes data(250, 0xC1);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            tvsnacoresim::QueueData(data, 3);
            if (s.caller.Call(SNA_ENTER, 0) != 0) std::abort();
            PumpUntil([] { return tvsnacoresim::Queued() == 0; });
        }
        if (type == 1) tvllcsim::TakeSent();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Outbound)->ArgNames({"llc", "trace"})->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
