/*
 * Drives the Connect dialog while it runs modally and checks what ends up in the settings. Tests
 * built on the fixture prepare settings or a config file, then give Run an action that works on
 * the open window and has to end the dialog itself, since Run returns only after it closes. The
 * settings are then read back with the PORTING_ calls. Controls on the tab pages are reached
 * through TV_TabGetID, as the pages share template ids. One test leaves the fixture aside and
 * types into the real program, running as a process of its own against a telnet server.
 */
#include "dialogtest.h"
#include "dlgres.h"
#include "hostdlg.h"
#include "tnapp.h"
#include "tnhost.h"
#include "telnetprocess.h"

#include "peers.h"

#include <tvtoolbox.h>

#include <algorithm>
#include <cstring>

namespace {

using tntest::DialogTest;
// The window title serves twice: WithDialog finds the dialog of this process by it, and the
// end-to-end test finds the one in the separate program.
constexpr char kCaption[] = "Connection Dialog";

// Gives each test three enabled connection types, type 1 as the stored one and the frame's
// services installed. A test that needs another state overwrites these settings before it calls
// Run.
class ConnectDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The bare section brings no stored profiles; tests that need some call UseConfigFile
        // again with a host section.
        UseConfigFile("[TELNET]\n");
        // With all three at 0 the dialog would answer with a message instead of opening, so they
        // are switched on here.
        for (UINT id : {TNSET_TELNETENABLED, TNSET_SERIALENABLED, TNSET_RLOGINENABLED}) PORTING_SetIntDirect(id, 1);
        const DWORD telnet = 1;
        PORTING_SetSetting(TNSET_CONNECTIONTYPE, &telnet);
        // The program's services, as the main frame installs them.
        TNAPP_InstallFrameHost();
    }
    void TearDown() override {
        // Takes back what SetUp installed before the base class cleans up, so the next test does
        // not start with this one's host.
        TN_SetHost(nullptr);
        DialogTest::TearDown();
    }
    // Turns a template id into the id the control has inside the open dialog. The page template is
    // part of the lookup because IDC_CON_HOST, for one, is on the Rlogin page too.
    static int Telnet(HWND dlg, int control) {
        return TV_TabGetID(dlg, static_cast<WORD>(control), MAKEINTRESOURCE(IDD_CONNECT_TELNET));
    }
    // LB_SETCURSEL sends no notification to the parent, so the WM_COMMAND is sent by hand. The
    // code decides what the dialog sees: LBN_SELCHANGE for a selection, LBN_DBLCLK for a double
    // click.
    static void ChooseRow(HWND dlg, int row, WORD code) {
        HWND list = ::GetDlgItem(dlg, IDC_CON_PROFILES);
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_CON_PROFILES, code), reinterpret_cast<LPARAM>(list));
    }
    // Gives back the dialog's own result: IDOK when it was accepted, 0 when it was cancelled.
    int Run(std::function<void(HWND)> act) {
        return WithDialog(kCaption, act, [] { return HOST_DoConnectDialog(nullptr); });
    }
};

TEST_F(ConnectDialogTest, TelnetPageStoresHostPortAndTheEmulationsReplyAndRows) {
    // PORTING_SetSetting gets only an address, so the variable's type has to fit the setting: a
    // BYTE for the emulation, a DWORD for the row count.
    const BYTE vt320 = EMU_VT320;
    PORTING_SetSetting(TNSET_EMULATION, &vt320);
    const DWORD rows = 24;
    PORTING_SetSetting(TNSET_SCREENROWS, &rows);
    PORTING_SetSetting(TNSET_HOST, "old.example");
    const int r = Run([&](HWND dlg) {
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(dlg, Telnet(dlg, IDC_CON_HOST))), "old.example");
        EXPECT_EQ(Selected(dlg, Telnet(dlg, IDC_CON_EMULATE)), "VT320");
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_HOST), "127.0.0.1");
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_PORT), "2323");
        // Only the emulation is picked here. The terminal reply "ANSI" and the change from 24 to
        // 25 rows checked below both follow from this choice.
        SelectCombo(dlg, Telnet(dlg, IDC_CON_EMULATE), "ANSI-BBS");
        Press(dlg, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "127.0.0.1");
    EXPECT_EQ(PORTING_GetInt(TNSET_PORT), 2323u);
    EXPECT_EQ(PORTING_GetInt(TNSET_EMULATION), static_cast<DWORD>(EMU_ANSIBBS));
    EXPECT_STREQ(PORTING_SettingText(TNSET_TERMINALREPLY), "ANSI");
    EXPECT_EQ(PORTING_GetInt(TNSET_SCREENROWS), 25u);
    EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 1u);
    // The host was typed and no profile chosen, so the profile name is stored blank.
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "");
}

