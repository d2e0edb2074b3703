// Common dialogs: opening and saving files (the classic layout with the
// standard control ids) and the extended error of the last common dialog.
//
// Structures have the 64-bit Windows layout (natural alignment, pointers 8
// bytes); sizes are asserted below.
#pragma once

#include <platform/commctrl.h>
#include <platform/user.h>

#include <cstddef>

// Each dialog has its own hook type, but all of them share this signature. The UINT_PTR result is
// pointer sized, so a hook can return a handle or pointer without truncation in a 64-bit build.
typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// Filled in by the caller and also written back by the dialog. Field order and types fix the
// offsets, so fields can't be reordered or resized: the compiler pads 4 bytes after lStructSize
// and after nMaxFile and nMaxFileTitle to align the pointers that follow.
typedef struct tagOFNA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // By Win32 convention this is a run of string pairs, display text then pattern, closed by an
    // extra null. nFilterIndex counts those pairs from 1, not 0.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    // Both input and output: the caller's buffer holds the initial name and receives the chosen
    // path, and nMaxFile is its capacity in characters. nFileOffset and nFileExtension are
    // positions within this same buffer.
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    // The last three fields came with a later structure size. A caller that passes the shorter
    // size in lStructSize doesn't own this memory, so check lStructSize before reading or writing
    // it.
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
} OPENFILENAMEA, *LPOPENFILENAMEA, OPENFILENAME, *LPOPENFILENAME;
// Taken from the offset of the first later field, so it follows the layout: 136 bytes here,
// against 152 for the full structure.
#define OPENFILENAME_SIZE_VERSION_400A offsetof(OPENFILENAMEA, pvReserved)
#define OPENFILENAME_SIZE_VERSION_400 OPENFILENAME_SIZE_VERSION_400A

// Each flag is a single bit, combined with OR and tested with AND. Bits with similar names differ
// between the dialogs: the hook bit is 0x20 here but 0x10 in CC_ENABLEHOOK, so one dialog's flags
// must not be passed to another.
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000


// Explorer-style file dialogs: notifications to the hook's child dialog and
// messages it sends to its parent, the dialog.
typedef struct _OFNOTIFYA {
    // Must remain the first member. The hook receives a pointer to NMHDR, and the cast to
    // OFNOTIFYA relies on both sharing one address.
    NMHDR hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
} OFNOTIFYA, *LPOFNOTIFYA, OFNOTIFY, *LPOFNOTIFY;

// Unsigned arithmetic wraps on purpose: 0 - 601 gives 0xFFFFFDA7, and the codes count downwards
// from there, so CDN_FILEOK is 0xFFFFFDA2. Compare them as unsigned values, like the code field of
// NMHDR.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_SHAREVIOLATION (CDN_FIRST - 0x0003)
#define CDN_HELP (CDN_FIRST - 0x0004)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

// With WM_USER at 0x0400 the range starts at 1124 and CDM_SETDEFEXT is 1130. Numbers above WM_USER
// have meaning only to the receiving window class, so these must go to the dialog itself and not
// to the hook's child.
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_GETFOLDERIDLIST (CDM_FIRST + 0x0003)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)

// The 24 bytes of NMHDR plus two 8-byte pointers.
static_assert(sizeof(OFNOTIFYA) == 40);

// Registered messages of the common dialogs.
#define LBSELCHSTRINGA "commdlg_LBSelChangedNotify"
// The numeric message id is assigned at run time from the text, so sender and receiver must
// register exactly the same string. Changing a letter yields a different message and no error.
#define SHAREVISTRINGA "commdlg_ShareViolation"
#define FILEOKSTRINGA "commdlg_FileNameOK"
#define COLOROKSTRINGA "commdlg_ColorOK"
#define SETRGBSTRINGA "commdlg_SetRGBColor"
#define HELPMSGSTRINGA "commdlg_help"
#define FINDMSGSTRINGA "commdlg_FindReplace"
#define LBSELCHSTRING LBSELCHSTRINGA
#define SHAREVISTRING SHAREVISTRINGA
#define FILEOKSTRING FILEOKSTRINGA
#define COLOROKSTRING COLOROKSTRINGA
#define SETRGBSTRING SETRGBSTRINGA
#define HELPMSGSTRING HELPMSGSTRINGA

#define CD_LBSELNOITEMS (-1)
#define CD_LBSELCHANGE 0
#define CD_LBSELSUB 1
#define CD_LBSELADD 2

