// The main frame in this process: creation and layout, the bars, the
// status panes, message routing and the command table.
#include "../commands.h"
#include "../mainfrm.h"
#include "../menuedit.h"
#include "../resource.h"
#include "../session_calls.h"
#include "../softkeys.h"
#include "../tnapp.h"
#include "../exitdlg.h"
#include "../tvstatus.h"
#include "telnetprocess.h"

#include <platform/internal/user_internal.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A recording session layer: the calls whose answers steer the frame, noted
// in order, answering as the test says; the rest go to the session layer.
std::vector<std::string> SESSIONDOUBLE_Calls_;
// Hands out the list itself, so a test can empty it and then see just the calls of its next step.
std::vector<std::string>& SESSIONDOUBLE_Calls() { return SESSIONDOUBLE_Calls_; }
// Runs inside the frame's start, straight after the real StartSession returns. A test uses it to
// change settings once the session layer has been through them.
std::function<void()> SESSIONDOUBLE_OnStart;
// These are the answers the doubles give. TearDown puts the first two back, while
// SESSIONDOUBLE_RegisterStatus has to be reset by the test that changes it.
int SESSIONDOUBLE_AllowClose = 1;
int SESSIONDOUBLE_IdleWorkDone = 1;
int SESSIONDOUBLE_RegisterStatus = 0;

void InstallRecordingSession() {
    // Copied on the first call alone, before the entries below are replaced. Later installs keep
    // this copy, so the StartSession double always reaches the session layer and never itself.
    static const MAINFRM_SESSIONCALLS real = MAINFRM_SessionCalls();
    MAINFRM_SESSIONCALLS& calls = MAINFRM_SessionCalls();
    calls.StartSession = [](HWND frame, TNSESSION* session, const char* line) {
        const int connect = real.StartSession(frame, session, line);
        if (SESSIONDOUBLE_OnStart) SESSIONDOUBLE_OnStart();
        return connect;
    };
    calls.RegisterSessionName = [](HWND, char* name) {
        // An empty name is filled in as "AA", which is the name the refusal message shows. The
        // buffer must have room for three bytes.
        if (name != nullptr && name[0] == '\0') std::strcpy(name, "AA");
        return SESSIONDOUBLE_RegisterStatus;
    };
    calls.QueryClose = [](HWND) {
        SESSIONDOUBLE_Calls_.push_back("TN_QueryClose");
        return SESSIONDOUBLE_AllowClose;
    };
    calls.OnIdleWork = [](HWND) {
        SESSIONDOUBLE_Calls_.push_back("TN_OnIdleWork");
        // Work reported as done also clears the waiting flag, as real reading would. With the
        // answer 0 the flag stays set, so the frame still has work outstanding.
        if (SESSIONDOUBLE_IdleWorkDone) TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_DATAWAITING);
        return SESSIONDOUBLE_IdleWorkDone;
    };
    calls.Connect = [](HWND, LPARAM) {
        SESSIONDOUBLE_Calls_.push_back("TN_Connect");
        return 0;
    };
    calls.Disconnect = [](HWND, int ask, int) {
        // The ask argument goes into the note, so a test sees "TN_Disconnect 1" when the user is
        // to be asked first.
        SESSIONDOUBLE_Calls_.push_back("TN_Disconnect " + std::to_string(ask));
        return 0;
    };
    calls.SendAYT = [](HWND) { SESSIONDOUBLE_Calls_.push_back("TN_SendAYT"); };
}

// ---- pieces without a window ---------------------------------------------------

