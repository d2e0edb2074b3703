// Tool bars, dock bars, floating frames and the saved dock state.
#include <framework/docking.h>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CFrameWnd)
IMPLEMENT_SERIAL(CDockState, CObject, 1)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
constexpr DWORD kDockBarAligns[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
constexpr int kSeparatorWidth = 8;

class CToolCmdUI : public CCmdUI {
public:
    CToolBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        UINT nStyle = m_pBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~CToolBar::TBBS_DISABLED;
        m_pBar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? nStyle : (nStyle | CToolBar::TBBS_DISABLED));
    }
    void SetCheck(int nCheck) override {
        UINT nStyle = m_pBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~CToolBar::TBBS_CHECKED;
        m_pBar->SetButtonStyle(static_cast<int>(m_nIndex), nCheck ? (nStyle | CToolBar::TBBS_CHECKED) : nStyle);
    }
    void SetText(LPCSTR) override {}
};

}  // namespace

// ---- CToolBar -----------------------------------------------------------------

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    if (m_dwStyle == 0) m_dwStyle = CBRS_TOP;
    return CWnd::Create(nullptr, nullptr, (dwStyle & ~CBRS_ALIGN_ANY & ~0x0F00) | WS_CHILD, CRect(0, 0, 0, 0),
                        pParentWnd, nID);
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
    m_buttons.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Button b;
        b.nID = lpIDArray[i];
        b.nStyle = b.nID == 0 ? TBBS_SEPARATOR : 0;
        m_buttons.push_back(b);
    }
    Invalidate();
    return TRUE;
}

UINT CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)].nID : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].nID == nIDFind) return static_cast<int>(i);
    }
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)].nStyle : 0;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    if (nIndex < 0 || nIndex >= GetCount() || m_buttons[static_cast<size_t>(nIndex)].nStyle == nStyle) return;
    m_buttons[static_cast<size_t>(nIndex)].nStyle = nStyle;
    Invalidate();
}

int CToolBar::ButtonExtent(const Button& b, BOOL bHorz) const {
    if (b.nStyle & TBBS_SEPARATOR) return kSeparatorWidth;
    return bHorz ? m_sizeButton.cx : m_sizeButton.cy;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0 || (m_dwStyle & CBRS_FLOATING);
    int nPos = 2;
    for (int i = 0; i < GetCount(); ++i) {
        int nExtent = ButtonExtent(m_buttons[static_cast<size_t>(i)], bHorz);
        if (i == nIndex) {
            *lpRect = bHorz ? CRect(nPos, 2, nPos + nExtent, 2 + m_sizeButton.cy)
                            : CRect(2, nPos, 2 + m_sizeButton.cx, nPos + nExtent);
            return;
        }
        nPos += nExtent;
    }
    ::SetRectEmpty(lpRect);
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz) {
    int nLength = 4;
    for (const Button& b : m_buttons) nLength += ButtonExtent(b, bHorz);
    return bHorz ? CSize(nLength, m_sizeButton.cy + 4) : CSize(m_sizeButton.cx + 4, nLength);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pBar = this;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_buttons[state.m_nIndex].nID;
        if (state.m_nID == 0) continue;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CToolBar::DoPaint(CDC* pDC) {
    CControlBar::DoPaint(pDC);
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (b.nStyle & TBBS_SEPARATOR) continue;
        CRect rc;
        GetItemRect(i, &rc);
        COLORREF crLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF crShadow = ::GetSysColor(COLOR_BTNSHADOW);
        if (b.nStyle & TBBS_CHECKED) {
            pDC->Draw3dRect(&rc, crShadow, crLight);
        } else {
            pDC->Draw3dRect(&rc, crLight, crShadow);
        }
    }
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
    for (int i = 0; i < GetCount(); ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (rc.PtInRect(point) && b.nID != 0 && !(b.nStyle & TBBS_DISABLED)) {
            CFrameWnd* pFrame = GetDockingFrame();
            if (pFrame != nullptr) pFrame->PostMessage(WM_COMMAND, b.nID, 0);
            return;
        }
    }
}

