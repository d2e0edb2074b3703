// The graphics pane (see graphicspane.h): the modes it passes through as the
// host enters and leaves ReGIS and the Tektronix modes, painting text over
// the engine's pages, and scrolling that drops graphics once they have
// scrolled out of the shown rows.
#include "graphicspane.h"

#include "core/charsets.h"
#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/neighbours/settings.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "core/rowring.h"
#include "psmgr.h"
#include "selection.h"
#include "sixel.h"
#include "splitwnd.h"
#include "termframe.h"
#include "tncolors.h"

#include <tvregdraw.h>

#include <platform/module.h>

#include <algorithm>
#include <cstring>

namespace {
// Lines scrolled while graphics are shown; at the view's shown rows the
// graphics have gone and are dropped.
int g_scrolled = 0;
// A refresh after a resize is running (the layout it asks for comes back).
bool g_refreshing = false;

// Requests to the engine's cursor through TVREG_OutCursor, passed one per call. Showing it always
// follows a create or a move.
constexpr int kCursorLeave = 1;
constexpr int kCursorCreate = 2;
constexpr int kCursorMove = 4;
constexpr int kCursorShown = 8;

// Never below 1, even before there is a split window, so ScrollRect can divide by it.
int CellH() { return g_pSplitWnd ? std::max(1, g_pSplitWnd->CellHeight()) : 1; }
int CellW() { return g_pSplitWnd ? std::max(1, g_pSplitWnd->CellWidth()) : 1; }

// The emulator asks its whole display erased (the engine's erase request).
void WINAPI EraseRequest(TVREGCONTEXT* context) {
    if (context && context->emulator) context->emulator->EraseInDisplay(2, 0);
}
}  // namespace

// There is one count for all panes. It grows when ScrollLines gets negative line counts and
// returns to 0 when the graphics are dropped.
int GFX_ScrolledLines() { return g_scrolled; }

int CGraphicsPane::ShownHeight() const {
    // The view counts only the rows written so far; the graphics cover the
    // emulator's shown rows, however few of them hold text.
    CEmulator* e = m_pView->Emulator();
    return std::max(m_pView->ShownRows(), e ? e->m_shownRows : 0);
}

// Allocates the engine's context and the sixel buffer, both owned by the pane, but does not start
// the engine; InitEngine does that when a graphics mode is first entered. Rows and columns stay 0
// if there is no page yet.
CGraphicsPane::CGraphicsPane(CPSMgr* view, CViewGeometry* geometry)
    : CScreenPane(view, geometry, SELPANE_SHOWN), m_pContext(new TVREGCONTEXT{}), m_pData(new BYTE[TVREG_SIXEL_BUFFER]{}) {
    TVREGCONTEXT* c = m_pContext;
    c->geometry = geometry;
    c->one = 1;
    c->cellHeight = CellH();
    c->cellWidth = CellW();
    c->emulator = g_pCurrentEmulator;
    c->eraseCallback = reinterpret_cast<void*>(&EraseRequest);
    for (int& m : c->marks) m = static_cast<int>(0x80000000u);
    c->sixelData = m_pData;
    c->sixelCapacity = TVREG_SIXEL_BUFFER;
    if (CEmulator* e = g_pCurrentEmulator; e && e->Page()) {
        c->rows = e->Page()->m_rows;
        c->columns = e->Page()->m_columns;
    }
    c->window = geometry ? geometry->window : nullptr;
    c->pane = this;
    // -1 is also what SetScrollOrigin stores for an empty pane, so the origin counts as unset
    // until a layout gives one.
    c->originX = c->originY = -1;
}

// The order matters: leaving ReGIS and the release calls still use the context, which points at
// the sixel buffer, so both are deleted last.
CGraphicsPane::~CGraphicsPane() {
    LeaveRegis();
    TVREG_Erase(m_pContext);
    TVREG_Release(m_pContext);
    SIXEL_FreeImage(m_pContext);
    delete[] m_pData;
    delete m_pContext;
}

// A positive `shownRows` sets the engine's height and 0 takes the page's own row count. Without a
// page the former size stays.
void CGraphicsPane::TakeEmulator(int shownRows) {
    TVREGCONTEXT* c = m_pContext;
    c->window = m_pGeometry ? m_pGeometry->window : nullptr;
    c->emulator = g_pCurrentEmulator;
    if (CEmulator* e = g_pCurrentEmulator; e && e->Page()) {
        c->rows = shownRows > 0 ? shownRows : e->Page()->m_rows;
        c->columns = e->Page()->m_columns;
    }
}

