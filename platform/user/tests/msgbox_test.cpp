// Message boxes as the windows a user answers (on a desktop): made headless
// here by SetMessageBoxWindows, and answered with keys and the mouse from
// inside their modal loop.
#include "msglog.h"

#include <algorithm>
#include <functional>

using namespace usertest;
using platform::testing::ClassName;
using platform::testing::WindowText;

namespace {

class MessageBoxWindow : public UserTest {
protected:
    // Forces real windows even though the tests run headless, where the Auto setting that TearDown
    // restores would answer with the default button and show nothing.
    void SetUp() override {
        UserTest::SetUp();
        platform::user::SetMessageBoxWindows(platform::user::MessageBoxWindows::Windows);
    }
    void TearDown() override {
        platform::user::SetMessageBoxWindows(platform::user::MessageBoxWindows::Auto);
        UserTest::TearDown();
    }

    // Looks for any top-level window of the dialog class, whatever its title, so it counts on no
    // other dialog being open. Gives null when no box is up.
    static HWND Box() { return FindWindowA("#32770", nullptr); }

    // Keys as the keyboard gives them, read by the box's own loop.
    static void Press(UINT vk) {
        platform::user::InjectKey(vk, true);
        platform::user::InjectKey(vk, false);
    }
    // The modifier goes down first and up last, so the key in between is read as a combination
    // such as Alt+N.
    static void PressWith(UINT modifier, UINT vk) {
        platform::user::InjectKey(modifier, true);
        Press(vk);
        platform::user::InjectKey(modifier, false);
    }

    // Shows the box; `user` runs while it is up, `unanswered` times more
    // if the box is still there afterwards (then Escape ends it or the
    // test fails).
    int Show(HWND owner, const char* text, UINT type, std::function<void(HWND)> user) {
        // Reset for each box, so that a null afterwards means that no window appeared, and not
        // that an earlier box was seen.
        seen = nullptr;
        // This must be scheduled before MessageBoxA is called, because that call returns only when
        // the box is answered. The box's own modal loop lets the callback run.
        drive.Later(10, [this, user] {
            seen = Box();
            if (seen) user(seen);
        });
        return MessageBoxA(owner, text, "Box", type);
    }

    // The buttons' texts, left to right.
    static std::vector<std::string> Buttons(HWND box) {
        // Child order need not match the layout, so each text is paired with its left edge and the
        // pairs are sorted by it.
        std::vector<std::pair<LONG, std::string>> found;
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            // The icon and the label are children of the box too, and are passed over here.
            if (ClassName(c) != "Button") continue;
            RECT r;
            GetWindowRect(c, &r);
            found.emplace_back(r.left, WindowText(c));
        }
        std::sort(found.begin(), found.end());
        std::vector<std::string> texts;
        for (auto& f : found) texts.push_back(f.second);
        return texts;
    }

    HWND seen = nullptr;
};

