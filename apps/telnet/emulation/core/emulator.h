// The root of every terminal emulation: the screen of one terminal, its
// cursor, modes and rendition, and the parts that each emulation supplies.
#pragma once

#include <memory>

#include "displayop.h"
#include "dirtyregion.h"
#include "emumodes.h"
#include "screenpage.h"

class CDisplayWindow;
class CGlyphTable;
class CParamBuffer;
class CCharSets;
class CBlockSend;
class CKeyOutput;
class CSoftFont;

// What the view asks for when the user scrolls beyond the page (kind 1 by
// lines, 2 by a page, 3 a mouse press on a cell): direction 0 scrolls down,
// 1 up, 2 right, 3 left. Only kinds 1 and 2 with directions 0 and 1 are
// acted on; the cell is -1, -1 except for kind 3.
struct VT_SCROLL_REQUEST {
    int kind = 0;
    int count = 0;
    int row = -1;
    int column = -1;
    int direction = 0;
};
class CTermPrinter;

// Share flags of an emulation switch / not-owned flags.
constexpr DWORD SHARE_PAGESET = 0x1;
constexpr DWORD SHARE_MODES = 0x2;
constexpr DWORD SHARE_RENDITION = 0x4;
constexpr DWORD SHARE_COPY_SCREEN = 0x80000000;

class CEmulator {
public:
    CEmulator();
    virtual ~CEmulator();
    CEmulator(const CEmulator&) = delete;
    CEmulator& operator=(const CEmulator&) = delete;

    // Virtual operations, in table order.
    virtual int Create(CDisplayWindow* wnd) = 0;
    // Flag bit 0: rows from the screen-rows setting, else the current
    // emulator's.
    virtual int CreateFromCurrent(DWORD flags) = 0;
    virtual DWORD GetSwitchFlags(int emulationType) = 0;
    virtual void NewPageSet(CPageSet** out);
    virtual void SetPageSet(const CScreenCell* blank, int rows, int columns, int pages, int capacity,
                            int tabInterval, int shownRows);
    virtual void CreateKeyOutput();
    virtual void CreatePrinter();
    // A scroll beyond the page that the view asks the host to make.
    virtual void SendScrollRequest(const VT_SCROLL_REQUEST*) {}
    virtual BOOL IsSoftKeyMarked(int, int) { return FALSE; }
    virtual CScreenCell* GetBlankCell() { return m_pBlank; }
    virtual void PutOutputChar(BYTE c, BYTE* buffer, int* count, bool echo);
    virtual BOOL SupportsPrintModes() { return TRUE; }
    virtual BOOL RegionReachesBottom();
    virtual CURSORPOS GetViewOrigin() { return {m_firstShownRow, m_firstShownColumn}; }
    virtual int GetViewRows() { return m_shownRows; }
    virtual void ApplyColumnMode();
    virtual void CreateCharSets();
    virtual void CreateBlockSend();
    virtual void CreateParser() {}
    virtual void RefreshAll();
    virtual void FlushDisplay();
    virtual void NotifyView();
    virtual void ShiftChars(int row, int column, int count, int kind, int right, const CScreenCell* fill);
    virtual int GetRegionRight();
    virtual void EraseChars(int row, int start, int end, int flags);
    virtual void ClearScreenAndHome();
    virtual void EraseInDisplay(int kind, int flags);
    virtual void CarriageReturn();
    virtual int AdvanceCursor(bool lead);
    virtual void LineFeed();
    virtual BOOL IsNewLineMode();
    virtual void SetCursorPos(int row, int column);
    virtual void GotoRowCol(int row, int column) { SetCursorPos(row, column); }
    virtual void ResetScreen();
    virtual void SetAutoPrint(int on) = 0;
    virtual void SetPrinterController(int on) = 0;
    virtual void ResetPages();
    virtual void SoftReset();
    virtual void HardReset();
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual int ParseHostChar(BYTE b, int isData) = 0;
    // A block of host bytes, as if each went through ParseHostChar in turn;
    // an emulation whose parser takes runs of printable bytes at once
    // overrides it. Non-zero when any byte answered non-zero.
    virtual int ParseHostData(const BYTE* data, int count, int isData);
    virtual int GetColorClass() { return 1; }
    virtual void ApplyRendition(int row, int column);
    virtual void SetDbcsHalf(BYTE c);
    virtual void InitModes();
    virtual BOOL IsLocalEcho();
    virtual BOOL IsBlockMode();
    virtual int GetSendMode(int local, int b, char* text, int* length);
    virtual void SetStatusLineDisplay() {}
    // Which status line this terminal shows: 0 none, 1 the host-writable
    // line, 2 the indicator line. The window lets the keyboard focus follow
    // into a status-line view only for the host-writable one.
    virtual int GetStatusLineKind() const { return 0; }
    virtual void ApplyRowsSetting();
    virtual void OnColorsChanged() {}
    // A status line that a host is writing into is the current emulator;
    // this hands received data back to its terminal. Others have nothing
    // to hand back.
    virtual void ReturnOutput() {}
    // The terminal whose screen this emulator's is: a status line answers
    // its owner, every other emulator itself.
    virtual CEmulator* Terminal() { return this; }

