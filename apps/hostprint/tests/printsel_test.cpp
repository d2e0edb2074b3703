// The printer choice and the printer font against the private cupsd: the
// default printer and its device mode, the print set-up (a printer that is
// gone, the compulsory set-up, a FILE: port), the "Font" key, the job's font
// and its fitting, the face that replaces a missing one, the font dialog.
#include "outputfixture.h"

#include <functional>

#include <platform/testing/controls.h>
#include <tvtest/program.h>

#include <algorithm>
#include <vector>

namespace {

using hptest::PrinterSession;

// Checks printer selection, the stored font and the job's font against real queues, with
// PrinterSession supplying the session and the driver. A modal dialog blocks its caller, so the
// answers are queued with drive.Later before the call, and the delays put them in order when
// several dialogs follow one another. The queues belong to the whole test process, so a case that
// deletes the default queue has to restore it. The final test instead starts the program as a
// separate process and looks at its windows from outside.
class PrinterChoice : public PrinterSession {};

TEST_F(PrinterChoice, FileNewTakesTheDefaultWithItsDeviceModeAndA12PointFont) {
    ASSERT_NE(g_settings.devMode, nullptr);
    EXPECT_EQ(PRT_SelectedName(1), hptest::kRawQueue);
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(g_settings.devMode));
    // The block is exactly as large as dmSize says, so no driver data follows the record.
    EXPECT_EQ(GlobalSize(g_settings.devMode), 156u);
    EXPECT_EQ(dm->dmSize, 156);
    EXPECT_TRUE(dm->dmFields & DM_ORIENTATION);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
    GlobalUnlock(g_settings.devMode);
    // 12 points at the queue's 600 dpi
    EXPECT_EQ(g_settings.fontHeight, -100);
    EXPECT_EQ(g_settings.fontPointSize, 12u);
    EXPECT_STREQ(Font().lfFaceName, "Courier");
    // The session's orientation must be carried into the device mode when the default printer is
    // taken again: 2 gives landscape.
    g_session->printerOrientation = 2;
    ASSERT_EQ(PRT_UseDefaultPrinter(nullptr), 1);
    // The handle is read from g_settings again, because taking the printer may have replaced it.
    dm = static_cast<DEVMODEA*>(GlobalLock(g_settings.devMode));
    EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(g_settings.devMode);
}

TEST_F(PrinterChoice, AStoredPrinterThatIsGoneGivesTheDefaultWithoutAQuestion) {
    tvtest::JobListener other;
    ASSERT_TRUE(hptest::Cupsd()->AddRawQueue("hpgone", other.Port()));
    // The queue has to exist while it is selected, so it is deleted only afterwards; the set-up
    // then meets a stored name without a printer.
    Select("hpgone");
    EXPECT_EQ(PRT_SelectedName(1), "hpgone");
    ASSERT_TRUE(hptest::Cupsd()->DeleteQueue("hpgone"));
    // A dialog here would be a modal loop nobody ends: the test would fail.
    EXPECT_EQ(PRT_PrintSetup(nullptr, 0), 1);
    EXPECT_EQ(PRT_SelectedName(1), hptest::kRawQueue);
}

TEST_F(PrinterChoice, TheCompulsorySetUpCannotBeCancelled) {
    std::string title;
    bool cancelEnabled = true;
    // Both answers are queued ahead. If the Cancel at 100 ms ended the dialog, the OK at 1000 ms
    // would find no set-up to confirm.
    drive.Later(100, [&] {
        HWND d = Active();
        title = platform::testing::WindowText(d);
        cancelEnabled = IsWindowEnabled(GetDlgItem(d, IDCANCEL));
        Click(d, IDCANCEL);  // ignored
    });
    drive.Later(1000, [&] { Click(Active(), IDOK); });
    // With 602 the set-up comes up in its compulsory form, with its own title and Cancel disabled.
    EXPECT_EQ(PRT_PrintSetup(nullptr, 602), 1);
    EXPECT_EQ(title, "You Must Set Up Printer Now!!!");
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(g_session->modified, 1);
}

