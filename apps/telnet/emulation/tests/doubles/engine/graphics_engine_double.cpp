// The graphics engine's TVREG_* entries as a recorder (graphics_double.h):
// for programs that do not link the real engine (tvgraphics). A library of
// its own, so that the view's tests, which do link it, draw with the real
// one; weak besides, so a real engine linked statically wins.
#include "../graphics_double.h"

#include <cstdarg>
#include <cstdio>

#define EMUTEST_ENGINE_DOUBLE __attribute__((weak))

// What the doubles' graphics file refers to, to link this one.
extern const int emutestEngineRecorder;
const int emutestEngineRecorder = 1;

namespace {
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    emutest::LogGraphicsCall(line);
}
}  // namespace

EMUTEST_ENGINE_DOUBLE TVREGPOINT WINAPI TVREG_DrawLine(TVREGCONTEXT*, int x0, int y0, int x1, int y1, int wide) {
    Log("DrawLine %d,%d-%d,%d wide=%d", x0, y0, x1, y1, wide);
    return emutest::NextAnswer(x1, y1);
}
EMUTEST_ENGINE_DOUBLE TVREGPOINT WINAPI TVREG_DrawPoint(TVREGCONTEXT*, int x, int y, int wide) {
    Log("DrawPoint %d,%d wide=%d", x, y, wide);
    return emutest::NextAnswer(x, y);
}
EMUTEST_ENGINE_DOUBLE TVREGPOINT WINAPI TVREG_Set4010CurPos(TVREGCONTEXT*, int x, int y, int wide) {
    Log("Set4010CurPos %d,%d wide=%d", x, y, wide);
    return emutest::NextAnswer(x, y);
}
EMUTEST_ENGINE_DOUBLE TVREGPOINT WINAPI TVREG_Get4010CurPos(TVREGCONTEXT*, int) { return emutest::LastAnswer(); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_SetLinePattern(TVREGCONTEXT*, int pattern) { Log("SetLinePattern %c", pattern); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_SetWritingMode(TVREGCONTEXT*, int mode) { Log("SetWritingMode %c", mode); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_OutCursor(TVREGCONTEXT*, int code) { Log("OutCursor %d", code); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_Erase(TVREGCONTEXT*) { Log("Erase"); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_ClearPage(TVREGCONTEXT*) { Log("ClearPage"); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_SetSmooth(TVREGCONTEXT*, int smooth) { Log("SetSmooth %d", smooth); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_SetNrc(TVREGCONTEXT*, int national, int set) { Log("SetNrc %d %d", national, set); }
EMUTEST_ENGINE_DOUBLE const int (*WINAPI TVREG_GetColorTable(void))[3] { return emutest::StandardColors(); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_ResetToDefault(TVREGCONTEXT*) { Log("ResetToDefault"); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_ClearRect(TVREGCONTEXT*, int left, int top, int right, int bottom) {
    Log("ClearRect %d,%d-%d,%d", left, top, right, bottom);
}
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_ClearParserBuf(TVREGCONTEXT*) { Log("ClearParserBuf"); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_Reset(TVREGCONTEXT*, int full) { Log("Reset %d", full); }
EMUTEST_ENGINE_DOUBLE void WINAPI TVREG_UpdateColors(TVREGCONTEXT*) { Log("UpdateColors"); }