// Runs once per context, so only the first `subMode` reaches TVREG_Init. The colour table and cell
// size are set beforehand, so that they are in the context when the engine starts.
void CGraphicsPane::InitEngine(int subMode) {
    if (m_pContext->initialised) return;
    m_pContext->colorTable = TNCOLORS_GetVT340Table();
    m_pContext->cellHeight = CellH();
    m_pContext->cellWidth = CellW();
    TVREG_Init(m_pContext, g_pSplitWnd ? g_pSplitWnd->m_hPalette : nullptr, subMode);
}

void CGraphicsPane::Status(const char* text) { PSMGR_Frame().SetTerminalType(text); }
void CGraphicsPane::Menu(int grey) { PSMGR_Frame().EnableMenuItem(GFX_MENU_COMMAND, grey); }

// Prepares the emulator first, then the engine, then shows its cursor. TVREGF_GRAPHICS_ACTIVE is
// set near the end and is what lets LeaveRegis undo all this later.
int CGraphicsPane::EnterRegis(int mode, int subMode) {
    m_mode = mode;
    m_subMode = subMode & 0xFFFF;
    CEmulator* e = g_pCurrentEmulator;
    TakeEmulator(e ? e->m_shownRows : 0);
    m_pView->HideCaret();
    // From here CreateCaret, UpdateCaretPos and DestroyCaret drive the engine's cursor instead of
    // the text caret.
    m_textCaret = 0;
    if (e && e->Page() && (m_subMode == 2 || m_subMode == 3)) {
        // The bottom rows stay text: the host's cursor goes there, without
        // wrapping, until ReGIS is left.
        m_savedRow = e->Page()->m_cursor.row;
        m_savedColumn = e->Page()->m_cursor.column;
        // Kept so that LeaveRegis turns autowrap on again only if it was on before.
        m_savedAutowrap = e->m_pModes && (e->Modes(0) & MODE_DECAWM) ? 1 : 0;
        if (e->m_pModes) e->Modes(0) &= ~MODE_DECAWM;
        // Rows count from 0: a page of 24 rows or more gives row 23, the 24th, and a page of 10
        // gives row 9.
        e->SetCursorPos(std::min(23, e->Page()->m_rows - 1), 0);
        m_pContext->flags |= TVREGF_REGIS_ECHO;
    } else {
        m_pContext->flags &= ~TVREGF_REGIS_ECHO;
    }
    if (EMU_GetIntSetting(56)) {
        // The pane counts as text during the fit. In that mode CanResize does not ask the user and
        // RefreshAfterResize does not redraw from the engine, which may not be started yet.
        const int kept = m_mode;
        m_mode = GFXMODE_TEXT;
        m_pView->FitFontToWindow(0, 0, 1);
        m_mode = kept;
    }
    InitEngine(m_subMode);
    // Needs the memory DCs, so it comes after InitEngine. It puts the page's present text into the
    // pictures before the window is repainted.
    RefreshMemoryDC();
    m_pContext->drawState[2] = 0;
    m_pContext->pageDrawn = 1;
    std::memset(m_pContext->textLine, ' ', sizeof m_pContext->textLine);
    if (m_pGeometry && m_pGeometry->window) {
        ::InvalidateRect(m_pGeometry->window, nullptr, TRUE);
        ::UpdateWindow(m_pGeometry->window);
    }
    std::memset(m_pContext->area, 0, sizeof m_pContext->area);
    m_pContext->drawState[0] = m_pContext->drawState[1] = 0;
    TVREG_SetSmooth(m_pContext, g_nCachedScrollMode == 0 ? 1 : 0);
    // The national set is always passed, but switched on only while the host has DECNRCM set.
    TVREG_SetNrc(m_pContext, e && e->m_pModes && (e->Modes(0) & MODE_DECNRCM) ? 1 : 0,
                 e && e->CharSets() ? e->CharSets()->GetNationalSet() : 0);
    TVREG_OutCursor(m_pContext, kCursorCreate);
    TVREG_OutCursor(m_pContext, kCursorShown);
    m_pContext->flags |= TVREGF_GRAPHICS_ACTIVE;
    Status("ReGIS");
    Menu(1);
    return 1;
}

