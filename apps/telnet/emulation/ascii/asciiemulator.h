// The base of the character-cell ASCII terminals (TeleVideo, Wyse) and of
// their one-row status lines: protected cells and field attributes, write
// protect, page-edit insert and delete, locked rows outside a host region,
// a page taller than the window with page wrap, host reports and the block
// sends of lines, regions, pages and STX/ETX messages.
#pragma once

#include <string>

#include "core/emulator.h"
#include "core/neighbours/keyboard.h"

class CAsciiStatusLine;
class CAsciiTermPrinter;
class CParamBuffer;

// The ASCII mode word.
constexpr DWORD AMODE_INDICATOR = 0x2;
constexpr DWORD AMODE_PAGE_EDIT = 0x10;
constexpr DWORD AMODE_ATTR_SPACE = 0x80;
constexpr DWORD AMODE_CHAR_ATTRS = 0x100;
constexpr DWORD AMODE_ATTR_ROW_END = 0x200;
constexpr DWORD AMODE_ATTR_SPAN = 0x400;
constexpr DWORD AMODE_PROTECT = 0x800;
constexpr DWORD AMODE_SCROLL_BOTTOM = 0x1000;
constexpr DWORD AMODE_PAGE_WRAP = 0x2000;
constexpr DWORD AMODE_MARGIN_BELL = 0x4000;
constexpr DWORD AMODE_DIM = 0x20000;
constexpr DWORD AMODE_CLEAR_ON_COLUMNS = 0x40000;
constexpr DWORD AMODE_LONG_MEMORY = 0x80000;
constexpr DWORD AMODE_MONITOR = 0x100000;
constexpr DWORD AMODE_ANSWERBACK = 0x200000;
constexpr DWORD AMODE_PRINT_ADVANCES = 0x800000;
// After a hard reset: attribute space, attributes span rows, scroll at bottom.
constexpr DWORD AMODE_RESET = 0x1480;

// Fill selectors of the insert, delete and erase operations.
constexpr int AFILL_NULL = 0;
constexpr int AFILL_LINE = 1;
constexpr int AFILL_WRITE_PROTECT = 2;
constexpr int AFILL_SPACE = 3;
constexpr int AFILL_PROTECTED_SPACE = 4;

// Erase flags.
constexpr int AERASE_PROTECT = 0x1;
constexpr int AERASE_ATTRS = 0x2;
constexpr int AERASE_LINESIZE = 0x4;

// Send ranges.
constexpr int ASEND_TO_END = 0;
constexpr int ASEND_FROM_START = 1;
constexpr int ASEND_ALL = 2;

// The attribute word's rendition and code bits a field attribute sets.
constexpr WORD ATTR_FIELD_MASK = 0x3CFF;

// String-table ids of the status line's texts.
constexpr UINT IDS_STATUS_WRPT = 7888;
constexpr UINT IDS_STATUS_PROT = 7889;
constexpr UINT IDS_STATUS_MARKER = 7890;

inline constexpr CURSORPOS kNoPos{-1, -1};

// What receives every host byte of an ASCII terminal: its parser.
class CAsciiByteInput {
public:
    virtual ~CAsciiByteInput() = default;
    virtual int PutByte(BYTE b, int flag) = 0;
    // True while a printable byte would go straight to PutDisplayChar (no
    // sequence open), through the host-to-window table as PutPrintable
    // takes it: the emulator may then write a run of them at once.
    virtual bool TakesRuns() const { return false; }
};

class CAsciiEmulator : public CEmulator {
public:
    CAsciiEmulator();
    ~CAsciiEmulator() override;

