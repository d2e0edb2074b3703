// The printer's operator panel in this process, under the test driver and
// its simulated clock: the library's updates are played by setting the
// session's flags and sending 1034, the formatter is a recording one, a
// connection-manager client is a window of the test.
#include "hostprint.h"
#include "lowport.h"

#include <tvkeymap.h>
#include <tvzephlo.h>

#include <tnhostproc.h>
#include <tvsuphook.h>
#include <tvtest/reference.h>
#include <tvtest/sandbox.h>

#include <platform/commdlg.h>
#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::testing::Driver;
using platform::testing::WindowText;

// One message as the connection manager's client got it. The atom's text is copied in here because
// the atom itself is deleted on receipt.
struct CmgrMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::string atom;
};
// In order of arrival. SetUp empties it, and tests empty it again before the step they look at, so
// that front and back are that step's first and last message.
std::vector<CmgrMessage> gCmgr;

// Plays the connection manager's side. In WM_CMGR_STATE wParam is the state, the low word of
// lParam an atom and the high word the client's id. In WM_CMGR_INFO wParam is the id and lParam
// the connect time.
LRESULT CALLBACK ClientProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CMGR_STATE || msg == WM_CMGR_INFO) {
        CmgrMessage m{msg, wParam, lParam, ""};
        // Only the state message carries an atom. The low word of an info message is part of a
        // time, and deleting an atom of that number could hit an unrelated one.
        if (msg == WM_CMGR_STATE && LOWORD(lParam)) {
            char text[300] = "";
            GlobalGetAtomName(LOWORD(lParam), text, sizeof text);
            // The receiver deletes the atom, and only after its name has been read.
            GlobalDeleteAtom(LOWORD(lParam));
            m.atom = text;
        }
        gCmgr.push_back(m);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wParam, lParam);
}

// The recording formatter: what each run saw, and what it answers.
std::vector<std::string> gPrinted;
// 0 means that the buffer went out; tests set 1 for a failure of the output, which the panel turns
// into printer status 8.
int gFormatAnswer = 0;
// Runs in the middle of a format job, so a test can press a button while an update is still being
// handled.
std::function<void()> gDuringFormat;

// Takes the place of the format job. It copies the bytes at printData by their length, so zero
// bytes are kept, and reports gFormatAnswer as the result.
int RecordingFormatter() {
    gPrinted.emplace_back(reinterpret_cast<const char*>(g_session->printData), g_session->printDataLength);
    // Leaves the counter one past the cancel mark, 1 for a mark of 0, as if part of the buffer had
    // been interpreted. This comes before gDuringFormat, so that a Cancel pressed in there counts
    // as one in mid-buffer.
    g_main.dataCounter = g_main.cancelMark + 1;
    if (gDuringFormat) gDuringFormat();
    return gFormatAnswer;
}

std::vector<int> gEndPageAnswers;
int gEndPageCalls = 0;
// Hands out the scripted answers one by one and then 1, success, for good. With {0} the first page
// end fails and the second works.
int ScriptedEndPage() {
    ++gEndPageCalls;
    if (gEndPageAnswers.empty()) return 1;
    int answer = gEndPageAnswers.front();
    gEndPageAnswers.erase(gEndPageAnswers.begin());
    return answer;
}

