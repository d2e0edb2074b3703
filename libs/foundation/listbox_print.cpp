// The list box printed as a table through the framework's print loop: a
// print holder (a view without a window, whose document's title is the
// job's) hands the loop's calls to the list box, which lays the columns
// out and draws each page.
#include "listbox_internal.h"

#include <framework/afxwin.h>
#include <framework/docview.h>
#include <framework/printinfo.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// One column's place on the page, in units of the printer context. The defaults describe a column
// that stays off the page, and charsPerLine never drops below 1 because PieceCount divides by it.
struct PrintColumn {
    bool printed = false;
    UINT kind = TVLB_EMPTY;
    int left = 0;
    int width = 0;
    int charsPerLine = 1;
    bool wrap = false;
};

// One job's layout, the job's user data.
struct CTVLBPrintLayout {
    PrintColumn columns[CTVListBox::kMaxColumns];
    // The part of each column's text that did not fit on the page. An empty string means that the
    // column has nothing left to print.
    std::string carried[CTVListBox::kMaxColumns];
    // While this is set, nextRow still names the row whose text is cut, and it moves on only when
    // the remainder is out.
    bool carryOver = false;
    int pageWidth = 0;
    int lineHeight = 1;
    int rowCount = 0;
    int linesPerPage = 1;
    int nextRow = 0;
    bool headerDone = false;
};

// Valid only between OnBeginPrinting, which allocates the layout, and OnEndPrinting, which deletes
// it. The pointer is not tested here.
CTVLBPrintLayout& Layout(CPrintInfo* pInfo) { return *static_cast<CTVLBPrintLayout*>(pInfo->m_lpUserData); }

// The cell type decides the sign: -1 in a TVLB_INTEGER cell gives "-1", while the same bits in a
// TVLB_LONG cell give "4294967295". The longest result has 11 characters, so 16 bytes are enough.
std::string NumberText(const CTVLBCell& cell) {
    char text[16];
    if (cell.GetType() == TVLB_INTEGER) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(cell.GetNumber()));
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(cell.GetNumber()));
    }
    return text;
}

// How many pieces of `perLine` characters a text takes: at least one.
int PieceCount(std::size_t length, int perLine) {
    // Division rounded up: 25 characters at 10 a line give (25 + 9) / 10 = 3 pieces. An empty text
    // gives 0, which the next line raises to 1 so that it still takes a line.
    const std::size_t n = (length + static_cast<std::size_t>(perLine) - 1) / static_cast<std::size_t>(perLine);
    return std::max<int>(1, static_cast<int>(n));
}

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX prints an ampersand as it is
// instead of underlining the next letter.
constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_EXTERNALLEADING | DT_NOPREFIX;

}  // namespace

