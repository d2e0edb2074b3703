// The language the library runs in: the numeric language id settled from the
// system's language, the per-component language resource libraries and help
// files named after it, and the character set and fixed font of a language.
#include "core32_internal.h"

#include <kernel/locale_data.h>

#include <platform/module.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

// Pairs a three-letter language code with its numeric id. IdOfCode searches by code and CodeOfId
// by id.
struct LanguageCode {
    const char* code;
    int id;
};

// The ids have gaps (no 18 and no 77), so an id is not an index into this table and look-ups have
// to search it. Codes must stay in upper case, because IdOfCode compares them exactly.
constexpr LanguageCode kLanguages[] = {
    {"ENU", 0},  {"ENG", 1},  {"DEU", 2},  {"FRA", 3},  {"FRC", 4},  {"ESN", 5},  {"ESP", 6},  {"ITA", 7},
    {"DAN", 8},  {"NOR", 9},  {"FIN", 10}, {"NLD", 11}, {"PTG", 12}, {"JPN", 13}, {"SVE", 14}, {"FRS", 15},
    {"DES", 16}, {"ITS", 17}, {"CHS", 19}, {"CHT", 20}, {"CHH", 21}, {"CHI", 22}, {"HEB", 23}, {"SQI", 24},
    {"ARA", 25}, {"ARI", 26}, {"ARE", 27}, {"ARL", 28}, {"ARG", 29}, {"ARM", 30}, {"ART", 31}, {"ARO", 32},
    {"ARY", 33}, {"ARS", 34}, {"ARJ", 35}, {"ARB", 36}, {"ARK", 37}, {"ARU", 38}, {"ARH", 39}, {"ARQ", 40},
    {"EUQ", 41}, {"BEL", 42}, {"BRG", 43}, {"CAT", 44}, {"SHL", 45}, {"CSY", 46}, {"ENA", 47}, {"ENC", 48},
    {"ENZ", 49}, {"ENI", 50}, {"ETI", 51}, {"FAR", 52}, {"FRB", 53}, {"FRL", 54}, {"DEA", 55}, {"DEL", 56},
    {"DEC", 57}, {"ELL", 58}, {"HUN", 59}, {"ISL", 60}, {"BAH", 61}, {"LVI", 62}, {"LTH", 63}, {"MKD", 64},
    {"NON", 65}, {"PLK", 66}, {"PTB", 67}, {"RMS", 68}, {"ROM", 69}, {"ROV", 70}, {"RUS", 71}, {"RUM", 72},
    {"SHC", 73}, {"SKY", 74}, {"SLV", 75}, {"SBN", 76}, {"ESM", 78}, {"THA", 79}, {"TRK", 80}, {"UKR", 81},
    {"URD", 82},
};

// Codes of the product family's components, at component indices 3 to 31.
constexpr std::array<const char*, 29> kComponents = {
    "TEL", "FTP", "CFG", "LPD", "NFS", "MAI", "NEW", "GOP", "WEB", "TAL", "PNG", "FIN", "WHO", "TRC", "RSH",
    "REX", "TFT", "SNM", "NTP", "ARC", "IRC", "KEY", "PRT", "HST", "AXF", "BAR", "DFT", "SNA", "API",
};

// Slots run from 0 to 32, which is why the public functions refuse a component above 32.
constexpr int kSlots = 33;
// The module is loaded once, however often it is asked for; uses counts the successful
// INTLoadLibrary calls still to be matched by INTFreeLibrary. A module can also sit here with uses
// at 0, put there by CORE_SetLanguageSlot.
struct Slot {
    HINSTANCE module = nullptr;
    int uses = 0;
};
std::array<Slot, kSlots> gSlots;
// Recursive because it is held across LoadLibraryA and FreeLibrary, which run the library's entry
// code on the same thread; with a plain mutex, a call from there back into a slot function would
// deadlock.
std::recursive_mutex gSlotsLock;
// The id that -1 stands for in the character set and font functions. INTGetLanguageID does not
// read it but works the id out afresh.
int gCurrentLanguage = 0;

// An unknown code gives 0, which is also the id of ENU, so callers cannot tell the two apart.
int IdOfCode(std::string_view code) {
    for (const LanguageCode& l : kLanguages) {
        if (code == l.code) return l.id;
    }
    return 0;
}

// Only ids 0 to 17 yield a code here, though the table goes further: 19 gives null despite its CHS
// row, and so no file name can be built for it.
const char* CodeOfId(int id) {
    if (id < 0 || id > 17) return nullptr;
    for (const LanguageCode& l : kLanguages) {
        if (l.id == id) return l.code;
    }
    return nullptr;
}

// Index 3 gives TEL and 31 gives API; slots 0, 1, 2 and 32 have no code.
const char* ComponentCode(int index) {
    return index >= 3 && index <= 31 ? kComponents[static_cast<size_t>(index - 3)] : nullptr;
}

