// Posting of display operations to the terminal window.
#include <algorithm>
#include <vector>

#include "emulator.h"
#include "neighbours/display.h"

// The record behind m_pOp is one object reused for each post, and the window gets a pointer to it.
// DoDisplayOp therefore has to take what it needs before it returns, because the next post
// overwrites the fields.
void CEmulator::PostOp() {
    // An emulator that is not bound to a window (one being replaced, or a
    // headless one) has nobody to tell.
    if (m_pWnd) m_pWnd->DoDisplayOp(m_pOp);
}

void CEmulator::PostDisplayOp(int code) {
    // The record is created part-way through initialisation, so a bare code posted before that is
    // dropped here.
    if (!m_pOp) return;
    // With the "Sound" option off the host's bells (BEL, the margin bell)
    // stay silent.
    if (code == DOP_BELL && m_pModes && (Modes(1) & LMODE_BELL_OFF)) return;
    // Only the code is set here. Fields the caller did not fill keep their values from an earlier
    // operation, so a helper must fill those its operation reads before it calls this.
    m_pOp->code = code;
    PostOp();
}

void CEmulator::PostDisplayOpValue(int code, int value) {
    m_pOp->valueB = value;
    PostDisplayOp(code);
}

void CEmulator::PostDisplayOpData(int code, const char* data) {
    m_pOp->data = data;
    PostDisplayOp(code);
}

void CEmulator::PostDisplayOpRect(int left, int top, int right, int bottom, int code, int shape) {
    m_pOp->left = left;
    m_pOp->top = top;
    m_pOp->right = right;
    m_pOp->bottom = bottom;
    m_pOp->paintShape = shape;
    // Clears the 1 that PaintRectNow leaves in the shared record.
    m_pOp->valueB = 0;
    PostDisplayOp(code);
}

void CEmulator::PaintRectNow(int left, int top, int right, int bottom) {
    m_pOp->left = left;
    m_pOp->top = top;
    m_pOp->right = right;
    m_pOp->bottom = bottom;
    m_pOp->paintShape = DOP_SHAPE_STREAM;
    m_pOp->valueB = 1;
    PostDisplayOp(DOP_PAINT_RECT);
}

// The window ignores cursor-move notifications; one per flush says as much
// as one per move did.
void CEmulator::NotifyView() { m_viewNotePending = true; }

void CEmulator::PostGraphicsMetrics(int a, int b, int c, int d) {
    m_pOp->metric1 = a;
    m_pOp->metric2 = b;
    m_pOp->metric3 = c;
    m_pOp->metric4 = d;
    PostDisplayOp(DOP_GRAPHICS_METRICS);
}

void CEmulator::RequestScrollToCursor() { PostDisplayOp(DOP_SCROLL_TO_CURSOR); }

void CEmulator::PostScrollLines(int direction, int count) {
    m_pOp->count = count;
    m_pOp->direction = direction;
    PostDisplayOp(DOP_SCROLL_LINES);
}

void CEmulator::PostViewMoved(int direction, int count) {
    m_pOp->count = count;
    m_pOp->direction = direction;
    PostDisplayOp(DOP_NEWLINE_HISTORY);
}

void CEmulator::PostScrollRect(int left, int top, int right, int bottom, int direction, int count) {
    m_pOp->left = left;
    m_pOp->top = top;
    m_pOp->right = right;
    m_pOp->bottom = bottom;
    m_pOp->direction = direction;
    m_pOp->count = count;
    PostDisplayOp(DOP_SCROLL_REGION);
}

void CEmulator::PostToHistory(int flag) {
    if (m_pPage->m_erased) return;
    // Rows count from 0, so a highest written row of 4 sends 5 rows starting at row 0.
    PostToHistoryEx(0, m_pPage->m_highestRow + 1, flag);
}

void CEmulator::PostToHistoryEx(int firstRow, int count, int flag) {
    m_pOp->firstRow = firstRow;
    m_pOp->count = count;
    m_pOp->historyFlag = flag;
    PostDisplayOp(DOP_TO_HISTORY);
}

void CEmulator::PostRegisEnter(int mode) {
    m_pOp->mode = static_cast<WORD>(mode);
    PostDisplayOp(DOP_REGIS_ENTER);
}

void CEmulator::PostPaletteOp(HPALETTE palette) {
    m_pOp->palette = palette;
    PostDisplayOp(DOP_PALETTE);
}

void CEmulator::PostScreenFormat(int value) {
    m_pOp->valueA = value;
    PostDisplayOp(DOP_FONT_FIT);
}

void CEmulator::PostBlankCell(const CScreenCell* cell) {
    m_pOp->cell = cell;
    PostDisplayOp(DOP_SET_BLANK_CELL);
}

void CEmulator::PostCursorMoved() { PostDisplayOp(DOP_CURSOR_MOVED); }

// Note the argument order: the last column comes first and the first column last.
void CEmulator::AddDirty(int lastColumn, int row, int firstColumn) { m_pDirty->Add(lastColumn, row, firstColumn); }

// Raises the mark that PostToHistory uses as its row count, and never lowers it. On a 24-row page
// with the mark at 5, row 9 moves it to 9 and row 30 to 23; once it is 23, further calls do
// nothing.
void CEmulator::NoteRowWritten(int row) {
    const int last = m_pPage->m_rows - 1;
    if (m_pPage->m_highestRow < last && m_pPage->m_highestRow < row) {
        m_pPage->m_highestRow = std::min(row, last);
        PostCursorMoved();
    }
}

void CEmulator::PostScreenLines() {
    // One buffer serves every row, which works only while the window finishes with the data
    // pointer inside the call.
    std::vector<char> line(static_cast<size_t>(m_capacity) + 3);
    for (int r = 0; r < m_pPage->m_rows; ++r) {
        Ring()->RowAt(r)->GetText(line.data(), 0, m_columns, true);
        PostDisplayOpData(DOP_NOP27, line.data());
    }
}

void CEmulator::FlushDisplay() {
    m_pDirty->Flush(true);
    if (m_viewNotePending) {
        // Cleared before posting, so a move noted while the window handles the operation is kept
        // for the next flush.
        m_viewNotePending = false;
        PostDisplayOp(DOP_NOP);
    }
    PostDisplayOp(DOP_FLUSH);
}

void CEmulator::RefreshAll() {
    PostDisplayOp(DOP_SCREEN_RESIZED);
    PostDisplayOp(DOP_CURSOR_SHOW);
}
