// CToolBar: the tool bar control under the framework's control bar, with
// its buttons from command ids, images from one bitmap strip, borders (and
// a gripper) outside the control's client area, button states from update
// handlers, tool tips and fly-by help from the commands' strings.
#include <framework/docking.h>
#include <framework/statusbar.h>

// Wraps the common tool bar window so that a frame's layout can dock, float and turn it. CreateEx
// must come before SetButtons and SetBitmap, which fail without a window; sizes set earlier are
// kept and sent when the window is made. The control itself holds the buttons, so reads and
// changes pass through GetButton and SetButton. BorderRect is the one source of the margins that
// layout, client area and painting share. OnUpdateCmdUI lets command handlers set each button's
// state, and mouse moves together with a timer keep the fly-by help current.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

namespace {

constexpr int kSeparatorWidth = 8;
constexpr int kGripperRoom = 6;
constexpr UINT_PTR kFlybyTimer = 0xE000;
constexpr UINT kFlybyCheckMs = 200;
// Light grey is the button face in tool bar bitmaps and shows through.
constexpr COLORREF kImageFace = RGB(192, 192, 192);

// Handed to update handlers in place of a menu item: m_nIndex says which button they change, and
// Enable and SetCheck rewrite only their own bits of its style word.
class CToolCmdUI : public CCmdUI {
public:
    CToolBar* m_pBar = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        UINT nStyle = m_pBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        m_pBar->SetButtonStyle(static_cast<int>(m_nIndex), bOn ? nStyle : (nStyle | TBBS_DISABLED));
    }
    void SetCheck(int nCheck) override {
        UINT nStyle = m_pBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1) nStyle |= TBBS_CHECKED;
        if (nCheck == 2) nStyle |= TBBS_INDETERMINATE;
        m_pBar->SetButtonStyle(static_cast<int>(m_nIndex), nStyle);
    }
    void SetText(LPCSTR) override {}
};

// The part of a command's string a tool tip (second part, after the line
// break) or the status bar (first part) shows.
CString CommandText(UINT nID, BOOL bTip) {
    CString str, part;
    if (nID == 0 || !str.LoadString(nID)) return CString();
    // The text is split at the line break, so "Open a file\nOpen" gives "Open" for a tip and "Open
    // a file" otherwise.
    AfxExtractSubString(part, str, bTip ? 1 : 0);
    return part;
}

}  // namespace

CToolBar::~CToolBar() {
    // The window goes first, while the image list it draws from still exists. The list and the
    // strip belong to this object.
    if (m_hWnd != nullptr) DestroyWindow();
    if (m_hImageList != nullptr) ImageList_Destroy(m_hImageList);
    if (m_hbmImageWell != nullptr) ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
    // The rectangle carries four border widths, not a position. All zeros keeps the widths already
    // held, which is what Create passes.
    if (!rcBorders.IsRectNull()) {
        m_cxLeftBorder = rcBorders.left;
        m_cyTopBorder = rcBorders.top;
        m_cxRightBorder = rcBorders.right;
        m_cyBottomBorder = rcBorders.bottom;
    }
    m_dwStyle = dwStyle & CBRS_ALL;
    if ((m_dwStyle & CBRS_ALIGN_ANY) == 0) m_dwStyle |= CBRS_TOP;
    // The control neither places nor sizes itself: the frame's layout does.
    DWORD dwCtrl = (dwCtrlStyle & 0xFFFF) | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    if (m_dwStyle & CBRS_TOOLTIPS) dwCtrl |= TBSTYLE_TOOLTIPS;
    // The CBRS_ bits overlap window and control style bits, so they are taken out before the
    // control's own styles go in.
    DWORD dwWindow = (dwStyle & ~static_cast<DWORD>(CBRS_ALL)) | dwCtrl | WS_CHILD;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, dwWindow, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
    SetOwner(pParentWnd);
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(m_sizeImage.cx, m_sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(m_sizeButton.cx, m_sizeButton.cy));
    // Clicks go to the frame wherever the bar is docked or floated.
    SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(SafeHwnd(pParentWnd)), 0);
    // A bar made again (after its window went with the dock bars) starts
    // afresh, with the images it had.
    m_bVertical = FALSE;
    m_nFlybyID = 0;
    m_rcLastBorder = BorderRect();
    // SWP_FRAMECHANGED brings a WM_NCCALCSIZE, so the client area is worked out again with the
    // values just reset.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    MakeImageList();
    return TRUE;
}

