// The tool bar: items (buttons and separators), their layout in rows, the
// library font, and the hover tracking that shows tips and status prompts.
#include <barctl/tvbarctl.h>

#include "barctl_ids.h"
#include "barctl_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CTVToolBar, CControlBar)

CFont CTVToolBar::m_font;
UINT_PTR CTVToolBar::m_nTimerID = 1;
CTVToolTip* CTVToolBar::m_pToolTipControl = nullptr;
// Static, like the tip and the key flag, so the bars share one hook and one tip. A bar that starts
// tracking an item first clears what another bar left behind.
HHOOK CTVToolBar::m_hKeyboardHook = nullptr;
BOOL CTVToolBar::m_bKeyboardPressed = FALSE;

namespace {

constexpr UINT_PTR kHoverTimer = 1;
// Serves as both the delay before a tip shows and the interval at which OnTimer checks where the
// pointer is, because the timer keeps running while the tip is up.
constexpr UINT kHoverMs = 100;

struct CharsetName {
    const char* name;
    BYTE value;
};

constexpr CharsetName kCharsets[] = {
    {"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
    {"SHIFTJIS_CHARSET", 128},   {"GB2312_CHARSET", 134},     {"HANGEUL_CHARSET", 129},
    {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255},       {"JOHAB_CHARSET", 130},
    {"HEBREW_CHARSET", 177},     {"ARABIC_CHARSET", 178},     {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},    {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
    {"RUSSIAN_CHARSET", 204},    {"MAC_CHARSET", 77},         {"BALTIC_CHARSET", 186},
};

// The match is exact and case-sensitive. A name that is not in the table gives DEFAULT_CHARSET, so
// a bad resource string still yields a usable font request.
BYTE CharsetByName(const char* name) {
    for (const auto& c : kCharsets) {
        if (std::strcmp(c.name, name) == 0) return c.value;
    }
    return DEFAULT_CHARSET;
}

// The keyboard hook only notes that a key went by; the bar's timer acts on it.
LRESULT CALLBACK KeyboardProc(int nCode, WPARAM wParam, LPARAM lParam) {
    // The hook contract requires a negative nCode to be passed on without acting on it. Key
    // releases set the flag as well as presses.
    if (nCode >= 0) CTVToolBar::m_bKeyboardPressed = TRUE;
    return ::CallNextHookEx(CTVToolBar::m_hKeyboardHook, nCode, wParam, lParam);
}

// Clearing the handle makes repeated calls harmless, which matters because several of the hover
// paths call this without knowing whether a hook is installed.
void RemoveHook() {
    if (CTVToolBar::m_hKeyboardHook != nullptr) {
        ::UnhookWindowsHookEx(CTVToolBar::m_hKeyboardHook);
        CTVToolBar::m_hKeyboardHook = nullptr;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTVToolBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CTVToolBar::CTVToolBar() {
    // A slot holds 1 for a button, 0 for a separator and -1 when unused. Zero would read as a
    // separator, so the array can't simply be cleared.
    std::fill(std::begin(m_nKinds), std::end(m_nKinds), -1);
}

// The list owns its buttons. Each window goes before its C++ object, so no live window is left
// pointing at freed memory.
CTVToolBar::~CTVToolBar() {
    while (!m_buttons.IsEmpty()) {
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.RemoveHead());
        if (pButton->m_hWnd != nullptr) pButton->DestroyWindow();
        delete pButton;
    }
    if (m_hWnd != nullptr) {
        // The tip and the hook belong to whichever bar the pointer rested on.
        EndTip();
        RemoveHook();
    }
}

// The font is shared by all bars and created on the first call; later calls return at once. The
// result is TRUE even if CreateFont fails, so Create tests the handle itself before sending
// WM_SETFONT.
BOOL CTVToolBar::InitFont() {
    if (m_font.GetSafeHandle() != nullptr) return TRUE;
    char szHeight[32] = {}, szCharset[64] = {}, szFace[LF_FACESIZE] = {};
    HINSTANCE hInst = barctl::LibInstance();
    ::LoadStringA(hInst, IDS_BARCTL_FONT_HEIGHT, szHeight, sizeof szHeight);
    ::LoadStringA(hInst, IDS_BARCTL_FONT_CHARSET, szCharset, sizeof szCharset);
    ::LoadStringA(hInst, IDS_BARCTL_FONT_FACE, szFace, sizeof szFace);
    m_font.CreateFont(std::atoi(szHeight), 0, 0, 0, FW_NORMAL, 0, 0, 0, CharsetByName(szCharset), 0, 0, 0, 0,
                      szFace);
    return TRUE;
}

CFont* CTVToolBar::GetMyFont() { return &m_font; }

// The alignment bits are kept in m_dwStyle, with the top as default, and masked out of the window
// style. The window starts with an empty rectangle, so Layout does nothing until the frame gives
// the bar a size. The bar height is set here so that CalcFixedLayout already has an answer for
// that first sizing.
BOOL CTVToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr) return FALSE;
    m_dwStyle = dwStyle & CBRS_ALIGN_ANY;
    if (m_dwStyle == 0) m_dwStyle = CBRS_TOP;
    DWORD dwWindow = (dwStyle & ~CBRS_ALIGN_ANY & ~0x0F00) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!CWnd::Create(nullptr, nullptr, dwWindow, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
    m_nBarHeight = m_sizeButton.cy + 3 * m_nMargin;
    InitFont();
    if (m_font.GetSafeHandle() != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()));
    return TRUE;
}

CSize CTVToolBar::CalcFixedLayout(BOOL, BOOL) { return CSize(m_nFixedWidth, m_nBarHeight); }

void CTVToolBar::DoPaint(CDC* pDC) {
    CControlBar::DoPaint(pDC);
    CRect rc;
    GetClientRect(&rc);
    rc.bottom = std::max(rc.bottom, rc.top + static_cast<LONG>(m_sizeButton.cy));
    // Right and bottom become the last pixels inside the area: a width of 100 gives a right edge
    // at x = 99. Without this the dark lines would fall outside the client area.
    rc.right -= 1;
    rc.bottom -= 1;
    CPen penLight(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen penDark(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* pOld = pDC->SelectObject(&penLight);
    pDC->MoveTo(rc.left, rc.bottom);
    pDC->LineTo(rc.left, rc.top);
    pDC->LineTo(rc.right, rc.top);
    pDC->SelectObject(&penDark);
    pDC->LineTo(rc.right, rc.bottom);
    pDC->LineTo(rc.left, rc.bottom);
    // The old pen must go back before penLight and penDark are destroyed, since GDI does not
    // delete an object that is still selected into a device context.
    pDC->SelectObject(pOld);
    // FillSolidRect leaves out the right and bottom coordinates, so with rc.right at 99 the fill
    // covers x = 1 to 98 and the four edge lines survive.
    CRect rcInside(rc.left + 1, rc.top + 1, rc.right, rc.bottom);
    pDC->FillSolidRect(&rcInside, ::GetSysColor(COLOR_BTNFACE));
}

void CTVToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr;) {
        static_cast<CToolBarButton*>(m_buttons.GetNext(pos))->UpdateFromCommand(pTarget, bDisableIfNoHndler);
    }
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// Turns an item index, which counts separators, into a position in m_buttons, which holds buttons
// only. With kinds 1, 0, 1, item 2 has one separator before it and is list entry 1. Separators and
// indexes out of range give null, and callers use that to tell a button from a separator.
POSITION CTVToolBar::ButtonPos(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nCount || m_nKinds[nIndex] != 1) return nullptr;
    int nSeparators = 0;
    for (int i = 0; i < nIndex; ++i) nSeparators += m_nKinds[i] == 0;
    return m_buttons.FindIndex(nIndex - nSeparators);
}

// Creates the button and puts it in the list, but leaves m_nKinds alone. InsertButton must call it
// before shifting the kinds, because the list place is counted from the old ones. A button that
// fails to set up or create is deleted here and never enters the list.
BOOL CTVToolBar::MakeButton(int nIndex, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                            UINT nStyle) {
    auto* pButton = new CToolBarButton;
    if (!pButton->SetButton(nCmdID, nBitmapID, nLabelID, nTipID, hInst, nStyle, FALSE) ||
        !pButton->Create("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 0, 0), this, nCmdID)) {
        delete pButton;
        return FALSE;
    }
    pButton->m_sizeButton = m_sizeButton;
    pButton->m_sizeImage = m_sizeImage;
    pButton->m_bSmart = m_bSmart;
    // Before the button that held the index; at the end when none follows.
    int nListIndex = 0;
    // Counts the buttons ahead of the new item. With kinds 1, 0, 1, 1 and nIndex 2 the count is 1,
    // so the new button goes in front of the second one in the list.
    for (int i = 0; i < nIndex && i < m_nCount; ++i) nListIndex += m_nKinds[i] == 1;
    POSITION posBefore = m_buttons.FindIndex(nListIndex);
    if (posBefore != nullptr) {
        m_buttons.InsertBefore(posBefore, pButton);
    } else {
        m_buttons.AddTail(pButton);
    }
    return TRUE;
}

// A command ID of 0 inserts a separator, which needs no window; a button needs the bar's window as
// its parent. A negative index appends, and an index past the end is refused. The kinds change
// only once the button exists, so a failure leaves the bar as it was.
BOOL CTVToolBar::InsertButton(UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst, UINT nStyle,
                              int nIndex) {
    if (m_nCount >= kMaxItems || nIndex > m_nCount) return FALSE;
    if (nIndex < 0) nIndex = m_nCount;
    if (nCmdID != 0 && (m_hWnd == nullptr || !MakeButton(nIndex, nCmdID, nBitmapID, nLabelID, nTipID, hInst, nStyle))) {
        return FALSE;
    }
    // Runs from the end downwards so that no kind is overwritten before it has been copied. It
    // writes slot m_nCount, which is why a full bar is refused above.
    for (int i = m_nCount; i > nIndex; --i) m_nKinds[i] = m_nKinds[i - 1];
    m_nKinds[nIndex] = nCmdID != 0 ? 1 : 0;
    ++m_nCount;
    Resize();
    return TRUE;
}

// An unknown ID, or 0, becomes index -1, which RemoveAt refuses.
BOOL CTVToolBar::Remove(UINT nCmdID, BOOL bRedraw) { return RemoveAt(CommandToIndex(nCmdID), bRedraw); }

BOOL CTVToolBar::RemoveAt(int nIndex, BOOL bRedraw) {
    if (nIndex < 0 || nIndex >= m_nCount) return FALSE;
    // The button must be found and taken off the list before the kinds are shifted, because
    // ButtonPos reads them. A separator has no list entry, so only its kind goes.
    if (POSITION pos = ButtonPos(nIndex)) {
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetAt(pos));
        m_buttons.RemoveAt(pos);
        if (pButton->m_hWnd != nullptr) pButton->DestroyWindow();
        delete pButton;
        if (m_nHoverItem == nIndex) m_nHoverItem = -1;
    }
    for (int i = nIndex; i < m_nCount - 1; ++i) m_nKinds[i] = m_nKinds[i + 1];
    m_nKinds[m_nCount - 1] = -1;
    --m_nCount;
    if (bRedraw) Resize();
    return TRUE;
}

BOOL CTVToolBar::Replace(UINT nOldCmdID, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                         UINT nStyle, BOOL) {
    int nIndex = nOldCmdID != 0 ? CommandToIndex(nOldCmdID) : -1;
    if (nIndex < 0) return FALSE;
    return ReplaceAt(nIndex, nCmdID, nBitmapID, nLabelID, nTipID, hInst, nStyle, TRUE);
}

BOOL CTVToolBar::ReplaceAt(int nIndex, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                           UINT nStyle, BOOL bRedraw) {
    if (nIndex < 0 || nIndex >= m_nCount) return FALSE;
    // A button is changed in place and keeps its window, its list entry and its position, so no
    // new layout is needed.
    if (POSITION pos = ButtonPos(nIndex)) {
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetAt(pos));
        if (!pButton->SetButton(nCmdID, nBitmapID, nLabelID, nTipID, hInst, nStyle, FALSE)) return FALSE;
        pButton->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return TRUE;
    }
    // A separator is swapped by removing it and inserting at the same index. That also works for
    // the last item: after the removal nIndex equals m_nCount, which InsertButton accepts as an
    // append. FALSE leaves the layout to InsertButton, so it runs once.
    if (!RemoveAt(nIndex, FALSE)) return FALSE;
    if (!InsertButton(nCmdID, nBitmapID, nLabelID, nTipID, hInst, nStyle, nIndex)) return FALSE;
    if (bRedraw) Invalidate(TRUE);
    return TRUE;
}

CToolBarButton* CTVToolBar::GetButton(UINT nCmdID) {
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr;) {
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetNext(pos));
        if (pButton->m_hWnd != nullptr && static_cast<UINT>(pButton->GetDlgCtrlID()) == nCmdID) return pButton;
    }
    return nullptr;
}

