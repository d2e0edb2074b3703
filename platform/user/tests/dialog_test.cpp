// Dialogs from templates driven by the keyboard as a user would: tab order,
// arrows inside radio groups, typed text, mnemonics, Enter and Escape, and
// the modal loop of DialogBox.
#include "dialogs_ids.h"
#include "msglog.h"

#include <platform/kernel.h>

#include <functional>
#include <string>
#include <vector>

using namespace usertest;

namespace {

// One WM_COMMAND reduced to the two halves of its wParam: the control or command id and the
// notification code. The defaulted equality lets the tests compare a whole expected sequence,
// order included, in one EXPECT_EQ.
struct Note {
    int id;
    int code;
    bool operator==(const Note&) const = default;
};

// A function-local static, because a dialog procedure gets no pointer to the fixture and has to
// share the list with the tests some other way. It outlives a single test, so SetUp and Open both
// empty it.
std::vector<Note>& Notes() {
    static std::vector<Note> n;
    return n;
}

// The lParam of the latest WM_INITDIALOG that OrderProc handled. SetUp does not reset it, so it
// means something only after the test has opened a dialog.
LPARAM& InitParam() {
    static LPARAM p;
    return p;
}

HWND& InitFocus() {
    static HWND h;
    return h;
}

// Records every WM_COMMAND in Notes and ends the dialog on OK or Cancel only when DWLP_USER is
// nonzero. Open leaves that slot at zero, so in the modeless tests Enter and Escape leave a note
// and the dialog stays up for further checks; the modal tests set it to 1 while initializing.
INT_PTR CALLBACK OrderProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitParam() = lParam;
        InitFocus() = reinterpret_cast<HWND>(wParam);
        for (const char* s : {"Tea", "Coffee", "Water"}) SendDlgItemMessageA(dlg, IDC_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // TRUE lets the dialog manager give the focus to the control named in wParam. The tests
        // that start by typing rely on this, since nothing else puts the focus in the name field.
        return TRUE;
    case WM_COMMAND:
        Notes().push_back({LOWORD(wParam), HIWORD(wParam)});
        // EndDialog is meant for modal dialogs, so the slot in DWLP_USER works as the switch
        // between the two uses of this procedure.
        if (GetWindowLongPtrA(dlg, DWLP_USER) && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            char buf[64];
            GetDlgItemTextA(dlg, IDC_NAME, buf, sizeof buf);
            // The typed name is handed to the owner's title because the dialog's controls no
            // longer exist once DialogBoxParamA has returned.
            SetWindowTextA(GetWindow(dlg, GW_OWNER), buf);
            // OK yields 7 rather than IDOK, so a test can tell that the value passed here came
            // back and not merely the id of the button.
            EndDialog(dlg, LOWORD(wParam) == IDOK ? 7 : IDCANCEL);
        }
        return TRUE;
    default: return FALSE;
    }
}

// Keys injected without pumping, for use inside a modal loop.
void InjectText(const std::string& text) {
    for (char c : text) {
        // The low byte is the virtual key and 0x100 says that Shift is needed. For 'A' this gives
        // Shift down, A down, A up, Shift up; for 'n' just the key down and up. The cast to BYTE
        // keeps characters above 127 from turning negative.
        SHORT k = platform::user::KeyForChar(static_cast<BYTE>(c));
        bool shift = k & 0x100;
        if (shift) platform::user::InjectKey(VK_SHIFT, true);
        platform::user::InjectKey(k & 0xFF, true);
        platform::user::InjectKey(k & 0xFF, false);
        if (shift) platform::user::InjectKey(VK_SHIFT, false);
    }
}

// Only queues the two transitions. The modal loop that is running retrieves them, which is what
// sends them through the dialog's keyboard handling.
void InjectPress(UINT vk) {
    platform::user::InjectKey(vk, true);
    platform::user::InjectKey(vk, false);
}

