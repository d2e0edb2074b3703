// Key maps of the emulations, key groups from settings, keys the host
// defines and the national keyboard.
#include "keyboardtest.h"

#include "preferio.h"

#include "core/keyoutput.h"

#include <typeinfo>

#include <tvtoolbox.h>

#include <platform/win32.h>

namespace kbtest {
namespace {

using KeyMaps = KeyboardTest;

// Returned as a std::string, so a result stays valid when a later load rewrites the record.
std::string MapFile() { return KEYBOARD_MapRecord()->mapFile; }

TEST_F(KeyMaps, AnEmulationWithoutAMapKeyUsesItsNameAsTheFile) {
    EXPECT_EQ(MapFile(), "VT100.kbd");
    // Setting 6 holds the emulation type. Changing it is not enough for these tests: the map
    // follows when KEYBOARD_LoadMapFile runs.
    SetSetting(6, EMU_VT320);
    KEYBOARD_LoadMapFile(mainWindow);
    EXPECT_EQ(MapFile(), "VT320.kbd");
}

TEST_F(KeyMaps, AUserFilesKeysAreSent) {
    UseMapFile("F5 = \"hello<CR>\"\n");
    EXPECT_EQ(MapFile(), "C:\\TEST\\USER.KBD");
    Press(VK_F5);
    // Up is not in the user's file, yet it still sends the VT100 sequence: the file's keys are
    // laid over the built-in ones and do not replace the whole map.
    Press(VK_UP);
    EXPECT_EQ(peer.Received(), "hello\r\033[A");
}

TEST_F(KeyMaps, ACommandLineMapFileStaysAcrossEmulations) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/K.KBD", "F5 = \"from -K\"\n");
    // VT100 and VT220 have a map entry of their own and ANSI has none, so the loop shows the
    // override winning in both situations.
    UseConfigFile("TELNET.CFG", "[KEYBOARD]\r\nVT100=C:\\OTHER.KBD\r\nVT220=C:\\OTHER.KBD\r\n");
    KEYBOARD_SetMapFileOverride("C:\\K.KBD", 1);
    for (int type : {EMU_VT100, EMU_VT220, EMU_ANSI}) {
        SetSetting(6, type);
        KEYBOARD_LoadMapFile(mainWindow);
        EXPECT_EQ(MapFile(), "C:\\K.KBD") << type;
    }
    SetSetting(6, EMU_VT100);
    KEYBOARD_LoadMapFile(mainWindow);
    Press(VK_F5);
    EXPECT_EQ(peer.Received(), "from -K");
    // A null name ends the override. The next load goes back to the configuration's entry for the
    // emulation then set, here VT100.
    KEYBOARD_SetMapFileOverride(nullptr, 0);
    KEYBOARD_LoadMapFile(mainWindow);
    EXPECT_EQ(MapFile(), "C:\\OTHER.KBD");
}

TEST_F(KeyMaps, TheSameKindAndFileAreNotLoadedAgain) {
    UseConfigFile("TELNET.CFG", "[KEYBOARD]\r\nVT100=C:\\SAME.KBD\r\nVT220=C:\\SAME.KBD\r\nVT52=C:\\NEW.KBD\r\n");
    tvtest::WriteHostFile(tvtest::DriveC() + "/SAME.KBD", "F5 = \"first\"\n");
    tvtest::WriteHostFile(tvtest::DriveC() + "/NEW.KBD", "F5 = \"new\"\n");
    KEYBOARD_LoadMapFile(mainWindow);
    // The file changes on disk under an unchanged name, which makes a reload visible: "first"
    // after the switch to VT220 means the map in memory was kept. VT52 names another file, so that
    // one is read.
    tvtest::WriteHostFile(tvtest::DriveC() + "/SAME.KBD", "F5 = \"second\"\n");
    SetSetting(6, EMU_VT220);
    KEYBOARD_LoadMapFile(mainWindow);
    Press(VK_F5);
    EXPECT_EQ(peer.Received(), "first");
    SetSetting(6, EMU_VT52);
    KEYBOARD_LoadMapFile(mainWindow);
    Press(VK_F5);
    EXPECT_EQ(peer.Received(), "new");
}

