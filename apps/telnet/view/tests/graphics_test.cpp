// The graphics pane through display operations 48-55 and 32, with the
// drawing engine behind it: ReGIS ink read back from the view's pixels,
// Tektronix corners, the status texts and menu command 280, graphics that
// stay until the shown height has scrolled, the resize question. The engine
// is the real one (tvgraphics); the emulation's recorder is not linked here.
#include "view_fixture.h"

#include "graphicspane.h"
#include "panes.h"

#include <tvregdraw.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <cstring>

#include "core/charsets.h"
#include "core/rowring.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "selection.h"
#include "sixel.h"
#include "tnclpbrd.h"

namespace viewtest {
namespace {

constexpr COLORREF kRegisInk = RGB(192, 192, 192);  // colour register 7
constexpr COLORREF kTekInk = RGB(255, 255, 255);

class Graphics : public ViewFixture {
protected:
    void SetUp() override {
        Open();
        drive.Idle();
    }
    int Op(int code, int value = 0, WORD mode = 0, const char* data = nullptr) {
        DISPLAYOP op;
        op.code = code;
        op.valueB = value;
        op.mode = mode;
        op.data = data;
        const int r = Split().Dispatch(&op);
        drive.Idle();
        return r;
    }
    CGraphicsPane* Pane() { return Split().m_pGraphicsPane; }
    TVREGCONTEXT* Context() { return Split().GetGraphicsContext(); }
    // Page pixels: the engine's pages are the page's cells times the cell.
    int Width() const { return 80 * CW(); }
    int Height() const { return 24 * CH(); }
    POINT RegisPixel(int x, int y) const { return POINT{x * (Width() - 1) / 799, y * (Height() - 1) / 479}; }
    TVREGRECORD Record() {
        TVREGRECORD r{};
        EXPECT_EQ(TVREG_GetRecord(Context(), &r), 1);
        return r;
    }
};

TEST_F(Graphics, ReGISDataDrawsItsSegmentIntoTheView) {
    Op(DOP_REGIS_ENTER, 0, 0);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(View()->ScreenPane(), Pane());
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    ASSERT_NE(Context(), nullptr);
    EXPECT_NE(Context()->initialised, 0);
    EXPECT_TRUE(Context()->flags & TVREGF_GRAPHICS_ACTIVE);
    ASSERT_FALSE(frameServices.terminalTypes.empty());
    EXPECT_EQ(frameServices.terminalTypes.back(), "ReGIS");
    ASSERT_FALSE(frameServices.menuItems.empty());
    EXPECT_EQ(frameServices.menuItems.back().x, 280);
    EXPECT_EQ(frameServices.menuItems.back().y, 1);
    // One segment as a plotter writes it: a position, then a vector.
    Op(DOP_REGIS_DATA, 0, 0, "S(E)P[100,50]");
    Op(DOP_REGIS_DATA, 0, 0, "V[700,400]");
    EXPECT_EQ(Record().skipped, 0);
    int inked = 0, off = 0;
    for (int x = 120; x <= 680; x += 20) {
        const int y = 50 + (x - 100) * 350 / 600;
        POINT p = RegisPixel(x, y);
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy) found = Pixel(View(), p.x, p.y + dy) == kRegisInk;
        inked += found ? 1 : 0;
        // Away from the line nothing is inked.
        POINT q = RegisPixel(x, std::min(479, y + 40));
        off += Pixel(View(), q.x, q.y) == kRegisInk ? 1 : 0;
    }
    EXPECT_EQ(inked, 29);
    EXPECT_EQ(off, 0);
}

TEST_F(Graphics, LeavingKeepsGraphicsUntilTheShownHeightHasScrolled) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "P[0,470]V[799,470]");
    Op(DOP_REGIS_LEAVE);
    EXPECT_EQ(frameServices.terminalTypes.back(), "VT340");
    EXPECT_EQ(frameServices.menuItems.back().y, 0);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    EXPECT_FALSE(Context()->flags & TVREGF_GRAPHICS_ACTIVE);
    POINT p = RegisPixel(400, 470);
    ASSERT_EQ(Pixel(View(), p.x, p.y), kRegisInk);
    // Ten lines up: the line moved with them, the pane still shows graphics.
    Post(DOP_SCROLL_LINES, 10);
    Post(DOP_FLUSH);
    drive.Idle();
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    EXPECT_EQ(Pixel(View(), p.x, p.y - 10 * CH()), kRegisInk);
    EXPECT_NE(Pixel(View(), p.x, p.y), kRegisInk);
    Post(DOP_SCROLL_LINES, 13);
    Post(DOP_FLUSH);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    Post(DOP_SCROLL_LINES, 1);
    Post(DOP_FLUSH);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_TEXT);
    EXPECT_EQ(GFX_ScrolledLines(), 0);
}

