// libFuzzer target: the ASCII terminal base has no parser of its own, so the
// input drives its operations directly. The first bytes pick the page shape
// and the ASCII modes; then each record of four bytes either places a
// protected, field-attribute or locked cell, writes a character, or calls
// one of the base's operations with fuzzer-chosen arguments (host counts,
// positions and rectangles far outside the page included). A first byte of
// 0xFF instead sends the rest as host bytes through the TeleVideo 950/955
// or Wyse 50/60 emulation the second byte picks, status lines shown (so
// ESC f and ESC F reach the status-line parsers), each byte to whichever
// emulator is current, as the session hands them. A first byte of 0xFE
// feeds the rest to the terminal the second byte picks byte by byte and in
// blocks the next bytes size: any difference of the run path from the
// per-character path in cells, cursor, modes, answers or display
// operations aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ascii/statusline.h"
#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/asciileaf.h"
#include "doubles/coreemulator.h"
#include "doubles/feedcompare.h"

namespace {

int Signed(uint8_t b) { return static_cast<int8_t>(b) * 3; }

void Run(CAsciiEmulator& e, uint8_t op, uint8_t a, uint8_t b, uint8_t c) {
    const int rows = e.Page()->m_rows;
    switch (op % 48) {
    case 0: e.Ring()->SetCell(CScreenCell{0, 'p', 'p', EXT_PROTECTED}, a % rows, b % 132); break;
    case 1: e.Ring()->SetCell(CScreenCell{static_cast<WORD>(c), ' ', 0, EXT_FIELD | EXT_PROTECTED}, a % rows, b % 132); break;
    case 2: e.Ring()->LockRows(a % rows, b % 4); break;
    case 3: e.PutDisplayChar(a, 0); break;
    case 4: e.m_asciiModes ^= static_cast<DWORD>(1u << (a % 24)); break;
    case 5: e.AddressCursor(Signed(a) / 40, Signed(b), Signed(c)); break;
    case 6: e.CursorForward(a % 8); break;
    case 7: e.LineFeed(); break;
    case 8: e.CarriageReturn(); break;
    case 9: e.ScrollShownWindow(a % 3, Signed(b), c & 1); break;
    case 10: e.SetRegionLockOutside(Signed(a), Signed(b)); break;
    case 11: e.LockCursorRow(); break;
    case 12: e.UnlockAllRows(); break;
    case 13: e.NextPage(); break;
    case 14: e.PrevPage(); break;
    case 15: (a & 1) ? e.Set132Columns() : e.Set80Columns(); break;
    case 16: e.TabForwardAscii(); break;
    case 17: e.BackTab(); break;
    case 18: e.SetVideoAttribute(a & 0xF, b); break;
    case 19: e.SetWriteProtectAttribute(a & 0xF, b, c & 1); break;
    case 20: e.SetFieldAttribute(a & 0x3F, b & 0xF, c, a & 0x40, a & 0x80); break;
    case 21: e.ApplyProtectAttribute(); break;
    case 22: e.RecomputeFieldAttributes(); break;
    case 23: e.ShowAttributeCells(); break;
    case 24: e.InsertChars(a % 6, Signed(b) * 10); break;
    case 25: e.DeleteChars(a % 6, Signed(b) * 10); break;
    case 26: e.InsertLines(Signed(a) * 10, b % 6); break;
    case 27: e.DeleteLines(Signed(a) * 10, b % 6); break;
    case 28: e.InsertColumn(a % 6); break;
    case 29: e.DeleteColumn(); break;
    case 30: e.EraseToEndOfRow(a % 6, b & 7); break;
    case 31: e.EraseInPage(a % 6, b & 7, c % 4); break;
    case 32: e.EraseColumn(a % 6, b & 7, c % 4); break;
    case 33: e.EraseRect(Signed(a), Signed(b), Signed(c), Signed(a ^ c), b % 6, c & 7); break;
    case 34: e.DrawBox(Signed(a), Signed(b) * 2, c & 1); break;
    case 35: e.DrawBoxRect(Signed(a), Signed(b), Signed(c) * 2, Signed(a ^ b), c & 2); break;
    case 36: e.ReportCursorPosition(a & 1, a & 2); break;
    case 37: e.SendLine(a % 4, b & 1); break;
    case 38: e.SendPage(a % 4, b & 1); break;
    case 39: e.SendRegion(Signed(a), Signed(b), Signed(c), Signed(a ^ b), c & 1); break;
    case 40: e.SendMessage(a & 1); break;
    case 41: e.PutDisplayChar(static_cast<uint8_t>(2 + (a & 1)), 0); break;  // STX, ETX
    case 42: e.m_writeProtectMode = a & 1; break;
    case 43: e.InsertDeleteLines(a & 1, Signed(b), Signed(c) * 10); break;
    case 44:
        e.ShowStatusLine();
        if (e.StatusLine()) e.StatusLine()->ShowCursorPosition(a, b, c);
        e.UpdateStatusIndicators();
        break;
    case 45: e.FlushDisplay(); break;
    case 46: e.PropagateFieldAttribute(Signed(a), Signed(b), CScreenCell{static_cast<WORD>(c), ' ', 0, 0}); break;
    case 47: (a & 1) ? e.SelectLongPageMemory() : e.SelectShortPageMemory(); break;
    }
}

constexpr const char* kTypes[] = {"TVI950", "TVI955", "WYSE50", "WYSE60"};

void RunsAgainstCharacters(const uint8_t* data, size_t size) {
    if (size < 4 || size > 8192) return;
    const uint8_t pick = data[0];
    emutest::FEEDSHAPE feed;
    feed.type = kTypes[pick & 3];
    feed.columns = (pick & 0x10) ? 132 : 80;
    feed.toCurrent = true;
    feed.setup = [pick] {
        emutest::SetOptions((pick & 0x10) ? TNOPT_132_COLUMNS : 0);
        emutest::SetIntSetting(EMUSET_TOP_STATUS_LINE, (pick >> 2) & 1);
        emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, (pick >> 3) & 1);
    };
    const std::vector<size_t> blocks = {data[1] + 1u, data[2] % 16 + 1u, data[3] * 4u + 1u};
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string difference = emutest::CompareFeeds(feed, bytes, blocks);
    if (!difference.empty()) {
        std::fprintf(stderr, "run path differs: %s\n", difference.c_str());
        std::abort();
    }
}