TEST_F(ConnectDialogTest, EmptyHostOrPortZeroKeepsTheDialogOpen) {
    bool stayed = false;
    const int r = Run([&](HWND dlg) {
        // The answer has to be arranged before OK is pressed, because the message box is modal and
        // Press would otherwise wait on it.
        drive.AnswerMessageBoxesWith(IDOK);
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_HOST), "  ");
        // Two blanks count as no host at all.
        Press(dlg, IDOK);
        ASSERT_FALSE(drive.MessageBoxes().empty());
        EXPECT_EQ(drive.MessageBoxes().back().text, "Invalid host name.");
        EXPECT_EQ(drive.MessageBoxes().back().caption, "Telnet");
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_HOST), "h");
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_PORT), "0");
        // The count is taken before the second OK, so an extra box for port 0 would show as a
        // difference.
        const size_t boxes = drive.MessageBoxes().size();
        Press(dlg, IDOK);
        EXPECT_EQ(drive.MessageBoxes().size(), boxes);  // only the field is selected
        // Read inside the action, while the dialog can still be open; after Run it is gone either
        // way.
        stayed = ::IsWindowVisible(dlg) != FALSE;
        Press(dlg, IDCANCEL);
    });
    EXPECT_TRUE(stayed);
    // Cancel comes back as 0 here, not as IDCANCEL.
    EXPECT_EQ(r, 0);
}

TEST_F(ConnectDialogTest, NoTypeEnabledShowsTheMessageAndOnlyAsyncMakesTypeTwo) {
    for (UINT id : {TNSET_TELNETENABLED, TNSET_SERIALENABLED, TNSET_RLOGINENABLED}) PORTING_SetIntDirect(id, 0);
    // Called directly and not through Run, as no dialog opens for an action to work on.
    EXPECT_EQ(HOST_DoConnectDialog(nullptr), 0);
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_NE(drive.MessageBoxes().back().text.find("All connection types are currently disabled."), std::string::npos);

    // Now only the serial type is enabled while the stored type is still 1. The dialog has to move
    // to type 2 and drop the profile name "p", and both remain after Cancel.
    PORTING_SetIntDirect(TNSET_SERIALENABLED, 1);
    PORTING_SetSetting(TNSET_PROFILENAME, "p");
    // Marks the line as already set, which keeps the question about missing asynchronous
    // parameters out of this test.
    const DWORD serialSet = 1;
    PORTING_SetSetting(TNSET_SERIALSET, &serialSet);
    Run([&](HWND dlg) { Press(dlg, IDCANCEL); });
    EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 2u);
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "");
}