class CTVLBPrintHolder : public CView {
public:
    CTVLBPrintHolder(CTVListBox* list, LPCSTR title, BOOL direct) : m_pList(list), m_bDirect(direct) {
        m_document.SetTitle(title ? title : "");
        m_pDocument = &m_document;
    }
    // The member document is destroyed before the base class destructor runs, so the base must not
    // find a pointer to it.
    ~CTVLBPrintHolder() override { m_pDocument = nullptr; }
    void OnDraw(CDC*) override {}
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        // Set before DoPreparePrinting, which reads it to choose between the default printer and
        // the print dialog.
        pInfo->m_bDirect = m_bDirect;
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override {
        pInfo->m_lpUserData = new CTVLBPrintLayout;
        m_pList->CalcPrintingDimentions(pDC, pInfo);
    }
    void OnPrepareDC(CDC*, void* pInfo) override {
        // The framework passes a null pInfo when it prepares a context for the screen. With one,
        // the call comes before each page, which is the moment to end the job.
        if (pInfo != nullptr) m_pList->CheckStopCondition(static_cast<CPrintInfo*>(pInfo));
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override { m_pList->PrintPage(pDC, pInfo); }
    void OnEndPrinting(CDC*, CPrintInfo* pInfo) override {
        delete static_cast<CTVLBPrintLayout*>(pInfo->m_lpUserData);
        pInfo->m_lpUserData = nullptr;
    }
    // The base class version deletes the view. Print owns the holder and deletes it itself, so
    // nothing may happen here.
    void PostNcDestroy() override {}

private:
    class CTitleDocument : public CDocument {};
    CTitleDocument m_document;
    CTVListBox* m_pList;
    BOOL m_bDirect;
};

void CTVListBox::Print(LPCSTR title, BOOL defaultPrinter) {
    if (m_pPrintHolder != nullptr) return;  // a job runs already
    // The pointer also serves as the busy flag: it stays set while OnFilePrint runs, so a nested
    // call to Print returns at once.
    m_pPrintHolder = new CTVLBPrintHolder(this, title, defaultPrinter);
    m_pPrintHolder->OnFilePrint();
    delete m_pPrintHolder;
    m_pPrintHolder = nullptr;
}

// The widest of the title and the column's cell texts, measured with the context it is given.
// Cells of every type are measured by GetValue, and missing rows or cells are skipped.
int CTVListBox::CalcMaxStringWidth(CDC* pDC, int column) {
    int widest = pDC->GetTextExtent(m_strTitles[column]).cx;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CTVLBRow* row = GetRow(i);
        CTVLBCell* cell = row ? row->Cell(column) : nullptr;
        if (cell != nullptr) widest = std::max<int>(widest, pDC->GetTextExtent(cell->GetValue()).cx);
    }
    return widest;
}

int CTVListBox::CalcMaxLongWidth(CDC* pDC, int column) {
    int widest = pDC->GetTextExtent(m_strTitles[column]).cx;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        CTVLBRow* row = GetRow(i);
        CTVLBCell* cell = row ? row->Cell(column) : nullptr;
        if (cell != nullptr && (cell->GetType() == TVLB_INTEGER || cell->GetType() == TVLB_LONG)) {
            const std::string text = NumberText(*cell);
            widest = std::max<int>(widest, pDC->GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx);
        }
    }
    return widest;
}

