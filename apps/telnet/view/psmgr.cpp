/*
 * Keeps one terminal view in step with the emulator: display operations, keys, scroll bar and
 * mouse messages become scrolls and paints of a screen pane and a history pane, chosen by the
 * view's role. During a burst of host output, DoDisplayOp mostly notes work as a count of pending
 * lines and one range of rows behind. The flush that ends the burst, the next frame or another
 * message then applies the scroll first and paints those rows after it. Scroll positions live in
 * the scroll bars, and whoever changes one must also pass it to the panes as their scroll origin.
 * The window in g_pSplitWnd holds what its views share, such as the history, selection, graphics
 * pane and cell size.
 */
#include "psmgr.h"

#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "graphicspane.h"
#include "keypath.h"
#include "panes.h"
#include "selection.h"
#include "splitwnd.h"
#include "termframe.h"
#include "tnfont.h"

#include <framework/splitter.h>
#include <platform/internal/surface.h>

#include <tvgraphics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

IMPLEMENT_DYNCREATE(CPSMgr, CView)

BEGIN_MESSAGE_MAP(CPSMgr, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_RBUTTONDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

// Falls back to 1 so that divisions by the cell size stay defined while there is no terminal
// window.
int CW() { return g_pSplitWnd ? g_pSplitWnd->m_cellWidth : 1; }
int CH() { return g_pSplitWnd ? g_pSplitWnd->m_cellHeight : 1; }
// The soft-key group the user chose last (0 none).
constexpr int kSoftKeyGroupSetting = 70;

int HistoryCount() { return g_pSplitWnd && g_pSplitWnd->m_pHistory ? g_pSplitWnd->m_pHistory->m_count : 0; }
void ClearSelection() {
    if (g_pSplitWnd && g_pSplitWnd->m_pSelection) g_pSplitWnd->m_pSelection->Clear(0, 0, TRUE);
}

// Set when the shown window moved over a taller page (operation 13): the
// rows about its lower edge are painted again at the end of the burst, once
// the rows below it have their text.
bool g_boundaryRowsMark = false;

// While sixel images are shown, NoteForTheBurstEnd refuses to put scrolls off, because the image
// strips move only with a real scroll.
bool SixelImagesShown() {
    const TVREGCONTEXT* c = g_pSplitWnd ? g_pSplitWnd->GetGraphicsContext() : nullptr;
    return c && c->sixelImage;
}

}  // namespace

namespace {

// Every view of the process, for the pixels' readers.
std::vector<CPSMgr*>& LiveViews() {
    // The list is allocated once and not freed, so a view destroyed during process exit can still
    // take itself out of it.
    static auto* views = new std::vector<CPSMgr*>;
    return *views;
}

// Whoever reads a window's pixels (the presenter, a capture) sees the rows
// a burst still owes drawn first.
void CatchUpLiveViews(HWND) {
    // The loop runs over a copy of the list, so a change to the list while a view paints cannot
    // invalidate the iteration.
    for (CPSMgr* view : std::vector<CPSMgr*>(LiveViews())) view->CatchUpNow();
}

}  // namespace

// The view owns its geometry and shares it by pointer with its panes. The read hook is one
// process-wide function that walks the list of views, so setting it again for each new view
// changes nothing.
CPSMgr::CPSMgr() : m_pGeometry(new CViewGeometry) {
    m_blinkingCursor = EMU_GetIntSetting(EMUSET_BLINKING_CURSOR);
    LiveViews().push_back(this);
    platform::SetSurfaceReadHook(&CatchUpLiveViews);
}

// The view leaves the list first, so a pixel read during the teardown does not call CatchUpNow on
// it.
CPSMgr::~CPSMgr() {
    std::erase(LiveViews(), this);
    // The window forgets a view that is gone.
    if (CSplitWnd* w = g_pSplitWnd) {
        if (w->m_pUpperView == this) w->m_pUpperView = nullptr;
        if (w->m_pLowerView == this) w->m_pLowerView = nullptr;
        // The upper and lower pointers are cleared before this line, so ScreenView() cannot find
        // the dying view through them when it names the replacement.
        if (w->m_pActiveView == this) w->m_pActiveView = w->ScreenView();
    }
    // The panes hold a pointer to the geometry, so it is deleted after them. A shared graphics
    // pane survives this, since DropScreenPane only lets go of it.
    delete m_pHistoryPane;
    DropScreenPane();
    delete m_pGeometry;
}

// WM_PAINT is left out of the catching up at the top because PaintView does its own, with the
// device context it paints with.
LRESULT CPSMgr::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Input, scrolling and timers act on what is shown: a burst left to the
    // next frame is drawn first.
    if (message != WM_PAINT && Behind()) CatchUpNow();
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
    // System commands take the key path too, so the keyboard translation sees them before the
    // framework does.
    case WM_SYSCOMMAND: return OnKeyMessage(message, wParam, lParam);
    case WM_MOUSEWHEEL: {
        // The wheel scrolls the history as the scroll bar's arrows do, three
        // lines a notch.
        constexpr int kNotch = 120;  // the wheel's delta for one notch
        // The high word is a signed delta: 240 gives 2 notches and six line-up steps, -120 gives
        // -1 and three line-down steps.
        const int notches = static_cast<SHORT>(HIWORD(wParam)) / kNotch;
        for (int i = 0; i < 3 * std::abs(notches); ++i) OnVScroll(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
        return 0;
    }
    default: return CView::WindowProc(message, wParam, lParam);
    }
}

// Returns 1 when the key was consumed. A key that the translation does not take goes on to the
// framework at the end, and so does one refused by a locked keyboard, after the bell. Status line
// views swallow their keys here.
LRESULT CPSMgr::OnKeyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_role == PSROLE_BOTTOM_STATUS || m_role == PSROLE_TOP_STATUS) return 1;
    if (CEmulator* e = g_pCurrentEmulator) {
        // A host-locked keyboard (KAM) refuses keys unless the local mode
        // word overrides the lock.
        const bool locked = e->m_pModes && (e->Modes(0) & MODE_KAM) && !(e->Modes(1) & 0x10) && !(e->Modes(1) & 0x80);
        if (locked) {
            DISPLAYOP bell;
            bell.code = DOP_BELL;
            if (g_pSplitWnd) g_pSplitWnd->Dispatch(&bell);
        } else {
            // The position handed to the translation stays (0, 0) when there is no screen pane or
            // no page to ask.
            POINT caret{};
            if (m_pScreenPane && e->Page())
                m_pScreenPane->CursorToPixel(&caret, POINT{e->Page()->m_cursor.column, e->Page()->m_cursor.row});
            if (KEYBOARD_TranslateKey(m_hWnd, caret.x, caret.y, message, wParam, lParam, TRUE)) {
                // A consumed key ends the selection. A key that the translation leaves alone keeps
                // it.
                if (g_pSplitWnd) g_pSplitWnd->m_pSelection->Clear(0, 0, TRUE);
                return 1;
            }
        }
    } else if (KEYBOARD_TranslateKey(m_hWnd, 0, 0, message, wParam, lParam, FALSE)) {
        return 1;
    }
    // Without a host the keyboard translation keeps no lock state: the
    // status bar follows the keys' own toggles.
    if (!PSMGR_IsConnected()) {
        // The low bit of GetKeyState is the toggle state of the key, not whether it is held down.
        TVSTATUS_SetCapsLock(::GetKeyState(VK_CAPITAL) & 1);
        TVSTATUS_SetNumLock(::GetKeyState(VK_NUMLOCK) & 1);
    }
    return CView::WindowProc(message, wParam, lParam);
}

bool PSMGR_IsConnected() { return TN_SessionFlags(TN_GetMainWindow(), 2, TNSTATE_CONNECTED) != FALSE; }

int CPSMgr::OnCreate(LPCREATESTRUCT cs) {
    if (CView::OnCreate(cs) == -1) return -1;
    // The panes reach the window through the geometry, so the handle is stored as soon as it
    // exists.
    m_pGeometry->window = m_hWnd;
    // Kept for FitFontToWindow, which leaves this width free while no vertical bar is shown.
    m_scrollBarWidth = GetSystemMetrics(SM_CXHSCROLL);
    ShowScrollBar(SB_HORZ, FALSE);
    return 0;
}

void CPSMgr::SetViewRole(int role) {
    if (role == m_role) return;
    m_role = role;
    // A view that shows the screen after a split or a join takes the
    // window's graphics over, so the pane never draws for a view that is gone.
    if (role != PSROLE_HISTORY && role != PSROLE_BOTTOM_STATUS && role != PSROLE_TOP_STATUS) TakeGraphicsPane();
}

// Unlike UseGraphicsPane this never makes a graphics pane: without one the view keeps the pane it
// has. A plain pane is freed before the shared one replaces it, and the shared pane is bound again
// even if it was already in place, so it draws with this view's window and geometry.
void CPSMgr::TakeGraphicsPane() {
    CGraphicsPane* g = g_pSplitWnd ? g_pSplitWnd->m_pGraphicsPane : nullptr;
    if (!g) return;
    if (m_pScreenPane != g) {
        DropScreenPane();
        m_pScreenPane = g;
    }
    g->BindView(this, m_pGeometry);
}

