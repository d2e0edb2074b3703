// CView and CScrollView.
#include <framework/docview.h>
#include <framework/splitter.h>

// Implements the window that shows a document, and a scrolling kind of it. CView joins its
// document at creation, becomes the frame's active view on a click, and offers commands to the
// document after itself. Its scroll calls reach a splitter's shared bar if there is one, else the
// window's own. In CScrollView the state is m_ptScroll: bar messages pass through OnScroll,
// ScrollBy and OnScrollBy to ScrollToPosition, UpdateBars clamps it and sets the bars, and
// OnPrepareDC shifts the drawing by it.
IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

namespace {

// The splitter that holds pView as one of its panes, or null.
CSplitterWnd* SplitterOf(const CView* pView) {
    if (pView->m_hWnd == nullptr) return nullptr;
    // The permanent map gives only the framework's own objects, whose run-time class can be
    // tested; a temporary wrapper would not tell.
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(pView->m_hWnd));
    if (pParent == nullptr || !pParent->IsKindOf(RUNTIME_CLASS(CSplitterWnd))) return nullptr;
    auto* pSplitter = static_cast<CSplitterWnd*>(pParent);
    // A splitter can have children that are not panes, such as its shared scroll bars, so the
    // parent's class alone does not settle it.
    return pSplitter->IsChildPane(const_cast<CView*>(pView), nullptr, nullptr) ? pSplitter : nullptr;
}

}  // namespace

CFrameWnd* AfxFindParentFrame(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    // The search starts at the parent, so a frame's own handle finds the frame around it, not
    // itself.
    for (HWND h = ::GetParent(hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd* p = CWnd::FromHandlePermanent(h);
        if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

CView::~CView() {
    // Takes the view off the document's list, which would otherwise keep a pointer to a deleted
    // object.
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const { return AfxFindParentFrame(m_hWnd); }

CScrollBar* CView::GetScrollBarCtrl(int nBar) const {
    CSplitterWnd* pSplitter = SplitterOf(this);
    return pSplitter != nullptr ? pSplitter->GetScrollBarCtrl(const_cast<CView*>(this), nBar) : nullptr;
}

// Each scroll-bar call goes to the shared bar's control or to the view's own bar.
int CView::GetScrollPos(int nBar) const {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    return pBar != nullptr ? pBar->GetScrollPos() : ::GetScrollPos(m_hWnd, nBar);
}

int CView::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    return pBar != nullptr ? pBar->SetScrollPos(nPos, bRedraw) : ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

void CView::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    if (pBar != nullptr) {
        pBar->GetScrollRange(lpMinPos, lpMaxPos);
    } else {
        ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
    }
}

void CView::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    if (pBar != nullptr) {
        pBar->SetScrollRange(nMinPos, nMaxPos, bRedraw);
    } else {
        ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
    }
}

BOOL CView::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo) const {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    return pBar != nullptr ? pBar->GetScrollInfo(lpScrollInfo) : ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

BOOL CView::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    CScrollBar* pBar = GetScrollBarCtrl(nBar);
    return pBar != nullptr ? pBar->SetScrollInfo(lpScrollInfo, bRedraw)
                           : ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw) != 0;
}

void CView::ShowScrollBar(UINT nBar, BOOL bShow) {
    // Shared bars are separate controls for the two directions, so each direction is looked up by
    // itself and may take a different path.
    if (nBar == SB_BOTH) {
        ShowScrollBar(SB_HORZ, bShow);
        ShowScrollBar(SB_VERT, bShow);
        return;
    }
    CScrollBar* pBar = GetScrollBarCtrl(static_cast<int>(nBar));
    if (pBar != nullptr) {
        pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    } else {
        ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
    }
}

BOOL CView::OnScroll(UINT, UINT, BOOL) { return FALSE; }

BOOL CView::OnScrollBy(CSize, BOOL) { return FALSE; }

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    // A class chosen by the caller is kept. The default one accepts double-clicks and erases with
    // the system window colour.
    if (cs.lpszClass == nullptr) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    }
    return cs.lpszClass != nullptr;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // The context arrives through the creation parameters. A view made without one is still
    // created, but joins no document here.
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    CFrameWnd* pFrame = GetParentFrame();
    // Done while the parent windows can still be found, so the frame is not left with a pointer to
    // a view that is going away.
    if (pFrame != nullptr && pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    // Must come before OnDraw, as this is where CScrollView sets the mapping mode and the scrolled
    // origin.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnLButtonDown(UINT, CPoint) {
    // A click makes the view its frame's active one (splitter panes).
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != nullptr) pFrame->SetActiveView(this);
    Default();
}

