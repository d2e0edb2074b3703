// Random host bytes through every emulation into the terminal view: 2 MB
// each (a fixed seed), once with the host's insert mode turned on again
// every 128 bytes and once without it, fed as the session feeds reads of
// 4 KB. Prints the time per emulation and the paints per KB; nothing to
// compare with, so no ratio. Each run is checked to have done the work: every
// byte reached an emulator, the cursor lies on its page, the page holds
// text, and the view shows what a full repaint of the screen model shows.
// Exits 1 when a check fails. Arguments name the emulations to run.
#include "benchsession.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "panes.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using viewbench::Session;

// Reads of 4 KB to the current emulator (a status line the host writes into
// takes them while it is current), each ended as the session ends a read.
// Answers the bytes that reached an emulator.
size_t Feed(Session& s, const std::string& bytes) {
    size_t fed = 0;
    for (size_t at = 0; at < bytes.size() && g_pCurrentEmulator; at += 4096) {
        const size_t n = std::min<size_t>(4096, bytes.size() - at);
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data() + at), static_cast<int>(n), 1);
        fed += n;
        if (g_pCurrentEmulator) g_pCurrentEmulator->ParseHostChar(255, 0);
    }
    s.drive.Idle();
    return fed;
}

std::vector<std::uint32_t> Shown(Session& s) { return platform::testing::CapturePixels(s.View()->m_hWnd).pixels; }

// The same view painted again whole from the screen model.
std::vector<std::uint32_t> Repainted(Session& s) {
    ::InvalidateRect(s.View()->m_hWnd, nullptr, TRUE);
    s.drive.Idle();
    return Shown(s);
}

struct Emulation {
    int type;
    const char* name;
    const char* insertOn;  // "" where the emulation has no insert mode
};

constexpr Emulation kEmulations[] = {
    {EMU_ANSI, "ANSI", "\x1b[4h"},       {EMU_ANSIBBS, "ANSI BBS", "\x1b[4h"}, {EMU_ANSISCO, "SCO ANSI", "\x1b[4h"},
    {EMU_AT386, "AT386", "\x1b[4h"},     {EMU_VT100, "VT100", "\x1b[4h"},      {EMU_VT220, "VT220", "\x1b[4h"},
    {EMU_VT320, "VT320", "\x1b[4h"},     {EMU_VT340, "VT340", "\x1b[4h"},      {EMU_VT420, "VT420", "\x1b[4h"},
    {EMU_VT52, "VT52", ""},              {EMU_TVI950, "TVI950", "\x1bq"},      {EMU_TVI955, "TVI955", "\x1bq"},
    {EMU_WYSE50, "WYSE50", "\x1bq"},     {EMU_WYSE60, "WYSE60", "\x1bq"},      {EMU_TTY, "TTY", ""},
};

constexpr size_t kBytes = 2 << 20;

std::string RandomBytes(const Emulation& e, bool insert) {
    std::mt19937 random(static_cast<unsigned>(e.type) * 2 + insert);
    std::string bytes;
    bytes.reserve(kBytes + 64);
    while (bytes.size() < kBytes) {
        if (insert && bytes.size() % 128 == 0) bytes += e.insertOn;
        // 255 ends a read as the session marks it; the host's own bytes never carry it.
        bytes.push_back(static_cast<char>(random() % 255));
    }
    return bytes;
}

// What a run left that shows it did its work; empty when all holds.
std::string Check(Session& s, size_t fed, size_t expected) {
    if (fed != expected) return "only " + std::to_string(fed) + " of " + std::to_string(expected) + " bytes went in";
    CScreenPage* page = s.emulator->Page();
    if (!page || !page->m_pRing) return "no current page";
    if (page->m_cursor.row < 0 || page->m_cursor.row >= page->m_rows || page->m_cursor.column < 0 ||
        page->m_cursor.column >= page->m_columns)
        return "cursor at row " + std::to_string(page->m_cursor.row) + " column " +
               std::to_string(page->m_cursor.column) + " of a page of " + std::to_string(page->m_rows) + "x" +
               std::to_string(page->m_columns);
    int text = 0;
    for (int r = 0; r < page->m_rows; ++r) {
        char line[512] = {};
        const int n = page->m_pRing->RowAt(r)->GetText(line, 0, std::min(page->m_columns, 500), false);
        for (int i = 0; i < n; ++i) text += line[i] != ' ' && line[i] != '\0';
    }
    if (text == 0) return "the page holds no text";
    if (Shown(s) != Repainted(s)) return "the view differs from a full repaint";
    return "";
}

}  // namespace

// Arguments name the emulations to run (all without any).
int main(int argc, char** argv) {
    int failed = 0;
    std::printf("%zu MB of random host bytes per run, 80x24, scroll mode 1, reads of 4 KB\n", kBytes >> 20);
    for (const Emulation& e : kEmulations)
        for (bool insert : {false, true}) {
            if (insert && !*e.insertOn) continue;
            bool named = argc < 2;
            for (int i = 1; i < argc; ++i) named |= std::string(argv[i]) == e.name;
            if (!named) continue;
            const std::string bytes = RandomBytes(e, insert);
            double seconds = 0, perKb = 0;
            std::string problem;
            {
                // 80x24, a history of 64 KB, the block caret drawn into the pixels.
                Session s(viewbench::SessionSettings{
                    .scrollMode = 1, .historyKb = 64, .emulation = e.type, .blinkingCursor = 0});
                if (!s.emulator) {
                    problem = "no emulator";
                } else {
                    const long long paints = CScreenPane::PaintsDone();
                    const auto t0 = Clock::now();
                    const size_t fed = Feed(s, bytes);
                    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
                    perKb = static_cast<double>(CScreenPane::PaintsDone() - paints) / (bytes.size() / 1024.0);
                    problem = Check(s, fed, bytes.size());
                }
            }
            std::printf("%-8s %-10s %8.3f s  %6.1f paints per KB%s%s\n", e.name, insert ? "insert" : "replace",
                        seconds, perKb, problem.empty() ? "" : "  FAILED: ", problem.c_str());
            std::fflush(stdout);
            failed += !problem.empty();
        }
    return failed ? 1 : 0;
}
