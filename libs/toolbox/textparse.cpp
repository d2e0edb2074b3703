// Parsers for numbers and words in settings text, and a decimal formatter.
#include "toolbox_internal.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
    while (*p && IsBlank(*p)) ++p;
    return p;
}

// The shared number parser: null at the end of the text.
const char* ParseNumber(const char* p, LONG* value) {
    *value = 0;
    if (!p) return nullptr;
    p = SkipBlanks(p);
    if (!*p) return nullptr;
    if (*p == ',') {
        p = SkipBlanks(p + 1);
        if (!*p) return nullptr;
    }
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p = SkipBlanks(p + 1);
        if (!*p) return nullptr;
    }
    // Wraps like the 32-bit arithmetic it stands for, without undefined overflow.
    DWORD accumulated = 0;
    for (; *p >= '0' && *p <= '9'; ++p) accumulated = accumulated * 10u + static_cast<DWORD>(*p - '0');
    if (negative) accumulated = 0u - accumulated;
    *value = static_cast<LONG>(accumulated);
    return p;
}

}  // namespace

namespace tvtoolbox {

LPSTR GetNameBounded(LPCSTR text, LPSTR word, size_t size) {
    if (word && size) word[0] = '\0';
    if (!text) return nullptr;
    const char* p = SkipBlanks(text);
    if (!*p) return nullptr;
    size_t n = 0, kept = 0;
    for (; *p && (IsBlank(*p) || IsCharAlphaA(*p)); ++p) {
        if (word && n + 1 < size) {
            word[n++] = *p;
            if (!IsBlank(*p)) kept = n;
        }
    }
    if (word && size) word[kept] = '\0';
    return *p ? const_cast<LPSTR>(p) : nullptr;
}

}  // namespace tvtoolbox

LPSTR WINAPI TVSkipWhite(LPCSTR text) {
    if (!text) return nullptr;
    const char* p = SkipBlanks(text);
    return *p ? const_cast<LPSTR>(p) : nullptr;
}

LPSTR WINAPI TVGetNumber(LPCSTR text, int* value) {
    LONG v = 0;
    const char* p = ParseNumber(text, &v);
    if (value) *value = v;
    return const_cast<LPSTR>(p);
}

LPSTR WINAPI TVGetLong(LPCSTR text, LONG* value) {
    LONG v = 0;
    const char* p = ParseNumber(text, &v);
    if (value) *value = v;
    return const_cast<LPSTR>(p);
}

// The exported form has no buffer size; callers inside the library use the
// bounded one. This keeps the behaviour for outside callers, whose buffers
// hold a profile line.
LPSTR WINAPI TVGetName(LPCSTR text, LPSTR word) { return tvtoolbox::GetNameBounded(text, word, 256); }

LPSTR WINAPI TVU_ultoa(DWORD value, LPSTR buffer, int size) {
    if (!buffer || size < 2) return buffer;
    char digits[16];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    if (n >= size) {
        std::strcpy(buffer, "0");
        return buffer;
    }
    for (int i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
    buffer[n] = '\0';
    return buffer;
}