// Fixture for all dialog tests. Modeless tests go through Open and then drive the keyboard; modal
// ones schedule their input with drive.Later before calling DialogBoxParamA, because that call
// does not return until the dialog has ended.
class Dialogs : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        Notes().clear();
    }
    // Creates the modeless dialog and makes the driver treat its messages as an application's loop
    // would. The 42 is the creation parameter that InitParam is checked against.
    HWND Open() {
        HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), nullptr, OrderProc, 42);
        // Without IsDialogMessageA in the pump, Tab, arrows, Enter, Escape and mnemonics would be
        // plain keys for the focused control. The handle is captured by value because the lambda
        // is used after Open has returned.
        drive.SetPreTranslate([dlg](MSG& m) { return IsDialogMessageA(dlg, &m) != FALSE; });
        drive.Idle();
        // Creation and the first focus change may already have produced notifications; dropping
        // them lets each test compare Notes from an empty start.
        Notes().clear();
        return dlg;
    }
    static HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }
    static int FocusId() { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(Dialogs, TemplateMakesControlsInDialogUnits) {
    HWND dlg = Open();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(platform::testing::ClassName(dlg), "#32770");
    EXPECT_EQ(platform::testing::WindowText(dlg), "Order");
    EXPECT_EQ(InitParam(), 42);
    EXPECT_EQ(InitFocus(), Item(dlg, IDC_NAME)) << "WM_INITDIALOG names the first tab stop";
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(FocusId(), IDC_NAME);
    // Dialog units, chosen to match the rectangle of the name field in the template. Horizontally
    // 40 * 6 / 4 = 60 and 140 * 6 / 4 = 210; vertically 5 * 13 / 8 = 8.125, which becomes 8.
    RECT r{40, 5, 140, 17};
    ASSERT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.left, 60);  // 6 pixels per 4 units with the 8-point font
    EXPECT_EQ(r.top, 8);    // 13 pixels per 8 units
    RECT w;
    GetWindowRect(Item(dlg, IDC_NAME), &w);
    POINT o{w.left, w.top};
    // GetWindowRect answers in screen coordinates while MapDialogRect works relative to the
    // dialog, so the corner has to be converted before the two can be compared.
    ScreenToClient(dlg, &o);
    EXPECT_EQ(o.x, r.left);
    EXPECT_EQ(o.y, r.top);
    EXPECT_EQ(w.right - w.left, r.right - r.left);
    EXPECT_EQ(platform::testing::ClassName(Item(dlg, IDC_SIZES)), "ListBox");
    // The id of the default button is in the low word and the DC_HASDEFID marker in the high word,
    // hence the MAKELONG.
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    // An id that no control has must give null, not some other control.
    EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
}

TEST_F(Dialogs, TemplateFontGoesToTheDialogAndItsControls) {
    HWND dlg = Open();
    auto font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    // The same handle is expected, not just an equal font: the dialog makes one font and passes it
    // to its controls.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dlg, IDC_NAME, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(dlg, IDOK, WM_GETFONT, 0, 0)), font);
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
    // 8 * 96 / 72 is 10.67, rounded to 11. The minus sign means character height without internal
    // leading, as opposed to cell height.
    EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 dots per inch";
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

// The focus starts in the name field, so six Tabs make one full round and end there again. The
// three radio buttons count as a single stop, which is why only IDC_SMALL shows up.
TEST_F(Dialogs, TabVisitsTabStopsInOrderAndShiftTabGoesBack) {
    HWND dlg = Open();
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        drive.Key(VK_TAB);
        seen.push_back(FocusId());
    }
    EXPECT_EQ(seen, (std::vector<int>{IDC_SIZES, IDC_SMALL, IDC_GIFT, IDOK, IDCANCEL, IDC_NAME}));
    // From the first stop, going back wraps around to the last one.
    drive.KeyWith(VK_SHIFT, VK_TAB);
    EXPECT_EQ(FocusId(), IDCANCEL);
    drive.KeyWith(VK_SHIFT, VK_TAB);
    EXPECT_EQ(FocusId(), IDOK);
    (void)dlg;
}

