#include "tvcode.h"

#include <platform/profile.h>
#include <platform/strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef TV_SCRAMBLE_KEY_HEX
#error "TV_SCRAMBLE_KEY_HEX names the scrambler's key material (16 bytes as hex)"
#endif
#ifndef TV_SCRAMBLE_HASH_START
#error "TV_SCRAMBLE_HASH_START is the scrambler's key hash start value"
#endif
#ifndef TV_SCRAMBLE_MULTIPLIER
#error "TV_SCRAMBLE_MULTIPLIER is the scrambler's table multiplier"
#endif
#ifndef TV_SCRAMBLE_MODULUS
#error "TV_SCRAMBLE_MODULUS is the scrambler's table modulus"
#endif

namespace {

// Key material and table constants come from the build's settings, so every
// module and installation that shares stored values uses the same ones.
struct KeyMaterial {
    unsigned char bytes[16]{};
    KeyMaterial() {
        const char* hex = TV_SCRAMBLE_KEY_HEX;
        for (int i = 0; i < 16 && hex[2 * i] && hex[2 * i + 1]; ++i) {
            char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
            bytes[i] = static_cast<unsigned char>(std::strtoul(pair, nullptr, 16));
        }
    }
};
const KeyMaterial kKey;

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

// Three look-ups each; 0 is table P, 1 table Q, innermost first.
constexpr int kCompositions[6][3] = {{0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}};

void Checks(const Alphabet& a, const char* body, size_t length, char* check1, char* check2) {
    uint16_t sum = 0;
    for (size_t i = 0; i < length; ++i) {
        sum = static_cast<uint16_t>(sum + (i + 1) * static_cast<int>(static_cast<signed char>(body[i])));
    }
    *check1 = a.symbol((sum >> 8) % a.size);
    *check2 = a.symbol((sum & 255) % a.size);
}

bool PassesCheck(const Alphabet& a, const char* text) {
    const size_t length = std::strlen(text);
    if (length < 3) return false;
    for (size_t i = 0; i < length; ++i) {
        if (a.index(static_cast<unsigned char>(text[i])) < 0) return false;
    }
    char c1, c2;
    Checks(a, text + 3, length - 3, &c1, &c2);
    return text[1] == c1 && text[2] == c2;
}

void FillTable(std::vector<int>& table, int n, uint32_t& h) {
    table.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n;) {
        h = static_cast<uint32_t>(TV_SCRAMBLE_MULTIPLIER) * h + static_cast<uint32_t>(i);
        const int slot = static_cast<int>((h % static_cast<uint32_t>(TV_SCRAMBLE_MODULUS)) % static_cast<uint32_t>(n));
        if (table[static_cast<size_t>(slot)] < 0) {
            table[static_cast<size_t>(slot)] = i;
            ++i;
        }
    }
}

std::vector<int> Inverse(const std::vector<int>& table) {
    std::vector<int> inverse(table.size());
    for (size_t i = 0; i < table.size(); ++i) inverse[static_cast<size_t>(table[i])] = static_cast<int>(i);
    return inverse;
}

char gResult[520];

const char* Scramble(int direction, const char* text, bool compactAllowed) {
    gResult[0] = '\0';
    if (!text) return gResult;
    const size_t length = std::strlen(text);
    const bool unscramble = direction != 0;
    if (!unscramble && length > 512) return gResult;
    if (unscramble && (length < 3 || length > 515)) return gResult;
    const Alphabet& a = unscramble && compactAllowed && PassesCheck(kCompactAlphabet, text) ? kCompactAlphabet : kWide;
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
    std::memcpy(work + 1, kKey.bytes, 16);
    uint32_t h = static_cast<uint32_t>(TV_SCRAMBLE_HASH_START);
    for (uint32_t i = 0; i < 17; ++i) {
        const int c = static_cast<signed char>(work[i]);
        h = h + static_cast<uint32_t>(c) * h + i;
    }
    std::vector<int> tables[2];
    FillTable(tables[0], n, h);
    FillTable(tables[1], n, h);
    if (unscramble) {
        tables[0] = Inverse(tables[0]);
        tables[1] = Inverse(tables[1]);
    }

    const char* body = unscramble ? text + 3 : text;
    const size_t bodyLength = unscramble ? length - 3 : length;
    char out[520];
    for (size_t j = 0; j < bodyLength; ++j) {
        int x = a.index(static_cast<unsigned char>(body[j]));
        if (x < 0) return gResult;
        const int* steps = kCompositions[j % 6];
        if (unscramble) {
            for (int s = 2; s >= 0; --s) x = tables[steps[s]][static_cast<size_t>(x)];
        } else {
            for (int s = 0; s < 3; ++s) x = tables[steps[s]][static_cast<size_t>(x)];
        }
        out[j] = a.symbol(x);
    }
    if (unscramble) {
        std::memcpy(gResult, out, bodyLength);
        gResult[bodyLength] = '\0';
    } else {
        gResult[0] = a.symbol(seed);
        Checks(a, out, bodyLength, &gResult[1], &gResult[2]);
        std::memcpy(gResult + 3, out, bodyLength);
        gResult[bodyLength + 3] = '\0';
    }
    return gResult;
}

}  // namespace

const char* tv_code(int direction, const char* text) { return Scramble(direction, text, true); }

int tv_checksum(const char* text) {
    if (!text) return 0;
    return PassesCheck(kWide, text) || PassesCheck(kCompactAlphabet, text) ? 1 : 0;
}

char* tv_escape(const char* source, char* destination, char chosen, char replacement) {
    char* out = destination;
    for (const char* p = source; p && *p; ++p) {
        if (*p == chosen) {
            *out++ = '\\';
            *out++ = replacement;
        } else if (*p == '\\') {
            *out++ = '\\';
            *out++ = '\\';
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
    return out;
}

char* tv_unescape(const char* source, char* destination, char replacement, char chosen) {
    char* out = destination;
    for (const char* p = source; p && *p; ++p) {
        if (*p != '\\') {
            *out++ = *p;
            continue;
        }
        if (!p[1]) break;
        ++p;
        if (*p == replacement) *out++ = chosen;
        else if (*p == '\\') *out++ = '\\';
    }
    *out = '\0';
    return out;
}

int TVGetPrivateProfileTemplate(const char* file, DWORD* colours, int read) {
    for (int i = 0; i < 16; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "BKG%d", i);
        if (read) {
            char value[40];
            GetPrivateProfileStringA("COLOR TEMPLATE", key, "0X0", value, sizeof value, file);
            colours[i] = static_cast<DWORD>(std::strtoul(value, nullptr, 16));
        } else {
            char value[16];
            // The "%#.8lX" form: no prefix for zero.
            std::snprintf(value, sizeof value, colours[i] ? "0X%08X" : "%08X", colours[i]);
            WritePrivateProfileStringA("COLOR TEMPLATE", key, value, file);
        }
    }
    return 16;
}
