/*
 * Classifies, changes case, compares and converts text in code page 1252 without using the host's
 * locale. BuildTable makes one 256-entry table at compile time, which the case and class functions
 * read directly. For a comparison, Compare1252 has KeyOf turn each text into weights from that
 * table and then compares them level by level. The UTF-8 conversions use kHighControls instead,
 * for the range 0x80 to 0x9F where bytes and Unicode values differ. Nothing here changes after
 * start-up, so no locking is needed.
 */
#include "kernel/cp1252.h"

#include <array>
#include <cstring>
#include <vector>

namespace platform::kernel {
namespace {

// Chooses what KeyOf does with a byte: skip it, put it in the separate specials text, or give it a
// weight.
enum Class : std::uint8_t { kIgnored, kSpecial, kSymbol, kDigit, kLetter };

// Secondary weights: which mark sets a letter apart from its base.
enum Mark : std::uint8_t {
    // Must stay 0 and lowest: unmarked letters sort before marked ones. The order of the values
    // below is the order of the marks in Compare1252.
    kPlain,
    kAcute,
    kGrave,
    kCircumflex,
    kTilde,
    kDiaeresis,
    kRing,
    kCedilla,
    kStroke,
    kCaron,
    kEth,
    kHook,
    kOrdinal,
    kSuperscript,
};

// The ligatures and sharp s are the two letters they stand for, with no
// mark of their own: "Straße" and "Strasse" compare equal, as on Windows.
constexpr Mark kLigature = kPlain;

// The defaults describe a symbol, so a byte that BuildTable assigns to no other class sorts as
// one.
struct CharInfo {
    Class cls = kSymbol;
    char base[2] = {0, 0};  // letters 'a'..'|' ('{' thorn, '|' micro), digits '0'..'9'
    Mark mark = kPlain;
    bool upper = false;
    bool lower = false;
    // The byte itself when it has no partner, so the case functions need no special test.
    BYTE toUpper = 0;
    BYTE toLower = 0;
};

// Letters of the upper half, by their upper-case position; the lower-case
// letter lies 0x20 above.
struct PairRow {
    BYTE upper;
    const char* base;
    Mark mark;
};
// 0xD7 and 0xDF are left out: 0xD7 and 0xF7 are the multiplication and division signs, and the
// sharp s and 0xFF are in kOdd.
constexpr PairRow kPairs[] = {
    {0xC0, "a", kGrave},     {0xC1, "a", kAcute},      {0xC2, "a", kCircumflex}, {0xC3, "a", kTilde},
    {0xC4, "a", kDiaeresis}, {0xC5, "a", kRing},       {0xC6, "ae", kLigature},  {0xC7, "c", kCedilla},
    {0xC8, "e", kGrave},     {0xC9, "e", kAcute},      {0xCA, "e", kCircumflex}, {0xCB, "e", kDiaeresis},
    {0xCC, "i", kGrave},     {0xCD, "i", kAcute},      {0xCE, "i", kCircumflex}, {0xCF, "i", kDiaeresis},
    {0xD0, "d", kEth},       {0xD1, "n", kTilde},      {0xD2, "o", kGrave},      {0xD3, "o", kAcute},
    {0xD4, "o", kCircumflex}, {0xD5, "o", kTilde},     {0xD6, "o", kDiaeresis},  {0xD8, "o", kStroke},
    {0xD9, "u", kGrave},     {0xDA, "u", kAcute},      {0xDB, "u", kCircumflex}, {0xDC, "u", kDiaeresis},
    {0xDD, "y", kAcute},     {0xDE, "{", kPlain},
};

// Letters whose two cases are not 0x20 apart, and letters without a partner.
struct OddRow {
    BYTE upper;  // 0 when there is no upper-case form in 1252
    BYTE lower;
    const char* base;
    Mark mark;
};
constexpr OddRow kOdd[] = {
    {0x8A, 0x9A, "s", kCaron}, {0x8C, 0x9C, "oe", kLigature}, {0x8E, 0x9E, "z", kCaron}, {0x9F, 0xFF, "y", kDiaeresis},
    {0, 0xDF, "ss", kLigature}, {0, 0x83, "f", kHook},      {0, 0xAA, "a", kOrdinal},   {0, 0xBA, "o", kOrdinal},
    {0, 0xB5, "|", kPlain},
};

// Further control bytes are added in BuildTable. 0x09 to 0x0D are in neither place, so tabs and
// line breaks keep a symbol's weight.
constexpr BYTE kIgnoredBytes[] = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD};

struct SuperscriptRow {
    BYTE code;
    char digit;
};
// A table, because the codes don't follow the digits' order. Each shares its digit's first weight,
// so a superscript 2 ties with 2 there and comes after it through its mark.
constexpr SuperscriptRow kSuperscripts[] = {{0xB9, '1'}, {0xB2, '2'}, {0xB3, '3'}};

// Reads base[1] too, so base needs at least two readable characters; for a single letter the
// second is the closing zero. The case mappings are left to the caller.
constexpr void SetLetter(CharInfo& i, const char* base, Mark mark, bool upper) {
    i.cls = kLetter;
    i.base[0] = base[0];
    i.base[1] = base[1];
    i.mark = mark;
    i.upper = upper;
    i.lower = !upper;
}

// Starts with each byte mapped to itself and then overrides by class. The result must be
// computable at compile time, since kTable is constexpr.
constexpr std::array<CharInfo, 256> BuildTable() {
    std::array<CharInfo, 256> t{};
    for (int c = 0; c < 256; ++c) {
        t[c].toUpper = t[c].toLower = static_cast<BYTE>(c);
        if ((c >= 0x01 && c <= 0x08) || (c >= 0x0E && c <= 0x1F)) t[c].cls = kIgnored;
    }
    t[0].cls = kIgnored;
    for (BYTE c : kIgnoredBytes) t[c].cls = kIgnored;
    t['\''].cls = kSpecial;
    t['-'].cls = kSpecial;
    for (char d = '0'; d <= '9'; ++d) {
        t[static_cast<BYTE>(d)].cls = kDigit;
        t[static_cast<BYTE>(d)].base[0] = d;
    }
    for (const auto& s : kSuperscripts) {
        t[s.code].cls = kDigit;
        t[s.code].base[0] = s.digit;
        t[s.code].mark = kSuperscript;
    }
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    for (int k = 0; k < 26; ++k) {
        const char base[2] = {letters[k], 0};
        BYTE lo = static_cast<BYTE>('a' + k), up = static_cast<BYTE>('A' + k);
        SetLetter(t[lo], base, kPlain, false);
        SetLetter(t[up], base, kPlain, true);
        t[lo].toUpper = up;
        t[up].toLower = lo;
    }
    for (const auto& p : kPairs) {
        // For example 0xC9 pairs with 0xE9, and the two entries then point at each other.
        BYTE up = p.upper, lo = static_cast<BYTE>(p.upper + 0x20);
        SetLetter(t[up], p.base, p.mark, true);
        SetLetter(t[lo], p.base, p.mark, false);
        t[lo].toUpper = up;
        t[up].toLower = lo;
    }
    for (const auto& o : kOdd) {
        SetLetter(t[o.lower], o.base, o.mark, false);
        // Without a capital form toUpper keeps the byte itself, so upper-casing leaves the sharp
        // s, 0xDF, unchanged.
        if (o.upper) {
            SetLetter(t[o.upper], o.base, o.mark, true);
            t[o.lower].toUpper = o.upper;
            t[o.upper].toLower = o.lower;
        }
    }
    return t;
}

// Computed by the compiler, so it is ready even for code that runs in static constructors.
constexpr std::array<CharInfo, 256> kTable = BuildTable();

// Guards the irregular cases: a normal pair, the one whose capital is at 0x9F, and the sharp s
// without a capital.
static_assert(kTable[0xE9].toUpper == 0xC9 && kTable[0xFF].toUpper == 0x9F && kTable[0xDF].toUpper == 0xDF);
// These two lie among the letters, 0x20 apart, and must not become a case pair.
static_assert(kTable[0xD7].cls == kSymbol && kTable[0xF7].cls == kSymbol);

struct Element {
    // Symbols take 0x100 to 0x1FF, digits start at 0x200 and letters at 0x300, so the classes
    // can't overlap and sort in that order.
    std::uint16_t primary;
    std::uint8_t secondary;
    std::uint8_t tertiary;
};

// Hyphens and apostrophes are kept apart from the elements, in order but without positions, so
// they count only when all else ties.
struct SortKey {
    std::vector<Element> elements;
    std::string specials;
};

// A negative length means zero-terminated; a counted text still ends at a zero inside the count.
// Null gives an empty key, the same as an empty text.
SortKey KeyOf(const char* s, int length) {
    SortKey key;
    if (!s) return key;
    std::size_t n = length < 0 ? std::strlen(s) : static_cast<std::size_t>(length);
    for (std::size_t k = 0; k < n; ++k) {
        BYTE c = static_cast<BYTE>(s[k]);
        if (length >= 0 && c == 0) break;
        const CharInfo& i = kTable[c];
        switch (i.cls) {
        case kIgnored:
            break;
        case kSpecial:
            key.specials.push_back(static_cast<char>(c));
            break;
        case kSymbol:
            key.elements.push_back({static_cast<std::uint16_t>(0x100 + c), 0, 0});
            break;
        case kDigit:
            key.elements.push_back({static_cast<std::uint16_t>(0x200 + (i.base[0] - '0')), i.mark, 0});
            break;
        case kLetter:
            // A ligature adds two elements, so 0xE6 gives 0x300 and 0x304, the weights of "ae".
            // Thorn, held as '{', gives 0x31A, just after z.
            for (char b : i.base) {
                if (!b) break;
                key.elements.push_back(
                    {static_cast<std::uint16_t>(0x300 + (b - 'a')), i.mark, static_cast<std::uint8_t>(i.upper)});
            }
            break;
        }
    }
    return key;
}

// Get picks the weight to compare. Different lengths are settled in the first pass at the latest,
// so later passes see equally long keys.
template <class Get>
int CompareLevel(const SortKey& a, const SortKey& b, Get get) {
    std::size_t n = std::min(a.elements.size(), b.elements.size());
    for (std::size_t k = 0; k < n; ++k) {
        auto x = get(a.elements[k]), y = get(b.elements[k]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.elements.size() != b.elements.size()) return a.elements.size() < b.elements.size() ? -1 : 1;
    return 0;
}

// Indexed by byte minus 0x80. Bytes that name no character stand for the control of the same
// value, so they survive conversion both ways.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stops at three bytes, which is enough because the highest value passed in is 0x2122. The euro,
// 0x20AC, becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

}  // namespace

// Gives -1 for a character 1252 lacks. Values from 0x80 to 0x9F must go through the table: U+0080
// has no byte, while U+0081 is found as 0x81.
int AnsiOfUnicode(std::uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int k = 0; k < 32; ++k)
        if (kHighControls[k] == u) return 0x80 + k;
    return -1;
}

