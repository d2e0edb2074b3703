// The VT220 and VT320 emulators: device answers, character protection,
// soft fonts, and the VT320's mode, setting and presentation-state reports.
#include "vt220emulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/neighbours/display.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "core/tabstops.h"
#include "vt220parser.h"

namespace {
// Room for the answers as the string table holds them, shared by every
// emulator of the type.
char g_vt220Attributes[20] = "\033[?62;1;2;6;7;8;9c";
char g_vt220Secondary[20] = "\033[>1;0;0c";
// The text takes 27 characters and a NUL, so two of the 30 bytes are spare; a longer attribute
// list needs a larger array.
char g_vt320Attributes[30] = "\033[?63;1;2;6;7;8;9;11;14;17c";
char g_vt320Secondary[25] = "\033[>24;0;0c";
}  // namespace

// --- Character sets ---------------------------------------------------------

CHARSETCODE CVT220CharSets::CodeFromDesignator(const char* text, int g) {
    // The common table is asked first, so '<' gets its VT220 meaning just when that table does not
    // know it. A null text passes through with the table's answer.
    const CHARSETCODE code = CCharSets::CodeFromDesignator(text, g);
    if (code == CSET_UNKNOWN && text && text[0] == '<') return CSET_DEC_SUPPLEMENTAL;
    return code;
}

CHARSETCODE CVT320CharSets::CodeFromDesignator(const char* text, int g) {
    // Calls the common table and not the VT220 version, which would turn '<' into DEC Supplemental
    // before the user-preferred set could be looked up.
    const CHARSETCODE code = CCharSets::CodeFromDesignator(text, g);
    if (code != CSET_UNKNOWN || !text) return code;
    if (text[0] == '<') return m_userPreferred;
    if (text[0] == '>') return CSET_5;
    return code;
}

CHARMAPPER CVT320CharSets::SelectMapper(CHARSETCODE code) {
    if (code == CSET_3) return CMAP_LATIN1;
    if (code == CSET_5) return CMAP_DEC_TECHNICAL;
    return CVT220CharSets::SelectMapper(code);
}

// --- VT220 --------------------------------------------------------------------

CVT220Emulator::~CVT220Emulator() { DeleteSoftFont(); }

void CVT220Emulator::LoadVT220Answers() {
    VT_LoadAnswer(IDS_VT220_DEVICE_ATTRIBUTES, g_vt220Attributes);
    VT_LoadAnswer(IDS_VT220_SECONDARY_ATTRIBUTES, g_vt220Secondary);
}

// The answers are loaded after the base has run and whatever it returned; its result goes back to
// the caller unchanged.
int CVT220Emulator::Create(CDisplayWindow* wnd) {
    const int result = CVTEmulator::Create(wnd);
    LoadVT220Answers();
    return result;
}

int CVT220Emulator::CreateFromCurrent(DWORD flags) {
    const int result = CVTEmulator::CreateFromCurrent(flags);
    LoadVT220Answers();
    return result;
}

void CVT220Emulator::CreateCharSets() {
    m_pCharSets = new CVT220CharSets(this);
    m_pCharSets->Reset();
}

// The three pointers name one parser under different types, so it must be deleted through just one
// of them, and a replacement has to set all three.
void CVT220Emulator::CreateParser() {
    m_pVT220Parser = new CVT220Parser(this);
    m_pTermParser = m_pVT220Parser;
    m_pParser = m_pVT220Parser;
}

void CVT220Emulator::InitModes() {
    CVTEmulator::InitModes();
    Modes(0) |= MODE_ERM;
}

void CVT220Emulator::SendDeviceAttributes() { TN_SendText(g_vt220Attributes, 0); }

void CVT220Emulator::SendSecondaryAttributes() { TN_SendText(g_vt220Secondary, 0); }

void CVT220Emulator::ReportKeyboardLanguage() { TN_SendText("\033[?27;1n", 0); }