// Each typed character gives EN_UPDATE followed by EN_CHANGE, so "Bob" makes six notes. The second
// half checks the notes of a focus change and the selection that tabbing back creates.
TEST_F(Dialogs, TypingNotifiesUpdateThenChangeAndTabSelectsTheText) {
    HWND dlg = Open();
    drive.Type("Bob");
    EXPECT_EQ(platform::testing::WindowText(Item(dlg, IDC_NAME)), "Bob");
    std::vector<Note> want;
    for (int i = 0; i < 3; ++i) {
        want.push_back({IDC_NAME, EN_UPDATE});
        want.push_back({IDC_NAME, EN_CHANGE});
    }
    EXPECT_EQ(Notes(), want);
    Notes().clear();
    drive.Key(VK_TAB);
    // The control that loses the focus reports before the one that gains it.
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDC_NAME, EN_KILLFOCUS}, {IDC_SIZES, LBN_SETFOCUS}}));
    drive.KeyWith(VK_SHIFT, VK_TAB);
    DWORD a = 0, b = 0;
    // EM_GETSEL writes the start and the end of the selection through the two pointers. 0 to 3
    // covers all of "Bob".
    SendDlgItemMessageA(dlg, IDC_NAME, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 3u) << "tabbing into an edit control selects its text";
    // Typing replaces the selection, so the result is "Al" and not "BobAl".
    drive.Type("Al");
    EXPECT_EQ(platform::testing::WindowText(Item(dlg, IDC_NAME)), "Al");
}

TEST_F(Dialogs, ArrowsMoveWithinTheRadioGroupAndCheckAutomaticButtons) {
    HWND dlg = Open();
    drive.Key(VK_TAB);
    // The list box starts without a selection, so the first Down picks item 0 and the second item
    // 1. Each one sends its own LBN_SELCHANGE, as the notes below confirm.
    drive.Key(VK_DOWN);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_SIZES, LB_GETCURSEL, 0, 0), 0) << "arrows belong to the list box";
    drive.Key(VK_DOWN);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_SIZES, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDC_NAME, EN_KILLFOCUS}, {IDC_SIZES, LBN_SETFOCUS}, {IDC_SIZES, LBN_SELCHANGE},
                                          {IDC_SIZES, LBN_SELCHANGE}}));
    drive.Key(VK_TAB);
    ASSERT_EQ(FocusId(), IDC_SMALL);
    // Drops the notes gathered in the list box, so that the next comparison sees only what the
    // arrow key does in the radio group.
    Notes().clear();
    drive.Key(VK_DOWN);
    EXPECT_EQ(FocusId(), IDC_MEDIUM);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MEDIUM), BST_CHECKED);
    // Moving the focus with an arrow also clicks the automatic radio button, and that single click
    // is the only command the dialog hears.
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDC_MEDIUM, BN_CLICKED}}));
    // Two more steps: from medium to large, then past the end of the group back to small.
    drive.Key(VK_DOWN);
    drive.Key(VK_DOWN);
    EXPECT_EQ(FocusId(), IDC_SMALL) << "the group wraps around";
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SMALL), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MEDIUM), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_LARGE), BST_UNCHECKED);
    // Up from the first button wraps the other way, to the last.
    drive.Key(VK_UP);
    EXPECT_EQ(FocusId(), IDC_LARGE);
    // The checked radio button is the group's tab stop now.
    EXPECT_TRUE(GetWindowLongA(Item(dlg, IDC_LARGE), GWL_STYLE) & WS_TABSTOP);
    // WS_TABSTOP moves along with the check mark. If the old button kept the style, Tab would stop
    // twice in the same group.
    EXPECT_FALSE(GetWindowLongA(Item(dlg, IDC_SMALL), GWL_STYLE) & WS_TABSTOP);
    drive.Key(VK_TAB);
    EXPECT_EQ(FocusId(), IDC_GIFT);
    drive.Key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_GIFT), BST_CHECKED);
    drive.KeyWith(VK_SHIFT, VK_TAB);
    EXPECT_EQ(FocusId(), IDC_LARGE) << "Shift+Tab comes back to the checked radio button";
}

