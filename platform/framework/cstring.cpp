// CString: searching, trimming, case, formatting and resource strings.
#include <framework/afx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Implements an 8-bit string class on top of one std::string member, with positions and counts as
// int and -1 for "not found". Construction and assignment from a pointer also accept a resource
// id, recognised by a value below 0x10000, and load that string instead. Printf-style formatting
// rewrites the Windows format for the C library, prints into a separate string and only then
// assigns or appends it; message formatting with numbered inserts builds on that. Direct buffer
// access lets callers write into the storage, after which ReleaseBuffer restores the length.
bool IsResourceId(LPCSTR lpsz) { return lpsz != nullptr && reinterpret_cast<UINT_PTR>(lpsz) < 0x10000; }

// strchr also finds the terminator of the set, so a NUL character is ruled out first; otherwise it
// would belong to every set.
bool InSet(char ch, LPCSTR set) { return ch != '\0' && std::strchr(set, ch) != nullptr; }

// The range from tab to carriage return also takes in line feed, vertical tab and form feed. The
// test does not depend on the locale.
bool IsSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

}  // namespace

// A null pointer or an id that cannot be loaded gives an empty string.
CString::CString(LPCSTR lpsz) {
    if (IsResourceId(lpsz)) {
        LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpsz)));
    } else if (lpsz != nullptr) {
        m_str = lpsz;
    }
}

// Copies exactly nLength bytes, NULs included, without looking for a terminator, so lpch must have
// that many readable bytes.
CString::CString(LPCSTR lpch, int nLength) {
    if (lpch != nullptr && nLength > 0) m_str.assign(lpch, static_cast<size_t>(nLength));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(char ch, int nRepeat) {
    if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

void CString::SetAt(int nIndex, char ch) {
    if (nIndex >= 0 && nIndex < GetLength()) m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator=(LPCSTR lpsz) {
    if (IsResourceId(lpsz)) {
        // LoadString changes the text only on success, so an id that cannot be loaded leaves the
        // former contents in place.
        LoadString(static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpsz)));
    } else if (lpsz == nullptr) {
        m_str.clear();
    } else {
        m_str = lpsz;  // safe when lpsz points into this string
    }
    return *this;
}

CString& CString::operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCSTR>(psz); }
CString& CString::operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
}
CString& CString::operator+=(const CString& string) {
    m_str += string.m_str;
    return *this;
}
// Null appends nothing. There is no resource id form here: lpsz must otherwise point to real text.
CString& CString::operator+=(LPCSTR lpsz) {
    if (lpsz) m_str += lpsz;
    return *this;
}
CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString operator+(const CString& string1, const CString& string2) {
    CString s(string1);
    s += string2;
    return s;
}
CString operator+(const CString& string, LPCSTR lpsz) {
    CString s(string);
    s += lpsz;
    return s;
}
CString operator+(LPCSTR lpsz, const CString& string) {
    CString s(lpsz);
    s += string;
    return s;
}
CString operator+(const CString& string, char ch) {
    CString s(string);
    s += ch;
    return s;
}
CString operator+(char ch, const CString& string) {
    CString s(ch);
    s += string;
    return s;
}

// Null compares as an empty string, and the result is brought to exactly -1, 0 or 1. The
// comparison stops at the first NUL, even if the string is longer.
int CString::Compare(LPCSTR lpsz) const {
    int n = std::strcmp(m_str.c_str(), lpsz ? lpsz : "");
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}
int CString::CompareNoCase(LPCSTR lpsz) const {
    int n = _stricmp(m_str.c_str(), lpsz ? lpsz : "");
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}
int CString::Collate(LPCSTR lpsz) const { return lstrcmpA(m_str.c_str(), lpsz ? lpsz : ""); }
int CString::CollateNoCase(LPCSTR lpsz) const { return lstrcmpiA(m_str.c_str(), lpsz ? lpsz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// Out-of-range arguments are cut to fit instead of failing: on "hello", Mid(3, 10) gives "lo". A
// negative start becomes 0 without shortening the count, so Mid(-2, 3) gives "hel".
CString CString::Mid(int nFirst, int nCount) const {
    if (nFirst < 0) nFirst = 0;
    if (nCount < 0) nCount = 0;
    if (nFirst >= GetLength()) return CString();
    // Comparing with the remaining length avoids adding nFirst and nCount, which could overflow
    // for a large count.
    if (nCount > GetLength() - nFirst) nCount = GetLength() - nFirst;
    return CString(m_str.c_str() + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
    if (nCount < 0) nCount = 0;
    if (nCount >= GetLength()) return *this;
    return Mid(GetLength() - nCount, nCount);
}

// The set must not be null. strspn counts the leading characters that belong to it, and that
// prefix is returned; SpanExcluding does the same with characters outside the set.
CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strspn(m_str.c_str(), lpszCharSet)));
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strcspn(m_str.c_str(), lpszCharSet)));
}

