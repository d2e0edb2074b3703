// Common controls: image lists, tree view, tool bar, tool tips, status bar,
// progress bar, up-down control and header control.
//
// Structures have the 64-bit Windows layout (natural alignment, pointers and
// handles 8 bytes, LONG 4 bytes); their sizes are asserted below so that a
// caller filling cbSize with sizeof gets what the controls expect.
#pragma once

#include <platform/gdi.h>
#include <platform/user.h>

#include <cstddef>

#ifndef ERROR_INVALID_INDEX
// The guard lets a definition from an earlier header stand instead of redefining the macro.
#define ERROR_INVALID_INDEX 1413L
#endif

// ---- initialisation ------------------------------------------------------
typedef struct tagINITCOMMONCONTROLSEX {
    // Callers store the size of the structure here, 8 for its two DWORDs, so that the callee can
    // tell which layout it was given.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

// One bit for each group of window classes, OR-ed together in dwICC. The single bits add up to
// 0x3F; ICC_WIN95_CLASSES is wider and sets 0x40 and 0x80 as well.
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_WIN95_CLASSES 0x000000FF

extern "C" {
// C linkage keeps the names unmangled, so these functions cannot be overloaded.
WINUSERAPI void InitCommonControls(void);
WINUSERAPI BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
}

// ---- class names ---------------------------------------------------------
#define WC_TREEVIEWA "SysTreeView32"
// The plain name is an alias of the one ending in A, a pattern repeated below for messages,
// notifications and structures. Code using the plain names therefore works with char strings.
#define WC_TREEVIEW WC_TREEVIEWA
#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA
#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME STATUSCLASSNAMEA
#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA
#define UPDOWN_CLASSA "msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSA
#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA

// ---- common notifications and styles -------------------------------------
#define NM_FIRST (0U - 0U)
// Notification codes count down from their base in unsigned arithmetic, which wraps by definition:
// NM_CLICK is 0xFFFFFFFE. They can be compared with the unsigned code in NMHDR without a cast.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// Each family needs room below its base, because the codes grow downwards. The tool bar starts at
// -700 and the up-down control at -721, so a tool bar code must not go below -720. As an unsigned
// value, TVN_FIRST - 1 is 4294966895.
#define TVN_FIRST (0U - 400U)
#define TTN_FIRST (0U - 520U)
#define TBN_FIRST (0U - 700U)
#define UDN_FIRST (0U - 721U)
#define HDN_FIRST (0U - 300U)
#define SBN_FIRST (0U - 880U)

// The lowest two bits form one value: CCS_BOTTOM is 3, the same as CCS_TOP and CCS_NOMOVEY
// together. Mask with 3 and compare, since a test for the CCS_TOP bit alone also matches a bar at
// the bottom.
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L

// Messages from this base mean the same to different control classes, unlike those counted from
// WM_USER, whose numbers each class reuses. PBM_SETBKCOLOR below is such a shared message.
#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// ---- image lists ---------------------------------------------------------
struct _IMAGELIST;
// A pointer to a structure that is only declared, so the handle is opaque to callers and the
// compiler refuses a handle of another kind in its place.
typedef struct _IMAGELIST* HIMAGELIST;

// Both values have a non-zero top byte, which RGB never produces, so they cannot be mistaken for a
// real colour.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// This bit is combined with one of the colour formats below; it asks for a mask beside the images.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
// The numbered formats equal their bits per pixel: 0x10 is 16, 0x18 is 24 and 0x20 is 32. They are
// values of one field and are not meant to be OR-ed with each other.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
// Four bits hold an overlay number rather than four separate flags.
#define ILD_OVERLAYMASK 0x00000F00
// The selected and focused looks are only other names for the two blend strengths, so code cannot
// tell ILD_SELECTED from ILD_BLEND50.
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
// Moves an overlay number into the ILD_OVERLAYMASK bits: 1 becomes 0x100 and 15 becomes 0xF00. A
// 16 would give 0x1000, outside the mask.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

typedef struct _IMAGEINFO {
    HBITMAP hbmImage;
    HBITMAP hbmMask;
    int Unused1;
    int Unused2;
    // Locates one image inside the bitmaps above, which hold the images of the list together.
    RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

extern "C" {
WINUSERAPI HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
WINUSERAPI BOOL ImageList_Destroy(HIMAGELIST himl);
WINUSERAPI int ImageList_GetImageCount(HIMAGELIST himl);
WINUSERAPI BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount);
WINUSERAPI int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
WINUSERAPI int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
WINUSERAPI int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
WINUSERAPI BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
WINUSERAPI BOOL ImageList_Remove(HIMAGELIST himl, int i);
WINUSERAPI COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
WINUSERAPI COLORREF ImageList_GetBkColor(HIMAGELIST himl);
// The overlay number set here is the one later passed through INDEXTOOVERLAYMASK in the drawing
// style.
WINUSERAPI BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
WINUSERAPI BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
WINUSERAPI BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                 COLORREF rgbFg, UINT fStyle);
WINUSERAPI BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
WINUSERAPI BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
WINUSERAPI BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo);
WINUSERAPI HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
WINUSERAPI HIMAGELIST ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                                           UINT uFlags);
WINUSERAPI HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy);
WINUSERAPI HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);

