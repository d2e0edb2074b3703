// Tool bar buttons with images and states, bars moved by the mouse between
// the dock bars and small frames, and dialog bars whose controls speak for
// the frame.
//
// Pictures: one character per pixel for the colours the bars draw with, '?'
// for anything else. TV_REGENERATE=1 rewrites the references in
// tests/reference from what the code draws now (look at the diff before
// committing it).
#include <framework/afxwin.h>
#include <framework/docking.h>
#include <framework/statusbar.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>
#include <tvtest/reference.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr UINT IDB_TOOLS = 4100;
constexpr UINT ID_OPEN = 4101;
constexpr UINT ID_SAVE = 4102;
constexpr UINT ID_PRINT = 4103;
constexpr UINT IDD_BAR = 4200;
constexpr UINT IDC_GO = 4201;
constexpr UINT IDC_STOP = 4202;
// The second dialog bar made in one of the tests takes this id plus one, so keep the next number
// free.
constexpr UINT ID_DIALOGBAR = AFX_IDW_CONTROLBAR_FIRST + 32;

// The top byte is masked off before the lookup, so 0xFFC0C0C0 and 0x00C0C0C0 both give '.'. A
// colour missing from the table still yields one character, which keeps the rows of a picture
// aligned. Changing a character here changes each reference picture that contains it.
char ColourChar(std::uint32_t rgb) {
    struct Entry {
        std::uint32_t rgb;
        char c;
    };
    static constexpr Entry kPalette[] = {
        {0xC0C0C0, '.'}, {0xFFFFFF, 'W'}, {0x000000, 'K'}, {0x808080, '8'}, {0xFF0000, 'R'},
        {0x000080, 'B'}, {0x3F3F3F, 'k'}, {0xDFDFDF, 'w'}, {0x3F3FFF, 'b'},
    };
    for (const Entry& e : kPalette) {
        if (e.rgb == (rgb & 0xFFFFFF)) return e.c;
    }
    return '?';
}

// Rows run from top to bottom and each ends in a newline, so two pictures can be compared as plain
// strings and a difference can be read row by row.
std::string Picture(HWND hwnd, bool clientOnly) {
    platform::Surface shot = platform::testing::CapturePixels(hwnd, clientOnly);
    std::string out;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // The stride is counted in pixels and may be larger than the width, so the row start
            // comes from the stride. With a stride of 90, pixel (3, 2) is at index 183.
            out.push_back(ColourChar(shot.pixels[static_cast<std::size_t>(y * shot.stride + x)]));
        }
        out.push_back('\n');
    }
    return out;
}

// Captures the whole window and not just its client area, because the gripper and the borders lie
// outside the client area and belong to the reference.
void ExpectPicture(HWND hwnd, const std::string& name) {
    tvtest::ExpectReference(TV_FRAMEWORK_REFERENCE_DIR, name, Picture(hwnd, false));
}

CRect ScreenRect(HWND hwnd) {
    CRect rc;
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

// Drive calls take client coordinates. Subtracting this point from a screen point converts it for
// the given window.
CPoint ClientOrigin(HWND hwnd) {
    CPoint pt(0, 0);
    ::ClientToScreen(hwnd, &pt);
    return pt;
}

}  // namespace

