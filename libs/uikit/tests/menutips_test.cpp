// The tips dialogs: stepping through the tips, the "Don't show tip dialog"
// setting, where they open and the picture panel.
#include "menucustdlg_fixture.h"

#include "menutips.h"

namespace uikittest {
namespace {

// Runs the tips dialogs modally and works on them from delayed callbacks. A callback is queued
// with Later before the modal call, finds the dialog by its title, presses buttons, reads the
// controls back and posts the closing command. It has to end that way, because the test itself
// waits in the modal call until the dialog closes. Flags such as seen and done prove afterwards
// that the checks inside a callback were reached at all.
std::string ItemText(HWND h, int id) {
    char sz[1024] = {};
    ::GetDlgItemTextA(h, id, sz, sizeof sz);
    return sz;
}
bool Enabled(HWND h, int id) { return ::IsWindowEnabled(::GetDlgItem(h, id)) != FALSE; }
// The message is sent, not posted, so the new tip can be read on the next line. It goes straight
// to the dialog, which is why a press gets through even when the button is disabled.
void Press(HWND h, int id) { ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(h, id))); }

class TipsTest : public MenuDialogTest {
protected:
    void SetUp() override {
        MenuDialogTest::SetUp();
        Bind(FALSE);
    }

    // Runs the Menu Customization dialog with automatic tips on; fn acts in
    // the Menu Tips dialog once it is there.
    bool WithMenuTips(const std::function<void(HWND hTips, HWND hCust)>& fn) {
        // The argument is the "Don't show" setting, so 0 turns the tips on and ShowTipDlg then
        // returns true.
        engine->SetShowTipDlg(0);
        bool seen = false;
        // Queued before ShowCustDialog, which does not return until the dialog is closed.
        drive.Later(700, [&] {
            HWND hTips = ::FindWindowA(nullptr, "Menu Tips");
            CMenuCustDlg* pCust = Dialog();
            seen = hTips != nullptr;
            if (hTips != nullptr) fn(hTips, pCust != nullptr ? pCust->m_hWnd : nullptr);
            // The customisation dialog is closed in a second step, since fn merely posts the close
            // of the tips dialog on top of it and that has to be handled first.
            drive.Later(20, [this] {
                if (Dialog() != nullptr) Dialog()->PostMessage(WM_COMMAND, 1034, 0);
            });
        });
        engine->ShowCustDialog();
        // False means the tips never appeared and fn did not run; callers must check it, or their
        // expectations would be skipped silently.
        return seen;
    }
};

TEST_F(TipsTest, MenuTipsStepThroughTheirSixTipsWithoutWrapping) {
    bool done = false;
    EXPECT_TRUE(WithMenuTips([&](HWND h, HWND hCust) {
        EXPECT_EQ(ItemText(h, 1069), "Layout of Menu Customization Dialog");
        EXPECT_EQ(ItemText(h, 1068),
                  "The Menu Customization Dialog consists of two lists: the Default Menu List on the left and the "
                  "Current Menu List on the right.Only the Current Menu List can be edited.");
        EXPECT_FALSE(Enabled(h, 1070));
        EXPECT_TRUE(Enabled(h, 1054));
        // Over the middle of the Default Menu List: the list's width for both.
        RECT rcList, rcTips;
        ::GetWindowRect(::GetDlgItem(hCust, 1022), &rcList);
        ::GetWindowRect(h, &rcTips);
        int w = rcList.right - rcList.left;
        // Half the list's width is added both across and down: a list at (10, 40) that is 200 wide
        // puts the dialog at (110, 140).
        EXPECT_EQ(rcTips.left, rcList.left + w / 2);
        EXPECT_EQ(rcTips.top, rcList.top + w / 2);

        // Five steps lead from the first tip to the sixth and last, where the forward button 1054
        // goes grey.
        for (int i = 0; i < 5; ++i) Press(h, 1054);
        EXPECT_EQ(ItemText(h, 1069), "Editing Menu Properties");
        EXPECT_FALSE(Enabled(h, 1054));
        EXPECT_TRUE(Enabled(h, 1070));
        Press(h, 1054);  // a press past the end changes nothing
        EXPECT_EQ(ItemText(h, 1069), "Editing Menu Properties");
        // One step back shows the fifth tip and makes the forward button usable again.
        Press(h, 1070);
        EXPECT_EQ(ItemText(h, 1069), "Inserting Separators and Pop-up Menus");
        EXPECT_TRUE(Enabled(h, 1054));
        EXPECT_EQ(ItemText(h, 1068),
                  "To insert a separator or a new popup menu, click on the menu item with the right mouse button "
                  "and select \"Insert Separator\" or \"Insert New Popup\".");
        EXPECT_EQ(::IsDlgButtonChecked(h, 1065), BST_UNCHECKED);
        ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        // Set last, after the dialog was told to close, so it shows that the callback ran to its
        // end.
        done = true;
    }));
    EXPECT_TRUE(done);
    // Escape stores nothing (and the Cancel of the customisation keeps the
    // setting).
    EXPECT_TRUE(engine->ShowTipDlg());
    EXPECT_EQ(Profile(kMnu, "Don't show tip dialog"), "<none>");
}

