// The program-item dialog against a recording service in place of the
// Program Manager.
#include "control_fixture.h"

#include <platform/commdlg.h>
#include <platform/dde.h>
#include <tvtest/sandbox.h>

#include <string>
#include <vector>

using namespace controltest;

namespace {

// Operates the toolbox's modal dialogs and checks what reaches the Program Manager.
// TV_CmdStrInterface and TV_DlgIcon do not return until their dialog ends, so a test first queues
// its steps with drive.Later and then makes the call; the steps fill in, read and close the
// dialogs while it runs. The delays set the order of the steps and must leave each dialog time to
// open. A DDE service registered as PROGMAN collects the commands, which are compared after the
// call has returned. SaveAsIcon builds on the same fixture for the save dialog that can lead on to
// the program item dialog.
class ProgramItem : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        platform::dde::Service service;
        // answering is read at the time of the connection, so a test can still switch the service
        // off after SetUp.
        service.connect = [this](const std::string& topic) { return answering && topic == "PROGMAN"; };
        service.execute = [this](const std::string&, const std::string& command) {
            commands.push_back(command);
            return true;
        };
        service.request = [](const std::string&, const std::string& item) -> std::optional<std::string> {
            // "Unfinished" lacks a line end on purpose. The null is added as a character of its
            // own, so it becomes part of the reply's data.
            if (item == "GROUPS") return std::string("Main\r\nTarvic\r\nUnfinished") + '\0';
            return std::nullopt;
        };
        platform::dde::SetService("PROGMAN", service);
        char path[260] = "";
        GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path);
        program = path;
    }
    // The service's functions hold this fixture's address, so they are removed before the fixture
    // goes away.
    void TearDown() override {
        platform::dde::SetService("PROGMAN", std::nullopt);
        ControlTest::TearDown();
    }
    // Finds the dialog by its title and gives null when it is not open. Being static, it can be
    // used in steps that capture nothing.
    static HWND Dialog() { return FindWindowA(nullptr, "Save as Icon"); }
    // The control ids used here are 101 for the group, 102 for the description and 103 for the
    // command line; 104 is the button that opens Change Icon.
    static std::string Item(int id) {
        char text[260] = "";
        GetDlgItemTextA(Dialog(), id, text, sizeof text);
        return text;
    }

    bool answering = true;
    // Commands in the order received; on success there are two, the group's and then AddItem.
    std::vector<std::string> commands;
    std::string program;
};

