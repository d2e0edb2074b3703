// The terminal window, its colours and fonts, as the view offers them.
#pragma once

#include <platform/types.h>

struct DISPLAYOP;
class CEmulator;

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
};

// Face kinds of the terminal font: what the character-set mappers draw with.
constexpr int FACEKIND_ANSI = 0;
constexpr int FACEKIND_PRIVATE = 1;
constexpr int FACEKIND_OTHER = 2;

// The face kind recorded by the last TNFONT_SelectTerminalFont.
int TNFONT_GetFaceKind();

void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background);
void TNCOLORS_GetAttrColors(int index, COLORREF* foreground, COLORREF* background);
int TNCOLORS_FindStandardColor(COLORREF color);

// An emulator's downline-loaded character set; made empty with its owner.
class CSoftFont {
public:
    virtual ~CSoftFont() = default;
    // 1 no match, 2 whole name matched, 3 matched so far.
    virtual int MatchDesignation(BYTE b) = 0;
};
// Makes the soft font of an emulator; deleting it frees its glyph bitmap.
CSoftFont* TNFONT_CreateSoftFont(CEmulator* owner);
