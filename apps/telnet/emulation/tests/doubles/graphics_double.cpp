/*
 * Keeps one call log and a little state for the graphics neighbours, all at file scope. The sixel
 * and palette functions write their lines through Log, while the engine's recorder adds its own
 * through LogGraphicsCall, so both land in one list in call order. Position answers pass through
 * NextAnswer, which also moves the remembered cursor. ResetGraphics has to run between tests, or
 * lines and settings carry over.
 */
#include "graphics_double.h"

#include <cstdarg>
#include <cstdio>

#include "core/neighbours/idleprinter.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"

// The view's own sixel drawing and palette replace these where a test
// links it.
#define EMUTEST_VIEW_DOUBLE __attribute__((weak))

namespace {
std::vector<std::string> g_calls;
std::vector<std::string> g_images;
bool g_sixelAccepted = true;
int g_command280 = -1;
int g_simpleBeeps = 0;
std::string g_terminalType;
TVREGPOINT g_cursor{0, 0};
// True only between SetNextAnswer and the next answer; g_answer means nothing while this is false,
// so the reset leaves it alone.
bool g_answerSet = false;
TVREGPOINT g_answer{0, 0};

// The 16 standard colours, entry 12 red and 15 white.
constexpr int kColors[16][3] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

// The attribute lets the compiler check the arguments against the format. It stands on a
// declaration of its own because GCC refuses it in this place on a definition.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    // Cuts a line at 159 characters instead of overrunning the buffer.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_calls.emplace_back(line);
}

// A sixel image state the double hands out: any non-null pointer.
int g_imageState = 0;
}  // namespace

#ifdef EMUTEST_ENGINE_RECORDER
// The engine's recorder is its own file: this reference links it wherever
// these doubles are.
extern const int emutestEngineRecorder;
// Nothing reads this pointer; without the used attribute the compiler could drop it, and the
// reference to the recorder with it.
[[maybe_unused]] __attribute__((used)) static const int* const kEngineRecorder = &emutestEngineRecorder;
#endif

namespace emutest {
void ResetGraphics() {
    g_calls.clear();
    g_images.clear();
    g_sixelAccepted = true;
    g_command280 = -1;
    g_simpleBeeps = 0;
    g_terminalType.clear();
    g_cursor = {0, 0};
    g_answerSet = false;
}
std::vector<std::string>& GraphicsCalls() { return g_calls; }
int GraphicsCallCount(const std::string& name) {
    int n = 0;
    // The name must end at a space or at the end of the line: "Reset" counts "Reset 1" but not
    // "ResetToDefault".
    for (const auto& c : g_calls)
        if (c.compare(0, name.size(), name) == 0 && (c.size() == name.size() || c[name.size()] == ' ')) ++n;
    return n;
}
std::vector<std::string>& SixelImages() { return g_images; }
void SetSixelParametersAccepted(bool accepted) { g_sixelAccepted = accepted; }
int& Command280Grey() { return g_command280; }
int& SimpleBeeps() { return g_simpleBeeps; }
std::string& TerminalType() { return g_terminalType; }
void SetNextAnswer(int x, int y) {
    g_answerSet = true;
    g_answer = {x, y};
}
void LogGraphicsCall(const std::string& line) { g_calls.push_back(line); }
TVREGPOINT NextAnswer(int x, int y) {
    // A set answer serves once. After SetNextAnswer(5, 6) a request for 10,20 yields 5,6, and the
    // same request again yields 10,20.
    g_cursor = g_answerSet ? g_answer : TVREGPOINT{x, y};
    g_answerSet = false;
    return g_cursor;
}
const TVREGPOINT& LastAnswer() { return g_cursor; }
const int (*StandardColors())[3] { return kColors; }
}  // namespace emutest

// The view's sixel drawing.
EMUTEST_VIEW_DOUBLE int SIXEL_BeginImage(TVREGCONTEXT* context) {
    // The address is only a non-null mark that an image is open; it is never allocated, so
    // SIXEL_FreeImage just clears it.
    if (!context->sixelImage) context->sixelImage = &g_imageState;
    return 1;
}
EMUTEST_VIEW_DOUBLE int SIXEL_ParseParameters(TVREGCONTEXT*, const char* parameters) {
    Log("SIXEL_ParseParameters \"%s\"", parameters ? parameters : "");
    return g_sixelAccepted ? 1 : 0;
}
EMUTEST_VIEW_DOUBLE int SIXEL_DrawData(TVREGCONTEXT* context) {
    // Built from pointer and count, so the data needs no terminator and may hold zero bytes.
    const std::string data(reinterpret_cast<const char*>(context->sixelData), static_cast<size_t>(context->sixelCount));
    g_images.push_back(data);
    Log("SIXEL_DrawData %zu", data.size());
    return 1;
}
EMUTEST_VIEW_DOUBLE int SIXEL_IsAbortRequested(TVREGCONTEXT*) { return 0; }
EMUTEST_VIEW_DOUBLE void SIXEL_FreeImage(TVREGCONTEXT* context) {
    // Freeing without an open image leaves no line, so the log shows only the frees that ended
    // one.
    if (context->sixelImage) Log("SIXEL_FreeImage");
    context->sixelImage = nullptr;
}

// Palette, menu, beep and the graphics printer.
namespace {
int g_palette = 0;
}
EMUTEST_VIEW_DOUBLE HPALETTE TNCOLORS_CreateGraphicsPalette() {
    Log("CreateGraphicsPalette");
    return reinterpret_cast<HPALETTE>(&g_palette);
}
EMUTEST_VIEW_DOUBLE bool TNCOLORS_AnimateGraphicsPalette(HPALETTE) {
    Log("AnimateGraphicsPalette");
    return true;
}
EMUTEST_VIEW_DOUBLE void TNCOLORS_DeleteGraphicsPalette(HPALETTE) { Log("DeleteGraphicsPalette"); }
void TN_EnableMenuItem(HWND, UINT command, int grey) {
    // Other commands are ignored and leave the recorded state as it was.
    if (command == TNCMD_TERMINAL_PREFERENCES) g_command280 = grey;
}
void TN_SimpleBeep() { ++g_simpleBeeps; }
// Shares the VT printer's double, so its calls appear in PrinterLog.
CTermPrinter* TNPRINT_CreateVtGraphicsPrinter(CEmulator* owner) { return TNPRINT_CreateVtTermPrinter(owner); }
