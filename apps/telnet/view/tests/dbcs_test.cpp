// The double-byte state: the system's flag and language, the JIS escapes,
// the send shift state, and conversions through the code-conversion library
// (Shift-JIS to JIS or EUC and back), never past the destination.
#include "view_fixture.h"

#include "dbcs.h"
#include "tnfont.h"

#include <platform/profile.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace viewtest {
namespace {

// 日本語 ｱ A in Shift-JIS.
const std::string kSjis = "\x93\xFA\x96\x7B\x8C\xEA\xB1" "A";

class Dbcs : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }
    void TearDown() override {
        DBCS_Release(nullptr);
        unsetenv("TARVIC_SYSTEM_LOCALE");
    }
    void Japanese() { System("JPN"); }
    void System(const char* language) {
        setenv("TARVIC_SYSTEM_LOCALE", language, 1);
        WriteProfileStringA("intl", "sLanguage", language);
        DBCS_Release(nullptr);
        DBCS_Init();
    }
    std::string Convert(const std::string& in, int direction, int capacity = 64) {
        std::vector<char> out(static_cast<size_t>(capacity));
        EXPECT_EQ(DBCS_ConvertString(in.c_str(), out.data(), capacity, direction), 0);
        return out.data();
    }
};

TEST_F(Dbcs, ASingleByteSystemHasNoLanguageAndNoInputMethod) {
    DBCS_Init();
    EXPECT_EQ(DBCS_GetState()->enabled, 0);
    EXPECT_EQ(DBCS_GetState()->language, -1);
    EXPECT_EQ(DBCS_Imm().imm32, nullptr);
    EXPECT_EQ(DBCS_Imm().winnls32, nullptr);
    EXPECT_FALSE(DBCS_IsLeadByte(0x93));
}

TEST_F(Dbcs, AJapaneseSystemGivesTheJisEscapesOfTheConfiguredVariant) {
    Japanese();
    EXPECT_EQ(DBCS_GetState()->enabled, 1);
    EXPECT_EQ(DBCS_GetState()->language, DBCSLANG_JAPANESE);
    EXPECT_TRUE(DBCS_IsLanguageSystem());
    EXPECT_TRUE(DBCS_IsLeadByte(0x93));
    // Without an input-method library every entry point stays null.
    EXPECT_EQ(DBCS_Imm().getContext, nullptr);
    char out[16] = {};
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 2);
    ASSERT_EQ(DBCS_GetJisEscape(0, out), 1);
    EXPECT_STREQ(out, "\033$B");
    ASSERT_EQ(DBCS_GetJisEscape(2, out), 1);
    EXPECT_STREQ(out, "\033(I");
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 3);
    ASSERT_EQ(DBCS_GetJisEscape(0, out), 1);
    EXPECT_STREQ(out, "\033&@\033$B");
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 0);
    for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(DBCS_GetJisEscape(kind, out), 0) << kind;
}

// The terminal font of a double-byte system is its language's fixed face
// in its character set, sized by the screen.
TEST_F(Dbcs, TheDefaultFontIsTheLanguagesFixedFace) {
    struct Case {
        const char* language;
        const char* face;
        BYTE charset;
    };
    const Case cases[] = {
        {"JPN", "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9", 128},
        {"KOR", "\xB1\xBC\xB8\xB2\xC3\xBC", 129},
        {"CHS", "FixedSys", 134},
        {"CHT", "\xB2\xD3\xA9\xFA\xC5\xE9", 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        System(c.language);
        ASSERT_TRUE(DBCS_IsLanguageSystem());
        LOGFONTA lf{};
        TNFONT_GetDefaultFont(nullptr, &lf);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfCharSet, c.charset);
        EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
    }
}

TEST_F(Dbcs, TheSendShiftStateChangesOnlyForJisHosts) {
    Japanese();
    for (int encoding : {0, 5, 6}) {
        emutest::SetIntSetting(EMUSET_HOST_ENCODING, encoding);
        DBCS_SetSendShiftState(0);
        EXPECT_EQ(DBCS_GetSendShiftState(), 1) << encoding;
    }
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 2);
    DBCS_SetSendShiftState(0);
    EXPECT_EQ(DBCS_GetSendShiftState(), 0);
}

