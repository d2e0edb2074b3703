// The terminal window, its colours and fonts, as the view offers them.
#pragma once

#include <platform/types.h>

struct DISPLAYOP;
struct TVREGCONTEXT;
class CEmulator;
class CHistoryBuffer;

// The receiver of every display operation: the terminal window (CSplitWnd)
// implements it.
class CDisplayWindow {
public:
    virtual ~CDisplayWindow() = default;
    // Carries the operation out at once; the record is not kept.
    virtual void DoDisplayOp(DISPLAYOP* op) = 0;
    // Binds every view to the current emulator, or to none.
    virtual void AttachEmulator() = 0;
    virtual void SetCharSize(int width, int height) = 0;
    virtual void ResetScrollPositions() = 0;
    // The window's scroll-back history, none when it has none.
    virtual CHistoryBuffer* History() { return nullptr; }
    // The active view's caret-blink flag.
    virtual void SetCaretBlink(int) {}
    // The shared graphics pane's context, none while the window has no
    // graphics pane.
    virtual TVREGCONTEXT* GetGraphicsContext() { return nullptr; }
};

// Face kinds of the terminal font: what the character-set mappers draw with.
constexpr int FACEKIND_ANSI = 0;
constexpr int FACEKIND_PRIVATE = 1;
constexpr int FACEKIND_OTHER = 2;

// The program's one terminal window (CSplitWnd), none before it is made.
CDisplayWindow* TN_GetTerminalWindow();

// The terminal font record: the font text of setting 13 in, the cell size out.
struct TNFONTRECORD {
    char text[128];
    int cellWidth;
    int cellHeight;
};
// Creates the terminal fonts of the record for the main window.
void TNFONT_SelectTerminalFont(HWND mainWindow, TNFONTRECORD* font);

// The face kind recorded by the last TNFONT_SelectTerminalFont.
int TNFONT_GetFaceKind();

void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background);
void TNCOLORS_GetAttrColors(int index, COLORREF* foreground, COLORREF* background);
int TNCOLORS_FindStandardColor(COLORREF color);
// The two colours of an entry of the ANSI colour table; entry 16 holds its
// normal-text colours.
void TNCOLORS_GetAltAttrColors(int index, COLORREF* foreground, COLORREF* background);
// Gives entry 16 of the table (none: the ANSI table) a black background
// while it still holds the system default.
struct TNCOLORPAIR;
void TNCOLORS_ResolveDefaultEntry(TNCOLORPAIR* table);

class CSoftFontParser;
class CTermParser;

// Soft-font parser variants: how the terminal reads a DECDLD string.
constexpr int SOFTFONT_VT220 = 220;
constexpr int SOFTFONT_VT320 = 320;
constexpr int SOFTFONT_VT340 = 340;
constexpr int SOFTFONT_VT420 = 420;

// An emulator's downline-loaded character set; made empty with its owner.
class CSoftFont {
public:
    virtual ~CSoftFont() = default;
    // 1 no match, 2 whole name matched, 3 matched so far.
    virtual int MatchDesignation(BYTE b) = 0;
    // A new parser of the variant for DECDLD strings into this font; none
    // where the view cannot load glyphs (the string then loads nothing).
    virtual CSoftFontParser* CreateParser(int /*variant*/) { return nullptr; }
};

// Reads a collected DECDLD string (the VT parser's buffer: parameters, '{',
// the designation name and the sixel glyph data) into a soft font.
class CSoftFontParser {
public:
    virtual ~CSoftFontParser() = default;
    // 0 when the string is unusable; the caller then deletes the font.
    virtual int Load(CTermParser* parser, CSoftFont* font) = 0;
};
// Makes the soft font of an emulator; deleting it frees its glyph bitmap.
CSoftFont* TNFONT_CreateSoftFont(CEmulator* owner);
