// The setup dialog opened in the test's own process: its system menu and
// the picture it paints when minimised.
#include <framework/afxwin.h>
#include <gtest/gtest.h>
#include <platform/testing/driver.h>

#include "ocxsetupdlg.h"
#include "resource.h"
#include "setuptest.h"

namespace {

// A setup dialog opened without a modal loop. It is not quiet, so a successful registration leaves
// the window open for the test to inspect. The destructor destroys the window, since no DoModal
// call is there to do it.
class OpenDialog : public COcxSetupDlg {
public:
    OpenDialog() : COcxSetupDlg(FALSE) {}
    ~OpenDialog() override {
        if (m_hWnd != nullptr) DestroyWindow();
    }
};

std::string MenuText(HMENU menu, int index) {
    char text[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
    return text;
}

}  // namespace

TEST(CtlSetup5250Dialog, SystemMenuEndsWithASeparatorAndTheAboutItem) {
    platform::testing::Driver drive;
    OpenDialog dlg;
    // Create runs OnInitDialog, so the registration has been tried and the menu extended by the
    // time this returns.
    ASSERT_TRUE(dlg.Create(IDD_OCXSETUP_DIALOG));
    drive.Idle();
    EXPECT_EQ(dlg.GetOutcome(), COcxSetupDlg::Outcome::Succeeded);
    HMENU menu = ::GetSystemMenu(dlg.m_hWnd, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, UINT{MF_SEPARATOR});
    EXPECT_EQ(MenuText(menu, count - 1), "&About Mervalt...");
    EXPECT_EQ(GetMenuItemID(menu, count - 1), UINT{IDM_ABOUTBOX});
    char status[64] = {};
    ::GetDlgItemTextA(dlg.m_hWnd, IDC_STATUS, status, sizeof status);
    EXPECT_STREQ(status, "Registration succeeded!!");
    // The big and small icons and the dragging icon are icon 128.
    const LRESULT big = ::SendMessageA(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0);
    // Checked against zero first, as the two comparisons below would also hold if no icon had been
    // set at all.
    EXPECT_NE(big, 0);
    EXPECT_EQ(::SendMessageA(dlg.m_hWnd, WM_GETICON, ICON_SMALL, 0), big);
    EXPECT_EQ(::SendMessageA(dlg.m_hWnd, WM_QUERYDRAGICON, 0, 0), big);
}

TEST(CtlSetup5250Dialog, MinimisedPictureIsTheIconCentredInTheClientArea) {
    platform::testing::Driver drive;
    OpenDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_OCXSETUP_DIALOG));
    drive.Idle();
    RECT client{};
    ::GetClientRect(dlg.m_hWnd, &client);
    const int width = client.right, height = client.bottom;
    // More than 40 pixels keeps each probe inside the bitmap, even those just outside the icon. At
    // 41, x0 is 5 and the probed columns run from 4 to 37.
    ASSERT_GT(width, 40);
    ASSERT_GT(height, 40);

    HDC screen = ::GetDC(dlg.m_hWnd);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(memory, &all, white);
    CDC dc;
    dc.Attach(memory);
    dlg.DrawMinimizedIcon(dc);
    // Detached before the CDC goes out of scope, because its destructor would delete the DC that
    // GetPixel still reads below.
    dc.Detach();

    // The icon's picture (res/ctlsetup5250.ico): a transparent margin of 2,
    // a blue bezel, green rows on black, a red light at 25..27, 27..29.
    const int x0 = (width - 32 + 1) / 2, y0 = (height - 32 + 1) / 2;
    // Offsets count from the icon's top left corner. Columns -1 and 32 lie just beside its 32
    // pixels, so an icon drawn one pixel off, or stretched, shows up as a wrong colour.
    const struct {
        int x, y;
        COLORREF colour;
    } points[] = {
        {1, 1, RGB(255, 255, 255)},   {2, 2, RGB(0, 0, 128)},     {29, 25, RGB(0, 0, 128)},
        {10, 6, RGB(0, 192, 0)},      {10, 7, RGB(0, 0, 0)},      {26, 28, RGB(255, 0, 0)},
        {31, 31, RGB(255, 255, 255)}, {-1, 10, RGB(255, 255, 255)}, {32, 10, RGB(255, 255, 255)},
    };
    for (const auto& p : points) {
        EXPECT_EQ(::GetPixel(memory, x0 + p.x, y0 + p.y), p.colour) << p.x << "," << p.y;
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteObject(white);
    ::DeleteDC(memory);
    ::ReleaseDC(dlg.m_hWnd, screen);
}

TEST(CtlSetup5250Dialog, ARefusedLoadIsAFailedRegistration) {
    ctlsetuptest::SetStandIn("RefuseLoad", 1);
    EXPECT_FALSE(OCXSETUP_RegisterControl());
    // Loading is allowed again before the result is changed, so the next failure can come only
    // from the entry's answer.
    ctlsetuptest::SetStandIn("RefuseLoad", 0);
    // Read as a LONG this is negative, so the control loads and its entry runs, but the
    // registration counts as failed.
    ctlsetuptest::SetStandIn("RegisterResult", 0x8000FFFFu);
    EXPECT_FALSE(OCXSETUP_RegisterControl());
    ctlsetuptest::SetStandIn("RegisterResult", 0);
    EXPECT_TRUE(OCXSETUP_RegisterControl());
}
