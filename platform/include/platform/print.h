// Printing: documents on printer device contexts (StartDoc ... EndDoc), the
// spooler's raw jobs and its printer information, in the Windows shape.
// Printers are the CUPS destinations; see docs/printing.md.
#pragma once

#include <platform/types.h>
#include <platform/errors.h>
#include <platform/strings.h>
#include <platform/gdi.h>
#include <platform/commdlg.h>

#ifndef ERROR_INVALID_DATATYPE
// The guard lets a value already defined by platform/errors.h win, so including both headers
// cannot redefine the macro.
#define ERROR_INVALID_DATATYPE 1804L
#endif
#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif

// More of the device mode's fields.
#define DM_SCALE 0x00000010L
// These are bits for a device mode's field mask. They share a prefix and values with the
// DocumentProperties modes below (DM_PAPERLENGTH and DM_PROMPT are both 4), so the compiler won't
// catch a mix-up.
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_YRESOLUTION 0x00002000L
#define DM_FORMNAME 0x00010000L
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A5 11
#define DMBIN_AUTO 7
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2

// ---- Documents on a printer DC ----------------------------------------------
typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);

// The caller sets cbSize to sizeof(DOCINFOA), which is 40 with 8-byte pointers because padding
// follows both cbSize and fwType.
typedef struct _DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
} DOCINFOA, *LPDOCINFOA, DOCINFO, *LPDOCINFO;

// A flag bit rather than a code. The negative codes below already contain it: -5 is 0xFFFFFFFB,
// and masking that with 0x4000 gives 0x4000.
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

WINGDIAPI int StartDocA(HDC hdc, const DOCINFOA* lpdi);
// The macro rewrites every later StartDoc token, method names included, so a class with such a
// method needs this header seen, or not seen, alike by its definition and its callers.
#define StartDoc StartDocA
WINGDIAPI int EndDoc(HDC hdc);
WINGDIAPI int StartPage(HDC hdc);
WINGDIAPI int EndPage(HDC hdc);
WINGDIAPI int AbortDoc(HDC hdc);
WINGDIAPI int SetAbortProc(HDC hdc, ABORTPROC proc);

#define NEWFRAME 1
#define ABORTDOC 2
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
// The input for this escape is the number of another one, such as an int holding 19 to ask about
// PASSTHROUGH.
#define QUERYESCSUPPORT 8
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define PASSTHROUGH 19
#define POSTSCRIPT_PASSTHROUGH 4115
// No output size is passed, so pvOut must already be large enough for what the chosen escape
// writes; ExtEscape takes cjOutput for that.
WINGDIAPI int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);
WINGDIAPI int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

// ---- The spooler ----------------------------------------------------------------
typedef struct _PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    LPDEVMODEA pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSA, *LPPRINTER_DEFAULTSA, PRINTER_DEFAULTS;

typedef struct _DOC_INFO_1A {
    LPSTR pDocName;
    LPSTR pOutputFile;
    LPSTR pDatatype;
} DOC_INFO_1A, *LPDOC_INFO_1A, DOC_INFO_1;

// The digit in a PRINTER_INFO name is the Level that selects it. The strings point into the same
// caller buffer as the records, so they die with it, and the buffer must be larger than the record
// count times sizeof.
typedef struct _PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
} PRINTER_INFO_1A, *LPPRINTER_INFO_1A, PRINTER_INFO_1;

typedef struct _PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2A, *LPPRINTER_INFO_2A, PRINTER_INFO_2;

// The printer name comes before the server name here, the reverse of PRINTER_INFO_2A, so reading a
// buffer at the wrong level swaps them.
typedef struct _PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4A, *LPPRINTER_INFO_4A, PRINTER_INFO_4;

typedef struct _PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5A, *LPPRINTER_INFO_5A, PRINTER_INFO_5;

typedef struct _DRIVER_INFO_1A {
    LPSTR pName;
} DRIVER_INFO_1A, *LPDRIVER_INFO_1A, DRIVER_INFO_1;

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_ICON8 0x00800000
// Attribute bits are separate from the enumeration flags: 4 means default here but connections
// there, and local is 0x40 here but 2 there.
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_ACCESS_USE 0x00000008

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
// The IN and OUT names combine in one fMode: DM_IN_BUFFER | DM_OUT_BUFFER is 8 | 2, or 10.
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

WINGDIAPI BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault);
#define OpenPrinter OpenPrinterA
WINGDIAPI BOOL ClosePrinter(HANDLE hPrinter);
// Level tells what pDocInfo really points to, 1 meaning a DOC_INFO_1A cast to LPBYTE. A DOCINFOA
// does not fit, since it starts with cbSize.
WINGDIAPI DWORD StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
#define StartDocPrinter StartDocPrinterA
WINGDIAPI BOOL EndDocPrinter(HANDLE hPrinter);
WINGDIAPI BOOL StartPagePrinter(HANDLE hPrinter);
WINGDIAPI BOOL EndPagePrinter(HANDLE hPrinter);
WINGDIAPI BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
WINGDIAPI BOOL AbortPrinter(HANDLE hPrinter);
// Callers usually call twice, first to learn the size in bytes from pcbNeeded, then with a buffer
// that large. The printer list can grow in between, so the second call can still find the buffer
// too small.
WINGDIAPI BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                             LPDWORD pcbNeeded, LPDWORD pcReturned);
#define EnumPrinters EnumPrintersA
WINGDIAPI BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
#define GetPrinter GetPrinterA
WINGDIAPI BOOL GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                 LPDWORD pcbNeeded);
#define GetPrinterDriver GetPrinterDriverA
WINGDIAPI LONG DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
                                   PDEVMODEA pDevModeInput, DWORD fMode);
#define DocumentProperties DocumentPropertiesA
// pcchBuffer goes in as the buffer's capacity and comes out as the length in characters, counting
// the terminating null.
WINGDIAPI BOOL GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);
#define GetDefaultPrinter GetDefaultPrinterA