// Replaces the whole set of buttons. The old ones are gone even when adding the new ones fails,
// and a count of 0 just empties the bar.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (m_hWnd == nullptr || nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
    for (int i = GetCount(); i-- > 0;) SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(i), 0);
    std::vector<TBBUTTON> buttons(static_cast<size_t>(nIDCount));
    int iImage = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON& b = buttons[static_cast<size_t>(i)];
        b.iString = -1;
        if (lpIDArray[i] == ID_SEPARATOR) {
            b.iBitmap = kSeparatorWidth;
            b.fsStyle = TBSTYLE_SEP;
        } else {
            // Only real buttons use up an image: for the ids 101, separator, 102 the images are 0
            // and 1, and the separator's iBitmap is its width of 8.
            b.iBitmap = iImage++;
            b.idCommand = static_cast<int>(lpIDArray[i]);
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = TBSTYLE_BUTTON;
        }
    }
    if (nIDCount > 0 &&
        !SendMessage(TB_ADDBUTTONSA, static_cast<WPARAM>(nIDCount), reinterpret_cast<LPARAM>(buttons.data()))) {
        return FALSE;
    }
    if (m_bVertical) {
        // The new buttons have no wrap bits yet, and SetVertical returns at once when the flag
        // already matches, so the flag is cleared to force the pass.
        m_bVertical = FALSE;
        SetVertical(TRUE);
    }
    Invalidate();
    return TRUE;
}

BOOL CToolBar::LoadBitmap(LPCSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    if (hInst == nullptr) return FALSE;
    HBITMAP hbm = ::LoadBitmapA(hInst, lpszResourceName);
    return hbm != nullptr && SetBitmap(hbm);
}

// Once stored, the bitmap belongs to the bar: a different one set later, or the destructor,
// deletes it. It is kept after the list is built because SetSizes and a second CreateEx cut it
// again.
BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell) {
    if (hbmImageWell == nullptr || m_hWnd == nullptr) return FALSE;
    if (m_hbmImageWell != nullptr && m_hbmImageWell != hbmImageWell) ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = hbmImageWell;
    return MakeImageList();
}

BOOL CToolBar::MakeImageList() {
    if (m_hbmImageWell == nullptr) return TRUE;
    BITMAP bm = {};
    if (!::GetObjectA(m_hbmImageWell, sizeof(bm), &bm) || bm.bmWidth < m_sizeImage.cx) return FALSE;
    HIMAGELIST hNew = ImageList_Create(m_sizeImage.cx, m_sizeImage.cy, ILC_MASK | ILC_COLOR32,
                                       bm.bmWidth / m_sizeImage.cx, 0);
    if (hNew == nullptr) return FALSE;
    ImageList_AddMasked(hNew, m_hbmImageWell, kImageFace);
    // The control gets the new list before the old one is destroyed, so it is not left drawing
    // from a freed list.
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(hNew));
    if (m_hImageList != nullptr) ImageList_Destroy(m_hImageList);
    m_hImageList = hNew;
    Invalidate();
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    // Image width must be positive because MakeImageList divides by it. Without a window the sizes
    // are only stored, for CreateEx to send.
    if (sizeButton.cx <= 0 || sizeButton.cy <= 0 || sizeImage.cx <= 0 || sizeImage.cy <= 0) return;
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (m_hWnd == nullptr) return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
    MakeImageList();
}

