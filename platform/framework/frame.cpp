// CFrameWnd: creation with its view, layout of bars and view, the active
// view and command routing.
#include <framework/docking.h>
#include <framework/statusbar.h>

// Implements the frame window and the base of its control bars. Creation runs from Create or
// LoadFrame through OnCreate, which makes the view from the creation context and then lays out the
// children. For layout the frame passes one shared rectangle from child to child with
// WM_SIZEPARENT; bars cut their strips from it and the pane takes the rest. Commands go to the
// active view, then the frame, then the application, and bars and menus refresh their items
// against the frame. Status text arrives as string ids through WM_SETMESSAGESTRING.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::~CFrameWnd() {
    // OnDestroy makes the same call; this one covers a frame whose window never received
    // WM_DESTROY.
    DestroyDockBars();
    if (m_hAccelTable != nullptr) ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        // A frame without a class gets one with an arrow cursor and CS_DBLCLKS. The system takes a
        // colour index plus one in place of a brush handle.
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    }
    return cs.lpszClass != nullptr;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       LPCSTR, DWORD dwExStyle, CCreateContext* pContext) {
    m_strTitle = lpszWindowName;
    m_pCreateContext = pContext;
    BOOL bOk;
    // rectDefault is recognised by value and replaced with CW_USEDEFAULT in all four places,
    // because its own right and bottom are 0 and would not make a usable size.
    if (CRect(rect) == rectDefault) {
        bOk = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, SafeHwnd(pParentWnd), nullptr, pContext);
    } else {
        bOk = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, 0, pContext);
    }
    if (!bOk) return FALSE;  // deleted itself, as in LoadFrame
    // The context belongs to the caller and is needed only during creation, so the pointer is
    // dropped before it can go stale.
    m_pCreateContext = nullptr;
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    CString strFull, strTitle;
    strFull.LoadString(nIDResource);
    // The first part of the resource string is the window title; the string shares its id with the
    // menu and accelerators.
    AfxExtractSubString(strTitle, strFull, 0);
    m_nIDHelp = nIDResource;
    // The menu and accelerators of the same id, when the resource chain has them.
    LPCSTR lpszName = MAKEINTRESOURCE(nIDResource);
    HINSTANCE hMenuInst = AfxFindResourceHandle(lpszName, RT_MENU);
    HMENU hMenu = hMenuInst ? ::LoadMenuA(hMenuInst, lpszName) : nullptr;
    HINSTANCE hAccelInst = AfxFindResourceHandle(lpszName, RT_ACCELERATOR);
    if (hAccelInst != nullptr) m_hAccelTable = ::LoadAcceleratorsA(hAccelInst, lpszName);
    m_strTitle = strTitle;
    m_pCreateContext = pContext;
    BOOL bOk = CreateEx(0, nullptr, strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, SafeHwnd(pParentWnd), hMenu, pContext);
    // A frame whose creation failed has deleted itself (its window came and
    // went): nothing of it may be touched then.
    if (!bOk) {
        // A window destroys its own menu when it goes, so the handle may already be dead. IsMenu
        // tells whether creation failed before the window took the menu over.
        if (hMenu != nullptr && ::IsMenu(hMenu)) ::DestroyMenu(hMenu);
        return FALSE;
    }
    m_pCreateContext = nullptr;
    m_hMenuDefault = hMenu;
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    // CreateEx handed the context through as the creation parameter. The view has to exist before
    // the layout below, which gives it its size; -1 from here aborts the window's creation.
    if (!OnCreateClient(lpcs, pContext)) return -1;
    RecalcLayout();
    return 0;
}

// A missing context or view class is not an error: the frame is simply created without a view.
// FALSE is returned only when a requested view could not be made.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        if (CreateView(pContext, AFX_IDW_PANE_FIRST) == nullptr) return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    // The runtime class may name something that is not a window. Checking before the cast keeps
    // Create from being called on the wrong type, and deleting a null pointer is harmless.
    if (pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete pObject;
        return nullptr;
    }
    auto* pView = static_cast<CWnd*>(pObject);
    // The empty rectangle is deliberate: RecalcLayout sizes the view later, finding it by this id.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) {
        // A window that never existed cannot delete itself.
        if (pView->m_hWnd == nullptr && !::IsWindow(pView->m_hWnd)) delete pView;
        return nullptr;
    }
    return pView;
}

void CFrameWnd::RecalcLayout(BOOL) {
    // Moving children can lead back here, for example through a size message; the flag turns such
    // nested calls away.
    if (m_bInRecalcLayout || m_hWnd == nullptr) return;
    m_bInRecalcLayout = TRUE;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
    m_bInRecalcLayout = FALSE;
}

