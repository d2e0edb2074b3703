// The application object's services: the command line and the shell
// command, the recent-file list, message boxes and formatted strings, the
// wait cursor, help, print setup and the file dialog.
#include <framework/afxwin.h>
#include <framework/docview.h>
#include <framework/filedialog.h>
#include <framework/printdialog.h>

#include <platform/internal/user_internal.h>
#include <platform/testing/cupsd.h>
#include <platform/testing/driver.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the application object and its dialogs in a simulated desktop and checks what they leave
// behind. Tests build a CWinApp or a small subclass on the stack, usually with a MainWindow, then
// read back the application's fields, recorded boxes and help requests, or the profile. Modal
// dialogs block the test, so keystrokes are scheduled with the driver before DoModal is called.
// Records can outlast a test, so several tests compare against a count taken at their start. The
// printer tests also need a private print server and are skipped without one.
constexpr UINT IDS_OWES = 103;  // "%1 owes %2" in the test program's string table

// A top-level window to stand for the main window.
struct MainWindow {
    CWnd wnd;
    MainWindow() {
        wnd.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                     nullptr);
    }
    ~MainWindow() {
        // A test may already have closed the window, as the exit command does, so it is destroyed
        // only if the handle is still set.
        if (wnd.m_hWnd != nullptr) wnd.DestroyWindow();
    }
};

// ---- command line ---------------------------------------------------------------

struct CommandLineCase {
    const char* line;
    int shellCommand;
    const char* fileName;
    BOOL embedded;
};

class CommandLines : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLines, ParseIntoTheShellCommand) {
    const CommandLineCase& c = GetParam();
    CWinApp app("CmdLine");
    // m_lpCmdLine points to writable characters, so the literal is copied into a string that
    // outlives the parsing.
    std::string line = c.line;
    app.m_lpCmdLine = line.data();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, c.shellCommand);
    EXPECT_STREQ(info.m_strFileName, c.fileName);
    EXPECT_EQ(info.m_bRunEmbedded, c.embedded);
}

// Blank lines mean a new file, and the first word that is not a flag is the file to open. Words
// after it are dropped, as "extra" is, and quotes keep "a b.cfg" in one piece. An unknown flag
// such as -i is passed over, so "-i host" opens "host". Flags work with a dash or a slash.
INSTANTIATE_TEST_SUITE_P(
    Application, CommandLines,
    ::testing::Values(CommandLineCase{"", CCommandLineInfo::FileNew, "", FALSE},
                      CommandLineCase{"   \t ", CCommandLineInfo::FileNew, "", FALSE},
                      CommandLineCase{"HOST.CFG", CCommandLineInfo::FileOpen, "HOST.CFG", FALSE},
                      CommandLineCase{"\"C:\\My Files\\a b.cfg\" extra", CCommandLineInfo::FileOpen,
                                      "C:\\My Files\\a b.cfg", FALSE},
                      CommandLineCase{"-i host", CCommandLineInfo::FileOpen, "host", FALSE},
                      CommandLineCase{"/p report.txt", CCommandLineInfo::FilePrint, "report.txt", FALSE},
                      CommandLineCase{"/DDE", CCommandLineInfo::FileDDE, "", FALSE},
                      CommandLineCase{"-Embedding", CCommandLineInfo::FileNothing, "", TRUE},
                      CommandLineCase{"/unregserver", CCommandLineInfo::AppUnregister, "", FALSE},
                      // A lone dash or slash is a word, not a flag.
                      CommandLineCase{"- x", CCommandLineInfo::FileOpen, "-", FALSE}));

// After /pt the words fill file, printer, driver and port in that order. The quotes keep "Office
// Laser" as one printer name, and the fifth word has no field left to go to.
TEST(CommandLine, PrintToNamesPrinterDriverAndPort) {
    CWinApp app("CmdLine");
    std::string line = "/pt doc.txt \"Office Laser\" drv LPT1: ignored";
    app.m_lpCmdLine = line.data();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_STREQ(info.m_strFileName, "doc.txt");
    EXPECT_STREQ(info.m_strPrinterName, "Office Laser");
    EXPECT_STREQ(info.m_strDriverName, "drv");
    EXPECT_STREQ(info.m_strPortName, "LPT1:");
}