// Standard control ids of the dialog templates.
#define chx1 0x0410
// In each family the id is the base plus the number less one: psh15 is 0x0400 + 14 = 0x040e, which
// is why it can share pshHelp's value. Families start at least 16 apart, so they don't overlap at
// these numbers.
#define chx2 0x0411
#define pshHelp 0x040e
#define psh1 0x0400
#define psh2 0x0401
#define psh3 0x0402
#define psh15 pshHelp
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480
#define edt2 0x0481
#ifndef IDC_STATIC
// Guarded because resource headers commonly define the same name. Static controls that nobody
// looks up share this id, so it can't identify one of them.
#define IDC_STATIC (-1)
#endif
// Integer resource ids of the dialog templates, not control ids.
#define FILEOPENORD 1536
#define MULTIFILEOPENORD 1537

// Extended errors.
#define CDERR_DIALOGFAILURE 0xFFFF
// The high hex digit tells the families apart: 0 general, 1 printing, 2 fonts, 3 file names, 5
// colour. For example 0x3003 & 0xF000 is 0x3000, a file name error. CDERR_DIALOGFAILURE lies
// outside this scheme and has to be compared whole.
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

extern "C" {
// FALSE covers both a cancelled dialog and a failure. The two are told apart by calling
// CommDlgExtendedError afterwards, where zero means the user cancelled.
WINUSERAPI BOOL GetOpenFileNameA(LPOPENFILENAMEA);
WINUSERAPI BOOL GetSaveFileNameA(LPOPENFILENAMEA);
// The result isn't a BOOL: zero is success, a negative value means an invalid name, and a positive
// value is the buffer size needed.
WINUSERAPI short GetFileTitleA(LPCSTR, LPSTR, WORD);
WINUSERAPI DWORD CommDlgExtendedError(void);
}
// These are plain text substitutions, so any identifier spelled this way after the include is
// renamed too, members of classes included.
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
#define GetFileTitle GetFileTitleA


// ---- colour -----------------------------------------------------------------
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    // Typed HWND, unlike the HINSTANCE of the other dialog structures, so assigning a module or
    // template handle needs a cast.
    HWND hInstance;
    COLORREF rgbResult;
    // Points to the caller's array of 16 colours, which the dialog reads for its custom boxes and
    // updates. The array must outlive the call, and keeping it between calls preserves the user's
    // colours.
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA, CHOOSECOLOR, *LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// Control ids of the colour dialog.
#define COLOR_HUESCROLL 700
#define COLOR_SATSCROLL 701
#define COLOR_LUMSCROLL 702
#define COLOR_HUE 703
#define COLOR_SAT 704
#define COLOR_LUM 705
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_RAINBOW 710
#define COLOR_SAVE 711
#define COLOR_ADD 712
#define COLOR_SOLID 713
#define COLOR_TUNE 714
#define COLOR_SCHEMES 715
#define COLOR_ELEMENT 716
#define COLOR_SAMPLES 717
#define COLOR_PALETTE 718
#define COLOR_MIX 719
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721

#define CCERR_CHOOSECOLORCODES 0x5000

WINUSERAPI BOOL ChooseColorA(LPCHOOSECOLORA);
#define ChooseColor ChooseColorA

// 4-byte fields before a pointer-sized one are padded to 8, so the nine members take 8 bytes each.
static_assert(sizeof(CHOOSECOLORA) == 72);


// ---- printing ---------------------------------------------------------------
#ifndef DM_ORIENTATION
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
// Defined only when DM_ORIENTATION isn't yet a macro, so that another header supplying the same
// structure and constants doesn't clash with it.
typedef struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    // Count of private driver bytes that follow the structure. Copying a whole device mode
    // therefore takes dmSize + dmDriverExtra bytes, not sizeof(DEVMODEA).
    WORD dmDriverExtra;
    // Mask of DM_ bits saying which members hold meaningful values. Setting dmOrientation, for
    // instance, has to go with DM_ORIENTATION here.
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
} DEVMODEA, *PDEVMODEA, *LPDEVMODEA, DEVMODE, *LPDEVMODE;
// 40 bytes up to dmFields, 4 for it, 26 for thirteen shorts, 32 for the form name, 2 for
// dmLogPixels and 52 for thirteen DWORDs.
static_assert(sizeof(DEVMODEA) == 156);
#define DM_SPECVERSION 0x0401
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_COPIES 0x00000100L
#define DM_COLLATE 0x00008000L
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9
#define DMCOLLATE_FALSE 0
#define DMCOLLATE_TRUE 1
#endif

// A header for strings stored behind it in the same memory block; the offsets count characters
// from the start of the structure. Packed in order, "winspool" would start at 8, "File Printer" at
// 8 + 9 = 17 and "FILE:" at 17 + 13 = 30, terminators included.
typedef struct tagDEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
} DEVNAMES, *LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
    DWORD lStructSize;
    HWND hwndOwner;
    // A global memory handle, not a pointer: lock it to reach the DEVMODE and unlock it
    // afterwards. The dialog may replace this handle and hDevNames, so reread both after the call
    // instead of keeping old copies.
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    // Filled when PD_RETURNDC or PD_RETURNIC is set; the caller then deletes the context.
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA, PRINTDLG, *LPPRINTDLG;

