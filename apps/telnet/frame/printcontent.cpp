// What the printer prints: screen rows and history lines as printed lines
// (plain text, or runs in the fonts their attributes choose), the screen,
// the selection, the history and every page, with paging, copies and the
// abort box's progress.
#include "printer.h"

#include "session_calls.h"

#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/history.h"
#include "view/selection.h"
#include "view/splitwnd.h"
#include "view/tnfont.h"

#include <framework/afxwin.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

HWND MainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->mainWindow : nullptr;
}

// Falls back to the given text when the string resource is missing or empty; longer strings are
// cut at 255 characters.
std::string LoadText(UINT id, const char* fallback) {
    char text[256] = "";
    if (::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text) <= 0) return fallback;
    return text;
}

// Gives null both when there is no terminal window and when it is not a CSplitWnd, so callers need
// only one test.
CSplitWnd* TerminalWindow() { return dynamic_cast<CSplitWnd*>(TN_GetTerminalWindow()); }

}  // namespace

bool CTermPrinterBase::Aborted() const { return TNPRINT_AbortFlag(); }

bool CTermPrinterBase::Connected() const { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED) != 0; }

CHistoryBuffer* CTermPrinterBase::History() const {
    CDisplayWindow* window = TN_GetTerminalWindow();
    return window != nullptr ? window->History() : nullptr;
}

CSelection* CTermPrinterBase::WindowSelection() const {
    CSplitWnd* window = TerminalWindow();
    return window != nullptr ? window->m_pSelection : nullptr;
}

// An override set on the printer wins over the selection in the window. The result is null when
// neither exists.
CSelection* CTermPrinterBase::PrintedSelection() const {
    return m_pSelectionOverride != nullptr ? m_pSelectionOverride : WindowSelection();
}

// The abort box may be absent, in which case the progress text is simply dropped.
void CTermPrinterBase::ShowAbortText(int control, const char* text) {
    if (HWND box = TNPRINT_AbortBox()) ::SetDlgItemTextA(box, control, text);
}

void CTermPrinterBase::ShowAbortNumber(int control, int value) {
    if (HWND box = TNPRINT_AbortBox()) ::SetDlgItemInt(box, control, static_cast<UINT>(value), FALSE);
}

// ---- lines ----------------------------------------------------------------------

void CTermPrinterBase::PrintRun(int x, const char* text, int length, WORD attr) {
    const int face = (attr & ATTR_FONT_MASK) >> ATTR_FONT_SHIFT;
    // Font slots come in groups of four, one group per face, with bold adding 1 and underline
    // adding 2. Bold underlined text in face 2 uses slot 8 + 3 = 11; a face other than 1 or 2 uses
    // the first group.
    const int base = face == 1 ? 4 : face == 2 ? 8 : 0;
    const int style = ((attr & ATTR_BOLD) ? 1 : 0) + ((attr & ATTR_UNDERLINE) ? 2 : 0);
    const int slot = SelectSlot(base + style);
    COLORREF text_ = RGB(0, 0, 0), back = RGB(255, 255, 255);
    // Invisible text takes the background colour before any swap, so both colours are equal and
    // reversing cannot bring it back.
    if (attr & ATTR_INVISIBLE) text_ = back;
    bool swap = (attr & ATTR_REVERSE) != 0;
    // The screen-wide reverse mode flips the cell's own reverse attribute, so a reversed cell on a
    // reversed screen prints black on white again.
    if (m_pOwner != nullptr && m_pOwner->m_pModes != nullptr && (m_pOwner->Modes(0) & MODE_DECSCNM)) swap = !swap;
    if (swap) std::swap(text_, back);
    ::SetTextColor(m_hDC, text_);
    ::SetBkColor(m_hDC, back);
    ::SetBkMode(m_hDC, back == RGB(255, 255, 255) ? TRANSPARENT : OPAQUE);
    ::TextOutA(m_hDC, x, (m_currentLine + 1) * m_lineHeight, text, length);
    ::SetBkColor(m_hDC, RGB(255, 255, 255));
    ::SetTextColor(m_hDC, RGB(0, 0, 0));
    ::SetBkMode(m_hDC, TRANSPARENT);
    RestoreSlot(slot);
}

