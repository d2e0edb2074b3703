// The front end in this process with a recording engine (or none): the
// command line, start-up, the frame's routing of messages, commands and
// system commands, close, the links library's calls and the session text.
#include "fram.h"
#include "hostterm.h"
#include "htapp.h"
#include "recording_engine.h"
#include "resource.h"
#include "velmar.h"

#include <platform/com.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvzephlo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using httest::Rec;

namespace {

// Tests the terminal front end inside one process, from the command-line switches to the closing
// of the frame. The first two tests check plain functions and constants; the others use a fixture
// that builds a real application object around a recording engine. Engine calls and forwarded
// messages land as text in Rec().log, so a test can check whether something happened and also in
// which order. The build, the loader and HT_State() are process-wide, so every run needs SetUp
// before it, and recorder settings that shape start-up must be made between SetUp and Start.
TEST(CommandLine, SwitchesAreWholeWords) {
    struct Case {
        const char* line;
        bool embedded;
        bool minimised;
    };
    // The cases sit on the edges of the matching rules. "-xOCX32" counts because only the first
    // five characters are compared, while "-ix" fails because the minimise switch must be exactly
    // two characters long. The quoted "my -i file.cfg" stays one word, so the -i inside it selects
    // nothing.
    const Case cases[] = {
        {"term3270.exe -xOCX32 -f C:\\tmp\\x.cfg", true, false},
        {"-xOCX", true, false},
        {"-f x.cfg -xOCX32", true, false},
        {"-f C:\\cfg\\my-ini.cfg", false, false},
        {"-f C:\\cfg\\a-xOCX.cfg", false, false},
        {"-i -f x.cfg", false, true},
        {"host 23 /i", false, true},
        {"-I", false, true},
        {"-f \"my -i file.cfg\"", false, false},
        {"-ix", false, false},
        {"", false, false},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        // A null char pointer must not be streamed into the failure message.
        const char* shown = c.line != nullptr ? c.line : "(null)";
        EXPECT_EQ(HT_IsEmbeddedLine(c.line), c.embedded) << shown;
        EXPECT_EQ(HT_HasMinimiseSwitch(c.line), c.minimised) << shown;
    }
}

// Compares the hand-written offsets in each HT_BUILD with offsetof on the engine's own structures.
// If a structure's layout shifts, this test fails, where the frame would just read its place from
// the wrong bytes.
TEST(Builds, EachBuildNamesItsEngineRecordAndSlot) {
    struct Case {
        const HT_BUILD& build;
        const char* name;
        UINT id;
        size_t record, place, restore;
        int slot;
        bool com;
    };
    const Case cases[] = {
        {kTerm3270, "term3270", 231, offsetof(hosteng::DataBlock3270, record),
         offsetof(hosteng::EngineRecord3270, frameX), offsetof(hosteng::EngineRecord3270, restore), 60, false},
        {kTerm5250, "term5250", 232, offsetof(hosteng::DataBlock5250, record),
         offsetof(hosteng::EngineRecord5250, frameX), offsetof(hosteng::EngineRecord5250, restore), 55, true},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.build.appName, c.name);
        EXPECT_EQ(c.build.engineLibraryId, c.id) << c.name;
        EXPECT_EQ(c.build.recordOffset, c.record) << c.name;
        EXPECT_EQ(c.build.placeOffset, c.place) << c.name;
        EXPECT_EQ(c.build.restoreOffset, c.restore) << c.name;
        EXPECT_EQ(c.build.modelessDialogSlot, c.slot) << c.name;
        EXPECT_EQ(c.build.initialisesCom, c.com) << c.name;
    }
}

// Every offered message, in the same log as the engine's calls.
LRESULT WINAPI NoteOffer(DWORD, HWND, UINT message, WPARAM, LPARAM, BOOL* handled) {
    // Lower messages are left out of the log. The number is written in decimal here, so 0x401
    // appears as "offer 1025", while the emulation window's entries show it as 401.
    if (message >= WM_USER) Rec().Note("offer " + std::to_string(message));
    // 0x402 is the links library's own: it answers and nothing else sees it.
    if (message == WM_USER + 2) {
        *handled = TRUE;
        return 77;
    }
    // With handled left untouched, WindowProc passes the message on and ignores this result.
    return 0;
}