// Bars are asked in window order, so an earlier one gets its strip first. In an 800 by 600 client
// area, a 30-high top bar and a 20-high bottom bar leave (0,30)-(800,580) for the pane with id
// nIDLeftOver. reposQuery moves nothing and reports through lpRectParam; reposExtra reads
// lpRectParam as margins to take off the pane.
void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                               LPCRECT lpRectClient, BOOL bStretch) {
    AFX_SIZEPARENTPARAMS layout = {};
    layout.bStretch = bStretch;
    if (lpRectClient != nullptr) {
        layout.rect = *lpRectClient;
    } else {
        GetClientRect(&layout.rect);
    }
    // A null hDWP tells the bars to measure without moving. Otherwise the moves are gathered and
    // carried out together; 8 is just a starting capacity that the system can grow.
    layout.hDWP = nFlag == reposQuery ? nullptr : ::BeginDeferWindowPos(8);
    HWND hWndLeftOver = nullptr;
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        UINT nID = static_cast<UINT>(::GetWindowLongA(hChild, GWL_ID));
        // Only remembered here, since the space left for it is not known until the bars have
        // answered.
        if (nID == nIDLeftOver) {
            hWndLeftOver = hChild;
        } else if (nID >= nIDFirst && nID <= nIDLast) {
            ::SendMessageA(hChild, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
        }
    }
    if (nFlag == reposQuery) {
        if (lpRectParam != nullptr) {
            // A stretched query reports the rectangle left over, an unstretched one the total size
            // the bars took.
            if (bStretch) {
                *lpRectParam = layout.rect;
            } else {
                ::SetRect(lpRectParam, 0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy);
            }
        }
        return;
    }
    if (hWndLeftOver != nullptr) {
        CRect rect(layout.rect);
        if (nFlag == reposExtra && lpRectParam != nullptr) rect.DeflateRect(lpRectParam);
        // The call may return a different handle, so the result has to replace the old one.
        layout.hDWP = ::DeferWindowPos(layout.hDWP, hWndLeftOver, nullptr, rect.left, rect.top, rect.Width(),
                                       rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
    if (layout.hDWP != nullptr) ::EndDeferWindowPos(layout.hDWP);
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld) return;
    // Set before the notifications, so that handlers asking for the active view already get the
    // new one. The old view is told first, then the new one, and both receive the same pair of
    // pointers.
    m_pViewActive = pViewNew;
    if (!bNotify) return;
    if (pViewOld != nullptr) pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    if (pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* pView = GetActiveView();
    return pView ? pView->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    if (GetActiveView() == nullptr) {
        CWnd* pPane = GetDlgItem(AFX_IDW_PANE_FIRST);
        // Adopted without notification, and only if the pane really is a CView; a splitter or
        // plain window there leaves the frame without an active view.
        if (pPane != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView))) SetActiveView(static_cast<CView*>(pPane), FALSE);
    }
    if (bMakeVisible) {
        // Views get their initial update before the frame is shown, so it does not first appear
        // with unprepared content. With bMakeVisible FALSE none of these steps run.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
        (void)pDoc;
        OnUpdateFrameTitle(TRUE);
        ActivateFrame();
        RecalcLayout();
        UpdateWindow();
    }
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 asks for the default. The main window uses the application's startup show command once
    // and then sets it to -1, so a program started minimised does not minimise again at a later
    // activation.
    if (nCmdShow == -1) {
        nCmdShow = SW_SHOW;
        CWinApp* pApp = AfxGetApp();
        if (pApp != nullptr && pApp->m_pMainWnd == this && pApp->m_nCmdShow != -1) {
            nCmdShow = pApp->m_nCmdShow;
            pApp->m_nCmdShow = -1;
        }
    }
    ShowWindow(nCmdShow);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // The title changes only for frames with FWS_ADDTOTITLE and an active document; in other cases
    // the present text stays.
    if (!bAddToTitle || (GetStyle() & FWS_ADDTOTITLE) == 0) return;
    CDocument* pDoc = GetActiveDocument();
    if (pDoc == nullptr) return;
    CString strTitle = pDoc->GetTitle();
    // A document "Report" in a frame titled "Editor" shows as "Report - Editor".
    if (!m_strTitle.IsEmpty()) strTitle += " - " + m_strTitle;
    SetWindowText(strTitle);
}

