// The tool bar's button windows and the tip window.
#include <barctl/tvbarctl.h>

#include "barctl_internal.h"

#include <algorithm>

// Paints the owner-drawn tool bar buttons, passes their mouse input on to the bar, and shows a tip
// in a popup window sized to its text. SetButton loads the texts and the bitmap; DrawItem paints
// from them, using DrawEmbossed for a greyed image. Mouse moves and presses go through the base
// class first and then to the parent through ToParent. The tip relies on order: Show sets the text
// while the window is hidden, OnSetText sizes it, and OnPaint draws with the same font and
// margins.
IMPLEMENT_DYNAMIC(CToolBarButton, CButton)

namespace {

constexpr int kMaxLabelWidth = 60;
constexpr COLORREF kTipColour = RGB(255, 255, 128);

// A missing string comes back empty from the zeroed buffer, and a longer one is cut to 511
// characters.
CString LoadText(HINSTANCE hInst, UINT nID, BOOL* pbFound) {
    char sz[512] = {};
    int n = ::LoadStringA(hInst, nID, sz, sizeof sz);
    if (pbFound != nullptr) *pbFound = n > 0;
    return CString(sz);
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolBarButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CToolBarButton::CToolBarButton() : m_hInst(barctl::LibInstance()) {}

CToolBarButton::~CToolBarButton() = default;

// An id of 0, or one equal to the stored id, leaves that item alone, except that a tip id of 0
// takes the string of the command id, whose absence is no failure. Command and module are set
// first because the loads use them. After a failed load the remaining steps still run.
BOOL CToolBarButton::SetButton(UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst, UINT,
                               BOOL bRepaint) {
    BOOL bOk = TRUE;
    if (nCmdID != 0 && nCmdID != m_nCmdID) {
        m_nCmdID = nCmdID;
        if (m_hWnd != nullptr) ::SetWindowLongPtrA(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nCmdID));
    }
    if (hInst != nullptr && hInst != m_hInst) m_hInst = hInst;
    if (nLabelID != 0 && nLabelID != m_nLabelID) {
        BOOL bFound = FALSE;
        m_strLabel = LoadText(m_hInst, nLabelID, &bFound);
        m_nLabelID = nLabelID;
        bOk = bOk && bFound;
    }
    if (nTipID != 0 && nTipID != m_nTipID) {
        BOOL bFound = FALSE;
        m_strTip = LoadText(m_hInst, nTipID, &bFound);
        m_nTipID = nTipID;
        bOk = bOk && bFound;
    } else if (nTipID == 0) {
        m_nTipID = 0;
        m_strTip = LoadText(m_hInst, m_nCmdID, nullptr);
    }
    if (nBitmapID != 0 && nBitmapID != m_nBitmapID) {
        if (m_bitmap.GetSafeHandle() != nullptr) m_bitmap.DeleteObject();
        HBITMAP hBitmap = ::LoadBitmapA(m_hInst, MAKEINTRESOURCE(nBitmapID));
        if (hBitmap != nullptr) {
            m_bitmap.Attach(hBitmap);
            m_nBitmapID = nBitmapID;
        } else {
            bOk = FALSE;
        }
    }
    if (bRepaint && m_hWnd != nullptr) Invalidate(TRUE);
    return bOk;
}

void CToolBarButton::UpdateFromCommand(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CCmdUI state;
    state.m_pOther = this;
    state.m_nID = m_nCmdID;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
    // DoUpdate may enable or disable the window through m_pOther, so the flag is read back
    // afterwards for DrawItem.
    m_bDisabled = !IsWindowEnabled();
}

void CToolBarButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    BOOL bGrey = m_bDisabled || (lpDIS->itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    // A change of focus alone draws nothing, and a greyed button also ignores selection changes.
    if (lpDIS->itemAction != ODA_DRAWENTIRE && !(lpDIS->itemAction == ODA_SELECT && !bGrey)) return;
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CRect rc(lpDIS->rcItem);
    COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT),
             dark = ::GetSysColor(COLOR_BTNSHADOW);

    // Frame: an outline in the face colour, then the 3-D edge one pixel in.
    pDC->Draw3dRect(&rc, face, face);
    rc.DeflateRect(1, 1);
    m_bPressed = (lpDIS->itemState & ODS_SELECTED) != 0 && !bGrey;
    if (m_bPressed) {
        pDC->Draw3dRect(&rc, dark, light);
        rc.DeflateRect(1, 1);
    } else {
        pDC->Draw3dRect(&rc, light, dark);
        // For an item of 24 by 22, rc is (1, 1, 23, 21) here. The second shadow lines fall at x =
        // 21 and y = 19, which leaves (2, 2, 21, 19) for the face.
        pDC->FillSolidRect(rc.right - 2, rc.top + 1, 1, rc.Height() - 2, dark);
        pDC->FillSolidRect(rc.left + 1, rc.bottom - 2, rc.Width() - 2, 1, dark);
        rc = CRect(rc.left + 1, rc.top + 1, rc.right - 2, rc.bottom - 2);
    }
    pDC->FillSolidRect(&rc, face);
    int nIn = m_bPressed ? 2 : 1;
    CRect rcItem(lpDIS->rcItem);
    // A 16 pixel wide image in a 24 pixel button starts at (4, 3); pressed, it moves to (5, 4).
    CPoint ptImage(rcItem.left + (rcItem.Width() - m_sizeImage.cx) / 2 + (m_bPressed ? 1 : 0), rc.top + nIn);