TEST_F(KeyMaps, SettingsPutTheKeyGroupsIntoTheirSlots) {
    // Settings 40, 41 and 39 drive groups 16, 32 and 8. Keypad and cursor are inverted, so setting
    // 0 selects slot 1 and setting 1 selects slot 0, while backspace passes through unchanged. The
    // last row mixes the values to show that the groups move independently.
    const struct {
        int keypad, cursor, backspace;
        int keypadSlot, cursorSlot, backspaceSlot;
    } cases[] = {{0, 0, 0, 1, 1, 0}, {1, 1, 1, 0, 0, 1}, {1, 0, 0, 0, 1, 0}};
    for (const auto& c : cases) {
        SetSetting(40, c.keypad);
        SetSetting(41, c.cursor);
        SetSetting(39, c.backspace);
        KEYBOARD_ApplyKeyModes(mainWindow);
        EXPECT_EQ(KM_GetGroupSlot(KEYBOARD_MapRecord(), 16), c.keypadSlot);
        EXPECT_EQ(KM_GetGroupSlot(KEYBOARD_MapRecord(), 32), c.cursorSlot);
        EXPECT_EQ(KM_GetGroupSlot(KEYBOARD_MapRecord(), 8), c.backspaceSlot);
    }
    // Ties the slot to what the host gets: setting 41 at 0 puts the cursor group in slot 1, and Up
    // then sends ESC O A instead of ESC [ A.
    SetSetting(41, 0);
    KEYBOARD_ApplyKeyModes(mainWindow);
    Press(VK_UP);
    EXPECT_EQ(peer.Received(), "\033OA");
}

TEST_F(KeyMaps, KeyModesAreLeftAloneUnderTeleVideoAndWyse) {
    for (int type : {EMU_TVI950, EMU_TVI955, EMU_WYSE50, EMU_WYSE60}) {
        // The group starts in slot 0 while setting 39 asks for 1, so a slot still at 0 afterwards
        // means that the setting was ignored, not that it happened to agree.
        KEYBOARD_SetBackspaceGroup(0);
        SetSetting(6, type);
        SetSetting(39, 1);
        KEYBOARD_ApplyKeyModes(mainWindow);
        EXPECT_EQ(KM_GetGroupSlot(KEYBOARD_MapRecord(), 8), 0) << type;
        SetSetting(39, 0);
    }
}

TEST_F(KeyMaps, KindLettersFollowTheEmulationAndTheKeyboardType) {
    // Keyboard type 1 changes the letter for the VT emulations, 'h' to 'q' for VT100 and 'p' to
    // 'r' for VT340, but AT386 keeps 'j'. The family number stays the same for both types, and TTY
    // shares VT100's values.
    const struct {
        int emulation, keyboardType;
        WORD kind;
        int family;
    } cases[] = {
        {EMU_VT100, 0, 'h', 200}, {EMU_VT100, 1, 'q', 200}, {EMU_VT340, 0, 'p', 200}, {EMU_VT340, 1, 'r', 200},
        {EMU_ANSI, 0, 'j', 201},  {EMU_AT386, 1, 'j', 201}, {EMU_WYSE60, 0, 'k', 202}, {EMU_TVI955, 0, 'i', 203},
        {EMU_TTY, 0, 'h', 200},
    };
    for (const auto& c : cases) {
        SetSetting(6, c.emulation);
        SetSetting(60, c.keyboardType);
        char name[12];
        EXPECT_EQ(KEYBOARD_GetMapKind(mainWindow, name), c.kind) << c.emulation;
        EXPECT_EQ(KEYBOARD_GetKeyboardKind(), c.family) << c.emulation;
    }
}