// The system's language as a three-letter code. The platform's locale
// settings (TARVIC_SYSTEM_LOCALE, TARVIC_LOCALE) win; otherwise the POSIX
// locale of the user (LC_ALL, LC_MESSAGES, LANG) names it.
std::string SystemLanguageCode() {
    char code[16] = "";
    // A variable that is set but empty counts as not set.
    if ((std::getenv("TARVIC_SYSTEM_LOCALE") && *std::getenv("TARVIC_SYSTEM_LOCALE")) ||
        (std::getenv("TARVIC_LOCALE") && *std::getenv("TARVIC_LOCALE"))) {
        GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, code, sizeof code);
        return code;
    }
    const char* posix = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            posix = value;
            break;
        }
    }
    if (!posix) return "ENU";
    std::string_view head(posix);
    // Cuts off encoding and modifier: "de_AT.UTF-8@euro" leaves "de_AT", and the language part
    // below is then "de".
    head = head.substr(0, head.find_first_of(".@"));
    const std::string_view language = head.substr(0, head.find('_'));
    // Remembers the first entry with the right language while the loop goes on looking for an
    // exact language and country match, which wins wherever it stands in the list.
    const platform::kernel::LocaleData* first = nullptr;
    for (const platform::kernel::LocaleData& l : platform::kernel::Locales()) {
        const std::string full = std::string(l.iso639) + "_" + l.iso3166;
        // The size test is needed because the comparison covers only the length of head: "de"
        // alone would otherwise match "de_DE" as a prefix.
        if (strncasecmp(full.c_str(), head.data(), head.size()) == 0 && full.size() == head.size()) return l.abbrevLang;
        if (!first && language.size() == std::strlen(l.iso639) &&
            strncasecmp(l.iso639, language.data(), language.size()) == 0)
            first = &l;
    }
    return first ? first->abbrevLang : "ENU";
}

// The file name of a component's language library (kind 1), help file (2)
// or base name (3) for a language id; "" when there is none.
std::string FileNameFor(int component, int kind, int languageId) {
    const char* pattern = kind == 1 ? "TV%s%s.DLL" : kind == 2 ? "TV%s%s.HLP" : kind == 3 ? "TV%s%s" : nullptr;
    const char* componentCode = ComponentCode(component);
    const char* languageCode = CodeOfId(languageId);
    if (!pattern || !componentCode || !languageCode) return std::string();
    char name[64];
    std::snprintf(name, sizeof name, pattern, componentCode, languageCode);
    return name;
}

}  // namespace

int CORE_CurrentLanguage() { return gCurrentLanguage; }
void CORE_SetCurrentLanguage(int id) { gCurrentLanguage = id; }

// Leaves uses alone. INTLoadLibrary then hands out this module instead of loading one by name,
// which is the only way a slot without a component code can serve a module.
void CORE_SetLanguageSlot(int slot, HINSTANCE module) {
    std::lock_guard lock(gSlotsLock);
    if (slot >= 0 && slot < kSlots) gSlots[static_cast<size_t>(slot)].module = module;
}

int INTGetLanguageID(void) {
    std::string code = SystemLanguageCode();
    // The table holds upper-case codes only. The cast to unsigned char is needed since toupper is
    // undefined for negative values.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return IdOfCode(code);
}

BOOL TVINTIsLangDBCS(void) {
    switch (INTGetLanguageID()) {
    case 13:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
        return TRUE;
    default:
        return FALSE;
    }
}

int TVINTGetCountryCode(void) {
    DWORD code = static_cast<DWORD>(-1);
    TVREGKEY key = TV_RegOpenKeyEx(TVREG_CURRENT_USER, CORE_String(IDS_CORE_INTERNATIONAL_KEY).c_str());
    // The user's setting is a text value; a number value is taken as it is.
    char text[16] = "";
    // Text that does not begin with a digit, or is empty, falls through to the number read, whose
    // default is -1.
    if (key && TV_RegGetStrValue(key, "iCountry", text, sizeof text, "", 0) && text[0] >= '0' && text[0] <= '9') {
        code = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    } else {
        TV_RegGetIntValue(key, "iCountry", &code, static_cast<DWORD>(-1));
    }
    TV_RegCloseKey(key);
    return static_cast<int>(code);
}

BOOL INTGetFileName(int component, int kind, LPSTR buffer, int size) {
    const std::string name = FileNameFor(component, kind, INTGetLanguageID());
    // The size includes the terminator, so a 12-character name needs a buffer of 13. On failure
    // the buffer is emptied.
    if (!name.empty() && buffer && name.size() < static_cast<size_t>(size)) {
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        return TRUE;
    }
    if (buffer && size > 0) buffer[0] = '\0';
    return FALSE;
}

