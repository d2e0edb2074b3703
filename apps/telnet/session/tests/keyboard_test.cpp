// Typed keys through the view, the keyboard map and the VT100's key output
// to a host on loopback.
#include "keyboardtest.h"

#include "keyboard_internal.h"

#include <platform/win32.h>

namespace kbtest {
namespace {

using Keyboard = KeyboardTest;

TEST_F(Keyboard, VtKeysReachTheHost) {
    // With NumLock on, the keypad rows start from digits, and ESC = has something to change.
    SetToggle(VK_NUMLOCK, true);
    // Rows run in order on one session, and a mode set by the host lasts into later rows. ESC [
    // ?1h is therefore undone by ESC [ ?1l in the next row, and ESC = by ESC >, before the rows
    // that expect the normal sequences.
    const struct {
        const char* hostFirst;  // what the host sends before the key
        UINT vk;
        const char* sent;
    } cases[] = {
        {"", VK_UP, "\033[A"},
        {"", VK_LEFT, "\033[D"},
        {"\033[?1h", VK_UP, "\033OA"},
        {"\033[?1l", VK_DOWN, "\033[B"},
        {"", VK_NUMPAD5, "5"},
        {"\033=", VK_NUMPAD5, "\033Ou"},
        {"\033>", VK_NUMPAD1, "1"},
        {"", VK_BACK, "\x7f"},
        {"", VK_RETURN, "\r"},
        {"", VK_F1, "\033OP"},
        {"", VK_F4, "\033OS"},
        {"", VK_F6, "\033[17~"},
        {"", VK_DELETE, "\033[3~"},
        {"", 'A', "a"},
        {"", VK_SPACE, " "},
    };
    for (const auto& c : cases) {
        FromHost(c.hostFirst);
        Press(c.vk);
        // The message skips the leading ESC so that it prints readably. An empty string is not
        // advanced, since that would step past its terminator.
        EXPECT_EQ(peer.Received(), c.sent) << "key " << c.vk << " after \"" << c.hostFirst + (c.hostFirst[0] ? 1 : 0)
                                           << "\"";
    }
}

TEST_F(Keyboard, TypedTextWithShiftAndControlIsSentAsCharacters) {
    drive.Type("Ab\x03");
    EXPECT_EQ(peer.Received(), "Ab\x03");
}

TEST_F(Keyboard, BackspaceSendsBackspaceWhenTheSettingSaysSo) {
    SetSetting(39, 1);
    // The setting takes effect through this call, which is why it is repeated after the value is
    // put back.
    KEYBOARD_ApplyKeyModes(mainWindow);
    Press(VK_BACK);
    EXPECT_EQ(peer.Received(), "\b");
    SetSetting(39, 0);
    KEYBOARD_ApplyKeyModes(mainWindow);
    Press(VK_BACK);
    EXPECT_EQ(peer.Received(), "\x7f");
}

TEST_F(Keyboard, NewLineModeAddsLineFeedToEnter) {
    FromHost("\033[20h");
    Press(VK_RETURN);
    EXPECT_EQ(peer.Received(), "\r\n");
}

TEST_F(Keyboard, NothingIsSentWhileNotConnected) {
    SetConnected(false);
    Press(VK_UP);
    drive.Type("x");
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Keyboard, TypingDuringATransferBeepsAndSendsNothing) {
    // The session stays connected, so the silence comes from the transfer flag and not from a
    // missing connection.
    TN_SessionFlags(nullptr, TNSF_SET, TNS_TRANSFER);
    Press(VK_UP);
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Keyboard, ASoftKeySendsItsFunctionKeysText) {
    KEYBOARD_RunSoftKey(6);
    EXPECT_EQ(peer.Received(), "\033[17~");
    // A number without a function key sends nothing.
    KEYBOARD_RunSoftKey(21);
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Keyboard, SwitchingASoftKeyGroupKeepsTheRecordsSlot) {
    // 7 is a marker value: switching group 2 to slot 1 must leave the record's own slot field
    // untouched.
    KEYBOARD_MapRecord()->slot = 7;
    KEYBOARD_SetGroupSlot(1, 2);
    EXPECT_EQ(KM_GetGroupSlot(KEYBOARD_MapRecord(), 2), 1);
    EXPECT_EQ(KEYBOARD_MapRecord()->slot, 7);
}

TEST_F(Keyboard, PastedTextGoesOutAsTyped) {
    EXPECT_EQ(KEYBOARD_SendToEmulator(mainWindow, "ls\r", 3), 3);
    EXPECT_EQ(peer.Received(), "ls\r");
}

TEST_F(Keyboard, AltLettersAreLeftToTheMenus) {
    // Alt+F: WM_SYSKEYDOWN and WM_SYSCHAR go to the default processing, and
    // nothing reaches the host.
    Down(VK_MENU);
    Press('F');
    Up(VK_MENU);
    EXPECT_EQ(peer.Received(), "");
    // A result of 0 means the message was not consumed, so the caller can pass it on to the menus.
    EXPECT_EQ(KEYBOARD_TranslateKey(view, 0, 0, WM_SYSCHAR, 'f', 1 | (0x21 << 16), 1), 0);
    // Alt+Space forgets Alt; so does the system command it leads to.
    Down(VK_MENU);
    KEYBOARD_TranslateKey(view, 0, 0, WM_SYSCHAR, ' ', 1 | (0x39 << 16), 1);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
    // Alt has to go down again because the space above made the keyboard forget it; without this
    // the next check would pass trivially.
    Down(VK_MENU);
    EXPECT_EQ(KEYBOARD_TranslateKey(view, 0, 0, WM_SYSCOMMAND, SC_KEYMENU, 0, 1), 0);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
    Up(VK_MENU);
}

}  // namespace
}  // namespace kbtest
