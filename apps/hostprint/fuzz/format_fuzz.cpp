// Random character, new-line, tab, double-byte, code and transparent calls
// with random limits and host code pages: the page buffer never passes its
// bound, positions stay on the page and every call ends.
#include "filejob.h"

#include <cstdint>
#include <vector>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::string out = hpfile::TempPath("fuzz_hostprint.lst");
    static std::vector<uint16_t> table(12096, 0x4081);
    hpfile::Start();
    if (size < 2) return 0;
    // No session takes the pages, so they stay in the buffer until it is
    // full; then they go to the print file (the job stays open between runs).
    g_session->bound = 0;
    PRT_SetField(g_settings.printFile, out.c_str());
    g_settings.fontKind = static_cast<int16_t>(data[0] % 3);
    PRT_CopyPageFormat();
    PRT_EmptyPage();
    g_fmt = PRT_FORMATTER{};
    g_fmt.columnLimit = 132;
    g_fmt.lineLimit = 66;
    static const int16_t kCodePages[] = {0, 10, 11, 12, 37};
    g_session->connSettings.hostCodePage = kCodePages[data[1] % 5];
    PRT_SetDoubleByteTable(table.data(), (data[1] & 0x80) ? table.size() : 100);
    g_settings.newLine = static_cast<int16_t>(data[1] >> 5 & 3);
    size_t i = 2;
    auto next = [&]() -> int { return i < size ? data[i++] : 0; };
    while (i < size) {
        switch (next() % 9) {
        case 0: PRT_PutChar(next()); break;
        case 1: PRT_NewLine(); break;
        case 2: {
            int16_t stops[3] = {static_cast<int16_t>(next() * 3), static_cast<int16_t>(next()),
                                static_cast<int16_t>(next() * 100)};
            PRT_Tab(next(), stops, next() % 4, ' ');
            break;
        }
        case 3: {
            int a = next();
            PRT_PutDoubleByte(a, next());
            break;
        }
        case 4: PRT_PutCode(1 + next() % 6); break;
        case 5: {
            size_t length = static_cast<size_t>(next()) << 9 | static_cast<size_t>(next());
            std::vector<uint8_t> run(length, static_cast<uint8_t>(next()));
            PRT_PutTransparent(run.data(), run.size());
            break;
        }
        case 6: g_fmt.columnLimit = static_cast<int8_t>(next()); break;
        case 7: g_fmt.lineLimit = static_cast<int8_t>(next()); break;
        default: {
            // a long run of characters, as a host line without controls
            std::vector<uint8_t> run(static_cast<size_t>(next()) << 8, 'x');
            for (uint8_t c : run) PRT_PutChar(c);
            break;
        }
        }
        g_fmt.hasPending = 0;
        const PRT_PAGEBUFFER* p = g_settings.pageBuffer;
        if (p->writePos < offsetof(PRT_PAGEBUFFER, data) || p->writePos > sizeof(PRT_PAGEBUFFER)) std::abort();
        if (g_fmt.column < 0 || g_fmt.line < 0) std::abort();
    }
    PRT_EmptyPage();
    return 0;
}
