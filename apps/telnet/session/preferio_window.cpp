// The window, bar and colour sections of the configuration file.
#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnstrings.h"
#include "tvpref.h"

#include <platform/profile.h>
#include <platform/strings.h>

#include <cctype>
#include <cstring>

namespace {

TNSETTINGS& R() { return PORTING_Record(); }
const char* File() { return R().configFile; }

// One on/off key of the bar section. The kind tells PREFERIO_IsToggleOnText how to read the text,
// and for kind 2 the reader inverts the answer. An entry with written false is read but skipped
// when the bars are saved.
struct BarKey {
    const char* key;
    int kind;
    DWORD bit;
    bool written;
};
constexpr BarKey kBarKeys[] = {
    {"ToolBar", 3, TNOPT_TOOLBAR, true},
    {"SmartButtons", 2, TNOPT_SMARTBUTTONS, true},
    {"StatusBar", 3, TNOPT_STATUSBAR, true},
    {"SplitHist", 2, TNOPT_SPLITHIST, true},
    {"ScriptMenu", 0, TNOPT_SCRIPTMENU, false},
};

// One colour section and the string ids that name its keys. The ids must run without a gap from
// first to last, because id minus first is the entry's index in the colour table.
struct ColorSection {
    const char* section;
    DWORD colourClass;
    UINT first;
    UINT last;
};
constexpr ColorSection kColorSections[] = {
    {"Colors", 0xFFFF87BF, TNSTR_COLOR_FIRST, TNSTR_COLOR_LAST},
    {"Ansi-Colors", EMUMASK_ANSIFAMILY, TNSTR_ANSICOLOR_FIRST, TNSTR_ANSICOLOR_LAST},
    {"VT340-Colors", 0x40, TNSTR_VT340COLOR_FIRST, TNSTR_VT340COLOR_LAST},
};

// How much of an emulation name picks its button pad: a name starting with prefix keeps its first
// cut characters. The cut may be longer than the prefix.
struct PadFamily {
    const char* prefix;
    int cut;
};
constexpr PadFamily kPadFamilies[] = {{"VT", 2}, {"TVI", 3}, {"WYS", 4}, {"ANS", 5}};

// The position of a key here is its index in the six-INT placement record, so reading and writing
// must both use this order.
constexpr const char* kToolBarKeys[] = {"Left", "Top", "Right", "Bottom", "Floating", "DockBottom"};

// If text ends first, its terminating zero differs from the prefix character and the loop stops
// there. The casts keep characters above 127 from reaching tolower as negative values.
bool StartsWithIgnoringCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

// Letters and the digits 0 to 9 make up words; isxdigit is what adds the digits. A comma or other
// punctuation is not a token character.
bool IsTokenChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || std::isxdigit(static_cast<unsigned char>(c)); }

}  // namespace

int PREFERIO_ReadBarSettings(HWND, const char*) {
    platform::kernel::ProfileReadBatch batch;  // the file is checked once, not at each key
    char version[10];
    PREFERIO_GetProfileString(nullptr, "Version", "", version, sizeof version);
    // Unless Version is exactly "BAR", the tool bar is switched on below whatever its key says.
    // The other bars follow their keys in both cases.
    const bool barKeysWritten = std::strcmp(version, "BAR") == 0;
    for (const auto& b : kBarKeys) {
        int on = PREFERIO_IsToggleOnText(b.kind, nullptr, b.key);
        if (b.kind == 2) on = !on;
        if (b.bit == TNOPT_TOOLBAR && !barKeysWritten) on = 1;
        if (on) R().options |= b.bit;
        else R().options &= ~b.bit;
        // Split history is also passed to the host at once, besides being kept as an option bit.
        if (b.bit == TNOPT_SPLITHIST) TN_Host().PSMGR_SetSplitHistory(on);
    }
    for (const auto& c : kColorSections) {
        void* active = nullptr;
        void* defaults = nullptr;
        TN_Host().TNCOLORS_SelectTables(c.colourClass, &active, &defaults);
        PREFERIO_ReadColorSection(active, defaults, c.section, c.first, c.last);
    }
    return 1;
}

void PREFERIO_WriteBarSettings() {
    for (const auto& b : kBarKeys) {
        if (!b.written) continue;
        // Each key is written with 3, whatever kind it is read with.
        TVPREF_WriteToggle(File(), PORTING_GetAppName(), b.key, (R().options & b.bit) != 0, 3);
    }
}