TEST_F(TipsTest, DontShowStoredByCloseStopsTheAutomaticTips) {
    EXPECT_TRUE(WithMenuTips([&](HWND h, HWND) {
        ::CheckDlgButton(h, 1065, BST_CHECKED);
        ::PostMessageA(h, WM_COMMAND, IDOK, 0);
    }));
    // The box was checked and the dialog closed with OK, so the setting is in force at once and is
    // stored although the customisation itself is cancelled.
    EXPECT_FALSE(engine->ShowTipDlg());
    EXPECT_EQ(Profile(kMnu, "Don't show tip dialog"), "1");
    // Read back at the next start; no tips open by themselves now.
    Bind(TRUE);
    EXPECT_FALSE(engine->ShowTipDlg());
    bool tips = false;
    drive.Later(700, [&] {
        tips = ::FindWindowA(nullptr, "Menu Tips") != nullptr;
        if (Dialog() != nullptr) Dialog()->PostMessage(WM_COMMAND, 1034, 0);
    });
    engine->ShowCustDialog();
    EXPECT_FALSE(tips);

    // Opened again from "&Tip...", the box shows the setting; unchecking it
    // and closing writes "0".
    bool checked = false;
    drive.Later(50, [&] {
        if (Dialog() == nullptr) return;
        // Queued before 1001 is posted below, so that it is already waiting when the tips dialog
        // opens and holds up the caller.
        drive.Later(50, [&] {
            HWND h = ::FindWindowA(nullptr, "Menu Tips");
            // If no tips dialog came up, the customisation dialog is closed all the same; the test
            // then fails on checked instead of hanging.
            if (h == nullptr) {
                Dialog()->PostMessage(WM_COMMAND, 1034, 0);
                return;
            }
            checked = ::IsDlgButtonChecked(h, 1065) == BST_CHECKED;
            ::CheckDlgButton(h, 1065, BST_UNCHECKED);
            ::PostMessageA(h, WM_COMMAND, IDOK, 0);
            drive.Later(20, [this] {
                if (Dialog() != nullptr) Dialog()->PostMessage(WM_COMMAND, 1034, 0);
            });
        });
        Dialog()->PostMessage(WM_COMMAND, 1001, 0);
    });
    engine->ShowCustDialog();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(engine->ShowTipDlg());
    EXPECT_EQ(Profile(kMnu, "Don't show tip dialog"), "0");
}

