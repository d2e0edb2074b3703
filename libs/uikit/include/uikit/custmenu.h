// The customisable menu engine: a hidden copy of the frame's menu bar whose
// item texts carry unique ids ("12_&Open..."), kept in step with the window
// menu, stored in the ".mnu" profile, with permission lists, attribute
// records, macro items and the help settings of the customisation dialogs.
#pragma once

#include <framework/afxwin.h>
#include <uikit/zephlo.h>

#include <string>
#include <vector>

struct QRYMAP_PRM;

// Command ids as the engine reads them from a menu.
inline constexpr UINT CUSTMENU_POPUP_ID = static_cast<UINT>(-1);
inline constexpr UINT CUSTMENU_FIRST_MACRO = 10100;
inline constexpr UINT CUSTMENU_LAST_MACRO = 11099;
inline constexpr UINT CUSTMENU_LINKS_PLACEHOLDER = 32798;
inline constexpr int CUSTMENU_MAX_UID = 300;
inline constexpr int CUSTMENU_LIST_SIZE = 260;
inline constexpr int CUSTMENU_MAX_DEPTH = 260;

// Attribute record flags.
inline constexpr DWORD CMA_REPLACE_TEXT = 1;
inline constexpr DWORD CMA_DONT_SAVE_ID = 2;
inline constexpr DWORD CMA_DONT_SAVE_POPUP = 4;
inline constexpr DWORD CMA_DEFAULT_ID = 8;
inline constexpr DWORD CMA_CONST_POPUP = 16;

// Owns one popup menu the engine made.
class AFX_EXT_CLASS CPopupHolder : public CObject {
public:
    explicit CPopupHolder(CMenu* pMenu) : m_pMenu(pMenu) {}
    ~CPopupHolder() override;
    CMenu* m_pMenu;
};

class AFX_EXT_CLASS CMenuItemAttr : public CObject {
public:
    ~CMenuItemAttr() override = default;
    DWORD m_dwFlags = 0;
    char m_szName[256] = {};
    UINT m_nID = 0;
    UINT m_nReplaceID = 0;
    UINT m_nLabelID = 0;
    UINT m_nTipID = 0;
    UINT m_nBitmap = 0;
    void SetName(LPCSTR lpszName);
};

// One popup list: the holders of the popups made for one menu.
using CPopupList = std::vector<CPopupHolder*>;
using CAttrList = std::vector<CMenuItemAttr*>;

// One item record of the menu profile.
struct AFX_EXT_CLASS MenuItemProfileRecord {
    int nLevel = 0;
    int bPopup = 0;
    UINT nID = 0;
    int bNonInsertable = 0;
    int bNonRemovable = 0;
    int bNonEditable = 0;
    int bConstant = 0;
    CString strText;
    UINT nState = 0;
    CString strMacro;
    BOOL bHasMacro = FALSE;

    // Reads one record; FALSE for a damaged one (no level, no quoted text
    // followed by a state).
    BOOL Parse(LPCSTR lpszRecord);
    // The record's text as the profile keeps it.
    CString Format() const;
    BOOL IsSeparator() const { return !bPopup && nID == 0; }
};

// The bits of a stored state word that may become append flags: grey,
// disabled, checked, breaks and the separator. Popup, bitmap and owner-draw
// bits would turn the id or the text into a handle.
inline constexpr UINT CUSTMENU_STATE_KEEP =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBREAK | MF_MENUBARBREAK | MF_SEPARATOR;

class AFX_EXT_CLASS CCustMenu {
public:
    CCustMenu();
    ~CCustMenu();
    CCustMenu(const CCustMenu&) = delete;
    CCustMenu& operator=(const CCustMenu&) = delete;

