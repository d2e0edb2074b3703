// Splitter windows: a grid of panes (usually views) with bars between them
// that the user drags. Static splitters have a fixed grid.
#pragma once

#include <framework/docview.h>

#include <vector>

class AFX_EXPORT CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override = default;

    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    CWnd* GetPane(int row, int col) const { return GetDlgItem(static_cast<int>(IdFromRowCol(row, col))); }
    UINT IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col); }
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;

    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    virtual void RecalcLayout();
    // Ends a drag of a splitter bar; with bAccept the panes take the new size.
    virtual void StopTracking(BOOL bAccept);

    void OnSize(UINT nType, int cx, int cy);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    int m_cxSplitter = 6;
    int m_cySplitter = 6;

protected:
    struct CRowColInfo {
        int nMinSize = 10;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    // Lays the sizes of one direction out over nTotal; the last one takes the rest.
    static void LayoutRowCol(std::vector<CRowColInfo>& info, int nTotal, int nSplitter);
    int HitTestBar(CPoint pt, BOOL& bVertical) const;

    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<CRowColInfo> m_rowInfo;
    std::vector<CRowColInfo> m_colInfo;
    BOOL m_bTracking = FALSE;
    BOOL m_bTrackVertical = FALSE;
    int m_nTrackIndex = -1;
    int m_nTrackPos = 0;

    DECLARE_MESSAGE_MAP()
};
