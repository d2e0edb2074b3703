// The caret of the terminal view, the focus, the popup menu and the hit
// test of a client point. The caret follows the emulator's cursor only
// while the session is connected: either the system caret (setting 209 on,
// which blinks by itself) or a steady block drawn here by inverting the
// cursor cell.
#include "psmgr.h"

#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "dbcs.h"
#include "panes.h"
#include "splitwnd.h"

namespace {

int CW() { return g_pSplitWnd ? g_pSplitWnd->m_cellWidth : 1; }
int CH() { return g_pSplitWnd ? g_pSplitWnd->m_cellHeight : 1; }
bool Connected() { return PSMGR_IsConnected(); }

// Line sizes 1-3 (double width, double height top and bottom) are drawn twice as wide.
bool DoubleWidthRow(CScreenPage* page, int row) {
    if (!page || row < 0 || row >= page->m_rows) return false;
    const int size = page->m_pRing->RowAt(row)->LineSize();
    return size >= 1 && size <= 3;
}

}  // namespace

void CPSMgr::HideCaret() {
    if (!Connected()) return;
    if (m_blinkingCursor)
        ::HideCaret(m_hWnd);
    else
        DrawOwnCaret(0);
    ++m_caretHide;
}

int CPSMgr::RestoreCaret(int force) {
    if (!Connected()) return 0;
    if (m_caretHide <= 1 && !force && m_pEmulator && m_pEmulator->Page()) {
        POINT p{};
        CScreenPage* page = m_pEmulator->Page();
        if (!m_pScreenPane || !m_pScreenPane->CursorToPixel(&p, POINT{page->m_cursor.column, page->m_cursor.row}))
            return 0;
        // Text being composed in the input method shows at the cursor.
        if (m_pEmulator->m_pModes && (m_pEmulator->Modes(0) & MODE_DBCS_HOST) && DBCS_ImeIsOpen(m_hWnd))
            DBCS_ImeSetCompositionWindow(m_hWnd, p);
    }
    if (m_caretHide > 0) --m_caretHide;
    if (m_blinkingCursor)
        ::ShowCaret(m_hWnd);
    else if (m_caretHide == 0)
        // Drawn only when the last hide is undone: an inverted cell drawn
        // under a pending hide would be painted over and left behind.
        DrawOwnCaret(1);
    return 1;
}

void CPSMgr::SetCaretShown(int show) {
    while (m_caretHide > 0)
        if (!RestoreCaret(1)) break;
    if (show) RestoreCaret(0);
}

void CPSMgr::DrawOwnCaret(int show) {
    if (m_ownCaretShown == show || !m_hWnd) return;
    // The hidden block is the one drawn, even when the row's size changed since.
    const POINT at = show ? m_ownCaretNew : m_ownCaretOld;
    int width = m_ownCaretWidth;
    if (show) {
        CScreenPage* page = m_pEmulator ? m_pEmulator->Page() : nullptr;
        width = page && DoubleWidthRow(page, page->m_cursor.row) ? 2 * CW() : CW();
    }
    RECT r{at.x, at.y, at.x + width, at.y + CH()};
    HDC dc = ::GetDC(m_hWnd);
    ::InvertRect(dc, &r);
    ::ReleaseDC(m_hWnd, dc);
    if (show) m_ownCaretOld = m_ownCaretNew, m_ownCaretWidth = width;
    m_ownCaretShown = show;
}

void CPSMgr::DestroyCaret() {
    if (m_pScreenPane) m_pScreenPane->DestroyCaret();
    m_caretHide = 0;
}

int CPSMgr::HitTestCell(POINT* cell, POINT point) {
    switch (m_role) {
    case PSROLE_HISTORY:
        return m_pHistoryPane && m_pHistoryPane->PixelToCell(cell, point) ? PSROLE_HISTORY : PSROLE_NONE;
    case PSROLE_SCREEN:
    case PSROLE_BOTTOM_STATUS:
    case PSROLE_TOP_STATUS: return m_pScreenPane && m_pScreenPane->PixelToCell(cell, point) ? m_role : PSROLE_NONE;
    case PSROLE_SINGLE:
        if (m_pScreenPane && m_pScreenPane->PixelToCell(cell, point)) return 1;
        if (m_pHistoryPane && m_pHistoryPane->PixelToCell(cell, point)) return 0;
        return PSROLE_NONE;
    default: return PSROLE_NONE;
    }
}

void CPSMgr::OnSetFocus(CWnd* old) {
    if (m_role >= PSROLE_SCREEN && m_role <= PSROLE_TOP_STATUS) {
        if (g_pSplitWnd) g_pSplitWnd->UpdateCaret(1);
        RestoreCaret(0);
        if (m_role != PSROLE_SCREEN && m_role != PSROLE_SINGLE) {
            // A host status line passes the focus on to the terminal window.
            if (g_pSplitWnd && g_pSplitWnd->m_hWnd) ::SetFocus(g_pSplitWnd->m_hWnd);
            return;
        }
    }
    CView::OnSetFocus(old);
}

