// The button tool bar: items and layout, smart buttons, hover tips and
// status prompts, the disabled image; the status bar's font; the entries.
#include <barctl/tvbarctl.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Runs a real tool bar inside a frame and checks it through its public state, its window
// positions, its pixels and the prompts the frame receives. The fixture creates the frame first
// and the bar in it, and a driver supplies mouse moves, keys and the passing of time, so that
// hover timing can be stepped. Bitmaps and strings come from the test program's own module,
// returned by App. Status bar tests reuse the fixture because the bar also makes the library font;
// the last test needs no window.
HINSTANCE App() { return ::GetModuleHandleA(nullptr); }

// A frame that notes the status prompts it is sent.
class CPromptFrame : public CFrameWnd {
public:
    struct Prompt {
        WPARAM id;
        std::string text;
    };
    std::vector<Prompt> prompts;
    // The base class would delete the frame here, but it is a member of the fixture.
    void PostNcDestroy() override {}

protected:
    // Copies the text, so a prompt stays readable after the sender's buffer is gone; a prompt
    // without text is stored as an empty string.
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam) {
        prompts.push_back({wParam, lParam != 0 ? reinterpret_cast<LPCSTR>(lParam) : ""});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPromptFrame, CFrameWnd)
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

class BarTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CPromptFrame frame;
    CTVToolBar bar;

    void SetUp() override {
        ASSERT_TRUE(frame.Create(nullptr, "Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
        ASSERT_TRUE(bar.Create(&frame));
        drive.Idle();
    }
    // The bar goes before its parent frame. Temporary wrappers, such as the one CDC::FromHandle
    // makes in DrawItem, are dropped so that they do not reach the next test.
    void TearDown() override {
        if (bar.m_hWnd) bar.DestroyWindow();
        if (frame.m_hWnd) frame.DestroyWindow();
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
    }

    // Command 0 adds a separator, which gets no bitmap. The tip id is 0, so a button's tip is the
    // string of its command id.
    BOOL Add(UINT nCmd, int nIndex = -1) { return bar.InsertButton(nCmd, nCmd ? 1 : 0, 0, 0, App(), 0, nIndex); }

    // Where a button sits in the bar.
    CRect Place(UINT nCmd) {
        CRect rc;
        bar.GetButton(nCmd)->GetWindowRect(&rc);
        bar.ScreenToClient(&rc);
        return rc;
    }

    // Kinds and commands of the items, in order: "101 - 102".
    std::string Items() {
        std::string out;
        for (int i = 0; i < bar.GetCount(); ++i) {
            if (!out.empty()) out += " ";
            CToolBarButton* p = bar.GetButtonAt(i);
            out += p ? std::to_string(p->m_nCmdID) : "-";
        }
        return out;
    }
};

// WM_SIZE is sent by hand to lay the items out for a width of 60. The second row starts at y = 2 +
// 22 + 4 = 28, and the separator's 4 pixels put button 103 at x = 8.
TEST_F(BarTest, WrappingStartsARowWhenAButtonDoesNotFit) {
    ASSERT_TRUE(Add(101));
    ASSERT_TRUE(Add(102));
    ASSERT_TRUE(Add(0));
    ASSERT_TRUE(Add(103));
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(60, 28));
    EXPECT_EQ(Place(101), CRect(4, 2, 28, 24));
    // 4 + 24 + 24 leaves no room for a button's width in 60 pixels, so the
    // separator already starts the second row.
    EXPECT_EQ(Place(103).TopLeft(), CPoint(4 + 4, 2 + 22 + 4));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, 28 + 22 + 4);

    // Without wrapping all items stay in one row, even though button 103 then runs from 56 to 80,
    // past the width of 60.
    bar.EnableWrapping(FALSE);
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(60, 28));
    EXPECT_EQ(Place(103).TopLeft(), CPoint(4 + 24 + 24 + 4, 2));
}

// Separators take up an index but cannot be found by command: looking up 0 gives -1 although item
// 1 is one.
TEST_F(BarTest, ItemsAreFoundRemovedAndReplacedByIndex) {
    ASSERT_TRUE(Add(101));
    ASSERT_TRUE(Add(0));
    ASSERT_TRUE(Add(102));
    EXPECT_EQ(Items(), "101 - 102");
    EXPECT_EQ(bar.CommandToIndex(101), 0);
    EXPECT_EQ(bar.CommandToIndex(102), 2);
    EXPECT_EQ(bar.CommandToIndex(999), -1);
    EXPECT_EQ(bar.CommandToIndex(0), -1);
    EXPECT_FALSE(bar.Remove(999));
    EXPECT_EQ(Items(), "101 - 102");

    ASSERT_TRUE(bar.ReplaceAt(1, 103, 1, 0, 0, App(), 0));
    EXPECT_EQ(Items(), "101 103 102");
    EXPECT_EQ(bar.GetButton(103)->GetDlgCtrlID(), 103);
    ASSERT_TRUE(bar.Replace(101, 104, 1, 0, 0, App(), 0));
    EXPECT_EQ(Items(), "104 103 102");
    EXPECT_FALSE(bar.Replace(999, 105, 1, 0, 0, App(), 0));

    ASSERT_TRUE(Add(0, 0));
    EXPECT_EQ(Items(), "- 104 103 102");
    ASSERT_TRUE(bar.Remove(103));
    EXPECT_EQ(Items(), "- 104 102");
    // After the removal three items are left, so slot 3 must be marked free again.
    EXPECT_EQ(bar.m_nKinds[3], -1);
    EXPECT_FALSE(bar.RemoveAt(3));
    EXPECT_EQ(bar.GetButtonAt(0), nullptr);
    EXPECT_EQ(bar.GetButtonAt(7), nullptr);
}