    // --- binding and the profile
    BOOL InitCustMenu(HINSTANCE hApp, HWND hFrame, UINT nFirstMenu, UINT nDefaultMenu, HWND hToolBar,
                      LPCSTR lpszProfile, UINT nMacroMsg, HWND hMacroWnd, BOOL bRestore);
    // The same with the frame and the macro target as window objects.
    BOOL InitCustMenu(HINSTANCE hApp, CWnd* pFrame, UINT nFirstMenu, UINT nDefaultMenu, HWND hToolBar,
                      LPCSTR lpszProfile, UINT nMacroMsg, CWnd* pMacroWnd, BOOL bRestore) {
        return InitCustMenu(hApp, CWnd::SafeHwnd(pFrame), nFirstMenu, nDefaultMenu, hToolBar, lpszProfile, nMacroMsg,
                            CWnd::SafeHwnd(pMacroWnd), bRestore);
    }
    BOOL SaveMenu(LPCSTR lpszFile = nullptr);
    BOOL RestoreMenu(LPCSTR lpszFile = nullptr);
    BOOL SaveTmpMenu(LPCSTR lpszFile, CMenu* pMenu);
    BOOL RestoreTmpMenu(LPCSTR lpszFile);
    void ReadMenu(CMenu* pMenu, int nLevel, int& nCounter, LPCSTR lpszFile);
    void ReadTmpMenu(CMenu* pMenu, int nLevel, int& nCounter, LPCSTR lpszFile);
    // Reads the records of one level into pMenu; rec holds the first one.
    // 1: rec holds a record of a shallower level; 2: end of the records;
    // 0: a damaged record (reported once).
    int FillMenu(CMenu* pMenu, int nLevel, int& nCounter, MenuItemProfileRecord& rec, LPCSTR lpszFile);
    BOOL ParseItemRecord(LPCSTR lpszRecord, MenuItemProfileRecord& rec);

    // --- unique ids and hidden texts
    int GetNextAvailableID();
    void RemoveID(int nID);
    void CleanUpTaken();
    static void AddIdBeforeName(CString& strText, int nID);
    static void AddIdBeforeName(LPSTR lpszText, int cchText, int nID);
    static void GetName(CString& strText);
    static void GetName(LPSTR lpszText);
    static int GetUniqueID(LPCSTR lpszText);
    int GetUniqueID(const int* pPath, int nDepth);

    // --- permissions
    void SetEditPermissions(const UINT* pIDs, int n);
    void SetRemovePermissions(const UINT* pIDs, int n);
    void SetInsertPermissions(const UINT* pIDs, int n);
    BOOL IsNonEditable(UINT nID) const;
    BOOL IsNonRemovable(UINT nID) const;
    BOOL IsNonInsertable(UINT nID) const;
    void AddConstant(UINT nID);
    BOOL IsConstant(UINT nID) const;

    // --- attribute lists
    void DontSaveID(UINT nID);
    void DontSavePopup(LPCSTR lpszName);
    void SetConstPopupName(LPCSTR lpszName);
    BOOL IsConstPopupName(LPCSTR lpszName);
    void SetDefaultID(UINT nID, UINT nReplaceID, LPCSTR lpszText, UINT nBitmap, UINT nLabelID, UINT nTipID);
    void SetDefaultIDString(UINT nID, LPCSTR lpszText);
    static CMenuItemAttr* FindAttrById(UINT nID);
    static CMenuItemAttr* FindAttrByName(LPCSTR lpszName, DWORD dwFlag);

    // --- macro items
    UINT AddMacroString(LPCSTR lpszText);
    BOOL GetMacroString(UINT nID, LPSTR lpszBuffer, int cchBuffer);
    BOOL GetMacroString(UINT nID, CString& strText) const;
    BOOL HandleMacroMessage(UINT nID);
    void SetMacroQry(QRYMAP_PRM* pQry, UINT nValue1, UINT nValue2);