// Draws the cells from first up to but not including end on the current line. A non-zero atColumn
// keeps them at their screen column, zero moves them to the left edge: with first 10 and a width
// of 8, drawing starts at x 80 or at 0.
void CTermPrinterBase::DrawCells(const char* chars, const WORD* attrs, const BYTE* written, int first, int end,
                                 int groupByFace, int atColumn) {
    if (end <= first) return;
    const int origin = atColumn ? first * m_charWidth : 0;
    // Without the private TrueType font the attributes are ignored and the line goes out as plain
    // text, with unwritten cells as spaces so that later columns keep their place.
    if (!TNFONT_PrivateTrueTypeLoaded()) {
        std::string text(chars + first, chars + end);
        for (int i = first; i < end; ++i)
            if (written != nullptr && !written[i]) text[static_cast<size_t>(i - first)] = ' ';
        // Text is sent in pieces of at most 255 characters: 300 cells make one of 255 and one of
        // 45, the second starting 255 character widths further right.
        for (size_t at = 0; at < text.size(); at += 255)
            DrawText(origin + static_cast<int>(at) * m_charWidth, text.data() + at,
                     static_cast<int>(std::min<size_t>(255, text.size() - at)));
        return;
    }
    // Decides which neighbouring cells share a run. Grouping by face keeps only the font bits, so
    // bold, underline, reverse and invisible no longer have any effect in PrintRun.
    auto key = [&](int i) { return groupByFace ? static_cast<WORD>(attrs[i] & ATTR_FONT_MASK) : attrs[i]; };
    // A skipped cell ends the run and leaves a gap, since each run's position is worked out from
    // its own column. Cells marked as drawn by graphics are left out only when runs follow the
    // full attributes.
    auto skipped = [&](int i) {
        if (written != nullptr && !written[i]) return true;
        return !groupByFace && (attrs[i] & ATTR_GRAPHICS_DRAWN) != 0;
    };
    int i = first;
    while (i < end) {
        if (skipped(i)) {
            ++i;
            continue;
        }
        // Extends the run over equal cells, up to 255. If cells 0 to 4 are bold and 5 to 9 plain,
        // two runs are drawn, at columns 0 and 5.
        int j = i + 1;
        while (j < end && !skipped(j) && key(j) == key(i) && j - i < 255) ++j;
        const int x = atColumn ? i * m_charWidth : (i - first) * m_charWidth;
        PrintRun(x, chars + i, j - i, key(i));
        i = j;
    }
}

void CTermPrinterBase::PrintLine(int page, int row, int firstColumn, int endColumn, int groupByFace, int copyNumber,
                                 const WORD* pageNumber, int atColumn, int advance) {
    // The page number is counted in the caller's variable.
    PrintLineCounted(page, row, firstColumn, endColumn, groupByFace, copyNumber, const_cast<WORD*>(pageNumber),
                     atColumn, advance);
}

