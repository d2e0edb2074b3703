/*
 * Runs ChooseFontA modally and checks what it writes back. Steps queued with the driver before the
 * call act on the open dialog, whose window the hook stores at WM_INITDIALOG. The expectations run
 * after the call returns, on the LOGFONT, the CHOOSEFONT and the error code.
 */
#include <platform/commdlg.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>

namespace {

HWND& Dialog() {
    static HWND d = nullptr;
    return d;
}

// Returning 0 leaves the message to the dialog's own handling, so the hook observes without
// changing anything.
UINT_PTR CALLBACK Remember(HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) Dialog() = d;
    return 0;
}

void Press(UINT vk) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

class FontDialog : public ::testing::Test {
protected:
    void TearDown() override { drive.DestroyAll(); }
    platform::testing::Driver drive;
};

TEST_F(FontDialog, StyleSizeAndEffectsComeBackAsALogFont) {
    LOGFONTA lf{};
    // The height and the unknown face are only starting values; the checks below expect both to be
    // replaced.
    lf.lfHeight = -13;
    lstrcpynA(lf.lfFaceName, "no such face", LF_FACESIZE);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | CF_LIMITSIZE;
    cf.nSizeMin = 6;
    cf.nSizeMax = 48;
    cf.lpfnHook = Remember;
    std::string firstFace;
    LOGFONTA asked{};
    drive.AnswerMessageBoxesWith(IDOK);
    drive.Later(100, [&] {
        char face[LF_FACESIZE] = "";
        SendDlgItemMessageA(Dialog(), cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(face));
        firstFace = face;
        SendDlgItemMessageA(Dialog(), cmb2, CB_SETCURSEL, 3, 0);  // Bold Italic
        SetDlgItemTextA(Dialog(), cmb3, "96");                    // too big: refused
        CheckDlgButton(Dialog(), chx2, BST_CHECKED);
        SendDlgItemMessageA(Dialog(), cmb4, CB_SETCURSEL, 9, 0);  // Red
        Press(VK_RETURN);
    });
    // The size 96 was refused, so the same dialog is still open with the style, underline and
    // colour set earlier; only the size needs correcting.
    drive.Later(1000, [&] {
        SetDlgItemTextA(Dialog(), cmb3, "12");
        SendMessageA(Dialog(), WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&asked));
        SetFocus(GetDlgItem(Dialog(), IDOK));
        Press(VK_RETURN);
    });
    // Counted before the call, so the check measures only the box that this dialog raises.
    size_t boxes = drive.MessageBoxes().size();
    ASSERT_TRUE(ChooseFontA(&cf)) << CommDlgExtendedError();
    EXPECT_EQ(drive.MessageBoxes().size(), boxes + 1);
    EXPECT_EQ(drive.MessageBoxes().back().text, "Size must be between 6 and 48 points.");
    EXPECT_FALSE(firstFace.empty()) << "GDI's families are listed";
    EXPECT_STREQ(lf.lfFaceName, firstFace.c_str()) << "an unknown face falls back to the first";
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    // iPointSize is in tenths of a point, so 12 points give 120.
    EXPECT_EQ(cf.iPointSize, 120);
    HDC screen = GetDC(nullptr);
    // Points become pixels with half of 72 added for rounding: at 96 dpi, (12 * 96 + 36) / 72 is
    // 16, so the height is -16. The minus sign asks for character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -(12 * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(asked.lfHeight, lf.lfHeight) << "WM_CHOOSEFONT_GETLOGFONT sees the same";
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(cf.nFontType & (BOLD_FONTTYPE | ITALIC_FONTTYPE), BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

TEST_F(FontDialog, BadInput) {
    CHOOSEFONTA cf{};
    cf.lStructSize = 8;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    cf.lStructSize = sizeof cf;
    // The limits are compared only under CF_LIMITSIZE; a minimum of 20 over a maximum of 10 fails
    // the call.
    cf.Flags = CF_LIMITSIZE;
    cf.nSizeMin = 20;
    cf.nSizeMax = 10;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
}

}  // namespace