// An application whose new-document command is its own.
class CNewApp : public CWinApp {
public:
    CNewApp() : CWinApp("NewApp") {}
    MainWindow* m_pMain = nullptr;
    int m_nNew = 0;
    void OnMyFileNew() {
        ++m_nNew;
        // Stands in for the window a new document would bring. Without a main window
        // ProcessShellCommand reports failure, as the test with no templates shows.
        m_pMainWnd = &m_pMain->wnd;
    }
    DECLARE_MESSAGE_MAP()
};
// Exit and help index go to CWinApp's own handlers only because they are listed here. Print setup
// is left out on purpose, and StandardCommands relies on that to see an unmapped command refused.
BEGIN_MESSAGE_MAP(CNewApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnMyFileNew)
    ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
    ON_COMMAND(ID_HELP_INDEX, CWinApp::OnHelpIndex)
END_MESSAGE_MAP()

TEST(ShellCommand, NewDocumentGoesToTheProgramsOwnHandler) {
    platform::testing::Driver drive;
    MainWindow main;
    CNewApp app;
    app.m_pMain = &main;
    CCommandLineInfo info;
    EXPECT_TRUE(app.ProcessShellCommand(info));
    EXPECT_EQ(app.m_nNew, 1);
    app.m_pMainWnd = nullptr;
}

TEST(StandardCommands, ReachTheApplicationsOwnHandlers) {
    platform::testing::Driver drive;
    MainWindow main;
    CNewApp app;
    app.m_pMain = &main;
    app.m_pMainWnd = &main.wnd;
    app.m_pszHelpFilePath = "C:\\APP.HLP";
    // Help requests recorded earlier may still be there, so the test looks for exactly one more
    // than this count.
    size_t nHelp = platform::user::RecordedHelpRequests().size();
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP_INDEX, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(platform::user::RecordedHelpRequests().size(), nHelp + 1);
    EXPECT_EQ(platform::user::RecordedHelpRequests().back().command, static_cast<UINT>(HELP_INDEX));
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(IsWindow(main.wnd.m_hWnd)) << "exit closes the main window";
    EXPECT_FALSE(app.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr, nullptr)) << "not mapped by this program";
    app.m_pMainWnd = nullptr;
}

// New and open fail because no template can make a document. FileNothing succeeds without a
// window, since starting empty is what was asked for. AppUnregister returns FALSE so that the
// caller ends the program.
TEST(ShellCommand, FailsWhenNothingWasMade) {
    CWinApp app("NoTemplates");
    CCommandLineInfo info;
    EXPECT_FALSE(app.ProcessShellCommand(info)) << "no template, so no main window";
    info.m_nShellCommand = CCommandLineInfo::FileOpen;
    info.m_strFileName = "C:\\missing.doc";
    EXPECT_FALSE(app.ProcessShellCommand(info));
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(app.ProcessShellCommand(info));
    info.m_nShellCommand = CCommandLineInfo::AppUnregister;
    EXPECT_FALSE(app.ProcessShellCommand(info)) << "the program ends after unregistering";
}

// ---- recent files ------------------------------------------------------------------

std::vector<std::string> Names(CRecentFileList& list) {
    // Empty places are included, so the expected lists below are padded with "" up to the list's
    // size.
    std::vector<std::string> out;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(static_cast<LPCSTR>(list[i]));
    return out;
}

