// The keyboard-map library as its callers use it: key maps per keyboard
// kind with key groups, macro expansion, host-defined keys, the program's
// command table, national countries and their character tables.
#pragma once

#include <platform/types.h>

#define TVKEYMAPAPI TV_EXTERN_C TVAPI_EXPORT

// Answer kinds of KM_QryMapTermKey and KM_ParseMacro (KMMAP::kind).
constexpr DWORD KMKIND_TEXT = 0;
constexpr DWORD KMKIND_SCRIPT = 1;
constexpr DWORD KMKIND_COMMAND = 3;

// Table kinds of the 3270 printer (KMMAP::kind before KT_CreateWinHostTbl):
// EBCDIC tables for its page kinds (108) and for Dot Matrix (109).
constexpr DWORD KMKIND_PRINTER_PAGE = 108;
constexpr DWORD KMKIND_PRINTER_RAW = 109;

// Bits of a key code (KMMAP::keyCode). The low 16 bits hold the scan code
// (plus KMKEY_EXTENDED) or, with KMKEY_CHAR, the character code.
constexpr DWORD KMKEY_EXTENDED = 0x80;
constexpr DWORD KMKEY_LSHIFT = 0x10000;
constexpr DWORD KMKEY_RSHIFT = 0x20000;
constexpr DWORD KMKEY_LCTRL = 0x40000;
constexpr DWORD KMKEY_RCTRL = 0x80000;
constexpr DWORD KMKEY_LALT = 0x100000;
constexpr DWORD KMKEY_NUMLOCK = 0x400000;
constexpr DWORD KMKEY_CAPSLOCK = 0x800000;
constexpr DWORD KMKEY_RALT = 0x4000000;
constexpr DWORD KMKEY_CHAR = 0x8000000;

// Key groups whose slot the program switches (KM_ChangeGroupSlot).
constexpr WORD KMGROUP_SOFTKEYS = 2;
constexpr WORD KMGROUP_BACKSPACE = 8;
constexpr WORD KMGROUP_KEYPAD = 16;
constexpr WORD KMGROUP_CURSOR = 32;
constexpr WORD KMGROUP_128 = 128;

// Definition modes of KM_DefineTermkey (KMMAP::slot).
constexpr BYTE KMDEF_DEFAULT = 0;
constexpr BYTE KMDEF_DECUDK = 1;
constexpr BYTE KMDEF_FUNCTION = 2;

// The answer of the key-number lookups for a key the map does not know.
constexpr int KM_NOKEY = -3;

// Request code of the alias list and of the macro builder.
constexpr WORD KMREQ_MACRO = 98;

constexpr int KM_FILE_SIZE = 260;
constexpr int KM_DEFINITION_SIZE = 260;

// The map record: owned by the program, one per program, zero-filled before
// KM_Init; handed to every call. The library keeps its own state behind
// `library`.
struct KMMAP {
    BYTE tag;                 // 0x70 once the program set it up
    DWORD kind;               // KMKIND_* of the last answer
    WORD keyboardKind;        // kind letter of the map ('h', 'i', 'j', ...)
    CHAR mapFile[KM_FILE_SIZE];
    DWORD keyCode;            // key code to look up
    WORD termKey;             // terminal key of the answer, or to define
    CHAR* definition;         // answers and definitions, definitionSize bytes
    BYTE marker;              // 0xFF
    WORD definitionLength;    // length of the text in `definition` (it may hold zeros)
    WORD definitionSize;      // size of `definition`; 0 means KM_DEFINITION_SIZE
    WORD request;             // request code of the alias list and macro builder
    CHAR* nameBuffer;         // first buffer: a key name, a macro's name
    WORD nameSize;
    CHAR* macro;              // macro text for KM_ParseMacro; the builder's text
    WORD macroSize;           // 0 means up to the terminating zero
    WORD group;               // group for KM_ChangeGroupSlot
    BYTE slot;                // slot for KM_ChangeGroupSlot, mode for KM_DefineTermkey
    WORD country;             // numeric country code
    CHAR countryAlias[16];    // alias of the current country
    BYTE* w2h;                // Windows-to-host table of the last KT_ load
    BYTE* h2w;                // host-to-Windows table of the last KT_ load
    void* library;            // the library's own state
};

// The program's commands that a map may name: count and entries.
struct KMCMDENTRY {
    DWORD command;
    DWORD nameId;   // string id of the name in the program's string table
    DWORD flags;    // bit 0: enabled
};
struct KMCMDTABLE {
    DWORD count;
    KMCMDENTRY* entries;
};

// A country of the national keyboards.
struct INLCOUNTRY {
    WORD code;       // numeric country code (telephone code)
    WORD id;         // the library's country id, 0 for none
    CHAR alias[8];   // lower-case alias, e.g. "deu"
    CHAR name[32];
    BYTE nationalSet;  // national replacement set of the emulations, 0 none
};

// The block the keyboard-mapping window of tvkeycfg (KC_Config) is opened
// with. When the window closes it sends WM_COMMAND (closeCommand,
// closeCode) to the main window.
struct KCCONFIG {
    HWND mainWindow;
    KMMAP* map;
    WORD closeCommand;   // 2601
    WORD closeCode;      // 101
    WORD macroValue;     // 8, as the macro builders get it
    DWORD helpId;        // 122
    DWORD reserved;      // 0
    DWORD macroHelpId;   // 123
};