// Tektronix lines in both address widths, drawn by the engine the program
// links, end in the page's top right corner from its bottom left.
TEST_F(Graphics, TektronixGraphShowsTheEnginesLinesToTheirCorners) {
    Op(DOP_TEK_GRAPH, 1);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(frameServices.terminalTypes.back(), "401X/Graph");
    EXPECT_EQ(frameServices.menuItems.back().y, 1);
    EXPECT_NE(Context()->initialised, 0);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    struct Case {
        int right, top, wide;
    };
    for (const Case c : {Case{1023, 767, 0}, Case{4095, 3071, 1}}) {
        TVREG_Erase(Context());
        ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
        drive.Idle();
        ASSERT_NE(Pixel(View(), Width() - 1, 0), kTekInk);
        TVREG_DrawLine(Context(), 0, 0, c.right, c.top, c.wide);
        ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
        drive.Idle();
        EXPECT_EQ(Pixel(View(), Width() - 1, 0), kTekInk) << c.right;
        EXPECT_EQ(Pixel(View(), 0, Height() - 1), kTekInk) << c.right;
        EXPECT_NE(Pixel(View(), 0, 0), kTekInk) << c.right;
    }
    Op(DOP_TEK_ALPHA, 1);
    EXPECT_EQ(frameServices.terminalTypes.back(), "401X");
    EXPECT_TRUE(Context()->flags & TVREGF_TEK_ALPHA);
    EXPECT_EQ(frameServices.menuItems.back().y, 0);
    // Flag 0 changes the mode alone.
    const size_t texts = frameServices.terminalTypes.size();
    Op(DOP_TEK_ALPHA, 0);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_TEXT);
    Op(DOP_TEK_GRAPH, 0);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_GRAPHICS);
    EXPECT_EQ(frameServices.terminalTypes.size(), texts);
}

TEST_F(Graphics, AResizeWithGraphicsIsRefusedOnceEvenAfterYes) {
    Op(DOP_REGIS_ENTER, 0, 0);
    drive.AnswerMessageBoxesWith(IDCANCEL);
    platform::user::ClearRecordedMessageBoxes();
    EXPECT_EQ(View()->CanResize(), 0);
    EXPECT_EQ(Pane()->ResizeDecision(), 0);  // Cancel asks again next time
    drive.AnswerMessageBoxesWith(IDYES);
    EXPECT_EQ(View()->CanResize(), 0);
    EXPECT_EQ(View()->CanResize(), 1);
    const auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("Resizing Graphics (Yes)"), std::string::npos);
}

TEST_F(Graphics, TextModeThenTheEndOfGraphicsGivesAPlainScreenPaneBack) {
    Feed("hello");
    Op(DOP_GRAPHICS_TEXTMODE);
    ASSERT_NE(Pane(), nullptr);
    EXPECT_EQ(Pane()->Mode(), GFXMODE_TEXT);
    EXPECT_EQ(View()->CanResize(), 1);
    // Text is painted as the screen pane paints it.
    EXPECT_NE(CellInk(View(), 0, 0).find('#'), std::string::npos);
    Op(DOP_GRAPHICS_END);
    EXPECT_EQ(Pane(), nullptr);
    EXPECT_EQ(Split().GetGraphicsContext(), nullptr);
    ASSERT_NE(View()->ScreenPane(), nullptr);
    EXPECT_EQ(dynamic_cast<CGraphicsPane*>(View()->ScreenPane()), nullptr);
    EXPECT_NE(CellInk(View(), 0, 0).find('#'), std::string::npos);
}

