// "TVBitmapButton": an owner-drawn push button showing one of four bitmaps
// named by its window text, loaded from the module of its dialog.
#include "ctrls_internal.h"

#include <framework/resources.h>

namespace tvctrls {

// Shows an owner-drawn button from up to four bitmaps. TVBBAutoLoad finds the object bound to the
// button's window, lets LoadFromText fill its bitmaps and fits the window to the first one.
// DrawItem later chooses among whatever was loaded and draws nothing until the up bitmap or a
// matching state bitmap exists.
WNDPROC CTVBitmapButton::s_pfnSuper = nullptr;

BOOL RegisterBitmapButton(LPCSTR name) {
    return RegisterSuperclass("BUTTON", name, &ClassProc<CTVBitmapButton>, &CTVBitmapButton::s_pfnSuper);
}

BOOL CTVBitmapButton::LoadFromText() {
    m_bitmapUp.DeleteObject();
    m_bitmapDown.DeleteObject();
    m_bitmapFocus.DeleteObject();
    m_bitmapDisabled.DeleteObject();
    CString name;
    GetWindowText(name);
    // Only the up bitmap is required. The other results are ignored because DrawItem falls back
    // when a bitmap is absent.
    if (!m_bitmapUp.LoadBitmap(name + "U")) return FALSE;
    m_bitmapDown.LoadBitmap(name + "D");
    m_bitmapFocus.LoadBitmap(name + "F");
    m_bitmapDisabled.LoadBitmap(name + "X");
    return TRUE;
}

void CTVBitmapButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    if (lpDIS == nullptr) return;
    const CBitmap* pBitmap = &m_bitmapUp;
    UINT state = lpDIS->itemState;
    // Selected wins over focused, and focused over disabled. A missing bitmap passes to the next
    // test: a pressed, focused button without "D" shows "F" if loaded, otherwise "U".
    if ((state & ODS_SELECTED) && m_bitmapDown.m_hObject != nullptr) pBitmap = &m_bitmapDown;
    else if ((state & ODS_FOCUS) && m_bitmapFocus.m_hObject != nullptr) pBitmap = &m_bitmapFocus;
    else if ((state & ODS_DISABLED) && m_bitmapDisabled.m_hObject != nullptr) pBitmap = &m_bitmapDisabled;
    if (pBitmap->m_hObject == nullptr) return;
    HDC hMem = ::CreateCompatibleDC(lpDIS->hDC);
    if (hMem == nullptr) return;
    HGDIOBJ hOld = ::SelectObject(hMem, pBitmap->m_hObject);
    // The previous bitmap must go back before the memory context is deleted, so that the button's
    // bitmap is free for the next paint.
    if (hOld != nullptr) {
        const RECT& rc = lpDIS->rcItem;
        ::BitBlt(lpDIS->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hMem, 0, 0, SRCCOPY);
        ::SelectObject(hMem, hOld);
    }
    ::DeleteDC(hMem);
}

}  // namespace tvctrls

using tvctrls::CTVBitmapButton;

int TVBBAutoLoad(HWND hDlg, int nID) {
    HWND hButton = ::GetDlgItem(hDlg, nID);
    if (hButton == nullptr) return 0;
    char szClass[64] = {};
    ::GetClassNameA(hButton, szClass, sizeof szClass);
    if (lstrcmpiA(szClass, tvctrls::kBitmapButtonClass) != 0) return 0;
    auto* pButton = dynamic_cast<CTVBitmapButton*>(CWnd::FromHandlePermanent(hButton));
    if (pButton == nullptr) return 0;
    // The bitmaps belong to the program whose dialog holds the button.
    HINSTANCE hPrevious = AfxGetResourceHandle();
    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(hDlg, GWLP_HINSTANCE)));
    BOOL bLoaded = pButton->LoadFromText();
    // Restored before the result is tested, so a failed load cannot leave the program's resource
    // handle changed.
    AfxSetResourceHandle(hPrevious);
    if (!bLoaded) return 0;
    BITMAP bm{};
    pButton->m_bitmapUp.GetBitmap(&bm);
    ::SetWindowPos(hButton, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    return 1;
}
