/*
 * Keeps the one map record of KEYBOARD_MapRecord in step with the emulation, the settings, the
 * chosen country and what the host defines. KEYBOARD_LoadMapFile picks kind and file, and the
 * setters and definers then write a group, slot or key into the record and call the KM_ library on
 * it. Because they share that record, whatever one call leaves in its group and slot is there for
 * the next. KEYBOARD_InitNational applies the country and loads the two translation tables once an
 * emulator exists. The mapping window and the country dialog come from a library loaded on demand,
 * whose handle and window are tracked in gState.
 */
#include "keymaps.h"

#include "keyboard.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnsettings.h"

#include "core/charsets.h"
#include "core/displayop.h"
#include "core/emulator.h"
#include "core/emumodes.h"

#include <platform/win32.h>
#include <tvkeycfg.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr UINT kSettingCountryCode = 29;
constexpr UINT kSettingBackspaceMode = 39;
constexpr UINT kSettingKeypadMode = 40;
constexpr UINT kSettingCursorMode = 41;
constexpr UINT kSettingKeyboardType = 60;
constexpr UINT kSettingCountryAlias = 68;
constexpr UINT kSettingCountryAliasStored = 71;

// Bits of PREFERIO_CurrentEmulationMask. The first three choose a map kind; an emulation outside
// kMaskKeyModes gets no backspace, keypad or cursor groups from the settings.
constexpr DWORD kMaskTvi = 0x180;
constexpr DWORD kMaskWyse = 0x600;
constexpr DWORD kMaskVt340 = 0x40;
constexpr DWORD kMaskKeyModes = 0x787F;

constexpr const char* kMappingWindowOpen =
    "The Keyboard Mapping Window is open.\nYou must close it before changing International Settings.";

// lastFile, lastKind and loadedOnce describe the last load made by KEYBOARD_LoadMapFile, so that
// it can skip an identical one. The config block lives here, not on a stack, because KC_Config is
// given its address for a window that outlives the call. hostToWin is the pointer the table loader
// returned and stays null until the first load.
struct KeymapState {
    char lastFile[KM_FILE_SIZE] = "";
    WORD lastKind = KBKIND_VT;
    bool loadedOnce = false;
    bool override = false;
    bool countryPending = true;  // from program start, not per session
    HMODULE keycfg = nullptr;
    HWND configWindow = nullptr;
    KCCONFIG config{};
    const BYTE* hostToWin = nullptr;
    BYTE w2h[256] = {};
    BYTE h2w[256] = {};
};
KeymapState gState;

KMMAP& Map() { return *KEYBOARD_MapRecord(); }

int SettingInt(UINT id) { return static_cast<int>(PORTING_GetInt(id)); }

// The group and slot stay in the record afterwards. KEYBOARD_SetGroupSlot is the variant that puts
// the slot back.
int SetGroup(WORD group, BYTE slot) {
    KMMAP& m = Map();
    m.group = group;
    m.slot = slot;
    return KM_ChangeGroupSlot(&m);
}

bool Connected() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED) != 0; }

template <class Fn>
Fn Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(TN_Host().GetProcAddress(module, name));
}

// Stores a host definition for a terminal key; keys the map does not know
// (KM_NOKEY) are ignored. A mode of -1 leaves the mode byte as it stands.
void Define(int termKey, const char* text, int mode) {
    // The low 16 bits are compared because the record holds the key as a WORD: 0x1FFFD would be
    // stored as 0xFFFD, so it is refused as well.
    if (termKey == KM_NOKEY || (termKey & 0xFFFF) == 0xFFFD || !text) return;
    KMMAP& m = Map();
    m.termKey = static_cast<WORD>(termKey);
    // Longer text is cut at KEYBOARD_DEFINITION_MAX. The terminator goes at index n, so the
    // definition buffer needs one byte more than that limit.
    const size_t n = strnlen(text, KEYBOARD_DEFINITION_MAX);
    std::memcpy(m.definition, text, n);
    m.definition[n] = '\0';
    // For a definition the slot field carries the mode byte. It is zeroed after the call so that
    // the mode is not taken for a slot later.
    if (mode >= 0) m.slot = static_cast<BYTE>(mode);
    KM_DefineTermkey(&m);
    m.slot = 0;
}

