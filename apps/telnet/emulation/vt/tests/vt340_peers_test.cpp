// The VT340 against the programs that speak to it: gnuplot's vttek and
// sixelgd terminals, plotutils' graph -T tek and -T regis, ImageMagick's
// and img2sixel's sixel images. Each output goes through the emulation in
// blocks, as the session hands it over; the graphics engine and the view's
// sixel drawing are the recording doubles.
#include <gtest/gtest.h>

#include <string>

#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/graphics_double.h"
#include "doubles/neighbours_double.h"
#include "doubles/toolrun.h"

namespace {

bool Have(const std::string& program) {
    int status = -1;
    emutest::RunCommand("command -v " + program + " >/dev/null 2>&1", &status);
    return status == 0;
}

// The bytes in blocks of `block`, each followed by the end-of-burst byte.
void FeedInBlocks(emutest::EmuSession& session, const std::string& bytes, size_t block = 512) {
    for (size_t at = 0; at < bytes.size(); at += block) {
        session.Feed(bytes.substr(at, block));
        session.Feed("\xff");
    }
}

struct TEKCOUNT {
    int moves = 0;
    int draws = 0;
};

// Moves and draws a Tektronix stream asks for: GS starts graph mode with a
// move, every further completed address (its low-X byte) draws; US, CR and
// ESC FF leave graph mode. Escape sequences are skipped.
TEKCOUNT CountTek(const std::string& s) {
    TEKCOUNT n;
    bool graph = false, first = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s[i]) & 0x7F;
        if (b == 0x1B) {
            if (i + 1 < s.size() && s[i + 1] == '[') {
                i += 2;
                while (i < s.size() && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            } else {
                if (i + 1 < s.size() && s[i + 1] == '\f') graph = false;
                ++i;
            }
            continue;
        }
        if (b == 0x1D) {
            graph = true;
            first = true;
            continue;
        }
        if (b == 0x1F || b == '\r') {
            graph = false;
            continue;
        }
        if (!graph || b < 0x20) continue;
        if ((b & 0x60) == 0x40) {
            if (first)
                ++n.moves;
            else
                ++n.draws;
            first = false;
        }
    }
    return n;
}

// The sixel data bytes of the first image: those between its q and ST.
std::string SixelData(const std::string& s) {
    const size_t start = s.find("\033P");
    const size_t q = s.find('q', start);
    const size_t end = s.find("\033\\", q);
    std::string data;
    for (size_t i = q + 1; i < end; ++i) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || (c >= '?' && c <= '~') || c == '!' || c == '"' || c == '#' || c == '$' ||
            c == '-' || c == ';')
            data += c;
    }
    return data;
}

class VT340Peers : public ::testing::Test {
protected:
    void SetUp() override { emutest::ResetNeighbours(); }

    void CheckTek(const std::string& output, int wide) {
        ASSERT_FALSE(output.empty());
        emutest::ResetNeighbours();
        emutest::SetIntSetting(EMUSET_TEK_CHAR_SIZE, wide);
        emutest::EmuSession session("VT340");
        ASSERT_TRUE(session.Made());
        FeedInBlocks(session, output);
        const TEKCOUNT want = CountTek(output);
        ASSERT_GT(want.draws, 0);
        EXPECT_EQ(emutest::GraphicsCallCount("Set4010CurPos"), want.moves) << "setting 201 = " << wide;
        EXPECT_EQ(emutest::GraphicsCallCount("DrawLine"), want.draws) << "setting 201 = " << wide;
        EXPECT_EQ(emutest::GraphicsCallCount("DrawPoint"), 0);
    }

    void CheckSixel(const std::string& output) {
        ASSERT_NE(output.find("\033P"), std::string::npos);
        emutest::EmuSession session("VT340");
        FeedInBlocks(session, output);
        ASSERT_EQ(emutest::SixelImages().size(), 1u);
        EXPECT_EQ(emutest::SixelImages()[0], SixelData(output));
        // Nothing of the image is text.
        for (int row = 0; row < session.emulator->m_rows; ++row) EXPECT_EQ(emutest::RowText(*session.emulator, row), "");
    }
};

TEST_F(VT340Peers, GnuplotVttekPlotsDrawEveryVector) {
    if (!Have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    const std::string out = emutest::RunCommand("gnuplot -e 'set term vttek; plot sin(x), cos(x)' 2>/dev/null");
    CheckTek(out, 0);
    CheckTek(out, 1);
}

TEST_F(VT340Peers, PlotutilsTekPlotsDrawEveryVector) {
    if (!Have("graph")) GTEST_SKIP() << "plotutils is not installed";
    const std::string out = emutest::RunCommand("printf '0 0\\n1 1\\n2 0\\n3 2\\n' | graph -T tek 2>/dev/null");
    CheckTek(out, 0);
    CheckTek(out, 1);
}

TEST_F(VT340Peers, PlotutilsRegisArrivesWhole) {
    if (!Have("graph")) GTEST_SKIP() << "plotutils is not installed";
    const std::string out = emutest::RunCommand("printf '0 0\\n1 1\\n2 0\\n3 2\\n' | graph -T regis 2>/dev/null");
    const size_t start = out.find("\033P1p");
    ASSERT_NE(start, std::string::npos);
    const size_t end = out.find("\033\\", start);
    ASSERT_NE(end, std::string::npos);
    emutest::EmuSession session("VT340");
    FeedInBlocks(session, out, 200);
    EXPECT_EQ(session.window.regisData, out.substr(start + 4, end - start - 4));
    EXPECT_GT(session.window.regisHandOvers, 1);
    EXPECT_EQ(session.window.Count(DOP_REGIS_ENTER), 1);
    EXPECT_EQ(session.window.Count(DOP_REGIS_LEAVE), 1);
}

TEST_F(VT340Peers, ImageMagickSixelReachesTheDrawing) {
    if (!Have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    CheckSixel(emutest::RunCommand("convert -size 40x12 gradient:red-blue sixel:- 2>/dev/null"));
}

TEST_F(VT340Peers, Img2sixelImageReachesTheDrawing) {
    if (!Have("img2sixel") || !Have("convert")) GTEST_SKIP() << "libsixel-bin or ImageMagick is not installed";
    CheckSixel(emutest::RunCommand("convert -size 40x12 gradient:red-blue png:- 2>/dev/null | img2sixel 2>/dev/null"));
}

TEST_F(VT340Peers, GnuplotSixelgdImageReachesTheDrawing) {
    if (!Have("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    CheckSixel(emutest::RunCommand("gnuplot -e 'set term sixelgd size 120,80; plot x' 2>/dev/null"));
}

}  // namespace