TEST_F(ConnectDialogTest, ChoosingAProfileFillsThePageAndTypingAHostDropsIt) {
    // An entry reads name=host,port,emulation, so this one has to fill the page with work.example,
    // 2424 and VT220.
    UseConfigFile("[TELNET]\n[Hosts]\nwork=work.example,2424,VT220\n");
    const int r = Run([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, IDC_CON_PROFILES);
        ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
        ChooseRow(dlg, 0, LBN_SELCHANGE);
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(dlg, Telnet(dlg, IDC_CON_HOST))), "work.example");
        EXPECT_EQ(DLG_GetText(dlg, Telnet(dlg, IDC_CON_PORT)), "2424");
        EXPECT_EQ(Selected(dlg, Telnet(dlg, IDC_CON_EMULATE)), "VT220");
        Press(dlg, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "work");
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "work.example");
    EXPECT_EQ(PORTING_GetInt(TNSET_PORT), 2424u);

    // The second run starts from what the first one stored. Text set by a program brings no edit
    // notification from a combo box, so CBN_EDITCHANGE is sent by hand to make the new host count
    // as typed.
    Run([&](HWND dlg) {
        // The stored profile is selected again; another host drops it.
        HWND list = ::GetDlgItem(dlg, IDC_CON_PROFILES);
        EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
        ::SetDlgItemTextA(dlg, Telnet(dlg, IDC_CON_HOST), "other.example");
        ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(Telnet(dlg, IDC_CON_HOST), CBN_EDITCHANGE), 0);
        Press(dlg, IDOK);
    });
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "");
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "other.example");
}

TEST_F(ConnectDialogTest, DoubleClickOnAnAsyncProfileConnectsWithItsLineSettings) {
    // An async profile leaves host and port empty and keeps its line settings in a section of its
    // own, named after the profile.
    UseConfigFile("[TELNET]\n[Serial_Hosts]\nline=,,VT100\n[#SERIAL#line]\nCom=3\nBaud=1152\nDial=<Direct>\n");
    const DWORD serialSet = 1;
    PORTING_SetSetting(TNSET_SERIALSET, &serialSet);
    // No button is pressed: the double click alone has to close the dialog with IDOK.
    const int r = Run([&](HWND dlg) { ChooseRow(dlg, 0, LBN_DBLCLK); });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 2u);
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "line");
    TNSERIALBLOCK s{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &s);
    EXPECT_EQ(s.port, 3);
    // The file's Baud number is stored as it stands, 1152 in and 1152 out.
    EXPECT_EQ(s.speed, 1152);
}

// The dialog leaves the program's services in place while it runs: what the
// session does meanwhile (a host's data, the button pad, the keyboard map)
// still reaches the frame, and the profile list is still filled by it.
TEST_F(ConnectDialogTest, TheProgramsServicesStayInPlaceWhileTheDialogRuns) {
    UseConfigFile("[TELNET]\n[Hosts]\nhome=h.example,23,VT100\n");
    // The address is kept, so the comparisons below show that it is the same object and not an
    // equal one.
    TnHost* installed = &TN_Host();
    TnHost* during = nullptr;
    int rows = 0;
    ASSERT_EQ(Run([&](HWND dlg) {
                  // Read from within the action, the only moment at which a host swapped in for
                  // the dialog's run would be seen.
                  during = &TN_Host();
                  rows = static_cast<int>(::SendMessageA(::GetDlgItem(dlg, IDC_CON_PROFILES), LB_GETCOUNT, 0, 0));
                  Press(dlg, IDCANCEL);
              }),
              0);
    EXPECT_EQ(during, installed);
    EXPECT_EQ(&TN_Host(), installed);
    EXPECT_EQ(rows, 1);
}

