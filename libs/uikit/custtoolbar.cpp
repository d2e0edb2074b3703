// The tool bar the user rearranges: a right-button drag moves a button or
// puts a separator in front of it, a right click opens the context menu of
// editing commands; the stock buttons of the host live here too.
#include "uikit_internal.h"
#include "uikit_ids.h"

#include <uikit/docktoolbar.h>

#include <cstring>

using uikit::State;

// Lets the user edit a live tool bar with the right mouse button. OnRButtonDown records the hit
// index and, on a command button, starts a captured drag; OnMouseMove gives the feedback;
// OnRButtonUp decides between a move, a new separator and the context menu. Menu commands reach
// OnCommand after the button is up, so m_nDragIndex has to keep its value until then. Buttons are
// changed through the base class, which keeps the control and its storages in step. The stock
// table lies in the library state, shared by the bars.
BEGIN_MESSAGE_MAP(CTVCustDockToolBar, CTVDockToolBar)
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_INITMENUPOPUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

namespace {

CString AppCaption() { return CString(State().szAppName); }

}  // namespace

CTVCustDockToolBar::CTVCustDockToolBar() { LoadResources(); }

// A bar made before the library was attached (a static of the host) gets
// its resources at first use instead.
void CTVCustDockToolBar::LoadResources() {
    HINSTANCE hLib = State().hLibInstance;
    if (hLib == nullptr) return;
    // Each resource is loaded only while its handle is null, so a repeated call fills in just what
    // is still missing.
    if (m_contextMenu.m_hMenu == nullptr) {
        HINSTANCE hOld = AfxGetResourceHandle();
        if (hOld != hLib) AfxSetResourceHandle(hLib);
        if (HMENU h = ::LoadMenuA(hLib, MAKEINTRESOURCE(IDR_TOOLBAR_CONTEXT))) m_contextMenu.Attach(h);
        if (hOld != hLib) AfxSetResourceHandle(hOld);
    }
    if (m_hDragCursor == nullptr) m_hDragCursor = ::LoadCursorA(hLib, MAKEINTRESOURCE(IDC_TB_DRAG));
    // Windows takes an icon handle where a cursor is expected; OnMouseMove relies on that when it
    // casts this one.
    if (m_hNoDropCursor == nullptr) m_hNoDropCursor = ::LoadIconA(hLib, MAKEINTRESOURCE(IDI_TB_NODROP));
}

CTVCustDockToolBar::~CTVCustDockToolBar() { m_contextMenu.DestroyMenu(); }

// --- the stock table

void CTVCustDockToolBar::SetStock(const _tagTButtonInfo* pButtons, int nCount) {
    uikit::LibraryState& s = State();
    // The old vectors go first, so a null array or a count of 0 just empties the stock. Pointers
    // got from GetStock are dead after this call.
    delete s.pStockButtons;
    delete s.pStockTexts;
    s.pStockButtons = nullptr;
    s.pStockTexts = nullptr;
    if (pButtons == nullptr || nCount <= 0) return;
    s.pStockButtons = new std::vector<_tagTButtonInfo>(pButtons, pButtons + nCount);
    // One text entry per stock button under the same index; StockText and OnProperties depend on
    // the equal sizes.
    s.pStockTexts = new std::vector<uikit::StockTexts>(static_cast<size_t>(nCount));
}

int CTVCustDockToolBar::GetStockCount() {
    return State().pStockButtons ? static_cast<int>(State().pStockButtons->size()) : 0;
}

_tagTButtonInfo* CTVCustDockToolBar::GetStock(int nIndex) {
    if (nIndex < 0 || nIndex >= GetStockCount()) return nullptr;
    return &(*State().pStockButtons)[static_cast<size_t>(nIndex)];
}

namespace {

CString StockText(int nIndex, bool bLabel) {
    _tagTButtonInfo* p = CTVCustDockToolBar::GetStock(nIndex);
    if (p == nullptr) return CString();
    UINT nID = bLabel ? p->nLabelID : p->nTipID;
    // An id of 0 means the text is held in pStockTexts, where OnProperties puts edited texts; any
    // other id is a string of the host. A string that cannot be loaded gives an empty text.
    if (nID == 0) {
        const uikit::StockTexts& t = (*State().pStockTexts)[static_cast<size_t>(nIndex)];
        return CString(bLabel ? t.szLabel : t.szTip);
    }
    char sz[260] = {};
    ::LoadStringA(State().hAppInstance, nID, sz, sizeof sz);
    return CString(sz);
}

}  // namespace

