// The key maps: lookup through the rows of the map file over the built-in
// map of the keyboard kind, group slots, host definitions and macros.
#include <tvkeymap.h>

#include "keynames.h"
#include "mapmodel.h"
#include "state.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstring>

namespace tvkeymap {

namespace {

// Map files larger than this are not maps.
constexpr DWORD kMaxMapFile = 1 << 20;

// A row may name several groups and needs the chosen slot in each one; a row that names none is
// active in every state. Up/32.1, for example, holds while slots[32] is 1.
bool RowActive(const MapState& s, const MapRow& row) {
    for (auto [group, slot] : row.slots)
        if (s.slots[group] != slot) return false;
    return true;
}

bool RowMatches(const MapState& s, const MapRow& row, DWORD code) {
    const bool isChar = (code & KMKEY_CHAR) != 0;
    // The low 16 bits are the key itself. A character and a key with the same number must not
    // match each other, hence the isChar test.
    if (row.isChar != isChar || row.key != (code & 0xFFFF)) return false;
    if (!isChar && !MatchesModifiers(row, code)) return false;
    return RowActive(s, row);
}

// The first match wins, so a row's place in its map is its priority. The pointer leads into the
// map's own rows and must not be kept across KM_LoadMap, which replaces the file rows.
const MapRow* FindRow(const MapState& s, DWORD code) {
    for (const KeyMap* map : {&s.fileMap, &BuiltInMap(s.kindLetter)})
        for (const MapRow& row : map->rows)
            if (RowMatches(s, row, code)) return &row;
    return nullptr;
}

// The text a terminal key sends now: its host definition, else the first
// active row that names it.
bool TermText(void* context, WORD key, std::string* text) {
    // ExpandMacro calls this with the untyped pointer it was given, so that pointer must be a
    // MapState.
    const MapState& s = *static_cast<const MapState*>(context);
    if (auto it = s.hostKeys.find(key); it != s.hostKeys.end()) {
        *text = it->second;
        // An empty host definition counts as well: the key then sends nothing instead of falling
        // back to its row.
        return true;
    }
    for (const KeyMap* map : {&s.fileMap, &BuiltInMap(s.kindLetter)})
        for (const MapRow& row : map->rows)
            if (row.termKey == key && row.kind == KMKIND_TEXT && RowActive(s, row)) {
                *text = row.text;
                return true;
            }
    return false;
}

// On failure the output may already hold zero bytes, so it is usable just when the result is true.
bool ReadWholeFile(const char* path, std::string* out) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxMapFile;
    if (ok) {
        out->assign(size, '\0');
        DWORD read = 0;
        // An empty file is a valid map with no rows; otherwise a short read counts as a failure.
        ok = size == 0 || (ReadFile(file, out->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

// Null for a null record and for one that KM_Init has not prepared, so callers need a single test
// for both.
MapState* State(KMMAP* map) { return map ? static_cast<MapState*>(map->library) : nullptr; }

void Answer(KMMAP* map, DWORD kind, const std::string& text, WORD termKey) {
    map->kind = kind;
    map->termKey = termKey;
    // A definitionSize of 0 stands for a buffer of KM_DEFINITION_SIZE bytes, so a smaller buffer
    // must state its size.
    const size_t capacity = map->definitionSize ? map->definitionSize : KM_DEFINITION_SIZE;
    // One byte is kept for the terminator: a buffer of 8 takes 7 characters.
    const size_t n = std::min(text.size(), capacity - 1);
    if (map->definition) {
        std::memcpy(map->definition, text.data(), n);
        map->definition[n] = '\0';
    }
    // Without a buffer the kind and terminal key are still answered, with length 0.
    map->definitionLength = static_cast<WORD>(map->definition ? n : 0);
}

std::string DefinitionText(const KMMAP* map) {
    if (!map->definition) return {};
    const size_t capacity = map->definitionSize ? map->definitionSize : KM_DEFINITION_SIZE;
    // The search stops at the buffer's end, so a text that fills it without a terminator is still
    // read within bounds.
    return std::string(map->definition, strnlen(map->definition, capacity));
}

}  // namespace tvkeymap

using namespace tvkeymap;

int KM_Init(KMMAP* map) {
    if (!map) return 0;
    // The record must be zeroed before its first use, because a library pointer that is not null
    // is taken for existing state. A second call keeps that state and just sets the kind.
    if (!map->library) map->library = new MapState();
    State(map)->kindLetter = map->keyboardKind ? map->keyboardKind : 'h';
    return 1;
}

void KM_Release(KMMAP* map) {
    if (!map) return;
    delete State(map);
    // Cleared so that a second release does nothing and KM_Init can start afresh.
    map->library = nullptr;
}

int KM_LoadMap(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    // Kind and file rows are reset before the file is tried, so a failed load still switches to
    // the built-in map of the new kind.
    s->kindLetter = map->keyboardKind ? map->keyboardKind : 'h';
    s->fileMap = {};
    s->badLines = 0;
    std::string text;
    // The caller fills this field, so its end is made certain before it is used as a string.
    map->mapFile[KM_FILE_SIZE - 1] = '\0';
    if (!map->mapFile[0]) return 0;
    // A name without a folder is looked for where the program is run, then
    // beside the program.
    if (!ReadWholeFile(map->mapFile, &text)) {
        // A name with a separator or a drive says where the file is and is not looked for
        // elsewhere.
        const bool bare = !std::strpbrk(map->mapFile, "\\/:");
        char path[MAX_PATH];
        const DWORD n = bare ? GetModuleFileNameA(nullptr, path, sizeof path) : 0;
        char* slash = n ? std::max(std::strrchr(path, '/'), std::strrchr(path, '\\')) : nullptr;
        // The folder with its separator plus the name must stay below MAX_PATH, which leaves room
        // for the terminator.
        if (!slash || static_cast<size_t>(slash - path) + 1 + std::strlen(map->mapFile) >= sizeof path) return 0;
        std::strcpy(slash + 1, map->mapFile);
        if (!ReadWholeFile(path, &text)) return 0;
    }
    s->fileMap = ParseMapText(text, &s->badLines);
    return 1;
}

int KM_SaveMap(KMMAP* map) {
    MapState* s = State(map);
    if (!s || !map->mapFile[0]) return 0;
    std::string text = "; Keyboard map\r\n";
    // Just the file's rows are written, not the built-in ones. Comments and bad lines of a loaded
    // file are lost, since the text is made anew from the parsed rows.
    for (const MapRow& row : s->fileMap.rows) text += FormatRow(row) + "\r\n";
    HANDLE file = CreateFileA(map->mapFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size() ? 1 : 0;
}

int KM_QryMapTermKey(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    const DWORD code = map->keyCode;
    const MapRow* row = FindRow(*s, code);
    if (!row) {
        // Characters the map does not name are sent as they are.
        if (!(code & KMKEY_CHAR) || (code & 0xFFFF) > 0xFF) return 0;
        // 'a' with KMKEY_CHAR becomes the text "a"; codes above 0xFF do not fit in one byte and
        // are a miss.
        Answer(map, KMKIND_TEXT, std::string(1, static_cast<char>(code & 0xFF)), TK_NONE);
        return 1;
    }
    // The row is found first and its terminal key looked up after, so a host definition replaces a
    // row of any kind and the answer becomes text.
    if (row->termKey)
        if (auto it = s->hostKeys.find(row->termKey); it != s->hostKeys.end()) {
            Answer(map, KMKIND_TEXT, it->second, row->termKey);
            return 1;
        }
    Answer(map, row->kind, row->text, row->termKey);
    return 1;
}

int KM_ChangeGroupSlot(KMMAP* map) {
    MapState* s = State(map);
    // The slot array has 256 entries, while the group field is a WORD and could hold more.
    if (!s || map->group > 255) return 0;
    s->slots[map->group] = map->slot;
    return 1;
}

int KM_GetGroupSlot(KMMAP* map, int group) {
    MapState* s = State(map);
    // A failure gives -1 because 0 is a valid slot.
    if (!s || group < 0 || group > 255) return -1;
    return s->slots[static_cast<size_t>(group)];
}

int KM_ParseMacro(KMMAP* map) {
    MapState* s = State(map);
    if (!s || !map->macro) return 0;
    // With a macroSize the text needs no terminator; with 0 it must have one.
    const size_t n = map->macroSize ? strnlen(map->macro, map->macroSize) : std::strlen(map->macro);
    std::string_view macro(map->macro, n);
    if (macro.empty()) return 0;
    auto prefixed = [&](std::string_view prefix) {
        // Something must follow the prefix: "script:" alone is expanded as plain text.
        return macro.size() > prefix.size() && EqualsNoCase(macro.substr(0, prefix.size()), prefix);
    };
    if (prefixed("script:")) {
        Answer(map, KMKIND_SCRIPT, std::string(macro.substr(7)), TK_NONE);
        return 1;
    }
    if (prefixed("command:")) {
        Answer(map, KMKIND_COMMAND, std::string(macro.substr(8)), TK_NONE);
        return 1;
    }
    Answer(map, KMKIND_TEXT, ExpandMacro(macro, TermText, s), TK_NONE);
    return 1;
}

int KM_DECUDK_Fkey2Termkey(KMMAP* map, int key) {
    // The ANSI emulations number their user-defined keys as the PC's
    // function keys, F6-F12.
    if (map && map->keyboardKind == 'j' && key >= 6 && key <= 12) return key;
    // The DEC numbers of F6-F20; 22, 27 and 30 are the gaps between groups.
    static constexpr int kDec[] = {17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    // The position gives the key: 17 is at 0 and gives 6, 34 is at 14 and gives 20.
    for (int i = 0; i < 15; ++i)
        if (kDec[i] == key) return 6 + i;
    return KM_NOKEY;
}

int KM_Fkey2Termkey(KMMAP*, int key) { return key >= 1 && key <= 20 ? key : KM_NOKEY; }

int KM_Editkey2Termkey(KMMAP*, int key) { return key >= 1 && key <= 6 ? TK_FIND + key - 1 : KM_NOKEY; }

int KM_Name2Termkey(KMMAP*, const char* name) {
    const int key = name && *name ? FindTermKey(name) : -1;
    // 0 counts as no key too, just as KM_DefineTermkey refuses it.
    return key > 0 ? key : KM_NOKEY;
}

int KM_DefineTermkey(KMMAP* map) {
    MapState* s = State(map);
    if (!s || !map->definition || map->termKey == 0) return 0;
    // The text is copied, so the buffer may be used for answers again. A later definition of the
    // same key replaces this one.
    s->hostKeys[map->termKey] = DefinitionText(map);
    return 1;
}

int KM_ClearTermkeysSlots(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    // The slots chosen with KM_ChangeGroupSlot keep their values.
    s->hostKeys.clear();
    return 1;
}

int KM_GetFKeyMap(KMMAP* map, int key) {
    MapState* s = State(map);
    if (!s || KM_Fkey2Termkey(map, key) == KM_NOKEY) return 0;
    std::string text;
    // Starts from the terminal key instead of a key code, so it answers even if just a row with
    // modifiers sends that key.
    if (!TermText(s, static_cast<WORD>(key), &text)) return 0;
    Answer(map, KMKIND_TEXT, text, static_cast<WORD>(key));
    return 1;
}

int KM_SetTranslation(KMMAP* map, int on) {
    MapState* s = State(map);
    if (!s) return 0;
    s->translation = on != 0;
    return 1;
}

int KM_InitAlias(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    s->aliasIndex = 0;
    return 1;
}

int KM_NextAlias(KMMAP* map) {
    MapState* s = State(map);
    if (!s || !map->nameBuffer || map->nameSize == 0) return 0;
    constexpr size_t kCount = std::size(kTermKeys);
    if (s->aliasIndex >= kCount) return 0;
    // The position moves on even when the name is cut to fit, so a small buffer does not stop the
    // listing.
    const char* name = kTermKeys[s->aliasIndex++].name;
    const size_t n = std::min(std::strlen(name), static_cast<size_t>(map->nameSize) - 1);
    std::memcpy(map->nameBuffer, name, n);
    map->nameBuffer[n] = '\0';
    return 1;
}

int KM_EndAlias(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    // Placed past the last name, so KM_NextAlias gives 0 until KM_InitAlias is called again.
    s->aliasIndex = std::size(kTermKeys);
    return 1;
}

int KM_GetMapRow(KMMAP* map, int index, char* keyName, int keySize, char* text, int textSize) {
    MapState* s = State(map);
    if (!s || index < 0) return 0;
    const KeyMap& builtIn = BuiltInMap(s->kindLetter);
    const size_t i = static_cast<size_t>(index);
    const size_t fileRows = s->fileMap.rows.size();
    if (i >= fileRows + builtIn.rows.size()) return 0;
    // Indexes run through the file's rows and then the built-in ones: with 3 file rows, index 3 is
    // the first built-in row.
    const MapRow& row = i < fileRows ? s->fileMap.rows[i] : builtIn.rows[i - fileRows];
    const std::string line = FormatRow(row);
    const std::string key = FormatKey(row);
    // The line is the key, " = " and the value, so the 3 skips the separator: "F7 = command Paste"
    // leaves "command Paste". A change to FormatRow's separator must be matched here.
    const std::string value = line.substr(key.size() + 3);
    if (keyName && keySize > 0) lstrcpynA(keyName, key.c_str(), keySize);
    if (text && textSize > 0) lstrcpynA(text, value.c_str(), textSize);
    return 1;
}
