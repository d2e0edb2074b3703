#include "tvpref.h"

#include <platform/profile.h>
#include <platform/strings.h>

#include <cstdio>
#include <cstring>

namespace {

struct ToggleWord {
    const char* text;
    int value;
};
// In the order they are compared.
constexpr ToggleWord kToggleWords[] = {
    {"1", 1}, {"0", 0}, {"Yes", 1}, {"No", 0}, {"On", 1}, {"Off", 0}, {"True", 1}, {"False", 0},
};

}  // namespace

int TVPREF_IsToggle(const char* file, const char* section, const char* key, int defaultValue) {
    char value[80];
    const char* file_or_ini = file ? file : "WIN.INI";
    GetPrivateProfileStringA(section, key, defaultValue ? "1" : "0", value, sizeof value, file_or_ini);
    if (!*value) return defaultValue;
    for (const auto& word : kToggleWords) {
        if (lstrcmpiA(value, word.text) == 0) return word.value;
    }
    return defaultValue;
}

int TVPREF_WriteToggle(const char* file, const char* section, const char* key, int value, int style) {
    const char* yes = "On";
    const char* no = "Off";
    if (style == 0 || style == 1) {
        yes = "Yes";
        no = "No";
    } else if (style == 4 || style == 5) {
        yes = "True";
        no = "False";
    } else if (style == 6) {
        yes = "1";
        no = "0";
    }
    WritePrivateProfileStringA(section, key, value ? yes : no, file ? file : "WIN.INI");
    return value;
}

int TVPREF_LogFont2Str(char* buffer, const TNLOGFONT* font) {
    char face[33];
    std::memcpy(face, font->lfFaceName, 32);
    face[32] = '\0';
    return std::snprintf(buffer, 80, "%s, %d, %d, %d, %d, %d, %d, %d, %d", face, static_cast<int>(font->lfHeight),
                         static_cast<int>(font->lfWidth), static_cast<int>(font->lfWeight), font->lfCharSet,
                         font->lfOutPrecision, font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily);
}

const char* TVGetNumber(const char* text, long long* value) {
    const char* p = text;
    if (*p == ',') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return nullptr;
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000000000LL) n = n * 10 + (*p - '0');
        ++p;
    }
    *value = negative ? -n : n;
    return p;
}

void TVPREF_Str2LogFont(const char* text, TNLOGFONT* font) {
    if (!text) return;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (end > start && (end[-1] == ' ' || end[-1] == '\t')) --end;
    // Longer face names are cut to what the field holds.
    size_t length = static_cast<size_t>(end - start);
    if (length > 31) length = 31;
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    std::memcpy(font->lfFaceName, start, length);

    LONG* longs[] = {&font->lfHeight, &font->lfWidth, &font->lfWeight};
    BYTE* bytes[] = {&font->lfCharSet, &font->lfOutPrecision, &font->lfClipPrecision, &font->lfQuality,
                     &font->lfPitchAndFamily};
    for (LONG* field : longs) {
        long long value = 0;
        const char* next = TVGetNumber(p, &value);
        if (!next) return;
        *field = static_cast<LONG>(value);
        p = next;
    }
    for (BYTE* field : bytes) {
        long long value = 0;
        const char* next = TVGetNumber(p, &value);
        if (!next) return;
        *field = static_cast<BYTE>(value & 0xFF);
        p = next;
    }
}
