// The string functions of the Windows runtime, code page 1252. Null
// arguments give the results Windows gives after catching the fault (null,
// or 0 for a length) instead of a crash.
#include <platform/kernel.h>

#include "kernel/cp1252.h"

#include <cstring>

using namespace platform::kernel;

namespace {

// Windows lets CharUpper and CharLower take a single character in place of a pointer: a value
// below 0x10000 is the character itself. Null falls in this range too, so it is not dereferenced.
bool IsCharacterArgument(const void* p) { return reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

// A character argument comes back mapped in the pointer: CharUpperA given the value 0x61 ('a')
// returns 0x41. A real string is changed in place and its own pointer returned, so it must be
// writable.
template <BYTE (*Map)(BYTE)>
LPSTR MapString(LPSTR s) {
    if (IsCharacterArgument(s)) {
        auto c = static_cast<BYTE>(reinterpret_cast<std::uintptr_t>(s));
        return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(Map(c)));
    }
    for (char* p = s; *p; ++p) *p = static_cast<char>(Map(static_cast<BYTE>(*p)));
    return s;
}

// Works by count, not by terminator: a zero byte does not end the loop, so n must not exceed the
// buffer.
template <BYTE (*Map)(BYTE)>
DWORD MapBuffer(LPSTR s, DWORD n) {
    if (!s) return 0;
    for (DWORD k = 0; k < n; ++k) s[k] = static_cast<char>(Map(static_cast<BYTE>(s[k])));
    return n;
}

// Changes A to Z alone; bytes from 0x80 up pass unchanged whether char is signed or not.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Digits are produced lowest first and then copied in reverse: 26 in radix 16 yields 'a', then
// '1', and is written as "1a". The buffer needs 33 bytes for the longest radix 2 result.
char* FormatUnsigned(std::uint32_t value, bool negative, char* buffer, int radix) {
    if (!buffer) return nullptr;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    char digits[33];
    int n = 0;
    // The body runs once even for zero, which therefore prints as "0".
    do {
        int d = static_cast<int>(value % static_cast<std::uint32_t>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        value /= static_cast<std::uint32_t>(radix);
    } while (value);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (n) *out++ = digits[--n];
    *out = 0;
    return buffer;
}

// The magnitude is taken in unsigned arithmetic, so the lowest value, -2147483648, is negated
// without signed overflow. In radix 16, -1 prints as ffffffff.
char* FormatSigned(std::int32_t value, char* buffer, int radix) {
    // Only decimal shows a sign; other radixes show the 32-bit pattern.
    if (radix == 10 && value < 0)
        return FormatUnsigned(0u - static_cast<std::uint32_t>(value), true, buffer, radix);
    return FormatUnsigned(static_cast<std::uint32_t>(value), false, buffer, radix);
}

}  // namespace

LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    std::memmove(lpString1, lpString2, std::strlen(lpString2) + 1);
    return lpString1;
}

// iMaxLength counts the terminator: with 5, "Session" arrives as "Sess". With 0 or less nothing is
// written, not even a terminator.
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2) return nullptr;
    if (iMaxLength <= 0) return lpString1;
    int n = 0;
    while (n < iMaxLength - 1 && lpString2[n]) {
        lpString1[n] = lpString2[n];
        ++n;
    }
    lpString1[n] = 0;
    return lpString1;
}

LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (!lpString1 || !lpString2) return nullptr;
    // Both lengths are measured before any byte moves, so a string can be appended to itself if
    // the buffer has room.
    std::memmove(lpString1 + std::strlen(lpString1), lpString2, std::strlen(lpString2) + 1);
    return lpString1;
}

int lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) { return Compare1252(lpString1, -1, lpString2, -1, false); }

int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) { return Compare1252(lpString1, -1, lpString2, -1, true); }

LPSTR CharUpperA(LPSTR lpsz) { return MapString<UpperCase1252>(lpsz); }
LPSTR CharLowerA(LPSTR lpsz) { return MapString<LowerCase1252>(lpsz); }
DWORD CharUpperBuffA(LPSTR lpsz, DWORD cchLength) { return MapBuffer<UpperCase1252>(lpsz, cchLength); }
DWORD CharLowerBuffA(LPSTR lpsz, DWORD cchLength) { return MapBuffer<LowerCase1252>(lpsz, cchLength); }

