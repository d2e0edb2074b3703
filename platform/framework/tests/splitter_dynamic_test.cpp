// A frame whose client is a dynamic splitter: splitting by dragging the
// split box, removing a split by dragging the bar to the edge, cancelling a
// drag with Esc, a CreateView override choosing the class of a row, shared
// scroll bars and the active pane.
#include <framework/afxwin.h>
#include <framework/splitter.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

// Tests a CSplitterWnd by feeding mouse and key input to a real frame window and comparing pane
// rectangles, scroll bars and the active view with exact numbers. CDynFrame makes a
// CRecordingSplitter its client; that class logs some calls and passes them on to the base. A test
// sets the frame's fields first, then calls Open, which creates the windows and measures client,
// the base of the expected rectangles. The numbers rest on a bar 6 pixels thick: a pane ending at
// 100 is followed by one starting at 106.
class CDynDoc : public CDocument {
    DECLARE_DYNCREATE(CDynDoc)
};
IMPLEMENT_DYNCREATE(CDynDoc, CDocument)

class CDynView : public CView {
    DECLARE_DYNCREATE(CDynView)
public:
    // Lets a test see that a new pane gets its initial update once and that splitting does not
    // send a second one to the old pane.
    int m_nInitialUpdates = 0;
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { ++m_nInitialUpdates; }
};
IMPLEMENT_DYNCREATE(CDynView, CView)

class COtherDynView : public CDynView {
    DECLARE_DYNCREATE(COtherDynView)
};
IMPLEMENT_DYNCREATE(COtherDynView, CDynView)

class CScrollPane : public CScrollView {
    DECLARE_DYNCREATE(CScrollPane)
public:
    void OnDraw(CDC*) override {}
    // The total of 2000 by 3000 is far larger than the 400 by 300 frame, so both directions can
    // scroll. The last size is the line step: one click on an arrow moves 10.
    void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(2000, 3000), CSize(100, 100), CSize(10, 10)); }
};
IMPLEMENT_DYNCREATE(CScrollPane, CScrollView)

// Views whose window class keeps one device context for the window's life.
class COwnDcView : public CDynView {
    DECLARE_DYNCREATE(COwnDcView)
public:
    // The class is replaced before the window exists, since CS_OWNDC belongs to the window class.
    // Returning FALSE when registration fails stops the creation.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.lpszClass = AfxRegisterWndClass(CS_OWNDC | CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
        return cs.lpszClass != nullptr;
    }
};
IMPLEMENT_DYNCREATE(COwnDcView, CDynView)

// Records what the splitter machinery asks of its overridable members.
class CRecordingSplitter : public CSplitterWnd {
public:
    std::vector<int> m_deletedRows;
    std::vector<BOOL> m_stops;
    std::multiset<int> m_drawn;
    CRuntimeClass* m_pSecondRowClass = nullptr;

    BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) override {
        if (row == 1 && m_pSecondRowClass != nullptr) pViewClass = m_pSecondRowClass;
        return CSplitterWnd::CreateView(row, col, pViewClass, sizeInit, pContext);
    }
    void DeleteRow(int rowDelete) override {
        // Logged before the base runs, so a request counts even if the base refuses it, as it does
        // for the only row.
        m_deletedRows.push_back(rowDelete);
        CSplitterWnd::DeleteRow(rowDelete);
    }
    void StopTracking(BOOL bAccept) override {
        // IsTracking is asked before the base call, which ends the tracking. A stop without a drag
        // in progress is not logged, so the list holds one entry per finished drag: TRUE for a
        // drop, FALSE for Esc.
        if (IsTracking()) m_stops.push_back(bAccept);
        CSplitterWnd::StopTracking(bAccept);
    }
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override {
        // A call without a device context paints nothing, so it is passed on but not counted.
        if (pDC != nullptr) m_drawn.insert(nType);
        CSplitterWnd::OnDrawSplitter(pDC, nType, rect);
    }
};

