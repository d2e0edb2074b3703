// The print interpreters over the program's formatter, its pages taken where
// they would go to the printer: SCS controls of both kinds as page-buffer
// bytes, sequences split across buffers, the 3270 image's orders by the
// write control character.
#include "hostprint.h"
#include "prtinterp.h"
#include "iconvtext.h"
#include "sentpages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using hptest::AllPages;
using hptest::g_sentPages;
using hptest::OpenPage;

const std::string kRawHead = "\x12\x1b"s + "1";

class Interp : public ::testing::Test {
protected:
    std::vector<uint8_t> buffer;

    void SetUp() override {
        ASSERT_NE(PRT_AllocSession(), nullptr);
        // File New's settings without the printer it asks for: Monospace
        // fitted to the page, so the limits follow the page format.
        static PRT_PAGEBUFFER page;
        std::memset(&g_settings, 0, sizeof g_settings);
        g_settings.pageBuffer = &page;
        g_settings.maxPresPos = 132;
        g_settings.maxPresLine = 66;
        g_settings.newLine = 2;
        g_settings.adjustFontToPage = 1;
        g_newShell = 1;
        hptest::SendPagesHere();
        std::memset(&g_main, 0, sizeof g_main);
        g_session->connSettings.luType = 1;
        g_session->connSettings.lu1BufferSize = 512;
        buffer.assign(4 * 512, 0);
        g_session->printData = buffer.data();
        Kind(0);
    }
    void TearDown() override {
        PRT_SetSendPageForTest(nullptr);
        g_settings.pageBuffer = nullptr;
        PRT_FreeSession();
    }
    // A font kind, with the page format, the position and the state of a
    // new print buffer.
    void Kind(int kind) {
        g_settings.fontKind = static_cast<int16_t>(kind);
        std::memset(&g_pageFormat, 0, sizeof g_pageFormat);
        g_pageFormat.mpp = g_settings.maxPresPos;
        g_pageFormat.mpl = g_settings.maxPresLine;
        g_pageFormat.active = 1;
        hptest::NewJob();
        PRT_ResetInterpreters();
        g_session->printData = buffer.data();
    }
    // One print buffer as the library gives it: written at printData.
    int Run(const std::string& bytes) {
        std::memcpy(g_session->printData, bytes.data(), bytes.size());
        g_session->printDataLength = static_cast<uint32_t>(bytes.size());
        return PRT_InterpretStream();
    }
    std::string Head() const { return g_settings.fontKind == 0 ? kRawHead : ""; }
};

std::string Esc(const char* text) { return "\x1b"s + text; }

struct Row {
    const char* what;
    std::string data;
    std::string raw;   // after the pitch and line density
    std::string page;
};

// A, B, C and blank in the host code.
const std::string A = "\xC1", B = "\xC2", C = "\xC3";

TEST_F(Interp, ControlsGiveThePageBufferOfBothKinds) {
    const std::string shfTab5 = "\x2B\xC1\x05\x84\x00\x84\x05"s;
    const std::vector<Row> rows = {
        {"text", A + B, "AB", "AB"},
        {"SA underline", "\x28\x41\xF4"s + A, Esc("-") + "\x01" + "A", "\x01" "A"},
        {"SA bold", "\x28\x41\xF5"s + A, Esc("E") + "A", "\x05" "A"},
        {"SA F8", "\x28\x00\xF8"s + A, Esc("E") + "A", "\x06" "A"},
        {"SA other", "\x28\x41\x00"s + A, Esc("-") + "\x00"s + Esc("F") + "A", "\x02" "A"},
        {"SA other type", "\x28\x42\xF4"s + A, "A", "A"},
        {"BS at column 0", "\x16"s + A, "A", "A"},
        {"BS", A + B + "\x16" + C, "AB\r C", "AB\r C"},
        {"HT past the last stop", A + "\x05" + B, "AB", "AB"},
        {"HT to a stop", shfTab5 + A + "\x05" + B, "A   B", "A\x03\x03\x03" "B"},
        {"SO and SI", "\x0E\x0F"s + A, "  A", "  A"},
        {"NL", A + "\x15" + B, "A\r\nB", "A\r\nB"},
        {"new line with a parameter", A + "\x04\x00"s + B, "A\r\nB", "A\r\nB"},
        {"CR", A + "\x0D" + B, "A\rB", "A\rB"},
        {"LF", A + "\x25" + B, "A\nB", "A\nB"},
        {"IRS", A + "\x1E" + B, "A\nB", "A\nB"},
        {"ignored", "\x08\x14\x24"s + A, "A", "A"},
        {"BEL", "\x2F"s + A, "\x07" "A", "A"},
        {"TRN", "\x35\x03" "abc"s + A, "abcA", "\x04\x03\x00" "abcA"s},
        {"TRN empty", "\x35\x00"s + A, "A", "A"},
        {"SLD", "\x2B\xC6\x01"s + A, "A", "A"},
        {"unknown CSP", "\x2B\x99"s + A, " rA", "\x03rA"},
        {"a control after translation", "\x3F"s + A, " A", "\x03" "A"},
    };
    for (int kind : {0, 1}) {
        for (const Row& row : rows) {
            Kind(kind);
            EXPECT_EQ(Run(row.data), 1) << row.what;
            const std::string& want = kind == 0 ? row.raw : row.page;
            EXPECT_EQ(AllPages(), Head() + want) << row.what << " kind " << kind;
        }
    }
}

