// Bytes per second of host output through the VT100 emulation (parser, VT
// layer, screen model, a display sink that does nothing but count; then the
// VT320 and the ANSI-BBS emulation, the latter also with an ANSI art
// stream) and,
// interleaved in the same run, through libvterm with its screen layer, for
// four payloads: plain text, SGR-heavy coloured text, full-screen redraws by
// cursor addressing, and scrolling text kept in a 10 MB scroll-back
// history. Prints the median and range of each, their ratio, and the
// display operations (and paints) the emulation posts per KB of input;
// then the same payloads through the VT420, and the VT340's graphics
// hand-off (a 1 MB sixel image, 256 KB of ReGIS) with its peak memory.
// Before timing, each payload's final screens are compared; a difference
// fails the bench (exit 1). The optional argument is the number of passes.
#include <sys/resource.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/emuinit.h"
#include "core/history.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

// The null sink; for DOP_TO_HISTORY it hands the rows to the history as the
// terminal window does.
class CCountingWindow : public CDisplayWindow {
public:
    void DoDisplayOp(DISPLAYOP* op) override {
        ++ops;
        if (op->code == DOP_PAINT_RECT) ++paints;
        if (op->code == DOP_TO_HISTORY && history && g_pCurrentEmulator) {
            CEmulator* e = g_pCurrentEmulator;
            for (int r = op->firstRow; r < op->firstRow + op->count && r < e->Page()->m_rows; ++r)
                history->AddRow(e->Ring()->RowAt(r));
        }
    }
    void AttachEmulator() override {}
    void SetCharSize(int, int) override {}
    void ResetScrollPositions() override {}
    CHistoryBuffer* History() override { return history; }
    long long ops = 0;
    long long paints = 0;
    CHistoryBuffer* history = nullptr;
};

std::string PlainText() {
    std::string s;
    for (int i = 0; i < 4000; ++i)
        s += "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs " + std::to_string(i) +
             "\r\n";
    return s;
}

std::string ColouredText() {
    std::string s;
    for (int i = 0; i < 4000; ++i) {
        for (int w = 0; w < 8; ++w) {
            s += "\x1b[" + std::to_string(30 + (i + w) % 8) + ";" + std::to_string(40 + (w * 3) % 8);
            s += (w & 1) ? ";1m" : ";4m";
            s += "word" + std::to_string(w) + "\x1b[m ";
        }
        s += "\r\n";
    }
    return s;
}

std::string Redraws() {
    std::string s;
    for (int frame = 0; frame < 60; ++frame) {
        s += "\x1b[H";
        for (int r = 1; r <= 24; ++r) {
            s += "\x1b[" + std::to_string(r) + ";1H";
            for (int c = 0; c < 80; ++c) s += static_cast<char>('!' + (frame + r + c) % 90);
        }
        s += "\x1b[12;40H\x1b[7m*\x1b[m";
    }
    return s;
}

// ANSI art as BBS files hold it: rows of 79 characters in short runs, each
// run with its own SGR (reset, blink as the bright background, bold as the
// bright foreground), every row ended by SGR 0, CR and LF.
std::string AnsiArt() {
    static constexpr char kShades[] = " .:;t%XS8@";
    std::string s;
    unsigned seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int row = 0; row < 3000; ++row) {
        int column = 0;
        while (column < 79) {
            const int run = std::min(1 + static_cast<int>(next() % 6), 79 - column);
            s += "\x1b[0;";
            if (next() % 3 == 0) s += "5;";
            if (next() % 4 == 0) s += "1;";
            s += std::to_string(30 + next() % 8) + ";" + std::to_string(40 + next() % 8) + "m";
            for (int k = 0; k < run; ++k) s += kShades[next() % 10];
            column += run;
        }
        s += "\x1b[0m\r\n";
    }
    return s;
}

// libvterm's scroll-back: rows copied into a ring of the same budget.
struct VTERMHISTORY {
    std::vector<char> ring;
    size_t rowBytes = 0;
    size_t rows = 0;
    size_t next = 0;
};

int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    auto* h = static_cast<VTERMHISTORY*>(user);
    if (h->rows == 0) return 1;
    char* dst = h->ring.data() + (h->next % h->rows) * h->rowBytes;
    for (int c = 0; c < cols && static_cast<size_t>(c) * 3 + 3 <= h->rowBytes; ++c) {
        dst[c * 3] = static_cast<char>(cells[c].chars[0]);
        dst[c * 3 + 1] = static_cast<char>(cells[c].attrs.bold | (cells[c].attrs.underline << 1));
        dst[c * 3 + 2] = static_cast<char>(cells[c].attrs.reverse);
    }
    ++h->next;
    return 1;
}