// Prints one screen row, as bytes in raw mode or drawn on the page otherwise. A row outside the
// page counts as empty but still yields a line, so the spacing of the printout is kept.
void CTermPrinterBase::PrintLineCounted(int page, int row, int firstColumn, int endColumn, int groupByFace,
                                        int copyNumber, WORD* pageNumber, int atColumn, int advance) {
    if (m_hDC == nullptr || m_pOwner == nullptr || m_pOwner->m_pPageSet == nullptr) return;
    m_busy = true;
    const CScreenPage* p = m_pOwner->m_pPageSet->Page(page);
    // A negative row means the row the cursor is on.
    if (row < 0) row = p->m_cursor.row;
    const CScreenRow* r = row >= 0 && row < p->m_rows ? p->m_pRing->RowAt(row) : nullptr;
    const int used = r != nullptr ? std::min(r->m_used, r->Capacity()) : 0;
    // A negative end column means up to the last used cell, and a larger one is cut to it: with 40
    // cells used, both -1 and 80 give 40.
    const int end = endColumn < 0 ? used : std::min(endColumn, used);
    const int first = std::max(firstColumn, 0);
    // Holds at least one element even for an empty row. Cells that cannot be fetched keep these
    // defaults: a space, no attributes, counted as written.
    std::vector<char> chars(static_cast<size_t>(std::max(end, 1)), ' ');
    std::vector<WORD> attrs(chars.size(), 0);
    std::vector<BYTE> written(chars.size(), 1);
    for (int c = 0; c < end; ++c) {
        const CScreenCell* cell = r->CellAt(c);
        if (cell == nullptr) continue;
        chars[static_cast<size_t>(c)] = cell->glyph != 0 ? static_cast<char>(cell->glyph) : ' ';
        attrs[static_cast<size_t>(c)] = cell->attr;
        // A cell with no host character counts as unwritten, which DrawCells leaves blank even if
        // it holds a glyph. Raw output below does not look at this.
        written[static_cast<size_t>(c)] = cell->host != 0 ? 1 : 0;
    }
    if (IsRaw()) {
        for (int c = first; c < end; ++c) PutOutputByte(static_cast<BYTE>(chars[static_cast<size_t>(c)]));
        PutOutputText("\r\n", 2);
    } else {
        // Must run before drawing, because PrintRun takes its vertical position from
        // m_currentLine. Raw output skips the paging and line count altogether.
        LineBreakCheck(copyNumber, pageNumber);
        DrawCells(chars.data(), attrs.data(), written.data(), first, end, groupByFace, atColumn);
        if (advance) ++m_currentLine;
    }
    m_busy = false;
}

void CTermPrinterBase::PrintHistoryLine(int firstColumn, int endColumn, int row, int copy, WORD* pageNumber,
                                        int atColumn) {
    CHistoryBuffer* history = History();
    if (m_hDC == nullptr || history == nullptr) return;
    CHistoryRecord record;
    // An unreadable record is treated as an empty line, so it still takes its place on the paper.
    if (!history->ReadRecord(row, &record)) record.used = 0;
    const int used = std::clamp<int>(record.used, 0, HISTORY_COLUMNS);
    const int end = endColumn < 0 ? used : std::min(endColumn, used);
    const int first = std::max(firstColumn, 0);
    char chars[HISTORY_COLUMNS];
    WORD attrs[HISTORY_COLUMNS];
    for (int c = 0; c < HISTORY_COLUMNS; ++c) {
        chars[c] = record.cells[c].glyph != 0 ? static_cast<char>(record.cells[c].glyph) : ' ';
        attrs[c] = record.cells[c].attr;
    }
    if (IsRaw()) {
        for (int c = first; c < end; ++c) PutOutputByte(static_cast<BYTE>(chars[c]));
        PutOutputText("\r\n", 2);
        return;
    }
    LineBreakCheck(copy, pageNumber);
    // History has no record of unwritten cells, so null is passed and none is blanked for that
    // reason.
    DrawCells(chars, attrs, nullptr, first, end, 0, atColumn);
    ++m_currentLine;
}

void CTermPrinterBase::PrintRows(int page, int firstRow, int lastRow, int firstColumn, int endColumn, int stream,
                                 int, int copyNumber, WORD* pageNumber, int atColumn, int advance) {
    const int width = m_pOwner != nullptr ? m_pOwner->m_columns : 80;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (Aborted()) break;
        int first = firstColumn, end = endColumn;
        // A stream selection runs from its first cell to the end of the
        // first row, over whole middle rows and from the left edge into
        // the last row.
        if (stream && firstRow != lastRow) {
            if (row == firstRow) {
                end = -1;
            } else if (row == lastRow) {
                first = 0;
            } else {
                first = 0;
                end = width;
            }
        }
        PrintLineCounted(page, row, first, end, 0, copyNumber, pageNumber, atColumn, advance);
    }
}

