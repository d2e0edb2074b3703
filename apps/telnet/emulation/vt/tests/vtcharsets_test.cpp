// The VT family's character sets as the host drives them: designations,
// shifts and what each terminal then draws.
#include <gtest/gtest.h>

#include <string>

#include "core/charsets.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

class VTCharSets : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }
};

TEST_F(VTCharSets, DesignationsShiftsAndNationalReplacements) {
    struct CASE {
        const char* type;
        DWORD options;  // added to the defaults; TNOPT_NRC for NRC mode
        int faceKind;
        const char* bytes;
        const char* glyphs;  // row 0 as painted
        int font;            // font selector of the first cell
        const char* alias;   // setting 68 afterwards
    };
    const CASE cases[] = {
        // ASCII invoked into GR draws the character's low seven bits.
        {"VT220", 0, FACEKIND_ANSI, "\x1b*B\x1b}\xc1", "A", 0, ""},
        {"VT320", 0, FACEKIND_ANSI, "\x1b*B\x1b}\xc1", "A", 0, ""},
        {"VT220", 0, FACEKIND_ANSI, "\x1b*B\x1b}\xc1\xe2", "Ab", 0, ""},
        // British into G0 becomes the configured national set; ISO
        // Latin-1 into G1 only on a VT320 with NRC mode off.
        {"VT320", 0, FACEKIND_ANSI, "\x1b(A#", "\xa3", 0, "ENG"},
        {"VT320", 0, FACEKIND_ANSI, "\x1b)A\x0e" "A", "\xc1", 0, ""},
        {"VT320", TNOPT_NRC, FACEKIND_ANSI, "\x1b)A\x0e#", "\xa3", 0, ""},
        {"VT220", 0, FACEKIND_ANSI, "\x1b)A\x0e#", "\xa3", 0, ""},
        {"VT100", 0, FACEKIND_ANSI, "\x1b)A\x0e#", "\xa3", 0, ""},
        // '<': DEC Supplemental on a VT220, the user-preferred set on a
        // VT320 (DEC Supplemental after reset), nothing on a VT100.
        {"VT220", 0, FACEKIND_ANSI, "\x1b)<\x0e" "D", "\xc4", 0, ""},
        {"VT320", 0, FACEKIND_ANSI, "\x1b)<\x0e" "D", "\xc4", 0, ""},
        {"VT100", 0, FACEKIND_ANSI, "\x1b)<\x0e" "D", "D", 0, ""},
        // National replacement positions by face kind.
        {"VT320", 0, FACEKIND_ANSI, "\x1b(K[a", "\xc4" "a", 0, "DEU"},
        {"VT320", 0, FACEKIND_OTHER, "\x1b(K[", "\x8e", 0, "DEU"},
        {"VT220", 0, FACEKIND_ANSI, "\x1b(4|", "\x83", 0, "NLD"},
        {"VT220", 0, FACEKIND_PRIVATE, "\x1b(4|", "\x9f", 2, "NLD"},
        {"VT100", 0, FACEKIND_OTHER, "\x1b(A_", "-", 0, "ENG"},
        {"VT320", 0, FACEKIND_ANSI, "\x1b(R@\\}", "\xe0\xe7\xe8", 0, "FRA"},
        {"VT320", 0, FACEKIND_OTHER, "\x1b(Z[", "\xad", 0, "ESN"},
        // A national set in G1 leaves the configured one alone.
        {"VT320", 0, FACEKIND_ANSI, "\x1b)K\x0e[", "\xc4", 0, ""},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.bytes);
        emutest::ResetNeighbours();
        emutest::SetOptions(emutest::Options() | c.options);
        emutest::SetFaceKind(c.faceKind);
        emutest::EmuSession session(c.type);
        ASSERT_TRUE(session.Made());
        session.Feed(c.bytes);
        EXPECT_EQ(emutest::RowGlyphs(*session.emulator, 0), std::string(c.glyphs));
        const CScreenRow* row = session.emulator->Ring()->RowAt(0);
        ASSERT_NE(row->m_pCells, nullptr);
        const CScreenCell* cell = &row->m_pCells[0];
        EXPECT_EQ((cell->attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, c.font);
        EXPECT_EQ(emutest::TextSetting(EMUSET_COUNTRY_ALIAS), c.alias);
    }
}

}  // namespace