TEST_F(Dialogs, MnemonicsEnterAndEscape) {
    HWND dlg = Open();
    drive.Key(VK_TAB);
    // The mnemonic both focuses and checks the radio button. That matters for the next step,
    // because the focus is now on a button and no longer on a control that takes characters.
    drive.KeyWith(VK_MENU, 'M');
    EXPECT_EQ(FocusId(), IDC_MEDIUM);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_MEDIUM), BST_CHECKED);
    drive.Key('G');  // a button does not want characters: a plain letter is a mnemonic too
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_GIFT), BST_CHECKED);
    drive.KeyWith(VK_MENU, 'N');
    EXPECT_EQ(FocusId(), IDC_NAME) << "a label's mnemonic focuses the control after it";
    Notes().clear();
    // The focus is in the name field, which is no push button, so Enter goes to the dialog's
    // default button, OK.
    drive.Key(VK_RETURN);
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDOK, BN_CLICKED}}));
    Notes().clear();
    // Escape arrives as a click on Cancel. The dialog survives both keys because DWLP_USER is zero
    // here.
    drive.Key(VK_ESCAPE);
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDCANCEL, BN_CLICKED}}));
    // Enter on a focused push button presses that one.
    SetFocus(Item(dlg, IDCANCEL));
    // Leaving and coming back by keyboard makes the dialog's own navigation the last thing to
    // focus Cancel, and that navigation also moves the default-button look.
    drive.Key(VK_TAB);
    drive.KeyWith(VK_SHIFT, VK_TAB);
    ASSERT_EQ(FocusId(), IDCANCEL);
    // While it has the focus, Cancel reports itself as the default and OK as an ordinary push
    // button. Masking with the one flag ignores the other bits of the answer.
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDCANCEL, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);
    Notes().clear();
    drive.Key(VK_RETURN);
    EXPECT_EQ(Notes(), (std::vector<Note>{{IDCANCEL, BN_CLICKED}}));
    EXPECT_TRUE(SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0));
    // LOWORD strips the DC_HASDEFID marker and leaves the id.
    EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
}

TEST_F(Dialogs, DialogItemHelpers) {
    HWND dlg = Open();
    // The cast wraps -25 to 4294967271; the final TRUE has the value taken as signed again, so the
    // field receives "-25".
    EXPECT_TRUE(SetDlgItemInt(dlg, IDC_NAME, static_cast<UINT>(-25), TRUE));
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, IDC_NAME, &ok, TRUE)), -25);
    EXPECT_TRUE(ok);
    // Only the success flag matters here: read as unsigned, the minus sign makes the conversion
    // fail.
    GetDlgItemInt(dlg, IDC_NAME, &ok, FALSE);
    EXPECT_FALSE(ok) << "a negative number is no unsigned value";
    SetDlgItemTextA(dlg, IDC_NAME, "12x");
    // Digits followed by something else are no number, so the flag reports failure even though
    // "12" could have been read.
    GetDlgItemInt(dlg, IDC_NAME, &ok, TRUE);
    EXPECT_FALSE(ok);
    // 4294967295 is the largest value of a 32-bit UINT, the upper edge at which an unsigned read
    // still succeeds.
    SetDlgItemTextA(dlg, IDC_NAME, "4294967295");
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_NAME, &ok, FALSE), 4294967295u);
    EXPECT_TRUE(ok);
    // Room for three characters and the terminator. The text is cut to "429", and the return value
    // counts the copied characters without the terminator.
    char buf[4];
    EXPECT_EQ(GetDlgItemTextA(dlg, IDC_NAME, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "429");
    // Checks the last button of the range and clears the others in it, so exactly one is set
    // afterwards.
    EXPECT_TRUE(CheckRadioButton(dlg, IDC_SMALL, IDC_LARGE, IDC_LARGE));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_LARGE), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_SMALL), BST_UNCHECKED);
    EXPECT_TRUE(CheckDlgButton(dlg, IDC_GIFT, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_GIFT), BST_CHECKED);
    // Next from the last button and previous from the first both wrap inside the group; the flag
    // TRUE means backwards.
    EXPECT_EQ(GetNextDlgGroupItem(dlg, Item(dlg, IDC_LARGE), FALSE), Item(dlg, IDC_SMALL));
    EXPECT_EQ(GetNextDlgGroupItem(dlg, Item(dlg, IDC_SMALL), TRUE), Item(dlg, IDC_LARGE));
    // Without a starting control, searching backwards gives the last tab stop.
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), Item(dlg, IDCANCEL));
    EXPECT_EQ(GetDlgCtrlID(Item(dlg, IDC_GIFT)), IDC_GIFT);
    // A top-level window has no control id.
    EXPECT_EQ(GetDlgCtrlID(dlg), 0);
}

