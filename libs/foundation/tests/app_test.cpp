// The application and frame base classes in-process on the headless
// 1024 x 768 screen: the configuration file and its commands, the window's
// placement, the log window, the file-open messages and the field scanner;
// and the trait manager's dialogs.
#include "testsupport.h"

#include <foundation/traits.h>
#include <foundation/tvtraitmanager.h>
#include <foundation/tvwinapp.h>

#include <platform/internal/user_internal.h>
#include <platform/testing/driver.h>
#include <tvcore32.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using foundtest::Ini;
using foundtest::Stored;

namespace {

// The application names its profile without a directory, and the Windows profile functions look
// for such a name in the Windows directory.
constexpr char kDefaultFile[] = "C:\\WINDOWS\\foundation_tests.CFG";
// The two flags add up to 3 + 32 = 35, which fits in a char; comparisons widen it to UINT.
constexpr char kQuestionStyle = MB_YESNOCANCEL | MB_ICONQUESTION;

void PressKey(UINT vk) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

// Types a name into the file dialog that is up and presses Enter.
void TypeIntoFileDialog(const char* name) {
    // Works on whichever window is active, so it has to run from a timed callback while the dialog
    // is up.
    HWND dialog = ::GetActiveWindow();
    ::SetDlgItemTextA(dialog, edt1, name);
    ::SetFocus(::GetDlgItem(dialog, edt1));
    PressKey(VK_RETURN);
}

// An application with a setting of its own beside the placement.
class DemoApp : public CTVWinApp {
public:
    DemoApp() : CTVWinApp("Found Test") {}
    CString setting = "default";
    int writes = 0;
    std::string order;

    // The base class reads first, then the setting; an entry missing from the file puts "default"
    // back.
    void CfgRead() override {
        CTVWinApp::CfgRead();
        setting = GetProfileString("Demo", "Value", "default");
    }
    // Counts its calls, so that tests can tell a skipped save from a save that wrote the same
    // value.
    void CfgWrite() override {
        ++writes;
        order += "app ";
        WriteProfileString("Demo", "Value", setting);
        CTVWinApp::CfgWrite();
    }
};

// Gives each test an initialized application on a reset drive. Tests create frames through
// MakeFrame and end them through Close or leave them to TearDown.
class Application : public ::testing::Test {
protected:
    // Declared before the application, so the driver exists when the application is constructed
    // and outlives it.
    platform::testing::Driver drive;
    DemoApp app;

