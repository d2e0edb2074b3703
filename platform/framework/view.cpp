// CView and CScrollView.
#include <framework/docview.h>

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    if (m_hWnd == nullptr) return nullptr;
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    }
    return cs.lpszClass != nullptr;
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != nullptr && pFrame->GetActiveView() == this) pFrame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnLButtonDown(UINT, CPoint) {
    // A click makes the view its frame's active one (splitter panes).
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame != nullptr) pFrame->SetActiveView(this);
    Default();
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
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    UpdateBars();
}

void CScrollView::OnPrepareDC(CDC* pDC, void* pInfo) {
    pDC->SetMapMode(m_nMapMode);
    pDC->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::UpdateBars() {
    if (m_hWnd == nullptr) return;
    CRect rc;
    GetClientRect(&rc);
    const int nBars[2] = {SB_HORZ, SB_VERT};
    const LONG nTotal[2] = {m_totalLog.cx, m_totalLog.cy};
    const int nClient[2] = {rc.Width(), rc.Height()};
    LONG* pPos[2] = {&m_ptScroll.x, &m_ptScroll.y};
    for (int i = 0; i < 2; ++i) {
        int nMax = std::max<LONG>(0, nTotal[i] - nClient[i]);
        *pPos[i] = std::clamp<LONG>(*pPos[i], 0, nMax);
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = nTotal[i] > nClient[i] ? nTotal[i] - 1 : 0;
        si.nPage = nTotal[i] > nClient[i] ? static_cast<UINT>(nClient[i]) : 0;
        si.nPos = *pPos[i];
        ::SetScrollInfo(m_hWnd, nBars[i], &si, TRUE);
    }
}

void CScrollView::ScrollToPosition(POINT pt) {
    CPoint old = m_ptScroll;
    m_ptScroll = pt;
    UpdateBars();
    if (old != m_ptScroll) {
        ::ScrollWindow(m_hWnd, old.x - m_ptScroll.x, old.y - m_ptScroll.y, nullptr, nullptr);
        Invalidate(FALSE);
    }
}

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
    case SB_BOTTOM: return bHorz ? m_totalLog.cx : m_totalLog.cy;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return static_cast<int>(nPos);
    default: return nCur;
    }
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, HWND) {
    ScrollToPosition(CPoint(ScrollBy(SB_HORZ, nSBCode, nPos), m_ptScroll.y));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, HWND) {
    ScrollToPosition(CPoint(m_ptScroll.x, ScrollBy(SB_VERT, nSBCode, nPos)));
}
