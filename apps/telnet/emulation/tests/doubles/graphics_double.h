// Recording doubles of the VT340's graphics side: the engine's TVREG_*
// entries (a call log, one 4010 cursor, 16 colours; in doubles/engine, a
// library of their own), the view's sixel
// drawing, the graphics palette, the menu command state, the beep and the
// graphics printer.
#pragma once

#include <string>
#include <vector>

#include "core/neighbours/graphics.h"

namespace emutest {

// Back to the first state: no calls, cursor (0, 0), sixel accepted.
void ResetGraphics();
// One line per engine call, e.g. "Set4010CurPos 512,384 wide=0",
// "DrawLine 0,0-100,50 wide=0", "OutCursor 4", "SIXEL_DrawData 120".
std::vector<std::string>& GraphicsCalls();
// The calls whose line starts with the name.
int GraphicsCallCount(const std::string& name);
// Every data text SIXEL_DrawData was handed, in order.
std::vector<std::string>& SixelImages();
// What SIXEL_ParseParameters answers (1 unless set).
void SetSixelParametersAccepted(bool accepted);
// Command 280's state as TN_EnableMenuItem left it (-1 before any call;
// 1 greyed, 0 enabled).
int& Command280Grey();
// Beeps of refused block transmissions.
int& SimpleBeeps();
// The status-bar terminal type last shown.
std::string& TerminalType();
// The engine's position answers: a set one replaces the next answer of
// DrawLine, DrawPoint and Set4010CurPos (none: the point asked for).
void SetNextAnswer(int x, int y);

// For the engine's recorder (doubles/engine), which only programs without
// the real engine link: a call line, the next position answer, the last
// one, the 16 colours.
void LogGraphicsCall(const std::string& line);
TVREGPOINT NextAnswer(int x, int y);
const TVREGPOINT& LastAnswer();
const int (*StandardColors())[3];

}  // namespace emutest