// Requests ending in 'c' stop here: ESC [c and ESC [>c are answered, while one with an
// intermediate or a nonzero number gets no reply and is not passed on. Other reports, apart from
// ?26n, go to the base.
void CVT220Emulator::DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) {
    if (final == 'c') {
        if (intermediate || number != 0) return;
        if (marker == 0) SendDeviceAttributes();
        if (marker == '>') SendSecondaryAttributes();
        return;
    }
    if (final == 'n' && marker == '?' && number == 26) {
        ReportKeyboardLanguage();
        return;
    }
    CVTEmulator::DeviceReport(final, marker, intermediate, number);
}

// A missing parameter reads as 0. 1 turns protection on, 0 and 2 turn it off, and other numbers
// change nothing. The bit belongs to the current rendition, so cells already on the screen are not
// touched here.
void CVT220Emulator::SelectCharProtectionSeq() {
    int n = 0;
    CParamBuffer::ParseInt(Params(), &n, 0);
    WORD& ext = m_pRendition->current.ext;
    if (n == 1) ext |= EXT_PROTECTED;
    if (n == 0 || n == 2) ext &= static_cast<WORD>(~EXT_PROTECTED);
}

int CVT220Emulator::SoftFontVariant() const { return SOFTFONT_VT220; }

// The old font and its parser go first, since the new parser is made by the new font. If no font
// could be created the parser stays null.
void CVT220Emulator::CreateSoftFontParser() {
    DeleteSoftFont();
    CreateSoftFont();
    m_pSoftFontParser = m_pSoftFont ? m_pSoftFont->CreateParser(SoftFontVariant()) : nullptr;
}

// Runs from the destructor and before each new font, so it may find nothing to delete; resetting
// the pointer keeps a second call from deleting the parser twice.
void CVT220Emulator::DeleteSoftFont() {
    CEmulator::DeleteSoftFont();
    delete m_pSoftFontParser;
    m_pSoftFontParser = nullptr;
}

// --- VT320 --------------------------------------------------------------------

void CVT320Emulator::LoadVT320Answers() {
    VT_LoadAnswer(IDS_VT320_DEVICE_ATTRIBUTES, g_vt320Attributes);
    VT_LoadAnswer(IDS_VT320_SECONDARY_ATTRIBUTES, g_vt320Secondary);
}

int CVT320Emulator::Create(CDisplayWindow* wnd) {
    // The VT220 part loads its own answers too; they have separate buffers, so the VT320 texts do
    // not overwrite them.
    const int result = CVT220Emulator::Create(wnd);
    LoadVT320Answers();
    return result;
}

int CVT320Emulator::CreateFromCurrent(DWORD flags) {
    const int result = CVT220Emulator::CreateFromCurrent(flags);
    LoadVT320Answers();
    return result;
}

void CVT320Emulator::CreateCharSets() {
    m_pCharSets = new CVT320CharSets(this);
    m_pCharSets->Reset();
}

// As for the VT220, one object under several pointers, here four. m_pVT220Parser must be set as
// well, because the inherited code knows the parser by that name.
void CVT320Emulator::CreateParser() {
    m_pVT320Parser = new CVT320Parser(this);
    m_pVT220Parser = m_pVT320Parser;
    m_pTermParser = m_pVT320Parser;
    m_pParser = m_pVT320Parser;
}

int CVT320Emulator::SoftFontVariant() const { return SOFTFONT_VT320; }

void CVT320Emulator::SendDeviceAttributes() { TN_SendText(g_vt320Attributes, 0); }

void CVT320Emulator::SendSecondaryAttributes() { TN_SendText(g_vt320Secondary, 0); }

void CVT320Emulator::DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) {
    switch (final) {
    case 'c':
        if (intermediate) return;
        if (marker == 0 && number == 0) SendDeviceAttributes();
        // The number is not looked at here, so ESC [>1c is answered too, unlike on the VT220.
        if (marker == '>') SendSecondaryAttributes();
        return;
    case 'p':
        ReportMode(marker, intermediate, number);
        return;
    case 'u':
        if (marker == '&' && !intermediate) ReportUserPreferredSet();
        return;
    case 'w':
        if (marker == 0 && intermediate == '$' && number == 1) ReportCursorInformation();
        if (marker == 0 && intermediate == '$' && number == 2) ReportTabStops();
        return;
    default:
        CVT220Emulator::DeviceReport(final, marker, intermediate, number);
    }
}