// Drag images: one process-wide drag image, drawn over the desktop and the
// windows below it while a drag lasts.
WINUSERAPI BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
WINUSERAPI void ImageList_EndDrag(void);
WINUSERAPI BOOL ImageList_DragEnter(HWND hwndLock, int x, int y);
WINUSERAPI BOOL ImageList_DragLeave(HWND hwndLock);
WINUSERAPI BOOL ImageList_DragMove(int x, int y);
WINUSERAPI BOOL ImageList_DragShowNolock(BOOL fShow);
WINUSERAPI BOOL ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot);
WINUSERAPI HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot);
}
#define ImageList_LoadImage ImageList_LoadImageA
// An index of -1 makes the replace call append the icon, so adding needs no function of its own.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// An index of -1 stands for all images here, so an unchecked -1 from a failed search would empty
// the list.
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
#define ImageList_LoadBitmap(hi, lpbmp, cx, cGrow, crMask) \
    ImageList_LoadImageA(hi, lpbmp, cx, cGrow, crMask, IMAGE_BITMAP, 0)

// ---- tree view -----------------------------------------------------------
struct _TREEITEM;
// An opaque handle like HIMAGELIST. The special TVI_ values below are cast to this type and must
// never be dereferenced.
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000

// These bits go in the mask of an item and say which members count. A member whose bit is clear is
// neither read nor filled, so it may stay uninitialised.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
// Two numbers share the state word with the flags: the overlay image in bits 8 to 11 and the state
// image in bits 12 to 15. State image 2 is therefore 0x2000, and 0 in either field means no image.
#define TVIS_OVERLAYMASK 0x0F00
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Callback values tell the control to ask its parent through TVN_GETDISPINFO instead of storing
// the data. They are all -1, so the member they stand in decides their meaning.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)
// A marker and not an address: compare a text pointer with it before reading the string.
#define LPSTR_TEXTCALLBACKA ((LPSTR)-1L)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

// Reserved handles at the top of the address range. In 64 bits the root is 0xFFFFFFFFFFFF0000 and
// the three insert positions follow it at 1, 2 and 3, so the low word tells them apart.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Says which bits of state take part; bits outside it keep their value when an item is set. To
    // clear a flag, set it here and leave it out of state.
    UINT stateMask;
    LPSTR pszText;
    // Counts when text is read back, where it gives the room in pszText including the terminator;
    // when text is set, the string's own terminator ends it.
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA, *LPTVITEMA, TVITEM, *LPTVITEM, TV_ITEM;