TEST_F(ConnectDialogTest, RloginPageStoresItsHostAndTheUserNames) {
    // Type 4 makes the Rlogin page the one whose fields are read on OK.
    const DWORD rlogin = 4;
    PORTING_SetSetting(TNSET_CONNECTIONTYPE, &rlogin);
    const int r = Run([&](HWND dlg) {
        // The same template id as the Telnet page's host field; the page template tells them
        // apart.
        const int host = TV_TabGetID(dlg, IDC_CON_HOST, MAKEINTRESOURCE(IDD_CONNECT_RLOGIN));
        ::SetDlgItemTextA(dlg, host, "r.example");
        // Scheduled before the users button's command is sent, because that command opens a modal
        // dialog and returns only once this callback has closed it.
        drive.Later(10, [&] {
            HWND users = ::FindWindowA(nullptr, "User Name");
            ASSERT_NE(users, nullptr);
            ::SetDlgItemTextA(users, IDC_USR_LOCAL, "me");
            ::SetDlgItemTextA(users, IDC_USR_REMOTE, "you");
            Press(users, IDOK);
        });
        ::SendMessageA(dlg, WM_COMMAND, TV_TabGetID(dlg, IDC_CON_USERS, MAKEINTRESOURCE(IDD_CONNECT_RLOGIN)), 0);
        Press(dlg, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 4u);
    // Host and both user names are stored together in one block, so the host is checked here and
    // not in TNSET_HOST.
    TNRLOGINBLOCK block{};
    PORTING_GetSetting(TNSET_RLOGIN, &block);
    EXPECT_STREQ(block.host, "r.example");
    EXPECT_STREQ(block.localUser, "me");
    EXPECT_STREQ(block.remoteUser, "you");
}

TEST_F(ConnectDialogTest, AsyncWithoutAModemRefusesANumber) {
    const DWORD async = 2, set = 1;
    PORTING_SetSetting(TNSET_CONNECTIONTYPE, &async);
    PORTING_SetSetting(TNSET_SERIALSET, &set);
    bool stayed = false;
    Run([&](HWND dlg) {
        const int dial = TV_TabGetID(dlg, IDC_CON_DIAL, MAKEINTRESOURCE(IDD_CONNECT_ASYNC));
        // No modem on the port: the field shows "<Direct>" greyed.
        EXPECT_EQ(DLG_GetText(dlg, dial), "<Direct>");
        // A greyed field still accepts text set by a program. That gets a number past the disabled
        // control, so the check made on OK is reached.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, dial)));
        ::SetDlgItemTextA(dlg, dial, "5551234");
        drive.AnswerMessageBoxesWith(IDOK);
        Press(dlg, IDOK);
        ASSERT_FALSE(drive.MessageBoxes().empty());
        EXPECT_EQ(drive.MessageBoxes().back().text, "No modem is configured for this port.");
        EXPECT_EQ(drive.MessageBoxes().back().caption, "Async");
        stayed = ::IsWindowVisible(dlg) != FALSE;
        Press(dlg, IDCANCEL);
    });
    EXPECT_TRUE(stayed);
}

TEST_F(ConnectDialogTest, AsyncPageWithTheLineNeverSetOffersDetection) {
    const DWORD async = 2, unset = 0;
    PORTING_SetSetting(TNSET_CONNECTIONTYPE, &async);
    PORTING_SetSetting(TNSET_SERIALSET, &unset);
    // Set before Run because the question can come up while the dialog is opening, before the
    // action has its turn.
    drive.AnswerMessageBoxesWith(IDNO);
    Run([&](HWND dlg) { Press(dlg, IDCANCEL); });
    bool offered = false;
    // Searches all recorded boxes, so the test does not depend on the place the question has among
    // them.
    for (const auto& box : drive.MessageBoxes())
        offered = offered || box.text == "Asynchronous parameters are not set.\nDo you want to set them now?";
    EXPECT_TRUE(offered);
}

// The program without a host: its start opens the dialog; the real Telnet
// server's port stored, the typed host and OK connect to the login prompt.
TEST(ConnectDialogEndToEnd, TypedHostConnectsToTheRealServer) {
    // The test needs a real telnetd; a machine without one skips it and does not fail.
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(tntest::WriteLoginProgram()));
    // Written after the server has started, because its port is known only then. Host stays empty
    // so that the program has to ask for it.
    tvtest::WriteHostFile(tvtest::DriveC() + "/CONNECT.CFG",
                          "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\nExitOnDisconnect=Yes\nHost=\nPort=" +
                              std::to_string(server.port()) + "\n");
    tntest::TelnetProcess telnet;
    ASSERT_TRUE(telnet.Start({"-F", "C:\\CONNECT.CFG"}));
    auto& remote = telnet.Remote();
    HWND frame = remote.WaitForMainWindow();
    ASSERT_NE(frame, nullptr);
    // No host: nothing connects at the start; "&Connect" (250) asks.
    ASSERT_TRUE(remote.WaitIdle());
    // Alt is held down while C is pressed, which picks the menu entry by its underlined letter.
    remote.Key(VK_MENU, true);
    remote.KeyPress('C');
    remote.Key(VK_MENU, false);
    HWND dialog = nullptr;
    // The dialog belongs to another process and appears in its own time, so it is polled for, with
    // a limit that turns a missing dialog into a failure.
    for (int i = 0; i < 200 && !dialog; ++i) {
        dialog = remote.FindWindow("#32770", kCaption);
        if (!dialog) remote.WaitIdle(100);
    }
    ASSERT_NE(dialog, nullptr) << "no Connect dialog";
    // The focus is in the host field; the port is the one stored.
    remote.Type("127.0.0.1\r");
    // The prompt on the screen shows the whole path working: the typed host, the stored port, the
    // connection and the drawn text.
    ASSERT_TRUE(remote.WaitForText(frame, "login:")) << remote.Text(frame);
}

}  // namespace