// The frame under test. Its command handlers only count calls, and its update handlers copy the
// public flags into the controls, so a test sets a flag, runs an idle pass and then looks at the
// button.
class CBarsFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CDialogBar m_wndDlgBar;
    int m_nOpen = 0;
    int m_nSave = 0;
    int m_nGo = 0;
    int m_nStop = 0;
    // Changing one of these flags has no effect on a control until the next idle pass calls the
    // update handlers.
    BOOL m_bOpenChecked = FALSE;
    BOOL m_bSaveEnabled = TRUE;
    BOOL m_bStopEnabled = FALSE;

    int OnCreate(LPCREATESTRUCT lpcs) {
        // Returning -1 from here makes the window creation fail, which the assertion in SetUp then
        // reports.
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        static const UINT indicators[] = {ID_SEPARATOR};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 1)) return -1;
        // The tests address buttons by position in this array, separator included: Open is 0, the
        // separator 1, Save 2 and Print 3. ID_PRINT has no entry in the message map on purpose, as
        // the first test expects that button to be disabled.
        static const UINT buttons[] = {ID_OPEN, ID_SEPARATOR, ID_SAVE, ID_PRINT};
        if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_FLYBY | CBRS_TOOLTIPS) ||
            !m_wndToolBar.LoadBitmap(IDB_TOOLS) || !m_wndToolBar.SetButtons(buttons, 4)) {
            return -1;
        }
        if (!m_wndDlgBar.Create(this, IDD_BAR, CBRS_BOTTOM, ID_DIALOGBAR)) return -1;
        // Both the bar and the frame must allow docking before DockControlBar is called, since the
        // frame's call provides the dock bars that the bar is then put into.
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
        return 0;
    }
    void OnOpen() { ++m_nOpen; }
    void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bOpenChecked); }
    void OnSave() { ++m_nSave; }
    void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bSaveEnabled); }
    void OnGo() { ++m_nGo; }
    void OnStop() { ++m_nStop; }
    void OnUpdateStop(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bStopEnabled); }
    // The base class deletes the frame object here. This frame is a member of the test fixture, so
    // the override must stay empty or the object would be freed twice.
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarsFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_UPDATE_COMMAND_UI(ID_OPEN, OnUpdateOpen)
    ON_COMMAND(ID_SAVE, OnSave)
    ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
    ON_COMMAND(IDC_GO, OnGo)
    ON_COMMAND(IDC_STOP, OnStop)
    ON_UPDATE_COMMAND_UI(IDC_STOP, OnUpdateStop)
END_MESSAGE_MAP()