HINSTANCE INTLoadLibrary(int component) {
    if (component < 0 || component > 32) return nullptr;
    std::lock_guard lock(gSlotsLock);
    Slot& slot = gSlots[static_cast<size_t>(component)];
    HINSTANCE result = slot.module;
    if (!result) {
        char name[20];
        if (!INTGetFileName(component, 1, name, sizeof name)) return nullptr;
        result = LoadLibraryA(name);
        // Handle values up to 31 count as load errors: they are returned to the caller but neither
        // stored nor counted, so the next call tries the load again.
        if (reinterpret_cast<UINT_PTR>(result) > 31) slot.module = result;
    }
    if (reinterpret_cast<UINT_PTR>(result) > 31) ++slot.uses;
    return result;
}

void INTFreeLibrary(int component) {
    if (component < 0 || component > 32) return;
    std::lock_guard lock(gSlotsLock);
    Slot& slot = gSlots[static_cast<size_t>(component)];
    // A module that was only placed in the slot and never asked for through INTLoadLibrary is not
    // freed here.
    if (slot.uses <= 0) return;
    if (--slot.uses == 0) {
        if (slot.module) FreeLibrary(slot.module);
        slot.module = nullptr;
    }
}

// Lends the handle without counting a use, so it stays valid only as long as the slot keeps that
// module.
HINSTANCE INTGetWindowInstance(int slot) {
    if (slot < 0 || slot > 32) return nullptr;
    std::lock_guard lock(gSlotsLock);
    return gSlots[static_cast<size_t>(slot)].module;
}

BOOL INTWinHelp(HWND window, int component, UINT command, ULONG_PTR data) {
    if (component < 0 || component > 32) return FALSE;
    char name[20];
    if (!INTGetFileName(component, 2, name, sizeof name)) return FALSE;
    return WinHelpA(window, name, command, data);
}

BOOL INTSetLanguageID(UINT id, BOOL reload) {
    if (id > 23) return FALSE;
    char text[16];
    std::snprintf(text, sizeof text, "%u", id);
    TVREGKEY key = TV_RegOpenKey(CORE_String(IDS_CORE_SETTINGS_KEY).c_str());
    const BOOL written = TV_RegSetStrValue(key, "Language", text, 0);
    TV_RegCloseKey(key);
    // Without a reload only the stored setting changes; gCurrentLanguage and the loaded libraries
    // stay as they are.
    if (!written || !reload || static_cast<int>(id) == gCurrentLanguage) return written;

    // The libraries in use are reloaded under the new language's names (the
    // system's language would give the old names back).
    std::lock_guard lock(gSlotsLock);
    // All new libraries are loaded before any slot changes, so a failure part way can release them
    // and leave the old set in use. The setting written above stays written.
    std::array<HINSTANCE, kSlots> loaded{};
    for (int i = 2; i <= 31; ++i) {
        const Slot& slot = gSlots[static_cast<size_t>(i)];
        if (!slot.module || slot.uses < 1 || slot.module == CORE_Instance()) continue;
        const std::string name = FileNameFor(i, 1, static_cast<int>(id));
        HINSTANCE module = name.empty() ? nullptr : LoadLibraryA(name.c_str());
        if (reinterpret_cast<UINT_PTR>(module) <= 31) {
            for (HINSTANCE m : loaded) {
                if (m) FreeLibrary(m);
            }
            return FALSE;
        }
        loaded[static_cast<size_t>(i)] = module;
    }
    for (int i = 2; i <= 31; ++i) {
        HINSTANCE module = loaded[static_cast<size_t>(i)];
        if (!module) continue;
        Slot& slot = gSlots[static_cast<size_t>(i)];
        // One FreeLibrary is enough, as the slot loaded its module once whatever its count. Uses
        // is kept, so earlier INTLoadLibrary calls still pair with their INTFreeLibrary calls.
        FreeLibrary(slot.module);
        slot.module = module;
    }
    gCurrentLanguage = static_cast<int>(id);
    return TRUE;
}

// A language id of -1 means the current language; ids without a case of their own give 0.
BYTE TVGetDefaultCharSet(int languageId) {
    switch (languageId == -1 ? CORE_CurrentLanguage() : languageId) {
    case 13:
        return 128;
    case 18:
        return 129;
    case 19:
        return 134;
    case 20:
        return 136;
    default:
        return 0;
    }
}

LPSTR TVGetDefaultFixedFont(int languageId, LPSTR buffer, int) {
    if (!buffer) return buffer;
    // The face names are spelled as bytes so that they do not depend on the encoding of the source
    // file.
    static constexpr char kMincho[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
    static constexpr char kGulim[] = "\xB1\xBC\xB8\xB2\xC3\xBC";
    static constexpr char kMing[] = "\xB2\xD3\xA9\xFA\xC5\xE9";
    // Stays in force for every id without a case below, 19 included, although TVGetDefaultCharSet
    // does treat 19 separately.
    const char* face = "FixedSys";
    switch (languageId == -1 ? CORE_CurrentLanguage() : languageId) {
    case 13:
        face = kMincho;
        break;
    case 18:
        face = kGulim;
        break;
    case 20:
        face = kMing;
        break;
    default:
        break;
    }
    std::strcpy(buffer, face);
    return buffer;
}