// Can be called again, since the earlier panes are let go first. A history and a screen pane are
// made in any role. A status line view gets a plain screen pane of its own even when the window
// has a graphics pane, which stays with the view that shows the terminal.
void CPSMgr::CreatePanes() {
    delete m_pHistoryPane;
    DropScreenPane();
    m_pHistoryPane = new CHistoryPane(this, m_pGeometry, SELPANE_SHOWN);
    CGraphicsPane* graphics = g_pSplitWnd ? g_pSplitWnd->m_pGraphicsPane : nullptr;
    const bool statusLine = m_role == PSROLE_BOTTOM_STATUS || m_role == PSROLE_TOP_STATUS;
    if (graphics && !statusLine)
        m_pScreenPane = graphics;
    else
        m_pScreenPane = new CScreenPane(this, m_pGeometry, SELPANE_SHOWN);
    CScreenPage* page = g_pCurrentEmulator ? g_pCurrentEmulator->Page() : nullptr;
    switch (m_role) {
    case PSROLE_HISTORY:
        m_shownRows = 0;
        m_pGeometry->pageColumns = 0;
        m_historySeen = HistoryCount();
        break;
    case PSROLE_SCREEN:
    case PSROLE_SINGLE:
        if (page) {
            m_pGeometry->pageColumns = page->m_columns;
            m_shownRows = page->m_highestRow + 1;
        }
        // A single view shows the history above the screen and so starts with the lines there are.
        // A screen half starts at 0 because the upper view shows them.
        m_historySeen = m_role == PSROLE_SINGLE ? HistoryCount() : 0;
        TakeGraphicsPane();
        break;
    default:
        if (page) {
            m_pGeometry->pageColumns = page->m_columns;
            m_shownRows = page->m_rows;
        }
        m_historySeen = 0;
        m_pScreenPane->SetBand(SELPANE_NONE);
        break;
    }
    // Runs last and has the final word: if the emulator it settles on has a page, it sets the page
    // columns and m_shownRows again, over the values chosen above.
    AttachEmulator(g_pCurrentEmulator);
}

// The view borrows the emulator and does not own it. With a null emulator, or one without a page,
// the columns and rows of the previous one stay in place.
void CPSMgr::AttachEmulator(CEmulator* emulator) {
    // The current emulator may be a status line the host is writing into:
    // the screen and history views show its terminal, never the line, which
    // its terminal deletes while they would still draw from it.
    if (emulator && (m_role == PSROLE_HISTORY || m_role == PSROLE_SCREEN || m_role == PSROLE_SINGLE))
        emulator = emulator->Terminal();
    m_pEmulator = emulator;
    if (emulator && emulator->Page()) {
        m_pGeometry->pageColumns = emulator->Page()->m_columns;
        m_shownRows = emulator->Page()->m_highestRow + 1;
    }
}

void CPSMgr::DropScreenPane() {
    // The graphics pane is the window's, shared by its views.
    if (!dynamic_cast<CGraphicsPane*>(m_pScreenPane)) delete m_pScreenPane;
    // Afterwards the view has no screen pane, and callers that go on living must put another in
    // its place. A call with no pane is harmless, because deleting null does nothing.
    m_pScreenPane = nullptr;
}

// Makes the window's graphics pane on first use and otherwise rebinds it to this view. The window
// keeps it, so it outlives the view that asked. Returns null when there is no window, which the
// callers test before they use it.
CGraphicsPane* CPSMgr::UseGraphicsPane() {
    CSplitWnd* w = g_pSplitWnd;
    if (!w) return nullptr;
    if (m_pScreenPane != w->m_pGraphicsPane) DropScreenPane();
    if (!w->m_pGraphicsPane)
        w->m_pGraphicsPane = new CGraphicsPane(this, m_pGeometry);
    else
        w->m_pGraphicsPane->BindView(this, m_pGeometry);
    m_pScreenPane = w->m_pGraphicsPane;
    return w->m_pGraphicsPane;
}

// Null while a plain pane is in place. Graphics operations that need a session already begun use
// this and are dropped without one, while those that begin a session call UseGraphicsPane.
CGraphicsPane* CPSMgr::GraphicsPane() const { return dynamic_cast<CGraphicsPane*>(m_pScreenPane); }

// A pane just bound or made does not yet have this view's scroll position, so it is read back from
// the bars. The history pane is included only when the caller asks for it.
void CPSMgr::TakeScrollOrigin(bool history) {
    const int h = GetScrollPos(SB_HORZ), v = GetScrollPos(SB_VERT);
    if (m_pScreenPane) m_pScreenPane->SetScrollOrigin(h, v);
    if (history && m_pHistoryPane) m_pHistoryPane->SetScrollOrigin(h, v);
}

void CPSMgr::RestoreScreenPane() {
    DropScreenPane();
    // The new pane starts with an empty rectangle and origin (0, 0) until the layout and the
    // scroll ranges give it their values.
    m_pScreenPane = new CScreenPane(this, m_pGeometry, m_role >= PSROLE_BOTTOM_STATUS ? SELPANE_NONE : SELPANE_SHOWN);
}

CPSMgr* CPSMgr::UpperView() const { return g_pSplitWnd ? g_pSplitWnd->m_pUpperView : nullptr; }

CScrollBar* CPSMgr::Bar(int which) const { return GetScrollBarCtrl(which); }

HDC CPSMgr::ViewDC() { return ::GetDC(m_hWnd); }
void CPSMgr::ReleaseViewDC(HDC dc) { ::ReleaseDC(m_hWnd, dc); }

// ---- Display operations ----------------------------------------------------------------

void CPSMgr::FlushPending(HDC dc) {
    // Applies the pending scroll only; the rows behind are left to PaintRowsBehind.
    if (m_scrollAccumulator == 0) return;
    const int lines = m_scrollAccumulator;
    // Zeroed before the panes scroll, so anything that runs out of the scroll and flushes again
    // finds nothing pending and does not move the lines twice.
    m_scrollAccumulator = 0;
    // A positive count means text that moved up, and the panes take the opposite sign: three
    // pending lines become ScrollLines(dc, -3).
    if (m_pScreenPane) m_pScreenPane->ScrollLines(dc, -lines);
    // In a split window the history belongs to the upper view, which has to take the same lines.
    // Any other role scrolls its own history pane.
    if (m_role == PSROLE_SCREEN) {
        if (CPSMgr* upper = UpperView(); upper && upper != this) upper->ScrollHistoryPane(lines);
    } else if (m_pHistoryPane) {
        m_pHistoryPane->ScrollLines(dc, -lines);
    }
}

