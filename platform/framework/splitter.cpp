// CSplitterWnd: static and dynamic panes, their layout, the shared scroll
// bars, split boxes and dragging the bars.
#include <framework/splitter.h>

#include <algorithm>

// Divides a window into a grid of up to 16 by 16 panes and keeps the panes, the bars between them
// and the shared scroll bars in step. Two arrays of row and column records drive everything:
// LayoutRowCol turns the wished sizes into current ones, and the rectangle helpers, painting, hit
// testing and dragging all read those current sizes. A drag runs from StartTracking through
// OnMouseMove to StopTracking, whose accepted result becomes a split, a deletion or new wished
// sizes followed by RecalcLayout. Panes are found by control id rather than by stored pointers, so
// ids must match the grid whenever lines are added or removed. Scroll messages from a shared bar
// are handed on to the panes along its row or column.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_SETCURSOR()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_CANCELMODE, OnCancelTracking)
    ON_MESSAGE(WM_CAPTURECHANGED, OnCancelTracking)
END_MESSAGE_MAP()

namespace {

constexpr int kMaxLines = 16;  // pane ids hold the row and column in 4 bits each

// The v codes concern rows: the box in the vertical bar's strip and the horizontal bars below each
// row. An intersection code counts as both a row and a column kind, so callers that test both
// handle the two directions in turn.
bool IsRowKind(int ht) {
    return ht == CSplitterWnd::vSplitterBox ||
           (ht >= CSplitterWnd::vSplitterBar1 && ht < CSplitterWnd::vSplitterBar1 + kMaxLines) ||
           ht >= CSplitterWnd::splitterIntersection1;
}

bool IsColKind(int ht) {
    return ht == CSplitterWnd::hSplitterBox ||
           (ht >= CSplitterWnd::hSplitterBar1 && ht < CSplitterWnd::hSplitterBar1 + kMaxLines) ||
           ht >= CSplitterWnd::splitterIntersection1;
}

// The bar index a hit code names in one direction (-1 for a split box).
int BarIndex(int ht, BOOL bRows) {
    // Undoes the packing done in HitTest. Row bar 1 crossing column bar 2 is coded as offset 1 *
    // 16 + 2 = 18, and 18 / 16 gives row 1, 18 % 16 gives column 2.
    if (ht >= CSplitterWnd::splitterIntersection1) {
        int n = ht - CSplitterWnd::splitterIntersection1;
        return bRows ? n / 16 : n % 16;
    }
    // A code of the other direction falls through to -1 as well, so a caller must check the kind
    // before it takes -1 to mean a split box.
    if (bRows && ht >= CSplitterWnd::vSplitterBar1 && ht < CSplitterWnd::hSplitterBar1) {
        return ht - CSplitterWnd::vSplitterBar1;
    }
    if (!bRows && ht >= CSplitterWnd::hSplitterBar1) return ht - CSplitterWnd::hSplitterBar1;
    return -1;
}

}  // namespace

CSplitterWnd::~CSplitterWnd() = default;

// Shared tail of CreateStatic and Create. Both set the counts, the limits and m_sizeMin first,
// because the records and the number of scroll bars are taken from them here.
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_dwScrollStyle = dwStyle & (WS_HSCROLL | WS_VSCROLL);
    m_vBars.clear();
    m_hBars.clear();
    // The records are filled before the window exists, since a size message during creation
    // already reaches RecalcLayout, which indexes them by m_nRows and m_nCols.
    m_rowInfo.assign(static_cast<size_t>(m_nRows), CRowColInfo());
    m_colInfo.assign(static_cast<size_t>(m_nCols), CRowColInfo());
    for (auto& info : m_rowInfo) info.nMinSize = m_sizeMin.cy;
    for (auto& info : m_colInfo) info.nMinSize = m_sizeMin.cx;
    // The shared bars are children; the splitter itself has none.
    DWORD dwWndStyle = (dwStyle & ~(WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT)) | WS_CLIPCHILDREN;
    if (!CWnd::Create(nullptr, nullptr, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
    // One bar is made for each line the grid may ever have, so a later split needs no new bar.
    // With at most 2 rows and 3 columns, i = 0 and 1 become vertical bars and i = 2 to 4
    // horizontal bars with id offsets 0 to 2. They start hidden; PlaceBars shows those in use.
    for (int i = 0; i < m_nMaxRows + m_nMaxCols; ++i) {
        BOOL bVert = i < m_nMaxRows;
        auto pBar = std::make_unique<CScrollBar>();
        UINT nBarID = bVert ? AFX_IDW_VSCROLL_FIRST + static_cast<UINT>(i)
                            : AFX_IDW_HSCROLL_FIRST + static_cast<UINT>(i - m_nMaxRows);
        if (!pBar->CWnd::Create("SCROLLBAR", nullptr, WS_CHILD | (bVert ? SBS_VERT : SBS_HORZ), CRect(0, 0, 0, 0),
                                this, nBarID)) {
            DestroyWindow();
            return FALSE;
        }
        (bVert ? m_vBars : m_hBars).push_back(std::move(pBar));
    }
    return TRUE;
}

// Makes a fixed grid without any panes. The caller fills the cells with CreateView, and the limit
// of 16 lines keeps the row and column within the pane id.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || m_hWnd != nullptr || nRows < 1 || nCols < 1 || nRows > kMaxLines ||
        nCols > kMaxLines) {
        return FALSE;
    }
    m_bDynamic = FALSE;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    // A wished size below 10 makes a row or column collapse to 0 at layout, unless SetRowInfo or
    // SetColumnInfo sets another minimum or the line is the last one, which takes the rest.
    m_sizeMin = CSize(10, 10);
    return CreateCommon(pParentWnd, dwStyle, nID);
}

