// The menu lock: setting, asking for and removing the password; what the
// profile keeps (a hash only), and a password stored in the older form.
#include "menucustdlg_fixture.h"

#include "menulock.h"

#include <tvcore32.h>

namespace uikittest {
namespace {

// Drives the password dialogs by caption. They are modal, so each answer is queued before the call
// that opens the dialog and runs inside that dialog's message loop.
class MenuLockTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        Bind(FALSE);
        engine->SetShowTipDlg(1);
    }

    // Fills and confirms a dialog found by its caption, some time from now.
    void Answer(const char* caption, std::vector<std::pair<int, const char*>> fields, UINT nButton,
                bool* pSeen = nullptr) {
        // Captures by value, because Answer has returned by the time this runs. The flag is only
        // pointed to, so the caller's variable must live until then.
        drive.Later(20, [this, caption, fields, nButton, pSeen] {
            HWND h = ::FindWindowA(nullptr, caption);
            // Written whether or not the window was found, so a caller can tell a missing prompt
            // from an answered one.
            if (pSeen) *pSeen = h != nullptr;
            if (h == nullptr) return;
            for (auto& [id, text] : fields) ::SetDlgItemTextA(h, id, text);
            ::PostMessageA(h, WM_COMMAND, nButton, 0);
        });
    }

    // Sets or changes the password from inside the dialog and then leaves with Cancel. The new
    // password stays stored even so, as the first test relies on.
    void SetPassword(const char* oldPw, const char* newPw, const char* confirm) {
        Run(
            [&](CMenuCustDlg& d) {
                Answer("Password Protection", {{1091, oldPw}, {1092, newPw}, {1089, confirm}}, IDOK);
                // Returns only when the password dialog has closed, so the Cancel that follows
                // reaches the main dialog.
                d.SendMessage(WM_COMMAND, 1087);
            },
            1034);
    }

    std::string Stored() { return Profile(kMnu, "Password"); }
    // Gives an empty string when there was no message, since back() needs at least one.
    std::string LastBox() {
        auto boxes = drive.MessageBoxes();
        return boxes.empty() ? "" : boxes.back().text;
    }
};

TEST_F(MenuLockTest, ASetPasswordIsAskedForAndStoredAsAHashOnly) {
    SetPassword("", "Secret1", "Secret1");
    const std::string stored = Stored();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(stored.find("Secret1"), std::string::npos);
    // The older form is the password followed by the marker "menulck", passed through tv_code; a
    // new password must not be stored that way.
    EXPECT_NE(stored, tv_code(0, "Secret1menulck"));
    EXPECT_EQ(std::string(engine->GetPassword()), stored);

    // The prompt refuses another letter case and stays open, then takes the
    // right password.
    bool prompted = false, customised = false;
    drive.Later(20, [&] {
        HWND h = ::FindWindowA(nullptr, "User Permission Control");
        prompted = h != nullptr;
        if (!h) return;
        ::SetDlgItemTextA(h, 1090, "secret1");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(LastBox(), "Your password is incorrect.\nTry again.");
        EXPECT_TRUE(::IsWindow(h));
        ::SetDlgItemTextA(h, 1090, "Secret1");
        // Queued before the right password is confirmed, so that it runs in the customization
        // dialog that opens next and closes it.
        drive.Later(50, [&] {
            if (Dialog() == nullptr) return;
            customised = true;
            Dialog()->PostMessage(WM_COMMAND, 1034, 0);
        });
        ::PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(engine->ShowCustDialog(), IDCANCEL);
    EXPECT_TRUE(prompted);
    EXPECT_TRUE(customised);

    // After a restart too; Cancel at the prompt opens nothing.
    Bind(TRUE);
    // The engine holds no password after the new bind, yet the prompt still comes, so the lock
    // works from the stored value.
    EXPECT_TRUE(std::string(engine->GetPassword()).empty());
    bool seen = false;
    Answer("User Permission Control", {}, IDCANCEL, &seen);
    EXPECT_EQ(engine->ShowCustDialog(), 1);
    EXPECT_TRUE(seen);
}

TEST_F(MenuLockTest, RemovingTheLockWarnsAndDeletesTheKey) {
    SetPassword("", "Secret1", "Secret1");
    ASSERT_NE(Stored(), "<none>");
    // The lock asks first; then a wrong old password is refused.
    Answer("User Permission Control", {{1090, "Secret1"}}, IDOK);
    // Waits 150, longer than the prompt's 20, so that the lock has been answered and the dialog is
    // open.
    drive.Later(150, [&] {
        CMenuCustDlg* d = Dialog();
        if (d == nullptr) return;
        // Has to be queued before command 1087 is sent below, which blocks until the password
        // dialog closes.
        drive.Later(20, [&] {
            HWND h = ::FindWindowA(nullptr, "Password Protection");
            if (!h) return;
            ::SetDlgItemTextA(h, 1091, "Wrong");
            ::SendMessageA(h, WM_COMMAND, IDOK, 0);
            EXPECT_EQ(LastBox(), "Your old password is incorrect!");
            ::SetDlgItemTextA(h, 1091, "Secret1");
            ::PostMessageA(h, WM_COMMAND, IDOK, 0);
        });
        // The new password and its confirmation stay empty, which is what removes the lock.
        d->SendMessage(WM_COMMAND, 1087);
        d->PostMessage(WM_COMMAND, 1032, 0);
    });
    EXPECT_EQ(engine->ShowCustDialog(), IDOK);
    EXPECT_EQ(LastBox(), "You are going to loose a password protection.\nPress OK to continue.");
    EXPECT_EQ(Stored(), "<none>");
    // Starts as true, so that false at the end proves the look took place and found no prompt.
    bool seen = true;
    drive.Later(20, [&] {
        seen = ::FindWindowA(nullptr, "User Permission Control") != nullptr;
        if (Dialog()) Dialog()->PostMessage(WM_COMMAND, 1034, 0);
    });
    EXPECT_EQ(engine->ShowCustDialog(), IDCANCEL);
    EXPECT_FALSE(seen);
}

TEST_F(MenuLockTest, AnOlderScrambledPasswordStillUnlocksAndBecomesAHash) {
    // Builds a stored value of the older form: "Old2pw" with the marker appended.
    WriteProfile(kMnu, "Password", tv_code(0, "Old2pwmenulck"));
    Bind(TRUE);
    bool customised = false;
    Answer("User Permission Control", {{1090, "Old2pw"}}, IDOK);
    drive.Later(200, [&] {
        if (Dialog() == nullptr) return;
        customised = true;
        Dialog()->PostMessage(WM_COMMAND, 1034, 0);
    });
    EXPECT_EQ(engine->ShowCustDialog(), IDCANCEL);
    EXPECT_TRUE(customised);
    // The successful unlock has replaced the old value. The hash covers the bare password without
    // the marker, as the next check shows.
    EXPECT_EQ(Stored().rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(uikit::VerifyPassword(Stored().c_str(), "Old2pw"));

    // A value without the marker is no lock, and is not kept.
    WriteProfile(kMnu, "Password", tv_code(0, "garbage"));
    Bind(TRUE);
    drive.Later(20, [&] { if (Dialog()) Dialog()->PostMessage(WM_COMMAND, 1034, 0); });
    EXPECT_EQ(engine->ShowCustDialog(), IDCANCEL);
    // The value was deleted and not merely ignored, and the dialog opened without a prompt being
    // answered.
    EXPECT_EQ(Stored(), "<none>");
}

}  // namespace
}  // namespace uikittest
