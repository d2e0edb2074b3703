// Character-set designation and mapping, per face kind, as tables of cases.
#include <gtest/gtest.h>

#include "core/charsets.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"

namespace {

using emutest::CoreSession;

// One mapping expectation: g0 is designated into G0, host is mapped for the given face kind, and
// the resulting glyph and font number are compared.
struct MapCase {
    const char* name;
    CHARSETCODE g0;
    int faceKind;
    int full8;
    BYTE host;
    BYTE glyph;
    // Font number expected in the ATTR_FONT_MASK bits of the cell's attribute, after shifting them
    // down.
    int font;
};

class CharSetsTest : public ::testing::Test {
protected:
    // Face kind, settings and language are set through free functions and not through a session,
    // so without this reset the values of one test would reach the next.
    void SetUp() override { emutest::ResetNeighbours(); }
};

// The same host byte gives a different glyph for each face kind. A DEC graphics q becomes 0x2D in
// font 0 on an ANSI face, stays q but moves to font 1 on the private face, and becomes 0xC4 on a
// PC face.
TEST_F(CharSetsTest, MappingPerSetAndFaceKind) {
    const MapCase cases[] = {
        {"DEC graphics q on an ANSI face", CSET_DEC_GRAPHICS, FACEKIND_ANSI, 0, 'q', 0x2D, 0},
        {"DEC graphics q on the private face", CSET_DEC_GRAPHICS, FACEKIND_PRIVATE, 0, 'q', 'q', 1},
        {"DEC graphics q on a PC face", CSET_DEC_GRAPHICS, FACEKIND_OTHER, 0, 'q', 0xC4, 0},
        {"DEC graphics below 0x5F stays on an ANSI face", CSET_DEC_GRAPHICS, FACEKIND_ANSI, 0, 'A', 'A', 0},
        {"DEC graphics diamond on a PC face", CSET_DEC_GRAPHICS, FACEKIND_OTHER, 0, 0x60, 0x04, 0},
        {"German [ on an ANSI face", 15, FACEKIND_ANSI, 0, '[', 0xC4, 0},
        {"German [ on a PC face", 15, FACEKIND_OTHER, 0, '[', 0x8E, 0},
        {"Dutch | on the private face", 11, FACEKIND_PRIVATE, 0, '|', 0x9F, 2},
        {"Dutch | on an ANSI face", 11, FACEKIND_ANSI, 0, '|', 0x83, 0},
        {"British # on a PC face", 10, FACEKIND_OTHER, 0, '#', 0x9C, 0},
        {"British _ on a PC face becomes a hyphen", 10, FACEKIND_OTHER, 0, '_', 0x2D, 0},
        {"national letters outside the positions stay", 15, FACEKIND_ANSI, 0, 'a', 'a', 0},
        {"Portuguese [ missing from the PC page", 18, FACEKIND_OTHER, 0, '[', 0x00, 0},
        {"ASCII DEL is unmappable", CSET_ASCII, FACEKIND_ANSI, 0, 0x7F, ' ', 0},
        {"soft font", CSET_SOFT_FONT, FACEKIND_ANSI, 0, 'A', 'A', 3},
    };
    for (const MapCase& c : cases) {
        // A new session for each case keeps an earlier designation from carrying over. Face kind
        // and the 8-bit setting are put in place after the session is built, so a value cached
        // during construction would not match them.
        CoreSession s;
        emutest::SetFaceKind(c.faceKind);
        emutest::SetIntSetting(EMUSET_FULL_8BIT, c.full8);
        CCharSets* sets = s.emulator->CharSets();
        sets->Designate(0, c.g0);
        CScreenCell cell;
        cell.host = c.host;
        sets->MapChar(&cell);
        EXPECT_EQ(cell.glyph, c.glyph) << c.name;
        EXPECT_EQ((cell.attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, c.font) << c.name;
        // The cell must also record which set it was written in, even where the glyph is left
        // alone, as with A under DEC graphics.
        EXPECT_EQ((cell.ext & EXT_CHARSET_MASK) >> EXT_CHARSET_SHIFT, c.g0) << c.name;
    }
}

// Without full 8-bit support 0xD7 is translated to 0x82 on an ANSI face; with it the byte passes
// through unchanged. 0x85 turns into a blank on the ANSI face but survives on a PC face.
TEST_F(CharSetsTest, HighCharactersWithAndWithoutFull8BitSupport) {
    struct Case {
        int faceKind, full8;
        BYTE host, glyph;
    };
    // GR holds G2, DEC Supplemental after a reset.
    const Case cases[] = {
        {FACEKIND_ANSI, 0, 0x85, ' '},
        {FACEKIND_OTHER, 0, 0x85, 0x85},
        {FACEKIND_ANSI, 1, 0x85, 0x85},
        {FACEKIND_ANSI, 0, 0xA4, 0x20},
        {FACEKIND_ANSI, 0, 0xD7, 0x82},
        {FACEKIND_OTHER, 0, 0xA8, 0x20},
        {FACEKIND_ANSI, 1, 0xD7, 0xD7},
    };
    for (const Case& c : cases) {
        // No set is designated here, so the cases depend on the sets a new session starts with.
        CoreSession s;
        emutest::SetFaceKind(c.faceKind);
        emutest::SetIntSetting(EMUSET_FULL_8BIT, c.full8);
        CScreenCell cell;
        cell.host = c.host;
        s.emulator->CharSets()->MapChar(&cell);
        EXPECT_EQ(cell.glyph, c.glyph) << std::hex << int(c.host) << " kind " << c.faceKind << " full8 " << c.full8;
    }
}

// The same text can name different sets. A gives 10 in G0 and CSET_3 in G1, but 10 in G1 as well
// once MODE_DECNRCM is on. The text < names a set only in that mode, and a lone % is an unfinished
// two-character designator, so it gives CSET_UNKNOWN.
TEST_F(CharSetsTest, DesignatorsToCodes) {
    struct Case {
        const char* text;
        int g;
        bool nrc;
        CHARSETCODE code;
    };
    const Case cases[] = {
        {"A", 0, false, 10}, {"A", 1, false, CSET_3}, {"A", 1, true, 10}, {"<", 0, true, CSET_DEC_SUPPLEMENTAL},
        {"<", 0, false, CSET_UNKNOWN}, {"%5", 0, false, 1}, {"%6", 0, false, 18}, {"%", 0, false, CSET_UNKNOWN},
        {"0", 0, false, 2}, {"`", 0, false, 17}, {"Q", 0, false, 14}, {"=", 0, false, 21}, {"B", 0, false, 0},
        {"x", 0, false, CSET_UNKNOWN},
    };
    for (const Case& c : cases) {
        CoreSession s;
        // The mode has to be on before the lookup, because CodeFromDesignator takes only the text
        // and the G slot as arguments.
        if (c.nrc) s.emulator->Modes(0) |= MODE_DECNRCM;
        EXPECT_EQ(s.emulator->CharSets()->CodeFromDesignator(c.text, c.g), c.code) << c.text << " G" << c.g;
    }
}

// Slots G1 to G3 are filled with a national set first to show that they do not store an alias;
// only the later designation into G0 does.
TEST_F(CharSetsTest, NationalSetInG0IsStoredAsTheCountryAlias) {
    CoreSession s;
    CCharSets* sets = s.emulator->CharSets();
    sets->Designate(1, 15);
    sets->Designate(2, 15);
    sets->Designate(3, 15);
    EXPECT_EQ(emutest::TextSetting(EMUSET_COUNTRY_ALIAS), "");
    sets->Designate(0, 17);
    EXPECT_EQ(emutest::TextSetting(EMUSET_COUNTRY_ALIAS), "NOR");
    // The national set is counted from code 10, so code 17 gives 7.
    EXPECT_EQ(sets->GetNationalSet(), 7);
    // Going from code to text gives one answer although several texts may lead to a code: the
    // grave accent also designates 17, yet the text returned is E. Code 22 gives B, the text that
    // designates 0.
    EXPECT_STREQ(CCharSets::GetDesignatorText(17), "E");
    EXPECT_STREQ(CCharSets::GetDesignatorText(22), "B");
}

// A known alias decides before the language does, and a lower-case one is accepted. The unknown
// alias XYZ falls through to the language, so SVE gives 20.
TEST_F(CharSetsTest, DefaultNationalSetFromAliasThenLanguage) {
    struct Case {
        const char* alias;
        const char* language;
        CHARSETCODE code;
    };
    const Case cases[] = {{"deu", "ENU", 15}, {"DAN", "ENU", 17}, {"", "FRA", 13}, {"", "ENU", 0}, {"XYZ", "SVE", 20}};
    for (const Case& c : cases) {
        emutest::SetTextSetting(EMUSET_COUNTRY_ALIAS, c.alias);
        emutest::SetLanguage(c.language);
        EXPECT_EQ(CCharSets::GetDefaultNationalSet(), c.code) << c.alias << "/" << c.language;
    }
}

TEST_F(CharSetsTest, ResetInNrcModeTakesTheNationalDefaultAndRestoreReturnsToIt) {
    // The options and the alias have to be in place before Reset, which picks the set for G0 from
    // them: FIN gives 12.
    emutest::SetOptions(TNOPT_NRC | TNOPT_LINE_WRAP);
    emutest::SetTextSetting(EMUSET_COUNTRY_ALIAS, "FIN");
    CoreSession s;
    CCharSets* sets = s.emulator->CharSets();
    sets->Reset();
    EXPECT_EQ(sets->m_g[0], 12);
    EXPECT_EQ(sets->m_keyboardTablesCurrent, 1);
    // The fields are written directly to make a state that differs from the reset one without
    // going through Designate. Restore must then bring back both GL and the set in G1.
    sets->m_gl = 1;
    sets->m_g[1] = CSET_DEC_GRAPHICS;
    sets->Restore();
    EXPECT_EQ(sets->m_gl, 0);
    EXPECT_EQ(sets->m_g[1], CSET_ASCII);
    EXPECT_EQ(sets->m_g[2], CSET_DEC_SUPPLEMENTAL);
}

// The mappers get the face kind and the national set as arguments, so these cases need neither a
// session nor the fixture.
TEST(CharMaps, AsciiAndWyseMappers) {
    struct Case {
        CHARMAPPER mapper;
        int kind;
        // Set code minus 10, so Spanish, 19, is passed as 9; -1 is passed where no national set
        // takes part. Index 8 has no row of its own, which is why its bracket stays as it is.
        int national;
        BYTE host;
        BYTE glyph;
        int font;
    };
    const Case cases[] = {
        {CMAP_ASCII_NATIONAL, FACEKIND_ANSI, 19 - 10, '[', 0xA1, 0},  // Spanish
        {CMAP_ASCII_NATIONAL, FACEKIND_ANSI, 18 - 10, '[', '[', 0},   // no Portuguese row
        {CMAP_WYSE_LINE, FACEKIND_ANSI, -1, 0x42, 0xDA, 2},
        {CMAP_WYSE_LINE, FACEKIND_OTHER, -1, 0x42, 0x42, 0},
        {CMAP_TVI_GRAPHICS, FACEKIND_OTHER, -1, 0x41, 0xC0, 0},
        {CMAP_CONTROL_SYMBOLS, FACEKIND_ANSI, -1, 0x1B, 0x61, 1},
        {CMAP_CONTROL_GRAPHICS, FACEKIND_ANSI, -1, 0x01, 0x60, 1},
        {CMAP_MULTINATIONAL, FACEKIND_ANSI, -1, 0x3C, 0xBC, 1},
        {CMAP_MULTINATIONAL, FACEKIND_ANSI, -1, 0x24, 0x9E, 2},
        {CMAP_MULTINATIONAL, FACEKIND_ANSI, -1, 0x41, 0xC1, 0},
        {CMAP_WYSE_BOX, FACEKIND_ANSI, -1, 0x41, ' ', 1},
        {CMAP_WYSE_BLOCK, FACEKIND_OTHER, -1, 0x5B, 0xDB, 0},
        {CMAP_WYSE_ENHANCED, FACEKIND_ANSI, -1, 0x20, ' ', 0},
        {CMAP_PC_HIGH, FACEKIND_ANSI, -1, 0x41, 0xC1, 2},
    };
    for (const Case& c : cases) {
        CScreenCell cell;
        cell.host = c.host;
        CharMapApply(c.mapper, &cell, c.kind, false, c.national);
        EXPECT_EQ(cell.glyph, c.glyph) << "mapper " << c.mapper << " host " << std::hex << int(c.host);
        EXPECT_EQ((cell.attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, c.font) << "mapper " << c.mapper;
    }
}

}  // namespace