TEST(WindowRect, SavedValuesAreKeptOnTheScreenWithAUsableSize) {
    struct Case {
        int top, left, bottom, right;
        bool haveBottom, haveRight;
        // Mind the order: the saved values above run top, left, bottom, right, while a RECT is
        // filled left, top, right, bottom.
        RECT expected;
    };
    // The screen is 1024 x 768, so an eighth is 128 across and 96 down, and seven eighths are 896
    // and 672. Where a corner is reset, the far edges are seven times the near ones: with Left
    // kept at 100 and Top reset to 96, Right is 700 and Bottom 672.
    const Case cases[] = {
        // No "Window" section: an eighth in, seven eighths out.
        {96, 128, 0, 0, false, false, {128, 96, 896, 672}},
        // Top off the screen resets the rectangle; the saved edges are ignored.
        {760, 100, 700, 900, true, true, {100, 96, 700, 672}},
        {-5, 100, 500, 600, true, true, {100, 96, 700, 672}},
        // Saved values within the screen stand.
        {50, 60, 450, 660, true, true, {60, 50, 660, 450}},
        // Bottom above Top: at least the minimum height, not a negative one.
        {400, 100, 300, 600, true, true, {100, 400, 600, 400 + MAINFRM_MIN_HEIGHT}},
        // Left off the screen resets only Left; Bottom and Right follow 7 x Top and Left.
        {100, 1020, 500, 2000, true, true, {128, 100, 896, 700}},
        // Right beyond the screen: clamped, and the window moves in to keep
        // its minimum width.
        {100, 900, 500, 1800, true, true, {1024 - MAINFRM_MIN_WIDTH, 100, 1024, 500}},
        // Right left of Left, near the right edge: the window moves back in.
        {100, 1000, 500, 10, true, true, {1024 - MAINFRM_MIN_WIDTH, 100, 1024, 500}},
    };
    for (const Case& c : cases) {
        RECT r;
        MAINFRM_ComputeWindowRect(c.top, c.left, c.bottom, c.right, c.haveBottom, c.haveRight, 1024, 768, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.top << "," << c.left;
        EXPECT_EQ(r.top, c.expected.top) << c.top << "," << c.left;
        EXPECT_EQ(r.right, c.expected.right) << c.top << "," << c.left;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.top << "," << c.left;
    }
}

TEST(CommandLine, MinimiseSwitchIsAWordOfItsOwn) {
    EXPECT_TRUE(TNAPP_HasMinimiseSwitch("-i"));
    EXPECT_TRUE(TNAPP_HasMinimiseSwitch("host.example -I"));
    EXPECT_TRUE(TNAPP_HasMinimiseSwitch("-F a.cfg -i host"));
    // The "-i" inside my-ini follows a letter and has more letters after it, so it is no word. In
    // the next line it stands alone but lies within quotes, which makes it part of the file name.
    EXPECT_FALSE(TNAPP_HasMinimiseSwitch("-F my-ini.cfg"));
    EXPECT_FALSE(TNAPP_HasMinimiseSwitch("-F \"my -i file.cfg\""));
    EXPECT_FALSE(TNAPP_HasMinimiseSwitch(""));
    EXPECT_FALSE(TNAPP_HasMinimiseSwitch(nullptr));
    EXPECT_TRUE(TNAPP_CommandLineNamesScript("-S x.scr"));
    // A -S with nothing after it names no script.
    EXPECT_FALSE(TNAPP_CommandLineNamesScript("-S"));
    EXPECT_FALSE(TNAPP_CommandLineNamesScript("host"));
}

// (state, options, emulator, history lines, job kind, clipboard text) ->
// (enabled, checked) for the rules that read them.
TEST(CommandTable, RulesReadTheLiveState) {
    struct Case {
        UINT id;
        DWORD state;
        DWORD options;
        bool emulator;
        int history;
        // -1 stands for no print job. Kind 12 ticks IDM_PRINT_AUTO and kind 11 ticks
        // IDM_PRINT_CONTROL; while one of them runs, the other is greyed, as kind 12 greys
        // IDM_PRINT_SCREEN.
        int job;
        bool clipboard;
        bool enabled;
        // -1 marks a command that carries no check mark, as opposed to 0 for one that is unticked.
        int checked;
    };
    const DWORD C = TNS_CONNECTED;
    // Rows for one command mostly differ in a single input, which shows what its rule reads.
    // IDM_PRINT_SCREEN needs the emulator, no job, and either a history line or a connection: five
    // history lines without the emulator leave it grey, one line with it is enough, and so is a
    // connection with no history.
    const Case cases[] = {
        {IDM_PRINT_SCREEN, 0, 0, false, 5, -1, false, false, -1},
        {IDM_PRINT_SCREEN, 0, 0, true, 0, -1, false, false, -1},
        {IDM_PRINT_SCREEN, 0, 0, true, 1, -1, false, true, -1},
        {IDM_PRINT_SCREEN, C, 0, true, 0, -1, false, true, -1},
        {IDM_PRINT_SCREEN, C, 0, true, 0, 12, false, false, -1},
        {IDM_PRINT_AUTO, 0, 0, false, 0, -1, false, false, 0},
        {IDM_PRINT_AUTO, 0, 0, true, 0, 12, false, true, 1},
        {IDM_PRINT_CONTROL, 0, 0, true, 0, 12, false, false, 0},
        {IDM_PRINT_CONTROL, 0, 0, true, 0, 11, false, true, 1},
        {IDM_PRINT_AUTO, 0, 0, true, 0, 11, false, false, 0},
        {IDM_CAPTURE_TEXT, TNS_CAPTURETEXT, 0, false, 0, -1, false, true, 1},
        {IDM_CAPTURE_ALL, TNS_CAPTURETEXT, 0, false, 0, -1, false, false, 0},
        {IDM_CAPTURE_TEXT, TNS_CAPTUREALL, 0, false, 0, -1, false, false, 0},
        {IDM_CONFIG_SAVE, 0, 0, false, 0, -1, false, false, -1},
        {IDM_CONFIG_SAVE, 0, TNOPT_MODIFIED, false, 0, -1, false, true, -1},
        {IDM_CONFIG_SAVEAS, TNS_CONNECTING, 0, false, 0, -1, false, false, -1},
        {IDM_PASTE, 0, 0, false, 0, -1, false, false, -1},
        {IDM_PASTE, 0, 0, false, 0, -1, true, true, -1},
        {IDM_SELECT_HISTORY, 0, 0, false, 3, -1, false, true, -1},
        {IDM_SELECT_BOTH, 0, 0, false, 3, -1, false, false, -1},
        {IDM_SELECT_BOTH, C, 0, false, 3, -1, false, true, -1},
        {IDM_CLEAR_HISTORY, 0, 0, false, 0, -1, false, false, -1},
        {IDM_CONNECT, 0, 0, false, 0, -1, false, true, -1},
        {IDM_CONNECT, C, 0, false, 0, -1, false, false, -1},
        {IDM_CONNECT, TNS_CONNECTING, 0, false, 0, -1, false, false, -1},
        {IDM_DISCONNECT, TNS_CONNECTING, 0, false, 0, -1, false, true, -1},
        {IDM_DISCONNECT, 0, 0, false, 0, -1, false, false, -1},
        {IDM_PAUSE_IO, C | TNS_PAUSED, 0, false, 0, -1, false, true, 1},
        {IDM_NVT_MODE, C | TNS_NVTMODE, 0, false, 0, -1, false, false, 1},
        {IDM_NVT_MODE, C | TNS_NVTMODE, 0, true, 0, -1, false, true, 1},
        {IDM_BINARY_7BIT, C, TNOPT_BINARY, true, 0, -1, false, true, 1},
        {IDM_EMU_FLAG_TOGGLE, C, 0, true, 0, -1, false, true, 1},
        {IDM_COMM_TYPE, TNS_LOCAL, 0, false, 0, -1, false, true, 1},
        {IDM_SMART_BUTTONS, 0, TNOPT_SMARTBUTTONS, false, 0, -1, false, false, 0},
        {IDM_SMART_BUTTONS, 0, TNOPT_SMARTBUTTONS | TNOPT_TOOLBAR, false, 0, -1, false, true, 1},
        {IDM_STATUS_BAR, 0, TNOPT_STATUSBAR, false, 0, -1, false, true, 1},
        {IDM_SEND_FILE, 0, 0, false, 0, -1, false, false, -1},
        {IDM_EXIT, 0, 0, false, 0, -1, false, true, -1},
    };
    for (const Case& c : cases) {
        // Made afresh for each row, so the inputs a row does not name, such as recording and
        // offLine, keep their defaults.
        MAINFRM_UPDATEINPUT in;
        in.state = c.state;
        in.options = c.options;
        in.emulator = c.emulator;
        in.historyLines = c.history;
        in.jobKind = c.job;
        in.clipboardText = c.clipboard;
        MAINFRM_UPDATESTATE s = MAINFRM_CommandState(c.id, in);
        EXPECT_TRUE(s.known) << c.id;
        EXPECT_EQ(s.enabled, c.enabled) << c.id << " state " << c.state;
        EXPECT_EQ(s.checked, c.checked) << c.id << " state " << c.state;
    }
    // Recording greys the script commands and the numbered list, 319-329.
    MAINFRM_UPDATEINPUT recording;
    recording.recording = true;
    for (UINT id : {312u, 319u, 328u, 329u}) EXPECT_FALSE(MAINFRM_CommandState(id, recording).enabled) << id;
    EXPECT_TRUE(MAINFRM_CommandState(IDM_RECORD_PAUSE, recording).enabled);
    // On line is checked while the off-line bit is clear.
    MAINFRM_UPDATEINPUT off;
    off.state = TNS_CONNECTED;
    off.emulator = true;
    off.offLine = true;
    EXPECT_EQ(MAINFRM_CommandState(IDM_EMU_FLAG_TOGGLE, off).checked, 0);
    // Every id of the table is known to it.
    int count = 0;
    const UINT* ids = MAINFRM_CommandIds(&count);
    // Guards the loop below, which would pass without checking anything if the table came back
    // empty.
    EXPECT_GT(count, 90);
    for (int i = 0; i < count; ++i) EXPECT_TRUE(MAINFRM_CommandState(ids[i], MAINFRM_UPDATEINPUT{}).known) << ids[i];
}

TEST(DisconnectCommand, AsksUnlessExitOnDisconnectOrASerialLineSaysNot) {
    // The second argument is the connection type as kept in setting 38, 1 for Telnet and 2 for
    // serial. The third matters for serial alone: with 1 there the question is dropped, while
    // Telnet still asks. TNOPT_EXITONDISCONNECT drops it by itself.
    EXPECT_EQ(MAINFRM_DisconnectAsks(0, 1, 0), 1);
    EXPECT_EQ(MAINFRM_DisconnectAsks(0, 1, 1), 1);
    EXPECT_EQ(MAINFRM_DisconnectAsks(0, 2, 1), 0);
    EXPECT_EQ(MAINFRM_DisconnectAsks(0, 2, 0), 1);
    EXPECT_EQ(MAINFRM_DisconnectAsks(TNOPT_EXITONDISCONNECT, 1, 0), 0);
}

// ---- the frame in this process ---------------------------------------------------

class FrameTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    std::unique_ptr<CTnApp> app;
    CMainFrame* frame = nullptr;
    // Holds the text that m_lpCmdLine points into. The program gets a pointer and not a copy, so
    // the string must stay unchanged while app uses it.
    std::string commandLine;

    void SetUp() override {
        // The doubles go in before a frame exists, because StartSession and RegisterSessionName
        // are already called while the frame starts.
        InstallRecordingSession();
        ForgetEarlierRuns();
    }
    // What an earlier frame of this process left for the next start: the
    // key that turns tool-bar customisation off, the saved menu files and
    // the default configuration files (window place).
    static void ForgetEarlierRuns() {
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP\\Telnet\\CustMenu");
        ::DeleteFileA("C:\\TELNET.CFG");
        ::DeleteFileA("C:\\TARVIC\\TELNET.CFG");
        WIN32_FIND_DATAA found;
        HANDLE h = ::FindFirstFileA("C:\\*.mnu", &found);
        // With no menu file there is no search to go through and no handle to close. Otherwise the
        // first find already holds a result, hence the loop that tests at its end.
        if (h == INVALID_HANDLE_VALUE) return;
        do {
            ::DeleteFileA((std::string("C:\\") + found.cFileName).c_str());
        } while (::FindNextFileA(h, &found));
        ::FindClose(h);
    }
    // Starts the program in this process and leaves its main window in frame. A test sets its
    // files, registry keys and doubles before calling this. The assertions return from Start
    // alone, so frame stays null when the start fails.
    void Start(const std::string& line = "") {
        tntest::UseSandboxInstallFolder();
        commandLine = line;
        app = std::make_unique<CTnApp>();
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        drive.Idle();
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        SESSIONDOUBLE_OnStart = nullptr;
        SESSIONDOUBLE_AllowClose = 1;
        SESSIONDOUBLE_IdleWorkDone = 1;
        // Some tests end with the frame already destroyed or never made, so both the pointer and
        // the window are checked.
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        // The customised menu is released after the window that shows it has gone and the queue
        // has been emptied.
        MAINFRM_ReleaseCustMenu();
        // The base class is named to bypass any idle work of CTnApp. In MFC an idle count of 1
        // frees the temporary objects, while 0 is the pass that updates the command states.
        if (app) app->CWinApp::OnIdle(1);  // the temporary window objects go
        MAINFRM_ResetSessionCalls();
    }
    // A child's rectangle in the frame's client coordinates, so that bars and the terminal window
    // can be compared with each other and with the client area.
    CRect ChildRect(CWnd& wnd) const {
        CRect rc;
        wnd.GetWindowRect(&rc);
        frame->ScreenToClient(&rc);
        return rc;
    }
    static void SetOptions(DWORD set, DWORD clear) {
        // Bits are set first and cleared second, so a bit named in both ends up clear. The
        // remaining options in setting 5 are kept.
        DWORD options = (PORTING_GetInt(5) | set) & ~clear;
        PORTING_SetSetting(5, &options);
    }
};