class ControlBars : public ::testing::Test {
protected:
    // The closing idle pass runs the update handlers once, so each test starts with the buttons
    // already enabled or disabled to match the flags.
    void SetUp() override {
        ASSERT_TRUE(frame.Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
        app.m_pMainWnd = &frame;
        frame.RecalcLayout();
        Idle();
    }
    // The application lets go of the frame before the window is destroyed. Messages left over from
    // the destruction are then worked off before the temporary window objects are dropped.
    void TearDown() override {
        app.m_pMainWnd = nullptr;
        frame.DestroyWindow();
        drive.Idle();
        CWnd::DeleteTempMap();
    }
    // The first call empties the queue, OnIdle(0) runs the command updates, and the last call
    // handles the repainting those updates asked for. Without the last step a picture could still
    // show the old state.
    void Idle() {
        drive.Idle();
        app.OnIdle(0);
        drive.Idle();
    }
    // The index counts separators too. For index 2 the rectangle is (31, 0, 54, 22), so the centre
    // is (42, 11).
    CPoint ButtonCentre(int nIndex) {
        CRect rc;
        bar().GetItemRect(nIndex, &rc);
        return rc.CenterPoint();
    }
    // A point on the gripper, in the bar's client coordinates.
    static CPoint Gripper() { return CPoint(-4, 8); }
    // The dock bars are looked up by id on each call instead of being stored, because a test may
    // destroy them and have the frame make new ones.
    HWND TopDock() { return frame.GetDlgItemHwnd(AFX_IDW_DOCKBAR_TOP); }
    HWND LeftDock() { return frame.GetDlgItemHwnd(AFX_IDW_DOCKBAR_LEFT); }
    HWND Parent() { return ::GetParent(bar().m_hWnd); }
    // Drags the bar by its gripper so that its top-left corner lands on a
    // screen point.
    void DragBarTo(CPoint ptScreen) {
        // Not a second press of a double click.
        drive.Advance(1000);
        CRect rcBar = ScreenRect(bar().m_hWnd);
        CPoint from = Gripper();
        // Only the distance between the bar's present corner and the wanted one matters. With the
        // bar at (10, 50) and a target of (130, 190) the distance is (120, 140), so the drag runs
        // from (-4, 8) to (116, 148), both in the bar's client coordinates.
        CPoint to = from + (ptScreen - rcBar.TopLeft());
        drive.Drag(bar().m_hWnd, from, to);
    }
    CToolBar& bar() { return frame.m_wndToolBar; }

    // Members are constructed in this order and destroyed in reverse, so the driver and the
    // application exist before the frame and outlive it.
    platform::testing::Driver drive;
    CWinApp app{"BarsTest"};
    CBarsFrame frame;
};

// ---- tool bar buttons -----------------------------------------------------------

TEST_F(ControlBars, ToolBarDrawsItsImagesAndButtonStates) {
    // Open and Save enabled, Print without a handler disabled (embossed).
    EXPECT_TRUE(bar().GetButtonStyle(3) & TBBS_DISABLED);
    ExpectPicture(bar().m_hWnd, "toolbar_buttons");

    frame.m_bOpenChecked = TRUE;
    frame.m_bSaveEnabled = FALSE;
    Idle();
    EXPECT_TRUE(bar().GetButtonStyle(0) & TBBS_CHECKED);
    EXPECT_TRUE(bar().GetButtonStyle(2) & TBBS_DISABLED);
    ExpectPicture(bar().m_hWnd, "toolbar_checked_disabled");

    // Both flags go back to their starting values first, so that the next picture differs from the
    // first one only by the pressed button.
    frame.m_bOpenChecked = FALSE;
    frame.m_bSaveEnabled = TRUE;
    Idle();
    // The picture is taken while the mouse button is still held. The command is expected once the
    // button has come up over the same item.
    drive.Press(bar().m_hWnd, ButtonCentre(2));
    ExpectPicture(bar().m_hWnd, "toolbar_pressed");
    drive.Release(bar().m_hWnd, ButtonCentre(2));
    EXPECT_EQ(frame.m_nSave, 1);
}

TEST_F(ControlBars, ClickSendsTheCommandAndDisabledButtonsDoNothing) {
    drive.Click(bar().m_hWnd, ButtonCentre(0));
    EXPECT_EQ(frame.m_nOpen, 1);
    // A press that leaves the button before it comes up is no click.
    drive.Drag(bar().m_hWnd, ButtonCentre(0), CPoint(ButtonCentre(0).x, 200));
    // The drag ended at y = 200, well below the 22 pixel high button, so the count stays at the
    // one real click.
    EXPECT_EQ(frame.m_nOpen, 1);

    frame.m_bSaveEnabled = FALSE;
    Idle();
    drive.Click(bar().m_hWnd, ButtonCentre(2));
    EXPECT_EQ(frame.m_nSave, 0);
    // The program may grey a button through the control's own message.
    bar().SendMessage(TB_ENABLEBUTTON, ID_OPEN, FALSE);
    EXPECT_TRUE(bar().GetButtonStyle(0) & TBBS_DISABLED);
    drive.Click(bar().m_hWnd, ButtonCentre(0));
    EXPECT_EQ(frame.m_nOpen, 1);
}

TEST_F(ControlBars, ButtonsByIndexAndCommand) {
    EXPECT_EQ(bar().GetCount(), 4);
    EXPECT_EQ(bar().CommandToIndex(ID_SAVE), 2);
    EXPECT_EQ(bar().CommandToIndex(9999), -1);
    // A separator reports command 0, and so does an index past the end, so 0 alone does not tell
    // the two apart.
    EXPECT_EQ(bar().GetItemID(1), 0u);
    EXPECT_EQ(bar().GetItemID(7), 0u);
    EXPECT_TRUE(bar().GetButtonStyle(1) & TBBS_SEPARATOR);

    // Buttons are 23 x 22, a separator 8 wide; images go to command buttons in order.
    CRect rc;
    bar().GetItemRect(2, &rc);
    EXPECT_EQ(rc, CRect(31, 0, 54, 22));
    // An index past the end must give an empty rectangle and not leave the previous one in place.
    bar().GetItemRect(9, &rc);
    EXPECT_TRUE(rc.IsRectEmpty());
    UINT nID = 0, nStyle = 0;
    int iImage = -1;
    bar().GetButtonInfo(3, nID, nStyle, iImage);
    EXPECT_EQ(nID, ID_PRINT);
    // Print is the fourth button but the third command, because the separator uses up no image.
    // Its image index is therefore 2.
    EXPECT_EQ(iImage, 2);

    // A button changed in place keeps its place and takes the new command.
    bar().SetButtonInfo(3, ID_OPEN + 50, TBBS_CHECKBOX, 0);
    bar().GetButtonInfo(3, nID, nStyle, iImage);
    EXPECT_EQ(nID, ID_OPEN + 50);
    // The low half holds the button's style and the high half its state, such as checked or
    // disabled. Only the style is compared.
    EXPECT_EQ(nStyle & 0xFFFF, TBBS_CHECKBOX);
    EXPECT_EQ(iImage, 0);
    EXPECT_EQ(bar().CommandToIndex(ID_OPEN + 50), 3);

    // The bar's size follows its buttons, with the gripper and borders.
    EXPECT_EQ(bar().CalcFixedLayout(FALSE, TRUE), CSize(77 + 4 + 6, 26));
    // Upright, the width is one button plus 4 for the borders. The height must exceed the 66
    // pixels of three buttons, as the separator and the gripper need room as well.
    CSize sizeVert = bar().CalcFixedLayout(FALSE, FALSE);
    EXPECT_EQ(sizeVert.cx, 23 + 4);
    EXPECT_GT(sizeVert.cy, 3 * 22);
    // Asking for the horizontal layout again must put the buttons back, so the upright layout
    // asked for above may not linger in the item rectangles.
    bar().CalcFixedLayout(FALSE, TRUE);
    bar().GetItemRect(2, &rc);
    EXPECT_EQ(rc, CRect(31, 0, 54, 22));
}

TEST_F(ControlBars, TipsAndStatusTextComeFromTheCommandStrings) {
    HWND hTips = reinterpret_cast<HWND>(bar().SendMessage(TB_GETTOOLTIPS));
    ASSERT_NE(hTips, nullptr);
    drive.MoveTo(bar().m_hWnd, ButtonCentre(2));
    // A tip appears only after the mouse has rested for about the double click time, so the clock
    // is moved a little past it.
    drive.Advance(::GetDoubleClickTime() + 100);
    EXPECT_TRUE(::IsWindowVisible(hTips));
    // The tip is the short text of the command. The status bar shows the longer text of the same
    // command further down.
    EXPECT_EQ(platform::testing::WindowText(hTips), "Save");

    drive.MoveTo(bar().m_hWnd, ButtonCentre(0));
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), CString("Open a file"));
    drive.MoveTo(bar().m_hWnd, ButtonCentre(2));
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), CString("Save the file"));
    // Leaving the bar brings the idle message back.
    drive.MoveTo(frame.m_hWnd, CPoint(200, 150));
    // The clock is run on before the pane is read, which gives a timed check for the mouse having
    // left the bar the chance to fire.
    drive.Advance(500);
    EXPECT_EQ(frame.m_wndStatusBar.GetPaneText(0), CString("Ready"));
}