// Holds one application at a time. Some tests call TearDown and SetUp themselves to get a second,
// fresh run within the same test.
class FrontEnd : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    std::unique_ptr<CVelmarApp> app;
    std::string line;
    BOOL started = FALSE;

    void SetUp() override {
        httest::ResetRecorder();
        HT_ResetState();
        ZEPHLO_ResetForTest();
    }
    // The window goes first, while the application and the recording loader are still in place,
    // because the frame's destructor calls that loader to free the engine. Only then are the real
    // loader and the term3270 build put back, so that nothing carries over into the next test.
    void TearDown() override {
        if (CFram* f = Frame(); f != nullptr && ::IsWindow(f->m_hWnd)) f->DestroyWindow();
        drive.Idle();
        if (app) {
            app->ExitInstance();
            app->CWinApp::OnIdle(1);
            app.reset();
        }
        HT_SetEngineLoader(nullptr);
        HT_SetBuild(kTerm3270);
    }
    // The build and the loader must be set before InitInstance, which reads both on its way to the
    // engine. The text is kept in a member because m_lpCmdLine points into it and the frame reads
    // it again during creation. The result goes into started and is not checked here, as some
    // tests expect a failure.
    void Start(const std::string& commandLine, const HT_BUILD& build = kTerm3270,
               const HT_ENGINELOADER& loader = httest::kRecordingLoader) {
        HT_SetBuild(build);
        HT_SetEngineLoader(&loader);
        line = commandLine;
        app.reset();
        app = std::make_unique<CVelmarApp>();
        app->m_lpCmdLine = line.data();
        started = app->InitInstance();
        drive.Idle();
    }
    static CFram* Frame() { return HT_State().frame; }
    static HWND FrameWnd() { return Frame() != nullptr ? Frame()->m_hWnd : nullptr; }
    static HWND EmulationWnd() { return Rec().emulation != nullptr ? Rec().emulation->m_hWnd : nullptr; }
};

// The line has to arrive at Open with its program name and switches intact. The null checks on
// menu, bars and links follow from the embedded branches of PreCreateWindow and OnCreate.
TEST_F(FrontEnd, ControlCommandLineReachesOpenUnchangedInABareFrame) {
    Start("term3270.exe -xOCX32 -f C:\\tmp\\x.cfg");
    ASSERT_TRUE(started);
    ASSERT_NE(FrameWnd(), nullptr);
    EXPECT_EQ(Rec().openLine, "term3270.exe -xOCX32 -f C:\\tmp\\x.cfg");
    EXPECT_EQ(Rec().openFramed, 1);
    EXPECT_EQ(Rec().openPopup, 0);
    EXPECT_TRUE(HT_State().embedded);
    EXPECT_EQ(::GetMenu(FrameWnd()), nullptr);
    EXPECT_EQ(Frame()->m_wndToolBar.m_hWnd, nullptr);
    EXPECT_EQ(Frame()->m_wndStatusBar.m_hWnd, nullptr);
    EXPECT_EQ(Frame()->m_pLinks, nullptr);
    EXPECT_EQ(Rec().Find("AttachFrame"), -1);
    EXPECT_NE(EmulationWnd(), nullptr);
    // No links library at all: nothing made, nothing offered.
    ::SendMessageA(FrameWnd(), WM_USER + 1, 0, 0);
    EXPECT_EQ(ZEPHLO_GetOfferCount(), 0);
    EXPECT_EQ(ZEPHLO_GetCallLog(nullptr, 0), 0);
}

