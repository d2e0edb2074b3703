// The colour tables of the terminal: text attributes, ANSI colours and the
// VT340's attribute pairs and colour map, their text form in the
// configuration, and the VT340's logical palette.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

struct TNCOLORPAIR {
    COLORREF foreground;
    COLORREF background;
};
static_assert(sizeof(TNCOLORPAIR) == 8);

// A colour above 0xFFFFFF is a system colour whose index is the top byte.
constexpr COLORREF TNCOLOR_WINDOW = 0x05000000;
constexpr COLORREF TNCOLOR_WINDOWTEXT = 0x08000000;
// "Unset" in the text form only; never stored.
constexpr COLORREF TNCOLOR_UNSET = 0xFF000000;
constexpr COLORREF TNCOLOR_PALETTEINDEX = 0x01000000;

constexpr int TNCOLORS_TEXT_ENTRIES = 16;
constexpr int TNCOLORS_ANSI_ENTRIES = 18;
constexpr int TNCOLORS_VT340_ENTRIES = 28;
constexpr int TNCOLORS_VT340_MAP = 12;  // "VT340 Color 0"
// Class tags: the emulation-mask bit groups of the ANSI family and the VT340.
constexpr DWORD TNCOLORS_CLASS_ANSI = 0x7800;
constexpr DWORD TNCOLORS_CLASS_VT340 = 0x40;

void TNCOLORS_GetAttrColors(int index, COLORREF* foreground, COLORREF* background);
void TNCOLORS_GetAltAttrColors(int index, COLORREF* foreground, COLORREF* background);
void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background);
void TNCOLORS_GetHistoryColors(COLORREF* foreground, COLORREF* background);
// Foreground in the low half.
unsigned long long TNCOLORS_GetDefaultColorPair(int index, int kind);
void TNCOLORS_ParseColorPair(TNCOLORPAIR* table, const TNCOLORPAIR* defaults, int index, const char* foreground,
                             const char* background);
int TNCOLORS_FormatColorPair(const TNCOLORPAIR* table, int index, char* text);
void TNCOLORS_ResetTables();
void TNCOLORS_SelectTables(DWORD classTag, TNCOLORPAIR** active, const TNCOLORPAIR** defaults);
int TNCOLORS_FindStandardColor(COLORREF color);
void TNCOLORS_ResolveDefaultEntry(TNCOLORPAIR* table);
TNCOLORPAIR* TNCOLORS_GetVT340Table();
HPALETTE TNCOLORS_CreateGraphicsPalette();
// Returns true when an entry changed; the caller repaints (AnimatePalette
// alone repaints nothing).
bool TNCOLORS_AnimateGraphicsPalette(HPALETTE palette);
// The colour command: edits the configured emulation's table in the common
// library's colour-scheme dialog; 1 when anything changed.
int TNCOLORS_DoColorDialog(HWND window);
// The VT340 attribute entry that a text-table index stands for.
int TNCOLORS_VT340Entry(int index);