TEST_F(Graphics, ATallEraseClearsTheGraphicsAShortOneDoesNot) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "P[0,20]V[799,20]");
    POINT p = RegisPixel(400, 20);
    ASSERT_EQ(Pixel(View(), p.x, p.y), kRegisInk);
    DISPLAYOP op;
    op.code = DOP_ERASE_RECT;
    op.left = 0, op.top = 20, op.right = 80, op.bottom = 22;
    Split().Dispatch(&op);
    drive.Idle();
    EXPECT_EQ(Pixel(View(), p.x, p.y), kRegisInk);
    op.top = 0, op.bottom = 24;
    Split().Dispatch(&op);
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    EXPECT_NE(Pixel(View(), p.x, p.y), kRegisInk);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

class SixelPaint : public Graphics {
protected:
    void Draw(const std::string& data) {
        TVREGCONTEXT* c = Context();
        ASSERT_LT(data.size(), static_cast<size_t>(c->sixelCapacity));
        std::memcpy(c->sixelData, data.data(), data.size());
        c->sixelCount = static_cast<int>(data.size());
        SIXEL_DrawData(c);
        drive.Idle();
    }
    SIXELIMAGE* Image() { return static_cast<SIXELIMAGE*>(Context()->sixelImage); }
    // The view pixel of a point of the 800 x 480 space (its centre).
    COLORREF At(int x, int y) {
        return Pixel(View(), (2 * x + 1) * Width() / 1600, (2 * y + 1) * Height() / 960);
    }
};

