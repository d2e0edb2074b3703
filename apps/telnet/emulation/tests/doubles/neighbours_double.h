// Doubles of the emulations' neighbours for tests, emu-replay and the fuzz
// target: an in-memory settings store, a recording session sender, a
// recording display sink and quiet stand-ins for the rest.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/displayop.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/display.h"
#include "core/neighbours/graphics.h"

namespace emutest {

// Back to the defaults: settings empty (line wrap and sound options on),
// session connected, ANSI face, no national table, no double-byte system.
void ResetNeighbours();

void SetIntSetting(int id, int value);
void SetTextSetting(int id, const std::string& text);
std::string TextSetting(int id);
void SetOptions(DWORD options);
DWORD Options();
void SetFaceKind(int kind);
void SetSessionState(DWORD state);
void SetLanguage(const std::string& abbrev);
// A host-to-Windows table, or none.
void SetHostToWinTable(const BYTE* table);
DBCSSTATE& DbcsState();

// Bytes sent to the host through TN_SendText and TN_SendToHost.
std::string& SentText();
// Each TN_SendToHost call's bytes, in order.
std::vector<std::string>& SentCalls();
// Bytes handed to the session recorder.
std::string& RecordedBytes();
// Operations recorded by the session log.
int& CaptureLines();
// Keys defined by KEYBOARD_DefineUdk (key number to text); cleared by
// KEYBOARD_ClearTermKeys, whose calls are counted.
std::map<int, std::string>& DefinedKeys();
int& KeyClears();
// Function keys defined by KEYBOARD_DefineFunctionKeyText and
// KEYBOARD_DefineFunctionKey; the last group-2 state KEYBOARD_SetGroup2 or
// KEYBOARD_SetGroup2Ex was given (-1 none).
std::map<int, std::string>& FunctionKeys();
int& KeyGroup2();
// The ANSI colour table's normal-text entry (entry 16), light grey on
// black unless set; kSystemWindowColor stands for the system default
// background that TNCOLORS_ResolveDefaultEntry turns black. The resolve
// calls are counted.
constexpr COLORREF kSystemWindowColor = 0x05000000;
void SetAnsiNormalColors(COLORREF foreground, COLORREF background);
int& ResolveDefaultCalls();
// Editing keys KEYBOARD_DefineEditKey defined, by name (KEYBOARD_ClearTermKeys
// clears them); the last state KEYBOARD_SetGroup128 was given (-1 none).
// KEYBOARD_DefineShiftedFunctionKey records into FunctionKeys by key number.
std::map<std::string, std::string>& EditKeys();
int& KeyGroup128();
// Beeps for refused typing.
int& TypingBeeps();
// The printer of the VT emulations: whether it holds an open device
// context, and its calls ("begin 12", "end 11", "endstring \e[4i 11",
// "line", "screen", "print X").
void SetPrinterOpen(bool open);
std::vector<std::string>& PrinterLog();
// The last backspace-key group set (-1 before any).
int& BackspaceGroup();
// DECDLD strings the soft-font parsers were given to load (the parser's
// buffer as handed over), and what Load answers (1 unless set).
std::vector<std::string>& SoftFontLoads();
void SetSoftFontLoadResult(int result);
// The terminal window TN_GetTerminalWindow answers.
void SetTerminalWindow(CDisplayWindow* wnd);

// A display sink that keeps every operation but DOP_NOP, which it only
// counts, as the window does for the cursor-moved notification.
class CRecordingWindow : public CDisplayWindow {
public:
    CRecordingWindow();
    void DoDisplayOp(DISPLAYOP* op) override;
    void AttachEmulator() override { ++attachCount; }
    void SetCharSize(int, int) override {}
    void ResetScrollPositions() override { ++scrollResets; }
    CHistoryBuffer* History() override { return history; }
    void SetCaretBlink(int on) override { caretBlink = on; }
    // The pane's graphics context, while the window offers one.
    TVREGCONTEXT* GetGraphicsContext() override { return offersContext ? &graphics : nullptr; }

    // One line per operation, e.g. "PAINT_RECT 5,3-80,4 stream now".
    static std::string Describe(const DISPLAYOP& op);
    std::vector<std::string> Take();
    int Count(int code) const;

    std::vector<DISPLAYOP> ops;
    // Off, the operations are only counted (the tools keep them only when
    // asked: a long stream would otherwise fill the memory).
    bool keepOps = true;
    long long nopCount = 0;
    int attachCount = 0;
    int scrollResets = 0;
    int caretBlink = -1;
    CHistoryBuffer* history = nullptr;
    // Rows handed to the history by DOP_TO_HISTORY.
    int historyRows = 0;
    // The graphics pane's context (flag word, sixel data buffer), and the
    // ReGIS text handed over with DOP_REGIS_DATA, joined.
    bool offersContext = true;
    TVREGCONTEXT graphics{};
    std::vector<BYTE> sixelBuffer;
    std::string regisData;
    int regisHandOvers = 0;
};

}  // namespace emutest
