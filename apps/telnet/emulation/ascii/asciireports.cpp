// What the ASCII terminals send on request: cursor reports, the answerback,
// characters, lines, regions, pages and STX/ETX messages with the
// emulator's delimiters; the printer modes and page prints.
#include "asciiemulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

namespace {
constexpr int kMaxColumns = 132;
constexpr BYTE kStx = 0x02;
constexpr BYTE kEtx = 0x03;
constexpr char kAck = 0x06;
// What a host may store as the answerback (the Wyse 60 keeps 20 bytes).
constexpr size_t kAnswerbackLimit = 255;
}  // namespace

void CAsciiEmulator::SendBytes(const std::string& text) {
    TN_SendToHost(TN_GetMainWindow(), reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()));
}

// Null or empty text sends nothing, so a delimiter that is not set simply drops out.
void CAsciiEmulator::SendString(const char* text) {
    if (text && *text) SendBytes(text);
}

void CAsciiEmulator::ReportCursorPosition(bool ansi, bool withPage) {
    const int row = CursorRow();
    const int column = CursorColumn();
    const int page = m_pPageSet->m_current;
    char text[40];
    if (ansi) {
        if (withPage)
            std::snprintf(text, sizeof text, "\033[%d;%d;%dR", page, row + 1, column + 1);
        else
            std::snprintf(text, sizeof text, "\033[%d;%dR", row + 1, column + 1);
    } else {
        char columnCode[3] = {};
        // Columns up to 80 take one character, column + 32: column 0 is a space, column 79 is 'o'.
        if (column <= 80) {
            columnCode[0] = static_cast<char>(column + 32);
        } else {
            // Past 80 a '~' leads and the second character starts at 33: column 81 gives "~!",
            // column 131 "~S". The one-character form ends at 'p', so the lead cannot be taken for
            // a column.
            columnCode[0] = '~';
            columnCode[1] = static_cast<char>(column - 48);
        }
        const char rowCode = static_cast<char>(row + 32);
        // The page as a digit, the form the TeleVideo page addressing reads.
        if (withPage)
            std::snprintf(text, sizeof text, "%c%c%s\r", '0' + page, rowCode, columnCode);
        else
            std::snprintf(text, sizeof text, "%c%s\r", rowCode, columnCode);
    }
    SendBytes(text);
}

// Collects the cells first to last, both included, and sends them in one call. With all set,
// protected runs go out between their marks; without it each protected cell becomes a field
// separator. A row off the page yields no text, but the terminator still goes out if asked for.
// The result counts the text without the terminator.
int CAsciiEmulator::SendRowSegment(int row, int first, int last, bool all, bool terminate) {
    std::string text;
    if (row >= 0 && row < m_pPage->m_rows) {
        bool inRun = false;
        last = std::min(last, kMaxColumns - 1);
        for (int c = std::max(first, 0); c <= last; ++c) {
            const CScreenCell* cell = CellAt(row, c);
            // Cells holding 0 are left out, not sent as spaces, and neither open nor close a
            // protected run.
            if (!cell || cell->host == 0) continue;
            const bool prot = (cell->ext & EXT_PROTECTED) && ProtectMode();
            if (!all) {
                if (prot)
                    text += m_fieldSeparator;
                else
                    text += static_cast<char>(cell->host);
                continue;
            }
            // Marks are written only where protection changes: a, protected PP, then b gives a,
            // start, PP, end, b.
            if (prot && !inRun) text += m_protectStart;
            if (!prot && inRun) text += m_protectEnd;
            inRun = prot;
            text += static_cast<char>(cell->host);
        }
        // A run that reaches the end of the segment is closed here, so a protected area over
        // several rows is marked anew on each.
        if (inRun) text += m_protectEnd;
    }
    if (!text.empty()) SendBytes(text);
    if (terminate) SendString(m_textTerminator);
    return static_cast<int>(text.size());
}

// Runs in reading order: from column 5 of row 2 to column 3 of row 4 it sends row 2 from column 5,
// row 3 whole and row 4 up to column 3. An end before the start leaves only the text terminator.
void CAsciiEmulator::SendRegion(int c0, int r0, int c1, int r1, bool all) {
    if (r0 == r1) {
        if (c1 >= c0) {
            SendRowSegment(r0, c0, c1, all, false);
            SendString(m_lineTerminator);
        }
    } else if (r0 < r1) {
        for (int r = r0; r <= r1; ++r) {
            const int first = r == r0 ? c0 : 0;
            const int last = r == r1 ? c1 : RowWidth(r) - 1;
            SendRowSegment(r, first, last, all, false);
            SendString(m_lineTerminator);
        }
    }
    SendString(m_textTerminator);
}

void CAsciiEmulator::SendPage(int range, bool all) {
    const int lastRow = m_pPage->m_rows - 1;
    const int lastColumn = RowWidth(lastRow) - 1;
    switch (range) {
    case ASEND_TO_END:
        SendRegion(CursorColumn(), CursorRow(), lastColumn, lastRow, all);
        break;
    case ASEND_FROM_START:
        SendRegion(0, 0, CursorColumn(), CursorRow(), all);
        break;
    case ASEND_ALL:
        SendRegion(0, 0, lastColumn, lastRow, all);
        break;
    default:
        break;
    }
}