TEST_F(SixelPaint, BandsArePaintedWhereTheSpacePutsThem) {
    Op(DOP_GRAPHICS_TEXTMODE);
    ASSERT_NE(Context(), nullptr);
    ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
    ASSERT_EQ(SIXEL_ParseParameters(Context(), ""), 1);  // DCS q
    // Red, ten columns of a full band; two bands down, green, one column.
    Draw("#1;2;100;0;0!10~--#2;2;0;100;0~");
    ASSERT_NE(Image(), nullptr);
    EXPECT_EQ(Image()->strips[0].width, 10);
    EXPECT_EQ(At(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(9, 5), RGB(255, 0, 0));
    EXPECT_NE(At(12, 2), RGB(255, 0, 0));
    EXPECT_EQ(At(0, 12), RGB(0, 255, 0));
    EXPECT_EQ(At(0, 17), RGB(0, 255, 0));
    EXPECT_NE(At(0, 8), RGB(0, 255, 0));  // the empty band between
}

TEST_F(SixelPaint, PrintingARowStretchesItsStripsOntoThePage) {
    Op(DOP_GRAPHICS_TEXTMODE);
    ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
    Draw("#1;2;100;0;0!800~");  // a red band across the top of row 0
    HDC screen = GetDC(nullptr);
    HDC page = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1600, 960);
    HGDIOBJ old = SelectObject(page, bitmap);
    PatBlt(page, 0, 0, 1600, 960, WHITENESS);
    // Row 1 holds none of it; row 0, columns 0-39, the left half.
    EXPECT_EQ(SIXEL_PrintImages(page, 1600, 960, Context(), 0, 40, 1, 1), 0);
    EXPECT_EQ(SIXEL_PrintImages(page, 1600, 960, Context(), 0, 40, 0, 1), 1);
    EXPECT_EQ(GetPixel(page, 100, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(page, 1200, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(page, 100, 30), RGB(255, 255, 255));
    SelectObject(page, old);
    DeleteObject(bitmap);
    DeleteDC(page);
    ReleaseDC(nullptr, screen);
}

TEST_F(SixelPaint, ABandBelowTheLastRowScrollsTheScreenAndTheStrips) {
    Op(DOP_GRAPHICS_TEXTMODE);
    Feed("top");
    Feed("\x1b[24;1H");
    ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
    // The image starts on the last row (y 460 of 480): its second band ends
    // at 472, its third at 478, the fourth would end at 484.
    Draw("#1;2;100;0;0~-~-~-~");
    ASSERT_FALSE(Image()->strips.empty());
    for (const SIXELSTRIP& s : Image()->strips) EXPECT_LE(s.y + s.height, SIXEL_SPACE_HEIGHT);
    // The text moved up with the image.
    CScreenRow* row = emulator->Page()->m_pRing->RowAt(0);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->m_used > 0 && row->CellAt(0) && static_cast<char>(row->CellAt(0)->glyph) == 't');
    EXPECT_EQ(At(0, Image()->strips.back().y + 1), RGB(255, 0, 0));
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// What plotutils' ReGIS driver writes for one segment, without the DCS.
std::vector<std::string> PlotOfOneSegment() {
    std::vector<std::string> lines;
    FILE* p = ::popen("printf '0 0\\n1 1\\n' | graph -T regis -g 0 2>/dev/null", "r");
    if (!p) return lines;
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
    const size_t begin = out.find("\x1bP");
    const size_t p1 = begin == std::string::npos ? begin : out.find('p', begin);
    const size_t end = out.find("\x1b\\");
    if (p1 == std::string::npos || end == std::string::npos || end < p1) return lines;
    std::string body = out.substr(p1 + 1, end - p1 - 1), line;
    for (char c : body) {
        if (c == '\n') lines.push_back(line), line.clear();
        else line += c;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST_F(Graphics, APlotterSegmentIsInkedAlongItsLineWithNothingSkipped) {
    const std::vector<std::string> plot = PlotOfOneSegment();
    if (plot.empty()) GTEST_SKIP() << "plotutils' graph is not installed (tools/setup installs it)";
    Op(DOP_REGIS_ENTER, 0, 0);
    for (const std::string& line : plot) Op(DOP_REGIS_DATA, 0, 0, line.c_str());
    EXPECT_EQ(Record().skipped, 0);
    // The segment's two ends, as the driver addressed them.
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    for (const std::string& line : plot) {
        if (line.rfind("P[", 0) == 0) std::sscanf(line.c_str(), "P[%d,%d]", &x0, &y0);
        if (line.rfind("V[", 0) == 0) std::sscanf(line.c_str(), "V[][%d,%d]", &x1, &y1);
    }
    ASSERT_GE(x0, 0);
    ASSERT_GE(x1, 0);
    const COLORREF background = Pixel(View(), 2, 2);
    int inked = 0, samples = 0;
    for (int k = 1; k < 20; ++k) {
        const int x = x0 + (x1 - x0) * k / 20, y = y0 + (y1 - y0) * k / 20;
        POINT p = RegisPixel(x, y);
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy) found = Pixel(View(), p.x + dx, p.y + dy) != background;
        inked += found ? 1 : 0;
        ++samples;
    }
    EXPECT_EQ(inked, samples);
    // Off the line, a point to its side, nothing.
    POINT off = RegisPixel((x0 + x1) / 2 + 60, (y0 + y1) / 2);
    EXPECT_EQ(Pixel(View(), off.x, off.y), background);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

TEST_F(Graphics, ACopiedBlockSelectionOverThePlotIsABitmapOfItsCells) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "S(E)W(I15)P[0,0]V[799,479]");
    emutest::SetIntSetting(24, 1);  // Block
    CSelection& sel = *Split().m_pSelection;
    sel.Begin(1, SELBAND_SCREEN, POINT{10, 3});
    sel.Extend(1, SELBAND_SCREEN, POINT{30, 12});
    sel.StopTracking(1, POINT{30, 12});
    const RECT cells = sel.GetScreenRect(255);
    ASSERT_GT(cells.right, cells.left);
    TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // The selection's inversion is taken off the view before comparing.
    sel.Clear(0, 0, TRUE);
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    const int w = (cells.right - cells.left) * CW(), h = (cells.bottom - cells.top) * CH();
    int differ = 0, inked = 0;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const COLORREF c = GetPixel(mem, x, y);
            differ += c != Pixel(View(), cells.left * CW() + x, cells.top * CH() + y) ? 1 : 0;
            inked += c == kTekInk ? 1 : 0;
        }
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    CloseClipboard();
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 0);  // the diagonal crosses the cells
}