class CDynFrame : public CFrameWnd {
public:
    CRecordingSplitter m_wndSplitter;
    // This and the fields below are read once, in OnCreateClient, so a change after Create has no
    // effect.
    int m_nMaxRows = 2;
    int m_nMaxCols = 1;
    bool m_bStaticGrid = false;
    CRuntimeClass* m_pSecondRowClass = nullptr;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
        // Copied first because the static grid makes row 1 a few lines down, through the override
        // that reads it.
        m_wndSplitter.m_pSecondRowClass = m_pSecondRowClass;
        if (m_bStaticGrid) {
            // Row 0 gets 80 pixels; row 1 asks for 0 but, being last, takes what is left. The
            // chain stops at the first failure, and the FALSE then makes the frame's creation
            // fail.
            return m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE | WS_VSCROLL) &&
                   m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CDynView), CSize(0, 80), pContext) &&
                   m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CDynView), CSize(0, 0), pContext);
        }
        // Child, visible, both shared scroll bars, dynamic.
        return m_wndSplitter.Create(this, m_nMaxRows, m_nMaxCols, CSize(10, 10), pContext, 0x50300001,
                                    AFX_IDW_PANE_FIRST);
    }
    // The frame is a member of the fixture, so the end of its window must not delete the object,
    // as the base class would.
    void PostNcDestroy() override {}
};

namespace {

CRect RectIn(HWND hWnd, const CWnd& in) {
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    in.ScreenToClient(&rc);
    return rc;
}

class DynamicSplitter : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CDynDoc* pDoc = new CDynDoc;
    CDynFrame frame;
    CRecordingSplitter& split = frame.m_wndSplitter;
    int cxV = ::GetSystemMetrics(SM_CXVSCROLL);
    int cyH = ::GetSystemMetrics(SM_CYHSCROLL);
    // The splitter's client area as Open found it; it is not updated when a test resizes the
    // frame.
    CRect client;

    void Open(LPCSTR lpszViewClass = "CDynView", int nMaxRows = 2, int nMaxCols = 1) {
        CCreateContext context;
        context.m_pCurrentDoc = pDoc;
        // Views are made by their class name, as a document template would.
        context.m_pNewViewClass = CRuntimeClass::FromName(lpszViewClass);
        ASSERT_NE(context.m_pNewViewClass, nullptr);
        frame.m_nMaxRows = nMaxRows;
        frame.m_nMaxCols = nMaxCols;
        ASSERT_TRUE(frame.Create(nullptr, "Split", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr,
                                 nullptr, 0, &context));
        // Create only makes the views; this sends them OnInitialUpdate, which CScrollPane needs
        // for its scroll sizes. Idle then lets the layout settle before client is read.
        frame.InitialUpdateFrame(pDoc, TRUE);
        drive.Idle();
        split.GetClientRect(&client);
    }
    void TearDown() override {
        // The window goes while frame and its splitter still exist, since the fixture's members
        // are destroyed only after TearDown. Idle then handles what the destruction left in the
        // queue, and the temporary wrappers go last.
        if (frame.m_hWnd != nullptr) frame.DestroyWindow();
        drive.Idle();
        CWnd::DeleteTempMap();
    }
    // Needs an existing pane: the result of GetPane is used unchecked.
    CRect PaneRect(int row, int col) const { return RectIn(split.GetPane(row, col)->m_hWnd, split); }
    // The cast is not checked, so it suits only panes derived from CDynView; the scroll test does
    // its own casts.
    CDynView* View(int row, int col) const { return static_cast<CDynView*>(split.GetPane(row, col)); }
    // The split box sits above the vertical scroll bar.
    CPoint RowBox() const { return CPoint(client.right - cxV / 2, split.m_cySplitter / 2); }
    void SplitAt(int y) {
        // Far enough from an earlier press not to be a double click.
        drive.Advance(1000);
        // The box is held at its middle and keeps that offset while dragged. With a 6 pixel
        // splitter, y = 100 means a press at 3 and a drop at 103, which puts the bar at 100 to
        // 106.
        drive.Drag(split.m_hWnd, RowBox(), CPoint(RowBox().x, y + split.m_cySplitter / 2));
        drive.Idle();
    }
};

}  // namespace

