// Splitter windows: a grid of panes (usually views) with bars between them
// that the user drags. Static splitters have a fixed grid; dynamic ones
// start with one pane and grow rows and columns (up to their maximum) when
// the user drags a split box, and lose them again when a bar is dragged to
// the edge.
//
// Scroll bars are the splitter's own: WS_HSCROLL/WS_VSCROLL given at
// creation make one shared horizontal bar per column and one vertical bar
// per row, which the panes' GetScrollBarCtrl answer. The split boxes sit at
// the start of those bars (above the vertical one, left of the horizontal
// one).
#pragma once

#include <framework/dialog.h>
#include <framework/docview.h>

#include <memory>
#include <vector>

#define SPLS_DYNAMIC_SPLIT 0x0001L
#ifndef AFX_IDW_HSCROLL_FIRST
#define AFX_IDW_HSCROLL_FIRST 0xEA00
#endif
#ifndef AFX_IDW_VSCROLL_FIRST
#define AFX_IDW_VSCROLL_FIRST 0xEA10
#endif

class AFX_EXPORT CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    CSplitterWnd() = default;
    ~CSplitterWnd() override;

    // A dynamic splitter: one pane of pContext's view class, split later up
    // to nMaxRows x nMaxCols; no pane is made smaller than sizeMin.
    BOOL Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT nID = AFX_IDW_PANE_FIRST);
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Makes the pane (row, col) from its run-time class; the splitter calls
    // it for every pane a split adds, so an override may pick the class.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    // Dynamic splits: the new row (column) is added after the last one;
    // cyBefore (cxBefore) is the size left to the row (column) before it.
    virtual BOOL SplitRow(int cyBefore);
    virtual BOOL SplitColumn(int cxBefore);
    // Remove a row (column) of a dynamic splitter that has more than one.
    virtual void DeleteRow(int rowDelete);
    virtual void DeleteColumn(int colDelete);
    // Destroys one pane; an active pane first hands the activation on.
    virtual void DeleteView(int row, int col);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    BOOL IsDynamic() const { return m_bDynamic; }
    CWnd* GetPane(int row, int col) const { return GetDlgItem(static_cast<int>(IdFromRowCol(row, col))); }
    UINT IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + static_cast<UINT>(row * 16 + col); }
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol) const;
    // The pane that is its frame's active view (or has the focus).
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);

    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    // WS_HSCROLL / WS_VSCROLL: which shared bars exist. A change shows in the
    // next RecalcLayout.
    DWORD GetScrollStyle() const { return m_dwScrollStyle; }
    void SetScrollStyle(DWORD dwStyle) { m_dwScrollStyle = dwStyle & (WS_HSCROLL | WS_VSCROLL); }
    // The shared bar of pane pWnd (nBar SB_HORZ or SB_VERT), null without one.
    virtual CScrollBar* GetScrollBarCtrl(CWnd* pWnd, int nBar) const;
    // Scroll every view of pViewFrom's row (vertical part) and column
    // (horizontal part). nScrollCode holds the horizontal SB_ code in its low
    // byte and the vertical one in its high byte, 0xFF for none.
    virtual BOOL DoScroll(CView* pViewFrom, UINT nScrollCode, BOOL bDoScroll = TRUE);
    virtual BOOL DoScrollBy(CView* pViewFrom, CSize sizeScroll, BOOL bDoScroll = TRUE);

    virtual void RecalcLayout();

    enum ESplitType { splitBox, splitBar, splitIntersection, splitBorder };
    // Draws one part of the splitter; without a DC it only invalidates it.
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);
    // Draws the tracking rectangle, inverted, over the panes; it is taken
    // away by repainting what it covers.
    virtual void OnInvertTracker(const CRect& rect);

    // Hit-test codes of the split boxes and bars (StartTracking's argument).
    enum HitTestValue {
        noHit = 0,
        vSplitterBox = 1,    // above the vertical scroll bar: splits rows
        hSplitterBox = 2,    // left of the horizontal scroll bar: splits columns
        vSplitterBar1 = 101, // bar under row n - 101
        hSplitterBar1 = 201, // bar right of column n - 201
        splitterIntersection1 = 301,  // 301 + row * 16 + col
    };
    int HitTest(CPoint pt) const;
    // A drag of a split box or bar; Esc or a lost capture ends it with
    // bAccept FALSE and nothing changes.
    virtual void StartTracking(int ht);
    virtual void StopTracking(BOOL bAccept);
    BOOL IsTracking() const { return m_bTracking; }
    const CRect& GetTrackerRect() const { return m_rectTracker; }

    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    LRESULT OnCancelTracking(WPARAM wParam, LPARAM lParam);

    int m_cxSplitter = 6;
    int m_cySplitter = 6;
    // Room drawn round each pane (splitBorder); 0 leaves none.
    int m_cxBorder = 0;
    int m_cyBorder = 0;