// Asked for a picture, the copy is the packed DIB the bitmap helpers make
// of the same cells (24 bits, rows bottom up), and no device bitmap.
TEST_F(Graphics, ACopyAskedAsAPictureIsAPackedDibOfTheCells) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "S(E)W(I15)P[0,0]V[799,479]");
    emutest::SetIntSetting(24, 1);  // Block
    const RECT cells{10, 3, 30, 12};
    ASSERT_TRUE(OpenClipboard(Split().m_hWnd));
    ASSERT_TRUE(EmptyClipboard());
    TNCLPBRD_CopyGraphics(Split().m_hWnd, Context(), cells, TRUE);
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    HANDLE packed = GetClipboardData(CF_DIB);
    ASSERT_NE(packed, nullptr);
    const auto* head = static_cast<const BITMAPINFOHEADER*>(GlobalLock(packed));
    ASSERT_NE(head, nullptr);
    const int w = (cells.right - cells.left) * CW(), h = (cells.bottom - cells.top) * CH();
    BITMAPINFOHEADER expected;
    SIXEL_InitDibHeader(&expected, w, h, 32);
    EXPECT_EQ(std::memcmp(head, &expected, sizeof expected), 0);
    EXPECT_EQ(head->biBitCount, 24);
    ASSERT_EQ(GlobalSize(packed), sizeof(BITMAPINFOHEADER) + expected.biSizeImage);
    const BYTE* bits = SIXEL_DibBits(const_cast<BITMAPINFOHEADER*>(head));
    const size_t stride = (static_cast<size_t>(w) * 24 + 31) / 32 * 4;
    int differ = 0, inked = 0;
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3) {
            const BYTE* px = bits + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
            const COLORREF c = RGB(px[2], px[1], px[0]);
            differ += c != Pixel(View(), cells.left * CW() + x, cells.top * CH() + y) ? 1 : 0;
            inked += c == kTekInk ? 1 : 0;
        }
    GlobalUnlock(packed);
    CloseClipboard();
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 0);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// The VT340 emulation itself hands ReGIS and sixel images to the pane.
class VT340Host : public ViewFixture {
protected:
    void SetUp() override {
        SessionSettings s;
        s.emulation = EMU_VT340;
        Open(s);
        drive.Idle();
    }
};

TEST_F(VT340Host, ReGISFromTheHostIsDrawnInTheView) {
    Feed("\x1bP0pS(E)W(I15)P[0,0]V[799,479]\x1b\\");
    drive.Idle();
    ASSERT_NE(Split().m_pGraphicsPane, nullptr);
    TVREGRECORD r{};
    ASSERT_EQ(TVREG_GetRecord(Split().GetGraphicsContext(), &r), 1);
    EXPECT_EQ(r.skipped, 0);
    const int w = 80 * CW(), h = 24 * CH();
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    EXPECT_EQ(Pixel(View(), w / 2 - 1, (h - 1) * (w / 2 - 1) / (w - 1)) , RGB(255, 255, 255));
}

TEST_F(VT340Host, ASixelImageFromTheHostIsPaintedAtTheCursor) {
    Feed("\x1bPq#1;2;100;0;0!40~\x1b\\");
    drive.Idle();
    ASSERT_NE(Split().m_pGraphicsPane, nullptr);
    ASSERT_NE(Split().GetGraphicsContext()->sixelImage, nullptr);
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    // 40 units of the 800 are four cells of 80 columns; the cursor's cell
    // (0, 0) shows the caret.
    EXPECT_EQ(Pixel(View(), CW() + CW() / 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(View(), 3 * CW() + 1, 1), RGB(255, 0, 0));
    EXPECT_NE(Pixel(View(), 4 * CW() + 1, 1), RGB(255, 0, 0));
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// The pixels of a view's client area, to compare pictures.
std::vector<COLORREF> ViewPixels(CPSMgr* view, int width, int height, int step) {
    std::vector<COLORREF> out;
    platform::Surface s = platform::testing::CapturePixels(view->m_hWnd);
    for (int y = 0; y < height && y < s.height; y += step)
        for (int x = 0; x < width && x < s.width; x += step) {
            const std::uint32_t rgb = s.pixels[static_cast<size_t>(y * s.stride + x)];
            out.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    return out;
}

// The graphics pane moves with the screen: split, it draws in the lower
// view; joined, in the one that remains, never in a view that is gone.
TEST_F(Graphics, TheGraphicsFollowTheScreenAcrossASplitAndAJoin) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "S(E)W(I15)P[0,0]V[799,479]");
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    const std::vector<COLORREF> reference = ViewPixels(View(), Width(), Height(), 4);
    PSMGR_SetSplitHistory(1);
    drive.Idle();
    ASSERT_TRUE(Split().IsSplit());
    CPSMgr* lower = Split().LowerView();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->ScreenPane(), Pane());
    PSMGR_SetSplitHistory(0);
    drive.Idle();
    ASSERT_FALSE(Split().IsSplit());
    CPSMgr* single = Split().UpperView();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->ScreenPane(), Pane());
    // Drawing again after the join paints into the remaining view.
    Op(DOP_REGIS_DATA, 0, 0, "S(E)W(I15)P[0,0]V[799,479]");
    ::InvalidateRect(single->m_hWnd, nullptr, FALSE);
    drive.Idle();
    EXPECT_EQ(ViewPixels(single, Width(), Height(), 4), reference);
    Op(DOP_REGIS_LEAVE);
    Op(DOP_GRAPHICS_END);
    EXPECT_EQ(Pane(), nullptr);
}

