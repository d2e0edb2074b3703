// Far-East input under a double-byte state: the input method keeps the keys
// it composes with, and a PC-98 keyboard has its own modifier scan codes.
#include "keyboardtest.h"

#include "keyboard_internal.h"

#include "core/neighbours/dbcs.h"

#include <platform/win32.h>

namespace kbtest {
namespace {

struct FakeIme {
    bool bound = false;  // as the double-byte start-up left the entry points
    bool open = false;
    bool enabled = false;
    POINT composition{-1, -1};
};
FakeIme gIme;

}  // namespace
}  // namespace kbtest

// The view's input-method calls, on an input method of the test's own.
bool DBCS_ImeEnable(HWND, int enable) {
    if (!kbtest::gIme.bound) return false;
    kbtest::gIme.enabled = enable != 0;
    return true;
}
bool DBCS_ImeIsOpen(HWND) { return kbtest::gIme.bound && kbtest::gIme.open; }
bool DBCS_ImeSetCompositionWindow(HWND, POINT point) {
    if (!kbtest::gIme.bound) return false;
    kbtest::gIme.composition = point;
    return true;
}

namespace kbtest {
namespace {

class Ime : public KeyboardTest {
protected:
    void BeforeSession() override {
        Dbcs() = DBCSSTATE{DBCSLANG_JAPANESE, 1, 1, 1};
        gIme = {};
        gIme.bound = true;
    }
    void TearDown() override {
        gIme = {};
        KeyboardTest::TearDown();
    }
    // A key message as the view hands it on, with the caret at (5, 7).
    int Key(UINT message, WPARAM vk, UINT scan, bool extended = false) {
        const LPARAM data = static_cast<LPARAM>(1u | (scan << 16) | (extended ? 1u << 24 : 0u));
        return KEYBOARD_TranslateKey(view, 5, 7, message, vk, data, 1);
    }
};

TEST_F(Ime, AnOpenInputMethodKeepsTheKeysItComposesWith) {
    UseMapFile("A = \"mapped a\"\n");
    gIme.open = true;
    EXPECT_EQ(Key(WM_KEYDOWN, 'A', 0x1E), 0);
    EXPECT_TRUE(gIme.enabled);
    EXPECT_EQ(gIme.composition.x, 5);
    EXPECT_EQ(gIme.composition.y, 7);
    // Keys the input method lets through are still looked up.
    EXPECT_EQ(Key(WM_KEYDOWN, VK_UP, 0x48, true), 1);
    EXPECT_EQ(peer.Received(), "\033[A");
    gIme.open = false;
    EXPECT_EQ(Key(WM_KEYDOWN, 'A', 0x1E), 1);
    EXPECT_EQ(peer.Received(), "mapped a");
}

TEST_F(Ime, ComposedCharactersAreSentAfterAConsumedKey) {
    EXPECT_EQ(Key(WM_KEYDOWN, VK_F1, 0x3B), 1);
    // The composed result arrives as characters of 0x80 and above.
    EXPECT_EQ(Key(WM_CHAR, 0xB1, 0), 1);
    EXPECT_EQ(peer.Received(), "\033OP\xB1");
    // A key release ends the consumed key in IME mode.
    EXPECT_EQ(Key(WM_KEYDOWN, VK_F1, 0x3B), 1);
    Key(WM_KEYUP, VK_F1, 0x3B);
    EXPECT_EQ(Key(WM_CHAR, 'z', 0), 1);
    EXPECT_EQ(peer.Received(), "\033OPz");
}

TEST_F(Ime, APc98KeyboardHasItsOwnModifierCodes) {
    KEYBOARD_UsePc98ScanCodes(1);
    Key(WM_KEYDOWN, VK_CONTROL, 0x74);
    EXPECT_EQ(KEYBOARD_ModifierBits(), KMKEY_LCTRL);
    Key(WM_KEYUP, VK_CONTROL, 0x74);
    Key(WM_KEYDOWN, VK_SHIFT, 0x70);
    EXPECT_EQ(KEYBOARD_ModifierBits(), KMKEY_LSHIFT);
    Key(WM_KEYUP, VK_SHIFT, 0x70);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
    // The standard Control code is an ordinary key there.
    Key(WM_KEYDOWN, VK_CONTROL, 0x1D);
    EXPECT_EQ(KEYBOARD_ModifierBits(), 0u);
    KEYBOARD_UsePc98ScanCodes(0);
}

TEST(KeyboardNoIme, OutsideFarEastTheInputMethodIsNotAsked) {
    gIme = {};
    gIme.bound = true;
    Dbcs() = DBCSSTATE{-1, 0, 1, 1};
    KEYBOARD_TranslateKey(nullptr, 1, 2, WM_KEYDOWN, 'A', 1 | (0x1E << 16), 0);
    EXPECT_FALSE(gIme.enabled);
    gIme = {};
}

}  // namespace
}  // namespace kbtest