// The search goes on one character after each hit, so overlapping hits would count too. The names
// looked up in the call log don't overlap themselves.
int CountIn(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// The host library's call log as text. SetUp doesn't empty the log, so tests compare counts taken
// before and after a step instead of expecting absolute numbers.
std::string DsLog() {
    std::vector<char> buf(70000);
    DSGetCallLog(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

// The fixture builds a session, its settings and the real panel window, then puts the recording
// formatter and the scripted page end in place. Tests change the session's fields as the library
// would and call Update, or press buttons through Command; both return once the messages have been
// handled. TearDown has to work whether or not the test has closed the panel.
struct Panel : ::testing::Test {
    Driver drive;
    HWND dlg = nullptr;
    HWND client = nullptr;
    PRT_SESSION* s = nullptr;

    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        g_mainDlg = nullptr;
        g_frame = nullptr;
        std::memset(&g_settings, 0, sizeof g_settings);
        PRT_SetWindowsVersionForTest(4 * 256, 2);
        ASSERT_NE(PRT_AllocSession(), nullptr);
        s = g_session;
        PRT_DefaultConfig();
        g_settings.pageBufferHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PRT_PAGEBUFFER));
        g_settings.pageBuffer = static_cast<PRT_PAGEBUFFER*>(GlobalLock(g_settings.pageBufferHandle));
        // The write position counts from the start of the structure, not of its data, so an empty
        // page begins at the offset of data.
        g_settings.pageBuffer->writePos = offsetof(PRT_PAGEBUFFER, data);
        s->initialised = 1;
        // Unmodified, so that closing the panel doesn't stop at the question whether to save.
        s->modified = 0;
        PRT_SetField(s->connSettings.host, "127.0.0.1");
        // Window classes last as long as the process, while SetUp runs for each test; registering
        // the same names a second time would fail.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = FrameWndProc;
            wc.hInstance = g_instance;
            wc.lpszClassName = "hostprint_WINDOW";
            RegisterClassA(&wc);
            WNDCLASSA cc{};
            cc.lpfnWndProc = ClientProc;
            cc.hInstance = g_instance;
            cc.lpszClassName = "CmgrTestClient";
            RegisterClassA(&cc);
            registered = true;
        }
        ZEPHLO_ResetForTest();
        PRT_CreateWindows();
        dlg = g_mainDlg;
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        // Gives the panel its dialog keys, such as Escape. g_mainDlg is read anew for each message
        // because the window can be gone before the test ends.
        drive.SetPreTranslate([](MSG& m) { return g_mainDlg && IsDialogMessageA(g_mainDlg, &m); });
        drive.Idle();
        // Creating the windows may already have left traces, so the records are emptied only after
        // the first idle run.
        gCmgr.clear();
        gPrinted.clear();
        gFormatAnswer = 0;
        gDuringFormat = nullptr;
        gEndPageAnswers.clear();
        gEndPageCalls = 0;
        PRT_SetFormatJobForTest(RecordingFormatter);
        PRT_SetEndPageForTest(ScriptedEndPage);
        platform::user::ClearRecordedMessageBoxes();
    }

    void TearDown() override {
        // The hooks go first, so that closing the connection and the job below no longer reaches
        // the test's doubles.
        PRT_SetFormatJobForTest(nullptr);
        PRT_SetEndPageForTest(nullptr);
        // The function may hold references to locals of a test that has already returned.
        gDuringFormat = nullptr;
        drive.AnswerMessageBoxes(nullptr);
        if (g_session) {
            // The connection, the job and the print buffer are given up while the session still
            // exists; the session itself is freed last of all.
            DSCloseConn(g_session);
            PRT_ClosePrintJob(1);
            PRT_ReleasePrintBuffer();
        }
        drive.DestroyAll();
        // A panel that was closed by its test has already released this and left 0.
        if (g_links) ZEPHLO_Destroy(g_links);
        g_links = 0;
        g_mainDlg = nullptr;
        g_frame = nullptr;
        PRT_FreePageBuffer();
        PRT_ReleaseStatusIcons();
        if (g_settings.devNames) GlobalFree(g_settings.devNames);
        g_settings.devNames = nullptr;
        PRT_FreeSession();
    }

    // Registers a client window with the frame, which answers with an atom naming the session. The
    // id comes back in later messages: in the high word of a state's lParam and in an info's
    // wParam.
    void Attach(uint16_t id = 7) {
        client = CreateWindowA("CmgrTestClient", "client", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, g_instance,
                               nullptr);
        ATOM atom = static_cast<ATOM>(SendMessageA(g_frame, WM_CMGR_ATTACH, reinterpret_cast<WPARAM>(client), id));
        char text[300] = "";
        GlobalGetAtomName(atom, text, sizeof text);
        // The answer's atom belongs to the caller, so it is deleted once its name is copied.
        GlobalDeleteAtom(atom);
        attachAtom = text;
        drive.Idle();
    }
    std::string attachAtom;

    // Plays the library's notice that something in the session has changed. The caller must have
    // set the fields and their changed flags before, since the message carries no data.
    void Update() {
        PostMessageA(dlg, WM_DS_UPDATE, 0, 0);
        drive.Idle();
    }
    // Plays a bind. The LU type and buffer size are set before the update because the panel makes
    // its print buffer from them while handling it.
    void Bind(int lu = 1, uint32_t ru = 512) {
        s->bound = 1;
        s->bindChanged = 1;
        s->printState = 3;
        s->printStateChanged = 1;
        s->connSettings.luType = static_cast<uint8_t>(lu);
        s->connSettings.lu1BufferSize = ru;
        Update();
    }
    // Plays an unbind. Calling it on a session that isn't bound is harmless to a test that only
    // wants the flags seen again.
    void Unbind() {
        s->bound = 0;
        s->bindChanged = 1;
        s->printState = 0;
        s->printStateChanged = 1;
        Update();
    }
    // Plays the arrival of one print buffer. The bytes must fit in printArea; printData is pointed
    // there, and printDataReady makes the update take it as new data.
    void Data(const std::string& bytes) {
        std::memcpy(s->printArea, bytes.data(), bytes.size());
        s->printData = s->printArea;
        s->printDataLength = static_cast<uint32_t>(bytes.size());
        s->printDataReady = 1;
        Update();
    }
    // Posts the command instead of clicking, so it reaches the panel even when the button is
    // disabled or the menu item grey. If the command opens a modal dialog, the test must have
    // arranged an answer with Later first.
    void Command(UINT id) {
        PostMessageA(dlg, WM_COMMAND, id, 0);
        drive.Idle();
    }
    std::string MenuText(UINT id) {
        char buf[64] = "";
        GetMenuStringA(GetMenu(dlg), id, buf, sizeof buf, MF_BYCOMMAND);
        return buf;
    }
    // Reads the item's present state, so it tells what the last update or command left behind.
    bool Greyed(UINT id) { return (GetMenuState(GetMenu(dlg), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }
    std::string Text(int id) { return WindowText(GetDlgItem(dlg, id)); }
    int StatusCalls() { return CountIn(DsLog(), "DSSetPrinterStatus"); }
};

// ---- updates: bind, hold, cancel, errors, keys ----

TEST_F(Panel, BindGivesDisconnectReadyAndTellsTheClient) {
    Attach();
    // Fields are divided by '#'. The resource field after IBM3287 is blank as long as nothing is
    // bound.
    EXPECT_EQ(attachAtom, "CMGR:#3270 Printer## 127.0.0.1#IBM3287# #");
    ASSERT_EQ(gCmgr.size(), 1u);
    // State 0 is unbound. The other tests see 1 while connecting, 2 when bound, 3 while
    // disconnecting and 4 when the panel closes.
    EXPECT_EQ(gCmgr[0].wParam, 0u);
    gCmgr.clear();
    Bind();
    EXPECT_EQ(MenuText(CMD_CONNECT), "&Disconnect");
    EXPECT_EQ(PRT_StatusText(), "Ready");
    EXPECT_GT(g_main.connectTime, 0);
    // The state comes first and the connect time follows as a message of its own.
    ASSERT_GE(gCmgr.size(), 2u);
    EXPECT_EQ(gCmgr[0].msg, static_cast<UINT>(WM_CMGR_STATE));
    EXPECT_EQ(gCmgr[0].wParam, 2u);
    EXPECT_EQ(HIWORD(gCmgr[0].lParam), 7);
    EXPECT_EQ(gCmgr[1].msg, static_cast<UINT>(WM_CMGR_INFO));
    EXPECT_EQ(gCmgr[1].wParam, 7u);
    EXPECT_EQ(static_cast<int64_t>(gCmgr[1].lParam), g_main.connectTime);
    EXPECT_EQ(g_main.bufferKind, 2);
    EXPECT_EQ(s->printerStatus, 1);
    // The bind alone opens the job; no data has arrived yet.
    EXPECT_TRUE(PRT_JobIsOpen());

    // The Resource line changes while an LU type 1 buffer exists.
    gCmgr.clear();
    PRT_SetField(s->connSettings.tnResourceText2, "LUPRT01");
    // No update is played here. Only the clock moves on, and within that second the panel has to
    // notice the new resource text and tell the client again.
    drive.Advance(1000);
    ASSERT_FALSE(gCmgr.empty());
    EXPECT_EQ(gCmgr.back().wParam, 2u);
    EXPECT_NE(gCmgr.back().atom.find("#IBM3287 LU1#"), std::string::npos) << gCmgr.back().atom;

    gCmgr.clear();
    Unbind();
    EXPECT_EQ(MenuText(CMD_CONNECT), "&Connect");
    EXPECT_EQ(g_main.bufferKind, 0);
    // The buffer goes with the bind, so no pointer to it may stay in the session.
    EXPECT_EQ(s->printData, nullptr);
    EXPECT_FALSE(PRT_JobIsOpen());
    EXPECT_EQ(g_main.connectTime, 0);
    ASSERT_FALSE(gCmgr.empty());
    EXPECT_EQ(gCmgr[0].wParam, 0u);
}

TEST_F(Panel, HoldPressedWhileAnUpdatePrintsTakesEffectAfterIt) {
    Bind();
    // Starts as true so that the test fails if the formatter never runs.
    bool heldInside = true;
    gDuringFormat = [&] {
        // Sent, not posted, so the button acts inside the update that is still printing. The panel
        // may only note the wish in holdPending and has to carry it out after the formatter
        // returns.
        SendMessageA(dlg, WM_COMMAND, IDC_HOLD, 0);
        heldInside = g_main.held != 0;
    };
    Data("abc");
    EXPECT_FALSE(heldInside);
    EXPECT_EQ(g_main.held, 1);
    EXPECT_EQ(g_main.holdPending, 0);
    EXPECT_EQ(Text(IDC_HOLD), "&Release");
}

TEST_F(Panel, ABufferWhileHeldWaitsAndPrintsOnRelease) {
    Bind();
    Command(IDC_HOLD);
    ASSERT_EQ(g_main.held, 1);
    int before = StatusCalls();
    Data("held data");
    EXPECT_TRUE(gPrinted.empty());
    // Status 16 stands while the data waits on hold; it turns to 1 only when the release below has
    // printed it.
    EXPECT_EQ(s->printerStatus, 16);
    EXPECT_EQ(StatusCalls(), before) << "held: the host is not told";
    EXPECT_EQ(Text(IDC_HOLD), "&Release");
    EXPECT_TRUE(Enabled(IDC_HOLD) && Enabled(IDC_FF) && Enabled(2) && Enabled(IDC_PA1));
    Command(IDC_HOLD);
    // The release prints the waiting buffer without another update from the library, and the host
    // gets exactly one status for it.
    ASSERT_EQ(gPrinted.size(), 1u);
    EXPECT_EQ(gPrinted[0], "held data");
    EXPECT_EQ(s->printerStatus, 1);
    EXPECT_EQ(StatusCalls(), before + 1);
    EXPECT_EQ(Text(IDC_HOLD), "H&old");
    EXPECT_FALSE(Enabled(IDC_PA1));
}

TEST_F(Panel, CancelBeforeDataOnlyGivesHoldBack) {
    Bind();
    int before = StatusCalls();
    // 2 is IDCANCEL, the id of the Cancel button. No data has come, so there is nothing to mark:
    // the mark stays 0 and the host hears nothing.
    Command(2);
    EXPECT_EQ(g_main.cancelMark, 0);
    EXPECT_TRUE(Enabled(IDC_HOLD));
    EXPECT_FALSE(Enabled(IDC_RESUME));
    EXPECT_EQ(StatusCalls(), before);
}

TEST_F(Panel, CancelMidBufferMarksItAndOffersResume) {
    Bind();
    g_settings.onPrintError = 0;
    // By now the formatter has moved dataCounter, so this Cancel falls into a buffer already begun
    // and sets the mark to 4, unlike one pressed before any data.
    gDuringFormat = [&] { SendMessageA(dlg, WM_COMMAND, 2, 0); };
    Data("part");
    EXPECT_EQ(g_main.cancelMark, 4);
    // The cancelled buffer is still reported to the host as done, with status 1 and not the 8 of a
    // failed output.
    EXPECT_EQ(s->printerStatus, 1);
    EXPECT_EQ(g_main.lastStatus, 1);
    EXPECT_TRUE(Enabled(IDC_RESUME));
    EXPECT_FALSE(Enabled(IDC_HOLD));
    Command(IDC_RESUME);
    EXPECT_EQ(g_main.cancelMark, 0);
    EXPECT_FALSE(Enabled(IDC_RESUME));
}

TEST_F(Panel, OutputFailuresByOnPrintError) {
    struct Case {
        // Only setting 2 leaves the decision to the operator, so only there is Resume enabled
        // after a failure.
        int onPrintError;
        bool resume;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onPrintError);
        Bind();
        g_settings.onPrintError = static_cast<int16_t>(c.onPrintError);
        gFormatAnswer = 1;
        Data("x");
        EXPECT_EQ(s->printerStatus, 8);
        EXPECT_EQ(g_main.lastStatus, 8);
        EXPECT_EQ(Enabled(IDC_RESUME), c.resume);
        gFormatAnswer = 0;
        // The command is posted, so it also acts in the two cases where the button is disabled,
        // and each round ends with status 1 before its unbind.
        Command(IDC_RESUME);
        EXPECT_EQ(s->printerStatus, 1);
        Unbind();
    }
}