double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The received block the session hands the emulator at once: the size of
// the connection's receive ring.
constexpr size_t kBlock = 4096;
// Each timed pass feeds at least this many bytes.
constexpr long long kPassBytes = 8ll << 20;

// The emulation the "ours" side runs: the VT100 first, then the VT320 (the
// program's default) with C1 controls accepted (setting 69 = 0).
int g_ourType = EMU_VT100;
// Its rows (the PC consoles have 25); libvterm's screen the same.
int g_ourRows = 24;

// A payload with every CSI written as the 8-bit control 0x9B.
std::string EightBit(const std::string& payload) {
    std::string out;
    for (size_t i = 0; i < payload.size(); ++i) {
        if (payload[i] == '\x1b' && i + 1 < payload.size() && payload[i + 1] == '[') {
            out += '\x9b';
            ++i;
        } else {
            out += payload[i];
        }
    }
    return out;
}

struct OURS {
    explicit OURS(bool withHistory) {
        emutest::ResetNeighbours();
        emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
        emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1);
        emutest::SetIntSetting(EMUSET_HISTORY_SIZE, withHistory ? 10 * 1024 : 0);
        history = std::make_unique<CHistoryBuffer>();
        if (withHistory) window.history = history.get();
        emutest::SetIntSetting(EMUSET_FULL_8BIT, 0);
        EMINIT_CreateEmulator(&emulator, g_ourType);
        emulator->Create(&window);
    }
    ~OURS() { delete emulator; }
    // The payload as the session delivers it: blocks, each ended by 255.
    void Feed(const std::string& payload) {
        const BYTE* p = reinterpret_cast<const BYTE*>(payload.data());
        for (size_t i = 0; i < payload.size(); i += kBlock) {
            emulator->ParseHostData(p + i, static_cast<int>(std::min(kBlock, payload.size() - i)), 1);
            emulator->ParseHostChar(255, 0);
        }
    }
    CCountingWindow window;
    std::unique_ptr<CHistoryBuffer> history;
    CEmulator* emulator = nullptr;
};

struct THEIRS {
    explicit THEIRS(bool withHistory) {
        vt = vterm_new(g_ourRows, 80);
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        if (withHistory) {
            h.rowBytes = HISTORY_RECORD_SIZE;
            h.rows = 10u * 1024u * 1024u / h.rowBytes;
            h.ring.assign(h.rows * h.rowBytes, 0);
            callbacks.sb_pushline = PushLine;
        }
        vterm_screen_set_callbacks(screen, &callbacks, &h);
        vterm_screen_reset(screen, 1);
    }
    ~THEIRS() { vterm_free(vt); }
    void Feed(const std::string& payload) {
        for (size_t i = 0; i < payload.size(); i += kBlock)
            vterm_input_write(vt, payload.data() + i, std::min(kBlock, payload.size() - i));
        vterm_screen_flush_damage(screen);
    }
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTERMHISTORY h;
    VTermScreenCallbacks callbacks{};
};

// One timed pass on a fresh terminal, after one untimed warm-up payload.
template <typename TERMINAL>
double Pass(const std::string& payload, bool history, long long* ops, long long* paints) {
    TERMINAL t(history);
    t.Feed(payload);
    if constexpr (std::is_same_v<TERMINAL, OURS>) t.window.ops = t.window.paints = 0;
    long long bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    while (bytes < kPassBytes) {
        t.Feed(payload);
        bytes += static_cast<long long>(payload.size());
    }
    const double s = Seconds(start);
    if constexpr (std::is_same_v<TERMINAL, OURS>) {
        *ops = t.window.ops;
        *paints = t.window.paints;
    }
    (void)ops;
    (void)paints;
    return static_cast<double>(bytes) / s / 1e6;
}

struct FIGURES {
    double median, low, high;
};

