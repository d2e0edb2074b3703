// Host output through the VT100 emulation and the terminal view into pixels:
// bytes per second at 80x24 and 132x50, scroll modes 0 and 1, without a
// history and with one of 1024 KB, and the display operations posted per KB;
// repaints of a 132x50 screen of 6600 different attributes and of
// double-size rows; the cost of the blink timer while blinking text shows.
// Prints figures; it is not a test.
#include "benchsession.h"
#include "core/history.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using viewbench::Session;
using viewbench::SessionSettings;

// Feeds in reads of 4 KB, each ended as the session ends a read.
double Feed(Session& s, const std::string& bytes) {
    const auto t0 = Clock::now();
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        const size_t end = std::min(bytes.size(), at + 4096);
        for (size_t i = at; i < end; ++i) s.emulator->ParseHostChar(static_cast<BYTE>(bytes[i]), 1);
        s.emulator->ParseHostChar(255, 0);
    }
    s.drive.Idle();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string ScrollingText(int columns) {
    std::string s;
    for (int i = 0; s.size() < 1 << 20; ++i) {
        std::string line = "line " + std::to_string(i) + " the quick brown fox jumps over the lazy dog ";
        while (static_cast<int>(line.size()) < columns - 8) line += "0123456789";
        s += line.substr(0, static_cast<size_t>(columns - 8)) + "\r\n";
    }
    return s;
}

void Throughput(int columns, int rows, int mode, int historyKb) {
    Session s(SessionSettings{.columns = columns, .rows = rows, .scrollMode = mode, .historyKb = historyKb});
    const std::string text = ScrollingText(columns);
    const double seconds = Feed(s, text);
    const double kb = text.size() / 1024.0;
    std::printf("output %3dx%-2d scroll mode %d history %4d KB: %8.0f KB/s, %6.0f display operations per KB\n", columns,
                rows, mode, historyKb, kb / seconds, s.frame->split.ops / kb);
}

void Repaints() {
    Session s(SessionSettings{.columns = 132, .rows = 50});
    // 6600 cells, each of another attribute (renditions, colour pairs).
    std::string screen = "\x1b[H";
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 132; ++c) {
            const int n = r * 132 + c;
            screen += "\x1b[0;" + std::to_string(30 + n % 8) + ";" + std::to_string(40 + (n / 8) % 8) +
                      (n % 3 == 0 ? ";1" : "") + (n % 5 == 0 ? ";4" : "") + (n % 7 == 0 ? ";7" : "") + "m" +
                      static_cast<char>('A' + n % 26);
        }
    }
    Feed(s, screen);
    CPSMgr* view = s.frame->split.ScreenView();
    constexpr int kRounds = 20;
    auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) view->PaintView(RECT{0, 0, 132 * g_tnFont.cellWidth, 50 * g_tnFont.cellHeight}, 0, 0);
    const double attrs = std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
    std::string sized = "\x1b[0m\x1b[2J\x1b[H";
    for (int r = 0; r < 50; ++r) sized += std::string(r % 2 ? "\x1b#3" : "\x1b#6") + std::string(66, 'W') + "\r\n";
    Feed(s, sized);
    t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) view->PaintView(RECT{0, 0, 132 * g_tnFont.cellWidth, 50 * g_tnFont.cellHeight}, 0, 0);
    const double doubled = std::chrono::duration<double>(Clock::now() - t0).count() / kRounds;
    std::printf("repaint 132x50 of 6600 attributes: %.2f ms; of double-size rows: %.2f ms\n", attrs * 1000, doubled * 1000);
}

void Blink() {
    Session s(SessionSettings{});
    std::string screen = "\x1b[5m";
    for (int r = 0; r < 24; ++r) screen += std::string(79, 'B') + "\r\n";
    Feed(s, screen);
    constexpr int kTicks = 20;
    const auto cpu0 = std::clock();
    for (int i = 0; i < kTicks; ++i) s.drive.Advance(GetCaretBlinkTime());
    const double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    // The share of one processor the blink timer takes with a real clock.
    std::printf("blink: %.2f ms of processor time per tick, %.1f%% of one processor at %u ms\n", cpu * 1000 / kTicks,
                100.0 * cpu / (kTicks * GetCaretBlinkTime() / 1000.0), GetCaretBlinkTime());
}

}  // namespace

int main() {
    for (int mode : {0, 1})
        for (int kb : {0, 1024}) {
            Throughput(80, 24, mode, kb);
            Throughput(132, 50, mode, kb);
        }
    Repaints();
    Blink();
    return 0;
}
