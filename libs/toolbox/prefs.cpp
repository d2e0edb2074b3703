// Profile utilities: toggle words, string-id lookup, section copies, the
// text form of fonts, integer writes, the re-entrant tokenizer and the
// packed code string of WIN.INI.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <cstring>
#include <vector>

using namespace tvtoolbox;

namespace {

// Reads and writes profile values and converts toggles, fonts, integers and packed codes to and
// from their text form. The toggle functions go through ReadValue and WriteValue, where a null
// file name selects WIN.INI. Toggle reads compare against words from string resources, while
// writes use fixed English words. LOGFONT text is written and parsed in the same field order, so
// the two functions have to change together.
DWORD ReadValue(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR fallback, char* out, DWORD size) {
    if (file) return GetPrivateProfileStringA(section, key, fallback, out, size, file);
    return GetProfileStringA(section, key, fallback, out, size);
}

BOOL WriteValue(LPCSTR file, LPCSTR section, LPCSTR key, LPCSTR value) {
    if (file) return WritePrivateProfileStringA(section, key, value, file);
    return WriteProfileStringA(section, key, value);
}

// The toggle words in the order a read compares them, with their truth.
struct ToggleWord {
    UINT id;
    int truth;
};
constexpr ToggleWord kReadOrder[] = {
    {IDS_TOGGLE_ONE, 1}, {IDS_TOGGLE_ZERO, 0}, {IDS_TOGGLE_YES, 1},  {IDS_TOGGLE_NO, 0},
    {IDS_TOGGLE_ON, 1},  {IDS_TOGGLE_OFF, 0},  {IDS_TOGGLE_TRUE, 1}, {IDS_TOGGLE_FALSE, 0},
};

struct WriteStyle {
    const char* truth;
    const char* falsehood;
};
// Styles 0 and 1 share one pair, as do 4 and 5; 2, 3 and unlisted styles give On/Off. Style 6
// writes digits here, whereas TVPREF_GetToggle takes its style 6 words from the caller's ids.
constexpr WriteStyle StyleWords(int style) {
    switch (style) {
    case 0:
    case 1: return {"Yes", "No"};
    case 4:
    case 5: return {"True", "False"};
    case 6: return {"1", "0"};
    default: return {"On", "Off"};
    }
}

}  // namespace

int WINAPI TVPREF_IsToggle(LPCSTR file, LPCSTR section, LPCSTR key, int defaultValue) {
    char value[80] = {};
    ReadValue(file, section, key, defaultValue ? "1" : "0", value, sizeof value);
    // An empty value has to stop here, or it would equal the empty text left by a string that
    // failed to load.
    if (!value[0]) return defaultValue;
    for (const ToggleWord& word : kReadOrder) {
        char text[80] = {};
        LoadStringA(Module(), word.id, text, sizeof text);
        if (lstrcmpiA(value, text) == 0) return word.truth;
    }
    return defaultValue;
}

int WINAPI TVPREF_WriteToggle(LPCSTR file, LPCSTR section, LPCSTR key, int value, int style) {
    WriteStyle words = StyleWords(style);
    WriteValue(file, section, key, value ? words.truth : words.falsehood);
    return value;
}

// Returns 1 when the stored word is the first of the pair and 0 when it is the second. Styles 1
// and 3 swap the pair, so a stored "No" can count as 1. The words come from the caller's module,
// not from the toolbox.
int WINAPI TVPREF_GetToggle(HINSTANCE module, LPCSTR file, int style, LPCSTR section, UINT keyId, UINT firstId,
                            UINT secondId) {
    UINT first = IDS_TOGGLE_ON, second = IDS_TOGGLE_OFF;
    switch (style) {
    case 0: first = IDS_TOGGLE_YES, second = IDS_TOGGLE_NO; break;
    case 1: first = IDS_TOGGLE_NO, second = IDS_TOGGLE_YES; break;
    case 2: break;
    case 3: first = IDS_TOGGLE_OFF, second = IDS_TOGGLE_ON; break;
    case 6: first = firstId, second = secondId; break;
    default: break;
    }
    char key[80] = {}, firstWord[80] = {}, value[80] = {};
    LoadStringA(module, keyId, key, sizeof key);
    LoadStringA(module, first, firstWord, sizeof firstWord);
    ReadValue(file, section, key, firstWord, value, sizeof value);
    // A missing key comes back as firstWord, so it also gives 1, as does a word that matches
    // neither.
    if (!value[0] || lstrcmpiA(value, firstWord) == 0) return 1;
    char secondWord[80] = {};
    LoadStringA(module, second, secondWord, sizeof secondWord);
    return lstrcmpiA(value, secondWord) == 0 ? 0 : 1;
}

// The comparison is case-sensitive and the lowest matching id wins; 0 means not found.
UINT WINAPI TVPREF_GetResourceId(LPCSTR text, HINSTANCE module, UINT firstId, UINT lastId) {
    if (!text) return 0;
    if (!module) module = Module();
    for (UINT id = firstId; id <= lastId && id >= firstId; ++id) {
        char string[256] = {};
        LoadStringA(module, id, string, sizeof string);
        if (std::strcmp(string, text) == 0) return id;
        // Incrementing the highest UINT wraps to 0. With firstId 0 and lastId 0xFFFFFFFF both loop
        // conditions would still hold, so the break ends the search.
        if (id == 0xFFFFFFFFu) break;
    }
    return 0;
}