// ---- CDockBar -------------------------------------------------------------------

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    int nThickness = 0;
    for (CControlBar* pBar : m_bars) {
        if (!pBar->IsWindowVisible()) continue;
        CSize size = pBar->CalcFixedLayout(FALSE, bHorz);
        nThickness = std::max<int>(nThickness, bHorz ? size.cy : size.cx);
    }
    if (bHorz) return CSize(bStretch ? 32767 : 0, nThickness);
    return CSize(nThickness, bStretch ? 32767 : 0);
}

void CDockBar::LayoutBars() {
    BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    int nPos = 0;
    for (CControlBar* pBar : m_bars) {
        if (!pBar->IsWindowVisible()) continue;
        CSize size = pBar->CalcFixedLayout(FALSE, bHorz);
        if (bHorz) {
            pBar->SetWindowPos(nullptr, nPos, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            nPos += size.cx;
        } else {
            pBar->SetWindowPos(nullptr, 0, nPos, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            nPos += size.cy;
        }
    }
}

void CDockBar::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    LayoutBars();
}

void CDockBar::DockBar(CControlBar* pBar, int nPos) {
    RemoveBar(pBar);
    if (nPos < 0 || nPos > static_cast<int>(m_bars.size())) nPos = static_cast<int>(m_bars.size());
    m_bars.insert(m_bars.begin() + nPos, pBar);
    pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY);
    pBar->SetParent(this);
    pBar->ShowWindow(SW_SHOWNA);
    LayoutBars();
}

void CDockBar::RemoveBar(CControlBar* pBar) {
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), pBar), m_bars.end());
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A floating bar's commands go to the frame it belongs to.
    if (m_pDockSite != nullptr) return m_pDockSite->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- the dock site ------------------------------------------------------------------

CDockSite::~CDockSite() { DestroyDockBars(); }

void CDockSite::EnableDocking(DWORD dwDockStyle) {
    for (int i = 0; i < 4; ++i) {
        if ((dwDockStyle & kDockBarAligns[i]) == 0 || GetDockBar(kDockBarIds[i]) != nullptr) continue;
        auto* pDock = new CDockBar;
        pDock->m_dwStyle = kDockBarAligns[i];
        pDock->m_bAutoDelete = TRUE;
        if (!pDock->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), m_pFrame,
                           kDockBarIds[i])) {
            delete pDock;
            continue;
        }
        m_dockBars.push_back(pDock);
    }
}

CDockBar* CDockSite::GetDockBar(UINT nDockBarID) const {
    for (CDockBar* p : m_dockBars) {
        if (static_cast<UINT>(p->GetDlgCtrlID()) == nDockBarID) return p;
    }
    return nullptr;
}

void CDockSite::RegisterBar(CControlBar* pBar) {
    if (std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end()) m_bars.push_back(pBar);
}

namespace {
CDockBar* DockBarOf(CControlBar* pBar) {
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(pBar->m_hWnd));
    return (pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CDockBar))) ? static_cast<CDockBar*>(pParent) : nullptr;
}
CMiniDockFrameWnd* MiniFrameOf(CControlBar* pBar) {
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(pBar->m_hWnd));
    return (pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
               ? static_cast<CMiniDockFrameWnd*>(pParent)
               : nullptr;
}
}  // namespace

BOOL CDockSite::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr) return FALSE;
    if (nDockBarID == 0) {
        // The first side both the bar and the frame allow.
        for (int i = 0; i < 4 && nDockBarID == 0; ++i) {
            if ((pBar->m_dwDockStyle & kDockBarAligns[i]) && GetDockBar(kDockBarIds[i])) nDockBarID = kDockBarIds[i];
        }
    }
    CDockBar* pDock = GetDockBar(nDockBarID);
    if (pDock == nullptr) return FALSE;
    RegisterBar(pBar);
    CMiniDockFrameWnd* pMini = MiniFrameOf(pBar);
    if (CDockBar* pOld = DockBarOf(pBar)) pOld->RemoveBar(pBar);
    // The bar keeps its order by its saved place along the dock bar.
    int nPos = -1;
    if (lpRect != nullptr) {
        BOOL bHorz = (pDock->m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        nPos = 0;
        for (CControlBar* pOther : pDock->m_bars) {
            CRect rc;
            pOther->GetWindowRect(&rc);
            pDock->ScreenToClient(&rc);
            if ((bHorz ? rc.left : rc.top) < (bHorz ? lpRect->left : lpRect->top)) ++nPos;
        }
    }
    pDock->DockBar(pBar, nPos);
    if (pMini != nullptr) {
        pMini->m_pBar = nullptr;
        pMini->DestroyWindow();
    }
    m_pFrame->RecalcLayout();
    return TRUE;
}