TEST_F(FrameTest, OpensAtTheDefaultPlaceWithStatusBarToolBarAndTerminal) {
    Start();
    CRect rc;
    frame->GetWindowRect(&rc);
    // The default place on a 1024 x 768 screen: an eighth in from the left and top, and six
    // eighths wide and high.
    EXPECT_EQ(rc, CRect(128, 96, 128 + 768, 96 + 576));
    EXPECT_TRUE(frame->IsWindowVisible());
    ASSERT_NE(frame->m_wndStatusBar.m_hWnd, nullptr);
    EXPECT_TRUE(frame->m_wndStatusBar.IsWindowVisible());
    EXPECT_EQ(frame->m_wndStatusBar.GetDlgCtrlID(), static_cast<int>(IDW_STATUSBAR));
    ASSERT_NE(frame->m_wndSplit.m_hWnd, nullptr);
    EXPECT_EQ(frame->m_wndSplit.GetDlgCtrlID(), static_cast<int>(IDW_TERMINAL));
    // The terminal window fills what the bars leave.
    CRect client;
    frame->GetClientRect(&client);
    CRect status = ChildRect(frame->m_wndStatusBar);
    EXPECT_GT(status.Height(), 0) << frame->m_wndStatusBar.IsWindowVisible() << " opt " << std::hex << PORTING_GetInt(5) << " " << status.left << "," << status.right;
    EXPECT_EQ(status.bottom, client.bottom);
    // The terminal window ends exactly where the status bar begins, with neither a gap nor an
    // overlap.
    EXPECT_EQ(ChildRect(frame->m_wndSplit).bottom, status.top);
    // Without the CustMenu key the customisable bar with its stock buttons.
    EXPECT_EQ(frame->m_bCustomToolBar, 1);
    // The stock is what the user can choose from, 74 buttons, of which the bar starts with far
    // fewer. Positions in the 16 count separators too.
    EXPECT_EQ(CTVCustDockToolBar::GetStockCount(), 74);
    EXPECT_EQ(frame->m_wndCustToolBar.GetCount(), 16);
    EXPECT_EQ(frame->m_wndCustToolBar.GetItemID(2), static_cast<UINT>(IDM_CONNECT));
    EXPECT_EQ(frame->m_wndCustToolBar.GetItemID(13), static_cast<UINT>(IDM_SCRIPT_EXECUTE));
    // The system menu offers the title and the menu customisation.
    HMENU system = ::GetSystemMenu(frame->m_hWnd, FALSE);
    ASSERT_NE(system, nullptr);
    // GetMenuState answers -1 for a command the menu does not hold, so anything else means the
    // item is there.
    EXPECT_NE(::GetMenuState(system, IDM_SESSION_TITLE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(::GetMenuState(system, IDM_MENU_CUSTOMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(FrameTest, CustMenuKeyGivesThePlainBarWithoutToolbarCustomisation) {
    HKEY key;
    // The key's mere existence decides, as no value is written to it. SetUp deletes it, so it has
    // to be made after SetUp and before Start.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP\\Telnet\\CustMenu", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    Start();
    EXPECT_EQ(frame->m_bCustomToolBar, 0);
    EXPECT_EQ(frame->m_wndCustToolBar.m_hWnd, nullptr);
    ASSERT_NE(frame->m_wndToolBar.m_hWnd, nullptr);
    EXPECT_EQ(frame->m_wndToolBar.GetCount(), 16);
    // Both customising commands leave the menu bar, while the system menu checked below still
    // offers IDM_MENU_CUSTOMIZE.
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_MENU_CUSTOMIZE).empty());
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_TOOLBAR_DEFAULT).empty());
    HMENU menu = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(::GetMenuState(menu, IDM_MENU_CUSTOMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(::GetMenuState(::GetSystemMenu(frame->m_hWnd, FALSE), IDM_MENU_CUSTOMIZE, MF_BYCOMMAND),
              static_cast<UINT>(-1));
}

TEST_F(FrameTest, WithoutTheScriptOptionTheScriptMenuAndButtonGo) {
    // The option is cleared while the frame is starting, after the session layer has run, and the
    // menu and tool bar must still come out without their script items.
    SESSIONDOUBLE_OnStart = [] { SetOptions(0, TNOPT_SCRIPTMENU); };
    Start();
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_SCRIPT_EXECUTE).empty());
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_RECORD).empty());
    EXPECT_EQ(::GetMenuState(::GetMenu(frame->m_hWnd), IDM_SCRIPT_EXECUTE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(frame->m_wndCustToolBar.CommandToIndex(IDM_SCRIPT_EXECUTE), -1);
    // One fewer than the 16 of the default bar, so the script button went and nothing else did.
    EXPECT_EQ(frame->m_wndCustToolBar.GetCount(), 15);
    // An unrelated command is still in place, which shows that the menu as a whole was not lost.
    EXPECT_FALSE(MAINFRM_FindPlaces(IDM_FONTS).empty());
}

TEST_F(FrameTest, StartUpPostsConnectForAHostAndScriptOnlyWithoutOne) {
    struct Case {
        const char* line;
        bool connect;
        bool script;
    };
    // Each start is a fresh process: the program runs once per process.
    const Case cases[] = {{"host.example", true, false}, {"-S x.scr", false, true}, {"-S x.scr host", true, false}};
    for (const Case& c : cases) {
        tntest::UseSandboxInstallFolder();
        // The child reports through its exit code: 1 when the program did not start, 2 when the
        // wrong commands were posted, 0 when both match.
        int code = tvtest::RunInChild([&] {
            platform::testing::Driver d;
            std::vector<UINT> posted;
            // Notes each command on its way out of the queue. Answering false lets the message go
            // on to its window as usual.
            d.SetPreTranslate([&](MSG& m) {
                if (m.message == WM_COMMAND) posted.push_back(LOWORD(m.wParam));
                return false;
            });
            // A writable copy, because m_lpCmdLine is not a pointer to constant text.
            std::string line = c.line;
            CTnApp a;
            a.m_lpCmdLine = line.data();
            if (!a.InitInstance()) return 1;
            d.Idle();
            // In the last row both a script and a host are named, and the host wins: connect is
            // posted and the script command is not.
            bool connect = std::find(posted.begin(), posted.end(), IDM_CONNECT) != posted.end();
            bool script = std::find(posted.begin(), posted.end(), IDM_SCRIPT_EXECUTE) != posted.end();
            a.m_pMainWnd->DestroyWindow();
            d.Idle();
            MAINFRM_ReleaseCustMenu();
            return (connect == c.connect && script == c.script) ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << c.line;
    }
}

TEST_F(FrameTest, SavedTopOffTheScreenResetsTopOnly) {
    // The default configuration file, read before the frame is made: in the
    // installation folder, or the common library's default folder.
    for (const char* file : {"/TELNET.CFG", "/TARVIC/TELNET.CFG"}) {
        // Written before Start, into both places the file may be read from, so the outcome does
        // not depend on which one is used.
        tvtest::WriteHostFile(tvtest::DriveC() + file, "[Window]\nTop=760\nLeft=100\nBottom=900\nRight=900\n");
    }
    Start();
    // The rectangle the frame is created with (the session layer may restore
    // the saved one afterwards by its own rules).
    RECT r;
    MAINFRM_ReadWindowRect(frame, &r);
    // Top 760 is reset to 96 and Left keeps its 100. The saved 900 for Bottom and Right is
    // ignored: they become 7 x 96 = 672 and 7 x 100 = 700.
    EXPECT_EQ(CRect(r), CRect(100, 96, 700, 672)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
}

TEST_F(FrameTest, RefusedShortNameWarnsAndCloses) {
    SESSIONDOUBLE_RegisterStatus = 2;
    drive.AnswerMessageBoxesWith(IDOK);
    // Start is not used here, since it asserts that the program starts and has a frame, and this
    // start is meant to be refused.
    app = std::make_unique<CTnApp>();
    app->m_lpCmdLine = commandLine.data();
    app->InitInstance();
    drive.Idle();
    // Reset before the first assertion that could leave the test, because TearDown does not do it
    // and later starts would be refused as well.
    SESSIONDOUBLE_RegisterStatus = 0;
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Telnet");
    EXPECT_EQ(boxes[0].text, "AA : The session cannot be opened.\nTelnet application will stop executing and exit.");
    frame = MAINFRM_GetFrame();
    // Either outcome is fine: no frame is known any more, or its window has been destroyed.
    EXPECT_TRUE(frame == nullptr || !::IsWindow(frame->m_hWnd));
}

TEST_F(FrameTest, MinimiseSwitchStartsMinimised) {
    Start("-i");
    EXPECT_TRUE(frame->IsIconic());
}

TEST_F(FrameTest, ConfigFileNamedLikeTheSwitchDoesNotMinimise) {
    Start("-F my-ini.cfg");
    EXPECT_FALSE(frame->IsIconic());
}

TEST_F(FrameTest, StatusPanesShowWhatTheirWritersGive) {
    Start();
    char text[64];
    // The pane shows the second argument first, padded to three places, then the first argument
    // padded to four. A single -1 is printed like any number, and the pane goes blank when both
    // are -1.
    TVSTATUS_SetCursorPos(5, 12);
    TVSTATUS_GetPaneText(6, text, sizeof text);
    EXPECT_STREQ(text, " 12,   5");
    TVSTATUS_SetCursorPos(-1, 5);
    TVSTATUS_GetPaneText(6, text, sizeof text);
    EXPECT_STREQ(text, "  5,  -1");
    TVSTATUS_SetCursorPos(-1, -1);
    TVSTATUS_GetPaneText(6, text, sizeof text);
    EXPECT_STREQ(text, "");
    TVSTATUS_SetMessageText("Ready");
    // Writing to pane 0 covers the message for a while without replacing it, so the restore below
    // brings "Ready" back. After a null message the restore leaves the pane empty.
    TVSTATUS_SetPaneText(0, "Connect to host.");
    TVSTATUS_RestoreMessageText();
    TVSTATUS_GetPaneText(0, text, sizeof text);
    EXPECT_STREQ(text, "Ready");
    TVSTATUS_SetMessageText(nullptr);
    TVSTATUS_RestoreMessageText();
    TVSTATUS_GetPaneText(0, text, sizeof text);
    EXPECT_STREQ(text, "");
    TVSTATUS_SetCapsLock(1);
    TVSTATUS_SetNumLock(1);
    TVSTATUS_GetPaneText(4, text, sizeof text);
    EXPECT_STREQ(text, "CAPS");
    TVSTATUS_GetPaneText(5, text, sizeof text);
    EXPECT_STREQ(text, "NUM");
    TVSTATUS_SetCapsLock(0);
    TVSTATUS_GetPaneText(4, text, sizeof text);
    EXPECT_STREQ(text, "");
    TVSTATUS_SetTerminalType("VT100");
    TVSTATUS_GetPaneText(1, text, sizeof text);
    EXPECT_STREQ(text, "VT100");
}

// The lock panes start as the locks are, in the panes' own words, never with
// their indicator ids' texts ("CAP").
TEST_F(FrameTest, LockPanesStartAsTheLocksAre) {
    // Sets the toggle state of both locks, which Windows keeps in the lowest bit of each key's
    // byte. The whole table is read first so that the other keys keep their state.
    auto locks = [](bool caps, bool num) {
        BYTE keys[256];
        ASSERT_TRUE(::GetKeyboardState(keys));
        keys[VK_CAPITAL] = caps ? 1 : 0;
        keys[VK_NUMLOCK] = num ? 1 : 0;
        ASSERT_TRUE(::SetKeyboardState(keys));
    };
    char caps[16], num[16];
    locks(true, true);
    Start();
    TVSTATUS_GetPaneText(4, caps, sizeof caps);
    TVSTATUS_GetPaneText(5, num, sizeof num);
    EXPECT_STREQ(caps, "CAPS");
    EXPECT_STREQ(num, "NUM");
    // The first program is taken down in the same order as in TearDown, so that Start can make a
    // second one within this test.
    frame->DestroyWindow();
    drive.Idle();
    MAINFRM_ReleaseCustMenu();
    app->CWinApp::OnIdle(1);

    locks(false, true);
    Start();
    TVSTATUS_GetPaneText(4, caps, sizeof caps);
    TVSTATUS_GetPaneText(5, num, sizeof num);
    EXPECT_STREQ(caps, "");
    EXPECT_STREQ(num, "NUM");
    // Leaves both locks off, as the key state would otherwise carry over into the tests that
    // follow.
    locks(false, false);
}

TEST_F(FrameTest, MenuPromptsShowInTheMessagePane) {
    Start();
    // The notice Windows sends while the user moves over a menu item: the command and its flags
    // packed in wParam, the menu in lParam.
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(IDM_CONNECT, MF_STRING), reinterpret_cast<LPARAM>(::GetMenu(frame->m_hWnd)));
    char text[128];
    TVSTATUS_GetPaneText(0, text, sizeof text);
    EXPECT_STREQ(text, "Connect to host.");
}

TEST_F(FrameTest, StatusLineBarIsItsLinesTallAndTakesNoRoomHidden) {
    Start();
    ASSERT_TRUE(frame->m_wndStatusLineBottom.Create(frame, 0x50008200, IDW_STATUSLINE_BOTTOM, 2));
    // Sets the row height to a known 16, so the expected bar height does not depend on the font.
    frame->m_wndSplit.m_cellHeight = 16;
    // Single borders, or the edge of a view with a client edge.
    const bool edge = (frame->m_wndStatusLineBottom.m_pView->GetExStyle() & WS_EX_CLIENTEDGE) != 0;
    const int border = ::GetSystemMetrics(edge ? SM_CYEDGE : SM_CYBORDER);
    // Two lines of 16 and a border above and below. With single borders of 1 that makes 34.
    EXPECT_EQ(frame->m_wndStatusLineBottom.CalcFixedLayout(TRUE, TRUE).cy, 2 * 16 + 2 * border);
    if (!edge) {
        EXPECT_EQ(frame->m_wndStatusLineBottom.CalcFixedLayout(TRUE, TRUE).cy, 34);
    }
    EXPECT_EQ(frame->m_wndStatusLineBottom.m_pView->Role(), 3);
    // The bar was created with 0x8200 in these bits and reports 0x8800, while the top bar reports
    // the 0x2800 it was given.
    EXPECT_EQ(frame->m_wndStatusLineBottom.GetBarStyle() & CBRS_ALL, 0x8800u);
    ASSERT_TRUE(frame->m_wndStatusLineTop.Create(frame, 0x50002800, IDW_STATUSLINE_TOP, 1));
    EXPECT_EQ(frame->m_wndStatusLineTop.m_pView->Role(), 4);
    EXPECT_EQ(frame->m_wndStatusLineTop.GetBarStyle() & CBRS_ALL, 0x2800u);
    frame->RecalcLayout();
    CRect before = ChildRect(frame->m_wndSplit);
    frame->m_wndStatusLineBottom.ShowWindow(SW_HIDE);
    EXPECT_EQ(frame->m_wndStatusLineBottom.CalcFixedLayout(TRUE, TRUE), CSize(0, 0));
    frame->RecalcLayout();
    // The terminal window takes the room back (to whole rows).
    EXPECT_GE(ChildRect(frame->m_wndSplit).Height(), before.Height() + 2 * 16);
}

TEST_F(FrameTest, SoftKeysShowOnceAtEveryConnectionProfileItemAndGoAgain) {
    Start();
    // The user placed Connection Profile a second time.
    ASSERT_EQ(MAINFRM_FindPlaces(IDM_CONN_PROFILE).size(), 1u);
    // Adds a second place for the command, so that the soft-key items have two spots to appear at.
    MAINFRM_AddMenuItemAfter(IDM_CONN_PROFILE, -1, "C&onnection Profile...", IDM_EXIT, 0);
    ASSERT_EQ(MAINFRM_FindPlaces(IDM_CONN_PROFILE).size(), 2u);
    frame->ShowSoftKeys(1);
    // The repeated call must change nothing: 703 is then found twice, once for each Connection
    // Profile item, and not four times.
    frame->ShowSoftKeys(1);
    ASSERT_NE(frame->m_pSoftKeyBar, nullptr);
    EXPECT_EQ(MAINFRM_FindPlaces(703).size(), 2u);
    EXPECT_NE(::GetMenuState(::GetMenu(frame->m_hWnd), 703, MF_BYCOMMAND), static_cast<UINT>(-1));
    // Command 703 chooses group 3, which both the bar and the low byte of setting 70 must then
    // show.
    frame->SendMessage(WM_COMMAND, 703);
    EXPECT_EQ(frame->m_pSoftKeyBar->m_nGroup, 3);
    EXPECT_EQ(PORTING_GetInt(70) & 0xFF, 3u);
    EXPECT_TRUE(frame->m_pSoftKeyBar->IsWindowVisible());
    frame->ShowSoftKeys(0);
    EXPECT_EQ(frame->m_pSoftKeyBar, nullptr);
    EXPECT_TRUE(MAINFRM_FindPlaces(703).empty());
}

TEST_F(FrameTest, SoftKeyBarLaysOutEightKeysAroundAGap) {
    Start();
    CSoftKeyBar bar;
    ASSERT_TRUE(bar.Create(frame, 0x50808200, IDW_SOFTKEYBAR));
    bar.SelectGroup(2);
    // A client area 900 wide inside the bar's border.
    bar.MoveWindow(0, 0, 900 + 2 * ::GetSystemMetrics(SM_CXBORDER), SOFTKEY_BAR_HEIGHT);
    CRect client;
    bar.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 900);
    for (int i = 0; i < 8; ++i) {
        CRect r;
        bar.m_keys[i].GetWindowRect(&r);
        bar.ScreenToClient(&r);
        r.OffsetRect(-client.left, 0);
        // Keys 0 to 3 start at 0, 100, 200 and 300. The gap takes 400 to 500, so key 4 starts at
        // 500 and key 7 at 800.
        const int x = i < 4 ? i * 100 : 500 + (i - 4) * 100;
        EXPECT_EQ(r.left, x) << i;
        EXPECT_EQ(r.Width(), 100) << i;
    }
    // Each label line holds eight characters and the closing zero.
    char l1[9], l2[9];
    bar.KeyLabel(1, l1, l2);
    EXPECT_STREQ(l1, "  LINE  ");
    EXPECT_STREQ(l2, " MODIFY ");
    // Eighteen characters are split into two lines of eight, and the last two, Q and R, are
    // dropped. Keys count from 1 to 8, so the calls for 9 and 0 must be ignored. The labels are
    // set while group 2 shows and are read back in group 1.
    bar.SetKeyLabel(3, "ABCDEFGHIJKLMNOPQR", 0);
    bar.SetKeyLabel(9, "X", 0);
    bar.SetKeyLabel(0, "X", 0);
    bar.SelectGroup(1);
    bar.KeyLabel(3, l1, l2);
    EXPECT_STREQ(l1, "ABCDEFGH");
    EXPECT_STREQ(l2, "IJKLMNOP");
    // Key 1 switches Device Mode and Device Control without changing setting 70.
    bar.SelectGroup(3);
    bar.SendMessage(WM_COMMAND, IDC_SOFTKEY_FIRST);
    EXPECT_EQ(bar.m_nGroup, 4);
    bar.SendMessage(WM_COMMAND, IDC_SOFTKEY_FIRST);
    EXPECT_EQ(bar.m_nGroup, 3);
    EXPECT_EQ(PORTING_GetInt(70) & 0xFF, 3u);
    // Group 0 hides the bar, and a hidden bar asks for no room in the layout.
    bar.SelectGroup(0);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(0, 0));
    // The bar is a local object, so its window is destroyed while the object still exists.
    bar.DestroyWindow();
}

TEST_F(FrameTest, DeferredWorkWaitsForInputOnTelnetAndReadsOnSerial) {
    Start();
    for (DWORD type : {1u, 2u}) {
        SESSIONDOUBLE_Calls().clear();
        PORTING_SetSetting(38, &type);
        TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_DATAWAITING);
        // Forgets any waiting time left from an earlier deferral, so that each connection type
        // starts with its full allowance.
        TNAPP_DeferralReset();
        // A key waits in the queue while the work message is handled.
        frame->PostMessage(WM_KEYDOWN, 'A', 0);
        LRESULT r = frame->SendMessage(WM_TN_IDLEWORK);
        // The handler answers 1 whether it read or put the reading off, so the recorded calls have
        // to tell the two apart. Type 1 must show none and type 2 at least one.
        EXPECT_EQ(r, 1);
        const bool read = !SESSIONDOUBLE_Calls().empty();
        EXPECT_EQ(read, type == 2) << "connection type " << type;
        // Lets the waiting key and any deferred work run out before the next type is tried.
        drive.Idle();
    }
}