// Starts a dynamic grid with one pane and remembers its view class, which SplitLine uses for later
// panes. The two maxima limit how far the user can split.
BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || m_hWnd != nullptr || pContext == nullptr || pContext->m_pNewViewClass == nullptr ||
        nMaxRows < 1 || nMaxCols < 1 || nMaxRows > kMaxLines || nMaxCols > kMaxLines) {
        return FALSE;
    }
    m_bDynamic = TRUE;
    m_nRows = m_nCols = 1;
    m_nMaxRows = nMaxRows;
    m_nMaxCols = nMaxCols;
    // Negative minimums are raised to 0; a minimum of 0 turns off the collapse in LayoutRowCol.
    m_sizeMin = CSize(std::max<LONG>(0, sizeMin.cx), std::max<LONG>(0, sizeMin.cy));
    m_pDynamicViewClass = pContext->m_pNewViewClass;
    if (!CreateCommon(pParentWnd, dwStyle, nID)) return FALSE;
    // The size can be 0 by 0 because a lone row or column is also the last one, and layout gives
    // that all the space.
    if (!CreateView(0, 0, m_pDynamicViewClass, CSize(0, 0), pContext)) {
        DestroyWindow();
        return FALSE;
    }
    RecalcLayout();
    return TRUE;
}

// Creates the object from its runtime class, then its window with the id of the cell. The cell
// must lie in the current grid and must not already hold a window with a permanent object.
BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || pViewClass == nullptr) return FALSE;
    if (GetPane(row, col) != nullptr && FromHandlePermanent(GetPane(row, col)->m_hWnd) != nullptr) return FALSE;
    // The sizes belong to the whole column and row, so a later call for another cell of the same
    // line overwrites them. They are wishes; nothing moves until RecalcLayout runs.
    m_colInfo[static_cast<size_t>(col)].nIdealSize = sizeInit.cx;
    m_rowInfo[static_cast<size_t>(row)].nIdealSize = sizeInit.cy;
    CObject* pObject = pViewClass->CreateObject();
    if (pObject == nullptr || !pObject->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete pObject;
        return FALSE;
    }
    auto* pWnd = static_cast<CWnd*>(pObject);
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                      IdFromRowCol(row, col), pContext)) {
        if (pWnd->m_hWnd == nullptr) delete pWnd;
        return FALSE;
    }
    // The first pane is what the frame's commands go to until another is chosen.
    CFrameWnd* pFrame = AfxFindParentFrame(m_hWnd);
    CView* pView = row == 0 && col == 0 ? ViewAt(0, 0) : nullptr;
    if (pFrame != nullptr && pView != nullptr && pFrame->GetActiveView() == nullptr) pFrame->SetActiveView(pView, FALSE);
    return TRUE;
}

// Looks along a line of either direction: for rows, line is the row and k the column; for columns
// the two swap. This lets SplitLine, DeleteLine and RouteScroll use one loop for both directions.
HWND CSplitterWnd::PaneAt(BOOL bRows, int line, int k) const {
    return GetDlgItemHwnd(static_cast<int>(bRows ? IdFromRowCol(line, k) : IdFromRowCol(k, line)));
}

// Yields null for an empty cell and also for a pane that is not a view, so callers can skip both
// with one test.
CView* CSplitterWnd::ViewAt(int row, int col) const {
    CWnd* pWnd = FromHandlePermanent(GetDlgItemHwnd(static_cast<int>(IdFromRowCol(row, col))));
    return pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(pWnd) : nullptr;
}

// Fills the context for a new pane so that it shows the same document as the pane it is split
// from. When that pane is no view or has no document, the frame's active document is used instead.
void CSplitterWnd::ContextFor(CWnd* pFrom, CCreateContext& context) const {
    context.m_pNewViewClass = m_pDynamicViewClass;
    context.m_pCurrentFrame = AfxFindParentFrame(m_hWnd);
    if (pFrom != nullptr && pFrom->IsKindOf(RUNTIME_CLASS(CView))) {
        context.m_pLastView = static_cast<CView*>(pFrom);
        context.m_pCurrentDoc = context.m_pLastView->GetDocument();
    }
    if (context.m_pCurrentDoc == nullptr && context.m_pCurrentFrame != nullptr) {
        context.m_pCurrentDoc = context.m_pCurrentFrame->GetActiveDocument();
    }
}

// Adds a row or column after the last one, giving the old last line sizeBefore and the new one the
// rest. It works through references to the members of the chosen direction, so both directions
// share the code. On failure the counts, records and wished size are put back.
BOOL CSplitterWnd::SplitLine(BOOL bRows, int sizeBefore) {
    int& nLines = bRows ? m_nRows : m_nCols;
    const int nMax = bRows ? m_nMaxRows : m_nMaxCols;
    const int nOther = bRows ? m_nCols : m_nRows;
    std::vector<CRowColInfo>& info = bRows ? m_rowInfo : m_colInfo;
    std::vector<CRowColInfo>& otherInfo = bRows ? m_colInfo : m_rowInfo;
    const int nSplitter = bRows ? m_cySplitter : m_cxSplitter;
    if (!m_bDynamic || m_hWnd == nullptr || nLines >= nMax || sizeBefore < 0) return FALSE;
    const size_t last = static_cast<size_t>(nLines - 1);
    const int nOldIdeal = info[last].nIdealSize;
    // What remains of the old last line after the part before the bar and the bar itself. A row of
    // 200 split at 60 with a bar of 7 leaves 200 - 60 - 7 = 133; a split too far down gives 0
    // instead of a negative size.
    const int nNewSize = std::max(0, info[last].nCurSize - sizeBefore - nSplitter);
    info[last].nIdealSize = sizeBefore;
    CRowColInfo added;
    added.nMinSize = bRows ? m_sizeMin.cy : m_sizeMin.cx;
    info.push_back(added);
    // Must precede CreateView, which refuses a row or column at or beyond the current count.
    ++nLines;
    const int lineNew = nLines - 1;
    for (int k = 0; k < nOther; ++k) {
        CCreateContext context;
        ContextFor(FromHandle(PaneAt(bRows, lineNew - 1, k)), context);
        // CreateView writes both sizes into the records, so the crossing line's own wished size is
        // passed back in and survives the split unchanged.
        int nOtherSize = otherInfo[static_cast<size_t>(k)].nIdealSize;
        CSize sizeInit = bRows ? CSize(nOtherSize, nNewSize) : CSize(nNewSize, nOtherSize);
        BOOL bOk = bRows ? CreateView(lineNew, k, m_pDynamicViewClass, sizeInit, &context)
                         : CreateView(k, lineNew, m_pDynamicViewClass, sizeInit, &context);
        if (!bOk) {
            // Back to the grid as it was: no half-made line stays.
            for (int j = 0; j < k; ++j) {
                if (HWND h = PaneAt(bRows, lineNew, j)) ::DestroyWindow(h);
            }
            // The failing cell itself may have left a window behind, so it is checked as well as
            // the cells before it.
            if (HWND h = PaneAt(bRows, lineNew, k)) ::DestroyWindow(h);
            --nLines;
            info.pop_back();
            info[last].nIdealSize = nOldIdeal;
            RecalcLayout();
            return FALSE;
        }
    }
    RecalcLayout();
    // Views made after their frame's first update get theirs now.
    if (IsWindowVisible()) {
        for (int k = 0; k < nOther; ++k) {
            if (HWND h = PaneAt(bRows, lineNew, k)) ::SendMessageA(h, WM_INITIALUPDATE, 0, 0);
        }
    }
    return TRUE;
}