void CView::OnSetFocus(CWnd* pOldWnd) {
    // A splitter pane that gets the focus becomes its frame's active view.
    CFrameWnd* pFrame = SplitterOf(this) != nullptr ? GetParentFrame() : nullptr;
    // The test avoids a circle: activating a view can set the focus through OnActivateView, which
    // leads back here.
    if (pFrame != nullptr && pFrame->GetActiveView() != this) pFrame->SetActiveView(this);
    CWnd::OnSetFocus(pOldWnd);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
    if (bActivate && pActivateView == this && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The view's own handlers win, and the document is asked only about what they leave.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CScrollView -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    // A page or line size of 0 is allowed and makes ScrollBy derive that step itself.
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* pDC, void* pInfo) {
    pDC->SetMapMode(m_nMapMode);
    // Moves the origin up and left by the scrolled distance: in MM_TEXT, with m_ptScroll.y at 100,
    // a point at 150 is drawn at 50.
    pDC->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
    CView::OnPrepareDC(pDC, pInfo);
}

CPoint CScrollView::ClampScroll(CPoint pt) const {
    CRect rc;
    GetClientRect(&rc);
    // A total of 1000 in a client width of 300 allows 0 to 700. When everything fits the limit is
    // 0, and the inner maximum keeps the bounds of clamp in order.
    pt.x = std::clamp<LONG>(pt.x, 0, std::max<LONG>(0, m_totalLog.cx - rc.Width()));
    pt.y = std::clamp<LONG>(pt.y, 0, std::max<LONG>(0, m_totalLog.cy - rc.Height()));
    return pt;
}

void CScrollView::UpdateBars() {
    if (m_hWnd == nullptr) return;
    CRect rc;
    GetClientRect(&rc);
    const int nBars[2] = {SB_HORZ, SB_VERT};
    const LONG nTotal[2] = {m_totalLog.cx, m_totalLog.cy};
    const int nClient[2] = {rc.Width(), rc.Height()};
    m_ptScroll = ClampScroll(m_ptScroll);
    const LONG nPos[2] = {m_ptScroll.x, m_ptScroll.y};
    for (int i = 0; i < 2; ++i) {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // Windows lets the thumb go up to nMax - nPage + 1, here 999 - 300 + 1 = 700 for a total
        // of 1000 and a client of 300, the same limit as in ClampScroll. When everything fits,
        // range and page are both 0, so there is nothing to scroll.
        si.nMax = nTotal[i] > nClient[i] ? nTotal[i] - 1 : 0;
        si.nPage = nTotal[i] > nClient[i] ? static_cast<UINT>(nClient[i]) : 0;
        si.nPos = nPos[i];
        SetScrollInfo(nBars[i], &si, TRUE);
    }
}

void CScrollView::ScrollToPosition(POINT pt) {
    CPoint old = m_ptScroll;
    m_ptScroll = pt;
    // UpdateBars clamps the new position, so the comparison must come after it to see the distance
    // really moved.
    UpdateBars();
    if (old.x != m_ptScroll.x || old.y != m_ptScroll.y) {
        ::ScrollWindow(m_hWnd, old.x - m_ptScroll.x, old.y - m_ptScroll.y, nullptr, nullptr);
        Invalidate(FALSE);
    }
}

// Works out a target position without clamping or moving; OnScrollBy does both. With no sizes set,
// a client width of 300 gives a page of 270 and a line of 27.
int CScrollView::ScrollBy(int nBar, UINT nSBCode, UINT nPos) {
    CRect rc;
    GetClientRect(&rc);
    bool bHorz = nBar == SB_HORZ;
    int nCur = bHorz ? m_ptScroll.x : m_ptScroll.y;
    int nPage = bHorz ? (m_pageDev.cx ? m_pageDev.cx : rc.Width() * 9 / 10) : (m_pageDev.cy ? m_pageDev.cy : rc.Height() * 9 / 10);
    int nLine = bHorz ? (m_lineDev.cx ? m_lineDev.cx : std::max(1, nPage / 10)) : (m_lineDev.cy ? m_lineDev.cy : std::max(1, nPage / 10));
    switch (nSBCode) {
    case SB_LINEUP: return nCur - nLine;
    case SB_LINEDOWN: return nCur + nLine;
    case SB_PAGEUP: return nCur - nPage;
    case SB_PAGEDOWN: return nCur + nPage;
    case SB_TOP: return 0;
    // The total lies past the last position, and ClampScroll brings it back, for instance from
    // 1000 to 700.
    case SB_BOTTOM: return bHorz ? m_totalLog.cx : m_totalLog.cy;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return static_cast<int>(nPos);
    default: return nCur;
    }
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // A larger client lowers the highest position: for a total of 1000, growing from 300 to 500
    // brings it from 700 down to 500.
    UpdateBars();
}

// The low byte carries the horizontal code and the high byte the vertical one, and 0xFF tells
// OnScroll to leave that direction alone.
void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, HWND) { OnScroll(MAKEWORD(nSBCode, 0xFF), nPos, TRUE); }

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, HWND) { OnScroll(MAKEWORD(0xFF, nSBCode), nPos, TRUE); }

BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
    CPoint pt = m_ptScroll;
    if (LOBYTE(nScrollCode) != 0xFF) pt.x = ScrollBy(SB_HORZ, LOBYTE(nScrollCode), nPos);
    if (HIBYTE(nScrollCode) != 0xFF) pt.y = ScrollBy(SB_VERT, HIBYTE(nScrollCode), nPos);
    return OnScrollBy(pt - m_ptScroll, bDoScroll);
}

BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
    CPoint pt = ClampScroll(m_ptScroll + sizeScroll);
    // FALSE means the clamped move would change nothing, such as a line down at the very end. With
    // bDoScroll off, the call only tells whether a move is possible.
    if (pt.x == m_ptScroll.x && pt.y == m_ptScroll.y) return FALSE;
    if (bDoScroll) ScrollToPosition(pt);
    return TRUE;
}
