// Keys typed into the view go to the keyboard translation with the caret's
// point; a host-locked keyboard rings the bell instead and sends nothing;
// status-line views swallow keys.
#include "view_fixture.h"

#include "keypath.h"

namespace viewtest {
struct KeyMessage {
    UINT message;
    WPARAM wParam;
};
std::vector<KeyMessage>& TranslatedKeys();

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

}  // namespace
}  // namespace viewtest