// Does nothing unless ReGIS is active, so the destructor can call it whatever the mode.
void CGraphicsPane::LeaveRegis() {
    if (!(m_pContext->flags & TVREGF_GRAPHICS_ACTIVE)) return;
    Status("VT340");
    TVREG_OutCursor(m_pContext, kCursorMove);
    TVREG_OutCursor(m_pContext, kCursorLeave);
    CEmulator* e = g_pCurrentEmulator;
    // The same sub-modes for which EnterRegis moved the cursor; only they have a position to
    // restore.
    if (e && e->Page() && (m_subMode == 2 || m_subMode == 3) && m_savedRow >= 0) {
        e->SetCursorPos(m_savedRow, m_savedColumn);
        if (e->m_pModes && m_savedAutowrap) e->Modes(0) |= MODE_DECAWM;
    }
    Menu(0);
    // The pane stays in graphics mode, so the finished picture remains behind the text until
    // ScrollLines finds it gone.
    m_mode = GFXMODE_GRAPHICS;
    m_textCaret = 1;
    m_pContext->flags &= ~TVREGF_GRAPHICS_ACTIVE;
    // The destructor comes through here too, so the caret is created only while the pane's view is
    // still one of the split window's. m_textCaret is already 1, which makes it the text caret.
    if (ViewAlive() && g_pSplitWnd->ActiveView() && g_pSplitWnd->ActiveView()->m_hWnd)
        CreateCaret(g_pSplitWnd->ActiveView()->m_hWnd);
}

// Compares pointers only and never reads through m_pView, so the answer does not depend on the
// view still existing.
bool CGraphicsPane::ViewAlive() const {
    return g_pSplitWnd && m_pView && (m_pView == g_pSplitWnd->UpperView() || m_pView == g_pSplitWnd->LowerView());
}

int CGraphicsPane::PutGraphicsData(const char* data) { return TVREG_HandleNextString(m_pContext, data); }

// Paints the emulator's text into the engine's two page pictures and marks the painted cells. It
// does nothing without a first memory DC and a current page; the second DC is optional.
void CGraphicsPane::RefreshMemoryDC() {
    HDC one = TVREG_GetMemDC(m_pContext, 1);
    HDC two = TVREG_GetMemDC(m_pContext, 2);
    HPALETTE palette = TVREG_GetPalette(m_pContext);
    CEmulator* e = g_pCurrentEmulator;
    if (!one || !e || !e->Page()) return;
    // Each graphics page holds the text of its own emulator page, so the
    // graphics keep it when they scroll or are printed.
    CPageSet* set = e->m_pPageSet;
    // Without a page set both pictures stand for the current page. With a single page in the set,
    // the second picture takes the current page.
    CScreenPage* first = set && set->m_count > 0 ? set->Page(0) : e->Page();
    CScreenPage* second = set && set->m_count > 1 ? set->Page(1) : e->Page();
    const auto paint = [&](HDC dc, CScreenPage* page) {
        const RECT cells{0, 0, page->m_columns, e->m_shownRows};
        HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
        // Calls the base class's painting directly, as this class's own Paint would draw the
        // engine's graphics as well.
        CScreenPane::Paint(dc, nullptr, FALSE, FALSE, FALSE, &cells, FALSE, TRUE, page);
        if (old) SelectPalette(dc, old, FALSE);
    };
    paint(one, first);
    if (two && set && set->m_count > 0) paint(two, second);
    // The pictures now carry these cells: text painted over the graphics
    // leaves them alone until the host writes them again. Blinking cells
    // stay the text's to blink; cells never written hold nothing to keep.
    MarkGraphicsCells(first, true);
    if (second != first) MarkGraphicsCells(second, true);
}

// Clearing touches every cell. Marking skips blinking cells and those whose attribute and host
// code are both 0, which count as never written.
void CGraphicsPane::MarkGraphicsCells(CScreenPage* page, bool mark) {
    if (!page || !page->m_pRing) return;
    for (int r = 0; r < page->m_rows; ++r) {
        CScreenRow* row = page->m_pRing->RowAt(r);
        if (!row || !row->m_pCells) continue;
        // Runs over the row's capacity, not the page's columns, so cells beyond the current width
        // are treated too.
        for (int c = 0; c < row->Capacity(); ++c) {
            CScreenCell& cell = row->m_pCells[c];
            if (!mark)
                cell.attr &= static_cast<WORD>(~ATTR_GRAPHICS_DRAWN);
            else if (!(cell.attr & ATTR_BLINK) && (cell.attr != 0 || cell.host != 0))
                cell.attr |= ATTR_GRAPHICS_DRAWN;
        }
    }
}