FIGURES Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Compares the final screens of one payload on fresh terminals: text and
// cursor always; underline and blink always; bold and reverse where our
// cell has no colour (colour cells keep the colour pair in those bits);
// colours as a consistent mapping of libvterm's colour (with bold, for the
// foreground) to ours. Answers the
// differences found (empty when equal).
std::string CompareScreens(const std::string& payload, bool history) {
    OURS ours(history);
    THEIRS theirs(history);
    ours.Feed(payload);
    theirs.Feed(payload);
    std::string out;
    auto differ = [&](const std::string& what) {
        if (out.size() < 2000) out += "  " + what + "\n";
    };
    CEmulator* e = ours.emulator;
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(theirs.vt), &cursor);
    if (cursor.row != e->CursorRow() || cursor.col != e->CursorColumn())
        differ("cursor ours " + std::to_string(e->CursorRow()) + "," + std::to_string(e->CursorColumn()) +
               " libvterm " + std::to_string(cursor.row) + "," + std::to_string(cursor.col));
    std::map<int, int> fg, bg;
    for (int r = 0; r < e->m_rows; ++r) {
        const CScreenRow* row = e->Ring()->RowAt(r);
        std::string a, b;
        for (int c = 0; c < 80; ++c) {
            const CScreenCell* cell = c < row->m_used ? row->CellAt(c) : nullptr;
            const BYTE host = cell ? cell->host : 0;
            a += host ? static_cast<char>(host) : ' ';
            VTermScreenCell v;
            vterm_screen_get_cell(theirs.screen, VTermPos{r, c}, &v);
            b += v.chars[0] ? static_cast<char>(v.chars[0]) : ' ';
            if (!cell || !host || v.chars[0] == 0) continue;
            const WORD attr = cell->attr;
            const std::string where = " at " + std::to_string(r) + "," + std::to_string(c);
            if (!!(attr & ATTR_UNDERLINE) != !!v.attrs.underline) differ("underline" + where);
            if (!!(attr & ATTR_BLINK) != !!v.attrs.blink) differ("blink" + where);
            if (attr & ATTR_COLOR) {
                const int theirFg = VTERM_COLOR_IS_DEFAULT_FG(&v.fg) ? -1 : v.fg.indexed.idx;
                const int theirBg = VTERM_COLOR_IS_DEFAULT_BG(&v.bg) ? -1 : v.bg.indexed.idx;
                // The ANSI emulations show bold as the bright foreground:
                // libvterm's colour and bold together name ours.
                const int theirKey = theirFg * 2 + (v.attrs.bold ? 1 : 0);
                if (fg.emplace(theirKey, attr & 0x0F).first->second != (attr & 0x0F)) differ("foreground" + where);
                if (bg.emplace(theirBg, (attr >> 4) & 0x0F).first->second != ((attr >> 4) & 0x0F))
                    differ("background" + where);
            } else {
                if (!!(attr & ATTR_BOLD) != !!v.attrs.bold) differ("bold" + where);
                if (!!(attr & ATTR_REVERSE) != !!v.attrs.reverse) differ("reverse" + where);
            }
        }
        if (a != b) differ("row " + std::to_string(r) + " ours \"" + a + "\" libvterm \"" + b + "\"");
    }
    if (history) {
        // Ours keeps the full history record (cells with attributes) in the
        // history buffer; libvterm hands each line to its scroll-back
        // callback, which copies it into a memory ring of the same line
        // count. Both must hold the same last lines.
        CHistoryBuffer& h = *ours.history;
        const size_t theirRows = std::min(theirs.h.next, theirs.h.rows);
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(h.m_count), theirRows));
        if (n == 0) differ("no history kept");
        for (int k = 1; k <= n && k <= 200; ++k) {
            char text[HISTORY_COLUMNS + 1];
            const int len = h.GetRowText(h.m_count - k, text);
            std::string a(text, static_cast<size_t>(len));
            const char* src = theirs.h.ring.data() + ((theirs.h.next - static_cast<size_t>(k)) % theirs.h.rows) *
                                                         theirs.h.rowBytes;
            std::string b;
            for (int c = 0; c < 80; ++c) b += src[c * 3] ? src[c * 3] : ' ';
            while (!a.empty() && a.back() == ' ') a.pop_back();
            while (!b.empty() && b.back() == ' ') b.pop_back();
            if (a != b) differ("history line -" + std::to_string(k) + " ours \"" + a + "\" libvterm \"" + b + "\"");
        }
    }
    return out;
}