    // --- lock, tip and help settings
    CString GetPassword() const { return m_strPassword; }
    void SetPassword(const CString& str) { m_strPassword = str; }
    BOOL ShowTipDlg() const { return m_bDontShowTip == 0; }
    void SetShowTipDlg(int n) { m_bDontShowTip = n; }
    void SetHelpFile(LPCSTR lpszFile, DWORD dwMenuCust, DWORD dwToolBarCust);
    CString GetHelpFile() const { return m_strHelpFile; }
    DWORD GetMenuCustDW() const { return m_dwMenuCustHelp; }
    DWORD GetToolBarCustDW() const { return m_dwToolBarCustHelp; }
    // Opens the menu customisation (its dialogs live beside this engine).
    int ShowCustDialog();

    // --- menus, searches and edits
    CMenu* GetMainMenu();
    CMenu* GetMenuByPath(int nWhich, const int* pPath, int nDepth);
    CMenu* FindMenu(CMenu* pMenu, UINT nID);
    BOOL CopyMenu(CMenu* pDest, CMenu* pSource, BOOL bAddIDs, BOOL bStripIDs, BOOL bDialogList);
    BOOL FindPath(int nUID, CMenu* pMenu);
    int FindPathByID(UINT nID, CMenu* pMenu);
    int FindPathByIDAfter(UINT nID, CMenu* pMenu, int nAnchor);
    int FindPathByName(LPCSTR lpszName, CMenu* pMenu);
    int FindPathByNameAfter(LPCSTR lpszName, CMenu* pMenu, int nAnchor);
    BOOL GetPathByUniqueID(int nUID, int* pPath, int& nDepth);
    int GetFirstPathByID(UINT nID, int* pPath, int& nDepth);
    int GetNextPathByID(UINT nID, int* pPath, int& nDepth, int nAnchor);
    int GetFirstPathByName(LPCSTR lpszName, int* pPath, int& nDepth);
    int GetNextPathByName(LPCSTR lpszName, int* pPath, int& nDepth, int nAnchor);

    int AddMenuItem(UINT nID, LPCSTR lpszText, const int* pPath, int nDepth, BOOL bConstant, BOOL bRedraw);
    int AddMenuItemAfter(UINT nID, LPCSTR lpszText, BOOL bConstant, int nAnchor, BOOL bRedraw);
    int AddMenuItemRes(UINT nID, UINT nStringID, HINSTANCE hModule, const int* pPath, int nDepth, BOOL bConstant,
                       BOOL bRedraw);
    int AddMenuItemResAfter(UINT nID, UINT nStringID, HINSTANCE hModule, BOOL bConstant, int nAnchor, BOOL bRedraw);
    int AddPopupMenu(HMENU hPopup, LPCSTR lpszName, const int* pPath, int nDepth, BOOL bConstant, BOOL bRedraw);
    int AddPopupMenuAfter(HMENU hPopup, LPCSTR lpszName, BOOL bConstant, int nAnchor, BOOL bRedraw);
    int AddPopupMenuRes(UINT nMenuID, HINSTANCE hModule, const int* pPath, int nDepth, BOOL bConstant, BOOL bRedraw);
    int AddPopupMenuResAfter(UINT nMenuID, HINSTANCE hModule, BOOL bConstant, int nAnchor, BOOL bRedraw);
    int AddSeparatorAfter(int nUID);
    int AddSeparatorBefore(int nUID);
    BOOL DeleteSeparatorAfter(int nUID, int nUnused = 0);
    BOOL DeleteSeparatorBefore(int nUID, int nUnused = 0);
    BOOL DeleteMenuItem(int nUID, BOOL bRedraw);
    BOOL DeleteMenuItemByPath(const int* pPath, int nDepth, BOOL bRedraw);
    void RemoveChildrenIDs(CMenu* pPopup);
    BOOL ModifyMenuItem(UINT nID, UINT nNewID, LPCSTR lpszText);
    void SetMenuString(int nUID, LPCSTR lpszText);
    void EnableMenuItem(UINT nID, BOOL bEnable);