// Any range other than the two partial ones sends the whole row; the text terminator ends it, not
// the line terminator.
void CAsciiEmulator::SendLine(int range, bool all) {
    const int r = CursorRow();
    const int c = CursorColumn();
    const int last = RowWidth(r) - 1;
    if (range == ASEND_TO_END)
        SendRowSegment(r, c, last, all, true);
    else if (range == ASEND_FROM_START)
        SendRowSegment(r, 0, c, all, true);
    else
        SendRowSegment(r, 0, last, all, true);
}

// With all set, a protected character goes out itself between its marks, not as a separator.
void CAsciiEmulator::SendCursorChar() { SendRowSegment(CursorRow(), CursorColumn(), CursorColumn(), true, false); }

CURSORPOS CAsciiEmulator::FindPrevStx(int row, int column) {
    for (int r = std::min(row, m_pPage->m_rows - 1); r >= 0; --r) {
        for (int c = r == row ? std::min(column, kMaxColumns - 1) : RowWidth(r) - 1; c >= 0; --c) {
            const CScreenCell* cell = CellAt(r, c);
            if (cell && cell->host == kStx) return {r, c};
        }
    }
    return kNoPos;
}

CURSORPOS CAsciiEmulator::FindNextEtx(int row, int column) {
    for (int r = std::max(row, 0); r < m_pPage->m_rows; ++r) {
        const int width = std::min(RowWidth(r), kMaxColumns);
        for (int c = r == row ? std::max(column, 0) : 0; c < width; ++c) {
            const CScreenCell* cell = CellAt(r, c);
            if (cell && cell->host == kEtx) return {r, c};
        }
    }
    return kNoPos;
}

// Sends what lies between the nearest STX at or before the cursor and the next ETX after it,
// without either. A missing STX means the start of the page, a missing ETX its end.
void CAsciiEmulator::SendMessage(bool all) {
    CURSORPOS start{0, 0};
    const CURSORPOS stx = FindPrevStx(CursorRow(), CursorColumn());
    if (stx.row >= 0) {
        start = {stx.row, stx.column + 1};
        // An STX in the last column of the last row puts the start below the page; the ETX search
        // is then skipped and SendRegion sends only the terminator.
        if (start.column >= RowWidth(stx.row)) start = {stx.row + 1, 0};
    }
    const int lastRow = m_pPage->m_rows - 1;
    CURSORPOS end{lastRow, RowWidth(lastRow) - 1};
    const CURSORPOS etx = start.row <= lastRow ? FindNextEtx(start.row, start.column) : kNoPos;
    if (etx.row >= 0) {
        // The end is inclusive, so it steps back one cell, from column 0 to the row above. An ETX
        // at the very first cell gives row -1, which SendRegion treats as empty.
        if (etx.column > 0)
            end = {etx.row, etx.column - 1};
        else
            end = {etx.row - 1, etx.row > 0 ? RowWidth(etx.row - 1) - 1 : -1};
    }
    SendRegion(start.column, start.row, end.column, end.row, all);
}

// The ACK goes out even with the answerback mode off or the text empty. A text stored by the host,
// even an empty one, takes precedence over the setting.
void CAsciiEmulator::SendAnswerback() {
    std::string text;
    if (m_asciiModes & AMODE_ANSWERBACK) {
        if (m_hasAnswerback) {
            text = m_answerback;
        } else {
            char configured[EMUSET_ANSWERBACK_SIZE] = {};
            PORTING_GetSetting(EMUSET_ANSWERBACK, configured);
            configured[sizeof configured - 1] = 0;
            text = configured;
        }
    }
    text += kAck;
    SendBytes(text);
}

void CAsciiEmulator::StoreAnswerback(const char* text) {
    // Host text stays with the session: the configured answerback is the
    // user's, and the VT family expands it as keyboard macros.
    m_answerback.assign(text ? text : "");
    if (m_answerback.size() > kAnswerbackLimit) m_answerback.resize(kAnswerbackLimit);
    m_hasAnswerback = true;
}

void CAsciiEmulator::StartCopyPrint() {
    if (!m_pAsciiPrinter) return;
    // strnlen stops at the array's size, so an end string that fills the array needs no closing
    // zero.
    m_pAsciiPrinter->SetEndString(m_copyEnd, static_cast<int>(strnlen(m_copyEnd, sizeof m_copyEnd)), PRINTJOB_AUTO);
    int kind = PRINTJOB_AUTO;
    m_pAsciiPrinter->BeginJob(0, &kind);
}

void CAsciiEmulator::StartTransparentPrint() {
    if (!m_pAsciiPrinter) return;
    m_pAsciiPrinter->SetEndString(m_transparentEnd, static_cast<int>(strnlen(m_transparentEnd, sizeof m_transparentEnd)),
                                  PRINTJOB_CONTROLLER);
    int kind = PRINTJOB_CONTROLLER;
    m_pAsciiPrinter->BeginJob(0, &kind);
}

void CAsciiEmulator::EndPrint() {
    if (!m_pAsciiPrinter) return;
    // The printer names the running kind, so this one method ends copy and transparent jobs alike.
    int kind = m_pAsciiPrinter->GetJobKind();
    m_pAsciiPrinter->EndJob(0, &kind, FALSE);
}

void CAsciiEmulator::PrintPageWith(bool lineAdvance, bool unprotectedOnly) {
    if (m_pAsciiPrinter) m_pAsciiPrinter->PrintPages(-1, 2, lineAdvance ? TRUE : FALSE, unprotectedOnly ? TRUE : FALSE);
    // The page advance depends on the mode alone and happens without a printer too.
    if (m_asciiModes & AMODE_PRINT_ADVANCES) NextPage();
}