BOOL CSplitterWnd::SplitRow(int cyBefore) { return SplitLine(TRUE, cyBefore); }
BOOL CSplitterWnd::SplitColumn(int cxBefore) { return SplitLine(FALSE, cxBefore); }

// Removes a row or column with its panes and closes the gap in the ids, the records and the scroll
// bars. The last remaining line cannot be removed, and a static grid is left alone.
void CSplitterWnd::DeleteLine(BOOL bRows, int index) {
    int& nLines = bRows ? m_nRows : m_nCols;
    const int nOther = bRows ? m_nCols : m_nRows;
    if (!m_bDynamic || m_hWnd == nullptr || nLines <= 1 || index < 0 || index >= nLines) return;
    // An active pane in the line hands the activation to its neighbour.
    int row = 0, col = 0;
    if (GetActivePane(&row, &col) != nullptr && (bRows ? row : col) == index) {
        int neighbour = index > 0 ? index - 1 : index + 1;
        if (bRows) {
            SetActivePane(neighbour, col);
        } else {
            SetActivePane(row, neighbour);
        }
    }
    for (int k = 0; k < nOther; ++k) DeleteView(bRows ? index : k, bRows ? k : index);
    // Lines move up in ascending order, so the id each pane takes has just been freed. With row 0
    // of three removed, row 1 becomes 0 first and then row 2 becomes 1; the other way round two
    // panes would share an id.
    for (int line = index + 1; line < nLines; ++line) {
        for (int k = 0; k < nOther; ++k) {
            HWND h = PaneAt(bRows, line, k);
            UINT nID = bRows ? IdFromRowCol(line - 1, k) : IdFromRowCol(k, line - 1);
            if (h != nullptr) ::SetWindowLongA(h, GWL_ID, static_cast<LONG>(nID));
        }
    }
    std::vector<CRowColInfo>& info = bRows ? m_rowInfo : m_colInfo;
    info.erase(info.begin() + index);
    --nLines;
    // Each line keeps its own bar (and its position); the freed one goes last.
    auto& bars = bRows ? m_vBars : m_hBars;
    std::rotate(bars.begin() + index, bars.begin() + index + 1, bars.end());
    UINT nFirst = bRows ? AFX_IDW_VSCROLL_FIRST : AFX_IDW_HSCROLL_FIRST;
    // The ids follow the new order, as the rotation moved the bar objects and not their ids.
    for (size_t i = 0; i < bars.size(); ++i) bars[i]->SetDlgCtrlID(static_cast<int>(nFirst + i));
    RecalcLayout();
}

void CSplitterWnd::DeleteRow(int rowDelete) { DeleteLine(TRUE, rowDelete); }
void CSplitterWnd::DeleteColumn(int colDelete) { DeleteLine(FALSE, colDelete); }

// Destroys one pane. If it is the frame's active view, another view in the grid is activated
// first, so that the frame is not left pointing at the destroyed one when there is a view to take
// over.
void CSplitterWnd::DeleteView(int row, int col) {
    HWND hPane = GetDlgItemHwnd(static_cast<int>(IdFromRowCol(row, col)));
    if (hPane == nullptr) return;
    CFrameWnd* pFrame = AfxFindParentFrame(m_hWnd);
    CView* pActive = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    if (pActive != nullptr && pActive->m_hWnd == hPane) {
        // The outer loop ends as soon as the activation has really moved; if the frame keeps the
        // old view, the next row is tried.
        for (int r = 0; r < m_nRows && pFrame->GetActiveView() == pActive; ++r) {
            for (int c = 0; c < m_nCols; ++c) {
                if ((r != row || c != col) && ViewAt(r, c) != nullptr) {
                    SetActivePane(r, c);
                    break;
                }
            }
        }
    }
    ::DestroyWindow(hPane);
}

// True for a direct child whose id maps to a cell of the present grid. The outputs are written on
// success alone, which callers such as RouteScroll use by presetting them to 0.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || ::GetParent(pWnd->m_hWnd) != m_hWnd) return FALSE;
    UINT nID = static_cast<UINT>(pWnd->GetDlgCtrlID());
    if (nID < AFX_IDW_PANE_FIRST || nID > AFX_IDW_PANE_LAST) return FALSE;
    // The id offset is row * 16 + column, so offset 18 is row 1, column 2.
    int row = static_cast<int>((nID - AFX_IDW_PANE_FIRST) / 16);
    int col = static_cast<int>((nID - AFX_IDW_PANE_FIRST) % 16);
    if (row >= m_nRows || col >= m_nCols) return FALSE;
    if (pRow) *pRow = row;
    if (pCol) *pCol = col;
    return TRUE;
}

// The frame's active view comes first. If that is no pane here, the focus window is tried, but it
// must be the pane itself; a control inside a pane does not count.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
    CFrameWnd* pFrame = AfxFindParentFrame(m_hWnd);
    CWnd* pPane = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    if (!IsChildPane(pPane, pRow, pCol)) {
        pPane = GetFocus();
        if (!IsChildPane(pPane, pRow, pCol)) pPane = nullptr;
    }
    return pPane;
}