// With `flag` 0 it only switches the mode and sets context flags. Otherwise it starts the engine
// if needed, fills the pictures with text and shows the graphics state in the frame.
void CGraphicsPane::EnterTekGraph(int flag) {
    // 0 gives the engine the page's full row count, where ReGIS uses the emulator's shown rows.
    TakeEmulator(0);
    m_mode = GFXMODE_GRAPHICS;
    if (!flag) {
        m_pContext->flags |= 0x28000;
        return;
    }
    Status("401X/Graph");
    m_pContext->flags &= ~(TVREGF_TEK_BYPASS | TVREGF_TEK_MODES);
    InitEngine(0);
    RefreshMemoryDC();
    m_pContext->pageDrawn = 1;
    TVREG_OutCursor(m_pContext, kCursorCreate);
    Menu(1);
}

// With `flag` 0 the pane goes back to plain text and the context stays as it is. Otherwise the
// mode is kept and only flags, status, cursor and menu change.
void CGraphicsPane::EnterTekAlpha(int flag) {
    if (!flag) {
        m_mode = GFXMODE_TEXT;
        return;
    }
    // Clearing TVREGF_GRAPHICS_ACTIVE here also makes a later LeaveRegis return at once.
    m_pContext->flags &= ~(TVREGF_GRAPHICS_ACTIVE | TVREGF_REGIS_ECHO | TVREGF_TEK_MODES);
    m_pContext->flags |= TVREGF_TEK_ALPHA;
    Status("401X");
    TVREG_OutCursor(m_pContext, kCursorMove);
    TVREG_OutCursor(m_pContext, kCursorLeave);
    Menu(0);
}

// Moves the pane to another view and geometry, and copies window, emulator and cell size into the
// context so that the engine does not go on with the old ones. It is told of the change only
// outside text mode.
void CGraphicsPane::BindView(CPSMgr* view, CViewGeometry* geometry) {
    m_pView = view;
    m_pGeometry = geometry;
    m_pContext->geometry = geometry;
    m_pContext->cellHeight = CellH();
    m_pContext->cellWidth = CellW();
    m_pContext->emulator = g_pCurrentEmulator;
    m_pContext->window = geometry ? geometry->window : nullptr;
    m_pContext->originX = 0;
    if (m_mode != GFXMODE_TEXT) TVREG_WindowChanged(m_pContext);
}

void CGraphicsPane::RefreshAfterResize() {
    // The repaint and caret calls below can lead back here; the nested call must return before it
    // starts the same redraw again.
    if (g_refreshing) return;
    g_refreshing = true;
    m_resized = false;
    if (m_mode != GFXMODE_TEXT && m_pContext->initialised) {
        // The graphics are drawn again from the engine's store, without the
        // text the pictures held: the cells show their text again.
        if (CEmulator* e = g_pCurrentEmulator) {
            CPageSet* set = e->m_pPageSet;
            // At most two pages, as RefreshMemoryDC marks no more from the set. The current page
            // is cleared separately, since it may be another one or there may be no set.
            const int pages = set ? std::min(set->m_count, 2) : 0;
            for (int i = 0; i < pages; ++i) MarkGraphicsCells(set->Page(i), false);
            MarkGraphicsCells(e->Page(), false);
        }
        // The new cell size must be in the context before the engine redraws from its store.
        m_pContext->cellHeight = CellH();
        m_pContext->cellWidth = CellW();
        TVREG_RefreshFromBuf(m_pContext);
        if (m_pGeometry && m_pGeometry->window) {
            ::InvalidateRect(m_pGeometry->window, nullptr, TRUE);
            ::UpdateWindow(m_pGeometry->window);
        }
    }
    if (g_pSplitWnd && g_pSplitWnd->ActiveView() && g_pSplitWnd->ActiveView()->m_hWnd)
        CreateCaret(g_pSplitWnd->ActiveView()->m_hWnd);
    g_refreshing = false;
}