int WINAPI TVPREF_CopySection(LPCSTR sourceFile, LPCSTR targetFile, LPCSTR sourceSection, LPCSTR targetSection) {
    std::vector<char> keys(16384, '\0');
    // A null key asks for the names of the whole section, each ended by a null and the list by
    // another. Keys A and B arrive as "A\0B\0\0", and the loop stops at the empty name.
    GetPrivateProfileStringA(sourceSection, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), sourceFile);
    int copied = 0;
    for (const char* key = keys.data(); *key; key += std::strlen(key) + 1) {
        char value[256] = {};
        GetPrivateProfileStringA(sourceSection, key, "", value, sizeof value, sourceFile);
        WritePrivateProfileStringA(targetSection, key, value, targetFile);
        ++copied;
    }
    return copied;
}

int WINAPI TVPREF_LogFont2Str(LPSTR buffer, const LOGFONTA* font) {
    if (!buffer || !font) return 0;
    // The extra zero byte ends the name even when lfFaceName uses its full length without a
    // terminator.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, font->lfFaceName, LF_FACESIZE);
    return wsprintfA(buffer, "%s, %d, %d, %d, %d, %d, %d, %d, %d", face, static_cast<int>(font->lfHeight),
                     static_cast<int>(font->lfWidth), static_cast<int>(font->lfWeight), font->lfCharSet,
                     font->lfOutPrecision, font->lfClipPrecision, font->lfQuality, font->lfPitchAndFamily);
}

// Parsing stops as soon as a helper returns null. That field and the ones after it keep what the
// caller had put there, so the structure should be filled with defaults beforehand.
void WINAPI TVPREF_Str2LogFont(LPCSTR text, LOGFONTA* font) {
    if (!text || !font) return;
    char face[LF_FACESIZE] = {};
    // The face field holds 31 characters and its terminator; a longer face
    // name is cut there.
    const char* p = GetNameBounded(text, face, sizeof face);
    std::memcpy(font->lfFaceName, face, sizeof face);
    LONG* longs[] = {&font->lfHeight, &font->lfWidth, &font->lfWeight};
    BYTE* bytes[] = {&font->lfCharSet, &font->lfOutPrecision, &font->lfClipPrecision, &font->lfQuality,
                     &font->lfPitchAndFamily};
    for (LONG* field : longs) {
        if (!p) return;
        int value = 0;
        p = TVGetNumber(p, &value);
        if (!p) return;
        *field = value;
    }
    for (BYTE* field : bytes) {
        if (!p) return;
        int value = 0;
        p = TVGetNumber(p, &value);
        if (!p) return;
        *field = static_cast<BYTE>(value & 0xFF);
    }
}

BOOL WINAPI TVWritePrivateProfileInt(LPCSTR section, LPCSTR key, int value, LPCSTR file) {
    // The longest value, "-2147483648", takes 12 bytes with its terminator.
    char text[16];
    wsprintfA(text, "%d", value);
    return WritePrivateProfileStringA(section, key, text, file);
}

// Cuts the caller's buffer in place, so it must be writable; the value left in next is the string
// for the following call. Delimiters inside double quotes do not split, and the quotes stay in the
// token: with "," the text a,,"b,c" yields a and then "b,c".
LPSTR WINAPI TVStrTokSafe(LPSTR string, LPCSTR delimiters, LPSTR* next) {
    if (!string) return nullptr;
    bool delimiter[256] = {};
    delimiter[0] = true;
    for (const char* d = delimiters ? delimiters : ""; *d; ++d) delimiter[static_cast<BYTE>(*d)] = true;
    char* p = string;
    while (*p && delimiter[static_cast<BYTE>(*p)]) ++p;
    char* start = p;
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && delimiter[static_cast<BYTE>(*p)]) {
            *p = '\0';
            if (next) *next = p + 1;
            return start;
        }
    }
    // The last token leaves next on the terminator, so the following call finds nothing and
    // returns null.
    if (next) *next = p;
    return p == start ? nullptr : start;
}

LONG WINAPI TV_GetFunc(int slice) {
    if (slice < 1 || slice > 7) return -1;
    // Seven slices of four characters need 28 bytes, which fit with the terminator.
    char value[30] = {};
    GetProfileStringA("TCPIP", "FUNC", "", value, sizeof value);
    size_t length = std::strlen(value);
    size_t offset = static_cast<size_t>(slice - 1) * 4;
    if (length == 0 || offset + 4 > length) return -1;
    DWORD result = 0;
    // The first character ends up in the lowest byte: a slice "1234" gives 0x34333231. Slice 2
    // starts at offset 4.
    for (int i = 3; i >= 0; --i) result = (result << 8) | static_cast<BYTE>(value[offset + i]);
    return static_cast<LONG>(result);
}
