// The status bar: indicator panes, update handlers and owner-drawn panes.
#include <framework/afxwin.h>
#include <framework/statusbar.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
constexpr UINT ID_INDICATOR_CAPS = 3100;
constexpr UINT ID_INDICATOR_OWNER = 3101;
}  // namespace

class COwnerStatusBar : public CStatusBar {
public:
    CRect m_rcDrawn;
    ULONG_PTR m_dwData = 0;
    int m_nDraws = 0;
    // Keeps what the bar passed in, so the test can compare it later, and fills the pane with a
    // solid colour that the test can read back from the screen.
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override {
        ++m_nDraws;
        m_rcDrawn = lpDIS->rcItem;
        m_dwData = lpDIS->itemData;
        CDC* pDC = CDC::FromHandle(lpDIS->hDC);
        pDC->FillSolidRect(&lpDIS->rcItem, RGB(200, 0, 0));
    }
};

class CStatusFrame : public CFrameWnd {
public:
    COwnerStatusBar m_wndStatusBar;
    CString m_strCaps = "NUM";
    // Runs during frame.Create, so the panes exist before the first layout. A result of -1 makes
    // the creation fail.
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_OWNER};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 3)) return -1;
        // Panes are addressed by index, so SetIndicators has to come first. The width of 40 is the
        // pane's inner width; its rectangle comes out 44 wide.
        m_wndStatusBar.SetPaneInfo(2, ID_INDICATOR_OWNER, SBPS_OWNERDRAW, 40);
        m_wndStatusBar.SetPaneItemData(2, 77);
        return 0;
    }
    // The text differs from the pane's initial "CAPS", so a change to "NUM" proves that this
    // handler ran.
    void OnUpdateCaps(CCmdUI* pCmdUI) { pCmdUI->SetText(m_strCaps); }
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStatusFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateCaps)
END_MESSAGE_MAP()

TEST(StatusBar, PanesLayOutUpdateAndOwnerDraw) {
    platform::testing::Driver drive;
    CStatusFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    frame.RecalcLayout();
    drive.Idle();
    CStatusBar& bar = frame.m_wndStatusBar;
    CRect client, barRect;
    frame.GetClientRect(&client);
    bar.GetWindowRect(&barRect);
    frame.ScreenToClient(&barRect);
    EXPECT_EQ(barRect.bottom, client.bottom);
    EXPECT_EQ(barRect.Width(), client.Width());
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_CAPS), 1);
    EXPECT_EQ(bar.GetPaneText(1), "CAPS");

    CRect rcOwner, rcFirst;
    bar.GetItemRect(2, &rcOwner);
    bar.GetItemRect(0, &rcFirst);
    EXPECT_EQ(rcOwner.Width(), 44);
    // The last pane ends 2 pixels before the bar's right edge.
    EXPECT_EQ(rcOwner.right, barRect.Width() - 2);
    EXPECT_GT(rcFirst.Width(), 200);  // the separator pane stretches

    // Idle time runs the update handler through the frame.
    CWinApp app("StatusTest");
    // OnIdle starts its updates at the main window, so the frame has to be set here. No message
    // loop runs; the test calls OnIdle itself.
    app.m_pMainWnd = &frame;
    app.OnIdle(0);
    EXPECT_EQ(bar.GetPaneText(1), "NUM");

    bar.Invalidate();
    drive.Idle();
    // The count is a lower bound, because the pane may already have been painted before this
    // Invalidate.
    EXPECT_GE(frame.m_wndStatusBar.m_nDraws, 1);
    EXPECT_EQ(frame.m_wndStatusBar.m_dwData, 77u);
    CRect rcInner = rcOwner;
    // DrawItem gets the pane without its border: 2 pixels off the left and right turn 44 into the
    // 40 that was asked for, and 1 comes off the top and bottom.
    rcInner.DeflateRect(2, 1);
    EXPECT_EQ(frame.m_wndStatusBar.m_rcDrawn, rcInner);
    {
        // The block releases the DC before the window is destroyed.
        CClientDC dc(&bar);
        CPoint center = rcOwner.CenterPoint();
        EXPECT_EQ(dc.GetPixel(center.x, center.y), RGB(200, 0, 0));
    }
    // Cleared first, so the application holds no pointer to a window that is being destroyed.
    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
}

// Prompts reach the message pane from WM_SETMESSAGESTRING and from the menu
// as the pointer moves over its items.
TEST(StatusBar, MessagePaneShowsPromptsTextsAndTheIdleMessage) {
    platform::testing::Driver drive;
    CStatusFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, "Status", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
    drive.Idle();
    auto pane0 = [&] { return std::string(frame.m_wndStatusBar.GetPaneText(0)); };
    // The result is the id shown before, which is 0 as no prompt has been set yet.
    EXPECT_EQ(frame.SendMessage(WM_SETMESSAGESTRING, 4101), 0);
    EXPECT_EQ(pane0(), "Open a file") << "the prompt ends at the line break";
    // With a text in lParam, the text itself is shown and no string is looked up by id.
    EXPECT_EQ(frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Capturing to x.log")), 4101)
        << "the previous id comes back, so a caller can restore it";
    EXPECT_EQ(pane0(), "Capturing to x.log");

    HMENU hMenu = ::CreatePopupMenu();
    frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(4102, MF_STRING), reinterpret_cast<LPARAM>(hMenu));
    EXPECT_EQ(pane0(), "Save the file");
    // For a popup the low word is a position in the menu and not a command id, so no prompt may be
    // looked up with it.
    frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), reinterpret_cast<LPARAM>(hMenu));
    EXPECT_EQ(pane0(), "") << "a popup has no prompt";
    // Flags of 0xFFFF together with a null menu handle are how Windows reports that the menu has
    // closed.
    frame.SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(pane0(), "Ready") << "a closed menu gives the idle message";
    ::DestroyMenu(hMenu);
    frame.DestroyWindow();
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
}