CString CTVCustDockToolBar::GetStockLabel(int nIndex) { return StockText(nIndex, true); }
CString CTVCustDockToolBar::GetStockTip(int nIndex) { return StockText(nIndex, false); }

// --- the drag

int CTVCustDockToolBar::HitTest(CPoint point) {
    // Gives -1 left of the first button, the index of the button or separator under the point, and
    // the button count anywhere else: with three buttons, a point beyond the last gives 3. Edges
    // count as inside, so on an edge shared by two neighbours the lower index wins.
    int n = GetCount();
    for (int i = 0; i < n; ++i) {
        CRect rc;
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
        if (i == 0 && rc.left > point.x) return -1;
        if (point.x >= rc.left && point.x <= rc.right && point.y >= rc.top && point.y <= rc.bottom) return i;
    }
    return n;
}

void CTVCustDockToolBar::StartButtonDrag(CPoint point) {
    if (m_toolTip.m_hWnd != nullptr) m_toolTip.Activate(FALSE);
    m_ptDrag = point;
    m_bDragging = TRUE;
    // Capture brings the moves and the release here even when the pointer leaves the bar.
    SetCapture();
}

namespace {

BOOL ButtonAt(const CWnd* pBar, int nPos, TBBUTTON& b) {
    // Cleared first, so idCommand reads 0 when there is no button at nPos. IsSeparator and
    // IsCommand are both false for such a position.
    b = TBBUTTON{};
    return pBar->SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(&b)) != 0;
}

BOOL IsSeparator(const CWnd* pBar, int nPos) {
    TBBUTTON b;
    return ButtonAt(pBar, nPos, b) && b.idCommand == 0;
}

BOOL IsCommand(const CWnd* pBar, int nPos) {
    TBBUTTON b;
    return ButtonAt(pBar, nPos, b) && b.idCommand != 0;
}

CFrameWnd* ParentFrame(CWnd* pWnd) {
    for (CWnd* p = pWnd->GetParent(); p != nullptr; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p)) return f;
    return nullptr;
}

}  // namespace

void CTVCustDockToolBar::OnRButtonDown(UINT, CPoint point) {
    Default();
    LoadResources();
    m_bDragFrameDrawn = FALSE;
    // Kept for separators and empty space too, since the context menu works on this index; only a
    // command button starts a drag.
    m_nDragIndex = HitTest(point);
    if (IsCommand(this, m_nDragIndex)) {
        StartButtonDrag(point);
        m_hCurrentCursor = m_hDragCursor;
        ::SetCursor(m_hDragCursor);
    }
}

// Frames the button at m_nDragIndex in the parent frame's client coordinates. A second call erases
// the frame only if neither the index nor the button's place has changed in between.
void CTVCustDockToolBar::DrawDragFrame() {
    // Inverted, so that drawing it again takes it away.
    CFrameWnd* pFrame = ParentFrame(this);
    CRect rc;
    if (pFrame == nullptr ||
        !SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(m_nDragIndex), reinterpret_cast<LPARAM>(&rc)))
        return;
    ClientToScreen(&rc);
    pFrame->ScreenToClient(&rc);
    HDC hDC = ::GetDC(pFrame->m_hWnd);
    ::DrawFocusRect(hDC, &rc);
    rc.DeflateRect(1, 1);
    ::DrawFocusRect(hDC, &rc);
    ::ReleaseDC(pFrame->m_hWnd, hDC);
}

void CTVCustDockToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    CTVDockToolBar::OnMouseMove(nFlags, point);
    if (!(nFlags & MK_RBUTTON) || !m_bDragging) return;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point)) {
        if (m_hCurrentCursor != m_hDragCursor) {
            m_hCurrentCursor = m_hDragCursor;
            ::SetCursor(m_hDragCursor);
        }
    } else if (m_hCurrentCursor == m_hDragCursor) {
        m_hCurrentCursor = reinterpret_cast<HCURSOR>(m_hNoDropCursor);
        ::SetCursor(m_hCurrentCursor);
    }
    // The frame stays on the dragged button and does not follow the pointer, so one drawing per
    // drag is enough.
    if (!m_bDragFrameDrawn) {
        DrawDragFrame();
        m_bDragFrameDrawn = TRUE;
    }
}

