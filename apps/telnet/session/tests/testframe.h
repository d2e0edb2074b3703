// A test frame for the session layer: a hidden top-level window with a
// window menu that routes the connection message (1047), the idle read
// (1092) and the connection commands as the main frame does, a double of
// the frame's services that records what it was asked, and a pump that
// waits on the loop's real poll() until a condition holds.
#pragma once

#include "testhost.h"

#include "alias.h"
#include "ptrsdefs.h"
#include "tnconn.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tninit.h"
#include "tnmainwnd.h"
#include "tnserial.h"
#include "tnsession.h"
#include "tnatapi.h"
#include "tnxfer.h"

#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <tvcore32.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// These helpers run the session layer against a real window with no user present. FrameTest
// installs TestFrame through TN_SetFrame and creates a window whose procedure, TestFrameProc,
// hands each routed message to its TN_ handler. Questions those handlers ask the frame are
// answered from TestFrame's public fields, so a test sets the answers first and reads the records
// afterwards. Pump drives the exchange by alternating the message queue with TN_PollConnection.
// The window procedure has no pointer to the fixture, so what it counts goes into the shared
// TheFrameLog, which SetUp clears.
class TestFrame : public TnFrame {
public:
    void TVSTATUS_SetMessageText(const char* text) override { messages.push_back(text ? text : ""); }
    void TVSTATUS_SetTerminalType(const char* name) override { terminalType = name ? name : ""; }
    int HOST_DoConnectDialog(HWND) override { return connectDialogAnswer; }
    int EXIT_ConfirmDisconnect(HWND) override { return disconnectAnswer; }
    int TNCFG_QuerySaveChanges(HWND) override {
        ++saveQuestions;
        return 1;
    }
    void LOG_ExecuteProgram(HWND window, const char* commandLine) override {
        started.push_back(commandLine);
        // The command line is recorded in either case, but the base class acts on it only when a
        // test has set startPrograms.
        if (startPrograms) TnFrame::LOG_ExecuteProgram(window, commandLine);
    }
    void MAINFRM_RunScript(HWND, const char* script) override { scriptsRun.push_back(script); }
    int PSMGR_GetViewPixelWidth() override { return 640; }
    int PSMGR_GetViewPixelHeight() override { return 384; }
    int LinksMenuActive() override { return linksActive; }
    // The replay window: the main window stands in for it, and what is
    // written to it is kept.
    HWND LOG_CreateWindow(HWND window, LogCommand onCommand) override {
        // Kept before the failure switch is looked at, so a test holds the callback even when the
        // window is refused.
        logCommand = onCommand;
        return logWindowFails ? nullptr : window;
    }
    // Counts and does nothing else: LOG_CreateWindow handed out the main window, and destroying
    // that handle would take the test's own frame away.
    void LOG_DestroyWindow(HWND) override { ++logDestroyed; }
    void LOG_Printf(HWND, const char* text) override { logText += text; }
    // Appends unconditionally to the same text as LOG_Printf, so logText holds the output of both
    // in call order.
    void LOG_PrintfIfOn(HWND, const char* text) override { logText += text; }
    int TVGetOpenFileName(HWND, char* name, int size, const char*, const char*, const char*) override {
        ++openDialogs;
        // The name is copied even when openFileChosen is 0, so a cancelled dialog still overwrites
        // the caller's buffer, cut to size - 1 characters.
        lstrcpynA(name, openFileAnswer.c_str(), size);
        return openFileChosen;
    }
    int AskQuestion(HWND, const char* text, const char*, UINT) override {
        questions.push_back(text);
        return questionAnswer;
    }

    std::vector<std::string> messages;
    std::string terminalType;
    int connectDialogAnswer = 0;
    int disconnectAnswer = 1;
    int saveQuestions = 0;
    int linksActive = 0;
    std::vector<std::string> started;
    bool startPrograms = false;
    std::vector<std::string> scriptsRun;
    LogCommand logCommand = nullptr;
    bool logWindowFails = false;
    int logDestroyed = 0;
    std::string logText;
    int openDialogs = 0;
    std::string openFileAnswer;
    int openFileChosen = 0;
    std::vector<std::string> questions;
    int questionAnswer = IDYES;
};

// What the frame window was sent besides the routed messages.
struct FrameLog {
    int exits = 0;
    int closes = 0;
    int runScripts = 0;
    std::vector<WPARAM> commands;
};

// A function-local static in an inline function gives one log for the whole program. It outlives
// each test, so counts would carry over without the reset in SetUp.
inline FrameLog& TheFrameLog() {
    static FrameLog log;
    return log;
}