CToolBarButton* CTVToolBar::GetButtonAt(int nIndex) {
    POSITION pos = ButtonPos(nIndex);
    return pos != nullptr ? static_cast<CToolBarButton*>(m_buttons.GetAt(pos)) : nullptr;
}

// Walks the kinds and the button list in step, moving along the list only at a button. The answer
// counts separators: with kinds 1, 0, 1 the second button is item 2. If two buttons share an ID,
// the first is found.
int CTVToolBar::CommandToIndex(UINT nCmdID) {
    if (nCmdID == 0) return -1;
    POSITION pos = m_buttons.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        if (m_nKinds[i] != 1) continue;
        if (static_cast<CToolBarButton*>(m_buttons.GetNext(pos))->m_nCmdID == nCmdID) return i;
    }
    return -1;
}

void CTVToolBar::EnableWrapping(BOOL bOn) {
    if (bOn == m_bWrapping) return;
    m_bWrapping = bOn;
    Resize();
}

void CTVToolBar::SmartButtons(BOOL bOn) {
    if (bOn == m_bSmart) return;
    m_bSmart = bOn;
    // A 16 by 15 image gives a 60 by 34 button in smart mode and a 24 by 22 one otherwise. The
    // size is always worked out from the image, so a button size passed to SetSizes does not
    // survive a change of mode.
    m_sizeButton = bOn ? CSize(m_sizeImage.cx + 44, m_sizeImage.cy + 19) : CSize(m_sizeImage.cx + 8, m_sizeImage.cy + 7);
    m_nBarHeight = m_sizeButton.cy + 3 * m_nMargin;
    for (POSITION pos = m_buttons.GetHeadPosition(); pos != nullptr;) {
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetNext(pos));
        pButton->m_sizeButton = m_sizeButton;
        pButton->m_sizeImage = m_sizeImage;
        pButton->m_bSmart = m_bSmart;
    }
    Resize();
}