    void SetUp() override {
        // The drive is reset before InitInstance, so that the application does not start from a
        // file left by an earlier test.
        foundtest::FreshDriveC();
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override {
        // The windows go while the application is still running; ExitInstance and the release of
        // temporary window objects follow.
        drive.DestroyAll();
        app.ExitInstance();
        CWnd::DeleteTempMap();
    }

    // Returns a frame that is created, shown and settled. Tests do not delete it.
    CTVFrameWnd* MakeFrame() {
        auto* frame = new CTVFrameWnd;
        EXPECT_TRUE(frame->Create(nullptr, "Found Test"));
        frame->ShowWindow(SW_SHOW);
        drive.Idle();
        return frame;
    }
    static CRect RectOf(HWND hwnd) {
        CRect rc;
        ::GetWindowRect(hwnd, &rc);
        return rc;
    }
    void Close(CWnd* frame) {
        // Clearing the record first means that boxes found afterwards belong to this close. An
        // answer for the question has to be set before the call.
        platform::user::ClearRecordedMessageBoxes();
        frame->SendMessage(WM_CLOSE);
        drive.Idle();
    }
};

TEST_F(Application, AFirstStartOpensTheFrameAtTenTenWithAPartOfTheScreen) {
    // A length of 0 marks a placement that has not been read from a file.
    EXPECT_EQ(app.m_WindowPlacement.length, 0u);
    CTVFrameWnd* frame = MakeFrame();
    EXPECT_EQ(app.m_pMainWnd, frame);
    // Written as origin plus size: the right edge is 863 and the bottom 522.
    EXPECT_EQ(RectOf(frame->m_hWnd), CRect(10, 10, 10 + 853, 10 + 512));
}

TEST_F(Application, ClosingUnchangedAsksNothingAndThePlacementOpensTheNextFrame) {
    CTVFrameWnd* frame = MakeFrame();
    frame->MoveWindow(20, 30, 400, 300);
    // The handle is copied because the frame object must not be read after its window has closed.
    HWND hwnd = frame->m_hWnd;
    Close(frame);
    EXPECT_TRUE(platform::user::RecordedMessageBoxes().empty());
    EXPECT_EQ(::IsWindow(hwnd), FALSE);
    const std::string placement = Ini(kDefaultFile, "General", "WindowPlacement");
    // Nine commas separate ten numbers: flags, show command, two points and the four edges of the
    // normal rectangle.
    EXPECT_EQ(std::count(placement.begin(), placement.end(), ','), 9) << placement;
    // The file holds edges, not sizes: 20 + 400 = 420 and 30 + 300 = 330.
    EXPECT_NE(placement.find(",20,30,420,330"), std::string::npos) << placement;
    // The next start reads it and opens there.
    app.CfgRead();
    EXPECT_EQ(app.m_WindowPlacement.length, sizeof(WINDOWPLACEMENT));
    CTVFrameWnd* next = MakeFrame();
    EXPECT_EQ(RectOf(next->m_hWnd), CRect(20, 30, 420, 330));
}

TEST_F(Application, AfterOpenAndAChangeTheQuestionNamesTheDefaultFileWhichGetsBoth) {
    ::WritePrivateProfileStringA("Demo", "Value", "from x", "C:\\X.CFG");
    CTVFrameWnd* frame = MakeFrame();
    // CfgOpen does not return while its dialog is up, so the typing is scheduled beforehand. The
    // later Escape closes a dialog that is still open, so a failure cannot hang the test.
    drive.Later(100, [] { TypeIntoFileDialog("C:\\X.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    ASSERT_EQ(app.CfgOpen(), IDYES);
    EXPECT_STREQ(app.setting, "from x");
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "Found Test - X.CFG");
    app.setting = "changed";
    // Assigning the member does not mark the configuration as changed; the flag has to be set
    // separately.
    app.CfgSetChange(TRUE);
    drive.AnswerMessageBoxesWith(IDYES);
    Close(frame);
    auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save changes to:\nfoundation_tests.CFG");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(kQuestionStyle));
    // Both values land in the default file, although the title showed X.CFG. That file keeps "from
    // x" and receives no placement.
    EXPECT_EQ(Ini(kDefaultFile, "Demo", "Value"), "changed");
    EXPECT_NE(Ini(kDefaultFile, "General", "WindowPlacement"), "<none>");
    EXPECT_EQ(Ini("C:\\X.CFG", "Demo", "Value"), "from x");
    EXPECT_EQ(Ini("C:\\X.CFG", "General", "WindowPlacement"), "<none>");
}

TEST_F(Application, CancellingTheQuestionKeepsTheFrameOpen) {
    CTVFrameWnd* frame = MakeFrame();
    app.CfgSetChange(TRUE);
    drive.AnswerMessageBoxesWith(IDCANCEL);
    Close(frame);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    // The placement is written only once the close goes through, so a cancelled one leaves no
    // entry.
    EXPECT_EQ(Ini(kDefaultFile, "General", "WindowPlacement"), "<none>");
}

// The length is not among the stored numbers: 1 goes to the flags, 2 to the show command, and 3
// and 4 to the minimized position. The length is filled in as 44, eleven four-byte fields.
TEST_F(Application, APlacementOfFourNumbersReadsZerosForTheRest) {
    ::WritePrivateProfileStringA("General", "WindowPlacement", "1,2,3,4", kDefaultFile);
    app.CfgRead();
    const WINDOWPLACEMENT& p = app.m_WindowPlacement;
    EXPECT_EQ(p.length, 44u);
    EXPECT_EQ(p.flags, 1u);
    EXPECT_EQ(p.showCmd, 2u);
    EXPECT_EQ(p.ptMinPosition.x, 3);
    EXPECT_EQ(p.ptMinPosition.y, 4);
    EXPECT_EQ(p.ptMaxPosition.x, 0);
    EXPECT_EQ(p.rcNormalPosition.bottom, 0);
}

TEST_F(Application, NewAfterChangesAnsweredNoReadsDefaultsAndCountsAsChanged) {
    ::WritePrivateProfileStringA("Demo", "Value", "stored", kDefaultFile);
    // Loads "stored" first, so that "default" after CfgNew proves a reset and not merely a value
    // that was never read.
    app.CfgRead();
    CTVFrameWnd* frame = MakeFrame();
    app.CfgSetFileName("C:\\ELSEWHERE\\OTHER.CFG");
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "Found Test - OTHER.CFG");
    // Setting a file name changes the title but reads nothing.
    EXPECT_STREQ(app.setting, "stored");
    app.CfgSetChange(TRUE);
    drive.AnswerMessageBoxesWith(IDNO);
    app.CfgNew();
    // The default file still contains "stored", yet CfgNew yields the built-in default and leaves
    // the configuration marked as changed.
    EXPECT_STREQ(app.setting, "default");
    EXPECT_TRUE(app.IsCfgChanged());
    EXPECT_STREQ(app.m_pszProfileName, "foundation_tests.CFG");
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "Found Test - foundation_tests.CFG");
    EXPECT_STREQ(app.CfgGetFileName(), "foundation_tests.CFG");
}

TEST_F(Application, SaveWritesOnlyWhenChanged) {
    app.setting = "saved";
    app.CfgSave();
    // The new value alone triggers no write; with the flag set, the second CfgSave writes once and
    // clears it.
    EXPECT_EQ(app.writes, 0);
    app.CfgSetChange(TRUE);
    app.CfgSave();
    EXPECT_EQ(app.writes, 1);
    EXPECT_FALSE(app.IsCfgChanged());
    EXPECT_EQ(Stored(kDefaultFile, "Demo", "Value"), "saved");
}

TEST_F(Application, WithAManagerTheCommandsGoToItAndClearingLeavesItChanged) {
    foundtest::Manager manager;
    app.m_pTraitManager = &manager;
    app.CfgSetChange(TRUE);
    EXPECT_TRUE(manager.IsChanged());
    app.CfgSetChange(FALSE);
    // Clearing through the application does not reach the manager's flag, and IsCfgChanged reports
    // the manager's state.
    EXPECT_TRUE(manager.IsChanged());
    EXPECT_TRUE(app.IsCfgChanged());
    EXPECT_STREQ(app.CfgGetFileName(), "default.cfg");
    // A cancelled question ends CfgOpen at once; the counter shows that it was asked a single
    // time.
    manager.askAnswer = IDCANCEL;
    EXPECT_EQ(app.CfgOpen(), IDCANCEL);
    EXPECT_EQ(manager.asked, 1);
    // The manager goes out of scope before TearDown runs, so the application must not keep
    // pointing at it.
    app.m_pTraitManager = nullptr;
}

// A file whose opening fails with a chosen cause.
class FailingFile : public CFile {
public:
    explicit FailingFile(int cause) : m_causeToGive(cause) {}
    // Fails without touching the disk. The caller may pass no exception object, in which case the
    // cause is not reported.
    BOOL Open(LPCSTR, UINT, CFileException* pError) override {
        if (pError != nullptr) pError->m_cause = m_causeToGive;
        return FALSE;
    }

private:
    int m_causeToGive;
};

TEST_F(Application, EachFileOpenFailureShowsItsCausesText) {
    // The texts follow the order of the CFileException causes from 1 to 14, so cause n is found at
    // index n - 1.
    const char* texts[] = {
        "An unspecified error occurred.",
        "The file could not be located.",
        "All or part of the path is invalid.",
        "The permitted number of\nopen files was exceeded.",
        "The file could not be accessed.",
        "There was an attempt to\nuse an invalid file handle.",
        "The current working directory\ncannot be removed.",
        "There are no more directory entries.",
        "There was an error trying to\nset the file pointer.",
        "There was a hardware error.",
        "SHARE.EXE was not loaded,\nor a shared region was locked.",
        "There was an attempt to lock a region\nthat was already locked.",
        "The disk is full.",
        "The end of file was reached.",
    };
    // Runs one step past both ends: 0 and 15 have no text and must show no box.
    for (int cause = 0; cause <= 15; ++cause) {
        platform::user::ClearRecordedMessageBoxes();
        FailingFile file(cause);
        CFileException error;
        // Odd causes pass an exception object and even ones pass null; the expected message is the
        // same in kind, so it must not depend on the caller supplying one.
        EXPECT_FALSE(OpenFileOrReport(file, "C:\\ANY", CFile::modeRead, cause % 2 ? &error : nullptr));
        auto boxes = platform::user::RecordedMessageBoxes();
        if (cause < 1 || cause > 14) {
            EXPECT_TRUE(boxes.empty()) << cause;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << cause;
        EXPECT_EQ(boxes[0].text, std::string("\"") + texts[cause - 1] + "\"") << cause;
        EXPECT_EQ(boxes[0].caption, "Found Test");
        EXPECT_TRUE(boxes[0].type & MB_ICONEXCLAMATION);
    }
    // A real missing file.
    platform::user::ClearRecordedMessageBoxes();
    CFile missing;
    CFileException error;
    EXPECT_FALSE(OpenFileOrReport(missing, "C:\\NOWHERE\\NONE.CFG", CFile::modeRead, &error));
    // Whether the missing directory or the missing file is blamed is left open; any cause but none
    // will do.
    EXPECT_NE(error.m_cause, CFileException::none);
    EXPECT_EQ(platform::user::RecordedMessageBoxes().size(), 1u);
}

TEST_F(Application, TheLogOpensUnderTheFrameAndItsCloseIsACommand) {
    CTVFrameWnd* frame = MakeFrame();
    std::vector<WPARAM> commands;
    // The hook sees messages taken from the queue, so it catches the command that the closing log
    // posts to the frame.
    drive.SetPreTranslate([&](MSG& msg) {
        if (msg.message == WM_COMMAND && msg.hwnd == frame->m_hWnd) commands.push_back(msg.wParam);
        return false;
    });
    HWND log = app.LogOpen();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(app.m_hLogWnd, log);
    // The log starts at the frame's lower edge, 10 + 512 = 522, with the same left edge and width
    // and a height of 200.
    EXPECT_EQ(RectOf(log), CRect(10, 522, 10 + 853, 522 + 200));
    EXPECT_NE(platform::testing::WindowText(log).find("Found Test"), std::string::npos);
    EXPECT_EQ(::GetFocus(), frame->m_hWnd);
    EXPECT_TRUE(app.LogWrite(203u, 204u));
    // Opening again while the log exists returns the same window.
    EXPECT_EQ(app.LogOpen(), log);
    ::DestroyWindow(log);
    // The posted command is not fetched, and so not recorded, until the queue is run.
    drive.Idle();
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(101, 1)}));
}

