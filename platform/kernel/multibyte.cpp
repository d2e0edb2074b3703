// Code-page queries and the conversions between code pages and UTF-16.
#include <platform/kernel.h>
#include <platform/locale.h>

#include "kernel/codepage.h"
#include "kernel/locale_internal.h"

#include <cstring>
#include <string>

namespace platform::kernel {

// Converts text between code pages and UTF-16 and answers queries about code pages.
// ResolveCodePage first replaces pseudo numbers such as CP_ACP by real ones; any other number
// passes through unchecked, so callers must still look it up with FindCodePage. From there the
// work splits three ways: UTF-8 is computed, the symbol page is a fixed offset, and the rest use
// the tables of the code page. Both conversion functions build the whole result in a local string
// before they compare sizes, so a failed call leaves the output text buffer untouched.
UINT ResolveCodePage(UINT codePage) {
    switch (codePage) {
        case CP_ACP: return ResolveLocale(LOCALE_SYSTEM_DEFAULT)->ansiCodePage;
        case CP_OEMCP: return ResolveLocale(LOCALE_SYSTEM_DEFAULT)->oemCodePage;
        case CP_MACCP: return 10000;
        case CP_THREAD_ACP: {
            const LocaleData* l = ResolveLocale(GetThreadLocale());
            return l ? l->ansiCodePage : ResolveLocale(LOCALE_SYSTEM_DEFAULT)->ansiCodePage;
        }
        default: return codePage;
    }
}

}  // namespace platform::kernel

using namespace platform::kernel;

namespace {

// The Windows parameter names hide the class name inside the functions.
using CodeTable = platform::kernel::CodePage;

// Lets a conversion set the error and return in one statement. Zero is unambiguous as a failure,
// because empty input is refused and any accepted input yields at least one unit.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Appends the UTF-16 form of a code point.
void PutCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // For U+1F600 the remainder is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten
        // bits 0x200 give 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xd800 + (c >> 10));
        out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
    }
}

// UTF-8 to UTF-16: each byte of a malformed sequence becomes U+FFFD, or the
// call fails when `strict`.
bool FromUtf8(const unsigned char* s, std::size_t n, bool strict, std::u16string& out) {
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int len = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
        // The lead byte supplies the top bits and each following byte adds six: E2 82 AC starts as
        // 0x2, becomes 0x82 and ends as 0x20AC.
        char32_t c = len == 4 ? b & 0x07 : len == 3 ? b & 0x0f : b & 0x1f;
        // A sequence cut off by the end of the input is malformed; this test also keeps the loop
        // below from reading past n.
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char t = s[i + static_cast<std::size_t>(k)];
            if ((t & 0xc0) != 0x80) ok = false;
            c = (c << 6) | (t & 0x3f);
        }
        // Overlong forms, surrogates and code points above U+10FFFF are malformed.
        if (ok && len == 3 && (c < 0x800 || (c >= 0xd800 && c <= 0xdfff))) ok = false;
        // F0 80 80 80 decodes to 0 and F4 90 80 80 to 0x110000, so both are refused. Two-byte
        // forms need no such test, as the lowest lead C2 already gives at least 0x80.
        if (ok && len == 4 && (c < 0x10000 || c > 0x10ffff)) ok = false;
        if (!ok) {
            if (strict) return false;
            out += u'\xfffd';
            // Only one byte is skipped, so the bytes after it are examined afresh: E2 82 41 gives
            // U+FFFD, U+FFFD and "A".
            ++i;
            continue;
        }
        PutCodePoint(out, c);
        i += static_cast<std::size_t>(len);
    }
    return true;
}

// Joins surrogate pairs before encoding, so D83D DE00 becomes U+1F600 and then F0 9F 98 80. A
// surrogate without its partner fails the call when strict and otherwise becomes U+FFFD, written
// as EF BF BD.
bool ToUtf8(const char16_t* s, std::size_t n, bool strict, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xd800 && c <= 0xdbff && i + 1 < n && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            if (strict) return false;
            c = 0xfffd;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return true;
}

