// CWnd: a C++ object attached to a window handle, with the window's
// messages dispatched through its message map.
//
// The handle map is process-wide (one user-interface thread): permanent
// entries for CWnd objects that own their window, temporary ones made by
// FromHandle for windows nobody attached, deleted when the application is
// idle.
#pragma once

#include <framework/cmdtarget.h>

// Pointers to these two classes are all this header uses, so forward declarations do; code that
// works on the objects themselves has to include their own headers.
class CMenu;
class CDC;

// What a WM_CTLCOLOR* message asks the colours of (OnCtlColor's nCtlColor).
#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
// The codes follow the order of the WM_CTLCOLOR* messages, so a code is the message less
// WM_CTLCOLORMSGBOX: WM_CTLCOLORSTATIC is 0x0138, and 0x0138 - 0x0132 = 6.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
// The number of kinds, not a kind itself.
#define CTLCOLOR_MAX 7
#endif

// The inline members hand m_hWnd to the Win32 function of the same name without testing it. On an
// object with no window that is a null handle, which some functions take in a sense of their own:
// ::GetDC answers the screen's DC, ::InvalidateRect repaints every window and ::SetTimer makes a
// timer tied to no window.
class AFX_EXPORT CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    // Null while no window is attached.
    HWND m_hWnd = nullptr;
    // Lets a CWnd object stand where a Win32 call wants an HWND. It reads the member, so a pointer
    // must be known to be non-null before it is dereferenced for this; SafeHwnd takes one that may
    // be null.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Turns a null pointer into a null handle, so "no window" passes through to Win32:
    // SetParent(nullptr) makes the desktop the parent, and MapWindowPoints(nullptr, ...) maps to
    // screen coordinates.
    static HWND SafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }

    // The result may be a temporary object that is gone after the next idle time. Keep the HWND,
    // not the pointer, beyond the message being handled. This goes for the many members below that
    // wrap a Win32 result in FromHandle.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();
    // Routes an existing window's messages through this object.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // A derived class that declares a Create of its own hides this one by name. CSplitterWnd and
    // CStatusBar also redeclare it as private, yet being virtual it can still be called on them
    // through a CWnd pointer.
    virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    // Win32 uses one parameter for two things: for a child window nIDorHMenu is the control id
    // cast to HMENU, for an overlapped or popup window it is the menu handle.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PostNcDestroy();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // "Handled" and the message's result travel apart, the first as the BOOL and the second
    // through pResult, because 0 is a proper result of many messages and cannot also mean "not
    // handled".
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND as it comes: the low word of wParam is the command or control id, the high word
    // the notification code, and lParam the control's handle, 0 when a menu or an accelerator sent
    // it.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A child's notification offered to the child first (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    LRESULT Default();
    // Offers the message to each window from pMsg's target up to hWndStop.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    // Returns after the receiving window procedure has run, so pointers to locals may be passed.
    // The ANSI form is used, hence text in lParam is char text.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    // Only queues the message: it is handled after this call returns, so what wParam or lParam
    // point to must live until then. FALSE means it was not queued and whatever it was to hand
    // over is still the caller's.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

    // The cast matters for tests on the value: WS_POPUP is 0x80000000, which makes the LONG that
    // Windows returns negative.
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const { return ::GetWindowLongA(m_hWnd, GWL_ID); }
    // Answers the id before the change; 0 can mean a failure or that the old id was 0.
    int SetDlgCtrlID(int nID) { return ::SetWindowLongA(m_hWnd, GWL_ID, nID); }
    // CSplitterWnd::GetPane finds its panes through this by computed id (row 1, column 2 is
    // AFX_IDW_PANE_FIRST + 18), so a pane whose id is changed with SetDlgCtrlID is lost to its
    // splitter.
    CWnd* GetDlgItem(int nID) const;
    HWND GetDlgItemHwnd(int nID) const;
    // For a popup window Win32 answers the owner here, not a parent.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    // Moves the window but leaves its WS_CHILD and WS_POPUP bits as they are; ModifyStyle has to
    // change them when a window turns from one kind into the other. Answers the former parent.
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, SafeHwnd(pWndNewParent))); }
    CWnd* GetOwner() const;
    // Stores the handle, not the object, so a temporary CWnd may be passed; null clears it.
    // Windows is not told, so the Win32 owner stays what it was at creation.
    void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = SafeHwnd(pOwnerWnd); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

    void SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
    // nMaxCount counts the terminating null and longer text is cut: a buffer of 10 receives at
    // most 9 characters.
    int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
        return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
    }
    void GetWindowText(CString& rString) const;
    // Leaves out the terminating null, so a buffer for the text needs one more. The figure may be
    // larger than the text really is.
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

    // The result tells whether the window was visible before, not whether the call worked.
    // EnableWindow likewise answers the earlier state, nonzero when the window was disabled.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    // Also FALSE when the window is marked visible but one of its parents is hidden.
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    // A child's position is in its parent's client coordinates, a top-level window's in screen
    // coordinates.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    // Right and bottom lie just outside the rectangle, so the difference is the size: left 10 and
    // right 110 give a width of 100. A rectangle from GetWindowRect is in screen coordinates and
    // must be converted to the parent's before a child is moved by it.
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    // Marks the whole client area for a later WM_PAINT; nothing is drawn yet. UpdateWindow sends
    // that WM_PAINT at once when some area is marked.
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    // Sees the calling thread's windows only; while another program has the focus the handle is
    // null. GetCapture and GetActiveWindow have the same limit, whereas GetForegroundWindow looks
    // across the whole desktop.
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    // Without a callback the ticks arrive as WM_TIMER, for OnTimer to take. Using an id that is
    // already running on this window restarts that timer with the new interval instead of adding a
    // second. A result of 0 means no timer was made.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
    // A raw handle with no CDC round it: the caller gives it back with ::ReleaseDC, since the
    // ReleaseDC member takes a CDC.
    HDC GetDCHandle() { return ::GetDC(m_hWnd); }
    // The window's DC as a temporary CDC (gone at idle time); each GetDC
    // wants its ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);
    // Calls Windows directly, so a CWinApp::DoMessageBox override does not see it, as it does with
    // AfxMessageBox. A null caption gives the system's own "Error" title.
    int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = MB_OK) {
        return ::MessageBoxA(m_hWnd, lpszText, lpszCaption, nType);
    }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // Asks Windows whether the handle is still good, which is more than m_hWnd being non-null.
    // Handles are reused, so TRUE does not prove it is the same window as before.
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    // True for descendants at any depth, but not for the window itself.
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, SafeHwnd(pWnd)); }
    // The caller sets lpwndpl->length to sizeof(WINDOWPLACEMENT) first. SetWindowPlacement wants
    // the same.
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
    // Windows may refuse, for instance while the user works in another program, so check the
    // result before counting on it.
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    CWnd* GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }
    // Takes screen coordinates and passes over hidden and disabled windows. ChildWindowFromPoint
    // takes this window's client coordinates, looks at direct children, and answers this window
    // itself when the point is on none of them.
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
    CWnd* ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
        ::MapWindowPoints(m_hWnd, SafeHwnd(pwndTo), lpPoint, nCount);
    }
    // A RECT has the layout of two POINTs, hence the cast and the count of 2. With exactly 2
    // points Windows also keeps left and right in order when one of the windows is mirrored, which
    // mapping the corners one by one would not do.
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
        ::MapWindowPoints(m_hWnd, SafeHwnd(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
    }
    // The defaults erase and repaint the whole client area before returning. A region, when given,
    // is used instead of the rectangle.
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
    }
    // Turning drawing back on does not repaint what changed meanwhile: follow SetRedraw(TRUE) with
    // Invalidate. It also makes a hidden window visible.
    void SetRedraw(BOOL bRedraw = TRUE) { SendMessage(WM_SETREDRAW, bRedraw, 0); }
    BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
    void DragAcceptFiles(BOOL bAccept = TRUE) { ::DragAcceptFiles(m_hWnd, bAccept); }

    // The window's menu bar and system menu, as temporary CMenu objects
    // (GetSystemMenu(TRUE) puts the standard system menu back).
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    // Needed after the menu bar's items change, because Windows does not redraw the bar by itself.
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    CMenu* GetSystemMenu(BOOL bRevert) const;

    void SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    // The count leaves out the terminating null; 0 can mean an empty text or no such control.
    int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const {
        return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
    }
    int GetDlgItemText(int nID, CString& rString) const;
    // bSigned decides how the bits are read: 0xFFFFFFFF shows as -1 when TRUE and as 4294967295
    // when FALSE.
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    // 0 is also the answer when the text is no number; pass lpTrans to tell the two apart. A
    // negative number comes back in a UINT, so "-5" gives 4294967291 until it is cast to int.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    // Checks one button and clears the others whose ids lie in the range, so a group needs
    // consecutive ids with no unrelated button among them.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
        ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
    }
    // The checked button of the range, 0 when none is.
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
    }

    // SB_HORZ and SB_VERT mean the bars in this window's own frame. The bar a splitter shares
    // among panes is a separate CScrollBar, found with GetScrollBarCtrl, and is not reached by
    // calling this on a pane.
    int GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
        ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
    }
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
        ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
    }
    // The caller sets cbSize and fMask first. SIF_TRACKPOS gives the full 32-bit thumb position
    // during a drag, where the scroll message itself carries 16 bits.
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo) const { return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo); }
    // With a page size set, the furthest position is nMax - nPage + 1: a range of 0 to 99 with a
    // page of 10 stops at 90.
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
        return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    }
    // Not to be called while a scroll bar message is being handled.
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
    // Positive amounts move the contents right and down, so going 20 pixels further down a
    // document passes yAmount -20. The uncovered strip is invalidated for the next paint. With a
    // null lpRect child windows move along.
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr) {
        ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
    }

    // Help on the application's help file, owned by this window's top-level parent.
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    // Null means the window draws with the system font.
    HFONT GetFontHandle() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
    // The window does not take the font over: the caller keeps it alive while the window uses it
    // and deletes it afterwards.
    void SetFontHandle(HFONT hFont, BOOL bRedraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw);
    }
    // Runs each child control's update handler through this window's owner
    // chain (the tool bar and dialog bar idle update).
    void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

