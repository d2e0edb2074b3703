// The terminal printer: the printer object every emulator owns (the root's,
// the VT emulators', the VT340's graphics printer and the ASCII terminals'),
// its jobs on a printer DC or raw through the spooler, printer-controller
// data, the delayed close, and the dialogs around printing.
#pragma once

#include "core/neighbours/printer.h"

#include <platform/win32.h>

#include <string>

class CEmulator;
class CAsciiEmulator;
class CSelection;
class CHistoryBuffer;

// Job modes.
constexpr int PRINTJOBMODE_NONE = -1;
constexpr int PRINTJOBMODE_DEFAULT = 0;
constexpr int PRINTJOBMODE_DIALOG = 1;
// Job kinds beside those the emulations know.
constexpr int PRINTJOB_SELECTION = 0;
constexpr int PRINTJOB_ALL = 1;
constexpr int PRINTJOB_SCREEN = 2;

// State flags.
constexpr DWORD PRINTSTATE_KEPT = 0x1;     // a finished job is kept open (delayed close)
constexpr DWORD PRINTSTATE_RAW = PRINTMODE_RAW;
constexpr DWORD PRINTSTATE_INTERACTIVE = 0x4;

// Frame timer of the delayed close.
constexpr UINT_PTR IDT_PRINTCLOSE = 4;

// Print font slots: normal, bold, underline, bold underline in the printer
// face, then the same in the two private faces.
constexpr int PRINTFONT_SLOTS = 12;

class CTermPrinterBase : public CAsciiTermPrinter {
public:
    explicit CTermPrinterBase(CEmulator* owner);
    ~CTermPrinterBase() override;
    CTermPrinterBase(const CTermPrinterBase&) = delete;
    CTermPrinterBase& operator=(const CTermPrinterBase&) = delete;

    // The emulations' interface.
    int GetJobKind() const override { return m_jobKind; }
    int GetModeWord() const override { return static_cast<int>(m_state); }
    BOOL BeginJob(int mode, int* jobKind) override;
    void EndJob(int mode, int* jobKind, BOOL force) override { EndJobResult(mode, jobKind ? *jobKind : 0, force); }
    void EndJobOrDelayClose(int jobKind) override;
    void ForceNewPage() override;
    void PrintScreenCommand(int fullScreen) override;
    void PrintAllPages() override;
    void PrintLine(int page, int row, int firstColumn, int endColumn, int groupByFace, int copyNumber,
                   const WORD* pageNumber, int atColumn, int advance) override;
    BOOL PrintControllerChar(BYTE received, BYTE translated) override;
    void SetEndString(const char* text, int length, int jobKind) override { SetExitSequence(text, length, jobKind); }
    BOOL IsOpen() const override { return m_hDC != nullptr; }
    BOOL IsBusy() const override { return m_busy ? TRUE : FALSE; }
    void PrintPages(int, int, BOOL, BOOL) override {}

    // The six operations the variants override.
    virtual void PrintScreen(int withHistory, int fullScreen);
    virtual void PrintSelectionOrScreen();
    virtual void PrintLineCounted(int page, int row, int firstColumn, int endColumn, int groupByFace, int copyNumber,
                                  WORD* pageNumber, int atColumn, int advance);
    virtual void UpdateRawMode(int kind);
    virtual BOOL PrintControllerByte(BYTE received, BYTE translated);
    virtual void PrintRows(int page, int firstRow, int lastRow, int firstColumn, int endColumn, int stream,
                           int reserved, int copyNumber, WORD* pageNumber, int atColumn, int advance);

    // Jobs.
    int EndJobResult(int mode, int kind, BOOL force);
    void CloseDelayedJob();
    void OnDelayedCloseTimer();
    void SetExitSequence(const char* text, int length, int kind);
    void NewLine();

    // Content.
    void PrintScreenRange(int withHistory, int first, int last);
    void PrintHistory(int copy, WORD* pageNumber);
    void PrintHistoryLine(int firstColumn, int endColumn, int row, int copy, WORD* pageNumber, int atColumn);
    void PrintSelection();

