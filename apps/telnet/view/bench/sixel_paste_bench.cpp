// An 800 x 480 sixel image drawn into bands and scrolled off the screen;
// the CPU side of a 512 KB paste: tabs expanded and lines cut to the
// screen's width (Line paste's pieces, Block paste's lines).
#include "keypath.h"
#include "sixel.h"
#include "tnclpbrd.h"

#include <tvgraphics.h>

#include <platform/user.h>

#include <benchmark/benchmark.h>

#include <string>

int KEYBOARD_TranslateKey(HWND, int, int, UINT, WPARAM, LPARAM, int) { return 0; }
int KEYBOARD_SendToEmulator(HWND, const char*, int) { return 1; }
void KEYBOARD_SetGroupSlot(int, int) {}
void TVSTATUS_SetCapsLock(int) {}
void TVSTATUS_SetNumLock(int) {}
void KEYBOARD_LoadMapFile(HWND) {}

namespace {

// Each band picks a colour, writes one data character per column, then "$" returns to its left
// edge and "#15!400~" overprints 400 columns with all six dots set; "-" moves down a band.
std::string FullImage() {
    std::string data;
    for (int band = 0; band < SIXEL_SPACE_HEIGHT / SIXEL_BAND; ++band) {
        data += "#" + std::to_string(band % 16);
        // 63 + 0..63 spans "?" to "~", the whole sixel data range. Neighbouring columns always
        // differ, and band 1 starts at "@" where band 0 starts at "?".
        for (int x = 0; x < SIXEL_SPACE_WIDTH; ++x) data += static_cast<char>(63 + (x + band) % 64);
        data += "$#15!400~-";
    }
    return data;
}

void SixelDrawAndScroll(benchmark::State& state) {
    const std::string data = FullImage();
    for (auto _ : state) {
        SIXELIMAGE image;
        SIXEL_BeginImage(&image, 0, 0, 80, 24);
        SIXEL_DrawData(&image, data, 0xFFFFFF, 0);
        // 24 scrolls of one line on a 24-line page carry an image begun at the top past the upper
        // edge.
        for (int line = 0; line < 24; ++line) SIXEL_ScrollImages(&image, 1, 24);
        benchmark::DoNotOptimize(image.strips.size());
    }
    state.SetBytesProcessed(static_cast<long long>(data.size()) * state.iterations());
}
BENCHMARK(SixelDrawAndScroll)->Unit(benchmark::kMillisecond);

// The whole image exposed: every strip stretched onto an 80 x 24 page of
// 10 x 20 cells, as the graphics pane paints it.
void SixelExpose(benchmark::State& state) {
    TVREGCONTEXT context{};
    context.rows = 24;
    context.columns = 80;
    // Must come before the read of context.sixelImage, which is still null until this call.
    SIXEL_BeginImage(&context);
    auto* image = static_cast<SIXELIMAGE*>(context.sixelImage);
    SIXEL_DrawData(image, FullImage(), 0xFFFFFF, 0);
    HDC screen = GetDC(nullptr);
    HDC page = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap; 800 x 480 is 80 x
    // 10 by 24 x 20.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 480);
    HGDIOBJ old = SelectObject(page, bitmap);
    for (auto _ : state) SIXEL_PaintImages(&context, page, nullptr, 10, 20);
    // A bitmap cannot be deleted while it is selected into a DC.
    SelectObject(page, old);
    DeleteObject(bitmap);
    DeleteDC(page);
    ReleaseDC(nullptr, screen);
    SIXEL_FreeImage(&context);
}
BENCHMARK(SixelExpose)->Unit(benchmark::kMillisecond);

void PastePrepare(benchmark::State& state) {
    // Lines of 115 bytes, 4559 of them, make 524285 bytes, 3 short of 512 KB; each is wider than
    // 80 columns, so cutting has work to do.
    std::string text;
    while (text.size() < 512 * 1024 - 100) text += "column\tvalue\t" + std::string(100, 'x') + "\r\n";
    const bool block = state.range(0) != 0;
    for (auto _ : state) {
        std::string expanded = TNCLPBRD_ExpandTabs(text, 4);
        size_t sent = 0;
        if (block) {
            benchmark::DoNotOptimize(sent = TNCLPBRD_CutLinesToWidth(expanded, 80).size());
        } else {
            // Pieces start at fixed offsets, so a line may straddle two; substr shortens the last
            // one.
            for (size_t at = 0; at < expanded.size(); at += TNCLPBRD_PIECE)
                sent += TNCLPBRD_CutLinesToWidth(expanded.substr(at, TNCLPBRD_PIECE), 80).size();
        }
        benchmark::DoNotOptimize(sent);
    }
    // Counts the bytes before tab expansion, so both modes are rated on the same input.
    state.SetBytesProcessed(static_cast<long long>(text.size()) * state.iterations());
}
BENCHMARK(PastePrepare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
