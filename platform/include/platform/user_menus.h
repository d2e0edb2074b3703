// Menus and accelerator tables, at their Windows values.
#pragma once

#include <platform/types.h>

// Declares the menu and accelerator calls with the flags and records they take; the work itself is
// done behind these C functions. A menu handle is created or loaded, filled with items, then set
// on a window or tracked as a popup, and items are addressed by command id or by position.
// Accelerator tables run beside this, turning key messages into command ids. Flag values overlap,
// so a bit has meaning only for the call or field it goes to: 0x80 is MF_CHANGE, MF_HILITE and
// MF_END.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
// Zero flags such as this one stand for the absence of their opposites, so `flags & MF_ENABLED` is
// 0 for any input; test MF_GRAYED and MF_DISABLED instead.
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_SYSMENU 0x00002000L
#define MF_HELP 0x00004000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_MOUSESELECT 0x00008000L
#define MF_END 0x00000080L

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY

// Equals MF_GRAYED | MF_DISABLED (1 | 2 = 3). A state of 2 also gives nonzero under this mask, so
// compare the masked value with 3 to require both bits.
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
// Covers fType and dwTypeData together; MIIM_STRING, MIIM_BITMAP and MIIM_FTYPE select the string,
// hbmpItem and fType separately.
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

#define GMDI_USEDISABLED 0x0001L
#define GMDI_GOINTOPOPUPS 0x0002L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

// Codes for the high word of a WM_MENUCHAR reply, with the item position in the low word:
// MAKELRESULT(2, MNC_EXECUTE) is 0x00020002.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// Set cbSize with sizeof. With 8-byte pointers, hSubMenu starts at offset 24 after 4 bytes of
// padding and the record takes 80 bytes, so sizes written for 32-bit Windows do not fit.
typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOA, MENUITEMINFO, *LPMENUITEMINFOA, *LPMENUITEMINFO;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFO;

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

WINUSERAPI HMENU CreateMenu(void);
WINUSERAPI HMENU CreatePopupMenu(void);
WINUSERAPI BOOL DestroyMenu(HMENU hMenu);
WINUSERAPI BOOL IsMenu(HMENU hMenu);
WINUSERAPI HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
WINUSERAPI HMENU LoadMenuIndirectA(const void* lpMenuTemplate);
// uIDNewItem is pointer-sized because with MF_POPUP it carries the submenu's HMENU rather than a
// command id.
WINUSERAPI BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINUSERAPI BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
WINUSERAPI BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// The item-info calls take a separate BOOL for position, whereas the older calls want
// MF_BYPOSITION in their flags. TRUE passed there would be 1, which is MF_GRAYED, and leave the
// look-up by command.
WINUSERAPI BOOL InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi);
WINUSERAPI BOOL GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii);
WINUSERAPI BOOL SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii);
WINUSERAPI BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
WINUSERAPI BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
WINUSERAPI int GetMenuItemCount(HMENU hMenu);
WINUSERAPI UINT GetMenuItemID(HMENU hMenu, int nPos);
WINUSERAPI HMENU GetSubMenu(HMENU hMenu, int nPos);
WINUSERAPI int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
WINUSERAPI UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
WINUSERAPI BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
WINUSERAPI DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
WINUSERAPI BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
WINUSERAPI BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos);
WINUSERAPI UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
WINUSERAPI BOOL HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite);
WINUSERAPI BOOL SetMenu(HWND hWnd, HMENU hMenu);
WINUSERAPI HMENU GetMenu(HWND hWnd);
WINUSERAPI BOOL DrawMenuBar(HWND hWnd);
WINUSERAPI HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
WINUSERAPI BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                               const RECT* prcRect);
WINUSERAPI BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
WINUSERAPI BOOL EndMenu(void);
WINUSERAPI LONG GetMenuCheckMarkDimensions(void);
WINUSERAPI BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);

// Plain text replacement: a class member named LoadMenu or AppendMenu is renamed too wherever the
// header is included, so its declaration and its callers must see the same macros.
#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define InsertMenuItem InsertMenuItemA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define GetMenuString GetMenuStringA

// ---- Accelerators ------------------------------------------------------------------
#define FVIRTKEY TRUE
// Modifier bits combine with FVIRTKEY, which is 1: Ctrl+Shift with a virtual key is 1 | 8 | 4 =
// 0x0D.
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// One padding byte follows fVirt, so key is at offset 2, cmd at 4 and the size is 6. Accelerator
// entries in a Windows resource take 8 bytes each and cannot be read as an array of these.
typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

WINUSERAPI HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
WINUSERAPI HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
WINUSERAPI BOOL DestroyAcceleratorTable(HACCEL hAccel);
WINUSERAPI int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// LPMSG does not come from types.h, so its declaration must precede this header. In a message
// loop, a nonzero result means the message was handled and must not be dispatched again.
WINUSERAPI int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);
#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