// Traced with room for three: adding c:\a.txt matches C:\A.TXT without regard to case, moves it to
// the front and takes the new spelling. C and D then push B off the end. Adding A again moves the
// last entry up and leaves D and C in place.
TEST(RecentFiles, NewestFirstWithoutDuplicatesAndTheOldestDropsOff) {
    CRecentFileList list(0, "Recent File List", "File%d", 3);
    list.Add("C:\\A.TXT");
    list.Add("C:\\B.TXT");
    list.Add("c:\\a.txt");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c:\\a.txt", "C:\\B.TXT", ""}));
    list.Add("C:\\C.TXT");
    list.Add("C:\\D.TXT");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\D.TXT", "C:\\C.TXT", "c:\\a.txt"}));
    list.Add("C:\\A.TXT");  // the last one moves up without losing another
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\A.TXT", "C:\\D.TXT", "C:\\C.TXT"}));
    list.Remove(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\A.TXT", "C:\\C.TXT", ""}));
    // Empty and null names are ignored, and so is an index past the end; the list has to come out
    // unchanged.
    list.Add("");
    list.Add(nullptr);
    list.Remove(7);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C:\\A.TXT", "C:\\C.TXT", ""}));
}

TEST(RecentFiles, KeptInTheProfileAndAShorterListLeavesNoStaleEntries) {
    CWinApp app("MRUTEST");
    app.m_pszProfileName = "C:\\MRUTEST.INI";
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    for (const char* f : {"C:\\1.TXT", "C:\\2.TXT", "C:\\3.TXT"}) app.AddToRecentFileList(f);
    // ExitInstance writes the list to the profile and deletes it, which is why the pointer is null
    // afterwards and has to be loaded again below.
    app.ExitInstance();
    EXPECT_EQ(app.m_pRecentFileList, nullptr);
    // File1 is the newest entry, so the last file added comes first and the first one added is
    // File3.
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File1"), "C:\\3.TXT");
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File3"), "C:\\1.TXT");

    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    EXPECT_EQ(Names(*app.m_pRecentFileList),
              (std::vector<std::string>{"C:\\3.TXT", "C:\\2.TXT", "C:\\1.TXT", ""}));
    app.m_pRecentFileList->Remove(0);
    app.m_pRecentFileList->Remove(0);
    app.ExitInstance();
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File1"), "C:\\1.TXT");
    // The default "none" shows that the entry is gone. Three names were stored before and one is
    // left, so File2 and File3 must be removed rather than kept from the longer list.
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File2", "none"), "none");
    EXPECT_STREQ(app.GetProfileString("Recent File List", "File3", "none"), "none");

    CWinApp none("MRUNONE");
    // A size of 0 makes no list at all, so code that uses m_pRecentFileList has to allow for null.
    none.LoadStdProfileSettings(0);
    EXPECT_EQ(none.m_pRecentFileList, nullptr);
    none.AddToRecentFileList("C:\\X.TXT");  // no list: nothing to do, nothing breaks
}

// Opens only the files it knows.
class COpenApp : public CWinApp {
public:
    COpenApp() : CWinApp("OpenApp") {}
    std::vector<std::string> m_opened;
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override {
        m_opened.push_back(lpszFileName);
        // Static, so the pointer handed to the caller stays valid after the call.
        static CDocument document;
        return CString(lpszFileName).Find("GONE") < 0 ? &document : nullptr;
    }
};

// GONE was added last, so it is the first entry. Opening it fails and removes it, and KEPT moves
// up, which makes the same command ID open KEPT the second time. The first call still returns
// TRUE: the command was handled even though the file did not open.
TEST(RecentFiles, AFileThatCannotBeOpenedLeavesTheList) {
    COpenApp app;
    app.m_pszProfileName = "C:\\OPENAPP.INI";
    app.LoadStdProfileSettings(4);
    app.AddToRecentFileList("C:\\KEPT.TXT");
    app.AddToRecentFileList("C:\\GONE.TXT");
    EXPECT_TRUE(app.OnOpenRecentFile(ID_FILE_MRU_FILE1));
    EXPECT_EQ(Names(*app.m_pRecentFileList), (std::vector<std::string>{"C:\\KEPT.TXT", "", "", ""}));
    EXPECT_TRUE(app.OnOpenRecentFile(ID_FILE_MRU_FILE1));
    EXPECT_FALSE(app.OnOpenRecentFile(ID_FILE_MRU_FILE2)) << "an empty place opens nothing";
    EXPECT_FALSE(app.OnOpenRecentFile(ID_FILE_MRU_LAST + 1));
    // Just two names: the empty place and the ID beyond the range were refused before
    // OpenDocumentFile was called.
    EXPECT_EQ(app.m_opened, (std::vector<std::string>{"C:\\GONE.TXT", "C:\\KEPT.TXT"}));
    app.ExitInstance();
}

// The document is not given the application, yet its path reaches the application's list.
// SetPathName adds the path unless its second argument is FALSE or the path is empty. The title
// becomes the file name without its directory.
TEST(RecentFiles, ADocumentNamedByItsPathJoinsTheList) {
    CWinApp app("PathApp");
    app.m_pszProfileName = "C:\\PATHAPP.INI";
    app.LoadStdProfileSettings(4);
    CDocument doc;
    doc.SetPathName("C:\\DOCS\\FIRST.TXT");
    EXPECT_EQ(doc.GetTitle(), "FIRST.TXT");
    doc.SetPathName("C:\\DOCS\\QUIET.TXT", FALSE);
    EXPECT_EQ(doc.GetPathName(), "C:\\DOCS\\QUIET.TXT");
    doc.SetPathName("C:\\DOCS\\SECOND.TXT");
    doc.SetPathName("");
    EXPECT_EQ(Names(*app.m_pRecentFileList),
              (std::vector<std::string>{"C:\\DOCS\\SECOND.TXT", "C:\\DOCS\\FIRST.TXT", "", ""}))
        << "newest first; a path named without the list, or no path, stays out";
    app.ExitInstance();
}

struct DisplayCase {
    const char* path;
    const char* curDir;
    int maxLen;
    const char* shown;
};

// In the current directory only the name is shown, but C:\WOR is not taken for the parent of
// C:\WORK\A.TXT, and a subdirectory keeps the full path. The 30-character path is cut to
// C:\...\FOUR\FILE.TXT, exactly the 20 allowed. A file name is never cut: the 25-character one is
// shown whole although the limit is 12.
TEST(RecentFiles, DisplayNamesShortenFromTheFront) {
    const DisplayCase cases[] = {
        {"C:\\WORK\\A.TXT", "C:\\WORK", 30, "A.TXT"},
        {"C:\\WORK\\A.TXT", "C:\\WOR", 30, "C:\\WORK\\A.TXT"},
        {"C:\\WORK\\SUB\\A.TXT", "C:\\WORK", 30, "C:\\WORK\\SUB\\A.TXT"},
        {"C:\\ONE\\TWO\\THREE\\FOUR\\FILE.TXT", nullptr, 20, "C:\\...\\FOUR\\FILE.TXT"},
        {"C:\\ONE\\TWO\\A_VERY_LONG_FILE_NAME.TXT", nullptr, 12, "A_VERY_LONG_FILE_NAME.TXT"},
    };
    for (const DisplayCase& c : cases) {
        CRecentFileList list(0, "S", "File%d", 2, c.maxLen);
        list.Add(c.path);
        CString shown;
        ASSERT_TRUE(list.GetDisplayName(shown, 0, c.curDir, c.curDir ? lstrlenA(c.curDir) : 0)) << c.path;
        EXPECT_STREQ(shown, c.shown) << c.path;
    }
    CRecentFileList list(0, "S", "File%d", 2);
    CString shown;
    EXPECT_FALSE(list.GetDisplayName(shown, 0, nullptr, 0)) << "an empty place has no name";
    // Index 5 lies outside a list of two and fails just as an empty place does.
    EXPECT_FALSE(list.GetDisplayName(shown, 5, nullptr, 0));
}

// Reads the items by position and gives each as its ID and text, so one comparison covers order,
// IDs and labels.
std::vector<std::string> MenuTexts(HMENU hMenu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
        char text[128] = "";
        GetMenuStringA(hMenu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.push_back(std::to_string(GetMenuItemID(hMenu, i)) + " " + text);
    }
    return out;
}

TEST(RecentFiles, MenuShowsOneItemPerFileAndTheUpdateLoopCarriesOn) {
    HMENU hMenu = CreatePopupMenu();
    AppendMenuA(hMenu, MF_STRING, ID_FILE_MRU_FILE1, "Recent File");
    AppendMenuA(hMenu, MF_STRING, ID_APP_EXIT, "E&xit");
    CRecentFileList list(ID_FILE_MRU_FILE1, "S", "File%d", 4, 0);

    // Plays the part of the framework's menu update loop and returns the IDs it visited.
    // UpdateMenu changes the menu while the loop runs, so it has to move both m_nIndex and
    // m_nIndexMax. With three files the index goes from 0 to 2 and the limit from 2 to 4; the next
    // item visited is then Exit at 3.
    auto update = [&] {
        CMenuCmdUI state;
        state.m_hMenu = hMenu;
        state.m_nIndexMax = static_cast<UINT>(GetMenuItemCount(hMenu));
        std::vector<UINT> seen;
        for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
            state.m_nID = GetMenuItemID(hMenu, static_cast<int>(state.m_nIndex));
            seen.push_back(state.m_nID);
            if (state.m_nID == ID_FILE_MRU_FILE1) list.UpdateMenu(&state);
        }
        return seen;
    };
    EXPECT_EQ(update(), (std::vector<UINT>{ID_FILE_MRU_FILE1, ID_APP_EXIT}));
    // With an empty list the placeholder item stays but is greyed.
    EXPECT_EQ(GetMenuState(hMenu, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    list.Add("C:\\R&D.TXT");
    list.Add("C:\\B.TXT");
    list.Add("C:\\C.TXT");
    EXPECT_EQ(update(), (std::vector<UINT>{ID_FILE_MRU_FILE1, ID_APP_EXIT})) << "the loop skips the new items";
    // The first file takes over the placeholder's ID, 57616, and the others get the IDs after it.
    // The ampersand in R&D is doubled so that the menu shows it instead of underlining the next
    // letter.
    EXPECT_EQ(MenuTexts(hMenu), (std::vector<std::string>{"57616 &1 C:\\C.TXT", "57617 &2 C:\\B.TXT",
                                                          "57618 &3 C:\\R&&D.TXT", "57665 E&xit"}));
    list.Remove(0);
    list.Remove(0);
    update();
    EXPECT_EQ(MenuTexts(hMenu), (std::vector<std::string>{"57616 &1 C:\\R&&D.TXT", "57665 E&xit"}));
    list.Remove(0);
    update();
    // Once the list is empty the original text returns, so the list has to remember what the item
    // said before its first file.
    EXPECT_EQ(MenuTexts(hMenu), (std::vector<std::string>{"57616 Recent File", "57665 E&xit"}));
    DestroyMenu(hMenu);
}

// ---- names, message boxes and strings ------------------------------------------------

class CNamesApp : public CWinApp {
public:
    // A null name makes the application take its names from the running module.
    CNamesApp() : CWinApp(nullptr) {}
    using CWinApp::SetNamesFromModule;
};

TEST(ApplicationNames, UnnamedProgramTakesItsTitleStringOnceRunning) {
    CNamesApp app;
    ASSERT_NE(app.m_pszExeName, nullptr);
    EXPECT_STREQ(app.m_pszExeName, "platform_framework_tests") << "known from construction on";
    EXPECT_STREQ(app.m_pszAppName, "platform_framework_tests") << "the string table is not read at construction";
    std::string help = app.m_pszHelpFilePath;
    // Only the end of the path is compared, because its directory depends on where the test
    // program lies.
    EXPECT_EQ(help.substr(help.size() - std::string("\\platform_framework_tests.HLP").size()),
              "\\platform_framework_tests.HLP");
    // TRUE lets the string table be read. The title then replaces the module's name, and
    // AfxGetAppName gives the same answer.
    app.SetNamesFromModule(TRUE);
    EXPECT_STREQ(app.m_pszAppName, "Sketch Pad");
    EXPECT_STREQ(AfxGetAppName(), "Sketch Pad");

    CWinApp named("Given");
    EXPECT_STREQ(named.m_pszAppName, "Given");
}

class CBoxApp : public CWinApp {
public:
    CBoxApp() : CWinApp("Boxes") {}
    std::vector<std::string> m_prompts;
    std::vector<UINT> m_helpIds;
    // Records the prompt and help ID, then lets the base class show the box, so both the call and
    // the resulting box can be checked.
    int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt) override {
        m_prompts.push_back(lpszPrompt);
        m_helpIds.push_back(nIDPrompt);
        return CWinApp::DoMessageBox(lpszPrompt, nType, nIDPrompt);
    }
};

// Gives each test an application named Boxes with a main window. Members are destroyed in reverse
// order, so the application goes before the window and the window before the driver.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        app.m_pMainWnd = &main.wnd;
        before = drive.MessageBoxes().size();
    }
    void TearDown() override { app.m_pMainWnd = nullptr; }
    // The boxes shown since the test began, each checked to be the application's.
    std::vector<platform::user::MessageBoxRecord> Shown() {
        auto boxes = drive.MessageBoxes();
        // Drops the boxes that were already recorded when SetUp ran, so indexes in the tests start
        // at their own first box.
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(before));
        for (const auto& box : boxes) {
            EXPECT_EQ(box.caption, "Boxes") << box.text;
            EXPECT_EQ(box.owner, main.wnd.m_hWnd) << box.text;
        }
        return boxes;
    }
    platform::testing::Driver drive;
    MainWindow main;
    CBoxApp app;
    size_t before = 0;
};