// ---- docking by the mouse ----------------------------------------------------------

TEST_F(ControlBars, DraggingTheGripperFloatsTheBarAndTheCaptionDocksItAgain) {
    const CRect rcDocked = ScreenRect(bar().m_hWnd);
    const CPoint ptFloat = rcDocked.TopLeft() + CSize(120, 140);
    DragBarTo(ptFloat);
    ASSERT_TRUE(bar().IsFloating());
    // This lookup finds only windows that have a lasting C++ object and makes no temporary
    // wrapper, so the class test below looks at the real class of the small frame.
    CWnd* pMini = CWnd::FromHandlePermanent(Parent());
    ASSERT_NE(pMini, nullptr);
    ASSERT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    // The bar is where it was let go, without its gripper now.
    EXPECT_EQ(ScreenRect(bar().m_hWnd).TopLeft(), ptFloat);
    // Docked, the bar measured 77 + 4 + 6 by 26. The 6 pixels of the gripper are gone while it
    // floats.
    EXPECT_EQ(ScreenRect(bar().m_hWnd).Size(), CSize(77 + 4, 26));
    // A dock bar without bars in it collapses to nothing.
    EXPECT_EQ(ScreenRect(TopDock()).Height(), 0);

    // Its commands still reach the frame.
    drive.Click(bar().m_hWnd, ButtonCentre(0));
    EXPECT_EQ(frame.m_nOpen, 1);
    CDockState state;
    frame.GetDockState(state);
    ASSERT_EQ(state.m_arrBarInfo.size(), 1u);
    EXPECT_TRUE(state.m_arrBarInfo[0].m_bFloating);
    // While floating, the bar still remembers the dock bar it came from.
    EXPECT_EQ(state.m_arrBarInfo[0].m_uMRUDockID, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));

    // Back by the small frame's caption, over the top dock bar.
    HWND hMini = pMini->m_hWnd;
    // The caption lies above the client area of the small frame, hence the negative y.
    CPoint from(10, -6);
    CRect rcTop = ScreenRect(TopDock());
    CPoint target = CPoint(rcTop.left + 30, rcTop.top - 4) + from;
    // The target is a screen point and Drag wants client points, so the small frame's client
    // origin is subtracted. With the origin at (150, 200) and the top dock bar at (4, 46), the
    // target is (44, 36) and the point passed is (-106, -164).
    drive.Drag(hMini, from, target - CSize(ClientOrigin(hMini).x, ClientOrigin(hMini).y));
    EXPECT_FALSE(bar().IsFloating());
    EXPECT_EQ(Parent(), TopDock());
    // Once its bar has docked, the small frame has nothing left to hold and is destroyed. The
    // handle was copied beforehand because the object must not be used after that.
    EXPECT_FALSE(::IsWindow(hMini));
    // The bar was dropped 30 pixels in from the left and is still expected back in exactly its old
    // rectangle.
    EXPECT_EQ(ScreenRect(bar().m_hWnd), rcDocked);
}

