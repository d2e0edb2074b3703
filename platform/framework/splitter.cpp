// CSplitterWnd: static panes, their layout and dragging the bars.
#include <framework/splitter.h>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    if (pParentWnd == nullptr || nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16) return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    m_rowInfo.assign(static_cast<size_t>(nRows), CRowColInfo());
    m_colInfo.assign(static_cast<size_t>(nCols), CRowColInfo());
    return Create(nullptr, nullptr, dwStyle | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || pViewClass == nullptr) return FALSE;
    if (GetPane(row, col) != nullptr && FromHandlePermanent(GetPane(row, col)->m_hWnd) != nullptr) return FALSE;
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
    return TRUE;
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const {
    if (pWnd == nullptr || ::GetParent(pWnd->m_hWnd) != m_hWnd) return FALSE;
    UINT nID = static_cast<UINT>(pWnd->GetDlgCtrlID());
    if (nID < AFX_IDW_PANE_FIRST || nID > AFX_IDW_PANE_LAST) return FALSE;
    int row = static_cast<int>((nID - AFX_IDW_PANE_FIRST) / 16);
    int col = static_cast<int>((nID - AFX_IDW_PANE_FIRST) % 16);
    if (row >= m_nRows || col >= m_nCols) return FALSE;
    if (pRow) *pRow = row;
    if (pCol) *pCol = col;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    const CRowColInfo& info = m_rowInfo.at(static_cast<size_t>(row));
    cyCur = info.nCurSize;
    cyMin = info.nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
    if (row < 0 || row >= m_nRows) return;
    m_rowInfo[static_cast<size_t>(row)].nIdealSize = cyIdeal;
    m_rowInfo[static_cast<size_t>(row)].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    const CRowColInfo& info = m_colInfo.at(static_cast<size_t>(col));
    cxCur = info.nCurSize;
    cxMin = info.nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
    if (col < 0 || col >= m_nCols) return;
    m_colInfo[static_cast<size_t>(col)].nIdealSize = cxIdeal;
    m_colInfo[static_cast<size_t>(col)].nMinSize = cxMin;
}

void CSplitterWnd::LayoutRowCol(std::vector<CRowColInfo>& info, int nTotal, int nSplitter) {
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

void CSplitterWnd::RecalcLayout() {
    if (m_hWnd == nullptr || m_nRows == 0) return;
    CRect client;
    GetClientRect(&client);
    LayoutRowCol(m_colInfo, client.Width(), m_cxSplitter);
    LayoutRowCol(m_rowInfo, client.Height(), m_cySplitter);
    int y = 0;
    for (int row = 0; row < m_nRows; ++row) {
        int x = 0;
        int cy = m_rowInfo[static_cast<size_t>(row)].nCurSize;
        for (int col = 0; col < m_nCols; ++col) {
            int cx = m_colInfo[static_cast<size_t>(col)].nCurSize;
            HWND hPane = GetDlgItemHwnd(static_cast<int>(IdFromRowCol(row, col)));
            if (hPane != nullptr) ::MoveWindow(hPane, x, y, cx, cy, TRUE);
            x += cx + m_cxSplitter;
        }
        y += cy + m_cySplitter;
    }
    Invalidate();
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

int CSplitterWnd::HitTestBar(CPoint pt, BOOL& bVertical) const {
    int x = 0;
    for (int col = 0; col + 1 < m_nCols; ++col) {
        x += m_colInfo[static_cast<size_t>(col)].nCurSize;
        if (pt.x >= x && pt.x < x + m_cxSplitter) {
            bVertical = TRUE;
            return col;
        }
        x += m_cxSplitter;
    }
    int y = 0;
    for (int row = 0; row + 1 < m_nRows; ++row) {
        y += m_rowInfo[static_cast<size_t>(row)].nCurSize;
        if (pt.y >= y && pt.y < y + m_cySplitter) {
            bVertical = FALSE;
            return row;
        }
        y += m_cySplitter;
    }
    return -1;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
    BOOL bVertical = FALSE;
    int nIndex = HitTestBar(point, bVertical);
    if (nIndex < 0) return;
    m_bTracking = TRUE;
    m_bTrackVertical = bVertical;
    m_nTrackIndex = nIndex;
    m_nTrackPos = bVertical ? point.x : point.y;
    SetCapture();
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
    if (m_bTracking) m_nTrackPos = m_bTrackVertical ? point.x : point.y;
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point) {
    if (!m_bTracking) return;
    m_nTrackPos = m_bTrackVertical ? point.x : point.y;
    StopTracking(TRUE);
}

void CSplitterWnd::StopTracking(BOOL bAccept) {
    if (!m_bTracking) return;
    m_bTracking = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (!bAccept) return;
    std::vector<CRowColInfo>& info = m_bTrackVertical ? m_colInfo : m_rowInfo;
    int nSplitter = m_bTrackVertical ? m_cxSplitter : m_cySplitter;
    // The bar's new place sets the size of the pane before it.
    int nStart = 0;
    for (int i = 0; i < m_nTrackIndex; ++i) nStart += info[static_cast<size_t>(i)].nCurSize + nSplitter;
    info[static_cast<size_t>(m_nTrackIndex)].nIdealSize = std::max(0, m_nTrackPos - nSplitter / 2 - nStart);
    RecalcLayout();
}