TEST_F(DynamicSplitter, OnePaneUntilTheSplitBoxIsDragged) {
    Open();
    ASSERT_EQ(split.GetRowCount(), 1);
    CDynView* pUpper = View(0, 0);
    ASSERT_NE(pUpper, nullptr);
    EXPECT_TRUE(pUpper->IsKindOf(RUNTIME_CLASS(CDynView)));
    EXPECT_EQ(frame.GetActiveView(), pUpper);
    EXPECT_EQ(pUpper->m_nInitialUpdates, 1);
    // Room is left on the right for the bar and the box, and below for the other bar.
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, client.bottom - cyH));
    CScrollBar* pVBar = pUpper->GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(pVBar, nullptr);
    // The bar starts below the split box, which takes m_cySplitter pixels at the top, and ends
    // where the horizontal bar begins.
    EXPECT_EQ(RectIn(pVBar->m_hWnd, split), CRect(client.right - cxV, split.m_cySplitter, client.right,
                                                  client.bottom - cyH));
    EXPECT_EQ(split.HitTest(RowBox()), CSplitterWnd::vSplitterBox);

    SplitAt(100);
    ASSERT_EQ(split.GetRowCount(), 2);
    CDynView* pLower = View(1, 0);
    ASSERT_NE(pLower, nullptr);
    EXPECT_NE(pLower, pUpper);
    EXPECT_EQ(pLower->GetDocument(), pDoc);
    EXPECT_EQ(pLower->m_nInitialUpdates, 1);
    EXPECT_EQ(pUpper->m_nInitialUpdates, 1);
    EXPECT_EQ(static_cast<UINT>(pLower->GetDlgCtrlID()), split.IdFromRowCol(1, 0));
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, 100));
    EXPECT_EQ(PaneRect(1, 0), CRect(0, 106, client.right - cxV, client.bottom - cyH));
    int cyCur = 0, cyMin = 0;
    // The last row's height is what remains under the bar; the minimum of 10 comes from the
    // CSize(10, 10) given to Create.
    split.GetRowInfo(1, cyCur, cyMin);
    EXPECT_EQ(cyCur, client.bottom - cyH - 106);
    EXPECT_EQ(cyMin, 10);
    EXPECT_EQ(split.m_stops, std::vector<BOOL>{TRUE});

    // Each row has its own vertical bar; at the maximum there is no box above it.
    CScrollBar* pLowerBar = pLower->GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(pLowerBar, nullptr);
    EXPECT_NE(pLowerBar, pUpper->GetScrollBarCtrl(SB_VERT));
    EXPECT_EQ(RectIn(pUpper->GetScrollBarCtrl(SB_VERT)->m_hWnd, split), CRect(client.right - cxV, 0, client.right, 100));
    EXPECT_EQ(RectIn(pLowerBar->m_hWnd, split), CRect(client.right - cxV, 106, client.right, client.bottom - cyH));
    EXPECT_EQ(pLower->GetScrollBarCtrl(SB_HORZ), pUpper->GetScrollBarCtrl(SB_HORZ));
    EXPECT_EQ(split.HitTest(RowBox()), CSplitterWnd::noHit);
    EXPECT_EQ(split.HitTest(CPoint(5, 103)), CSplitterWnd::vSplitterBar1);
}

TEST_F(DynamicSplitter, ASplitBoxDroppedWithoutRoomForTwoPanesSplitsNothing) {
    Open();
    // With a minimum of 10, the first drop leaves too little: 2 pixels above the bar. The second
    // puts the bar 8 above the lower edge, and 8 - 6 leaves 2 below it.
    for (int y : {2, client.bottom - cyH - 8}) {
        SCOPED_TRACE(y);
        SplitAt(y);
        EXPECT_EQ(split.GetRowCount(), 1);
        EXPECT_EQ(split.GetPane(1, 0), nullptr);
    }
}