// In the Escape, Escape, Y case the box has no Cancel button, so both Escapes are ignored and only
// the mnemonic answers. In the Tab case the focus moves from Yes to No before Enter presses it.
TEST_F(MessageBoxWindow, KeysAnswerAsUsersExpect) {
    HWND w = Top();
    drive.Idle();
    struct Case {
        UINT type;
        std::function<void()> keys;
        int result;
        const char* what;
    } cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, [] { Press(VK_RETURN); }, IDYES, "Enter: the default button"},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, [] { Press(VK_RETURN); }, IDNO, "the second button is the default"},
        {MB_YESNOCANCEL, [] { Press(VK_ESCAPE); }, IDCANCEL, "Escape cancels"},
        {MB_YESNOCANCEL, [] { Press(VK_TAB); Press(VK_RETURN); }, IDNO, "Tab moves to the next button"},
        {MB_YESNOCANCEL, [] { PressWith(VK_MENU, 'N'); }, IDNO, "Alt and the mnemonic"},
        {MB_YESNO, [] { Press('N'); }, IDNO, "the mnemonic alone"},
        {MB_YESNO, [] { Press(VK_ESCAPE); Press(VK_ESCAPE); Press('Y'); }, IDYES, "no way out but an answer"},
        {MB_OK | MB_ICONHAND, [] { Press(VK_ESCAPE); }, IDOK, "Escape closes an OK box"},
        {MB_OKCANCEL | MB_DEFBUTTON2, [] { Press(VK_SPACE); }, IDCANCEL, "Space presses the focused default"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, [] { Press(VK_RETURN); }, IDIGNORE, "third default"},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, [] { PressWith(VK_MENU, 'R'); }, IDRETRY, "Retry"},
    };
    for (auto& c : cases) {
        bool ownerDisabled = false;
        int r = Show(w, "Question?", c.type, [&](HWND box) {
            // The owner is disabled only while the box is up, so its state is taken here and
            // checked after the box has closed.
            ownerDisabled = !IsWindowEnabled(w);
            EXPECT_EQ(GetWindow(box, GW_OWNER), w) << c.what;
            c.keys();
        });
        ASSERT_NE(seen, nullptr) << c.what << ": no window shown";
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_TRUE(ownerDisabled) << c.what;
        EXPECT_TRUE(IsWindowEnabled(w)) << c.what << ": the owner is given back";
        EXPECT_FALSE(IsWindow(seen)) << c.what;
    }
    auto boxes = drive.MessageBoxes();
    // There is one record for each case, in order, so boxes[1] belongs to the second case, whose
    // default is No.
    ASSERT_EQ(boxes.size(), std::size(cases)) << "real boxes are recorded too";
    EXPECT_EQ(boxes[1].result, IDNO);
    EXPECT_EQ(boxes[0].owner, w);
    EXPECT_EQ(boxes[0].text, "Question?");
}

