/*
 * Creates emulators for tests by type name, feeds them host bytes and turns the resulting screen
 * into text that can be compared. EmuSession has three routes: the bare core, the ASCII leaf, or a
 * lookup among the program's emulation names followed by its own factory. Bytes then go in through
 * ParseHostData, and the functions at the end read characters and attributes back from the rows of
 * the ring.
 */
#include "coreemulator.h"

#include "asciileaf.h"

#include <cstdio>

#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "vt/termparser.h"

namespace emutest {

int CCoreEmulator::Create(CDisplayWindow* wnd) {
    InitializeFresh(m_initRows, m_initColumns, 1, 132, wnd, TRUE, 8, m_initRows, nullptr);
    InitModes();
    return 1;
}

// The caller's flags are ignored: page set, modes and rendition are always shared, so InitModes is
// not called here.
int CCoreEmulator::CreateFromCurrent(DWORD) {
    return Initialize(SHARE_PAGESET | SHARE_MODES | SHARE_RENDITION, m_initRows, m_initColumns, 1, 132, 8,
                      m_initRows, nullptr);
}

void CCoreEmulator::CreateParser() {
    auto* parser = new CTermParser(this, nullptr);
    parser->m_takesRuns = true;
    m_pParser = parser;
}

int CCoreEmulator::ParseHostChar(BYTE b, int isData) { return m_pParser->PutByte(b, isData); }

int CCoreEmulator::ParseHostData(const BYTE* data, int count, int isData) {
    // The cast is unchecked and relies on CreateParser having made a CTermParser.
    return static_cast<CTermParser*>(m_pParser)->PutBytes(data, count, isData);
}

void CCoreEmulator::Feed(const std::string& bytes) {
    ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), 1);
}

CoreSession::CoreSession(int rows, int columns) : emulator(std::make_unique<CCoreEmulator>(rows, columns)) {
    emulator->Create(&window);
}

CoreSession::~CoreSession() { emulator.reset(); }

// A name that matches nothing leaves emulator null, and Feed needs one, so a caller has to check
// before feeding.
EmuSession::EmuSession(const std::string& type, int rows, int columns) {
    if (type == "CORE") {
        auto core = std::make_unique<CCoreEmulator>(rows, columns);
        core->Create(&window);
        emulator = std::move(core);
        return;
    }
    if (type == "ASCII") {
        auto leaf = std::make_unique<CAsciiTestLeaf>(rows, columns);
        leaf->Create(&window);
        emulator = std::move(leaf);
        return;
    }
    int code = -1;
    for (int t = 0; t < EMU_TYPE_COUNT; ++t) {
        char name[16] = {};
        PREFERIO_LoadAppString(IDS_EMULATION_NAME_BASE + t, name, sizeof name);
        // The search does not stop at a match, so the last type with the name would win. The
        // buffer is cleared on each pass.
        if (type == name) code = t;
    }
    CEmulator* made = nullptr;
    if (code < 0 || !EMINIT_CreateEmulator(&made, code)) return;
    // Create takes no size, so rows, width and type are stored in the settings before it runs. The
    // width is only a choice of two: 100 columns turn the 132-column option on, 80 turn it off,
    // including one left by an earlier session.
    SetIntSetting(EMUSET_SCREEN_ROWS, rows);
    if (columns > 80)
        SetOptions(Options() | TNOPT_132_COLUMNS);
    else
        SetOptions(Options() & ~TNOPT_132_COLUMNS);
    SetIntSetting(EMUSET_EMULATION, code);
    made->Create(&window);
    emulator.reset(made);
}

EmuSession::~EmuSession() { emulator.reset(); }

void EmuSession::Feed(const std::string& bytes) {
    emulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), 1);
}

namespace {
// Only trailing blanks go, so columns keep their positions and a blank row becomes an empty
// string.
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string RowChars(CEmulator& e, int row, bool host) {
    CScreenRow* r = e.Ring()->RowAt(row);
    std::string buf(static_cast<size_t>(r->Capacity()) + 2, ' ');
    // The returned count cuts the buffer to the text. The last argument chooses between the host's
    // bytes and the glyphs shown for them.
    const int n = r->GetPaddedText(buf.data(), 0, r->Capacity(), false, host);
    buf.resize(static_cast<size_t>(n));
    return Trim(buf);
}
}  // namespace

std::string RowText(CEmulator& e, int row) { return RowChars(e, row, true); }
std::string RowGlyphs(CEmulator& e, int row) { return RowChars(e, row, false); }

std::string ScreenText(CEmulator& e) {
    std::string out;
    for (int r = 0; r < e.Page()->m_rows; ++r) out += RowText(e, r) + "\n";
    out += "cursor " + std::to_string(e.CursorRow()) + " " + std::to_string(e.CursorColumn()) + "\n";
    return out;
}

// Joins neighbouring cells with equal attr and ext into one line and leaves out runs where both
// are zero. If row 3 has plain cells 0 to 3 and 0x8070 in cells 4 to 9, the result is "3 4-9
// attr=8070 ext=0000".
std::string AttributeRuns(CEmulator& e) {
    std::string out;
    char line[96];
    for (int r = 0; r < e.Page()->m_rows; ++r) {
        CScreenRow* row = e.Ring()->RowAt(r);
        if (!row->m_pCells) continue;
        // The smaller of the two counts keeps the scan inside the cell array.
        const int used = std::min(row->m_used, row->m_allocated);
        int c = 0;
        while (c < used) {
            const CScreenCell& first = row->m_pCells[c];
            int end = c + 1;
            while (end < used && row->m_pCells[end].attr == first.attr && row->m_pCells[end].ext == first.ext) ++end;
            if (first.attr || first.ext) {
                std::snprintf(line, sizeof line, "%d %d-%d attr=%04X ext=%04X\n", r, c, end - 1, first.attr, first.ext);
                out += line;
            }
            // The end is at least one past the start, so the loop moves on even for a run of one
            // cell.
            c = end;
        }
    }
    return out;
}

}  // namespace emutest