// Begins with the same members in the same order as TVITEMA, so code that knows only the shorter
// form can read the front of it. Keep the two in step when changing either.
typedef struct tagTVITEMEXA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    int iIntegral;
} TVITEMEXA, *LPTVITEMEXA, TVITEMEX, *LPTVITEMEX;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    // Either form of the item may be filled, as both start at the same address. The structure has
    // the size of the longer form in both cases, and TVIF_INTEGRAL must stay clear unless
    // iIntegral was set.
    union {
        TVITEMEXA itemex;
        TVITEMA item;
    };
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TVINSERTSTRUCT, *LPTVINSERTSTRUCT, TV_INSERTSTRUCT;

// Tree messages have a range of their own above the WM_USER numbers; TVM_GETNEXTITEM, for
// instance, is 0x110A.
#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_EDITLABEL TVM_EDITLABELA
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_GETITEMSTATE (TV_FIRST + 39)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// The value 3 contains both the collapse and the expand bit, so compare the low two bits as a
// whole. The larger values are modifiers added to one of these actions.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

// One set of codes serves two messages: TVM_GETNEXTITEM takes them as the relation to follow, and
// TVM_SELECTITEM as the kind of selection to make, such as TVGN_CARET or TVGN_DROPHILITE.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

// Works in both directions: the caller fills pt in client coordinates, and the control answers in
// flags and hItem.
typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO, TV_HITTESTINFO;

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
// Uses a name defined further down, which works because a macro is expanded where it is used. The
// value is 0x46, so test it with a bitwise and, not for equality.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

// The first two arguments are the lParam values of the items, not their handles; the third is
// passed on from TVSORTCB. A negative, zero or positive result gives the order.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
typedef struct tagTVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    // Its meaning depends on the notification: a TVE_ code when expanding and a TVC_ code when the
    // selection changes.
    UINT action;
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NMTREEVIEW, *LPNMTREEVIEW, NM_TREEVIEW;