// The buffer form of the call takes a length, so characters after an embedded NUL are converted
// too, and the length stays the same.
CString& CString::MakeUpper() {
    if (!m_str.empty()) CharUpperBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}
CString& CString::MakeLower() {
    if (!m_str.empty()) CharLowerBuffA(m_str.data(), static_cast<DWORD>(m_str.size()));
    return *this;
}
CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Replace(char chOld, char chNew) {
    int n = 0;
    if (chOld == chNew) return 0;
    for (char& ch : m_str) {
        if (ch == chOld) {
            ch = chNew;
            ++n;
        }
    }
    return n;
}

// Builds the result aside and swaps it in only if something matched. The search goes on behind
// each match in the original text, so replacements are not searched again: "aaa" with "aa"
// replaced by "a" gives "aa" and a count of 1, and replacing "a" by "aa" still ends. An empty
// search text is refused because it would match at every position without advancing.
int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
    if (lpszOld == nullptr || *lpszOld == '\0') return 0;
    std::string sOld(lpszOld);
    std::string sNew(lpszNew ? lpszNew : "");
    std::string out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = m_str.find(sOld, pos);
        if (hit == std::string::npos) break;
        out.append(m_str, pos, hit - pos);
        out += sNew;
        pos = hit + sOld.size();
        ++n;
    }
    if (n) {
        out.append(m_str, pos, std::string::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(char chRemove) {
    size_t nOld = m_str.size();
    // std::remove moves the kept characters to the front and erase cuts the leftover tail; the
    // difference in size is the number removed.
    m_str.erase(std::remove(m_str.begin(), m_str.end(), chRemove), m_str.end());
    return static_cast<int>(nOld - m_str.size());
}

int CString::Insert(int nIndex, char ch) {
    if (nIndex < 0) nIndex = 0;
    if (nIndex > GetLength()) nIndex = GetLength();
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

// The position is brought into 0 to the length, so a large index appends. The temporary copy keeps
// the inserted text steady even if pstr points into this string. The new length is returned, also
// when pstr is null.
int CString::Insert(int nIndex, LPCSTR pstr) {
    if (nIndex < 0) nIndex = 0;
    if (nIndex > GetLength()) nIndex = GetLength();
    if (pstr) m_str.insert(static_cast<size_t>(nIndex), std::string(pstr));
    return GetLength();
}

// A count beyond the end removes just what is left, and a start at or past the end removes
// nothing.
int CString::Delete(int nIndex, int nCount) {
    if (nIndex < 0) nIndex = 0;
    if (nCount > 0 && nIndex < GetLength()) m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

CString& CString::TrimRight() {
    while (!m_str.empty() && IsSpace(m_str.back())) m_str.pop_back();
    return *this;
}
CString& CString::TrimRight(char chTarget) {
    while (!m_str.empty() && m_str.back() == chTarget) m_str.pop_back();
    return *this;
}
CString& CString::TrimRight(LPCSTR lpszTargets) {
    while (!m_str.empty() && InSet(m_str.back(), lpszTargets)) m_str.pop_back();
    return *this;
}
// The blanks are counted first and erased in one go, so the remaining text is moved once.
CString& CString::TrimLeft() {
    size_t n = 0;
    while (n < m_str.size() && IsSpace(m_str[n])) ++n;
    m_str.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(char chTarget) {
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget) ++n;
    m_str.erase(0, n);
    return *this;
}
CString& CString::TrimLeft(LPCSTR lpszTargets) {
    size_t n = 0;
    while (n < m_str.size() && InSet(m_str[n], lpszTargets)) ++n;
    m_str.erase(0, n);
    return *this;
}

int CString::Find(char ch, int nStart) const {
    if (nStart < 0) nStart = 0;
    if (nStart >= GetLength()) return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(nStart));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// A start equal to the length is allowed here, unlike in the single-character search, so an empty
// substring can be found at the very end.
int CString::Find(LPCSTR lpszSub, int nStart) const {
    if (lpszSub == nullptr) return -1;
    if (nStart < 0) nStart = 0;
    if (nStart > GetLength()) return -1;
    size_t pos = m_str.find(lpszSub, static_cast<size_t>(nStart));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const {
    size_t pos = m_str.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCSTR lpszCharSet) const {
    size_t pos = m_str.find_first_of(lpszCharSet ? lpszCharSet : "");
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Start with iStart at 0 and stop when it comes back as -1. Runs of separators are skipped, so no
// empty token is returned: for "a,,b" with "," the first call gives "a" and leaves iStart at 2,
// the second gives "b" and leaves 4, and the third finds nothing and sets -1.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
    if (iStart < 0 || pszTokens == nullptr) {
        iStart = -1;
        return CString();
    }
    size_t begin = m_str.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
    if (begin == std::string::npos) {
        iStart = -1;
        return CString();
    }
    size_t end = m_str.find_first_of(pszTokens, begin);
    if (end == std::string::npos) end = m_str.size();
    // Steps over the one separator that ended the token, but not past the end of the string.
    iStart = static_cast<int>(end) + (end < m_str.size() ? 1 : 0);
    return CString(m_str.c_str() + begin, static_cast<int>(end - begin));
}

// Growing really lengthens the string with NULs, so GetLength reports the larger size until
// ReleaseBuffer is called. The pointer is good only until the string is next changed.
LPSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

// A negative length means "up to the first NUL"; the string's own terminator bounds that search
// even if the caller filled the whole buffer. The length can only shrink here.
void CString::ReleaseBuffer(int nNewLength) {
    if (nNewLength < 0) {
        nNewLength = static_cast<int>(std::strlen(m_str.c_str()));
    }
    if (nNewLength > GetLength()) nNewLength = GetLength();
    m_str.resize(static_cast<size_t>(nNewLength));
}

// The string has exactly this length from now on, so a caller that fills all of it needs no
// ReleaseBuffer.
LPSTR CString::GetBufferSetLength(int nNewLength) {
    if (nNewLength < 0) nNewLength = 0;
    m_str.resize(static_cast<size_t>(nNewLength));
    return m_str.data();
}

// A missing string and an empty one both return FALSE and leave the current text untouched.
BOOL CString::LoadString(UINT nID) {
    HINSTANCE hInst = AfxFindStringResourceHandle(nID);
    if (hInst == nullptr) return FALSE;
    std::string buf(256, '\0');
    for (;;) {
        int n = ::LoadStringA(hInst, nID, buf.data(), static_cast<int>(buf.size()));
        if (n <= 0) return FALSE;
        // LoadStringA cuts text that is too long and returns the buffer size less one. A count of
        // 255 from the first 256-byte buffer may thus be a cut string, so it is read again with
        // 512 bytes, and so on until there is room to spare.
        if (static_cast<size_t>(n) < buf.size() - 1) {
            buf.resize(static_cast<size_t>(n));
            m_str.swap(buf);
            return TRUE;
        }
        buf.assign(buf.size() * 2, '\0');
    }
}

namespace {

// Goes through UTF-16, in a u16string because its units are 16 bits whatever the size of wchar_t.
// Lengths are passed explicitly, so no terminator is counted. If either step fails, including for
// lack of output room, the source text comes back unconverted.
std::string ConvertCodePage(const std::string& src, UINT nFrom, UINT nTo) {
    if (src.empty()) return src;
    int nSrc = static_cast<int>(src.size());
    std::u16string wide(src.size(), u'\0');
    int nWide = ::MultiByteToWideChar(nFrom, 0, src.data(), nSrc, reinterpret_cast<LPWSTR>(wide.data()), nSrc);
    if (nWide <= 0) return src;
    std::string out(static_cast<size_t>(nWide) * 2, '\0');
    int nOut = ::WideCharToMultiByte(nTo, 0, reinterpret_cast<LPCWSTR>(wide.data()), nWide, out.data(),
                                     static_cast<int>(out.size()), nullptr, nullptr);
    if (nOut <= 0) return src;
    out.resize(static_cast<size_t>(nOut));
    return out;
}

}  // namespace

void CString::AnsiToOem() { m_str = ConvertCodePage(m_str, CP_ACP, CP_OEMCP); }
void CString::OemToAnsi() { m_str = ConvertCodePage(m_str, CP_OEMCP, CP_ACP); }

// ---- formatting ---------------------------------------------------------------

namespace {

// Rewrites the size prefixes of a Windows format for the C library: "l" on
// integers is 32 bits (dropped), "I64" is "ll", "I32" is dropped, "I" alone
// is the pointer size; %S and %C are the 8-bit forms; %n writes nothing.
std::string TranslateFormat(LPCSTR fmt) {
    // The percent sign, flags, width and precision are copied as they stand, then the size prefix
    // is collected and written back only where the conversion needs it. So "%08lX" becomes "%08X"
    // and "%I64d" becomes "%lld".
    std::string out;
    for (const char* p = fmt; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        while (*p && std::strchr("-+ #0", *p)) out += *p++;
        while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '*' || *p == '.')) out += *p++;
        std::string size;
        for (;;) {
            // Longer prefixes are tested before their shorter beginnings; otherwise the "I" of
            // "I64" would be taken alone and the digits left to be read as the conversion.
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
                size = "ll";
                p += 3;
            } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
                size.clear();
                p += 3;
            } else if (p[0] == 'I') {
                size = "z";
                ++p;
            } else if (p[0] == 'l' && p[1] == 'l') {
                size = "ll";
                p += 2;
            } else if (p[0] == 'l' || p[0] == 'w') {
                size = "l";
                ++p;
            } else if (p[0] == 'h' || p[0] == 'L') {
                size = std::string(1, p[0]);
                ++p;
            } else {
                break;
            }
        }
        char conv = *p;
        // The format ended inside a specification. Leaving the loop here keeps its increment from
        // stepping over the terminator.
        if (conv == '\0') break;
        switch (conv) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            // Where the C library's long has 64 bits, a kept "l" would make it fetch a wider value
            // than the 32-bit argument passed.
            if (size == "l") size.clear();
            out += size;
            out += conv;
            break;
        case 'c': case 'C':
            out += 'c';
            break;
        // Any size prefix is dropped here, so %ls and %hs also expect 8-bit text; a wide string
        // must not be passed.
        case 's': case 'S':
            out += 's';
            break;
        case 'n':
            // "%.0s" prints nothing but still uses up the pointer argument, which keeps the
            // arguments after it in step.
            out += ".0s";
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G': case 'a': case 'A':
            if (size == "L") out += 'L';
            out += conv;
            break;
        default:
            out += conv;
            break;
        }
    }
    return out;
}

}  // namespace

