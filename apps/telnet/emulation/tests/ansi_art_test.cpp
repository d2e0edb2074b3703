// Real ANSI art on the PC-console emulations: img2txt turns a small picture
// into its ANSI export (what BBS art files hold) and into its UTF-8 export,
// whose characters and 30-47 colours give the grid each emulation must show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "doubles/toolrun.h"

namespace {

// The shell's command -v exits with 0 only when it finds the program. The status starts at -1, so
// a run that never sets it also counts as not installed.
bool HaveImg2txt() {
    int status = -1;
    emutest::RunCommand("command -v img2txt >/dev/null 2>&1", &status);
    return status == 0;
}

// A PNG of colour gradients, its pixel data in stored (uncompressed)
// deflate blocks.
std::string GradientPng(int width, int height) {
    // The CRC-32 that PNG requires after every chunk. Its table is static, so it is computed on
    // the first call and reused for the later chunks.
    auto crc = [](const std::string& data) {
        static const std::array<unsigned, 256> table = [] {
            std::array<unsigned, 256> t{};
            for (unsigned n = 0; n < 256; ++n) {
                unsigned c = n;
                for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        unsigned c = 0xFFFFFFFFu;
        for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    };
    // PNG stores its numbers high byte first: 64 becomes 00 00 00 40. The braced list keeps the
    // zero bytes, which a C string would end at.
    auto be32 = [](unsigned v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The length counts the data alone, while the CRC covers the type and the data.
        return be32(static_cast<unsigned>(data.size())) + type + data + be32(crc(type + data));
    };
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Every scanline starts with a filter byte; 0 means the pixels follow unfiltered.
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>((x * 4) % 256);
            raw += static_cast<char>((y * 8) % 256);
            // At 64 by 32 the red and green ramps stay below 256, but this one reaches (63 + 31) *
            // 3 = 282 and wraps to 26, hence the modulo.
            raw += static_cast<char>(((x + y) * 3) % 256);
        }
    }
    std::string deflate = "\x78\x01";
    // The two running sums of Adler-32, the checksum zlib puts over the uncompressed bytes. The
    // first starts at 1, and 65521 is the largest prime below 65536.
    unsigned a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so longer data is split. The 64 by 32 picture has 32 *
    // (1 + 64 * 3) = 6176 bytes and fits in one block.
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        // Bit 0 marks the last block, and the zero bits above it select the stored type. The
        // length and then its complement follow, low byte first: 6176 is 0x1820, giving 20 18 DF
        // E7.
        deflate += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        deflate += static_cast<char>(n & 0xFF);
        deflate += static_cast<char>(n >> 8);
        deflate += static_cast<char>(~n & 0xFF);
        deflate += static_cast<char>((~n >> 8) & 0xFF);
        deflate += raw.substr(at, n);
    }
    // Unlike the block lengths, the checksum goes high byte first, with the second sum in the
    // upper half.
    deflate += be32((b << 16) | a);
    std::string header = be32(static_cast<unsigned>(width)) + be32(static_cast<unsigned>(height));
    // Eight bits per channel, RGB, then the standard compression and filter methods and no
    // interlacing. The explicit length keeps the zero bytes in the string.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflate) + chunk("IEND", "");
}

// Each test gets its own freshly written picture, and every export in it is made from that one
// file, so the ANSI and UTF-8 results describe the same image.
class AnsiArt : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from here with m_png still empty. TearDown runs all the same, which is
        // why it tests for an empty name.
        if (!HaveImg2txt()) GTEST_SKIP() << "img2txt is not installed (tools/setup installs caca-utils)";
        const char* tmp = std::getenv("TMPDIR");
        m_png = std::string(tmp ? tmp : "/tmp") + "/ansi-art-" + std::to_string(getpid()) + ".png";
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before img2txt opens it.
        std::ofstream(m_png, std::ios::binary) << GradientPng(64, 32);
    }
    void TearDown() override {
        if (!m_png.empty()) std::remove(m_png.c_str());
    }
    std::string Export(int width, int height, const char* format) const {
        return emutest::RunCommand("img2txt -W " + std::to_string(width) + " -H " + std::to_string(height) + " -f " +
                                   format + " " + m_png);
    }
    std::string m_png;
};

// One cell of the expected grid.
struct ARTCELL {
    char c;
    WORD attr;
};

