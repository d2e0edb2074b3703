/*
 * Holds the terminal's foreground and background pairs in three tables, for text attributes, for
 * the ANSI emulations and for the VT340, with an active copy and a default copy of each. Drawing
 * code asks for a pair by index, and the configured emulation or the running emulator's colour
 * class picks the table that answers. The VT340 table also carries a 16-colour map, from which the
 * graphics palette is built and later animated. The colour dialog edits copies of the active
 * table, writes them back once something changed, then tells the emulator and redraws. All
 * functions share one set of tables, so a change made through a handed-out pointer shows at the
 * next lookup.
 */
#include "tncolors.h"

#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "splitwnd.h"

#include <platform/user.h>
#include <tvcore32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Colours are COLORREFs, with blue in the high byte and red in the low one: 0x0000FFFF is yellow,
// 0x00FF0000 blue. Entries 0 and 2 name system colours instead, which are looked up when they are
// read.
constexpr TNCOLORPAIR kTextDefaults[TNCOLORS_TEXT_ENTRIES] = {
    {TNCOLOR_WINDOWTEXT, TNCOLOR_WINDOW}, {0x0000FFFF, 0x00000000}, {TNCOLOR_WINDOW, TNCOLOR_WINDOWTEXT},
    {0x00000000, 0x0000FFFF},             {0x00808080, 0x00000000}, {0x00FF0000, 0x00000000},
    {0x00000000, 0x00808080},             {0x00000000, 0x000000FF}, {0x00FFFFFF, 0x00000000},
    {0x0000FFFF, 0x00000000},             {0x00000000, 0x00FFFFFF}, {0x00000000, 0x0000FFFF},
    {0x00800000, 0x00808080},             {0x00FF0000, 0x00000000}, {0x00C0C0C0, 0x00800000},
    {0x00000000, 0x000000FF},
};

constexpr COLORREF kAnsiColours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Entries below 16 hold the same colour in both halves, so either half gives the plain colour.
// Entry 16 is the normal pair and follows the system colours; what lies above it is light grey on
// black.
constexpr TNCOLORPAIR AnsiEntry(int i) {
    return i < 16 ? TNCOLORPAIR{kAnsiColours[i], kAnsiColours[i]}
                  : (i == 16 ? TNCOLORPAIR{TNCOLOR_WINDOWTEXT, TNCOLOR_WINDOW} : TNCOLORPAIR{0xC0C0C0, 0x000000});
}

// The VT340's default colour map.
constexpr COLORREF kVt340Map[16] = {0x000000, 0xCC3333, 0x2121CC, 0x33CC33, 0xCC33CC, 0xCCCC33,
                                    0x33CCCC, 0x878787, 0x424242, 0x995454, 0x424299, 0x549954,
                                    0x995499, 0x999954, 0x549999, 0xCCCCCC};
constexpr TNCOLORPAIR kVt340Attrs[12] = {
    {0x878787, 0}, {0xCCCCCC, 0}, {0, 0x878787}, {0, 0xCCCCCC}, {0x878787, 0},        {0, 0x878787},
    {0, 0x878787}, {0x33CCCC, 0}, {0x878787, 0}, {0, 0x33CCCC}, {0x995454, 0x878787}, {0xC0C0C0, 0x995454},
};