// The first handler that returns TRUE ends the search, so a view can override a command that the
// frame or application also handles.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CView* pView = GetActiveView();
    if (pView != nullptr && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnSize(UINT nType, int, int) {
    // A minimised frame has no useful client area; restoring it sends another size message, which
    // lays it out again.
    if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnClose() {
    CDocument* pDoc = GetActiveDocument();
    // The document can refuse, for instance over unsaved changes; the window then stays open.
    if (pDoc != nullptr && !pDoc->CanCloseFrame(this)) return;
    DestroyWindow();
}

void CFrameWnd::OnDestroy() {
    // Child windows are destroyed after the parent's WM_DESTROY, so the pointer is cleared before
    // the view behind it disappears.
    m_pViewActive = nullptr;
    DestroyDockBars();
    CWnd::OnDestroy();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    // The frame passes the focus on to its view, so keyboard input reaches the view after the
    // frame is activated.
    if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr) {
        ::SetFocus(m_pViewActive->m_hWnd);
    } else {
        CWnd::OnSetFocus(pOldWnd);
    }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Floating bars live in small frames of their own, outside this
    // window's descendants.
    if (m_pDockSite == nullptr) return 0;
    for (CControlBar* pBar : m_pDockSite->Bars()) {
        if (pBar->IsFloating() && pBar->m_hWnd != nullptr) pBar->SendMessage(WM_IDLEUPDATECMDUI, wParam, 0);
    }
    return 0;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    // The dock site is searched first because its bars may sit inside dock bars or small frames,
    // where GetDlgItem, which sees direct children only, would miss them.
    if (m_pDockSite != nullptr) {
        for (CControlBar* pBar : m_pDockSite->Bars()) {
            if (pBar->m_hWnd != nullptr && static_cast<UINT>(pBar->GetDlgCtrlID()) == nID) return pBar;
        }
    }
    CWnd* pWnd = GetDlgItem(static_cast<int>(nID));
    return pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CControlBar)) ? static_cast<CControlBar*>(pWnd) : nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar == nullptr || pBar->m_hWnd == nullptr) return;
    // A floating bar shows and hides with its small frame.
    CWnd* pParent = CWnd::FromHandlePermanent(::GetParent(pBar->m_hWnd));
    if (pBar->IsFloating() && pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
        pParent->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    }
    // SW_SHOWNA shows the bar without taking the activation from the window the user is working
    // in.
    pBar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
    // The dock bar is arranged first, since its new size feeds into the frame's layout that
    // follows. OnSizeParent skips hidden bars, so hiding one gives its strip back to the view.
    if (pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CDockBar))) static_cast<CDockBar*>(pParent)->LayoutBars();
    RecalcLayout();
}

// Does nothing when the frame has no message bar. A status bar shows the text in its first pane,
// with null treated as empty; another kind of window shows it as its window text.
void CFrameWnd::SetMessageText(LPCSTR lpszText) {
    CWnd* pBar = GetMessageBar();
    if (pBar == nullptr) return;
    if (pBar->IsKindOf(RUNTIME_CLASS(CStatusBar))) {
        static_cast<CStatusBar*>(pBar)->SetPaneText(0, lpszText != nullptr ? lpszText : "");
    } else {
        pBar->SetWindowText(lpszText);
    }
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString str;
    // Id 0 stands for the idle message.
    GetMessageString(nID != 0 ? nID : AFX_IDS_IDLEMESSAGE, str);
    SetMessageText(str);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    CString strFull;
    strFull.LoadString(nID);
    // Command strings can hold several parts separated by newlines, and the first is the status
    // text: "Opens a file\nOpen" gives "Opens a file".
    AfxExtractSubString(rMessage, strFull, 0);
}

// Returns the id shown before, so a sender can put the old message back later. A nonzero lParam
// supplies the text itself, but wParam is still recorded as the current id.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    const UINT nIDLast = m_nIDLastMessage;
    m_nIDLastMessage = static_cast<UINT>(wParam);
    if (lParam != 0) {
        SetMessageText(reinterpret_cast<LPCSTR>(lParam));
    } else {
        SetMessageText(static_cast<UINT>(wParam));
    }
    return static_cast<LRESULT>(nIDLast);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
    if (nFlags == 0xFFFF && hSysMenu == nullptr) {
        SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);  // the menu closed
    } else if ((nFlags & (MF_POPUP | MF_SEPARATOR)) != 0 || nItemID == 0) {
        SetMessageText("");
        m_nIDLastMessage = 0;
    } else {
        SendMessage(WM_SETMESSAGESTRING, nItemID);
    }
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopupMenu, UINT, BOOL bSysMenu) {
    // The system menu is left to Windows, which keeps its items up to date.
    if (bSysMenu || hPopupMenu == nullptr) return;
    // Runs just before the popup appears, so its items reflect the current state. One state object
    // steps through the positions, and DoUpdate offers each command to the frame, whose OnCmdMsg
    // tries view, frame and application.
    CMenuCmdUI state;
    state.m_hMenu = hPopupMenu;
    state.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hPopupMenu));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = ::GetMenuItemID(hPopupMenu, static_cast<int>(state.m_nIndex));
        // Separators and nested popups have no command.
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;
        // The second argument follows m_bAutoMenuEnable for ids below 0xF000 and is FALSE from
        // there up.
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
}