    if (m_bitmap.GetSafeHandle() == nullptr) return;
    if (bGrey) {
        DrawEmbossed(pDC, ptImage);
    } else {
        CDC dcMem;
        dcMem.CreateCompatibleDC(pDC);
        CBitmap* pOld = dcMem.SelectObject(&m_bitmap);
        pDC->BitBlt(ptImage.x, ptImage.y, m_sizeImage.cx, m_sizeImage.cy, &dcMem, 0, 0, SRCCOPY);
        dcMem.SelectObject(pOld);
    }
    if (!m_bSmart) return;

    // The label: cut once to what fits in 60 pixels, and kept cut.
    CFont* pFont = CTVToolBar::GetMyFont();
    CFont* pOldFont = pFont->GetSafeHandle() != nullptr ? pDC->SelectObject(pFont) : nullptr;
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(lpDIS->hDC, &tm);
    int nSum = 0;
    for (int i = 0; i < m_strLabel.GetLength(); ++i) {
        SIZE sz = {};
        ::GetTextExtentPoint32A(lpDIS->hDC, static_cast<LPCSTR>(m_strLabel) + i, 1, &sz);
        // When the sum passes 60 at index i, i - 1 characters stay, one fewer than fitted. At 7
        // pixels each without overhang, the ninth (i = 8) makes 63 and seven are kept.
        nSum += sz.cx - tm.tmOverhang;
        if (nSum > kMaxLabelWidth) {
            m_strLabel = m_strLabel.Left(std::max(0, i - 1));
            break;
        }
    }
    CRect rcText(lpDIS->rcItem);
    if (m_bPressed) rcText.OffsetRect(1, 1);
    rcText.top = rcText.bottom - tm.tmHeight - 1;
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColour = pDC->SetTextColor(RGB(255, 255, 255));
    CRect rcShadow(rcText);
    rcShadow.OffsetRect(1, 1);
    pDC->DrawText(m_strLabel, &rcShadow, DT_CENTER | DT_SINGLELINE);
    pDC->SetTextColor(bGrey ? RGB(128, 128, 128) : RGB(0, 0, 0));
    pDC->DrawText(m_strLabel, &rcText, DT_CENTER | DT_SINGLELINE);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(nOldMode);
    if (pOldFont != nullptr) pDC->SelectObject(pOldFont);
}

// A disabled image: the dark parts of the bitmap in grey over a white
// copy one pixel right and down, the light parts the button face.
void CToolBarButton::DrawEmbossed(CDC* pDC, CPoint pt) {
    BITMAP bm = {};
    m_bitmap.GetBitmap(&bm);
    CDC dcImage, dcMask;
    dcImage.CreateCompatibleDC(pDC);
    dcMask.CreateCompatibleDC(pDC);
    CBitmap mask;
    mask.CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    CBitmap* pOldImage = dcImage.SelectObject(&m_bitmap);
    CBitmap* pOldMask = dcMask.SelectObject(&mask);
    // Copying colour to monochrome turns pixels of the source's background colour white and the
    // others black. One pass marks light grey, the second adds white, so black is left for the
    // dark parts.
    dcImage.SetBkColor(RGB(192, 192, 192));
    dcMask.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcImage, 0, 0, SRCCOPY);
    dcImage.SetBkColor(RGB(255, 255, 255));
    dcMask.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcImage, 0, 0, SRCPAINT);

    pDC->SelectStockObject(LTGRAY_BRUSH);
    pDC->PatBlt(pt.x, pt.y, bm.bmWidth, bm.bmHeight, PATCOPY);
    COLORREF oldText = pDC->SetTextColor(RGB(0, 0, 0));
    COLORREF oldBk = pDC->SetBkColor(RGB(255, 255, 255));
    // The result is P ^ (S & (D ^ P)): the brush where the mask is black, the unchanged
    // destination where it is white.
    constexpr DWORD kPSDPxax = 0xB8074A;
    pDC->SelectStockObject(WHITE_BRUSH);
    pDC->BitBlt(pt.x + 1, pt.y + 1, bm.bmWidth, bm.bmHeight, &dcMask, 0, 0, kPSDPxax);
    pDC->SelectStockObject(GRAY_BRUSH);
    // Grey comes second so that it covers the white copy where they overlap; the bitmap's last two
    // columns and rows are left out of it.
    pDC->BitBlt(pt.x, pt.y, bm.bmWidth - 2, bm.bmHeight - 2, &dcMask, 0, 0, kPSDPxax);
    pDC->SetTextColor(oldText);
    pDC->SetBkColor(oldBk);
    dcImage.SelectObject(pOldImage);
    dcMask.SelectObject(pOldMask);
}

