#include <platform/commdlg.h>
#include <platform/memory.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

HWND& Dialog() {
    static HWND d = nullptr;
    return d;
}

UINT_PTR CALLBACK Remember(HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) Dialog() = d;
    return 0;
}

void Press(UINT vk) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

std::string DeviceOf(HGLOBAL names) {
    auto* dn = static_cast<const DEVNAMES*>(GlobalLock(names));
    std::string device = reinterpret_cast<const char*>(dn) + dn->wDeviceOffset;
    std::string port = reinterpret_cast<const char*>(dn) + dn->wOutputOffset;
    GlobalUnlock(names);
    return device + "|" + port;
}

class PrintDialogs : public ::testing::Test {
protected:
    void TearDown() override {
        if (pd.hDevMode) GlobalFree(pd.hDevMode);
        if (pd.hDevNames) GlobalFree(pd.hDevNames);
        if (pd.hDC) DeleteDC(pd.hDC);
        drive.DestroyAll();
    }
    // A click on the middle of a control of the dialog on top, through the
    // driver as a user's would come.
    void ClickItem(int id) {
        HWND item = GetDlgItem(Dialog(), id);
        RECT r;
        GetClientRect(item, &r);
        drive.Click(item, {r.right / 2, r.bottom / 2});
    }
    platform::testing::Driver drive;
    PRINTDLGA pd{};
};

TEST_F(PrintDialogs, PrintWithPagesCopiesAndSetup) {
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | PD_NOSELECTION | PD_RETURNDC;
    pd.lpfnPrintHook = Remember;
    pd.lpfnSetupHook = Remember;
    pd.nFromPage = 1;
    pd.nToPage = 1;
    pd.nMinPage = 1;
    pd.nMaxPage = 9;
    pd.nCopies = 1;
    std::string printer;
    HWND print = nullptr;
    drive.AnswerMessageBoxesWith(IDOK);
    drive.Later(100, [&] {
        print = Dialog();
        printer = platform::testing::WindowText(GetDlgItem(print, stc1));
        ClickItem(psh1);  // Setup...
    });
    drive.Later(1000, [&] {
        CheckRadioButton(Dialog(), rad1, rad2, rad2);  // landscape
        ClickItem(IDOK);
    });
    drive.Later(2000, [&] {
        Dialog() = print;
        CheckRadioButton(print, rad1, rad3, rad3);
        SetDlgItemInt(print, edt1, 3, FALSE);
        SetDlgItemInt(print, edt2, 12, FALSE);  // past the last page: refused
        SetDlgItemInt(print, edt3, 2, FALSE);
        CheckDlgButton(print, chx2, BST_CHECKED);
        ClickItem(IDOK);
    });
    drive.Later(3000, [&] {
        SetDlgItemInt(print, edt2, 5, FALSE);
        ClickItem(IDOK);
    });
    size_t boxes = drive.MessageBoxes().size();
    ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
    EXPECT_EQ(printer, TV_FILE_PRINTER_NAME);
    EXPECT_EQ(drive.MessageBoxes().size(), boxes + 1) << "the bad range was reported";
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_TRUE(pd.Flags & PD_COLLATE);
    EXPECT_EQ(pd.nFromPage, 3);
    EXPECT_EQ(pd.nToPage, 5);
    EXPECT_EQ(pd.nCopies, 2);
    EXPECT_TRUE(pd.hDC);
    ASSERT_TRUE(pd.hDevMode);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), TV_FILE_PRINTER_NAME);
    GlobalUnlock(pd.hDevMode);
    EXPECT_EQ(DeviceOf(pd.hDevNames), std::string(TV_FILE_PRINTER_NAME) + "|" + TV_FILE_PRINTER_PORT);
}

TEST_F(PrintDialogs, PrintSetupKeepsTheCallersModeAndCancelChangesNothing) {
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_TRUE(pd.hDevMode && pd.hDevNames);
    EXPECT_FALSE(PrintDlgA(&pd)) << "a default is not given over existing handles";
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));

    auto* dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(pd.hDevMode);
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
    pd.lpfnSetupHook = Remember;
    bool landscapeShown = false;
    drive.Later(100, [&] {
        landscapeShown = IsDlgButtonChecked(Dialog(), rad2) == BST_CHECKED;
        SendDlgItemMessageA(Dialog(), cmb2, CB_SETCURSEL, 0, 0);  // Letter
        ClickItem(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_TRUE(landscapeShown);
    dm = static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(pd.hDevMode);

    drive.Later(100, [] { Press(VK_ESCAPE); });
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    PRINTDLGA bad{};
    bad.lStructSize = 40;
    EXPECT_FALSE(PrintDlgA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