LPSTR CharNextA(LPCSTR lpsz) {
    // Stays on the terminator, so repeated calls cannot step past the end.
    if (!lpsz || !*lpsz) return const_cast<LPSTR>(lpsz);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    // At or before the start the result is the start, so walking backwards stops there.
    if (!lpszCurrent || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
    return const_cast<LPSTR>(lpszCurrent - 1);
}

BOOL IsCharAlphaA(CHAR ch) { return IsAlpha1252(static_cast<BYTE>(ch)); }
BOOL IsCharAlphaNumericA(CHAR ch) { return IsAlpha1252(static_cast<BYTE>(ch)) || (ch >= '0' && ch <= '9'); }
BOOL IsCharUpperA(CHAR ch) { return IsUpper1252(static_cast<BYTE>(ch)); }
BOOL IsCharLowerA(CHAR ch) { return IsLower1252(static_cast<BYTE>(ch)); }

// Folds with AsciiUpper rather than the 1252 mapping of CharUpperA, so a letter such as 0xE9 keeps
// its case.
char* _strupr(char* str) {
    if (str)
        for (char* p = str; *p; ++p) *p = AsciiUpper(*p);
    return str;
}

char* _strlwr(char* str) {
    if (str)
        for (char* p = str; *p; ++p) *p = AsciiLower(*p);
    return str;
}

// Null equals null and sorts before a string. Folding to lower case decides where the characters
// between 'Z' and 'a' fall: '_' (0x5F) sorts before 'A', which is compared as 0x61.
int _strnicmp(const char* a, const char* b, size_t count) {
    if (!a || !b) return a == b ? 0 : a ? 1 : -1;
    for (size_t k = 0; k < count; ++k) {
        auto x = static_cast<unsigned char>(AsciiLower(a[k]));
        auto y = static_cast<unsigned char>(AsciiLower(b[k]));
        if (x != y) return x < y ? -1 : 1;
        if (!x) break;
    }
    return 0;
}

// The largest size_t acts as no limit; the loop ends at the first difference or at the terminator.
int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, static_cast<size_t>(-1)); }

char* _itoa(int value, char* buffer, int radix) { return FormatSigned(value, buffer, radix); }
char* _ltoa(LONG value, char* buffer, int radix) { return FormatSigned(value, buffer, radix); }
char* _ultoa(ULONG value, char* buffer, int radix) { return FormatUnsigned(value, false, buffer, radix); }

namespace {
// A null target means the caller does not want this part. A part that is too long is cut to size -
// 1 characters and still terminated; size must be at least 1, or size - 1 wraps.
void CopyPart(char* to, size_t size, const char* from, size_t length) {
    if (!to) return;
    if (length > size - 1) length = size - 1;
    for (size_t k = 0; k < length; ++k) to[k] = from[k];
    to[length] = 0;
}
}  // namespace

// "C:\dir\file.tar.gz" splits into "C:", "\dir\", "file.tar" and ".gz": the separators stay with
// the directory and the last dot with the extension. Joining the parts gives the path back unless
// one was cut.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) path = "";
    const char* p = path;
    size_t driveLength = 0;
    if (p[0] && p[1] == ':') driveLength = 2;
    CopyPart(drive, _MAX_DRIVE, p, driveLength);
    p += driveLength;
    const char* name = p;
    for (const char* q = p; *q; ++q)
        if (*q == '\\' || *q == '/') name = q + 1;
    CopyPart(dir, _MAX_DIR, p, static_cast<size_t>(name - p));
    const char* dot = nullptr;
    // The search starts at the name, so the dot in "a.b\c" is not taken for an extension.
    for (const char* q = name; *q; ++q)
        if (*q == '.') dot = q;
    const char* end = name;
    while (*end) ++end;
    // Without a dot the extension begins at the end of the string: it comes out empty and fname
    // gets the whole name.
    if (!dot) dot = end;
    CopyPart(fname, _MAX_FNAME, name, static_cast<size_t>(dot - name));
    CopyPart(ext, _MAX_EXT, dot, static_cast<size_t>(end - dot));
}
