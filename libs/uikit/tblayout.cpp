// Labelled buttons (the bar rebuilt with 80 x 40 buttons), wrapping into
// rows that fit the frame, and the bar's dock and float place.
#include "uikit_internal.h"

#include <uikit/docktoolbar.h>

using uikit::Frame;
using uikit::State;

namespace {

constexpr UINT kToolBarID = 0xE800;
// As the x of a floating position, this value means that no floating place is recorded.
constexpr LONG kUnsetFloat = static_cast<LONG>(0x80000000);

}  // namespace

// The bar is rebuilt by copying out its buttons and their data, destroying the window, creating it
// again and inserting everything anew. An empty bar returns before the mode is changed.
void CTVDockToolBar::SmartButtons(BOOL bOn) {
    int n = GetCount();
    if (n == 0) return;
    m_bSmartButtons = bOn;
    CButtonInfoArray infos;
    CStringArray labels, tips;
    // These copies have to be taken before CleanUpToolBar empties the bar. The infos belong to
    // this method, which deletes them at its end.
    CopyStorages(infos, labels, tips);
    std::vector<TBBUTTON> buttons(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&buttons[static_cast<size_t>(i)]));
    CleanUpToolBar(TRUE);

    DWORD dwStyle = GetStyle();
    ShowWindow(SW_HIDE);
    BOOL bFloating = IsFloating();
    CControlBarInfo info;
    // Read while the window and the dock bars still exist; after their destruction the old place
    // could no longer be asked for.
    ReadBarInfo(info);
    if (m_toolTip.m_hWnd != nullptr) m_toolTip.DestroyWindow();

    CFrameWnd* pFrame = Frame();
    // The window goes with the dock bars; what it would save now is an
    // empty bar, and a failed re-creation must leave the saved one alone.
    m_bRebuilding = TRUE;
    if (pFrame != nullptr) pFrame->DestroyDockBars();
    if (m_hWnd != nullptr) DestroyWindow();
    m_bRebuilding = FALSE;
    BOOL created = pFrame != nullptr && Create(pFrame, 0, kToolBarID);
    if (created) {
        size_t k = 0;
        for (const TBBUTTON& b : buttons) {
            // Separators have no entry in the copied data, so k moves on real buttons only. For
            // Cut, separator, Paste, the button at index 2 takes infos[1].
            if (b.idCommand == 0) {
                InsertButton(0, 0, 0u, 0u, nullptr, TBSTATE_ENABLED, nullptr, -1);
                continue;
            }
            if (k >= infos.size()) break;
            const CTVButtonInfo* p = infos[k];
            CString strFile = p->m_strBitmapFile;
            InsertButton(b, p->m_nBitmapID, labels[static_cast<INT_PTR>(k)], tips[static_cast<INT_PTR>(k)],
                         p->m_hResModule, strFile.IsEmpty() ? nullptr : static_cast<LPCSTR>(strFile), -1);
            ++k;
        }
        if (m_bWrapping)
            WrapButtons();
        else
            RecalcToolRect();
        ActivateTips();
        EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        pFrame->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        ShowWindow((dwStyle & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
        UINT nDock = info.m_uMRUDockID != 0 ? info.m_uMRUDockID : AFX_IDW_DOCKBAR_TOP;
        pFrame->DockControlBar(this, nDock);
        // The bar has just been docked; it floats again only if it did so before and a floating
        // place is recorded.
        if (bFloating && info.m_ptMRUFloatPos.x != kUnsetFloat) {
            // The old alignment bits are cleared first, so that a bar from the bottom edge doesn't
            // carry two alignments at once.
            m_dwStyle = (m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
            pFrame->FloatControlBar(this, info.m_ptMRUFloatPos);
        } else {
            pFrame->DockControlBar(this, nDock);
        }
        // The places to go back to stay those of before.
        WriteBarInfo(info);
        pFrame->RecalcLayout();
        ToolTipOnTop();
    }
    // Needed whether or not the window could be created again.
    for (CTVButtonInfo* p : infos) delete p;
    if (created) SaveCurrentTB(nullptr);
}

void CTVDockToolBar::EnableWrapping(BOOL bOn) {
    // Compared as truth values, since a BOOL may hold any non-zero number for true.
    if ((bOn != FALSE) == (m_bWrapping != FALSE)) return;
    // Turning wrapping off asks for one column more than there are buttons. With 5 buttons and 6
    // columns no position from 1 to 5 is a multiple of 6, so SetColumns clears each wrap mark.
    m_bWrapping = bOn;
    if (bOn)
        WrapButtons();
    else
        SetColumns(static_cast<UINT>(GetCount() + 1));
}

void CTVDockToolBar::Resize() {
    if (m_bWrapping) WrapButtons();
}

// Counts how many buttons from the left fit the frame's client width and uses that count for each
// row. At 250 pixels with 80 pixel buttons the sums are 80, 160, 240 and 320, so the fourth is too
// many and rows get 3 buttons.
void CTVDockToolBar::WrapButtons() {
    int n = GetCount();
    if (n == 0 || !m_bWrapping) return;
    // The search climbs past parents that aren't frames, such as a dock bar.
    CWnd* pParent = GetParent();
    while (pParent != nullptr && dynamic_cast<CFrameWnd*>(pParent) == nullptr) pParent = pParent->GetParent();
    if (pParent == nullptr) return;
    CRect client;
    pParent->GetClientRect(&client);
    int sum = 0, fit = n;
    for (int i = 0; i < n; ++i) {
        CRect rc;
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
        sum += rc.Width();
        if (sum > client.Width()) {
            fit = i;
            break;
        }
    }
    // A first button wider than the frame gives 0, and the present rows are then kept.
    if (fit > 0) SetColumns(static_cast<UINT>(fit));
}

void CTVDockToolBar::SetColumns(UINT n) {
    // n is the divisor below, so 0 has to be turned away.
    if (n == 0) return;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        UINT style = GetButtonStyle(i);
        if ((static_cast<UINT>(i) + 1) % n == 0)
            style |= TBBS_WRAPPED;
        else
            style &= ~TBBS_WRAPPED;
        SetButtonStyle(i, style);
    }
    Invalidate(TRUE);
}

void CTVDockToolBar::ReadBarInfo(CControlBarInfo& info) { GetBarInfo(&info); }

void CTVDockToolBar::WriteBarInfo(const CControlBarInfo& info) { SetBarInfo(&info, Frame()); }

// The whole record is read and written back so that the fields not set here, such as the floating
// place, survive.
void CTVDockToolBar::SetDockInfo(UINT nDockBarID, RECT rect) {
    CControlBarInfo info;
    ReadBarInfo(info);
    info.m_uMRUDockID = nDockBarID;
    info.m_rectMRUDockPos = rect;
    WriteBarInfo(info);
}

void CTVDockToolBar::SetFloatInfo(POINT pt) {
    CControlBarInfo info;
    ReadBarInfo(info);
    // Setting a floating place also resets the recorded dock bar to the top one.
    info.m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    info.m_ptMRUFloatPos = pt;
    WriteBarInfo(info);
}

// Gives the recorded dock bar, which a floating bar has as well; it doesn't tell whether the bar
// is docked now.
UINT CTVDockToolBar::GetDockPosition() {
    CControlBarInfo info;
    ReadBarInfo(info);
    return info.m_uMRUDockID;
}

BOOL CTVDockToolBar::IsDockToBottom() { return GetDockPosition() == AFX_IDW_DOCKBAR_BOTTOM; }

// True for anything but the bottom bar, including a record without a dock bar.
BOOL CTVDockToolBar::IsDockToTop() { return !IsDockToBottom(); }

// Compares the caller's rectangle, in screen coordinates, with the recorded place. TRUE means that
// they differ and that pRect now holds the recorded one; on FALSE it is untouched. For a floating
// bar just the corner is meaningful, the other two values being 0.
BOOL CTVDockToolBar::PosChange(RECT* pRect) {
    if (pRect == nullptr) return FALSE;
    CControlBarInfo info;
    ReadBarInfo(info);
    if (IsFloating()) {
        CPoint pt = info.m_ptMRUFloatPos;
        if (pt.x == kUnsetFloat || (pt.x == pRect->left && pt.y == pRect->top)) return FALSE;
        *pRect = RECT{pt.x, pt.y, 0, 0};
        return TRUE;
    }
    CRect rc = info.m_rectMRUDockPos;
    // The recorded dock rectangle is taken as relative to the frame's client area, so it is
    // converted before the comparison.
    if (CFrameWnd* pFrame = Frame()) pFrame->ClientToScreen(&rc);
    if (rc.left == pRect->left && rc.top == pRect->top) return FALSE;
    *pRect = rc;
    return TRUE;
}
