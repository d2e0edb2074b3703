// CBitmapButton: an owner-drawn button showing the bitmap of its state.
#include <framework/bitmapbutton.h>

#include <algorithm>

// Adds runtime type information only; the class cannot be created by name or loaded from an
// archive through it.
IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

namespace {

// Loads `lpszName` (when given) into `bitmap`; FALSE when named and missing.
BOOL LoadOne(CBitmap& bitmap, LPCSTR lpszName) {
    // Clears the old picture first, so an omitted name leaves the slot empty and DrawItem passes
    // over it.
    bitmap.DeleteObject();
    return lpszName == nullptr || bitmap.LoadBitmap(lpszName);
}

}  // namespace

BOOL CBitmapButton::LoadBitmaps(LPCSTR lpszBitmapResource, LPCSTR lpszBitmapResourceSel,
                                LPCSTR lpszBitmapResourceFocus, LPCSTR lpszBitmapResourceDisabled) {
    // The normal picture is required, so a null name makes the result FALSE.
    BOOL bAll = lpszBitmapResource != nullptr && LoadOne(m_bitmap, lpszBitmapResource);
    // The load stands left of && so it still runs after an earlier failure; the other way round,
    // one missing picture would skip the rest.
    bAll = LoadOne(m_bitmapSel, lpszBitmapResourceSel) && bAll;
    bAll = LoadOne(m_bitmapFocus, lpszBitmapResourceFocus) && bAll;
    bAll = LoadOne(m_bitmapDisabled, lpszBitmapResourceDisabled) && bAll;
    return bAll;
}

BOOL CBitmapButton::LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel, UINT nIDBitmapResourceFocus,
                                UINT nIDBitmapResourceDisabled) {
    // An ID of 0 becomes a null name, which LoadOne takes as "not given".
    auto name = [](UINT nID) { return nID != 0 ? MAKEINTRESOURCE(nID) : nullptr; };
    return LoadBitmaps(name(nIDBitmapResource), name(nIDBitmapResourceSel), name(nIDBitmapResourceFocus),
                       name(nIDBitmapResourceDisabled));
}

// Derives resource names from the button's caption: "OK" loads "OKU", "OKD", "OKF" and "OKX".
// Subclassing comes first because style and caption are read from the attached window.
BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
    if (!SubclassDlgItem(nID, pParent)) return FALSE;
    // The picture replaces the button's own face.
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW) ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CString strName;
    GetWindowText(strName);
    if (strName.IsEmpty()) return FALSE;
    CString strUp = strName + "U";
    CString strDown = strName + "D";
    CString strFocus = strName + "F";
    CString strDisabled = strName + "X";
    // The other pictures are used when the resources hold them.
    if (!LoadBitmaps(strUp)) return FALSE;
    // The results are ignored because these pictures are optional.
    LoadOne(m_bitmapSel, strDown);
    LoadOne(m_bitmapFocus, strFocus);
    LoadOne(m_bitmapDisabled, strDisabled);
    SizeToContent();
    return TRUE;
}

// Takes the size of the normal picture and leaves position and stacking order alone.
void CBitmapButton::SizeToContent() {
    if (m_bitmap.m_hObject == nullptr || m_hWnd == nullptr) return;
    BITMAP bm{};
    if (m_bitmap.GetBitmap(&bm) == 0) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    if (lpDIS == nullptr || m_bitmap.m_hObject == nullptr) return;
    const CBitmap* pBitmap = &m_bitmap;
    UINT state = lpDIS->itemState;
    // Selected goes before focus and focus before disabled. A state without a picture falls
    // through to the next: a pressed, focused button with no selected picture shows the focus one.
    if ((state & ODS_SELECTED) && m_bitmapSel.m_hObject != nullptr) pBitmap = &m_bitmapSel;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject != nullptr) pBitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject != nullptr) pBitmap = &m_bitmapDisabled;
    BITMAP bm{};
    if (pBitmap->GetBitmap(&bm) == 0) return;
    HDC hMem = ::CreateCompatibleDC(lpDIS->hDC);
    if (hMem == nullptr) return;
    // The old object is kept so the bitmap can be selected out again before the DC goes; a bitmap
    // can be in only one DC at a time.
    HGDIOBJ hOld = ::SelectObject(hMem, pBitmap->m_hObject);
    const RECT& rc = lpDIS->rcItem;
    // The picture is cropped, never stretched: a 32x32 bitmap in a 24x20 item shows its top left
    // 24x20 pixels.
    int cx = std::min<int>(rc.right - rc.left, bm.bmWidth);
    int cy = std::min<int>(rc.bottom - rc.top, bm.bmHeight);
    ::BitBlt(lpDIS->hDC, rc.left, rc.top, cx, cy, hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
}