TEST_F(BarTest, AFailedInsertLeavesTheBarAsItWas) {
    // A bitmap the program does not have.
    EXPECT_FALSE(bar.InsertButton(101, 77, 0, 0, App(), 0, -1));
    EXPECT_EQ(bar.GetCount(), 0);
    // Index 3 lies past the end of an empty bar.
    EXPECT_FALSE(bar.InsertButton(101, 1, 0, 0, App(), 0, 3));
    // Buttons and separators alternate, which shows that separators count towards the limit of 50
    // too.
    for (int i = 0; i < CTVToolBar::kMaxItems; ++i) ASSERT_TRUE(Add(i % 2 ? 0 : 1000 + i));
    EXPECT_FALSE(Add(2000));
    EXPECT_EQ(bar.GetCount(), 50);
}

TEST_F(BarTest, SmartButtonsCarryLabelsAndGrowTheBar) {
    ASSERT_TRUE(bar.InsertButton(101, 1, 501, 600, App(), 0, -1));
    ASSERT_TRUE(Add(102));
    bar.SmartButtons(TRUE);
    drive.Idle();
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, 40);
    // The button without a label grows to the same size. The height rises by 12, from 22 to 34,
    // and so does the bar's, from 28 to 40.
    EXPECT_EQ(Place(101).Size(), CSize(60, 34));
    EXPECT_EQ(Place(102).Size(), CSize(60, 34));
    EXPECT_TRUE(bar.GetButton(102)->m_bSmart);

    CToolBarButton* p = bar.GetButton(101);
    EXPECT_EQ(CString(p->m_strTip), "Opens a session");
    p->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    drive.Idle();
    CString cut = p->m_strLabel;
    // The exact length depends on the font, so the test asks for a shorter text that is not empty,
    // and below for the same text after a second drawing.
    EXPECT_LT(cut.GetLength(), CString("A label much too long for one button").GetLength());
    EXPECT_GT(cut.GetLength(), 0);
    p->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    drive.Idle();
    EXPECT_EQ(CString(p->m_strLabel), cut);

    bar.SmartButtons(FALSE);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, 28);
    EXPECT_EQ(bar.GetButton(101)->m_sizeButton, CSize(24, 22));
}

TEST_F(BarTest, RestingOnAButtonShowsItsTipAndPrompt) {
    ASSERT_TRUE(Add(101));
    ASSERT_TRUE(Add(102));
    bar.SetIdleMsg("Ready");
    drive.Idle();
    CRect rc = Place(102);
    drive.MoveTo(bar.m_hWnd, rc.CenterPoint());
    EXPECT_EQ(CTVToolBar::m_pToolTipControl, nullptr);
    // Cleared so that the prompt found later is one sent after the pointer came to rest.
    frame.prompts.clear();
    drive.Advance(200);
    ASSERT_NE(CTVToolBar::m_pToolTipControl, nullptr);
    CString tip;
    CTVToolBar::m_pToolTipControl->GetWindowText(tip);
    EXPECT_EQ(tip, "Save the session");  // the command's own string
    EXPECT_TRUE(CTVToolBar::m_pToolTipControl->IsWindowVisible());
    ASSERT_FALSE(frame.prompts.empty());
    EXPECT_EQ(frame.prompts.back().id, 102u);

    // A key takes the tip away at the next tick.
    drive.Key(VK_SHIFT);
    drive.Advance(150);
    EXPECT_EQ(CTVToolBar::m_pToolTipControl, nullptr);
    EXPECT_EQ(CTVToolBar::m_hKeyboardHook, nullptr);

    // Back on the button, then off to the bar's empty part.
    drive.MoveTo(bar.m_hWnd, Place(101).CenterPoint());
    drive.Advance(200);
    ASSERT_NE(CTVToolBar::m_pToolTipControl, nullptr);
    frame.prompts.clear();
    // The buttons end at x = 52, so this point is on bare bar. The tip must go with the move
    // itself, without waiting for time to pass.
    drive.MoveTo(bar.m_hWnd, CPoint(300, 10));
    EXPECT_EQ(CTVToolBar::m_pToolTipControl, nullptr);
    ASSERT_FALSE(frame.prompts.empty());
    EXPECT_EQ(frame.prompts.back().id, 0u);
    EXPECT_EQ(frame.prompts.back().text, "Ready");
}

