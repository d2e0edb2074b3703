// Throughput of host text through the parser base and the root emulator:
// plain text that scrolls the page, text inside a scrolling region, and the
// cost of the cursor-moved notification alone.
#include <benchmark/benchmark.h>

#include <string>

#include "doubles/asciileaf.h"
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

// A form on an ASCII terminal: every row a protected label of 20 cells and
// an unprotected field of 60, filled character by character in protect
// mode, so that each advance searches past the labels.
void BM_AsciiProtectedFormFill(benchmark::State& state) {
    emutest::ResetNeighbours();
    emutest::AsciiSession session;
    emutest::CAsciiTestLeaf& e = *session.emulator;
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 20; ++c) e.Ring()->SetCell(CScreenCell{0, 'L', 'L', EXT_PROTECTED}, r, c);
    e.m_asciiModes |= AMODE_PROTECT;
    const std::string text(24 * 60, 'x');
    int64_t ops = 0;
    for (auto _ : state) {
        e.SetCursorPos(0, 20);
        e.Feed(text);
        ops += static_cast<int64_t>(session.window.ops.size());
        session.window.ops.clear();
    }
    const int64_t chars = static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size());
    state.SetItemsProcessed(chars);
    state.counters["ops_per_char"] = chars ? static_cast<double>(ops) / static_cast<double>(chars) : 0.0;
}
BENCHMARK(BM_AsciiProtectedFormFill);

}  // namespace

BENCHMARK_MAIN();