// The buffer is cleared first, so a missing setting gives an empty alias. Longer text is cut to
// size - 1 characters.
void ReadCountryAlias(char* alias, size_t size) {
    std::memset(alias, 0, size);
    const char* text = PORTING_SettingText(kSettingCountryAlias);
    if (text) lstrcpynA(alias, text, static_cast<int>(size));
}

}  // namespace

const BYTE* KEYBOARD_GetHostToWinTable() { return gState.hostToWin; }

// Makes the next KEYBOARD_LoadMapFile read the map even if kind and file are unchanged.
void KEYMAPS_ResetLoaded() {
    gState.lastKind = KBKIND_VT;
    gState.lastFile[0] = '\0';
    gState.loadedOnce = false;
}

// Forgets the window handle and config block; it neither destroys the window nor frees the
// library.
void KEYMAPS_ResetConfigWindow() {
    gState.configWindow = nullptr;
    gState.config = {};
}

void KEYMAPS_ApplyCountryAgain() { gState.countryPending = true; }

// While the override is on, KEYBOARD_LoadMapFile leaves the record's file name alone. With present
// set and a null file, the name already in the record becomes the override.
void KEYBOARD_SetMapFileOverride(const char* file, int present) {
    gState.override = present != 0;
    if (present && file) lstrcpynA(Map().mapFile, file, KM_FILE_SIZE);
}

// The tests run in order and the first match wins, so the keyboard type matters only after the
// TVI, Wyse and ANSI tests fail. A mask of 0x40 with keyboard type 1 gives KBKIND_VT340_PC. A
// non-null name must have room for 12 bytes.
WORD KEYBOARD_GetMapKind(HWND window, char* name) {
    if (name) PREFERIO_GetEmulationName(window, name, 12);
    const DWORD mask = PREFERIO_CurrentEmulationMask();
    if (mask & kMaskTvi) return KBKIND_TVI;
    if (mask & kMaskWyse) return KBKIND_WYSE;
    if (mask & EMUMASK_ANSIFAMILY) return KBKIND_ANSI;
    const bool pcKeyboard = SettingInt(kSettingKeyboardType) == 1;
    if (mask & kMaskVt340) return pcKeyboard ? KBKIND_VT340_PC : KBKIND_VT340;
    return pcKeyboard ? KBKIND_VT_PC : KBKIND_VT;
}

// Same order of tests as KEYBOARD_GetMapKind, but without the VT340 and PC distinctions. The
// result is the family argument of the translation tables.
int KEYBOARD_GetKeyboardKind() {
    const DWORD mask = PREFERIO_CurrentEmulationMask();
    if (mask & kMaskTvi) return 203;
    if (mask & kMaskWyse) return 202;
    if (mask & EMUMASK_ANSIFAMILY) return 201;
    return 200;
}

