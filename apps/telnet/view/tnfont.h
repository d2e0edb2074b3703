// The one terminal font of the process: the private font files, the default
// font, the text form kept in the settings, the font objects of the chosen
// face and its two companions, the cell size and its fit to a window.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

struct TNFONT {
    LOGFONTA main;
    LOGFONTA special;
    LOGFONTA pc;
    HFONT mainPlain;
    HFONT mainUnderlined;
    HFONT specialPlain;
    HFONT specialUnderlined;
    HFONT pcPlain;
    HFONT pcUnderlined;
    INT cellHeight;
    INT cellWidth;
    INT faceClass;
    INT privateBitmapFonts;
    INT fitToWindow;
};

// The process's one record.
extern TNFONT g_tnFont;

// Face names of the private files and the TrueType companions.
constexpr const char* TNFONT_FACE_ZARN = "Zarn";
constexpr const char* TNFONT_FACE_ZARN_SPECIAL = "ZarnSpecial";
constexpr const char* TNFONT_FACE_ZARN_PC = "ZarnPC";
constexpr const char* TNFONT_FACE_TV_SPECIAL = "Tarvic Special";
constexpr const char* TNFONT_FACE_TV_PC = "Tarvic PC";

int TNFONT_AddPrivateFonts();
int TNFONT_RemovePrivateFonts();
int TNFONT_PrivateTrueTypeLoaded();
void TNFONT_ClearFontHandles(TNFONT* font);
void TNFONT_GetDefaultFont(HINSTANCE instance, LOGFONTA* description);
void TNFONT_ParseFontText(LOGFONTA* description, const char* text);
void TNFONT_FormatFontText(const LOGFONTA* description, char* text);
void TNFONT_MeasureFont(TNFONT* font, HWND window, const LOGFONTA* description);
void TNFONT_SelectTerminalFont(HWND window, TNFONT* font);
void TNFONT_DeleteFonts(TNFONT* font);
void TNFONT_FitFontToWindow(HWND window, int rows, int columns, int width, int height, int one, int force);
void TNFONT_ScaleTrueTypeFont(HWND window, TNFONT* font, int width, int height, int columns, int rows);
void TNFONT_ApplyCellSize(HWND window);
void TNFONT_DoFontDialog(HWND owner);
int TNFONT_HasAnsiCharset(const char* face);
int TNFONT_HasDbcsCharset(const char* face);
int TNFONT_IsTrueTypeFace(const char* face);
int TNFONT_AddFontFile(const char* file);
const char* TNFONT_ScanFaceName(const char* text, char* face);
// The folders the private files are sought in, in order: the program's own
// and the configuration folder. Tests point it elsewhere; null restores it.
void TNFONT_SetFontFolders(const char* const* folders);
