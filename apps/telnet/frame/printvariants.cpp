// The emulators' own printers: the VT family's (print extent, controller
// data only in controller jobs), the VT340's graphics printer and the ASCII
// terminals' page prints.
#include "printer.h"

#include "session_calls.h"

#include "ascii/asciiemulator.h"
#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/neighbours/display.h"
#include "core/neighbours/graphics.h"
#include "view/selection.h"
#include "view/sixel.h"

#include <tvregdraw.h>

#include <platform/win32.h>

#include <algorithm>

// ---- VT -------------------------------------------------------------------------

BOOL CVtTermPrinter::PrintControllerByte(BYTE received, BYTE translated) {
    // Auto print and page jobs leave the bytes to the screen.
    if (GetJobKind() != PRINTJOB_CONTROLLER) return FALSE;
    return CTermPrinterBase::PrintControllerByte(received, translated);
}

// Works out an inclusive row range and leaves the output to PrintScreenRange. The region's bottom
// is exclusive, so a region with top 5 and bottom 20 gives rows 5 to 19; with no region, a 24-row
// page gives 0 to 23.
void CVtTermPrinter::PrintScreen(int withHistory, int fullScreen) {
    CScreenPage* page = m_pOwner != nullptr ? m_pOwner->Page() : nullptr;
    if (page == nullptr) return;
    int first = page->m_pRegion != nullptr ? page->m_pRegion->top : 0;
    int last = page->m_pRegion != nullptr ? page->m_pRegion->bottom - 1 : page->m_rows - 1;
    const bool extent = m_pOwner->m_pModes != nullptr && (m_pOwner->Modes(0) & MODE_DECPEX) != 0;
    // Print extent mode overrides the region, and so does a request with history that isn't for
    // the full screen. Both run from row 0 to the highest row the page records.
    if (extent || (!fullScreen && withHistory)) {
        first = 0;
        last = page->m_highestRow;
    }
    PrintScreenRange(withHistory, first, last);
}

// ---- VT340 graphics -----------------------------------------------------------------

namespace {
// Null when there is no terminal window, so each caller tests the result before using it.
TVREGCONTEXT* GraphicsContext() {
    CDisplayWindow* window = TN_GetTerminalWindow();
    return window != nullptr ? window->GetGraphicsContext() : nullptr;
}
}  // namespace

// Wraps the whole graphics area in a temporary selection and lets the base class print that. Both
// corners are inclusive: 80 columns by 24 rows ends at (79, 23), and a zero size is treated as one
// cell.
void CVtGraphicsPrinter::PrintSelectionOrScreen() {
    TVREGCONTEXT* context = GraphicsContext();
    if (context == nullptr) return;
    // The graphics area is the context's text area.
    CSelection area;
    const POINT from{0, 0};
    const POINT to{std::max(context->columns, 1) - 1, std::max(context->rows, 1) - 1};
    area.Begin(255, SELBAND_SCREEN, from);
    area.Extend(255, SELBAND_SCREEN, to);
    area.StopTracking(255, to);
    SetSelectionOverride(&area);
    CTermPrinterBase::PrintSelectionOrScreen();
    // The override points at a local object, so it must be cleared before this method returns.
    SetSelectionOverride(nullptr);
}

// Tries the sixel images on this row first. A non-zero result means the line is done; zero falls
// through to the text path, as do raw jobs, which can't take drawing on a DC.
void CVtGraphicsPrinter::PrintLineCounted(int page, int row, int firstColumn, int endColumn, int groupByFace,
                                          int copyNumber, WORD* pageNumber, int atColumn, int advance) {
    TVREGCONTEXT* context = GraphicsContext();
    if (context != nullptr && context->sixelImage != nullptr && !IsRaw() && m_hDC != nullptr) {
        // Row -1 is the cursor's row, for the images as for the text.
        if (row < 0 && m_pOwner != nullptr && m_pOwner->m_pPageSet != nullptr)
            row = m_pOwner->m_pPageSet->Page(page)->m_cursor.row;
        // The images are drawn straight on the DC, so a page has to be open before the call.
        StartPageIfNone();
        if (SIXEL_PrintImages(m_hDC, m_pageWidth, m_pageHeight, context, firstColumn, endColumn, row, 1) != 0) return;
    }
    CVtTermPrinter::PrintLineCounted(page, row, firstColumn, endColumn, groupByFace, copyNumber, pageNumber, atColumn,
                                     advance);
}

