#include "kernel/hostname.h"

#include <cstdint>

namespace platform::kernel {
namespace {

// Unicode of the bytes 0x80 to 0x9F of code page 1252; the five bytes the
// code page leaves open map to the control characters of the same number,
// as Windows maps them, so every byte has a form and back.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::uint32_t UnicodeOf(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }

int ByteOf(std::uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == u) return 0x80 + i;
    }
    return -1;
}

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

std::string HostNameOf(std::string_view windowsName) {
    std::string out;
    out.reserve(windowsName.size());
    for (char c : windowsName) AppendUtf8(out, UnicodeOf(static_cast<unsigned char>(c)));
    return out;
}

std::string WindowsNameOf(std::string_view host, bool* exact) {
    std::string out;
    out.reserve(host.size());
    bool lossless = true;
    for (std::size_t i = 0; i < host.size();) {
        const unsigned char c = static_cast<unsigned char>(host[i]);
        std::uint32_t u = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            u = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            len = 4;
        }
        bool valid = len > 0 && i + len <= host.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(host[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
            } else {
                u = (u << 6) | (cc & 0x3F);
            }
        }
        const int b = valid ? ByteOf(u) : -1;
        if (b < 0) {
            out.push_back('?');
            lossless = false;
            i += valid ? len : 1;
        } else {
            out.push_back(static_cast<char>(b));
            i += len;
        }
    }
    if (exact) *exact = lossless;
    return out;
}

char FoldNameChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 0x20);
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
    return a < b;
}

}  // namespace platform::kernel