// A given pWnd takes precedence over the cell. A pane that is not a view gets the focus without
// changing the frame's active view.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
    CWnd* pPane = pWnd != nullptr ? pWnd : GetPane(row, col);
    if (pPane == nullptr) return;
    CFrameWnd* pFrame = AfxFindParentFrame(m_hWnd);
    if (pFrame != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView))) pFrame->SetActiveView(static_cast<CView*>(pPane));
    // Activating the view may already have moved the focus, so it is set just when it is
    // elsewhere.
    if (::GetFocus() != pPane->m_hWnd) pPane->SetFocus();
}

// A row or column that does not exist reads as 0 and 0.
void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    const bool bValid = row >= 0 && static_cast<size_t>(row) < m_rowInfo.size();
    cyCur = bValid ? m_rowInfo[static_cast<size_t>(row)].nCurSize : 0;
    cyMin = bValid ? m_rowInfo[static_cast<size_t>(row)].nMinSize : 0;
}

// Stores the wish without moving anything; the caller runs RecalcLayout once all its sizes are
// set. An index outside the grid is ignored.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row < 0 || row >= m_nRows) return;
    m_rowInfo[static_cast<size_t>(row)].nIdealSize = cyIdeal;
    m_rowInfo[static_cast<size_t>(row)].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    const bool bValid = col >= 0 && static_cast<size_t>(col) < m_colInfo.size();
    cxCur = bValid ? m_colInfo[static_cast<size_t>(col)].nCurSize : 0;
    cxMin = bValid ? m_colInfo[static_cast<size_t>(col)].nMinSize : 0;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col < 0 || col >= m_nCols) return;
    m_colInfo[static_cast<size_t>(col)].nIdealSize = cxIdeal;
    m_colInfo[static_cast<size_t>(col)].nMinSize = cxMin;
}

// ---- geometry ------------------------------------------------------------------

void CSplitterWnd::LayoutRowCol(std::vector<CRowColInfo>& info, int nTotal, int nSplitter) {
    // Hands out the space from first to last, and the last line takes what is left whatever its
    // wished size or minimum. With 200 in total, a bar of 7 and a wish of 60, the lines get 60 and
    // 133. With a wish of 5 and a minimum of 10, they get 0 and 193.
    int nLeft = nTotal;
    for (size_t i = 0; i < info.size(); ++i) {
        if (i + 1 == info.size()) {
            info[i].nCurSize = std::max(0, nLeft);
            break;
        }
        int nSize = std::max(info[i].nIdealSize, 0);
        // A pane below its minimum collapses into its neighbour.
        if (nSize < info[i].nMinSize) nSize = 0;
        nSize = std::min(nSize, std::max(0, nLeft - nSplitter));
        info[i].nCurSize = nSize;
        nLeft -= nSize + nSplitter;
    }
}

int CSplitterWnd::StartOf(const std::vector<CRowColInfo>& info, int index, int nSplitter) {
    int nStart = 0;
    for (int i = 0; i < index && i < static_cast<int>(info.size()); ++i) {
        nStart += info[static_cast<size_t>(i)].nCurSize + nSplitter;
    }
    return nStart;
}

// The area for panes and bars: the client area less the strips at the right and bottom. A strip is
// kept for shared scroll bars and also for a split box alone, so the area can grow or shrink as
// lines come and go.
CRect CSplitterWnd::GetInsideRect() const {
    CRect rc;
    GetClientRect(&rc);
    if ((m_dwScrollStyle & WS_VSCROLL) || HasRowSplitBox()) rc.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    if ((m_dwScrollStyle & WS_HSCROLL) || HasColSplitBox()) rc.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    // A client area smaller than the strips gives an empty rectangle and not an inverted one.
    rc.right = std::max(rc.left, rc.right);
    rc.bottom = std::max(rc.top, rc.bottom);
    return rc;
}

// The row box sits at the top of the right strip and the column box at the left of the bottom
// strip. Without a box the rectangle is empty.
CRect CSplitterWnd::GetSplitBoxRect(BOOL bRows) const {
    CRect inside = GetInsideRect();
    if (bRows) {
        if (!HasRowSplitBox()) return CRect(0, 0, 0, 0);
        return CRect(inside.right, 0, inside.right + ::GetSystemMetrics(SM_CXVSCROLL), m_cySplitter);
    }
    if (!HasColSplitBox()) return CRect(0, 0, 0, 0);
    return CRect(0, inside.bottom, m_cxSplitter, inside.bottom + ::GetSystemMetrics(SM_CYHSCROLL));
}

// Bars run across the whole client area, the strips of the shared bars included.
CRect CSplitterWnd::GetRowBarRect(int row) const {
    CRect client;
    GetClientRect(&client);
    // The bar of a row lies directly below it, so row must have a successor for this to be a real
    // bar; callers loop while row + 1 < m_nRows.
    int y = StartOf(m_rowInfo, row, m_cySplitter) + m_rowInfo[static_cast<size_t>(row)].nCurSize;
    return CRect(0, y, client.right, y + m_cySplitter);
}

CRect CSplitterWnd::GetColBarRect(int col) const {
    CRect client;
    GetClientRect(&client);
    int x = StartOf(m_colInfo, col, m_cxSplitter) + m_colInfo[static_cast<size_t>(col)].nCurSize;
    return CRect(x, 0, x + m_cxSplitter, client.bottom);
}

CRect CSplitterWnd::GetCellRect(int row, int col) const {
    int x = StartOf(m_colInfo, col, m_cxSplitter);
    int y = StartOf(m_rowInfo, row, m_cySplitter);
    return CRect(x, y, x + m_colInfo[static_cast<size_t>(col)].nCurSize, y + m_rowInfo[static_cast<size_t>(row)].nCurSize);
}