// The symbol code page puts bytes from 0x20 on into the private area at
// U+F020 .. U+F0FF, where symbol fonts keep their glyphs.
char16_t SymbolToWide(unsigned char b) { return b < 0x20 ? b : static_cast<char16_t>(0xf000 + b); }

}  // namespace

UINT GetACP(void) { return ResolveCodePage(CP_ACP); }

UINT GetOEMCP(void) { return ResolveCodePage(CP_OEMCP); }

BOOL IsValidCodePage(UINT CodePage) {
    if (CodePage == CP_UTF8 || CodePage == CP_SYMBOL) return TRUE;
    // Pseudo numbers are not code pages themselves, so they are refused here rather than resolved
    // as in the other queries.
    if (CodePage == CP_ACP || CodePage == CP_OEMCP || CodePage == CP_MACCP || CodePage == CP_THREAD_ACP) return FALSE;
    return FindCodePage(CodePage) ? TRUE : FALSE;
}

BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
    if (!lpCPInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const UINT number = ResolveCodePage(CodePage);
    // Clearing the structure also supplies the zeros that end the LeadByte list. It happens before
    // the code page is looked up, so a call that fails for an unknown page has already overwritten
    // the caller's data.
    std::memset(lpCPInfo, 0, sizeof *lpCPInfo);
    lpCPInfo->DefaultChar[0] = '?';
    if (number == CP_UTF8) {
        lpCPInfo->MaxCharSize = 4;
        return TRUE;
    }
    if (number == CP_SYMBOL) {
        lpCPInfo->MaxCharSize = 1;
        return TRUE;
    }
    const CodeTable* cp = FindCodePage(number);
    if (!cp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpCPInfo->DefaultChar[0] = cp->defaultChar;
    lpCPInfo->MaxCharSize = cp->doubleByte ? 2 : 1;
    const BYTE* ranges = LeadByteRanges(number);
    // Ranges are pairs of first and last byte, ended by a zero. The bound keeps the last two
    // entries of LeadByte zero, so the list stays terminated even when it is full.
    for (int i = 0; ranges[i] && i < MAX_LEADBYTES - 2; i += 2) {
        lpCPInfo->LeadByte[i] = ranges[i];
        lpCPInfo->LeadByte[i + 1] = ranges[i + 1];
    }
    return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    const UINT number = ResolveCodePage(CodePage);
    // FALSE can also mean that the byte is no lead byte; only an unknown code page sets the last
    // error.
    if (number != CP_UTF8 && number != CP_SYMBOL && !FindCodePage(number) && !LeadByteRanges(number)[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const BYTE* r = LeadByteRanges(number); r[0]; r += 2) {
        if (TestChar >= r[0] && TestChar <= r[1]) return TRUE;
    }
    return FALSE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    // A length of -1 stands for a terminated string, and other negative lengths are refused. A
    // null output is accepted only with size 0, which asks for the needed length.
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (!lpWideCharStr && cchWideChar != 0) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const UINT number = ResolveCodePage(CodePage);
    const bool strict = dwFlags & MB_ERR_INVALID_CHARS;
    // The flags are checked before the code page is looked up, so a bad flag is reported even for
    // an unknown page. Of the accepted flags only MB_ERR_INVALID_CHARS changes the result.
    constexpr DWORD kMbFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if (number == CP_UTF8 || number == CP_SYMBOL) {
        if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
    } else if ((dwFlags & ~kMbFlags) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    // With -1 the terminator is counted and converted like any other character. With an explicit
    // length none is added, so the output ends in one only if the input did.
    const std::size_t n =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const auto* s = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    std::u16string out;
    if (number == CP_UTF8) {
        if (!FromUtf8(s, n, strict, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else if (number == CP_SYMBOL) {
        for (std::size_t i = 0; i < n; ++i) out += SymbolToWide(s[i]);
    } else {
        const CodeTable* cp = FindCodePage(number);
        if (!cp) return Fail(ERROR_INVALID_PARAMETER);
        for (std::size_t i = 0; i < n; ++i) {
            // Stays kNone for a lead byte at the end of the input or one whose pair is not in the
            // table. Only the lead byte is then consumed, and the next byte is converted on its
            // own.
            char16_t u = CodeTable::kNone;
            if (cp->lead[s[i]]) {
                if (i + 1 < n) {
                    // The key holds the lead byte in the high half: 82 A0 is looked up as 0x82A0.
                    auto it = cp->pairs.find(static_cast<std::uint16_t>(s[i] << 8 | s[i + 1]));
                    if (it != cp->pairs.end()) {
                        u = it->second;
                        ++i;
                    }
                }
            } else {
                u = cp->single[s[i]];
            }
            if (u == CodeTable::kNone) {
                if (strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                u = u'?';
            }
            out += u;
        }
    }
    // The length is returned as an int, so a longer result cannot be reported.
    if (out.size() > 0x7fffffff) return Fail(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(out.size());
    if (cchWideChar == 0) return needed;
    if (cchWideChar < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
    return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (!lpMultiByteStr && cbMultiByte != 0) ||
        static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const UINT number = ResolveCodePage(CodePage);
    std::size_t n = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[n]) ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(cchWideChar);
    }
    const auto* s = reinterpret_cast<const char16_t*>(lpWideCharStr);
    std::string out;
    if (number == CP_UTF8) {
        // UTF-8 can encode every character, so a default character has no use and both arguments
        // must be null.
        if (lpDefaultChar || lpUsedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
        if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) return Fail(ERROR_INVALID_FLAGS);
        if (!ToUtf8(s, n, dwFlags & WC_ERR_INVALID_CHARS, out)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        constexpr DWORD kAllowed =
            WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
        if (dwFlags & ~kAllowed) return Fail(ERROR_INVALID_FLAGS);
        // From here on a null cp means the symbol page; an unknown page is refused on the next
        // line.
        const CodeTable* cp = number == CP_SYMBOL ? nullptr : FindCodePage(number);
        if (!cp && number != CP_SYMBOL) return Fail(ERROR_INVALID_PARAMETER);
        const char fallback = lpDefaultChar ? lpDefaultChar[0] : static_cast<char>(cp ? cp->defaultChar : '?');
        bool used = false;
        for (std::size_t i = 0; i < n; ++i) {
            const char16_t u = s[i];
            if (!cp) {
                if (u < 0x20) {
                    out += static_cast<char>(u);
                } else if (u >= 0xf020 && u <= 0xf0ff) {
                    out += static_cast<char>(u - 0xf000);
                } else {
                    out += fallback;
                    used = true;
                }
                continue;
            }
            auto it = cp->reverse.find(u);
            if (it == cp->reverse.end()) {
                // No best fit: a character the code page lacks is the default character.
                out += fallback;
                used = true;
                // A surrogate pair is one character.
                if (u >= 0xd800 && u <= 0xdbff && i + 1 < n && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) ++i;
                continue;
            }
            // A value above 0xFF is a two-byte code and goes out lead byte first: 0x82A0 becomes
            // 82 A0.
            if (it->second > 0xff) out += static_cast<char>(it->second >> 8);
            out += static_cast<char>(it->second & 0xff);
        }
        // Set before the size checks, so a caller that only asks for the length, or whose buffer
        // is too small, still learns whether a character was replaced.
        if (lpUsedDefaultChar) *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    if (out.size() > 0x7fffffff) return Fail(ERROR_INVALID_PARAMETER);
    const int needed = static_cast<int>(out.size());
    if (cbMultiByte == 0) return needed;
    if (cbMultiByte < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return needed;
}