TEST_F(DynamicSplitter, EscCancelsTheDragAndTheTrackerIsGone) {
    Open();
    HWND hPane = split.GetPane(0, 0)->m_hWnd;
    HDC hdc = ::GetDC(hPane);
    // The pane starts at the splitter's origin, so 40, 81 is the same point in both. The tracker
    // will cover rows 80 to 85.
    COLORREF clrBefore = ::GetPixel(hdc, 40, 81);
    ::ReleaseDC(hPane, hdc);

    // Press and MoveTo rather than Drag, so that the button is still down while the tracker is
    // examined.
    drive.Press(split.m_hWnd, RowBox());
    drive.MoveTo(split.m_hWnd, CPoint(RowBox().x, 83));
    drive.Idle();
    ASSERT_TRUE(split.IsTracking());
    EXPECT_EQ(split.GetTrackerRect(), CRect(0, 80, client.right - cxV, 86));
    // The tracker is drawn inverted over the pane.
    hdc = ::GetDC(hPane);
    // XOR with 0x00FFFFFF flips the three colour bytes; row 78 lies above the tracker and must be
    // untouched.
    EXPECT_EQ(::GetPixel(hdc, 40, 81), clrBefore ^ 0x00FFFFFF);
    EXPECT_EQ(::GetPixel(hdc, 40, 78), clrBefore);
    ::ReleaseDC(hPane, hdc);
    // A repaint of the splitter meanwhile leaves the tracker whole ...
    ::RedrawWindow(split.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    hdc = ::GetDC(hPane);
    EXPECT_EQ(::GetPixel(hdc, 40, 81), clrBefore ^ 0x00FFFFFF);
    ::ReleaseDC(hPane, hdc);
    // ... and a pane that paints itself under it is not left inverted when it goes.
    ::RedrawWindow(hPane, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);

    drive.Key(VK_ESCAPE);
    // The button comes up after the drag has ended: this release must neither split nor add a
    // second entry to m_stops.
    drive.Release(split.m_hWnd, CPoint(RowBox().x, 83));
    drive.Idle();
    EXPECT_FALSE(split.IsTracking());
    EXPECT_EQ(split.m_stops, std::vector<BOOL>{FALSE});
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(::GetFocus(), hPane);
    hdc = ::GetDC(hPane);
    // Back to the first colour although the pane repainted itself under the tracker: a plain
    // second inversion over freshly painted pixels would leave them inverted.
    EXPECT_EQ(::GetPixel(hdc, 40, 81), clrBefore);
    ::ReleaseDC(hPane, hdc);
}

TEST_F(DynamicSplitter, DraggingTheBarToAnEdgeRemovesThePaneItCovers) {
    struct Case {
        const char* name;
        int y;              // where the bar is dropped
        int deletedRow;     // the row DeleteRow is asked to remove
        bool keepsUpper;    // the remaining pane is the former upper one
    };
    const Case cases[] = {
        {"top edge", 0, 0, false},
        {"bottom edge", 10000, 1, true},
    };
    Open();
    // Both cases use the same splitter: each ends with one pane, which is what the next SplitAt
    // starts from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitAt(100);
        ASSERT_EQ(split.GetRowCount(), 2);
        CWnd* pUpper = split.GetPane(0, 0);
        CWnd* pLower = split.GetPane(1, 0);
        // Taken before the drag, since one of the two views is destroyed by it and its pointer is
        // then useless.
        HWND hKept = c.keepsUpper ? pUpper->m_hWnd : pLower->m_hWnd;
        // The pane about to go is made active, to test that activity passes to the other.
        split.SetActivePane(c.keepsUpper ? 1 : 0, 0);
        split.m_deletedRows.clear();

        drive.Advance(1000);
        // From 103 to 0 the bar's top would be at -3, so row 0 is squeezed out; 10000 is far below
        // the client area and squeezes out row 1.
        drive.Drag(split.m_hWnd, CPoint(50, 103), CPoint(50, c.y));
        drive.Idle();
        EXPECT_EQ(split.m_deletedRows, std::vector<int>{c.deletedRow});
        ASSERT_EQ(split.GetRowCount(), 1);
        ASSERT_NE(split.GetPane(0, 0), nullptr);
        EXPECT_EQ(split.GetPane(0, 0)->m_hWnd, hKept);
        EXPECT_EQ(split.GetPane(1, 0), nullptr);
        // The pane that went was active: the one left took over.
        EXPECT_EQ(frame.GetActiveView()->m_hWnd, hKept);
        EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, client.bottom - cyH));
        EXPECT_TRUE(::IsWindowVisible(split.GetPane(0, 0)->GetSafeHwnd()));
        CView* pKept = frame.GetActiveView();
        ASSERT_NE(pKept->GetScrollBarCtrl(SB_VERT), nullptr);
        // After row 0 goes, the former lower pane is row 0 itself, so its bar must carry the first
        // row's ID.
        EXPECT_EQ(pKept->GetScrollBarCtrl(SB_VERT)->GetDlgCtrlID(), AFX_IDW_VSCROLL_FIRST);
        EXPECT_TRUE(pKept->GetScrollBarCtrl(SB_VERT)->IsWindowVisible());
    }
}

