/*
 * Runs the colour dialog modally and checks what it hands back. Each test schedules its key
 * presses and field edits with drive.Later before calling ChooseColorA, since that call blocks
 * until the dialog closes. Hook stores the dialog's window in a static on WM_INITDIALOG, and the
 * scheduled lambdas reach the controls through it.
 */
#include <platform/commdlg.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

HWND& Dialog() {
    static HWND d = nullptr;
    return d;
}
int& Refusals() {
    static int n = 0;
    return n;
}

// A nonzero answer to the COLOROKSTRINGA message refuses OK and keeps the dialog open. The count
// drops at every OK: starting from 1, the first is refused (1 > 0) and the second accepted (0 > 0
// is false).
UINT_PTR CALLBACK Hook(HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) Dialog() = d;
    if (msg == RegisterWindowMessageA(COLOROKSTRINGA)) return Refusals()-- > 0;
    return 0;
}

void Press(UINT vk) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

class ColorDialog : public ::testing::Test {
protected:
    void TearDown() override { drive.DestroyAll(); }
    platform::testing::Driver drive;
};

TEST_F(ColorDialog, FieldsStayInStepAndCustomColoursAreKept) {
    COLORREF custom[16];
    std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(255, 0, 0);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    cc.lpfnHook = Hook;
    Refusals() = 1;
    // The starting values differ from the expected ones, so a lambda that never ran can't pass.
    UINT red = 0, hue = 99, lum = 0;
    UINT blueAfterSet = 0;
    drive.Later(100, [&] {
        red = GetDlgItemInt(Dialog(), COLOR_RED, nullptr, FALSE);
        hue = GetDlgItemInt(Dialog(), COLOR_HUE, nullptr, FALSE);
        lum = GetDlgItemInt(Dialog(), COLOR_LUM, nullptr, FALSE);
        SetDlgItemInt(Dialog(), COLOR_GREEN, 128, FALSE);  // like typing into the field
        SendMessageA(Dialog(), WM_COMMAND, COLOR_ADD, 0);
        // This replaces all three components, so typing 200 into blue afterwards gives RGB(1, 2,
        // 200).
        SendMessageA(Dialog(), RegisterWindowMessageA(SETRGBSTRINGA), 0, RGB(1, 2, 3));
        blueAfterSet = GetDlgItemInt(Dialog(), COLOR_BLUE, nullptr, FALSE);
        SetDlgItemInt(Dialog(), COLOR_BLUE, 200, FALSE);
        Press(VK_RETURN);  // refused once by the hook
    });
    drive.Later(1000, [] { Press(VK_RETURN); });
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(red, 255u);
    EXPECT_EQ(hue, 0u);
    // Luminosity runs from 0 to 240; pure red is halfway, (255 + 0) * 240 / (2 * 255) = 120.
    EXPECT_EQ(lum, 120u);
    EXPECT_EQ(blueAfterSet, 3u);
    EXPECT_EQ(custom[0], RGB(255, 128, 0)) << "added to the first custom slot";
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 200));
    // Two OKs were put to the hook: 1 to 0, then 0 to -1.
    EXPECT_EQ(Refusals(), -1);
}

TEST_F(ColorDialog, CancelKeepsTheResultAndBadInputIsAnError) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(9, 9, 9);
    cc.Flags = CC_ENABLEHOOK;
    cc.lpfnHook = Hook;
    drive.Later(100, [] { Press(VK_ESCAPE); });
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
    cc.lStructSize = 10;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