protected:
    // Default handlers, reached from message maps with ON_WM_... entries.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // Comes while the child windows still exist; by WM_NCDESTROY they are gone, so work that needs
    // the children belongs here.
    void OnDestroy();
    void OnNcDestroy();
    // A handler must validate the update region, as BeginPaint does; otherwise Windows keeps
    // sending WM_PAINT.
    void OnPaint();
    // Windows destroys the window in its default processing of WM_CLOSE, so a handler that does
    // not pass the message on keeps the window open.
    void OnClose();
    // cx and cy are the size of the client area, not of the window, and can be 0, as when it is
    // minimized.
    void OnSize(UINT nType, int cx, int cy);
    void OnMove(int x, int y);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    // Sent only to windows whose class has CS_DBLCLKS, and after an ordinary press and release, so
    // the single-click action has already run.
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    BOOL OnEraseBkgnd(HDC hDC);
    // hScrollBar is null when the window's own frame bar sent the message. nPos has a meaning only
    // for SB_THUMBPOSITION and SB_THUMBTRACK.
    void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    // Windows uses the low four bits of nID itself, so mask them before comparing: 0xF012 & 0xFFF0
    // is 0xF010, SC_MOVE.
    void OnSysCommand(UINT nID, LPARAM lParam);
    // WM_SIZE and WM_MOVE are sent by the default processing of this message; a handler that does
    // not pass it on gets no OnSize or OnMove.
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnInitMenuPopup(HMENU hPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnInitMenu(HMENU hMenu);
    // nItemID is a position instead of a command id when nFlags has MF_POPUP. nFlags of 0xFFFF
    // with a null menu says the menu was closed.
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    // The receiver frees hDropInfo with DragFinish.
    void OnDropFiles(HDROP hDropInfo);
    HCURSOR OnQueryDragIcon();
    void OnSysColorChange();
    BOOL OnQueryEndSession();
    // bEnding is FALSE when the session goes on after all, so final clean-up must wait for TRUE.
    void OnEndSession(BOOL bEnding);
    // A window in the clipboard viewer chain passes this message to the next viewer, or the
    // viewers behind it miss the change. OnChangeCbChain tells it when that next window is
    // replaced.
    void OnDrawClipboard();
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
    void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    // Also reaches the window that made the change; it must not realize its palette again when
    // pFocusWnd is itself, or the messages go round without end.
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();
    // When bCalcValidRects is FALSE lParam points to a single RECT, so no more than rgrc[0] may be
    // touched.
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    // The non-client mouse handlers get a hit-test code instead of key flags, and the point in
    // screen rather than client coordinates.
    void OnNcLButtonDown(UINT nHitTest, CPoint point);
    void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    void OnNcMouseMove(UINT nHitTest, CPoint point);
    LRESULT OnNcHitTest(CPoint point);
    BOOL OnNcActivate(BOOL bActive);
    void OnNcPaint();
    // Between this and OnExitSizeMove Windows runs a message loop of its own, so CWinThread::Run
    // gets no idle turns until the drag ends.
    void OnEnterSizeMove();
    void OnExitSizeMove();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnActivateApp(BOOL bActive, UINT dwThreadID);
    void OnEnable(BOOL bEnable);
    // The place to give up a mouse capture or a drag, for instance when a dialog appears or the
    // window is disabled.
    void OnCancelMode();
    // The position is in screen coordinates, and (-1, -1) when the menu was asked for from the
    // keyboard.
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    void OnRButtonDblClk(UINT nFlags, CPoint point);
    void OnMButtonDown(UINT nFlags, CPoint point);
    void OnMButtonUp(UINT nFlags, CPoint point);
    // zDelta is signed and counted in units of 120 a notch: 240 is two notches away from the user,
    // -120 one towards. pt is in screen coordinates, unlike the button handlers' points.
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    // Alt combinations come here; a handler that does not pass them on disables Alt+F4 and the
    // menu keys.
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    // The data may be read during the call only; copy what is to be kept.
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    // lpszSection can be null, so test it before comparing.
    void OnSettingChange(UINT uFlags, LPCSTR lpszSection);
    void OnDestroyClipboard();
    // The brush (and the DC's colours) a child control, or this window when
    // it is a dialog, paints its background with; ON_WM_CTLCOLOR takes
    // every WM_CTLCOLOR* message here. pDC, and pWnd unless the control has
    // an object of its own, are good for the call only.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    // Gives the address of this object's own slot, so each window has its separate former
    // procedure to fall back on.
    WNDPROC* GetSuperWndProcAddr() { return &m_pfnSuper; }
    WNDPROC m_pfnSuper = nullptr;
    HWND m_hWndOwner = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    friend LRESULT CALLBACK AfxCbtHook(int nCode, WPARAM wParam, LPARAM lParam);
    LRESULT DispatchEntry(const AFX_MSGMAP_ENTRY* e, WPARAM wParam, LPARAM lParam);
    BOOL m_bTemporary = FALSE;
};