// A string ID serves as prompt and as help ID, while a plain text brings its own, 77. The scripted
// answer is No, yet the second box returns IDOK, since it has no No button.
TEST_F(MessageBoxes, GoThroughTheApplicationWithItsNameAsCaption) {
    drive.AnswerMessageBoxesWith(IDNO);
    EXPECT_EQ(AfxMessageBox(IDS_OWES, MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox("Plain", MB_OK, 77), IDOK);
    auto boxes = Shown();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "%1 owes %2");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(app.m_prompts, (std::vector<std::string>{"%1 owes %2", "Plain"}));
    EXPECT_EQ(app.m_helpIds, (std::vector<UINT>{IDS_OWES, 77}));
}

TEST_F(MessageBoxes, ExceptionsReportThroughTheApplicationsBox) {
    CFileException notFound(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, "C:\\X.TXT");
    notFound.ReportError(MB_ICONEXCLAMATION);
    // FALSE turns off automatic deletion, which an exception on the stack needs.
    CException plain(FALSE);
    plain.ReportError();
    // The second argument names a string to fall back on. Without it, as in the call before, a
    // plain exception gives the general text.
    plain.ReportError(MB_OK, IDS_OWES);
    auto boxes = Shown();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "C:\\X.TXT was not found.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes[1].text, "No error message is available.");
    EXPECT_EQ(boxes[2].text, "%1 owes %2") << "the caller's text when the exception has none";
}

