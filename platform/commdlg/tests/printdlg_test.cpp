/*
 * Tests PrintDlgA against a private cupsd whose raw queues point at a local listener, so results
 * do not depend on the printers of the machine. Each test fills a PRINTDLG, queues timed user
 * actions with the driver, and makes the call; where a dialog opens, the actions run inside it and
 * find it through the handle kept by the hook or as the active window. The returned handles stay
 * in the fixture between calls, which lets one call's result be the next one's input. A derived
 * fixture starts the same server without queues to cover the cases with no destination.
 */
#include <platform/commdlg.h>
#include <platform/memory.h>
#include <platform/testing/controls.h>
#include <platform/testing/cupsd.h>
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

// DEVNAMES holds offsets from its own start to its strings. Both are copied out before the block
// is unlocked, since the pointers must not be used afterwards; the result reads like
// "tvraw|CUPS:".
std::string DeviceOf(HGLOBAL names) {
    auto* dn = static_cast<const DEVNAMES*>(GlobalLock(names));
    std::string device = reinterpret_cast<const char*>(dn) + dn->wDeviceOffset;
    std::string port = reinterpret_cast<const char*>(dn) + dn->wOutputOffset;
    GlobalUnlock(names);
    return device + "|" + port;
}

// The dialogs list the destinations of a private cupsd.
class PrintDialogs : public ::testing::Test {
protected:
    // The server must run before queues can be added. The last argument makes tvraw the default
    // printer, which the tests rely on when they expect it to be preselected; tvother is added
    // without it.
    void SetUp() override {
        if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(cupsd.Start());
        if (Queues()) {
            ASSERT_TRUE(cupsd.AddRawQueue("tvraw", listener.Port(), true));
            ASSERT_TRUE(cupsd.AddRawQueue("tvother", listener.Port()));
        }
    }
    // SetUp runs on the complete object, so an override in a derived fixture takes effect there,
    // which it would not in a base constructor.
    virtual bool Queues() const { return true; }
    // This also runs after a skipped or failed SetUp; pd starts zeroed, so the handles are then
    // null and are passed over. A test that frees a handle itself must clear or replace the field,
    // or it would be freed twice here.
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
        // A client rectangle starts at 0,0, so half of right and bottom is the middle.
        GetClientRect(item, &r);
        drive.Click(item, {r.right / 2, r.bottom / 2});
    }
    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
    platform::testing::Driver drive;
    PRINTDLGA pd{};
};

class NoPrinters : public PrintDialogs {
protected:
    bool Queues() const override { return false; }
};

TEST_F(PrintDialogs, PrintWithPagesCopiesAndSetup) {
    pd.lStructSize = sizeof pd;
    // PD_RETURNDC asks for a printer DC in pd.hDC, which the test owns and TearDown deletes. Both
    // hooks are enabled because the print dialog and the set-up opened from it each report their
    // window.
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
        // The set-up dialog's hook will overwrite Dialog(), so the print dialog's window is kept
        // apart for the later steps.
        print = Dialog();
        printer = platform::testing::WindowText(GetDlgItem(print, stc1));
        ClickItem(psh1);  // Setup...
    });
    drive.Later(1000, [&] {
        CheckRadioButton(Dialog(), rad1, rad2, rad2);  // landscape
        ClickItem(IDOK);
    });
    drive.Later(2000, [&] {
        // ClickItem works on Dialog(), which still names the closed set-up, so it is pointed back
        // at the print dialog.
        Dialog() = print;
        CheckRadioButton(print, rad1, rad3, rad3);
        SetDlgItemInt(print, edt1, 3, FALSE);
        // The range allowed is nMinPage 1 to nMaxPage 9, so 12 raises a message box and the dialog
        // stays open for the next step.
        SetDlgItemInt(print, edt2, 12, FALSE);  // past the last page: refused
        SetDlgItemInt(print, edt3, 2, FALSE);
        CheckDlgButton(print, chx2, BST_CHECKED);
        ClickItem(IDOK);
    });
    drive.Later(3000, [&] {
        // Only the last page is corrected; the first page 3, the 2 copies and the collate box are
        // expected to survive the refusal.
        SetDlgItemInt(print, edt2, 5, FALSE);
        ClickItem(IDOK);
    });
    size_t boxes = drive.MessageBoxes().size();
    ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
    EXPECT_EQ(printer, "tvraw");
    EXPECT_EQ(drive.MessageBoxes().size(), boxes + 1) << "the bad range was reported";
    EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
    EXPECT_TRUE(pd.Flags & PD_COLLATE);
    EXPECT_EQ(pd.nFromPage, 3);
    EXPECT_EQ(pd.nToPage, 5);
    EXPECT_EQ(pd.nCopies, 2);
    ASSERT_TRUE(pd.hDC);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
    // The DC must follow the orientation picked in the nested set-up: on a landscape page the
    // width in pixels exceeds the height.
    EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), GetDeviceCaps(pd.hDC, VERTRES));  // landscape
    ASSERT_TRUE(pd.hDevMode);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "tvraw");
    GlobalUnlock(pd.hDevMode);
    EXPECT_EQ(DeviceOf(pd.hDevNames), "tvraw|CUPS:");
}