void CSplitterWnd::MovePane(HWND hPane, const CRect& rcCell) {
    if (hPane == nullptr) return;
    CRect rc = rcCell;
    // The border is taken off both sides but never more than half the cell, so a cell 2 wide with
    // a border of 2 shrinks to 0 and not to -2. A collapsed cell stays at 0.
    rc.DeflateRect(std::min(m_cxBorder, rc.Width() / 2), std::min(m_cyBorder, rc.Height() / 2));
    ::MoveWindow(hPane, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
}

void CSplitterWnd::LayoutOnce() {
    CRect inside = GetInsideRect();
    // Both size passes come before any window moves, because GetCellRect adds up the current sizes
    // worked out here.
    LayoutRowCol(m_colInfo, inside.Width(), m_cxSplitter);
    LayoutRowCol(m_rowInfo, inside.Height(), m_cySplitter);
    for (int row = 0; row < m_nRows; ++row) {
        for (int col = 0; col < m_nCols; ++col) {
            MovePane(GetDlgItemHwnd(static_cast<int>(IdFromRowCol(row, col))), GetCellRect(row, col));
        }
    }
    PlaceBars(TRUE, inside);
    PlaceBars(FALSE, inside);
}

// Places the bars of one direction: each used line has its bar in the strip, level with the line's
// cells, and spare bars are hidden. The strip's edge comes from the same inside rectangle that
// sized the lines.
void CSplitterWnd::PlaceBars(BOOL bVert, const CRect& inside) {
    const auto& bars = bVert ? m_vBars : m_hBars;
    const int nLines = bVert ? m_nRows : m_nCols;
    const BOOL bShown = (m_dwScrollStyle & (bVert ? WS_VSCROLL : WS_HSCROLL)) != 0;
    const BOOL bBox = bVert ? HasRowSplitBox() : HasColSplitBox();
    for (size_t i = 0; i < bars.size(); ++i) {
        const int line = static_cast<int>(i);
        HWND hBar = bars[i]->m_hWnd;
        if (line >= nLines || !bShown) {
            ::ShowWindow(hBar, SW_HIDE);
            continue;
        }
        // Beside (below) its line; the split box, while there is one, comes first.
        CRect rc = bVert ? GetCellRect(line, 0) : GetCellRect(0, line);
        if (bVert) {
            rc.left = inside.right;
            rc.right = inside.right + ::GetSystemMetrics(SM_CXVSCROLL);
            // The first bar gives up the box's length at its start; the limit keeps its size from
            // going negative when the line is shorter than the box.
            if (line == 0 && bBox) rc.top = std::min(rc.bottom, rc.top + m_cySplitter);
        } else {
            rc.top = inside.bottom;
            rc.bottom = inside.bottom + ::GetSystemMetrics(SM_CYHSCROLL);
            if (line == 0 && bBox) rc.left = std::min(rc.right, rc.left + m_cxSplitter);
        }
        ::MoveWindow(hBar, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
        ::ShowWindow(hBar, SW_SHOWNA);
    }
}

// Brings the windows in line with the records; the size setters and CreateView leave this to a
// later call. It does nothing before creation.
void CSplitterWnd::RecalcLayout() {
    if (m_hWnd == nullptr || m_nRows == 0) return;
    // Panes that change the scroll style while being sized ask for another
    // layout; it runs after this one instead of inside it.
    if (m_bInLayout) {
        m_bLayoutAgain = TRUE;
        return;
    }
    m_bInLayout = TRUE;
    // Four passes bound the work, as a pane that changes its style on every resize would otherwise
    // keep the loop going forever.
    for (int pass = 0; pass < 4; ++pass) {
        m_bLayoutAgain = FALSE;
        LayoutOnce();
        if (!m_bLayoutAgain) break;
    }
    m_bInLayout = FALSE;
    Invalidate();
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

// ---- drawing -------------------------------------------------------------------

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) {
    // Without a DC the caller asks for a repaint of the rectangle, and OnPaint draws it later.
    if (pDC == nullptr) {
        InvalidateRect(&rect);
        return;
    }
    const COLORREF clrFace = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF clrHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF clrShadow = ::GetSysColor(COLOR_BTNSHADOW);
    switch (nType) {
    case splitBorder:
        pDC->Draw3dRect(&rect, clrShadow, clrHilite);
        break;
    case splitIntersection:
        pDC->FillSolidRect(&rect, clrFace);
        break;
    case splitBox:
    case splitBar:
        pDC->FillSolidRect(&rect, clrFace);
        pDC->Draw3dRect(&rect, clrHilite, clrShadow);
        break;
    }
}

void CSplitterWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect inside = GetInsideRect();
    // The strips of the shared bars; the bars themselves are children.
    const COLORREF clrFace = ::GetSysColor(COLOR_BTNFACE);
    if (inside.right < client.right) dc.FillSolidRect(CRect(inside.right, 0, client.right, client.bottom), clrFace);
    if (inside.bottom < client.bottom) dc.FillSolidRect(CRect(0, inside.bottom, client.right, client.bottom), clrFace);
    // The border is drawn along the edge of each cell, in the margin MovePane leaves around the
    // pane.
    if (m_cxBorder > 0 || m_cyBorder > 0) {
        for (int row = 0; row < m_nRows; ++row) {
            for (int col = 0; col < m_nCols; ++col) OnDrawSplitter(&dc, splitBorder, GetCellRect(row, col));
        }
    }
    for (int row = 0; row + 1 < m_nRows; ++row) OnDrawSplitter(&dc, splitBar, GetRowBarRect(row));
    for (int col = 0; col + 1 < m_nCols; ++col) OnDrawSplitter(&dc, splitBar, GetColBarRect(col));
    // Drawn after the bars, so that a flat face covers the raised edges where two bars cross.
    for (int row = 0; row + 1 < m_nRows; ++row) {
        for (int col = 0; col + 1 < m_nCols; ++col) {
            CRect rc;
            rc.IntersectRect(GetRowBarRect(row), GetColBarRect(col));
            OnDrawSplitter(&dc, splitIntersection, rc);
        }
    }
    if (HasRowSplitBox()) OnDrawSplitter(&dc, splitBox, GetSplitBoxRect(TRUE));
    if (HasColSplitBox()) OnDrawSplitter(&dc, splitBox, GetSplitBoxRect(FALSE));
    // What this paint covered of a tracker on the screen is inverted again;
    // the paint DC holds just the pixels painted.
    if (m_bTrackerShown) {
        for (const CRect* pRect : {&m_rectTracker, &m_rectTracker2}) {
            if (!pRect->IsRectEmpty()) dc.PatBlt(pRect->left, pRect->top, pRect->Width(), pRect->Height(), DSTINVERT);
        }
    }
}

void CSplitterWnd::OnInvertTracker(const CRect& rect) {
    if (rect.IsRectEmpty()) return;
    // Over the panes too: the DC leaves the children out only while the style asks.
    const BOOL bClip = (GetStyle() & WS_CLIPCHILDREN) != 0;
    if (bClip) ModifyStyle(WS_CLIPCHILDREN, 0);
    {
        // The block releases the DC before the clipping style is put back.
        CClientDC dc(this);
        dc.PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), DSTINVERT);
    }
    if (bClip) ModifyStyle(0, WS_CLIPCHILDREN);
}

