// CToolTipCtrl: tools by window or by id and rectangle.
#include <framework/afxcmn.h>

// Adds, changes and removes tips by sending the tool tip window messages about a tool.
// FillInToolInfo builds the tool's identity for them, so later calls must name the same window and
// id that AddTool was given, with 0 for the whole window. Calls without a window object send
// nothing.
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CWnd::SafeHwnd(pParentWnd), nullptr);
}

// A whole-window tool is known by its handle within its parent; any other by
// its id within the window.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) {
    // Clearing also leaves the rectangle empty and TTF_SUBCLASS unset, so mouse messages have to
    // be relayed to the control for tips to appear.
    ti = TOOLINFO{};
    ti.cbSize = sizeof ti;
    HWND hWnd = CWnd::SafeHwnd(pWnd);
    if (nIDTool == 0) {
        ti.hwnd = ::GetParent(hWnd);
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
    } else {
        ti.hwnd = hWnd;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return FALSE;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // The rectangle is in the window's client coordinates and matters only for a tool with an id,
    // as a whole-window tool ignores it.
    if (lpRectTool != nullptr) ti.rect = *lpRectTool;
    ti.lpszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    CString str;
    str.LoadString(nIDText);
    return AddTool(pWnd, static_cast<LPCSTR>(str), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr) return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr) return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
    CString str;
    str.LoadString(nIDText);
    UpdateTipText(static_cast<LPCSTR>(str), pWnd, nIDTool);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    str.Empty();
    if (pWnd == nullptr) return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // The control copies at most 80 characters, as in Windows.
    char buf[81] = {};
    // The buffer starts zeroed, so a tool the control does not know gives an empty string.
    ti.lpszText = buf;
    SendMessage(TTM_GETTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    str = buf;
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
    if (pWnd == nullptr) return FALSE;
    FillInToolInfo(ti, pWnd, nIDTool);
    // No buffer is offered, so the flags and the rectangle come back but not the text.
    ti.lpszText = nullptr;
    return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    if (pWnd == nullptr || lpRect == nullptr) return;
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}
