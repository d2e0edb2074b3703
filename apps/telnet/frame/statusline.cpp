// Host status-line bars.
#include "statusline.h"

#include "mainfrm.h"

// Hosts a second terminal view inside a control bar and keeps the two together. Create makes the
// view object, then the bar window, then the view's window inside it. CalcFixedLayout gives the
// bar a height counted in text lines, OnSize stretches the view over the client area, and
// OnDestroy takes the view down with the bar. They share m_pView, which is null before Create,
// after a failed Create and after OnDestroy, hence the checks.
BEGIN_MESSAGE_MAP(CStatusLineBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CStatusLineBar::CStatusLineBar() { m_context = CCreateContext(); }

CStatusLineBar::~CStatusLineBar() {
    // The view window belongs to the bar window; an object going away leaves
    // both alone.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CStatusLineBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, int nLines) {
    CObject* object = RUNTIME_CLASS(CPSMgr)->CreateObject();
    if (object == nullptr) return FALSE;
    m_pView = static_cast<CPSMgr*>(object);
    int role = 4;
    DWORD style = dwStyle;
    // Either bit selects role 3 and replaces the whole recorded style. The window below is still
    // made from the high word of dwStyle, so the replacement reaches m_dwStyle alone.
    if ((dwStyle & 0x8000) != 0 || (dwStyle & 0x0200) != 0) {
        role = 3;
        style = 0x8800;
    }
    m_dwStyle = style & CBRS_ALL;
    m_nLines = nLines > 0 ? nLines : 1;
    BOOL bar = CWnd::Create(nullptr, nullptr, (dwStyle & 0xFFFF0000) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID);
    BOOL view = FALSE;
    if (bar) {
        view = m_pView->Create(nullptr, nullptr, 0x50800000, CRect(0, 0, 0, 0), this, 1, &m_context);
        if (view) {
            m_pView->SetViewRole(role);
            m_pView->CreatePanes();
        }
    }
    if (!view) {
        // A view that was never made deletes itself only through its window.
        if (m_pView->m_hWnd == nullptr) delete m_pView;
        m_pView = nullptr;
    }
    return bar && view;
}

int CStatusLineBar::CellHeight(CWnd* parent) {
    auto* frame = dynamic_cast<CMainFrame*>(parent);
    return frame != nullptr ? frame->m_wndSplit.CellHeight() : 16;
}

CSize CStatusLineBar::CalcFixedLayout(BOOL, BOOL) {
    if ((GetStyle() & WS_VISIBLE) == 0) return CSize(0, 0);
    CWnd* parent = GetParent();
    CRect client;
    if (parent != nullptr) parent->GetClientRect(&client);
    int border = ::GetSystemMetrics(SM_CYBORDER);
    if (m_pView != nullptr && m_pView->m_hWnd != nullptr &&
        (m_pView->GetExStyle() & WS_EX_CLIENTEDGE) != 0) {
        border = ::GetSystemMetrics(SM_CYEDGE);
    }
    // Two lines of 16-pixel cells with a 1-pixel border give 2 * 16 + 2 * 1 = 34.
    return CSize(client.Width(), CellHeight(parent) * m_nLines + 2 * border);
}

void CStatusLineBar::OnSize(UINT nType, int cx, int cy) {
    Default();
    (void)nType;
    (void)cx;
    (void)cy;
    if (m_pView != nullptr && m_pView->m_hWnd != nullptr) {
        CRect client;
        GetClientRect(&client);
        m_pView->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(),
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CStatusLineBar::OnPaint() {
    // Nothing is drawn here, but the area must be validated or Windows would keep sending
    // WM_PAINT.
    ValidateRect(nullptr);
    if (m_pView != nullptr && m_pView->m_hWnd != nullptr) m_pView->UpdateWindow();
}

void CStatusLineBar::OnDestroy() {
    m_nLines = 1;
    if (m_pView != nullptr && m_pView->m_hWnd != nullptr) m_pView->DestroyWindow();
    m_pView = nullptr;
    CControlBar::OnDestroy();
}
