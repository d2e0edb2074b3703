// Throughput of host text through the parser base and the root emulator:
// plain text that scrolls the page, text inside a scrolling region, and the
// cost of the cursor-moved notification alone.
#include <benchmark/benchmark.h>

#include <string>

#include "doubles/coreemulator.h"

namespace {

std::string Lines(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "The quick brown fox jumps over the lazy dog 0123456789 line " + std::to_string(i) + "\r\n";
    return s;
}

void BM_ScrollingText(benchmark::State& state) {
    emutest::ResetNeighbours();
    emutest::CoreSession session;
    const std::string text = Lines(1000);
    for (auto _ : state) {
        session.emulator->Feed(text);
        session.emulator->ParseHostChar(255, 0);
        session.window.ops.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScrollingText);

void BM_TextInARegion(benchmark::State& state) {
    emutest::ResetNeighbours();
    emutest::CoreSession session;
    CScrollRegion* r = session.emulator->Region();
    r->top = 2;
    r->bottom = 20;
    session.emulator->SetCursorPos(2, 0);
    const std::string text = Lines(1000);
    for (auto _ : state) {
        session.emulator->Feed(text);
        session.emulator->ParseHostChar(255, 0);
        session.window.ops.clear();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextInARegion);

void BM_CursorMovedNotification(benchmark::State& state) {
    emutest::ResetNeighbours();
    emutest::CoreSession session;
    for (auto _ : state) session.emulator->NotifyView();
}
BENCHMARK(BM_CursorMovedNotification);

}  // namespace

BENCHMARK_MAIN();
