/*
 * Builds and caches the tables that translate between the bytes of a code page and UTF-16.
 * FindCodePage is the way in: it looks in a locked process-wide map and on a miss calls Builtin
 * for the four fixed pages or FromHost for those iconv may supply. Both builders fill the
 * byte-to-unit table first and derive the reverse map through AddReverse, where the first entry
 * stays, so the order of filling decides which bytes a character gets. FromHost also takes the
 * lead bytes from LeadByteRanges and then tries the two-byte pairs.
 */
#include "kernel/codepage.h"

#include <platform/locale.h>

#include <array>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace platform::kernel {
namespace {

// Code page 1252 from 0x80 to 0x9f; 0xa0 to 0xff are Latin-1. The five
// bytes that name no character map to the C1 controls of the same value,
// as Windows maps them.
constexpr char16_t k1252High[32] = {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008d, 0x017d, 0x008f, 0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
    0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

// The PC code page 437 from 0x80 to 0xff.
constexpr char16_t k437High[128] = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee,
    0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
    0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa,
    0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514,
    0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c,
    0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

// Read two at a time as first and last byte, both inclusive, until a first byte of 0.
constexpr BYTE kLead932[] = {0x81, 0x9f, 0xe0, 0xfc, 0, 0};
constexpr BYTE kLeadFull[] = {0x81, 0xfe, 0, 0};
constexpr BYTE kLeadNone[] = {0, 0};

// Code pages the host's iconv may know, under its names.
struct HostName {
    UINT number;
    const char* name;
};
constexpr HostName kHostNames[] = {
    {437, "CP437"},        {737, "CP737"},        {775, "CP775"},        {850, "CP850"},
    {852, "CP852"},        {855, "CP855"},        {857, "CP857"},        {860, "CP860"},
    {861, "CP861"},        {862, "CP862"},        {863, "CP863"},        {864, "CP864"},
    {865, "CP865"},        {866, "CP866"},        {869, "CP869"},        {874, "CP874"},
    {932, "CP932"},        {936, "CP936"},        {949, "CP949"},        {950, "CP950"},
    {1250, "CP1250"},      {1251, "CP1251"},      {1253, "CP1253"},      {1254, "CP1254"},
    {1255, "CP1255"},      {1256, "CP1256"},      {1257, "CP1257"},      {1258, "CP1258"},
    {10000, "MACINTOSH"},  {20866, "KOI8-R"},     {21866, "KOI8-U"},     {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"}, {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"}, {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28605, "ISO-8859-15"},
};

// emplace leaves an existing entry alone, so callers must add the preferred bytes first. Bytes
// without a meaning get no reverse entry.
void AddReverse(CodePage& cp, char16_t unit, std::uint16_t bytes) {
    if (unit != CodePage::kNone) cp.reverse.emplace(unit, bytes);  // the first (shortest) form wins
}

// Expects one of the four numbers FindCodePage passes; another number would get a plain ASCII
// table instead of null.
std::unique_ptr<CodePage> Builtin(UINT number) {
    auto cp = std::make_unique<CodePage>();
    cp->number = number;
    for (int b = 0; b < 128; ++b) cp->single[b] = static_cast<char16_t>(b);
    for (int b = 128; b < 256; ++b) {
        switch (number) {
            case 1252: cp->single[b] = b < 0xa0 ? k1252High[b - 0x80] : static_cast<char16_t>(b); break;
            case 437: cp->single[b] = k437High[b - 0x80]; break;
            case 28591: cp->single[b] = static_cast<char16_t>(b); break;
            default: cp->single[b] = CodePage::kNone; break;  // 20127: ASCII only
        }
    }
    // Runs after the table is complete and in rising order, so the lowest byte wins if two give
    // the same unit.
    for (int b = 0; b < 256; ++b) AddReverse(*cp, cp->single[b], static_cast<std::uint16_t>(b));
    return cp;
}

// One conversion through iconv: the single UTF-16 unit the bytes make, or
// kNone.
char16_t Convert(iconv_t cd, const char* bytes, std::size_t n) {
    // Returns the descriptor to its initial state, so that a failed or incomplete sequence from
    // the previous call can't affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A copy, because iconv takes a pointer to non-const input.
    char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
    char out[8];
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = n, outLeft = sizeof out;
    // iconv reports both invalid and cut-off sequences as -1. A lone byte that needs a partner
    // therefore gives kNone.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
        return CodePage::kNone;
    }
    // Exactly one unit fits the tables; a surrogate pair or a base with a combining mark takes
    // four bytes and is refused.
    if (sizeof out - outLeft != 2) return CodePage::kNone;
    // Puts the low byte first, as UTF-16LE has it, whatever the host's byte order. The unsigned
    // casts keep bytes from 0x80 up from sign-extending over the other half.
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
}

// Returns null both for a number outside kHostNames and for a name this host's iconv doesn't know;
// FindCodePage stores either result.
std::unique_ptr<CodePage> FromHost(UINT number) {
    const char* name = nullptr;
    for (const HostName& h : kHostNames) {
        if (h.number == number) name = h.name;
    }
    if (!name) return nullptr;
    // The target encoding comes first. Naming the byte order keeps iconv from writing a byte order
    // mark, which would break the two-byte test in Convert.
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto cp = std::make_unique<CodePage>();
    cp->number = number;
    const BYTE* ranges = LeadByteRanges(number);
    // For 932 this marks 0x81 to 0x9f and 0xe0 to 0xfc. Single-byte pages have an empty list, so
    // doubleByte stays false.
    for (; ranges[0]; ranges += 2) {
        for (int b = ranges[0]; b <= ranges[1]; ++b) cp->lead[b] = true;
        cp->doubleByte = true;
    }
    // Single bytes go before the pairs, so a character that has both forms keeps the one-byte form
    // in the reverse map. Lead bytes mean nothing alone and aren't tried.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        cp->single[b] = cp->lead[b] ? CodePage::kNone : Convert(cd, &c, 1);
        AddReverse(*cp, cp->single[b], static_cast<std::uint16_t>(b));
    }
    if (cp->doubleByte) {
        for (int l = 0x81; l < 256; ++l) {
            if (!cp->lead[l]) continue;
            // Tries each trail byte from 0x40 up and lets iconv decide which pairs exist; the
            // others are left out of the map.
            for (int t = 0x40; t < 256; ++t) {
                const char pair[2] = {static_cast<char>(l), static_cast<char>(t)};
                char16_t u = Convert(cd, pair, 2);
                if (u == CodePage::kNone) continue;
                // Lead 0x81 and trail 0x40 make the key 0x8140.
                const auto bytes = static_cast<std::uint16_t>(l << 8 | t);
                cp->pairs.emplace(bytes, u);
                AddReverse(*cp, u, bytes);
            }
        }
    }
    iconv_close(cd);
    return cp;
}

}  // namespace

// Needs no table, so the ranges are there even when FindCodePage returns null.
const BYTE* LeadByteRanges(UINT number) {
    switch (number) {
        case 932: return kLead932;
        case 936:
        case 949:
        case 950: return kLeadFull;
        default: return kLeadNone;
    }
}

// The lock is held while a table is built, so two threads can't build the same one. The pointer
// stays valid after the lock is released, since entries are neither removed nor replaced.
const CodePage* FindCodePage(UINT number) {
    static std::mutex lock;
    static auto* tables = new std::map<UINT, std::unique_ptr<CodePage>>;  // outlives static destructors
    std::lock_guard<std::mutex> guard(lock);
    auto it = tables->find(number);
    if (it != tables->end()) return it->second.get();
    std::unique_ptr<CodePage> cp;
    if (number == 1252 || number == 437 || number == 20127 || number == 28591) {
        cp = Builtin(number);
    } else {
        cp = FromHost(number);
    }
    // A code page that is not there is remembered as such too.
    const CodePage* result = cp.get();
    (*tables)[number] = std::move(cp);
    return result;
}

}  // namespace platform::kernel
