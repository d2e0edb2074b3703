// The print interpreters fed random SCS data in random pieces and random
// 3270 images, under random settings, font kinds, write control characters
// and double-byte tables, through the program's formatter with its pages
// taken where they would go to the printer. Nothing may crash, write outside
// the print buffer or the page buffer, or keep more carried bytes than a
// sequence can need.
#include "hostprint.h"
#include "prtinterp.h"

#include "sentpages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Input {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

constexpr uint32_t kPiece = 512;
uint16_t gTable[28459];

void Setup() {
    PRT_AllocSession();
    static PRT_PAGEBUFFER page;
    g_settings.pageBuffer = &page;
    hptest::SendPagesHere(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    Input in{data, size};
    PRT_SESSION* s = g_session;
    std::memset(&g_main, 0, sizeof g_main);
    g_settings.fontKind = static_cast<int16_t>(in.Byte() % 4);
    uint8_t flags = in.Byte();
    g_settings.condensed = flags & 1;
    g_settings.eightLpi = (flags >> 1) & 1;
    g_settings.wordWrapAtMpp = (flags >> 2) & 1;
    g_settings.hostOverrides = (flags >> 3) & 1;
    g_settings.upperCaseOnly = (flags >> 4) & 1;
    g_newShell = (flags >> 5) & 1;
    // Unbound, pages stay in the buffer until it is full.
    s->bound = (flags >> 6) & 1 ? 0 : 1;
    g_settings.adjustFontToPage = (flags >> 7) & 1 ? 0 : 1;
    g_settings.newLine = static_cast<int16_t>(in.Byte() % 4);
    g_settings.maxPresPos = static_cast<int16_t>(in.Byte());
    g_settings.maxPresLine = static_cast<int16_t>(in.Byte());
    for (int i = 0; i < 4; ++i) {
        g_settings.marginsCharsDefault[i] = in.Byte() % 8;
        g_settings.marginsCharsMono[i] = in.Byte() % 8;
    }
    g_settings.headerLength = static_cast<int16_t>(in.Byte() % 4);
    g_settings.trailerLength = static_cast<int16_t>(in.Byte() % 4);
    for (int i = 0; i < 3; ++i) {
        g_settings.header[i] = in.Byte();
        g_settings.trailer[i] = in.Byte();
    }
    const int16_t pages[] = {0, 10, 11, 12, 37};
    s->connSettings.hostCodePage = pages[in.Byte() % 5];
    uint8_t tableKind = in.Byte() % 3;
    PRT_DoubleByteTable = tableKind ? gTable : nullptr;
    PRT_DoubleByteCount = tableKind == 1 ? 12096 : 28459;
    for (auto& e : gTable) e = static_cast<uint16_t>(in.n ? e + 0x101 : e);
    std::memset(&g_pageFormat, 0, sizeof g_pageFormat);
    g_pageFormat.mpp = g_settings.maxPresPos;
    g_pageFormat.mpl = g_settings.maxPresLine;
    hptest::NewJob();
    PRT_ResetInterpreters();

    if (in.Byte() & 1) {
        s->connSettings.luType = 3;
        s->wcc = in.Byte();
        auto length = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
        s->lu3DataLength = length;
        size_t n = in.n < sizeof s->printArea ? in.n : sizeof s->printArea;
        std::memset(s->printArea, 0, sizeof s->printArea);
        std::memcpy(s->printArea, in.p, n);
        s->printData = s->printArea;
        s->printDataLength = static_cast<uint32_t>(length > 0 ? length : 0);
        PRT_InterpretStream();
        return 0;
    }
    // SCS in pieces, into a buffer of exactly the size the panel allocates.
    s->connSettings.luType = static_cast<uint8_t>(in.Byte() % 8 == 0 ? 2 : 1);
    std::vector<uint8_t> buffer(4 * kPiece);
    s->printData = buffer.data();
    while (in.n) {
        size_t piece = 1 + in.Byte() % kPiece;
        if (piece > in.n) piece = in.n;
        size_t room = buffer.size() - static_cast<size_t>(s->printData - buffer.data());
        if (piece > room) std::abort();  // the carried bytes left no room for a piece
        std::memcpy(s->printData, in.p, piece);
        in.p += piece;
        in.n -= piece;
        s->printDataLength = static_cast<uint32_t>(piece);
        PRT_InterpretStream();
        if (g_main.lu1Carried > 257) std::abort();
        const PRT_PAGEBUFFER* page = g_settings.pageBuffer;
        if (page->writePos < offsetof(PRT_PAGEBUFFER, data) || page->writePos > sizeof(PRT_PAGEBUFFER)) std::abort();
    }
    return 0;
}
