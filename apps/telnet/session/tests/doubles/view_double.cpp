// The terminal view, printer, status bar and double-byte state as a program
// without a screen has them: a terminal window that takes every display
// operation and keeps none, printers that print nothing, a single-byte
// system.
#include "core/neighbours/dbcs.h"
#include "core/neighbours/display.h"
#include "core/neighbours/printer.h"

namespace {

class CQuietWindow : public CDisplayWindow {
public:
    void DoDisplayOp(DISPLAYOP*) override {}
    void AttachEmulator() override {}
    void SetCharSize(int, int) override {}
    void ResetScrollPositions() override {}
};

class CQuietPrinter : public CTermPrinter {
public:
    int GetJobKind() const override { return PRINTJOB_NONE; }
    int GetModeWord() const override { return 0; }
    BOOL BeginJob(int, int*) override { return FALSE; }
    void EndJob(int, int*, BOOL) override {}
    void EndJobOrDelayClose(int) override {}
    void ForceNewPage() override {}
    void PrintScreenCommand(int) override {}
    void PrintAllPages() override {}
    void PrintLine(int, int, int, int, int, int, const WORD*, int, int) override {}
    BOOL PrintControllerChar(BYTE, BYTE) override { return FALSE; }
    void SetEndString(const char*, int, int) override {}
};

class CNoSoftFont : public CSoftFont {
public:
    // Gives the same answer, 1, for every designation byte, so what the host designates makes no
    // difference here.
    int MatchDesignation(BYTE) override { return 1; }
};

CQuietWindow gWindow;
// One record stands behind DBCS_GetState and the four shift accessors below: a shift stored by a
// setter shows at once through the pointer a caller already holds.
DBCSSTATE gDbcs{-1, 0, 1, 1};

}  // namespace

CDisplayWindow* TN_GetTerminalWindow() { return &gWindow; }
// Writes only the cell size, 8 by 16, and leaves the rest of the record as the caller filled it.
void TNFONT_SelectTerminalFont(HWND, TNFONTRECORD* font) {
    font->cellWidth = 8;
    font->cellHeight = 16;
}
int TNFONT_GetFaceKind() { return FACEKIND_ANSI; }
void TNCOLORS_GetNormalColors(COLORREF* foreground, COLORREF* background) {
    *foreground = 0xC0C0C0;
    *background = 0;
}
// The attribute is ignored. Both pointers are written through without a test, so neither may be
// null.
void TNCOLORS_GetAttrColors(int, COLORREF* foreground, COLORREF* background) {
    TNCOLORS_GetNormalColors(foreground, background);
}
// Inverse of the two normal colours: 0 gives index 0, 0xC0C0C0 gives 7, and another colour, such
// as 0xFF, gives -1.
int TNCOLORS_FindStandardColor(COLORREF color) { return color == 0 ? 0 : color == 0xC0C0C0 ? 7 : -1; }
CSoftFont* TNFONT_CreateSoftFont(CEmulator*) { return new CNoSoftFont(); }

// A new object for each call; nothing here keeps the pointer, so it is the caller's to delete.
CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator*) { return new CQuietPrinter(); }
CTermPrinter* TNPRINT_CreateVtTermPrinter(CEmulator*) { return new CQuietPrinter(); }
void TVSTATUS_SetPaneText(int, const char*) {}
void TVSTATUS_SetTerminalType(const char*) {}

const DBCSSTATE* DBCS_GetState() { return &gDbcs; }
int DBCS_GetHostShiftState() { return gDbcs.hostShift; }
void DBCS_SetHostShiftState(int state) { gDbcs.hostShift = state; }
int DBCS_GetSendShiftState() { return gDbcs.sendShift; }
void DBCS_SetSendShiftState(int state) { gDbcs.sendShift = state; }
BOOL DBCS_ConvertChar(BYTE) { return FALSE; }
BOOL DBCS_IsLeadByte(BYTE) { return FALSE; }
// Copies at most two bytes and ends them, so `out` needs room for three. With an empty `in` the
// second byte is not read, as it would lie past the terminator.
void DBCS_ConvertString(const char* in, char* out, int) {
    out[0] = in[0];
    out[1] = in[0] ? in[1] : 0;
    out[2] = 0;
}