namespace {
// Tab from the host field walks the page's fields: emulation, then port.
TEST_F(ConnectDialogTest, TabFromTheHostFieldReachesTheEmulationAndThePort) {
    std::vector<int> walked, expected;
    Run([&](HWND dlg) {
        // Filled inside the action because the real control ids can be looked up only while the
        // dialog exists.
        expected = {Telnet(dlg, IDC_CON_EMULATE), Telnet(dlg, IDC_CON_PORT)};
        // Tab moves the focus only if the dialog sees the key through IsDialogMessage, so each
        // message is offered to it first.
        drive.SetPreTranslate([dlg](MSG& m) { return ::IsDialogMessageA(dlg, &m) != FALSE; });
        ::SetFocus(::GetDlgItem(dlg, Telnet(dlg, IDC_CON_HOST)));
        for (int i = 0; i < 2; ++i) {
            drive.Key(VK_TAB);
            // The numeric box hands the focus to its own edit field.
            HWND focus = ::GetFocus();
            // A focus window whose parent is not the dialog is the inner edit field; its parent is
            // the control that carries the id.
            if (::GetParent(focus) != dlg) focus = ::GetParent(focus);
            walked.push_back(::GetDlgCtrlID(focus));
        }
        // Removed before the dialog closes, since the hook holds its window handle.
        drive.SetPreTranslate(nullptr);
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(walked, expected);
}
}  // namespace

namespace {
// The profile list's type column fits the wider type name and 9 pixels; the
// name column takes the rest.
TEST_F(ConnectDialogTest, TheProfileListsTypeColumnFitsTheWiderTypeName) {
    // Starting at -1 makes a message that fills in nothing show up as a failure.
    int widths[2] = {-1, -1};
    int widest = 0, client = 0;
    Run([&](HWND dlg) {
        HWND list = ::GetDlgItem(dlg, IDC_CON_PROFILES);
        ::SendMessageA(list, 1126, 2, reinterpret_cast<LPARAM>(widths));  // the column widths
        HDC dc = ::GetDC(list);
        // A fresh device context has the system font, so the list's own font is selected to
        // measure the names as the list draws them.
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(list, WM_GETFONT, 0, 0)));
        for (const char* name : {"Telnet", "Async"}) {
            SIZE size{};
            ::GetTextExtentPoint32A(dc, name, static_cast<int>(std::strlen(name)), &size);
            widest = std::max(widest, static_cast<int>(size.cx));
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(list, dc);
        RECT rc{};
        ::GetClientRect(list, &rc);
        client = rc.right - rc.left;
        Press(dlg, IDCANCEL);
    });
    ASSERT_GT(widest, 0);
    // With a widest name of 30 pixels, for example, the type column has to be 39 and the name
    // column the client width less 39.
    EXPECT_EQ(widths[0], widest + 9);
    EXPECT_EQ(widths[0] + widths[1], client);
}
}  // namespace