// Takes the next word or single punctuation mark and returns where to go on, or null when nothing
// is left. Null input is accepted and gives an empty word, so calls can be chained without checks.
// The word buffer must hold 80 characters; a longer word is cut to 79 and its rest skipped. "Red,
// Blue" gives "Red", then ",", then "Blue".
const char* PREFERIO_NextToken(const char* text, char* word) {
    word[0] = '\0';
    if (!text) return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return nullptr;
    int n = 0;
    if (IsTokenChar(*text)) {
        while (IsTokenChar(*text) && n < 79) word[n++] = *text++;
        while (IsTokenChar(*text)) ++text;
    } else {
        word[n++] = *text++;
    }
    word[n] = '\0';
    return text;
}

// Each key's name comes from the string table and its value holds a foreground and a background. A
// missing part is passed on as null, and an absent key passes two nulls, so the parser is still
// called for each entry.
int PREFERIO_ReadColorSection(void* active, void* defaults, const char* section, UINT firstId, UINT lastId) {
    for (UINT id = firstId; id <= lastId; ++id) {
        char key[80], value[80];
        PREFERIO_LoadAppString(id, key, sizeof key);
        PREFERIO_GetProfileString(section, key, "", value, sizeof value);
        char foreground[80] = "", background[80] = "";
        if (value[0]) {
            const char* p = PREFERIO_NextToken(value, foreground);
            char word[80];
            p = PREFERIO_NextToken(p, word);
            // The comma is optional: in "Red,Blue" the second token is the comma and the third is
            // the background, while in "Red Blue" the second token already is the background.
            // "Red" alone leaves the background empty.
            if (std::strcmp(word, ",") == 0) PREFERIO_NextToken(p, background);
            else lstrcpynA(background, word, sizeof background);
        }
        TN_Host().TNCOLORS_ParseColorPair(active, defaults, static_cast<int>(id - firstId),
                                          foreground[0] ? foreground : nullptr,
                                          background[0] ? background : nullptr);
    }
    return 1;
}

void PREFERIO_WriteColorSection(void* active, const char* section, UINT firstId, UINT lastId) {
    for (UINT id = firstId; id <= lastId; ++id) {
        char key[80], value[80];
        PREFERIO_LoadAppString(id, key, sizeof key);
        // An entry back at its defaults loses its key, so the file says so too.
        if (TN_Host().TNCOLORS_FormatColorPair(active, static_cast<int>(id - firstId), value)) {
            PREFERIO_WriteProfileString(section, key, value);
        } else {
            PREFERIO_WriteProfileString(section, key, nullptr);
        }
    }
}

// Selects the tables the same way as the reader, so each section is written from the table it was
// read into. The defaults pointer is filled by the same call but not needed here.
void PREFERIO_WriteColorSections() {
    for (const auto& c : kColorSections) {
        void* active = nullptr;
        void* defaults = nullptr;
        TN_Host().TNCOLORS_SelectTables(c.colourClass, &active, &defaults);
        PREFERIO_WriteColorSection(active, c.section, c.first, c.last);
    }
}

void PREFERIO_RestoreWindowRect(HWND window) {
    int width = 0, height = 0;
    TN_Host().GetScreenSize(&width, &height);
    // The file may hold any int: widths and shifts are worked out in 64
    // bits, and what comes out lies on the screen, so it fits an int again.
    long long top = 0, bottom = 0, left = 0, right = 0;
    {
        platform::kernel::ProfileReadBatch batch;  // the four keys of one version of the file
        // A missing key falls back to a window that leaves an eighth of the screen free on each
        // side. On 1920 by 1080 that is left 240, right 1680, top 135 and bottom 945.
        top = PREFERIO_GetProfileInt("Window", "Top", height / 8);
        bottom = PREFERIO_GetProfileInt("Window", "Bottom", height * 7 / 8);
        left = PREFERIO_GetProfileInt("Window", "Left", width / 8);
        right = PREFERIO_GetProfileInt("Window", "Right", width * 7 / 8);
    }
    // A rectangle saved on a larger screen is brought back onto this one.
    if (right - left > width) {
        left = 0;
        right = width;
    }
    if (bottom - top > height) {
        top = 0;
        bottom = height;
    }
    // An empty or inverted rectangle has no usable size, so the default one replaces it.
    if (right <= left || bottom <= top) {
        left = width / 8;
        right = width * 7 / 8;
        top = height / 8;
        bottom = height * 7 / 8;
    }
    // Shifting keeps the size: left -100 and right 700 become 0 and 800. The far edge has to move
    // before left is cleared, since left holds the distance.
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    // The same from the other side: on a width of 1920, left 2000 and right 2800 are 880 too far,
    // giving 1120 and 1920. Left stays at zero or above because the width was limited earlier.
    if (right > width) {
        left -= right - width;
        right = width;
    }
    if (bottom > height) {
        top -= bottom - height;
        bottom = height;
    }
    TN_Host().MoveWindow(window, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                         static_cast<int>(bottom - top));
}