TEST_F(Application, AFrameTooTallForTheLogIsShortened) {
    CTVFrameWnd* frame = MakeFrame();
    frame->MoveWindow(10, 10, 600, 700);
    HWND log = app.LogOpen();
    ASSERT_NE(log, nullptr);
    // The frame would reach down to 710, leaving no room for 200 more on a screen 768 high. Its
    // height becomes 768 - 200 = 568 with the top unchanged, so the log spans 578 to 778.
    EXPECT_EQ(RectOf(frame->m_hWnd), CRect(10, 10, 610, 10 + 568));
    EXPECT_EQ(RectOf(log), CRect(10, 578, 610, 778));
}

// ---- the field scanner ---------------------------------------------------------------------

TEST(ScanFields, StoresFieldsByTheirConversions) {
    EXPECT_EQ(ScanFields(nullptr, "%d"), -1);
    char none[] = "1";
    EXPECT_EQ(ScanFields(none, nullptr), -1);
    char text[] = " 12,-3\tword\nx 99999999999 -1 4000000000";
    int a = 0, b = 0, big = 0;
    char* word = nullptr;
    char c = 0;
    UINT wrapped = 0, clamped = 0;
    // Unlike in scanf, %s takes the address of a char pointer, not a buffer. Commas, tabs, line
    // ends and spaces all separate fields here.
    EXPECT_EQ(ScanFields(text, "%d,%i %s %c %d %u %u", &a, &b, &word, &c, &big, &wrapped, &clamped), 7);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -3);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(c, 'x');
    // 99999999999 is too large for an int and stops at INT_MAX. For %u, -1 wraps to 0xFFFFFFFF,
    // while 4000000000 fits unchanged.
    EXPECT_EQ(big, INT_MAX);
    EXPECT_EQ(wrapped, 0xFFFFFFFFu);
    EXPECT_EQ(clamped, 4000000000u);
    char few[] = "5";
    // Starting at 7 shows that a field missing from the text leaves its variable untouched and is
    // not counted.
    LONG l1 = 7, l2 = 7;
    EXPECT_EQ(ScanFields(few, "%ld %ld", &l1, &l2), 1);
    EXPECT_EQ(l1, 5);
    EXPECT_EQ(l2, 7);
}

