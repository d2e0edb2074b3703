// Profile access helpers: every reader and writer of the configuration
// file goes through these, so they always address the file of setting 1.
#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tnstrings.h"
#include "tvpref.h"

#include <platform/profile.h>
#include <platform/strings.h>

#include <array>
#include <cstring>

namespace {

const char* File() { return PORTING_Record().configFile; }

const char* Section(const char* section) { return section ? section : PORTING_GetAppName(); }

// The program's string tables are constants searched entry by entry, and a
// settings load looks up the same few dozen ids again and again: each thread
// keeps the answers it found.
const char* TableText(UINT id) {
    struct Slot {
        bool used;
        UINT id;
        const char* text;
    };
    thread_local std::array<Slot, 256> slots{};
    Slot& slot = slots[id % slots.size()];
    if (!slot.used || slot.id != id) slot = {true, id, TN_FindString(id)};
    return slot.text;
}

// A string of the program's table as an 80-character buffer holds it. The
// table's own text serves where it fits, which spares a copy on each of the
// hundreds of reads of a settings load.
struct Text80 {
    const char* text;
    char copy[80];
    explicit Text80(UINT id) : text(TableText(id)) {
        if (text && strnlen(text, sizeof copy) < sizeof copy) return;
        PREFERIO_LoadAppString(id, copy, sizeof copy);
        text = copy;
    }
    Text80(const Text80&) = delete;
    Text80& operator=(const Text80&) = delete;
};

// With no file named, the user is asked to name one first.
bool HaveFileOrAsk() {
    if (File()[0]) return true;
    char path[256] = "";
    if (!TN_Host().TNCFG_AskFileName(nullptr, path, sizeof path) || !path[0]) return false;
    lstrcpynA(PORTING_Record().configFile, path, sizeof PORTING_Record().configFile);
    return true;
}

}  // namespace

int PREFERIO_LoadAppString(UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const char* text = TableText(id);
    if (!text) {
        *buffer = '\0';
        return 0;
    }
    // What lstrcpyn and lstrlen give, by the C library's searches: a load of
    // the settings copies a hundred table strings.
    const std::size_t n = strnlen(text, static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

bool PREFERIO_EnsureConfigFile() {
    const char* file = File();
    if (!file[0]) return false;
    return TN_Host().TV_FileExists(file) || TN_Host().TV_CreatePrivateFile(file);
}

DWORD PREFERIO_GetProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                                DWORD size) {
    if (!File()[0]) {
        // No file: the default, as a missing key would give it.
        if (!key) {
            if (size >= 2) buffer[0] = buffer[1] = '\0';
            return 0;
        }
        lstrcpynA(buffer, defaultText ? defaultText : "", static_cast<int>(size));
        return static_cast<DWORD>(lstrlenA(buffer));
    }
    return GetPrivateProfileStringA(Section(section), key, defaultText ? defaultText : "", buffer, size, File());
}

DWORD PREFERIO_GetProfileStringById(const char* section, UINT keyId, const char* defaultText, char* buffer,
                                    DWORD size) {
    Text80 key(keyId);
    return PREFERIO_GetProfileString(section, key.text, defaultText, buffer, size);
}

DWORD PREFERIO_GetProfileStringByIds(const char* section, UINT keyId, UINT defaultId, char* buffer, DWORD size) {
    Text80 defaultText(defaultId);
    return PREFERIO_GetProfileStringById(section, keyId, defaultText.text, buffer, size);
}

DWORD PREFERIO_GetSectionStringByIds(UINT sectionId, UINT keyId, UINT defaultId, char* buffer, DWORD size) {
    Text80 section(sectionId);
    return PREFERIO_GetProfileStringByIds(section.text, keyId, defaultId, buffer, size);
}

int PREFERIO_GetProfileInt(const char* section, const char* key, int defaultValue) {
    if (!File()[0]) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA(Section(section), key, defaultValue, File()));
}

int PREFERIO_GetProfileIntById(const char* section, UINT keyId, int defaultValue) {
    Text80 key(keyId);
    return PREFERIO_GetProfileInt(section, key.text, defaultValue);
}

BOOL PREFERIO_WriteProfileString(const char* section, const char* key, const char* value) {
    if (!HaveFileOrAsk()) return FALSE;
    PREFERIO_EnsureConfigFile();
    return WritePrivateProfileStringA(Section(section), key, value, File());
}