TEST_F(PrinterChoice, AFilePortAsksForAListFileAndCancellingShowsTheSetUpAgain) {
    ASSERT_TRUE(hptest::Cupsd()->AddFileQueue("hpfile", hptest::Cupsd()->Dir() + "/file.out"));
    int setups = 0;
    // Used for both set-ups; the counter shows that cancelling the file dialog led back to the
    // set-up.
    auto chooseFileQueue = [&] {
        HWND d = Active();
        ++setups;
        // An index of -1 makes the search start at the top of the list.
        LRESULT at = SendDlgItemMessageA(d, 0x470, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>("hpfile"));
        // CB_SETCURSEL sends the dialog no selection-change notice, so the choice counts only if
        // it is read when OK is pressed.
        SendDlgItemMessageA(d, 0x470, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        Click(d, IDOK);
    };
    std::string saveTitle;
    // The four steps are spaced out to meet one dialog each: set-up, file dialog cancelled, set-up
    // again, file name given.
    drive.Later(100, chooseFileQueue);
    drive.Later(1000, [&] {
        saveTitle = platform::testing::WindowText(Active());
        Click(Active(), IDCANCEL);
    });
    drive.Later(2000, chooseFileQueue);
    drive.Later(3000, [&] { SaveAs("C:\\HP\\JOB.LST"); });
    ASSERT_EQ(PRT_PrintSetup(nullptr, 0), 1);
    EXPECT_EQ(setups, 2);
    // "Open File to Print to..." in the program's string table
    EXPECT_EQ(saveTitle, PRT_String(910));
    EXPECT_STREQ(g_settings.printFile, "C:\\HP\\JOB.LST");
    EXPECT_EQ(PRT_SelectedName(1), "hpfile");
    EXPECT_EQ(PRT_SelectedName(2), "FILE:");
}

TEST_F(PrinterChoice, TheFontKeyReadsWrapAroundNumbersAndIsWrittenBackAlike) {
    // The height is written unsigned: 4294967246 is 2^32 - 50, which reads back as -50 in a signed
    // 32-bit field.
    const char* text = "Courier New,4294967246,3,2,1,49,0,400,0,0";
    std::string file = "C:\\HP\\FONT.CFG";
    WritePrivateProfileStringA("Terminal", "Font", text, file.c_str());
    LOGFONTA lf{};
    // Underline, escapement and the fixed width are set beforehand to show that reading the key
    // clears them.
    lf.lfUnderline = 1;
    lf.lfEscapement = 7;
    g_session->fontWidthFixed = 1;
    PRT_ReadFontKey(&lf, "Terminal", file.c_str());
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
    EXPECT_EQ(lf.lfHeight, -50);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfPitchAndFamily, 49);
    EXPECT_EQ(lf.lfOutPrecision, 3);
    EXPECT_EQ(lf.lfClipPrecision, 2);
    EXPECT_EQ(lf.lfQuality, 1);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(g_session->fontWidthFixed, 0u);
    PRT_WriteFontKey(&lf, "Again", file.c_str());
    char back[128];
    // The written text must match digit for digit, so -50 has to go out as the large unsigned
    // number again.
    GetPrivateProfileStringA("Again", "Font", "", back, sizeof back, file.c_str());
    EXPECT_STREQ(back, text);
    // an empty value leaves the record as it is
    LOGFONTA kept = lf;
    PRT_ReadFontKey(&lf, "Missing", file.c_str());
    EXPECT_EQ(std::memcmp(&kept, &lf, sizeof lf), 0);
}

TEST_F(PrinterChoice, TheJobFontFollowsTheKindAndFitsThePage) {
    // The job has to be open first: the fitting and the measurements below use g_job.dc.
    ASSERT_NE(PRT_OpenPrintJob(0), nullptr);
    // Kind 0 asks for height 0 and fixed pitch, and kind 2 keeps the stored -100 with any pitch.
    // Kind 1 is fixed pitch and keeps -100 unless adjusting to the page is on.
    struct Case {
        int kind;
        int adjust;
        LONG height;   // 1: fitted, checked below
        BYTE pitch;
    } cases[] = {{0, 0, 0, FIXED_PITCH}, {2, 0, -100, DEFAULT_PITCH}, {1, 0, -100, FIXED_PITCH}, {1, 1, 1, FIXED_PITCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.adjust);
        g_settings.fontKind = static_cast<int16_t>(c.kind);
        g_settings.adjustFontToPage = static_cast<uint32_t>(c.adjust);
        // A copy, because PRT_CreatePrintFont writes the height, pitch, weight and slant it chose
        // back into the record.
        LOGFONTA lf = Font();
        // Bold and italic are asked for so that their reset to 400 and 0 can be seen.
        lf.lfWeight = 700;
        lf.lfItalic = 1;
        HFONT font = PRT_CreatePrintFont(&lf);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(lf.lfPitchAndFamily, c.pitch);
        EXPECT_EQ(lf.lfWeight, 400);
        EXPECT_EQ(lf.lfItalic, 0);
        if (c.height != 1) {
            EXPECT_EQ(lf.lfHeight, c.height);
        } else {
            // fitted: never above 197, and 132 x 67 cells inside the printable area
            EXPECT_GT(lf.lfHeight, 0);
            EXPECT_LE(lf.lfHeight, 197);
            // Real cell sizes are known only with the font selected into the printer's context.
            // The old font goes back in before the new one is deleted.
            HGDIOBJ old = SelectObject(g_job.dc, font);
            TEXTMETRICA tm{};
            GetTextMetricsA(g_job.dc, &tm);
            SelectObject(g_job.dc, old);
            EXPECT_LT(tm.tmAveCharWidth * 132, GetDeviceCaps(g_job.dc, HORZRES));
            EXPECT_LT(tm.tmHeight * 67, GetDeviceCaps(g_job.dc, VERTRES));
        }
        DeleteObject(font);
    }
    // Small pages never get a height above the search's reach.
    g_settings.maxPresPos = 1;
    g_settings.maxPresLine = 1;
    // the search's last step: 100 + 50 + 25 + 12 + 6 + 3
    EXPECT_EQ(PRT_FitFontHeight(g_job.dc, Font(), 1, 1), 196);
    EXPECT_EQ(PRT_FitFontHeight(g_job.dc, Font(), 0, -5), 196);  // limits are at least 1
}