AFX_EXPORT LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// Registers the framework's own window class (once) and gives its name.
AFX_EXPORT LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                      HICON hIcon = nullptr);
// Hooks the next window created on this thread to pWnd (CreateEx uses it).
AFX_EXPORT void AfxHookWindowCreate(CWnd* pWnd);
AFX_EXPORT BOOL AfxUnhookWindowCreate();
AFX_EXPORT const MSG* AfxGetCurrentMessage();

// The signature is given twice: type goes to AFX_HANDLER with the function's name, while sig is a
// bare tag stored in the entry. Nothing here compares the two, so a new macro must pair them with
// care. The comma at the end lets entries follow one another without separators.
#define AFX_WM(msg, sig, type, fn) {static_cast<UINT>(msg), 0, 0, 0, sig, nullptr, AFX_HANDLER(type, fn)},

// The int goes back to Windows: 0 lets creation go on, -1 destroys the window and the create call
// fails.
#define ON_WM_CREATE() AFX_WM(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
// A tag spells the result and then the parameters: vwii is void (UINT, int, int). The handler's
// name is fixed by the macro, so a class that adds the entry must have an OnSize of this form.
#define ON_WM_SIZE() AFX_WM(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
// The timer id is as wide as a pointer, so it has a tag apart from the plain UINT ones, which
// would cut it on 64-bit Windows.
#define ON_WM_TIMER() AFX_WM(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SETFOCUS() AFX_WM(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_LBUTTONDOWN() AFX_WM(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_WM(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_WM(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_WM(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_ERASEBKGND() AFX_WM(WM_ERASEBKGND, AfxSig_bh, BOOL (CWnd::*)(HDC), OnEraseBkgnd)
#define ON_WM_HSCROLL() AFX_WM(WM_HSCROLL, AfxSig_vwwh, void (CWnd::*)(UINT, UINT, HWND), OnHScroll)
#define ON_WM_VSCROLL() AFX_WM(WM_VSCROLL, AfxSig_vwwh, void (CWnd::*)(UINT, UINT, HWND), OnVScroll)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_WINDOWPOSCHANGED() AFX_WM(WM_WINDOWPOSCHANGED, AfxSig_vpos, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_GETMINMAXINFO() AFX_WM(WM_GETMINMAXINFO, AfxSig_vmmi, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_SETCURSOR() AFX_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_INITMENUPOPUP() AFX_WM(WM_INITMENUPOPUP, AfxSig_vhwb, void (CWnd::*)(HMENU, UINT, BOOL), OnInitMenuPopup)
#define ON_WM_INITMENU() AFX_WM(WM_INITMENU, AfxSig_vm, void (CWnd::*)(HMENU), OnInitMenu)
#define ON_WM_MENUSELECT() AFX_WM(WM_MENUSELECT, AfxSig_vwwm, void (CWnd::*)(UINT, UINT, HMENU), OnMenuSelect)
// The letters in the tags are no strict code: D is an HDROP here but a CDC* in AfxSig_hDWw, and h
// is an HWND in AfxSig_vwwh but an HMENU in AfxSig_vhwb. Go by the type beside the tag when
// reusing one.
#define ON_WM_DROPFILES() AFX_WM(WM_DROPFILES, AfxSig_vD, void (CWnd::*)(HDROP), OnDropFiles)
#define ON_WM_QUERYDRAGICON() AFX_WM(WM_QUERYDRAGICON, AfxSig_hv, HCURSOR (CWnd::*)(), OnQueryDragIcon)
#define ON_WM_SYSCOLORCHANGE() AFX_WM(WM_SYSCOLORCHANGE, AfxSig_vv, void (CWnd::*)(), OnSysColorChange)
#define ON_WM_QUERYENDSESSION() AFX_WM(WM_QUERYENDSESSION, AfxSig_bv, BOOL (CWnd::*)(), OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_WM(WM_ENDSESSION, AfxSig_vb, void (CWnd::*)(BOOL), OnEndSession)
#define ON_WM_DRAWCLIPBOARD() AFX_WM(WM_DRAWCLIPBOARD, AfxSig_vv, void (CWnd::*)(), OnDrawClipboard)
#define ON_WM_CHANGECBCHAIN() AFX_WM(WM_CHANGECBCHAIN, AfxSig_vHH, void (CWnd::*)(HWND, HWND), OnChangeCbChain)
#define ON_WM_DESTROYCLIPBOARD() AFX_WM(WM_DESTROYCLIPBOARD, AfxSig_vv, void (CWnd::*)(), OnDestroyClipboard)
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_WM(WM_WINDOWPOSCHANGING, AfxSig_vpos, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_PALETTECHANGED() AFX_WM(WM_PALETTECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnPaletteChanged)
#define ON_WM_QUERYNEWPALETTE() AFX_WM(WM_QUERYNEWPALETTE, AfxSig_bv, BOOL (CWnd::*)(), OnQueryNewPalette)
#define ON_WM_NCCALCSIZE() \
    AFX_WM(WM_NCCALCSIZE, AfxSig_vbncs, void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_NCLBUTTONDOWN() AFX_WM(WM_NCLBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() \
    AFX_WM(WM_NCLBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_WM(WM_NCMOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnNcMouseMove)
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, AfxSig_lp, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_NCACTIVATE() AFX_WM(WM_NCACTIVATE, AfxSig_bb, BOOL (CWnd::*)(BOOL), OnNcActivate)
#define ON_WM_NCPAINT() AFX_WM(WM_NCPAINT, AfxSig_vv, void (CWnd::*)(), OnNcPaint)
#define ON_WM_ENTERSIZEMOVE() AFX_WM(WM_ENTERSIZEMOVE, AfxSig_vv, void (CWnd::*)(), OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() AFX_WM(WM_EXITSIZEMOVE, AfxSig_vv, void (CWnd::*)(), OnExitSizeMove)
// The state and the minimized flag are the two halves of wParam and the other window is lParam, so
// the handler's parameter order is not the order of packing.
#define ON_WM_ACTIVATE() AFX_WM(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_ACTIVATEAPP() AFX_WM(WM_ACTIVATEAPP, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnActivateApp)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, AfxSig_vv, void (CWnd::*)(), OnCancelMode)
#define ON_WM_CONTEXTMENU() AFX_WM(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_RBUTTONDBLCLK() AFX_WM(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_WM(WM_MBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_WM(WM_MBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonUp)
#define ON_WM_MOUSEWHEEL() AFX_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_SYSKEYDOWN() AFX_WM(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_WM(WM_SYSKEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyUp)
#define ON_WM_SYSCHAR() AFX_WM(WM_SYSCHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysChar)
#define ON_WM_COPYDATA() AFX_WM(WM_COPYDATA, AfxSig_bWcds, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_SETTINGCHANGE() AFX_WM(WM_SETTINGCHANGE, AfxSig_vws, void (CWnd::*)(UINT, LPCSTR), OnSettingChange)
#define ON_WM_CTLCOLOR() AFX_WM(WM_CTLCOLOR, AfxSig_hDWw, HBRUSH (CWnd::*)(CDC*, CWnd*, UINT), OnCtlColor)