void CTVToolBar::SetImageSize(CSize size) { SetSizes(CSize(size.cx + 8, size.cy + 7), size); }

void CTVToolBar::SetSizes(CSize sizeButton, CSize sizeImage) {
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    // This pass sets all the buttons in a single row at the height of the last layout. Resize then
    // places them again with wrapping, provided the bar has a size.
    int x = m_nGap;
    POSITION pos = m_buttons.GetHeadPosition();
    for (int i = 0; i < m_nCount; ++i) {
        if (m_nKinds[i] == 1 && pos != nullptr) {
            auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetNext(pos));
            pButton->m_sizeButton = sizeButton;
            pButton->m_sizeImage = sizeImage;
            pButton->m_bSmart = m_bSmart;
            if (pButton->m_hWnd != nullptr) {
                pButton->SetWindowPos(nullptr, x, m_ptLayoutEnd.y, sizeButton.cx, sizeButton.cy,
                                      SWP_NOZORDER | SWP_NOACTIVATE);
            }
            x += sizeButton.cx;
        } else if (m_nKinds[i] == 0) {
            x += m_nGap;
        }
    }
    m_ptLayoutEnd.x = x;
    m_nBarHeight = m_sizeButton.cy + 3 * m_nMargin;
    Resize();
}

void CTVToolBar::SetDefaultGap(int nGap) {
    if (nGap == m_nGap) return;
    m_nGap = nGap;
    Resize();
}