void CSplitterWnd::ShowTracker(const CRect& rect, const CRect& rect2) {
    m_rectTracker = rect;
    m_rectTracker2 = rect2;
    OnInvertTracker(m_rectTracker);
    OnInvertTracker(m_rectTracker2);
    // Set once the pixels are inverted, because OnPaint inverts its part again whenever this is
    // set.
    m_bTrackerShown = TRUE;
}

// The tracker goes by repainting what it covered, not by inverting it back:
// a pane that painted itself meanwhile leaves nothing behind.
void CSplitterWnd::HideTracker() {
    // Cleared before the redraw: RDW_UPDATENOW paints at once, and with the flag still set OnPaint
    // would invert the tracker back onto the screen.
    m_bTrackerShown = FALSE;
    for (const CRect* pRect : {&m_rectTracker, &m_rectTracker2}) {
        if (!pRect->IsRectEmpty()) {
            ::RedrawWindow(m_hWnd, pRect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
    }
}

// ---- tracking ------------------------------------------------------------------

int CSplitterWnd::HitTest(CPoint pt) const {
    // The boxes are asked before the bars because bars run through the strips too. A collapsed
    // first column puts its bar at x = 0, over the place of the column box, and a box shown there
    // wins.
    if (HasRowSplitBox() && GetSplitBoxRect(TRUE).PtInRect(pt)) return vSplitterBox;
    if (HasColSplitBox() && GetSplitBoxRect(FALSE).PtInRect(pt)) return hSplitterBox;
    int rowHit = -1;
    int colHit = -1;
    for (int row = 0; row + 1 < m_nRows; ++row) {
        if (GetRowBarRect(row).PtInRect(pt)) rowHit = row;
    }
    for (int col = 0; col + 1 < m_nCols; ++col) {
        if (GetColBarRect(col).PtInRect(pt)) colHit = col;
    }
    // Both directions hit means a crossing, which must be tested before the single bars or it
    // would be taken for a plain row bar.
    if (rowHit >= 0 && colHit >= 0) return splitterIntersection1 + rowHit * 16 + colHit;
    if (rowHit >= 0) return vSplitterBar1 + rowHit;
    if (colHit >= 0) return hSplitterBar1 + colHit;
    return noHit;
}

// The tracker of one direction for the mouse at pt: a bar across the panes,
// kept inside the two panes it separates (for a split box, inside the last
// row or column).
CRect CSplitterWnd::TrackerFor(int ht, CPoint pt, BOOL bCols) const {
    // Works out one direction at a time; a crossing calls it twice. For rows of 100 and 80 with a
    // bar of 7, the bar may start anywhere from 0 to 107 + 80 - 7 = 180, and a mouse at y = 50
    // puts it at 50 - 3 = 47.
    const BOOL bRows = !bCols;
    const std::vector<CRowColInfo>& info = bRows ? m_rowInfo : m_colInfo;
    const int nSplitter = bRows ? m_cySplitter : m_cxSplitter;
    CRect inside = GetInsideRect();
    int index = BarIndex(ht, bRows);
    int lo, hi;
    if (index < 0) {
        lo = StartOf(info, static_cast<int>(info.size()) - 1, nSplitter);
        hi = (bRows ? inside.bottom : inside.right) - nSplitter;
    } else {
        lo = StartOf(info, index, nSplitter);
        hi = StartOf(info, index + 1, nSplitter) + info[static_cast<size_t>(index) + 1].nCurSize - nSplitter;
    }
    // Keeps the range valid for std::clamp when the panes are smaller than the bar.
    hi = std::max(lo, hi);
    int pos = std::clamp(static_cast<int>(bRows ? pt.y : pt.x) - nSplitter / 2, lo, hi);
    return bRows ? CRect(inside.left, pos, inside.right, pos + nSplitter)
                 : CRect(pos, inside.top, pos + nSplitter, inside.bottom);
}

// Starts a drag from the middle of the box or bar hit, and does nothing when one is already
// running. The first tracker rectangle is the row one for a row kind or a crossing, and otherwise
// the column one; the second is filled for a crossing alone.
void CSplitterWnd::StartTracking(int ht) {
    if (ht == noHit || m_bTracking || m_hWnd == nullptr) return;
    m_htTrack = ht;
    // The tracker starts where the box or bar is.
    CRect rcFrom;
    if (ht == vSplitterBox || ht == hSplitterBox) {
        rcFrom = GetSplitBoxRect(ht == vSplitterBox);
    } else {
        int row = BarIndex(ht, TRUE), col = BarIndex(ht, FALSE);
        rcFrom = row >= 0 ? GetRowBarRect(row) : GetColBarRect(col);
        if (row >= 0 && col >= 0) rcFrom.IntersectRect(GetRowBarRect(row), GetColBarRect(col));
    }
    CPoint ptCenter = rcFrom.CenterPoint();
    m_bTracking = TRUE;
    // Keys (Esc) come here while the drag lasts.
    m_hWndFocusBefore = ::GetFocus();
    SetFocus();
    SetCapture();
    ShowTracker(IsRowKind(ht) ? TrackerFor(ht, ptCenter, FALSE) : TrackerFor(ht, ptCenter, TRUE),
                IsRowKind(ht) && IsColKind(ht) ? TrackerFor(ht, ptCenter, TRUE) : CRect(0, 0, 0, 0));
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
    if (!m_bTracking) {
        Default();
        return;
    }
    CRect rc1 = IsRowKind(m_htTrack) ? TrackerFor(m_htTrack, point, FALSE) : TrackerFor(m_htTrack, point, TRUE);
    CRect rc2 = IsRowKind(m_htTrack) && IsColKind(m_htTrack) ? TrackerFor(m_htTrack, point, TRUE) : CRect(0, 0, 0, 0);
    // Mouse moves that leave the clamped position unchanged cause no repaint, so the tracker does
    // not flicker at the ends of its range.
    if (!::EqualRect(&rc1, &m_rectTracker) || !::EqualRect(&rc2, &m_rectTracker2)) {
        HideTracker();
        ShowTracker(rc1, rc2);
    }
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
    int ht = HitTest(point);
    if (ht != noHit) StartTracking(ht);
}

void CSplitterWnd::OnLButtonDblClk(UINT, CPoint point) {
    int ht = HitTest(point);
    if (ht == vSplitterBox || ht == hSplitterBox) {
        // A double click on a split box splits the last row (column) in half.
        BOOL bRows = ht == vSplitterBox;
        const std::vector<CRowColInfo>& info = bRows ? m_rowInfo : m_colInfo;
        int nSplitter = bRows ? m_cySplitter : m_cxSplitter;
        // A row of 200 with a bar of 7 is split at 193 / 2 = 96, leaving 97 for the new one. If
        // the row is shorter than the bar, the split is at 0.
        SplitLine(bRows, std::max(0, (info.back().nCurSize - nSplitter) / 2));
    } else if (m_bDynamic && ht != noHit) {
        // On a bar it removes the split.
        if (IsRowKind(ht)) DeleteRow(BarIndex(ht, TRUE) + 1);
        if (IsColKind(ht)) DeleteColumn(BarIndex(ht, FALSE) + 1);
    }
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point) {
    if (!m_bTracking) {
        Default();
        return;
    }
    // Brings the tracker to the point of release, because StopTracking takes its result from the
    // tracker rectangles and not from the mouse.
    OnMouseMove(0, point);
    StopTracking(TRUE);
}

void CSplitterWnd::OnKeyDown(UINT nChar, UINT, UINT) {
    if (m_bTracking && nChar == VK_ESCAPE) {
        StopTracking(FALSE);
    } else if (m_bTracking && nChar == VK_RETURN) {
        StopTracking(TRUE);
    } else {
        Default();
    }
}

// Serves two messages. In WM_CAPTURECHANGED, lParam is the window gaining the capture; if that is
// the splitter itself, the drag goes on. WM_CANCELMODE ends the drag in any case, without applying
// it.
LRESULT CSplitterWnd::OnCancelTracking(WPARAM, LPARAM lParam) {
    const MSG* pMsg = AfxGetCurrentMessage();
    BOOL bLost = pMsg->message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != m_hWnd;
    if (m_bTracking && bLost) StopTracking(FALSE);
    return Default();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT) {
    if (pWnd == this && nHitTest == HTCLIENT) {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        // During a drag the cursor follows what was grabbed, wherever the mouse is now.
        int ht = m_bTracking ? m_htTrack : HitTest(pt);
        if (ht != noHit) {
            LPCSTR idc = IsRowKind(ht) && IsColKind(ht) ? IDC_SIZEALL : IsRowKind(ht) ? IDC_SIZENS : IDC_SIZEWE;
            ::SetCursor(::LoadCursorA(nullptr, idc));
            return TRUE;
        }
    }
    return static_cast<BOOL>(Default());
}

// The single end of a drag, whether accepted or cancelled. Tracker, capture and focus are cleaned
// up first; the grid changes last and just on acceptance.
void CSplitterWnd::StopTracking(BOOL bAccept) {
    if (!m_bTracking) return;
    // Ended before the capture goes, so the capture change finds it over.
    m_bTracking = FALSE;
    HideTracker();
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    // The focus returns before the result is applied, since GetActivePane may fall back on it when
    // DeleteLine looks for the active pane. The old window may have gone during the drag, so it is
    // checked.
    if (m_hWndFocusBefore != nullptr && ::IsWindow(m_hWndFocusBefore)) ::SetFocus(m_hWndFocusBefore);
    m_hWndFocusBefore = nullptr;
    if (!bAccept) return;
    int ht = m_htTrack;
    // HideTracker takes the rectangles off the screen but leaves their values, which hold the
    // final position here.
    CRect rcRows = m_rectTracker;
    CRect rcCols = IsRowKind(ht) ? m_rectTracker2 : m_rectTracker;
    if (IsRowKind(ht)) AcceptTracking(ht, rcRows, TRUE);
    if (IsColKind(ht)) AcceptTracking(ht, rcCols, FALSE);
}

// Turns the tracker position in one direction into a change of the grid. The sizes before and
// after are measured from the tracker to the far edges of the two panes beside it.
void CSplitterWnd::AcceptTracking(int ht, const CRect& rcTracker, BOOL bRows) {
    std::vector<CRowColInfo>& info = bRows ? m_rowInfo : m_colInfo;
    const int nSplitter = bRows ? m_cySplitter : m_cxSplitter;
    const int nPos = bRows ? rcTracker.top : rcTracker.left;
    const int nEnd = bRows ? rcTracker.bottom : rcTracker.right;
    int index = BarIndex(ht, bRows);
    if (index < 0) {
        // A split box dropped with room for two panes splits the last line.
        CRect inside = GetInsideRect();
        int last = static_cast<int>(info.size()) - 1;
        int nBefore = nPos - StartOf(info, last, nSplitter);
        int nAfter = (bRows ? inside.bottom : inside.right) - nEnd;
        int nMin = bRows ? m_sizeMin.cy : m_sizeMin.cx;
        // Both parts must reach their minimum and at least 1, so dropping the box at the very
        // start of the line makes no split even with a minimum of 0. In a row of 200 with a
        // minimum of 20, a tracker at 60 to 67 gives 60 and 133 and splits.
        if (nBefore >= std::max(1, info[static_cast<size_t>(last)].nMinSize) && nAfter >= std::max(1, nMin)) {
            SplitLine(bRows, nBefore);
        }
        return;
    }
    const size_t i = static_cast<size_t>(index);
    int nBefore = nPos - StartOf(info, index, nSplitter);
    int nAfter = StartOf(info, index + 1, nSplitter) + info[i + 1].nCurSize - nEnd;
    // With a minimum of 20, a bar dropped 12 after the start of its line removes that line. This
    // side is tested first, so when both are too small the line before the bar goes. A static grid
    // skips both tests and lets layout collapse the pane.
    if (m_bDynamic && nBefore < info[i].nMinSize) {
        // Dragged onto the edge: the pane it covers goes.
        bRows ? DeleteRow(index) : DeleteColumn(index);
        return;
    }
    if (m_bDynamic && nAfter < info[i + 1].nMinSize) {
        bRows ? DeleteRow(index + 1) : DeleteColumn(index + 1);
        return;
    }
    // Only the two panes next to the bar change.
    info[i].nIdealSize = std::max(0, nBefore);
    info[i + 1].nIdealSize = std::max(0, nAfter);
    RecalcLayout();
}

// ---- scrolling -----------------------------------------------------------------

CScrollBar* CSplitterWnd::GetScrollBarCtrl(CWnd* pWnd, int nBar) const {
    int row = 0, col = 0;
    if (!IsChildPane(pWnd, &row, &col)) return nullptr;
    if (nBar == SB_VERT && (m_dwScrollStyle & WS_VSCROLL) && static_cast<size_t>(row) < m_vBars.size()) {
        return m_vBars[static_cast<size_t>(row)].get();
    }
    if (nBar == SB_HORZ && (m_dwScrollStyle & WS_HSCROLL) && static_cast<size_t>(col) < m_hBars.size()) {
        return m_hBars[static_cast<size_t>(col)].get();
    }
    return nullptr;
}

// A bar's message goes to every pane that shares the bar, each seeing the
// position the bar had before; without a bar of ours, to the panes of the
// active pane's row or column.
void CSplitterWnd::RouteScroll(UINT message, UINT nSBCode, UINT nPos, HWND hScrollBar) {
    const BOOL bVert = message == WM_VSCROLL;
    const auto& bars = bVert ? m_vBars : m_hBars;
    int index = -1;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (hScrollBar != nullptr && bars[i]->m_hWnd == hScrollBar) index = static_cast<int>(i);
    }
    if (index < 0) {
        // The zeros stand when no pane is active, so the message then goes to the first row or
        // column.
        int row = 0, col = 0;
        GetActivePane(&row, &col);
        index = bVert ? row : col;
        hScrollBar = (m_dwScrollStyle & (bVert ? WS_VSCROLL : WS_HSCROLL)) ? bars[static_cast<size_t>(index)]->m_hWnd
                                                                              : nullptr;
    }
    // Spare bars beyond the present lines have no panes to scroll.
    if (index >= (bVert ? m_nRows : m_nCols)) return;
    const int nPanes = bVert ? m_nCols : m_nRows;
    const int nOldPos = hScrollBar != nullptr ? ::GetScrollPos(hScrollBar, SB_CTL) : 0;
    for (int k = 0; k < nPanes; ++k) {
        HWND hPane = PaneAt(bVert, index, k);
        if (hPane == nullptr) continue;
        // The pane before may have moved the bar. From position 10, a first pane that scrolls one
        // line sets 11; without the reset a second pane reading the bar would go on to 12. The bar
        // is not redrawn here, which avoids a visible jump back.
        if (k > 0 && hScrollBar != nullptr) ::SetScrollPos(hScrollBar, SB_CTL, nOldPos, FALSE);
        ::SendMessageA(hPane, message, MAKEWPARAM(nSBCode, nPos), reinterpret_cast<LPARAM>(hScrollBar));
    }
}

void CSplitterWnd::OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
    RouteScroll(WM_HSCROLL, nSBCode, nPos, hScrollBar);
}