TEST_F(ControlBars, TrackingRectangleIsDrawnInvertedAndTakenAway) {
    const std::string before = Picture(frame.m_hWnd, false);
    drive.Press(bar().m_hWnd, Gripper());
    drive.MoveTo(bar().m_hWnd, Gripper() + CSize(100, 120));
    const std::string during = Picture(frame.m_hWnd, false);
    EXPECT_NE(during, before);
    // Back where it started: it docks where it was, and the rectangle is gone.
    drive.MoveTo(bar().m_hWnd, Gripper() + CSize(0, 1));
    drive.Release(bar().m_hWnd, Gripper() + CSize(0, 1));
    EXPECT_EQ(Parent(), TopDock());
    // Inverting the same pixels twice restores them, so an equal picture shows that each drawn
    // rectangle was also taken away.
    EXPECT_EQ(Picture(frame.m_hWnd, false), before);
}

TEST_F(ControlBars, EscapeLeavesTheBarWhereItWas) {
    const std::string before = Picture(frame.m_hWnd, false);
    drive.Press(bar().m_hWnd, Gripper());
    drive.MoveTo(bar().m_hWnd, Gripper() + CSize(100, 120));
    drive.Key(VK_ESCAPE);
    EXPECT_EQ(Picture(frame.m_hWnd, false), before);
    EXPECT_EQ(::GetCapture(), nullptr);
    // The button is still down after Escape. Moving on and letting go must not be taken as the end
    // of a drag, or the bar would float here.
    drive.MoveTo(bar().m_hWnd, Gripper() + CSize(120, 140));
    drive.Release(bar().m_hWnd, Gripper() + CSize(120, 140));
    EXPECT_EQ(Parent(), TopDock());
    // The next drag works as ever.
    DragBarTo(ScreenRect(bar().m_hWnd).TopLeft() + CSize(100, 120));
    EXPECT_TRUE(bar().IsFloating());
}

TEST_F(ControlBars, DraggingToASideDocksThereAndCtrlKeepsItFloating) {
    CRect rcLeft = ScreenRect(LeftDock());
    // An empty dock bar has no width, so the aim is at a point just beside the edge where it would
    // open up.
    CPoint ptSide(rcLeft.left - 5, rcLeft.top + 20);

    // Ctrl has to stay down until the drag has been released, as the place of the bar is settled
    // at that moment.
    drive.KeyDown(VK_CONTROL);
    DragBarTo(ptSide);
    drive.KeyUp(VK_CONTROL);
    EXPECT_TRUE(bar().IsFloating());

    frame.DockControlBar(&bar(), AFX_IDW_DOCKBAR_TOP);
    ASSERT_EQ(Parent(), TopDock());
    DragBarTo(ptSide);
    EXPECT_EQ(Parent(), LeftDock());
    // Standing on its side, the bar is one button wide.
    CRect rcBar = ScreenRect(bar().m_hWnd);
    EXPECT_EQ(rcBar.Width(), 23 + 4);
    EXPECT_GT(rcBar.Height(), rcBar.Width());
    EXPECT_EQ(ScreenRect(LeftDock()).Width(), 23 + 4);
    ExpectPicture(bar().m_hWnd, "toolbar_vertical");
}

TEST_F(ControlBars, SidesTheBarDoesNotAllowMakeItFloat) {
    // The frame still allows all four sides, so it is the bar's own setting that must keep it off
    // the left one.
    bar().EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    CRect rcLeft = ScreenRect(LeftDock());
    DragBarTo(CPoint(rcLeft.left - 5, rcLeft.top + 20));
    EXPECT_TRUE(bar().IsFloating());
    EXPECT_EQ(ScreenRect(LeftDock()).Width(), 0);
}