void KEYBOARD_LoadMapFile(HWND window) {
    KMMAP& m = Map();
    char name[80] = "";
    m.keyboardKind = KEYBOARD_GetMapKind(window, nullptr);
    PREFERIO_GetEmulationName(window, name, sizeof name);
    if (!gState.override) {
        char file[KM_FILE_SIZE] = "";
        PREFERIO_GetProfileString(KEYBOARD_SECTION, name, "", file, sizeof file);
        // With no profile entry the emulation name supplies the file: "ABC" gives "ABC.kbd".
        // string::copy writes no terminator, so the zeroed buffer and the byte held back provide
        // it.
        if (!file[0]) (std::string(name) + ".kbd").copy(file, sizeof file - 1);
        lstrcpynA(m.mapFile, file, KM_FILE_SIZE);
    }
    // Reads the map again only when the kind or file differs from the last load.
    if (!gState.loadedOnce || m.keyboardKind != gState.lastKind || std::strcmp(m.mapFile, gState.lastFile) != 0) {
        KM_LoadMap(&m);
        gState.loadedOnce = true;
        gState.lastKind = m.keyboardKind;
        lstrcpynA(gState.lastFile, m.mapFile, KM_FILE_SIZE);
    }
    m.group = 0;
    m.slot = 0;
    // The low bit of GetKeyState is the lock's toggle state. Without a connection both indicators
    // are shown off, whatever the keys say.
    if (Connected()) {
        TVSTATUS_SetCapsLock(GetKeyState(VK_CAPITAL) & 1);
        TVSTATUS_SetNumLock(GetKeyState(VK_NUMLOCK) & 1);
        if (g_pCurrentEmulator) g_pCurrentEmulator->PostDisplayOp(DOP_SOFTKEY_GROUP_RESTORE);
    } else {
        TVSTATUS_SetCapsLock(0);
        TVSTATUS_SetNumLock(0);
    }
}

void KEYBOARD_SaveMapFile(HWND window) {
    char name[80] = "";
    PREFERIO_GetEmulationName(window, name, sizeof name);
    PREFERIO_WriteProfileString(KEYBOARD_SECTION, name, Map().mapFile);
    // Loads unconditionally, past the unchanged-file check in KEYBOARD_LoadMapFile, since the file
    // name may be the same as before.
    KM_LoadMap(&Map());
}

// The settings differ in polarity: backspace 0 selects slot 0, while keypad 0 and cursor 0 both
// select slot 1. The cursor value is inverted here, the keypad value inside its setter.
void KEYBOARD_ApplyKeyModes(HWND) {
    if (!(PREFERIO_CurrentEmulationMask() & kMaskKeyModes)) return;
    KEYBOARD_SetBackspaceGroup(SettingInt(kSettingBackspaceMode));
    KEYBOARD_SetKeypadGroup(SettingInt(kSettingKeypadMode));
    KEYBOARD_SetCursorKeyGroup(SettingInt(kSettingCursorMode) == 0 ? 1 : 0);
}

void KEYBOARD_SetBackspaceGroup(int on) { SetGroup(KMGROUP_BACKSPACE, on ? 1 : 0); }
void KEYBOARD_SetKeypadGroup(int off) { SetGroup(KMGROUP_KEYPAD, off ? 0 : 1); }
void KEYBOARD_SetCursorKeyGroup(int on) { SetGroup(KMGROUP_CURSOR, on ? 1 : 0); }
void KEYBOARD_SetGroup2(int on) { SetGroup(KMGROUP_SOFTKEYS, on ? 1 : 0); }
int KEYBOARD_SetGroup2Ex(int on) { return SetGroup(KMGROUP_SOFTKEYS, on ? 1 : 0); }
void KEYBOARD_SetGroup128(int on) { SetGroup(KMGROUP_128, on ? 1 : 0); }

// Restores the previous slot but leaves the new group in the record.
void KEYBOARD_SetGroupSlot(int slot, int group) {
    KMMAP& m = Map();
    const BYTE before = m.slot;
    m.group = static_cast<WORD>(group);
    m.slot = static_cast<BYTE>(slot);
    KM_ChangeGroupSlot(&m);
    m.slot = before;
}

void KEYBOARD_ReadCountryCode(KMMAP* map) {
    if (map) map->country = static_cast<WORD>(SettingInt(kSettingCountryCode));
}

void KEYBOARD_StoreCountryAlias(KMMAP* map) {
    if (map) PORTING_SetSetting(kSettingCountryAliasStored, map->countryAlias);
}

void KEYBOARD_SetTranslation(int on) { KM_SetTranslation(&Map(), on); }