    // --- the internet-links menu
    void InitZephlo(BOOL bEnable, DWORD* pState, const tagZEPHLO_CREATESTRUCT* pCreate);
    void FillZephloStruct(tagZEPHLO_CREATESTRUCT* pCreate) const;
    void AddZephloDummy();
    static void PathToString(CString& strOut, const int* pPath, int nDepth);
    static void StringToPath(LPCSTR lpszText, int* pPath, int& nDepth);
    void InitZephlo(BOOL bRemoved);
    void UninitZephlo(BOOL bForgetPath, BOOL bRemovedByUser);
    void UpdateZephloPath(const int* pPath, int nDepth, BOOL bInserted);
    void SaveZephloPath(LPCSTR lpszFile);
    BOOL RestoreZephloPath(LPCSTR lpszFile);
    void UpdateHelp(BOOL bRebuild);

    // --- data, in the engine's order
    int m_taken[CUSTMENU_MAX_UID];
    int m_nNextFreeID = 0;
    int m_bDontShowTip = 0;
    UINT m_nonRemovable[CUSTMENU_LIST_SIZE] = {};
    UINT m_nonEditable[CUSTMENU_LIST_SIZE] = {};
    UINT m_nonInsertable[CUSTMENU_LIST_SIZE] = {};
    int m_nNonEditable = 0;
    int m_nNonRemovable = 0;
    int m_nNonInsertable = 0;
    int m_constants[CUSTMENU_LIST_SIZE] = {};
    int m_nConstants = 0;
    CStringArray m_macroStrings;
    UINT m_nMacroMsg = 0;
    HWND m_hMacroWnd = nullptr;
    CString m_strHelpFile;
    DWORD m_dwMenuCustHelp = 0;
    DWORD m_dwToolBarCustHelp = 0;
    CString m_strPassword;
    DWORD* m_pZephloState = nullptr;
    tagZEPHLO_CREATESTRUCT m_zephloCreate;
    CString m_strZephloAppName;
    CMenu m_menuFirst;
    CMenu m_menuDefault;
    int m_nHelpUID = -1;
    HMENU m_hHelpStore = nullptr;
    BOOL m_bHelpMissing = FALSE;
    BOOL m_bNoMenuMirror = FALSE;
    BOOL m_bNoStoreMirror = FALSE;
    CMenu m_menuCurrent;
    int m_zephloPath[20] = {};
    int m_nZephloDepth = 0;
    int m_zephloActivePath[20] = {};
    int m_nZephloActiveDepth = 0;
    BOOL m_bZephloPlaceholder = FALSE;
    BOOL m_bZephloActive = FALSE;
    BOOL m_bZephloAnnounced = FALSE;
    BOOL m_bZephloRemoved = FALSE;

private:
    // The walk behind the five searches: nMode 0 uid, 1 command id, 2 name.
    BOOL Search(CMenu* pMenu, int nMode, int nUID, UINT nID, LPCSTR lpszName, int nAnchor, int& nFound);
    int PathSearch(int nMode, UINT nID, LPCSTR lpszName, int nAnchor, int* pPath, int& nDepth);
    void RedrawBar(int nDepth);
    void ClearMenu(CMenu& menu);
    void ClearMenu(HMENU hMenu);
    BOOL StartRecord(CMenu* pMenu, int nPos, int nLevel, MenuItemProfileRecord& rec, int& nCounter,
                     LPCSTR lpszFile);
    void WriteCommandRecord(MenuItemProfileRecord& rec, UINT nOwnID, int nKey, LPCSTR lpszFile);
    BOOL FillFromProfile(LPCSTR lpszFile, const CString& strFirst, int& nResult);
};

// Frees every holder of a popup list, with its menu.
AFX_EXT_CLASS void DeletePopupList(CPopupList& list);

// Plain exports (also by ordinal 2, 4 and 5).
extern "C" {
AFX_EXT_CLASS void WINAPI CMT_SetCfgSectionName(LPCSTR lpszBaseName);
AFX_EXT_CLASS void WINAPI CMT_SetAppInstance(HINSTANCE hInstance, UINT nStringID);
AFX_EXT_CLASS void WINAPI CMT_SetAppVersion(LPCSTR lpszVersion);
}
