// Menu commands from the keyboard: the command table, its enabled flags and
// the frame's update handlers.
#include "keyboardtest.h"

#include "keyboard_internal.h"

#include <framework/afxwin.h>
#include <platform/win32.h>

namespace kbtest {
namespace {

// The frame's update handlers as far as the tests need them: Paste as the
// test says, Connect always enabled, every other command without one.
class CUpdateFrame : public CWnd {
public:
    void OnUpdatePaste(CCmdUI* ui) { ui->Enable(pasteEnabled); }
    void OnUpdateConnect(CCmdUI* ui) { ui->Enable(TRUE); }
    BOOL pasteEnabled = FALSE;
    DECLARE_MESSAGE_MAP()
};

// Just update entries are mapped here, no command handlers, so the tests see a command that ran
// through Log().commands and not through an effect on the frame.
BEGIN_MESSAGE_MAP(CUpdateFrame, CWnd)
ON_UPDATE_COMMAND_UI(221, OnUpdatePaste)
ON_UPDATE_COMMAND_UI(250, OnUpdateConnect)
END_MESSAGE_MAP()

class Commands : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        frame.Attach(mainWindow);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: frame gives up the window handle before the base
        // class tears its fixture down, so the C++ object does not outlive the window while still
        // attached to it.
        frame.Detach();
        KeyboardTest::TearDown();
    }
    size_t Beeps() { return platform::user::RecordedBeeps().size(); }

    CUpdateFrame frame;
};

TEST_F(Commands, ACommandRunsOnlyWhenItsUpdateHandlerEnablesIt) {
    // The number passed in is the command's id plus 9000, while the result and the logged command
    // are the plain id: 9221 with Paste enabled returns 221 and logs 221. The bare id 250 is
    // therefore unknown, just like 9300. A disabled command beeps, an unknown one stays silent.
    const struct {
        int number;
        BOOL pasteEnabled;
        int result;
        bool beeps;
        std::vector<UINT> sent;
    } cases[] = {
        {9221, FALSE, TNKBCMD_DISABLED, true, {}},
        {9221, TRUE, 221, false, {221}},
        {9250, FALSE, 250, false, {250}},
        {9202, FALSE, TNKBCMD_DISABLED, true, {}},  // no update handler: not enabled
        {9300, FALSE, TNKBCMD_UNKNOWN, false, {}},
        {250, FALSE, TNKBCMD_UNKNOWN, false, {}},
    };
    for (const auto& c : cases) {
        // Both the log and the beep count are taken afresh for each row, so a command or beep of
        // an earlier row cannot satisfy a later one.
        Log() = {};
        frame.pasteEnabled = c.pasteEnabled;
        const size_t beeps = Beeps();
        EXPECT_EQ(TNKBCMD_Execute(mainWindow, c.number), c.result) << c.number;
        EXPECT_EQ(Beeps() > beeps, c.beeps) << c.number;
        EXPECT_EQ(Log().commands, c.sent) << c.number;
    }
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Commands, GreyingAMenuItemClearsTheTablesEnabledBit) {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 221, "Paste");
    AppendMenuA(menu, MF_STRING, 999, "Other");
    const auto flags = [](UINT command) {
        const KMCMDTABLE* t = TNKBCMD_Table();
        for (DWORD i = 0; i < t->count; ++i)
            if (t->entries[i].command == command) return t->entries[i].flags;
        // All bits set stands for "no such entry", which keeps a command missing from the table
        // apart from a disabled one, whose flags are 0.
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(flags(221), 0u);
    TNKBCMD_EnableMenuItem(menu, 221, MF_ENABLED);
    EXPECT_EQ(flags(221), 1u);
    TNKBCMD_EnableMenuItem(menu, 221, MF_GRAYED);
    EXPECT_EQ(flags(221), 0u);
    EXPECT_EQ(GetMenuState(menu, 221, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    // Command 999 is on the menu but not in the table; greying it must not create an entry.
    TNKBCMD_EnableMenuItem(menu, 999, MF_GRAYED);
    EXPECT_EQ(flags(999), 0xFFFFFFFFu);
    DestroyMenu(menu);
}

TEST_F(Commands, AKeyMappedToACommandRunsIt) {
    UseMapFile("Ctrl+F12 = command Connect\nCtrl+F11 = command NoSuchCommand\n");
    Down(VK_CONTROL);
    // A command the table does not know leaves the key unmapped, and the
    // modifiers as they were.
    Press(VK_F11);
    // Control is pressed once for both keys. If the failed F11 lookup lost the modifier, the F12
    // press below would not match Ctrl+F12.
    EXPECT_EQ(KEYBOARD_ModifierBits(), KMKEY_LCTRL);
    EXPECT_TRUE(Log().commands.empty());
    Press(VK_F12);
    EXPECT_EQ(Log().commands, std::vector<UINT>{250});
    Up(VK_CONTROL);
}

TEST_F(Commands, MacrosSendTextRunScriptsAndCommands) {
    const struct {
        const char* macro;
        int result;
        const char* sent;
        std::vector<UINT> commands;
    } cases[] = {
        {"ls<CR>", 1, "ls\r", {}},
        {"<PF1>", 1, "\033OP", {}},
        {"script:logon.scr", 1, "", {312}},
        {"command:Connect", 1, "", {250}},
        {"command:Nothing", 0, "", {}},
        {"", 0, "", {}},
    };
    for (const auto& c : cases) {
        Log() = {};
        KEYBOARD_SetMacroText(c.macro);
        EXPECT_EQ(KEYBOARD_ExecuteMacro(mainWindow), c.result) << c.macro;
        drive.Idle();
        EXPECT_EQ(peer.Received(), c.sent) << c.macro;
        EXPECT_EQ(Log().commands, c.commands) << c.macro;
    }
    // The script row logs command 312 and leaves the name here. The later rows, a command and two
    // macros that fail with 0, do not clear it.
    EXPECT_STREQ(KEYBOARD_PendingScript(), "logon.scr");
}

}  // namespace
}  // namespace kbtest