TEST_F(Panel, AttentionKeySendsTheAidBeepsAndGivesHoldBackAfterFiftyMilliseconds) {
    Bind();
    g_settings.sound = 1;
    // The record of beeps may hold earlier ones, so only the difference counts.
    size_t beeps = platform::user::RecordedBeeps().size();
    bool holdDuringWait = true;
    // Looks 20 ms into the 50 ms wait. The flag starts as true, so a look that never happens fails
    // the test as well.
    drive.Later(20, [&] { holdDuringWait = Enabled(IDC_HOLD); });
    int keys = CountIn(DsLog(), "DSSendPrinterKey");
    Command(IDC_PA1);
    // Waits up to 200 ms for Hold to come back, which leaves room beyond the 50 ms.
    drive.Until([&] { return Enabled(IDC_HOLD); }, 200);
    EXPECT_FALSE(holdDuringWait);
    EXPECT_TRUE(Enabled(IDC_HOLD));
    EXPECT_EQ(CountIn(DsLog(), "DSSendPrinterKey"), keys + 1);
    auto recorded = platform::user::RecordedBeeps();
    ASSERT_EQ(recorded.size(), beeps + 1);
    // MessageBeep takes the value -1 for the plain beep.
    EXPECT_EQ(recorded.back(), static_cast<UINT>(-1));
    EXPECT_EQ(g_main.iconState, 3);
}

TEST_F(Panel, AnUnreadyLanSessionKeepsConnectGreyed) {
    s->connSettings.connType = 4;
    // For connection type 4 a printer status of 0 means not ready, which is enough to keep Connect
    // grey. With type 0 the same status doesn't matter.
    s->printerStatus = 0;
    Update();
    EXPECT_TRUE(Greyed(CMD_CONNECT));
    s->connSettings.connType = 0;
    Update();
    EXPECT_FALSE(Greyed(CMD_CONNECT));
}

TEST_F(Panel, AnUnbindAfterAnErrorSaysConnectionFailed) {
    Bind();
    // An error code left standing before the unbind makes the difference: the panel replaces it
    // with 702 and beeps once.
    s->statusCode = 5;
    size_t beeps = platform::user::RecordedBeeps().size();
    Unbind();
    EXPECT_EQ(s->statusCode, 702);
    EXPECT_EQ(platform::user::RecordedBeeps().size(), beeps + 1);
}

// ---- timer ----