// The active arrays are what lookups read and the dialog writes; the Default arrays are filled
// once and serve as the source for resets and unset values.
struct Tables {
    TNCOLORPAIR text[TNCOLORS_TEXT_ENTRIES];
    TNCOLORPAIR textDefault[TNCOLORS_TEXT_ENTRIES];
    TNCOLORPAIR ansi[TNCOLORS_ANSI_ENTRIES];
    TNCOLORPAIR ansiDefault[TNCOLORS_ANSI_ENTRIES];
    TNCOLORPAIR vt340[TNCOLORS_VT340_ENTRIES];
    TNCOLORPAIR vt340Default[TNCOLORS_VT340_ENTRIES];
    // The defaults must be filled before the active arrays are copied from them. In the VT340
    // table the attribute pairs come first and the 16 map colours start at TNCOLORS_VT340_MAP.
    Tables() {
        std::copy(std::begin(kTextDefaults), std::end(kTextDefaults), textDefault);
        for (int i = 0; i < TNCOLORS_ANSI_ENTRIES; ++i) ansiDefault[i] = AnsiEntry(i);
        for (int i = 0; i < 12; ++i) vt340Default[i] = kVt340Attrs[i];
        for (int i = 0; i < 16; ++i) vt340Default[TNCOLORS_VT340_MAP + i] = {kVt340Map[i], kVt340Map[i]};
        std::copy(std::begin(textDefault), std::end(textDefault), text);
        std::copy(std::begin(ansiDefault), std::end(ansiDefault), ansi);
        std::copy(std::begin(vt340Default), std::end(vt340Default), vt340);
    }
};

Tables& T() {
    // Built at the first call, so the tables are ready even for code that runs during static
    // initialisation.
    static Tables tables;
    return tables;
}

// Turns the two system markers into the present system colour. The tables keep the markers, so a
// changed system colour is picked up at the next lookup.
COLORREF Resolve(COLORREF c) {
    if (c == TNCOLOR_WINDOW) return GetSysColor(COLOR_WINDOW);
    if (c == TNCOLOR_WINDOWTEXT) return GetSysColor(COLOR_WINDOWTEXT);
    return c;
}

int ConfiguredEmulation() { return EMU_GetIntSetting(EMUSET_EMULATION); }
bool IsVt340() { return ConfiguredEmulation() == EMU_VT340; }
bool IsAnsiFamily() { return (PREFERIO_GetEmulationMask(ConfiguredEmulation()) & TNCOLORS_CLASS_ANSI) != 0; }

// A colour of the VT340 map as a palette index: the last equal entry wins.
COLORREF PaletteIndexOf(COLORREF colour, int fallback) {
    // A colour missing from the map yields the fallback. With the default map 0x33CCCC gives index
    // 6, while 0xC0C0C0 is not in it and gives the fallback.
    int found = fallback;
    for (int i = 0; i < 16; ++i)
        if (T().vt340[TNCOLORS_VT340_MAP + i].background == colour) found = i;
    return TNCOLOR_PALETTEINDEX + static_cast<COLORREF>(found);
}

// Hexadecimal digits up to the first other character; false for "unset".
bool ParseHex(const char* text, COLORREF* out) {
    // On false the output is left untouched, and the caller puts the default in.
    if (!text || !*text) return false;
    DWORD v = 0;
    for (const char* p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            break;
        // Only the last eight digits count, as earlier ones are shifted out of the 32 bits.
        v = (v << 4) | static_cast<DWORD>(d);
    }
    if (v == TNCOLOR_UNSET || v == 0xFE000000) return false;
    *out = v;
    return true;
}

}  // namespace

int TNCOLORS_VT340Entry(int index) {
    // The VT340 table has no unlisted entries: each text index maps to the
    // entry of the same name (history half intensity included), the
    // unlisted ones to their nearest listed neighbour.
    static constexpr int kMap[16] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10, 10, 11, 11};
    // Entries 5, 7, 13 and 15 share the slot of the entry before them: 12 and 13 both give 10. The
    // mask keeps an index such as 16 inside the array, as 0.
    return kMap[index & 0xF];
}