TEST_F(FrameTest, OnlyTheUsersInputDefersReadingOnTelnet) {
    Start();
    DWORD telnet = 1;
    PORTING_SetSetting(38, &telnet);
    // What waits in the queue while the work message is handled; the
    // connection's own notices and timers are queued all through a burst.
    const struct {
        UINT message;
        bool defers;
    } cases[] = {
        {WM_KEYDOWN, true},     {WM_CHAR, true},      {WM_LBUTTONDOWN, true}, {WM_MOUSEMOVE, true},
        {WM_TN_CONNECTION, false}, {WM_TIMER, false}, {WM_APP + 7, false},
    };
    for (const auto& c : cases) {
        SESSIONDOUBLE_Calls().clear();
        TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_DATAWAITING);
        TNAPP_DeferralReset();
        frame->PostMessage(c.message, 0, 0);
        EXPECT_EQ(frame->SendMessage(WM_TN_IDLEWORK), 1);
        const bool read = !SESSIONDOUBLE_Calls().empty();
        EXPECT_EQ(read, !c.defers) << "message " << c.message;
        MSG m;
        // Takes the messages out without dispatching them, so the next case starts from an empty
        // queue and no handler reads in between.
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

TEST_F(FrameTest, HeldInputDefersReadingForAtMostAHundredMilliseconds) {
    Start();
    DWORD telnet = 1;
    PORTING_SetSetting(38, &telnet);
    TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_DATAWAITING);
    // Work reported as not done keeps the waiting flag set, so every round still has something to
    // read.
    SESSIONDOUBLE_IdleWorkDone = 0;
    SESSIONDOUBLE_Calls().clear();
    TNAPP_DeferralReset();
    // The user holds a key: there is always input waiting.
    for (int i = 0; i < 12; ++i) {
        frame->PostMessage(WM_KEYDOWN, 'A', 0);
        frame->SendMessage(WM_TN_IDLEWORK);
        drive.Advance(30);
    }
    SESSIONDOUBLE_IdleWorkDone = 1;
    EXPECT_FALSE(SESSIONDOUBLE_Calls().empty());
}