// Start and end. KM_Init keeps the record's kind and file.
TVKEYMAPAPI int KM_Init(KMMAP* map);
TVKEYMAPAPI void KM_Release(KMMAP* map);
// Loads the map of the record's kind letter, with the rows of its map file
// over the built-in ones when the file exists; the groups keep their slots.
// 1 when a file was read, 0 when only the built-in map is in force.
TVKEYMAPAPI int KM_LoadMap(KMMAP* map);
// Writes the record's map (file rows, then host definitions) to its file.
TVKEYMAPAPI int KM_SaveMap(KMMAP* map);
// Looks the key code up: 1 with kind, definition, its length and terminal
// key filled in; 0 when the map does not know the key.
TVKEYMAPAPI int KM_QryMapTermKey(KMMAP* map);
// Switches the record's group to the record's slot.
TVKEYMAPAPI int KM_ChangeGroupSlot(KMMAP* map);
// The current slot of a group.
TVKEYMAPAPI int KM_GetGroupSlot(KMMAP* map, int group);
// Expands the macro text: key names in angle brackets ("<CR>", "<ESC>",
// "<F5>"), "\\" escapes; "script:" and "command:" texts name a script or a
// command. 1 with kind and definition filled in, 0 for an empty or broken
// macro.
TVKEYMAPAPI int KM_ParseMacro(KMMAP* map);
// Host definitions: the terminal key of a DEC user-defined key number
// (17-34), of a function key (1-20) or of an editing key (1-6); KM_NOKEY
// when there is none.
TVKEYMAPAPI int KM_DECUDK_Fkey2Termkey(KMMAP* map, int key);
TVKEYMAPAPI int KM_Fkey2Termkey(KMMAP* map, int key);
TVKEYMAPAPI int KM_Editkey2Termkey(KMMAP* map, int key);
// The terminal key of a name ("F1", "Up", "ShBackSpace" ...; case does not
// matter), KM_NOKEY when the map knows none.
TVKEYMAPAPI int KM_Name2Termkey(KMMAP* map, const char* name);
// Gives the terminal key `termKey` the definition text (its length is the
// text's own, at most the definition size less one).
TVKEYMAPAPI int KM_DefineTermkey(KMMAP* map);
// Forgets every host definition.
TVKEYMAPAPI int KM_ClearTermkeysSlots(KMMAP* map);
// Looks up the map's text of a function key (1-20) into the definition.
TVKEYMAPAPI int KM_GetFKeyMap(KMMAP* map, int key);
TVKEYMAPAPI int KM_SetTranslation(KMMAP* map, int on);
// Key names for macros, one a call into the name buffer (request code 98).
TVKEYMAPAPI int KM_InitAlias(KMMAP* map);
TVKEYMAPAPI int KM_NextAlias(KMMAP* map);
TVKEYMAPAPI int KM_EndAlias(KMMAP* map);
// Text of a row of the current map for listings: 1 while `index` names one.
TVKEYMAPAPI int KM_GetMapRow(KMMAP* map, int index, char* keyName, int keySize, char* text, int textSize);

// The program's command table: names are loaded from the string table of
// the window's module (the program when there is no window).
TVKEYMAPAPI int KMCMD_DefineCmdTable(HWND window, KMMAP* map, KMCMDTABLE* table, int offset);
// The command number plus the offset of a command name, 0 when unknown.
TVKEYMAPAPI int KMCMD_GetCmdFromID(KMMAP* map, const char* name);
TVKEYMAPAPI int KCMD_Release(HWND window, KMMAP* map);

// Countries.
TVKEYMAPAPI int INL_Init(KMMAP* map);
TVKEYMAPAPI int INL_Release(KMMAP* map);
TVKEYMAPAPI int INL_GetCtyByAlias(const char* alias, INLCOUNTRY* result);
TVKEYMAPAPI int INL_GetCtyByCtyCode(int code, INLCOUNTRY* result);
TVKEYMAPAPI int INL_GetCtyById(int id, INLCOUNTRY* result);
// The country table, for lists: 1 while `index` names one.
TVKEYMAPAPI int INL_GetCtyByIndex(int index, INLCOUNTRY* result);
// Makes a country current: its code and alias go into the record; 0 makes
// no country current.
TVKEYMAPAPI int INL_SetCurCty(KMMAP* map, int id);

// National tables of 256 entries (0 = no replacement). `name` is "W2H"
// (Windows to host) or "H2W"; `table` receives 256 bytes; the result is
// the table (also kept in the record's w2h or h2w).
TVKEYMAPAPI BYTE* KT_LoadTelnetWinHostTbl(KMMAP* map, const char* name, BYTE* table, int nrcMode, int family);
// Clipboard tables "C2T" and "T2C" for a terminal family.
TVKEYMAPAPI BYTE* KT_LoadClip2TermTbl(KMMAP* map, const char* name, BYTE* table, int family);
// Both tables of the current country into library-owned buffers, pointed
// at by the record's w2h and h2w.
TVKEYMAPAPI int KT_CreateWinHostTbl(KMMAP* map);