// The scheduled calls run inside the modal loop, ordered by their first argument and not by when
// they were registered: 10 types the name, 15 looks at the owner, 20 presses Enter.
TEST_F(Dialogs, DialogBoxRunsModalAndReturnsTheEndDialogValue) {
    HWND owner = Top("Owner");
    drive.Later(10, [] { InjectText("Ann"); });
    drive.Later(20, [] { InjectPress(VK_RETURN); });
    bool ownerDisabledInside = false;
    drive.Later(15, [&] { ownerDisabledInside = !IsWindowEnabled(owner); });
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        // Switches on the closing branch of OrderProc. The lambda captures nothing, which is what
        // allows it to convert to a dialog procedure.
        if (m == WM_INITDIALOG) SetWindowLongPtrA(d, DWLP_USER, 1);
        return OrderProc(d, m, w, l);
    }, 0);
    EXPECT_EQ(r, 7);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(platform::testing::WindowText(owner), "Ann");
    EXPECT_FALSE(FindWindowA("#32770", "Order")) << "the dialog is destroyed";

    // Second round with the same owner: Escape must come back as IDCANCEL, unlike the 7 that OK
    // gives.
    drive.Later(10, [] { InjectPress(VK_ESCAPE); });
    r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) SetWindowLongPtrA(d, DWLP_USER, 1);
        return OrderProc(d, m, w, l);
    }, 0);
    EXPECT_EQ(r, IDCANCEL);
    // No template has this id, so no dialog is created and the call reports -1 instead of waiting
    // in a loop.
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(999), owner, OrderProc, 0), -1);
}

// The driver's own keys, pressed from a scheduled call while a modal dialog
// runs, are pumped inside that dialog's loop: they get the dialog's keyboard
// handling (Tab, Enter, Escape) as they would from its own loop, not only
// the focused control's.
TEST_F(Dialogs, DriverKeysFromAScheduledCallReachTheModalDialogsKeyboardHandling) {
    HWND owner = Top("Owner");
    // One run of the dialog: the keys to press, the value DialogBoxParamA has to return, and the
    // title the owner should have afterwards.
    struct Case {
        const char* name;
        std::function<void(platform::testing::Driver&)> keys;
        INT_PTR result;
        const char* ownerText;
    };
    const Case cases[] = {
        {"Enter presses the default button", [](platform::testing::Driver& d) { d.Type("Ann"); d.Key(VK_RETURN); }, 7,
         "Ann"},
        {"Escape cancels", [](platform::testing::Driver& d) { d.Type("Bo"); d.Key(VK_ESCAPE); }, IDCANCEL, "Bo"},
        {"Tab moves on, then Enter", [](platform::testing::Driver& d) {
             // Tab takes the focus to the list box, so the x never reaches the name field. Enter
             // still presses the default button from there. The owner's title is "Bo" from the
             // case before, so the expected empty text also shows that it was overwritten.
             d.Key(VK_TAB);
             d.Type("x");  // to the list, not the name
             d.Key(VK_RETURN);
         },
         7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing by reference works because the call runs while DialogBoxParamA below is still
        // on the stack, and the loop variable lives until after that.
        drive.Later(10, [&] { c.keys(drive); });
        INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner,
                                    [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
                                        if (m == WM_INITDIALOG) SetWindowLongPtrA(d, DWLP_USER, 1);
                                        return OrderProc(d, m, w, l);
                                    },
                                    0);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(platform::testing::WindowText(owner), c.ownerText);
        EXPECT_FALSE(FindWindowA("#32770", "Order"));
    }
}

