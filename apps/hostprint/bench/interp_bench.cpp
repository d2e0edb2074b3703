// The print interpreters and the program's formatter, each page sent to a
// sink that drops it: MB/s of SCS plain text, control-dense SCS, word
// wrap at MPP over a 64 KB line of "a." pairs, and transparent data; both
// kinds, in buffers of 4 KB as a host's request units bring them.
#include "hostprint.h"
#include "prtinterp.h"

#include "sentpages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 4096;

std::string PlainText() {
    std::string line;
    for (int i = 0; i < 80; ++i) line += static_cast<char>(0xC1 + i % 9);
    std::string out;
    while (out.size() < (1 << 20)) out += line + "\x15";
    return out;
}

std::string ControlDense() {
    std::string unit = "\x28\x41\xF4\xC1\xC2\x28\x41\x00\x05\x2B\xC6\x02\x06\xC3\x0D\x25\x2B\xC1\x05\x84\x00\x84\x09\x15";
    std::string out;
    while (out.size() < (1 << 20)) out += unit;
    return out;
}

std::string WordWrapLine() {
    std::string out;
    while (out.size() < (1 << 16)) out += "a.";
    return out;
}

std::string Transparent() {
    std::string unit = "\x35\xFF" + std::string(255, 'x') + "\xC1";
    std::string out;
    while (out.size() < (1 << 20)) out += unit;
    return out;
}

void Setup() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    PRT_AllocSession();
    // File New's settings without the printer it asks for.
    static PRT_PAGEBUFFER page;
    g_settings.pageBuffer = &page;
    g_settings.maxPresPos = 132;
    g_settings.maxPresLine = 66;
    g_settings.newLine = 2;
    g_settings.adjustFontToPage = 1;
    hptest::SendPagesHere(false);
}

void Interpret(benchmark::State& state, const std::string& data, int kind, bool wrap) {
    Setup();
    g_settings.fontKind = static_cast<int16_t>(kind);
    g_settings.wordWrapAtMpp = wrap;
    g_session->connSettings.luType = 1;
    std::vector<uint8_t> buffer(4 * kPiece);
    for (auto _ : state) {
        std::memset(&g_pageFormat, 0, sizeof g_pageFormat);
        g_pageFormat.mpp = 132;
        g_pageFormat.mpl = 66;
        hptest::NewJob();
        PRT_ResetInterpreters();
        g_session->printData = buffer.data();
        for (size_t at = 0; at < data.size(); at += kPiece) {
            size_t n = std::min(kPiece, data.size() - at);
            std::memcpy(g_session->printData, data.data() + at, n);
            g_session->printDataLength = static_cast<uint32_t>(n);
            benchmark::DoNotOptimize(PRT_InterpretStream());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void PlainRaw(benchmark::State& s) { Interpret(s, PlainText(), 0, false); }
void PlainPage(benchmark::State& s) { Interpret(s, PlainText(), 1, false); }
void ControlsRaw(benchmark::State& s) { Interpret(s, ControlDense(), 0, false); }
void ControlsPage(benchmark::State& s) { Interpret(s, ControlDense(), 1, false); }
void WordWrapRaw(benchmark::State& s) { Interpret(s, WordWrapLine(), 0, true); }
void TransparentRaw(benchmark::State& s) { Interpret(s, Transparent(), 0, false); }
void TransparentPage(benchmark::State& s) { Interpret(s, Transparent(), 1, false); }

}  // namespace

BENCHMARK(PlainRaw);
BENCHMARK(PlainPage);
BENCHMARK(ControlsRaw);
BENCHMARK(ControlsPage);
BENCHMARK(WordWrapRaw);
BENCHMARK(TransparentRaw);
BENCHMARK(TransparentPage);
BENCHMARK_MAIN();