    // Root slots.
    int Create(CDisplayWindow*) override { return 1; }
    DWORD GetSwitchFlags(int oldType) override;
    void CreatePrinter() override;
    CURSORPOS GetViewOrigin() override { return {m_firstShownRow, m_firstShownColumn}; }
    int GetViewRows() override { return m_lastShownRow - m_firstShownRow + 1; }
    void ApplyColumnMode() override;
    void CreateCharSets() override;
    void FlushDisplay() override;
    void CarriageReturn() override;
    int AdvanceCursor(bool lead) override;
    void LineFeed() override;
    void SetCursorPos(int row, int column) override;
    void ResetScreen() override;
    void SetAutoPrint(int on) override;
    void SetPrinterController(int on) override;
    void SoftReset() override { HardReset(); }
    void HardReset() override;
    void Activate() override {}
    void Deactivate() override {}
    int ParseHostChar(BYTE b, int isData) override;
    // Each byte goes to whichever of the terminal and its host-writable
    // status line takes the output at that byte; runs of printable bytes
    // through PutTextRun where the state allows it.
    int ParseHostData(const BYTE* data, int count, int isData) override;
    void ApplyRendition(int row, int column) override;

    // The ASCII slots.
    virtual void Bell() { PostDisplayOp(DOP_BELL); }
    virtual int AdvanceCursorSlot() { return AdvanceCursor(false); }
    virtual void SetFieldAttribute(WORD extBits, int code, int byte, bool blanked, bool reset);
    virtual void ApplyProtectAttribute();
    virtual void RecomputeFieldAttributes();
    virtual void ShowAttributeCells();
    virtual void SetWriteProtectAttribute(int code, int byte, bool reset);
    virtual void SetNormalAttribute(int code, int byte, bool reset);
    virtual void ApplyNormalAttribute();
    virtual void SetVideoAttribute(int code, int byte);
    virtual void NextPage();
    virtual void PrevPage();
    virtual void CursorUpN(int) {}
    virtual void CursorDownN(int) {}
    virtual void CursorLeftN(int) {}
    virtual void Set132Columns();
    virtual void Set80Columns();
    virtual void MarginBellOn() { m_asciiModes |= AMODE_MARGIN_BELL; }
    virtual void MarginBellOff() { m_asciiModes &= ~AMODE_MARGIN_BELL; }
    virtual void NewLineModeOn() { Modes(0) |= MODE_LNM; }
    virtual void NewLineModeOff() { Modes(0) &= ~MODE_LNM; }
    virtual void InsertCharacter() { InsertChars(AFILL_SPACE, 1); }
    virtual void GraphicsOn();
    virtual void GraphicsOff();
    virtual void PutDisplayChar(BYTE c, int flag);
    virtual bool GetPrecedingCell(CScreenCell* out, int row, int column);
    virtual void FindFieldStart(CURSORPOS* pos, CScreenCell* out, int row, int column);
    virtual void PropagateFieldAttribute(int row, int column, const CScreenCell& attr);
    virtual void ClearAllTabs();
    virtual void TabSlot() {}
    virtual void EmptyHook() {}
    virtual void InsertModeOn() { Modes(0) |= MODE_IRM; }
    virtual void InsertModeOff() { Modes(0) &= ~MODE_IRM; }
    virtual void EraseFieldToEnd();
    virtual void FillToEndOfPage(int fill);
    virtual void ReportCursorPosition(bool ansi, bool withPage);
    virtual int SendRowSegment(int row, int first, int last, bool all, bool terminate);
    virtual void SendString(const char* text);
    virtual void SendPage(int range, bool all);
    virtual void SetRegionLockOutside(int top, int bottom);
    virtual void ShowStatusLine();
    // The line ShowStatusLine makes (each family's own parser).
    virtual CAsciiStatusLine* MakeStatusLine();
    virtual void UpdateStatusLine();
    virtual void InitPrinterEndStrings() {}
    // Writes printable bytes (0x20-0x7E, each through the host-to-window
    // table) as PutDisplayChar would one by one, up to RunRoom of them;
    // answers how many it wrote (0: the per-character path is needed).
    virtual int PutTextRun(const BYTE*, int) { return 0; }

    void EraseLineNoOp(int, int, int) {}

    // Status line.
    void DeleteStatusLine();
    void UpdateStatusIndicators();
    void SetStatusLeftAttribute(int code, int byte);
    void SetStatusRightAttribute(int code, int byte);
    void BeginStatusLineText();
    CAsciiStatusLine* StatusLine() const { return m_pStatusLine; }

