// CStatusBar: pane layout, painting, owner-drawn panes and idle updates.
#include <framework/statusbar.h>

// Keeps a row of panes and turns them into rectangles that painting and GetItemRect share.
// SetIndicators fills the panes from a list of IDs and measures their strings, so the window has
// to exist by then for the widths to be real. LayoutPanes rebuilds m_rects from the text widths
// and the client width before the rectangles are read. A new style or text normally invalidates
// the window or the one pane, and DoPaint draws the result. In idle updates OnUpdateCmdUI offers
// the panes to command handlers, whose answers come back through SetPaneStyle and SetPaneText.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr int kPaneGap = 2;

// Update handlers set a pane's text, enable it and pop it out.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        // Only the disabled bit changes and the other style bits are carried over. A handler that
        // repeats its last answer produces the same style, so SetPaneStyle returns early and idle
        // updates cause no repaint.
        UINT nStyle = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!bOn) nStyle |= SBPS_DISABLED;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), nStyle);
    }
    void SetCheck(int nCheck) override {
        UINT nStyle = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (nCheck) nStyle |= SBPS_POPOUT;
        m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), nStyle);
    }
    void SetText(LPCSTR lpszText) override { m_pBar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }
};

}  // namespace

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    // A style without an alignment bit docks at the bottom. The alignment is kept in m_dwStyle and
    // stripped from the style given to the window.
    if (m_dwStyle == 0) m_dwStyle = CBRS_BOTTOM;
    DWORD dwWindowStyle = (dwStyle & ~CBRS_ALIGN_ANY & ~0x0F00) | WS_CHILD;
    return CWnd::Create(nullptr, nullptr, dwWindowStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CStatusBar::TextWidth(LPCSTR lpszText) const {
    // Without a window there is no DC to measure with, so the width is 0. Panes loaded before
    // Create keep that 0, because nothing later measures their text again.
    if (lpszText == nullptr || *lpszText == '\0' || m_hWnd == nullptr) return 0;
    HDC hDC = ::GetDC(m_hWnd);
    HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {0, 0};
    ::GetTextExtentPointA(hDC, lpszText, lstrlenA(lpszText), &size);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
    return size.cx;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
    // The old panes go entirely, including text, styles and item data set since the last call.
    m_panes.assign(static_cast<size_t>(nIDCount), Pane());
    BOOL bOk = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        Pane& pane = m_panes[static_cast<size_t>(i)];
        pane.nID = lpIDArray[i];
        if (pane.nID == ID_SEPARATOR) {
            pane.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
            continue;
        }
        // A missing string makes the result FALSE but does not stop the loop, so the remaining
        // panes are still loaded and laid out.
        if (!pane.strText.LoadString(pane.nID)) bOk = FALSE;
        pane.cxText = TextWidth(pane.strText);
    }
    LayoutPanes();
    Invalidate();
    return bOk;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == nIDFind) return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

// Works from left to right. Suppose m_cxBorder is 1, the client is 200 wide, and a stretching pane
// of text width 0 precedes one of 40. Then nFixed is 4 + 44 = 48 and cxExtra is 200 - 1 - 48 =
// 151. The first pane covers 1 to 154 and the second 156 to 198.
void CStatusBar::LayoutPanes() const {
    // Sized before the window check, so m_rects has one entry per pane even without a window and
    // can be indexed like m_panes.
    m_rects.assign(m_panes.size(), CRect());
    if (m_hWnd == nullptr) return;
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    int nFixed = 0;
    int nStretch = 0;
    for (const Pane& pane : m_panes) {
        nFixed += pane.cxText + 2 * m_cxBorder + kPaneGap;
        if (pane.nStyle & SBPS_STRETCH) ++nStretch;
    }
    // Clamped at 0: in a window too narrow for the panes the stretching pane keeps its own width,
    // and the later ones run past the right edge.
    int cxExtra = std::max(0, client.Width() - m_cxBorder - nFixed);
    int x = m_cxBorder;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        int cx = pane.cxText + 2 * m_cxBorder;
        // The stretching pane takes what the others leave (the first such pane).
        if ((pane.nStyle & SBPS_STRETCH) && nStretch > 0) {
            cx += cxExtra;
            cxExtra = 0;
            nStretch = 0;
        }
        m_rects[i] = CRect(x, client.top + m_cyBorder, x + cx, client.bottom - m_cyBorder + 1);
        x += cx + kPaneGap;
    }
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    // Laid out afresh, so the answer fits the current client size. An index out of range gives an
    // empty rectangle.
    LayoutPanes();
    *lpRect = (nIndex >= 0 && nIndex < GetCount()) ? m_rects[static_cast<size_t>(nIndex)] : CRect();
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    // The caller's width replaces the measured one, and a negative width counts as 0.
    pane.cxText = std::max(0, cxWidth);
    LayoutPanes();
    Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    // Needed for the idle updates, which set styles again and again; without it each pass would
    // repaint the whole bar.
    if (pane.nStyle == nStyle) return;
    pane.nStyle = nStyle;
    LayoutPanes();
    Invalidate();
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