BOOL PREFERIO_WriteProfileStringById(const char* section, UINT keyId, const char* value) {
    Text80 key(keyId);
    return PREFERIO_WriteProfileString(section, key.text, value);
}

BOOL PREFERIO_WriteProfileTextByIds(const char* section, UINT keyId, UINT valueId) {
    Text80 value(valueId);
    return PREFERIO_WriteProfileStringById(section, keyId, value.text);
}

BOOL PREFERIO_WriteProfileInt(const char* section, const char* key, int value) {
    if (!File()[0]) return FALSE;
    PREFERIO_EnsureConfigFile();
    char text[16];
    wsprintfA(text, "%d", value);
    return WritePrivateProfileStringA(Section(section), key, text, File());
}

BOOL PREFERIO_WriteProfileIntById(const char* section, UINT keyId, int value) {
    Text80 key(keyId);
    return PREFERIO_WriteProfileInt(section, key.text, value);
}

namespace {
// Whether two texts of ASCII letters alone are alike but for case; -1 when
// either holds anything else. The collating comparison weighs such letters
// by the letter alone, so this is its answer for them, without its cost.
int AsciiWordsAlike(const char* a, const char* b) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    bool alike = true;
    for (; *a && *b; ++a, ++b) {
        if (!letter(*a) || !letter(*b)) return -1;
        alike = alike && (*a | 0x20) == (*b | 0x20);
    }
    alike = alike && !*a && !*b;
    for (; *a; ++a)
        if (!letter(*a)) return -1;
    for (; *b; ++b)
        if (!letter(*b)) return -1;
    return alike ? 1 : 0;
}
}  // namespace

int PREFERIO_ReadToggleText(const char* section, const char* key, const char* defaultWord, const char* otherWord) {
    char value[80];
    PREFERIO_GetProfileString(section, key, defaultWord, value, sizeof value);
    // A word as it stands equals itself in any case, and words of plain
    // letters compare by letter; only other spellings need the collating
    // comparison, which is far slower.
    const auto same = [&](const char* word) {
        if (std::strcmp(value, word) == 0) return true;
        const int alike = AsciiWordsAlike(value, word);
        return alike >= 0 ? alike == 1 : lstrcmpiA(value, word) == 0;
    };
    if (!value[0] || same(defaultWord)) return 1;
    return same(otherWord) ? 0 : 1;
}

int PREFERIO_ReadToggle(const char*, const char* section, UINT keyId, UINT defaultId, UINT otherId) {
    Text80 key(keyId), defaultWord(defaultId), otherWord(otherId);
    return PREFERIO_ReadToggleText(section, key.text, defaultWord.text, otherWord.text);
}

namespace {
void KindWords(int kind, UINT* defaultId, UINT* otherId) {
    switch (kind) {
    case 0: *defaultId = TNSTR_YES; *otherId = TNSTR_NO; break;
    case 1: *defaultId = TNSTR_NO; *otherId = TNSTR_YES; break;
    case 2: *defaultId = TNSTR_OFF; *otherId = TNSTR_ON; break;
    default: *defaultId = TNSTR_ON; *otherId = TNSTR_OFF; break;
    }
}
}  // namespace

int PREFERIO_IsToggleOn(int kind, const char* section, UINT keyId, UINT word1, UINT word2) {
    UINT defaultId = word1, otherId = word2;
    if (kind != 4) KindWords(kind, &defaultId, &otherId);
    return PREFERIO_ReadToggle(File(), section, keyId, defaultId, otherId);
}

int PREFERIO_IsToggleOnText(int kind, const char* section, const char* key) {
    UINT defaultId, otherId;
    KindWords(kind, &defaultId, &otherId);
    Text80 defaultWord(defaultId), otherWord(otherId);
    return PREFERIO_ReadToggleText(section, key, defaultWord.text, otherWord.text);
}

int PREFERIO_ReadPrefToggle(UINT sectionId, UINT keyId, int defaultValue) {
    char section[80];
    if (sectionId) PREFERIO_LoadAppString(sectionId, section, sizeof section);
    else lstrcpynA(section, PORTING_GetAppName(), sizeof section);
    Text80 key(keyId);
    return TVPREF_IsToggle(File(), section, key.text, defaultValue);
}
