// One owner-drawn status-bar pane: its text in blue on the button face, or,
// as a progress meter, filled to a percentage with the text white on blue
// over the filled part and blue on the button face over the rest.
#pragma once

#include <platform/win32.h>

namespace panedraw {

// The pane's inner rectangle: the item less 2 pixels left and right and 1
// at the top and bottom.
RECT InnerRect(const RECT& rcItem);

// Draws lpszText into rcItem; with nPercent >= 0 as a meter at that fill
// (hFont selected while it is drawn). An empty text draws nothing.
void DrawPane(HDC hDC, const RECT& rcItem, LPCSTR lpszText, int nPercent, HFONT hFont);

}  // namespace panedraw