TEST_F(DynamicSplitter, ABarDraggedInsideResizesBothPanes) {
    Open();
    SplitAt(100);
    // While the bar is dragged, a repaint of the splitter keeps the tracker
    // inverted over the bar it covers.
    drive.Advance(1000);
    drive.Press(split.m_hWnd, CPoint(50, 103));
    drive.MoveTo(split.m_hWnd, CPoint(50, 104));
    // Held 3 pixels into the bar, so a pointer at 104 puts the tracker at 101 to 107. It still
    // covers the point 40, 103 probed below.
    ASSERT_EQ(split.GetTrackerRect(), CRect(0, 101, client.right - cxV, 107));
    ::RedrawWindow(split.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    {
        CClientDC dc(&split);
        EXPECT_EQ(dc.GetPixel(40, 103), ::GetSysColor(COLOR_BTNFACE) ^ 0x00FFFFFF);
    }
    drive.Key(VK_ESCAPE);
    drive.Release(split.m_hWnd, CPoint(50, 104));
    {
        CClientDC dc(&split);
        EXPECT_EQ(dc.GetPixel(40, 103), ::GetSysColor(COLOR_BTNFACE));
    }
    EXPECT_EQ(PaneRect(0, 0).Height(), 100);

    drive.Advance(1000);
    drive.Drag(split.m_hWnd, CPoint(50, 103), CPoint(50, 153));
    drive.Idle();
    ASSERT_EQ(split.GetRowCount(), 2);
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, 150));
    EXPECT_EQ(PaneRect(1, 0), CRect(0, 156, client.right - cxV, client.bottom - cyH));

    // Ideal sizes take effect on the next layout.
    split.SetRowInfo(0, 40, 10);
    split.RecalcLayout();
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, 40));
    EXPECT_EQ(PaneRect(1, 0), CRect(0, 46, client.right - cxV, client.bottom - cyH));

    // Without the vertical scroll style (and no box left to show) the panes take the full width.
    split.SetScrollStyle(WS_HSCROLL);
    split.RecalcLayout();
    EXPECT_EQ(View(0, 0)->GetScrollBarCtrl(SB_VERT), nullptr);
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right, 40));
    EXPECT_EQ(PaneRect(1, 0), CRect(0, 46, client.right, client.bottom - cyH));
}

TEST_F(DynamicSplitter, CreateViewOverrideChoosesTheClassOfTheSecondRow) {
    frame.m_pSecondRowClass = RUNTIME_CLASS(COtherDynView);
    Open();
    EXPECT_FALSE(split.GetPane(0, 0)->IsKindOf(RUNTIME_CLASS(COtherDynView)));
    ASSERT_TRUE(split.SplitRow(120));
    ASSERT_NE(split.GetPane(1, 0), nullptr);
    EXPECT_TRUE(split.GetPane(1, 0)->IsKindOf(RUNTIME_CLASS(COtherDynView)));
    EXPECT_FALSE(split.GetPane(0, 0)->IsKindOf(RUNTIME_CLASS(COtherDynView)));
    EXPECT_EQ(View(1, 0)->GetDocument(), pDoc);
    EXPECT_EQ(PaneRect(0, 0).Height(), 120);
    // No row beyond the maximum.
    EXPECT_FALSE(split.SplitRow(20));
    EXPECT_EQ(split.GetRowCount(), 2);
}

TEST_F(DynamicSplitter, ActivePaneFollowsTheFocus) {
    Open();
    ASSERT_TRUE(split.SplitRow(100));
    CView* pUpper = View(0, 0);
    CView* pLower = View(1, 0);
    pLower->SetFocus();
    EXPECT_EQ(frame.GetActiveView(), pLower);
    int row = -1, col = -1;
    EXPECT_EQ(split.GetActivePane(&row, &col), pLower);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);

    split.SetActivePane(0, 0);
    EXPECT_EQ(frame.GetActiveView(), pUpper);
    EXPECT_EQ(::GetFocus(), pUpper->m_hWnd);

    // Removing the active row leaves the neighbour active, not a destroyed view.
    pLower->SetFocus();
    split.DeleteRow(1);
    drive.Idle();
    EXPECT_EQ(frame.GetActiveView(), pUpper);
    EXPECT_EQ(split.GetActivePane(), pUpper);
}