BYTE UpperCase1252(BYTE c) { return kTable[c].toUpper; }
BYTE LowerCase1252(BYTE c) { return kTable[c].toLower; }
bool IsUpper1252(BYTE c) { return kTable[c].upper; }
bool IsLower1252(BYTE c) { return kTable[c].lower; }
// Also true for lower-case letters without a capital in 1252, such as 0xAA and 0xB5, for which
// UpperCase1252 changes nothing.
bool IsAlpha1252(BYTE c) { return kTable[c].cls == kLetter; }

// Letters decide first, then marks, then case, small before capital. Each pass covers the whole
// text before the next begins, so a late accent outweighs an early capital.
int Compare1252(const char* a, int aLength, const char* b, int bLength, bool ignoreCase) {
    const SortKey ka = KeyOf(a, aLength), kb = KeyOf(b, bLength);
    if (int r = CompareLevel(ka, kb, [](const Element& e) { return e.primary; })) return r;
    if (int r = CompareLevel(ka, kb, [](const Element& e) { return e.secondary; })) return r;
    if (!ignoreCase) {
        if (int r = CompareLevel(ka, kb, [](const Element& e) { return e.tertiary; })) return r;
    }
    // Reached when the compared weights tie. The text without hyphens or apostrophes comes first,
    // so "coop" sorts before "co-op".
    int r = ka.specials.compare(kb.specials);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

std::uint32_t UnicodeOf1252(BYTE c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }

std::string Utf8FromAnsi(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    // The cast to BYTE keeps characters from 0x80 up from turning negative where char is signed.
    for (char c : ansi) AppendUtf8(out, UnicodeOf1252(static_cast<BYTE>(c)));
    return out;
}

// Doesn't fail: what can't be read or has no byte in 1252 becomes '?', and exact, which may be
// null, tells whether that happened.
std::string AnsiFromUtf8(std::string_view utf8, bool* exact) {
    std::string out;
    bool lossless = true;
    std::size_t k = 0;
    while (k < utf8.size()) {
        BYTE c = static_cast<BYTE>(utf8[k]);
        // The number of bytes that follow, from the lead byte's high bits; -1 for a byte that
        // can't start a character.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // Checks that the whole sequence lies inside the text before the loop below reads it.
        bool ok = extra >= 0 && k + extra < utf8.size();
        // Keeps the lead byte's payload: five bits with one following byte, four with two, three
        // with three.
        std::uint32_t u = ok ? (extra == 0 ? c : c & (0x3F >> extra)) : 0;
        for (int j = 1; ok && j <= extra; ++j) {
            BYTE d = static_cast<BYTE>(utf8[k + j]);
            if ((d & 0xC0) != 0x80) ok = false;
            u = (u << 6) | (d & 0x3F);
        }
        const int b = ok ? AnsiOfUnicode(u) : -1;
        if (b < 0) {
            out.push_back('?');
            lossless = false;
            // A well-formed character is skipped whole and leaves one '?'. After a malformed one
            // just a single byte is skipped, so E2 41 42 gives "?AB" and the letters aren't lost.
            k += ok ? 1 + extra : 1;
        } else {
            out.push_back(static_cast<char>(b));
            k += 1 + extra;
        }
    }
    if (exact) *exact = lossless;
    return out;
}

}  // namespace platform::kernel