// Without a configuration file the window stays where it is.
void PREFERIO_RestoreWindowState(HWND window) {
    if (File()[0]) PREFERIO_RestoreWindowRect(window);
}

// Saves edges, not sizes, under the keys PREFERIO_RestoreWindowRect reads. Nothing is written
// without a file or when the host cannot give the restored rectangle.
void PREFERIO_SaveWindowRect(HWND window) {
    RECT rect{};
    if (!File()[0] || !TN_Host().GetRestoredWindowRect(window, &rect)) return;
    PREFERIO_WriteProfileInt("Window", "Top", rect.top);
    PREFERIO_WriteProfileInt("Window", "Bottom", rect.bottom);
    PREFERIO_WriteProfileInt("Window", "Left", rect.left);
    PREFERIO_WriteProfileInt("Window", "Right", rect.right);
}

void PREFERIO_SaveFont(const TNLOGFONT* font) {
    char text[80];
    TN_Host().TNFONT_FormatFontText(font, text);
    PREFERIO_WriteProfileString(nullptr, "Font", text);
}

void PREFERIO_SaveWindowState(HWND window) {
    // PREFERIO_SaveFont has no check of its own, so this one covers the font as well.
    if (!File()[0]) return;
    PREFERIO_SaveWindowRect(window);
    if (R().adjustFont) {
        const TNLOGFONT* font = TN_Host().TNFONT_CurrentViewFont();
        // Without a current view font, the font in the settings record is saved instead.
        PREFERIO_SaveFont(font ? font : &R().font);
    }
}

// The record must have room for six INTs. A missing key reads as 0.
void PREFERIO_ReadToolBarPlacement(INT* record) {
    for (int i = 0; i < 6; ++i) record[i] = PREFERIO_GetProfileInt("TOOLBAR", kToolBarKeys[i], 0);
}

void PREFERIO_WriteToolBarPlacement(const INT* record) {
    for (int i = 0; i < 6; ++i) PREFERIO_WriteProfileInt("TOOLBAR", kToolBarKeys[i], record[i]);
}

// The suffix is the leading part of the emulation name that a whole family shares: "VT220" gives
// "VT" and "WYSE60" gives "WYSE". A name of no listed family gives an empty suffix, and one
// shorter than its cut is kept whole.
void PREFERIO_PadSuffix(const char* name, char* suffix, int size) {
    int cut = 0;
    for (const auto& f : kPadFamilies) {
        if (StartsWithIgnoringCase(name, f.prefix)) {
            cut = f.cut;
            break;
        }
    }
    const int length = lstrlenA(name);
    const int keep = length <= cut ? length : cut;
    // The count given to lstrcpynA includes the terminator, hence the added one; a small buffer
    // shortens the suffix further.
    lstrcpynA(suffix, name, keep + 1 < size ? keep + 1 : size);
}

void PREFERIO_RestoreWindowAndPad(HWND window) {
    PREFERIO_RestoreWindowState(window);
    // The map is loaded before its record goes to BPInitTables. That call is made even without a
    // pad, with a null window; only the pad's own configuration is skipped.
    TN_Host().KEYBOARD_LoadMapFile(window);
    TNSESSION* session = TN_GetSession();
    HWND pad = session ? session->buttonPad : nullptr;
    TN_Host().BPInitTables(pad, TN_Host().KEYBOARD_MapRecord());
    if (!pad) return;
    char name[80], suffix[80];
    PREFERIO_GetEmulationName(window, name, sizeof name);
    PREFERIO_PadSuffix(name, suffix, sizeof suffix);
    TN_Host().BPGetConfiguration(pad, File(), suffix, 0, 0);
}

void PREFERIO_SaveButtonPad() {
    TNSESSION* session = TN_GetSession();
    if (!session || !session->buttonPad) return;
    char name[80], suffix[80];
    PREFERIO_GetEmulationName(nullptr, name, sizeof name);
    PREFERIO_PadSuffix(name, suffix, sizeof suffix);
    // The flag after the suffix is 1 here and 0 when restoring. The suffix is built the same way
    // in both, so a pad is looked up under the name it was saved with.
    TN_Host().BPGetConfiguration(session->buttonPad, File(), suffix, 1, PREFERIO_TestOption(TNOPT_BUTTONPAD));
}