TEST(FormatStrings, InsertsReplaceTheirMarkersOnly) {
    CString s;
    AfxFormatString2(s, IDS_OWES, "Ann", "Bob");
    EXPECT_STREQ(s, "Ann owes Bob");
    AfxFormatString1(s, IDS_OWES, "Ann");
    EXPECT_STREQ(s, "Ann owes %2") << "a marker without its text stays";
    LPCSTR inserts[] = {"x", nullptr, "z"};
    // The null insert for %2 becomes nothing, which leaves the two dashes side by side. In "%%1"
    // the first percent sign stays and %1 becomes x, giving "%x". A percent sign before a space
    // and %0 are not markers and stay as they are.
    AfxFormatStrings(s, "%3-%2-%1 100% %%1 %0", inserts, 3);
    EXPECT_STREQ(s, "z--x 100% %x %0");
    // The string still holds the previous result, so this also shows that a missing ID clears the
    // old text.
    AfxFormatString1(s, 9999, "lost");
    EXPECT_STREQ(s, "") << "a missing string gives an empty text";
}

// ---- wait cursor --------------------------------------------------------------------

TEST(WaitCursor, NestsAndRestoresTheCursorItReplaced) {
    platform::testing::Driver drive;
    CWinApp app("Wait");
    HCURSOR hWait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR hCross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(hCross);
    CCmdTarget target;
    // Must leave the count at 0. If it went to -1, the next BeginWaitCursor would only bring it
    // back to 0.
    target.EndWaitCursor();  // unbalanced: ignored
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    EXPECT_EQ(GetCursor(), hCross);
    target.BeginWaitCursor();
    {
        CWaitCursor inner;
        EXPECT_EQ(app.m_nWaitCursorCount, 2);
        EXPECT_EQ(GetCursor(), hWait);
        // A message box takes the cursor; the wait cursor comes back after it.
        drive.AnswerMessageBoxes([&](const platform::user::MessageBoxRecord&) {
            // Runs while the box is up and changes the cursor, so the check after AfxMessageBox
            // can pass only if the wait cursor was set again.
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return IDOK;
        });
        AfxMessageBox("Busy");
        EXPECT_EQ(GetCursor(), hWait);
    }
    EXPECT_EQ(GetCursor(), hWait);
    target.EndWaitCursor();
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    EXPECT_EQ(GetCursor(), hCross);
}