TEST_F(TipsTest, ToolbarTipsStepForwardAndBackAtTheFrameCorner) {
    bool seen = false;
    drive.Later(50, [&] {
        HWND h = ::FindWindowA(nullptr, "Toolbar Tips");
        seen = h != nullptr;
        if (h == nullptr) return;
        EXPECT_EQ(ItemText(h, 1069), "Rearranging Toolbar Buttons");
        // 63001 and 63003 have no string: one sentence, one blank.
        EXPECT_EQ(ItemText(h, 1068),
                  "To move a toolbar button, hold down the right mouse button and drag the button to its new "
                  "location.");
        // The toolbar tips have no "Don't show" box, unlike the menu tips.
        EXPECT_EQ(::GetDlgItem(h, 1065), nullptr);
        RECT rcFrame, rcTips;
        ::GetWindowRect(frame.m_hWnd, &rcFrame);
        ::GetWindowRect(h, &rcTips);
        EXPECT_EQ(rcTips.left, rcFrame.left);
        EXPECT_EQ(rcTips.top, rcFrame.top);
        Press(h, 1054);
        EXPECT_EQ(ItemText(h, 1069), "Inserting New Toolbar buttons");
        EXPECT_EQ(ItemText(h, 1068),
                  "Open the Menu Customization Dialog and \n\n1) select a desired menu item from the application "
                  "Current Menu, drag it into the toolbar area by holding down the left mouse button\n\t\tor\n2) "
                  "select it with the right mouse button and choose \"Append to toolbar\"");
        // With the press above, these two make three steps, from the first tip to the fourth and
        // last.
        Press(h, 1054);
        Press(h, 1054);
        EXPECT_EQ(ItemText(h, 1069), "Editing Button Properties");
        EXPECT_FALSE(Enabled(h, 1054));
        Press(h, 1070);
        EXPECT_EQ(ItemText(h, 1069), "Deleting Toolbar Buttons");
        EXPECT_TRUE(Enabled(h, 1054));
        EXPECT_TRUE(Enabled(h, 1070));

        // The panel: blue, the picture centred across it and as far down.
        // (The panel control itself is taken away so that what the dialog
        // paints there shows.)
        ::ShowWindow(::GetDlgItem(h, 1067), SW_HIDE);
        ::InvalidateRect(h, nullptr, TRUE);
        ::UpdateWindow(h);
        RECT rcPanel;
        ::GetWindowRect(::GetDlgItem(h, 1067), &rcPanel);
        ::MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&rcPanel), 2);
        HDC hDC = ::GetDC(h);
        // The picture is 27 pixels wide. In a panel 67 wide it starts (67 - 27) / 2 = 20 pixels
        // in, and the same offset is used from the top.
        int off = (rcPanel.right - rcPanel.left - 27) / 2;
        // A point near the lower left corner, outside the picture, shows the panel's background.
        // The mask leaves the three colour bytes for the comparison.
        EXPECT_EQ(::GetPixel(hDC, rcPanel.left + 1, rcPanel.bottom - 2) & 0xFFFFFF, RGB(0, 0, 255));
        // The bulb's middle is yellow.
        EXPECT_EQ(::GetPixel(hDC, rcPanel.left + off + 13, rcPanel.top + off + 13) & 0xFFFFFF, RGB(255, 255, 0));
        ::ReleaseDC(h, hDC);
        ::PostMessageA(h, WM_COMMAND, IDOK, 0);
    });
    CToolBarTipsDlg dlg(&frame);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(seen);
}

TEST_F(TipsTest, HelpOpensTheMenuCustomizationContext) {
    // Automatic tips are switched off so that no tips dialog opens over the one under test.
    engine->SetShowTipDlg(1);
    engine->SetHelpFile("TELNET.HLP", 523, 530);
    // Kept outside the callback because the dialog object is out of reach once Run has returned.
    HWND hDlg = nullptr;
    Run([&](CMenuCustDlg& d) {
        hDlg = d.m_hWnd;
        // The number 1054 depends on the dialog: here it asks for help, while in the tips dialogs
        // it steps forward.
        d.SendMessage(WM_COMMAND, 1054);
    }, 1034);
    auto requests = platform::user::RecordedHelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].hwnd, hDlg);
    EXPECT_EQ(requests[0].file, "TELNET.HLP");
    EXPECT_EQ(requests[0].command, static_cast<UINT>(HELP_CONTEXT));
    // The first of the two contexts given to SetHelpFile is used here, not 530.
    EXPECT_EQ(requests[0].data, 523u);
}

}  // namespace
}  // namespace uikittest