SIZE CTVToolBar::GetSize() {
    CRect rc;
    if (m_hWnd != nullptr) GetWindowRect(&rc);
    return SIZE{rc.Width(), rc.Height()};
}

// The idle prompt is either a string ID or a text. Setting one clears the other, and
// PostIdleMessage takes an ID of 0 to mean the text.
void CTVToolBar::SetIdleMsgID(UINT nID) {
    m_nIdleMsgID = nID;
    m_szIdleMsg[0] = '\0';
}

void CTVToolBar::SetIdleMsg(LPCSTR lpszText) {
    m_nIdleMsgID = 0;
    std::strncpy(m_szIdleMsg, lpszText != nullptr ? lpszText : "", sizeof m_szIdleMsg - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set
    // explicitly and longer texts are cut.
    m_szIdleMsg[sizeof m_szIdleMsg - 1] = '\0';
}

void CTVToolBar::GetIdleMsg(LPSTR lpszText) {
    if (lpszText != nullptr) std::strcpy(lpszText, m_szIdleMsg);
}

// Without a window this does nothing, so settings changed before Create are just stored. Layout
// has to come first: it updates m_nBarHeight, which CalcFixedLayout reports when the frame
// recalculates.
void CTVToolBar::Resize() {
    if (m_hWnd == nullptr) return;
    CRect rc;
    GetWindowRect(&rc);
    Layout(SIZE_RESTORED, rc.Width(), rc.Height());
    if (CFrameWnd* pFrame = GetDockingFrame()) pFrame->RecalcLayout();
}

void CTVToolBar::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    Layout(nType, cx, cy);
}