// ---- help ----------------------------------------------------------------------------

TEST(Help, RequestsNameTheHelpFileAndTheTopLevelWindow) {
    platform::testing::Driver drive;
    MainWindow main;
    CWinApp app("Helped");
    app.m_pMainWnd = &main.wnd;
    app.m_pszHelpFilePath = "C:\\PROGRAM\\TELNET.HLP";
    CWnd child;
    // For a child window the menu argument carries its control ID, here 5.
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, main.wnd.m_hWnd,
                               reinterpret_cast<HMENU>(5)));
    // The count of three below is absolute, so the records start afresh here.
    platform::user::ClearRecordedMessageBoxes();
    // No command is given, so the request goes out as HELP_CONTEXT with the number as its data.
    app.WinHelp(20069);
    child.WinHelp(12, HELP_CONTEXTPOPUP);
    app.OnHelpFinder();
    auto help = platform::user::RecordedHelpRequests();
    ASSERT_EQ(help.size(), 3u);
    EXPECT_EQ(help[0].hwnd, main.wnd.m_hWnd);
    EXPECT_EQ(help[0].file, "C:\\PROGRAM\\TELNET.HLP");
    EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(help[0].data, 20069u);
    EXPECT_EQ(help[1].hwnd, main.wnd.m_hWnd) << "a child asks for help as its top-level window";
    EXPECT_EQ(help[1].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    EXPECT_EQ(help[2].command, static_cast<UINT>(HELP_FINDER));
    child.DestroyWindow();
    app.m_pMainWnd = nullptr;
}