void CSplitterWnd::OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
    RouteScroll(WM_VSCROLL, nSBCode, nPos, hScrollBar);
}

// Scrolls the pane's neighbours along with it: the vertical part goes to the views in its row, the
// horizontal part to those in its column. The result is true if any of them reports true.
BOOL CSplitterWnd::DoScroll(CView* pViewFrom, UINT nScrollCode, BOOL bDoScroll) {
    int row = 0, col = 0;
    if (!IsChildPane(pViewFrom, &row, &col)) return FALSE;
    BOOL bResult = FALSE;
    const BYTE hCode = LOBYTE(nScrollCode);
    const BYTE vCode = HIBYTE(nScrollCode);
    // 0xFF in a half of the code means no scrolling in that direction. Each direction is sent with
    // the other half set to 0xFF, so a view sharing just the row is not moved sideways.
    if (vCode != 0xFF) {
        for (int c = 0; c < m_nCols; ++c) {
            if (CView* pView = ViewAt(row, c)) bResult |= pView->OnScroll(MAKEWORD(0xFF, vCode), 0, bDoScroll);
        }
    }
    if (hCode != 0xFF) {
        for (int r = 0; r < m_nRows; ++r) {
            if (CView* pView = ViewAt(r, col)) bResult |= pView->OnScroll(MAKEWORD(hCode, 0xFF), 0, bDoScroll);
        }
    }
    return bResult;
}

// Like DoScroll, but by distance, with 0 meaning no movement in that direction. For (5, 20), the
// row's views get (0, 20) and the column's views get (5, 0), so the pane itself receives both in
// two calls.
BOOL CSplitterWnd::DoScrollBy(CView* pViewFrom, CSize sizeScroll, BOOL bDoScroll) {
    int row = 0, col = 0;
    if (!IsChildPane(pViewFrom, &row, &col)) return FALSE;
    BOOL bResult = FALSE;
    if (sizeScroll.cy != 0) {
        for (int c = 0; c < m_nCols; ++c) {
            if (CView* pView = ViewAt(row, c)) bResult |= pView->OnScrollBy(CSize(0, sizeScroll.cy), bDoScroll);
        }
    }
    if (sizeScroll.cx != 0) {
        for (int r = 0; r < m_nRows; ++r) {
            if (CView* pView = ViewAt(r, col)) bResult |= pView->OnScrollBy(CSize(sizeScroll.cx, 0), bDoScroll);
        }
    }
    return bResult;
}