TEST_F(Panel, AnIdleJobEndsAfterTheTimeout) {
    // The plain job ends by itself; a print file, a failed output and an open font dialog each
    // keep it open.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool ends;
    } cases[] = {
        {"plain", [] {}, true},
        {"print file", [] { PRT_SetField(g_settings.printFile, "C:\\out.lst"); }, false},
        {"after status 8", [] { gFormatAnswer = 1; }, false},
        {"font dialog", [] { g_main.fontDialogOpen = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_settings.timeout = 30;
        // The print file and the answer of an earlier case would otherwise keep the job open in
        // the next one.
        g_settings.printFile[0] = '\0';
        gFormatAnswer = 0;
        Bind();
        // Arranged after the bind but before the data, so that the failing answer applies to this
        // buffer.
        c.arrange();
        Data("page");
        ASSERT_TRUE(PRT_JobIsOpen());
        // With a timeout of 30 the job must still be open after 29 seconds; the next step goes to
        // 31, just past the limit.
        drive.Advance(29000);
        EXPECT_TRUE(PRT_JobIsOpen());
        drive.Advance(2000);
        EXPECT_EQ(!PRT_JobIsOpen(), c.ends);
        g_main.fontDialogOpen = 0;
        Unbind();
    }
}

TEST_F(Panel, ATimeoutOfOneWhileHeldRefreshesEverySecond) {
    Bind();
    Command(IDC_HOLD);
    g_settings.timeout = 1;
    // The mark and the disabled button are put wrong by hand. Nothing but the timer can set them
    // right again, which shows that it refreshed the panel.
    g_main.cancelMark = 4;
    EnableWindow(GetDlgItem(dlg, IDC_FF), FALSE);
    drive.Advance(3000);
    EXPECT_EQ(g_main.cancelMark, 0);
    EXPECT_TRUE(Enabled(IDC_FF));
    EXPECT_EQ(Text(IDC_HOLD), "&Release");
    g_settings.timeout = 0;
    drive.Advance(2000);  // no division by zero
}

TEST_F(Panel, WaitTestAndRetryResumesWhenThePageEndWorks) {
    Bind();
    g_settings.onPrintError = 1;
    g_settings.timeout = 5;
    gFormatAnswer = 1;
    Data("x");
    ASSERT_EQ(g_main.lastStatus, 8);
    // Fails the first page end only; after that the script is empty and answers 1.
    gEndPageAnswers = {0};
    // idle seconds 1: the first test fails; 6: the second works.
    drive.Advance(2500);
    EXPECT_EQ(gEndPageCalls, 1);
    EXPECT_EQ(g_main.lastStatus, 8);
    int before = StatusCalls();
    drive.Advance(5000);
    EXPECT_EQ(gEndPageCalls, 2);
    EXPECT_EQ(g_main.lastStatus, 1);
    EXPECT_EQ(s->printerStatus, 1);
    // Resuming tells the host once, and only after the page end that worked.
    EXPECT_EQ(StatusCalls(), before + 1);
}

// ---- closing ----

TEST_F(Panel, EndOfSessionWhileBoundIsRefused) {
    Bind();
    // 0 in answer to WM_QUERYENDSESSION refuses the end of the session. The question goes to the
    // frame, since that is the top window.
    EXPECT_EQ(SendMessageA(g_frame, WM_QUERYENDSESSION, 0, 0), 0);
    auto boxes = drive.MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Printer session still active");
    EXPECT_TRUE(IsWindow(dlg));
}

TEST_F(Panel, DisconnectAndExitClosesOnlyWhenTheUnbindComes) {
    Bind();
    Attach();
    gCmgr.clear();
    // Arranged beforehand because the Disconnect box is modal: the callback runs from its message
    // loop while the posted command is still being handled.
    drive.Later(10, [] {
        HWND box = FindWindowA(nullptr, "Disconnect");
        ASSERT_NE(box, nullptr);
        SendMessageA(box, WM_COMMAND, IDC_DISCONNECT_EXIT, 0);
    });
    // The stand-in unbinds inside DSCloseConn only for a live connection;
    // here the unbind comes later, as a real library's would.
    PostMessageA(dlg, WM_COMMAND, CMD_CONNECT, 0);
    drive.Idle();
    // Reason 2 records the wish to exit as well. The panel stays until the unbind arrives.
    EXPECT_EQ(s->closeReason, 2);
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_TRUE(Greyed(CMD_CONNECT));
    EXPECT_EQ(PRT_StatusText(), "Disconnecting");
    ASSERT_FALSE(gCmgr.empty());
    EXPECT_EQ(gCmgr[0].wParam, 3u);
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dlg)) << "closing while disconnecting is refused";
    // The late unbind, played by hand. The update that sees it closes the panel, with no second
    // WM_CLOSE from the test.
    s->bindChanged = 1;
    s->bound = 0;
    Update();
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_TRUE(drive.QuitSeen());
    ASSERT_FALSE(gCmgr.empty());
    EXPECT_EQ(gCmgr.back().wParam, 4u);
}

TEST_F(Panel, AnUntitledCloseWritesNoFileAnywhere) {
    std::string before = tvtest::ReadHostFile("/dev/null");
    s->configPath[0] = '\0';
    // Lists the sandbox's files before the close, to be compared with a list made after it. The
    // list is sorted because find promises no order, and the process id in its name keeps test
    // runs apart.
    std::system(("find '" + tvtest::SandboxDir() + "' -type f | sort > /tmp/hp-before-" + std::to_string(getpid())).c_str());
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    EXPECT_FALSE(IsWindow(dlg));
    std::string list = "/tmp/hp-after-" + std::to_string(getpid());
    std::system(("find '" + tvtest::SandboxDir() + "' -type f | sort > " + list).c_str());
    std::string a = tvtest::ReadHostFile("/tmp/hp-before-" + std::to_string(getpid()));
    std::string b = tvtest::ReadHostFile(list);
    EXPECT_EQ(a, b);
    std::remove(list.c_str());
    std::remove(("/tmp/hp-before-" + std::to_string(getpid())).c_str());
}