TEST_F(Interp, FormFeedWritesByteTwelveOnlyOnTheNewerShellOfTheRawKind) {
    for (int shell : {1, 0}) {
        Kind(0);
        g_newShell = shell;
        Run(A + "\x0C" + B);
        ASSERT_EQ(g_sentPages.size(), 1u);
        EXPECT_EQ(g_sentPages[0], kRawHead + "A" + (shell ? "\f" : ""));
        EXPECT_EQ(OpenPage(), kRawHead + "B");
    }
    Kind(1);
    Run(A + "\x0C" + B);
    ASSERT_EQ(g_sentPages.size(), 1u);
    EXPECT_EQ(g_sentPages[0], "A");
}

TEST_F(Interp, ADotMatrixPageOfFewerThanFourBytesIsDroppedNotSent) {
    Kind(0);
    g_newShell = 0;  // FF writes no byte 12: a page of the pitch and density alone
    Run("\x0C"s + A + "\x0C" + B);
    EXPECT_EQ(g_sentPages, std::vector<std::string>{kRawHead + "A"});
    EXPECT_EQ(OpenPage(), kRawHead + "B");
}

// While the cancel mark is set the interpreters go on, and every page they
// finish is dropped instead of sent.
TEST_F(Interp, PagesFinishedWhileTheCancelMarkIsSetAreDropped) {
    for (int cancel : {0, 1}) {
        Kind(1);
        g_pageFormat.mpl = 2;
        g_main.cancelMark = cancel;
        EXPECT_EQ(Run(A + "\x15" + B + "\x15" + C), 1);
        EXPECT_EQ(g_sentPages, cancel ? std::vector<std::string>{} : std::vector<std::string>{"A\r\nB\r\n"}) << cancel;
        EXPECT_EQ(OpenPage(), "C") << cancel;
    }
}

// The host lowers the page length below the line already reached: the next
// new line prints the page, whatever the NewLine setting makes of it.
TEST_F(Interp, EveryNewLineSettingPrintsAPageWhoseLinesReachedALoweredLimit) {
    const char* ends[] = {"\r", "\n", "\r\n", " "};
    for (int16_t newLine = 0; newLine < 4; ++newLine) {
        g_settings.newLine = newLine;
        Kind(1);
        Run(A + "\x25\x25\x25" + "\x2B\xC2\x02\x02"s + "\x15" + B);
        EXPECT_EQ(g_sentPages, std::vector<std::string>{"A\n\n\n"s + ends[newLine]}) << newLine;
        EXPECT_EQ(OpenPage(), "B") << newLine;
    }
}

// An ignored new line is a blank; on a full line that blank wraps, and the
// character after it prints once, on the next line after the blank.
TEST_F(Interp, AnIgnoredNewLineOnAFullLineWrapsItsBlankAndLosesNoCharacter) {
    g_settings.newLine = 3;
    g_settings.maxPresPos = 3;
    const std::string D = "\xC4", E = "\xC5";
    for (int kind : {0, 1}) {
        Kind(kind);
        Run(A + B + C + "\x15" + D + E);
        EXPECT_EQ(AllPages(), Head() + "ABC\r\n DE") << "NL, kind " << kind;
        Kind(kind);
        Run(A + B + C + "\x04\x00"s + D + E);
        EXPECT_EQ(AllPages(), Head() + "ABC\r\n DE") << "new line with a parameter, kind " << kind;
    }
}

