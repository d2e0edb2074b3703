// Dock bars, floating frames, the frame's docking and the saved dock state.
#include <framework/docking.h>

// Docks control bars along a frame's four edges or floats them in small popup frames, and saves
// and restores that arrangement. A frame's CDockSite keeps the registered bars and the edge dock
// bars, and CFrameWnd's members forward to it once EnableDocking has made it. Whether a bar is
// docked or floating is read from its parent window, so moving a bar means reparenting it,
// correcting the lists and recalculating the frame's layout. GetDockState copies the bars' places
// into a CDockState, which an archive carries to and from the application's profile, and
// SetDockState docks or floats the bars from it.
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNAMIC(CMiniDockFrameWnd, CFrameWnd)
IMPLEMENT_SERIAL(CDockState, CObject, 1)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
    ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
    ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// The two tables are read with the same index, so a side's ID and its alignment bit must stay at
// the same position. The order is also the order of preference: top, bottom, left, right.
constexpr UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
constexpr DWORD kDockBarAligns[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
}  // namespace

// ---- CDockBar -------------------------------------------------------------------

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    // Only visible bars count, and the thickest one decides. Horizontal bars 26 and 30 high give a
    // thickness of 30; with no visible bar it is 0 and the dock bar shrinks to a line.
    int nThickness = 0;
    for (CControlBar* pBar : m_bars) {
        if (!(pBar->GetStyle() & WS_VISIBLE)) continue;
        CSize size = pBar->CalcFixedLayout(FALSE, bHorz);
        nThickness = std::max<int>(nThickness, bHorz ? size.cy : size.cx);
    }
    if (bHorz) return CSize(bStretch ? 32767 : 0, nThickness);
    return CSize(nThickness, bStretch ? 32767 : 0);
}