// Draws in layers: the engine's picture, the text, the sixel images and last the selection. A call
// that paints only blinking text skips the picture and the background erase.
void CGraphicsPane::Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
                          BOOL selection, BOOL exact, CScreenPage* page) {
    if (m_mode == GFXMODE_NEW) return;
    if (!pixels && !cells) return;
    // An exact paint is given in cells and cannot be done from pixels alone.
    if (exact && !cells) return;
    if (m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top) return;
    RECT pr{};
    if (pixels)
        pr = *pixels;
    else if (!CellRectToPixels(&pr, cells))
        return;
    if (pr.bottom <= m_paneRect.top) return;
    if (!blinkOnly) {
        // Calls the base class's erase, because this class's own EraseRect could clear the
        // engine's graphics.
        if (erase) CScreenPane::EraseRect(dc, FALSE, &pr);
        if (m_mode == GFXMODE_GRAPHICS && m_pContext->initialised) {
            // Only left and top are limited to the pane; right and bottom go to the engine as they
            // were asked for.
            const int left = std::max<int>(pr.left, m_paneRect.left);
            const int top = std::max<int>(pr.top, m_paneRect.top);
            TVREG_Refresh(m_pContext, dc, left, top, pr.right, pr.bottom);
        }
    }
    // Text goes over the graphics: only the written runs, without erasing.
    // The erases of painting never clear the graphics.
    m_inPaint = true;
    // `erase` is passed on only in text mode; in the others a text erase would wipe out the
    // picture just drawn beneath.
    CScreenPane::Paint(dc, pixels, stream, m_mode == GFXMODE_TEXT ? erase : FALSE, blinkOnly, cells, selection, exact,
                       page);
    m_inPaint = false;
    // Painted after the text, so an image covers the cells it lies on.
    if (m_pContext->sixelImage) SIXEL_PaintImages(m_pContext, dc, &pr, CellW(), CellH());
    // Over graphics the text is painted without erasing, which leaves the
    // selection to be shown here, across the page's width.
    CEmulator* e = m_pView->Emulator();
    CScreenPage* shown = page ? page : (e ? e->Page() : nullptr);
    RECT cr{};
    if (selection && m_mode == GFXMODE_GRAPHICS && shown && PixelRectToCells(&cr, &pr)) {
        // Rows above 0 are left out; each remaining row is inverted from the pane's left edge at
        // its own pixel height.
        for (int row = std::max<int>(cr.top, 0); row < cr.bottom; ++row) {
            POINT origin{};
            CursorToPixel(&origin, POINT{m_origin.x, row});
            InvertSelection(dc, row, shown->m_columns, 0, m_paneRect.left, origin.y);
        }
    }
}

// Clears the graphics too when the erase covers nearly the whole display. With 24 shown rows of 16
// pixels that is a height of 23 * 16 = 368 or more; in a history view any height does. m_inPaint
// keeps erases made during painting from counting.
void CGraphicsPane::EraseRect(HDC dc, BOOL stream, const RECT* rect) {
    if (m_pContext->initialised && rect && !m_inPaint) {
        const int shown = ShownHeight();
        const bool tall = m_pView->Role() == PSROLE_HISTORY || rect->bottom - rect->top >= (shown - 1) * CellH();
        if (tall) TVREG_Erase(m_pContext);
    }
    CScreenPane::EraseRect(dc, stream, rect);
}

// Negative `lines` raise the count. With 24 shown rows, 24 calls with -1 bring it to 24, where the
// graphics are erased and the pane turns to text. Until then the engine scrolls along. Modes other
// than text and graphics do not scroll at all.
void CGraphicsPane::ScrollLines(HDC dc, int lines) {
    if (lines == 0 || (m_mode != GFXMODE_TEXT && m_mode != GFXMODE_GRAPHICS)) return;
    if (m_mode == GFXMODE_GRAPHICS) {
        g_scrolled -= lines;
        const int shown = ShownHeight();
        // A history view counts the other way: scrolling by 2 gives -2 and keeps the graphics, and
        // -2 back to 0 drops them.
        const bool gone = m_pView->Role() == PSROLE_HISTORY ? g_scrolled >= 0 : g_scrolled >= shown;
        if (gone) {
            m_mode = GFXMODE_TEXT;
            g_scrolled = 0;
            TVREG_Erase(m_pContext);
        } else {
            TVREG_LineFeed(m_pContext, -lines, nullptr);
        }
    }
    // Sixel images move in both modes, as they can be shown without the engine's graphics.
    SIXEL_ScrollImages(m_pContext, -lines);
    CScreenPane::ScrollLines(dc, lines);
}