// Either output pointer may be null. The index wraps at 16 and does not fall back to a default
// entry.
void TNCOLORS_GetAttrColors(int index, COLORREF* foreground, COLORREF* background) {
    index &= 0xF;
    if (!IsVt340()) {
        const TNCOLORPAIR& p = T().text[index];
        if (foreground) *foreground = Resolve(p.foreground);
        if (background) *background = Resolve(p.background);
        return;
    }
    const TNCOLORPAIR& p = T().vt340[TNCOLORS_VT340Entry(index)];
    COLORREF fg = Resolve(p.foreground), bg = Resolve(p.background);
    // With a palette and an emulator present the result is a palette index, not an RGB value, so
    // that drawing follows the animated palette entries. Such a colour only means something in a
    // device context with that palette selected.
    if (g_pSplitWnd && g_pSplitWnd->m_hPalette && g_pCurrentEmulator) {
        fg = PaletteIndexOf(fg, 7);
        bg = PaletteIndexOf(bg, 0);
    }
    if (foreground) *foreground = fg;
    if (background) *background = bg;
}

void TNCOLORS_GetAltAttrColors(int index, COLORREF* foreground, COLORREF* background) {
    // An index outside the table takes the normal pair, entry 16.
    if (index < 0 || index >= TNCOLORS_ANSI_ENTRIES) index = 16;
    const TNCOLORPAIR& p = T().ansi[index];
    if (foreground) *foreground = Resolve(p.foreground);
    if (background) *background = Resolve(p.background);
}

namespace {
// A running emulator's own colour class decides; the configured emulation is asked only when there
// is none. For a class other than 1 or 2 the outputs keep what the caller put in them.
void ClassColors(int ansiEntry, int attrIndex, COLORREF* fg, COLORREF* bg) {
    if (g_pCurrentEmulator) {
        const int cls = g_pCurrentEmulator->GetColorClass();
        if (cls == 1) TNCOLORS_GetAttrColors(attrIndex, fg, bg);
        if (cls == 2) TNCOLORS_GetAltAttrColors(ansiEntry, fg, bg);
        return;
    }
    if (IsAnsiFamily())
        TNCOLORS_GetAltAttrColors(ansiEntry, fg, bg);
    else
        TNCOLORS_GetAttrColors(attrIndex, fg, bg);
}
}  // namespace

void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background) {
    ClassColors(16, 0, foreground, background);
}

void TNCOLORS_GetHistoryColors(COLORREF* foreground, COLORREF* background) {
    // History text has pairs of its own: ANSI entry 17 or text entry 8, against 16 and 0 for
    // normal text.
    ClassColors(17, 8, foreground, background);
}

// Reads the active tables and returns the stored values, system markers included. The background
// is in the upper 32 bits: text entry 3, black on yellow, gives 0x0000FFFF00000000 by default. An
// index out of range gives 0.
unsigned long long TNCOLORS_GetDefaultColorPair(int index, int kind) {
    TNCOLORPAIR p{};
    if (kind == 2) {
        if (index >= 0 && index < TNCOLORS_ANSI_ENTRIES) p = T().ansi[index];
    } else if (index >= 0 && index < TNCOLORS_TEXT_ENTRIES) {
        p = T().text[index];
    }
    return (static_cast<unsigned long long>(p.background) << 32) | p.foreground;
}

// The halves are parsed separately, so one may come from the text and the other from the defaults.
// There is no upper limit on the index: the caller must keep it inside both tables.
void TNCOLORS_ParseColorPair(TNCOLORPAIR* table, const TNCOLORPAIR* defaults, int index, const char* foreground,
                             const char* background) {
    if (!table || !defaults || index < 0) return;
    if (!ParseHex(foreground, &table[index].foreground)) table[index].foreground = defaults[index].foreground;
    if (!ParseHex(background, &table[index].background)) table[index].background = defaults[index].background;
}

// The buffer needs 19 bytes: twice eight digits, the comma and blank, and the terminator. When
// both halves are unset it returns 0 and leaves the buffer alone. A single unset half is written
// out, and ParseHex turns it back into the default when it is read.
int TNCOLORS_FormatColorPair(const TNCOLORPAIR* table, int index, char* text) {
    const TNCOLORPAIR& p = table[index];
    if (p.foreground == TNCOLOR_UNSET && p.background == TNCOLOR_UNSET) return 0;
    std::sprintf(text, "%08X, %08X", static_cast<unsigned>(p.foreground), static_cast<unsigned>(p.background));
    return 1;
}

