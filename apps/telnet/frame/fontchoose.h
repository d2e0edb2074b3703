// The terminal font dialog around the common font dialog: the private
// bitmap faces' cell sizes, "Adjust Font to Window" and "Match Font to
// Graphics Proportions".
#pragma once

#include <platform/types.h>

struct TNFONT;

// 1 when a font was chosen and stored in the record, 0 when cancelled.
TV_INTERNAL int FILESPEC_ChooseFont(TNFONT* font, HWND owner);
// The same with the proportion kind given (0 plain, 1 ReGIS or Tektronix
// with a character size, 2 Tektronix graph mode) rather than worked out
// from the emulation and its graphics pane.
TV_INTERNAL int FILESPEC_ChooseFontWithKind(TNFONT* font, HWND owner, int proportionKind);
// The proportion kind for the VT340 flag, the adjust flag, an active
// graphics pane, Tektronix graph mode and its character size.
TV_INTERNAL int FONTDLG_ProportionKind(bool vt340, bool adjust, bool graphicsActive, bool tekGraphMode, int tekCharSize);
// Positions (0-based) between the plain table and the graphics table of
// `kind`; 0 when nothing fits.
TV_INTERNAL int FONTDLG_PlainToGraphicsIndex(int plain, int kind);
TV_INTERNAL int FONTDLG_GraphicsToPlainIndex(int graphics, int kind);
extern "C" TV_INTERNAL UINT_PTR CALLBACK FILESPEC_FontHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
