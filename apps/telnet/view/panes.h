// The painting panes of a terminal view: the history pane paints lines of
// the scroll-back history, the screen pane rows of the emulator's current
// page. Both convert between cells and pixels relative to their scroll
// origin and read the window's cell size, palette and flags.
#pragma once

#include <platform/gdi.h>
#include <platform/types.h>

#include "core/history.h"

class CPSMgr;
class CScreenPage;
struct CViewGeometry;

class CPane {
public:
    CPane(CPSMgr* view, CViewGeometry* geometry, BYTE band) : m_pView(view), m_pGeometry(geometry), m_band(band) {}
    virtual ~CPane() = default;
    CPane(const CPane&) = delete;
    CPane& operator=(const CPane&) = delete;

    virtual void Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
                       BOOL selection, BOOL exact, CScreenPage* page) = 0;
    virtual void EraseRect(HDC, BOOL, const RECT*) {}
    virtual BOOL ScrollRect(HDC dc, int dx, int dy, const RECT* rect, BOOL repaint);
    virtual void ScrollLines(HDC dc, int lines);
    virtual void OnViewSized() {}
    virtual void MoveOrigin(int column, int row);
    virtual BOOL CursorToPixel(POINT*, POINT) { return FALSE; }
    virtual BOOL CellRectToPixels(RECT*, const RECT*) { return FALSE; }
    virtual BOOL PixelToCell(POINT*, POINT) { return FALSE; }
    virtual BOOL PixelRectToCells(RECT*, const RECT*) { return FALSE; }
    virtual void SetScrollOrigin(int, int) {}
    virtual int UpdateCaretPos() { return 0; }
    virtual void CreateCaret(HWND) {}
    virtual void DestroyCaret() {}
    virtual void* GetGraphicsContext() { return nullptr; }
    virtual int GetScrollRange(int pageRows, int historyLines, int visibleRows) = 0;
    virtual int CanResize() { return 1; }
    virtual HGDIOBJ SelectAttrFont(HDC dc, WORD attr);
    virtual void SetAttrColors(HDC dc, WORD attr);

    void SetPaneRect(const RECT& rect);
    // A run of a double-width or double-height row: drawn at single size
    // into a memory bitmap and stretched by the line kind.
    void DrawSizedLineText(HDC dc, int x, int y, const char* text, int count, int kind, WORD attr);
    const RECT& PaneRect() const { return m_paneRect; }
    const RECT& VisibleCells() const { return m_visibleCells; }
    POINT Origin() const { return m_origin; }
    BYTE Band() const { return m_band; }
    void SetBand(BYTE band) { m_band = band; }
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }

protected:
    // The run drawn in the attribute's face and colours at (x, y), with
    // glyph 0 painted as a blank.
    void DrawRun(HDC dc, int x, int y, const char* text, int count, int kind, WORD attr);
    // Soft-font characters stretched from their slice of the window's glyph
    // strip to one cell each; characters outside the set drawn as "?".
    void DrawSoftGlyphs(HDC dc, int x, int y, const char* text, int count, WORD attr);
    void InvertSelection(HDC dc, int row, int length, int doubled, int x0, int y);
    void ConvertVisible();

    POINT m_origin{0, 0};
    RECT m_visibleCells{0, 0, 0, 0};
    RECT m_visiblePixels{0, 0, 0, 0};
    CPSMgr* m_pView;
    CViewGeometry* m_pGeometry;
    RECT m_selection{0, 0, 0, 0};
    BYTE m_band;
    int m_columns = 0;
    int m_rows = 0;
    RECT m_paneRect{0, 0, 0, 0};
};

class CHistoryPane : public CPane {
public:
    using CPane::CPane;
    void Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
               BOOL selection, BOOL exact, CScreenPage* page) override;
    void EraseRect(HDC dc, BOOL stream, const RECT* rect) override;
    BOOL CursorToPixel(POINT* out, POINT cell) override;
    BOOL CellRectToPixels(RECT* out, const RECT* cells) override;
    BOOL PixelToCell(POINT* out, POINT point) override;
    BOOL PixelRectToCells(RECT* out, const RECT* pixels) override;
    void SetScrollOrigin(int column, int row) override;
    int GetScrollRange(int pageRows, int historyLines, int visibleRows) override;

private:
    CHistoryRecord m_line;
};

class CScreenPane : public CPane {
public:
    using CPane::CPane;
    // Paints of screen rows done by every screen pane of the process, for
    // the figures of how often host output is drawn.
    static long long PaintsDone() { return s_paints; }
    void Paint(HDC dc, const RECT* pixels, BOOL stream, BOOL erase, BOOL blinkOnly, const RECT* cells,
               BOOL selection, BOOL exact, CScreenPage* page) override;
    void EraseRect(HDC dc, BOOL stream, const RECT* rect) override;
    BOOL CursorToPixel(POINT* out, POINT cell) override;
    BOOL CellRectToPixels(RECT* out, const RECT* cells) override;
    BOOL PixelToCell(POINT* out, POINT point) override;
    BOOL PixelRectToCells(RECT* out, const RECT* pixels) override;
    void SetScrollOrigin(int column, int row) override;
    int GetScrollRange(int pageRows, int historyLines, int visibleRows) override;
    int UpdateCaretPos() override;
    void CreateCaret(HWND window) override;
    void DestroyCaret() override;

private:
    static inline long long s_paints = 0;
    // The caret was made for a double-width row.
    int m_caretWide = 0;
    // This pane made the caret there is.
    int m_caretMade = 0;
};