TEST_F(PrintDialogs, PrintSetupKeepsTheCallersModeAndCancelChangesNothing) {
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_TRUE(pd.hDevMode && pd.hDevNames);
    // PD_RETURNDEFAULT needs both handles null on entry, and the first call has just filled them.
    EXPECT_FALSE(PrintDlgA(&pd)) << "a default is not given over existing handles";
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));

    // The caller edits the returned mode in place; the set-up must then open with landscape
    // checked and hand it back after only the paper was changed.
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
    // Cancelling also returns FALSE, but with an extended error of 0, which is how a caller tells
    // it from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    PRINTDLGA bad{};
    bad.lStructSize = 40;
    EXPECT_FALSE(PrintDlgA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}


TEST_F(PrintDialogs, ReturnDefaultAndSetupListTheDestinations) {
    pd.lStructSize = sizeof pd;
    // PD_RETURNIC asks for an information context, enough to query the device without printing.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
    EXPECT_EQ(DeviceOf(pd.hDevNames), "tvraw|CUPS:");
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    EXPECT_EQ(names->wDefault, DN_DEFAULTPRN);
    EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDriverOffset, "cups");
    GlobalUnlock(pd.hDevNames);
    auto* dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(dm->dmPrintQuality, 600);
    GlobalUnlock(pd.hDevMode);
    ASSERT_TRUE(pd.hDC);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 600);
    // The context is released and the field cleared, so that TearDown does not delete it a second
    // time.
    DeleteDC(pd.hDC);
    pd.hDC = nullptr;

    // "PRNSETUPDLG": the queues, the default selected; the choice comes back.
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
    pd.lpfnSetupHook = Remember;
    std::vector<std::string> listed;
    std::vector<int> selected;
    std::vector<std::string> sources;
    std::string where;
    drive.Later(100, [&] {
        HWND combo = GetDlgItem(Dialog(), cmb1);
        listed = platform::testing::ListItems(combo);
        selected = platform::testing::ListSelection(combo);
        sources = platform::testing::ListItems(GetDlgItem(Dialog(), cmb3));
        where = platform::testing::WindowText(GetDlgItem(Dialog(), 0x44D));
        // CB_SETCURSEL sends no selection notification to the dialog, so OK has to read the choice
        // from the list itself. Index 1 is tvother.
        SendMessageA(combo, CB_SETCURSEL, 1, 0);
        ClickItem(IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
    EXPECT_EQ(listed, (std::vector<std::string>{"tvraw", "tvother"}));
    EXPECT_EQ(selected, std::vector<int>{0});
    EXPECT_EQ(sources, std::vector<std::string>{"Automatically Select"});
    EXPECT_FALSE(where.empty());
    EXPECT_EQ(DeviceOf(pd.hDevNames), "tvother|CUPS:");
    dm = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<const char*>(dm->dmDeviceName), "tvother");
    GlobalUnlock(pd.hDevMode);

    // A device mode of another printer than the names: 4105.
    HGLOBAL names2 = pd.hDevNames;
    pd.hDevNames = nullptr;
    pd.Flags = PD_RETURNDEFAULT;
    HGLOBAL mode2 = pd.hDevMode;
    pd.hDevMode = nullptr;
    ASSERT_TRUE(PrintDlgA(&pd));  // tvraw's blocks
    GlobalFree(pd.hDevMode);
    pd.hDevMode = mode2;            // tvother's mode with tvraw's names
    pd.Flags = PD_PRINTSETUP;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_DNDMMISMATCH));
    // This frees tvraw's names and restores tvother's, so the pair agrees again and TearDown frees
    // each block once.
    GlobalFree(pd.hDevNames);
    pd.hDevNames = names2;

    // The stored printer deleted: 4107, and no dialog.
    ASSERT_TRUE(cupsd.DeleteQueue("tvother"));
    bool shown = false;
    // Should a dialog open by mistake, this notes it and closes it with Escape, so the test fails
    // instead of hanging in a modal loop.
    drive.Later(100, [&] {
        shown = GetActiveWindow() != nullptr;
        if (shown) Press(VK_ESCAPE);
    });
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
    // PrintDlgA returned at once, so the step queued for 100 ms may not have run. Advancing past
    // it makes the check on shown meaningful, and runs the step while the local it captures still
    // exists.
    drive.Advance(200);
    EXPECT_FALSE(shown);
}