BOOL CGraphicsPane::ScrollRect(HDC dc, int dx, int dy, const RECT* rect, BOOL repaint) {
    // Turns pixels into whole lines with the sign reversed: dy of -32 at a cell height of 16 is 2
    // lines. Less than one cell gives 0.
    if (m_mode != GFXMODE_TEXT && rect) TVREG_LineFeed(m_pContext, -(dy / CellH()), rect);
    return CScreenPane::ScrollRect(dc, dx, dy, rect, repaint);
}

// The base class goes first, since m_paneRect and m_origin are read afterwards. The origin is
// stored in any case, the scroll range and position only once the engine is initialised.
void CGraphicsPane::SetScrollOrigin(int column, int row) {
    CScreenPane::SetScrollOrigin(column, row);
    const bool empty = m_paneRect.right <= m_paneRect.left || m_paneRect.bottom <= m_paneRect.top;
    m_pContext->originX = empty ? -1 : m_paneRect.left;
    m_pContext->originY = empty ? -1 : m_paneRect.top;
    if (!m_pContext->initialised || !m_pGeometry) return;
    if (m_pView->Role() == PSROLE_SINGLE) {
        const int visible = m_pGeometry->visibleRows;
        // A single view scrolls over history and shown rows together: 100 history lines and 24
        // rows with 20 visible give a range of 104.
        const int vertical = std::max(0, m_pView->HistoryLinesSeen() + m_pView->ShownRows() - visible);
        TVREG_SetScrollRange(m_pContext, m_pGeometry->horzMaximum, vertical);
        TVREG_SetScrollPos(m_pContext, column, m_origin.y);
    } else {
        TVREG_SetScrollRange(m_pContext, m_pGeometry->horzMaximum, m_pGeometry->vertMaximum);
        TVREG_SetScrollPos(m_pContext, column, row);
    }
}

// Shows either the text caret or the engine's cursor, by m_textCaret. The engine's cursor is taken
// away first, so the two are not shown together.
void CGraphicsPane::CreateCaret(HWND window) {
    m_pContext->window = window;
    if (m_textCaret) {
        TVREG_OutCursor(m_pContext, kCursorLeave);
        CScreenPane::CreateCaret(window);
        CScreenPane::UpdateCaretPos();
        return;
    }
    TVREG_OutCursor(m_pContext, kCursorCreate);
    TVREG_OutCursor(m_pContext, kCursorShown);
}

int CGraphicsPane::UpdateCaretPos() {
    if (m_textCaret) return CScreenPane::UpdateCaretPos();
    TVREG_OutCursor(m_pContext, kCursorMove);
    TVREG_OutCursor(m_pContext, kCursorShown);
    return 0;
}

// Follows the same choice as CreateCaret, so the cursor taken away is the kind that was shown.
void CGraphicsPane::DestroyCaret() {
    if (m_textCaret) {
        CScreenPane::DestroyCaret();
        return;
    }
    TVREG_OutCursor(m_pContext, kCursorLeave);
}

// m_resizeDecision is 0 until the user has answered, then 1 for Yes or -1 for No. It is tested
// before the mode, so an earlier No refuses in text mode as well.
int CGraphicsPane::CanResize() {
    if (m_resizeDecision) return m_resizeDecision > 0 ? 1 : 0;
    if (m_mode == GFXMODE_TEXT) return 1;
    char text[256] = "1. Resizing Graphics (Yes) may corrupt your graphics\n2. Not resizing (No) will disable "
                     "resizing for this session";
    char caption[64] = "Resizing Graphics";
    HINSTANCE module = ::GetModuleHandleA(nullptr);
    char loaded[256];
    if (::LoadStringA(module, 7897, loaded, sizeof loaded) > 0) std::strcpy(text, loaded);
    // Loading is limited to the caption's 64 bytes, though the buffer holds 256, so the copy fits.
    if (::LoadStringA(module, 7898, loaded, sizeof caption) > 0) std::strcpy(caption, loaded);
    const int answer = ::MessageBoxA(PSMGR_Frame().MainWindow(), text, caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel matches neither answer and leaves the decision at 0, so the next resize over graphics
    // asks again.
    if (answer == IDYES) m_resizeDecision = 1;
    if (answer == IDNO) m_resizeDecision = -1;
    // Even after Yes this resize is refused: the user resizes again.
    return 0;
}