TEST_F(KeyMaps, HostDefinedKeysReplaceTheirKeysText) {
    const std::string big(10000, 'x');
    // The define functions take different arguments, so each row wraps its call in a captureless
    // lambda, which converts to the plain function pointer. Numbers map to keys by kind of
    // definition: UDK 17 is F6, shifted 96 is Shift+F7, shifted 64 is Ctrl+F1. The last two rows
    // press F11 and expect its usual ESC [ 23 ~.
    const struct {
        void (*define)(const std::string&);
        UINT modifier, vk;
        std::string sent;
    } cases[] = {
        {[](const std::string& t) { KEYBOARD_DefineUdk(17, t.c_str()); }, 0, VK_F6, "ABC"},
        {[](const std::string& t) { KEYBOARD_DefineShiftedFunctionKey(0, 96, t.c_str(), 1); }, VK_SHIFT, VK_F7,
         "ABC"},
        {[](const std::string& t) { KEYBOARD_DefineShiftedFunctionKey(0, 64, t.c_str(), 0); }, VK_CONTROL, VK_F1,
         "ABC"},
        {[](const std::string& t) { KEYBOARD_DefineEditKey(0, 1, t.c_str()); }, 0, VK_HOME, "ABC"},
        {[](const std::string& t) { KEYBOARD_DefineFunctionKey(9, t.c_str()); }, 0, VK_F9, "ABC"},
        // Numbers the map does not know define nothing.
        {[](const std::string& t) { KEYBOARD_DefineUdk(22, t.c_str()); }, 0, VK_F11, "\033[23~"},
        {[](const std::string& t) { KEYBOARD_DefineFunctionKey(21, t.c_str()); }, 0, VK_F11, "\033[23~"},
    };
    for (const auto& c : cases) {
        // Definitions outlast a key press, so they are cleared before each row; otherwise a text
        // from an earlier row could hide a failed definition.
        KEYBOARD_ClearTermKeys();
        c.define("ABC");
        if (c.modifier) Down(c.modifier);
        Press(c.vk);
        if (c.modifier) Up(c.modifier);
        EXPECT_EQ(peer.Received(), c.sent) << c.vk;
    }
    // A definition longer than the definition buffer is cut to it.
    KEYBOARD_DefineUdk(17, big.c_str());
    Press(VK_F6);
    EXPECT_EQ(peer.Received(), std::string(KEYBOARD_DEFINITION_MAX, 'x'));
    KEYBOARD_ClearTermKeys();
    // Clearing brings back the key's built-in sequence and does not leave F6 without a text.
    Press(VK_F6);
    EXPECT_EQ(peer.Received(), "\033[17~");
}

TEST_F(KeyMaps, TeleVideoAndWyseKeysLeaveThroughTheirOwnKeyOutput) {
    // The function keys send 0x01, a letter and CR. The letter counts up from '@', so F12 gives
    // '@' + 11 = 'K', and Shift adds 0x20, turning '@' into '`'. Among these keys the two families
    // differ just in Down: 0x16 for TeleVideo, line feed for Wyse.
    const struct {
        UINT modifier, vk;
        std::string tvi, wyse;
    } keys[] = {
        {0, VK_F1, "\x01@\r", "\x01@\r"},
        {0, VK_F12, "\x01K\r", "\x01K\r"},
        {VK_SHIFT, VK_F1, "\x01`\r", "\x01`\r"},
        {0, VK_UP, "\v", "\v"},
        {0, VK_DOWN, "\x16", "\n"},
        {0, VK_LEFT, "\b", "\b"},
        {0, VK_RIGHT, "\f", "\f"},
        {0, VK_HOME, "\x1e", "\x1e"},
        {0, VK_RETURN, "\r", "\r"},
    };
    for (int type : {EMU_TVI950, EMU_TVI955, EMU_WYSE50, EMU_WYSE60}) {
        SCOPED_TRACE(type);
        UseEmulation(type);
        ASSERT_NE(g_pCurrentEmulator->m_pKeyOutput, nullptr);
        // The plain key output: compose sequences are the VT family's.
        EXPECT_EQ(typeid(*g_pCurrentEmulator->m_pKeyOutput), typeid(CKeyOutput));
        const bool wyse = type == EMU_WYSE50 || type == EMU_WYSE60;
        for (const auto& k : keys) {
            if (k.modifier) Down(k.modifier);
            Press(k.vk);
            if (k.modifier) Up(k.modifier);
            EXPECT_EQ(peer.Received(), wyse ? k.wyse : k.tvi) << k.vk;
        }
    }
}

