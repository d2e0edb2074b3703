// The tab control ("SysTabControl32"): a row of tabs above a display area,
// one of them current. A click or the arrow keys change the current tab
// after asking the parent (TCN_SELCHANGING, nonzero refuses); TCM_SETCURSEL
// changes it without asking.
#pragma once

#include <platform/commctrl.h>

#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
// The same bit as TCS_BOTTOM: it means the right side only together with TCS_VERTICAL, and the
// bottom otherwise.
#define TCS_RIGHT 0x0002
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// A zero style is just the absence of another bit, so it cannot be tested with &. Test TCS_BUTTONS
// here, TCS_MULTILINE for TCS_SINGLELINE and TCS_RAGGEDRIGHT for TCS_RIGHTJUSTIFY.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

typedef struct tagTCITEMA {
    // TCIF_* bits that say which of the other fields take part; fields whose bit is clear are not
    // meaningful.
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPSTR pszText;
    // Size of the pszText buffer when text is being read; it plays no part when an item is set or
    // inserted.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA, *LPTCITEMA, TCITEM, *LPTCITEM, TC_ITEM;
// Three 4-byte fields, 4 bytes of padding to align pszText at 16, two ints at 24 and 28, then
// lParam at 32 make 40.
static_assert(sizeof(TCITEMA) == 40, "TCITEMA has the 64-bit Windows layout");

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Covers two bits (0x0006), so a nonzero & is enough for a hit on either icon or label.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

typedef struct tagTCHITTESTINFO {
    POINT pt;
    UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO, TC_HITTESTINFO;
static_assert(sizeof(TCHITTESTINFO) == 12, "TCHITTESTINFO has the Windows layout");

// Unsigned wraparound gives 0xFFFFFDDA, so the codes count downwards: TCN_SELCHANGE is 0xFFFFFDD9
// and TCN_SELCHANGING 0xFFFFFDD8.
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#pragma pack(push, 1)
// Packing removes the two bytes that would otherwise align flags after wVKey, so flags is not on a
// 4-byte boundary. NMHDR keeps its own inner layout.
typedef struct tagTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTCKEYDOWN, TC_KEYDOWN;
#pragma pack(pop)

#define TabCtrl_GetItemCount(hwnd) (int)SendMessageA((hwnd), TCM_GETITEMCOUNT, 0, 0L)
// The cast to int keeps the -1 that means no tab is current.
#define TabCtrl_GetCurSel(hwnd) (int)SendMessageA((hwnd), TCM_GETCURSEL, 0, 0)
#define TabCtrl_SetCurSel(hwnd, i) (int)SendMessageA((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0)
#define TabCtrl_InsertItem(hwnd, iItem, pitem) \
    (int)SendMessageA((hwnd), TCM_INSERTITEMA, (WPARAM)(int)(iItem), (LPARAM)(const TCITEMA*)(pitem))
// Rewrites *prc in place: bLarger TRUE turns a display area into the window rectangle it needs,
// FALSE goes the other way.
#define TabCtrl_AdjustRect(hwnd, bLarger, prc) \
    (void)SendMessageA((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(bLarger), (LPARAM)(RECT*)(prc))

// The tab control of a tabbed property sheet.
#ifndef PropSheet_GetTabControl
#define PropSheet_GetTabControl(hDlg) (HWND) SendMessageA(hDlg, PSM_GETTABCONTROL, 0, 0)
#endif
