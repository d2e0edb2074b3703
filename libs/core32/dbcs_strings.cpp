// String functions that step over double-byte characters whole, in the
// system's ANSI code page: a lead byte and the byte after it are one
// character.
#include "core32_internal.h"

#include <cstring>
#include <string>

namespace {

// Gives 1 or 2, and 0 at the terminator, so loops here test `*p` before they step. A lead byte
// right before the terminator counts as one byte, which keeps a walk from jumping past the end of
// a damaged string.
size_t CharLength(const char* p) {
    return static_cast<size_t>(CORE_CharNext(p) - p);
}

// A double-byte character's value is its two bytes, first byte low; a single
// byte its value as a signed byte.
int CharValue(const char* p, size_t length) {
    // The casts stop sign extension from spoiling the high byte: bytes 0x83 0x5C give 0x5C83.
    if (length == 2) return static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
    return static_cast<signed char>(p[0]);
}

// A character argument as callers pass it: a char promoted to int (sign
// extended) or its byte value both name the same single byte.
bool Matches(const char* p, size_t length, UINT character) {
    const int value = CharValue(p, length);
    // Bits above the low 16 are ignored for a double-byte character, so a sign-extended 16-bit
    // argument still matches.
    if (length == 2) return static_cast<UINT>(value) == (character & 0xFFFF);
    // Byte 0xE9 has the value -23, so both 0xE9 and 0xFFFFFFE9 match it. 0x1E9 shares the low byte
    // but is refused, being above 0xFF and not equal to -23.
    return static_cast<unsigned char>(value) == (character & 0xFF) &&
           (character <= 0xFF || static_cast<int>(character) == value);
}

// Walks the set by whole characters and compares lengths first, so a single byte never matches
// half of a double-byte character in the set.
bool InSet(const char* p, size_t length, const char* set) {
    for (const char* s = set; *s;) {
        const size_t n = CharLength(s);
        if (n == length && std::memcmp(s, p, n) == 0) return true;
        s += n;
    }
    return false;
}

// The bytes of at most n characters of `text`, never splitting one.
size_t BytesOfChars(const char* text, int n) {
    size_t bytes = 0;
    // A zero or negative n gives 0 bytes.
    for (int count = 0; count < n && text[bytes]; ++count) bytes += CharLength(text + bytes);
    return bytes;
}

}  // namespace

LPSTR TVstrchr(LPCSTR text, UINT character) {
    if (!text) return nullptr;
    const char* p = text;
    for (; *p; p += CharLength(p)) {
        if (Matches(p, CharLength(p), character)) return const_cast<LPSTR>(p);
    }
    // The loop stops before the terminator, so a search for 0 is answered here with the end of the
    // string, as strchr does.
    return character == 0 ? const_cast<LPSTR>(p) : nullptr;
}

// Scans forward and keeps the latest match, because reading backwards cannot tell a second byte
// from a character of its own.
LPSTR TVstrrchr(LPCSTR text, UINT character) {
    if (!text) return nullptr;
    const char* found = nullptr;
    const char* p = text;
    for (; *p; p += CharLength(p)) {
        if (Matches(p, CharLength(p), character)) found = p;
    }
    if (character == 0) return const_cast<LPSTR>(p);
    return const_cast<LPSTR>(found);
}

// Compares only at character starts, so a match cannot begin on a second byte. The loop bound
// keeps memcmp inside the text, and an empty part matches at the start.
LPSTR TVstrstr(LPCSTR text, LPCSTR part) {
    if (!text || !part) return nullptr;
    const size_t length = std::strlen(text);
    const size_t partLength = std::strlen(part);
    if (length < partLength) return nullptr;
    for (const char* p = text; static_cast<size_t>(p - text) + partLength <= length; p += CharLength(p)) {
        if (std::memcmp(p, part, partLength) == 0) return const_cast<LPSTR>(p);
        if (!*p) break;
    }
    return nullptr;
}

// n counts characters, so n = 3 can append up to 6 bytes plus the terminator. The caller must
// provide that room, as no size is passed.
LPSTR TVstrncat(LPSTR destination, LPCSTR source, int n) {
    if (!destination || !source || n < 0) return nullptr;
    const size_t bytes = BytesOfChars(source, n);
    char* end = destination + std::strlen(destination);
    std::memmove(end, source, bytes);
    end[bytes] = '\0';
    return destination;
}