// The UTF-8 export's grid: its characters, and the colour cells its
// 30-37, 40-47, bold and blink ask for on the PC consoles (white on black
// after a reset, as the doubles' colour table has it).
std::vector<std::vector<ARTCELL>> ExpectedGrid(const std::string& utf8) {
    // ANSI numbers have red in bit 0 and blue in bit 2, the PC has them the other way round. So 31
    // (red) becomes 4, 34 (blue) becomes 1, and green stays 2.
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::vector<std::vector<ARTCELL>> grid(1);
    int fg = 7, bg = 0;
    bool bold = false, blink = false;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Each CSI is read up to the next m, so the export must hold only complete colour
        // sequences. For 0;1;33;44 the pass resets, sets bold, and leaves fg at 6 and bg at 1.
        if (c == '\x1b' && i + 1 < utf8.size() && utf8[i + 1] == '[') {
            const size_t end = utf8.find('m', i);
            std::istringstream params(utf8.substr(i + 2, end - i - 2));
            std::string p;
            while (std::getline(params, p, ';')) {
                const int n = p.empty() ? 0 : std::stoi(p);
                if (n == 0) fg = 7, bg = 0, bold = false, blink = false;
                if (n == 1) bold = true;
                if (n == 5) blink = true;
                if (n >= 30 && n <= 37) fg = kAnsiToPc[n - 30];
                if (n >= 40 && n <= 47) bg = kAnsiToPc[n - 40];
            }
            // This leaves i on the m; the loop's own increment steps past it.
            i = end;
            continue;
        }
        if (c == '\r') continue;
        // Each LF opens a row, so a final LF leaves an empty one behind. Trailing empty rows are
        // dropped at the end, and ten lines give ten rows.
        if (c == '\n') {
            grid.emplace_back();
            continue;
        }
        // Bold shows as the bright half of the palette, not as an attribute of its own: 6 becomes
        // 14.
        const int f = fg < 8 && bold ? fg + 8 : fg;
        // One byte makes one cell, so the art must consist of single-byte characters for the
        // columns to agree.
        grid.back().push_back({c, static_cast<WORD>(ATTR_COLOR | f | (bg << 4) | (blink ? ATTR_BLINK : 0))});
    }
    while (!grid.empty() && grid.back().empty()) grid.pop_back();
    return grid;
}

// Every cell of the grid, its line at `firstRow` + line * `rowStep`.
void ExpectGrid(CEmulator& e, const std::vector<std::vector<ARTCELL>>& grid, int rowStep, const std::string& what) {
    // A failed ASSERT returns only from this helper: the first wrong cell ends the comparison for
    // one emulation, and the calling test goes on.
    for (size_t line = 0; line < grid.size(); ++line) {
        const int row = static_cast<int>(line) * rowStep;
        ASSERT_LT(row, e.m_rows) << what;
        for (size_t col = 0; col < grid[line].size(); ++col) {
            const CScreenCell* cell = e.Ring()->RowAt(row)->CellAt(static_cast<int>(col));
            ASSERT_NE(cell, nullptr) << what << " row " << row << " col " << col;
            ASSERT_EQ(cell->host, static_cast<BYTE>(grid[line][col].c)) << what << " row " << row << " col " << col;
            ASSERT_EQ(cell->attr, grid[line][col].attr) << what << " row " << row << " col " << col;
        }
    }
}

TEST_F(AnsiArt, TheAnsiExportShowsTheGridOnAnsiBbs) {
    for (const int width : {40, 80}) {
        const std::string ansi = Export(width, 10, "ansi");
        const auto grid = ExpectedGrid(Export(width, 10, "utf8"));
        // An empty export would give an empty grid, which ExpectGrid accepts without comparing
        // anything. These two checks rule that out.
        ASSERT_EQ(grid.size(), 10u);
        ASSERT_EQ(grid[0].size(), static_cast<size_t>(width));
        for (const char* type : {"ANSI-BBS", "AT386", "ANSI-SCO"}) {
            // The setting goes between the reset and the session, because EmuSession creates and
            // starts the emulator in its constructor.
            emutest::ResetNeighbours();
            emutest::SetIntSetting(EMUSET_FULL_8BIT, 1);
            emutest::EmuSession s(type);
            ASSERT_TRUE(s.Made());
            s.Feed(ansi);
            ExpectGrid(*s.emulator, grid, 1, std::string(type) + " width " + std::to_string(width));
            // The row below the art must stay empty, which catches output that runs past the tenth
            // line.
            EXPECT_EQ(emutest::RowText(*s.emulator, 10), "") << type;
        }
    }
}

// Ended with CR LF instead of CSI s, LF, CSI u, a line of 80 characters
// wraps at once on ANSI-SCO, so a blank row follows every line; ANSI-BBS
// waits for the next character and shows none.
TEST_F(AnsiArt, EightyColumnLinesEndedWithCrLfLeaveBlankRowsOnAnsiSco) {
    std::string ansi = Export(80, 10, "ansi");
    const std::string saved = "\x1b[s\n\x1b[u";
    // The replacement holds no CSI s, so searching again from the same position cannot find it a
    // second time and the loop ends.
    for (size_t at = ansi.find(saved); at != std::string::npos; at = ansi.find(saved, at))
        ansi.replace(at, saved.size(), "\x1b[0m\r\n");
    const auto grid = ExpectedGrid(Export(80, 10, "utf8"));
    for (const char* type : {"ANSI-BBS", "ANSI-SCO"}) {
        emutest::ResetNeighbours();
        emutest::SetIntSetting(EMUSET_FULL_8BIT, 1);
        emutest::EmuSession s(type);
        s.Feed(ansi);
        const bool sco = std::string(type) == "ANSI-SCO";
        ExpectGrid(*s.emulator, grid, sco ? 2 : 1, type);
        if (sco) {
            EXPECT_EQ(emutest::RowText(*s.emulator, 1), "");
            EXPECT_EQ(emutest::RowText(*s.emulator, 17), "");
        }
    }
}

}  // namespace
