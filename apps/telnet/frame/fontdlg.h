// The cell-size tables of the terminal font dialog and its face test, which
// the font code uses to fit the cell to a window.
#pragma once

#include <platform/types.h>

struct TNFONT;

// Face types: the private bitmap faces, the TrueType companions, an ANSI
// TrueType face and a double-byte one.
constexpr int FONTDLG_FACE_ZARN = 9000;
constexpr int FONTDLG_FACE_ZARN_SPECIAL = 9001;
constexpr int FONTDLG_FACE_ZARN_PC = 9002;
constexpr int FONTDLG_FACE_TRUETYPE_ANSI = 9006;
constexpr int FONTDLG_FACE_TV_SPECIAL = 9007;
constexpr int FONTDLG_FACE_TV_PC = 9008;
constexpr int FONTDLG_FACE_TRUETYPE_DBCS = 9009;

constexpr int FONTDLG_TABLE_PLAIN = 0;
constexpr int FONTDLG_TABLE_GRAPHICS = 1;
constexpr int FONTDLG_TABLE_TEKTRONIX = 2;

struct FONTDLGCELL {
    BYTE width;
    BYTE height;
};
// The 51 cell sizes the dialog lists ("%2dx%2d") and the private bitmap
// files hold, by width then height.
inline constexpr FONTDLGCELL g_fontDlgCells[] = {
    {4, 8},   {4, 11},  {5, 6},   {5, 8},   {5, 10},  {5, 12},  {5, 14},  {6, 7},   {6, 9},   {6, 11},  {6, 13},
    {6, 15},  {6, 16},  {6, 18},  {7, 7},   {7, 9},   {7, 11},  {7, 13},  {7, 14},  {7, 15},  {7, 17},  {7, 18},
    {7, 20},  {7, 24},  {8, 8},   {8, 10},  {8, 11},  {8, 12},  {8, 14},  {8, 16},  {8, 17},  {8, 18},  {8, 20},
    {8, 22},  {9, 12},  {9, 14},  {9, 16},  {9, 18},  {9, 20},  {9, 21},  {9, 24},  {10, 10}, {10, 12}, {10, 14},
    {10, 17}, {10, 20}, {12, 14}, {12, 19}, {12, 24}, {12, 27}, {16, 16},
};
static_assert(sizeof(g_fontDlgCells) / sizeof(g_fontDlgCells[0]) == 51);
inline constexpr FONTDLGCELL g_fontDlgGraphicsCells[] = {{4, 8}, {5, 10}, {7, 14}, {8, 16}, {9, 18}, {10, 20}, {12, 24}};
inline constexpr FONTDLGCELL g_fontDlgTekCells[] = {{5, 8}, {6, 9}, {7, 11}, {8, 12}, {9, 14}, {10, 17}, {12, 19}};

WORD FONTDLG_GetFaceType(HINSTANCE instance, const char* face);
void FONTDLG_FitFontSize(TNFONT* font, int width, int height, int columns, int rows, int unused, int kind);