// Keeps the first TrueType face and ignores later ones. Returning 1 lets the enumeration go on; 0
// would stop it.
int CALLBACK FirstTrueType(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM lParam) {
    auto* out = reinterpret_cast<std::string*>(lParam);
    if (out->empty() && (type & TRUETYPE_FONTTYPE)) *out = lf->lfFaceName;
    return 1;
}

TEST_F(PrinterChoice, AFaceThePrinterLacksIsReplacedByTheLongestCommonPrefix) {
    HDC dc = PRT_OpenPrintJob(0);
    ASSERT_NE(dc, nullptr);
    // The last argument is the kind: 1 accepts only fixed-pitch faces, 2 takes proportional ones
    // too. The comparison ignores case.
    ASSERT_TRUE(PRT_PrinterHasFace(dc, "Liberation Mono", 1));
    EXPECT_FALSE(PRT_PrinterHasFace(dc, "Liberation Sans", 1));  // not fixed pitch
    EXPECT_TRUE(PRT_PrinterHasFace(dc, "liberation sans", 2));
    LOGFONTA wanted{};
    // This name shares 15 characters with "Liberation Mono" but only 11 with "Liberation Sans".
    PRT_SetField(wanted.lfFaceName, "Liberation Monospaced Screen");
    wanted.lfHeight = -77;
    LOGFONTA got = PRT_BestFaceMatch(dc, wanted, 1);
    EXPECT_STREQ(got.lfFaceName, "Liberation Mono");
    // Only the face is replaced; the requested height stays.
    EXPECT_EQ(got.lfHeight, -77);
    // No face is expected to begin like this, so the match falls back to the first TrueType face,
    // which the enumeration below finds independently.
    PRT_SetField(wanted.lfFaceName, "~ Screen Only");
    std::string first;
    EnumFontFamiliesA(dc, nullptr, FirstTrueType, reinterpret_cast<LPARAM>(&first));
    got = PRT_BestFaceMatch(dc, wanted, 2);
    EXPECT_EQ(std::string(got.lfFaceName), first);
    EXPECT_TRUE(PRT_IsTrueTypeFace(dc, first.c_str()));
}

TEST_F(PrinterChoice, TheFontDialogOffersFittingForMonospaceOnATrueTypeFace) {
    PRT_SetField(Font().lfFaceName, "Liberation Mono");
    bool enabled = false, checked = false, sizesEnabled = true;
    std::vector<std::string> hiddenShown;
    drive.Later(100, [&] {
        HWND d = Active();
        enabled = IsWindowEnabled(GetDlgItem(d, 1050));
        checked = platform::testing::CheckState(GetDlgItem(d, 1050)) == BST_CHECKED;
        // While fitting is checked the page decides the size, so the size box 1138 is disabled.
        sizesEnabled = IsWindowEnabled(GetDlgItem(d, 1138));
        for (int id : {1049, 1099, 1147, 1026, 1091, 1139})
            if (IsWindowVisible(GetDlgItem(d, id))) hiddenShown.push_back(std::to_string(id));
        Click(d, IDOK);
    });
    // The result is the point size chosen: 0 when the font is fitted to the page, 10 for the typed
    // size further down, and -1 after Cancel.
    EXPECT_EQ(PRT_ChooseFont(&Font(), nullptr, CF_FIXEDPITCHONLY, 1, 1), 0);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(sizesEnabled);
    EXPECT_TRUE(hiddenShown.empty());
    EXPECT_STREQ(Font().lfFaceName, "Liberation Mono");

    // All faces: no fitting, the size typed is taken at the printer's resolution
    drive.Later(100, [&] {
        HWND d = Active();
        enabled = IsWindowEnabled(GetDlgItem(d, 1050));
        SetDlgItemTextA(d, 1138, "10");
        Click(d, IDOK);
    });
    EXPECT_EQ(PRT_ChooseFont(&Font(), nullptr, 0, 2, 1), 10);
    EXPECT_FALSE(enabled);
    // 10 * 600 / 72 is 83.3, stored as -83.
    EXPECT_EQ(Font().lfHeight, -83);
    // cancelled
    drive.Later(100, [&] { Click(Active(), IDCANCEL); });
    EXPECT_EQ(PRT_ChooseFont(&Font(), nullptr, 0, 2, 0), -1);
}