// A transparent run is kept whole: when it does not fit in what is left of
// the page, the page is sent first and the run starts the next.
TEST_F(Interp, ATransparentRunThatDoesNotFitStartsTheNextPageWhole) {
    Kind(1);
    g_pageFormat.mpl = 1000;
    const size_t room = static_cast<size_t>(kPageBytes) - 5;
    const std::string line(100, 'A');
    std::string host, page;
    while (page.size() + line.size() + 2 <= room) {
        host += std::string(line.size(), '\xC1') + "\x15";
        page += line + "\r\n";
    }
    host += std::string(room - page.size(), '\xC1');
    page += std::string(room - page.size(), 'A');
    host += "\x35\x05" "abcde"s + B;
    for (size_t at = 0; at < host.size(); at += 512) ASSERT_EQ(Run(host.substr(at, 512)), 1);
    ASSERT_EQ(g_sentPages.size(), 1u);
    EXPECT_EQ(g_sentPages[0], page);
    EXPECT_EQ(OpenPage(), "\x04\x05\x00" "abcde" "B"s);
}

TEST_F(Interp, PitchAndLineDensityStartEachRawPage) {
    g_settings.condensed = 1;
    Kind(0);
    // SLD 2 with 0 is out of range: 12/72, a multiple of 4 (8 LPI), not double.
    Run("\x2B\xC6\x02\x00"s + A + "\x0C" + B);
    EXPECT_EQ(g_pageFormat.eightLpi, 1);
    EXPECT_EQ(g_pageFormat.doubleSpacing, 0);
    ASSERT_EQ(g_sentPages.size(), 1u);
    EXPECT_EQ(g_sentPages[0], "\x0F\x1b" "1A\f");
    EXPECT_EQ(OpenPage(), "\x0F\x1b" "0B");
    // Spacing 3/72 is double spacing: NL twice.
    Kind(0);
    Run("\x2B\xC6\x02\x03"s + A + "\x15" + B);
    EXPECT_EQ(g_pageFormat.doubleSpacing, 1);
    EXPECT_EQ(OpenPage(), "\x0F\x1b" "1A\r\n\r\nB");
}

TEST_F(Interp, MarginsOfTheRawKindAreWrittenAtTheTopAndAtEachLine) {
    g_settings.marginsCharsDefault[0] = 2;  // left
    g_settings.marginsCharsDefault[1] = 1;  // top
    Kind(0);
    g_pageFormat.left = 2;
    g_pageFormat.top = 1;
    Run(A + "\x15" + B);
    EXPECT_EQ(OpenPage(), kRawHead + "\n  A\r\n  B");
}

TEST_F(Interp, ALeftMarginAsWideAsTheLineStillPrintsEachCharacter) {
    g_settings.marginsCharsDefault[0] = 9;
    Kind(0);
    g_pageFormat.left = 9;
    g_pageFormat.mpp = 4;
    EXPECT_EQ(Run(A + B), 1);
    EXPECT_EQ(OpenPage(), kRawHead + "   A\r\n   B");
}

TEST_F(Interp, APairOnALineOfOneColumnIsWrittenAndTheRunEnds) {
    g_session->connSettings.hostCodePage = 37;  // no table: both bytes singly
    Kind(1);
    g_pageFormat.mpp = 1;
    EXPECT_EQ(Run("\x0E\xC1\xC2\x0F"s), 1);
    EXPECT_EQ(PRT_DoubleByteOn(), 0);
}

