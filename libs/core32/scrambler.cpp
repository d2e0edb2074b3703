// The keyed, reversible scrambler of stored passwords and scrambled profile
// strings. Its output is a file format: every value stored by one module or
// installation must read back in every other, so the alphabets, the check
// characters, the table generator and the six compositions never change, and
// the key material and generator constants come from the build's settings
// file (see docs/core32.md), never from the code.
#include "core32_internal.h"
#include "scrambler.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if !defined(TV_SCRAMBLE_KEY_HEX) || !defined(TV_SCRAMBLE_HASH_START) || !defined(TV_SCRAMBLE_MULTIPLIER) || \
    !defined(TV_SCRAMBLE_MODULUS)
#error "the scrambler's settings (key, hash start, multiplier, modulus) come from the build's settings file"
#endif

namespace {

constexpr size_t kMaxPlain = 512;
constexpr size_t kResultSize = 520;
constexpr int kMaxSymbols = 97;

constexpr int Hex(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
}

constexpr std::array<unsigned char, 16> KeyFromHex(const char* hex) {
    std::array<unsigned char, 16> key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(Hex(hex[2 * i]) * 16 + Hex(hex[2 * i + 1]));
    return key;
}
constexpr std::array<unsigned char, 16> kKey = KeyFromHex(TV_SCRAMBLE_KEY_HEX);

struct Alphabet {
    int size;
    int (*index)(unsigned char c);
    char (*symbol)(int index);
};

int WideIndex(unsigned char c) { return c >= 31 && c <= 127 ? c - 31 : -1; }
char WideSymbol(int index) { return static_cast<char>(index + 31); }

constexpr char kCompact[] = "0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(sizeof kCompact - 1 == 63);
int CompactIndex(unsigned char c) {
    const char* at = c ? std::strchr(kCompact, c) : nullptr;
    return at ? static_cast<int>(at - kCompact) : -1;
}
char CompactSymbol(int index) { return kCompact[index]; }

constexpr Alphabet kWide{97, WideIndex, WideSymbol};
constexpr Alphabet kCompactAlphabet{63, CompactIndex, CompactSymbol};

// Each composition is three look-ups, innermost first; 0 is table P, 1 is Q.
constexpr int kCompositions[6][3] = {{0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}};

char gResult[kResultSize];

void CheckCharacters(const Alphabet& a, const char* body, size_t length, char* check1, char* check2) {
    uint16_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
        const int c = static_cast<signed char>(body[i]);
        sum = static_cast<uint16_t>(sum + static_cast<uint16_t>((i + 1) * static_cast<unsigned>(c)));
    }
    *check1 = a.symbol((sum >> 8) % a.size);
    *check2 = a.symbol((sum & 255) % a.size);
}

bool PassesCheck(const Alphabet& a, const char* text) {
    if (!text) return false;
    const size_t length = std::strlen(text);
    if (length < 3) return false;
    char c1 = 0;
    char c2 = 0;
    CheckCharacters(a, text + 3, length - 3, &c1, &c2);
    return text[1] == c1 && text[2] == c2;
}

bool AllCompact(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (CompactIndex(static_cast<unsigned char>(*p)) < 0) return false;
    }
    return true;
}

// Fills `table` with a permutation of 0 .. n-1, carrying the hash along.
void FillTable(int* table, int n, uint32_t& h) {
    for (int i = 0; i < n; ++i) table[i] = -1;
    for (int i = 0; i < n;) {
        h = static_cast<uint32_t>(TV_SCRAMBLE_MULTIPLIER) * h + static_cast<uint32_t>(i);
        const int slot = static_cast<int>((h % static_cast<uint32_t>(TV_SCRAMBLE_MODULUS)) % static_cast<uint32_t>(n));
        if (table[slot] < 0) {
            table[slot] = i;
            ++i;
        }
    }
}

