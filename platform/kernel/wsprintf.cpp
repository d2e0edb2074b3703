// Windows formatting (wsprintf). Differences from the C library that callers
// rely on: "l" is 32 bits (LONG); no floating point, no '+' or ' ' flags and
// no '*' widths; a null string prints "(null)"; an unknown conversion prints
// its own letter; the output stops at 1023 characters and the terminator.
#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace {

// Expands a format string and its arguments into the caller's buffer in one pass, without using
// the heap. The four public entry points meet in Format, which copies plain text, parses each
// conversion into a fresh Spec and fetches its argument from the va_list. Integers go through
// Number to become digits; the digits, like characters and strings, then go to Field, which pads
// them to the width and writes to Output. Output alone tracks the space left, so a result that is
// too long is cut while parsing goes on to the end of the format.
constexpr int kMaxOutput = 1024;  // bytes, terminator included

// Bounded writer over a buffer it does not own. count_ stays at or below capacity_ - 1, which
// keeps one byte for the terminator; this needs a capacity of at least 1, which both callers of
// Format ensure.
class Output {
public:
    Output(char* buffer, int capacity) : buffer_(buffer), capacity_(capacity) {}
    void Put(char c) {
        if (count_ < capacity_ - 1) buffer_[count_++] = c;
    }
    void Put(const char* s, int n) {
        for (int k = 0; k < n; ++k) Put(s[k]);
    }
    void Pad(char c, int n) {
        // Ends once the buffer is full, so a width of 99999 costs no idle turns.
        for (int k = 0; k < n && count_ < capacity_ - 1; ++k) Put(c);
    }
    // Returns the characters stored, not the length the whole text would have had: "hello" into 4
    // bytes gives "hel" and 3.
    int Finish() {
        buffer_[count_] = 0;
        return count_;
    }

private:
    char* buffer_;
    int capacity_;
    int count_ = 0;
};

struct Spec {
    bool left = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // -1 means none was given; a lone '.' gives 0, which prints nothing of a string.
    int precision = -1;
    enum { kDefault, kShort, kLong, kWide, kLongLong } size = kDefault;
};

// Writes `body` (length n) with a prefix such as "-" or "0x" into a field
// of the conversion's width: zero padding goes between prefix and body.
void Field(Output& out, const Spec& spec, const char* prefix, const char* body, int n) {
    int p = static_cast<int>(std::strlen(prefix));
    int pad = spec.width > p + n ? spec.width - p - n : 0;
    // Left alignment wins over the zero flag, as zeros on the right would change a number: "%-05d"
    // with 42 gives "42" and three blanks.
    if (spec.left) {
        out.Put(prefix, p);
        out.Put(body, n);
        out.Pad(' ', pad);
    } else if (spec.zero) {
        out.Put(prefix, p);
        out.Pad('0', pad);
        out.Put(body, n);
    } else {
        out.Pad(' ', pad);
        out.Put(prefix, p);
        out.Put(body, n);
    }
}

// Fills the digits from the back of the array, lowest first, and passes the finished run to Field.
// The loop body runs once even for 0, so zero prints "0" whatever the precision.
void Number(Output& out, const Spec& spec, std::uint64_t magnitude, bool negative, unsigned base, bool upper,
            const char* alternatePrefix) {
    // Precision is held to 64 digits and a 64-bit value takes at most 20 in decimal, so both fit.
    char digits[72];
    int n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[sizeof digits - 1 - n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    // The precision is a minimum count of digits.
    int precision = spec.precision > 64 ? 64 : spec.precision;
    while (n < precision) digits[sizeof digits - 1 - n++] = '0';
    const char* prefix = negative ? "-" : alternatePrefix;
    Field(out, spec, prefix, digits + sizeof digits - n, n);
}

// 0xE9 stays the byte 0xE9; 0x20AC becomes '?'.
char NarrowOf(unsigned u) { return u < 0x100 ? static_cast<char>(u) : '?'; }

}  // namespace