// Called before a message is dispatched. A key that matches the table becomes a command sent to
// this frame, and the nonzero result keeps the key from also reaching the focused window.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (m_hAccelTable != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg);
    }
    return FALSE;
}

// ---- CControlBar -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CRect rc;
    GetWindowRect(&rc);
    // The bar's current window size serves as its fixed size; derived bars can compute their own.
    return StretchedSize(rc.Size(), bStretch, bHorz);
}

// 32767 means "as long as there is room": a 200 by 28 horizontal bar becomes 32767 by 28, and
// OnSizeParent then trims it to the space available.
CSize CControlBar::StretchedSize(CSize size, BOOL bStretch, BOOL bHorz) {
    if (bStretch) {
        if (bHorz) {
            size.cx = 32767;
        } else {
            size.cy = 32767;
        }
    }
    return size;
}

void CControlBar::DoPaint(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
}

void CControlBar::OnPaint() {
    CPaintDC dc(this);
    DoPaint(&dc);
}

void CControlBar::PostNcDestroy() {
    // Runs after the window's last message, so nothing may touch the object afterwards. With
    // m_bAutoDelete off, whoever created the bar must delete it.
    if (m_bAutoDelete) delete this;
}

// Climbs to the nearest parent that is a CFrameWnd, passing over dock bars on the way. Parents
// without a lasting C++ object are skipped, and null means that no frame was found.
CFrameWnd* CControlBar::GetDockingFrame() const {
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd* p = FromHandlePermanent(h);
        if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(p);
    }
    return nullptr;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* pLayout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // Hidden bars take no space, which is how ShowControlBar frees their strip.
    if (pLayout == nullptr || !IsWindowVisible()) return 0;
    CRect rect(pLayout->rect);
    CSize sizeAvail = rect.Size();
    BOOL bHorz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize size = CalcFixedLayout(pLayout->bStretch, bHorz);
    // Trimming to what remains keeps the shared rectangle from turning inside out when the frame
    // is smaller than its bars.
    size.cx = std::min(size.cx, sizeAvail.cx);
    size.cy = std::min(size.cy, sizeAvail.cy);
    // The bar takes a strip at its edge and moves that edge of the shared rectangle inwards for
    // the next child. With 800 by 600 left, a 30-high top bar gets (0,0)-(800,30); a 50-wide left
    // bar asked next gets (0,30)-(50,600).
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        rect.bottom = rect.top + size.cy;
        pLayout->rect.top += size.cy;
    } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        rect.top = rect.bottom - size.cy;
        pLayout->rect.bottom -= size.cy;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        rect.right = rect.left + size.cx;
        pLayout->rect.left += size.cx;
    } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
        rect.left = rect.right - size.cx;
        pLayout->rect.right -= size.cx;
    } else {
        return 0;
    }
    // Thickness adds up across the bars, while length keeps the largest value: horizontal bars 28
    // and 20 high, 300 and 400 long, total 400 by 48.
    if (bHorz) {
        pLayout->sizeTotal.cy += size.cy;
        pLayout->sizeTotal.cx = std::max(pLayout->sizeTotal.cx, size.cx);
    } else {
        pLayout->sizeTotal.cx += size.cx;
        pLayout->sizeTotal.cy = std::max(pLayout->sizeTotal.cy, size.cy);
    }
    // With a null handle, as in a reposQuery pass, the sizes above are still counted but the
    // window stays where it is.
    if (pLayout->hDWP != nullptr) {
        pLayout->hDWP = ::DeferWindowPos(pLayout->hDWP, m_hWnd, nullptr, rect.left, rect.top, rect.Width(),
                                         rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    }
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Hidden bars skip the work; their items are refreshed at an idle pass after they are shown.
    if (!IsWindowVisible()) return 0;
    CFrameWnd* pTarget = GetDockingFrame();
    // The frame is the target, so item updates follow the same view, frame, application route as
    // commands. A bar with no frame above it updates nothing.
    if (pTarget != nullptr) OnUpdateCmdUI(pTarget, static_cast<BOOL>(wParam));
    return 0;
}
