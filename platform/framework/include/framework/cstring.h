// The framework's text string: 8-bit characters (code page 1252), value
// semantics, always terminated.
//
// Format follows the C library's printf rules with the Windows sizes of the
// suite's types: "l" means 32 bits (LONG, DWORD) and "I64" means 64 bits, so
// "%ld" reads a LONG and "%I64d" a LONGLONG; floating point is supported.
// Case changes follow the code page (CharUpperBuff/CharLowerBuff).
#pragma once

#include <framework/afxdefs.h>

#include <cstdarg>
#include <string>

class AFX_EXPORT CString {
public:
    CString() = default;
    CString(const CString& stringSrc) = default;
    CString(CString&& stringSrc) noexcept = default;
    CString(LPCSTR lpsz);
    CString(LPCSTR lpch, int nLength);
    CString(const unsigned char* psz);
    explicit CString(char ch, int nRepeat = 1);
    ~CString() = default;

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    char GetAt(int nIndex) const { return m_str[static_cast<size_t>(nIndex)]; }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);
    operator LPCSTR() const { return m_str.c_str(); }
    LPCSTR GetString() const { return m_str.c_str(); }

    CString& operator=(const CString& stringSrc) = default;
    CString& operator=(CString&& stringSrc) noexcept = default;
    CString& operator=(LPCSTR lpsz);
    CString& operator=(const unsigned char* psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& string);
    CString& operator+=(LPCSTR lpsz);
    CString& operator+=(char ch);

    friend AFX_EXPORT CString operator+(const CString& string1, const CString& string2);
    friend AFX_EXPORT CString operator+(const CString& string, LPCSTR lpsz);
    friend AFX_EXPORT CString operator+(LPCSTR lpsz, const CString& string);
    friend AFX_EXPORT CString operator+(const CString& string, char ch);
    friend AFX_EXPORT CString operator+(char ch, const CString& string);

    // strcmp / _stricmp order; Collate uses the code page's word sort.
    int Compare(LPCSTR lpsz) const;
    int CompareNoCase(LPCSTR lpsz) const;
    int Collate(LPCSTR lpsz) const;
    int CollateNoCase(LPCSTR lpsz) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCSTR lpszCharSet) const;
    CString SpanExcluding(LPCSTR lpszCharSet) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    int Replace(char chOld, char chNew);
    int Replace(LPCSTR lpszOld, LPCSTR lpszNew);
    int Remove(char chRemove);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, LPCSTR pstr);
    int Delete(int nIndex, int nCount = 1);

    CString& TrimRight();
    CString& TrimRight(char chTarget);
    CString& TrimRight(LPCSTR lpszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char chTarget);
    CString& TrimLeft(LPCSTR lpszTargets);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
    CString& Trim(LPCSTR lpszTargets) { return TrimRight(lpszTargets).TrimLeft(lpszTargets); }

    // -1 when not found; a start past the end finds nothing.
    int Find(char ch) const { return Find(ch, 0); }
    int Find(char ch, int nStart) const;
    int Find(LPCSTR lpszSub) const { return Find(lpszSub, 0); }
    int Find(LPCSTR lpszSub, int nStart) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR lpszCharSet) const;
    // The next token after iStart, delimiters skipped; iStart becomes -1 at the end.
    CString Tokenize(LPCSTR pszTokens, int& iStart) const;

    void Format(LPCSTR lpszFormat, ...);
    void Format(UINT nFormatID, ...);
    void FormatV(LPCSTR lpszFormat, va_list argList);
    void AppendFormat(LPCSTR lpszFormat, ...);
    // %1 .. %9 inserts from the arguments (each a string), as message texts use.
    void FormatMessage(LPCSTR lpszFormat, ...);
    void FormatMessage(UINT nFormatID, ...);

    // From the resource chain (program, then extension libraries).
    BOOL LoadString(UINT nID);

    // Between the system's code page (1252) and the OEM code page (437) of
    // console text and older files; a character the other page lacks
    // becomes its default character.
    void AnsiToOem();
    void OemToAnsi();

    // Direct buffer access: GetBuffer gives room for nMinBufLength characters
    // and the terminator; ReleaseBuffer(-1) takes the length up to the first
    // terminator, any other value that length.
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBuffer() { return GetBuffer(0); }
    void ReleaseBuffer(int nNewLength = -1);
    LPSTR GetBufferSetLength(int nNewLength);
    void FreeExtra() { m_str.shrink_to_fit(); }
    LPSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}
    void Preallocate(int nLength) { m_str.reserve(static_cast<size_t>(nLength)); }

    const std::string& str() const { return m_str; }

private:
    std::string m_str;
};

inline bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
inline bool operator==(const CString& s1, LPCSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
inline bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(LPCSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
inline bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
inline bool operator<(const CString& s1, LPCSTR s2) { return s1.Compare(s2) < 0; }
inline bool operator<(LPCSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
inline bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
inline bool operator>(const CString& s1, LPCSTR s2) { return s1.Compare(s2) > 0; }
inline bool operator>(LPCSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
inline bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
inline bool operator<=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) <= 0; }
inline bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
inline bool operator>=(const CString& s1, LPCSTR s2) { return s1.Compare(s2) >= 0; }

// The printf-rule formatter behind CString::FormatV, for other callers.
AFX_EXPORT CString AfxFormatV(LPCSTR lpszFormat, va_list argList);

// Part iSubString (from 0) of a text whose parts are separated by chSep, as
// resource strings pack a title, a prompt and a tip; FALSE (and an empty
// rString) when the text has fewer parts.
AFX_EXPORT BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