// Safe to call before an emulator exists: the country then stays pending and the tables are left
// for a later call.
void KEYBOARD_InitNational() {
    KMMAP& m = Map();
    KM_SetTranslation(&m, 1);
    char alias[16];
    ReadCountryAlias(alias, sizeof alias);
    const bool empty = alias[0] == '\0';
    // Without a stored alias the numeric country code supplies one. If that fails too, the alias
    // stays empty for the lookup below.
    if (empty && SettingInt(kSettingCountryCode) != 0) {
        INLCOUNTRY c{};
        if (INL_GetCtyByCtyCode(SettingInt(kSettingCountryCode), &c)) lstrcpynA(alias, c.alias, sizeof alias);
    }
    // The pending flag is cleared only when an emulator is there, so an early call does not use it
    // up. An alias that is not found selects country id 0.
    if (gState.countryPending && g_pCurrentEmulator) {
        gState.countryPending = false;
        INLCOUNTRY c{};
        INL_SetCurCty(&m, INL_GetCtyByAlias(alias, &c) ? c.id : 0);
    }
    if (empty) PORTING_SetSetting(kSettingCountryAlias, m.countryAlias);
    CEmulator* e = g_pCurrentEmulator;
    CCharSets* sets = e ? e->CharSets() : nullptr;
    // The flag belongs to the emulator's character sets and means both tables are loaded. A change
    // of country or national mode reaches the tables only after it has been cleared.
    if (!sets || sets->m_keyboardTablesCurrent) return;
    const int nrc = (e->Modes(0) & MODE_DECNRCM) ? 1 : 0;
    const int family = KEYBOARD_GetKeyboardKind();
    KT_LoadTelnetWinHostTbl(&m, "W2H", gState.w2h, nrc, family);
    gState.hostToWin = KT_LoadTelnetWinHostTbl(&m, "H2W", gState.h2w, nrc, family);
    sets->m_keyboardTablesCurrent = 1;
}