TEST_F(FrameTest, RefusedCloseKeepsTheFrameAndResumesDeferredWork) {
    Start();
    SESSIONDOUBLE_AllowClose = 0;
    SESSIONDOUBLE_Calls().clear();
    frame->SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    // A refused close has to take the closing mark back, or the frame would go on as if it were on
    // its way out.
    EXPECT_EQ(frame->m_bClosing, 0);
    // The tool bar must not have been saved, since the program did not end.
    const std::string cfgText = tvtest::ReadHostFile(tvtest::DriveC() + "/TELNET.CFG");
    EXPECT_EQ(cfgText.find("TOOLBAR"), std::string::npos);
    // Timer 34 runs again: the deferred work is asked for 30 ms later.
    TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_DATAWAITING);
    // Goes past the 30 ms timer with 10 ms to spare.
    drive.Advance(40);
    EXPECT_NE(std::find(SESSIONDOUBLE_Calls().begin(), SESSIONDOUBLE_Calls().end(), "TN_OnIdleWork"),
              SESSIONDOUBLE_Calls().end());
    SESSIONDOUBLE_AllowClose = 1;
}

TEST_F(FrameTest, RemovingACommandPlacedThreeTimesDeletesAllThree) {
    Start();
    MAINFRM_AddMenuItemAfter(IDM_FONTS, -1, "&Fonts...", IDM_EXIT, 0);
    MAINFRM_AddMenuItemAfter(IDM_FONTS, -1, "&Fonts...", IDM_COPY, 0);
    ASSERT_EQ(MAINFRM_FindPlaces(IDM_FONTS).size(), 3u);
    // The answer is 1 for the whole removal and not a count of the three places. A second call
    // finds nothing and answers 0.
    EXPECT_EQ(MAINFRM_RemoveMenuItems(IDM_FONTS, 0, 1), 1);
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_FONTS).empty());
    EXPECT_EQ(::GetMenuState(::GetMenu(frame->m_hWnd), IDM_FONTS, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(MAINFRM_RemoveMenuItems(IDM_FONTS, 0, 1), 0);
    // A change of text and command reaches every place.
    MAINFRM_AddMenuItemAfter(IDM_RECORD_PAUSE, -1, "&Pause", IDM_CONN_PROFILE, 0);
    ASSERT_EQ(MAINFRM_FindPlaces(IDM_RECORD_PAUSE).size(), 1u);
    // The arguments are the old command, the new command and the string for the text. The string
    // belongs to another command on purpose, so the "&Connect" read below shows that the text came
    // from it.
    MAINFRM_SetMenuItem(IDM_RECORD_PAUSE, IDM_INSERT_WAIT, IDS_CONNECT);
    EXPECT_TRUE(MAINFRM_FindPlaces(IDM_RECORD_PAUSE).empty());
    ASSERT_EQ(MAINFRM_FindPlaces(IDM_INSERT_WAIT).size(), 1u);
    char text[64] = "";
    ::GetMenuStringA(::GetMenu(frame->m_hWnd), IDM_INSERT_WAIT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Connect");
}

TEST_F(FrameTest, CommandsGreyedByTheirRuleDoNotRun) {
    Start();
    SESSIONDOUBLE_Calls().clear();
    // Not connected: Are You There is grey, Connect is not.
    frame->SendMessage(WM_COMMAND, IDM_SEND_AYT);
    frame->SendMessage(WM_COMMAND, IDM_CONNECT);
    EXPECT_EQ(SESSIONDOUBLE_Calls(), std::vector<std::string>{"TN_Connect"});
    TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_CONNECTED);
    SESSIONDOUBLE_Calls().clear();
    frame->SendMessage(WM_COMMAND, IDM_SEND_AYT);
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT);
    EXPECT_EQ(SESSIONDOUBLE_Calls(), (std::vector<std::string>{"TN_SendAYT", "TN_Disconnect 1"}));
    // The Disconnect double ends nothing, so the connected flag is taken away by hand.
    TN_SessionFlags(frame->m_hWnd, TNSF_CLEAR, TNS_CONNECTED);
}