BOOL CDockSite::FloatControlBar(CControlBar* pBar, CPoint point) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr) return FALSE;
    RegisterBar(pBar);
    CMiniDockFrameWnd* pMini = MiniFrameOf(pBar);
    CSize size = pBar->CalcFixedLayout(FALSE, TRUE);
    if (pMini == nullptr) {
        pMini = new CMiniDockFrameWnd;
        pMini->m_pDockSite = m_pFrame;
        CRect rc(point, size);
        ::AdjustWindowRectEx(&rc, WS_POPUP | WS_CAPTION, FALSE, WS_EX_TOOLWINDOW);
        if (!pMini->CreateEx(WS_EX_TOOLWINDOW, nullptr, nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE, point.x, point.y,
                             rc.Width(), rc.Height(), m_pFrame->m_hWnd, nullptr)) {
            return FALSE;
        }
    } else {
        pMini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CDockBar* pOld = DockBarOf(pBar)) {
        pOld->RemoveBar(pBar);
        pOld->LayoutBars();
    }
    pMini->m_pBar = pBar;
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | CBRS_ALIGN_TOP;
    pBar->SetParent(pMini);
    pBar->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    pBar->ShowWindow(SW_SHOWNA);
    m_pFrame->RecalcLayout();
    return TRUE;
}

void CDockSite::GetBarInfo(CControlBar* pBar, CControlBarInfo* pInfo) const {
    pInfo->m_nBarID = static_cast<UINT>(pBar->GetDlgCtrlID());
    pInfo->m_bVisible = pBar->IsWindowVisible();
    pInfo->m_bHorz = (pBar->m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
    CRect rc;
    pBar->GetWindowRect(&rc);
    if (CMiniDockFrameWnd* pMini = MiniFrameOf(pBar)) {
        pInfo->m_bFloating = TRUE;
        CRect rcFrame;
        pMini->GetWindowRect(&rcFrame);
        pInfo->m_pointPos = rcFrame.TopLeft();
        pInfo->m_bVisible = pMini->IsWindowVisible();
    } else if (CDockBar* pDock = DockBarOf(pBar)) {
        pInfo->m_bFloating = FALSE;
        pInfo->m_uMRUDockID = static_cast<UINT>(pDock->GetDlgCtrlID());
        pDock->ScreenToClient(&rc);
        pInfo->m_rectMRUDockPos = rc;
        pInfo->m_pointPos = rc.TopLeft();
    }
}

void CDockSite::SetBarInfo(CControlBar* pBar, const CControlBarInfo& info) {
    if (info.m_bFloating) {
        FloatControlBar(pBar, info.m_pointPos);
    } else {
        DockControlBar(pBar, info.m_uMRUDockID, &info.m_rectMRUDockPos);
    }
    pBar->ShowWindow(info.m_bVisible ? SW_SHOWNA : SW_HIDE);
}

void CDockSite::GetDockState(CDockState& state) const {
    state.Clear();
    for (CControlBar* pBar : m_bars) {
        CControlBarInfo info;
        GetBarInfo(pBar, &info);
        state.m_arrBarInfo.push_back(info);
    }
}

void CDockSite::SetDockState(const CDockState& state) {
    // Docked bars first, in their saved order along each edge, then floating ones.
    std::vector<CControlBarInfo> infos = state.m_arrBarInfo;
    std::stable_sort(infos.begin(), infos.end(), [](const CControlBarInfo& a, const CControlBarInfo& b) {
        if (a.m_bFloating != b.m_bFloating) return !a.m_bFloating;
        return a.m_rectMRUDockPos.left + a.m_rectMRUDockPos.top < b.m_rectMRUDockPos.left + b.m_rectMRUDockPos.top;
    });
    for (const CControlBarInfo& info : infos) {
        for (CControlBar* pBar : m_bars) {
            if (static_cast<UINT>(pBar->GetDlgCtrlID()) == info.m_nBarID) SetBarInfo(pBar, info);
        }
    }
    m_pFrame->RecalcLayout();
}

void CDockSite::DestroyDockBars() {
    for (CControlBar* pBar : m_bars) {
        if (CMiniDockFrameWnd* pMini = MiniFrameOf(pBar)) {
            // The bar goes back to the frame so that it outlives the small frame.
            pBar->SetParent(m_pFrame);
            pMini->m_pBar = nullptr;
            pMini->DestroyWindow();
        } else if (DockBarOf(pBar) != nullptr && ::IsWindow(m_pFrame->m_hWnd)) {
            pBar->SetParent(m_pFrame);
        }
    }
    m_bars.clear();
    std::vector<CDockBar*> docks;
    docks.swap(m_dockBars);
    for (CDockBar* pDock : docks) {
        if (pDock->m_hWnd != nullptr) pDock->DestroyWindow();
    }
}

// ---- CFrameWnd's docking members --------------------------------------------------------

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    if (m_pDockSite == nullptr) m_pDockSite = new CDockSite(this);
    m_pDockSite->EnableDocking(dwDockStyle);
}

