// A push button drawn from up to four bitmaps: up, down (pressed), focused
// and disabled. Only the up picture is required; a state without its own
// bitmap shows the up picture.
#pragma once

#include <framework/dialog.h>

class AFX_EXPORT CBitmapButton : public CButton {
    DECLARE_DYNAMIC(CBitmapButton)
public:
    CBitmapButton() = default;
    ~CBitmapButton() override = default;

    // Bitmaps from the resource chain; FALSE when one that is named is missing.
    BOOL LoadBitmaps(LPCSTR lpszBitmapResource, LPCSTR lpszBitmapResourceSel = nullptr,
                     LPCSTR lpszBitmapResourceFocus = nullptr, LPCSTR lpszBitmapResourceDisabled = nullptr);
    BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                     UINT nIDBitmapResourceDisabled = 0);
    // Takes over dialog control nID and loads the bitmaps named by its text
    // with "U", "D", "F" and "X" appended, then takes the up bitmap's size.
    BOOL AutoLoad(UINT nID, CWnd* pParent);
    void SizeToContent();

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    CBitmap m_bitmap;
    CBitmap m_bitmapSel;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};