int CToolBar::GetCount() const {
    return m_hWnd != nullptr ? static_cast<int>(SendMessage(TB_BUTTONCOUNT)) : 0;
}

// The output is cleared first, so a failed read leaves zeros, which GetButtonInfo passes on to its
// caller.
BOOL CToolBar::GetButton(int nIndex, TBBUTTON* pButton) const {
    *pButton = TBBUTTON{};
    return m_hWnd != nullptr && nIndex >= 0 &&
           SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pButton)) != 0;
}

// Writes a button back with the least disturbance: nothing when these fields are equal, a state
// message when only the state differs, otherwise removal and insertion at the same index, so the
// order stays.
void CToolBar::SetButton(int nIndex, const TBBUTTON& button) {
    TBBUTTON old;
    if (!GetButton(nIndex, &old)) return;
    if (old.idCommand == button.idCommand && old.iBitmap == button.iBitmap && old.fsStyle == button.fsStyle) {
        if (old.fsState == button.fsState) return;
        // Only the state: the control finds the button by its command,
        // which is this button's when the command is on one button only.
        if (button.idCommand != 0 && CommandToIndex(static_cast<UINT>(button.idCommand)) == nIndex) {
            SendMessage(TB_SETSTATE, static_cast<WPARAM>(button.idCommand), MAKELONG(button.fsState, 0));
            return;
        }
    }
    SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex), 0);
    SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button));
}

UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON b;
    return GetButton(nIndex, &b) ? static_cast<UINT>(b.idCommand) : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    if (m_hWnd == nullptr) return -1;
    return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind, 0));
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    if (m_hWnd == nullptr || nIndex < 0 ||
        !SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect))) {
        ::SetRectEmpty(lpRect);
    }
}

// Packs fsStyle in the low word and fsState in the high one. The control keeps an enabled bit
// where callers expect a disabled one, so the exclusive-or turns it over: style 0 with state 4
// packs to 0x00040000 and comes out as 0.
UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON b;
    if (!GetButton(nIndex, &b)) return 0;
    return static_cast<UINT>(MAKELONG(b.fsStyle, b.fsState)) ^ TBBS_DISABLED;
}

// Reverses the packing of GetButtonStyle. Turning the same bit twice restores it, so a style read
// and written back unchanged alters nothing.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    TBBUTTON b;
    if (!GetButton(nIndex, &b)) return;
    nStyle ^= TBBS_DISABLED;
    b.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    b.fsState = static_cast<BYTE>(HIWORD(nStyle));
    SetButton(nIndex, b);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    TBBUTTON b;
    GetButton(nIndex, &b);
    nID = static_cast<UINT>(b.idCommand);
    nStyle = GetButtonStyle(nIndex);
    iImage = b.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    TBBUTTON b;
    if (!GetButton(nIndex, &b)) return;
    nStyle ^= TBBS_DISABLED;
    b.idCommand = static_cast<int>(nID);
    b.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    b.fsState = static_cast<BYTE>(HIWORD(nStyle));
    // A separator's image number is its width.
    b.iBitmap = (b.fsStyle & TBSTYLE_SEP) && iImage <= 0 ? kSeparatorWidth : iImage;
    SetButton(nIndex, b);
}

int CToolBar::HitItem(CPoint point) const {
    for (int i = 0, n = GetCount(); i < n; ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        if (rc.PtInRect(point) && !(GetButtonStyle(i) & TBBS_SEPARATOR)) return i;
    }
    return -1;
}

// The result is four widths held in a rectangle. With a gripper, a docked bar gets 6 more pixels
// at the left, or at the top when vertical.
CRect CToolBar::BorderRect() const {
    CRect rc(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder);
    // A floating bar is moved by its small frame's caption instead.
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) {
        if (m_bVertical) {
            rc.top += kGripperRoom;
        } else {
            rc.left += kGripperRoom;
        }
    }
    return rc;
}

