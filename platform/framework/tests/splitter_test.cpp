// A frame split into two views: layout, dragging the bar, the active view
// getting the commands.
#include <framework/afxwin.h>
#include <framework/splitter.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
constexpr UINT ID_PANE_CMD = 601;
}

class CPaneDoc : public CDocument {
    DECLARE_DYNCREATE(CPaneDoc)
};
IMPLEMENT_DYNCREATE(CPaneDoc, CDocument)

class CPaneView : public CView {
    DECLARE_DYNCREATE(CPaneView)
public:
    int m_nCommands = 0;
    int m_nInitialUpdates = 0;
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { ++m_nInitialUpdates; }
    void OnPaneCmd() { ++m_nCommands; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPaneView, CView)
BEGIN_MESSAGE_MAP(CPaneView, CView)
    ON_COMMAND(ID_PANE_CMD, OnPaneCmd)
END_MESSAGE_MAP()

class CSplitFrame : public CFrameWnd {
public:
    CSplitterWnd m_wndSplitter;
    // Runs inside frame.Create, with the context that carries the document. Returning FALSE at a
    // failed step makes the frame's creation fail, so the test's ASSERT_TRUE stops there.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override {
        if (!m_wndSplitter.CreateStatic(this, 1, 2)) return FALSE;
        if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(120, 0), pContext)) return FALSE;
        // The width of 0 has no effect on the last column, which takes whatever the first column
        // and the bar leave.
        if (!m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CPaneView), CSize(0, 0), pContext)) return FALSE;
        // The right pane starts active, so the first command in the test is expected there and not
        // in the left pane.
        SetActiveView(static_cast<CView*>(m_wndSplitter.GetPane(0, 1)));
        return TRUE;
    }
    // The frame is a local of the test, so this override leaves out the self-delete that a frame
    // class does by default.
    void PostNcDestroy() override {}
};

TEST(Splitter, TwoViewsShareTheFrameAndFollowTheBar) {
    platform::testing::Driver drive;
    auto* pDoc = new CPaneDoc;
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    CSplitFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Split", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr,
                             nullptr, 0, &context));
    frame.InitialUpdateFrame(pDoc, TRUE);
    drive.Idle();

    auto* pLeft = static_cast<CPaneView*>(frame.m_wndSplitter.GetPane(0, 0));
    auto* pRight = static_cast<CPaneView*>(frame.m_wndSplitter.GetPane(0, 1));
    ASSERT_NE(pLeft, nullptr);
    ASSERT_NE(pRight, nullptr);
    EXPECT_EQ(pLeft->GetDocument(), pDoc);
    EXPECT_EQ(pRight->GetDocument(), pDoc);
    EXPECT_EQ(pLeft->GetParentFrame(), &frame);
    EXPECT_EQ(pLeft->m_nInitialUpdates, 1);
    EXPECT_EQ(pRight->m_nInitialUpdates, 1);

    CRect client, rcLeft, rcRight;
    frame.m_wndSplitter.GetClientRect(&client);
    pLeft->GetWindowRect(&rcLeft);
    pRight->GetWindowRect(&rcRight);
    // GetWindowRect gives screen coordinates, while the expected rectangles are relative to the
    // splitter.
    frame.m_wndSplitter.ScreenToClient(&rcLeft);
    frame.m_wndSplitter.ScreenToClient(&rcRight);
    EXPECT_EQ(rcLeft, CRect(0, 0, 120, client.bottom));
    // The left pane ends at 120 and the bar takes 6 pixels, so the right pane starts at 126.
    EXPECT_EQ(rcRight, CRect(126, 0, client.right, client.bottom));

    // Commands go to the active pane; a click makes the other one active.
    frame.SendMessage(WM_COMMAND, ID_PANE_CMD, 0);
    EXPECT_EQ(pRight->m_nCommands, 1);
    drive.Click(pLeft->m_hWnd, {5, 5});
    EXPECT_EQ(frame.GetActiveView(), pLeft);
    frame.SendMessage(WM_COMMAND, ID_PANE_CMD, 0);
    EXPECT_EQ(pLeft->m_nCommands, 1);

    // Dragging the bar to x = 203 makes the left pane 200 wide.
    drive.Drag(frame.m_wndSplitter.m_hWnd, {122, 10}, {203, 10});
    pLeft->GetWindowRect(&rcLeft);
    frame.m_wndSplitter.ScreenToClient(&rcLeft);
    EXPECT_EQ(rcLeft.Width(), 200);
    int cxCur = 0, cxMin = 0;
    frame.m_wndSplitter.GetColumnInfo(1, cxCur, cxMin);
    // The second column gets the rest: the client width less 200 for the left pane and 6 for the
    // bar.
    EXPECT_EQ(cxCur, client.Width() - 206);

    frame.DestroyWindow();
    drive.Idle();
    CWnd::DeleteTempMap();
}