// Zero, so it can't be tested with AND. All pages are chosen when neither PD_SELECTION nor
// PD_PAGENUMS is set.
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_ENABLEPRINTTEMPLATE 0x00004000
#define PD_ENABLESETUPTEMPLATE 0x00008000
#define PD_ENABLEPRINTTEMPLATEHANDLE 0x00010000
#define PD_ENABLESETUPTEMPLATEHANDLE 0x00020000
#define PD_USEDEVMODECOPIES 0x00040000
// Same bit as PD_USEDEVMODECOPIES; the two names can't be told apart at run time.
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define grp1 0x0430
#define grp2 0x0431
#define stc5 0x0444
#define edt3 0x0482
#define PRINTDLGORD 1538
#define PRNSETUPDLGORD 1539

#define PDERR_PRINTERCODES 0x1000
#define PDERR_SETUPFAILURE 0x1001
#define PDERR_PARSEFAILURE 0x1002
#define PDERR_RETDEFFAILURE 0x1003
#define PDERR_LOADDRVFAILURE 0x1004
#define PDERR_GETDEVMODEFAIL 0x1005
#define PDERR_INITFAILURE 0x1006
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_DNDMMISMATCH 0x1009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B
#define PDERR_DEFAULTDIFFERENT 0x100C

// The printers the dialogs offer. Without a printing layer there is one,
// a printer that writes to a file.
#define TV_FILE_PRINTER_NAME "File Printer"
#define TV_FILE_PRINTER_DRIVER "winspool"
#define TV_FILE_PRINTER_PORT "FILE:"

WINUSERAPI BOOL PrintDlgA(LPPRINTDLGA);
#define PrintDlg PrintDlgA

// Includes 4 bytes of padding after lStructSize and 2 after nCopies, ahead of hInstance.
static_assert(sizeof(PRINTDLGA) == 120);
static_assert(sizeof(DEVNAMES) == 8);


// ---- fonts ------------------------------------------------------------------
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTA lpLogFont;
    // In tenths of a point: 120 stands for 12 points.
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    // Names the 2 bytes that alignment would insert anyway before nSizeMin, so removing it leaves
    // the offsets unchanged.
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin;
    INT nSizeMax;
} CHOOSEFONTA, *LPCHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004L
#define CF_ENABLEHOOK 0x00000008L
#define CF_ENABLETEMPLATE 0x00000010L
#define CF_ENABLETEMPLATEHANDLE 0x00000020L
#define CF_INITTOLOGFONTSTRUCT 0x00000040L
#define CF_USESTYLE 0x00000080L
#define CF_EFFECTS 0x00000100L
#define CF_APPLY 0x00000200L
#define CF_ANSIONLY 0x00000400L
#define CF_SCRIPTSONLY CF_ANSIONLY
#define CF_NOVECTORFONTS 0x00000800L
#define CF_NOSIMULATIONS 0x00001000L
#define CF_LIMITSIZE 0x00002000L
#define CF_FIXEDPITCHONLY 0x00004000L
#define CF_WYSIWYG 0x00008000L
#define CF_FORCEFONTEXIST 0x00010000L
#define CF_SCALABLEONLY 0x00020000L
#define CF_TTONLY 0x00040000L
#define CF_NOFACESEL 0x00080000L
#define CF_NOSTYLESEL 0x00100000L
#define CF_NOSIZESEL 0x00200000L

// Bits reported together in nFontType: a bold screen font gives 0x2100. The highest, 0x8000, still
// fits the WORD but turns negative if stored in a short.
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000
#define SIMULATED_FONTTYPE 0x8000

// Equals 1025, a number other window classes use for their own messages, so send it only to the
// font dialog.
#define WM_CHOOSEFONT_GETLOGFONT (WM_USER + 1)
#define cmb3 0x0472
#define cmb4 0x0473
#define cmb5 0x0474
#define stc6 0x0445
#define FONTDLGORD 1542

#define CFERR_CHOOSEFONTCODES 0x2000
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002

WINUSERAPI BOOL ChooseFontA(LPCHOOSEFONTA);
#define ChooseFont ChooseFontA

static_assert(sizeof(CHOOSEFONTA) == 104);

static_assert(sizeof(OPENFILENAMEA) == 152);
// Pins the older size to the 64-bit offset of pvReserved; a field inserted or widened before it
// would stop the build here.
static_assert(OPENFILENAME_SIZE_VERSION_400A == 136);