void Invert(int* table, int n) {
    int inverse[kMaxSymbols];
    for (int i = 0; i < n; ++i) inverse[table[i]] = i;
    std::memcpy(table, inverse, sizeof(int) * static_cast<size_t>(n));
}

const char* Scramble(const Alphabet& a, bool unscramble, const char* text) {
    gResult[0] = '\0';
    if (!text) return gResult;
    const size_t length = std::strlen(text);
    // Longer texts would not fit the result; they are refused, not cut.
    if (length > kMaxPlain + (unscramble ? 3 : 0)) return gResult;
    if (unscramble && length < 3) return gResult;
    const int n = a.size;

    int seed = 0;
    if (unscramble) {
        seed = a.index(static_cast<unsigned char>(text[0]));
        if (seed < 0) return gResult;
    } else {
        unsigned sum = 0;
        for (size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(text[i]);
        seed = static_cast<int>(sum % static_cast<unsigned>(n));
    }

    unsigned char work[17];
    work[0] = static_cast<unsigned char>(seed);
    std::memcpy(work + 1, kKey.data(), kKey.size());
    uint32_t h = static_cast<uint32_t>(TV_SCRAMBLE_HASH_START);
    for (uint32_t i = 0; i < 17; ++i) {
        const int c = static_cast<signed char>(work[i]);
        h = h + static_cast<uint32_t>(c) * h + i;
    }
    int tables[2][kMaxSymbols];
    FillTable(tables[0], n, h);
    FillTable(tables[1], n, h);
    if (unscramble) {
        Invert(tables[0], n);
        Invert(tables[1], n);
    }

    const char* body = unscramble ? text + 3 : text;
    const size_t bodyLength = unscramble ? length - 3 : length;
    char out[kResultSize];
    for (size_t j = 0; j < bodyLength; ++j) {
        int x = a.index(static_cast<unsigned char>(body[j]));
        if (x < 0) return gResult;
        const int* steps = kCompositions[j % 6];
        if (unscramble) {
            for (int s = 2; s >= 0; --s) x = tables[steps[s]][x];
        } else {
            for (int s = 0; s < 3; ++s) x = tables[steps[s]][x];
        }
        out[j] = a.symbol(x);
    }
    if (unscramble) {
        std::memcpy(gResult, out, bodyLength);
        gResult[bodyLength] = '\0';
    } else {
        gResult[0] = a.symbol(seed);
        CheckCharacters(a, out, bodyLength, &gResult[1], &gResult[2]);
        std::memcpy(gResult + 3, out, bodyLength);
        gResult[bodyLength + 3] = '\0';
    }
    return gResult;
}

}  // namespace

const char* CORE_Scramble(int mode, int direction, const char* text, bool compact) {
    const bool unscramble = direction != 0;
    if (compact) return Scramble(kCompactAlphabet, unscramble, text);
    // Mode 1 writes the wide alphabet; older values in the compact one are
    // told apart by their check characters. A wide value passes the compact
    // test by chance about once in four thousand, and would then not read
    // back, so the compact alphabet is taken only for a text that fails the
    // wide test and is written in compact symbols throughout.
    if (mode == 1 && unscramble && PassesCheck(kCompactAlphabet, text) && !PassesCheck(kWide, text) &&
        AllCompact(text))
        return Scramble(kCompactAlphabet, true, text);
    return Scramble(kWide, unscramble, text);
}

bool CORE_ScramblePassesCheck(const char* text, bool compact) {
    return PassesCheck(compact ? kCompactAlphabet : kWide, text);
}

LPCSTR tv_code(int direction, LPCSTR text) { return CORE_Scramble(1, direction, text, false); }

LPCSTR tv_cfgcode(int direction, LPCSTR text) { return CORE_Scramble(3, direction, text, false); }

BOOL tv_checksum(LPCSTR text) {
    if (PassesCheck(kWide, text)) return TRUE;
    return PassesCheck(kCompactAlphabet, text) ? TRUE : FALSE;
}