// Cells whose text the graphics pages took in are marked (bit 14): text
// painted over the graphics leaves them alone, a cell the host writes again
// is its own; a refresh after a size change shows every cell's text again.
TEST_F(Graphics, CellsTheGraphicsHoldAreMarkedUntilTheHostWritesThem) {
    Feed("ab\x1b[5mc\x1b[m");
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_GRAPHICS_REFRESH);
    CScreenRow* row = emulator->Page()->m_pRing->RowAt(0);
    auto marked = [&](int column) { return (row->CellAt(column)->attr & ATTR_GRAPHICS_DRAWN) != 0; };
    EXPECT_TRUE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));  // blinking
    EXPECT_FALSE(marked(3));  // never written
    // The host writes cell 0 again: it is the text's, and shows.
    Feed("\x1b[HX");
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    EXPECT_NE(CellInk(View(), 0, 0).find('#'), std::string::npos);
    Pane()->RefreshAfterResize();
    EXPECT_FALSE(marked(1));
}

// A selection over the graphics shows as the inverted cells.
TEST_F(Graphics, ASelectionShowsOverTheGraphics) {
    Op(DOP_REGIS_ENTER, 0, 0);
    Op(DOP_REGIS_DATA, 0, 0, "S(E)W(I15)P[0,0]V[799,479]");
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    const int x = 12 * CW() + CW() / 2, y = 5 * CH() + CH() / 2;
    const COLORREF plain = Pixel(View(), x, y), outside = Pixel(View(), 40 * CW() + 1, 5 * CH() + 1);
    emutest::SetIntSetting(24, 1);  // Block
    CSelection& sel = *Split().m_pSelection;
    sel.Begin(1, SELBAND_SCREEN, POINT{10, 3});
    sel.Extend(1, SELBAND_SCREEN, POINT{20, 8});
    sel.StopTracking(1, POINT{20, 8});
    ::InvalidateRect(View()->m_hWnd, nullptr, FALSE);
    drive.Idle();
    EXPECT_EQ(Pixel(View(), x, y), plain ^ 0xFFFFFF);
    EXPECT_EQ(Pixel(View(), 40 * CW() + 1, 5 * CH() + 1), outside);
    sel.Clear(0, 0, TRUE);
}

// The graphics engine gets the national set the emulator's sets carry.
TEST_F(Graphics, TheEnginesNationalSetIsTheEmulators) {
    Feed("\x1b[?42h\x1b(K");
    const int set = emulator->CharSets()->GetNationalSet();
    ASSERT_GT(set, 0);
    Op(DOP_REGIS_ENTER, 0, 0);
    EXPECT_EQ(Record().national, 1);
    EXPECT_EQ(Record().nationalSet, set);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// After each band the emulator's cursor stands at the band's text row and
// the image's column: 20 units a row on 24 rows, 10 a column on 80.
TEST_F(SixelPaint, EachBandMovesTheCursorToItsRowAndColumn) {
    struct Case {
        const char* data;
        int row;
    };
    const Case cases[] = {
        {"~", 5},            // y 100
        {"~-~-~-~", 5},      // the fourth band at y 118
        {"~-~-~-~-~", 6},    // the fifth at y 124
        {"~-~-~-~-~-~-~-~", 7},
        {"~$~", 5},          // a second pass stays on its band
    };
    Op(DOP_GRAPHICS_TEXTMODE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        SIXEL_FreeImage(Context());
        Feed("\x1b[6;11H");
        ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
        ASSERT_EQ(SIXEL_ParseParameters(Context(), ""), 1);
        Draw(c.data);
        EXPECT_EQ(emulator->Page()->m_cursor.row, c.row);
        EXPECT_EQ(emulator->Page()->m_cursor.column, 10);
    }
}

// While sixel strips are shown, scrolled lines move at once, strips and
// all; without them a line waits for more.
TEST_F(SixelPaint, ScrolledLinesMoveAtOnceWhileAnImageIsShown) {
    Op(DOP_GRAPHICS_TEXTMODE);
    Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 1);
    Post(DOP_FLUSH);
    Feed("\x1b[3;1H");
    ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
    ASSERT_EQ(SIXEL_ParseParameters(Context(), ""), 1);
    Draw("~");
    ASSERT_NE(Image(), nullptr);
    const int y = Image()->strips.back().y;
    Post(DOP_SCROLL_LINES, 1);
    EXPECT_EQ(View()->PendingLines(), 0);
    EXPECT_EQ(Image()->strips.back().y, y - SIXEL_SPACE_HEIGHT / 24);
}