    // Fields.
    int FindProtectedInRow(int row, int start, bool force = false);
    int FindUnprotectedInRow(int row, int start, bool force = false);
    int FindUnprotectedBackInRow(int row, int start, bool force = false);
    CURSORPOS FindNextUnprotected(int row, int column, bool force = false);
    CURSORPOS FindNextProtected(int row, int column, bool force = false);
    CURSORPOS FindPrevUnprotected(int row, int column, bool force = false);
    CURSORPOS FindNextFieldCell(int row, int column);
    bool FindFirstFieldCellInRow(int row, CScreenCell* out, int* column);
    CScreenCell* GetWriteProtectAttribute() { return &m_writeProtectAttr; }

    // Editing.
    const CScreenCell* FillCell(int selector) const;
    void InsertChars(int selector, int count);
    void DeleteChars(int selector, int count);
    void ShiftCharsAcrossRows(int kind, int row0, int col0, int row1, int col1, int count, const CScreenCell& fill);
    void InsertLines(int count, int selector);
    void DeleteLines(int count, int selector);
    void InsertDeleteLines(int kind, int row, int count);
    void InsertColumn(int selector);
    void DeleteColumn();
    void EraseCells(int row, int from, int to, int selector, int flags);
    void EraseToEndOfRow(int selector, int flags);
    void EraseInPage(int selector, int flags, int kind);
    void EraseColumn(int selector, int flags, int kind);
    void EraseRect(int left, int top, int right, int bottom, int selector, int flags);
    void DrawBox(int height, int width, bool join);
    void DrawBoxRect(int left, int top, int right, int bottom, bool join);

    // Reports and sends.
    void SendRegion(int c0, int r0, int c1, int r1, bool all);
    void SendLine(int range, bool all);
    void SendMessage(bool all);
    void SendCursorChar();
    CURSORPOS FindPrevStx(int row, int column);
    CURSORPOS FindNextEtx(int row, int column);
    void SendAnswerback();
    void StoreAnswerback(const char* text);
    const std::string& StoredAnswerback() const { return m_answerback; }
    void StartCopyPrint();
    void StartTransparentPrint();
    void EndPrint();
    void PrintPageFieldsLined() { PrintPageWith(true, true); }
    void PrintPageFields() { PrintPageWith(false, true); }
    void PrintPageLined() { PrintPageWith(true, false); }
    void PrintPagePlain() { PrintPageWith(false, false); }

    // Cursor, window, locked rows, pages, columns.
    void CursorForward(int count);
    int ScrollShownWindow(int direction, int count, bool force);
    CURSORPOS RowStepUp(int row, int column);
    CURSORPOS RowStepDown(int row, int column);
    int CountUnlockedRows(int from, int to);
    void RowsToHistory(int row, int count);
    void AddressCursor(int page, int row, int column);
    void TabForwardAscii();
    void BackTab();
    void SetTabAtCursor();
    void ClearTabAtCursor();
    void LockCursorRow();
    void UnlockAllRows();
    void SetMarginBellAtCursor() { Region()->marginBell = CursorColumn() + 1; }
    void SelectLongPageMemory() { SelectPageMemory(true); }
    void SelectShortPageMemory() { SelectPageMemory(false); }
    void ScreenNormal() { SetScreenReverse(false); }
    void ScreenReverse() { SetScreenReverse(true); }
    void ResetPagesAndModes();
    void ClearDefinedKeys();