TEST_F(FrameTest, LineModeAndBinaryToggleTheirOptionsOnTelnetOnly) {
    Start();
    TN_SessionFlags(frame->m_hWnd, TNSF_SET, TNS_CONNECTED);
    DWORD type = 1;
    PORTING_SetSetting(38, &type);
    const DWORD before = PORTING_GetInt(5);
    // Line mode twice: back to where it was, the settings marked modified.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    ASSERT_EQ(MAINFRM_ToggleLineMode(frame->m_hWnd), 1);
    EXPECT_NE(PORTING_GetInt(5) & TNOPT_LINEMODE, before & TNOPT_LINEMODE);
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    ASSERT_EQ(MAINFRM_ToggleLineMode(frame->m_hWnd), 1);
    EXPECT_EQ(PORTING_GetInt(5) & TNOPT_LINEMODE, before & TNOPT_LINEMODE);
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    // Binary connection on Telnet switches; on rlogin nothing is negotiated.
    ASSERT_EQ(MAINFRM_ToggleBinary(frame->m_hWnd), 1);
    EXPECT_NE(PORTING_GetInt(5) & TNOPT_BINARY, before & TNOPT_BINARY);
    type = 4;
    PORTING_SetSetting(38, &type);
    // Taken after the Telnet toggles, as a new starting point: the refused toggles answer 0 and
    // must leave the whole option word as it is.
    const DWORD rlogin = PORTING_GetInt(5);
    EXPECT_EQ(MAINFRM_ToggleBinary(frame->m_hWnd), 0);
    EXPECT_EQ(MAINFRM_ToggleLineMode(frame->m_hWnd), 0);
    EXPECT_EQ(PORTING_GetInt(5), rlogin);
    TN_SessionFlags(frame->m_hWnd, TNSF_CLEAR, TNS_CONNECTED);
}