TEST_F(Panel, AModifiedCloseAsksAndCancelKeepsItOpen) {
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {{"C:\\HP\\M.CFG", "Save changes to file:\r\nC:\\HP\\M.CFG"}, {"", "Save changes?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both cases use the same panel, which works because a refused close leaves it open.
        PRT_SetField(s->configPath, c.path);
        s->modified = 1;
        platform::user::ClearRecordedMessageBoxes();
        // Answers the question with Cancel, which must stop the close and the saving alike.
        drive.AnswerMessageBoxesWith(IDCANCEL);
        SendMessageA(dlg, WM_CLOSE, 0, 0);
        drive.Idle();
        auto boxes = drive.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_TRUE(IsWindow(dlg));
        if (c.path[0]) {
            EXPECT_EQ(GetFileAttributesA(c.path), INVALID_FILE_ATTRIBUTES) << "a refused close writes nothing";
        }
    }
}

TEST_F(Panel, AClosingPanelWritesItsMarksWindowAndFontIntoItsFile) {
    CreateDirectoryA("C:\\HP", nullptr);
    PRT_SetField(s->configPath, "C:\\HP\\CLOSE.CFG");
    // the font's height and weight are the settings', the rest the record's
    auto* font = reinterpret_cast<LOGFONTA*>(s->printerFont);
    PRT_SetField(font->lfFaceName, "Courier");
    font->lfPitchAndFamily = FIXED_PITCH;
    g_settings.fontHeight = -16;
    g_settings.fontWeight = 400;
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    EXPECT_FALSE(IsWindow(dlg));
    char text[128] = "";
    GetPrivateProfileStringA("Version", "Id", "", text, sizeof text, "C:\\HP\\CLOSE.CFG");
    EXPECT_STREQ(text, "470");
    GetPrivateProfileStringA("Version", "Product", "", text, sizeof text, "C:\\HP\\CLOSE.CFG");
    EXPECT_STREQ(text, "HOSTPRINT");
    GetPrivateProfileStringA("Terminal", "WINDOW", "", text, sizeof text, "C:\\HP\\CLOSE.CFG");
    int x, y, w, h;
    // Position and size are written as four numbers. Only the size is checked, since the position
    // depends on where the window was put.
    ASSERT_EQ(std::sscanf(text, "%d %d %d %d", &x, &y, &w, &h), 4) << text;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    GetPrivateProfileStringA("Terminal", "Font", "", text, sizeof text, "C:\\HP\\CLOSE.CFG");
    // The height is written as an unsigned number: -16 becomes 4294967296 - 16 = 4294967280.
    EXPECT_STREQ(text, "Courier,4294967280,0,0,0,1,0,400,0,0");
}

TEST_F(Panel, TheDialogIsGivenToTheLinksLibraryOfferedItsMessagesAndReleasedAtClose) {
    char log[2048] = "";
    ZEPHLO_GetCallLog(log, sizeof log);
    std::string text = log;
    EXPECT_NE(text.find("103 app=HOSTPRINT"), std::string::npos) << text;
    EXPECT_NE(text.find("ids=10000-12000 flags=1041"), std::string::npos) << text;
    ASSERT_NE(g_links, 0u);
    int offered = ZEPHLO_GetOfferCount();
    Command(IDC_HOLD);
    // Any message of the panel that reaches the links library raises the count, so one button
    // press is enough to show the connection.
    EXPECT_GT(ZEPHLO_GetOfferCount(), offered);
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    // The handle is 0 after the close, which also keeps TearDown from destroying it a second time.
    EXPECT_EQ(g_links, 0u);
    ZEPHLO_GetCallLog(log, sizeof log);
    EXPECT_NE(std::string(log).find("104"), std::string::npos) << log;
}

TEST_F(Panel, InternationalWithAnotherCountryRebuildsTheTablesAndTellsTheLibrary) {
    s->country = 1;
    s->modified = 0;
    // Save is greyed first, so that finding it enabled below proves the change of country did it.
    EnableMenuItem(GetMenu(dlg), CMD_SAVE, MF_BYCOMMAND | MF_GRAYED);
    INLCOUNTRY deu{};
    ASSERT_EQ(INL_GetCtyByAlias("deu", &deu), 1);
    int index = 0;
    // Finds the country's place in the library's order, which is also the place to select in the
    // dialog's list.
    INLCOUNTRY c{};
    while (INL_GetCtyByIndex(index, &c) && c.id != deu.id) ++index;
    // A copy of the log from before the change; the counts in it are the base for the comparisons
    // at the end.
    std::string before = DsLog();
    // The index is captured by value and the dialog answered from its own message loop.
    drive.Later(10, [index] {
        HWND d = FindWindowA(nullptr, "International Settings");
        ASSERT_NE(d, nullptr);
        SendDlgItemMessageA(d, 100, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    Command(CMD_INTERNATIONAL);
    EXPECT_EQ(s->country, 49);
    EXPECT_EQ(s->modified, 1);
    EXPECT_FALSE(Greyed(CMD_SAVE));
    EXPECT_GT(CountIn(DsLog(), "DSSetChange"), CountIn(before, "DSSetChange"));
    EXPECT_GT(CountIn(DsLog(), "DSSetTransTable"), CountIn(before, "DSSetTransTable"));
}

TEST_F(Panel, EscapeActsAsTheCancelButton) {
    Bind();
    Data("x");  // something of the buffer was interpreted
    size_t beeps = platform::user::RecordedBeeps().size();
    // Goes through IsDialogMessage, which makes Escape the Cancel button's command, but only beeps
    // when that button is disabled.
    drive.Key(VK_ESCAPE);
    drive.Idle();
    EXPECT_EQ(g_main.cancelMark, 0) << "Cancel is disabled while not held";
    EXPECT_EQ(platform::user::RecordedBeeps().size(), beeps + 1);
    Command(IDC_HOLD);
    ASSERT_TRUE(Enabled(2));
    drive.Key(VK_ESCAPE);
    drive.Idle();
    // Now that Hold has enabled Cancel, the same key sets the mark, because the earlier data had
    // already been interpreted.
    EXPECT_EQ(g_main.cancelMark, 4);
    EXPECT_TRUE(IsWindow(dlg));
}

// ---- files ----

TEST_F(Panel, NewWhileBoundAsksToDisconnect) {
    Bind();
    drive.AnswerMessageBoxesWith(IDCANCEL);
    Command(CMD_NEW);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "You are connected to a host.\r\nAre you sure you want to disconnect ?");
    // The refused question leaves the bind alone.
    EXPECT_EQ(s->bound, 1);
}

TEST_F(Panel, PrintToFileWithAFileSetAsksToCloseIt) {
    PRT_SetField(g_settings.printFile, "C:\\HP\\OUT.LST");
    drive.AnswerMessageBoxesWith(IDYES);
    Command(CMD_PRINT_TO_FILE);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "OK to close print file?");
    // Yes clears the name, and with it the setting, so the configuration counts as modified.
    EXPECT_STREQ(g_settings.printFile, "");
    EXPECT_EQ(s->modified, 1);
}

TEST_F(Panel, SupportCommandsGoToTheHookWithThePath) {
    PRT_SetField(s->configPath, "C:\\HP\\S.CFG");
    Command(703);
    // Gives the module only if it is already loaded, so this also shows that the command loaded
    // the hook. The log is then read from that same module.
    HMODULE hook = GetModuleHandleA("TVSUPHOOK.DLL");
    ASSERT_NE(hook, nullptr);
    auto log = reinterpret_cast<decltype(&SUPHOOK_GetCallLog)>(GetProcAddress(hook, "SUPHOOK_GetCallLog"));
    ASSERT_NE(log, nullptr);
    char text[512] = "";
    log(text, sizeof text);
    EXPECT_NE(std::string(text).find("104 0 703 C:\\HP\\S.CFG"), std::string::npos) << text;
}

// ---- displays ----

TEST_F(Panel, HostStatusByBindAndLuType) {
    // The bound flag is set without a print state, which Bind would set to 3. That is not enough
    // for the display, which still says "Not bound".
    s->bound = 1;
    s->bindChanged = 1;
    Update();
    EXPECT_EQ(Text(1006), "Not bound");
    EXPECT_EQ(PRT_ChooseStatusIcon(), PRT_ICON_UNBOUND);
    Unbind();
    Bind(1, 512);
    EXPECT_EQ(Text(1006), "Bound");
    EXPECT_EQ(Text(1003), "LU Type 1, Buffer size 512 bytes");
    EXPECT_EQ(PRT_ChooseStatusIcon(), PRT_ICON_BOUND);
    Unbind();
    // Model 0 in the session is shown as model 2, the one with 24 rows of 80 columns.
    s->lu3Model = 0;
    s->lu3Rows = 24;
    s->lu3Columns = 80;
    Bind(3);
    EXPECT_EQ(Text(1003), "LU Type 3, model 2, PS= 24*80");
}

TEST_F(Panel, ResourceTextsByConnectionType) {
    PRT_CONNSETTINGS& c = s->connSettings;
    s->bound = 1;
    c.connType = 1;
    // the library's texts of the bound session, not what was asked for
    PRT_SetField(c.saaServer, "ASKED");
    PRT_SetField(c.saaService, "ASKSVC");
    PRT_SetField(c.saaResourceText1, "SRV");
    // An empty service text is shown as '*'; once it is filled below, the text itself takes that
    // place.
    c.saaResourceText2[0] = '\0';
    PRT_SetField(c.saaLuName, "LU9");
    EXPECT_EQ(PRT_ResourceText(), "SRV ( * / LU9 ) ");
    PRT_SetField(c.saaResourceText2, "SVC");
    EXPECT_EQ(PRT_ResourceText(), "SRV ( SVC / LU9 ) ");
    c.connType = 2;
    c.coaxLogTerminal = 3;
    EXPECT_EQ(PRT_ResourceText(), "LU# 3");
    c.connType = 0;
    // With TN3270E both resource texts are shown, the second first and the other in brackets.
    // Without it the device name is shown, though both texts are still set.
    c.useTn3270e = 1;
    PRT_SetField(c.tnResourceText2, "A");
    PRT_SetField(c.tnResourceText1, "B");
    EXPECT_EQ(PRT_ResourceText(), "A, (B)");
    c.useTn3270e = 0;
    PRT_SetField(c.deviceName, "DEV");
    EXPECT_EQ(PRT_ResourceText(), "DEV");
}

TEST_F(Panel, ReceivingTurnsThroughTheFourDataIcons) {
    g_main.iconState = 1;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) seen.push_back(PRT_ChooseStatusIcon());
    // The turn may start at any of the four icons, so the expected order is counted from the first
    // one seen. From place 2 the five calls give 2, 3, 0, 1, 2, which covers the step back to the
    // start.
    int first = seen[0] - PRT_ICON_DATA1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[i], PRT_ICON_DATA1 + (first + i) % 4);
}