inline LRESULT CALLBACK TestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TN_CONNECTION: return TN_OnConnectionMessage(window, wParam, lParam);
    case WM_TN_IDLEWORK: TN_OnIdleWork(window); return 0;
    case WM_COMMNOTIFY: TN_OnCommNotify(window, wParam, lParam); return 0;
    case WM_TIMER:
        // Other timers are swallowed here and do not reach DefWindowProcA.
        if (wParam == TN_SERIAL_TIMER) TN_OnSerialPollTimer(window, static_cast<UINT>(wParam));
        return 0;
    // WM_USER is 1024, so this is message 1224; the two requests below are 1324 and 1374.
    case WM_USER + 200: return TN_OnClientRequest(window, wParam, lParam);
    case WM_USER + 300: return TN_OnAtapiRequest(window, wParam, lParam);
    case WM_USER + 350: return TN_OnTransferRequest(window, wParam, lParam);
    // Not passed on, because DefWindowProcA would destroy the window; it has to live until
    // TearDown.
    case WM_CLOSE: ++TheFrameLog().closes; return 0;
    case WM_COMMAND:
        // Recorded before the switch, so commands without a case are seen too. LOWORD drops the
        // notification code: a wParam of 0x000100D3 is stored as 211.
        TheFrameLog().commands.push_back(LOWORD(wParam));
        switch (LOWORD(wParam)) {
        case IDM_ABORT: TN_Hangup(window); break;
        case IDM_DISCONNECT: TN_Disconnect(window, 0, 0); break;
        case IDM_EXIT: ++TheFrameLog().exits; break;
        case IDM_STOP_LISTENING: TN_StopListening(window); break;
        case IDM_RUN_SCRIPT: ++TheFrameLog().runScripts; break;
        case 211: TN_SendFile(window); break;     // Send File...
        case 212: TN_ReceiveFile(window); break;  // Receive File...
        // Posted, not called, so the disconnect runs from the queue after this handler has
        // returned. A test must pump again to see it, and both commands end up in the log.
        case IDM_SCRIPT_DONE: PostMessageA(window, WM_COMMAND, IDM_DISCONNECT, 0); break;
        default: break;
        }
        return 0;
    default: return DefWindowProcA(window, msg, wParam, lParam);
    }
}

class FrameTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        TheFrameLog() = FrameLog{};
        session = TNINIT_AllocSession(nullptr);
        // A fatal failure here skips the test body, yet gtest still runs TearDown, which therefore
        // has to cope with a null session and window.
        ASSERT_NE(session, nullptr);
        TN_SetSession(session);
        previousFrame_ = TN_SetFrame(&frame);
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestFrameProc;
        wc.lpszClassName = "SessionTestFrame";
        // The class is not unregistered between tests, so later calls find the name taken and the
        // window uses the class registered first. The result is ignored for that reason.
        RegisterClassA(&wc);
        HMENU bar = CreateMenu();
        const char* names[] = {"&File", "&Edit", "&View"};
        for (const char* name : names) {
            HMENU popup = CreatePopupMenu();
            // Comparing pointers is enough, since name was copied from this array. Only the File
            // popup gets an item; the other two start empty.
            if (name == names[0]) AppendMenuA(popup, MF_STRING, IDM_CONNECT, "&Connect");
            AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), name);
        }
        // The style lacks WS_VISIBLE, which keeps the window hidden. The menu bar belongs to the
        // window from here on and is destroyed with it.
        window = CreateWindowExA(0, "SessionTestFrame", "Telnet", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, bar,
                                 nullptr, nullptr);
        ASSERT_TRUE(window);
        TNINIT_SetFrameWindow(nullptr, window);
        // Cleared last, so that nothing done during the set-up above leaves a test starting with
        // the changed mark.
        PREFERIO_ClearOption(TNOPT_SUPNVT | TNOPT_SCRIPTMENU | TNOPT_MODIFIED);
    }

    void TearDown() override {
        if (TN_GetSession() && TN_GetSession()->connection) TN_Disconnect(window, 0, 1);
        // Looked up again because the disconnect may already have cleared the pointer. Only a
        // connection that is still there is freed by hand, and the pointer is then reset so that
        // later steps cannot reach it.
        if (TN_GetSession() && TN_GetSession()->connection) {
            TNCONNECTION* c = TN_GetSession()->connection;
            c->Free(window, c, 0);
            TN_GetSession()->connection = nullptr;
        }
        EMINIT_DeleteEmulator();
        PTRSDEFS_UnbindAll();
        TN_ReleaseZephlo();
        if (window) DestroyWindow(window);
        // Gets its turn while the session and the frame double still exist; both go away just
        // below.
        drive.Idle();
        TN_DestroySessionMenus();
        TNINIT_FreeSession(session);
        TN_SetSession(nullptr);
        // The frame double is a member of this fixture, so it must be replaced before the fixture
        // is destroyed.
        TN_SetFrame(previousFrame_);
        TN_ClientDriven() = 0;
        SessionTest::TearDown();
    }

    // Returns true as soon as done() holds and false after the deadline, so callers have to check
    // the result. The condition is tested before the clock, which gives it at least one try even
    // with seconds at 0.
    bool Pump(const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            drive.Idle();
            TN_PollConnection(window);
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(20);
        }
    }

    bool ScreenHas(const std::string& text) { return TNEMU_ScreenText().find(text) != std::string::npos; }

    bool Connected() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED) == 1; }

    void SetText(UINT id, const char* text) { PORTING_SetSetting(id, text); }
    // Passes the address of the number, where SetText passes the characters themselves, so the
    // helper must match the kind of setting that id names.
    void SetInt(UINT id, DWORD value) { PORTING_SetSetting(id, &value); }

    // The ids of a popup's items, in order.
    static std::vector<UINT> Items(HMENU menu) {
        std::vector<UINT> ids;
        // A null menu gives an empty list. A submenu entry appears as 0xFFFFFFFF, which is what
        // GetMenuItemID returns for it.
        for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
        return ids;
    }
    HMENU Popup(int position) { return GetSubMenu(GetMenu(window), position); }
    std::string PopupText(int position) {
        // Starts empty, so a position with no item yields an empty string. The ampersand is part
        // of the text: position 0 gives "&File".
        char text[80] = "";
        GetMenuStringA(GetMenu(window), static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
        return text;
    }
    // Relies on File being the first popup in the bar, and does not look into submenus.
    bool FileMenuHas(UINT command) {
        for (UINT id : Items(Popup(0)))
            if (id == command) return true;
        return false;
    }

    TestFrame frame;
    TNSESSION* session = nullptr;
    HWND window = nullptr;
    platform::testing::Driver drive;

private:
    TnFrame* previousFrame_ = nullptr;
};