// Turns the bar through the items' wrap bits. For buttons A and B, a separator and C, the bit goes
// on A, the separator and C, but not on B.
void CToolBar::SetVertical(BOOL bVert) {
    if (m_bVertical == bVert) return;
    m_bVertical = bVert;
    for (int i = 0, n = GetCount(); i < n; ++i) {
        TBBUTTON b;
        if (!GetButton(i, &b)) continue;
        // Every item ends its row; a button before a separator leaves that
        // to the separator, which then makes a gap between the rows.
        BOOL bWrap = bVert && ((b.fsStyle & TBSTYLE_SEP) || i + 1 == n || !(GetButtonStyle(i + 1) & TBBS_SEPARATOR));
        b.fsState = bWrap ? static_cast<BYTE>(b.fsState | TBSTATE_WRAP) : static_cast<BYTE>(b.fsState & ~TBSTATE_WRAP);
        SetButton(i, b);
    }
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    SetVertical(!bHorz);
    CRect rcBorder = BorderRect();
    // A turn, or a change between docked and floating, moves the gripper's room, so the window
    // must recompute its client area.
    if (rcBorder != m_rcLastBorder && m_hWnd != nullptr) {
        m_rcLastBorder = rcBorder;
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    CSize sizeItems(0, 0);
    for (int i = 0, n = GetCount(); i < n; ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        // A separator standing between rows takes no room across them.
        if (!m_bVertical || !(GetButtonStyle(i) & TBBS_SEPARATOR)) sizeItems.cx = std::max<int>(sizeItems.cx, rc.right);
        sizeItems.cy = std::max<int>(sizeItems.cy, rc.bottom);
    }
    // An empty bar, or a vertical one with nothing but separators, keeps the thickness of one
    // button.
    if (sizeItems.cx == 0) sizeItems = bHorz ? CSize(0, m_sizeButton.cy) : CSize(m_sizeButton.cx, 0);
    // Adds back what OnNcCalcSize takes off: items of 200 by 28 with borders 8, 1, 2, 1 need a
    // window of 210 by 30.
    CSize size(sizeItems.cx + rcBorder.left + rcBorder.right, sizeItems.cy + rcBorder.top + rcBorder.bottom);
    return StretchedSize(size, bStretch, bHorz);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pBar = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    // A handler's answer may make SetButton replace the button during the pass, but at the same
    // index, so the count and the loop still hold.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        TBBUTTON b;
        if (!GetButton(static_cast<int>(state.m_nIndex), &b) || (b.fsStyle & TBSTYLE_SEP)) continue;
        state.m_nID = static_cast<UINT>(b.idCommand);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

BOOL CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    // Only the bar's own tip window is answered here. Its idFrom is the command id, since the
    // control registers its buttons by command.
    if (pHdr->code == TTN_GETDISPINFOA && (m_dwStyle & CBRS_TOOLTIPS) &&
        pHdr->hwndFrom == reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS))) {
        auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        CString strTip = CommandText(static_cast<UINT>(pHdr->idFrom), TRUE);
        ::lstrcpynA(pInfo->szText, strTip, sizeof(pInfo->szText));
        // Points into the notification itself, which outlives this call, unlike strTip. Text over
        // 79 characters has been cut to fit.
        pInfo->lpszText = pInfo->szText;
        *pResult = 0;
        return TRUE;
    }
    return CControlBar::OnNotify(wParam, lParam, pResult);
}

void CToolBar::OnPaint() {
    // The control draws its buttons.
    Default();
}