TEST_F(Panel, TheViewsAndTheStatusBarSetTheHeight) {
    auto bottom = [&] {
        RECT r;
        GetWindowRect(dlg, &r);
        return r.bottom;
    };
    // Gives the control's whole rectangle; the callers pick the edge they need.
    auto top = [&](int id) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        return r;
    };
    s->statusBarShown = 0;
    Command(CMD_LAYOUT);
    EXPECT_EQ(bottom(), top(1000).top - 1);
    // Starts from the short view, so that the button press below has to switch to the long one.
    g_settings.onlineInfo = 0;
    Command(IDC_BASE);
    EXPECT_EQ(Text(IDC_BASE), "&Base");
    EXPECT_EQ(bottom(), top(1019).bottom + 4);
    RECT before;
    GetWindowRect(dlg, &before);
    Command(CMD_STATUS_BAR);
    ASSERT_EQ(s->statusBarShown, 1u);
    RECT shown;
    GetWindowRect(dlg, &shown);
    ASSERT_GT(PRT_StatusBarHeight(), 0);
    // Showing the bar must add exactly its own height, leaving the rest of the layout as it was.
    EXPECT_EQ(shown.bottom - before.bottom, PRT_StatusBarHeight());
    RECT bar;
    GetWindowRect(PRT_StatusBar(), &bar);
    // The height counted for the layout is one pixel less than the window's: a bar 20 pixels high
    // counts as 19.
    EXPECT_EQ(PRT_StatusBarHeight(), bar.bottom - bar.top - 1);
}

}  // namespace