// ---- printer -------------------------------------------------------------------------

void PressKey(UINT vk) {
    // A full press needs both events; with the release missing, the key would count as held down.
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

// The printers are those of a private print server.
#define TV_PRIVATE_PRINTER()                                                            \
    if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed"; \
    tvtest::JobListener listener;                                                       \
    tvtest::PrivateCupsd cupsd;                                                         \
    ASSERT_TRUE(cupsd.Start());                                                         \
    ASSERT_TRUE(cupsd.AddRawQueue("tvprinter", listener.Port(), true))

TEST(PrintSetup, KeepsThePrinterChosenAndCancelKeepsTheOld) {
    // A macro rather than a function, because a skip or failed assertion has to leave the test
    // itself, and the listener and server have to live until it ends. The listener comes first
    // because the queue needs its port.
    TV_PRIVATE_PRINTER();
    platform::testing::Driver drive;
    CWinApp app("Printing");
    PRINTDLGA pd = {};
    ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
    HGLOBAL hNames = app.m_hDevNames;
    ASSERT_NE(hNames, nullptr);
    EXPECT_EQ(pd.hDevNames, hNames);
    // Asking again must return the same handle. A new one would throw away a printer the user had
    // chosen in the meantime.
    ASSERT_TRUE(app.GetPrinterDeviceDefaults(&pd));
    EXPECT_EQ(app.m_hDevNames, hNames) << "the defaults are taken once";

    // The key is scheduled first because OnFilePrintSetup does not return until its dialog is
    // closed. Escape must leave the stored handle alone; Return stores the dialog's choice.
    drive.Later(100, [] { PressKey(VK_ESCAPE); });
    app.OnFilePrintSetup();
    EXPECT_EQ(app.m_hDevNames, hNames);
    drive.Later(100, [] { PressKey(VK_RETURN); });
    app.OnFilePrintSetup();
    EXPECT_NE(app.m_hDevNames, nullptr);
    EXPECT_NE(app.m_hDevMode, nullptr);
}

TEST(PrintDialog, StartsFromTheApplicationsPrinterAndHandsOverItsDC) {
    TV_PRIVATE_PRINTER();
    platform::testing::Driver drive;
    CWinApp app("Printing");
    PRINTDLGA defaults = {};
    ASSERT_TRUE(app.GetPrinterDeviceDefaults(&defaults));

    // FALSE asks for the print dialog and TRUE, used further down, for print setup.
    CPrintDialog dlg(FALSE);
    EXPECT_TRUE(dlg.PrintAll());
    drive.Later(100, [] { PressKey(VK_RETURN); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NE(dlg.m_pd.hDevNames, app.m_hDevNames) << "the dialog works on its own copy";
    EXPECT_FALSE(dlg.GetDeviceName().IsEmpty());
    EXPECT_GE(dlg.GetCopies(), 1);
    HDC hDC = dlg.GetPrinterDC();
    ASSERT_NE(hDC, nullptr);
    // The first call passes ownership to the caller, who has to delete the DC. The dialog keeps no
    // reference, so a second call gives null.
    EXPECT_EQ(dlg.GetPrinterDC(), nullptr) << "the DC is handed over once";
    DeleteDC(hDC);
    CPrintDialog unused(FALSE);
    EXPECT_EQ(unused.CreatePrinterDC(), nullptr) << "no printer chosen yet";

    CPrintDialog cancelled(FALSE);
    drive.Later(100, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);

    CPrintDialog quiet(TRUE);
    // Fills in the default printer without showing a dialog, so no key is scheduled. It has to
    // name the same printer that the dialog above started with.
    ASSERT_TRUE(quiet.GetDefaults());
    EXPECT_STREQ(quiet.GetDeviceName(), dlg.GetDeviceName());
    EXPECT_STREQ(quiet.GetDeviceName(), "tvprinter");
    // No page range was selected, which is reported as -1 rather than as a page number.
    EXPECT_EQ(quiet.GetFromPage(), -1);
    HDC made = quiet.CreatePrinterDC();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(GetDeviceCaps(made, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(made, LOGPIXELSY), 600);
    DeleteDC(made);
}

// ---- file dialog ---------------------------------------------------------------------

class CPickyFileDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    std::vector<std::string> m_offered;
    BOOL OnFileNameOK() override {
        m_offered.push_back(static_cast<LPCSTR>(GetPathName()));
        // A nonzero result refuses the name and keeps the dialog open, so the dialog can close
        // only with a later name.
        return m_offered.size() == 1;  // the first name is refused
    }
};

TEST(FileDialog, FilterFromOneStringAndTheNameInItsParts) {
    platform::testing::Driver drive;
    CreateDirectoryA("C:\\picks", nullptr);
    tvtest::WriteHostFile(tvtest::DriveC() + "/picks/first.cfg", "x");
    tvtest::WriteHostFile(tvtest::DriveC() + "/picks/second.cfg", "y");
    CPickyFileDialog dlg(TRUE, "cfg", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                         "Configurations (*.cfg)|*.cfg|All Files (*.*)|*.*||");
    dlg.m_ofn.lpstrInitialDir = "C:\\picks";
    // The bars of the filter have become zero bytes, so the comparison needs an explicit length. A
    // plain string comparison would stop after the first 22 characters.
    EXPECT_EQ(std::string(dlg.m_ofn.lpstrFilter, 47),
              std::string("Configurations (*.cfg)\0*.cfg\0All Files (*.*)\0*.*\0", 47));
    // Must run while the dialog is open, since it finds it as the active window. It writes the
    // name into the edit field and presses Return there.
    auto type = [](const char* name) {
        HWND hDlg = GetActiveWindow();
        SetDlgItemTextA(hDlg, edt1, name);
        SetFocus(GetDlgItem(hDlg, edt1));
        PressKey(VK_RETURN);
    };
    // The first name is refused and leaves the dialog open for the second, scheduled well after
    // it. Both show up in m_offered as full paths although only names were typed.
    drive.Later(100, [&] { type("first.cfg"); });
    drive.Later(1000, [&] { type("second.cfg"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });  // ends the dialog should a step fail
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_offered, (std::vector<std::string>{"C:\\picks\\first.cfg", "C:\\picks\\second.cfg"}));
    EXPECT_STREQ(dlg.GetPathName(), "C:\\picks\\second.cfg");
    EXPECT_STREQ(dlg.GetFileName(), "second.cfg");
    EXPECT_STREQ(dlg.GetFileTitle(), "second");
    EXPECT_STREQ(dlg.GetFileExt(), "cfg");
    POSITION pos = dlg.GetStartPosition();
    EXPECT_STREQ(dlg.GetNextPathName(pos), "C:\\picks\\second.cfg");
    // With a single file the position becomes null after one step, which ends a caller's loop.
    EXPECT_EQ(pos, nullptr);

    CFileDialog cancelled(FALSE);
    drive.Later(100, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.GetStartPosition(), nullptr);
}

TEST(FileDialog, SeveralChosenFilesComeBackAsFullPaths) {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    // The layout for several files: the directory, then each name, all ended by a zero, with an
    // empty name closing the list. The walk joins the directory to each name, giving
    // C:\DIR\one.txt and C:\DIR\two.txt. The dialog is never shown; the buffer is put in place by
    // hand.
    char names[] = "C:\\DIR\0one.txt\0two.txt\0\0";
    dlg.m_ofn.lpstrFile = names;
    dlg.m_ofn.nMaxFile = sizeof names;
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
        paths.push_back(static_cast<LPCSTR>(dlg.GetNextPathName(pos)));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\DIR\\one.txt", "C:\\DIR\\two.txt"}));

    // A buffer the dialog left without its terminator is read to its end only.
    char full[8] = {'C', ':', '\\', 'A', 'B', 'C', 'D', 'E'};
    dlg.m_ofn.lpstrFile = full;
    // All 8 characters are used and no zero follows, so nMaxFile is the only thing that marks the
    // end.
    dlg.m_ofn.nMaxFile = sizeof full;
    POSITION pos = dlg.GetStartPosition();
    EXPECT_STREQ(dlg.GetNextPathName(pos), "C:\\ABCDE");
    EXPECT_EQ(pos, nullptr);
    EXPECT_STREQ(dlg.GetFileName(), "ABCDE");
}

}  // namespace