TEST_F(ControlBars, DoubleClickTogglesBetweenDockedAndFloating) {
    const CRect rcDocked = ScreenRect(bar().m_hWnd);
    drive.DoubleClick(bar().m_hWnd, Gripper());
    ASSERT_TRUE(bar().IsFloating());
    HWND hMini = Parent();
    drive.DoubleClick(hMini, CPoint(10, -6));
    EXPECT_EQ(Parent(), TopDock());
    EXPECT_FALSE(::IsWindow(hMini));
    EXPECT_EQ(ScreenRect(bar().m_hWnd), rcDocked);

    // Floated by dragging, a double click later floats it there again.
    const CPoint ptFloat = rcDocked.TopLeft() + CSize(90, 100);
    DragBarTo(ptFloat);
    ASSERT_TRUE(bar().IsFloating());
    // The place is measured at the small frame and not at the bar, because the frame's corner is
    // what must come back after docking and floating again.
    CRect rcMini = ScreenRect(Parent());
    drive.DoubleClick(Parent(), CPoint(10, -6));
    ASSERT_FALSE(bar().IsFloating());
    drive.DoubleClick(bar().m_hWnd, Gripper());
    ASSERT_TRUE(bar().IsFloating());
    EXPECT_EQ(ScreenRect(Parent()).TopLeft(), rcMini.TopLeft());
}

TEST_F(ControlBars, PressOnAButtonDoesNotMoveTheBar) {
    drive.Drag(bar().m_hWnd, ButtonCentre(0), ButtonCentre(0) + CSize(100, 120));
    EXPECT_EQ(Parent(), TopDock());
    EXPECT_EQ(frame.m_nOpen, 0);
}

// ---- dialog bars --------------------------------------------------------------------

TEST_F(ControlBars, DialogBarTakesItsTemplateSizeAndTheFrameWidth) {
    CDialogBar& dlgBar = frame.m_wndDlgBar;
    ASSERT_NE(dlgBar.m_hWnd, nullptr);
    EXPECT_EQ(dlgBar.GetDlgCtrlID(), static_cast<int>(ID_DIALOGBAR));
    EXPECT_GT(dlgBar.m_sizeDefault.cx, 0);
    EXPECT_GT(dlgBar.m_sizeDefault.cy, 0);
    // The bar asks only for the size of its template. The full width checked below is given to it
    // by the frame's layout.
    EXPECT_EQ(dlgBar.CalcFixedLayout(FALSE, TRUE), dlgBar.m_sizeDefault);
    CRect rcClient, rcBar, rcStatus;
    frame.GetClientRect(&rcClient);
    // Window rectangles are in screen coordinates, so both bars are converted to the frame's
    // client area before they are compared with its width.
    dlgBar.GetWindowRect(&rcBar);
    frame.ScreenToClient(&rcBar);
    frame.m_wndStatusBar.GetWindowRect(&rcStatus);
    frame.ScreenToClient(&rcStatus);
    // Above the status bar, across the whole frame.
    EXPECT_EQ(rcBar, CRect(0, rcStatus.top - dlgBar.m_sizeDefault.cy, rcClient.right, rcStatus.top));
}

TEST_F(ControlBars, DialogBarCommandsAndUpdatesRouteToTheFrame) {
    CDialogBar& dlgBar = frame.m_wndDlgBar;
    HWND hGo = dlgBar.GetDlgItemHwnd(IDC_GO);
    HWND hStop = dlgBar.GetDlgItemHwnd(IDC_STOP);
    ASSERT_NE(hGo, nullptr);
    ASSERT_NE(hStop, nullptr);
    // The idle pass in SetUp has already run. Go has a handler and no update handler, so it is
    // enabled, while Stop follows m_bStopEnabled, which starts out FALSE.
    EXPECT_TRUE(::IsWindowEnabled(hGo));
    EXPECT_FALSE(::IsWindowEnabled(hStop));
    drive.Click(hGo, {5, 5});
    EXPECT_EQ(frame.m_nGo, 1);
    drive.Click(hStop, {5, 5});
    EXPECT_EQ(frame.m_nStop, 0);

    frame.m_bStopEnabled = TRUE;
    Idle();
    EXPECT_TRUE(::IsWindowEnabled(hStop));
    drive.Click(hStop, {5, 5});
    EXPECT_EQ(frame.m_nStop, 1);

    // Floating, it still speaks for the frame and follows its handlers.
    dlgBar.EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(frame.FloatControlBar(&dlgBar, CPoint(100, 150)));
    ASSERT_TRUE(dlgBar.IsFloating());
    drive.Click(hGo, {5, 5});
    EXPECT_EQ(frame.m_nGo, 2);
    // The controls now sit in the small frame's window, but their updates must still be answered
    // by the main frame.
    frame.m_bStopEnabled = FALSE;
    Idle();
    EXPECT_FALSE(::IsWindowEnabled(hStop));
}