BOOL CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    return m_pDockSite != nullptr && m_pDockSite->DockControlBar(pBar, nDockBarID, lpRect);
}

BOOL CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point) {
    return m_pDockSite != nullptr && m_pDockSite->FloatControlBar(pBar, point);
}

void CFrameWnd::DestroyDockBars() {
    CDockSite* pSite = m_pDockSite;
    m_pDockSite = nullptr;
    delete pSite;
}

void CFrameWnd::GetDockState(CDockState& state) const {
    state.Clear();
    if (m_pDockSite != nullptr) m_pDockSite->GetDockState(state);
}

void CFrameWnd::SetDockState(const CDockState& state) {
    if (m_pDockSite != nullptr) m_pDockSite->SetDockState(state);
}

// ---- CDockState ------------------------------------------------------------------------

CDockState::~CDockState() = default;

void CDockState::Clear() { m_arrBarInfo.clear(); }

void CDockState::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(m_arrBarInfo.size());
        for (const CControlBarInfo& info : m_arrBarInfo) {
            ar << info.m_nBarID << info.m_bVisible << info.m_bFloating << info.m_bHorz << info.m_pointPos
               << info.m_uMRUDockID << info.m_rectMRUDockPos;
        }
        return;
    }
    Clear();
    DWORD_PTR nCount = ar.ReadCount();
    for (DWORD_PTR i = 0; i < nCount && ar.IsOK(); ++i) {
        CControlBarInfo info;
        ar >> info.m_nBarID >> info.m_bVisible >> info.m_bFloating >> info.m_bHorz >> info.m_pointPos >>
            info.m_uMRUDockID >> info.m_rectMRUDockPos;
        if (ar.IsOK()) m_arrBarInfo.push_back(info);
    }
}

void CDockState::SaveState(LPCSTR lpszProfileName) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr || lpszProfileName == nullptr) return;
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        Serialize(ar);
    }
    UINT nSize = static_cast<UINT>(mem.GetLength());
    BYTE* pData = mem.Detach();
    pApp->WriteProfileBinary(lpszProfileName, "DockState", pData, nSize);
    std::free(pData);
}

void CDockState::LoadState(LPCSTR lpszProfileName) {
    Clear();
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr || lpszProfileName == nullptr) return;
    LPBYTE pData = nullptr;
    UINT nSize = 0;
    if (!pApp->GetProfileBinary(lpszProfileName, "DockState", &pData, &nSize)) return;
    CMemFile mem(pData, nSize);
    CArchive ar(&mem, CArchive::load);
    Serialize(ar);
    if (!ar.IsOK()) Clear();
    ar.Close();
    mem.Close();
    delete[] pData;
}
