/*
 * Converts names between code page 1252 and UTF-8 through the cp1252 helpers, and compares code
 * page 1252 names byte by byte. SameName and NameLess both fold through FoldNameChar, so they
 * agree on what differs only by case.
 */
#include "kernel/hostname.h"

#include "kernel/cp1252.h"

#include <cstdint>

namespace platform::kernel {

std::string HostNameOf(std::string_view windowsName) { return Utf8FromAnsi(windowsName); }

std::string WindowsNameOf(std::string_view host, bool* exact) { return AnsiFromUtf8(host, exact); }

char FoldNameChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
    // These letters lie 0x20 above their capitals, so 0xE9 becomes 0xC9; 0xF7 is the division sign
    // and has no case.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 0x20);
    switch (c) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return ch;
    }
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldNameChar(a[i]) != FoldNameChar(b[i])) return false;
    }
    return true;
}

bool NameLess(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(FoldNameChar(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldNameChar(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Names that differ only by case still get a fixed order, so only identical names compare as
    // equivalent.
    return a < b;
}

}  // namespace platform::kernel