    // Print Setup keeps its DC here for later jobs of mode 0.
    HDC SetupDC() const { return m_hSetupDC; }
    void ReplaceSetupDC(HDC dc);
    PRINTDLGA& DialogRecord() { return m_pd; }
    void SetSelectionOverride(CSelection* selection) { m_pSelectionOverride = selection; }
    bool NoSelection() const { return m_noSelection; }
    CEmulator* Owner() const { return m_pOwner; }
    int LinesPerPage() const { return m_linesPerPage; }
    int CurrentLine() const { return m_currentLine; }
    const std::string& DeviceName() const { return m_device; }
    // The font of a print font slot, none when the slot has no font.
    HFONT PrintFont(int slot) const { return slot >= 0 && slot < PRINTFONT_SLOTS ? m_fonts[slot] : nullptr; }

    // A printer text "device,driver,port" that names a printer the spooler
    // knows; the message box of a failure when asked.
    static bool TestPrinter(const char* text, bool message);
    static void ReportCantOpen(const char* device);
    // Builds a DEVNAMES block from "device,driver,port"; none unless all
    // three parts are there.
    static HGLOBAL BuildDevNames(const char* text);

protected:
    // Page and output operations.
    bool IsRaw() const { return (m_state & PRINTSTATE_RAW) != 0; }
    void StartPageIfNone();
    void EndPageIfStarted();
    void NextPage(int copyNumber, WORD* pageNumber);
    void LineBreakCheck(int copyNumber, WORD* pageNumber);
    void PutOutputByte(BYTE b);
    void PutOutputText(const char* text, int length);
    void FlushOutput();
    void DrawText(int x, const char* text, int length);
    void PrintRun(int x, const char* text, int length, WORD attr);
    // Draws cells [first, end) of a row on the current line: one piece of
    // plain text, or runs in the fonts their attributes choose. `written`
    // null means every cell was written.
    void DrawCells(const char* chars, const WORD* attrs, const BYTE* written, int first, int end, int groupByFace,
                   int atColumn);
    bool Aborted() const;
    void ShowAbortText(int control, const char* text);
    void ShowAbortNumber(int control, int value);
    CHistoryBuffer* History() const;
    // The terminal window's selection, none without a window.
    CSelection* WindowSelection() const;
    // The selection printed: the override, else the window's.
    CSelection* PrintedSelection() const;
    bool Connected() const;

    HDC m_hDC = nullptr;
    int m_pageState = 0;
    int m_currentLine = 0;
    int m_x = 0;
    int m_charWidth = 0;
    int m_lineHeight = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_linesPerPage = 0;
    int m_columns = 0;
    int m_copies = 1;
    int m_jobMode = PRINTJOBMODE_NONE;
    int m_jobKind = PRINTJOB_NONE;
    DWORD m_state = 0;
    HFONT m_fonts[PRINTFONT_SLOTS] = {};
    HFONT m_prevFonts[PRINTFONT_SLOTS] = {};
    CEmulator* m_pOwner;
    CSelection* m_pSelectionOverride = nullptr;

private:
    int OpenDefaultPrinter(int kind);
    int OpenPrinterByDialog(int* kind);
    HDC CreateDefaultPrinterDC();
    int StartJob(int copies);
    void MeasurePage(int oneCopy);
    void LoadTabStops();
    void LoadPageTabStops(int page);
    void PreparePrintFonts();
    // Lines per page from setting 57, 66 when out of range.
    void ReadLinesSetting();
    void FitFontSize();
    void CreatePrintFonts();
    void DeletePrintFonts();
    void CloseJob();
    bool StartDelayedClose();
    void EndKeptJob();
    void RenderPlain(const BYTE* data, int length);
    void RenderOverstrike(const BYTE* data, int length);
    void DrawOverstrikeLine(const char* line, int length);
    int SelectSlot(int slot);
    void RestoreSlot(int slot);

