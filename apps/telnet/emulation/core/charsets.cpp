/*
 * Decides which character set a host byte belongs to and turns it into a glyph. Designators from
 * the host become set codes, which are held in four slots; m_gl and m_gr pick the slot for bytes
 * below 0x80 and from 0x80 up. MapChar follows that path for each cell and hands the result to a
 * mapper. The virtual methods let a derived class change single steps. The national default comes
 * from a setting or the system language, and designating a national set into slot 0 writes that
 * setting back.
 */
#include "charsets.h"

#include <cctype>
#include <cstring>

#include "emulator.h"
#include "neighbours/display.h"
#include "neighbours/keyboard.h"
#include "neighbours/settings.h"

namespace {
struct ALIASCODE {
    const char* alias;
    CHARSETCODE code;
};
// DAN and NOR share code 17, so the alias cannot be recovered from the code alone; g_nationalSets
// gives NOR for it.
constexpr ALIASCODE kAliases[] = {
    {"ENG", 10}, {"NLD", 11}, {"FIN", 12}, {"FRA", 13}, {"FRC", 14}, {"DEU", 15}, {"ITA", 16},
    {"DAN", 17}, {"NOR", 17}, {"PTG", 18}, {"ESN", 19}, {"SVE", 20}, {"DES", 21},
};

struct DESIGNATOR {
    char final;
    CHARSETCODE code;
};
// Several final characters may lead to one code. 'A', '<' and the '%' forms are absent because
// CodeFromDesignator settles them before or after this search by mode or second character.
constexpr DESIGNATOR kDesignators[] = {
    {'0', 2},  {'4', 11}, {'5', 12}, {'C', 12}, {'6', 17}, {'E', 17}, {'`', 17}, {'7', 20}, {'H', 20},
    {'9', 14}, {'Q', 14}, {'=', 21}, {'B', 0},  {'K', 15}, {'R', 13}, {'Y', 16}, {'Z', 19},
};

// Ignores case, so "deu" gives 15. Empty, unknown or longer than three-letter text gives 0, which
// is also CSET_ASCII, so callers can use the result as a fallback.
CHARSETCODE LookupAlias(const char* text) {
    char upper[4] = {};
    for (int i = 0; i < 3 && text[i]; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (!upper[0] || std::strlen(text) > 3) return 0;
    for (const auto& a : kAliases)
        if (std::strcmp(a.alias, upper) == 0) return a.code;
    return 0;
}
}  // namespace

CCharSets::CCharSets(CEmulator* owner) : m_pOwner(owner) {}

bool CCharSets::NrcMode() const {
    return m_pOwner && m_pOwner->m_pModes && (m_pOwner->Modes(0) & MODE_DECNRCM) != 0;
}

void CCharSets::Release() {
    // The count starts at 1 for the creator; the object deletes itself on the last release and
    // must not be touched afterwards.
    if (--m_refCount <= 0) delete this;
}

// Holds a single level: a second Save overwrites the first.
void CCharSets::Save() {
    m_savedGl = m_gl;
    m_savedGr = m_gr;
    std::memcpy(m_savedG, m_g, sizeof m_g);
}

void CCharSets::Restore() {
    m_gl = m_savedGl;
    m_gr = m_savedGr;
    std::memcpy(m_g, m_savedG, sizeof m_g);
}

CHARSETCODE CCharSets::CodeFromDesignator(const char* text, int g) {
    if (!text || !text[0]) return CSET_UNKNOWN;
    if (NrcMode() && text[0] == '<') return CSET_DEC_SUPPLEMENTAL;
    if (text[0] == '%') {
        if (text[1] == '5') return CSET_DEC_SUPPLEMENTAL;
        if (text[1] == '6') return 18;
        return CSET_UNKNOWN;
    }
    // 'A' depends on slot and mode: CSET_3 for G1 to G3 outside national mode, otherwise national
    // code 10.
    if (text[0] == 'A') return (g >= 1 && g <= 3 && !NrcMode()) ? CSET_3 : 10;
    for (const auto& d : kDesignators)
        if (d.final == text[0]) return d.code;
    return CSET_UNKNOWN;
}

void CCharSets::ResetShifts(CHARSETCODE g1, CHARSETCODE g2, CHARSETCODE g3) {
    m_g[1] = g1;
    m_g[2] = g2;
    m_g[3] = g3;
    m_gl = 0;
    m_gr = 2;
}

// ResetNational fills slot 0 and ResetShifts the other three. Save has to follow both, so that a
// Restore with no later Save returns to this state.
void CCharSets::Reset() {
    ResetNational();
    ResetShifts(CSET_ASCII, CSET_DEC_SUPPLEMENTAL, CSET_ASCII);
    Save();
    m_userPreferred = CSET_DEC_SUPPLEMENTAL;
}

void CCharSets::ResetNational() {
    const CHARSETCODE code = NrcMode() ? GetDefaultNationalSet() : CSET_ASCII;
    // Skips the keyboard work only if the set is unchanged and its tables are marked current.
    if (code == m_g[0] && m_keyboardTablesCurrent) return;
    m_g[0] = code;
    m_keyboardTablesCurrent = 0;
    KEYBOARD_InitNational();
}

CHARMAPPER CCharSets::SelectMapper(CHARSETCODE code) {
    switch (code) {
    case CSET_ASCII:
        return CMAP_PLAIN;
    case CSET_DEC_SUPPLEMENTAL:
        return CMAP_DEC_SUPPLEMENTAL;
    case CSET_DEC_GRAPHICS:
        return CMAP_DEC_GRAPHICS;
    case CSET_SOFT_FONT:
        return CMAP_SOFT_FONT;
    default:
        return SelectNationalMapper(code);
    }
}

CHARMAPPER CCharSets::SelectNationalMapper(CHARSETCODE code) {
    return (code >= CSET_NATIONAL_FIRST && code <= CSET_NATIONAL_LAST) ? CMAP_NATIONAL : CMAP_PLAIN;
}

void CCharSets::MapPlain(CScreenCell* cell, bool full8) { CharMapApply(CMAP_PLAIN, cell, TNFONT_GetFaceKind(), full8, -1); }

// Covers 0x00-0x1F and 0x7F, unless the control symbols set is invoked, and 0x80-0x9F, unless the
// face kind is FACEKIND_OTHER. Codes from 0xA0 up can be mapped.
bool CCharSets::IsUnmappable(BYTE ch, CHARSETCODE code) {
    if (ch & 0x80) return ch < 0xA0 && TNFONT_GetFaceKind() != FACEKIND_OTHER;
    return (ch < 0x20 || ch == 0x7F) && code != CSET_CONTROL_SYMBOLS;
}

void CCharSets::Designate(int g, CHARSETCODE code) {
    if (g < 0 || g > 3) return;
    m_g[g] = code;
    // Code 15 takes entry 15 - 10 = 5, so "DEU" is stored as the country alias.
    if (g == 0 && code >= CSET_NATIONAL_FIRST && code <= CSET_NATIONAL_LAST)
        PORTING_SetSetting(EMUSET_COUNTRY_ALIAS, g_nationalSets[code - CSET_NATIONAL_FIRST].name);
}

int CCharSets::GetNationalSet() const {
    return (m_g[0] >= CSET_NATIONAL_FIRST && m_g[0] <= CSET_NATIONAL_LAST) ? m_g[0] - CSET_NATIONAL_FIRST : -1;
}

const char* CCharSets::GetDesignatorText(CHARSETCODE code) {
    switch (code) {
    case 1:
        return "%5";
    case 2:
        return "0";
    case 3:
        return "A";
    case 5:
        return ">";
    default:
        break;
    }
    if (code >= CSET_NATIONAL_FIRST && code <= CSET_NATIONAL_LAST)
        return g_nationalSets[code - CSET_NATIONAL_FIRST].reported;
    return "B";
}

// The stored alias wins; the language abbreviation, cut to three letters, is tried only if the
// alias gives 0. If neither is known the result is CSET_ASCII.
CHARSETCODE CCharSets::GetDefaultNationalSet() {
    char alias[EMUSET_COUNTRY_ALIAS_SIZE] = {};
    PORTING_GetSetting(EMUSET_COUNTRY_ALIAS, alias);
    alias[sizeof alias - 1] = 0;
    if (CHARSETCODE code = LookupAlias(alias)) return code;
    char language[EMUSET_COUNTRY_ALIAS_SIZE] = {};
    PORTING_GetLanguageAbbrev(language, sizeof language);
    language[3] = 0;
    return LookupAlias(language);
}

void CCharSets::MapChar(CScreenCell* cell) {
    const BYTE ch = cell->host;
    const CHARSETCODE code = GetInvokedCode(ch);
    // The set is recorded before any early return, so a cell that is blanked below still tells
    // which set it was written in.
    cell->ext = static_cast<WORD>((cell->ext & ~EXT_CHARSET_MASK) | ((code << EXT_CHARSET_SHIFT) & EXT_CHARSET_MASK));
    const CHARMAPPER mapper = SelectMapper(code);
    const bool full8 = EMU_GetIntSetting(EMUSET_FULL_8BIT) != 0;
    if (!full8 && IsUnmappable(ch, code)) {
        cell->glyph = ' ';
        cell->attr &= static_cast<WORD>(~ATTR_FONT_MASK);
        return;
    }
    if (mapper == CMAP_PLAIN) {
        MapPlain(cell, full8);
        return;
    }
    CharMapApply(mapper, cell, TNFONT_GetFaceKind(), full8, code - CSET_NATIONAL_FIRST);
}
