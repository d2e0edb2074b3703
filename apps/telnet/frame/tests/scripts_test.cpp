// The Script menu: the recent-scripts list and its items, the recorder's
// menu states, and the command lines of the programs the menus start,
// checked on stand-in programs that log the arguments they got.
#include "../mainfrm.h"
#include "../menuedit.h"
#include "../resource.h"
#include "../scripts.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "../ttvru.h"
#include "framefixture.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void UseConfigFile(const char* path) {
    DWORD none = 0;
    (void)none;
    PORTING_SetSetting(1, path);
}

// Looks the item up by command id, wherever it sits in the menu. The text keeps its & marks, and
// an id that is not there gives "".
std::string MenuText(UINT id) {
    char text[300] = "";
    ::GetMenuStringA(::GetMenu(MAINFRM_GetFrame()->m_hWnd), id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// ---- the list alone ----------------------------------------------------------------

class RecentScripts : public ::testing::Test {
protected:
    void SetUp() override {
        TTVRU_Init();
        // The run mode is a setting shared by the whole process, so it is pinned to 1 for each
        // test here.
        DWORD mode = 1;
        PORTING_SetSetting(TNSET_SCRRUNMODE, &mode);
    }
    // Without this the next test would start with this one's entries and its configuration path.
    void TearDown() override {
        TTVRU_Free();
        UseConfigFile("");
    }
    // In list order, where index 0 is the script added last.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int n = 0; n < TTVRU_Count(); ++n) {
            char name[260] = "";
            TTVRU_GetName(name, sizeof name, n);
            names.push_back(name);
        }
        return names;
    }
};

