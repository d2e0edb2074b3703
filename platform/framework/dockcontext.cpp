// Moving control bars with the mouse: the dock context tracks a drag that
// starts on a bar's own surface (or on its small frame's caption), shows
// the place the bar would take as an inverted rectangle on the frame, and
// docks or floats the bar when the button comes up.
#include <framework/docking.h>

#include <cstdlib>

namespace {

constexpr int kThinFrame = 1;   // docking: the bar's outline
constexpr int kThickFrame = 3;  // floating: the small frame's outline
constexpr DWORD kMiniFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

BOOL IsInDockOrMiniFrame(const CControlBar* pBar) {
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(pBar->m_hWnd));
    return pParent != nullptr &&
           (pParent->IsKindOf(RUNTIME_CLASS(CDockBar)) || pParent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
}

BOOL CtrlHeld(UINT nFlags) { return (nFlags & MK_CONTROL) != 0 || ::GetKeyState(VK_CONTROL) < 0; }

// Escape gives the bar back where it was. The keys go to the focus, not
// to the bar, so a hook watches them while a drag runs (one at a time on
// the user-interface thread).
CDockContext* g_pTracking = nullptr;
HHOOK g_hKeyHook = nullptr;

LRESULT CALLBACK TrackingKeyHook(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HC_ACTION && wParam == VK_ESCAPE && g_pTracking != nullptr) {
        if ((static_cast<DWORD>(lParam) & 0x80000000U) == 0) g_pTracking->CancelDrag();
        return 1;
    }
    return ::CallNextHookEx(g_hKeyHook, nCode, wParam, lParam);
}

void WatchKeys(CDockContext* pContext) {
    g_pTracking = pContext;
    if (g_hKeyHook == nullptr) {
        g_hKeyHook = ::SetWindowsHookExA(WH_KEYBOARD, &TrackingKeyHook, nullptr, ::GetCurrentThreadId());
    }
}

void StopWatchingKeys(CDockContext* pContext) {
    if (g_pTracking != pContext) return;
    g_pTracking = nullptr;
    if (g_hKeyHook != nullptr) ::UnhookWindowsHookEx(g_hKeyHook);
    g_hKeyHook = nullptr;
}

void InvertFrame(HDC hdc, const CRect& rc, int nThickness) {
    ::PatBlt(hdc, rc.left, rc.top, rc.Width(), nThickness, DSTINVERT);
    ::PatBlt(hdc, rc.left, rc.bottom - nThickness, rc.Width(), nThickness, DSTINVERT);
    ::PatBlt(hdc, rc.left, rc.top + nThickness, nThickness, rc.Height() - 2 * nThickness, DSTINVERT);
    ::PatBlt(hdc, rc.right - nThickness, rc.top + nThickness, nThickness, rc.Height() - 2 * nThickness, DSTINVERT);
}

}  // namespace

// ---- CControlBar's part in docking by the mouse -------------------------------

CControlBar::~CControlBar() {
    delete m_pDockContext;
    CDockSite::ForgetBar(this);
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle;
    if (dwDockStyle != 0 && m_pDockContext == nullptr) {
        m_pDockContext = new CDockContext(this);
    } else if (dwDockStyle == 0 && m_pDockContext != nullptr && !m_pDockContext->IsTracking()) {
        delete m_pDockContext;
        m_pDockContext = nullptr;
    }
}

int CControlBar::HitItem(CPoint) const { return -1; }

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The bar's own handlers first; then its controls speak for the frame.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (lParam == 0) return FALSE;
    CFrameWnd* pFrame = GetDockingFrame();
    return pFrame != nullptr && pFrame->OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

void CControlBar::OnLButtonDown(UINT, CPoint point) {
    if (m_pDockContext != nullptr && HitItem(point) < 0 && IsInDockOrMiniFrame(this)) {
        ClientToScreen(&point);
        m_pDockContext->StartDrag(point);
        return;
    }
    Default();
}

void CControlBar::OnLButtonDblClk(UINT, CPoint point) {
    if (m_pDockContext != nullptr && HitItem(point) < 0 && IsInDockOrMiniFrame(this)) {
        m_pDockContext->ToggleDocking();
        return;
    }
    Default();
}

void CControlBar::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_pDockContext != nullptr && m_pDockContext->IsTracking()) {
        ClientToScreen(&point);
        m_pDockContext->Move(point, CtrlHeld(nFlags));
        return;
    }
    Default();
}

void CControlBar::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_pDockContext != nullptr && m_pDockContext->IsTracking()) {
        ClientToScreen(&point);
        m_pDockContext->EndDrag(point, CtrlHeld(nFlags));
        return;
    }
    Default();
}

LRESULT CControlBar::OnCaptureChanged(WPARAM, LPARAM lParam) {
    if (m_pDockContext != nullptr && m_pDockContext->IsTracking() && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_pDockContext->CancelDrag();
    }
    return Default();
}

void CControlBar::OnDestroy() {
    // A small frame left without its bar closes; not now, inside the
    // destruction of its child.
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(m_hWnd));
    if (pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
        auto* pMini = static_cast<CMiniDockFrameWnd*>(pParent);
        if (pMini->m_pBar == this) {
            pMini->m_pBar = nullptr;
            pMini->PostMessage(WM_CLOSE);
        }
    }
    Default();
}

// ---- CDockContext -------------------------------------------------------------

CDockContext::~CDockContext() {
    if (m_bTracking) CancelDrag();
}

CFrameWnd* CDockContext::DockSite() const { return CDockSite::SiteOf(m_pBar); }