TEST_F(FrontEnd, NormalStartMakesBarsMenuAndAttachesThemInOrder) {
    Start("-f C:\\cfg\\my-ini.cfg");
    ASSERT_TRUE(started);
    // GetSessionData appears twice: OpenEngine reads the stored place through it, and OnCreate
    // asks again once IsSessionReady has agreed. AttachFrame comes after CreateEmulationWindow
    // because OnCreate attaches the bars only when OpenEngine has returned.
    const std::vector<std::string> expected = {"Load 231", "GetDisplayInterface", "Open", "GetSessionData",
                                               "SetEventSink", "CreateEmulationWindow 1", "AttachFrame",
                                               "IsSessionReady", "GetSessionData"};
    std::vector<std::string> calls;
    for (const std::string& entry : Rec().log) {
        // Messages and command-state queries can fall between the engine calls, so their entries
        // are dropped before comparing.
        if (entry.compare(0, 10, "emulation ") != 0 && entry.compare(0, 7, "update ") != 0) calls.push_back(entry);
    }
    // Calls after the expected ones are ignored; a log that is too short stays short and fails the
    // comparison.
    calls.resize(std::min(calls.size(), expected.size()));
    EXPECT_EQ(calls, expected);
    EXPECT_NE(Frame()->m_wndToolBar.m_hWnd, nullptr);
    EXPECT_EQ(Frame()->m_wndToolBar.GetDlgCtrlID(), 0xE800);
    EXPECT_NE(Frame()->m_wndStatusBar.m_hWnd, nullptr);
    EXPECT_EQ(Frame()->m_wndStatusBar.GetDlgCtrlID(), 0xE801);
    EXPECT_EQ(Rec().sink != nullptr, true);
    EXPECT_EQ(::GetParent(EmulationWnd()), HT_State().lastView->m_hWnd);
    // Menu 128 as the resources give it.
    HMENU menu = ::GetMenu(FrameWnd());
    ASSERT_NE(menu, nullptr);
    char text[64] = {};
    ::GetMenuStringA(menu, ID_FILE_ENGINE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&term3270");
    ::GetMenuStringA(menu, ID_APP_ABOUT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&About velmar...");
    // "-i" inside a file name does not minimise: the stored place stands.
    EXPECT_FALSE(::IsIconic(FrameWnd()));
    RECT rc;
    ::GetWindowRect(FrameWnd(), &rc);
    // SetWindowPos takes a width and a height, so a right edge of 540 means 540 - 40 = 500 wide,
    // and a bottom of 430 means 430 - 30 = 400 high.
    EXPECT_EQ(rc.left, 40);
    EXPECT_EQ(rc.top, 30);
    EXPECT_EQ(rc.right, 540);
    EXPECT_EQ(rc.bottom, 430);
    EXPECT_NE(::SendMessageA(FrameWnd(), WM_GETICON, ICON_BIG, 0), 0);  // icon 128
    // The caption carries no document title.
    EXPECT_EQ(::GetWindowLongA(FrameWnd(), GWL_STYLE) & FWS_ADDTOTITLE, 0);
}

// The normal position is checked as well as the icon state, since a stored place applied to a
// minimised frame would show up only after restoring.
TEST_F(FrontEnd, MinimiseSwitchStartsMinimisedWithoutTheStoredPlace) {
    Start("-i -f x.cfg");
    ASSERT_TRUE(started);
    EXPECT_TRUE(::IsIconic(FrameWnd()));
    WINDOWPLACEMENT place{};
    // GetWindowPlacement needs the length filled in beforehand.
    place.length = sizeof place;
    ::GetWindowPlacement(FrameWnd(), &place);
    EXPECT_FALSE(place.rcNormalPosition.left == 40 && place.rcNormalPosition.top == 30 &&
                 place.rcNormalPosition.right == 540 && place.rcNormalPosition.bottom == 430);
}

// OnCreate returns -1 when the library is missing, so window creation fails, the frame object is
// deleted and its destructor clears the shared pointer. The log holds the load attempt alone: with
// no module there is nothing to bind or free.
TEST_F(FrontEnd, WithoutAnEngineNoWindowAndNoBox) {
    Start("host 23", kTerm3270, httest::kMissingLoader);
    EXPECT_FALSE(started);
    EXPECT_EQ(Rec().log, std::vector<std::string>{"Load 231"});
    EXPECT_EQ(Frame(), nullptr);
    // Two null arguments match any top-level window, so this shows that none is left.
    EXPECT_EQ(::FindWindowA(nullptr, nullptr), nullptr);
    EXPECT_TRUE(drive.MessageBoxes().empty());
}

TEST_F(FrontEnd, PrivateMessagesGoToTheEmulationWindowAndWithoutOneToTheFrame) {
    Start("host");
    ASSERT_NE(EmulationWnd(), nullptr);
    EXPECT_EQ(::SendMessageA(FrameWnd(), 0x401, 7, 9), 0x55);
    EXPECT_EQ(Rec().Count("emulation 401 7 9"), 1);

    // An engine that does not open: no emulation window, the frame answers.
    TearDown();
    SetUp();
    // Set after SetUp, which resets the recorder, and before Start, which calls Open.
    Rec().openResult = FALSE;
    Start("host");
    // Start-up still succeeds, because OpenEngine returns true when Open refuses.
    ASSERT_TRUE(started);
    ASSERT_NE(FrameWnd(), nullptr);
    EXPECT_EQ(EmulationWnd(), nullptr);
    EXPECT_EQ(Rec().Find("SetEventSink"), -1);
    EXPECT_EQ(::SendMessageA(FrameWnd(), 0x401, 7, 9), 0);
    EXPECT_EQ(Rec().Find("emulation 401"), -1);
    // Commands are then not handled.
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_FILE_CONNECT, 0);
    EXPECT_EQ(Rec().Find("command "), -1);
}

// OnSysCommand sends the command to the emulation window before calling the base, which does the
// minimising. The frame-open entry and the later IsIconic check show the two halves of that order.
TEST_F(FrontEnd, MinimiseReachesTheEngineBeforeTheFrame) {
    Start("host");
    ::SendMessageA(FrameWnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    drive.Idle();
    EXPECT_EQ(Rec().Count("emulation syscommand F020 frame-open"), 1);
    EXPECT_TRUE(::IsIconic(FrameWnd()));
}

// Runs the same close twice, greyed and then enabled. The first must stop in OnSysCommand, before
// QueryClose; the second shows that the greying alone held it back.
TEST_F(FrontEnd, CloseFromTheSystemMenuDoesNothingWhileCloseIsGreyed) {
    Start("host");
    HMENU system = ::GetSystemMenu(FrameWnd(), FALSE);
    ASSERT_NE(system, nullptr);
    ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    ::SendMessageA(FrameWnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    drive.Idle();
    EXPECT_TRUE(::IsWindow(FrameWnd()));
    EXPECT_EQ(Rec().Find("QueryClose"), -1);
    EXPECT_EQ(Rec().Find("emulation syscommand"), -1);  // SC_CLOSE never reaches the engine
    ::EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    ::SendMessageA(FrameWnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    drive.Idle();
    EXPECT_EQ(Rec().Count("QueryClose"), 1);
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(FrontEnd, RefusedCloseKeepsTheFrameRunning) {
    Start("host");
    Rec().queryCloseResult = FALSE;
    ::SendMessageA(FrameWnd(), WM_CLOSE, 0, 0);
    drive.Idle();
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(::IsWindow(FrameWnd()));
    // OnClose sets this flag only after the engine agrees. If it were set on a refusal, OnCmdMsg
    // would reject the command sent below.
    EXPECT_FALSE(HT_State().closing);
    // Still running: commands reach the engine.
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_FILE_CONNECT, 0);
    EXPECT_EQ(Rec().Count("command 32772"), 1);
}

TEST_F(FrontEnd, AfterAnAcceptedCloseNoCommandUpdateReachesTheEngine) {
    Start("host");
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_FILE_CONNECT, 0);
    EXPECT_EQ(Rec().Count("command 32772"), 1);
    // While the window goes, the frame is still asked for command states.
    CFram* frame = Frame();
    // Runs while the emulation window is being destroyed, when the frame object still exists but
    // closing is already set. It calls OnCmdMsg directly, once for a state query and once for a
    // command.
    Rec().onEmulationDestroy = [frame] {
        CCmdUI state;
        state.m_nID = ID_FILE_CONNECT;
        frame->OnCmdMsg(ID_FILE_CONNECT, CN_UPDATE_COMMAND_UI, &state, nullptr);
        frame->OnCmdMsg(ID_FILE_CONNECT, CN_COMMAND, nullptr, nullptr);
        Rec().Note("asked while closing");
    };
    const size_t before = Rec().log.size();
    ::SendMessageA(FrameWnd(), WM_CLOSE, 0, 0);
    drive.Idle();
    EXPECT_EQ(Frame(), nullptr);
    // Proves that the hook ran; without it the loop below could pass simply because nobody asked.
    ASSERT_NE(Rec().Find("asked while closing"), -1);
    for (size_t i = before; i < Rec().log.size(); ++i) {
        EXPECT_NE(Rec().log[i].compare(0, 7, "update "), 0) << Rec().log[i];
        EXPECT_NE(Rec().log[i].compare(0, 8, "command "), 0) << Rec().log[i];
    }
    // The frame object let go of the engine: interface cleared, library freed.
    EXPECT_EQ(Rec().Count("ClearDisplayInterface 0 engine"), 1);
    EXPECT_EQ(Rec().Count("Free engine"), 1);
    EXPECT_LT(Rec().Find("ClearDisplayInterface"), Rec().Find("Free engine"));
}

TEST_F(FrontEnd, ExitGoesToTheFrameEverythingElseToTheEngine) {
    Start("host");
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_APP_ABOUT, 0);
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_FILE_ENGINE, 0);
    // Command numbers are logged in decimal: ID_APP_ABOUT, 0xE140, is 57664, and ID_APP_EXIT,
    // 0xE141, is 57665.
    EXPECT_EQ(Rec().Count("command 57664"), 1);
    EXPECT_EQ(Rec().Count("command 32771"), 1);
    ::SendMessageA(FrameWnd(), WM_COMMAND, ID_APP_EXIT, 0);
    drive.Idle();
    EXPECT_EQ(Rec().Find("command 57665"), -1);
    // Exit passes through the framework to the frame's OnClose, so the engine is still asked for
    // consent.
    EXPECT_EQ(Rec().Count("QueryClose"), 1);
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(FrontEnd, SessionTextIsRefusedBeforeTheSessionAndForAShortBuffer) {
    // OnCreate asks IsSessionReady once, so this has to be set before Start. The data block then
    // stays null and HT_SessionText refuses.
    Rec().sessionReady = FALSE;
    Rec().sessionText = "SESSION A";
    Start("host");
    char buffer[32];
    // The filler makes a write visible: a refused call must leave the first byte as '#'.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(HT_SessionText(buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '#');

    TearDown();
    SetUp();
    Rec().sessionText = "SESSION A";
    Start("host");
    ASSERT_NE(HT_State().dataBlock, nullptr);
    // "SESSION A" has 9 characters, so exact is 10. With a size of 9, strnlen returns 9, which
    // fills the room and is refused; with 10, the text and its zero are copied.
    const int exact = static_cast<int>(std::strlen("SESSION A")) + 1;
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(HT_SessionText(buffer, exact - 1), 0);  // no room for the zero: refused, not cut
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(HT_SessionText(buffer, exact), 1);
    EXPECT_STREQ(buffer, "SESSION A");
    // The links library is given this callback in the create record.
    EXPECT_EQ(Frame()->m_custMenu.m_zephloCreate.pfnHost, HT_SessionText);
    EXPECT_EQ(Frame()->m_custMenu.m_zephloCreate.dwFlags, 161u);
    EXPECT_EQ(Frame()->m_custMenu.m_zephloCreate.nFirstID, 0x7000u);
    EXPECT_EQ(Frame()->m_custMenu.m_zephloCreate.nLastID, 0x7FFFu);
    EXPECT_STREQ(Frame()->m_custMenu.m_zephloCreate.lpszAppName, "term3270");
    EXPECT_EQ(Frame()->m_custMenu.m_zephloCreate.hFrame, FrameWnd());
}

TEST_F(FrontEnd, LinksLibrarySeesEveryMessageFirstAndIsClosedOnce) {
    ZEPHLO_SetOfferHook(NoteOffer);
    Rec().bindCustomMenu = true;
    Start("host");
    ASSERT_NE(Frame(), nullptr);
    // Copied now, because OnDestroy zeroes the stored handle and the destructor deletes it.
    const DWORD handle = *Frame()->m_pLinks;
    EXPECT_NE(handle, 0u);  // the custom menu made the links instance
    EXPECT_GT(ZEPHLO_GetOfferCount(), 0);
    EXPECT_EQ(::SendMessageA(FrameWnd(), WM_USER + 1, 1, 2), 0x55);
    const int offered = Rec().Find("offer 1025");
    ASSERT_NE(offered, -1);
    // Positions in the shared log prove the order: the offer must come before the emulation
    // window's entry.
    EXPECT_LT(offered, Rec().Find("emulation 401 1 2"));
    // What the library answers, nothing else sees.
    EXPECT_EQ(::SendMessageA(FrameWnd(), WM_USER + 2, 1, 2), 77);
    EXPECT_EQ(Rec().Find("emulation 402"), -1);
    // Destroying the window directly skips OnClose, so closing the links instance rests on
    // OnDestroy alone.
    Frame()->DestroyWindow();
    drive.Idle();
    char log[4096] = {};
    ZEPHLO_GetCallLog(log, sizeof log);
    const std::string calls = log;
    const std::string closed = "104 handle=" + std::to_string(handle);
    const size_t first = calls.find(closed);
    EXPECT_NE(first, std::string::npos) << calls;
    // A second entry for the same handle would mean the instance was destroyed twice.
    EXPECT_EQ(calls.find(closed, first + 1), std::string::npos) << calls;
}

TEST_F(FrontEnd, FocusSizeAndRestoreReachTheEngine) {
    Start("host");
    ::SetFocus(FrameWnd());
    drive.Idle();
    // At least one, not exactly one, since the frame may already have received the focus during
    // start-up.
    EXPECT_GE(Rec().Count("emulation setfocus from-frame"), 1);
    EXPECT_EQ(::GetFocus(), EmulationWnd());  // the keys reach the terminal
    // The view hands the focus on to the emulation window.
    ::SetFocus(HT_State().lastView->m_hWnd);
    EXPECT_EQ(::GetFocus(), EmulationWnd());
    MINMAXINFO mmi{};
    ::SendMessageA(FrameWnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 321);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 123);
    // The view sizes the emulation window to its client area.
    RECT view, emulation;
    ::GetClientRect(HT_State().lastView->m_hWnd, &view);
    ::GetWindowRect(EmulationWnd(), &emulation);
    EXPECT_EQ(emulation.right - emulation.left, view.right);
    EXPECT_EQ(emulation.bottom - emulation.top, view.bottom);
    // Restoring clears the engine record's restore field.
    int32_t restore = 7;
    BYTE* field = HT_State().dataBlock + kTerm3270.recordOffset + kTerm3270.restoreOffset;
    std::memcpy(field, &restore, sizeof restore);
    ::ShowWindow(FrameWnd(), SW_MINIMIZE);
    ::ShowWindow(FrameWnd(), SW_RESTORE);
    drive.Idle();
    std::memcpy(&restore, field, sizeof restore);
    EXPECT_EQ(restore, 0);
}

TEST_F(FrontEnd, ModelessDialogComesFromTheBuildsSlotAndTakesItsMessages) {
    struct Case {
        const HT_BUILD* build;
        int slot55, slot60;
    };
    // Each build gets a complete run of its own, because the frame and engine from the previous
    // one belong to the other build.
    for (const Case& c : {Case{&kTerm3270, 0, 1}, Case{&kTerm5250, 1, 0}}) {
        TearDown();
        SetUp();
        Start("host", *c.build);
        ASSERT_TRUE(started) << c.build->appName;
        EXPECT_EQ(Rec().Find("Load"), Rec().Find("Load " + std::to_string(c.build->engineLibraryId)));
        HWND dialog = ::CreateWindowExA(0, "BUTTON", "modeless", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, nullptr,
                                        nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        Rec().modelessDialog = dialog;
        // Start-up may already have asked for the dialog, so the counts start again just before
        // the one call being measured.
        Rec().slot55Calls = Rec().slot60Calls = 0;
        MSG msg{dialog, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        EXPECT_TRUE(app->PreTranslateMessage(&msg)) << c.build->appName;
        EXPECT_EQ(Rec().slot55Calls, c.slot55) << c.build->appName;
        EXPECT_EQ(Rec().slot60Calls, c.slot60) << c.build->appName;
        // Cleared before the window is destroyed, so that the engine does not go on handing out a
        // dead handle.
        Rec().modelessDialog = nullptr;
        ::DestroyWindow(dialog);
    }
}

TEST_F(FrontEnd, Term5250RunsInAnApartmentAndEndsWhenItCannotHaveOne) {
    Start("host", kTerm5250);
    ASSERT_TRUE(started);
    EXPECT_TRUE(TvComIsInitialized());
    EXPECT_EQ(Rec().Find("Load 232"), 0);
    Frame()->DestroyWindow();
    drive.Idle();
    // Called by hand to see the apartment end. The application is then dropped, so TearDown does
    // not run the exit a second time.
    app->ExitInstance();
    EXPECT_FALSE(TvComIsInitialized());
    app.reset();

    SetUp();
    // InitInstance returns before it adds the document template, which is why neither a frame nor
    // an engine load may appear.
    TvComFailNextInitialize(E_OUTOFMEMORY);
    Start("host", kTerm5250);
    EXPECT_FALSE(started);
    EXPECT_TRUE(Rec().log.empty());  // no engine was loaded
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_FALSE(TvComIsInitialized());
    // term3270 takes no apartment.
    TearDown();
    SetUp();
    TvComFailNextInitialize(E_OUTOFMEMORY);
    Start("host", kTerm3270);
    EXPECT_TRUE(started);
    EXPECT_FALSE(TvComIsInitialized());
    // term3270 never calls CoInitialize, so the failure armed above is still waiting and is
    // cancelled here before it can reach a later test.
    TvComFailNextInitialize(S_OK);
}

}  // namespace