void CTVCustDockToolBar::ShowContextMenu(CPoint point) {
    // The commands sit in the first popup of the loaded menu; without a loaded menu nothing is
    // shown. This window owns the popup, so OnInitMenuPopup and OnCommand get its messages.
    HMENU hPopup = ::GetSubMenu(m_contextMenu.m_hMenu, 0);
    if (hPopup == nullptr) return;
    ClientToScreen(&point);
    ::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
}

void CTVCustDockToolBar::PadWithSeparators() {
    auto sep = [this](int nIndex) { InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, nIndex); };
    // Brings each end of the bar up to two separators: [A B] grows to [A B |], [A B | |], [| A B |
    // |] and [| | A B | |]. The count is read anew for each test, and a position off the bar is no
    // command, so an empty bar stays empty.
    if (IsCommand(this, GetCount() - 1)) sep(-1);
    if (IsCommand(this, GetCount() - 2)) sep(-1);
    if (IsCommand(this, 0)) sep(0);
    if (IsCommand(this, 1)) sep(1);
}

void CTVCustDockToolBar::OnRButtonUp(UINT, CPoint point) {
    Default();
    if (!m_bDragging) {
        ShowContextMenu(point);
        return;
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    m_hCurrentCursor = nullptr;
    ::ReleaseCapture();
    m_bDragging = FALSE;
    ActivateTips();
    // Erased before any button moves, while the rectangle is still the one that was drawn.
    if (m_bDragFrameDrawn) {
        DrawDragFrame();
        m_bDragFrameDrawn = FALSE;
    }
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        RecalcParentLayout();
        return;
    }
    int target = HitTest(point);
    int dx = point.x - m_ptDrag.x;
    // A short pull to the right puts a separator in front of the dragged button: with a GetSize
    // width of 24, a pull of 2 to 23 pixels. Other distances are a click or a move, handled below.
    if (dx >= 2 && dx < GetSize().cx) {
        m_bRepaint = TRUE;
        InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, m_nDragIndex);
    } else {
        m_bRepaint = TRUE;
        if (target == m_nDragIndex) {
            // OnProperties finds its button from m_ptDrag, so the point is brought up to date
            // before the menu opens.
            m_ptDrag = point;
            ShowContextMenu(point);
        } else {
            TBBUTTON b;
            ButtonAt(this, m_nDragIndex, b);
            UINT nID = static_cast<UINT>(b.idCommand);
            CString strLabel, strTip, strFile;
            UINT nBitmap = 0;
            HINSTANCE hModule = nullptr;
            // Read before RemoveAt, which frees the entry holding these values.
            if (nID != 0 && GetButtonInfo(nID, strLabel, strTip, nBitmap, hModule, strFile)) {
                CRect rcTarget;
                if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(target), reinterpret_cast<LPARAM>(&rcTarget)))
                    rcTarget.SetRectEmpty();
                LRESULT st = SendMessage(TB_GETSTATE, nID, 0);
                DWORD dwState = st <= 0 ? TBSTATE_ENABLED : static_cast<DWORD>(st);
                RemoveAt(m_nDragIndex);
                // Removing the button pulls later ones down by one, and a drop on the right half
                // goes behind the target. Button 1 dropped on the right half of button 3: target 3
                // becomes 2, then 3, just behind the old button 3, which now stands at 2.
                if (m_nDragIndex < target) --target;
                if (rcTarget.right - point.x < rcTarget.Width() / 2) ++target;
                // A negative index would append the button instead of putting it at the front.
                if (target < 0) target = 0;
                InsertButton(nID, nBitmap, strLabel, strTip, hModule, dwState,
                             strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(strFile), target);
                PadWithSeparators();
            }
        }
    }
    RecalcParentLayout();
}

// --- the context menu