TEST_F(ControlBars, CloseBoxHidesAFloatingBarUntilTheProgramShowsIt) {
    bar().SetWindowText("Standard");
    ASSERT_TRUE(frame.FloatControlBar(&bar(), CPoint(120, 160)));
    HWND hMini = Parent();
    EXPECT_EQ(platform::testing::WindowText(hMini), "Standard");
    ::SendMessageA(hMini, WM_CLOSE, 0, 0);
    // Closing must only hide the small frame, since the bar inside is a member of the main frame
    // and is shown again later.
    ASSERT_TRUE(::IsWindow(hMini));
    EXPECT_FALSE(::IsWindowVisible(hMini));
    // The bar's own style is read here because IsWindowVisible would already report FALSE for any
    // child of a hidden window.
    EXPECT_FALSE(bar().GetStyle() & WS_VISIBLE);
    CDockState state;
    frame.GetDockState(state);
    ASSERT_EQ(state.m_arrBarInfo.size(), 1u);
    EXPECT_FALSE(state.m_arrBarInfo[0].m_bVisible);

    // The last argument asks for the change at once and not at a later layout, so it can be
    // checked on the next line.
    frame.ShowControlBar(&bar(), TRUE, FALSE);
    EXPECT_TRUE(::IsWindowVisible(hMini));
    EXPECT_TRUE(bar().IsWindowVisible());
    EXPECT_EQ(frame.GetControlBar(AFX_IDW_TOOLBAR), &bar());
}

TEST_F(ControlBars, BitmapsThatCannotBeUsedAreRefused) {
    EXPECT_FALSE(bar().LoadBitmap(4999));
    EXPECT_FALSE(bar().SetBitmap(nullptr));
    // Narrower than one image.
    EXPECT_FALSE(bar().SetBitmap(::CreateBitmap(8, 15, 1, 32, nullptr)));
    // Sizes of nothing change nothing.
    bar().SetSizes(CSize(0, 0), CSize(16, 15));
    CRect rc;
    bar().GetItemRect(0, &rc);
    EXPECT_EQ(rc, CRect(0, 0, 23, 22));
    // Larger buttons and images take a new strip.
    bar().SetSizes(CSize(30, 28), CSize(24, 20));
    bar().GetItemRect(0, &rc);
    EXPECT_EQ(rc, CRect(0, 0, 30, 28));
    // The height follows the new buttons: 28 plus 4 for the borders.
    EXPECT_EQ(bar().CalcFixedLayout(FALSE, TRUE).cy, 28 + 4);
}