// ---- the trait manager's dialogs ---------------------------------------------------------------

class Dialogs : public Application {};

// Makes Write callable from a test, so that it can be checked without going through a dialog.
class ExposedManager : public CTVTraitManager {
public:
    using CTVTraitManager::Write;
};

TEST_F(Dialogs, UntitledTheQuestionNamesUntitled) {
    CTVTraitManager manager;
    app.m_pTraitManager = &manager;
    EXPECT_STREQ(manager.FileName(), "");
    // Compares addresses, not text: the application's profile name must point into the manager's
    // own string.
    EXPECT_EQ(app.m_pszProfileName, static_cast<const char*>(manager.FileName()));
    drive.AnswerMessageBoxesWith(IDCANCEL);
    platform::user::ClearRecordedMessageBoxes();
    EXPECT_EQ(app.CfgAskSave(), IDCANCEL);
    auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Save changes to:\nUntitled");
    EXPECT_EQ(boxes[0].type, 35u);
    app.m_pTraitManager = nullptr;
}

TEST_F(Dialogs, TheTitleShowsAnExistingFileOrUntitled) {
    CTVTraitManager manager;
    CTVFrameWnd* frame = MakeFrame();
    ::CreateDirectoryA("C:\\DIR", nullptr);
    ::WritePrivateProfileStringA("S", "E", "1", "C:\\DIR\\HERE.CFG");
    manager.SetFileName("C:\\DIR\\HERE.CFG");
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "foundation_tests - HERE.CFG");
    EXPECT_STREQ(app.m_pszProfileName, "C:\\DIR\\HERE.CFG");
    // Only an existing file appears in the title; a name without a file shows as Untitled, just as
    // no name does.
    manager.SetFileName("C:\\DIR\\MISSING.CFG");
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "foundation_tests - Untitled");
    manager.SetFileName(nullptr);
    EXPECT_EQ(platform::testing::WindowText(frame->m_hWnd), "foundation_tests - Untitled");
    EXPECT_STREQ(app.m_pszProfileName, "");
}