protected:
    struct CRowColInfo {
        int nMinSize = 10;
        int nIdealSize = 0;
        int nCurSize = 0;
    };
    // Lays the sizes of one direction out over nTotal; the last one takes the rest.
    static void LayoutRowCol(std::vector<CRowColInfo>& info, int nTotal, int nSplitter);
    static int StartOf(const std::vector<CRowColInfo>& info, int index, int nSplitter);
    BOOL CreateCommon(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    BOOL HasRowSplitBox() const { return m_bDynamic && m_nRows < m_nMaxRows; }
    BOOL HasColSplitBox() const { return m_bDynamic && m_nCols < m_nMaxCols; }
    // The client area less the strips of the shared bars and split boxes.
    CRect GetInsideRect() const;
    CRect GetSplitBoxRect(BOOL bRows) const;
    CRect GetRowBarRect(int row) const;
    CRect GetColBarRect(int col) const;
    CRect GetCellRect(int row, int col) const;
    CRect TrackerFor(int ht, CPoint pt, BOOL bCols) const;
    void LayoutOnce();
    void PlaceBars(BOOL bVert, const CRect& inside);
    void ShowTracker(const CRect& rect, const CRect& rect2);
    void HideTracker();
    void MovePane(HWND hPane, const CRect& rcCell);
    // A context for the panes a split adds: the view class and document of
    // the pane they are split from.
    void ContextFor(CWnd* pFrom, CCreateContext& context) const;
    void AcceptTracking(int ht, const CRect& rcTracker, BOOL bRows);
    // Rows and columns alike: bRows picks the direction.
    BOOL SplitLine(BOOL bRows, int sizeBefore);
    void DeleteLine(BOOL bRows, int index);
    HWND PaneAt(BOOL bRows, int line, int k) const;
    CView* ViewAt(int row, int col) const;
    void RouteScroll(UINT message, UINT nSBCode, UINT nPos, HWND hScrollBar);

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nMaxRows = 0;
    int m_nMaxCols = 0;
    BOOL m_bDynamic = FALSE;
    CSize m_sizeMin = CSize(10, 10);
    CRuntimeClass* m_pDynamicViewClass = nullptr;
    DWORD m_dwScrollStyle = 0;
    std::vector<CRowColInfo> m_rowInfo;
    std::vector<CRowColInfo> m_colInfo;
    // Bars for every possible row and column, made with the splitter and
    // kept (hidden when unused) so pointers handed to panes stay valid.
    std::vector<std::unique_ptr<CScrollBar>> m_vBars;
    std::vector<std::unique_ptr<CScrollBar>> m_hBars;

    BOOL m_bTracking = FALSE;
    int m_htTrack = noHit;
    CRect m_rectTracker;
    CRect m_rectTracker2;  // the column tracker of an intersection drag
    HWND m_hWndFocusBefore = nullptr;
    BOOL m_bTrackerShown = FALSE;
    BOOL m_bInLayout = FALSE;
    BOOL m_bLayoutAgain = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};