TEST_F(PrintDialogs, PrintToFileWritesTheFileNamed) {
    std::string path = std::string(std::getenv("TMPDIR")) + "/printed.pdf";
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC | PD_PRINTTOFILE | PD_NOPAGENUMS;
    pd.nCopies = 1;
    // The step reads Dialog() when it runs, not when it is queued, so the handle is the one the
    // hook stores during the call below.
    drive.Later(100, [&] { ClickItem(IDOK); });
    Dialog() = nullptr;
    pd.Flags |= PD_ENABLEPRINTHOOK;
    pd.lpfnPrintHook = Remember;
    ASSERT_TRUE(PrintDlgA(&pd)) << CommDlgExtendedError();
    EXPECT_TRUE(pd.Flags & PD_PRINTTOFILE);
    // Printing to a file is carried by the port name "FILE:" in place of "CUPS:"; the device stays
    // the same.
    EXPECT_EQ(DeviceOf(pd.hDevNames), "tvraw|FILE:");
    ASSERT_TRUE(pd.hDC);
    // StartDoc asks for the file: the test answers as a user would.
    std::string caption;
    drive.Later(100, [&] {
        // No hook of the test is attached to this dialog, so it is found as the active window.
        HWND save = GetActiveWindow();
        caption = platform::testing::WindowText(save);
        SetDlgItemTextA(save, edt1, path.c_str());
        SendMessageA(save, WM_COMMAND, IDOK, 0);
    });
    // No output name is given here, so the "FILE:" port makes StartDoc ask for one.
    DOCINFOA di{sizeof di, "to a file", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(pd.hDC, &di), 0);
    EXPECT_EQ(caption, "Print To File");
    ASSERT_GT(StartPage(pd.hDC), 0);
    TextOutA(pd.hDC, 100, 100, "Into the file", 13);
    ASSERT_GT(EndPage(pd.hDC), 0);
    ASSERT_GT(EndDoc(pd.hDC), 0);
    // The lone dash makes pdftotext write to standard output, which is captured for the search.
    std::string text = tvtest::Capture("pdftotext '" + path + "' - 2>/dev/null");
    EXPECT_NE(text.find("Into the file"), std::string::npos) << text;
    // The page went to the file alone: no job was queued and the listener received no bytes.
    EXPECT_TRUE(cupsd.Jobs().empty());
    EXPECT_EQ(listener.Received(), 0u);
}

TEST_F(NoPrinters, NoDestinationsFailAtOnceWithoutADialog) {
    bool shown = false;
    drive.Later(100, [&] {
        shown = GetActiveWindow() != nullptr;
        if (shown) Press(VK_ESCAPE);
    });
    // The set-up's default, the plain default and the full print dialog must each fail with the
    // same error before a window appears.
    for (DWORD flags : {DWORD{PD_PRINTSETUP | PD_RETURNDEFAULT}, DWORD{PD_RETURNDEFAULT}, DWORD{0}}) {
        PRINTDLGA p{};
        p.lStructSize = sizeof p;
        p.Flags = flags;
        EXPECT_FALSE(PrintDlgA(&p));
        EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEVICES));
    }
    drive.Advance(200);
    EXPECT_FALSE(shown);
    // A printer but no default: the default cannot be given.
    ASSERT_TRUE(cupsd.AddRawQueue("tvlone", listener.Port()));
    PRINTDLGA p{};
    p.lStructSize = sizeof p;
    p.Flags = PD_RETURNDEFAULT;
    EXPECT_FALSE(PrintDlgA(&p));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
}

// The set-up opens with nothing to choose; OK takes nothing and leaving is
// the error. A printer set up while it is open is listed when the list is
// opened, and OK takes it.
TEST_F(NoPrinters, TheSetUpOpensEmptyAndListsAPrinterSetUpMeanwhile) {
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_PRINTSETUP | PD_ENABLESETUPHOOK;
    pd.lpfnSetupHook = Remember;
    // Starting at -1 keeps a step that never ran from passing as an empty list.
    int listed = -1;
    bool stayed = false;
    drive.Later(100, [&] {
        listed = static_cast<int>(SendDlgItemMessageA(Dialog(), cmb1, CB_GETCOUNT, 0, 0));
        // SendMessage returns after the dialog has handled OK, so the next line can tell at once
        // whether it stayed open.
        SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
        stayed = IsWindow(Dialog()) != FALSE;
        Press(VK_ESCAPE);
    });
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEVICES));
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(pd.hDevNames, nullptr);

    std::string before, after;
    drive.Later(100, [&] {
        before = platform::testing::WindowText(GetDlgItem(Dialog(), cmb1));
        ASSERT_TRUE(cupsd.AddRawQueue("tvlate", listener.Port(), true));
        ClickItem(cmb1);  // opens the list
        after = platform::testing::WindowText(GetDlgItem(Dialog(), cmb1));
        // Return goes to the dropped list and closes it; the OK that follows is what accepts the
        // printer.
        Press(VK_RETURN);
        SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "tvlate");
    EXPECT_EQ(DeviceOf(pd.hDevNames), "tvlate|CUPS:");
}

}  // namespace