TEST_F(Interp, SetHorizontalFormatByCount) {
    Kind(0);
    Run("\x2B\xC1\x04\x50\x05\x46"s);
    EXPECT_EQ(g_pageFormat.mpp, 0x50);
    EXPECT_EQ(g_pageFormat.left, 5);
    EXPECT_EQ(g_pageFormat.right, 0x50 - 0x46);
    EXPECT_EQ(g_pageFormat.hTabCount, 0);
    EXPECT_EQ(g_fmt.columnLimit, 0x46);
    EXPECT_EQ(g_fmt.formatChanged, 1);
    Kind(0);
    g_pageFormat.left = 7;
    Run("\x2B\xC1\x02\x28"s);
    EXPECT_EQ(g_pageFormat.mpp, 40);
    EXPECT_EQ(g_pageFormat.left, 0);  // reset from the settings
    EXPECT_EQ(g_pageFormat.right, 0);
    // Vertical: MPL, top, bottom as a line, stops; the line limit at once.
    Kind(0);
    Run("\x2B\xC2\x06\x20\x02\x1E\x05\x09"s);
    EXPECT_EQ(g_pageFormat.mpl, 0x20);
    EXPECT_EQ(g_pageFormat.top, 2);
    EXPECT_EQ(g_pageFormat.bottom, 2);
    ASSERT_EQ(g_pageFormat.vTabCount, 2);
    EXPECT_EQ(g_pageFormat.vTabs[1], 9);
    EXPECT_EQ(g_fmt.lineLimit, 0x1E);
    // A count of 0 covers only itself: the next byte is text.
    Kind(0);
    Run("\x2B\xC1\x00"s + A);
    EXPECT_EQ(OpenPage(), kRawHead + "A");
    // 200 stops: the first 127 are kept.
    Kind(0);
    std::string many = "\x2B\xC1\xCC\x84\x00\x84"s;
    for (int i = 0; i < 200; ++i) many += static_cast<char>(i + 2);
    Run(many + A);
    EXPECT_EQ(g_pageFormat.hTabCount, 127);
    EXPECT_EQ(OpenPage(), kRawHead + "A");
}

TEST_F(Interp, VerticalTabFeedsLinesToTheNextStop) {
    Kind(1);
    Run("\x2B\xC2\x05\x42\x00\x42\x04"s + A + "\x0B" + B);
    EXPECT_EQ(OpenPage(), "A\n\n\nB");
    EXPECT_EQ(g_fmt.line, 3);
    // A stop beyond the page: the tab ends where the page does.
    Kind(1);
    g_pageFormat.mpl = 2;
    Run("\x2B\xC2\x05\x02\x00\x02\x09"s + "\x0B"s + B);
    EXPECT_EQ(g_sentPages.size(), 1u);
    EXPECT_EQ(OpenPage(), "B");
}

TEST_F(Interp, HexTransparentDataBetweenHeaderAndTrailer) {
    std::memcpy(g_settings.header, "&&", 2);
    std::memcpy(g_settings.trailer, "##", 2);
    g_settings.headerLength = g_settings.trailerLength = 2;
    Kind(0);
    Run("&&414243##"s + A);
    EXPECT_EQ(OpenPage(), kRawHead + "ABCA");
    // Lower case digits and a non-digit counting 0.
    Kind(0);
    Run("&&6a4z##"s);
    EXPECT_EQ(OpenPage(), kRawHead + "j@");
    // Only the raw kind knows it.
    Kind(1);
    Run("&&41"s);
    EXPECT_EQ(OpenPage().size(), 4u);
}

TEST_F(Interp, WordWrapAtMppBreaksBeforeAWordThatDoesNotFit) {
    g_settings.wordWrapAtMpp = 1;
    Kind(0);
    g_pageFormat.mpp = 8;
    // The separators are compared as local bytes (32 here).
    Run("\x81\x81\x81\x81\x20\x82\x82\x82\x82\x82\x82"s);
    EXPECT_EQ(OpenPage(), kRawHead + "aaaa\r\nbbbbbb");
    Kind(0);
    g_pageFormat.mpp = 8;
    Run("\x81\x81\x20\x82\x82"s);
    EXPECT_EQ(OpenPage(), kRawHead + "aa bb");
}

TEST_F(Interp, ACharacterPastTheLimitStartsTheNextLine) {
    for (int kind : {0, 1}) {
        Kind(kind);
        g_pageFormat.mpp = 3;
        Run(A + B + C + A + B);
        EXPECT_EQ(OpenPage(), Head() + "ABC\r\nAB") << kind;
    }
}

