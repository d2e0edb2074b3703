// A tool bar docked, floated and docked again from its saved state.
#include <framework/afxwin.h>
#include <framework/docking.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
// Builds a frame with two tool bars on its top edge and follows the first through docking,
// floating and docking again. CDockFrame creates and docks both bars in its creation handler; the
// test then measures their windows, clicks a button, runs idle updates and restores the layout
// from a CDockState. The state has to be taken while both bars are docked, because that is the
// layout the last checks compare with.
constexpr UINT ID_TOOL_A = 701;
constexpr UINT ID_TOOL_B = 702;
constexpr UINT ID_TOOLBAR_2 = AFX_IDW_TOOLBAR + 1;
}  // namespace

class CDockFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    CToolBar m_wndSecondBar;
    int m_nToolA = 0;
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        // The 0 entry makes a separator that takes an index of its own, so ID_TOOL_B is button 2,
        // not 1.
        static const UINT buttons[] = {ID_TOOL_A, 0, ID_TOOL_B};
        if (!m_wndToolBar.Create(this) || !m_wndToolBar.SetButtons(buttons, 3)) return -1;
        // The second bar needs an ID other than the default tool bar ID used by the first, so that
        // a saved state can tell the two apart.
        if (!m_wndSecondBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, ID_TOOLBAR_2) ||
            !m_wndSecondBar.SetButtons(buttons, 1)) {
            return -1;
        }
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        m_wndSecondBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        DockControlBar(&m_wndSecondBar);
        return 0;
    }
    void OnToolA() { ++m_nToolA; }
    void OnUpdateToolA(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolA > 0); }
    // A CFrameWnd normally deletes itself here; this frame lives on the test's stack, so the
    // override must do nothing.
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDockFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TOOL_A, OnToolA)
    ON_UPDATE_COMMAND_UI(ID_TOOL_A, OnUpdateToolA)
END_MESSAGE_MAP()

namespace {
CRect RectIn(CWnd& wnd, CWnd& in) {
    CRect rc;
    wnd.GetWindowRect(&rc);
    in.ScreenToClient(&rc);
    return rc;
}
}  // namespace

TEST(Docking, ToolBarDocksFloatsAndReturnsToItsSavedPlace) {
    platform::testing::Driver drive;
    CWinApp app("DockTest");
    CDockFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Dock", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
    app.m_pMainWnd = &frame;
    frame.RecalcLayout();
    drive.Idle();

    CToolBar& bar = frame.m_wndToolBar;
    CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    // The terms follow the button array: 23 for a button, 8 for the separator, 23 for the second
    // button, with 4 more, 58 in all.
    EXPECT_EQ(size, CSize(4 + 23 + 8 + 23, 26));
    CWnd* pTopDock = frame.GetDlgItem(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(pTopDock, nullptr);
    EXPECT_EQ(::GetParent(bar.m_hWnd), pTopDock->m_hWnd);
    EXPECT_EQ(RectIn(*pTopDock, frame).Height(), 26);
    const CRect rcDocked = RectIn(bar, *pTopDock);
    EXPECT_EQ(rcDocked, CRect(0, 0, size.cx, 26));
    EXPECT_EQ(RectIn(frame.m_wndSecondBar, *pTopDock).left, size.cx);  // side by side

    // Buttons take their state from update handlers and send their commands.
    app.OnIdle(0);
    EXPECT_FALSE(bar.GetButtonStyle(0) & CToolBar::TBBS_CHECKED);
    // The frame has no handler for ID_TOOL_B, so the idle update disables it.
    EXPECT_TRUE(bar.GetButtonStyle(2) & CToolBar::TBBS_DISABLED);
    drive.Click(bar.m_hWnd, {10, 10});
    EXPECT_EQ(frame.m_nToolA, 1);
    app.OnIdle(0);
    EXPECT_TRUE(bar.GetButtonStyle(0) & CToolBar::TBBS_CHECKED);

    CDockState saved;
    frame.GetDockState(saved);
    saved.SaveState("Bars");

    ASSERT_TRUE(frame.FloatControlBar(&bar, CPoint(300, 200)));
    HWND hMini = ::GetParent(bar.m_hWnd);
    EXPECT_NE(hMini, pTopDock->m_hWnd);
    CWnd* pMini = CWnd::FromHandlePermanent(hMini);
    ASSERT_NE(pMini, nullptr);
    EXPECT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    CRect rcMini;
    pMini->GetWindowRect(&rcMini);
    EXPECT_EQ(rcMini.TopLeft(), CPoint(300, 200));
    // With the first bar gone from the row, the second moves from x = 58 to 0.
    EXPECT_EQ(RectIn(frame.m_wndSecondBar, *pTopDock).left, 0);  // the other bar moved up
    CDockState floating;
    frame.GetDockState(floating);
    ASSERT_EQ(floating.m_arrBarInfo.size(), 2u);
    EXPECT_TRUE(floating.m_arrBarInfo[0].m_bFloating);

    CDockState loaded;
    loaded.LoadState("Bars");
    ASSERT_EQ(loaded.m_arrBarInfo.size(), 2u);
    frame.SetDockState(loaded);
    EXPECT_EQ(::GetParent(bar.m_hWnd), pTopDock->m_hWnd);
    EXPECT_FALSE(::IsWindow(hMini));
    EXPECT_EQ(RectIn(bar, *pTopDock), rcDocked);
    EXPECT_EQ(RectIn(frame.m_wndSecondBar, *pTopDock).left, size.cx);

    // Cleared first, so that the frame is no longer the application's main window when it is
    // destroyed.
    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
    drive.Idle();
    CWnd::DeleteTempMap();
}
