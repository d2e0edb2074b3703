// The Wyse 50 and 60 emulations: the ASCII base with one host status line,
// page flips and one-step cursor moves, the Wyse clears, blocks and boxes;
// the Wyse 50 keeps field attributes, the Wyse 60 writes each character
// with the current rendition and adds page memory, character-set
// selection and key programming.
#pragma once

#include <vector>

#include "statusline.h"

// The Wyse host status line: host text from column 33.
class CWyseStatusLine : public CAsciiStatusLine {
public:
    void CreateParser() override;
};

class CWyseEmulator : public CAsciiEmulator {
public:
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateCharSets() override;
    void InitModes() override;
    void SetStatusLineDisplay() override;
    void NextPage() override;
    void PrevPage() override;
    // The count is not used: each call moves one step.
    void CursorUpN(int) override;
    void CursorDownN(int) override;
    void CursorLeftN(int) override;
    void Set132Columns() override;
    void Set80Columns() override;
    void GraphicsOn() override;
    void GraphicsOff() override;
    void PutDisplayChar(BYTE c, int flag) override;
    int PutTextRun(const BYTE* text, int count) override;
    void ReportCursorPosition(bool decimal, bool withPage) override;
    CAsciiStatusLine* MakeStatusLine() override { return new CWyseStatusLine(); }
    void InitPrinterEndStrings() override;

    // The Wyse operations.
    virtual void FillCursorColumn(int, bool) {}
    virtual void ProgramKey(int, BYTE, const char*, bool, bool) {}
    void PutGraphicsChar(BYTE c);
    void Home();
    void NewLine();
    void ReverseLineFeed();
    void ClearPage(int fill);
    void ClearPageAndModes(int fill);
    void ClearToEndOfPage(int fill);
    void ClearCharsToEndOfPage(int fill);
    void ClearToEndOfLine(int fill, bool stopAtField);
    void ClearCharsToEndOfLine(int fill, bool stopAtField);
    void FillBlockToCursor(int fill, int row, int column, bool protectedToo);
    void DrawBoxToCursor(int row, int column);
    void DrawBoxSized(int width, int height);
    void RebuildPages(int screensPerPage);
    void SetMemoryRows(int rows);
    void SetKeyGroup128(int on);

protected:
    static int StartColumns();
    // Page memory divided into pages of screensPerPage screens (0: one
    // screen and the rest), linked in order.
    std::vector<PAGEDESC> BuildPageList(int screensPerPage, int columns) const;
    void ApplyPageList();
    void StatusLineFromSetting(bool switchIn);
    // The start of both resets: the ASCII base's, one page of 24 rows;
    // answers the columns to start with.
    int ResetToOneScreen();
    bool LockedRows() const { return Ring()->m_lockedCount != 0; }
    // Moves the cursor to a candidate: directly inside the scroll region,
    // else by moving the shown window.
    void MoveToCandidate(CURSORPOS p, bool flush);
    void StartRegions();
    void StartShownWindow(int rows, int columns);
    // A character write's insert-mode shift (the last column it changed)
    // and its end: margin bell, dirty cells, the advance.
    int InsertForWrite(CScreenRow* rw, int column);
    void EndWrite(int row, int column, int lastChanged, bool advanceAfter);

private:
    CURSORPOS LastPosition();
    // Where a clear to the end of the cursor row stops: the next protected
    // column in protect mode when asked, else the row's end.
    int LineClearEnd(bool stopAtField);
};

class CWyse50Emulator : public CWyseEmulator {
public:
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateParser() override;
    void HardReset() override;
    void SetWriteProtectAttribute(int code, int byte, bool reset) override;
    bool GetPrecedingCell(CScreenCell* out, int row, int column) override;
    void FindFieldStart(CURSORPOS* pos, CScreenCell* out, int row, int column) override;
    void FillCursorColumn(int fill, bool force) override;

private:
    void StartModes();
};

class CWyse60Emulator : public CWyseEmulator {
public:
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateParser() override;
    void HardReset() override;
    void ApplyRendition(int row, int column) override;
    void ApplyNormalAttribute() override;
    void SetVideoAttribute(int code, int byte) override;
    void GraphicsOn() override;
    void GraphicsOff() override;
    void PutDisplayChar(BYTE c, int flag) override;
    int PutTextRun(const BYTE* text, int count) override;
    void PropagateFieldAttribute(int, int, const CScreenCell&) override {}
    void FillCursorColumn(int fill, bool force) override;
    void ProgramKey(int prefix, BYTE keyCode, const char* text, bool shifted, bool functionKey) override;

    void InvokePrimarySet();
    void InvokeSecondarySet();
    int m_primarySet = 0;
    int m_secondarySet = 2;

private:
    int StartPages(bool fresh, CDisplayWindow* wnd, DWORD flags);
    void PutRenditionCell(const CScreenCell& cell, int row, int column);
    void StartSetsAndModes();
    void RecolourRun(WORD code, WORD byte);
};
