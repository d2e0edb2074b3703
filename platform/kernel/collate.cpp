// CompareString: the locale's sort order, compared in levels as Windows
// does: letters by their base letter first (symbols before digits before
// letters), then accents, then case (small before capital), and in the
// default word sort hyphens and apostrophes only at the very end.
#include <platform/kernel.h>
#include <platform/locale.h>

#include "kernel/locale_internal.h"

#include <cstring>
#include <string>
#include <vector>

using namespace platform::kernel;

namespace {

// Base letters and accents of U+00C0 .. U+00FF.
struct Latin {
    // Two letters make one character sort as two: "AE" adds a weight for A and one for E.
    const char* base;  // capital form; "" for a symbol
    BYTE accent;
};
// The order of these values is the order of the accents at the second level, so kGrave sorts
// before kAcute. kNone must stay lowest to put plain letters first.
enum Accent : BYTE {
    kNone, kGrave, kAcute, kCircumflex, kTilde, kDiaeresis, kRing, kCedilla, kStroke, kCaron, kEth, kHook
};
// Indexed by the low five bits of the distance from 0xc0, so both cases share a row: 0xc9 and 0xe9
// both give 9, E with acute.
constexpr Latin kLatin[64] = {
    {"A", kGrave},  {"A", kAcute},      {"A", kCircumflex}, {"A", kTilde}, {"A", kDiaeresis}, {"A", kRing},
    {"AE", kNone},  {"C", kCedilla},    {"E", kGrave},      {"E", kAcute}, {"E", kCircumflex}, {"E", kDiaeresis},
    {"I", kGrave},  {"I", kAcute},      {"I", kCircumflex}, {"I", kDiaeresis}, {"D", kEth},    {"N", kTilde},
    {"O", kGrave},  {"O", kAcute},      {"O", kCircumflex}, {"O", kTilde}, {"O", kDiaeresis}, {"", kNone},
    {"O", kStroke}, {"U", kGrave},      {"U", kAcute},      {"U", kCircumflex}, {"U", kDiaeresis}, {"Y", kAcute},
    {"TH", kNone},  {"SS", kNone},
};

// primary, secondary and tertiary grow together, one entry per weight. Texts with equal primary
// keys therefore have equally long keys on the next two levels.
struct Keys {
    std::vector<std::uint32_t> primary;
    std::vector<BYTE> secondary, tertiary;
    // With the position in the high half, an earlier hyphen or apostrophe sorts first, and the
    // character decides only at equal positions.
    std::vector<std::uint32_t> special;  // word sort: position << 16 | character
};

// Gives every letter of base the same accent and case, so the AE ligature yields the same keys as
// the two letters "AE".
void AddLetters(Keys& k, const char* base, BYTE accent, bool upper) {
    for (const char* b = base; *b; ++b) {
        // The top byte ranks the classes: 1 symbols, 2 digits, 3 letters, 4 other scripts. One
        // integer comparison thus settles class and character.
        k.primary.push_back(3u << 24 | static_cast<unsigned char>(*b));
        k.secondary.push_back(accent);
        k.tertiary.push_back(upper ? 1 : 0);
    }
}

// Turns a text into its keys for all levels. Of the flags, only those that change which characters
// enter the keys are used here; the accent and case flags act in CompareStringA.
Keys KeysOf(const std::u16string& s, DWORD flags) {
    Keys k;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        // In a word sort "co-op" and "coop" tie on the first three levels and the special key puts
        // "coop" first. With SORT_STRINGSORT the hyphen goes on to the symbol branch below.
        if ((u == u'-' || u == u'\'') && !(flags & SORT_STRINGSORT)) {
            k.special.push_back(static_cast<std::uint32_t>(i) << 16 | u);
            continue;
        }
        if (u >= u'a' && u <= u'z') {
            const char b[2] = {static_cast<char>(u - 0x20), 0};
            AddLetters(k, b, kNone, false);
        } else if (u >= u'A' && u <= u'Z') {
            const char b[2] = {static_cast<char>(u), 0};
            AddLetters(k, b, kNone, true);
        } else if (u >= u'0' && u <= u'9') {
            k.primary.push_back(2u << 24 | u);
            k.secondary.push_back(0);
            k.tertiary.push_back(0);
        } else if (u >= 0xc0 && u <= 0xff && u != 0xd7 && u != 0xf7) {
            // Small 0xff needs its own entry because its low five bits are 31, the row of the
            // sharp s; its capital lies at 0x178.
            const bool upper = u < 0xe0;
            const Latin& l = u == 0xff ? Latin{"Y", kDiaeresis} : kLatin[(u - 0xc0) & 0x1f];
            // The small sharp s and the capital letters share their row.
            AddLetters(k, l.base, l.accent, upper && u != 0xdf);
        } else if (u == 0x160 || u == 0x161) {
            AddLetters(k, "S", kCaron, u == 0x160);
        } else if (u == 0x17d || u == 0x17e) {
            AddLetters(k, "Z", kCaron, u == 0x17d);
        } else if (u == 0x152 || u == 0x153) {
            AddLetters(k, "OE", kNone, u == 0x152);
        } else if (u == 0x178) {
            AddLetters(k, "Y", kDiaeresis, true);
        } else if (u == 0x192) {
            AddLetters(k, "F", kHook, false);
        } else if (u >= 0x100 && (u < 0x2000 || u > 0x2bff)) {
            // Other scripts: by code, after the Latin letters.
            k.primary.push_back(4u << 24 | u);
            k.secondary.push_back(0);
            k.tertiary.push_back(0);
        } else {
            // Spaces, punctuation and control characters end up here. When ignored they add
            // nothing to the three main keys, so the texts compare as if they weren't there.
            if (flags & NORM_IGNORESYMBOLS) continue;
            k.primary.push_back(1u << 24 | u);
            k.secondary.push_back(0);
            k.tertiary.push_back(0);
        }
    }
    return k;
}