TEST_F(ControlBars, BarInfoKeepsThePlacesToGoBackTo) {
    CControlBarInfo info;
    bar().GetBarInfo(&info);
    EXPECT_EQ(info.m_uMRUDockID, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(info.m_ptMRUFloatPos.x, static_cast<LONG>(0x80000000));  // never floated

    // The docked place is kept in the frame's client coordinates.
    ASSERT_TRUE(frame.DockControlBar(&bar(), AFX_IDW_DOCKBAR_BOTTOM));
    CRect rcInFrame = ScreenRect(bar().m_hWnd);
    frame.ScreenToClient(&rcInFrame);
    bar().GetBarInfo(&info);
    EXPECT_EQ(info.m_uMRUDockID, static_cast<UINT>(AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(info.m_rectMRUDockPos, rcInFrame);
    // The frame is 300 pixels high, so a top beyond 100 tells the bottom dock bar from the top
    // one.
    EXPECT_GT(rcInFrame.top, 100);

    // A record given back only changes where a double click sends the bar;
    // leaving the bottom makes the bottom its last dock bar again.
    info.m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    info.m_ptMRUFloatPos = CPoint(150, 170);
    bar().SetBarInfo(&info, &frame);
    EXPECT_EQ(Parent(), frame.GetDlgItemHwnd(AFX_IDW_DOCKBAR_BOTTOM));
    drive.DoubleClick(bar().m_hWnd, Gripper());
    ASSERT_TRUE(bar().IsFloating());
    EXPECT_EQ(ScreenRect(Parent()).TopLeft(), CPoint(150, 170));
    // The clock moves on so that the next press is not counted together with the double click just
    // made.
    drive.Advance(1000);
    drive.DoubleClick(Parent(), CPoint(10, -6));
    EXPECT_EQ(Parent(), frame.GetDlgItemHwnd(AFX_IDW_DOCKBAR_BOTTOM));

    // A floating bar given a record docks where the record says.
    bar().GetBarInfo(&info);
    // The record was taken while the bar was docked at the bottom. Only its dock bar is changed to
    // the top, so landing there proves that the record was used and not the bar's own memory.
    ASSERT_TRUE(frame.FloatControlBar(&bar(), CPoint(150, 170)));
    info.m_uMRUDockID = AFX_IDW_DOCKBAR_TOP;
    bar().SetBarInfo(&info, &frame);
    drive.Advance(1000);
    drive.DoubleClick(Parent(), CPoint(10, -6));
    EXPECT_EQ(Parent(), TopDock());
}

// A dialog bar with a handler of its own for Go and none for Stop, so that one bar shows both a
// command that is handled locally and one that is passed on.
class COwnKeysBar : public CDialogBar {
public:
    int m_nGo = 0;
    void OnGo() { ++m_nGo; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnKeysBar, CDialogBar)
    ON_COMMAND(IDC_GO, OnGo)
END_MESSAGE_MAP()

TEST_F(ControlBars, ABarsOwnHandlersComeBeforeTheFrames) {
    COwnKeysBar own;
    ASSERT_TRUE(own.Create(&frame, IDD_BAR, CBRS_TOP, ID_DIALOGBAR + 1));
    // The new bar has no place in the frame until the layout has run, and its buttons are clicked
    // by position.
    frame.RecalcLayout();
    Idle();
    drive.Click(own.GetDlgItemHwnd(IDC_GO), {5, 5});
    EXPECT_EQ(own.m_nGo, 1);
    EXPECT_EQ(frame.m_nGo, 0);
    // What the bar does not handle still reaches the frame.
    frame.m_bStopEnabled = TRUE;
    Idle();
    drive.Click(own.GetDlgItemHwnd(IDC_STOP), {5, 5});
    EXPECT_EQ(frame.m_nStop, 1);
    // The bar is a local object, so its window is taken down here, before the object goes out of
    // scope and while the frame still exists.
    own.DestroyWindow();
}

TEST_F(ControlBars, ABarMadeAgainKeepsItsImages) {
    // The dock bars take the bar's window with them; the program makes it again.
    frame.DestroyDockBars();
    ASSERT_EQ(bar().m_hWnd, nullptr);
    static const UINT buttons[] = {ID_OPEN, ID_SEPARATOR, ID_SAVE, ID_PRINT};
    // The style and the buttons must match those in CBarsFrame::OnCreate, as the same reference
    // picture is used. LoadBitmap is left out deliberately: the images have to survive in the C++
    // object.
    ASSERT_TRUE(bar().Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_FLYBY | CBRS_TOOLTIPS));
    ASSERT_TRUE(bar().SetButtons(buttons, 4));
    // The old dock bars are gone, so docking is enabled anew before the bar can be docked.
    bar().EnableDocking(CBRS_ALIGN_ANY);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(&bar(), AFX_IDW_DOCKBAR_TOP);
    Idle();
    ExpectPicture(bar().m_hWnd, "toolbar_buttons");
}

// One bar is deleted while docked and another while floating, since the two are held by different
// windows. Afterwards the layout, the idle pass and the saved state must no longer come across
// either of them.
TEST_F(ControlBars, ABarThatGoesAwayLeavesTheDockingSound) {
    auto* pExtra = new CToolBar;
    static const UINT buttons[] = {ID_SAVE};
    ASSERT_TRUE(pExtra->Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 5));
    ASSERT_TRUE(pExtra->SetButtons(buttons, 1));
    pExtra->EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(pExtra, AFX_IDW_DOCKBAR_TOP);
    auto* pFloating = new CToolBar;
    ASSERT_TRUE(pFloating->Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 6));
    ASSERT_TRUE(frame.FloatControlBar(pFloating, CPoint(200, 200)));
    // The handle is fetched now because the bar can no longer be asked for its parent once it is
    // deleted.
    HWND hMini = ::GetParent(pFloating->m_hWnd);
    delete pExtra;
    delete pFloating;
    frame.RecalcLayout();
    Idle();
    EXPECT_FALSE(::IsWindow(hMini));
    CDockState state;
    frame.GetDockState(state);
    ASSERT_EQ(state.m_arrBarInfo.size(), 1u);
    EXPECT_EQ(state.m_arrBarInfo[0].m_nBarID, static_cast<UINT>(AFX_IDW_TOOLBAR));
    // Giving the state back must also work after the deletions, and it leaves the remaining bar in
    // the top dock bar.
    frame.SetDockState(state);
    EXPECT_EQ(Parent(), TopDock());
}
