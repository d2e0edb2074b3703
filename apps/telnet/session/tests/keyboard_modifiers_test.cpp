// Modifier and lock keys, Alt+F4, Alt+Tab, AltGr, Print Screen and the
// focus: key sequences as the desktop gives them, and what the host gets.
#include "keyboardtest.h"

#include "keyboard_internal.h"

#include <platform/win32.h>

namespace kbtest {
namespace {

constexpr const char kUserMap[] =
    "Alt+F4 = \"bye\"\n"
    "Alt+Tab = \"tab!\"\n"
    "NumLock = \"<ESC>OP\" term PF1\n"
    "PrtSc = \"print\"\n";

class Modifiers : public KeyboardTest {
protected:
    void AltF4() {
        Down(VK_MENU);
        Press(VK_F4);
        Up(VK_MENU);
    }
};

TEST_F(Modifiers, UnmappedAltF4ClosesTheMainWindowOnce) {
    AltF4();
    EXPECT_EQ(Log().closes, 1);
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Modifiers, MappedAltF4WhileConnectedSendsTheKeyOnceAndDoesNotClose) {
    UseMapFile(kUserMap);
    AltF4();
    EXPECT_EQ(peer.Received(), "bye");
    EXPECT_EQ(Log().closes, 0);
}

TEST_F(Modifiers, MappedAltF4WithoutASessionRunsAndCloses) {
    UseMapFile("Alt+F4 = script bye.scr\n");
    SetConnected(false);
    AltF4();
    EXPECT_EQ(Log().closes, 1);
    EXPECT_EQ(Log().commands, std::vector<UINT>{312});
    EXPECT_STREQ(KEYBOARD_PendingScript(), "bye.scr");
}

TEST_F(Modifiers, AltTabIsNeverLookedUpAndForgetsAlt) {
    UseMapFile(kUserMap);
    Down(VK_MENU);
    Press(VK_TAB);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
    Up(VK_MENU);
    EXPECT_EQ(peer.Received(), "");
}

TEST_F(Modifiers, AltGrEndsWithOnlyRightAltAndSendsItsCharacter) {
    // A desktop AltGr: left Control, then right Alt.
    Down(VK_CONTROL, 0x1D, false);
    Down(VK_RMENU, 0x38, true);
    EXPECT_EQ(KEYBOARD_ModifierBits(), KMKEY_RALT);
    Down('Q');
    drive.Char('@');
    EXPECT_EQ(peer.Received(), "@");
    Up('Q');
    Up(VK_RMENU, 0x38, true);
    Up(VK_CONTROL, 0x1D, false);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
}

TEST_F(Modifiers, AConsumedKeysCharacterIsDroppedAndAnotherKeysIsLookedUp) {
    SetToggle(VK_NUMLOCK, true);
    // The key press gives WM_CHAR '5' as well; the map already sent the key.
    Press(VK_NUMPAD5);
    EXPECT_EQ(peer.Received(), "5");
    // 'A' is no key of the map: its character is.
    Press('A');
    EXPECT_EQ(peer.Received(), "a");
}

TEST_F(Modifiers, AMappedNumLockSendsItsKeyAndLeavesTheToggle) {
    UseMapFile(kUserMap);
    for (bool on : {false, true}) {
        SetToggle(VK_NUMLOCK, on);
        Press(VK_NUMLOCK);
        EXPECT_EQ(peer.Received(), "\033OP");
        EXPECT_EQ((GetKeyState(VK_NUMLOCK) & 1) != 0, on);
    }
}

TEST_F(Modifiers, AnUnmappedNumLockTogglesAndTheKeypadFollows) {
    SetToggle(VK_NUMLOCK, false);
    Press(VK_NUMLOCK);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
    Press(VK_NUMPAD7);
    EXPECT_EQ(peer.Received(), "7");
}

TEST_F(Modifiers, PrintScreenIsLookedUpOnItsRelease) {
    UseMapFile(kUserMap);
    Up(VK_SNAPSHOT, 1, false);
    EXPECT_EQ(peer.Received(), "print");
}

TEST_F(Modifiers, AModifierReleasedElsewhereIsForgotten) {
    // Another window of the program, one that is no terminal view.
    HWND other = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, mainWindow, nullptr, nullptr, nullptr);
    Down(VK_CONTROL);
    SetFocus(other);
    drive.Idle();
    Up(VK_CONTROL);
    SetFocus(view);
    drive.Idle();
    Press(VK_UP);
    EXPECT_EQ(peer.Received(), "\033[A");
}

TEST_F(Modifiers, RightShiftStaysWhileLeftShiftIsReleased) {
    UseMapFile("RShift+F5 = \"right\"\nShift+F6 = \"either\"\n");
    Down(VK_RSHIFT, 0x36);
    Down(VK_LSHIFT, 0x2A);
    Up(VK_LSHIFT, 0x2A);
    Press(VK_F5);
    EXPECT_EQ(peer.Received(), "right");
    Up(VK_RSHIFT, 0x36);
}

}  // namespace
}  // namespace kbtest