    HDC m_hSetupDC = nullptr;
    bool m_noSelection = false;
    PRINTDLGA m_pd{};
    LOGFONTA m_logFont{};
    std::string m_face;
    BYTE m_charSet = 0;
    bool m_busy = false;
    int m_tabCount = 0;
    int m_tabs[30] = {};
    BYTE m_output[512] = {};
    int m_outputCount = 0;
    char m_held[20] = {};
    int m_heldCount = 0;
    int m_fittedHeight = 0;
    int m_fittedWidth = 0;
    int m_linesSetting = 66;
    int m_savedKind = PRINTJOB_NONE;
    char m_exit[20] = {};
    int m_exitLength = 0;
    int m_exitKind = PRINTJOB_NONE;
    int m_match = 0;
    HANDLE m_spooler = nullptr;
    std::string m_device;
    bool m_printToFile = false;
};

// The VT emulators' printer: printer-controller data only in controller
// jobs, print extent for the screen.
class CVtTermPrinter : public CTermPrinterBase {
public:
    using CTermPrinterBase::CTermPrinterBase;
    void PrintScreen(int withHistory, int fullScreen) override;
    BOOL PrintControllerByte(BYTE received, BYTE translated) override;
};

// The VT340's: the graphics area as the selection, sixel lines, ReGIS pages.
class CVtGraphicsPrinter : public CVtTermPrinter {
public:
    using CVtTermPrinter::CVtTermPrinter;
    void PrintSelectionOrScreen() override;
    void PrintLineCounted(int page, int row, int firstColumn, int endColumn, int groupByFace, int copyNumber,
                          WORD* pageNumber, int atColumn, int advance) override;
    void PrintRows(int page, int firstRow, int lastRow, int firstColumn, int endColumn, int stream, int reserved,
                   int copyNumber, WORD* pageNumber, int atColumn, int advance) override;
};

// The ASCII terminals': controller data only in controller jobs, and the
// page prints of all text or of the unprotected fields.
class CAsciiPagePrinter : public CTermPrinterBase {
public:
    CAsciiPagePrinter(CEmulator* owner, CAsciiEmulator* ascii) : CTermPrinterBase(owner), m_pAscii(ascii) {}
    BOOL PrintControllerByte(BYTE received, BYTE translated) override;
    void PrintPages(int page, int range, BOOL newLinePerRow, BOOL unprotectedOnly) override;

private:
    CAsciiEmulator* m_pAscii;
};

// The dialogs (printdlgs.cpp).
TV_INTERNAL UINT_PTR CALLBACK TNPRINT_PrintDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
TV_INTERNAL UINT_PTR CALLBACK TNPRINT_SetupDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
TV_INTERNAL INT_PTR CALLBACK TNPRINT_AbortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
TV_INTERNAL BOOL CALLBACK TNPRINT_AbortProc(HDC dc, int error);
TV_INTERNAL int TNPRINT_DoPrintSetup(HWND owner);
TV_INTERNAL int PREFER_DoAdvancedPrinterSettings(HWND owner);
TV_INTERNAL void TNPRINT_OnDelayedCloseTimer(HWND frame);
// The print dialog's hook reads the no-selection flag of the printer that
// opened it.
TV_INTERNAL void TNPRINT_SetDialogPrinter(CTermPrinterBase* printer);

// Process globals of printing: the abort box and the abort flag.
TV_INTERNAL HWND& TNPRINT_AbortBox();
TV_INTERNAL bool& TNPRINT_AbortFlag();
// The current emulator's printer object, none without an emulator.
TV_INTERNAL CTermPrinterBase* TNPRINT_CurrentPrinter();
// The graphics engine's print request: non-zero prints the graphics area
// (or the screen), zero runs the print command.
void GFX_OnPrintRequest(int request);
// The printer commands of the main frame: 207 print screen, 208 print
// setup, 209 auto print, 210 printer controller, 284 printer settings.
// Non-zero when the command is one of them.
TV_INTERNAL int TNPRINT_OnCommand(HWND frame, UINT command);
