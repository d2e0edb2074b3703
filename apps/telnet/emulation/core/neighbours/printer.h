// The printer object every emulator owns, and the status bar.
#pragma once

#include <platform/types.h>

class CEmulator;

// Job kinds.
constexpr int PRINTJOB_NONE = -1;
constexpr int PRINTJOB_LINES = 10;
constexpr int PRINTJOB_CONTROLLER = 11;
constexpr int PRINTJOB_AUTO = 12;
// Mode word: raw pass-through.
constexpr int PRINTMODE_RAW = 0x2;

class CTermPrinter {
public:
    virtual ~CTermPrinter() = default;
    virtual int GetJobKind() const = 0;
    virtual int GetModeWord() const = 0;
    virtual BOOL BeginJob(int mode, int* jobKind) = 0;
    virtual void EndJob(int mode, int* jobKind, BOOL force) = 0;
    virtual void EndJobOrDelayClose(int jobKind) = 0;
    virtual void ForceNewPage() = 0;
    virtual void PrintScreenCommand(int value) = 0;
    virtual void PrintAllPages() = 0;
    virtual void PrintLine(int page, int row, int firstColumn, int endColumn, int a, int b, const WORD* c, int d,
                           int e) = 0;
    // Non-zero when the printer took the byte (printer-controller mode).
    virtual BOOL PrintControllerChar(BYTE received, BYTE translated) = 0;
    virtual void SetEndString(const char* text, int length, int jobKind) = 0;
    // True while the printer holds an open printer device context.
    virtual BOOL IsOpen() const { return FALSE; }
    // True while a line is being printed: received data must wait.
    virtual BOOL IsBusy() const { return FALSE; }
};

// Makes the root's printer object (CTermPrinter itself) for an emulator.
CTermPrinter* TNPRINT_CreateTermPrinter(CEmulator* owner);
// Makes the printer of the VT, VT52 and ANSI emulations (CVtTermPrinter),
// whose print screen honours print extent and print form feed.
CTermPrinter* TNPRINT_CreateVtTermPrinter(CEmulator* owner);

// The printer of the ASCII terminals: page prints of the current or a
// given page (-1 = current; range 2 = whole page), with or without a line
// advance after each row, all text or only the unprotected text.
class CAsciiTermPrinter : public CTermPrinter {
public:
    virtual void PrintPages(int page, int range, BOOL lineAdvance, BOOL unprotectedOnly) = 0;
};
CAsciiTermPrinter* TNPRINT_CreateAsciiTermPrinter(CEmulator* owner);

void TVSTATUS_SetPaneText(int pane, const char* text);
void TVSTATUS_SetTerminalType(const char* text);
