/*
 * Puts a live terminal window on screen for a test, feeds it host bytes and reads back what was
 * drawn. Open fills the settings and the global font first, because the frame size and the
 * emulator depend on them, then creates the frame, makes the emulator on its split window and
 * attaches it. Feed and Post then drive that pair, and the pixel helpers capture a view's window
 * to judge the result. TearDown takes the pieces apart again and gives back the fonts.
 */
#include "view_fixture.h"

#include "core/history.h"

#include <platform/internal/gdi_support.h>

#include <cstdlib>

#include <map>

namespace viewtest {

IMPLEMENT_DYNCREATE(CTermDoc, CDocument)

void ViewFixture::Open(const SessionSettings& s, int columns, int rows) {
    emutest::ResetNeighbours();
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, s.rows);
    emutest::SetIntSetting(EMUSET_EMULATION, s.emulation);
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, s.historyKb);
    emutest::SetIntSetting(10, s.scrollMode);
    emutest::SetIntSetting(EMUSET_BLINKING_CURSOR, s.blinkingCursor);
    // The scroll mode lives in two places, the setting and this cached global, so both get the
    // same value.
    g_nCachedScrollMode = static_cast<BYTE>(s.scrollMode);
    PSMGR_SetFrameServices(&frameServices);
    g_tnFont = TNFONT{};
    g_tnFont.privateBitmapFonts = TNFONT_AddPrivateFonts();
    TNFONT_GetDefaultFont(nullptr, &g_tnFont.main);
    TNFONT_SelectTerminalFont(nullptr, &g_tnFont);

    frame = std::make_unique<CTermFrame>();
    doc = new CTermDoc;
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewViewClass = RUNTIME_CLASS(CPSMgr);
    const int cx = columns * CW() + GetSystemMetrics(SM_CXVSCROLL);
    const int cy = rows * CH();
    RECT rc{0, 0, cx, cy};
    // The rectangle grows outwards from the client area, so its left and top may turn negative;
    // the frame's size is therefore taken from the differences.
    AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, 0);
    ASSERT_TRUE(frame->Create(nullptr, "Telnet", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              CRect(0, 0, rc.right - rc.left, rc.bottom - rc.top), nullptr, nullptr, 0, &context));
    frame->InitialUpdateFrame(doc, TRUE);
    Split().SetCharSize(g_tnFont.cellWidth, g_tnFont.cellHeight);
    drive.Idle();

    CEmulator* made = nullptr;
    if (s.make)
        made = s.make();
    else
        ASSERT_TRUE(EMINIT_CreateEmulator(&made, s.emulation));
    ASSERT_NE(made, nullptr);
    made->Create(&Split());
    emulator.reset(made);
    Split().AttachEmulator();
    if (View()) View()->UpdateScrollRanges(0);
    drive.Idle();
}

void ViewFixture::TearDown() {
    // The emulator goes while the split window it was created on still exists. The frame's
    // PostNcDestroy is empty, so its object outlives DestroyWindow and is deleted by the reset
    // below.
    emulator.reset();
    if (frame && frame->m_hWnd) frame->DestroyWindow();
    drive.Idle();
    frame.reset();
    CWnd::DeleteTempMap();
    TNFONT_DeleteFonts(&g_tnFont);
    TNFONT_RemovePrivateFonts();
    PSMGR_SetFrameServices(nullptr);
}

void ViewFixture::Feed(const std::string& bytes) {
    for (char c : bytes) emulator->ParseHostChar(static_cast<BYTE>(c), 1);
    // The end of the burst, as the session ends each read.
    emulator->ParseHostChar(255, 0);
    drive.Idle();
}

void ViewFixture::FeedOnly(const std::string& bytes) {
    for (char c : bytes) emulator->ParseHostChar(static_cast<BYTE>(c), 1);
}

int ViewFixture::Post(int code, int count) {
    DISPLAYOP op;
    op.code = code;
    op.count = count;
    return Split().Dispatch(&op);
}

COLORREF ViewFixture::Pixel(CPSMgr* view, int x, int y) {
    platform::Surface s = platform::testing::CapturePixels(view->m_hWnd);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_NONE;
    // The stride counts pixels, not bytes. Red sits in the high byte here but in the low byte of a
    // COLORREF: 0x00112233 becomes 0x00332211.
    const std::uint32_t rgb = s.pixels[static_cast<size_t>(y * s.stride + x)];
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

namespace {
COLORREF At(const platform::Surface& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_NONE;
    const std::uint32_t rgb = s.pixels[static_cast<size_t>(y * s.stride + x)];
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
}  // namespace

COLORREF ViewFixture::CellBackground(CPSMgr* view, int column, int row) {
    platform::Surface s = platform::testing::CapturePixels(view->m_hWnd);
    std::map<COLORREF, int> counts;
    for (int y = 0; y < CH(); ++y)
        for (int x = 0; x < CW(); ++x) ++counts[At(s, column * CW() + x, row * CH() + y)];
    COLORREF best = CLR_NONE;
    int most = -1;
    // The map runs in ascending colour order and only a larger count wins, so a tie goes to the
    // lower COLORREF.
    for (auto& [c, n] : counts)
        if (n > most) best = c, most = n;
    return best;
}

std::string ViewFixture::CellInk(CPSMgr* view, int column, int row) {
    // Ink is whatever differs from the commonest colour, so a glyph that fills more than half its
    // cell comes out with '#' and '.' swapped.
    const COLORREF bg = CellBackground(view, column, row);
    platform::Surface s = platform::testing::CapturePixels(view->m_hWnd);
    std::string out;
    for (int y = 0; y < CH(); ++y) {
        for (int x = 0; x < CW(); ++x) out += At(s, column * CW() + x, row * CH() + y) == bg ? '.' : '#';
        out += '\n';
    }
    return out;
}

void ViewFixture::Snapshot(const std::string& name) {
    const char* dir = std::getenv("TV_VIEW_SNAPSHOTS");
    if (!dir || !frame) return;
    platform::gdi::Pixels pixels;
    if (platform::gdi::WindowPixels(frame->m_hWnd, pixels)) platform::gdi::WritePng(pixels, std::string(dir) + "/" + name + ".png");
}

}  // namespace viewtest
