// Printing speed: pages per second and PDF bytes per page for pages of
// text (66 lines of 80 columns in a fixed font, as a log or terminal page
// prints) and for pages of 1-bpp sixel bands drawn by StretchDIBits. The
// document goes to a file, so no print server is needed.
#include <platform/print.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string OutputPath() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_print.pdf";
}

template <class DrawPage>
void Document(benchmark::State& state, DrawPage&& draw) {
    const int pages = static_cast<int>(state.range(0));
    std::string out = OutputPath();
    HDC dc = CreateDCA(nullptr, TV_FILE_PRINTER_NAME, TV_FILE_PRINTER_PORT, nullptr);
    if (!dc) {
        state.SkipWithError("no printer DC");
        return;
    }
    double bytes = 0;
    for (auto _ : state) {
        DOCINFOA di{sizeof di, "bench", out.c_str(), nullptr, 0};
        StartDocA(dc, &di);
        for (int p = 0; p < pages; ++p) {
            StartPage(dc);
            draw(dc, p);
            EndPage(dc);
        }
        EndDoc(dc);
        struct stat st{};
        if (stat(out.c_str(), &st) == 0) bytes = static_cast<double>(st.st_size);
    }
    DeleteDC(dc);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/page"] = bytes / pages;
}

void TextPages(benchmark::State& state) {
    HFONT font = CreateFontA(-83, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN,
                             "Courier New");
    Document(state, [&](HDC dc, int page) {
        HGDIOBJ old = SelectObject(dc, font);
        std::string line(80, ' ');
        for (int row = 0; row < 66; ++row) {
            for (int c = 0; c < 80; ++c) line[static_cast<size_t>(c)] = static_cast<char>('!' + (page + row * 3 + c * 7) % 94);
            TextOutA(dc, 0, row * 100, line.c_str(), 80);
        }
        SelectObject(dc, old);
    });
    DeleteObject(font);
}
BENCHMARK(TextPages)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void SixelPages(benchmark::State& state) {
    // A band of six rows 800 pixels wide, stretched six times, 100 bands a page.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bmi{};
    bmi.h.biSize = sizeof bmi.h;
    bmi.h.biWidth = 800;
    bmi.h.biHeight = 6;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 1;
    bmi.colors[0] = RGBQUAD{255, 255, 255, 0};
    std::vector<unsigned char> bits(6 * 100);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>(i * 37 + 11);
    Document(state, [&](HDC dc, int) {
        for (int band = 0; band < 100; ++band)
            StretchDIBits(dc, 0, band * 36, 4800, 36, 0, 0, 800, 6, bits.data(), reinterpret_cast<BITMAPINFO*>(&bmi),
                          DIB_RGB_COLORS, SRCCOPY);
    });
}
BENCHMARK(SixelPages)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