class Countries : public KeyboardTest {
protected:
    void BeforeSession() override {
        // Set in BeforeSession so that the country is in place before the session is built; the
        // test then reads the map record without a further load.
        SetSetting(29, 49);
        KEYMAPS_ApplyCountryAgain();
    }
};

TEST_F(Countries, TheCountryCodeChoosesTheCountryWhenNoAliasIsSet) {
    EXPECT_STREQ(KEYBOARD_MapRecord()->countryAlias, "deu");
    // The alias derived from country code 49 is written back to the text settings as well as to
    // the map record.
    EXPECT_STREQ(PORTING_SettingText(68), "deu");
    ASSERT_NE(KEYBOARD_GetHostToWinTable(), nullptr);
}

}  // namespace
}  // namespace kbtest

namespace kbtest {
namespace {

using KeyConfigWindows = KeyboardTest;

TEST_F(KeyConfigWindows, TheMappingWindowBlocksTheNationalDialogUntilItCloses) {
    UseConfigFile("TELNET.CFG", "[Telnet]\r\n");
    KEYBOARD_DoKeyboardConfig(mainWindow);
    HWND window = KEYBOARD_ConfigWindow();
    ASSERT_NE(window, nullptr);
    KEYBOARD_DoInternational(mainWindow);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "The Keyboard Mapping Window is open.\nYou must close it before changing International Settings.");
    // Closing the window announces itself with a command, and the test then makes the call that
    // answers it. The window handle is null after that call.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Log().commands, std::vector<UINT>{KEYBOARD_MAPWINDOW_CLOSED});
    KEYBOARD_OnKeyMapWindowClosed(mainWindow);
    EXPECT_EQ(KEYBOARD_ConfigWindow(), nullptr);
    // The map the window showed is the emulation's from now on.
    char saved[80] = "";
    GetPrivateProfileStringA("KEYBOARD", "VT100", "", saved, sizeof saved, "C:\\TEST\\TELNET.CFG");
    EXPECT_STREQ(saved, "VT100.kbd");
    EXPECT_EQ(host.frees, 1);
}

TEST_F(KeyConfigWindows, TheNationalDialogStoresTheChosenCountry) {
    // Scheduled before KEYBOARD_DoInternational because the dialog has to be answered while that
    // call is running; the checks follow directly on its return.
    drive.Later(10, [] {
        HWND dialog = FindWindowA(nullptr, "International Settings");
        ASSERT_NE(dialog, nullptr);
        INLCOUNTRY c{};
        int index = 0;
        while (INL_GetCtyByIndex(index, &c) && std::string(c.alias) != "fra") ++index;
        // The list box row is taken to be the country's index in INL_GetCtyByIndex. LB_SETCURSEL
        // sends the dialog no selection notice, so the choice has to be picked up when OK is
        // pressed.
        SendDlgItemMessageA(dialog, 100, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    KEYBOARD_DoInternational(mainWindow);
    EXPECT_STREQ(PORTING_SettingText(71), "fra");
    EXPECT_STREQ(KEYBOARD_MapRecord()->countryAlias, "fra");
    // One load against one free: the library is released again when the dialog is done.
    EXPECT_EQ(host.loads[TVLIBID_KEYCFG], 1);
    EXPECT_EQ(host.frees, 1);
}

TEST_F(KeyConfigWindows, AMissingConfigurationLibraryOpensNothing) {
    host.missingLibraries = {TVLIBID_KEYCFG};
    KEYBOARD_DoKeyboardConfig(mainWindow);
    KEYBOARD_DoInternational(mainWindow);
    EXPECT_EQ(KEYBOARD_ConfigWindow(), nullptr);
    // Each of the two calls reports the failure with a box of its own. The count is asserted first
    // because the next line indexes the list. 126 is the Windows error for a module that was not
    // found.
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].text, "TVKEYCFG.DLL DLL could not be loaded, rc = 126");
}

}  // namespace
}  // namespace kbtest