TEST_F(DynamicSplitter, SharedBarsScrollThePanesOfTheirRowOrColumn) {
    Open("CScrollPane", 1, 2);
    // The column split box sits left of the horizontal bar.
    CPoint ptBox(split.m_cxSplitter / 2, client.bottom - cyH / 2);
    EXPECT_EQ(split.HitTest(ptBox), CSplitterWnd::hSplitterBox);
    drive.Drag(split.m_hWnd, ptBox, CPoint(153, ptBox.y));
    drive.Idle();
    ASSERT_EQ(split.GetColumnCount(), 2);
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, 150, client.bottom - cyH));
    auto* pLeft = static_cast<CScrollPane*>(split.GetPane(0, 0));
    auto* pRight = static_cast<CScrollPane*>(split.GetPane(0, 1));
    ASSERT_TRUE(pRight->IsKindOf(RUNTIME_CLASS(CScrollPane)));
    CScrollBar* pVBar = pLeft->GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(pVBar, nullptr);
    EXPECT_EQ(pRight->GetScrollBarCtrl(SB_VERT), pVBar);
    ASSERT_NE(pLeft->GetScrollBarCtrl(SB_HORZ), nullptr);
    ASSERT_NE(pRight->GetScrollBarCtrl(SB_HORZ), nullptr);
    EXPECT_NE(pLeft->GetScrollBarCtrl(SB_HORZ), pRight->GetScrollBarCtrl(SB_HORZ));

    // The down arrow of the row's bar moves both panes one line.
    CRect rcBar;
    pVBar->GetClientRect(&rcBar);
    drive.Click(pVBar->m_hWnd, CPoint(rcBar.Width() / 2, rcBar.bottom - 2));
    EXPECT_EQ(pLeft->GetScrollPosition(), CPoint(0, 10));
    EXPECT_EQ(pRight->GetScrollPosition(), CPoint(0, 10));
    EXPECT_EQ(pVBar->GetScrollPos(), 10);
    EXPECT_EQ(pRight->GetScrollPos(SB_VERT), 10);

    // A column's bar moves only that column.
    CScrollBar* pRightHBar = pRight->GetScrollBarCtrl(SB_HORZ);
    pRightHBar->GetClientRect(&rcBar);
    drive.Click(pRightHBar->m_hWnd, CPoint(rcBar.right - 2, rcBar.Height() / 2));
    EXPECT_EQ(pRight->GetScrollPosition(), CPoint(10, 10));
    EXPECT_EQ(pLeft->GetScrollPosition(), CPoint(0, 10));

    // Scrolling asked by one view moves the others of the same row.
    EXPECT_TRUE(split.DoScrollBy(pLeft, CSize(0, 30)));
    EXPECT_EQ(pLeft->GetScrollPosition(), CPoint(0, 40));
    EXPECT_EQ(pRight->GetScrollPosition(), CPoint(10, 40));
    // The low byte is the horizontal code and the high byte the vertical one; 0xFF asks for no
    // horizontal scroll, so the right pane keeps x = 10 while both go to y = 0.
    EXPECT_TRUE(split.DoScroll(pRight, MAKEWORD(0xFF, SB_TOP)));
    EXPECT_EQ(pLeft->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(pRight->GetScrollPosition(), CPoint(10, 0));
    EXPECT_FALSE(split.DoScrollBy(pLeft, CSize(0, -5)));

    // A view's own scroll-bar calls reach its shared bars.
    pLeft->SetScrollRange(SB_HORZ, 0, 77);
    int nMin = -1, nMax = -1;
    pLeft->GetScrollBarCtrl(SB_HORZ)->GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(nMax, 77);
    pRight->GetScrollBarCtrl(SB_HORZ)->GetScrollRange(&nMin, &nMax);
    EXPECT_NE(nMax, 77);
    pRight->ShowScrollBar(SB_HORZ, FALSE);
    EXPECT_FALSE(pRight->GetScrollBarCtrl(SB_HORZ)->IsWindowVisible());
    EXPECT_TRUE(pLeft->GetScrollBarCtrl(SB_HORZ)->IsWindowVisible());
}

TEST_F(DynamicSplitter, IntersectionDragMovesBothBarsAndDrawsEveryPart) {
    Open("CDynView", 2, 2);
    split.m_drawn.clear();
    ::RedrawWindow(split.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // A 1 by 1 grid allowed to grow to 2 by 2 shows one box for rows and one for columns.
    EXPECT_EQ(split.m_drawn.count(CSplitterWnd::splitBox), 2u);
    EXPECT_EQ(split.m_drawn.count(CSplitterWnd::splitBar), 0u);

    ASSERT_TRUE(split.SplitRow(100));
    ASSERT_TRUE(split.SplitColumn(150));
    ASSERT_NE(split.GetPane(1, 1), nullptr);
    EXPECT_EQ(PaneRect(1, 1), CRect(156, 106, client.right - cxV, client.bottom - cyH));
    split.m_drawn.clear();
    ::RedrawWindow(split.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // At the maximum both boxes are gone, and the two bars cross in one intersection.
    EXPECT_EQ(split.m_drawn.count(CSplitterWnd::splitBox), 0u);
    EXPECT_EQ(split.m_drawn.count(CSplitterWnd::splitBar), 2u);
    EXPECT_EQ(split.m_drawn.count(CSplitterWnd::splitIntersection), 1u);

    EXPECT_EQ(split.HitTest(CPoint(153, 103)), CSplitterWnd::splitterIntersection1);
    // The pointer goes 50 right and 40 up, so the bars move from 150 to 200 and from 100 to 60;
    // the lower right pane starts 6 past each.
    drive.Drag(split.m_hWnd, CPoint(153, 103), CPoint(203, 63));
    drive.Idle();
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, 200, 60));
    EXPECT_EQ(PaneRect(1, 1), CRect(206, 66, client.right - cxV, client.bottom - cyH));
}