// Only the text and ANSI tables go back to their defaults; the VT340 table keeps its colours.
void TNCOLORS_ResetTables() {
    std::copy(std::begin(T().textDefault), std::end(T().textDefault), T().text);
    std::copy(std::begin(T().ansiDefault), std::end(T().ansiDefault), T().ansi);
}

// A tag that is neither ANSI nor VT340 selects the text tables. The pointers lead into the shared
// tables themselves, so writing through the active one changes the colours in use.
void TNCOLORS_SelectTables(DWORD classTag, TNCOLORPAIR** active, const TNCOLORPAIR** defaults) {
    TNCOLORPAIR* a = T().text;
    const TNCOLORPAIR* d = T().textDefault;
    if (classTag == TNCOLORS_CLASS_ANSI) {
        a = T().ansi;
        d = T().ansiDefault;
    } else if (classTag == TNCOLORS_CLASS_VT340) {
        a = T().vt340;
        d = T().vt340Default;
    }
    if (active) *active = a;
    if (defaults) *defaults = d;
}

int TNCOLORS_FindStandardColor(COLORREF color) {
    // A value above 0xFFFFFF is a system colour marker whose high byte is the GetSysColor index.
    // The search then runs over the default ANSI colours, so edited ones do not affect the answer.
    if (color > 0xFFFFFF) color = GetSysColor(static_cast<int>(color >> 24));
    for (int i = 0; i < 16; ++i)
        if (T().ansiDefault[i].foreground == color) return i;
    return -1;
}

// Makes the normal ANSI pair's background black, but only while it is still the system window
// colour; a chosen background stays. A black foreground has to change with it, or the text would
// vanish. Null means the active ANSI table; a table passed in must reach entry 16.
void TNCOLORS_ResolveDefaultEntry(TNCOLORPAIR* table) {
    if (!table) table = T().ansi;
    TNCOLORPAIR& e = table[16];
    if (e.background != TNCOLOR_WINDOW) return;
    e.background = 0;
    if (e.foreground == 0 || (e.foreground == TNCOLOR_WINDOWTEXT && GetSysColor(COLOR_WINDOWTEXT) == 0))
        e.foreground = 7;  // matches no entry: the emulator falls back to white text
}

TNCOLORPAIR* TNCOLORS_GetVT340Table() { return T().vt340; }

namespace {
HPALETTE MakeMapPalette(int entries) {
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(entries));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries);
    for (int i = 0; i < entries; ++i) {
        // The large palette repeats the map through entry 219 and then holds it once more in
        // order: entry 219 is map colour 11, entry 220 colour 0 and entry 235 colour 15.
        const int m = entries == 16 ? i : (i < 220 ? i % 16 : i - 220);
        const COLORREF c = T().vt340[TNCOLORS_VT340_MAP + m].background;
        // AnimatePalette changes only entries marked PC_RESERVED, so without the flag later colour
        // changes would not reach the palette.
        lp->palPalEntry[i] = {GetRValue(c), GetGValue(c), GetBValue(c), PC_RESERVED};
    }
    return CreatePalette(lp);
}

void RealizeIn(HPALETTE palette) {
    // Without a split window the handle is null and GetDC gives the whole screen's context.
    HWND main = g_pSplitWnd ? ::GetParent(g_pSplitWnd->m_hWnd) : nullptr;
    HDC dc = GetDC(main);
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    // The old palette goes back in before the context is released, so the new one is not left
    // selected and can be deleted.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(main, dc);
}
}  // namespace