// The redraw screens of Redraws() in the TeleVideo 950's addressing (ESC =
// row column, each + 32; the star in reverse by ESC G 4 / ESC G 0), which
// is the Wyse 60's too.
std::string TviRedraws() {
    std::string s;
    for (int frame = 0; frame < 60; ++frame) {
        s += "\x1e";
        for (int r = 0; r < 24; ++r) {
            s += std::string("\x1b=") + static_cast<char>(32 + r) + ' ';
            for (int c = 0; c < 80; ++c) s += static_cast<char>('!' + (frame + r + 1 + c) % 90);
        }
        s += "\x1b=+G\x1bG4*\x1bG0";
    }
    return s;
}

// Bytes per second of a payload through one emulation type of the factory,
// on a fresh terminal after a warm-up; the display operations per KB.
double PassType(int type, const std::string& payload, double* opsPerKb) {
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    emutest::SetIntSetting(EMUSET_EMULATION, type);
    CCountingWindow window;
    CEmulator* e = nullptr;
    EMINIT_CreateEmulator(&e, type);
    if (!e) return 0;
    e->Create(&window);
    auto feed = [&] {
        const BYTE* p = reinterpret_cast<const BYTE*>(payload.data());
        for (size_t i = 0; i < payload.size(); i += kBlock) {
            e->ParseHostData(p + i, static_cast<int>(std::min(kBlock, payload.size() - i)), 1);
            e->ParseHostChar(255, 0);
        }
    };
    feed();
    window.ops = 0;
    long long bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    while (bytes < kPassBytes) {
        feed();
        bytes += static_cast<long long>(payload.size());
    }
    const double seconds = Seconds(start);
    *opsPerKb = static_cast<double>(window.ops) / (static_cast<double>(bytes) / 1024.0);
    delete e;
    return static_cast<double>(bytes) / seconds / 1e6;
}

// A sixel image of about `size` bytes: a colour, then bands of 800 sixels.
std::string SixelImage(size_t size) {
    std::string s = "\x1bP0;0;0q\"1;1;800;480#0;2;100;0;0#0";
    while (s.size() < size) s += std::string(800, static_cast<char>('?' + s.size() % 63)) + "-";
    return s + "\x1b\\";
}

