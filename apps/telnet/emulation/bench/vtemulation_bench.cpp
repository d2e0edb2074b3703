// Bytes per second of host output through the VT100 emulation (parser, VT
// layer, screen model, a display sink that does nothing but count) and,
// in the same run, through libvterm with its screen layer, for four
// payloads: plain text, SGR-heavy coloured text, full-screen redraws by
// cursor addressing, and scrolling text kept in a 10 MB scroll-back
// history. Prints both figures, their ratio, and the display operations
// the emulation posts per KB of input.
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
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

double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct RESULT {
    double mbps;
    double opsPerKb;
};

// Runs the payload repeatedly for at least the given time.
RESULT OurEmulator(const std::string& payload, bool history) {
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    emutest::SetIntSetting(EMUSET_VT_WITH_COLORS, 1);
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, history ? 10 * 1024 : 0);
    CCountingWindow window;
    CHistoryBuffer buffer;
    if (history) window.history = &buffer;
    CEmulator* made = nullptr;
    EMINIT_CreateEmulator(&made, EMU_VT100);
    made->Create(&window);
    long long bytes = 0;
    window.ops = 0;
    const auto start = std::chrono::steady_clock::now();
    do {
        for (char c : payload) made->ParseHostChar(static_cast<BYTE>(c), 1);
        made->ParseHostChar(255, 0);
        bytes += static_cast<long long>(payload.size());
    } while (Seconds(start) < 1.0);
    const double s = Seconds(start);
    const long long ops = window.ops;
    delete made;
    return {static_cast<double>(bytes) / s / 1e6, static_cast<double>(ops) / (static_cast<double>(bytes) / 1024.0)};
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

double Libvterm(const std::string& payload, bool history) {
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    VTERMHISTORY h;
    VTermScreenCallbacks callbacks{};
    if (history) {
        h.rowBytes = HISTORY_RECORD_SIZE;
        h.rows = 10u * 1024u * 1024u / h.rowBytes;
        h.ring.assign(h.rows * h.rowBytes, 0);
        callbacks.sb_pushline = PushLine;
    }
    vterm_screen_set_callbacks(screen, &callbacks, &h);
    vterm_screen_reset(screen, 1);
    long long bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    do {
        vterm_input_write(vt, payload.data(), payload.size());
        vterm_screen_flush_damage(screen);
        bytes += static_cast<long long>(payload.size());
    } while (Seconds(start) < 1.0);
    const double s = Seconds(start);
    vterm_free(vt);
    return static_cast<double>(bytes) / s / 1e6;
}

}  // namespace

int main() {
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
    std::printf("%-38s %12s %12s %8s %14s\n", "payload", "VT100 MB/s", "libvterm MB/s", "ratio", "ops per KB");
    for (const auto& p : payloads) {
        const RESULT ours = OurEmulator(p.bytes, p.history);
        const double theirs = Libvterm(p.bytes, p.history);
        std::printf("%-38s %12.2f %12.2f %8.2f %14.1f\n", p.name, ours.mbps, theirs, ours.mbps / theirs,
                    ours.opsPerKb);
    }
    std::printf("ratio: VT100 emulation bytes per second / libvterm bytes per second\n");
    return 0;
}
