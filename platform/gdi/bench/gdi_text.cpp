// Text drawing as the terminal view does it: one ExtTextOut with ETO_OPAQUE
// per run of cells of one colour, on an off-screen bitmap. Reports cells
// per second for full 80x24 and 132x50 screens of coloured text.
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr COLORREF kColors[8] = {RGB(0, 0, 0),     RGB(205, 0, 0),   RGB(0, 205, 0),   RGB(205, 205, 0),
                                 RGB(0, 0, 238),   RGB(205, 0, 205), RGB(0, 205, 205), RGB(229, 229, 229)};

void Screen(benchmark::State& state) {
    const int cols = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
    const int run = static_cast<int>(state.range(2));  // cells of one colour
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HFONT font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                            "Courier New");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    HBITMAP bm = CreateCompatibleBitmap(screen, cols * tm.tmAveCharWidth, rows * tm.tmHeight);
    HGDIOBJ oldBitmap = SelectObject(dc, bm);
    std::string line;
    for (int c = 0; c < cols; ++c) line.push_back(static_cast<char>('!' + (c * 7) % 94));
    int frame = 0;
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; c += run) {
                int n = std::min(run, cols - c);
                int k = (r + c / run + frame) & 7;
                SetTextColor(dc, kColors[k]);
                SetBkColor(dc, kColors[7 - k]);
                RECT cell{c * tm.tmAveCharWidth, r * tm.tmHeight, (c + n) * tm.tmAveCharWidth, (r + 1) * tm.tmHeight};
                ExtTextOut(dc, cell.left, cell.top, ETO_OPAQUE, &cell, line.data() + c, static_cast<UINT>(n), nullptr);
            }
        ++frame;
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cols) * rows * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    SelectObject(dc, oldBitmap);
    SelectObject(dc, oldFont);
    DeleteObject(bm);
    DeleteObject(font);
    DeleteDC(dc);
    DeleteDC(screen);
}

}  // namespace

// Arguments: columns, rows, cells per colour run.
BENCHMARK(Screen)->Args({80, 24, 1})->Args({80, 24, 8})->Args({132, 50, 1})->Args({132, 50, 8})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
