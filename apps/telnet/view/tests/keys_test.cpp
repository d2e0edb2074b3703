// Keys typed into the view go to the keyboard translation with the caret's
// point; a host-locked keyboard rings the bell instead and sends nothing;
// status-line views swallow keys.
#include "view_fixture.h"

#include "core/neighbours/session.h"
#include "keypath.h"

namespace viewtest {
struct KeyMessage {
    UINT message;
    WPARAM wParam;
};
std::vector<KeyMessage>& TranslatedKeys();
int& CapsPane();
int& NumPane();

namespace {

class Keys : public ViewFixture {};

TEST_F(Keys, TypedKeysReachTheKeyboardTranslation) {
    Open();
    TranslatedKeys().clear();
    ::SetFocus(View()->m_hWnd);
    drive.Type("ls");
    std::string chars;
    for (const KeyMessage& k : TranslatedKeys())
        if (k.message == WM_CHAR) chars += static_cast<char>(k.wParam);
    EXPECT_EQ(chars, "ls");
    bool down = false;
    for (const KeyMessage& k : TranslatedKeys()) down = down || (k.message == WM_KEYDOWN && k.wParam == 'L');
    EXPECT_TRUE(down);
}

TEST_F(Keys, ALockedKeyboardRingsTheBellAndTranslatesNothing) {
    Open();
    Feed("\x1b[2h");  // KAM
    ASSERT_TRUE(emulator->Modes(0) & MODE_KAM);
    TranslatedKeys().clear();
    ::SetFocus(View()->m_hWnd);
    drive.Type("x");
    EXPECT_TRUE(TranslatedKeys().empty());
    // The local override lets keys through again.
    emulator->Modes(1) |= 0x80;
    drive.Type("y");
    EXPECT_FALSE(TranslatedKeys().empty());
}

TEST_F(Keys, StatusLineViewsSwallowKeys) {
    Open();
    TranslatedKeys().clear();
    View()->SetViewRole(PSROLE_BOTTOM_STATUS);
    EXPECT_EQ(View()->SendMessage(WM_CHAR, 'a', 0), 1);
    EXPECT_TRUE(TranslatedKeys().empty());
    View()->SetViewRole(PSROLE_SINGLE);
}

// A key nothing handled shows the lock keys' toggles in the status bar
// while no host is connected; connected, the keyboard translation keeps
// them.
TEST_F(Keys, UnhandledKeysShowTheLockTogglesOnlyWhileDisconnected) {
    struct Case {
        const char* name;
        bool connected;
        BYTE caps, num;
        int capsPane, numPane;
    };
    const Case cases[] = {
        {"caps on", false, 1, 0, 1, 0},
        {"num on", false, 0, 1, 0, 1},
        {"connected", true, 1, 1, -1, -1},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emutest::SetSessionState(c.connected ? TNSTATE_CONNECTED : 0);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CAPITAL] = c.caps;
        keys[VK_NUMLOCK] = c.num;
        ::SetKeyboardState(keys);
        CapsPane() = NumPane() = -1;
        View()->SendMessage(WM_KEYDOWN, 'A', 0);
        EXPECT_EQ(CapsPane(), c.capsPane);
        EXPECT_EQ(NumPane(), c.numPane);
    }
    emutest::SetSessionState(0);
}

}  // namespace
}  // namespace viewtest
