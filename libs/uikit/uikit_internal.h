// The library-wide state of tvuikit: one engine per process works on it
// (the one bound last by InitCustMenu), with its frame, tool bar, profile
// names, search state and popup lists.
#pragma once

#include <uikit/custmenu.h>

#include <string>
#include <vector>

class CTVDockToolBar;
struct _tagTButtonInfo;

namespace uikit {

struct StockTexts {
    char szLabel[260] = {};
    char szTip[260] = {};
};

struct LibraryState {
    CCustMenu* pCustMenu = nullptr;
    HINSTANCE hAppInstance = nullptr;
    HINSTANCE hLibInstance = nullptr;
    char szAppName[259] = {};
    // Read through Frame(): the frame can be destroyed while the library
    // state lives on, and its handle tells whether it is still there.
    CFrameWnd* pFrame = nullptr;
    HWND hFrame = nullptr;
    BOOL bFrameMade = FALSE;
    CTVDockToolBar* pToolBar = nullptr;
    BOOL bToolBarMade = FALSE;
    CString strProfile;
    char szMnuSection[260] = {};
    char szTlbSection[260] = {};
    char szCfgBaseName[256] = {};
    // Search state: the path of the item the last search found.
    int nPathDepth = 0;
    int path[CUSTMENU_MAX_DEPTH] = {};
    BOOL bPassedAnchor = FALSE;
    CPopupList currentPopups;
    CPopupList livePopups;
    CPopupList dialogPopups;
    CAttrList* pAttrById = nullptr;
    CAttrList* pAttrByPopupName = nullptr;
    QRYMAP_PRM* pMacroQry = nullptr;
    UINT nMacroQry1 = 0;
    UINT nMacroQry2 = 0;
    CWnd* pOpenDialog = nullptr;
    CStockLinkTable* pStockLinks = nullptr;
    // The last popup the links library made through the engine's callback,
    // and its uid in the current copy.
    HMENU hZephloLastPopup = nullptr;
    int nZephloLastPopupUID = -1;
    // The stock buttons of the host (customisable tool bar).
    std::vector<_tagTButtonInfo>* pStockButtons = nullptr;
    std::vector<StockTexts>* pStockTexts = nullptr;
};

AFX_EXT_CLASS LibraryState& State();

// The frame the library works for, or null once that frame is destroyed
// (it is forgotten then; a wrapper the library made for it goes).
AFX_EXT_CLASS CFrameWnd* Frame();
// Binds the library to a frame (null: none); bMade: the library made the
// wrapper and deletes it.
void BindFrame(CFrameWnd* pFrame, BOOL bMade);

// The text of a menu item by position.
CString MenuText(CMenu* pMenu, int nPos);
// The visible text of a hidden one: the uid prefix (digits and '_') goes.
CString VisibleText(const CString& strHidden);

// Texts of the library's own string table.
CString LibString(UINT nID);

// Reads a whole profile value, however long.
CString ProfileString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszDefault, LPCSTR lpszFile);
// The file a caller names, or the library's profile for none.
CString ProfileFile(LPCSTR lpszFile);

// The library's dialogs, reached from the tool bar's context menu and the
// customisation entry. A dialog that is not there answers 0.
struct ButtonProperties {
    UINT nID = 0;
    UINT nBitmapID = 0;
    CString strLabel;
    CString strTip;
    HINSTANCE hModule = nullptr;
    CString strFile;
};
inline constexpr UINT kDialogToolbarTips = 10001;
inline constexpr UINT kDialogMenuCustomization = 10002;
inline constexpr UINT kDialogButtonProperties = 10007;
inline constexpr UINT kDialogMenuTips = 183;
int RunLibraryDialog(UINT nWhich, CWnd* pParent, ButtonProperties* pProps);
// Tests put a stand-in for the dialogs (null: back to the library's own).
using LibraryDialogFn = int (*)(UINT nWhich, CWnd* pParent, ButtonProperties* pProps);
AFX_EXT_CLASS void SetLibraryDialogForTest(LibraryDialogFn fn);

}  // namespace uikit

// Puts the library back as it was loaded (tests only): no engine, no frame,
// no names, empty lists.
AFX_EXT_CLASS void UikitResetForTest();
