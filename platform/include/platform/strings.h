// Strings of the Windows runtime, code page 1252.
//
// The text functions are exported under their ANSI names (lstrcpyA ...) with
// the plain names as macros, as the system's code spells them either way.
#pragma once

#include <platform/types.h>

#include <cstdarg>

WINBASEAPI LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 characters and always terminates.
WINBASEAPI LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
WINBASEAPI LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2);
WINBASEAPI int lstrlenA(LPCSTR lpString);
// Linguistic comparisons in the manner of the Windows word sort (see
// platform/kernel/codepage.h): -1, 0 or 1.
WINBASEAPI int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
WINBASEAPI int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrlen lstrlenA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

// Windows formatting: %c %C %d %i %u %x %X %s %S %p and %%, the prefixes h, l
// and I64, the flags - # 0, width and precision; no floating point. At most
// 1023 characters and the terminator are written; the result is the number
// of characters written without the terminator. "l" means 32 bits, as LONG
// does, so the compiler's printf checks would not apply and are not asked for.
WINUSERAPI int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...);
WINUSERAPI int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist);
#define wsprintf wsprintfA
#define wvsprintf wvsprintfA

// The same into a buffer of cchLimitIn bytes (at most 1024): longer output
// is cut and terminated. The count written, or -1 without a buffer.
WINBASEAPI int wnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, ...);
WINBASEAPI int wvnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, va_list arglist);
#define wnsprintf wnsprintfA
#define wvnsprintf wvnsprintfA

// With a pointer below 0x10000 these take and return one character in its
// low word; otherwise they convert the string in place and return it.
WINUSERAPI LPSTR CharUpperA(LPSTR lpsz);
WINUSERAPI LPSTR CharLowerA(LPSTR lpsz);
WINUSERAPI DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
WINUSERAPI DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
WINUSERAPI LPSTR CharNextA(LPCSTR lpsz);
WINUSERAPI LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
WINUSERAPI BOOL IsCharAlphaA(CHAR ch);
WINUSERAPI BOOL IsCharAlphaNumericA(CHAR ch);
WINUSERAPI BOOL IsCharUpperA(CHAR ch);
WINUSERAPI BOOL IsCharLowerA(CHAR ch);
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA


// The C runtime's names, with its "C" locale rules: case changes and
// case-blind comparisons touch the ASCII letters only.
PLATFORMAPI char* _strupr(char* str);
PLATFORMAPI char* _strlwr(char* str);
PLATFORMAPI int _stricmp(const char* a, const char* b);
PLATFORMAPI int _strnicmp(const char* a, const char* b, size_t count);
PLATFORMAPI char* _itoa(int value, char* buffer, int radix);
PLATFORMAPI char* _ltoa(LONG value, char* buffer, int radix);
PLATFORMAPI char* _ultoa(ULONG value, char* buffer, int radix);

// A path's drive ("C:"), folder (with its last separator, either kind),
// name and extension (from the last '.' of the name); any out pointer may be
// null. Each part is cut to its buffer's size below and terminated.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
PLATFORMAPI void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