TEST_F(SixelPaint, TheLastStripScrolledOutFreesTheImage) {
    Op(DOP_GRAPHICS_TEXTMODE);
    Feed("\x1b[H");
    ASSERT_EQ(SIXEL_BeginImage(Context()), 1);
    ASSERT_EQ(SIXEL_ParseParameters(Context(), ""), 1);
    Draw("~-~");
    ASSERT_NE(Image(), nullptr);
    SIXEL_ScrollImages(Context(), 0);
    EXPECT_NE(Image(), nullptr);
    SIXEL_ScrollImages(Context(), 1);
    EXPECT_EQ(Image(), nullptr);
}

// The packed-bitmap helpers: the header's depth and image size, the colour
// table of a 40-byte and a 12-byte header, where the bits start.
TEST(SixelDib, HeadersColourTablesAndBits) {
    struct Case {
        int bits;
        int depth;
        int width;
        DWORD image;
        int colours;
    };
    const Case cases[] = {
        {1, 1, 33, 8 * 3, 2},   {2, 4, 9, 8 * 3, 16},  {4, 4, 8, 4 * 3, 16},
        {5, 8, 5, 8 * 3, 256},  {8, 8, 4, 4 * 3, 256}, {16, 24, 3, 12 * 3, 0},
        {32, 24, 2, 8 * 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        BITMAPINFOHEADER h;
        SIXEL_InitDibHeader(&h, c.width, 3, c.bits);
        EXPECT_EQ(h.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(h.biBitCount, c.depth);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biSizeImage, c.image);
        EXPECT_EQ(SIXEL_DibColorCount(&h), c.colours);
        EXPECT_EQ(SIXEL_DibColorTableSize(&h), c.colours * 4);
        EXPECT_EQ(SIXEL_DibBits(&h), reinterpret_cast<BYTE*>(&h) + 40 + c.colours * 4);
        h.biClrUsed = 3;
        EXPECT_EQ(SIXEL_DibColorCount(&h), 3);
    }
    BITMAPCOREHEADER core{sizeof(BITMAPCOREHEADER), 4, 4, 1, 4};
    auto* asInfo = reinterpret_cast<BITMAPINFOHEADER*>(&core);
    EXPECT_EQ(SIXEL_DibColorCount(asInfo), 16);
    EXPECT_EQ(SIXEL_DibColorTableSize(asInfo), 48);
    EXPECT_EQ(SIXEL_DibBits(asInfo), reinterpret_cast<BYTE*>(&core) + 12 + 48);
    EXPECT_EQ(SIXEL_BitmapToDib(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace viewtest

namespace viewtest {
namespace {

// Fitting the font while graphics are shown takes the graphics cell table;
// in Tektronix mode the Tektronix one, unless a Tektronix character size
// was chosen.
TEST_F(VT340Host, TektronixModeFitsTheFontFromTheTektronixCells) {
    struct Case {
        const char* name;
        int charSize;  // setting 201
        int cellHeight;
    };
    const Case cases[] = {{"Tektronix cells", 0, 12}, {"a chosen size", 1, 16}};
    emutest::SetIntSetting(56, 1);
    Feed("\x1b[?38h\x1d");
    ASSERT_TRUE(PSMGR_IsGraphicsActive());
    ASSERT_NE(PSMGR_TestGraphicsFlags(TVREGF_TEK), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emutest::SetIntSetting(201, c.charSize);
        TNFONT_FitFontToWindow(nullptr, 24, 80, 640, 480, 1, 0);
        EXPECT_EQ(g_tnFont.cellWidth, 8);
        EXPECT_EQ(g_tnFont.cellHeight, c.cellHeight);
    }
    emutest::SetIntSetting(56, 0);
    emutest::SetIntSetting(201, 0);
}

}  // namespace
}  // namespace viewtest