// The caller owns the returned palette; the claiming one is deleted here.
HPALETTE TNCOLORS_CreateGraphicsPalette() {
    // The large palette claims the system slots for the map colours first.
    HPALETTE claim = MakeMapPalette(236);
    RealizeIn(claim);
    DeleteObject(claim);
    HPALETTE palette = MakeMapPalette(16);
    RealizeIn(palette);
    return palette;
}

// Brings an existing palette in line with the VT340 map, touching only entries whose RGB differs.
// Returns false for a null palette, for one whose entries can't be read, or when nothing differed.
bool TNCOLORS_AnimateGraphicsPalette(HPALETTE palette) {
    PALETTEENTRY entries[16] = {};
    if (!palette || GetPaletteEntries(palette, 0, 16, entries) == 0) return false;
    bool changed = false;
    for (UINT i = 0; i < 16; ++i) {
        const COLORREF c = T().vt340[TNCOLORS_VT340_MAP + i].background;
        if (entries[i].peRed == GetRValue(c) && entries[i].peGreen == GetGValue(c) && entries[i].peBlue == GetBValue(c))
            continue;
        PALETTEENTRY e{GetRValue(c), GetGValue(c), GetBValue(c), PC_RESERVED};
        AnimatePalette(palette, i, 1, &e);
        changed = true;
    }
    if (changed) {
        RealizeIn(palette);
        // Animation changes the entries only: what shows them must be drawn again.
        if (g_pSplitWnd) g_pSplitWnd->InvalidateAll(false);
    }
    return changed;
}

// ---- The colour command ----------------------------------------------------------------

namespace {
// The text table's dialog list leaves out 5, 7, 13 and 15.
constexpr int kListed[12] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12, 14};
constexpr int kCustomColours = 20;  // the configuration's 64-byte custom-colour block
}  // namespace