TEST_F(Dialogs, OpenSwitchesTheProfileAndEveryTraitReadsFromIt) {
    ::WritePrivateProfileStringA("S", "Number", "42", "C:\\PICK.CFG");
    CTVTraitManager manager;
    TraitInt number(1);
    number.Create("S", "Number", 1);
    // An untitled manager asks about saving even when nothing has changed, so the question needs
    // an answer before the file dialog can appear.
    drive.AnswerMessageBoxesWith(IDNO);
    drive.Later(100, [] { TypeIntoFileDialog("C:\\PICK.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(manager.Open(), IDYES);
    EXPECT_STREQ(manager.FileName(), "C:\\PICK.CFG");
    // The trait started at 1, so 42 can only have come from the picked file.
    EXPECT_EQ(static_cast<int>(number), 42);
}

TEST_F(Dialogs, SaveAsOntoAReadOnlyFileShowsTheAccessMessageAndKeepsTheName) {
    ::WritePrivateProfileStringA("S", "E", "1", "C:\\RO.CFG");
    ASSERT_TRUE(::SetFileAttributesA("C:\\RO.CFG", FILE_ATTRIBUTE_READONLY));
    CTVTraitManager manager;
    manager.SetFileName("C:\\KEPT.CFG");
    drive.AnswerMessageBoxesWith(IDYES);  // the question whether to replace it
    platform::user::ClearRecordedMessageBoxes();
    drive.Later(100, [] { TypeIntoFileDialog("C:\\RO.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(manager.SaveAs(), IDCANCEL);
    EXPECT_STREQ(manager.FileName(), "C:\\KEPT.CFG");
    auto boxes = platform::user::RecordedMessageBoxes();
    // The question about replacing the file may be recorded too, so the access message is looked
    // for in the last box.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "\"The file could not be accessed.\"");
    ::SetFileAttributesA("C:\\RO.CFG", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Dialogs, SaveAsCreatesTheFileAndWritesEveryValueIntoIt) {
    CTVTraitManager manager;
    TraitString host("first");
    host.Create("S", "Host", 1);
    // Two routes lead into the new file: the trait hands over its value during the save, while
    // this one is already waiting in the cache.
    manager.WriteProfileInt("S", "Cached", 3);
    drive.Later(100, [] { TypeIntoFileDialog("C:\\NEW.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(manager.SaveAs(), IDYES);
    EXPECT_STREQ(manager.FileName(), "C:\\NEW.CFG");
    EXPECT_EQ(Ini("C:\\NEW.CFG", "S", "Host"), "first");
    EXPECT_EQ(Ini("C:\\NEW.CFG", "S", "Cached"), "3");
}

TEST_F(Dialogs, SaveAsProposesTheProfilesNameOrTheProgramsWhenUntitled) {
    CTVTraitManager manager;
    std::vector<std::string> proposed;
    // Records the proposed name before typing over it. The callbacks may refer to these locals
    // because they run inside the SaveAs calls below.
    auto answer = [&proposed](const char* name) {
        char text[MAX_PATH] = "";
        ::GetDlgItemTextA(::GetActiveWindow(), edt1, text, sizeof text);
        proposed.push_back(text);
        TypeIntoFileDialog(name);
    };
    drive.Later(100, [&] { answer("C:\\FIRST.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(manager.SaveAs(), IDYES);
    drive.Later(100, [&] { answer("C:\\SECOND.CFG"); });
    drive.Later(3000, [] { PressKey(VK_ESCAPE); });
    EXPECT_EQ(manager.SaveAs(), IDYES);
    // The first proposal comes from the program's name, the second from the file just saved,
    // without its directory.
    EXPECT_EQ(proposed, (std::vector<std::string>{"foundation_tests.CFG", "FIRST.CFG"}));
}

TEST(Library, LoadsByItsWindowsNameAndIsTheModuleOfItsStrings) {
    HMODULE module = ::LoadLibraryA("TVFOUNDATION.DLL");
    ASSERT_NE(module, nullptr);
    // Loading by name must give the handle the library reports for itself, or its strings would be
    // sought in another module.
    EXPECT_EQ(module, FoundationModule());
    char text[64] = "";
    ::LoadStringA(module, 8, text, sizeof text);
    EXPECT_STREQ(text, "Failed connecting to %s.");
    ::FreeLibrary(module);
}

TEST_F(Dialogs, WriteStoresTheApplicationsSettingsThenTheTraitsOnceEach) {
    ExposedManager manager;
    manager.SetFileName("C:\\BOTH.CFG");
    app.setting = "app value";
    // The same entry in the cache: what the file ends with was written last.
    manager.Cache().SetString("Demo", "Value", "trait value");
    // Both sources hold the same entry, so "trait value" in the file proves that the cache was
    // written after the application's settings. The counter rules out a second CfgWrite.
    manager.Write();
    EXPECT_EQ(app.writes, 1);
    EXPECT_EQ(Ini("C:\\BOTH.CFG", "Demo", "Value"), "trait value");
}

}  // namespace