// A dialog that is ended while it is still initializing must return its value without ever
// starting its modal loop, and so without disabling the owner.
TEST_F(Dialogs, EndDialogInsideInitDialogReturnsAtOnce) {
    HWND owner = Top("Owner");
    int enables = 0;
    Handlers()[owner] = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT&) {
        // Counts each enable and disable. Looking at IsWindowEnabled afterwards would miss an
        // owner that was disabled and enabled again.
        if (msg == WM_ENABLE) ++enables;
        return false;
    };
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner,
                                [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
                                    if (m == WM_INITDIALOG) EndDialog(d, 33);
                                    return m == WM_INITDIALOG;
                                },
                                0);
    EXPECT_EQ(r, 33);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(enables, 0) << "the owner was never disabled";
    EXPECT_FALSE(FindWindowA("#32770", "Order"));
}

TEST_F(Dialogs, CloseBoxPressesCancel) {
    HWND owner = Top("Owner");
    drive.Later(10, [] {
        // DialogBoxParamA gives out no handle while it runs, so the dialog is found by its class
        // and title.
        HWND d = FindWindowA("#32770", "Order");
        // SC_CLOSE becomes WM_CLOSE, which the default dialog handling turns into a WM_COMMAND
        // with IDCANCEL; OrderProc then ends the dialog. Posting leaves all of this to the modal
        // loop.
        PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, [](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_INITDIALOG) SetWindowLongPtrA(d, DWLP_USER, 1);
        return OrderProc(d, m, w, l);
    }, 0);
    EXPECT_EQ(r, IDCANCEL);
}

TEST_F(Dialogs, IndirectTemplateInMemory) {
    // A DLGTEMPLATE built by hand: one button, by class ordinal.
    alignas(4) WORD t[64] = {};
    DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    std::size_t i = 0;
    // A DWORD field is stored low word first, here and for the item's style below.
    t[i++] = LOWORD(style);
    t[i++] = HIWORD(style);
    t[i++] = 0;
    t[i++] = 0;
    t[i++] = 1;  // items
    t[i++] = 0; t[i++] = 0; t[i++] = 100; t[i++] = 50;
    t[i++] = 0;  // menu
    t[i++] = 0;  // class
    // Strings in a template are 16-bit characters ended by a zero word, even when it is passed to
    // the A version of the function.
    for (char c : std::string("Mem")) t[i++] = static_cast<WORD>(c);
    t[i++] = 0;
    // The point size and the face name are present only because the style has DS_SETFONT. With the
    // flag and the fields out of step, the item after them would be read from the wrong place.
    t[i++] = 8;
    for (char c : std::string("MS Sans Serif")) t[i++] = static_cast<WORD>(c);
    t[i++] = 0;
    // Each item starts on a DWORD boundary, and i counts words, so an odd index needs one word of
    // padding. With these strings i is 30 and nothing is added; a title one letter longer would
    // need it.
    if (i % 2) ++i;
    DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    t[i++] = LOWORD(bs);
    t[i++] = HIWORD(bs);
    t[i++] = 0; t[i++] = 0;
    t[i++] = 10; t[i++] = 10; t[i++] = 40; t[i++] = 14;
    t[i++] = 77;
    // 0xFFFF announces a class ordinal in place of a name, and 0x80 is the ordinal for Button.
    t[i++] = 0xFFFF;
    t[i++] = 0x80;
    for (char c : std::string("Go")) t[i++] = static_cast<WORD>(c);
    t[i++] = 0;
    // The length of the item's creation data, which is none.
    t[i++] = 0;
    HWND dlg = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t), nullptr, OrderProc, 5);
    ASSERT_TRUE(dlg);
    HWND b = GetDlgItem(dlg, 77);
    ASSERT_TRUE(b);
    EXPECT_EQ(platform::testing::ClassName(b), "Button");
    EXPECT_EQ(platform::testing::WindowText(b), "Go");
    EXPECT_FALSE(IsWindowVisible(dlg)) << "no WS_VISIBLE in the template";
    drive.Idle();
    Notes().clear();
    // BM_CLICK is sent, not injected, so it works although the dialog is hidden, and the note is
    // there as soon as the call returns.
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Notes(), (std::vector<Note>{{77, BN_CLICKED}}));
}

}  // namespace