// No printer left when the configuration loads: the compulsory set-up comes
// up, and a printer set up while it waits is taken; the program goes on.
TEST_F(PrinterChoice, AStoredPrinterThatIsGoneWithNoPrinterLeftBringsTheCompulsorySetUp) {
    // The configuration names a queue; no queue is left when it loads.
    tvtest::JobListener other;
    ASSERT_TRUE(hptest::Cupsd()->AddRawQueue("hponly", other.Port()));
    ASSERT_TRUE(hptest::Cupsd()->DeleteQueue(hptest::kRawQueue));
    Select("hponly");
    // Saved while "hponly" still exists, so the file names a queue that is gone by the time it is
    // loaded.
    PRT_SaveConfig("C:\\HP\\ONLY.CFG");
    ASSERT_TRUE(hptest::Cupsd()->DeleteQueue("hponly"));
    // Takes the place of the main window: a WM_CLOSE posted to g_mainDlg would wait in its queue,
    // where the PeekMessageA below looks for it.
    HWND panel = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_mainDlg = panel;
    PRT_SetField(g_session->configPath, "C:\\HP\\ONLY.CFG");
    drive.AnswerMessageBoxesWith(IDOK);
    // "No system printer specified" comes first (answered OK), then the set-up.
    std::string title;
    // The function reschedules itself every 100 ms until the set-up has replaced the message box.
    // It refers to itself by reference, so it must live until PRT_LoadConfig returns.
    std::function<void()> setUp = [&] {
        HWND d = Active();
        title = platform::testing::WindowText(d);
        if (title != "You Must Set Up Printer Now!!!") return drive.Later(100, setUp);
        // Added while the dialog is already open, so the set-up has to notice a printer that was
        // not there when it came up.
        ASSERT_TRUE(hptest::Cupsd()->AddRawQueue("hplater", other.Port(), true));
        HWND list = GetDlgItem(d, 0x470);
        RECT r;
        GetClientRect(list, &r);
        drive.Click(list, {r.right / 2, r.bottom / 2});  // opens the list
        platform::user::InjectKey(VK_RETURN, true);
        platform::user::InjectKey(VK_RETURN, false);
        Click(d, IDOK);
    };
    drive.Later(100, setUp);
    EXPECT_EQ(PRT_LoadConfig(), 1);
    EXPECT_EQ(title, "You Must Set Up Printer Now!!!");
    EXPECT_EQ(PRT_SelectedName(1), "hplater");
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, panel, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    g_mainDlg = nullptr;
    DestroyWindow(panel);
    // Later cases rely on this default queue, so it is put back before the temporary one goes.
    ASSERT_TRUE(hptest::Cupsd()->AddRawQueue(hptest::kRawQueue, hptest::Listener().Port(), true));
    ASSERT_TRUE(hptest::Cupsd()->DeleteQueue("hplater"));
}

// ---- the program ----

TEST(PrinterChoiceProgram, WithoutAnyPrinterTheCompulsorySetUpComesBeforeTheWindows) {
    const std::string dir = tvtest::DriveC() + "/HPRINT";
    std::system(("mkdir -p '" + dir + "' && cp '" HOSTPRINT_PROGRAM "' '" + dir + "/hostprint'").c_str());
    // A server without queues.
    tvtest::PrivateCupsd empty;
    if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
    ASSERT_TRUE(empty.Start());
    tvtest::ProgramProcess program(dir + "/hostprint");
    ASSERT_TRUE(program.Start({}));
    // With no printer, the first main window to appear is the set-up dialog; the program's own
    // window must not exist yet.
    HWND setup = program.Remote().WaitForMainWindow();
    ASSERT_NE(setup, nullptr);
    std::string title;
    for (const auto& w : program.Remote().ListWindows())
        if (w.hwnd == setup) title = w.title;
    EXPECT_EQ(title, "You Must Set Up Printer Now!!!");
    EXPECT_EQ(program.Remote().FindWindow("hostprint_WINDOW"), nullptr);
    EXPECT_EQ(program.WaitExit(500), -1);  // it waits for a printer
}

}  // namespace