TEST_F(Dbcs, ShiftJisToJisOrEucAndBackIsUnchanged) {
    Japanese();
    for (int encoding : {2, 5, 6}) {
        emutest::SetIntSetting(EMUSET_HOST_ENCODING, encoding);
        DBCS_SetSendShiftState(1);
        DBCS_SetHostShiftState(1);
        const std::string host = Convert(kSjis, 0);
        EXPECT_NE(host, kSjis) << encoding;
        if (encoding == 2) {
            EXPECT_EQ(host.substr(0, 3), "\033$B");
        }
        EXPECT_EQ(Convert(host, 1), kSjis) << encoding;
    }
}

// One kanji goes from the PC's Shift-JIS to the code of the configured host
// encoding through the library's single-code conversion.
TEST_F(Dbcs, OneCodeConvertsToTheHostEncoding) {
    struct Case {
        int encoding;
        WORD code;
        WORD host;
    };
    const Case cases[] = {
        {0, 0x93FA, 0x93FA},  // Shift-JIS host: the code as it is
        {2, 0x93FA, 0x467C},  // JIS: both high bits off
        {4, 0x8CEA, 0x386C},
        {5, 0x93FA, 0xC6FC},  // EUC
        {6, 0x93FA, 0xC67C},  // DEC kanji: the second byte's high bit off
        {5, 0x0041, 0x0000},  // not a double-byte code: no equivalent
    };
    Japanese();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        emutest::SetIntSetting(EMUSET_HOST_ENCODING, c.encoding);
        EXPECT_EQ(DBCS_ConvertChar(c.code), c.host) << std::hex << c.code;
    }
}

// The parsers' test for the first byte of a double-byte character follows
// the host encoding, and answers no on a system that is not double-byte.
TEST_F(Dbcs, TheHostLeadByteFollowsTheEncoding) {
    struct Case {
        int encoding;
        BYTE b;
        bool lead;
    };
    const Case cases[] = {
        {0, 0x93, true},  {0, 0xE0, true},  {0, 0xB1, false}, {0, 0x41, false},
        {5, 0xC6, true},  {5, 0xA1, true},  {5, 0xFE, true},  {5, 0x93, false},
        {6, 0xC6, true},  {6, 0xA0, false}, {2, 0xC6, false}, {2, 0x46, false},
    };
    Japanese();
    for (const Case& c : cases) {
        emutest::SetIntSetting(EMUSET_HOST_ENCODING, c.encoding);
        EXPECT_EQ(DBCS_IsHostLeadByte(c.b) != 0, c.lead) << c.encoding << " " << std::hex << int(c.b);
    }
    unsetenv("TARVIC_SYSTEM_LOCALE");
    DBCS_Release(nullptr);
    DBCS_Init();
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 0);
    EXPECT_FALSE(DBCS_IsHostLeadByte(0x93));
}

TEST_F(Dbcs, ADestinationTooSmallIsNotOverrun) {
    Japanese();
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 3);
    // JIS output carries its kanji-in escape: longer than its source.
    const char kanji[] = "\x93\xFA\x96\x7B";
    DBCS_SetSendShiftState(1);
    const std::string full = Convert(kanji, 0);
    ASSERT_GT(full.size(), std::strlen(kanji));
    const int needed = static_cast<int>(full.size()) + 1;
    DBCS_SetSendShiftState(1);
    std::vector<char> exact(static_cast<size_t>(needed));
    EXPECT_EQ(DBCS_ConvertString(kanji, exact.data(), needed, 0), 0);
    EXPECT_EQ(std::string(exact.data()), full);
    // One byte short: refused, and what it holds ends on a whole character.
    DBCS_SetSendShiftState(1);
    std::vector<char> shortOne(static_cast<size_t>(needed - 1));
    EXPECT_EQ(DBCS_ConvertString(kanji, shortOne.data(), needed - 1, 0), -1);
    EXPECT_EQ(std::strlen(shortOne.data()) % 2, 1u);
    // Without conversion the copy is cut as well.
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 0);
    std::vector<char> two(2);
    EXPECT_EQ(DBCS_ConvertString("abc", two.data(), 2, 1), -1);
    EXPECT_STREQ(two.data(), "a");
}

}  // namespace
}  // namespace viewtest