    // What every ASCII terminal's parser does first with a received byte:
    // 255 flushes; the recorder and the printer see it; monitor mode shows
    // it, ESC X or ESC u ending the mode (the held ESC is `heldBit` of
    // `stateFlags`; `indicators` updates the status line when it ends).
    // Answers -1 when the parser goes on with the byte, else its answer.
    int FilterHostByte(BYTE b, int flag, BYTE* stateFlags, BYTE heldBit, bool indicators);
    // Where a character write goes: the cursor, or, when the cell under it
    // is protected in protect mode, where the advance takes the cursor, with
    // no advance after the write (*advanceAfter false). The rendition cell
    // starts clear and the write row's cells are allocated.
    CURSORPOS BeginCharacterWrite(bool* advanceAfter);
    // A displayable byte from a parser: controls dropped, the rest through
    // the host-to-window table to PutDisplayChar.
    void PutPrintableByte(BYTE b) {
        if (b > 31) PutDisplayChar(RunByte(b, KEYBOARD_GetHostToWinTable()), 1);
    }
    // The parser a leaf made: the root's and the byte input.
    void UseParser(CParamBuffer* parser, CAsciiByteInput* input) {
        m_pParser = parser;
        SetByteInput(input);
    }
    // For the field-attribute writes (TeleVideo, Wyse 50): a run of cells
    // keeping what they hold but the character, the write-protect
    // attribute's bits removed from half-intensity cells (with `dim`, half
    // intensity added instead), the reverse bit taken from `reverseFrom`
    // when given. Stops at a field-attribute cell.
    int PutFieldRun(const BYTE* text, int count, bool dim, const CScreenCell* reverseFrom);
    // How many characters a run may write from the cursor: each lands at
    // the cursor and advances it one column without wrapping. 0 in protect,
    // insert or write-protect mode, with the margin bell, monitor mode, the
    // recorder or a printer job, and on the row's (or region's) last column.
    int RunRoom();
    // A run's byte as PutPrintable hands it on.
    static BYTE RunByte(BYTE b, const BYTE* table) { return table && table[b] ? table[b] : b; }
    // After a run of n cells from `column` on the cursor row: the row
    // written, one dirty run, the cursor n columns on.
    void EndTextRun(int column, int n);

    // The parser the host bytes go to (the leaf's); none drops them.
    void SetByteInput(CAsciiByteInput* input) { m_pByteInput = input; }

    DWORD m_asciiModes = 0;
    CScreenCell m_writeProtectAttr{0x0004, ' ', 0, EXT_PROTECTED};
    CScreenCell m_lineFill{0, ' ', 0, 0};
    CScreenCell m_spaceFill{0, ' ', ' ', 0};
    CScreenCell m_nullFill{0, ' ', 0, 0};
    CScreenCell m_protectedSpace{0x0004, ' ', ' ', EXT_PROTECTED};
    CScreenCell m_normalAttr{0, ' ', 0, 0};
    int m_writeProtectMode = 0;
    int m_writtenSinceAttribute = 1;
    CAsciiStatusLine* m_pStatusLine = nullptr;
    char m_fieldSeparator[3] = {0x1C, 0, 0};
    char m_lineTerminator[3] = {0x1F, 0, 0};
    char m_protectStart[3] = {0x1B, 0x29, 0};
    char m_protectEnd[3] = {0x1B, 0x28, 0};
    char m_textTerminator[3] = {0x0D, 0, 0};
    char m_transparentEnd[6] = {};
    char m_copyEnd[9] = {};
    CAsciiTermPrinter* m_pAsciiPrinter = nullptr;

protected:
    bool ProtectMode() const { return (m_asciiModes & AMODE_PROTECT) != 0; }
    bool InForce(const CScreenCell* cell, bool force) const {
        return cell && (cell->ext & EXT_PROTECTED) && (force || ProtectMode());
    }
    CScreenCell* CellAt(int row, int column);
    bool RowLocked(int row) const { return Ring()->RowAt(row)->IsLocked(); }
    // A protected cell's rendition: the write-protect attribute ORed in,
    // reverse on reverse giving normal.
    WORD ProtectedRendition(WORD fieldBits) const;

private:
    void PrintPageWith(bool lineAdvance, bool unprotectedOnly);
    void SelectPageMemory(bool longMemory);
    void SetScreenReverse(bool on);
    void SendBytes(const std::string& text);

    CAsciiByteInput* m_pByteInput = nullptr;
    // A host-stored answerback: session state, never the user's setting.
    std::string m_answerback;
    bool m_hasAnswerback = false;
};
