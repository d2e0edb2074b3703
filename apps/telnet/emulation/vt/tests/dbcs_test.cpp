// Double-byte text on the VT emulations: the two halves of a character keep
// their bytes as the glyphs the view draws, whatever the character sets and
// the face make of single bytes.
#include <gtest/gtest.h>

#include <string>

#include "core/emumodes.h"
#include "core/neighbours/display.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

class DoubleByteText : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }
    void TearDown() override { emutest::ResetNeighbours(); }
};

TEST_F(DoubleByteText, BothHalvesKeepTheirBytesOnEveryFace) {
    struct CASE {
        int language;
        const char* system;
    };
    // Bytes 0x81-0x9F are unmappable single bytes on an ANSI face, and DEC
    // Supplemental (GR) turns 0xA4 into a blank; neither may touch a half of
    // a double-byte character. A lone 0xA4 after the pairs is a single byte
    // and still goes through the set.
    const std::string pairs = "\x81\x5C\x9F\xA4\x88\x9F";
    for (const CASE& c : {CASE{DBCSLANG_KOREAN, "Korean"}, CASE{DBCSLANG_JAPANESE, "Japanese"}}) {
        for (int face : {FACEKIND_ANSI, FACEKIND_PRIVATE, FACEKIND_OTHER}) {
            emutest::ResetNeighbours();
            emutest::DbcsState() = DBCSSTATE{c.language, 1, 1, 1};
            emutest::SetIntSetting(EMUSET_HOST_ENCODING, 0);
            emutest::SetFaceKind(face);
            emutest::EmuSession session("VT220");
            ASSERT_TRUE(session.Made());
            ASSERT_TRUE(session.emulator->Modes(0) & MODE_DBCS_HOST) << c.system;
            session.Feed(pairs + "a\xA4");
            const std::string glyphs = emutest::RowGlyphs(*session.emulator, 0);
            ASSERT_GE(glyphs.size(), pairs.size() + 1) << c.system << " face " << face;
            EXPECT_EQ(glyphs.substr(0, pairs.size() + 1), pairs + "a") << c.system << " face " << face;
            EXPECT_EQ(glyphs.size(), pairs.size() + 1) << "the lone 0xA4 is a blank";
            const CScreenRow* row = session.emulator->Ring()->RowAt(0);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ((row->m_pCells[k].ext & EXT_DBCS_MASK) >> EXT_DBCS_SHIFT,
                          k % 2 ? DBCS_HALF_TRAIL : DBCS_HALF_LEAD)
                    << c.system << " cell " << k;
        }
    }
}

}  // namespace