// Places the buttons from left to right and grows m_nBarHeight by one button height and one gap
// for each new row. The loop ends with the last button, so separators after it take no space.
void CTVToolBar::Layout(UINT nType, int cx, int cy) {
    if (cx <= 0 || cy <= 0) return;
    m_nBarHeight = m_sizeButton.cy + 3 * m_nMargin;
    int x = m_nGap, y = m_nMargin;
    POSITION pos = m_buttons.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        // With a gap of 6, buttons 24 wide and cx of 60, buttons start at 6 and 30; the third
        // would need 54 + 24 = 78, so it starts a new row at 6. Separators are tested against the
        // button width too.
        if (m_bWrapping && cx < m_sizeButton.cx + x) {
            x = m_nGap;
            y += m_sizeButton.cy + m_nGap;
            m_nBarHeight += m_sizeButton.cy + m_nGap;
        }
        if (m_nKinds[i] == 1) {
            auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetNext(pos));
            pButton->SetWindowPos(nullptr, x, y, m_sizeButton.cx, m_sizeButton.cy,
                                  SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
            x += m_sizeButton.cx;
        } else {
            x += m_nGap;
        }
    }
    m_ptLayoutEnd = CPoint(x, y);
    CFrameWnd* pFrame = GetDockingFrame();
    if (m_hWnd == nullptr || pFrame == nullptr) return;
    pFrame->Invalidate(TRUE);
    CRect rcFrame;
    pFrame->GetWindowRect(&rcFrame);
    LPARAM lSize = MAKELPARAM(rcFrame.Width(), rcFrame.Height());
    if (m_bSyncResize == 1) {
        pFrame->SendMessage(WM_SIZE, nType, lSize);
    } else {
        pFrame->PostMessage(WM_SIZE, nType, lSize);
    }
}

// Takes a point in the bar's client coordinates and returns an item index that counts separators,
// or -1 over a separator or empty space. PtInRect leaves out the right and bottom edges, so
// neighbouring buttons never both match.
int CTVToolBar::HitTest(CPoint point) {
    POSITION pos = m_buttons.GetHeadPosition();
    for (int i = 0; i < m_nCount && pos != nullptr; ++i) {
        if (m_nKinds[i] != 1) continue;
        auto* pButton = static_cast<CToolBarButton*>(m_buttons.GetNext(pos));
        if (pButton->m_hWnd == nullptr) continue;
        CRect rc;
        pButton->GetWindowRect(&rc);
        ScreenToClient(&rc);
        if (rc.PtInRect(point)) return i;
    }
    return -1;
}