void CDockContext::StartDrag(CPoint ptScreen) {
    if (m_bTracking || DockSite() == nullptr || m_pBar->m_hWnd == nullptr) return;
    CRect rcBar;
    m_pBar->GetWindowRect(&rcBar);
    m_ptStart = ptScreen;
    m_sizeBarOffset = ptScreen - rcBar.TopLeft();
    m_bMoved = FALSE;
    m_bDrawn = FALSE;
    m_nTargetDockBar = 0;
    m_bTracking = TRUE;
    m_pBar->SetCapture();
    WatchKeys(this);
}

void CDockContext::Move(CPoint ptScreen, BOOL bNoDock) {
    if (!m_bTracking) return;
    Track(ptScreen, bNoDock);
}

void CDockContext::Track(CPoint ptScreen, BOOL bNoDock) {
    if (!m_bMoved) {
        // A press that stays put is not a drag.
        if (std::abs(ptScreen.x - m_ptStart.x) < ::GetSystemMetrics(SM_CXDRAG) &&
            std::abs(ptScreen.y - m_ptStart.y) < ::GetSystemMetrics(SM_CYDRAG)) {
            return;
        }
        m_bMoved = TRUE;
    }
    CFrameWnd* pSite = DockSite();
    if (pSite == nullptr) return;
    CPoint ptBar = ptScreen - m_sizeBarOffset;
    CRect rcHorz(ptBar, m_pBar->CalcFixedLayout(FALSE, TRUE));
    CRect rcVert(ptBar, m_pBar->CalcFixedLayout(FALSE, FALSE));
    CDockBar* pDock = bNoDock ? nullptr : pSite->m_pDockSite->DockBarAt(m_pBar, rcHorz, rcVert);
    if (pDock != nullptr) {
        m_nTargetDockBar = static_cast<UINT>(pDock->GetDlgCtrlID());
        m_rectTrack = (pDock->m_dwStyle & CBRS_ORIENT_HORZ) ? rcHorz : rcVert;
    } else {
        // The small frame around the bar, where the bar is now.
        m_nTargetDockBar = 0;
        m_rectTrack = rcHorz;
        ::AdjustWindowRectEx(&m_rectTrack, kMiniFrameStyle, FALSE, WS_EX_TOOLWINDOW);
    }
    DrawTrackRect(FALSE);
}

void CDockContext::DrawTrackRect(BOOL bErase) {
    CFrameWnd* pSite = DockSite();
    if (pSite == nullptr) return;
    HDC hdc = ::GetWindowDC(pSite->m_hWnd);
    if (hdc == nullptr) return;
    CRect rcSite;
    pSite->GetWindowRect(&rcSite);
    // Inverting again takes the old rectangle away.
    if (m_bDrawn) {
        CRect rc = m_rectDrawn;
        rc.OffsetRect(-rcSite.left, -rcSite.top);
        InvertFrame(hdc, rc, m_bDrawnThick ? kThickFrame : kThinFrame);
        m_bDrawn = FALSE;
    }
    if (!bErase) {
        m_rectDrawn = m_rectTrack;
        m_bDrawnThick = m_nTargetDockBar == 0;
        CRect rc = m_rectDrawn;
        rc.OffsetRect(-rcSite.left, -rcSite.top);
        InvertFrame(hdc, rc, m_bDrawnThick ? kThickFrame : kThinFrame);
        m_bDrawn = TRUE;
    }
    ::ReleaseDC(pSite->m_hWnd, hdc);
}

void CDockContext::EndDrag(CPoint ptScreen, BOOL bNoDock) {
    if (!m_bTracking) return;
    Track(ptScreen, bNoDock);
    DrawTrackRect(TRUE);
    m_bTracking = FALSE;
    StopWatchingKeys(this);
    if (::GetCapture() == m_pBar->m_hWnd) ::ReleaseCapture();
    CFrameWnd* pSite = DockSite();
    if (!m_bMoved || pSite == nullptr) return;
    if (m_nTargetDockBar != 0) {
        pSite->DockControlBar(m_pBar, m_nTargetDockBar, &m_rectTrack);
    } else {
        pSite->FloatControlBar(m_pBar, m_rectTrack.TopLeft());
    }
}

void CDockContext::CancelDrag() {
    if (!m_bTracking) return;
    DrawTrackRect(TRUE);
    m_bTracking = FALSE;
    StopWatchingKeys(this);
    if (::GetCapture() == m_pBar->m_hWnd) ::ReleaseCapture();
    // Sizing the bar for either side may have rearranged it.
    m_pBar->CalcFixedLayout(FALSE, m_pBar->IsFloating() || (m_pBar->m_dwStyle & CBRS_ORIENT_HORZ) != 0);
}

void CDockContext::ToggleDocking() {
    CFrameWnd* pSite = DockSite();
    if (pSite == nullptr || m_bTracking) return;
    if (m_pBar->IsFloating()) {
        UINT nID = m_pBar->m_uMRUDockID;
        CRect rc = m_pBar->m_rectMRUDockPos;
        pSite->ClientToScreen(&rc);
        // A dock bar the bar may not use any more gives the first it may.
        if (nID != 0 && pSite->m_pDockSite->GetDockBar(nID) != nullptr &&
            (pSite->m_pDockSite->GetDockBar(nID)->m_dwStyle & m_pBar->m_dwDockStyle) != 0) {
            pSite->DockControlBar(m_pBar, nID, &rc);
        } else {
            pSite->DockControlBar(m_pBar);
        }
        return;
    }
    CPoint pt = m_pBar->m_ptMRUFloatPos;
    if (pt.x == static_cast<LONG>(0x80000000)) {
        CRect rcBar;
        m_pBar->GetWindowRect(&rcBar);
        pt = rcBar.TopLeft();
    }
    pSite->FloatControlBar(m_pBar, pt);
}