TEST_F(DynamicSplitter, OwnDcPanesKeepWhatIsSelectedInTheirDc) {
    Open("COwnDcView");
    ASSERT_TRUE(split.SplitRow(100));
    CWnd* pLower = split.GetPane(1, 0);
    ASSERT_TRUE(pLower->IsKindOf(RUNTIME_CLASS(COwnDcView)));
    // The font is destroyed at the end of this test, while the pane's device context lives until
    // TearDown. That is why the stock font is selected again at the end.
    CFont font;
    ASSERT_TRUE(font.CreateFont(-12, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Courier New"));
    HDC hdc = ::GetDC(pLower->m_hWnd);
    ::SelectObject(hdc, font.m_hObject);
    ::ReleaseDC(pLower->m_hWnd, hdc);
    HDC hdcAgain = ::GetDC(pLower->m_hWnd);
    // A common device context would come back with default objects; an own one is the same handle
    // with the font still in it.
    EXPECT_EQ(hdcAgain, hdc);
    EXPECT_EQ(::GetCurrentObject(hdcAgain, OBJ_FONT), font.m_hObject);
    ::SelectObject(hdcAgain, ::GetStockObject(SYSTEM_FONT));
    ::ReleaseDC(pLower->m_hWnd, hdcAgain);
}

TEST_F(DynamicSplitter, DoubleClicksSplitInHalfAndRemoveTheSplit) {
    Open();
    drive.DoubleClick(split.m_hWnd, RowBox());
    drive.Idle();
    ASSERT_EQ(split.GetRowCount(), 2);
    int cyHalf = (client.bottom - cyH - split.m_cySplitter) / 2;
    EXPECT_EQ(PaneRect(0, 0).Height(), cyHalf);

    drive.Advance(1000);
    // The bar covers cyHalf to cyHalf + 6, so 2 further down is on it.
    drive.DoubleClick(split.m_hWnd, CPoint(50, cyHalf + 2));
    drive.Idle();
    EXPECT_EQ(split.m_deletedRows, std::vector<int>{1});
    EXPECT_EQ(split.GetRowCount(), 1);
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, client.right - cxV, client.bottom - cyH));
}