// ---- commands ----------------------------------------------------------------------

void CTermPrinterBase::PrintScreenCommand(int fullScreen) {
    m_state |= PRINTSTATE_INTERACTIVE;
    m_jobMode = PRINTJOBMODE_DIALOG;
    // Passed by address: BeginJob may change the kind, and the switch below acts on the value it
    // leaves.
    int kind = PRINTJOB_SCREEN;
    if (!BeginJob(PRINTJOBMODE_DIALOG, &kind)) {
        TN_EnableMenuItem(MainWindow(), 207, 0);
        m_state &= ~PRINTSTATE_INTERACTIVE;
        return;
    }
    switch (kind) {
    case PRINTJOB_SELECTION: PrintSelection(); break;
    case PRINTJOB_ALL: PrintScreen(1, fullScreen); break;
    default: PrintScreen(0, fullScreen); break;
    }
    EndJobResult(PRINTJOBMODE_DIALOG, kind, FALSE);
    TN_EnableMenuItem(MainWindow(), 207, 0);
    m_state &= ~PRINTSTATE_INTERACTIVE;
}

void CTermPrinterBase::PrintSelectionOrScreen() {
    m_jobMode = PRINTJOBMODE_DEFAULT;
    m_state |= PRINTSTATE_INTERACTIVE;
    // Only the override leads to a selection job here; a selection in the window alone starts as a
    // screen job. BeginJob can still change the kind.
    int kind = m_pSelectionOverride != nullptr ? PRINTJOB_SELECTION : PRINTJOB_SCREEN;
    if (BeginJob(PRINTJOBMODE_DEFAULT, &kind)) {
        if (kind == PRINTJOB_SELECTION) {
            PrintSelection();
        } else {
            PrintScreen(0, 1);
        }
        EndJobResult(PRINTJOBMODE_DEFAULT, kind, FALSE);
    }
    TN_EnableMenuItem(MainWindow(), 207, 0);
    m_state &= ~PRINTSTATE_INTERACTIVE;
}

void CTermPrinterBase::PrintScreen(int withHistory, int) {
    // Stops at the highest row of the current page rather than at the page's full height.
    const int last = m_pOwner != nullptr && m_pOwner->Page() != nullptr ? m_pOwner->Page()->m_highestRow : 0;
    PrintScreenRange(withHistory, 0, last);
}

void CTermPrinterBase::PrintScreenRange(int withHistory, int first, int last) {
    const std::string terminal = LoadText(7881, "Terminal");
    for (int copy = 1; copy <= m_copies; ++copy) {
        // Page numbers start again at 1 for each copy. History and screen share the counter, and
        // the screen rows follow the history without a page break.
        WORD pageNumber = 1;
        ShowAbortNumber(1005, 1);
        ShowAbortNumber(1006, copy);
        if (withHistory) PrintHistory(copy, &pageNumber);
        // The screen is printed only while connected; the history above does not depend on that.
        if (Connected() && !Aborted()) {
            ShowAbortText(1002, terminal.c_str());
            PrintRows(-1, first, last, 0, -1, 0, 0, copy, &pageNumber, 0, 1);
        }
        if (Aborted()) break;
        // Starts the next copy on a fresh page. With two copies this happens once, after the
        // first; the last copy's page is not ended here.
        if (copy < m_copies && m_currentLine > 0) {
            EndPageIfStarted();
            m_currentLine = 0;
        }
    }
}

void CTermPrinterBase::PrintHistory(int copy, WORD* pageNumber) {
    CHistoryBuffer* history = History();
    if (history == nullptr || history->m_count <= 0) return;
    ShowAbortText(1002, LoadText(7880, "History").c_str());
    for (int row = 0; row < history->m_count; ++row) {
        if (Aborted()) break;
        PrintHistoryLine(0, -1, row, copy, pageNumber, 0);
    }
}