// Shows a command's help, or ends it when given 0. A repeated id returns at once, so moving about
// within one button does not set the text again, and the timer runs only while help is showing.
void CToolBar::SetFlyby(UINT nID) {
    if (nID == m_nFlybyID) return;
    m_nFlybyID = nID;
    CFrameWnd* pFrame = GetDockingFrame();
    // A floating bar sits in a small frame, so the text goes to the frame it docks in.
    if (pFrame != nullptr && pFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
        pFrame = static_cast<CMiniDockFrameWnd*>(pFrame)->m_pDockSite;
    }
    if (pFrame != nullptr) pFrame->SetMessageText(nID);
    if (nID != 0) {
        SetTimer(kFlybyTimer, kFlybyCheckMs);
    } else {
        KillTimer(kFlybyTimer);
    }
}

void CToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_pDockContext != nullptr && m_pDockContext->IsTracking()) {
        CControlBar::OnMouseMove(nFlags, point);
        return;
    }
    if (m_dwStyle & CBRS_FLYBY) {
        int nIndex = HitItem(point);
        SetFlyby(nIndex >= 0 ? GetItemID(nIndex) : 0);
    }
    Default();
}

void CToolBar::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kFlybyTimer) {
        Default();
        return;
    }
    // The mouse left the bar without a move over it to say so.
    CPoint pt;
    ::GetCursorPos(&pt);
    HWND hUnder = ::WindowFromPoint(pt);
    ScreenToClient(&pt);
    // Another window under the cursor counts as leaving, and so does a border or a separator.
    // HitItem expects client coordinates, hence the conversion before it.
    if (hUnder != m_hWnd || HitItem(pt) < 0) SetFlyby(0);
}

LRESULT CToolBar::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    // Either form of the message holds the window rectangle on entry and takes the client
    // rectangle on return, so both are treated alike.
    RECT* pRect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    CRect rcBorder = BorderRect();
    pRect->left += rcBorder.left;
    pRect->top += rcBorder.top;
    pRect->right -= rcBorder.right;
    pRect->bottom -= rcBorder.bottom;
    return 0;
}

LRESULT CToolBar::OnNcPaint(WPARAM, LPARAM) {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    CRect rcBorder = BorderRect();
    CRect rcClient(rcWindow.left + rcBorder.left, rcWindow.top + rcBorder.top, rcWindow.right - rcBorder.right,
                   rcWindow.bottom - rcBorder.bottom);
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc == nullptr) return 0;
    ::ExcludeClipRect(hdc, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    CDC dc;
    dc.Attach(hdc);
    CDC* pDC = &dc;
    // The client area is already clipped out, so the fill covers the borders without flickering
    // over the buttons.
    pDC->FillSolidRect(&rcWindow, ::GetSysColor(COLOR_BTNFACE));
    if ((m_dwStyle & CBRS_GRIPPER) && !IsFloating()) {
        // Two raised ridges the user takes hold of.
        COLORREF crLight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF crShadow = ::GetSysColor(COLOR_BTNSHADOW);
        // Each ridge is 3 wide, so the two fill the 6 of kGripperRoom exactly: with a left border
        // of 2 they span 2 to 5 and 5 to 8.
        for (int k = 0; k < 2; ++k) {
            CRect rc = m_bVertical ? CRect(2, m_cyTopBorder + k * 3, rcWindow.right - 2, m_cyTopBorder + k * 3 + 3)
                                   : CRect(m_cxLeftBorder + k * 3, 2, m_cxLeftBorder + k * 3 + 3, rcWindow.bottom - 2);
            pDC->Draw3dRect(&rc, crLight, crShadow);
        }
    }
    // Detached so that the CDC does not delete a handle that ReleaseDC has to give back.
    dc.Detach();
    ::ReleaseDC(m_hWnd, hdc);
    return 0;
}

LRESULT CToolBar::OnNcHitTest(WPARAM, LPARAM lParam) {
    // The borders are the bar's own surface, where a drag takes hold.
    CRect rc;
    GetWindowRect(&rc);
    // Screen coordinates are negative on a monitor left of or above the main one, and the signed
    // cast keeps 0xFFF6 as -10.
    CPoint pt(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
    return rc.PtInRect(pt) ? HTCLIENT : HTNOWHERE;
}