TEST_F(Interp, DoubleByteTextBetweenSoAndSi) {
    static uint16_t table[12096];
    table[(0x45 - 0x41) * 192 + (0x41 - 0x40)] = 0x9F88;  // low byte first
    PRT_DoubleByteTable = table;
    PRT_DoubleByteCount = 12096;
    g_session->connSettings.hostCodePage = 10;
    Kind(1);
    Run("\x0E\x45\x41\x40\x40\x0F"s + A);
    EXPECT_EQ(OpenPage(), " \x88\x9F\x81\x40 A"s);
    EXPECT_EQ(PRT_DoubleByteOn(), 0);
    PRT_DoubleByteTable = nullptr;
    PRT_DoubleByteCount = 0;
}

// Every fixture split at every byte across two buffers gives the bytes of
// the whole.
TEST_F(Interp, SequencesSplitAcrossBuffersCarryOver) {
    static uint16_t table[12096];
    table[(0x45 - 0x41) * 192 + (0x41 - 0x40)] = 0x9F88;
    PRT_DoubleByteTable = table;
    PRT_DoubleByteCount = 12096;
    g_session->connSettings.hostCodePage = 10;
    std::memcpy(g_settings.header, "&&&", 3);
    std::memcpy(g_settings.trailer, "##", 2);
    g_settings.headerLength = 3;
    g_settings.trailerLength = 2;
    std::string longTrn = "\x35\xFF"s + std::string(255, 'x');
    const std::vector<std::string> fixtures = {
        A + "\x35\x05" "abcde"s + B,
        longTrn + A,
        A + "\x2B\xC1\x07\x50\x02\x46\x05\x0A"s + "\x05" + B,
        A + "\x2B\xC2\x05\x20\x01\x1E\x04"s + "\x0B" + B,
        A + "\x28\x41\xF4"s + B + "\x28\x41\x00"s,
        A + "\x2B\xC6\x02\x03"s + B + "\x15" + C,
        A + "\x04\x00"s + B,
        A + "\x0E\x45\x41\x45\x41\x40\x40\x0F"s + B,
        A + "&&&414243##"s + B,
        "\x2B\x99"s + A,
    };
    for (int kind : {0, 1}) {
        for (const std::string& data : fixtures) {
            Kind(kind);
            Run(data);
            const std::string whole = AllPages();
            for (size_t k = 0; k <= data.size(); ++k) {
                Kind(kind);
                EXPECT_EQ(Run(data.substr(0, k)), 1);
                EXPECT_EQ(Run(data.substr(k)), 1);
                ASSERT_EQ(AllPages(), whole) << "kind " << kind << " split at " << k << " of " << data.size();
                EXPECT_EQ(g_main.lu1Carried, 0);
            }
        }
    }
    PRT_DoubleByteTable = nullptr;
    PRT_DoubleByteCount = 0;
}

TEST_F(Interp, ACarriedSequenceWaitsInFrontOfTheNextData) {
    Kind(0);
    Run(A + "\x35\x04" "ab"s);
    EXPECT_EQ(g_main.lu1Carried, 4);
    EXPECT_EQ(g_session->printData, buffer.data() + 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 4), "\x35\x04" "ab"s);
    Run("cd"s);
    EXPECT_EQ(g_main.lu1Carried, 0);
    EXPECT_EQ(g_session->printData, buffer.data());
    EXPECT_EQ(OpenPage(), kRawHead + "Aabcd");
}

TEST_F(Interp, KindsOutsideTheThreeAndOtherLuTypesFail) {
    g_settings.fontKind = 3;
    EXPECT_EQ(Run(A), 0);
    Kind(0);
    g_session->connSettings.luType = 2;
    EXPECT_EQ(Run(A), 0);
    g_session->connSettings.luType = 1;
    g_session->printData = nullptr;
    EXPECT_EQ(PRT_InterpretStream(), 1);
}