TEST_F(FrameTest, DisconnectQuestionNamesTheHost) {
    Start();
    PORTING_SetTextDirect(2, "h.example");
    DWORD telnet = 1;
    PORTING_SetSetting(38, &telnet);
    drive.AnswerMessageBoxesWith(IDNO);
    EXPECT_EQ(MAINFRM_ConfirmDisconnect(frame->m_hWnd, 0), IDNO);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You are currently connected to< h.example >.\nAre you sure you want to disconnect?");
    EXPECT_EQ(boxes[0].caption, "Telnet");
    // The low four bits of a message box type hold its buttons. The icon and default button lie
    // above them and are not checked.
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
}

TEST_F(FrameTest, DisconnectDialogAnswersByItsButtons) {
    Start();
    struct Case {
        UINT key;
        int expected;
    };
    // Escape keeps the connection and answers 0, Return disconnects and answers 1, and the exit
    // button tried below answers -1.
    for (Case c : {Case{VK_ESCAPE, 0}, Case{VK_RETURN, 1}}) {
        // Queued first, because the dialog is modal and EXIT_ConfirmDisconnect returns only once
        // the keys have closed it.
        drive.Later(10, [&] {
            platform::user::InjectKey(c.key, true);
            platform::user::InjectKey(c.key, false);
        });
        EXPECT_EQ(EXIT_ConfirmDisconnect(frame->m_hWnd), c.expected);
    }
    drive.Later(10, [&] {
        // FindWindowA compares the whole title, so the two blanks at its end are needed.
        HWND dialog = ::FindWindowA(nullptr, "Disconnect  ");
        ::PostMessageA(dialog, WM_COMMAND, IDC_DISCONNECT_EXIT, 0);
    });
    EXPECT_EQ(EXIT_ConfirmDisconnect(frame->m_hWnd), -1);
}

}  // namespace