namespace {

int Format(LPSTR lpOut, int capacity, LPCSTR lpFmt, va_list arglist) {
    Output out(lpOut, capacity);
    if (!lpFmt) return out.Finish();
    const char* f = lpFmt;
    while (*f) {
        if (*f != '%') {
            out.Put(*f++);
            continue;
        }
        ++f;
        if (*f == '%') {
            out.Put(*f++);
            continue;
        }
        Spec spec;
        for (;; ++f) {
            if (*f == '-') spec.left = true;
            else if (*f == '#') spec.alternate = true;
            else if (*f == '0') spec.zero = true;
            else break;
        }
        while (*f >= '0' && *f <= '9') {
            // Once the value reaches 10000, further digits are consumed but ignored. It therefore
            // never exceeds 99999 and cannot overflow.
            if (spec.width < 10000) spec.width = spec.width * 10 + (*f - '0');
            ++f;
        }
        if (*f == '.') {
            ++f;
            spec.precision = 0;
            while (*f >= '0' && *f <= '9') {
                if (spec.precision < 10000) spec.precision = spec.precision * 10 + (*f - '0');
                ++f;
            }
        }
        if (*f == 'h') {
            spec.size = Spec::kShort;
            ++f;
        } else if (*f == 'l') {
            spec.size = Spec::kLong;
            ++f;
        } else if (*f == 'w') {
            spec.size = Spec::kWide;
            ++f;
        } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            spec.size = Spec::kLongLong;
            f += 3;
        } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
            f += 3;
        }
        // A format that ends inside a conversion prints nothing for it: "50%" gives "50".
        if (!*f) break;
        const char type = *f++;
        switch (type) {
        case 'd':
        case 'i': {
            // kLong is fetched as int like the default, because the host's long may be 64 bits
            // wide.
            std::int64_t v = spec.size == Spec::kLongLong ? va_arg(arglist, std::int64_t)
                                                           : static_cast<std::int64_t>(va_arg(arglist, int));
            if (spec.size == Spec::kShort) v = static_cast<short>(v);
            bool negative = v < 0;
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // positive counterpart int64_t cannot hold.
            std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            Number(out, spec, m, negative, 10, false, "");
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            // Going through unsigned widens with zeros, so -1 under "%x" prints eight f's, not
            // sixteen.
            std::uint64_t v = spec.size == Spec::kLongLong ? va_arg(arglist, std::uint64_t)
                                                            : static_cast<std::uint64_t>(va_arg(arglist, unsigned));
            if (spec.size == Spec::kShort) v = static_cast<unsigned short>(v);
            if (type == 'u') {
                Number(out, spec, v, false, 10, false, "");
            } else {
                const char* prefix = spec.alternate && v != 0 ? (type == 'x' ? "0x" : "0X") : "";
                Number(out, spec, v, false, 16, type == 'X', prefix);
            }
            break;
        }
        case 'p': {
            Spec p = spec;
            // Full pointer width, 16 digits for 8-byte pointers; replaces any precision in the
            // format.
            p.precision = static_cast<int>(2 * sizeof(void*));
            Number(out, p, reinterpret_cast<std::uintptr_t>(va_arg(arglist, void*)), false, 16, true, "");
            break;
        }
        case 'c':
        case 'C': {
            unsigned v = va_arg(arglist, unsigned);
            // The capital letter is wide unless 'h' is given, the small one narrow unless 'l' or
            // 'w' is. Strings follow the same rule below.
            bool wide = type == 'C' ? spec.size != Spec::kShort : (spec.size == Spec::kLong || spec.size == Spec::kWide);
            char c = wide ? NarrowOf(v & 0xffff) : static_cast<char>(v);
            Field(out, spec, "", &c, 1);
            break;
        }
        case 's':
        case 'S': {
            bool wide = type == 'S' ? spec.size != Spec::kShort : (spec.size == Spec::kLong || spec.size == Spec::kWide);
            const void* arg = va_arg(arglist, const void*);
            char text[kMaxOutput];
            int n = 0;
            // A precision below 1024 bounds the characters read, so a string at least that long
            // needs no terminator. Otherwise the size of text is the bound.
            int limit = spec.precision >= 0 && spec.precision < kMaxOutput ? spec.precision : kMaxOutput;
            if (!arg) {
                static const char kNull[] = "(null)";
                for (; n < limit && kNull[n]; ++n) text[n] = kNull[n];
            } else if (wide) {
                for (const WCHAR* w = static_cast<const WCHAR*>(arg); n < limit && w[n]; ++n) text[n] = NarrowOf(w[n]);
            } else {
                const char* s = static_cast<const char*>(arg);
                while (n < limit && s[n]) ++n;
                Field(out, spec, "", s, n);
                break;
            }
            Field(out, spec, "", text, n);
            break;
        }
        default:
            // No argument is taken for an unknown letter and its width is dropped: "%5q" prints
            // "q".
            out.Put(type);
            break;
        }
    }
    return out.Finish();
}

}  // namespace

int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    if (!lpOut) return 0;
    return Format(lpOut, kMaxOutput, lpFmt, arglist);
}

int wvnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, va_list arglist) {
    // A null buffer gives -1 here but 0 in wvsprintfA. The limit must leave room for the
    // terminator, and one above 1024 is lowered to 1024.
    if (!lpOut || cchLimitIn <= 0) return -1;
    return Format(lpOut, std::min(cchLimitIn, kMaxOutput), lpFmt, arglist);
}

int wnsprintfA(LPSTR lpOut, int cchLimitIn, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int n = wvnsprintfA(lpOut, cchLimitIn, lpFmt, ap);
    va_end(ap);
    return n;
}

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int n = wvsprintfA(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}