void CTermPrinterBase::PrintSelection() {
    CSelection* selection = PrintedSelection();
    if (selection == nullptr) return;
    // Any value but 1 treats the selection as running text. With 1 it is a block, and the same
    // left and right columns apply to every row.
    const bool stream = PORTING_GetInt(24) != 1;
    const RECT h = selection->GetHistoryRect(255);
    const RECT s = selection->GetScreenRect(255);
    const int width = m_pOwner != nullptr && m_pOwner->Page() != nullptr ? m_pOwner->Page()->m_columns : 80;
    const std::string history = LoadText(7880, "History"), terminal = LoadText(7881, "Terminal");
    for (int copy = 1; copy <= m_copies; ++copy) {
        WORD pageNumber = 1;
        // The bottom of both rectangles is exclusive, so equal top and bottom means that part has
        // nothing selected. PrintRows takes an inclusive last row and therefore gets s.bottom - 1.
        if (h.bottom > h.top) {
            ShowAbortText(1002, history.c_str());
            for (int row = h.top; row < h.bottom; ++row) {
                if (Aborted()) break;
                int first = h.left, end = h.right;
                // The same row rule as in PrintRows, needed again because history lines are
                // printed one by one. For rows 10 to 12 (bottom 13), row 10 runs to its end, 11
                // over the width and 12 from the left edge to h.right.
                if (stream && h.bottom - h.top > 1) {
                    if (row == h.top) {
                        end = -1;
                    } else if (row == h.bottom - 1) {
                        first = 0;
                    } else {
                        first = 0;
                        end = width;
                    }
                }
                PrintHistoryLine(first, end, row, copy, &pageNumber, 0);
            }
        }
        if (Connected() && s.bottom > s.top && !Aborted()) {
            ShowAbortText(1002, terminal.c_str());
            PrintRows(-1, s.top, s.bottom - 1, s.left, s.right, stream ? 1 : 0, 0, copy, &pageNumber, 0, 1);
        }
        if (Aborted()) break;
        if (copy < m_copies && m_currentLine > 0) {
            EndPageIfStarted();
            m_currentLine = 0;
        }
    }
}

// Prints every page of the page set once, each on its own paper, without looking at the copy count
// or the connection.
void CTermPrinterBase::PrintAllPages() {
    int kind = PRINTJOB_LINES;
    if (!BeginJob(PRINTJOBMODE_DEFAULT, &kind)) return;
    ShowAbortText(1002, LoadText(7881, "Terminal").c_str());
    if (m_pOwner != nullptr && m_pOwner->m_pPageSet != nullptr) {
        for (int i = 0; i < m_pOwner->m_pPageSet->m_count && !Aborted(); ++i) {
            // Each page's tab stops are loaded before its rows are printed.
            LoadPageTabStops(i);
            const CScreenPage* page = m_pOwner->m_pPageSet->Page(i);
            PrintRows(i, 0, page->m_highestRow, 0, -1, 0, 0, 0, nullptr, 0, 1);
            // A page that left no line on the current sheet does not eject an empty one.
            if (m_currentLine > 0) {
                EndPageIfStarted();
                m_currentLine = 0;
            }
        }
    }
    EndJobResult(PRINTJOBMODE_DEFAULT, kind, FALSE);
}

// The graphics engine asks for a print: a non-zero request prints the
// graphics area (or the screen), zero runs the print command.
void GFX_OnPrintRequest(int request) {
    // Without a current printer the request is dropped.
    CTermPrinterBase* printer = TNPRINT_CurrentPrinter();
    if (printer == nullptr) return;
    if (request != 0) {
        printer->PrintSelectionOrScreen();
    } else {
        printer->PrintScreenCommand(0);
    }
}