// The point a handler receives is relative to the button, so the cursor is read again and
// converted to the parent's client coordinates.
void CToolBarButton::ToParent(UINT message, UINT nFlags) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr) return;
    CPoint pt;
    ::GetCursorPos(&pt);
    pParent->ScreenToClient(&pt);
    pParent->SendMessage(message, nFlags, MAKELPARAM(pt.x, pt.y));
}

void CToolBarButton::OnMouseMove(UINT nFlags, CPoint point) {
    CButton::OnMouseMove(nFlags, point);
    ToParent(WM_MOUSEMOVE, nFlags);
}

void CToolBarButton::OnLButtonDown(UINT nFlags, CPoint point) {
    CButton::OnLButtonDown(nFlags, point);
    ToParent(WM_LBUTTONDOWN, nFlags);
}

void CToolBarButton::OnRButtonDown(UINT nFlags, CPoint point) {
    CButton::OnRButtonDown(nFlags, point);
    ToParent(WM_RBUTTONDOWN, nFlags);
}

// The base class comes first because it ends the press and notifies the parent of the click; the
// focus moves after that. The release is not forwarded.
void CToolBarButton::OnLButtonUp(UINT nFlags, CPoint point) {
    CButton::OnLButtonUp(nFlags, point);
    // A click must not leave the focus on the button: the frame's view keeps it.
    if (HWND hForeground = ::GetForegroundWindow()) ::SetFocus(hForeground);
}

BEGIN_MESSAGE_MAP(CTVToolTip, CWnd)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CTVToolTip::Show(CWnd* pOwner, LPCSTR lpszText) {
    CPoint pt;
    ::GetCursorPos(&pt);
    pt.y += ::GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    LPCSTR lpszClass = AfxRegisterWndClass(CS_SAVEBITS | CS_HREDRAW, ::LoadCursorA(nullptr, IDC_ARROW));
    // Created hidden and without a size; SetWindowText below triggers OnSetText, which gives it
    // one before it is shown.
    if (!CreateEx(0, lpszClass, "", WS_POPUP | WS_BORDER, pt.x, pt.y, 0, 0,
                  pOwner != nullptr ? pOwner->m_hWnd : nullptr, nullptr)) {
        return FALSE;
    }
    SetWindowText(lpszText != nullptr ? lpszText : "");
    ShowWindow(SW_SHOWNA);
    UpdateWindow();
    return TRUE;
}

LRESULT CTVToolTip::OnSetText(WPARAM, LPARAM) {
    // The new text must be stored first, or GetWindowText would return the old one.
    LRESULT result = Default();
    CString text;
    GetWindowText(text);
    HDC hDC = ::GetDC(m_hWnd);
    CFont* pFont = CTVToolBar::GetMyFont();
    HGDIOBJ hOld = pFont->GetSafeHandle() != nullptr ? ::SelectObject(hDC, pFont->GetSafeHandle()) : nullptr;
    SIZE sz = {}, szBlank = {};
    ::GetTextExtentPoint32A(hDC, text, text.GetLength(), &sz);
    ::GetTextExtentPoint32A(hDC, " ", 1, &szBlank);
    if (hOld != nullptr) ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
    CRect rc(0, 0, sz.cx, sz.cy);
    ::AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
    int cyBorder = ::GetSystemMetrics(SM_CYBORDER);
    // With a text of 80 by 13, a blank of 3 and borders of 1, rc is 82 by 15 and the window 88 by
    // 17. The client area of 86 by 15 then leaves the margins OnPaint starts from.
    SetWindowPos(nullptr, 0, 0, rc.Width() + 2 * szBlank.cx, rc.Height() + 2 * cyBorder,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return result;
}

void CTVToolTip::OnPaint() {
    CPaintDC dc(this);
    CFont* pFont = CTVToolBar::GetMyFont();
    CFont* pOld = pFont->GetSafeHandle() != nullptr ? dc.SelectObject(pFont) : nullptr;
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kTipColour);
    dc.SetBkMode(TRANSPARENT);
    CString text;
    GetWindowText(text);
    SIZE szBlank = {};
    ::GetTextExtentPoint32A(dc.m_hDC, " ", 1, &szBlank);
    dc.TextOut(szBlank.cx, ::GetSystemMetrics(SM_CYBORDER), text);
    if (pOld != nullptr) dc.SelectObject(pOld);
}