TEST_F(MessageBoxWindow, ShowsCaptionTextAndButtonsInOrder) {
    HWND w = Top("Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 700, 500});
    drive.Idle();
    const std::string longText =
        "The host closed the connection while the file was being sent, so the copy on this machine is not "
        "complete. Do you want to keep the part that arrived and try again later, or delete it now?";
    Show(w, longText.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2, [&](HWND box) {
        EXPECT_EQ(WindowText(box), "Box");
        // The texts are compared as stored, where "&" marks the mnemonic letter. Cancel has none
        // because Escape stands for it.
        EXPECT_EQ(Buttons(box), (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDNO) << "the default button has the focus";
        HWND label = GetDlgItem(box, 0xFFFF);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(WindowText(label), longText);
        RECT lr, br, or_;
        GetWindowRect(label, &lr);
        GetWindowRect(box, &br);
        GetWindowRect(w, &or_);
        // The limit is half the screen width, and 2 * 12 pixels is the least height of two lines,
        // so together the checks show that the text was wrapped rather than cut off.
        EXPECT_LE(lr.right - lr.left, GetSystemMetrics(SM_CXSCREEN) / 2) << "long text wraps";
        EXPECT_GE(lr.bottom - lr.top, 2 * 12) << "on several lines";
        EXPECT_GT(lr.left - br.left, 32) << "beside the icon";
        // Whole-pixel halving can shift either centre slightly, so a difference of 2 is accepted.
        EXPECT_NEAR((br.left + br.right) / 2, (or_.left + or_.right) / 2, 2) << "over the middle of its owner";
        EXPECT_NEAR((br.top + br.bottom) / 2, (or_.top + or_.bottom) / 2, 2);
        EXPECT_TRUE(GetWindowLongA(box, GWL_STYLE) & WS_SYSMENU) << "Cancel can close it";
        // The warning icon is drawn: yellow at its middle.
        UpdateWindow(box);
        platform::Surface s = platform::testing::CapturePixels(box);
        ASSERT_GT(s.width, 40);
        const int ix = 11 + 9, iy = 11 + 26;  // the icon's at 7,7 dialog units; this is inside its triangle
        // The stride counts pixels here, not bytes, so the index of the point (20, 37) is 37 *
        // stride + 20.
        const std::uint32_t px = s.pixels[static_cast<size_t>(iy) * s.stride + ix];
        // Red is in bits 16 to 23, green in 8 to 15 and blue in the lowest byte. Yellow means the
        // first two high and blue low.
        EXPECT_GT((px >> 16) & 0xFF, 0xC0u);
        EXPECT_GT((px >> 8) & 0xFF, 0xA0u);
        EXPECT_LT(px & 0xFF, 0x40u) << std::hex << px;
        Press(VK_ESCAPE);
    });
    // The checks above sit in a callback that is skipped when no box is found. Without this line
    // the test would pass with none of them run.
    ASSERT_NE(seen, nullptr);
    // A box that must be answered has no close box.
    Show(w, "Go on?", MB_YESNO, [&](HWND box) {
        EXPECT_FALSE(GetWindowLongA(box, GWL_STYLE) & WS_SYSMENU);
        EXPECT_EQ(Buttons(box), (std::vector<std::string>{"&Yes", "&No"}));
        Press('Y');
    });
}

TEST_F(MessageBoxWindow, AClickOnAButtonAnswers) {
    HWND w = Top();
    drive.Idle();
    int r = Show(w, "Retry?", MB_ABORTRETRYIGNORE, [&](HWND box) {
        HWND retry = GetDlgItem(box, IDRETRY);
        ASSERT_NE(retry, nullptr);
        RECT rr;
        GetWindowRect(retry, &rr);
        // The middle of the button in screen coordinates, which is what the injected mouse input
        // takes. The move comes first so that the press finds the pointer over the button.
        POINT mid{(rr.left + rr.right) / 2, (rr.top + rr.bottom) / 2};
        platform::user::InjectMouseMove(mid);
        platform::user::InjectMouseButton(0, true, mid);
        platform::user::InjectMouseButton(0, false, mid);
    });
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(r, IDRETRY);
}

// Without an owner, the modal flag decides what is disabled. Task-modal and system-modal boxes
// hold both top-level windows, and a plain one leaves them usable.
TEST_F(MessageBoxWindow, TaskModalWithoutOwnerHoldsEveryWindow) {
    HWND a = Top("A");
    HWND b = Top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {400, 10, 700, 210});
    drive.Idle();
    bool held = false;
    int r = Show(nullptr, "Stop", MB_OK | MB_TASKMODAL, [&](HWND box) {
        held = !IsWindowEnabled(a) && !IsWindowEnabled(b) && IsWindowEnabled(box);
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
        Press(VK_RETURN);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_TRUE(held);
    EXPECT_TRUE(IsWindowEnabled(a) && IsWindowEnabled(b));
    // Starts as false so that the next check passes only if the callback really ran and found both
    // windows disabled.
    held = false;
    Show(nullptr, "Alarm", MB_OK | MB_SYSTEMMODAL, [&](HWND box) {
        held = !IsWindowEnabled(a) && !IsWindowEnabled(b);
        EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "above every other window";
        Press(VK_RETURN);
    });
    EXPECT_TRUE(held);
    // An application-modal box without an owner holds nothing, as on Windows.
    held = true;
    Show(nullptr, "Note", MB_OK, [&](HWND) {
        held = !IsWindowEnabled(a);
        Press(VK_RETURN);
    });
    EXPECT_FALSE(held);
    EXPECT_TRUE(IsWindowEnabled(a) && IsWindowEnabled(b));
}

TEST_F(MessageBoxWindow, APolicyStillAnswersWithoutAWindow) {
    HWND w = Top();
    // IDNO is not the default of the Yes/No box below, so getting it shows that the policy gave
    // the answer.
    drive.AnswerMessageBoxesWith(IDNO);
    bool shown = false;
    drive.Later(10, [&] { shown = Box() != nullptr; });
    EXPECT_EQ(MessageBoxA(w, "Save?", "Box", MB_YESNO), IDNO);
    // The look for a window is due after 10 ms, and MessageBoxA returns without waiting for it, so
    // time is moved on to let it run.
    drive.Advance(20);
    EXPECT_FALSE(shown);
    platform::user::SetMessageBoxWindows(platform::user::MessageBoxWindows::Auto);
    // A null policy removes the one set above. With Auto in force the answer then comes from
    // MB_DEFBUTTON2, which is No.
    drive.AnswerMessageBoxes(nullptr);
    EXPECT_EQ(MessageBoxA(w, "Save?", "Box", MB_YESNO | MB_DEFBUTTON2), IDNO) << "headless: the default button";
}

}  // namespace