    // Typed and pasted text on its way to the host (echo, new-line mode,
    // double-byte conversion); the caller's text is not changed.
    void SendText(const char* text, int length, int local, int b);
    // Makes the emulator of the new type from this, the current one; the
    // new one becomes current. Answers the previously current emulator,
    // or none when the new type is not built.
    CEmulator* MakeSwitched(int newType, int oldType);

    // Initialisation.
    int InitializeFresh(int rows, int columns, int pages, int capacity, CDisplayWindow* wnd, BOOL makeCurrent,
                        int tabInterval, int shownRows, const PAGEDESC* list);
    int Initialize(DWORD shareFlags, int rows, int columns, int pages, int capacity, int tabInterval, int shownRows,
                   const PAGEDESC* list);
    void SetBlankCell(CScreenCell* cell);
    void OnPageSetChanged();
    void SetPageSetFromList(const CScreenCell* blank, const PAGEDESC* list);
    void CopyCurrentScreen(CEmulator* from);
    void SetRowsAndPages(int rows, int pages, int shownRows);
    void CreateSoftFont();
    void DeleteSoftFont();
    void SetDefaultColors(bool foreground, bool background);
    void PrintScreen();
    void PrintAllPages();
    void PrintCursorLine();

    // Posting to the window.
    void PostDisplayOp(int code);
    void PostDisplayOpValue(int code, int value);
    void PostDisplayOpData(int code, const char* data);
    void PostDisplayOpRect(int left, int top, int right, int bottom, int code, int shape);
    void PaintRectNow(int left, int top, int right, int bottom);
    void PostGraphicsMetrics(int a, int b, int c, int d);
    void RequestScrollToCursor();
    void PostScrollLines(int direction, int count);
    void PostViewMoved(int direction, int count);
    void PostScrollRect(int left, int top, int right, int bottom, int direction, int count);
    void PostToHistory(int flag);
    void PostToHistoryEx(int firstRow, int count, int flag);
    void PostRegisEnter(int mode);
    void PostPaletteOp(HPALETTE palette);
    void PostScreenFormat(int value);
    void PostBlankCell(const CScreenCell* cell);
    void PostCursorMoved();
    void AddDirty(int lastColumn, int row, int firstColumn);
    void NoteRowWritten(int row);
    void PostScreenLines();

    // Character output and cursor movement.
    void PutChar(BYTE c);
    // Writes printable host bytes (each taken to 7 bits and through the
    // host-to-window table, as the parser's printable path does) at the
    // cursor as PutChar would one by one, up to the byte that would reach
    // the row's last column. Answers how many it wrote; 0 when the state
    // (insert mode, double-byte host, pending wrap, a row out of view, a
    // mapping that is not a plain one) needs the per-character path.
    int PutRun(const BYTE* text, int count);
    // Set by PutRun once it has validated the glyph table; a caller that
    // feeds runs back to back clears it after every byte that is not part
    // of a run (only those change the character-set state) and when it
    // returns, so the table is validated once per stretch of runs.
    bool m_glyphsValid = false;
    virtual void TabForward(int n);
    void TabBackward(int n);
    void Backspace();
    void CursorUp(int n, int column);
    void CursorDown(int n, int column);
    void CursorRight(int n);
    void CursorLeft(int n);

