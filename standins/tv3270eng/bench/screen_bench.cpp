// Host records per second into the 3270 screen (through the Telnet client,
// as they arrive), and full repaints of a 27 x 132 emulation window.
#include "ds3270.h"
#include "engine.h"

#include <tnclient.h>

#include <benchmark/benchmark.h>
#include <framework/afxwin.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A full 27 x 132 screen: a field every 12 columns, text in every cell,
// framed for Telnet (IAC doubled, IAC EOR).
std::string FullScreenRecord() {
    // 7E is Erase/Write Alternate, which selects the model's own size. The WCC C3 has the bits
    // that reset the MDTs and release the keyboard, not the alarm.
    std::string r = {static_cast<char>(0x7E), static_cast<char>(0xC3)};
    for (int a = 0; a < 27 * 132; ++a) {
        if (a % 12 == 0) {
            // F0 has the protected bit and 40 does not, so protected and input fields alternate.
            // SF fills one cell though it takes two bytes, so the loop covers the 3564 cells
            // exactly once.
            r += {0x1D, static_cast<char>(a % 24 == 0 ? 0xF0 : 0x40)};
        } else {
            r.push_back(static_cast<char>(0xC1 + a % 9));
        }
    }
    std::string framed;
    for (char c : r) {
        framed.push_back(c);
        if (static_cast<uint8_t>(c) == 0xFF) framed.push_back(c);
    }
    framed += {static_cast<char>(0xFF), static_cast<char>(0xEF)};
    return framed;
}

// Default settings leave the client unbound, so each record reaches the screen whole, without a
// header to strip.
void HostRecordsIntoScreen(benchmark::State& state) {
    hosteng::Ds3270 ds;
    // Without model 5, the alternate size would not be 27 x 132.
    ds.Reset(5, 37);
    std::vector<std::string> replies;
    tnclient::Settings settings;
    tnclient::Client::Callbacks cb;
    cb.record = [&](std::string_view record) { ds.HostRecord(record, replies); };
    tnclient::Client client(settings, cb);
    const std::string record = FullScreenRecord();
    for (auto _ : state) {
        client.Receive(record);
        benchmark::DoNotOptimize(ds.CursorRow());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * record.size()));
}
BENCHMARK(HostRecordsIntoScreen);

constexpr hosteng::EngineTraits kTraits{"tv3270eng", "term3270", false, 5, false};

// The view points into the block, so Make builds the block first. Moving the unique_ptr leaves the
// block where it is, and the pointers stay good.
class BenchEngine : public hosteng::EngineOf<hosteng::DataBlock3270, hosteng::Ds3270> {
public:
    static std::unique_ptr<BenchEngine> Make() {
        auto block = std::make_unique<hosteng::DataBlock3270>();
        hosteng::BlockView view = hosteng::CommonView(block.get());
        view.font = &block->font;
        // make_unique cannot reach the private constructor.
        return std::unique_ptr<BenchEngine>(new BenchEngine(std::move(block), view));
    }

private:
    BenchEngine(std::unique_ptr<hosteng::DataBlock3270> block, const hosteng::BlockView& view)
        : EngineOf(kTraits, std::move(block), view) {}
};

void FullRepaint27x132(benchmark::State& state) {
    auto engine = BenchEngine::Make();
    engine->Open(nullptr, "", 1, 1);
    engine->GetSessionData();
    engine->Screen().Reset(5, 37);
    std::vector<std::string> replies;
    std::string record = FullScreenRecord();
    // Cuts off IAC EOR, as this record bypasses the Telnet client. No byte of it is FF, so there
    // is no doubling to undo.
    record.resize(record.size() - 2);
    engine->Screen().HostRecord(record, replies);
    RECT r{0, 0, 1400, 500};
    CWnd* window = engine->CreateEmulationWindow(nullptr, 1, &r);
    const HWND hwnd = window->GetSafeHwnd();
    // UpdateWindow paints before it returns, so each round holds one repaint.
    for (auto _ : state) {
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
    }
    state.SetItemsProcessed(state.iterations());
    engine->DestroyEmulationWindow();
}
BENCHMARK(FullRepaint27x132)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
