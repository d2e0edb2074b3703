// libFuzzer target: arbitrary bytes from the host through the parser and the
// emulator. The first byte picks the page size and a few settings, so that
// wrapping, insert mode, origin mode, narrow pages and double-byte hosts are
// all reached.
#include <cstddef>
#include <cstdint>

#include "core/charsets.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    emutest::ResetNeighbours();
    const uint8_t shape = data[0];
    static constexpr int kRows[] = {1, 3, 24, 25, 48, 144};
    static constexpr int kCols[] = {1, 10, 80, 132};
    emutest::SetOptions((shape & 0x10) ? 0 : TNOPT_LINE_WRAP);
    emutest::SetFaceKind((shape & 0x03) % 3);
    emutest::SetIntSetting(69, (shape & 0x20) ? 1 : 0);
    if (shape & 0x40) emutest::DbcsState() = DBCSSTATE{DBCSLANG_JAPANESE, 1, 1, 1};
    emutest::CoreSession session(kRows[(shape >> 2) % 6], kCols[(shape >> 5) % 4]);
    CEmulator& e = *session.emulator;
    if (shape & 0x80) e.Modes(0) |= MODE_IRM | MODE_DECOM | MODE_LNM;
    for (size_t i = 1; i < size; ++i) {
        e.ParseHostChar(data[i], 1);
        // Every so often the emulator's own operations run between bytes,
        // as the VT layer would call them.
        if (data[i] == 0x1D && i + 2 < size) {
            const int a = data[i + 1], b = data[i + 2];
            switch (a % 8) {
            case 0: e.ScrollRegion(b & 1); break;
            case 1: e.ShiftLines(b % 30, a, b % 40, b & 1); break;
            case 2: e.ShiftChars(e.CursorRow(), e.CursorColumn(), a * b, 2 + (b & 1), -1, nullptr); break;
            case 3: e.EraseInDisplay(b % 4, a & 0xF); break;
            case 4: e.Region()->top = b % 30, e.Region()->bottom = a % 30 + 1; break;
            case 5: e.Ring()->CopyRect(a - 100, b - 100, a + b, b, b * 2 - 50, a - 40); break;
            case 6: e.SetLineSize('3' + b % 6); break;
            case 7: e.CursorDown(a * 1000, b); break;
            }
        }
    }
    e.ParseHostChar(255, 0);
    return 0;
}