// Returns 1 after a change was taken over, 0 when the dialog was cancelled or left everything as
// it was. The dialog works on copies, so cancelling needs no undo.
int TNCOLORS_DoColorDialog(HWND window) {
    const int emulation = ConfiguredEmulation();
    const bool vt340 = emulation == EMU_VT340, ansi = !vt340 && IsAnsiFamily();
    TNCOLORPAIR* active = vt340 ? T().vt340 : ansi ? T().ansi : T().text;
    const TNCOLORPAIR* defaults = vt340 ? T().vt340Default : ansi ? T().ansiDefault : T().textDefault;
    const int count = vt340 ? TNCOLORS_VT340_ENTRIES : ansi ? TNCOLORS_ANSI_ENTRIES : 12;
    const UINT first = vt340 ? 3530 : ansi ? 3330 : 3430;
    std::vector<TVCOLORPAIR> entries(static_cast<size_t>(count)), defaultEntries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // For the text table, rows and table indexes differ: row 5 is entry 6 and row 11 is entry
        // 14. The same mapping must be used when comparing and writing back.
        const int k = (vt340 || ansi) ? i : kListed[i];
        entries[static_cast<size_t>(i)] = {active[k].foreground, active[k].background};
        defaultEntries[static_cast<size_t>(i)] = {defaults[k].foreground, defaults[k].background};
    }
    // With the black background setting on, the default offered for entry 16 is the resolved one.
    // The work is done on a copy, so the default table keeps its system markers.
    if (ansi && EMU_GetIntSetting(EMUSET_ANSI_BLACK_BG)) {
        std::vector<TNCOLORPAIR> resolved(defaults, defaults + TNCOLORS_ANSI_ENTRIES);
        TNCOLORS_ResolveDefaultEntry(resolved.data());
        defaultEntries[16] = {resolved[16].foreground, resolved[16].background};
    }
    TVCOLORDLGDATA data{};
    data.count = count;
    data.pairs = entries.data();
    data.defaults = defaultEntries.data();
    data.firstNameId = first;
    // The last id is inclusive: the 12 text rows use 3430 to 3441.
    data.lastNameId = first + static_cast<UINT>(count) - 1;
    data.stringInstance = GetModuleHandleA(nullptr);
    COLORREF custom[16] = {};
    // The VT340 offers its own map as the custom colours and never stores them; the other
    // emulations load and save the configured block.
    if (vt340) {
        for (int i = 0; i < 16; ++i) custom[i] = T().vt340[TNCOLORS_VT340_MAP + i].background;
    } else {
        PORTING_GetSetting(kCustomColours, custom);
    }
    std::copy(std::begin(custom), std::end(custom), data.custom);
    int ok = 0;
    if (vt340) {
        std::vector<DWORD> single(static_cast<size_t>(count), 0);
        // Marks the map rows, whose two halves are one colour, as against the attribute rows with
        // a separate foreground and background.
        for (int i = TNCOLORS_VT340_MAP; i < count; ++i) single[static_cast<size_t>(i)] = 1;
        ok = TVColorDlgSingleColor(window, &data, single.data());
    } else {
        ok = TVColorDlg(window, &data);
    }
    if (!ok) return 0;
    // Compared before system markers are resolved, so an untouched marker does not count as a
    // change.
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const int k = (vt340 || ansi) ? i : kListed[i];
        const TVCOLORPAIR& e = entries[static_cast<size_t>(i)];
        if (e.foreground != active[k].foreground || e.background != active[k].background) changed = true;
    }
    const bool customChanged = !vt340 && !std::equal(std::begin(custom), std::end(custom), data.custom);
    if (!vt340) PORTING_SetSetting(kCustomColours, data.custom);
    if (vt340 && changed) {
        // Attribute entries keep to the colour map: a foreground outside it
        // takes colour 7's, a background colour 0's.
        for (int i = 0; i < TNCOLORS_VT340_MAP; ++i) {
            // If map colour 6 is changed from 0x33CCCC, a foreground still holding the old value
            // is no longer in the map and takes colour 7's. This keeps attribute colours findable
            // when they are turned into palette indexes.
            TVCOLORPAIR& e = entries[static_cast<size_t>(i)];
            bool fgIn = false, bgIn = false;
            for (int m = 0; m < 16; ++m) {
                fgIn = fgIn || entries[static_cast<size_t>(TNCOLORS_VT340_MAP + m)].foreground == e.foreground;
                bgIn = bgIn || entries[static_cast<size_t>(TNCOLORS_VT340_MAP + m)].background == e.background;
            }
            if (!fgIn) e.foreground = entries[TNCOLORS_VT340_MAP + 7].foreground;
            if (!bgIn) e.background = entries[TNCOLORS_VT340_MAP].background;
        }
    }
    // New custom colours alone are enough to go on, write the entries and return 1.
    if (!changed && !customChanged) return 0;
    for (int i = 0; i < count; ++i) {
        TVCOLORPAIR e = entries[static_cast<size_t>(i)];
        // Markers become fixed RGB values here, for untouched rows too, so after an accepted
        // change the listed entries stop following the system colours.
        if (e.foreground > 0xFFFFFF) e.foreground = GetSysColor(static_cast<int>(e.foreground >> 24));
        if (e.background > 0xFFFFFF) e.background = GetSysColor(static_cast<int>(e.background >> 24));
        const int k = (vt340 || ansi) ? i : kListed[i];
        active[k] = {e.foreground, e.background};
    }
    if (CEmulator* e = g_pCurrentEmulator) {
        // A connected ANSI session gets its default colours set before the emulator is told of the
        // change.
        if (ansi && TN_SessionFlags(nullptr, 2, TNSTATE_CONNECTED)) e->SetDefaultColors(true, true);
        e->OnColorsChanged();
    }
    if (window) {
        ::InvalidateRect(window, nullptr, TRUE);
        ::UpdateWindow(window);
    }
    if (g_pSplitWnd) g_pSplitWnd->InvalidateAll(true);
    return 1;
}
