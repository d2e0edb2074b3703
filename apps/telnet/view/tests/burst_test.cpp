// Host output in bursts: the rows a burst changed are painted once at its
// end, whatever the emulation and the insert mode, and the pixels the view
// then shows are those of a full repaint of the screen model.
#include "view_fixture.h"

#include "panes.h"

#include <platform/internal/surface.h>
#include <platform/testing/driver.h>

#include <cstdio>
#include <random>

namespace viewtest {
namespace {

class Bursts : public ViewFixture {
protected:
    // The view's client pixels.
    std::vector<std::uint32_t> Shown() { return platform::testing::CapturePixels(View()->m_hWnd).pixels; }
    // The same view painted again whole from the screen model.
    std::vector<std::uint32_t> Repainted() {
        ::InvalidateRect(View()->m_hWnd, nullptr, TRUE);
        drive.Idle();
        return Shown();
    }
    // `bytes` in bursts of `size`, each ended as the session ends a read.
    void FeedInBursts(const std::string& bytes, size_t size) {
        for (size_t at = 0; at < bytes.size(); at += size) Feed(bytes.substr(at, size));
    }
    // Rows that differ between two captures of the view, for the message.
    std::string DifferingRows(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        const auto s = platform::testing::CapturePixels(View()->m_hWnd);
        std::string rows;
        for (int y = 0; y < s.height && a.size() == b.size(); y += CH())
            for (int yy = y; yy < std::min(y + CH(), s.height); ++yy)
                if (!std::equal(a.begin() + yy * s.stride, a.begin() + (yy + 1) * s.stride, b.begin() + yy * s.stride)) {
                    rows += std::to_string(y / CH()) + " ";
                    break;
                }
        return rows;
    }
};

// Coloured log lines with an erase to the line's end, as `cat` of a log shows.
std::string LogLines(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "\x1b[2m09:00:" + std::to_string(10 + i % 50) + "\x1b[0m \x1b[" + std::to_string(31 + i % 7) +
             "mlevel\x1b[0m \x1b[1m[worker]\x1b[0m request " + std::to_string(i) + " handled\x1b[K\r\n";
    return s;
}

struct Stream {
    const char* name;
    std::string bytes;
};

std::vector<Stream> Streams() {
    return {
        {"log lines over several screens", LogLines(90)},
        {"a clear screen inside the burst", LogLines(30) + "\x1b[2J\x1b[H" + LogLines(10)},
        {"insert mode over written rows",
         LogLines(30) + "\x1b[5;10H\x1b[4hINSERTED\x1b[4l\x1b[12;1H\x1b[1;33mafter\x1b[0m" + LogLines(3)},
        {"a scrolling region and lines below it",
         LogLines(26) + "\x1b[5;15r\x1b[15;1H" + LogLines(12) + "\x1b[r\x1b[24;1H" + LogLines(4)},
        {"erases of parts of rows", LogLines(28) + "\x1b[3;5H\x1b[1K\x1b[7;20H\x1b[0K\x1b[10;1H\x1b[2K\x1b[20;1H\x1b[J"},
    };
}

TEST_F(Bursts, AfterEachBurstTheViewShowsWhatAFullRepaintShows) {
    // With the system caret and with the block drawn into the view's pixels.
    for (int blinking : {1, 0})
        for (int mode : {0, 1})
            for (size_t size : {size_t{100000}, size_t{97}})
                for (const Stream& s : Streams()) {
                    SCOPED_TRACE(std::string(s.name) + ", scroll mode " + std::to_string(mode) + ", bursts of " +
                                 std::to_string(size) + (blinking ? "" : ", drawn caret"));
                    Open(SessionSettings{.scrollMode = mode, .blinkingCursor = blinking});
                    FeedInBursts(s.bytes, size);
                    const auto shown = Shown();
                    const auto full = Repainted();
                    EXPECT_TRUE(shown == full) << "rows " << DifferingRows(shown, full);
                    TearDown();
                }
}

TEST_F(Bursts, ABurstOfManyLinesIsPaintedOnceNotOnceALine) {
    Open(SessionSettings{.scrollMode = 1});
    Feed(LogLines(30));
    const std::string lines = LogLines(500);
    const long long before = CScreenPane::PaintsDone();
    Feed(lines);
    const long long paints = CScreenPane::PaintsDone() - before;
    EXPECT_LE(paints, 4) << "a burst of 500 lines";
    EXPECT_NE(CellInk(View(), 0, 22).find('#'), std::string::npos) << "the last line shows";
}

TEST_F(Bursts, ABurstOfManyLinesHidesTheCaretAndTakesADeviceContextOnlyAtItsEnd) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "a split window" : "a single view");
        Open(SessionSettings{.scrollMode = 1});
        Feed(LogLines(30));
        if (split) {
            ASSERT_TRUE(Split().SplitRow(8 * CH()));
            drive.Idle();
        }
        const long long before = CPSMgr::DrawingOpsDone();
        Feed(LogLines(500));
        EXPECT_LE(CPSMgr::DrawingOpsDone() - before, 6) << "a burst of 500 lines";
        const auto shown = Shown();
        const auto full = Repainted();
        EXPECT_TRUE(shown == full) << "rows " << DifferingRows(shown, full);
        TearDown();
    }
}