// Places the visible bars end to end in the order of m_bars, without gaps or wrapping. In a
// horizontal dock bar, widths of 100 and 60 put the bars at x 0 and 100, and a third one at 160. A
// hidden bar keeps its place in the list but takes no space.
void CDockBar::LayoutBars() {
    BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    int nPos = 0;
    for (CControlBar* pBar : m_bars) {
        if (!(pBar->GetStyle() & WS_VISIBLE)) continue;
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
    // Taking the bar out first keeps it from being listed twice when it is docked again in the
    // same dock bar. It has to come before the range check, because the list may now be one
    // shorter.
    RemoveBar(pBar);
    // A negative position, or one past the end, means after the last bar.
    if (nPos < 0 || nPos > static_cast<int>(m_bars.size())) nPos = static_cast<int>(m_bars.size());
    m_bars.insert(m_bars.begin() + nPos, pBar);
    // The bar takes over this dock bar's side and loses its floating mark; its other style bits
    // stay.
    pBar->m_dwStyle = (pBar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (m_dwStyle & CBRS_ALIGN_ANY);
    // The parent window is what DockBarOf later goes by to tell that the bar is docked here.
    pBar->SetParent(this);
    pBar->ShowWindow(SW_SHOWNA);
    LayoutBars();
}

// Changes the list only: the bar's window keeps its parent, and the remaining bars stay where they
// are until LayoutBars runs. A bar that is not in the list changes nothing.
void CDockBar::RemoveBar(CControlBar* pBar) {
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), pBar), m_bars.end());
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A floating bar's commands go to the frame it belongs to.
    if (m_pDockSite != nullptr) return m_pDockSite->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDown(WPARAM wParam, LPARAM lParam) {
    // A press on the caption starts the bar's own drag and returns without Default, so the
    // system's move loop does not start as well. Other hits, or a frame without a bar, get the
    // usual handling.
    if (wParam == HTCAPTION && m_pBar != nullptr && m_pBar->m_pDockContext != nullptr) {
        ::SetActiveWindow(m_hWnd);
        // The halves of lParam are signed screen coordinates. On a monitor left of the primary one
        // x can be 0xFFF6, which must become -10 and not 65526.
        m_pBar->m_pDockContext->StartDrag(CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        return 0;
    }
    return Default();
}

LRESULT CMiniDockFrameWnd::OnNcLButtonDblClk(WPARAM wParam, LPARAM) {
    if (wParam == HTCAPTION && m_pBar != nullptr && m_pBar->m_pDockContext != nullptr) {
        m_pBar->m_pDockContext->ToggleDocking();
        return 0;
    }
    return Default();
}

void CMiniDockFrameWnd::OnClose() {
    // The close box hides the bar; the program may show it again.
    if (m_pBar != nullptr && m_pDockSite != nullptr) {
        // Returning here skips the base class's closing, so this handler leaves the small frame
        // and its link to the bar in place.
        m_pDockSite->ShowControlBar(m_pBar, FALSE, FALSE);
        return;
    }
    CFrameWnd::OnClose();
}

// ---- the dock site ------------------------------------------------------------------

namespace {
// Every frame's docking, so that a bar going away leaves none of them
// pointing at it (one user-interface thread).
std::vector<CDockSite*>& LiveSites() {
    // The vector is allocated once and not freed, so it is still there for a site destroyed late
    // in the program's exit, whatever the order of static destructors.
    static auto* sites = new std::vector<CDockSite*>();
    return *sites;
}
}  // namespace

CDockSite::CDockSite(CFrameWnd* pFrame) : m_pFrame(pFrame) { LiveSites().push_back(this); }

// The site stays in the live list while its windows are destroyed and leaves it before its memory
// goes, so ForgetBar does not walk a freed site.
CDockSite::~CDockSite() {
    DestroyDockBars();
    auto& sites = LiveSites();
    sites.erase(std::remove(sites.begin(), sites.end(), this), sites.end());
}

// Visits the sites one by one because RegisterBar does not take a bar out of another frame's list.
// The pointer is only compared, not followed, so it does not matter how far the bar's destruction
// has come.
void CDockSite::ForgetBar(CControlBar* pBar) {
    for (CDockSite* pSite : LiveSites()) {
        auto& bars = pSite->m_bars;
        bars.erase(std::remove(bars.begin(), bars.end(), pBar), bars.end());
        for (CDockBar* pDock : pSite->m_dockBars) pDock->RemoveBar(pBar);
    }
}

void CDockSite::EnableDocking(DWORD dwDockStyle) {
    for (int i = 0; i < 4; ++i) {
        // A side that already has its dock bar is skipped, so a later call can add sides without
        // making any twice.
        if ((dwDockStyle & kDockBarAligns[i]) == 0 || GetDockBar(kDockBarIds[i]) != nullptr) continue;
        auto* pDock = new CDockBar;
        pDock->m_dwStyle = kDockBarAligns[i];
        // The dock bar is to delete itself along with its window, which is why DestroyDockBars
        // destroys windows but deletes nothing.
        pDock->m_bAutoDelete = TRUE;
        if (!pDock->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), m_pFrame,
                           kDockBarIds[i])) {
            delete pDock;
            // A side whose window could not be made is left out and the others are still tried;
            // docking to it then returns FALSE.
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

// Finds the dock bar a rectangle in screen coordinates touches, among the sides the bar allows.
// Top and bottom are tested with rcHorz, left and right with rcVert, since the bar has a different
// shape in each. The first hit in table order wins, so in a corner the top goes before the left.
CDockBar* CDockSite::DockBarAt(CControlBar* pBar, const CRect& rcHorz, const CRect& rcVert) const {
    for (int i = 0; i < 4; ++i) {
        if ((pBar->m_dwDockStyle & kDockBarAligns[i]) == 0) continue;
        CDockBar* pDock = GetDockBar(kDockBarIds[i]);
        if (pDock == nullptr || !(pDock->GetStyle() & WS_VISIBLE)) continue;
        CRect rcDock;
        pDock->GetWindowRect(&rcDock);
        // An empty dock bar is a line along the frame's edge: a rectangle
        // reaching over the edge touches it.
        if (rcDock.Width() == 0) rcDock.InflateRect(1, 0);
        // IntersectRect finds nothing in a rectangle without area. An empty top dock bar at y 100
        // is therefore tested as 99 to 101.
        if (rcDock.Height() == 0) rcDock.InflateRect(0, 1);
        CRect rcHit;
        const CRect& rcBar = (kDockBarAligns[i] & CBRS_ORIENT_HORZ) ? rcHorz : rcVert;
        if (rcHit.IntersectRect(&rcDock, &rcBar)) return pDock;
    }
    return nullptr;
}

void CDockSite::RegisterBar(CControlBar* pBar) {
    // A bar is listed once however often it is docked or floated. SetDockState relies on this
    // while it walks m_bars.
    if (std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end()) m_bars.push_back(pBar);
}

namespace {
// Asks the window itself for its parent, so no separate record of the bar's place can go stale.
// The result is null for a bar that is floating or sits directly in a frame.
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

// The place is kept in the frame's client coordinates, so it still holds after the frame has been
// moved. SetBarInfo turns it back into screen coordinates.
void CDockSite::RememberDockPlace(CControlBar* pBar, CDockBar* pDock) const {
    pBar->m_uMRUDockID = static_cast<UINT>(pDock->GetDlgCtrlID());
    CRect rc;
    pBar->GetWindowRect(&rc);
    m_pFrame->ScreenToClient(&rc);
    pBar->m_rectMRUDockPos = rc;
}

// Docks the bar at the given side, or at the first one allowed when nDockBarID is 0. lpRect is in
// screen coordinates and only picks the place among the other bars; null puts the bar last. It
// returns FALSE before changing anything when the bar has no window or the side has no dock bar.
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
    // The small frame must be looked up now: once the bar is docked, its parent no longer leads
    // there.
    CMiniDockFrameWnd* pMini = MiniFrameOf(pBar);
    // With the bar out of its old list, it does not count itself below when it moves within the
    // same dock bar.
    if (CDockBar* pOld = DockBarOf(pBar)) pOld->RemoveBar(pBar);
    // The bar takes its place in order along the dock bar.
    int nPos = -1;
    // The position is the number of bars that start before the rectangle. With bars at left 0, 100
    // and 200, a rectangle at 150 gives 2, between the second and the third. A bar starting at the
    // same point is not counted, so the new one goes before it.
    if (lpRect != nullptr) {
        BOOL bHorz = (pDock->m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
        nPos = 0;
        for (CControlBar* pOther : pDock->m_bars) {
            CRect rc;
            pOther->GetWindowRect(&rc);
            if ((bHorz ? rc.left : rc.top) < (bHorz ? lpRect->left : lpRect->top)) ++nPos;
        }
    }
    // The floating position has to be read while the small frame still exists.
    if (pMini != nullptr) {
        CRect rcMini;
        pMini->GetWindowRect(&rcMini);
        pBar->m_ptMRUFloatPos = rcMini.TopLeft();
    }
    pDock->DockBar(pBar, nPos);
    // The layout gives the dock bar its size and place, so it must run before RememberDockPlace
    // measures the bar.
    m_pFrame->RecalcLayout();
    RememberDockPlace(pBar, pDock);
    if (pMini != nullptr) {
        // The small frame goes only now that the bar has another parent; destroying it earlier
        // would destroy the bar's window as its child.
        pMini->m_pBar = nullptr;
        pMini->DestroyWindow();
    }
    m_pFrame->RecalcLayout();
    return TRUE;
}

// Floats the bar with the small frame's outer top left corner at point, in screen coordinates. A
// bar that already floats keeps its small frame, which is only moved and resized.
BOOL CDockSite::FloatControlBar(CControlBar* pBar, CPoint point) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr) return FALSE;
    RegisterBar(pBar);
    CMiniDockFrameWnd* pMini = MiniFrameOf(pBar);
    CDockBar* pOld = DockBarOf(pBar);
    // The place to return to is measured while the bar is still docked.
    if (pOld != nullptr) RememberDockPlace(pBar, pOld);
    // The style changes before the small frame is made, because the bar is measured as a floating
    // one. If creation fails, the old style is put back, and the bar has not yet left its dock
    // bar.
    DWORD dwOldStyle = pBar->m_dwStyle;
    pBar->m_dwStyle = (pBar->m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | CBRS_ALIGN_TOP;
    CSize size = pBar->CalcFixedLayout(FALSE, TRUE);
    constexpr DWORD kMiniStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The rectangle is grown from the bar's size to the size with caption and border. Only its
    // width and height are used afterwards; the position stays point.
    CRect rc(point, size);
    ::AdjustWindowRectEx(&rc, kMiniStyle, FALSE, WS_EX_TOOLWINDOW);
    if (pMini == nullptr) {
        pMini = new CMiniDockFrameWnd;
        pMini->m_pDockSite = m_pFrame;
        // The small frame's caption is the bar's title.
        CString strTitle;
        pBar->GetWindowText(strTitle);
        if (!pMini->CreateEx(WS_EX_TOOLWINDOW, nullptr, strTitle, kMiniStyle | WS_VISIBLE, point.x, point.y,
                             rc.Width(), rc.Height(), m_pFrame->m_hWnd, nullptr)) {
            pBar->m_dwStyle = dwOldStyle;
            return FALSE;
        }
    } else {
        pMini->SetWindowPos(nullptr, point.x, point.y, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The bars left behind are laid out again at once to close the gap.
    if (pOld != nullptr) {
        pOld->RemoveBar(pBar);
        pOld->LayoutBars();
    }
    pMini->m_pBar = pBar;
    pBar->m_ptMRUFloatPos = point;
    pBar->SetParent(pMini);
    pBar->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    pBar->ShowWindow(SW_SHOWNA);
    m_pFrame->RecalcLayout();
    return TRUE;
}

// Fills in the remembered places first and then replaces them with the live ones where the bar has
// them. A docked bar thus reports its present side and rectangle, and a floating bar keeps those
// of its last docking.
void CDockSite::GetBarInfo(CControlBar* pBar, CControlBarInfo* pInfo) const {
    pInfo->m_nBarID = static_cast<UINT>(pBar->GetDlgCtrlID());
    pInfo->m_bVisible = pBar->IsWindowVisible();
    // A floating bar counts as horizontal, since FloatControlBar gives it the top alignment.
    pInfo->m_bHorz = (pBar->m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
    CRect rc;
    pBar->GetWindowRect(&rc);
    pInfo->m_uMRUDockID = pBar->m_uMRUDockID;
    pInfo->m_rectMRUDockPos = pBar->m_rectMRUDockPos;
    pInfo->m_ptMRUFloatPos = pBar->m_ptMRUFloatPos;
    if (CMiniDockFrameWnd* pMini = MiniFrameOf(pBar)) {
        pInfo->m_bFloating = TRUE;
        CRect rcFrame;
        pMini->GetWindowRect(&rcFrame);
        pInfo->m_pointPos = rcFrame.TopLeft();
        // For a floating bar the small frame's visibility is what is saved, as that is the window
        // the user sees.
        pInfo->m_bVisible = pMini->IsWindowVisible();
    } else if (CDockBar* pDock = DockBarOf(pBar)) {
        pInfo->m_bFloating = FALSE;
        pInfo->m_uMRUDockID = static_cast<UINT>(pDock->GetDlgCtrlID());
        CRect rcInFrame = rc;
        m_pFrame->ScreenToClient(&rcInFrame);
        pInfo->m_rectMRUDockPos = rcInFrame;
        // For a docked bar m_pointPos is relative to the dock bar, for a floating one it is on the
        // screen. SetBarInfo reads it only for floating bars.
        pDock->ScreenToClient(&rc);
        pInfo->m_pointPos = rc.TopLeft();
    }
}

void CDockSite::SetBarInfo(CControlBar* pBar, const CControlBarInfo& info) {
    if (info.m_bFloating) {
        FloatControlBar(pBar, info.m_pointPos);
        // Floating a docked bar has just overwritten its remembered dock place with the present
        // one, so the saved values are set afterwards. The docking branch does the same with the
        // floating position.
        pBar->m_uMRUDockID = info.m_uMRUDockID;
        pBar->m_rectMRUDockPos = info.m_rectMRUDockPos;
    } else {
        CRect rc = info.m_rectMRUDockPos;
        m_pFrame->ClientToScreen(&rc);
        DockControlBar(pBar, info.m_uMRUDockID, &rc);
        pBar->m_ptMRUFloatPos = info.m_ptMRUFloatPos;
    }
    // Visibility comes last because docking and floating both show the bar.
    m_pFrame->ShowControlBar(pBar, info.m_bVisible, FALSE);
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
    // Bars along one edge share one coordinate, so left plus top orders them along it: top bars at
    // (0,0) and (120,0) have the keys 0 and 120. How bars of different edges mix does not matter,
    // as each edge has its own list.
    std::stable_sort(infos.begin(), infos.end(), [](const CControlBarInfo& a, const CControlBarInfo& b) {
        if (a.m_bFloating != b.m_bFloating) return !a.m_bFloating;
        return a.m_rectMRUDockPos.left + a.m_rectMRUDockPos.top < b.m_rectMRUDockPos.left + b.m_rectMRUDockPos.top;
    });
    for (const CControlBarInfo& info : infos) {
        // Bars are matched by control ID. A record without a bar is skipped, and a bar without a
        // record stays where it is. The loop's iterator stays valid because docking a bar already
        // registered adds nothing to m_bars.
        for (CControlBar* pBar : m_bars) {
            if (static_cast<UINT>(pBar->GetDlgCtrlID()) == info.m_nBarID) SetBarInfo(pBar, info);
        }
    }
    m_pFrame->RecalcLayout();
}

void CDockSite::DestroyDockBars() {
    // The bars go with the dock bars and small frames they are in; the
    // program makes them again when it wants them.
    std::vector<CControlBar*> bars;
    // The lists are moved into locals first, so a ForgetBar call during the destruction cannot
    // change the vector being walked.
    bars.swap(m_bars);
    for (CControlBar* pBar : bars) {
        if (pBar->m_hWnd == nullptr) continue;
        if (CMiniDockFrameWnd* pMini = MiniFrameOf(pBar)) {
            pMini->m_pBar = nullptr;
            pMini->DestroyWindow();
        }
    }
    std::vector<CDockBar*> docks;
    docks.swap(m_dockBars);
    for (CDockBar* pDock : docks) {
        if (pDock->m_hWnd != nullptr) pDock->DestroyWindow();
    }
}

// ---- a bar's own record ------------------------------------------------------------

void CControlBar::GetBarInfo(CControlBarInfo* pInfo) {
    if (pInfo == nullptr) return;
    CFrameWnd* pSite = CDockSite::SiteOf(this);
    if (pSite != nullptr) {
        pSite->m_pDockSite->GetBarInfo(this, pInfo);
        return;
    }
    // Without a dock site only the bar's own fields can be filled in; m_bHorz and m_pointPos keep
    // what they held.
    pInfo->m_nBarID = static_cast<UINT>(GetDlgCtrlID());
    pInfo->m_bVisible = IsWindowVisible();
    pInfo->m_bFloating = IsFloating();
    pInfo->m_uMRUDockID = m_uMRUDockID;
    pInfo->m_rectMRUDockPos = m_rectMRUDockPos;
    pInfo->m_ptMRUFloatPos = m_ptMRUFloatPos;
}

void CControlBar::SetBarInfo(const CControlBarInfo* pInfo, CFrameWnd*) {
    // Only the places to go back to: the program docks or floats the bar.
    if (pInfo == nullptr) return;
    m_uMRUDockID = pInfo->m_uMRUDockID;
    m_rectMRUDockPos = pInfo->m_rectMRUDockPos;
    m_ptMRUFloatPos = pInfo->m_ptMRUFloatPos;
}

// Returns the frame whose dock site manages the bar. For a floating bar the docking frame may be
// the small one, so the search goes on to the frame that owns it. Null means that no docking is
// enabled there.
CFrameWnd* CDockSite::SiteOf(const CControlBar* pBar) {
    CFrameWnd* pFrame = pBar->GetDockingFrame();
    if (pFrame != nullptr && pFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
        pFrame = static_cast<CMiniDockFrameWnd*>(pFrame)->m_pDockSite;
    }
    return pFrame != nullptr && pFrame->m_pDockSite != nullptr ? pFrame : nullptr;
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
    // The member is cleared before the site is deleted, so docking calls arriving during the
    // destruction find no site and do nothing.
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

// The order of the fields is the stored format: reading must take them exactly as writing put
// them, and a changed order or a new field makes stored states unreadable.
void CDockState::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(m_arrBarInfo.size());
        for (const CControlBarInfo& info : m_arrBarInfo) {
            ar << info.m_nBarID << info.m_bVisible << info.m_bFloating << info.m_bHorz << info.m_pointPos
               << info.m_uMRUDockID << info.m_rectMRUDockPos << info.m_ptMRUFloatPos;
        }
        return;
    }
    Clear();
    DWORD_PTR nCount = ar.ReadCount();
    // The count alone is not relied on. If it says 10 and the archive fails in the fourth record,
    // the loop ends with three whole records.
    for (DWORD_PTR i = 0; i < nCount && ar.IsOK(); ++i) {
        CControlBarInfo info;
        ar >> info.m_nBarID >> info.m_bVisible >> info.m_bFloating >> info.m_bHorz >> info.m_pointPos >>
            info.m_uMRUDockID >> info.m_rectMRUDockPos >> info.m_ptMRUFloatPos;
        if (ar.IsOK()) m_arrBarInfo.push_back(info);
    }
}

void CDockState::SaveState(LPCSTR lpszProfileName) {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr || lpszProfileName == nullptr) return;
    CMemFile mem;
    {
        // The inner block ends the archive's life, which flushes its buffer into mem; the length
        // taken before that could be short.
        CArchive ar(&mem, CArchive::store);
        Serialize(ar);
    }
    UINT nSize = static_cast<UINT>(mem.GetLength());
    // Detach hands the buffer over to this function, which must release it with free after the
    // profile has copied it out.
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
    // A partly read state is dropped as a whole, so the caller gets either the full arrangement or
    // an empty one.
    if (!ar.IsOK()) Clear();
    ar.Close();
    // mem works directly on pData, so the archive and the file are closed before the buffer is
    // deleted.
    mem.Close();
    delete[] pData;
}