TEST_F(Interp, CodePageSetUpGivesEbcdicTablesAndSizesTheDoubleByteBlockEachTime) {
    PRT_SetupCodePages(1);
    EXPECT_EQ(PRT_CodePageKind, 108u);
    PRT_SetupCodePages(2);
    EXPECT_EQ(PRT_CodePageKind, 108u);
    PRT_SetupCodePages(0);
    EXPECT_EQ(PRT_CodePageKind, 109u);
    // Local to internal: the blank is 1, the host's 0xFF 192, its 0x3F 255.
    EXPECT_EQ(PRT_PcToInternal[' '], 1);
    EXPECT_EQ(PRT_PcToInternal['A'], 0xC1 - 63);
    EXPECT_EQ(PRT_PcToInternal[9], 9);
    EXPECT_EQ(PRT_PcToInternal[10], 0xCC);
    EXPECT_EQ(PRT_InternalToPc[1], ' ');
    EXPECT_EQ(PRT_InternalToPc[0xC1 - 63], 'A');
    EXPECT_EQ(PRT_InternalToPc[192], PRT_HostToPc[0xFF]);
    EXPECT_EQ(PRT_InternalToPc[255], PRT_HostToPc[0x3F]);
    EXPECT_EQ(PRT_InternalToPc[0], ' ');
    EXPECT_EQ(PRT_HostToPc[0x40], ' ');
    EXPECT_EQ(PRT_HostToPc[0xC1], 'A');
    EXPECT_EQ(PRT_HostToPc[0x81], 'a');
    EXPECT_EQ(PRT_HostToPc[0], ' ');
    // A Japanese host without japaneseHost looks "enu" up; the country follows.
    g_session->country = 0;
    g_session->connSettings.dbcsEnabled = 1;
    g_session->connSettings.hostCodePage = 10;
    g_session->connSettings.japaneseHost = 0;
    PRT_SetupCodePages(1);
    EXPECT_NE(g_session->country, 0);
    EXPECT_EQ(PRT_DoubleByteCount, 12096u);
    // The Korean table after the Japanese one gets a block of its own size.
    g_session->connSettings.hostCodePage = 11;
    PRT_SetupCodePages(1);
    EXPECT_EQ(PRT_DoubleByteCount, 28459u);
    PRT_DoubleByteTable[28458] = 1;
    PRT_FreeCodePages();
    g_session->connSettings.dbcsEnabled = 0;
}

using hptest::Iconv;

// The tables made at build time beside the program: host text made with
// iconv prints as pairs that iconv turns back into the source.
TEST_F(Interp, JapaneseAndKoreanHostTextReadsBackAsTheSource) {
    struct Case {
        int codePage;
        const char* host;
        const char* pc;
        const char* text;
    };
    const Case cases[] = {
        {10, "IBM939", "CP932", "日本語の印刷です"},
        {11, "IBM933", "CP949", "한국어인쇄입니다"},
    };
    g_session->connSettings.dbcsEnabled = 1;
    for (const Case& c : cases) {
        g_session->connSettings.hostCodePage = static_cast<int16_t>(c.codePage);
        PRT_SetupCodePages(1);
        Kind(1);
        std::string host = Iconv(c.text, "UTF-8", c.host);
        ASSERT_GT(host.size(), 2u) << c.host;
        ASSERT_EQ(host.front(), '\x0E');
        EXPECT_EQ(Run(host), 1);
        std::string page = OpenPage();
        ASSERT_GE(page.size(), 2u);
        EXPECT_EQ(page.front(), ' ');
        EXPECT_EQ(page.back(), ' ');
        EXPECT_EQ(Iconv(page.substr(1, page.size() - 2), c.pc, "UTF-8"), c.text) << c.host;
    }
    PRT_FreeCodePages();
    g_session->connSettings.dbcsEnabled = 0;
}

// ---- LU type 3 ----

class Lu3 : public Interp {
protected:
    void Image(const std::string& text, uint8_t wcc, const std::vector<int>& notHonoured = {}) {
        std::memset(g_session->printArea, 0, sizeof g_session->printArea);
        std::memcpy(g_session->printArea, text.data(), text.size());
        for (int position : notHonoured)
            g_session->printArea[kLu3AttributeOffset + 4 * position + 1] = DS_ATTR_NOT_HONOURED;
        g_session->lu3DataLength = static_cast<int16_t>(text.size());
        g_session->wcc = wcc;
        g_session->connSettings.luType = 3;
    }
};