// Names are compared without regard to case: adding "a" after "A" and "B" removes "A" and puts "a"
// in front, leaving two entries.
TEST_F(RecentScripts, TheNewestFormOfANameWinsAndTheTenthDropsTheOldest) {
    TTVRU_Add("A");
    TTVRU_Add("B");
    TTVRU_Add("a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "B"}));
    // Nine more names on top of two would make eleven. The list holds nine, so exactly s8 down to
    // s0 remain.
    for (int i = 0; i < 9; ++i) TTVRU_Add(("s" + std::to_string(i)).c_str());
    ASSERT_EQ(TTVRU_Count(), 9);
    EXPECT_EQ(Names().front(), "s8");
    EXPECT_EQ(Names().back(), "s0") << "a and B dropped off";
}

// A comma counts as the separator only when a number follows it. "C:\a,b\x.scr,2" splits before
// the 2, while the comma inside the folder name and the one ending "x.scr," stay part of the file
// name.
TEST(RecentScriptEntry, SplitsAtTheLastCommaBeforeAModeNumber) {
    const struct {
        const char* text;
        const char* file;
        const char* mode;
    } cases[] = {
        {"C:\\SCRIPTS\\LOGIN.SCR,1", "C:\\SCRIPTS\\LOGIN.SCR", "1"},
        {"C:\\a,b\\x.scr,2", "C:\\a,b\\x.scr", "2"},
        {"x.scr", "x.scr", ""},
        {"C:\\a,b\\x.scr", "C:\\a,b\\x.scr", ""},
        {"x.scr,", "x.scr,", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Filled with "?" so that a buffer the function leaves untouched fails, even where "" is
        // expected.
        char file[260] = "?", mode[16] = "?";
        TTVRU_SplitEntry(c.text, file, sizeof file, mode, sizeof mode);
        EXPECT_STREQ(file, c.file) << c.text;
        EXPECT_STREQ(mode, c.mode) << c.text;
    }
}

TEST_F(RecentScripts, StoredEntriesRoundTripAndAGapEndsTheList) {
    ::DeleteFileA("C:\\MRU.CFG");
    ASSERT_TRUE(::WritePrivateProfileStringA("Recent File List", "File0", "C:\\a,b\\x.scr,2", "C:\\MRU.CFG"));
    ASSERT_TRUE(::WritePrivateProfileStringA("Recent File List", "File1", "x.scr", "C:\\MRU.CFG"));
    // Differs from File1 only in case. Loading keeps both, unlike TTVRU_Add, which would replace
    // the older one.
    ASSERT_TRUE(::WritePrivateProfileStringA("Recent File List", "File2", "X.SCR,3", "C:\\MRU.CFG"));
    // There is no File3, so reading stops there and this entry is never reached.
    ASSERT_TRUE(::WritePrivateProfileStringA("Recent File List", "File4", "late.scr,1", "C:\\MRU.CFG"));
    UseConfigFile("C:\\MRU.CFG");
    ASSERT_EQ(TTVRU_Load(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C:\\a,b\\x.scr", "x.scr", "X.SCR"}));
    int mode = 0;
    TTVRU_GetMode(&mode, 0);
    EXPECT_EQ(mode, 2);
    TTVRU_GetMode(&mode, 1);
    EXPECT_EQ(mode, 1) << "an entry without a mode runs in mode 1";
    TTVRU_GetMode(&mode, 2);
    EXPECT_EQ(mode, 3);
    ::WritePrivateProfileStringA("Recent File List", nullptr, nullptr, "C:\\MRU.CFG");
    // The section was deleted just above, so whatever is read back now was written by this save.
    ASSERT_EQ(TTVRU_Save(), 1);
    char value[300] = "";
    ::GetPrivateProfileStringA("Recent File List", "File0", "", value, sizeof value, "C:\\MRU.CFG");
    EXPECT_STREQ(value, "C:\\a,b\\x.scr,2");
    ::GetPrivateProfileStringA("Recent File List", "File1", "", value, sizeof value, "C:\\MRU.CFG");
    // The entry came in without a mode and goes out with the 1 it was given on loading.
    EXPECT_STREQ(value, "x.scr,1");
    ::GetPrivateProfileStringA("Recent File List", "File2", "", value, sizeof value, "C:\\MRU.CFG");
    EXPECT_STREQ(value, "X.SCR,3");
}

TEST_F(RecentScripts, WithoutAConfigurationFileNothingIsLoadedOrSaved) {
    UseConfigFile("");
    EXPECT_EQ(TTVRU_Load(), 0);
    // Adding needs no file, and the save that returns 0 leaves the entry in memory.
    TTVRU_Add("kept.scr");
    EXPECT_EQ(TTVRU_Save(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept.scr"}));
}

// ---- the programs' command lines ---------------------------------------------------

TEST(ProgramCommandLines, AHostIsOneArgumentOrNothingRuns) {
    // Letters, digits, dots, colons, underscores and inner hyphens pass. Blanks, control
    // characters, quotes and shell signs are refused, as is a word starting with a hyphen, which a
    // program could take for an option.
    const struct {
        const char* host;
        bool runs;
    } cases[] = {
        {"127.0.0.1", true},      {"host.example.com", true}, {"my_host-2", true}, {"::1", true},
        {"fe80::1:2", true},      {"h; touch x", false},      {"a b", false},      {"\"q\"", false},
        {"-oProxy=x", false},     {"$(id)", false},           {"", false},         {"a|b", false},
        {"a\tb", false},          {"host\r\n", false},
    };
    for (const auto& c : cases) {
        // The command is a list with one element per argument. A refused host gives an empty list,
        // so there is no program name left to start.
        const auto words = MAINFRM_DiagnoseCommand("C:\\bin\\ping", c.host);
        if (c.runs) {
            EXPECT_EQ(words, (std::vector<std::string>{"C:\\bin\\ping", c.host})) << c.host;
        } else {
            EXPECT_TRUE(words.empty()) << c.host;
        }
    }
    EXPECT_TRUE(MAINFRM_DiagnoseCommand("C:\\bin\\ping", nullptr).empty());
}

// Modes 1 to 3 have words of their own; the others tried, 0 and 4, get plain "-m". The path keeps
// its spaces without quotes because it is an element by itself.
TEST(ProgramCommandLines, TheEditorGetsTheModeWordAndTheScriptAsTwoArguments) {
    const struct {
        int mode;
        const char* word;
    } cases[] = {{1, "-mvs"}, {2, "-mvba"}, {3, "-msimp"}, {4, "-m"}, {0, "-m"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MAINFRM_EditorCommand("E", c.mode, "C:\\my scripts\\a b.scr"),
                  (std::vector<std::string>{"E", c.word, "C:\\my scripts\\a b.scr"}))
            << c.mode;
    }
    // Without a script the mode word is dropped too.
    EXPECT_EQ(MAINFRM_EditorCommand("E", 1, nullptr), (std::vector<std::string>{"E"}));
}

// ---- in the frame --------------------------------------------------------------------

class ScriptFrame : public tntest::FrameFixture {
protected:
    // Removes menu files left in the drive's root, so that the frame does not start beside an
    // earlier test's menu. The frame is not started here; each test calls Start once its files are
    // in place.
    void SetUp() override {
        WIN32_FIND_DATAA found;
        HANDLE h = ::FindFirstFileA("C:\\*.mnu", &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileA((std::string("C:\\") + found.cFileName).c_str());
            } while (::FindNextFileA(h, &found));
            ::FindClose(h);
        }
    }
    void Start(const std::string& line = "") { StartFrame(line); }
    // The frame goes first, so the list is still there while it closes.
    void TearDown() override {
        FrameFixture::TearDown();
        TTVRU_Free();
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        drive.Idle();
    }
    // A stand-in program at C:\bin\<name> that writes the arguments it got,
    // one a line, into C:\bin\<name>.args.
    static std::string StandIn(const std::string& name) {
        const std::string host = tvtest::DriveC() + "/bin/" + name;
        // The script creates its log before it looks at the arguments, so the log exists even
        // after a start with none.
        tvtest::WriteHostFile(host,
                              "#!/bin/sh\n"
                              ": > \"$0.args\"\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.args\"; done\n");
        // It has to be executable to be started. The old log is removed next, or an earlier run
        // would pass for a new one.
        chmod(host.c_str(), 0755);
        ::remove((host + ".args").c_str());
        return "C:\\bin\\" + name;
    }
    // The arguments the stand-in logged; waits for it to have run.
    std::string Arguments(const std::string& name) {
        const std::string path = tvtest::DriveC() + "/bin/" + name + ".args";
        struct stat st;
        // Waits up to 200 times 10 ms, about 2 s, for the log to appear. The further 50 ms let the
        // script finish, since the file exists before its lines are written.
        for (int i = 0; i < 200 && stat(path.c_str(), &st) != 0; ++i) ::Sleep(10);
        ::Sleep(50);
        return tvtest::ReadHostFile(path);
    }
    // That something did not start cannot be polled for, so the full 300 ms always pass before the
    // look.
    static bool Ran(const std::string& name) {
        ::Sleep(300);
        struct stat st;
        return stat((tvtest::DriveC() + "/bin/" + name + ".args").c_str(), &st) == 0;
    }
    void WriteConfig(const std::string& text) {
        tvtest::WriteHostFile(tvtest::DriveC() + "/SCRIPTS.CFG", text);
    }
};

TEST_F(ScriptFrame, DiagnoseToolGetsExactlyToolAndAPlainHost) {
    const std::string tool = StandIn("diag");
    WriteConfig("[Tools]\r\nDiagnoseTool=" + tool + "\r\n");
    Start("-F C:\\SCRIPTS.CFG");
    // The refused hosts come first: once the tool has run, its log stays and Ran would be true for
    // them as well.
    for (const char* bad : {"h; touch x", "a b"}) {
        PORTING_SetSetting(2, bad);
        Command(IDM_DIAG_TELNET);
        EXPECT_FALSE(Ran("diag")) << bad;
    }
    PORTING_SetSetting(2, "127.0.0.1");
    Command(IDM_DIAG_TELNET);
    EXPECT_EQ(Arguments("diag"), "127.0.0.1\n");
}

TEST_F(ScriptFrame, ModifyStartsTheEditorWithModeAndScriptAndListsTheScript) {
    const std::string editor = StandIn("editor");
    WriteConfig("[Script]\r\nScriptEditor=" + editor + "\r\n");
    tvtest::WriteHostFile(tvtest::DriveC() + "/my scripts/a b.scr", "send x\r\n");
    Start("-F C:\\SCRIPTS.CFG");
    DWORD mode = 1;
    PORTING_SetSetting(TNSET_RECMODE, &mode);
    // Set by hand, so the test does not depend on whether start-up found an editor.
    if (TNSESSION* s = TN_GetSession()) s->scriptEditorPresent = 1;
    // Queued before the command, which does not return until the file dialog has closed.
    drive.Later(10, [] {
        HWND dialog = ::GetActiveWindow();
        ::SetDlgItemTextA(dialog, edt1, "C:\\my scripts\\a b.scr");
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    Command(IDM_SCRIPT_MODIFY);
    // Two lines are two arguments: "-mvs" for recording mode 1, and the path in one piece despite
    // its spaces.
    EXPECT_EQ(Arguments("editor"), "-mvs\nC:\\my scripts\\a b.scr\n");
    ASSERT_EQ(TTVRU_Count(), 1);
    EXPECT_EQ(MenuText(IDM_SCRIPT_MRU_FIRST), "&1 C:\\my scripts\\a b.scr");
}

TEST_F(ScriptFrame, RecentItemsFollowStartRecordingAndABuildWithoutThemKeepsTheMenu) {
    Start();
    // An item of the menu's own after "&Start Recording...": a build that
    // had put nothing there must leave it.
    const std::vector<int> places = MAINFRM_FindPlaces(IDM_RECORD);
    ASSERT_EQ(places.size(), 1u);
    MAINFRM_CustMenu().AddSeparatorAfter(places[0]);
    HMENU script = ::GetSubMenu(::GetMenu(frame->m_hWnd), 3);
    ASSERT_NE(script, nullptr);
    // Counted with the extra separator already in place. The list is empty, so the build below
    // must neither add nor remove anything.
    const int before = ::GetMenuItemCount(script);
    TTVRU_BuildMenu(nullptr);
    EXPECT_EQ(::GetMenuItemCount(script), before);

    TTVRU_Add("C:\\one.scr");
    TTVRU_Add("C:\\two.scr");
    TTVRU_BuildMenu(nullptr);
    // Three more: one separator and two scripts, the newest under the first id.
    EXPECT_EQ(::GetMenuItemCount(script), before + 3);
    EXPECT_EQ(MenuText(IDM_SCRIPT_MRU_FIRST), "&1 C:\\two.scr");
    EXPECT_EQ(MenuText(IDM_SCRIPT_MRU_FIRST + 1), "&2 C:\\one.scr");
    // A rebuild replaces the items: their separator and the two go first.
    TTVRU_BuildMenu(nullptr);
    // If the old items stayed, the count would be before + 6.
    EXPECT_EQ(::GetMenuItemCount(script), before + 3);
}

TEST_F(ScriptFrame, RunningAScriptEndsTheRecording) {
    ::DeleteFileA("C:\\RECORD.SCR");
    tvtest::WriteHostFile(tvtest::DriveC() + "/run.scr", "send abc\r\n");
    Start();
    Command(IDM_RECORD);
    TNSESSION* s = TN_GetSession();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->recording, 1);
    EXPECT_EQ(MenuText(IDM_RECORD), "&Stop Recording");
    EXPECT_EQ(MenuText(IDM_RECORD_PAUSE), "&Pause");
    EXPECT_EQ(MenuText(IDM_INSERT_WAIT), "&Insert...");
    EXPECT_STREQ(s->recordingFile, "C:\\RECORD.SCR");
    // One command both pauses and resumes; its text names what the next click will do.
    Command(IDM_RECORD_PAUSE);
    EXPECT_EQ(MenuText(IDM_RECORD_PAUSE), "&Resume");
    Command(IDM_RECORD_PAUSE);
    EXPECT_EQ(MenuText(IDM_RECORD_PAUSE), "&Pause");

    // 312 is greyed while recording; a login script or a dropped script
    // runs all the same.
    lstrcpynA(TN_StartScript(), "C:\\run.scr", 260);
    // Called directly, because the menu command is greyed during a recording.
    MAINFRM_RunScript(frame->m_hWnd, "C:\\run.scr");
    drive.Idle();
    EXPECT_EQ(s->recording, 0);
    EXPECT_EQ(MenuText(IDM_RECORD), "&Start Recording...");
    // GetMenuState gives -1 for an id the menu does not hold, so the item is gone and not merely
    // greyed.
    EXPECT_EQ(::GetMenuState(::GetMenu(frame->m_hWnd), IDM_RECORD_PAUSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuState(::GetMenu(frame->m_hWnd), IDM_INSERT_WAIT, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The pending script's name is cleared once it has been taken up, so it is not run a second
    // time.
    EXPECT_EQ(TN_StartScript()[0], '\0');
    // The recording was written when it stopped.
    DWORD attributes = ::GetFileAttributesA("C:\\RECORD.SCR");
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
}

TEST_F(ScriptFrame, ExecuteRunsThePendingScriptAndClearsTheLoginRequest) {
    Start();
    // Even when the script cannot be found the request ends.
    lstrcpynA(TN_StartScript(), "C:\\missing.scr", 260);
    // The function returns a reference, so this sets the request itself.
    TN_ScriptGetsCredentials() = 1;
    Command(IDM_SCRIPT_EXECUTE);
    EXPECT_EQ(TN_StartScript()[0], '\0');
    EXPECT_EQ(TN_ScriptGetsCredentials(), 0);
}

}  // namespace