namespace {

HWND FileDialog(const char* title) { return FindWindowA(nullptr, title); }

// Fills in and accepts a file dialog that is already open. The dialog is modal, so this is called
// from a Later callback; a failed assertion leaves only this helper, not the test.
void ChooseFile(const char* title, const char* name, bool createIcon = false) {
    HWND d = FileDialog(title);
    ASSERT_NE(d, nullptr) << title;
    SetDlgItemTextA(d, edt1, name);
    if (createIcon) CheckDlgButton(d, chx1, BST_CHECKED);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// The "Save as Icon" dialog up now: its command line, then OK.
void AcceptProgramItem(std::string* command) {
    HWND item = FindWindowA(nullptr, "Save as Icon");
    ASSERT_NE(item, nullptr);
    char text[400] = "";
    // The text is read before OK is sent, because OK closes the dialog.
    GetDlgItemTextA(item, 103, text, sizeof text);
    *command = text;
    SendMessageA(item, WM_COMMAND, IDOK, 0);
}

std::string DesktopEntryWith(const std::string& needle) {
    std::string list = tvtest::SandboxDir() + "/entries.txt";
    // Narrows the search to desktop entries that mention the program. The list lies in the sandbox
    // too, but its name ends in .txt, so the search passes over it.
    std::system(("grep -rl -- 'hostprint' '" + tvtest::SandboxDir() + "' --include='*.desktop' > '" + list +
                 "' 2>/dev/null")
                    .c_str());
    std::string files = tvtest::ReadHostFile(list);
    size_t start = 0;
    while (start < files.size()) {
        size_t end = files.find('\n', start);
        // A last path without a line end is taken as well; the loop stops after it.
        std::string file = files.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string text = tvtest::ReadHostFile(file);
        if (text.find(needle) != std::string::npos) return text;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

TEST_F(Panel, SaveAsWithAnIconGivesACommandLineThatNamesThePathWhole) {
    CreateDirectoryA("C:\\My Printers", nullptr);
    const char* chosen = "C:\\My Printers\\host-1.cfg";
    std::string command;
    // Save As comes up first and the icon dialog follows once it is accepted, so the two answers
    // are set 300 ms apart.
    drive.Later(100, [&] { ChooseFile("Save Configuration File As...", chosen, true); });
    drive.Later(400, [&] { AcceptProgramItem(&command); });
    s->modified = 1;
    Command(CMD_SAVE_AS);
    drive.Until([&] { return !command.empty(); }, 2000);
    EXPECT_STRCASEEQ(s->configPath, chosen);
    EXPECT_EQ(s->modified, 0);
    // Stops the test here if the arguments are absent, since the substr below relies on finding
    // them.
    ASSERT_NE(command.find(" -i -f \""), std::string::npos) << command;
    EXPECT_FALSE(DesktopEntryWith("host-1.cfg").empty());
    // The printer's own parser reads the icon's arguments back whole.
    std::string arguments = command.substr(command.find(" -i -f ") + 1);
    // Emptied so that only the parser can put the path back. With blanks in the folder's name, a
    // path without its quotes would come back cut short.
    s->configPath[0] = '\0';
    PRT_CMDARGS args;
    ASSERT_EQ(PRT_ParseCmdLine(arguments.c_str(), &args), 1);
    EXPECT_STRCASEEQ(s->configPath, chosen);
}

TEST_F(Panel, AProfileIconWithoutAFileRunsSaveAsFirst) {
    CreateDirectoryA("C:\\My Printers", nullptr);
    const char* chosen = "C:\\My Printers\\host-2.cfg";
    ASSERT_EQ(s->configPath[0], '\0');
    std::string command;
    // Both start at the value that makes the test pass or fail honestly: no item seen yet, and a
    // path assumed until the check has run.
    bool itemAfterCancel = false, pathAfterCancel = true;
    int phase = 1;
    drive.Later(100, [&] {
        HWND d = FindWindowA(nullptr, "Connection Profile");
        ASSERT_NE(d, nullptr);
        SetDlgItemTextA(d, 255, "Main");
        HWND icon = GetDlgItem(d, 249);
        // Save As cancelled: no file, so no program item either.
        drive.Later(100, [] { SendMessageA(FileDialog("Save Configuration File As..."), WM_COMMAND, IDCANCEL, 0); });
        // Counted from the first press, Save As is cancelled at 100 ms and the second press offers
        // its item from about 200 ms on. This look at 400 ms would find and cancel that item if
        // phase didn't tell the presses apart.
        drive.Later(400, [&] {
            // Only while the first press still runs, that is: an item offered.
            HWND item = phase == 1 ? FindWindowA(nullptr, "Save as Icon") : nullptr;
            itemAfterCancel = item != nullptr;
            if (item) SendMessageA(item, WM_COMMAND, IDCANCEL, 0);
        });
        // Sent, so it returns only when everything the press opened has closed again; only then is
        // phase changed and the path checked.
        SendMessageA(icon, BM_CLICK, 0, 0);
        phase = 2;
        pathAfterCancel = s->configPath[0] != '\0';
        // A file chosen: the item is offered for it.
        drive.Later(100, [&] { ChooseFile("Save Configuration File As...", chosen); });
        drive.Later(400, [&] { AcceptProgramItem(&command); });
        SendMessageA(icon, BM_CLICK, 0, 0);
        // Closes the profile dialog, so that the command that opened it can return.
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    Command(CMD_PROFILES);
    drive.Until([&] { return !command.empty(); }, 2000);
    EXPECT_FALSE(itemAfterCancel);
    EXPECT_FALSE(pathAfterCancel);
    EXPECT_STRCASEEQ(s->configPath, chosen);
    ASSERT_NE(command.find(" -i -F\""), std::string::npos) << command;
    const std::string entry = DesktopEntryWith("host-2.cfg");
    EXPECT_NE(entry.find("Main"), std::string::npos) << entry;
    PRT_CMDARGS args;
    ASSERT_EQ(PRT_ParseCmdLine(command.substr(command.find(" -i -F") + 1).c_str(), &args), 1);
    // The -F form gives the file and the profile back in args, while -f, used for a plain file,
    // sets the session's path. The -i before it starts the program minimised.
    EXPECT_STRCASEEQ(args.configFile, chosen);
    EXPECT_STREQ(args.profile, "Main");
    EXPECT_TRUE(args.flags & PRT_CMD_MINIMISED);
}

TEST_F(Panel, OpeningAnotherProductsFileAsksFirstAndNoKeepsThePath) {
    CreateDirectoryA("C:\\HP", nullptr);
    // The Product entry alone decides whose file it is; another name there brings up the question.
    WritePrivateProfileStringA("Version", "Product", "OTHERPROD", "C:\\HP\\OTHER.CFG");
    PRT_SetField(s->configPath, "C:\\HP\\MINE.CFG");
    WritePrivateProfileStringA("Version", "Product", "HOSTPRINT", "C:\\HP\\MINE.CFG");
    // No must end the opening before the session's path is touched.
    drive.AnswerMessageBoxesWith(IDNO);
    drive.Later(100, [] { ChooseFile("Open Configuration File", "C:\\HP\\OTHER.CFG"); });
    Command(CMD_OPEN);
    drive.Idle();
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Configuration file doesn't belong to HOSTPRINT.\nDo you want to continue ?");
    EXPECT_STREQ(s->configPath, "C:\\HP\\MINE.CFG");
}

TEST_F(Panel, ATimeoutOfZeroLoadedByOpenBecomesThirty) {
    CreateDirectoryA("C:\\HP", nullptr);
    WritePrivateProfileStringA("Version", "Product", "HOSTPRINT", "C:\\HP\\ZERO.CFG");
    WritePrivateProfileStringA("Version", "Id", "470", "C:\\HP\\ZERO.CFG");
    // A 0 in the file is replaced on opening, so the timer gets 30 and not 0.
    WritePrivateProfileStringA("Terminal", "Timeout", "0", "C:\\HP\\ZERO.CFG");
    drive.Later(100, [] { ChooseFile("Open Configuration File", "C:\\HP\\ZERO.CFG"); });
    Command(CMD_OPEN);
    EXPECT_STRCASEEQ(s->configPath, "C:\\HP\\ZERO.CFG");
    EXPECT_EQ(g_settings.timeout, 30);
}

TEST_F(Panel, WhileConnectingCloseAndExitAreGreyedAndCloseIsRefused) {
    hosttest::TnHost host;
    // The host takes the connection and then waits five seconds, so the session stays between
    // connecting and bound while the checks below run.
    ASSERT_TRUE(host.Start(TNHOST, "3287", "wait 5000\n", {"--once", "--port", FreeDialogPort()}));
    s->connSettings.port = static_cast<uint16_t>(host.Port());
    PRT_SetField(s->connSettings.deviceName, "PRT1");
    Attach();
    gCmgr.clear();
    drive.Later(10, [] {
        HWND connectTo = FindWindowA(nullptr, "Connect To");
        if (connectTo) PostMessageA(connectTo, WM_COMMAND, IDOK, 0);
    });
    Command(CMD_CONNECT);
    EXPECT_TRUE(Greyed(CMD_CONNECT));
    EXPECT_TRUE(Greyed(CMD_EXIT));
    EXPECT_TRUE(GetMenuState(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    ASSERT_FALSE(gCmgr.empty());
    // The client hears state 1 before any answer from the host, with the resource field still
    // blank.
    EXPECT_EQ(gCmgr[0].wParam, 1u);
    EXPECT_EQ(gCmgr[0].atom, "CMGR:#3270 Printer## 127.0.0.1#IBM3287# #");
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dlg));
    // Ends the pending connection while the host object still exists.
    DSCloseConn(s);
}

}  // namespace

namespace {

// One character a pixel for the colours the panel draws with, '?' for others.
std::string Picture(HWND hwnd) {
    struct Entry {
        uint32_t rgb;
        char c;
    };
    // The picture is kept as text so that a reference can be read and compared line by line. A
    // colour not listed here shows as '?'.
    static constexpr Entry kPalette[] = {{0xC0C0C0, '.'}, {0xFFFFFF, 'W'}, {0x000000, 'K'}, {0x808080, '8'},
                                         {0xA0A0A0, 'g'}, {0x404040, 'k'}, {0x00C800, 'G'}, {0xDFDFDF, 'w'}};
    platform::Surface shot = platform::testing::CapturePixels(hwnd, true);
    std::string out;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Rows are found by the stride, counted in pixels, which may be larger than the width.
            // The mask drops the top byte, so only red, green and blue are compared.
            uint32_t rgb = shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF;
            char c = '?';
            for (const Entry& e : kPalette)
                if (e.rgb == rgb) c = e.c;
            out.push_back(c);
        }
        out.push_back('\n');
    }
    return out;
}

TEST_F(Panel, BothViewsLookAsTheirReferences) {
    s->statusBarShown = 1;
    Bind(1, 512);
    // Sets the status text by hand, so the picture doesn't depend on what the last update wrote
    // there.
    PRT_SetStatusText("Ready");
    for (int online : {0, 1}) {
        SCOPED_TRACE(online);
        g_settings.onlineInfo = static_cast<uint32_t>(online);
        // The setting is changed directly and not by the button, so the button's label has to be
        // set to match before the layout command.
        SetDlgItemTextA(dlg, IDC_BASE, PRT_String(online ? 2850 : 2851).c_str());
        Command(CMD_LAYOUT);
        drive.Idle();
        tvtest::ExpectReference(HOSTPRINT_REFERENCE_DIR, online ? "panel_advanced" : "panel_base", Picture(dlg));
    }
}

}  // namespace

namespace {

TEST_F(Panel, HelpWithoutItsFileSaysSoAndAsksNoQuitAtClose) {
    size_t before = platform::user::RecordedHelpRequests().size();
    Command(CMD_HELP);
    ASSERT_EQ(platform::user::RecordedHelpRequests().size(), before + 1);
    auto boxes = drive.MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Help file was not found");
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    // The count stays the same over the close: a request to quit goes out only if help was really
    // opened.
    EXPECT_EQ(platform::user::RecordedHelpRequests().size(), before + 1) << "no help was opened to close";
}

TEST_F(Panel, HelpOpensTheContentsAndIsToldToQuitAtClose) {
    // The help file lies in the current folder, as an installed program's.
    char here[MAX_PATH];
    // The current folder belongs to the whole process, so it is remembered here and put back right
    // after the command.
    ASSERT_GT(GetCurrentDirectoryA(sizeof here, here), 0u);
    const std::string folder = tvtest::SandboxDir() + "/helpdir";
    tvtest::WriteHostFile(folder + "/HOSTPRINT.hlp", "help");
    // Drive Z stands for the host's root, so the host path can follow it as it is.
    ASSERT_TRUE(SetCurrentDirectoryA(("Z:" + folder).c_str()));
    size_t before = platform::user::RecordedHelpRequests().size();
    size_t boxes = drive.MessageBoxes().size();
    Command(CMD_HELP);
    ASSERT_TRUE(SetCurrentDirectoryA(here));
    EXPECT_EQ(drive.MessageBoxes().size(), boxes) << "nothing to complain about";
    auto help = platform::user::RecordedHelpRequests();
    ASSERT_EQ(help.size(), before + 1);
    // Compared without regard to case: the file was written as .hlp and is asked for as .HLP.
    EXPECT_STRCASEEQ(help.back().file.c_str(), "HOSTPRINT.HLP");
    EXPECT_EQ(help.back().command, static_cast<UINT>(HELP_FINDER));
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    drive.Idle();
    help = platform::user::RecordedHelpRequests();
    ASSERT_EQ(help.size(), before + 2);
    EXPECT_EQ(help.back().command, static_cast<UINT>(HELP_QUIT));
}

TEST_F(Panel, ARestoreFromTheIconLaysOutAndRunsAnUpdate) {
    Bind();
    SendMessageA(dlg, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(s->minimised, 1u);
    // Taken after minimising, so that only updates caused by the restore count; there must be
    // exactly one.
    int updates = CountIn(DsLog(), "DSGetUpdate");
    SendMessageA(dlg, WM_SYSCOMMAND, SC_RESTORE, 0);
    drive.Idle();
    EXPECT_EQ(s->minimised, 0u);
    EXPECT_EQ(CountIn(DsLog(), "DSGetUpdate"), updates + 1);
}

}  // namespace

namespace {

TEST_F(Panel, ATimeoutOfOneLoadedByOpenWhileHeldRefreshesEverySecond) {
    CreateDirectoryA("C:\\HP", nullptr);
    WritePrivateProfileStringA("Version", "Product", "HOSTPRINT", "C:\\HP\\ONE.CFG");
    WritePrivateProfileStringA("Version", "Id", "470", "C:\\HP\\ONE.CFG");
    WritePrivateProfileStringA("Terminal", "Timeout", "1", "C:\\HP\\ONE.CFG");
    Bind();
    Command(IDC_HOLD);
    // The session is bound and held while the file is opened, so the new timeout has to take
    // effect in a panel that is already running.
    drive.Later(100, [] { ChooseFile("Open Configuration File", "C:\\HP\\ONE.CFG"); });
    Command(CMD_OPEN);
    ASSERT_EQ(g_settings.timeout, 1);
    drive.Advance(1000);  // the first tick after an update starts the idle count
    for (int second = 0; second < 3; ++second) {
        // The mark and the button are put wrong again in every round, so each single second must
        // bring its own refresh; one at the end wouldn't do.
        g_main.cancelMark = 4;
        EnableWindow(GetDlgItem(dlg, IDC_FF), FALSE);
        drive.Advance(1000);
        EXPECT_EQ(g_main.cancelMark, 0);
        EXPECT_TRUE(Enabled(IDC_FF));
        EXPECT_EQ(Text(IDC_HOLD), "&Release");
    }
}

}  // namespace
