// The internet-links menu as the engine hosts it: the create record the
// hosts fill, the engine's callback that the links library calls while it
// builds its menu, the binding of that library and the stock links table.
#pragma once

#include <framework/afxwin.h>

struct _tagTButtonInfo;

// Messages of the links library to the engine.
inline constexpr UINT ZEPHLO_MSG_INSERT = 0x100;
inline constexpr UINT ZEPHLO_MSG_APPEND = 0x101;
inline constexpr UINT ZEPHLO_MSG_HELPMENU = 0x102;
inline constexpr UINT ZEPHLO_MSG_ANNOUNCED = 0x103;
inline constexpr UINT ZEPHLO_MSG_STOCK = 0x104;
inline constexpr UINT ZEPHLO_MSG_SWITCHEDOFF = 0x105;

// Flags the engine gives the library: where the menu goes, the fixed part,
// and "switched off by the user".
inline constexpr DWORD ZEPHLO_FLAG_AT_END = 1;
inline constexpr DWORD ZEPHLO_FLAG_AT_PATH = 4;
inline constexpr DWORD ZEPHLO_FLAG_FIXED = 0x2A0;
inline constexpr DWORD ZEPHLO_FLAG_REMOVED = 0x400;

// The engine's callback: message, menu, position, flags, command id or popup
// handle, text. 0x102 answers a menu handle, the others a count or flag.
using ZEPHLOMENUPROC = INT_PTR(WINAPI*)(UINT nMsg, HMENU hMenu, int nPos, UINT nFlags, UINT_PTR nIDOrPopup,
                                        LPCSTR lpszText);
// The host's callback: copies a session text into a buffer.
using ZEPHLOHOSTPROC = int(WINAPI*)(LPSTR lpszBuffer, int cchBuffer);

// The create record, by field (pointers at their full width: the library
// and its hosts are all built here).
struct tagZEPHLO_CREATESTRUCT {
    WORD cbSize = sizeof(tagZEPHLO_CREATESTRUCT);
    WORD wUnused = 0;
    HINSTANCE hModule = nullptr;
    LPCSTR lpszAppName = nullptr;
    HWND hFrame = nullptr;
    HMENU hParentMenu = nullptr;  // set by the engine
    int nPosition = 0;            // set by the engine
    UINT nFirstID = 0;
    UINT nLastID = 0;
    DWORD dwFlags = 0;
    ZEPHLOHOSTPROC pfnHost = nullptr;
    ZEPHLOMENUPROC pfnMenu = nullptr;  // set by the engine
    DWORD dwUnused = 0;
};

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