namespace {

// What the two dialog procedures and the scheduled calls of the nested test share. Each handle is
// filled in by its dialog's WM_INITDIALOG.
struct Nested {
    HWND outer = nullptr;
    HWND inner = nullptr;
    INT_PTR innerResult = 0;
};

Nested& NestedState() {
    static Nested n;
    return n;
}

// Ends with the plain button id, while OuterProc adds 100. A click that ended the wrong dialog
// would therefore show up in the returned values.
INT_PTR CALLBACK InnerProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) NestedState().inner = d;
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(d, LOWORD(wParam));
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

// The gift check box opens the inner dialog from within WM_COMMAND, so this handler stays on the
// stack until InnerProc has ended its dialog; only then is innerResult stored.
INT_PTR CALLBACK OuterProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) NestedState().outer = d;
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_GIFT) {
        // Opened from a button, as a Setup... button opens its dialog.
        NestedState().innerResult =
            DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), d, InnerProc, 0);
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(d, LOWORD(wParam) + 100);
    return msg == WM_INITDIALOG || msg == WM_COMMAND;
}

}  // namespace

TEST_F(Dialogs, TheMouseReachesAModalDialogOpenedFromAnotherOne) {
    // The clicks go through the driver, which pumps from inside the modal
    // loops: it must not keep the inner loop from seeing its end.
    HWND owner = Top("Owner");
    // The state is static, so handles from an earlier run are wiped first.
    NestedState() = Nested{};
    bool outerDisabled = false, innerOnTop = false;
    // This click does not return at once: it opens the inner dialog, whose loop then runs the call
    // scheduled at 20.
    drive.Later(10, [&] { drive.Click(GetDlgItem(NestedState().outer, IDC_GIFT), {5, 5}); });
    drive.Later(20, [&] {
        // The outer dialog owns the inner one and has to be disabled meanwhile.
        outerDisabled = !IsWindowEnabled(NestedState().outer);
        HWND ok = GetDlgItem(NestedState().inner, IDOK);
        POINT p{5, 5};
        ClientToScreen(ok, &p);
        // Looked up before the click, because the click ends the inner dialog and its OK button
        // goes with it. WindowFromPoint wants screen coordinates, hence the conversion.
        innerOnTop = WindowFromPoint(p) == ok;
        drive.Click(ok, {5, 5});
    });
    drive.Later(30, [&] {
        EXPECT_FALSE(IsWindow(NestedState().inner)) << "the inner dialog ended before anything else happened";
        drive.Click(GetDlgItem(NestedState().outer, IDOK), {5, 5});
    });
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, OuterProc, 0), IDOK + 100);
    EXPECT_TRUE(outerDisabled);
    EXPECT_TRUE(innerOnTop);
    EXPECT_EQ(NestedState().innerResult, IDOK) << "the click ended the inner dialog, not the outer";
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// The focus inside a control (the edit field of a drop-down combo box) has
// the control's place in the tab order, so Tab goes on from there.
TEST_F(Dialogs, TabFromInsideAComboBoxGoesToTheControlAfterIt) {
    HWND dlg = Open();
    HWND before = GetDlgItem(dlg, IDC_NAME);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 0, 0, 80, 60,
                                 dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(3001)), nullptr, nullptr);
    HWND after = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 80, 12, dlg,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(3002)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(after, nullptr);
    // In the tab order right after the name field.
    SetWindowPos(combo, before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Tab order follows the order of siblings, and SetWindowPos puts a window right behind the one
    // given. The result is name, combo, after.
    SetWindowPos(after, combo, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // For a drop-down combo box the child is its edit field, the window that really holds the
    // focus while typing.
    HWND inner = GetWindow(combo, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetNextDlgTabItem(dlg, inner, FALSE), after);
    EXPECT_EQ(GetNextDlgTabItem(dlg, inner, TRUE), before);
    SetFocus(inner);
    drive.Key(VK_TAB);
    EXPECT_EQ(GetFocus(), after);
    drive.KeyWith(VK_SHIFT, VK_TAB);
    // Either the combo box itself or the edit field inside it may hold the focus, so both are
    // accepted.
    EXPECT_EQ(GetFocus() == combo || GetParent(GetFocus()) == combo, true);
}