// Prints into a stack buffer first and allocates only for longer results. vsnprintf uses up the
// list it is given, so each pass works on its own copy. A null format or a formatting error gives
// an empty string.
CString AfxFormatV(LPCSTR lpszFormat, va_list argList) {
    CString result;
    if (lpszFormat == nullptr) return result;
    std::string fmt = TranslateFormat(lpszFormat);
    va_list args;
    va_copy(args, argList);
    char small[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = std::vsnprintf(small, sizeof(small), fmt.c_str(), args);
    va_end(args);
    if (n < 0) return result;
    // n leaves out the terminator, so 511 characters fit in the 512 bytes, while 512 need the
    // second pass.
    if (static_cast<size_t>(n) < sizeof(small)) {
        result = CString(small, n);
        return result;
    }
    // The string gets n characters; the extra byte vsnprintf is allowed receives its NUL, where
    // the string keeps its own terminator.
    LPSTR buf = result.GetBufferSetLength(n);
    va_copy(args, argList);
    std::vsnprintf(buf, static_cast<size_t>(n) + 1, fmt.c_str(), args);
    va_end(args);
#pragma GCC diagnostic pop
    return result;
}

// The text is complete before the assignment, so the arguments may point into this string's old
// contents.
void CString::FormatV(LPCSTR lpszFormat, va_list argList) { *this = AfxFormatV(lpszFormat, argList); }

void CString::Format(LPCSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    FormatV(lpszFormat, args);
    va_end(args);
}

// If the id cannot be loaded, the format is empty and so is the result.
void CString::Format(UINT nFormatID, ...) {
    CString strFormat;
    strFormat.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    FormatV(strFormat, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    *this += AfxFormatV(lpszFormat, args);
    va_end(args);
}

namespace {

// %1 .. %9 with an optional !printf-spec! (default: a string); %% and %n
// stand for a percent sign and a line break.
CString FormatInserts(LPCSTR lpszFormat, va_list argList) {
    // Inserts may appear in any order, but a va_list can only be read forwards. The first scan
    // therefore collects the specs and the highest number, the arguments are then fetched from 1
    // upwards, and a second scan writes the text: "%2 %1" with "a" and "b" gives "b a".
    std::string specs[10];
    int nMax = 0;
    for (const char* p = lpszFormat; *p; ++p) {
        if (p[0] != '%' || p[1] < '1' || p[1] > '9') continue;
        int n = p[1] - '0';
        nMax = std::max(nMax, n);
        if (p[2] == '!') {
            // Without a closing exclamation mark there is no spec, and the second scan likewise
            // leaves the mark in the text.
            const char* end = std::strchr(p + 3, '!');
            if (end) specs[n].assign(p + 3, end);
        }
    }
    CString values[10];
    // Numbers skipped by the format are fetched too, as strings: a format that uses only %3 still
    // needs string arguments in places 1 and 2.
    for (int n = 1; n <= nMax; ++n) {
        std::string spec = specs[n].empty() ? "s" : specs[n];
        // The last character of the spec picks the type read from the list, so it must match what
        // the caller passed: "5.1f" reads a double, "I64d" a LONGLONG and "04X" an int, with 255
        // giving "00FF".
        char conv = spec.back();
        std::string fmt = "%" + spec;
        if (conv == 's') {
            values[n] = CString(va_arg(argList, LPCSTR));
        } else if (std::strchr("eEfgG", conv)) {
            values[n].Format(fmt.c_str(), va_arg(argList, double));
        } else if (spec.find("I64") != std::string::npos || spec.find("ll") != std::string::npos) {
            values[n].Format(fmt.c_str(), va_arg(argList, LONGLONG));
        } else if (conv == 'p') {
            values[n].Format(fmt.c_str(), va_arg(argList, void*));
        } else {
            values[n].Format(fmt.c_str(), va_arg(argList, int));
        }
    }
    CString out;
    for (const char* p = lpszFormat; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            out += values[p[1] - '0'];
            // Moves to the digit, or to the closing mark of a spec, and the loop's increment goes
            // past it. Inserted values are never scanned, so a percent sign in an argument stays
            // as it is.
            p += 1;
            if (p[1] == '!') {
                const char* end = std::strchr(p + 2, '!');
                if (end) p = end;
            }
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 'n') {
            out += "\r\n";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

void CString::FormatMessage(LPCSTR lpszFormat, ...) {
    if (lpszFormat == nullptr) return;
    // Making a CString of the format also lets a resource id passed as a pointer be loaded.
    CString strFormat(lpszFormat);
    va_list args;
    va_start(args, lpszFormat);
    *this = FormatInserts(strFormat, args);
    va_end(args);
}

void CString::FormatMessage(UINT nFormatID, ...) {
    CString strFormat;
    strFormat.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    *this = FormatInserts(strFormat, args);
    va_end(args);
}

// Counts fields from 0 and, unlike Tokenize, keeps empty ones: in "a,,b" with ',' field 1 is empty
// and returns TRUE, while field 3 does not exist and returns FALSE. rString is emptied first, so
// lpszFullString must not point into it.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
    rString.Empty();
    if (lpszFullString == nullptr || iSubString < 0) return FALSE;
    const char* p = lpszFullString;
    for (int i = 0; i < iSubString; ++i) {
        p = std::strchr(p, chSep);
        if (p == nullptr) return FALSE;
        ++p;
    }
    const char* end = std::strchr(p, chSep);
    rString = end != nullptr ? CString(p, static_cast<int>(end - p)) : CString(p);
    return TRUE;
}