// Returns 0 just for a mode it does not know, and then sends nothing. A sequence that is no mode
// request gives 1, also without an answer.
int CVT320Emulator::ReportMode(BYTE marker, BYTE intermediate, int number) {
    if (intermediate != '$' || (marker != 0 && marker != '?')) return 1;
    const DWORD w0 = Modes(0);
    // In the answer 1 means set and 2 reset; the 3 given for mode 10 means permanently set.
    auto of = [w0](DWORD bit) { return (w0 & bit) ? 1 : 2; };
    int state = 0;
    if (marker == 0) {
        switch (number) {
        case 2: state = of(MODE_KAM); break;
        case 4: state = of(MODE_IRM); break;
        case 10: state = 3; break;
        case 12: state = of(MODE_SRM); break;
        case 20: state = of(MODE_LNM); break;
        default: break;
        }
    } else {
        switch (number) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            // Relies on private modes 1 to 7 being bits 0 to 6 of mode word 0, in order: ?7 tests
            // 1 << 6. Moving those bits would make the reports wrong.
            state = of(DWORD{1} << (number - 1));
            break;
        case 8: state = of(MODE_DECARM); break;
        case 18: state = of(MODE_DECPFF); break;
        case 19: state = of(MODE_DECPEX); break;
        case 25: state = of(MODE_DECTCEM); break;
        case 42: state = of(MODE_DECNRCM); break;
        case 66: state = of(MODE_DECKPAM); break;
        case 68: state = 2; break;
        default: break;
        }
    }
    if (!state) return 0;
    char text[40];
    // With the cursor visible, a request for ?25 is answered ESC [?25;1$y; without the marker the
    // '?' is left out.
    std::snprintf(text, sizeof text, marker ? "\033[?%d;%d$y" : "\033[%d;%d$y", number, state);
    TN_SendText(text, 0);
    return 1;
}

void CVT320Emulator::SendDcs(const std::string& text) {
    const std::string answer = "\033P" + text + "\033\\";
    TN_SendText(answer.c_str(), 0);
}

int CVT320Emulator::ReportSetting() {
    // The setting's name starts at the third byte. The fourth is read just when the third is not
    // the terminating NUL, so a short request is not read past its end.
    const BYTE* text = Params();
    const BYTE s = text[2];
    const BYTE t = s ? text[3] : 0;
    // A request ended by the 8-bit ST has no ESC after the setting; it is
    // answered as the 7-bit one is.
    const bool ends = t == 0x1B || t == 0;
    switch (s) {
    case '"':
        if (t == 'q') SendDcs(m_pRendition->current.ext & EXT_PROTECTED ? "0$r1\"q" : "0$r0\"q");
        if (t == 'p') SendDcs("0$r63;1\"p");
        return 1;
    case 'm':
        if (ends) ReportRendition();
        return 1;
    case 'r':
        // The top row counts from zero and gains one; the bottom goes out as stored. Top 0 and
        // bottom 24 are reported as 1;24r.
        if (ends) SendDcs("0$r" + std::to_string(Region()->top + 1) + ";" + std::to_string(Region()->bottom) + "r");
        return 1;
    // Recognised but not answered: the 1 tells the caller that the setting is known, where the
    // default returns 0.
    case 's':
        return 1;
    default:
        return 0;
    }
}

// Builds the SGR sequence that would bring the rendition back. Bold and reverse give 0$r1;7m, and
// a plain rendition gives 0$r0m, so the number list is not left empty.
void CVT320Emulator::ReportRendition() {
    const WORD attr = m_pRendition->current.attr;
    std::string numbers;
    const std::pair<WORD, const char*> kinds[] = {
        {ATTR_BOLD, "1"}, {ATTR_UNDERLINE, "4"}, {ATTR_BLINK, "5"}, {ATTR_REVERSE, "7"}, {ATTR_INVISIBLE, "8"}};
    for (const auto& [bit, number] : kinds) {
        if (!(attr & bit)) continue;
        if (!numbers.empty()) numbers += ';';
        numbers += number;
    }
    SendDcs("0$r" + (numbers.empty() ? std::string("0") : numbers) + "m");
}