// The first difference decides; if there is none, the shorter key sorts first.
template <class T>
int Level(const std::vector<T>& a, const std::vector<T>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Asks for the size first, then converts. Length 0 returns early because MultiByteToWideChar
// treats it as an error; a failed conversion gives an empty text.
std::u16string Widen(UINT codePage, const char* s, int n) {
    if (n == 0) return {};
    const int size = MultiByteToWideChar(codePage, 0, s, n, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(size > 0 ? size : 0), u'\0');
    if (size > 0) MultiByteToWideChar(codePage, 0, s, n, reinterpret_cast<LPWSTR>(out.data()), size);
    return out;
}

}  // namespace

// Returns 0 with the last error set on bad arguments, which differs from all three comparison
// results, equality included.
int CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2,
                   int cchCount2) {
    constexpr DWORD kAllowed = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                               NORM_IGNOREWIDTH | SORT_STRINGSORT | LOCALE_USE_CP_ACP;
    // A count of -1 means a zero-terminated text; lower counts are refused.
    if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwCmpFlags & ~kAllowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LocaleData* locale = ResolveLocale(Locale);
    if (!locale) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A counted text still ends at a zero within its count.
    auto length = [](const char* s, int n) {
        return static_cast<int>(n < 0 ? std::strlen(s) : strnlen(s, static_cast<std::size_t>(n)));
    };
    // The code page decides which characters the bytes are, so it must be settled before the keys
    // are built.
    const UINT cp = dwCmpFlags & LOCALE_USE_CP_ACP ? GetACP() : locale->ansiCodePage;
    const Keys a = KeysOf(Widen(cp, lpString1, length(lpString1, cchCount1)), dwCmpFlags);
    const Keys b = KeysOf(Widen(cp, lpString2, length(lpString2, cchCount2)), dwCmpFlags);
    // A level counts only when the ones before it tie: an accent outweighs a difference in case,
    // even one nearer the start of the text.
    int r = Level(a.primary, b.primary);
    if (r == 0 && !(dwCmpFlags & NORM_IGNORENONSPACE)) r = Level(a.secondary, b.secondary);
    if (r == 0 && !(dwCmpFlags & NORM_IGNORECASE)) r = Level(a.tertiary, b.tertiary);
    // Hyphens and apostrophes were collected whatever this flag says, so a word sort ignores them
    // here, not in KeysOf.
    if (r == 0 && !(dwCmpFlags & NORM_IGNORESYMBOLS)) r = Level(a.special, b.special);
    return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}