void CPSMgr::OnKillFocus(CWnd* next) {
    if (m_role >= PSROLE_SCREEN && m_role <= PSROLE_TOP_STATUS) {
        HideCaret();
        DestroyCaret();
    }
    CView::OnKillFocus(next);
}

// ---- The screen pane's caret ----------------------------------------------------------

void CScreenPane::CreateCaret(HWND window) {
    CEmulator* e = m_pView->Emulator();
    if (!Connected() || !e || !e->Page()) return;
    CPSMgr* active = g_pSplitWnd && g_pSplitWnd->ActiveView() ? g_pSplitWnd->ActiveView() : m_pView;
    active->HideCaret();
    active->DestroyCaret();
    // Setting 7: bit 7 a grey caret; 0 a block a cell wide, else a bar.
    const int shape = EMU_GetIntSetting(7) & 0xFF;
    int width = (shape & 0x7F) == 0 ? CW() : ::GetSystemMetrics(SM_CXBORDER) * 2;
    m_caretWide = DoubleWidthRow(e->Page(), e->Page()->m_cursor.row) ? 1 : 0;
    if (m_caretWide) width *= 2;
    if (m_pView->BlinkingCursor())
        ::CreateCaret(window, (shape & 0x80) ? reinterpret_cast<HBITMAP>(1) : nullptr, width, CH());
    m_caretMade = 1;
    m_pView->RestoreCaret(0);
}

int CScreenPane::UpdateCaretPos() {
    CEmulator* e = m_pView->Emulator();
    if (!Connected() || !e || !e->Page()) return 0;
    m_pView->HideCaret();
    CScreenPage* page = e->Page();
    const bool wide = DoubleWidthRow(page, page->m_cursor.row);
    POINT p{};
    if (!CursorToPixel(&p, POINT{wide ? page->m_cursor.column * 2 : page->m_cursor.column, page->m_cursor.row}))
        return 0;
    // A caret made for the other line size is made again by the caller, and
    // so is one that the focused view lacks (the focus came before the emulator).
    if (wide != (m_caretWide != 0)) return 1;
    if (!m_caretMade && ::GetFocus() == m_pView->m_hWnd) return 1;
    if (!g_pSplitWnd || !g_pSplitWnd->m_caretEnabled || p.y + CH() > m_paneRect.bottom) return 0;
    if (m_pView->BlinkingCursor())
        ::SetCaretPos(p.x, p.y);
    else
        m_pView->SetOwnCaretPos(p);
    m_pView->SetCaretShown(1);
    return 0;
}

void CScreenPane::DestroyCaret() {
    if (m_pView->BlinkingCursor() && m_caretMade) ::DestroyCaret();
    m_caretMade = 0;
}

// ---- The popup menu -------------------------------------------------------------------

HMENU PSMGR_MakePopupMenu() {
    HMENU menu = ::CreatePopupMenu();
    HMENU print = ::CreatePopupMenu();
    ::AppendMenuA(print, MF_STRING, 207, "&Screen");
    ::AppendMenuA(print, MF_STRING, 209, "&Auto Mode");
    ::AppendMenuA(print, MF_STRING, 210, "Control &Mode");
    ::AppendMenuA(menu, MF_STRING, 220, "&Copy");
    ::AppendMenuA(menu, MF_STRING, 221, "&Paste");
    ::AppendMenuA(menu, MF_STRING, 308, "&Block Selection");
    ::AppendMenuA(menu, MF_STRING, 309, "Block P&aste");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(print), "P&rint");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 269, "Reset Si&ze");
    ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(menu, MF_STRING, 340, "Session &Title");
    if (EMU_GetIntSetting(24) == 1) ::CheckMenuItem(menu, 308, MF_BYCOMMAND | MF_CHECKED);
    if (EMU_GetIntSetting(37) == 1) ::CheckMenuItem(menu, 309, MF_BYCOMMAND | MF_CHECKED);
    char pause[64] = {};
    PREFERIO_LoadAppString(3519, pause, sizeof pause);
    if (!pause[0]) lstrcpynA(pause, "&Pause", sizeof pause);
    // The pause item of a serial connection is the serial one.
    const UINT command = EMU_GetIntSetting(38) == 2 ? 297 : 292;
    ::InsertMenuA(menu, 269, MF_BYCOMMAND | MF_STRING, command, pause);
    return menu;
}

void CPSMgr::OnRButtonDown(UINT, CPoint point) {
    if (!g_pSplitWnd || !g_pSplitWnd->m_hWnd) return;
    POINT p = point;
    ::ClientToScreen(m_hWnd, &p);
    POINT inSplit = p;
    ::ScreenToClient(g_pSplitWnd->m_hWnd, &inSplit);
    RECT client{};
    ::GetClientRect(g_pSplitWnd->m_hWnd, &client);
    if (!::PtInRect(&client, inSplit)) return;
    HMENU menu = PSMGR_MakePopupMenu();
    HWND owner = TN_GetMainWindow() ? TN_GetMainWindow() : ::GetParent(g_pSplitWnd->m_hWnd);
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, owner, nullptr);
    ::DestroyMenu(menu);
}