void CVT320Emulator::ReportUserPreferredSet() {
    // Anything but DEC Supplemental, including a missing set object, is reported as set A.
    const bool dec = m_pCharSets && m_pCharSets->m_userPreferred == CSET_DEC_SUPPLEMENTAL;
    TN_SendText(dec ? "\033P0!u%5\033\\" : "\033P0!uA\033\\", 0);
}

void CVT320Emulator::ReportCursorInformation() {
    const WORD attr = m_pRendition->current.attr;
    // 0x40 is the base of the flag bytes and keeps them printable: bold and reverse make 0x40 + 1
    // + 8 = 0x49, sent as 'I'. RestorePresentationState tests the same bits, so the two must
    // change together.
    int rend = 0x40;
    if (attr & ATTR_BOLD) rend |= 1;
    if (attr & ATTR_UNDERLINE) rend |= 2;
    if (attr & ATTR_BLINK) rend |= 4;
    if (attr & ATTR_REVERSE) rend |= 8;
    if (attr & ATTR_INVISIBLE) rend |= 0x10;
    const int att = 0x40 | ((m_pRendition->current.ext & EXT_PROTECTED) ? 1 : 0);
    const CCharSets* sets = m_pCharSets;
    const int gl = sets ? sets->m_gl & 3 : 0;
    // Without a set object the report falls back to G0 on the left, G2 on the right and ASCII in
    // all four sets.
    const int gr = sets ? sets->m_gr & 3 : 2;
    int flag = 0x40;
    if (Modes(0) & MODE_DECOM) flag |= 1;
    if (gl == 2) flag |= 2;
    if (gl == 3) flag |= 4;
    if (Modes(0) & MODE_DECAWM) flag |= 8;
    int css = 0x40;
    std::string designations;
    for (int g = 0; g < 4; ++g) {
        const CHARSETCODE code = sets ? sets->m_g[g] : CSET_ASCII;
        // Bit g marks that Gg holds DEC Supplemental: G2 and G3 together give 0x40 + 4 + 8 = 0x4C,
        // sent as 'L'.
        if (code == CSET_DEC_SUPPLEMENTAL) css |= 1 << g;
        designations += CCharSets::GetDesignatorText(code);
    }
    char text[96];
    // Positions go out counted from one. The column is capped at the width, so a cursor standing
    // at column 80 of 80 is reported as 80 and not 81.
    std::snprintf(text, sizeof text, "1$u%d;%d;%d;%c;%c;%c;%d;%d;%c;%s", CursorRow() + 1,
                  std::min(CursorColumn() + 1, m_columns), m_pPageSet->m_current + 1, rend, att, flag, gl, gr, css,
                  designations.c_str());
    SendDcs(text);
}

void CVT320Emulator::ReportTabStops() {
    std::string list;
    const CTabStops* tabs = m_pPage->m_pTabs;
    // Bounded by the screen width and by the size of the tab table, whichever is smaller. Stops at
    // columns 8 and 16 are sent as 2$u9;17.
    const int columns = std::min(m_columns, TABSTOP_COLUMNS);
    for (int c = 0; c < columns; ++c) {
        if (!tabs->IsStop(c)) continue;
        if (!list.empty()) list += ';';
        list += std::to_string(c + 1);
    }
    SendDcs("2$u" + list);
}

