// A shell script in a pseudo-terminal, through the VT100 emulation, into
// the view: every cell's background is its attribute's colour and its ink
// the glyph of its face, drawn here straight with the font of that face.
#include "view_fixture.h"

#include "core/history.h"
#include "tncolors.h"

#include <platform/internal/surface.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace viewtest {
namespace {

// Runs `script` with /bin/sh in a pseudo-terminal of 24 x 80 and returns
// everything it wrote; bounded in time.
std::string RunInPty(const std::string& script) {
    winsize ws{24, 80, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        setenv("TERM", "vt100", 1);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    if (pid < 0) return out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

class ShellThroughTheView : public ViewFixture {
protected:
    // The cell as the model says it must look: its background, and its
    // glyph drawn in the face its attribute selects.
    void ExpectCellMatchesModel(int column, int row) {
        CScreenRow* r = emulator->Page()->m_pRing->RowAt(row);
        const CScreenCell* cell = r->CellAt(column);
        if (!cell || column >= r->m_used || r->LineSize() != LINESIZE_SINGLE) return;
        const WORD attr = cell->attr;
        COLORREF fg = 0, bg = 0;
        TNCOLORS_GetAttrColors(attr & 0xFF, &fg, &bg);
        if (attr & ATTR_BLINK) std::swap(fg, bg);  // the blink phase starts at 0
        if (attr & ATTR_INVISIBLE) fg = bg;
        ASSERT_EQ(CellBackground(View(), column, row), bg) << "cell " << column << "," << row;
        const int face = (attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT;
        HFONT font = face == 1 ? g_tnFont.specialPlain : face == 2 ? g_tnFont.pcPlain : g_tnFont.mainPlain;
        if (attr & ATTR_UNDERLINE)
            font = face == 1 ? g_tnFont.specialUnderlined : face == 2 ? g_tnFont.pcUnderlined : g_tnFont.mainUnderlined;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bm = CreateBitmap(CW(), CH(), 1, 32, nullptr);
        HGDIOBJ oldBm = SelectObject(dc, bm);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkColor(dc, bg);
        SetTextColor(dc, fg);
        const char glyph[1] = {static_cast<char>(cell->glyph ? cell->glyph : ' ')};
        TextOutA(dc, 0, 0, glyph, 1);
        std::string expected;
        for (int y = 0; y < CH(); ++y) {
            for (int x = 0; x < CW(); ++x) expected += GetPixel(dc, x, y) == bg ? '.' : '#';
            expected += '\n';
        }
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBm);
        DeleteObject(bm);
        DeleteDC(dc);
        ASSERT_EQ(CellInk(View(), column, row), expected) << "cell " << column << "," << row << " glyph "
                                                          << int(cell->glyph);
    }
};

TEST_F(ShellThroughTheView, RenditionsLineDrawingAndDoubleSizeLines) {
    Open();
    const std::string out = RunInPty(
        "printf '\\033[1mbold\\033[0m \\033[7mreverse\\033[0m \\033[4munder\\033[0m \\033[1;7mboth\\033[0m plain\\r\\n';"
        "printf '\\033(0lqqwqqk\\r\\nx  x  x\\r\\ntqqnqqu\\r\\nmqqvqqj\\033(B\\r\\n';"
        "printf '\\033#3Big\\r\\n\\033#4Big\\r\\n\\033#6Wide\\r\\n';"
        "printf 'the end'");
    ASSERT_NE(out.find("the end"), std::string::npos);
    Feed(out);
    Snapshot("shell_renditions");
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 30; ++col) {
            ExpectCellMatchesModel(col, row);
            if (HasFatalFailure()) return;
        }
    // The line glyphs come from the special companion.
    EXPECT_EQ((emulator->Page()->m_pRing->RowAt(1)->CellAt(0)->attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT, 1);
}

TEST_F(ShellThroughTheView, ThousandsOfLinesFillTheHistoryTheScrollRangeCovers) {
    Open(SessionSettings{.historyKb = 64});
    const std::string out = RunInPty("seq 1 3000");
    ASSERT_NE(out.find("3000"), std::string::npos);
    Feed(out);
    CHistoryBuffer* h = Split().History();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->m_capacity, CHistoryBuffer::CapacityForKb(64));
    EXPECT_EQ(h->m_count, h->m_capacity);
    int lo = 0, hi = 0;
    View()->GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(hi - lo, h->m_count);
    EXPECT_EQ(View()->GetScrollPos(SB_VERT), hi);
    for (int row = 0; row < 24; ++row) {
        ExpectCellMatchesModel(0, row);
        if (HasFatalFailure()) return;
    }
    Snapshot("shell_seq");
}

}  // namespace
}  // namespace viewtest
