// Countries of the national keyboards, their national replacement tables,
// the clipboard tables and the program's command table.
#include "ebcdic_tables.h"
#include <tvkeymap.h>

#include "keynames.h"
#include "state.h"

#include <platform/module.h>
#include <platform/strings.h>
#include <platform/user.h>

#include <cctype>
#include <cstring>
#include <string>

namespace tvkeymap {

namespace {

// Host byte of a national replacement set and the Windows character it
// stands for.
struct Replacement {
    BYTE host;
    BYTE windows;
};

struct Country {
    WORD code;
    const char* alias;
    const char* name;
    BYTE nationalSet;
    // Null with a count of 0 for a country that replaces nothing; BuildTables then never enters
    // its loop.
    const Replacement* replacements;
    int count;
};

constexpr Replacement kUk[] = {{0x23, 0xA3}};
constexpr Replacement kGerman[] = {{0x40, 0xA7}, {0x5B, 0xC4}, {0x5C, 0xD6}, {0x5D, 0xDC},
                                   {0x7B, 0xE4}, {0x7C, 0xF6}, {0x7D, 0xFC}, {0x7E, 0xDF}};
constexpr Replacement kFrench[] = {{0x23, 0xA3}, {0x40, 0xE0}, {0x5B, 0xB0}, {0x5C, 0xE7}, {0x5D, 0xA7},
                                   {0x7B, 0xE9}, {0x7C, 0xF9}, {0x7D, 0xE8}, {0x7E, 0xA8}};
constexpr Replacement kSwedish[] = {{0x40, 0xC9}, {0x5B, 0xC4}, {0x5C, 0xD6}, {0x5D, 0xC5}, {0x5E, 0xDC},
                                    {0x60, 0xE9}, {0x7B, 0xE4}, {0x7C, 0xF6}, {0x7D, 0xE5}, {0x7E, 0xFC}};
constexpr Replacement kDanish[] = {{0x5B, 0xC6}, {0x5C, 0xD8}, {0x5D, 0xC5},
                                   {0x7B, 0xE6}, {0x7C, 0xF8}, {0x7D, 0xE5}};
constexpr Replacement kSpanish[] = {{0x23, 0xA3}, {0x40, 0xA7}, {0x5B, 0xA1}, {0x5C, 0xD1},
                                    {0x5D, 0xBF}, {0x7B, 0xB0}, {0x7C, 0xF1}, {0x7D, 0xE7}};
constexpr Replacement kItalian[] = {{0x23, 0xA3}, {0x40, 0xA7}, {0x5B, 0xB0}, {0x5C, 0xE7}, {0x5D, 0xE9},
                                    {0x60, 0xF9}, {0x7B, 0xE0}, {0x7C, 0xF2}, {0x7D, 0xE8}, {0x7E, 0xEC}};

// Expands to two initialisers, the pointer and its length, so the count cannot drift from the
// table.
#define TV_SET(table) table, static_cast<int>(std::size(table))
// The position is part of the interface: a country's id is its index plus one, so Germany at index
// 2 has id 3. Inserting or moving a row renumbers those behind it. Norway and Finland borrow the
// Danish and Swedish replacements but have set numbers of their own.
constexpr Country kCountries[] = {
    {1, "enu", "United States", 0, nullptr, 0},
    {44, "eng", "United Kingdom", 1, TV_SET(kUk)},
    {49, "deu", "Germany", 7, TV_SET(kGerman)},
    {33, "fra", "France", 6, TV_SET(kFrench)},
    {34, "esp", "Spain", 10, TV_SET(kSpanish)},
    {39, "ita", "Italy", 8, TV_SET(kItalian)},
    {46, "sve", "Sweden", 11, TV_SET(kSwedish)},
    {45, "dan", "Denmark", 3, TV_SET(kDanish)},
    {47, "nor", "Norway", 9, TV_SET(kDanish)},
    {358, "fin", "Finland", 5, TV_SET(kSwedish)},
    {81, "jpn", "Japan", 0, nullptr, 0},
    {82, "kor", "Korea", 0, nullptr, 0},
};
#undef TV_SET
constexpr int kCountryCount = static_cast<int>(std::size(kCountries));

// `index` must already be checked. A null `out` is allowed, which lets callers of the lookups ask
// only whether a country exists. lstrcpynA cuts long strings to the field and still terminates
// them.
void Fill(int index, INLCOUNTRY* out) {
    if (!out) return;
    const Country& c = kCountries[index];
    std::memset(out, 0, sizeof *out);
    out->code = c.code;
    out->id = static_cast<WORD>(index + 1);
    lstrcpynA(out->alias, c.alias, sizeof out->alias);
    lstrcpynA(out->name, c.name, sizeof out->name);
    out->nationalSet = c.nationalSet;
}

// The country the record names by its code, none for 0 or an unknown one.
const Country* CurrentCountry(const KMMAP* map) {
    for (const Country& c : kCountries)
        if (c.code == map->country && map->country != 0) return &c;
    return nullptr;
}

// Both tables must hold 256 bytes. They list only the differences: for the United Kingdom
// h2w[0x23] is 0xA3, w2h[0xA3] is 0x23, and the other entries stay 0. No country, or `nrc` off,
// leaves both tables all zero.
void BuildTables(const Country* c, bool nrc, BYTE* w2h, BYTE* h2w) {
    std::memset(w2h, 0, 256);
    std::memset(h2w, 0, 256);
    if (!c || !nrc) return;
    for (int i = 0; i < c->count; ++i) {
        h2w[c->replacements[i].host] = c->replacements[i].windows;
        w2h[c->replacements[i].windows] = c->replacements[i].host;
    }
}

// Used both when command names are stored and when they are looked up, which is what makes the
// lookup ignore case.
std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

}  // namespace tvkeymap

using namespace tvkeymap;

int INL_Init(KMMAP* map) { return State(map) ? 1 : 0; }

int INL_Release(KMMAP* map) { return State(map) ? 1 : 0; }

int INL_GetCtyByAlias(const char* alias, INLCOUNTRY* result) {
    if (!alias) return 0;
    for (int i = 0; i < kCountryCount; ++i)
        if (EqualsNoCase(kCountries[i].alias, alias)) {
            Fill(i, result);
            return 1;
        }
    return 0;
}

// Takes the country's code, 49 for Germany, where INL_GetCtyById takes its place in the table, 3.
int INL_GetCtyByCtyCode(int code, INLCOUNTRY* result) {
    for (int i = 0; i < kCountryCount; ++i)
        if (kCountries[i].code == code && code != 0) {
            Fill(i, result);
            return 1;
        }
    return 0;
}

int INL_GetCtyById(int id, INLCOUNTRY* result) {
    if (id < 1 || id > kCountryCount) return 0;
    Fill(id - 1, result);
    return 1;
}

int INL_GetCtyByIndex(int index, INLCOUNTRY* result) {
    if (index < 0 || index >= kCountryCount) return 0;
    Fill(index, result);
    return 1;
}

// Expects the id and not the country code. An id out of range also clears the current choice, so
// CurrentCountry finds none afterwards. Host tables filled earlier are not touched; they have to
// be loaded or created again to follow the new country.
int INL_SetCurCty(KMMAP* map, int id) {
    if (!map) return 0;
    INLCOUNTRY c{};
    if (!INL_GetCtyById(id, &c)) {
        map->country = 0;
        map->countryAlias[0] = '\0';
        return 0;
    }
    map->country = c.code;
    lstrcpynA(map->countryAlias, c.alias, sizeof map->countryAlias);
    return 1;
}

// The caller provides the 256 bytes, and the record keeps the pointer, so the buffer must live as
// long as the record uses it. An unknown name returns null and changes neither the buffer nor the
// record.
BYTE* KT_LoadTelnetWinHostTbl(KMMAP* map, const char* name, BYTE* table, int nrcMode, int) {
    if (!map || !name || !table) return nullptr;
    BYTE w2h[256], h2w[256];
    BuildTables(CurrentCountry(map), nrcMode != 0, w2h, h2w);
    if (EqualsNoCase(name, "W2H")) {
        std::memcpy(table, w2h, 256);
        map->w2h = table;
    } else if (EqualsNoCase(name, "H2W")) {
        std::memcpy(table, h2w, 256);
        map->h2w = table;
    } else {
        return nullptr;
    }
    return table;
}

// Both directions get the same all-zero table, and the record keeps no pointer to it.
BYTE* KT_LoadClip2TermTbl(KMMAP* map, const char* name, BYTE* table, int) {
    if (!map || !name || !table) return nullptr;
    if (!EqualsNoCase(name, "C2T") && !EqualsNoCase(name, "T2C")) return nullptr;
    // The clipboard's text and the terminal's characters share code page 1252.
    std::memset(table, 0, 256);
    return table;
}

int KT_CreateWinHostTbl(KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    if (map->kind == KMKIND_PRINTER_PAGE || map->kind == KMKIND_PRINTER_RAW) {
        // The 3270 printer's kinds: its host speaks EBCDIC.
        PrinterHostTables(s->w2h.data(), s->h2w.data());
    } else {
        // A printer session has no NRC mode of its own: the country's set applies.
        BuildTables(CurrentCountry(map), true, s->w2h.data(), s->h2w.data());
    }
    // These point into the state's own arrays, not into a caller's buffer, and replace whatever
    // KT_LoadTelnetWinHostTbl had set.
    map->w2h = s->w2h.data();
    map->h2w = s->h2w.data();
    return 1;
}

// Builds the name lookup for KMCMD_GetCmdFromID, so it has to run first. Names from an earlier
// table are dropped. The state keeps the table's pointer without copying it, and the table stays
// the caller's.
int KMCMD_DefineCmdTable(HWND window, KMMAP* map, KMCMDTABLE* table, int offset) {
    MapState* s = State(map);
    if (!s || !table) return 0;
    s->commands = table;
    s->commandOffset = offset;
    s->commandNames.clear();
    // The names are string resources of the module that owns the window; without one, those of the
    // program itself are used.
    HINSTANCE module = window ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)) : nullptr;
    if (!module) module = GetModuleHandleA(nullptr);
    int named = 0;
    for (DWORD i = 0; i < table->count; ++i) {
        char name[64] = "";
        // An entry whose string is missing is skipped and not counted, so the result can be less
        // than table->count. Names longer than 63 characters are cut.
        if (LoadStringA(module, table->entries[i].nameId, name, sizeof name) <= 0) continue;
        s->commandNames[Lower(name)] = table->entries[i].command;
        ++named;
    }
    return named;
}

// Looks up by name, in any case. The offset is added here and not when storing: command 5 with
// offset 100 gives 105. The answer is 0 for an unknown name.
int KMCMD_GetCmdFromID(KMMAP* map, const char* name) {
    MapState* s = State(map);
    if (!s || !name) return 0;
    auto it = s->commandNames.find(Lower(name));
    return it == s->commandNames.end() ? 0 : static_cast<int>(it->second) + s->commandOffset;
}

// Lets go of the table without freeing it. With the names gone, KMCMD_GetCmdFromID answers 0 until
// a table is defined again.
int KCMD_Release(HWND, KMMAP* map) {
    MapState* s = State(map);
    if (!s) return 0;
    s->commands = nullptr;
    s->commandNames.clear();
    return 1;
}