void Terminals(const uint8_t* data, size_t size) {
    const uint8_t pick = data[0];
    emutest::ResetNeighbours();
    emutest::SetOptions((pick & 0x10) ? TNOPT_132_COLUMNS : 0);
    emutest::SetIntSetting(EMUSET_TOP_STATUS_LINE, (pick >> 2) & 3);
    emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, (pick >> 5) & 3);
    emutest::EmuSession session(kTypes[pick & 3], 24, 80);
    if (!session.Made()) return;
    session.window.keepOps = false;
    CEmulator* e = session.emulator.get();
    // Blocks of up to 64 bytes as the session hands them, each ended by 255.
    const size_t block = (pick & 0x80) ? 64 : 1;
    for (size_t i = 1; i < size; i += block) {
        CEmulator* current = g_pCurrentEmulator ? g_pCurrentEmulator : e;
        current->ParseHostData(data + i, static_cast<int>(std::min(block, size - i)), 1);
        if (g_pCurrentEmulator) g_pCurrentEmulator->ParseHostChar(255, 0);
    }
    if (g_pCurrentEmulator && g_pCurrentEmulator != e) g_pCurrentEmulator->ReturnOutput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (data[0] == 0xFF) {
        Terminals(data + 1, size - 1);
        return 0;
    }
    if (data[0] == 0xFE) {
        RunsAgainstCharacters(data + 1, size - 1);
        return 0;
    }
    static constexpr int kRows[] = {1, 2, 24, 25, 48};
    static constexpr int kCols[] = {80, 132};
    emutest::AsciiSession session(kRows[data[0] % 5], kCols[(data[0] >> 3) & 1], 1 + (data[0] >> 4) % 4);
    CAsciiEmulator& e = *session.emulator;
    session.window.keepOps = false;
    e.m_asciiModes = static_cast<DWORD>(data[1]) << 4 | AMODE_RESET;
    if (data[0] & 0x80) e.Modes(0) |= MODE_IRM;
    for (size_t i = 2; i + 3 < size; i += 4) Run(e, data[i], data[i + 1], data[i + 2], data[i + 3]);
    return 0;
}