// Paints rows first up to but not including end, counted from the top of the view's client area.
// With a cell height of 16, rows 22 to 26 become pixels 352 to 416. A negative first row is cut to
// 0 and an empty band paints nothing.
void CPSMgr::RepaintRows(HDC dc, int first, int end) {
    if (!m_pScreenPane || !dc) return;
    RECT band{0, std::max(first, 0) * CH(), m_pGeometry->pixelWidth, end * CH()};
    if (band.bottom <= band.top || band.right <= band.left) return;
    m_pScreenPane->Paint(dc, &band, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
}

// Has the effect of FlushPending except that the history pane moves before the screen pane. It
// does not test for zero, so its callers reach it with lines to scroll.
void CPSMgr::ScrollAccumulated(HDC dc) {
    const int lines = m_scrollAccumulator;
    m_scrollAccumulator = 0;
    if (m_pHistoryPane && m_role != PSROLE_SCREEN) m_pHistoryPane->ScrollLines(dc, -lines);
    if (m_pScreenPane) m_pScreenPane->ScrollLines(dc, -lines);
    if (m_role == PSROLE_SCREEN)
        if (CPSMgr* upper = UpperView(); upper && upper != this) upper->ScrollHistoryPane(lines);
}

bool CPSMgr::DefersPainting(int code) const {
    // Status lines are drawn as they come. Over graphics only text paints
    // wait, and only while no lines are pending: erases and scrolls there
    // also act on the graphics.
    if (!m_pScreenPane || m_role == PSROLE_BOTTOM_STATUS || m_role == PSROLE_TOP_STATUS) return false;
    const CSplitWnd* w = g_pSplitWnd;
    if (!(w && w->m_pGraphicsPane)) return true;
    // A text paint that arrives while lines are pending is not put off here. DoDisplayOp then
    // flushes the scroll and paints it at once.
    return code == DOP_PAINT_RECT && m_scrollAccumulator == 0;
}

// Keeps one half-open range that covers everything noted: rows 2 to 4 and then 10 to 12 give 2 to
// 12. The rows between are painted as well, which costs time but shows nothing wrong, since they
// come from the screen model. A top not above its bottom means that no rows are behind.
void CPSMgr::NoteRowsBehind(int top, int bottom) {
    if (top >= bottom) return;
    if (m_behindTop >= m_behindBottom) {
        m_behindTop = top;
        m_behindBottom = bottom;
        return;
    }
    m_behindTop = std::min(m_behindTop, top);
    m_behindBottom = std::max(m_behindBottom, bottom);
}

// Rows behind are stored as they will lie after the pending scroll, so each added line moves them.
// A range 5 to 8 becomes 2 to 5 after three lines and 0 to 2 after six. After eight nothing is
// left of it and the range is reset to empty. Adding to the counter directly would paint the wrong
// rows later.
void CPSMgr::AccumulateScroll(int lines) {
    m_scrollAccumulator += lines;
    if (m_behindTop < m_behindBottom) {
        // The rows behind moved up with the lines.
        m_behindTop = std::max(m_behindTop - lines, 0);
        m_behindBottom -= lines;
        if (m_behindBottom <= m_behindTop) m_behindTop = m_behindBottom = 0;
    }
}

// Must run after the pending scroll, because the range already counts those lines. The range is
// cleared before painting, so a nested call does not paint it again.
void CPSMgr::PaintRowsBehind(HDC dc) {
    const int top = m_behindTop, bottom = m_behindBottom;
    m_behindTop = m_behindBottom = 0;
    if (top >= bottom || !m_pScreenPane) return;
    const RECT& visible = m_pScreenPane->VisibleCells();
    // Only the visible part is painted: rows 0 to 24 with 10 to 30 visible give 10 to 24. The rest
    // can be dropped, as rows are painted from the model when they scroll into sight.
    RECT cells{visible.left, std::max<LONG>(top, visible.top), visible.right, std::min<LONG>(bottom, visible.bottom)};
    if (cells.top >= cells.bottom || cells.left >= cells.right) return;
    m_pScreenPane->Paint(dc, nullptr, FALSE, TRUE, FALSE, &cells, TRUE, FALSE, nullptr);
}

// The scroll has to come first, because it moves pixels and would carry freshly painted rows to
// the wrong place. The tick is what LeaveToTheFrame measures its frame from.
void CPSMgr::CatchUp(HDC dc) {
    FlushPending(dc);
    PaintRowsBehind(dc);
    m_caughtUpTick = ::GetTickCount();
}

// Gives the move that brings the cursor's row into view, or 0 if none is needed. It asks for a
// requested move, a cursor on the highest row written and that row at or below the last visible
// one. The request flag is only read here; the flush clears it.
int CPSMgr::ScrollToCursorLines() {
    if (!m_scrollToCursor) return 0;
    CScreenPage* page = m_pEmulator ? m_pEmulator->Page() : nullptr;
    if (!(page && page->m_cursor.row == page->m_highestRow && m_pScreenPane &&
          page->m_highestRow >= m_pScreenPane->VisibleCells().bottom - 1))
        return 0;
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    // Negative while the view is short of the end, as SetVertScroll expects for a move towards it.
    // Position 5 in a range ending at 9 gives -4, and SetVertScroll computes 5 + 4 = 9.
    return GetScrollPos(SB_VERT) - hi;
}

bool CPSMgr::LeaveToTheFrame() {
    // On a desktop, bursts that end within a frame of the last drawing are
    // drawn by the presenter's next frame, which reads the pixels (and so
    // catches up) at most once a frame: a stream of small reads costs one
    // scroll and paint a frame, not one a read. What moves the view itself
    // at this burst's end needs the pixels now.
    constexpr DWORD kFrameMs = 16;
    // The tick difference is unsigned, so it stays right when GetTickCount wraps to 0. With 10 ms
    // since the last drawing the burst waits, with 16 it is drawn. A history of exactly one line
    // is refused because the flush then paints the whole screen pane.
    return Behind() && platform::SurfacesShown() && ScrollToCursorLines() == 0 && !g_boundaryRowsMark &&
           m_historySeen != 1 && ::GetTickCount() - m_caughtUpTick < kFrameMs;
}

// Can be reached from the pixel read hook at a time when the view has no window, hence the tests.
// The caret is taken off first, or the scroll would drag its image along with the text.
void CPSMgr::CatchUpNow() {
    if (!Behind() || !m_hWnd || !::IsWindow(m_hWnd)) return;
    HideCaret();
    HDC dc = ViewDC();
    CatchUp(dc);
    ReleaseViewDC(dc);
    RestoreCaret(0);
}

namespace {
// Operations that leave the pixels to the end of the burst, or never touch
// them, while the view is behind the screen model.
bool WaitsForTheBurstEnd(int code) {
    // Asked only for operations that NoteForTheBurstEnd did not settle. A code that is not listed
    // makes the view catch up before it runs, so a new drawing operation is right without an
    // entry. Listing one that draws over old pixels would let the pending scroll move its result.
    switch (code) {
    case DOP_PAINT_RECT:
    case DOP_ERASE_RECT:
    case DOP_SCROLL_LINES:
    case DOP_SCROLL_REGION:
    case DOP_FLUSH:
    case DOP_NOP:
    case DOP_INSERT_CHARS:
    case DOP_DELETE_CHARS:
    case DOP_SET_BLANK_CELL:
    case DOP_BELL:
    case DOP_SETTING7_OFF:
    case DOP_SETTING7_ON:
    case DOP_SETTING10_OFF:
    case DOP_SETTING10_ON:
    case DOP_SCROLL_TO_CURSOR:
    case DOP_PAGE_CHANGED:
    case DOP_TO_HISTORY: return true;
    default: return false;
    }
}
}  // namespace

// Must run while the rows are still in the page, since it reads them from the page's ring. Nothing
// is stored without a history, with a capacity of 0 or without a page, and the scroll ranges then
// stay as they are.
void CPSMgr::TakeIntoHistory(const DISPLAYOP* op) {
    CSplitWnd* w = g_pSplitWnd;
    CHistoryBuffer* h = w ? w->m_pHistory : nullptr;
    CScreenPage* page = m_pEmulator ? m_pEmulator->Page() : nullptr;
    if (!h || h->m_capacity == 0 || !page) return;
    for (int i = 0; i < op->count; ++i) {
        // Keeps the index inside the page: with 24 rows, an index of 25 reads row 23.
        const int row = std::min(op->firstRow + i, page->m_rows - 1);
        h->AddRow(page->m_pRing->RowAt(row));
    }
    if (op->historyFlag || m_role != PSROLE_SINGLE) {
        // A single view is its own upper view: it shows the history above
        // the screen, so its range and panes take the rows in (a cleared
        // screen's whole page) or the view is left scrolled back by them.
        CPSMgr* upper = UpperView();
        if (upper && upper != this)
            upper->ScrollHistoryPane(op->count);
        else if (m_role == PSROLE_SINGLE)
            ScrollHistoryPane(op->count);
    } else {
        // A line that leaves the top of a single view one at a time needs no drawing here. The
        // range and position move along, and the pixels follow with the scroll counted for the
        // burst.
        ScrollToScreenEnd();
    }
}

// True means that the operation is settled and DoDisplayOp returns at once. False sends it through
// the drawing switch, so a case that returns false must not have changed anything yet.
bool CPSMgr::NoteForTheBurstEnd(const DISPLAYOP* op) {
    // Most operations of a burst of host output land here: no caret to hide
    // and show, no device context, nothing drawn.
    switch (op->code) {
    case DOP_NOP: return true;
    case DOP_TO_HISTORY:
        // Each line that leaves the top of the screen: drawn, if at all, in
        // the upper view, or by the scroll at the end of the burst.
        if (m_role != PSROLE_SCREEN && (m_role != PSROLE_SINGLE || op->historyFlag)) return false;
        // Reached by a screen half, and by a single view when historyFlag is not set. The other
        // cases may scroll and paint at once, so they go through the switch.
        TakeIntoHistory(op);
        return true;
    // Only remembered; the flush moves the view once all of the burst's text is in place.
    case DOP_SCROLL_TO_CURSOR: m_scrollToCursor = 1; return true;
    case DOP_PAINT_RECT:
        if (op->valueB && m_scrollAccumulator > 0) return true;  // the flush at the end of the burst repaints
        [[fallthrough]];
    case DOP_ERASE_RECT:
    case DOP_SCROLL_REGION:
        // The rows are painted from the screen model at the end of the
        // burst (that erases them too): one paint for any number of moves.
        if (!DefersPainting(op->code)) return false;
        // The columns are dropped and whole rows noted. PaintRowsBehind paints the full visible
        // width.
        NoteRowsBehind(op->top, op->bottom);
        return true;
    case DOP_INSERT_CHARS:
    case DOP_DELETE_CHARS:
        // One or more a character in insert mode: the paint of the row
        // that follows carries the change.
        return true;
    case DOP_SCROLL_LINES:
        // Scroll mode 0 lets at most three lines gather: with two pending, one more is noted, but
        // two more would make four and are scrolled at once. Status lines and shown sixel images
        // do not wait at all.
        if (m_role == PSROLE_BOTTOM_STATUS || m_role == PSROLE_TOP_STATUS || SixelImagesShown() ||
            (g_nCachedScrollMode == 0 && m_scrollAccumulator + op->count > 3))
            return false;
        ClearSelection();
        AccumulateScroll(op->count);
        return true;
    default: return false;
    }
}

// A history view takes no operations. In a split window it follows the lower view, which calls
// ScrollHistoryPane on it. The result is 1 on each path, also when nothing was done.
int CPSMgr::DoDisplayOp(DISPLAYOP* op) {
    if (!m_hWnd || !::IsWindow(m_hWnd) || m_role == PSROLE_HISTORY) return 1;
    if (NoteForTheBurstEnd(op)) return 1;
    // Counts the operations that got past the cheap path, and so took a caret hide and a device
    // context.
    ++s_drawingOps;
    CSplitWnd* w = g_pSplitWnd;
    HideCaret();
    HDC dc = ViewDC();
    RECT cells{op->left, op->top, op->right, op->bottom};
    // Whatever follows may draw or move the view, and has to find the pixels equal to the screen
    // model. Codes that can wait skip this and deal with pending lines themselves.
    if (Behind() && !WaitsForTheBurstEnd(op->code)) CatchUp(dc);
    switch (op->code) {
    case DOP_CURSOR_HIDE:
        HideCaret();
        // The flag is kept on the window, so a later caret update does not bring the caret back
        // while the host wants it hidden.
        if (w) w->m_caretEnabled = 0;
        break;
    case DOP_CURSOR_SHOW:
        // The caret comes back where the cursor went while it was hidden.
        if (w) w->m_caretEnabled = 1;
        SetCaretShown(1);
        if (w) w->UpdateCaret(0);
        break;
    case DOP_SETTING7_OFF:
    case DOP_SETTING7_ON: {
        const int v = op->code == DOP_SETTING7_ON;
        PORTING_SetSetting(7, &v);
        break;
    }
    case DOP_SETTING10_OFF:
    case DOP_SETTING10_ON: {
        const int v = op->code == DOP_SETTING10_ON;
        PORTING_SetSetting(10, &v);
        break;
    }
    case DOP_PAINT_RECT:
        // The cells are given as the page stands now, with the pending lines already gone.
        // Painting before the scroll would put them that many rows off.
        FlushPending(dc);
        if (m_pScreenPane)
            m_pScreenPane->Paint(dc, nullptr, op->paintShape == DOP_SHAPE_STREAM, TRUE, FALSE, &cells, TRUE, FALSE,
                                 nullptr);
        break;
    case DOP_INVALIDATE:
    case DOP_INVALIDATE2:
    case DOP_INVALIDATE3:
    case DOP_INVALIDATE4: ::InvalidateRect(m_hWnd, nullptr, TRUE); break;
    case DOP_SCROLL_REGION: {
        RECT px{};
        if (m_pScreenPane && m_pScreenPane->CellRectToPixels(&px, &cells)) {
            // Directions 0 and 2 move the cells up or left and so turn negative: direction 0 with
            // two lines of 16 pixels gives a dy of -32. Directions 0 and 1 are vertical, 2 and 3
            // horizontal.
            const int count = (op->direction == 0 || op->direction == 2) ? -op->count : op->count;
            const bool vertical = op->direction == 0 || op->direction == 1;
            m_pScreenPane->ScrollRect(dc, vertical ? 0 : count * CW(), vertical ? count * CH() : 0, &px, TRUE);
        }
        break;
    }
    case DOP_NEWLINE_HISTORY: {
        CEmulator* e = m_pEmulator;
        if (!e) break;
        // Painted before the view moves, so the scroll below carries finished rows. The flush
        // paints this edge again through the mark set further down.
        RepaintRows(dc, e->m_shownRows - 2, e->m_shownRows + 2);
        if (e->Page()) m_shownRows = e->Page()->m_highestRow + 1;
        const int count = (op->direction == 0 || op->direction == 2) ? -op->count : op->count;
        if (op->direction <= 1) {
            m_viewRect.bottom = e->m_shownRows * CH();
            // The last argument is 0 because the host has already moved its window; passing 1
            // could send the same move back to it as a request. One line in direction 0 gives a
            // count of -1, which advances the position by one.
            SetVertScroll(Bar(SB_VERT), GetScrollPos(SB_VERT), count, 0);
            g_boundaryRowsMark = true;
        } else {
            SetHorzScroll(Bar(SB_HORZ), m_pGeometry->horzMaximum, GetScrollPos(SB_HORZ), count, 0);
        }
        UpdateScrollRanges(2);
        break;
    }
    case DOP_SCROLL_LINES:
        ClearSelection();
        if (m_role == PSROLE_BOTTOM_STATUS || m_role == PSROLE_TOP_STATUS) {
            // A status line is painted whole from its model instead of moving pixels.
            // HISTORY_COLUMNS serves as a right edge for the full width.
            RECT all{0, 0, HISTORY_COLUMNS, m_shownRows};
            if (m_pScreenPane) m_pScreenPane->Paint(dc, nullptr, FALSE, TRUE, FALSE, &all, TRUE, FALSE, nullptr);
            break;
        }
        // Here the lines are scrolled now: smooth scrolling moves at most a
        // few at a time, and sixel strips move only when the lines are
        // scrolled (with lines pending, the next band would be placed against
        // strips that have not moved yet).
        AccumulateScroll(op->count);
        // The lines went through AccumulateScroll first, so they join those already pending and
        // the rows behind shift with them. One scroll then settles both.
        ScrollAccumulated(dc);
        break;
    case DOP_ERASE_RECT: {
        RECT px{};
        if (m_pScreenPane && m_pScreenPane->CellRectToPixels(&px, &cells))
            m_pScreenPane->EraseRect(dc, op->paintShape == DOP_SHAPE_STREAM, &px);
        break;
    }
    case DOP_PAINTFLAG_OFF:
    case DOP_PAINTFLAG_ON:
        if (w) w->m_textPainting = op->code == DOP_PAINTFLAG_ON;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case DOP_FONT_FIT:
        // With setting 28 on, the font follows the window. Otherwise the font stays and the ranges
        // are computed anew, with the view going back to the start of the screen.
        if (EMU_GetIntSetting(28)) {
            FitFontToWindow(0, 0, 0);
        } else {
            UpdateScrollRanges(1);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        break;
    case DOP_CURSOR_MOVED: {
        ClearSelection();
        CScreenPage* page = m_pEmulator ? m_pEmulator->Page() : nullptr;
        if (!page) break;
        const int highest = page->m_highestRow;
        // True when the cursor has reached a row beyond those counted so far: ten shown rows and a
        // highest row index of 10 give 11 > 10.
        const bool grows = highest + 1 > m_shownRows && (m_role != PSROLE_HISTORY || highest >= 0);
        if (w && !w->m_partialPage && grows) {
            m_shownRows = highest + 1;
            const int before = GetScrollPos(SB_VERT);
            // Mode 0 goes to the end of the range. The position before is kept above so that the
            // pixels can follow the difference.
            UpdateScrollRanges(0);
            // The range follows the page's rows, not the rows shown so far,
            // so the position moves only when the view was not already at the
            // end; the rows on screen follow that move (one line as the
            // cursor walks down) and never more, or they would shift twice.
            // The same holds while fewer rows than the window has are
            // written yet: a view scrolled back comes to the end all the same.
            const int moved = GetScrollPos(SB_VERT) - before;
            if (moved != 0 && dc) {
                if (m_role == PSROLE_SINGLE && m_pHistoryPane) m_pHistoryPane->ScrollLines(dc, -moved);
                if (m_role != PSROLE_HISTORY && m_pScreenPane) m_pScreenPane->ScrollLines(dc, -moved);
            }
        } else {
            // With a partial page, or when nothing grew, the rows are still counted but the
            // position is kept. Mode 2 only cuts it to the new range.
            if (m_shownRows < highest + 1) m_shownRows = highest + 1;
            UpdateScrollRanges(2);
        }
        break;
    }
    case DOP_BELL: ::MessageBeep(MB_ICONEXCLAMATION); break;
    case DOP_FLUSH: {
        ClearSelection();
        if (w) {
            // A state of 1 starts the cursor position timer and 2 restarts it; other values leave
            // it alone.
            if (m_cursorTimerState == 1)
                w->StartCursorPosTimer();
            else if (m_cursorTimerState == 2)
                w->RestartCursorPosTimer();
        }
        // When the burst is left to the frame, the pending lines and rows stay noted and the tick
        // is not touched, so the wait cannot stretch beyond one frame from the last drawing.
        if (!LeaveToTheFrame()) {
            if (m_scrollAccumulator) {
                const int lines = m_scrollAccumulator;
                ScrollAccumulated(dc);
                // With exactly one line of history the scroll is not relied on and the whole
                // screen pane is painted. LeaveToTheFrame refuses that state, so this branch is
                // not skipped by waiting.
                if (m_role != PSROLE_SCREEN && m_historySeen == 1 && lines > 0 && m_pScreenPane) {
                    RECT all = m_pScreenPane->PaneRect();
                    m_pScreenPane->Paint(dc, &all, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
                }
            }
            // After the scroll, because the range of rows behind already counts its lines.
            PaintRowsBehind(dc);
            m_caughtUpTick = ::GetTickCount();
        }
        // The mark is shared by all views of the process and is cleared before the repaint.
        // LeaveToTheFrame does not wait while it is set, so the rows painted here are up to date.
        if (g_boundaryRowsMark) {
            g_boundaryRowsMark = false;
            if (m_pEmulator) RepaintRows(dc, m_pEmulator->m_shownRows - 2, m_pEmulator->m_shownRows + 1);
        }
        if (w) {
            const bool historyBlink = w->m_pHistory && w->m_pHistory->m_blinkAnswer;
            const bool pageBlink = m_pEmulator && m_pEmulator->Page() && m_pEmulator->Page()->m_pRing &&
                                   m_pEmulator->Page()->m_pRing->m_blinkNote;
            // The timer runs only while the history or the page has noted blinking text, so a view
            // without any is not repainted for it.
            w->EnableBlinkTimer(historyBlink || pageBlink ? 1 : 0);
        }
        // A value other than 0 also made LeaveToTheFrame refuse above, so the pixels that
        // SetVertScroll is about to move have been brought up to date.
        if (const int lines = ScrollToCursorLines(); lines != 0)
            SetVertScroll(Bar(SB_VERT), GetScrollPos(SB_VERT), lines, 1);
        // The request holds for one burst, whether or not it moved the view.
        m_scrollToCursor = 0;
        if (w) w->UpdateCaret(0);
        break;
    }
    case DOP_CARET_UPDATE:
        if (w) w->UpdateCaret(0);
        break;
    case DOP_SCREEN_RESIZED: {
        CEmulator* e = g_pCurrentEmulator;
        // The page is partial when the terminal shows fewer rows than it has, for example 24 of
        // 48. The flag changes the scroll range of a single view and who does the horizontal
        // scrolling, so it is set before the ranges are computed.
        if (w && e && e->Page()) w->m_partialPage = e->m_shownRows < e->Page()->m_rows;
        if (EMU_GetIntSetting(28)) FitFontToWindow(0, 0, 0);
        if (w) w->RebindEmulator();
        CScreenPage* page = m_pEmulator ? m_pEmulator->Page() : nullptr;
        const int highest = page ? page->m_highestRow : -1;
        if (m_firstRefresh) {
            m_firstRefresh = 0;
            m_shownRows = highest + 1;
            AttachEmulator(g_pCurrentEmulator);
        } else if (m_role == PSROLE_SCREEN) {
            m_shownRows = highest + 1;
        } else if (e) {
            // Outside a screen half the count of shown rows only grows here: 24 stays 24 if the
            // emulator now shows fewer.
            m_shownRows = std::max(e->m_shownRows, m_shownRows);
        }
        UpdateScrollRanges(1);
        if (m_pScreenPane) m_pScreenPane->EraseRect(dc, FALSE, nullptr);
        // The rows come back with the next paint, whoever asks for it first.
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    }
    // Leaves before the common end of the switch, so it has to release the device context itself.
    case DOP_GRAPHICS_END: ReleaseViewDC(dc); return 1;
    case DOP_TO_HISTORY: TakeIntoHistory(op); break;
    case DOP_PAGE_CHANGED:
        if (w) {
            w->UpdateScreenSize();
            w->UpdateCaret(1);
            if (EMU_GetIntSetting(28)) FitFontToWindow(0, 0, 0);
            w->InvalidateAll(false);
        }
        break;
    case DOP_SHOWN_ROWS:
        if (m_pEmulator) m_shownRows = std::max(m_pEmulator->m_shownRows, m_shownRows);
        UpdateScrollRanges(1);
        break;
    case DOP_BLINK_ON:
        if (w) w->EnableBlinkTimer(1), w->m_blinkPresent = 1;
        break;
    case DOP_BLINK_OFF:
        if (w) w->m_blinkPresent = 0;
        break;
    case DOP_GRAPHICS_TEXTMODE:
        AttachEmulator(g_pCurrentEmulator);
        if (w && g_pCurrentEmulator && g_pCurrentEmulator->Page())
            w->m_partialPage = g_pCurrentEmulator->m_shownRows < g_pCurrentEmulator->Page()->m_rows;
        // The pane may have just been made or bound to this view, so the scroll origin is passed
        // to it right after the mode is set.
        if (CGraphicsPane* g = UseGraphicsPane()) {
            g->SetMode(GFXMODE_TEXT);
            TakeScrollOrigin(false);
        }
        break;
    case DOP_REGIS_ENTER:
        if (g_pCurrentEmulator && g_pCurrentEmulator->Page()) m_shownRows = g_pCurrentEmulator->Page()->m_rows;
        AttachEmulator(g_pCurrentEmulator);
        if (CGraphicsPane* g = UseGraphicsPane()) {
            g->EnterRegis(GFXMODE_GRAPHICS, op->mode);
            // Only a single view has a history pane that must stay in line with the graphics pane.
            TakeScrollOrigin(m_role == PSROLE_SINGLE);
        }
        break;
    case DOP_REGIS_DATA:
        // Data without a graphics pane in this view, or with a null string, is dropped; it does
        // not start graphics by itself.
        if (CGraphicsPane* g = GraphicsPane(); g && op->data) {
            g->PutGraphicsData(op->data);
            // What the string drew shows at once.
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        break;
    case DOP_GRAPHICS_REFRESH:
        if (CGraphicsPane* g = GraphicsPane()) g->RefreshMemoryDC();
        break;
    case DOP_REGIS_LEAVE:
        if (CGraphicsPane* g = GraphicsPane()) g->LeaveRegis();
        break;
    case DOP_TEK_GRAPH:
        if (CGraphicsPane* g = UseGraphicsPane()) {
            TakeScrollOrigin(false);
            g->EnterTekGraph(op->valueB);
        }
        break;
    case DOP_TEK_ALPHA:
        // Goes to the window's graphics pane directly, without making one or binding it to this
        // view.
        if (w && w->m_pGraphicsPane) w->m_pGraphicsPane->EnterTekAlpha(op->valueB);
        break;
    case DOP_STATUSLINE_BOTTOM_SHOW:
        if (w) w->ShowStatusLineBar(1, op->emulator);
        break;
    case DOP_STATUSLINE_BOTTOM_REMOVE:
        if (w) w->RemoveStatusLineBar(1);
        break;
    case DOP_FOCUS_BOTTOM_STATUSLINE:
        if (w) w->SetFocusView(3);
        break;
    case DOP_FOCUS_MAIN:
    case DOP_FOCUS_MAIN2:
        if (w) w->SetFocusView(1);
        break;
    case DOP_STATUSLINE_TOP_SHOW:
        if (w) w->ShowStatusLineBar(0, op->emulator);
        break;
    case DOP_STATUSLINE_TOP_REMOVE:
        if (w) w->RemoveStatusLineBar(0);
        break;
    case DOP_FOCUS_TOP_STATUSLINE:
        if (w) w->SetFocusView(4);
        break;
    case DOP_SOFTKEYS_HIDE:
    case DOP_SOFTKEYS_SHOW:
        if (w) w->m_partialPage = op->code == DOP_SOFTKEYS_SHOW;
        PSMGR_Frame().ShowSoftKeys(op->code == DOP_SOFTKEYS_SHOW);
        break;
    case DOP_TALL_PAGE_ON:
    case DOP_TALL_PAGE_OFF:
        // Lets SetVertScroll ask the host for more lines once the view reaches the edge of the
        // shown part of the page.
        if (w) w->m_hostScroll = op->code == DOP_TALL_PAGE_ON;
        break;
    case DOP_SOFTKEY_REPAINT:
        // There are eight soft keys, 0 to 7, and a number from the host outside them is ignored.
        if (op->number >= 0 && op->number < 8) PSMGR_Frame().RepaintSoftKey(op->number);
        break;
    case DOP_SOFTKEY_GROUP_RESTORE: {
        // A freshly loaded keyboard map starts in group 0: the saved soft-key
        // group comes back, and the pads show its labels again.
        const int group = EMU_GetIntSetting(kSoftKeyGroupSetting);
        if (group != 0 && PSMGR_Frame().HasSoftKeys()) {
            // The saved group counts from 1 while the slot counts from 0, so a saved 3 selects
            // slot 2. A saved 0 means that none was chosen and is skipped.
            KEYBOARD_SetGroupSlot(group - 1, 2);
            for (int key = 0; key < 8; ++key) PSMGR_Frame().RepaintSoftKey(key);
        }
        break;
    }
    case DOP_SOFTKEY_LABEL: PSMGR_Frame().SetKeyLabel(op->number, op->data, 2); break;
    case DOP_SOFTKEY_GROUP: PSMGR_Frame().SelectGroup(op->number + 1); break;
    case DOP_LABELLINES_CLEAR:
        PSMGR_Frame().SetLabelLineText(0, "");
        PSMGR_Frame().SetLabelLineText(1, "");
        PSMGR_Frame().SetLabelLineMode(true);
        break;
    case DOP_SOFTKEYS_KEYMODE:
    case DOP_SOFTKEYS_KEYMODE2: PSMGR_Frame().SetLabelLineMode(false); break;
    case DOP_FRAMEFLAG_OFF:
    case DOP_FRAMEFLAG_ON: PSMGR_Frame().SetFrameFlag(op->code == DOP_FRAMEFLAG_ON); break;
    case DOP_SOFTKEYS_LABELMODE: PSMGR_Frame().SetLabelLineMode(true); break;
    case DOP_LABELLINE_TEXT:
        if (PSMGR_Frame().HasSoftKeys()) {
            PSMGR_Frame().SetLabelLineMode(true);
            // The text may be null, which clears the line. The mode is switched first, so the text
            // goes to a line that is shown.
            PSMGR_Frame().SetLabelLineText(op->number, op->data ? op->data : "");
        }
        break;
    default: break;
    }
    ReleaseViewDC(dc);
    // Pairs with the HideCaret before the switch. A case that leaves early skips this and the
    // release above it.
    RestoreCaret(0);
    return 1;
}

// ---- Scrolling -------------------------------------------------------------------------

int CPSMgr::UpdateScrollRanges(int mode) {
    // Computes both ranges from the page, the history and the visible cells, and gives the panes
    // their origin. Mode 0 goes to the end, mode 1 to the start of the screen, and mode 2 keeps
    // the position as far as the range allows. The result is 1 if the vertical position changed. A
    // new bar style lays the splitter out again, which can size this view and come back here; the
    // limit of 6 ends such a chain.
    if (m_rangeDepth >= 6) return 0;
    // Lowers the counter on any way out, so an early return cannot leave it raised and block later
    // updates.
    struct Depth {
        BYTE& d;
        explicit Depth(BYTE& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(m_rangeDepth);
    auto* splitter = dynamic_cast<CSplitterWnd*>(GetParent());
    DWORD style = splitter ? splitter->GetScrollStyle() : 0;
    const DWORD before = style;
    CViewGeometry* g = m_pGeometry;
    // The page may have changed its width (132-column mode) since the view
    // was bound.
    if (m_role != PSROLE_HISTORY && m_pEmulator && m_pEmulator->Page()) g->pageColumns = m_pEmulator->Page()->m_columns;
    // Horizontal.
    int hpos = GetScrollPos(SB_HORZ);
    // The columns that do not fit: a page of 132 with 80 visible gives 0 to 52, and one of 80 with
    // 80 visible gives 0, which takes the bar away and returns to column 0.
    const int hmax = g->pageColumns - g->visibleColumns;
    if (hmax < 1) {
        style &= ~WS_HSCROLL;
        hpos = 0;
        if (Bar(SB_HORZ)) SetScrollRange(SB_HORZ, 0, 0, FALSE), SetScrollPos(SB_HORZ, 0, FALSE);
        g->horzMaximum = 0;
    } else {
        style |= WS_HSCROLL;
        if (Bar(SB_HORZ)) SetScrollRange(SB_HORZ, 0, hmax, FALSE);
        hpos = std::min(hpos, hmax);
        g->horzMaximum = hmax;
    }
    // Vertical.
    const int oldPos = GetScrollPos(SB_VERT);
    int vpos = oldPos;
    CPane* pane = RolePane();
    if (m_role <= PSROLE_SINGLE && pane) {
        // The range follows the whole page and not just the rows written so far, so it stays still
        // while the cursor walks down.
        const int pageRows = m_pEmulator && m_pEmulator->Page() ? m_pEmulator->Page()->m_rows : m_shownRows;
        int vmax = 0;
        if (m_role == PSROLE_HISTORY)
            vmax = m_pHistoryPane->GetScrollRange(0, m_historySeen, g->visibleRows);
        else
            vmax = m_pScreenPane->GetScrollRange(pageRows, m_role == PSROLE_SINGLE ? m_historySeen : 0, g->visibleRows);
        if (vmax < 1) {
            SetScrollRange(SB_VERT, 0, 0, FALSE);
            vpos = 0;
            g->vertMaximum = 0;
        } else if (m_role != PSROLE_SINGLE) {
            SetScrollRange(SB_VERT, 0, vmax, FALSE);
            g->vertMaximum = vmax;
            // The half of a split starts its range at 0. With a maximum of 12, mode 0 gives 12,
            // mode 1 gives 0, and mode 2 turns a position of 20 into 12.
            vpos = mode == 0 ? vmax : mode == 1 ? 0 : std::min(vpos, vmax);
        } else {
            style |= WS_VSCROLL;
            // With a partial page the single view's range starts below the history: 100 lines seen
            // and a maximum of 10 give 100 to 110 instead of 0 to 10.
            const int base = g_pSplitWnd && g_pSplitWnd->m_partialPage ? m_historySeen : 0;
            SetScrollRange(SB_VERT, base, base + vmax, FALSE);
            g->vertMaximum = vmax;
            // In mode 1 the position equals the history lines seen, which puts the first row of
            // the screen at the top of the view.
            vpos = mode == 0 ? base + vmax : mode == 1 ? m_historySeen : std::min(vpos, base + vmax);
        }
        SetScrollPos(SB_VERT, vpos, TRUE);
    } else {
        vpos = 0;
    }
    // The panes do not read the bars themselves. Without this they would go on painting and
    // converting cells at the old position.
    if (pane) pane->SetScrollOrigin(hpos, vpos);
    if (m_role == PSROLE_SINGLE && m_pHistoryPane) m_pHistoryPane->SetScrollOrigin(hpos, vpos);
    if (splitter && style != before) {
        // Done only when the style really changed, so a layout that ends up back here with the
        // same bars goes no further.
        splitter->SetScrollStyle(style);
        splitter->RecalcLayout();
    }
    return vpos != oldPos ? 1 : 0;
}

// Positive lines go back towards older text and lower the position: position 10 and 1 line give 9,
// and the picture moves down by one cell. The pixels must be up to date on entry, since most of
// them are moved and not painted. With hostScroll set, the move may be left to the host.
void CPSMgr::SetVertScroll(CScrollBar*, int position, int lines, int hostScroll) {
    CSplitWnd* w = g_pSplitWnd;
    if (hostScroll && w && w->m_hostScroll && m_role != PSROLE_HISTORY && m_pEmulator && m_pScreenPane) {
        const CURSORPOS origin = m_pEmulator->GetViewOrigin();
        const int end = origin.row + m_pEmulator->GetViewRows();
        const RECT& vis = m_pScreenPane->VisibleCells();
        // The view already shows the first or last row that the host makes visible, so only the
        // host can bring more. It is asked, and nothing moves here until its output arrives.
        if ((lines > 0 && vis.top == origin.row) || (lines < 0 && vis.bottom >= end)) {
            RequestHostScroll(1, std::abs(lines), lines > 0 ? 1 : 0);
            return;
        }
    }
    const int newPos = position - lines;
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    // The range is stretched before the position is set, because a scroll bar cuts a position that
    // lies outside its range.
    if (newPos > hi) SetScrollRange(SB_VERT, lo, newPos, FALSE);
    SetScrollPos(SB_VERT, newPos, TRUE);
    const int hpos = GetScrollPos(SB_HORZ);
    // The origin changes before the uncovered strip is painted, as PaintView finds the rows for
    // those pixels through it.
    if (CPane* pane = RolePane()) pane->SetScrollOrigin(hpos, newPos);
    if (m_role == PSROLE_SINGLE && m_pHistoryPane) m_pHistoryPane->SetScrollOrigin(hpos, newPos);
    HDC dc = ViewDC();
    const int dy = lines * CH();
    RECT area{0, 0, m_pGeometry->pixelWidth, m_pGeometry->visibleRows * CH()};
    RECT uncovered{};
    ScrollDC(dc, 0, dy, &area, &area, nullptr, &uncovered);
    uncovered.left = 0;
    uncovered.right = m_pGeometry->pixelWidth;
    // The scrolled area ends at the last whole row. A height of 410 with cells of 16 has 25 rows
    // and 10 pixels left over, and moving up repaints that remainder too.
    if (dy < 0) uncovered.bottom = m_pGeometry->pixelHeight;
    ReleaseViewDC(dc);
    PaintView(uncovered, 0, 0);
}

// Positive columns go towards the left edge. Nothing is moved by pixels here: the whole view is
// painted again and the status lines are brought to the same column.
void CPSMgr::SetHorzScroll(CScrollBar*, int maximum, int position, int columns, int hostScroll) {
    CSplitWnd* w = g_pSplitWnd;
    if (hostScroll && w && w->m_partialPage && m_role != PSROLE_HISTORY && m_pEmulator) {
        // Positive columns scroll towards the left edge.
        for (int i = 0; i < std::abs(columns); ++i) RequestHostScroll(1, 1, columns > 0 ? 3 : 2);
        return;
    }
    if (position > maximum) SetScrollRange(SB_HORZ, 0, position, FALSE);
    SetScrollPos(SB_HORZ, position - columns, TRUE);
    const int vpos = GetScrollPos(SB_VERT);
    if (CPane* pane = RolePane()) pane->SetScrollOrigin(position - columns, vpos);
    if (m_role == PSROLE_SINGLE && m_pHistoryPane) m_pHistoryPane->SetScrollOrigin(position - columns, vpos);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
    StatusLinesFollow(position - columns);
}

// Passes a wish of the user to the host. Kind 1 is a step, 2 a page and 3 a clicked cell, the one
// that carries a row and column. Directions are 0 down, 1 up, 2 right and 3 left. Without an
// emulator nothing is sent.
void CPSMgr::RequestHostScroll(int kind, int count, int direction, int row, int column) {
    if (!m_pEmulator) return;
    VT_SCROLL_REQUEST request;
    request.kind = kind;
    request.count = count;
    request.row = row;
    request.column = column;
    request.direction = direction;
    m_pEmulator->SendScrollRequest(&request);
}

void CPSMgr::StatusLinesFollow(int column) {
    // The host status lines are as wide as the page: they keep the columns
    // of the view above them in line.
    for (int bottom : {1, 0}) {
        CPSMgr* bar = PSMGR_Frame().StatusLineView(bottom);
        // A bar that is absent, is this view itself or has no pane or window yet is passed over.
        if (!bar || bar == this || !bar->m_pScreenPane || !bar->m_hWnd) continue;
        bar->m_pScreenPane->SetScrollOrigin(column, 0);
        ::InvalidateRect(bar->m_hWnd, nullptr, TRUE);
        ::UpdateWindow(bar->m_hWnd);
    }
}

void CPSMgr::ScrollPage(CScrollBar*, int position, int direction, int hostScroll) {
    // Directions 0 and 1 page the rows, 2 and 3 the columns.
    const int bar = direction <= 1 ? SB_VERT : SB_HORZ;
    CSplitWnd* w = g_pSplitWnd;
    if (hostScroll && w && w->m_partialPage && m_role != PSROLE_HISTORY && m_pEmulator) {
        // The host moves its shown window by as many lines as the view does.
        RequestHostScroll(2, std::abs(position - GetScrollPos(bar)), direction);
    }
    // Set after the host request, whose count is the distance from the old position.
    SetScrollPos(bar, position, TRUE);
    // Mode 2 keeps the new position, cut to the range, and hands it to the panes before the
    // repaint.
    UpdateScrollRanges(2);
    StatusLinesFollow(GetScrollPos(SB_HORZ));
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

// Call it after the lines are in the history, as it reads the new count. It moves the view to the
// end and shows the new lines.
void CPSMgr::ScrollHistoryPane(int lines) {
    m_historySeen = HistoryCount();
    const bool moved = UpdateScrollRanges(0) != 0;
    CHistoryBuffer* h = g_pSplitWnd ? g_pSplitWnd->m_pHistory : nullptr;
    if (!m_pHistoryPane) return;
    // When the position moved, the pixels move with it. A full history cannot lengthen the range,
    // so the position may stay although the text has shifted, and it is scrolled as well.
    // Otherwise the pane is simply painted again.
    if (moved || (h && h->m_count >= h->m_capacity)) {
        HDC dc = ViewDC();
        m_pHistoryPane->ScrollLines(dc, -lines);
        ReleaseViewDC(dc);
    } else {
        RECT r = m_pHistoryPane->PaneRect();
        ::InvalidateRect(m_hWnd, &r, TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

// Makes room for one line that entered the history without computing the ranges anew, as it can
// run for each line of a burst. It draws nothing. An unchanged count, as with a full history,
// leaves the position alone.
void CPSMgr::ScrollToScreenEnd() {
    const int count = HistoryCount();
    if (count == m_historySeen || (m_role == PSROLE_SCREEN && count == 0)) return;
    m_historySeen = count;
    // Without a range there is nothing to shift by one, so the full computation sets up the first
    // one.
    if (m_pGeometry->vertMaximum == 0) {
        UpdateScrollRanges(0);
        return;
    }
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    const int partial = g_pSplitWnd && g_pSplitWnd->m_partialPage ? 1 : 0;
    // With a partial page the range starts at the history count, so both ends move: 100 to 110
    // becomes 101 to 111. Otherwise only the upper end grows.
    SetScrollRange(SB_VERT, lo + partial, hi + 1, FALSE);
    m_pGeometry->vertMaximum += 1;
    const int pos = GetScrollPos(SB_VERT) + 1;
    SetScrollPos(SB_VERT, pos, TRUE);
    const int hpos = GetScrollPos(SB_HORZ);
    if (m_pScreenPane) m_pScreenPane->SetScrollOrigin(hpos, pos);
    if (m_role == PSROLE_SINGLE && m_pHistoryPane) m_pHistoryPane->SetScrollOrigin(hpos, pos);
}

void CPSMgr::ResetToLiveScreen() {
    m_historySeen = HistoryCount();
    if (m_pEmulator && m_pEmulator->Page()) m_shownRows = m_pEmulator->Page()->m_highestRow + 1;
    UpdateScrollRanges(0);
    if (m_pScreenPane) m_pScreenPane->UpdateCaretPos();
}

// The caret is taken off before any pixels move and comes back at the end, where its place is also
// worked out again for the new position. A history view has no caret to look after.
void CPSMgr::OnVScroll(UINT code, UINT pos, HWND) {
    if (m_role != PSROLE_HISTORY) HideCaret();
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    const int cur = GetScrollPos(SB_VERT);
    const int rows = m_pGeometry->visibleRows;
    bool handled = true;
    switch (code) {
    case SB_LINEUP:
        if (cur > lo) SetVertScroll(Bar(SB_VERT), cur, 1, 1);
        break;
    case SB_LINEDOWN:
        if (cur < hi) SetVertScroll(Bar(SB_VERT), cur, -1, 1);
        break;
    case SB_PAGEUP:
        // A page keeps one row of the old picture: from position 100 with 24 rows, paging up goes
        // to 77. The start of the range stops it.
        if (cur > lo) ScrollPage(Bar(SB_VERT), std::max(lo, cur - rows + 1), 1, 1);
        break;
    case SB_PAGEDOWN:
        if (cur < hi) ScrollPage(Bar(SB_VERT), std::min(hi, cur + rows - 1), 0, 1);
        break;
    // The difference makes the new position equal to the thumb's: from 10 to 4 is 6 lines back.
    // The host is not asked while the thumb is dragged.
    case SB_THUMBTRACK: SetVertScroll(Bar(SB_VERT), cur, cur - static_cast<int>(pos), 0); break;
    default: handled = false; break;
    }
    if (m_role != PSROLE_HISTORY) {
        RestoreCaret(0);
        if (handled && g_pSplitWnd) g_pSplitWnd->UpdateCaret(0);
    }
}

void CPSMgr::OnHScroll(UINT code, UINT pos, HWND) {
    int lo = 0, hi = 0;
    GetScrollRange(SB_HORZ, &lo, &hi);
    const int cur = GetScrollPos(SB_HORZ);
    // Moves two columns at a time unless neither side has two left. The calls below cut the step
    // to what remains, so the view stops exactly at the end.
    const int step = hi - cur >= 2 || cur - lo >= 2 ? 2 : 1;
    switch (code) {
    case SB_LINELEFT: SetHorzScroll(Bar(SB_HORZ), hi, cur, std::min(step, cur - lo), 1); break;
    case SB_LINERIGHT: SetHorzScroll(Bar(SB_HORZ), hi, cur, -std::min(step, hi - cur), 1); break;
    case SB_PAGELEFT: ScrollPage(Bar(SB_HORZ), std::max(lo, cur - m_pGeometry->visibleColumns + 1), 3, 1); break;
    case SB_PAGERIGHT: ScrollPage(Bar(SB_HORZ), std::min(hi, cur + m_pGeometry->visibleColumns - 1), 2, 1); break;
    case SB_THUMBTRACK: SetHorzScroll(Bar(SB_HORZ), hi, cur, cur - static_cast<int>(pos), 0); break;
    default: break;
    }
}

// ---- Size, font and painting -------------------------------------------------------------

void CPSMgr::FitFontToWindow(int width, int height, int flag) {
    // Zero for both sizes stands for the view's present size.
    if (width == 0 && height == 0) width = m_pGeometry->pixelWidth, height = m_pGeometry->pixelHeight;
    auto* splitter = dynamic_cast<CSplitterWnd*>(GetParent());
    // The width of a vertical bar is left free while none is shown, so the columns still fit when
    // it appears.
    if (splitter && !(splitter->GetScrollStyle() & WS_VSCROLL)) width -= m_scrollBarWidth;
    CEmulator* e = g_pCurrentEmulator;
    int rows = 0, columns = 80;
    if (e && e->Page()) {
        // The font is fitted to the rows shown and not to the page's full height, which can be
        // larger. Without an emulator the settings supply the rows, and the columns are 80 or 132.
        rows = e->m_shownRows;
        columns = e->Page()->m_columns;
    } else {
        rows = EMU_GetIntSetting(EMUSET_SCREEN_ROWS);
        if (PREFERIO_TestOption(TNOPT_132_COLUMNS)) columns = 132;
    }
    TNFONT_FitFontToWindow(m_hWnd, rows, columns, width, height, 1, flag);
    TNFONT_SelectTerminalFont(m_hWnd, &g_tnFont);
}

void CPSMgr::OnSize(UINT type, int cx, int cy) {
    // Stored before the early return, so a view that has no role yet still knows its size when it
    // gets one.
    m_pGeometry->pixelWidth = cx;
    m_pGeometry->pixelHeight = cy;
    if (type == SIZE_MINIMIZED || m_role == PSROLE_NONE) {
        CView::OnSize(type, cx, cy);
        return;
    }
    const bool fit = EMU_GetIntSetting(28) != 0;
    // Comes before the divisions below, because a newly fitted font changes the cell size they
    // use.
    if ((m_role == PSROLE_SCREEN || m_role == PSROLE_SINGLE) && fit) FitFontToWindow(cx, cy, 0);
    m_pGeometry->visibleRows = cy / CH();
    m_pGeometry->visibleColumns = cx / CW();
    m_viewRect = RECT{0, 0, cx, cy};
    const RECT all{0, 0, cx, cy};
    if (m_role == PSROLE_HISTORY) {
        m_pHistoryPane->SetPaneRect(all);
    } else if (m_role != PSROLE_SINGLE) {
        m_pScreenPane->SetPaneRect(all);
    } else {
        const RECT screen = m_pScreenPane->PaneRect();
        const RECT history = m_pHistoryPane->PaneRect();
        // An empty screen rectangle means that the two panes have not been divided yet, and the
        // history pane takes the whole view.
        if (screen.left == 0 && screen.top == 0 && screen.right == 0 && screen.bottom == 0) {
            m_pHistoryPane->SetPaneRect(all);
        } else {
            m_pHistoryPane->SetPaneRect(RECT{0, 0, cx, std::min<LONG>(history.bottom, cy)});
            // The line between the panes stays where it was. If the view has become too short to
            // reach it, for example 150 pixels with the screen starting at 200, the screen pane
            // gets an empty rectangle.
            m_pScreenPane->SetPaneRect(cy > screen.top ? RECT{0, screen.top, cx, cy} : RECT{0, 0, 0, 0});
        }
    }
    UpdateScrollRanges(2);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    CView::OnSize(type, cx, cy);
    if ((m_role == PSROLE_SCREEN || m_role == PSROLE_SINGLE) && g_pSplitWnd) g_pSplitWnd->UpdateCaret(fit);
    // The whole view is to be painted again, so lines still pending have no pixels left to move.
    m_scrollAccumulator = 0;
    m_pScreenPane->OnViewSized();
}

// For a new cell size in a view of unchanged pixel size. The pane rectangles are cut to whole
// cells. A single view's panes are not set here; they get their new origin from the ranges.
void CPSMgr::RecalcLayout() {
    m_pGeometry->visibleRows = m_pGeometry->pixelHeight / CH();
    m_pGeometry->visibleColumns = m_pGeometry->pixelWidth / CW();
    const RECT r{0, 0, m_pGeometry->visibleColumns * CW(), m_pGeometry->visibleRows * CH()};
    if (m_role == PSROLE_HISTORY && m_pHistoryPane) m_pHistoryPane->SetPaneRect(r);
    if (m_role != PSROLE_HISTORY && m_role != PSROLE_SINGLE && m_pScreenPane) m_pScreenPane->SetPaneRect(r);
    UpdateScrollRanges(2);
    if (CGraphicsPane* g = GraphicsPane()) g->RefreshAfterResize();
    if (m_role != PSROLE_HISTORY && g_pSplitWnd) g_pSplitWnd->UpdateCaret(1);
}

BOOL CPSMgr::OnEraseBkgnd(HDC dc) {
    // The background is left alone during a drag. The result is TRUE in any case, which tells the
    // system that no other erasing is needed.
    if (g_pSplitWnd && g_pSplitWnd->m_pSelection->IsTracking()) return TRUE;
    if (m_role == PSROLE_SINGLE) {
        if (m_pHistoryPane) m_pHistoryPane->EraseRect(dc, FALSE, nullptr);
        if (m_pScreenPane) m_pScreenPane->EraseRect(dc, FALSE, nullptr);
    } else if (m_role == PSROLE_HISTORY) {
        if (m_pHistoryPane) m_pHistoryPane->EraseRect(dc, FALSE, nullptr);
    } else if (m_pScreenPane) {
        m_pScreenPane->EraseRect(dc, FALSE, nullptr);
    }
    return TRUE;
}

void CPSMgr::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // BeginPaint and EndPaint serve only to fetch and validate the area. The painting uses an
    // ordinary device context, which is not clipped to that area, because PaintView also paints
    // the cells around it.
    RECT r = ps.rcPaint;
    ::EndPaint(m_hWnd, &ps);
    (void)dc;
    PaintView(r, 0, 1);
}

void CPSMgr::PaintView(RECT rect, int blinkOnly, int) {
    const int cw = CW(), ch = CH();
    // Widened to the cell grid, so glyphs that reach over a cell edge are painted whole. With
    // cells of 8 by 16, the area 20,40 to 60,80 becomes 8,16 to 64,96.
    RECT wide{(rect.left / cw - 1) * cw, (rect.top / ch - 1) * ch, (rect.right / cw + 1) * cw,
              (rect.bottom / ch + 1) * ch};
    // A drawn caret is taken off before the cells under it are painted.
    if (m_role != PSROLE_HISTORY) HideCaret();
    HDC dc = ViewDC();
    // Pixels painted now must not be moved by lines still pending.
    if (Behind()) CatchUp(dc);
    if (m_role != PSROLE_HISTORY && m_pScreenPane) {
        if (!m_pEmulator) {
            m_pScreenPane->EraseRect(dc, FALSE, nullptr);
        } else {
            RECT cells{};
            // Tests the area as it was asked for, not the widened one, so the screen pane is not
            // painted for an area that lies outside it.
            if (m_pScreenPane->PixelRectToCells(&cells, &rect))
                m_pScreenPane->Paint(dc, &wide, FALSE, TRUE, blinkOnly, nullptr, TRUE, FALSE, nullptr);
        }
    }
    // Blink repaints leave the history pane out.
    if ((m_role == PSROLE_HISTORY || m_role == PSROLE_SINGLE) && !blinkOnly && m_pHistoryPane) {
        RECT h{};
        const RECT pane = m_pHistoryPane->PaneRect();
        if (IntersectRect(&h, &wide, &pane))
            m_pHistoryPane->Paint(dc, &h, FALSE, TRUE, FALSE, nullptr, TRUE, FALSE, nullptr);
    }
    ReleaseViewDC(dc);
    if (m_role != PSROLE_HISTORY) RestoreCaret(0);
}

void CPSMgr::RepaintBlinking() {
    PaintView(RECT{0, 0, m_pGeometry->pixelWidth, m_pGeometry->pixelHeight}, 1, 0);
}

// ---- Mouse selection -------------------------------------------------------------------

bool CPSMgr::CellAt(POINT p, int* band, POINT* cell) {
    // A drag above the top of a screen half goes on in the upper view, which converts the point
    // itself after it is moved to its own coordinates.
    if (p.y < 0 && m_role == PSROLE_SCREEN) {
        CPSMgr* upper = UpperView();
        if (upper && upper != this) {
            ::ClientToScreen(m_hWnd, &p);
            ::ScreenToClient(upper->m_hWnd, &p);
            return upper->CellAt(p, band, cell);
        }
    }
    // A point outside counts as the nearest edge pixel, so x = -5 becomes 0. The inner max keeps
    // the upper limit from falling below 0 in a view without size, which clamp does not allow.
    p.x = std::clamp<LONG>(p.x, 0, std::max(0, m_pGeometry->pixelWidth - 1));
    p.y = std::clamp<LONG>(p.y, 0, std::max(0, m_pGeometry->pixelHeight - 1));
    if (m_role != PSROLE_SCREEN && m_pHistoryPane && m_pHistoryPane->PixelToCell(cell, p)) {
        *band = SELBAND_HISTORY;
        return true;
    }
    if (m_role != PSROLE_HISTORY && m_pScreenPane && m_pScreenPane->PixelToCell(cell, p)) {
        *band = SELBAND_SCREEN;
        return true;
    }
    return false;
}

void CPSMgr::ClipToView() {
    // While older lines are shown the drag stays inside the view, else
    // inside the terminal window.
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    RECT r{};
    // A position short of the end means that older lines are being shown.
    if (hi > 0 && GetScrollPos(SB_VERT) < hi) {
        r = m_viewRect;
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.right));
    } else {
        ClipToWindow(&r);
    }
    ::ClipCursor(&r);
}

void CPSMgr::ClipToWindow(RECT* r) {
    HWND w = g_pSplitWnd && g_pSplitWnd->m_hWnd ? g_pSplitWnd->m_hWnd : m_hWnd;
    ::GetClientRect(w, r);
    ::ClientToScreen(w, reinterpret_cast<POINT*>(&r->left));
    ::ClientToScreen(w, reinterpret_cast<POINT*>(&r->right));
}

void CPSMgr::OnLButtonDown(UINT flags, CPoint point) {
    CSelection* sel = g_pSplitWnd ? g_pSplitWnd->m_pSelection : nullptr;
    int band = 0;
    POINT cell{};
    // Status lines have no selection, and a press that hits no cell starts nothing: the mouse is
    // neither clipped nor captured.
    if (!sel || m_role >= PSROLE_BOTTOM_STATUS || !CellAt(point, &band, &cell)) return;
    ClipToView();
    ::SetCapture(m_hWnd);
    if (g_pSplitWnd->m_partialPage && band != SELBAND_HISTORY && m_pEmulator) RequestHostScroll(3, 0, 0, cell.y, cell.x);
    if (flags & MK_SHIFT) {
        // Shift extends the selection there is to the cell.
        sel->ToggleTracking();
        sel->Extend(1, band, cell);
        sel->ToggleTracking();
        return;
    }
    sel->Begin(1, band, cell);
}

void CPSMgr::OnMouseMove(UINT flags, CPoint point) {
    CSelection* sel = g_pSplitWnd ? g_pSplitWnd->m_pSelection : nullptr;
    // The capture is compared as well as the button, because a drag given up at the end of the
    // range still has the button down.
    if (!sel || !sel->IsTracking() || ::GetCapture() != m_hWnd || !(flags & MK_LBUTTON)) return;
    // At the top or bottom edge the view scrolls a line at a time while the
    // selection follows.
    bool stepped = false;
    int lo = 0, hi = 0;
    GetScrollRange(SB_VERT, &lo, &hi);
    const int pos = GetScrollPos(SB_VERT);
    const bool top = point.y < 1, bottom = point.y >= m_pGeometry->pixelHeight - 1;
    if ((top || bottom) && hi > lo) {
        const int next = top ? pos - 1 : pos + 1;
        // A step is taken only inside the range, so at its end the view stands still and does not
        // stretch the range.
        if (next >= lo && next <= hi) {
            SetVertScroll(Bar(SB_VERT), pos, top ? 1 : -1, 1);
            if (m_role != PSROLE_HISTORY && g_pSplitWnd) g_pSplitWnd->UpdateCaret(0);
            stepped = true;
            if (m_role != PSROLE_SINGLE && (pos == lo || pos == hi)) {
                // At an end of the range the drag may leave for the other half.
                RECT r{};
                ClipToWindow(&r);
                ::ClipCursor(&r);
                ::ReleaseCapture();
            }
        }
    }
    const bool left = point.x < 1, right = point.x >= m_pGeometry->pixelWidth - 1;
    if ((left || right) && Bar(SB_HORZ) && g_pSplitWnd && g_pSplitWnd->m_hWnd)
        ::SendMessageA(g_pSplitWnd->m_hWnd, WM_HSCROLL, left ? SB_LINELEFT : SB_LINERIGHT, 0);
    int band = 0;
    POINT cell{};
    // Converted after the scrolling, so the selection extends to the cell now under the mouse and
    // not the one that was there before. Tracking is asked again, since the scroll messages may
    // have ended it.
    if (CellAt(point, &band, &cell) && sel->IsTracking()) sel->Extend(1, band, cell);
    if (!stepped || !sel->IsTracking()) return;
    // Scrolling goes on while the mouse rests at the edge: what waits is
    // handled first (a button release among it ends the drag).
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        // The release has already been handled by the dispatch, so the drag is over and no further
        // step is queued.
        if (msg.message == WM_LBUTTONUP) return;
    }
    // Posting the same move again keeps the view scrolling while the mouse rests. Tracking and the
    // window are tested once more, since the dispatched messages can end either.
    if (sel->IsTracking() && ::IsWindow(m_hWnd))
        ::PostMessageA(m_hWnd, WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
}

void CPSMgr::OnLButtonUp(UINT, CPoint point) {
    CSelection* sel = g_pSplitWnd ? g_pSplitWnd->m_pSelection : nullptr;
    ::ClipCursor(nullptr);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (sel) sel->StopTracking(1, point);
}

void CPSMgr::OnLButtonDblClk(UINT, CPoint point) {
    CSelection* sel = g_pSplitWnd ? g_pSplitWnd->m_pSelection : nullptr;
    ::ClipCursor(nullptr);
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (!sel || m_role >= PSROLE_BOTTOM_STATUS) return;
    // The old selection goes first. From here each way out calls StopTracking, so the double click
    // does not leave a drag running.
    sel->Clear(0, 0, FALSE);
    int band = 0;
    POINT cell{};
    if (!CellAt(point, &band, &cell)) {
        sel->StopTracking(1, point);
        return;
    }
    // The word: letters and digits either side of the clicked column, at
    // most to column 132.
    char text[SEL_END_OF_LINE + 2] = {};
    int length = 0;
    if (band == SELBAND_SCREEN && m_pEmulator && m_pEmulator->Page() && cell.y < m_pEmulator->Page()->m_rows) {
        length = m_pEmulator->Page()->m_pRing->RowAt(cell.y)->GetText(text, 0, SEL_END_OF_LINE, false);
    } else if (band == SELBAND_HISTORY && g_pSplitWnd->m_pHistory) {
        CHistoryRecord rec;
        if (g_pSplitWnd->m_pHistory->ReadRecord(cell.y, &rec)) length = rec.GetText(text, 0, SEL_END_OF_LINE);
    }
    // Keeps the length within the text array whatever GetText reported, as the word test indexes
    // by it.
    length = std::clamp(length, 0, SEL_END_OF_LINE);
    // Answers false for a column outside the text, which is also what stops the two loops below at
    // its ends.
    auto word = [&](int c) { return c >= 0 && c < length && IsCharAlphaNumericA(text[c]); };
    if (!word(cell.x)) {
        sel->StopTracking(1, point);
        return;
    }
    // The end is one past the last character: in "ab foo1 x", a click on column 4 gives first 3
    // and end 7.
    int first = cell.x, end = cell.x;
    while (word(first - 1)) --first;
    while (word(end)) ++end;
    sel->SelectWord(1, m_hWnd, first, end, cell.y, band);
    sel->StopTracking(1, point);
}

int CPSMgr::CanResize() { return m_pScreenPane ? m_pScreenPane->CanResize() : 1; }


// The size of the view that is active in the window, or 0 while there is none.
int PSMGR_GetViewPixelWidth() {
    return g_pSplitWnd && g_pSplitWnd->m_pActiveView ? g_pSplitWnd->m_pActiveView->Geometry()->pixelWidth : 0;
}
int PSMGR_GetViewPixelHeight() {
    return g_pSplitWnd && g_pSplitWnd->m_pActiveView ? g_pSplitWnd->m_pActiveView->Geometry()->pixelHeight : 0;
}