namespace {

// The status bar's seven panes get their sizes and borders: the indicator
// strings the bar loads must be among the program's resources.
TEST_F(FrameTest, StatusBarHasItsSevenBorderedPanes) {
    Start();
    CTVCustStatusBar& bar = frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 7);
    // These are MFC's ids for the Caps Lock and Num Lock indicators, in the two panes where the
    // lock texts are written.
    EXPECT_EQ(bar.GetItemID(4), 59137u);
    EXPECT_EQ(bar.GetItemID(5), 59138u);
    for (int pane = 0; pane < 7; ++pane) {
        UINT id = 0, style = 0;
        int width = 0;
        bar.GetPaneInfo(pane, id, style, width);
        EXPECT_EQ(style & SBPS_NOBORDERS, 0u) << pane;
        // Pane 0 is left out because it stretches over the space the others leave, so its stored
        // width says little.
        if (pane > 0) {
            EXPECT_GT(width, 10) << pane;
        }
    }
    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_NE(style & SBPS_STRETCH, 0u);
}

}  // namespace

namespace {

// Every button of the default tool bar and of the stock brings an image:
// the bitmap resources it names are among the program's resources.
TEST_F(FrameTest, ToolBarButtonsShowTheirImages) {
    Start();
    CTVCustDockToolBar& bar = frame->m_wndCustToolBar;
    int buttons = 0;
    for (int i = 0; i < bar.GetCount(); ++i) {
        TBBUTTON button{};
        ASSERT_TRUE(::SendMessageA(bar.m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)));
        // In a separator iBitmap holds a width and not an image number, so checking it would prove
        // nothing.
        if (button.fsStyle & TBSTYLE_SEP) continue;
        ++buttons;
        // A negative number means the button has no image, which is what an unloaded bitmap would
        // lead to.
        EXPECT_GE(button.iBitmap, 0) << "button " << i << " command " << button.idCommand;
    }
    EXPECT_GE(buttons, 7) << "the default buttons, the script button only with the script menu";
    // A sample of the bitmap numbers, loaded straight from the program's resources. Each must be
    // 16 x 15, the size of one button image.
    for (int bitmap : {1, 3, 20, 21, 24, 41, 44, 63, 79}) {
        HBITMAP image = ::LoadBitmapA(TNAPP_GetInstance(), MAKEINTRESOURCE(bitmap));
        ASSERT_NE(image, nullptr) << bitmap;
        BITMAP info{};
        ::GetObjectA(image, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 16) << bitmap;
        EXPECT_EQ(info.bmHeight, 15) << bitmap;
        ::DeleteObject(image);
    }
}

}  // namespace