// The pointer is reset because OnTimer takes null to mean that a tip may be created.
void CTVToolBar::EndTip() {
    if (m_pToolTipControl != nullptr) {
        if (m_pToolTipControl->m_hWnd != nullptr) m_pToolTipControl->DestroyWindow();
        delete m_pToolTipControl;
        m_pToolTipControl = nullptr;
    }
}

void CTVToolBar::PostIdleMessage() {
    CWnd* pOwner = GetOwner();
    if (pOwner == nullptr) return;
    // WM_SETMESSAGESTRING carries a string ID in wParam or, when that is 0, a text pointer in
    // lParam.
    pOwner->PostMessage(WM_SETMESSAGESTRING, m_nIdleMsgID,
                        m_nIdleMsgID == 0 ? reinterpret_cast<LPARAM>(m_szIdleMsg) : 0);
}

// Tips follow the pointer only in the active application: its main window,
// or the bar's own top-level frame in a program that has none.
BOOL CTVToolBar::HoverAllowed() {
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == nullptr) pMain = GetTopLevelParent();
    return pMain != nullptr && ::GetActiveWindow() == pMain->m_hWnd;
}

void CTVToolBar::OnMouseMove(UINT nFlags, CPoint point) {
    CControlBar::OnMouseMove(nFlags, point);
    if (!HoverAllowed()) return;
    int nItem = HitTest(point);
    if (nItem < 0) {
        KillTimer(kHoverTimer);
        m_nHoverItem = -1;
        EndTip();
        RemoveHook();
        PostIdleMessage();
    } else if (nItem != m_nHoverItem) {
        EndTip();
        RemoveHook();
        m_nHoverItem = nItem;
        SetTimer(kHoverTimer, kHoverMs, nullptr);
        if (m_hKeyboardHook == nullptr) {
            // Cleared before the hook goes in, so a key noted earlier does not cancel the new
            // item's tip on the first tick.
            m_bKeyboardPressed = FALSE;
            m_hKeyboardHook = ::SetWindowsHookExA(WH_KEYBOARD, KeyboardProc, barctl::LibInstance(), 0);
        }
    }
}

void CTVToolBar::OnTimer(UINT_PTR nIDEvent) {
    CControlBar::OnTimer(nIDEvent);
    if (nIDEvent != kHoverTimer) return;
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    int nItem = HitTest(pt);
    // m_nHoverItem is kept on purpose of the test in OnMouseMove: while the pointer stays on this
    // item the tracking does not restart, so the tip stays away after a key.
    if (m_bKeyboardPressed) {
        m_bKeyboardPressed = FALSE;
        KillTimer(kHoverTimer);
        EndTip();
        RemoveHook();
    } else if (nItem >= 0 && nItem == m_nHoverItem) {
        // The tip and the prompt are produced on the first tick that finds no tip; later ticks
        // only watch the pointer. If Show fails, EndTip clears the pointer and the next tick tries
        // again.
        if (m_pToolTipControl == nullptr) {
            CToolBarButton* pButton = GetButtonAt(nItem);
            if (pButton == nullptr) return;
            m_pToolTipControl = new CTVToolTip;
            if (!m_pToolTipControl->Show(this, pButton->m_strTip)) EndTip();
            if (CWnd* pOwner = GetOwner()) pOwner->PostMessage(WM_SETMESSAGESTRING, pButton->m_nCmdID, 0);
        }
    } else if (nItem < 0) {
        m_nHoverItem = -1;
        KillTimer(kHoverTimer);
        EndTip();
        RemoveHook();
        PostIdleMessage();
    } else {
        EndTip();
        m_nHoverItem = nItem;
        RemoveHook();
    }
}

void CTVToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
    CControlBar::OnLButtonDown(nFlags, point);
    // m_nHoverItem stays set, so after a click the tip does not return until the pointer has left
    // this item.
    KillTimer(kHoverTimer);
    if (CWnd* pOwner = GetOwner()) pOwner->PostMessage(WM_SETMESSAGESTRING, m_nIdleMsgID, 0);
    EndTip();
    RemoveHook();
}

void CTVToolBar::OnRButtonDown(UINT nFlags, CPoint point) {
    CWnd::OnRButtonDown(nFlags, point);
    KillTimer(kHoverTimer);
    EndTip();
    RemoveHook();
}