// A library loaded for this call is freed at the end. One that was already loaded is used and left
// in place, and with the mapping window open the dialog is refused.
void KEYBOARD_DoInternational(HWND window) {
    bool loadedHere = false;
    if (!gState.keycfg) {
        gState.keycfg = TN_LoadLibraryById(window, TVLIBID_KEYCFG);
        if (!gState.keycfg) return;
        loadedHere = true;
    } else if (gState.configWindow) {
        TN_Host().MessageBox(window, kMappingWindowOpen, PORTING_GetAppName(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    KMMAP& m = Map();
    if (auto dialog = Bind<PFN_INL_DlgGetCountry>(gState.keycfg, "INL_DlgGetCountry")) {
        char alias[16];
        ReadCountryAlias(alias, sizeof alias);
        // The alias is cut to four characters and lower-cased before the lookup, so "ABCDEF"
        // becomes "abcd". The cast to unsigned char matters because tolower is undefined for
        // negative values other than EOF.
        alias[4] = '\0';
        for (char* p = alias; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        INLCOUNTRY c{};
        // Makes the stored country current before the dialog opens on the same record. An unknown
        // alias leaves the current country as it is.
        if (INL_GetCtyByAlias(alias, &c)) INL_SetCurCty(&m, c.id);
        if (dialog(window, &m, 8, 507)) {
            PORTING_SetSetting(kSettingCountryAliasStored, m.countryAlias);
            KM_LoadMap(&m);
            if (g_pCurrentEmulator && g_pCurrentEmulator->CharSets()) {
                CCharSets* sets = g_pCurrentEmulator->CharSets();
                sets->m_keyboardTablesCurrent = 0;
                sets->Reset();
                // Cleared again after Reset, so that whatever Reset leaves in the flag,
                // KEYBOARD_InitNational loads the tables for the new country.
                sets->m_keyboardTablesCurrent = 0;
            }
            KEYBOARD_InitNational();
        }
    }
    if (loadedHere) {
        TN_Host().FreeLibrary(gState.keycfg);
        gState.keycfg = nullptr;
    }
    // Without the graphics pane the graphics engine is not told the national set.
}

void KEYBOARD_DoKeyboardConfig(HWND window) {
    // The record must hold the current emulation's map before its address goes to the mapping
    // window.
    KEYBOARD_LoadMapFile(window);
    gState.config = {};
    gState.config.mainWindow = window;
    gState.config.map = &Map();
    gState.config.closeCommand = KEYBOARD_MAPWINDOW_CLOSED;
    gState.config.closeCode = KEYBOARD_MAPWINDOW_CLOSED_CODE;
    gState.config.macroValue = 8;
    gState.config.helpId = 122;
    gState.config.reserved = 0;
    gState.config.macroHelpId = 123;
    if (!gState.keycfg) gState.keycfg = TN_LoadLibraryById(window, TVLIBID_KEYCFG);
    if (!gState.keycfg) return;
    if (auto config = Bind<PFN_KC_Config>(gState.keycfg, "KC_Config")) gState.configWindow = config(&gState.config);
}

namespace {
// The mapping window tells of its close from inside its own library, before
// it is destroyed: freeing the library then would pull the code out from
// under that call. It is freed from the message loop instead.
HMODULE gKeycfgToFree = nullptr;

// A window timer repeats until killed, so it is stopped on its first tick.
void CALLBACK FreeClosedKeycfg(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (gKeycfgToFree) TN_Host().FreeLibrary(gKeycfgToFree);
    gKeycfgToFree = nullptr;
}
}  // namespace

// Saves and reloads the map first, then gives up the library, and last sets the key mode groups
// again from the settings on the reloaded map. If the window is already gone the library is freed
// at once; otherwise it is handed to the timer.
void KEYBOARD_OnKeyMapWindowClosed(HWND window) {
    KEYBOARD_SaveMapFile(window);
    const HWND closing = gState.configWindow;
    gState.configWindow = nullptr;
    if (gState.keycfg && !(closing && IsWindow(closing))) {
        TN_Host().FreeLibrary(gState.keycfg);
    } else if (gState.keycfg) {
        // There is room for one waiting library, so one still waiting from an earlier close is
        // freed first.
        if (gKeycfgToFree) TN_Host().FreeLibrary(gKeycfgToFree);
        gKeycfgToFree = gState.keycfg;
        if (!SetTimer(nullptr, 0, 0, FreeClosedKeycfg)) {
            TN_Host().FreeLibrary(gKeycfgToFree);
            gKeycfgToFree = nullptr;
        }
    }
    gState.keycfg = nullptr;
    KEYBOARD_ApplyKeyModes(window);
}

HWND KEYBOARD_ConfigWindow() { return gState.configWindow; }

void KEYBOARD_DefineUdk(int key, const char* text) { Define(KM_DECUDK_Fkey2Termkey(&Map(), key), text, KMDEF_DECUDK); }

void KEYBOARD_DefineFunctionKey(int key, const char* text) {
    Define(KM_Fkey2Termkey(&Map(), key), text, KMDEF_FUNCTION);
}

// With mode -1 the definition goes out under whatever slot the record holds, and Define then sets
// that slot to 0.
void KEYBOARD_DefineFunctionKeyText(int key, const char* text) { Define(KM_Fkey2Termkey(&Map(), key), text, -1); }

// Host codes are turned into function key numbers by a fixed offset: 64 unshifted and 80 shifted
// both give key 1. The first argument is not used.
void KEYBOARD_DefineShiftedFunctionKey(int, int hostCode, const char* text, int shifted) {
    const int key = shifted ? hostCode - 79 : hostCode - 63;
    Define(KM_Fkey2Termkey(&Map(), key), text, KMDEF_FUNCTION);
}

void KEYBOARD_DefineEditKey(int, int editKey, const char* text) {
    Define(KM_Editkey2Termkey(&Map(), editKey), text, KMDEF_FUNCTION);
}

void KEYBOARD_DefineEditKey(int, const char* keyName, const char* text) {
    Define(KM_Name2Termkey(&Map(), keyName), text, KMDEF_FUNCTION);
}

void KEYBOARD_ClearTermKeys() { KM_ClearTermkeysSlots(&Map()); }