void CVT320Emulator::RestorePresentationState() {
    const BYTE* p = Params();
    // The tests run left to right and stop at the first mismatch, so a string shorter than three
    // bytes is not read past its NUL.
    if ((p[0] != '1' && p[0] != '2') || p[1] != '$' || p[2] != 't') return;
    const bool tabs = p[0] == '2';
    p += 3;
    if (tabs) {
        CTabStops* stops = m_pPage->m_pTabs;
        // The list replaces the old stops, so an empty one leaves no tabs at all.
        stops->ClearAll();
        while (std::isdigit(*p)) {
            int column = 0;
            // ParseInt returns the number of bytes it used, which moves p to the separator. A
            // column outside 1 to TABSTOP_COLUMNS is skipped and reading goes on; both ';' and '/'
            // separate.
            p += CParamBuffer::ParseInt(p, &column, 0);
            if (column >= 1 && column <= TABSTOP_COLUMNS) stops->Set(column - 1);
            if (*p != ';' && *p != '/') break;
            ++p;
        }
        return;
    }
    // Each field is followed by ';'; reading stops at the first that is not.
    auto number = [&p](int* value) {
        // "12;" stores 12 and leaves p after the ';'. Both readers hold p by reference, so they
        // move through one string together and must be called in the order ReportCursorInformation
        // writes the fields.
        if (!std::isdigit(*p)) return false;
        p += CParamBuffer::ParseInt(p, value, 0);
        if (*p != ';') return false;
        ++p;
        return true;
    };
    auto character = [&p](int* value) {
        if (!*p || *p == 0x1B) return false;
        *value = *p++;
        if (*p != ';') return false;
        ++p;
        return true;
    };
    int row = 0, column = 0, page = 0;
    // Nothing has been changed up to here, so a report without all three numbers has no effect.
    // Later returns keep the fields applied so far.
    if (!number(&row) || !number(&column) || !number(&page)) return;
    // The page is selected before the cursor is placed, because the row is clamped to the height
    // of m_pPage. A page outside 1 to m_pages leaves the current one, and a row or column of 0
    // becomes the first.
    if (page > 0 && page <= m_pages) SelectPage(page);
    SetCursorPos(std::clamp(row - 1, 0, m_pPage->m_rows - 1), std::clamp(column - 1, 0, m_columns - 1));
    // The report's state is restored as it stands: attributes, protection,
    // origin and wrap the report lacks are cleared, not kept.
    int rend = 0, att = 0, flag = 0;
    if (!character(&rend)) return;
    WORD& attr = m_pRendition->current.attr;
    // Generic because it serves both the WORD attributes and the mode word; it sets or clears the
    // given bit and leaves the others.
    const auto put = [](auto& word, auto bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    put(attr, ATTR_BOLD, rend & 1);
    put(attr, ATTR_UNDERLINE, rend & 2);
    put(attr, ATTR_BLINK, rend & 4);
    put(attr, ATTR_REVERSE, rend & 8);
    put(attr, ATTR_INVISIBLE, rend & 0x10);
    if (!character(&att)) return;
    put(m_pRendition->current.ext, EXT_PROTECTED, att & 1);
    if (!character(&flag)) return;
    CCharSets* sets = m_pCharSets;
    put(Modes(0), MODE_DECOM, flag & 1);
    // These flags choose G2 or G3 for the left half, but the explicit gl number read next
    // overrides them when it is 0 to 3.
    if (sets && (flag & 2)) sets->m_gl = 2;
    if (sets && (flag & 4)) sets->m_gl = 3;
    put(Modes(0), MODE_DECAWM, flag & 8);
    int gl = 0, gr = 0, css = 0;
    if (!number(&gl)) return;
    if (sets && gl >= 0 && gl <= 3) sets->m_gl = gl;
    if (!number(&gr)) return;
    if (sets && gr >= 0 && gr <= 3) sets->m_gr = gr;
    // This byte is read to step over it; which sets are restored depends on the designators that
    // follow.
    if (!character(&css) || !sets) return;
    // A designation is one character or '%' and its digit; each is read
    // whole so a report fed back restores G0-G3 as they were.
    for (int g = 0; g < 4 && *p && *p != 0x1B; ++g) {
        // "BB%5B" gives B to G0 and G1, %5 to G2 and B to G3. A '%' just before the end or an ESC
        // counts as one character.
        char text[3] = {static_cast<char>(*p), 0, 0};
        int length = 1;
        if (*p == '%' && p[1] && p[1] != 0x1B) {
            text[1] = static_cast<char>(p[1]);
            length = 2;
        }
        const CHARSETCODE code = sets->CodeFromDesignator(text, g);
        // An unknown designator leaves its set as it was but still uses up its place, so the ones
        // after it reach the right sets.
        if (code != CSET_UNKNOWN) sets->Designate(g, code);
        p += length;
    }
}