    // Erase, scroll, lines and pages.
    void EraseInLine(int kind, int flags);
    void EraseRect(int left, int top, int right, int bottom, int flags);
    void FillScreen(BYTE c);
    void FillRect(int left, int top, int right, int bottom, BYTE c);
    void ShiftLines(int row, int lines, int bottom, int kind);
    void ScrollRegion(int kind);
    void ScrollPage(int direction, int count);
    void ScrollView(int kind, int n);
    void SetLineSize(int finalChar);
    void ResetLineSizes();
    void SelectPage(int n);
    void SetExtAttrRange(const CURSORPOS* from, const CURSORPOS* to, int bits, bool set);
    void RescanBlink();

    // Helpers for the parts.
    CScreenPage* Page() const { return m_pPage; }
    CRowRing* Ring() const { return m_pPage->m_pRing; }
    CScrollRegion* Region() const { return m_pPage->m_pRegion; }
    int CursorRow() const { return m_pPage->m_cursor.row; }
    int CursorColumn() const { return m_pPage->m_cursor.column; }
    DWORD& Modes(int word) { return m_pModes->word[word]; }
    bool InsideRegion() const { return Region()->Contains(CursorRow(), CursorColumn()); }
    int RowWidth(int row) const { return Ring()->RowAt(row)->m_width; }
    CScreenModelContext* ScreenContext() { return m_pContext.get(); }
    CCharSets* CharSets() const { return m_pCharSets; }
    CTermPrinter* Printer() const { return m_pPrinter; }
    CDirtyRegion* Dirty() const { return m_pDirty; }
    CParamBuffer* Parser() const { return m_pParser; }
    CBlockSend* BlockSend() const { return m_pBlockSend; }
    CDisplayWindow* Window() const { return m_pWnd; }
    bool IsBound() const { return m_bound != 0; }

    int m_initialised = 0;
    CScreenCell* m_pBlank = nullptr;
    CDisplayWindow* m_pWnd = nullptr;
    CPageSet* m_pPageSet = nullptr;
    CScreenPage* m_pPage = nullptr;
    int m_columns = 80;
    int m_rows = 24;
    int m_pages = 1;
    int m_tabInterval = 8;
    int m_shownRows = 24;
    int m_firstShownColumn = 0;
    int m_firstShownRow = 0;
    int m_lastShownColumn = 79;
    int m_lastShownRow = 23;
    int m_capacity = 132;
    CScreenCell* m_pAttrCell = nullptr;
    CKeyOutput* m_pKeyOutput = nullptr;
    CParamBuffer* m_pParser = nullptr;
    CCharSets* m_pCharSets = nullptr;
    CBlockSend* m_pBlockSend = nullptr;
    CDirtyRegion* m_pDirty = nullptr;
    DISPLAYOP* m_pOp = nullptr;
    RENDITION* m_pRendition = nullptr;
    EMUMODES* m_pModes = nullptr;
    CSoftFont* m_pSoftFont = nullptr;
    int m_bound = 0;
    CTermPrinter* m_pPrinter = nullptr;
    DWORD m_shareFlags = 0;
    DWORD m_notOwned = 0;
    int m_dbcsHalf = 0;
    int m_dbcsSendState = 0;
    char m_dbcsSendBytes[3] = {0, 0, 0};

private:
    void PostOp();
    void ResetShownWindow();
    void DeletePageSet();

    // Values shared by every row of this emulator's rings; shared with the
    // emulator that takes the page set over in a switch.
    std::shared_ptr<CScreenModelContext> m_pContext;
    // The run path's mapping of host bytes in the current character sets.
    std::unique_ptr<CGlyphTable> m_pGlyphs;
    // A cursor move not yet told to the window; told once per flush.
    bool m_viewNotePending = false;
};

// The one current emulator.
extern CEmulator* g_pCurrentEmulator;