void CTVCustDockToolBar::OnInitMenuPopup(HMENU hPopup, UINT, BOOL) {
    // Here -1 is the space left of the first button and n the space past the end. Only the left
    // space offers separator commands, and they then apply to position 0.
    int i = m_nDragIndex;
    int n = GetCount();
    auto enable = [hPopup](UINT nID, bool on) {
        ::EnableMenuItem(hPopup, nID, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    bool onButton = i >= 0 && i < n && IsCommand(this, i);
    bool onSeparator = i >= 0 && i < n && !onButton;
    bool addSep = i < 0 || onSeparator;
    bool removeSep = onSeparator || (i < 0 && IsSeparator(this, 0));
    enable(ID_TB_DELETE, onButton);
    enable(ID_TB_PROPERTIES, onButton);
    enable(ID_TB_ADDSEP, addSep);
    enable(ID_TB_REMOVESEP, removeSep);
    enable(ID_TB_REMOVEALLSEP, removeSep);
    enable(ID_TB_RESTORE, true);
    enable(ID_TB_TIPS, true);
    // The items are deleted from the menu kept in m_contextMenu, so they do not come back when the
    // popup is opened again.
    if (State().pCustMenu == nullptr) {
        ::DeleteMenu(hPopup, ID_TB_MENUCUST, MF_BYCOMMAND);
        ::DeleteMenu(hPopup, ID_TB_HELP, MF_BYCOMMAND);
    }
}

BOOL CTVCustDockToolBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    int i = m_nDragIndex;
    switch (LOWORD(wParam)) {
    case ID_TB_DELETE:
        if (::MessageBoxA(m_hWnd, uikit::LibString(IDS_TB_DELETE_ASK), AppCaption(), MB_OKCANCEL | MB_ICONEXCLAMATION) ==
            IDOK)
            RemoveAt(i);
        return TRUE;
    case ID_TB_PROPERTIES:
        OnProperties();
        return TRUE;
    case ID_TB_ADDSEP:
        m_bRepaint = TRUE;
        InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, i < 0 ? 0 : i);
        return TRUE;
    case ID_TB_REMOVESEP:
        RemoveAt(i < 0 ? 0 : i);
        return TRUE;
    case ID_TB_REMOVEALLSEP: {
        // Steps back to the start of the run, then deletes at one fixed index, since each removal
        // pulls the next button into it. In [A | | | B] with i at 2, first becomes 1 and three
        // removals leave [A B].
        int first = i < 0 ? 0 : i;
        while (first > 0 && IsSeparator(this, first - 1)) --first;
        while (IsSeparator(this, first)) RemoveAt(first);
        return TRUE;
    }
    case ID_TB_RESTORE:
        if (::MessageBoxA(m_hWnd, uikit::LibString(IDS_TB_RESTORE_ASK), AppCaption(),
                          MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
            RestoreDefaultTB();
        return TRUE;
    case ID_TB_MENUCUST:
        if (State().pCustMenu != nullptr) State().pCustMenu->ShowCustDialog();
        return TRUE;
    case ID_TB_TIPS:
        uikit::RunLibraryDialog(uikit::kDialogToolbarTips, this, nullptr);
        return TRUE;
    case ID_TB_HELP:
        if (State().pCustMenu != nullptr)
            ::WinHelpA(m_hWnd, State().pCustMenu->GetHelpFile(), HELP_CONTEXT, State().pCustMenu->GetToolBarCustDW());
        return FALSE;
    default:
        return CTVDockToolBar::OnCommand(wParam, lParam);
    }
}

void CTVCustDockToolBar::OnProperties() {
    int pos = HitTest(m_ptDrag);
    TBBUTTON b;
    if (!ButtonAt(this, pos, b) || b.idCommand == 0) return;
    uikit::ButtonProperties props;
    props.nID = static_cast<UINT>(b.idCommand);
    if (!GetButtonInfo(props.nID, props.strLabel, props.strTip, props.nBitmapID, props.hModule, props.strFile))
        return;
    if (uikit::RunLibraryDialog(uikit::kDialogButtonProperties, ParentFrame(this), &props) != IDOK) return;
    SetButtonInfo(props.nID, props.nBitmapID, props.strLabel, props.strTip, props.hModule,
                  props.strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(props.strFile));
    // Later additions of this command from the stock use the edited texts.
    for (int k = 0; k < GetStockCount(); ++k) {
        _tagTButtonInfo* p = GetStock(k);
        if (p->nID != props.nID) continue;
        uikit::StockTexts& t = (*State().pStockTexts)[static_cast<size_t>(k)];
        // Texts too long for the field are cut and still terminated. StockText reads them from
        // here once the ids below are 0.
        std::snprintf(t.szLabel, sizeof t.szLabel, "%s", static_cast<LPCSTR>(props.strLabel));
        std::snprintf(t.szTip, sizeof t.szTip, "%s", static_cast<LPCSTR>(props.strTip));
        p->nLabelID = 0;
        p->nTipID = 0;
    }
}