LPSTR CORE_strncat_s(LPSTR destination, int size, LPCSTR source, int n) {
    if (!destination || !source || n < 0 || size <= 0) return nullptr;
    const size_t used = strnlen(destination, static_cast<size_t>(size));
    // No terminator within `size` bytes means there is no valid end to append to, so nothing is
    // written.
    if (used >= static_cast<size_t>(size)) return nullptr;
    size_t room = static_cast<size_t>(size) - used - 1;
    size_t bytes = 0;
    for (int count = 0; count < n && source[bytes]; ++count) {
        const size_t length = CharLength(source + bytes);
        // With size 8 and "abcd" present, room is 3: of two double-byte characters only the first
        // is copied. The result is still the destination, so a cut is not reported.
        if (bytes + length > room) break;
        bytes += length;
    }
    std::memmove(destination + used, source, bytes);
    destination[used + bytes] = '\0';
    return destination;
}

// lstrcmpA needs terminated strings, hence the cut copies. Null compares as an empty string, and
// the order is the locale's, not that of byte values.
int TVstrncmp(LPCSTR a, LPCSTR b, int n) {
    const std::string x(a ? a : "", a ? BytesOfChars(a, n) : 0);
    const std::string y(b ? b : "", b ? BytesOfChars(b, n) : 0);
    return lstrcmpA(x.c_str(), y.c_str());
}

int TVstrnicmp(LPCSTR a, LPCSTR b, int n) {
    // Here n counts bytes, unlike in TVstrncmp. A negative n becomes 0; cast directly it would
    // turn into a huge limit.
    const size_t limit = n > 0 ? static_cast<size_t>(n) : 0;
    const std::string x(a ? a : "", a ? strnlen(a, limit) : 0);
    const std::string y(b ? b : "", b ? strnlen(b, limit) : 0);
    return lstrcmpiA(x.c_str(), y.c_str());
}

LPSTR TVstrrev(LPCSTR source, LPSTR destination, int size) {
    if (!destination) return destination;
    const size_t length = source ? std::strlen(source) : 0;
    if (!source || size <= 0 || length >= static_cast<size_t>(size)) {
        if (size > 0) destination[0] = '\0';
        return destination;
    }
    // Characters are placed from the end with their bytes in order: A, 0x83 0x5C, B becomes B,
    // 0x83 0x5C, A. The separate buffer lets source and destination be the same.
    std::string reversed(length, '\0');
    size_t out = length;
    for (const char* p = source; *p;) {
        const size_t n = CharLength(p);
        out -= n;
        std::memcpy(&reversed[out], p, n);
        p += n;
    }
    std::memcpy(destination, reversed.data(), length);
    destination[length] = '\0';
    return destination;
}

LPSTR TVstrset(LPSTR text, UINT fill, BOOL byCount, int count) {
    if (!text) return nullptr;
    if (fill <= 254 && !(fill & 0x8000)) {
        for (char* p = text; *p; ++p) *p = static_cast<char>(fill);
        return text;
    }
    // `count` is in bytes and is halved: 5 gives 2 pairs. Without byCount, a 7-byte text gets 3
    // pairs and ends at 6 bytes. With byCount the old length is not consulted, so the buffer must
    // hold the pairs and a terminator.
    const size_t chars = byCount ? static_cast<size_t>(count > 0 ? count : 0) / 2 : std::strlen(text) / 2;
    for (size_t i = 0; i < chars; ++i) {
        text[2 * i] = static_cast<char>(fill & 0xFF);
        text[2 * i + 1] = static_cast<char>((fill >> 8) & 0xFF);
    }
    text[2 * chars] = '\0';
    return text;
}

// The count is in characters, not bytes, so it is no byte offset once the text holds double-byte
// characters.
int TVstrspn(LPCSTR text, LPCSTR set) {
    if (!text || !set) return 0;
    int count = 0;
    for (const char* p = text; *p; p += CharLength(p), ++count) {
        if (!InSet(p, CharLength(p), set)) break;
    }
    return count;
}

// Also counts characters; when nothing from the set occurs, the result is the character count of
// the whole text.
int TVstrcspn(LPCSTR text, LPCSTR set) {
    if (!text || !set) return 0;
    int count = 0;
    for (const char* p = text; *p; p += CharLength(p), ++count) {
        if (InSet(p, CharLength(p), set)) break;
    }
    return count;
}

LPSTR TVstrpbrk(LPCSTR text, LPCSTR set) {
    if (!text || !set) return nullptr;
    for (const char* p = text; *p; p += CharLength(p)) {
        if (InSet(p, CharLength(p), set)) return const_cast<LPSTR>(p);
    }
    return nullptr;
}