// The pane keeps its width whatever the new text measures, so only its own rectangle needs
// repainting. With bUpdate FALSE the text is stored and shows at the next paint.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    CString strNew(lpszNewText);
    if (pane.strText == strNew) return TRUE;
    pane.strText = strNew;
    if (bUpdate && m_hWnd != nullptr) {
        LayoutPanes();
        ::InvalidateRect(m_hWnd, &m_rects[static_cast<size_t>(nIndex)], TRUE);
    }
    return TRUE;
}

void CStatusBar::SetPaneItemData(int nIndex, ULONG_PTR dwData) {
    if (nIndex >= 0 && nIndex < GetCount()) m_panes[static_cast<size_t>(nIndex)].dwData = dwData;
}

// Does nothing here; a derived class overrides it to paint panes that have SBPS_OWNERDRAW.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL) {
    int cyText = 13;
    if (m_hWnd != nullptr) {
        HDC hDC = ::GetDC(m_hWnd);
        HGDIOBJ hOld = ::SelectObject(hDC, ::GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        if (::GetTextMetricsA(hDC, &tm)) cyText = tm.tmHeight;
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(m_hWnd, hDC);
    }
    // The height is the font's plus both borders and 2 more: with m_cyBorder at 1 and the fallback
    // of 13 it is 13 + 2 + 2 = 17.
    return CSize(bStretch ? 32767 : 0, cyText + 2 * m_cyBorder + 2);
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    LayoutPanes();
    Invalidate();
}

void CStatusBar::DoPaint(CDC* pDC) {
    CControlBar::DoPaint(pDC);
    LayoutPanes();
    HGDIOBJ hOldFont = pDC->SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    pDC->SetBkMode(TRANSPARENT);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        CRect rc = m_rects[i];
        if (!(pane.nStyle & SBPS_NOBORDERS)) {
            COLORREF crShadow = ::GetSysColor(COLOR_BTNSHADOW);
            COLORREF crLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            if (pane.nStyle & SBPS_POPOUT) {
                pDC->Draw3dRect(&rc, crLight, crShadow);
            } else {
                // Shadow at the top left and light at the bottom right make the pane look sunken;
                // the popped-out case swaps the two colours.
                pDC->Draw3dRect(&rc, crShadow, crLight);
            }
        }
        CRect rcInner = rc;
        rcInner.DeflateRect(m_cxBorder, 1);
        if (pane.nStyle & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT dis = {};
            dis.CtlType = 0;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
            // The item ID is the pane's index, not its command ID, so DrawItem can use it to look
            // up the pane.
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = m_hWnd;
            dis.hDC = pDC->m_hDC;
            dis.rcItem = rcInner;
            dis.itemData = pane.dwData;
            DrawItem(&dis);
            continue;
        }
        // A disabled pane keeps its border and place but shows no text. Owner-drawn panes never
        // get here, so DrawItem has to look at the style itself.
        if (pane.nStyle & SBPS_DISABLED) continue;
        pDC->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
        pDC->DrawText(pane.strText, &rcInner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    pDC->SelectObject(hOldFont);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CStatusCmdUI state;
    state.m_pBar = this;
    // The loop index doubles as the pane index that CStatusCmdUI passes back to the bar, so
    // m_nIndex must match the position in m_panes.
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].nID;
        if (state.m_nID == ID_SEPARATOR) continue;
        // Indicators without a handler keep their text; they are not commands.
        state.DoUpdate(pTarget, FALSE);
        (void)bDisableIfNoHndler;
    }
}