typedef struct tagTVDISPINFOA {
    NMHDR hdr;
    TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA, NMTVDISPINFO, TV_DISPINFO;

#pragma pack(push, 1)
// Packed to one byte, so flags sits at offset 26 straight after the key. With natural alignment it
// would move to 28 and the size would grow from 30 to 32.
typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN, TV_KEYDOWN;
#pragma pack(pop)

// Selection and expansion come in pairs: the code ending in ING is sent before the change and can
// refuse it, the one ending in ED reports it afterwards.
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

// ---- tool bar ------------------------------------------------------------
typedef struct _TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    // Fills the gap up to offset 16, where the pointer-sized dwData has to start.
    BYTE bReserved[6];
    DWORD_PTR dwData;
    // Pointer-sized because it carries either a string index or the address of a string.
    INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
    HINSTANCE hInst;
    // A resource id when hInst names a module, but a bitmap handle when hInst is null, hence the
    // pointer-sized type.
    UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;
#define HINST_COMMCTRL ((HINSTANCE)-1)

// All states up to 0x80 fit the single byte of fsState.
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTATE_ELLIPSES 0x40
#define TBSTATE_MARKED 0x80

#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
// Combines the two bits below it: a check button that releases the others of its group when
// pressed.
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
// Styles from here on belong to the tool bar window. They do not fit the byte fsStyle of a button,
// where 0x0100 would be cut to 0.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000

// WM_USER numbers are private to a window class. WM_USER + 1 is also TTM_ACTIVATE, SB_SETTEXTA and
// PBM_SETRANGE, so a message sent to the wrong kind of control is carried out as something else.
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_MARKBUTTON (WM_USER + 6)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_CUSTOMIZE (WM_USER + 27)
#define TB_ADDSTRINGA (WM_USER + 28)
#define TB_GETITEMRECT (WM_USER + 29)
// Tells the bar how large the caller's TBBUTTON is. It belongs before the first button is added,
// because the size is the step from one array element to the next.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETROWS (WM_USER + 39)
#define TB_GETROWS (WM_USER + 40)
#define TB_SETCMDID (WM_USER + 42)
#define TB_CHANGEBITMAP (WM_USER + 43)
#define TB_GETBITMAP (WM_USER + 44)
#define TB_GETBUTTONTEXTA (WM_USER + 45)
#define TB_REPLACEBITMAP (WM_USER + 46)
#define TB_SETINDENT (WM_USER + 47)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETSTYLE (WM_USER + 56)
#define TB_GETSTYLE (WM_USER + 57)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_HITTEST (WM_USER + 69)
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA
#define TB_ADDSTRING TB_ADDSTRINGA
#define TB_GETBUTTONTEXT TB_GETBUTTONTEXTA

typedef struct tagNMTOOLBARA {
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPSTR pszText;
    RECT rcButton;
} NMTOOLBARA, *LPNMTOOLBARA, NMTOOLBAR, *LPNMTOOLBAR;

#define TBN_GETBUTTONINFOA (TBN_FIRST - 0)
#define TBN_BEGINDRAG (TBN_FIRST - 1)
#define TBN_ENDDRAG (TBN_FIRST - 2)
#define TBN_DROPDOWN (TBN_FIRST - 10)

// ---- tool tips -----------------------------------------------------------
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02

// With this flag uId holds a window handle and the tool is that whole window; without it uId is a
// number chosen by the caller and rect bounds the tool.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

// Selects which delay a TTM_SETDELAYTIME sets; the automatic form derives the other three from one
// time.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

typedef struct tagTOOLINFOA {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
} TTTOOLINFOA, *LPTTTOOLINFOA, TOOLINFOA, *LPTOOLINFOA, TOOLINFO, *LPTOOLINFO, TTTOOLINFO;
// The size up to but not including lParam, 56 of the 64 bytes. Callers built for the shorter form
// put this in cbSize, so lParam must not be touched for them.
#define TTTOOLINFOA_V1_SIZE offsetof(TTTOOLINFOA, lParam)

typedef struct _TT_HITTESTINFOA {
    HWND hwnd;
    POINT pt;
    TTTOOLINFOA ti;
} TTHITTESTINFOA, *LPTTHITTESTINFOA, TTHITTESTINFO, *LPTTHITTESTINFO;

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_HITTESTA (WM_USER + 10)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLSA (WM_USER + 14)
#define TTM_GETCURRENTTOOLA (WM_USER + 15)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_HITTEST TTM_HITTESTA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_ENUMTOOLS TTM_ENUMTOOLSA
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLA

typedef struct tagNMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Room for 79 characters and the terminator. Longer text goes through lpszText, which must
    // point to storage that outlives the notification.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, NMTTDISPINFO, *LPNMTTDISPINFO, TOOLTIPTEXTA, *LPTOOLTIPTEXTA, TOOLTIPTEXT;

#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_GETDISPINFO TTN_GETDISPINFOA
// An older name for the same code, so one handler serves both.
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA

// ---- status bar ----------------------------------------------------------
#define SBARS_SIZEGRIP 0x0100
// Drawing types are OR-ed with the part number in the wParam of SB_SETTEXT. They start at 0x0100
// and leave the low byte to the part: part 2 without borders is 0x0102.
#define SBT_OWNERDRAW 0x1000
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
// The highest part number the low byte can hold, set aside for the single text of simple mode.
#define SB_SIMPLEID 0x00ff

#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA

extern "C" {
WINUSERAPI HWND CreateStatusWindowA(LONG style, LPCSTR lpszText, HWND hwndParent, UINT wID);
WINUSERAPI HWND CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst, UINT_PTR wBMID,
                                LPCTBBUTTON lpButtons, int iNumButtons, int dxButton, int dyButton, int dxBitmap,
                                int dyBitmap, UINT uStructSize);
}
#define CreateStatusWindow CreateStatusWindowA

// ---- progress bar --------------------------------------------------------
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

// Packs both limits into the two words of lParam, so each has 16 bits. PBM_SETRANGE32 passes them
// in wParam and lParam and is needed for anything larger.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