TEST_F(Lu3, AFormattedWriteHasFortyColumnsAndPrintsItsOrdersAsBlanks) {
    g_settings.hostOverrides = 1;
    for (int kind : {0, 1}) {
        Kind(kind);
        Image(std::string(45, 'x') + "\x0D\x15\x19" + "y", 0x10);
        EXPECT_EQ(PRT_InterpretStream(), 1);
        EXPECT_EQ(PRT_LU3Formatted(), 1);
        EXPECT_EQ(AllPages(), Head() + std::string(40, 'x') + "\r\n" + std::string(5, 'x') + "   y") << kind;
    }
}

TEST_F(Lu3, AnUnformattedWriteHonoursNewLineAndEndOfMessageAt132) {
    g_settings.hostOverrides = 1;
    g_settings.maxPresPos = 80;
    Kind(0);
    Image(std::string(133, 'x') + "\x15" "ab\x0D" "c\x19" "zz", 0x00);
    g_main.dataCounter = 1;
    EXPECT_EQ(PRT_InterpretStream(), 1);
    EXPECT_EQ(PRT_LU3Formatted(), 0);
    EXPECT_EQ(g_pageFormat.mpp, 132);
    EXPECT_EQ(AllPages(), kRawHead + std::string(132, 'x') + "\r\nx\r\nab\rc\r\n");
    EXPECT_EQ(g_main.dataCounter, 2);
}

TEST_F(Lu3, AnIgnoredNewLineOnAFullLineWrapsItsBlankAndLosesNoCharacter) {
    g_settings.hostOverrides = 1;
    g_settings.newLine = 3;
    Kind(1);
    Image(std::string(132, 'x') + "\x15" "de", 0x00);
    EXPECT_EQ(PRT_InterpretStream(), 1);
    EXPECT_EQ(AllPages(), std::string(132, 'x') + "\r\n de");
}

TEST_F(Lu3, AnEndOfMessageInANonDisplayFieldPrintsABlankAndPrintingGoesOn) {
    Kind(1);
    Image("ab\x19" "cd\x19" "ef", 0x00, {2});
    PRT_InterpretStream();
    EXPECT_EQ(AllPages(), "ab cd\r\n");
}

TEST_F(Lu3, ACancelBeforeTheEndOfMessageLeavesThePrinterHeld) {
    Kind(1);
    Image("ab\x19", 0x00);
    g_main.cancelMark = 4;
    EXPECT_EQ(PRT_InterpretStream(), 1);
    EXPECT_EQ(g_main.held, 1);
    EXPECT_EQ(g_main.cancelMark, 0);
    EXPECT_EQ(g_main.dataCounter, 2);
    g_main.held = 0;
    Kind(1);
    Image("ab\x19", 0x00);
    PRT_InterpretStream();
    EXPECT_EQ(g_main.held, 0);
}

TEST_F(Lu3, FormFeedIsHonouredInAFormattedWrite) {
    g_settings.hostOverrides = 1;
    Kind(0);
    Image("ab\x0C" "cd", 0x30);
    PRT_InterpretStream();
    ASSERT_EQ(g_sentPages.size(), 1u);
    EXPECT_EQ(g_sentPages[0], kRawHead + "ab\f");
    EXPECT_EQ(OpenPage(), kRawHead + "cd");
    // Not honoured where the attribute says so: a blank.
    Kind(1);
    Image("ab\x0C" "cd", 0x30, {2});
    PRT_InterpretStream();
    EXPECT_EQ(AllPages(), "ab cd");
}

TEST_F(Lu3, WithoutHostOverridesTheSettingsHoldAndControlsBelow32AreBlanks) {
    g_settings.maxPresPos = 4;
    Kind(1);
    Image("ab\x01" "cdef\x15" "g", 0x10);
    PRT_InterpretStream();
    EXPECT_EQ(PRT_LU3Formatted(), 0);
    EXPECT_EQ(AllPages(), "ab c\r\ndef\r\ng");
}

TEST_F(Lu3, ReadsStopBeforeTheAttributes) {
    Kind(1);
    Image("", 0x00);
    std::memset(g_session->printArea, 'q', kLu3AttributeOffset);
    g_session->lu3DataLength = 30000;
    g_settings.maxPresPos = 32000;
    Kind(1);
    g_pageFormat.mpp = 32000;
    PRT_InterpretStream();
    EXPECT_EQ(AllPages(), std::string(kLu3AttributeOffset, 'q'));
}

}  // namespace
