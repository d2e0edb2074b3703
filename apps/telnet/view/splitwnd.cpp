/*
 * Keeps the terminal window's one or two views in step with the emulator. Display operations enter
 * at Dispatch, which first updates what the window itself holds, such as the strip, palette and
 * graphics pane, and then passes them to the active view. CreateView and DeleteRow change the
 * views' roles as the window is split and joined. The active view may also be a status-line bar
 * outside the splitter, so code that removes bars has to choose a new one. Two timers drive the
 * cursor position display and the blinking, and g_splitWndDestroyed stops operations from reaching
 * views during teardown.
 */
#include "splitwnd.h"

#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "graphicspane.h"
#include "keypath.h"
#include "panes.h"
#include "psmgr.h"
#include "selection.h"
#include "termframe.h"
#include "tnclpbrd.h"

#include <tvgraphics.h>

CSplitWnd* g_pSplitWnd = nullptr;
int g_splitWndDestroyed = 0;
int g_splitActive = 0;
BYTE g_nCachedScrollMode = 0;

IMPLEMENT_DYNCREATE(CSplitWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CSplitWnd, CSplitterWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {
CTermFrameServices g_defaultFrame;
CTermFrameServices* g_frame = &g_defaultFrame;

// The emulator's status-line display value: 1 (the host-writable line is
// shown) lets the focus follow to a status-line view; a view without an
// emulator answers 2, so the focus stays.
int StatusLineDisplayValue(CPSMgr* view) {
    const CEmulator* emulator = view ? view->Emulator() : nullptr;
    return emulator ? emulator->GetStatusLineKind() : 2;
}
}  // namespace

// Null puts the default services back, so g_frame always points to an object and PSMGR_Frame can
// dereference it without a test.
void PSMGR_SetFrameServices(CTermFrameServices* services) { g_frame = services ? services : &g_defaultFrame; }
CTermFrameServices& PSMGR_Frame() { return *g_frame; }
BOOL PSMGR_IsGraphicsActive() {
    const TVREGCONTEXT* c = g_pSplitWnd ? g_pSplitWnd->GetGraphicsContext() : nullptr;
    return c && c->initialised ? TRUE : FALSE;
}

// Without a graphics context every flag reads as 0.
DWORD PSMGR_TestGraphicsFlags(DWORD bits) {
    const TVREGCONTEXT* c = g_pSplitWnd ? g_pSplitWnd->GetGraphicsContext() : nullptr;
    return c ? c->flags & bits : 0;
}

// The conversion to the second base class adjusts the address but keeps null as null, so callers
// can test the result.
CDisplayWindow* TN_GetTerminalWindow() { return g_pSplitWnd; }

// The switch is recorded even when there is no window yet or it is already destroyed; only an
// existing window is then changed to match.
void PSMGR_SetSplitHistory(int on) {
    g_splitActive = on ? 1 : 0;
    CSplitWnd* w = g_pSplitWnd;
    if (!w || !w->m_hWnd || g_splitWndDestroyed) return;
    if (on && !w->IsSplit()) {
        CRect rc;
        w->GetClientRect(&rc);
        // The history gets the upper third: a client height of 600 is split at 200.
        w->SplitRow(rc.Height() / 3);
    } else if (!on && w->IsSplit()) {
        w->DeleteRow(1);
    }
    // CreateView and DeleteRow write this flag too while the window changes; the requested state
    // is what remains.
    g_splitActive = on ? 1 : 0;
}

// Clearing the flag lets a new window receive operations after an earlier one was destroyed. The
// selection exists from here on, the history only from OnCreate.
CSplitWnd::CSplitWnd() : m_pSelection(new CSelection) {
    g_pSplitWnd = this;
    g_splitWndDestroyed = 0;
}

CSplitWnd::~CSplitWnd() {
    DeleteGraphicsPane();
    delete m_pHistory;
    delete m_pSelection;
    for (HDC dc : {m_hScreenGlyphDC, m_hHistoryGlyphDC})
        if (dc) DeleteDC(dc);
    // Cleared only if it still points here, so that destroying an older window does not unregister
    // a newer one.
    if (g_pSplitWnd == this) g_pSplitWnd = nullptr;
}

int CSplitWnd::OnCreate(LPCREATESTRUCT cs) {
    // The buffer reads its size (setting 31) itself.
    m_pHistory = new CHistoryBuffer(EMU_GetIntSetting(EMUSET_HISTORY_SIZE));
    // On failure the history is not freed here; the destructor does that.
    if (CWnd::OnCreate(cs) == -1) return -1;
    // Only the glyph DCs: the views paint straight into their own windows
    // (a burst once, after its lines moved), so no off-screen surface is
    // kept for them.
    HDC dc = ::GetDC(m_hWnd);
    // A memory DC stays valid after the window DC it was modelled on is released. The destructor
    // deletes both.
    m_hScreenGlyphDC = CreateCompatibleDC(dc);
    m_hHistoryGlyphDC = CreateCompatibleDC(dc);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

// Row 0 creates the single view. Any other row creates the lower view, which takes over the live
// screen while the upper one turns to history. In both cases the new view becomes the active one.
BOOL CSplitWnd::CreateView(int row, int col, CRuntimeClass* viewClass, SIZE sizeInit, CCreateContext* context) {
    if (!CSplitterWnd::CreateView(row, col, viewClass, sizeInit, context)) return FALSE;
    auto* view = dynamic_cast<CPSMgr*>(GetPane(row, col));
    // A view of another class is accepted but takes no part in roles, palettes or scrolling.
    if (!view) return TRUE;
    if (row == 0) {
        m_pUpperView = m_pActiveView = view;
        view->SetViewRole(PSROLE_SINGLE);
        view->CreatePanes();
        // Has an effect only if a palette was set before this view existed; the view then gets it
        // now.
        SelectViewPalette(0, view, false);
    } else {
        m_pLowerView = m_pActiveView = view;
        view->SetViewRole(PSROLE_SCREEN);
        view->CreatePanes();
        if (m_pUpperView) m_pUpperView->SetViewRole(PSROLE_HISTORY);
        // A split made with the mouse also ends up here without passing through
        // PSMGR_SetSplitHistory, so the flag is set here as well.
        g_splitActive = 1;
        CRect rc;
        view->GetClientRect(&rc);
        // Setting an unchanged size would send no WM_SIZE. Making the view 5 pixels narrower and
        // then restoring it forces its layout to run.
        view->SetWindowPos(nullptr, 0, 0, rc.Width() - 5, rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
        view->SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
        SelectViewPalette(1, view, false);
        PSMGR_Frame().SetWindowTitle();
    }
    m_pActiveView->UpdateScrollRanges(1);
    return TRUE;
}

// The row argument is ignored: the lower row is the one removed and the upper view survives.
void CSplitWnd::DeleteRow(int) {
    if (!m_pUpperView || !m_pLowerView) {
        CSplitterWnd::DeleteRow(1);
        return;
    }
    // The active view is moved first, so that it does not point to the view about to be destroyed.
    m_pActiveView = m_pUpperView;
    m_pUpperView->SetViewRole(PSROLE_SINGLE);
    if (m_pUpperView->ScreenPane()) m_pUpperView->ScreenPane()->SetScrollOrigin(0, 0);
    // What is needed from the lower view, its shown rows and its saved palette, has to be dealt
    // with before the base class destroys it. A lower view in the history role has no row count to
    // hand over, so 0 is passed.
    m_pUpperView->SetShownRows(m_pLowerView->Role() == PSROLE_HISTORY ? 0 : m_pLowerView->ShownRows());
    SelectViewPalette(1, m_pLowerView, true);
    // Cleared before the row is deleted, so IsSplit and ScreenView already describe the joined
    // window while the view is being destroyed.
    m_pLowerView = nullptr;
    CSplitterWnd::DeleteRow(1);
    m_pActiveView->UpdateScrollRanges(1);
    g_splitActive = 0;
    PSMGR_Frame().SetWindowTitle();
}

void CSplitWnd::StopTracking(BOOL accept) {
    CSplitterWnd::StopTracking(accept);
    // Sends the frame the message that also ends a resize of its own. It is posted, so it is
    // handled after the splitter has finished its tracking.
    if (CWnd* main = AfxFindParentFrame(m_hWnd)) main->PostMessage(WM_EXITSIZEMOVE, 0, 0);
}

void CSplitWnd::OnLButtonDown(UINT flags, CPoint point) {
    // While resizing is not allowed, the click is dropped and the splitter never starts to track.
    if (CanResize()) CSplitterWnd::OnLButtonDown(flags, point);
}

void CSplitWnd::OnLButtonDblClk(UINT flags, CPoint point) {
    if (CanResize()) CSplitterWnd::OnLButtonDblClk(flags, point);
}

void CSplitWnd::OnDestroy() {
    // Set before anything else, so that Dispatch and PSMGR_SetSplitHistory leave the views alone
    // while the window goes down.
    g_splitWndDestroyed = 1;
    KillTimer(TNTIMER_BLINK);
    m_blinkTimerOn = 0;
    m_pActiveView = nullptr;
    CSplitterWnd::OnDestroy();
}

int CSplitWnd::Dispatch(DISPLAYOP* op) {
    // Nearly every posted operation is the cursor-moved notification: it
    // returns here before anything else is looked at.
    if (op->code == DOP_NOP) return 1;
    switch (op->code) {
    case DOP_GRAPHICS_METRICS:
        // The handle arrives as an int; going through unsigned keeps a value with its top bit set
        // from being sign-extended. The window only keeps the handle and does not delete the
        // bitmap, which belongs to the soft font.
        m_hStrip = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(static_cast<unsigned>(op->metric1)));
        m_stripWidth = op->metric2;
        m_stripHeight = op->metric3;
        m_stripCount = op->metric4;
        m_stripPresent = 1;
        OnMetricsChanged();
        break;
    case DOP_GRAPHICS_END:
        if (m_pGraphicsPane) {
            SelectViewPalette(0, m_pUpperView, true);
            SelectViewPalette(1, m_pLowerView, true);
        }
        DeleteGraphicsPane();
        AttachEmulator();
        PSMGR_Frame().RemoveStatusLineBar(0);
        PSMGR_Frame().RemoveStatusLineBar(1);
        PSMGR_Frame().RecalcLayout();
        // SetFocusView may have made a status-line bar the active view, and the bars have just
        // been removed. The choice is made before the end of Dispatch, so this operation already
        // goes to the screen view.
        m_pActiveView = ScreenView();
        if (m_pActiveView && g_pCurrentEmulator) {
            m_pActiveView->SetShownRows(g_pCurrentEmulator->m_shownRows);
            m_pActiveView->UpdateScrollRanges(1);
        }
        m_partialPage = 0;
        if (m_hWnd) KillTimer(TNTIMER_CURSORPOS);
        break;
    // A null palette undoes the selection: each view gets back the one saved in its slot. The
    // order of the array must match the slots of m_savedPalettes.
    case DOP_PALETTE: {
        m_hPalette = op->palette;
        CPSMgr* views[4] = {m_pUpperView, m_pLowerView, PSMGR_Frame().StatusLineView(0),
                            PSMGR_Frame().StatusLineView(1)};
        for (int i = 0; i < 4; ++i) SelectViewPalette(i, views[i], m_hPalette == nullptr);
        if (m_hPalette && m_pUpperView && m_pUpperView->m_hWnd) {
            HDC dc = ::GetDC(m_pUpperView->m_hWnd);
            RealizePalette(dc);
            ::ReleaseDC(m_pUpperView->m_hWnd, dc);
        }
        break;
    }
    default: break;
    }
    // The view comes last, so it sees the strip, palette and active view as this operation left
    // them. The handle is checked too, because a view's window can be gone before its pointer is
    // cleared.
    if (!g_splitWndDestroyed && m_pActiveView && m_pActiveView->m_hWnd && ::IsWindow(m_pActiveView->m_hWnd))
        m_pActiveView->DoDisplayOp(op);
    // The emulator's columns or rows may have changed (132 columns, another
    // page size or emulation): the host learns them, as it did at the start.
    if (op->code == DOP_FONT_FIT || op->code == DOP_PAGE_CHANGED) TN_SendWindowSize(TN_GetMainWindow());
    return 1;
}

// Restoring without a saved palette, or selecting while none is set, does nothing, so callers need
// not test for either.
void CSplitWnd::SelectViewPalette(int slot, CPSMgr* view, bool restore) {
    if (!view || !view->m_hWnd) return;
    HPALETTE& saved = m_savedPalettes[slot];
    if (restore && !saved) return;
    if (!restore && !m_hPalette) return;
    HDC dc = ::GetDC(view->m_hWnd);
    if (restore) {
        SelectPalette(dc, saved, FALSE);
        // Emptying the slot makes a second restore harmless and lets the next selection save
        // afresh.
        saved = nullptr;
    } else {
        HPALETTE old = SelectPalette(dc, m_hPalette, FALSE);
        // Only the first replaced palette is kept. If one set palette follows another, the slot
        // still holds the one from before both.
        if (!saved) saved = old;
    }
    ::ReleaseDC(view->m_hWnd, dc);
}

TVREGCONTEXT* CSplitWnd::GetGraphicsContext() { return m_pGraphicsPane ? m_pGraphicsPane->Context() : nullptr; }

// The views have to let go of the pane before it is deleted. The member is cleared first as well,
// so GetGraphicsContext returns null during the deletion.
void CSplitWnd::DeleteGraphicsPane() {
    CGraphicsPane* pane = m_pGraphicsPane;
    if (!pane) return;
    for (CPSMgr* v : {m_pUpperView, m_pLowerView})
        if (v && v->ScreenPane() == pane) v->RestoreScreenPane();
    m_pGraphicsPane = nullptr;
    delete pane;
}

// The new size is stored even before the window exists, and never below 1. The frame is laid out
// before the views because their space depends on it.
void CSplitWnd::SetCharSize(int width, int height) {
    if (width == m_cellWidth && height == m_cellHeight) return;
    m_cellWidth = std::max(width, 1);
    m_cellHeight = std::max(height, 1);
    if (m_stripPresent) OnMetricsChanged();
    if (!m_hWnd) return;
    PSMGR_Frame().RecalcLayout();
    for (CPSMgr* v : {m_pLowerView, m_pUpperView})
        if (v) v->RecalcLayout();
    InvalidateAll(false);
}

void CSplitWnd::InvalidateAll(bool now) {
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (now ? RDW_UPDATENOW : 0));
}

void CSplitWnd::AttachEmulator() {
    // Each emulator may bring its keyboard kind's clipboard tables.
    TNCLPBRD_LoadTranslationTables();
    for (CPSMgr* v : {m_pLowerView, m_pUpperView})
        if (v) v->AttachEmulator(g_pCurrentEmulator);
}

void CSplitWnd::UpdateScreenSize() {
    CEmulator* e = g_pCurrentEmulator;
    // Set while the page has more rows than are shown: 24 shown of 48 gives 1, 24 of 24 gives 0.
    // Without an emulator or page it is 0.
    m_partialPage = e && e->Page() && e->m_shownRows < e->Page()->m_rows;
    AttachEmulator();
}

void CSplitWnd::RebindEmulator() {
    AttachEmulator();
    // The emulator may have no current page while it is being replaced:
    // then there is no position to show.
    CEmulator* e = g_pCurrentEmulator;
    // Page positions count from 0 and the display from 1, so the top left corner is shown as 1, 1.
    if (e && e->Page()) PSMGR_Frame().SetCursorPos(e->Page()->m_cursor.column + 1, e->Page()->m_cursor.row + 1);
    // Another emulation may bring another keyboard map, whose keypad and
    // cursor keys start in the emulator's modes.
    KEYBOARD_LoadMapFile(TN_GetMainWindow());
    KEYBOARD_ApplyKeyModes(TN_GetMainWindow());
}

void CSplitWnd::ResetScrollPositions() {
    for (CPSMgr* v : {m_pLowerView, m_pUpperView})
        if (v) v->ResetToLiveScreen();
}

// Copies the rows from the top down, so they enter the history in reading order. m_highestRow is
// inclusive: 9 adds ten rows, and a negative value adds none.
void CSplitWnd::PushScreenToHistory() {
    CEmulator* e = g_pCurrentEmulator;
    if (!e || !e->Page() || !m_pHistory) return;
    CScreenPage* page = e->Page();
    for (int r = 0; r <= page->m_highestRow && r < page->m_rows; ++r) m_pHistory->AddRow(page->m_pRing->RowAt(r));
}

void CSplitWnd::UpdateCaret(int force) {
    if (!m_pActiveView || !m_pActiveView->m_hWnd) return;
    m_pActiveView->HideCaret();
    CPane* pane = m_pActiveView->ScreenPane();
    // The position is updated before force is looked at, so it is refreshed either way. A newly
    // created caret has no position of its own yet, hence the second call below.
    if (pane && (pane->UpdateCaretPos() || force)) {
        pane->CreateCaret(m_pActiveView->m_hWnd);
        pane->UpdateCaretPos();
    }
    m_pActiveView->RestoreCaret(0);
}

// The active view decides; while there is no upper or no active view, resizing is allowed.
int CSplitWnd::CanResize() { return m_pUpperView ? (m_pActiveView ? m_pActiveView->CanResize() : 1) : 1; }

void CSplitWnd::StartCursorPosTimer() {
    if (!m_hWnd) return;
    SetTimer(TNTIMER_CURSORPOS, TNTIMER_CURSORPOS_MS, nullptr);
    // The state is 2 while the timer runs, and OnTimer sets it to 1 when it fires.
    if (m_pActiveView) m_pActiveView->CursorTimerState() = 2;
}

// Starts the 400 ms again, so repeated calls put off the position display until they pause for
// that long.
void CSplitWnd::RestartCursorPosTimer() {
    if (!m_hWnd) return;
    KillTimer(TNTIMER_CURSORPOS);
    SetTimer(TNTIMER_CURSORPOS, TNTIMER_CURSORPOS_MS, nullptr);
}

// Does nothing if the state is unchanged, so a repeated call does not disturb the rhythm. A real
// change starts again from phase 0.
void CSplitWnd::EnableBlinkTimer(int on) {
    if (m_blinkTimerOn == on || !m_hWnd) return;
    if (on)
        SetTimer(TNTIMER_BLINK, GetCaretBlinkTime(), nullptr);
    else
        KillTimer(TNTIMER_BLINK);
    m_blinkTimerOn = on;
    m_blinkPhase = 0;
}

void CSplitWnd::OnTimer(UINT_PTR id) {
    if (id == TNTIMER_CURSORPOS) {
        // Windows timers repeat, so this one is killed at its first tick to act as a single delay.
        KillTimer(TNTIMER_CURSORPOS);
        CEmulator* e = g_pCurrentEmulator;
        if (e && e->Page()) PSMGR_Frame().SetCursorPos(e->Page()->m_cursor.column + 1, e->Page()->m_cursor.row + 1);
        if (m_pActiveView) m_pActiveView->CursorTimerState() = 1;
        return;
    }
    if (id != TNTIMER_BLINK) return;
    // The phase alternates between 0 and -1, so it should be tested for zero or nonzero, not for
    // 1.
    m_blinkPhase = ~m_blinkPhase;
    // When split, the history view is repainted whole at every tick, whichever view is active.
    if (IsSplit() && m_pUpperView) {
        ::InvalidateRect(m_pUpperView->m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_pUpperView->m_hWnd);
    }
    CPSMgr* v = m_pActiveView;
    if (!v) return;
    // During selection tracking the whole view is repainted if it has blinking text, otherwise
    // just the history area. Without a history pane the rectangle is empty and nothing is
    // invalidated. The return skips the narrower repaints below.
    if (m_pSelection->IsTracking()) {
        RECT r = v->HistoryPane() ? v->HistoryPane()->PaneRect() : RECT{0, 0, 0, 0};
        ::InvalidateRect(v->m_hWnd, m_blinkPresent ? nullptr : &r, FALSE);
        ::UpdateWindow(v->m_hWnd);
        return;
    }
    if (m_blinkPresent) v->RepaintBlinking();
    if (v->HistoryPane()) {
        RECT r = v->HistoryPane()->PaneRect();
        if (r.right > r.left && r.bottom > r.top) {
            ::InvalidateRect(v->m_hWnd, &r, FALSE);
            ::UpdateWindow(v->m_hWnd);
        }
    }
}

// The bar is as high as the emulator's page, or one line without a page. The user's setting for
// that bar decides whether it shows, and the layout is redone in either case.
void CSplitWnd::ShowStatusLineBar(int bottom, CEmulator* emulator) {
    const int lines = emulator && emulator->Page() ? emulator->Page()->m_rows : 1;
    const int show = EMU_GetIntSetting(bottom ? EMUSET_BOT_STATUS_LINE : EMUSET_TOP_STATUS_LINE);
    CPSMgr* view = PSMGR_Frame().ShowStatusLineBar(bottom, lines, show != 0);
    if (view && emulator) view->AttachEmulator(emulator);
    PSMGR_Frame().RecalcLayout();
}

void CSplitWnd::RemoveStatusLineBar(int bottom) {
    PSMGR_Frame().RemoveStatusLineBar(bottom);
    PSMGR_Frame().RecalcLayout();
}

// 1 selects the live screen, 3 the bottom bar and any other value the top bar.
void CSplitWnd::SetFocusView(int which) {
    int value = 2;
    if (which == 1) {
        m_pActiveView = ScreenView();
        value = StatusLineDisplayValue(m_pActiveView);
    } else {
        // Read before the switch: it is the view being left whose status-line kind decides whether
        // the focus follows. If the bar has no view, the active view stays as it is.
        value = StatusLineDisplayValue(m_pActiveView);
        if (CPSMgr* bar = PSMGR_Frame().StatusLineView(which == 3 ? 1 : 0)) m_pActiveView = bar;
    }
    if (value == 1 && m_pActiveView) {
        m_pActiveView->SetFocus();
        if (CWnd* frame = AfxFindParentFrame(m_hWnd)) frame->SetFocus();
    }
}