typedef struct {
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

// ---- up-down control -----------------------------------------------------
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080

// The limits are symmetric at 32767 and -32767, which leaves out -32768 and lets any value in
// range be negated in 16 bits. Wider ranges need UDM_SETRANGE32.
#define UD_MAXVAL 0x7fff
#define UD_MINVAL (-UD_MAXVAL)

#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)

// One step of an acceleration table: after the button has been held for nSec seconds, the position
// moves by nInc at a time.
typedef struct _UDACCEL {
    UINT nSec;
    UINT nInc;
} UDACCEL, *LPUDACCEL;

typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    // The change about to be made, not the new position. With iPos 10 and iDelta 5 the control is
    // heading for 15, and the parent can alter the delta or refuse it.
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN, NM_UPDOWN;
#define UDN_DELTAPOS (UDN_FIRST - 1)

// ---- header control ------------------------------------------------------
#ifndef ODT_HEADER
#define ODT_HEADER 100
#endif

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008

#define HDI_WIDTH 0x0001
// The same bit as the width, because both describe the one member cxy.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// The alignment is a number in two bits, not a pair of flags; mask it out before comparing. The
// flags from 0x2000 up are independent of it.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_OWNERDRAW 0x8000
#define HDF_STRING 0x4000
#define HDF_BITMAP 0x2000

typedef struct _HD_ITEMA {
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMA, *LPHDITEMA, HDITEM, *LPHDITEM, HD_ITEM;

// Both pointers belong to the caller: prc gives the space available and is reduced by the header,
// and pwpos receives the place the header should take.
typedef struct _HD_LAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

typedef struct _HD_HITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

// The header's own message range, clear of both WM_USER and the tree view's 0x1100.
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

typedef struct tagNMHEADERA {
    NMHDR hdr;
    int iItem;
    int iButton;
    // A pointer that may be null in notifications that carry no item data, so test it before use.
    HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA, NMHEADER, *LPNMHEADER, HD_NOTIFY;

#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA


// ---- property sheets -----------------------------------------------------
#include <platform/user_dialogs.h>

struct _PSP;
// An opaque page handle. It comes from CreatePropertySheetPageA, and a page that never gets into a
// sheet has to be given back with DestroyPropertySheetPage.
typedef struct _PSP* HPROPSHEETPAGE;
struct _PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEA* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // The flags decide which member is valid: PSP_DLGINDIRECT selects the template in memory,
    // otherwise it is a resource name. The icon below follows PSP_USEHICON and PSP_USEICONID in
    // the same way.
    union {
        LPCSTR pszTemplate;
        LPCDLGTEMPLATE pResource;
    };
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    // Used only with PSP_USEREFPARENT; the counter belongs to the caller and must outlive the
    // page.
    UINT* pcRefParent;
    LPCSTR pszHeaderTitle;
    LPCSTR pszHeaderSubTitle;
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA, PROPSHEETPAGE, *LPPROPSHEETPAGE;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
typedef LPCPROPSHEETPAGEA LPCPROPSHEETPAGE;
// The size before the two header titles were added, 72 of the 88 bytes. A page with this dwSize
// has no memory for those titles, so check the size before reading them.
#define PROPSHEETPAGEA_V1_SIZE offsetof(PROPSHEETPAGEA, pszHeaderTitle)

typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    // PSH_USEPSTARTPAGE chooses the name; without it the start page is an index counted from 0.
    union {
        UINT nStartPage;
        LPCSTR pStartPage;
    };
    // PSH_PROPSHEETPAGE means an array of page structures; without it this is an array of handles
    // made beforehand. Reading it as the wrong one takes structure contents for pointers.
    union {
        LPCPROPSHEETPAGEA ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCSTR pszbmHeader;
    };
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA, PROPSHEETHEADER, *LPPROPSHEETHEADER;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
// Ends before the watermark union, at 72 of the 96 bytes. The bitmap and palette members exist
// only for callers with the larger dwSize.
#define PROPSHEETHEADERA_V1_SIZE offsetof(PROPSHEETHEADERA, hbmWatermark)

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

#define PSN_FIRST (0U - 200U)
// The base is used as a code itself, so PSN_SETACTIVE is -200 and PSN_QUERYCANCEL -209, clear of
// the header control's codes from -300 down.
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// A page hands these back as the dialog's message result, not as the return value of its dialog
// procedure.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// Has the same number as UDM_SETRANGE, which does no harm as long as it goes to the sheet window
// and not to an up-down control.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLE PSM_SETTITLEA
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTA

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

#define ID_PSRESTARTWINDOWS 0x2
// Contains the restart bit: the value is 3, so a test for that bit is also true for a reboot.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

// Control ids of the sheet's own buttons.
#define IDC_PSAPPLYNOW 0x3021
#define IDC_PSBACK 0x3023
#define IDC_PSNEXT 0x3024
#define IDC_PSFINISH 0x3025
#define IDC_PSTAB 0x3020
#ifndef IDHELP
#define IDHELP 9
#endif

extern "C" {
WINUSERAPI HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA constPropSheetPagePointer);
WINUSERAPI BOOL DestroyPropertySheetPage(HPROPSHEETPAGE);
WINUSERAPI INT_PTR PropertySheetA(LPCPROPSHEETHEADERA);
}
#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA
// Posted, not sent, so the buttons change after the current notification has been handled. Code
// that follows must not count on the new state yet.
#define PropSheet_SetWizButtons(hDlg, dwFlags) PostMessageA(hDlg, PSM_SETWIZBUTTONS, 0, (LPARAM)(dwFlags))
#define PropSheet_PressButton(hDlg, iButton) PostMessageA(hDlg, PSM_PRESSBUTTON, (WPARAM)(iButton), 0)
// Sent, so the sheet has dealt with it when the call returns.
#define PropSheet_Changed(hDlg, hwnd) SendMessageA(hDlg, PSM_CHANGED, (WPARAM)(hwnd), 0L)
#define PropSheet_SetCurSel(hDlg, hpage, index) SendMessageA(hDlg, PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_GetCurrentPageHwnd(hDlg) (HWND) SendMessageA(hDlg, PSM_GETCURRENTPAGEHWND, 0, 0L)

// Two DWORDs and ten pointer-sized members: 8 + 80 = 88.
static_assert(sizeof(PROPSHEETPAGEA) == 88);
static_assert(PROPSHEETPAGEA_V1_SIZE == 72);
// Here nPages and the start page union need padding between them: nPages ends at 44 and the
// pointer in the union has to start at 48.
static_assert(sizeof(PROPSHEETHEADERA) == 96);
static_assert(PROPSHEETHEADERA_V1_SIZE == 72);
static_assert(sizeof(PSHNOTIFY) == 32);

// ---- the 64-bit layout ---------------------------------------------------
static_assert(sizeof(NMHDR) == 24);
// Four bytes of padding after mask bring hItem to offset 8; the rest packs without gaps up to
// lParam at 48.
static_assert(sizeof(TVITEMA) == 56);
// The added int ends at 60, and pointer alignment rounds the size up to 64.
static_assert(sizeof(TVITEMEXA) == 64);
static_assert(sizeof(TVINSERTSTRUCTA) == 80);
// The header takes 24 bytes and action with its padding 8, then two items of 56 and a point of 8
// make 152.
static_assert(sizeof(NMTREEVIEWA) == 152);
static_assert(sizeof(NMTVDISPINFOA) == 80);
static_assert(sizeof(NMTVKEYDOWN) == 30);
static_assert(sizeof(TVHITTESTINFO) == 24);
static_assert(sizeof(TBBUTTON) == 32);
static_assert(sizeof(TBADDBITMAP) == 16);
// The button starts at 32 after padding, the text pointer at 72 and the rectangle at 80, which
// gives 96.
static_assert(sizeof(NMTOOLBARA) == 96);
static_assert(sizeof(TTTOOLINFOA) == 64);
// The 80 characters run from offset 32 to 112, so the handle after them is aligned without
// padding; uFlags needs four bytes after it to bring lParam to 128.
static_assert(sizeof(NMTTDISPINFOA) == 136);
static_assert(sizeof(HDITEMA) == 48);
static_assert(sizeof(NMHEADERA) == 40);
static_assert(sizeof(NMUPDOWN) == 32);
static_assert(sizeof(IMAGEINFO) == 40);