TEST_F(DynamicSplitter, WrongArgumentsChangeNothing) {
    Open();
    // Not 0, so that the zeros for a bad index are seen to be written.
    int nCur = -1, nMin = -1;
    split.GetRowInfo(5, nCur, nMin);
    EXPECT_EQ(nCur, 0);
    EXPECT_EQ(nMin, 0);
    split.GetColumnInfo(-1, nCur, nMin);
    EXPECT_EQ(nCur, 0);
    EXPECT_EQ(nMin, 0);
    EXPECT_FALSE(split.SplitRow(-1));
    EXPECT_FALSE(split.SplitColumn(50));  // one column at the most
    split.DeleteRow(0);                   // the only row stays
    split.DeleteRow(7);
    EXPECT_EQ(split.GetRowCount(), 1);
    ASSERT_NE(split.GetPane(0, 0), nullptr);
    EXPECT_FALSE(split.DoScrollBy(nullptr, CSize(0, 10)));
    EXPECT_FALSE(split.CreateView(3, 0, RUNTIME_CLASS(CDynView), CSize(0, 0), nullptr));

    // Creation refuses what it cannot make; a static grid is never split.
    CSplitterWnd other;
    CCreateContext empty;
    EXPECT_FALSE(other.Create(&frame, 2, 2, CSize(10, 10), nullptr));
    EXPECT_FALSE(other.Create(&frame, 2, 2, CSize(10, 10), &empty));
    EXPECT_FALSE(other.CreateStatic(&frame, 17, 1));
    // A pane class that is no window: nothing is left of the splitter, and it can be made again.
    CCreateContext notAView;
    notAView.m_pNewViewClass = RUNTIME_CLASS(CDynDoc);
    // The frame's own splitter already uses AFX_IDW_PANE_FIRST, so this one takes the next ID.
    EXPECT_FALSE(other.Create(&frame, 2, 1, CSize(10, 10), &notAView, 0x50300001, AFX_IDW_PANE_FIRST + 1));
    EXPECT_EQ(other.m_hWnd, nullptr);
    EXPECT_EQ(frame.GetDlgItem(AFX_IDW_PANE_FIRST + 1), nullptr);
    CCreateContext viewContext;
    viewContext.m_pNewViewClass = RUNTIME_CLASS(CDynView);
    ASSERT_TRUE(other.Create(&frame, 2, 1, CSize(10, 10), &viewContext, 0x50300001, AFX_IDW_PANE_FIRST + 1));
    ASSERT_NE(other.GetPane(0, 0), nullptr);
    CScrollBar* pBar = static_cast<CView*>(other.GetPane(0, 0))->GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->GetDlgCtrlID(), AFX_IDW_VSCROLL_FIRST);
    // Both splitters have a bar with this ID; the parent tells them apart.
    EXPECT_EQ(::GetParent(pBar->m_hWnd), other.m_hWnd);
    // CreateStatic can reuse the object once its window is gone; the second CreateStatic below, on
    // the living grid, is refused.
    other.DestroyWindow();
    ASSERT_TRUE(other.CreateStatic(&frame, 1, 2, WS_CHILD, AFX_IDW_PANE_FIRST + 1));
    EXPECT_FALSE(other.SplitRow(20));
    EXPECT_FALSE(other.CreateStatic(&frame, 1, 2));
    EXPECT_EQ(other.GetRowCount(), 1);
    other.DestroyWindow();
}

TEST_F(DynamicSplitter, AStaticGridHasNoBoxesAndItsFirstPaneIsActive) {
    frame.m_bStaticGrid = true;
    Open();
    CView* pUpper = View(0, 0);
    CView* pLower = View(1, 0);
    EXPECT_FALSE(split.IsDynamic());
    EXPECT_EQ(frame.GetActiveView(), pUpper);
    EXPECT_EQ(pUpper->GetScrollBarCtrl(SB_HORZ), nullptr);
    ASSERT_NE(pUpper->GetScrollBarCtrl(SB_VERT), nullptr);
    ASSERT_NE(pLower->GetScrollBarCtrl(SB_VERT), nullptr);
    EXPECT_NE(pUpper->GetScrollBarCtrl(SB_VERT), pLower->GetScrollBarCtrl(SB_VERT));
    // No split box: the bar starts at the top and nothing there can be dragged.
    EXPECT_EQ(RectIn(pUpper->GetScrollBarCtrl(SB_VERT)->m_hWnd, split), CRect(client.right - cxV, 0, client.right, 80));
    // The bar lies at 80 to 86. Without WS_HSCROLL the pane reaches client.bottom, not
    // client.bottom - cyH.
    EXPECT_EQ(PaneRect(1, 0), CRect(0, 86, client.right - cxV, client.bottom));
    EXPECT_EQ(split.HitTest(RowBox()), CSplitterWnd::noHit);
}

TEST_F(DynamicSplitter, AFrameTooSmallForThePanesGivesEmptyRectanglesNotNegativeOnes) {
    Open("CDynView", 2, 2);
    ASSERT_TRUE(split.SplitRow(100));
    ASSERT_TRUE(split.SplitColumn(150));
    // Smaller than the split position in both directions (150 and 100), so there is no room for
    // the second row and column.
    frame.MoveWindow(0, 0, 40, 30);
    drive.Idle();
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            CRect rc = PaneRect(row, col);
            EXPECT_GE(rc.Width(), 0);
            EXPECT_GE(rc.Height(), 0);
        }
    }
    // Growing again brings the split back where it was.
    frame.MoveWindow(0, 0, 400, 300);
    drive.Idle();
    // The small layout may only clip the stored sizes: had it overwritten the ideal 150 and 100,
    // they could not come back.
    EXPECT_EQ(PaneRect(0, 0), CRect(0, 0, 150, 100));
}