// Once a graphics page has been drawn, the rows come from the graphics context rather than the
// text cells. Without one, or in a raw job, the text path does the work.
void CVtGraphicsPrinter::PrintRows(int page, int firstRow, int lastRow, int firstColumn, int endColumn, int stream,
                                   int reserved, int copyNumber, WORD* pageNumber, int atColumn, int advance) {
    TVREGCONTEXT* context = GraphicsContext();
    if (context == nullptr || !context->pageDrawn || IsRaw() || m_hDC == nullptr || m_pOwner == nullptr) {
        CVtTermPrinter::PrintRows(page, firstRow, lastRow, firstColumn, endColumn, stream, reserved, copyNumber,
                                  pageNumber, atColumn, advance);
        return;
    }
    CScreenPage* current = m_pOwner->Page();
    // An end below 1 stands for the whole page: on an 80-column page, endColumn 0 becomes 80.
    if (endColumn < 1) endColumn = current->m_columns;
    if (lastRow < 1) lastRow = current->m_rows;
    StartPageIfNone();
    // Refits the context to the paper, less one row: a height of 3300 with lines of 50 gives 65
    // rows. The max calls prevent a division by zero while no font size is set.
    context->rows = m_pageHeight / std::max(m_lineHeight, 1) - 1;
    context->columns = m_pageWidth / std::max(m_charWidth, 1);
    m_pOwner->PostDisplayOp(52);
    if (PORTING_GetInt(24) != 1) {
        firstColumn = 0;
        endColumn = current->m_columns;
    }
    TVREG_Print(context, m_hDC, m_pageWidth, m_pageHeight, firstRow, lastRow, firstColumn, endColumn);
    // TVREG_Print doesn't touch the line counter, so it is raised to at least 1 here; a higher
    // count stays.
    m_currentLine = std::max(m_currentLine, 1);
}

// ---- ASCII terminals ----------------------------------------------------------------

BOOL CAsciiPagePrinter::PrintControllerByte(BYTE received, BYTE translated) {
    if (GetJobKind() != PRINTJOB_CONTROLLER) return FALSE;
    return CTermPrinterBase::PrintControllerByte(received, translated);
}

// Runs as a job of its own and prints nothing if that job can't start. Without an ASCII emulator
// to find the fields, the unprotected-only request prints full rows.
void CAsciiPagePrinter::PrintPages(int page, int, BOOL newLinePerRow, BOOL unprotectedOnly) {
    if (m_pOwner == nullptr || m_pOwner->m_pPageSet == nullptr) return;
    int kind = PRINTJOB_LINES;
    if (!BeginJob(PRINTJOBMODE_DEFAULT, &kind)) return;
    const CScreenPage* p = m_pOwner->m_pPageSet->Page(page);
    const int rows = p->m_rows;
    const int columns = m_pOwner->m_columns;
    if (!unprotectedOnly || m_pAscii == nullptr) {
        for (int row = 0; row < rows && !Aborted(); ++row) {
            PrintLineCounted(page, row, 0, columns, newLinePerRow ? 0 : 1, 0, nullptr, 1, 0);
            if (newLinePerRow) NewLine();
        }
    } else {
        // Counts the rows already passed, so that skipped rows become blank lines: a first field
        // on row 3 gives three new lines, and a next one on row 5 gives two more.
        int printedRow = 0;
        int searchRow = 0;
        while (!Aborted()) {
            CURSORPOS field = m_pAscii->FindNextUnprotected(searchRow, 0);
            if (field.row < 0 || field.row >= rows) break;
            for (; printedRow < field.row; ++printedRow)
                if (newLinePerRow) NewLine();
            int start = field.column;
            // Walks the unprotected stretches of one row. With fields open at columns 10 to 19 and
            // from 30, it prints [10, 20), then restarts at 30; if no protected cell follows on
            // that row, the stretch runs to the last column.
            for (;;) {
                const CURSORPOS stop = m_pAscii->FindNextProtected(field.row, start);
                if (stop.row == field.row) {
                    PrintLineCounted(page, field.row, start, stop.column, 0, 0, nullptr, 1, 0);
                    const CURSORPOS next = m_pAscii->FindNextUnprotected(stop.row, stop.column);
                    if (next.row != field.row) break;
                    start = next.column;
                } else {
                    PrintLineCounted(page, field.row, start, columns, 0, 0, nullptr, 1, 0);
                    break;
                }
            }
            searchRow = field.row + 1;
        }
    }
    // Reached after an abort too, since both loops just stop, so a job that was begun is also
    // ended.
    EndJobResult(PRINTJOBMODE_DEFAULT, kind, FALSE);
}

// The cast gives null for an owner that isn't an ASCII emulator, a case PrintPages handles.
CAsciiTermPrinter* TNPRINT_CreateAsciiTermPrinter(CEmulator* owner) {
    return new CAsciiPagePrinter(owner, dynamic_cast<CAsciiEmulator*>(owner));
}