TEST_F(BarTest, ADisabledButtonShowsItsImageEmbossed) {
    ASSERT_TRUE(Add(101));
    CToolBarButton* p = bar.GetButton(101);
    HDC hScreen = ::GetDC(nullptr);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    // Made from the screen's context, since a new memory context holds a monochrome bitmap.
    HBITMAP hBmp = ::CreateCompatibleBitmap(hScreen, 24, 22);
    ::ReleaseDC(nullptr, hScreen);
    HGDIOBJ hOld = ::SelectObject(hDC, hBmp);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_DISABLED;
    dis.hDC = hDC;
    dis.rcItem = {0, 0, 24, 22};
    p->DrawItem(&dis);
    // The image sits at (4, 3): centred in 24, two pixels down.
    const int x0 = 4, y0 = 3;
    auto at = [&](int x, int y) { return ::GetPixel(hDC, x0 + x, y0 + y) & 0xFFFFFF; };
    EXPECT_EQ(at(0, 0), RGB(192, 192, 192));     // light parts: the face
    EXPECT_EQ(at(5, 4), RGB(128, 128, 128));     // the square: grey
    EXPECT_EQ(at(10, 9), RGB(128, 128, 128));
    // The square's corner (10, 9) is copied to (11, 10), where the grey drawing does not cover it.
    EXPECT_EQ(at(11, 10), RGB(255, 255, 255));   // its white copy, right and down
    EXPECT_EQ(at(11, 5), RGB(255, 255, 255));
    EXPECT_EQ(at(12, 5), RGB(192, 192, 192));
    EXPECT_EQ(::GetPixel(hDC, 1, 1) & 0xFFFFFF, ::GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);

    // Enabled, the image is copied as it is.
    dis.itemState = 0;
    // DrawItem greys on either the item state or this flag, so both are cleared.
    p->m_bDisabled = FALSE;
    p->DrawItem(&dis);
    EXPECT_EQ(at(5, 4), RGB(0, 0, 0));
    EXPECT_EQ(at(11, 10), RGB(192, 192, 192));
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hBmp);
    ::DeleteDC(hDC);
}

TEST_F(BarTest, StatusBarTakesTheLibraryFontMadeByABar) {
    ASSERT_NE(CTVToolBar::GetMyFont()->GetSafeHandle(), nullptr);
    CTVStatusBar status;
    EXPECT_EQ(status.m_hProgressFont, CTVToolBar::GetMyFont()->GetSafeHandle());
    LOGFONTA lf = {};
    CTVToolBar::GetMyFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

// A pane shows its whole text: the bar gives it the margins the pane
// drawing leaves inside it.
TEST_F(BarTest, AStatusPaneShowsItsWholeText) {
    CTVStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    const UINT ids[] = {103};
    ASSERT_TRUE(status.SetIndicators(ids, 1));
    frame.RecalcLayout();
    drive.Idle();
    status.UpdateWindow();
    // The text's width in the font the bar draws its panes in.
    CClientDC dc(&status);
    // The panes are drawn in this font, not in the library font, which serves the progress text.
    HGDIOBJ old = ::SelectObject(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32A(dc.m_hDC, "Print the screen", 16, &extent);
    ::SelectObject(dc.m_hDC, old);
    const platform::Surface shot = platform::testing::CapturePixels(status.m_hWnd);
    // These starting values leave right below left when no blue is found, and the assertion after
    // the loops then fails.
    int left = shot.width, right = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Blue ink, antialiased edges included.
            const std::uint32_t p = shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF;
            // Blue is the low byte and red the third. Pure blue passes with 255 against 40, while
            // a grey of 192 fails against 232.
            if ((p & 0xFF) > ((p >> 16) & 0xFF) + 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "the pane's text in blue";
    EXPECT_GE(right - left + 1, extent.cx - 2) << "nothing of the text cut off at the right";
    CRect pane;
    status.GetItemRect(0, &pane);
    EXPECT_LT(right, pane.right - 2) << "within the pane's inner rectangle " << pane.left << "-" << pane.right;
}

// Looks both entries up by number, as the library's ordinal table lists them. GetModuleHandleA
// loads nothing, so the library must already be in the process.
TEST(BarLibrary, OrdinalsAnswer) {
    HMODULE hLib = ::GetModuleHandleA("TVBARCTL.DLL");
    ASSERT_NE(hLib, nullptr);
    auto one = reinterpret_cast<BOOL (*)()>(::GetProcAddress(hLib, MAKEINTRESOURCE(1)));
    auto two = reinterpret_cast<BOOL (*)()>(::GetProcAddress(hLib, MAKEINTRESOURCE(2)));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one(), 1);
    EXPECT_TRUE(two());
}

}  // namespace