// About `size` bytes of ReGIS in lines, as plotters write it.
std::string RegisText(size_t size) {
    std::string s = "\x1bP1pS(E)W(I(G))\n";
    for (int i = 0; s.size() < size; ++i)
        s += "P[" + std::to_string(i % 800) + "," + std::to_string(i % 480) + "]V[+10,+5][-3,+7]\n";
    return s + "\x1b\\";
}

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The VT340's hand-off of graphics data: bytes per second, display
// operations per KB and how much the process's peak memory grew.
void GraphicsRows(int repetitions) {
    std::printf("%-38s %22s %10s %14s\n", "VT340 graphics hand-off", "MB/s (range)", "ops/KB", "peak growth KB");
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {{"1 MB sixel image", SixelImage(1 << 20)}, {"256 KB of ReGIS", RegisText(256 << 10)}};
    for (const auto& row : rows) {
        const long before = PeakKb();
        std::vector<double> figures;
        double opsPerKb = 0;
        for (int i = 0; i < repetitions; ++i) figures.push_back(PassType(EMU_VT340, row.bytes, &opsPerKb));
        const FIGURES f = Summary(figures);
        std::printf("  %-36s %8.2f (%5.1f-%5.1f) %10.1f %14ld\n", row.name, f.median, f.low, f.high, opsPerKb,
                    PeakKb() - before);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct PAYLOAD {
        const char* name;
        std::string bytes;
        bool history;
    };
    const PAYLOAD payloads[] = {
        {"plain text", PlainText(), false},
        {"SGR-heavy coloured text", ColouredText(), false},
        {"full-screen cursor-addressed redraws", Redraws(), false},
        {"scrolling with a 10 MB history", PlainText(), true},
    };
    bool equal = true;
    std::printf("%d timed passes of at least %lld MB each, ours and libvterm interleaved, %zu-byte blocks\n",
                repetitions, kPassBytes >> 20, kBlock);
    const PAYLOAD vt320Payloads[] = {
        payloads[0],
        payloads[1],
        payloads[2],
        payloads[3],
        {"C1 controls (CSI as 0x9B), SGR-heavy", EightBit(ColouredText()), false},
        {"C1 controls (CSI as 0x9B), redraws", EightBit(Redraws()), false},
    };
    const PAYLOAD ansiBbsPayloads[] = {
        payloads[1],
        {"ANSI art (79-column rows, SGR runs)", AnsiArt(), false},
    };
    struct TABLE {
        int type;
        const char* heading;
        const PAYLOAD* payloads;
        size_t count;
        int rows = 24;
    };
    const TABLE tables[] = {
        {EMU_VT100, "VT100 MB/s (range)", payloads, sizeof payloads / sizeof payloads[0]},
        {EMU_VT320, "VT320 MB/s (range)", vt320Payloads, sizeof vt320Payloads / sizeof vt320Payloads[0]},
        {EMU_VT420, "VT420 MB/s (range)", payloads, sizeof payloads / sizeof payloads[0]},
        {EMU_ANSIBBS, "ANSI-BBS MB/s (range)", ansiBbsPayloads, sizeof ansiBbsPayloads / sizeof ansiBbsPayloads[0],
         25},
    };
    // First, so that the peak memory it reports is its own.
    if (argc <= 2) GraphicsRows(repetitions);
    // A second argument picks the payloads whose name holds it (for profiling).
    const std::string only = argc > 2 ? argv[2] : "";
    for (const TABLE& table : tables) {
        g_ourType = table.type;
        g_ourRows = table.rows;
        std::printf("%-38s %22s %22s %8s %10s %10s\n", "payload", table.heading, "libvterm MB/s (range)", "ratio",
                    "ops/KB", "paints/KB");
        for (size_t k = 0; k < table.count; ++k) {
            const PAYLOAD& p = table.payloads[k];
            if (!only.empty() && std::string(p.name).find(only) == std::string::npos) continue;
            const std::string differences = CompareScreens(p.bytes, p.history);
            std::vector<double> ours, theirs;
            long long ops = 0, paints = 0;
            for (int i = 0; i < repetitions; ++i) {
                ours.push_back(Pass<OURS>(p.bytes, p.history, &ops, &paints));
                theirs.push_back(Pass<THEIRS>(p.bytes, p.history, nullptr, nullptr));
            }
            const FIGURES a = Summary(ours);
            const FIGURES b = Summary(theirs);
            long long bytes = 0;
            while (bytes < kPassBytes) bytes += static_cast<long long>(p.bytes.size());
            const double kb = static_cast<double>(bytes) / 1024.0;
            std::printf("%-38s %8.2f (%5.1f-%5.1f) %8.2f (%5.1f-%5.1f) %8.2f %10.1f %10.1f\n", p.name, a.median,
                        a.low, a.high, b.median, b.low, b.high, a.median / b.median, static_cast<double>(ops) / kb,
                        static_cast<double>(paints) / kb);
            if (differences.empty()) {
                std::printf("  final screens equal%s\n",
                            p.history
                                ? "; last history lines equal (ours: history records, libvterm: scroll-back ring)"
                                : "");
            } else {
                equal = false;
                std::printf("  final screens differ:\n%s", differences.c_str());
            }
        }
    }
    // The same screens and text in each terminal's own addressing (libvterm
    // knows only the VT form): redraws, and plain lines (CR LF in every
    // terminal), which the VT and ASCII terminals take as runs.
    struct TERMROW {
        const char* name;
        int type;
        std::string bytes;
    };
    const struct {
        const char* heading;
        std::vector<TERMROW> rows;
    } byTerminal[] = {
        {"redraws by terminal",
         {{"VT100", EMU_VT100, Redraws()}, {"TVI950", EMU_TVI950, TviRedraws()}, {"WYSE60", EMU_WYSE60, TviRedraws()}}},
        {"plain text by terminal",
         {{"VT100", EMU_VT100, PlainText()}, {"TVI950", EMU_TVI950, PlainText()}, {"WYSE60", EMU_WYSE60, PlainText()}}},
    };
    for (const auto& table : byTerminal) {
        if (!only.empty() && std::string(table.heading).find(only) == std::string::npos) continue;
        std::printf("%-38s %22s %10s\n", table.heading, "MB/s (range)", "ops/KB");
        for (const auto& row : table.rows) {
            std::vector<double> figures;
            double opsPerKb = 0;
            for (int i = 0; i < repetitions; ++i) figures.push_back(PassType(row.type, row.bytes, &opsPerKb));
            const FIGURES f = Summary(figures);
            std::printf("  %-36s %8.2f (%5.1f-%5.1f) %10.1f\n", row.name, f.median, f.low, f.high, opsPerKb);
        }
    }
    std::printf("ratio: median emulation bytes per second / median libvterm bytes per second\n");
    return equal ? 0 : 1;
}
