// The Connection Profile dialog in the frame: a profile typed on the
// Telnet page is added to the file and listed, changed and deleted.
#include "../mainfrm.h"
#include "../resource.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "framefixture.h"

#include "alias_dlg.h"
#include "../dlgres.h"
#include "porting.h"
#include "tnsettings.h"

#include <platform/testing/driver.h>
#include <platform/commdlg.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>
#include <tvctrls.h>
#include <tvtoolbox.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Works the profile dialog the way a user would and checks what reaches the screen and the file
// C:\PROF.CFG. Run queues a callback and then sends the menu command that opens the dialog; the
// callback types into fields, presses buttons and copies what it sees into the test's locals.
// Those locals, and the file read through Value, are checked once Run has returned. Each callback
// has to end by closing the dialog, because Run's SendMessage does not come back while it is open.
class ProfileDialog : public tntest::FrameFixture {
protected:
    void SetUp() override {
        // The file has to exist before StartFrame, whose command line names it.
        tvtest::WriteHostFile(tvtest::DriveC() + "/PROF.CFG", "[TELNET]\r\n");
        StartFrame("-F C:\\PROF.CFG");
        drive.AnswerMessageBoxesWith(IDYES);
    }
    // A control on a tab page is not found in the dialog under its template id. TV_TabGetID turns
    // that id, together with the page's template, into the id the control really has there.
    static HWND Page(HWND dialog, int id) {
        return ::GetDlgItem(dialog, TV_TabGetID(dialog, static_cast<WORD>(id), MAKEINTRESOURCE(IDD_PROFILE_TELNET)));
    }
    static void Type(HWND dialog, int id, const char* text) {
        // The notification below carries the id read back from the edit window, since `id` is only
        // the template's number.
        HWND edit = Page(dialog, id);
        ::SetWindowTextA(edit, text);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(edit), EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    }
    // For buttons of the dialog itself, not of a page. The send returns after the handler is done,
    // so a test may read the file on the next line.
    static void Press(HWND dialog, int id) {
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
    }
    // A missing key and a key with no text both come back as "", so an empty result alone does not
    // tell them apart.
    static std::string Value(const char* key) {
        char value[512] = "";
        ::GetPrivateProfileStringA("Hosts", key, "", value, sizeof value, "C:\\PROF.CFG");
        return value;
    }
    // Runs the dialog while `act` works it.
    void Run(const std::function<void(HWND)>& act) {
        // Queued before the command is sent, as nothing after the SendMessage runs until the
        // dialog closes. The callback is copied into the timer's lambda.
        drive.Later(20, [act] {
            HWND dialog = ::GetActiveWindow();
            // A failed ASSERT leaves only this lambda; Run itself goes on.
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        frame->SendMessage(WM_COMMAND, IDM_CONN_PROFILE, 0);
        drive.Idle();
    }
};

TEST_F(ProfileDialog, ATelnetProfileIsAddedListedChangedAndDeleted) {
    std::string listed, added, changed, deleted;
    // Starts at -1 so that a callback that never got this far is not taken for an empty list.
    int rowsAfterDelete = -1;
    std::string listClass;
    int widths[2] = {0, 0}, client = 0;
    Run([&](HWND dialog) {
        HWND profiles = ::GetDlgItem(dialog, IDC_PROFILE_LIST);
        char cls[32] = "";
        ::GetClassNameA(profiles, cls, sizeof cls);
        listClass = cls;
        ::SendMessageA(profiles, 1126, 2, reinterpret_cast<LPARAM>(widths));  // the column widths
        RECT rc{};
        ::GetClientRect(profiles, &rc);
        client = rc.right - rc.left;
        Type(dialog, IDC_PROFILE_DESCRIPTION, "home");
        Type(dialog, IDC_PROFILE_HOST, "first.example");
        Press(dialog, IDC_PROFILE_ADD);
        // Read while the dialog is still open: Add writes the profile at once and does not wait
        // for OK.
        added = Value("home");
        HWND list = ::GetDlgItem(dialog, IDC_PROFILE_LIST);
        char type[256] = "", name[256] = "";
        ::TVLBGetCellData(list, 0, 0, type);
        ::TVLBGetCellData(list, 0, 1, name);
        listed = std::string(type) + "\t" + name;
        // Picking the row shows the profile; a new host and Modify.
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // Only the host is typed anew. The description stays "home" as loaded, so Modify writes
        // under the same key. The row is then selected again without an LBN_SELCHANGE, which
        // leaves the typed host on the page.
        Type(dialog, IDC_PROFILE_HOST, "second.example");
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        Press(dialog, IDC_PROFILE_MODIFY);
        changed = Value("home");
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        Press(dialog, IDC_PROFILE_DELETE);
        deleted = Value("home");
        rowsAfterDelete = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
        Press(dialog, IDOK);
    });
    // No port was typed, so 23 is the page's default. The 16 characters compared are the host (13)
    // and ",23" (3); the rest of the line is not checked.
    EXPECT_EQ(added.substr(0, 16), "first.example,23");
    EXPECT_EQ(listed, "Telnet\thome");
    EXPECT_EQ(changed.substr(0, 17), "second.example,23");
    EXPECT_EQ(deleted, "");
    EXPECT_EQ(rowsAfterDelete, 0);
    EXPECT_EQ(listClass, "TVListBox");
    EXPECT_GT(widths[0], 9) << "the type column fits a type name";
    // The two columns fill the list's client width exactly, with no gap and no overhang.
    EXPECT_EQ(widths[0] + widths[1], client);
}

TEST_F(ProfileDialog, UserAndPasswordFieldsFollowTheirPrompts) {
    // Each flag starts as the opposite of what is expected, so a callback that did not run fails
    // all four checks.
    bool userAtStart = true, userWithPrompt = false, passwordWithoutItsPrompt = true, passwordWithIt = false;
    Run([&](HWND dialog) {
        userAtStart = ::IsWindowEnabled(Page(dialog, IDC_PROFILE_USER)) != 0;
        Type(dialog, IDC_PROFILE_LOGINPROMPT, "login:");
        userWithPrompt = ::IsWindowEnabled(Page(dialog, IDC_PROFILE_USER)) != 0;
        // The login prompt alone must not open the password field; that one waits for its own
        // prompt.
        passwordWithoutItsPrompt = ::IsWindowEnabled(Page(dialog, IDC_PROFILE_PASSWORD)) != 0;
        Type(dialog, IDC_PROFILE_PASSWORDPROMPT, "Password:");
        passwordWithIt = ::IsWindowEnabled(Page(dialog, IDC_PROFILE_PASSWORD)) != 0;
        // Yes to the question about the unsaved page lets OK close the dialog, so that Run can
        // return.
        drive.AnswerMessageBoxesWith(IDYES);
        Press(dialog, IDOK);
    });
    EXPECT_FALSE(userAtStart);
    EXPECT_TRUE(userWithPrompt);
    EXPECT_FALSE(passwordWithoutItsPrompt);
    EXPECT_TRUE(passwordWithIt);
    bool asked = false;
    for (const auto& box : drive.MessageBoxes()) {
        asked = asked || box.text == "Connection Profile not saved.\nAre you sure you want to exit?";
    }
    EXPECT_TRUE(asked) << "the unsaved page is asked about";
}

TEST_F(ProfileDialog, TheLoginScriptButtonPutsTheChosenFileInItsField) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/login.scr", "send x\r\n");
    std::string field;
    Run([&](HWND dialog) {
        // The file dialog is modal inside the profile dialog, so its answer is queued before the
        // click that opens it.
        drive.Later(20, [] {
            HWND open = ::GetActiveWindow();
            ::SetDlgItemTextA(open, edt1, "C:\\login.scr");
            ::SendMessageA(open, WM_COMMAND, IDOK, 0);
        });
        // The button sits on the page, so Press, which looks ids up in the dialog itself, would
        // not find it.
        HWND button = Page(dialog, IDC_PROFILE_LOGINBROWSE);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
        field = platform::testing::WindowText(Page(dialog, IDC_PROFILE_LOGINSCRIPT));
        drive.AnswerMessageBoxesWith(IDYES);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(field, "C:\\login.scr");
}

// The port is a numeric box of 0 to 65535: a larger number is pulled back,
// and the number shown is the one written.
TEST_F(ProfileDialog, ThePortIsANumericBoxWhoseNumberIsWritten) {
    std::string portClass, pulledBack;
    Run([&](HWND dialog) {
        HWND port = Page(dialog, IDC_PROFILE_PORT);
        char cls[32] = "";
        ::GetClassNameA(port, cls, sizeof cls);
        portClass = cls;
        drive.AnswerMessageBoxesWith(IDOK);
        ::SetWindowTextA(port, "70000");
        // The number is read from the box's first child window, which holds the text shown.
        pulledBack = platform::testing::WindowText(::GetWindow(port, GW_CHILD));
        Type(dialog, IDC_PROFILE_DESCRIPTION, "far");
        Type(dialog, IDC_PROFILE_HOST, "far.example");
        ::SetWindowTextA(port, "2424");
        Press(dialog, IDC_PROFILE_ADD);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(portClass, "TVNUMBOXClass");
    EXPECT_EQ(pulledBack, "65535");
    // The comma after 2424 is part of the comparison, so a longer number such as 24240 would fail.
    EXPECT_EQ(Value("far").substr(0, 17), "far.example,2424,");
}

TEST_F(ProfileDialog, AnEqualsSignInTheDescriptionIsRefused) {
    Run([&](HWND dialog) {
        Type(dialog, IDC_PROFILE_DESCRIPTION, "a=b");
        Press(dialog, IDC_PROFILE_ADD);
        Press(dialog, IDOK);
    });
    // The description is the key in the file. A line starting "a=b=" would read back under the key
    // "a", so that is where a wrongly written profile would show.
    EXPECT_EQ(Value("a"), "");
    bool told = false;
    for (const auto& box : drive.MessageBoxes()) told = told || box.text == "Illegal character '=' !";
    EXPECT_TRUE(told);
}

// The Async page: its dial list, and "M&ore..." on a loaded profile edits
// that profile's line, not the program's.
TEST_F(ProfileDialog, TheAsyncPageDialsAndItsMoreButtonEditsTheProfilesLine) {
    // Replaces the file SetUp wrote. The frame is already running, but the dialog has not been
    // opened yet.
    tvtest::WriteHostFile(tvtest::DriveC() + "/PROF.CFG",
                          "[TELNET]\r\n[Serial_Hosts]\r\nline=VT100\r\n[#SERIAL#line]\r\nCom=3\r\nBaud=1152\r\n"
                          "Dial=<Direct>\r\n");
    const DWORD async = 2, set = 1;
    PORTING_SetSetting(TNSET_CONNECTIONTYPE, &async);
    PORTING_SetSetting(TNSET_SERIALSET, &set);
    // A copy of the program's own line settings from before the dialog, to compare with at the
    // end.
    TNSERIALBLOCK program{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &program);
    std::vector<std::string> words;
    std::string shownDial;
    int portShown = -1;
    bool listKept = true;
    Run([&](HWND dialog) {
        // The same lookup as Page, for the serial page's template.
        auto serial = [dialog](int id) {
            return ::GetDlgItem(dialog, TV_TabGetID(dialog, static_cast<WORD>(id), MAKEINTRESOURCE(IDD_PROFILE_SERIAL)));
        };
        HWND dial = serial(IDC_PROFILE_DIAL);
        for (int i = 0; i < static_cast<int>(::SendMessageA(dial, CB_GETCOUNT, 0, 0)); ++i) {
            char word[64] = "";
            ::SendMessageA(dial, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(word));
            words.push_back(word);
        }
        HWND list = ::GetDlgItem(dialog, IDC_PROFILE_LIST);
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        shownDial = platform::testing::WindowText(dial);
        ::SetWindowTextA(dial, "5551234");
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(dial), CBN_EDITCHANGE), reinterpret_cast<LPARAM>(dial));
        // Capturing by reference is sound here: the settings dialog opens and closes within the
        // click on More below, while these locals still live.
        drive.Later(20, [&] {
            HWND settings = ::FindWindowA(nullptr, "Asynchronous Communications Settings");
            ASSERT_NE(settings, nullptr);
            // The index counts from 0: 2 is COM3, and the 3 selected next is COM4, which the file
            // then holds as "4".
            portShown = static_cast<int>(::SendDlgItemMessageA(settings, IDC_SRL_PORT, CB_GETCURSEL, 0, 0));
            ::SendDlgItemMessageA(settings, IDC_SRL_PORT, CB_SETCURSEL, 3, 0);
            ::SendMessageA(settings, WM_COMMAND, IDOK, 0);
        });
        HWND more = serial(IDC_PROFILE_MORE);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(more), BN_CLICKED), reinterpret_cast<LPARAM>(more));
        // LB_GETCURSEL gives -1 when nothing is selected. The row has to be picked again before
        // Modify for that reason.
        listKept = ::SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0;
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        // One Modify writes both edits: the port from the settings dialog and the number typed in
        // the dial box.
        Press(dialog, IDC_PROFILE_MODIFY);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(words, (std::vector<std::string>{"<Direct>", "<Answer>"}));
    EXPECT_EQ(shownDial, "<Direct>");
    EXPECT_EQ(portShown, 2) << "the profile's COM3";
    EXPECT_FALSE(listKept) << "an edited line drops the list's selection";
    char value[64] = "";
    ::GetPrivateProfileStringA("#SERIAL#line", "Com", "", value, sizeof value, "C:\\PROF.CFG");
    EXPECT_STREQ(value, "4");
    ::GetPrivateProfileStringA("#SERIAL#line", "Dial", "", value, sizeof value, "C:\\PROF.CFG");
    EXPECT_STREQ(value, "5551234");
    TNSERIALBLOCK after{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &after);
    EXPECT_EQ(after.port, program.port) << "the program's own line is left alone";
}

}  // namespace