TEST_F(ProgramItem, DefaultsComeFromTheCallingProgram) {
    std::vector<std::string> groups;
    std::string group, description, command;
    // The texts are copied out while the dialog is open, because its controls are gone once IDOK
    // has ended it.
    drive.Later(10, [&] {
        group = Item(101);
        description = Item(102);
        command = Item(103);
        HWND combo = GetDlgItem(Dialog(), 101);
        for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char name[80] = "";
            // CB_GETLBTEXT is given no buffer size, so name must be large enough for the longest
            // group the service offers.
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            groups.emplace_back(name);
        }
        SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(TV_CmdStrInterface(parent, nullptr, nullptr, nullptr, "-f host.cfg", nullptr), 1);
    EXPECT_EQ(group, "Kestrova Terminal");
    // The default description is the file name without its folder. If there were no separator,
    // npos + 1 would wrap to 0 and leave the whole text.
    EXPECT_EQ(description, program.substr(program.find_last_of("\\/") + 1));
    EXPECT_EQ(command, program + " -f host.cfg");
    EXPECT_EQ(groups, (std::vector<std::string>{"Main", "Tarvic"})) << "a last name without its line end is dropped";
    // An assertion rather than an expectation, since the next lines index both commands.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[0].find("Kestrova Terminal"), std::string::npos);
    EXPECT_NE(commands[1].find("AddItem"), std::string::npos);
}

// Cancel must leave the Program Manager untouched: not even the command for the group is sent.
TEST_F(ProgramItem, CancelRequestsNothing) {
    drive.Later(10, [] { SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(TV_CmdStrInterface(parent, "Tools", "Host", nullptr, "", nullptr), 0);
    EXPECT_TRUE(commands.empty());
}

HWND ChangeIconDialog() { return FindWindowA(nullptr, "Change Icon"); }

// Icon... lists the icon file's icons (this test program has two); the one
// chosen there is the icon the item is asked for.
TEST_F(ProgramItem, TheIconChosenInChangeIconIsTheItemsIcon) {
    LRESULT listed = -1;
    drive.Later(10, [] {
        // Posted rather than sent: the click opens another modal dialog, and a sent message would
        // not return to this step until that dialog had closed.
        PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(104, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Dialog(), 104)));
    });
    drive.Later(200, [&] {
        HWND list = GetDlgItem(ChangeIconDialog(), 150);
        listed = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // List indexes start at 0, so this picks the second icon, which the AddItem command must
        // then name as ",1)]".
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        UpdateWindow(list);
        PostMessageA(ChangeIconDialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    drive.Later(400, [] { SendMessageA(Dialog(), WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(TV_CmdStrInterface(parent, "Tools", "Host", nullptr, "", nullptr), 1);
    EXPECT_EQ(listed, 2);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[1].find("," + program + ",1)]"), std::string::npos) << commands[1];
}

TEST_F(ProgramItem, CancelledChangeIconKeepsTheFirstIcon) {
    drive.Later(10, [] {
        PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(104, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Dialog(), 104)));
    });
    drive.Later(200, [] {
        HWND list = GetDlgItem(ChangeIconDialog(), 150);
        // The selection is moved before cancelling, so that there is a choice to discard; the
        // command must still end in ",0)]".
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        PostMessageA(ChangeIconDialog(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    drive.Later(400, [] { SendMessageA(Dialog(), WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(TV_CmdStrInterface(parent, "Tools", "Host", nullptr, "", nullptr), 1);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[1].find("," + program + ",0)]"), std::string::npos) << commands[1];
}

TEST_F(ProgramItem, BrowsingToAFileWithoutIconsSaysSoAndCancels) {
    // The file is written through its path on the host and later typed into the Browse dialog as
    // C:\plain.txt, which names the same file.
    const std::string plain = tvtest::DriveC() + "/plain.txt";
    tvtest::WriteHostFile(plain, "no icons here\n");
    // Set before the call because the message box is modal too and appears while the call is still
    // running.
    drive.AnswerMessageBoxesWith(IDOK);
    drive.Later(10, [] {
        PostMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(104, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(Dialog(), 104)));
    });
    drive.Later(200, [] {
        // 151 is the button that opens the Browse dialog. It is posted for the same reason as the
        // click on 104.
        PostMessageA(ChangeIconDialog(), WM_COMMAND, MAKEWPARAM(151, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(ChangeIconDialog(), 151)));
    });
    bool changeIconEnded = false;
    drive.Later(400, [] {
        HWND open = FindWindowA(nullptr, "Browse Application");
        ASSERT_NE(open, nullptr);
        SetDlgItemTextA(open, edt1, "C:\\plain.txt");
        SendMessageA(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    drive.Later(700, [&] {
        // Noted before OK is sent to the outer dialog. No step closes Change Icon, so a null here
        // means that it ended by itself after the message.
        changeIconEnded = ChangeIconDialog() == nullptr;
        SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
    });
    // A failed icon choice does not cancel the item: the call still gives 1 and the item keeps
    // icon 0 of the program.
    EXPECT_EQ(TV_CmdStrInterface(parent, "Tools", "Host", nullptr, "", nullptr), 1);
    EXPECT_TRUE(changeIconEnded);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The application contains no icons !");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[1].find("," + program + ",0)]"), std::string::npos) << commands[1];
}

// Pressing OK is not enough for a result of 1. When the connection is refused, the call shows one
// message and gives 0, the same value as a cancel.
TEST_F(ProgramItem, WithoutProgramManagerTheUserIsToldAndTheResultIsZero) {
    answering = false;
    drive.AnswerMessageBoxesWith(IDOK);
    drive.Later(10, [] { SendMessageA(Dialog(), WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(TV_CmdStrInterface(parent, "Tools", "Host", nullptr, "", nullptr), 0);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("not created"), std::string::npos);
}

}  // namespace

namespace {

HWND SaveDialog() { return FindWindowA(nullptr, "Save Configuration File As..."); }

// Must run from a queued step while the save dialog is open. The box is set in both cases, so its
// initial state does not matter. ASSERT_NE needs a function that returns void and, on failure,
// leaves only this one.
void SaveAs(const char* name, bool createIcon) {
    HWND d = SaveDialog();
    ASSERT_NE(d, nullptr);
    SetDlgItemTextA(d, edt1, name);
    CheckDlgButton(d, chx1, createIcon ? BST_CHECKED : BST_UNCHECKED);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

class SaveAsIcon : public ProgramItem {
protected:
    void SetUp() override {
        ProgramItem::SetUp();
        // The names typed in the tests lie in this folder. The result is not checked, so a folder
        // that already exists does no harm.
        CreateDirectoryA("C:\\icons", nullptr);
    }
};

TEST_F(SaveAsIcon, WithoutTheBoxOnlyTheFileIsChosen) {
    std::string label;
    drive.Later(100, [&] {
        label = platform::testing::WindowText(GetDlgItem(SaveDialog(), chx1));
        SaveAs("C:\\icons\\plain.cfg", false);
    });
    char path[260] = "C:\\icons\\old.cfg";
    // path goes in with the old name and comes back with the chosen one.
    EXPECT_EQ(TV_DlgIcon(parent, "-f %s", "Host", 0, path, sizeof path), 1);
    EXPECT_EQ(label, "Create &Icon");
    EXPECT_STRCASEEQ(path, "C:\\icons\\plain.cfg");
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(SaveAsIcon, TheBoxGoesOnToTheProgramItem) {
    std::string command;
    drive.Later(100, [] { SaveAs("C:\\icons\\host.cfg", true); });
    // This later step meets the second dialog, which opens after the save dialog has closed with
    // the box checked.
    drive.Later(400, [&] {
        command = Item(103);
        SendMessageA(Dialog(), WM_COMMAND, IDOK, 0);
    });
    char path[260] = "C:\\icons\\old.cfg";
    EXPECT_EQ(TV_DlgIcon(parent, "%s", "Host", 0, path, sizeof path), 1);
    // The chosen path takes the place of %s behind the program's own path and a blank. The path is
    // compared without regard to case, the program exactly.
    EXPECT_EQ(command.substr(0, program.size() + 1), program + " ");
    EXPECT_STRCASEEQ(command.substr(program.size() + 1).c_str(), "C:\\icons\\host.cfg");
    EXPECT_EQ(commands.size(), 2u);
}

// The chosen path has 16 characters and needs 17 bytes with its null, but the buffer holds 16. The
// first 15 characters are kept, "C:\icons\abc.cf", and the call still gives 1, so the result alone
// does not tell the caller about the cut.
TEST_F(SaveAsIcon, ALongerPathIsReportedAndCut) {
    drive.Later(100, [] { SaveAs("C:\\icons\\abc.cfg", false); });
    char path[16] = "C:\\icons\\x.cfg";
    EXPECT_EQ(TV_DlgIcon(parent, "%s", "Host", 0, path, 16), 1);
    EXPECT_EQ(std::string(path), std::string("C:\\icons\\abc.cfg").substr(0, 15));
    EXPECT_FALSE(drive.MessageBoxes().empty()) << "reported through the error reporter";
}

TEST_F(SaveAsIcon, CancelLeavesThePath) {
    drive.Later(100, [] { SendMessageA(SaveDialog(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    char path[260] = "C:\\icons\\old.cfg";
    EXPECT_EQ(TV_DlgIcon(parent, "%s", "Host", 0, path, sizeof path), 0);
    EXPECT_STREQ(path, "C:\\icons\\old.cfg");
}

}  // namespace
