// The internet-links menu as the engine hosts it: the engine's callback that the links library calls while it
// builds its menu, the binding of that library and the stock links table.
#pragma once

#include <framework/afxwin.h>

// The create record, the messages and flags: the links library's own.
#include <tvzephlo.h>

struct _tagTButtonInfo;

AFX_EXT_CLASS INT_PTR WINAPI ZephloMenuCallback(UINT nMsg, HMENU hMenu, int nPos, UINT nFlags, UINT_PTR nIDOrPopup,
                                                LPCSTR lpszText);

namespace uikit {

// The links library's two calls: create (the completed record; answers the
// handle for the host's state word) and destroy (that handle). Nothing is
// bound until the host binds it; without it the links menu stays off.
struct ZephloLibrary {
    DWORD(WINAPI* pfnCreate)(tagZEPHLO_CREATESTRUCT* pCreate) = nullptr;
    void(WINAPI* pfnDestroy)(DWORD dwHandle) = nullptr;
};
AFX_EXT_CLASS void SetZephloLibrary(const ZephloLibrary& lib);

}  // namespace uikit

class AFX_EXT_CLASS CStockLinkItem {
public:
    DWORD m_dwKind = 0;
    UINT m_nID = static_cast<UINT>(-1);
    UINT m_nBitmapID = 0;
    UINT m_nLabelID = 0;
    UINT m_nTipID = 0;
    DWORD m_dwFlags = 0;
    char m_szText[260] = {};
};

// The stock tool-bar buttons of the links, one row per link kind.
class AFX_EXT_CLASS CStockLinkTable {
public:
    static constexpr int kRows = 8;
    CStockLinkTable();
    DWORD GetKind(int i) const;
    UINT GetID(int i) const;
    UINT GetBitmapID(int i) const;
    UINT GetLabelID(int i) const;
    UINT GetTipID(int i) const;
    void SetID(int i, UINT nID);
    BOOL FillButtonInfo(int i, _tagTButtonInfo* pInfo) const;

private:
    CStockLinkItem m_rows[kRows];
};

// The table, made on first use; freed with the library.
AFX_EXT_CLASS CStockLinkTable* StockLinks(BOOL bMake);