// On a desktop the presenter reads the pixels once a frame (the clock does
// not move here): reads within a frame leave their drawing to it, and what
// it then reads is exact.
TEST_F(Bursts, OnADesktopReadsWithinAFrameAreDrawnOnceWhenThePixelsAreRead) {
    Open(SessionSettings{.scrollMode = 1});
    Feed(LogLines(30));
    platform::SetSurfaceObserver([](HWND) {});
    const long long before = CScreenPane::PaintsDone();
    for (int read = 0; read < 50; ++read) Feed(LogLines(20));
    EXPECT_EQ(CScreenPane::PaintsDone() - before, 0) << "50 reads within a frame";
    const auto shown = Shown();
    EXPECT_LE(CScreenPane::PaintsDone() - before, 4) << "the frame's read";
    platform::SetSurfaceObserver(nullptr);
    const auto full = Repainted();
    EXPECT_TRUE(shown == full) << "rows " << DifferingRows(shown, full);
}

TEST_F(Bursts, LinesThatComeOneABurstShowOneByOne) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE("scroll mode " + std::to_string(mode));
        Open(SessionSettings{.scrollMode = mode});
        const COLORREF bg = CellBackground(View(), 0, 0);
        for (int i = 0; i < 30; ++i) {
            Feed("\x1b[7mline " + std::to_string(i) + "\x1b[0m\r\n");
            // The reversed line is on the row above the cursor as soon as
            // its burst ends.
            const int row = std::min(i, 22);
            EXPECT_NE(CellBackground(View(), 0, row), bg) << "line " << i;
        }
        TearDown();
    }
}

// Random host bytes for every emulation, with and without insert mode (the
// host turns it on again every 128 bytes): paints come with the ends of
// bursts and the operations that need the pixels, not with each character.
TEST_F(Bursts, EveryEmulationTakesRandomBytesWithoutAPaintPerCharacter) {
    struct Case {
        int emulation;
        const char* insertOn;  // "" where the emulation has no insert mode
    };
    static const Case kCases[] = {
        {EMU_ANSI, "\x1b[4h"},   {EMU_ANSIBBS, "\x1b[4h"}, {EMU_ANSISCO, "\x1b[4h"}, {EMU_AT386, "\x1b[4h"},
        {EMU_VT100, "\x1b[4h"},  {EMU_VT220, "\x1b[4h"},   {EMU_VT320, "\x1b[4h"},   {EMU_VT340, "\x1b[4h"},
        {EMU_VT420, "\x1b[4h"},  {EMU_VT52, ""},           {EMU_TVI950, "\x1bq"},    {EMU_TVI955, "\x1bq"},
        {EMU_WYSE50, "\x1bq"},   {EMU_WYSE60, "\x1bq"},    {EMU_TTY, ""},
    };
    constexpr size_t kBytes = 16 * 1024, kBurst = 1024;
    for (const Case& c : kCases)
        for (bool insert : {false, true}) {
            if (insert && !*c.insertOn) continue;
            SCOPED_TRACE("emulation " + std::to_string(c.emulation) + (insert ? " in insert mode" : ""));
            Open(SessionSettings{.scrollMode = 1, .emulation = c.emulation});
            std::mt19937 random(static_cast<unsigned>(c.emulation) * 2 + insert);
            std::string bytes;
            while (bytes.size() < kBytes) {
                if (insert && bytes.size() % 128 == 0) bytes += c.insertOn;
                // 255 ends a burst as the session marks it; the host's own
                // bytes never carry it.
                bytes.push_back(static_cast<char>(random() % 255));
            }
            const long long before = CScreenPane::PaintsDone();
            FeedInBursts(bytes, kBurst);
            const double perKb = static_cast<double>(CScreenPane::PaintsDone() - before) / (bytes.size() / 1024.0);
            // A paint per character would be several hundred a KB.
            EXPECT_LT(perKb, 64.0);
            std::printf("emulation %2d%s: %.1f paints per KB\n", c.emulation, insert ? " in insert mode" : "", perKb);
            TearDown();
        }
}

TEST_F(Bursts, ACharacterInsertedInTheTeleVideoInsertModeWaitsForTheEndOfTheBurst) {
    Open(SessionSettings{.scrollMode = 1, .emulation = EMU_TVI950});
    Feed("abcdef\r");
    FeedOnly("\x1bqX");
    const long long before = CScreenPane::PaintsDone();
    FeedOnly("YZ0123456789");
    EXPECT_EQ(CScreenPane::PaintsDone(), before) << "no paint for the characters while the burst goes on";
    Feed("");
    EXPECT_GT(CScreenPane::PaintsDone(), before);
    EXPECT_EQ(Shown(), Repainted()) << "the row shows what a full repaint shows";
}

// A host flipping pages (here the TeleVideo's next page, one page deep)
// within a burst: the view shows the page the burst ends on, painted once.
TEST_F(Bursts, PageFlipsInABurstArePaintedAtItsEnd) {
    Open(SessionSettings{.scrollMode = 1, .emulation = EMU_TVI950});
    Feed("abcdef\r\n");
    std::string flips;
    for (int i = 0; i < 200; ++i) flips += "\033K";
    const long long before = CScreenPane::PaintsDone();
    Feed(flips + "page");
    EXPECT_LE(CScreenPane::PaintsDone() - before, 4) << "200 page changes";
    EXPECT_EQ(Shown(), Repainted()) << "the view shows what a full repaint shows";
}

}  // namespace
}  // namespace viewtest