// Fills the layout that the page methods work from, or clears m_bContinuePrinting when there is
// nothing to print or no room. PrintPage tests that flag before it draws.
void CTVListBox::CalcPrintingDimentions(CDC* pDC, CPrintInfo* pInfo) {
    CTVLBPrintLayout& L = Layout(pInfo);
    L.rowCount = GetCount();
    L.nextRow = 0;
    L.carryOver = false;
    pInfo->m_bContinuePrinting = TRUE;
    if (L.rowCount == 0) {
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    pInfo->m_nCurPage = 1;
    const CSize p = pDC->GetTextExtent("P", 1);
    const int cw = std::max<int>(1, p.cx), lh = std::max<int>(1, p.cy);
    // The kinds of the first row decide which columns print.
    CTVLBRow* first = GetRow(0);
    int printed = 0, wrapping = 0, fixedSum = 0, wrapSum = 0;
    for (int i = 0; i < m_nColumns; ++i) {
        PrintColumn& c = L.columns[i];
        CTVLBCell* cell = first ? first->Cell(i) : nullptr;
        c.kind = cell ? cell->GetType() : TVLB_EMPTY;
        int w = 0;
        if (c.kind == TVLB_TEXT) {
            w = CalcMaxStringWidth(pDC, i);
            // A text column may wrap once its widest entry exceeds nine widths of "P": with cw =
            // 20, a width of 180 keeps one line and 181 wraps.
            c.wrap = w > 9 * cw;
            if (c.wrap) {
                ++wrapping;
                wrapSum += w;
            } else {
                fixedSum += w;
            }
        } else if (c.kind == TVLB_INTEGER || c.kind == TVLB_LONG) {
            w = CalcMaxLongWidth(pDC, i);
            c.wrap = false;
            fixedSum += w;
        } else {
            // The column keeps printed = false, so the placing loops and the drawing methods pass
            // over it.
            continue;
        }
        c.printed = true;
        c.width = w;
        ++printed;
    }
    L.pageWidth = pDC->GetDeviceCaps(HORZRES);
    if (printed == 0) {
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    // Each printed column needs five character widths beyond the fixed ones: with cw = 20 and 4
    // columns, a 2000 unit page takes a fixedSum of up to 1600. Wrapping widths are left out
    // because those columns can shrink.
    if (L.pageWidth < 5 * cw * printed + fixedSum) {
        AfxMessageBox("Too many colomns to print");
        pInfo->m_bContinuePrinting = FALSE;
        return;
    }
    L.lineHeight = lh;
    // However many pages the rows need: the job ends when the rows do.
    pInfo->SetMinPage(1);
    pInfo->SetMaxPage(0xFFFF);
    L.linesPerPage = std::max(1, pDC->GetDeviceCaps(VERTRES) / lh);
    const int free = L.pageWidth - fixedSum - wrapSum - 4 * cw * printed;
    int x = 0;
    if (free < 1 && wrapping > 0) {
        // Wrapping columns split what the fixed ones leave, counting one gap fewer than there are
        // columns. On a 2000 unit page with cw = 20, two fixed columns totalling 300 and one
        // wrapping, the share is 2000 - 300 - 160 = 1540, or 77 characters. The check above
        // guarantees a share of at least one character.
        const int share = (L.pageWidth - fixedSum - 4 * cw * (printed - 1)) / wrapping;
        for (PrintColumn& c : L.columns) {
            if (!c.printed) continue;
            const int w = c.wrap ? share : c.width;
            c.charsPerLine = std::max(1, w / cw);
            c.left = x;
            c.width = w + 4 * cw;
            x += c.width;
        }
    } else {
        // Everything fits, so the slack is spread evenly. For widths 300 and 460 on 2000 units
        // with cw = 20, free is 1080 and extra is 540 + 80 = 620, giving 920 and 1080.
        const int extra = std::max(0, free) / printed + 4 * cw;
        for (PrintColumn& c : L.columns) {
            if (!c.printed) continue;
            // Taken before the width grows, so a line breaks at the column's natural width and the
            // extra stays as a gap.
            c.charsPerLine = std::max(1, c.width / cw);
            c.left = x;
            c.width += extra;
            x += c.width;
        }
    }
}

void CTVListBox::CheckStopCondition(CPrintInfo* pInfo) {
    if (pInfo->m_lpUserData == nullptr) return;
    CTVLBPrintLayout& L = Layout(pInfo);
    // Tested before a page starts, so a job whose last row just filled a page ends without a blank
    // one.
    if (L.nextRow >= L.rowCount && !L.carryOver) pInfo->m_bContinuePrinting = FALSE;
}

void CTVListBox::PrintPage(CDC* pDC, CPrintInfo* pInfo) {
    if (!pInfo->m_bContinuePrinting) return;
    CTVLBPrintLayout& L = Layout(pInfo);
    int line = 0;
    if (!L.headerDone) {
        line = PrintHeader(pDC, pInfo);
        L.headerDone = true;
    }
    if (L.carryOver) line = PrintRemainder(pDC, pInfo);
    while (!L.carryOver && L.nextRow < L.rowCount && line < L.linesPerPage) line += PrintCurRow(pDC, pInfo, line);
}

int CTVListBox::PrintHeader(CDC* pDC, CPrintInfo* pInfo) {
    CTVLBPrintLayout& L = Layout(pInfo);
    const int lh = L.lineHeight;
    int most = 1;
    bool firstColumn = true;
    for (int i = 0; i < m_nColumns; ++i) {
        const PrintColumn& c = L.columns[i];
        if (!c.printed) continue;
        const std::string title = static_cast<const char*>(m_strTitles[i]);
        const int pieces = PieceCount(title.size(), c.charsPerLine);
        const int left = firstColumn ? 10 : c.left;
        firstColumn = false;
        for (int k = 0; k < pieces; ++k) {
            const std::string piece = title.substr(std::min(title.size(), static_cast<std::size_t>(k * c.charsPerLine)),
                                                   static_cast<std::size_t>(c.charsPerLine));
            CRect r(left, lh * (1 + k), L.pageWidth, lh * (2 + k));
            pDC->DrawText(piece.c_str(), static_cast<int>(piece.size()), &r, kFormat);
        }
        most = std::max(most, pieces);
    }
    CPen pen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ old = pDC->SelectObject(pen.m_hObject);
    // With lh = 50 and one title line the bottom edge is at 50 * 3 - 18 = 132, between the title's
    // end at 100 and the first row at 150.
    const int bottom = lh * (most + 2) - 18;
    pDC->MoveTo(0, 0);
    pDC->LineTo(L.pageWidth, 0);
    pDC->LineTo(L.pageWidth, bottom);
    pDC->LineTo(0, bottom);
    pDC->LineTo(0, 0);
    // The pen must be out of the context before its destructor deletes it.
    pDC->SelectObject(old);
    return most + 2;
}

namespace {

// Draws a text in pieces from `firstLine` downward; what falls on or past
// the page's end is carried to the next page. The pieces it needed.
int DrawPieces(CDC* pDC, CTVLBPrintLayout& L, int column, const std::string& text, int firstLine) {
    const PrintColumn& c = L.columns[column];
    const int pieces = PieceCount(text.size(), c.charsPerLine);
    for (int k = 0; k < pieces; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * static_cast<std::size_t>(c.charsPerLine);
        if (firstLine + k >= L.linesPerPage) {
            L.carried[column] = text.substr(std::min(at, text.size()));
            L.carryOver = true;
            break;
        }
        const std::string piece = text.substr(std::min(at, text.size()), static_cast<std::size_t>(c.charsPerLine));
        CRect r(c.left, L.lineHeight * (firstLine + k), c.left + c.width, L.lineHeight * (firstLine + k + 1));
        pDC->DrawText(piece.c_str(), static_cast<int>(piece.size()), &r, kFormat);
    }
    // The full count is returned even when the text was cut, which pushes the caller's line past
    // the page end and stops its loop.
    return pieces;
}

}  // namespace

int CTVListBox::PrintCurRow(CDC* pDC, CPrintInfo* pInfo, int firstLine) {
    CTVLBPrintLayout& L = Layout(pInfo);
    L.carryOver = false;
    CTVLBRow* row = GetRow(L.nextRow);
    int most = 1;
    for (int i = 0; row != nullptr && i < m_nColumns; ++i) {
        const PrintColumn& c = L.columns[i];
        CTVLBCell* cell = row->Cell(i);
        if (!c.printed || cell == nullptr) continue;
        // The cell's own type decides how it is drawn, not the column's kind from the first row. A
        // number takes the row's first line only and is never carried over.
        if (cell->GetType() == TVLB_INTEGER || cell->GetType() == TVLB_LONG) {
            const std::string text = NumberText(*cell);
            CRect r(c.left, L.lineHeight * firstLine, c.left + c.width, L.lineHeight * (firstLine + 1));
            pDC->DrawText(text.c_str(), static_cast<int>(text.size()), &r, kFormat);
        } else if (cell->GetType() == TVLB_TEXT) {
            most = std::max(most, DrawPieces(pDC, L, i, static_cast<const char*>(cell->GetValue()), firstLine));
        }
    }
    // A cut row stays current until PrintRemainder has finished it. A null row counts as one blank
    // line and is passed.
    if (!L.carryOver) ++L.nextRow;
    return most;
}

int CTVListBox::PrintRemainder(CDC* pDC, CPrintInfo* pInfo) {
    CTVLBPrintLayout& L = Layout(pInfo);
    L.carryOver = false;
    int most = 0;
    for (int i = 0; i < m_nColumns; ++i) {
        if (!L.columns[i].printed || L.carried[i].empty()) continue;
        // Copied and cleared first, because DrawPieces may store a new remainder in the same slot.
        const std::string text = L.carried[i];
        L.carried[i].clear();
        // A text longer than a whole page goes on over the next pages.
        most = std::max(most, DrawPieces(pDC, L, i, text, 0));
    }
    if (!L.carryOver) ++L.nextRow;
    return most;
}
