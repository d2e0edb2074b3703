// A tabbed property sheet: the tab strip shows the pages' captions and
// switches pages, a page may refuse to be left, Apply follows the pages'
// modified flags, OK applies every page and Cancel takes them all back.
#include <framework/afxwin.h>
#include <framework/propsheet.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
// Drives a two-page property sheet with clicks, keys and commands and checks the page shown, the
// selected tab and the buttons. The pages move values between controls and members in
// DoDataExchange and count their OnApply and OnReset calls, which tells applying from cancelling.
// The fixture adds both pages before a test creates the sheet, modeless with Create or modal with
// DoModal. In the modal tests the steps are queued first, because DoModal does not return until
// the sheet closes.
constexpr UINT IDD_GENERAL = 2201;
constexpr UINT IDD_COLOURS = 2202;
constexpr UINT IDS_COLOURS = 2290;
constexpr int IDC_COPIES = 2210;
constexpr int IDC_BOLD = 2211;

class CGeneralPage : public CPropertyPage {
public:
    // No caption id is given, so the tab takes its text from the dialog template.
    CGeneralPage() : CPropertyPage(IDD_GENERAL) {}
    int m_nCopies = 1;
    int m_nApplied = 0;
    int m_nResets = 0;
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_COPIES, m_nCopies);
        // The check must follow the exchange of the same field: on failure the focus goes back to
        // the control exchanged last. Values from 1 to 10 pass.
        DDV_MinMaxInt(pDX, m_nCopies, 1, 10);
    }
    BOOL OnApply() override {
        ++m_nApplied;
        return CPropertyPage::OnApply();
    }
    void OnReset() override { ++m_nResets; }
};

class CColoursPage : public CPropertyPage {
public:
    CColoursPage() : CPropertyPage(IDD_COLOURS, IDS_COLOURS) {}
    int m_bBold = 0;
    int m_nApplied = 0;
    int m_nResets = 0;
    BOOL m_bRefuseApply = FALSE;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_BOLD, m_bBold); }
    BOOL OnApply() override {
        ++m_nApplied;
        // FALSE tells the sheet that the changes were not accepted, which keeps it open.
        return !m_bRefuseApply;
    }
    void OnReset() override { ++m_nResets; }
};

std::string TabText(CTabCtrl* pTab, int nItem) {
    char buf[64] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    // The question mark tells a failed query apart from a tab whose text is empty.
    return pTab->GetItem(nItem, &item) ? buf : "?";
}

POINT TabCentre(CTabCtrl* pTab, int nItem) {
    // The rectangle is in the tab control's client coordinates, the same ones the click is given
    // in.
    CRect rc;
    pTab->GetItemRect(nItem, &rc);
    return rc.CenterPoint();
}

// Sends what a button sends its parent when clicked. The call returns after the sheet has handled
// it, so results can be checked at once.
void Press(HWND hSheet, UINT nID) { ::SendMessageA(hSheet, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0); }

class TabbedSheet : public ::testing::Test {
protected:
    void SetUp() override {
        sheet.AddPage(&general);
        sheet.AddPage(&colours);
    }
    // Windows go before the members are destroyed, while the page objects behind them still exist.
    void TearDown() override { drive.DestroyAll(); }

    platform::testing::Driver drive;
    CGeneralPage general;
    CColoursPage colours;
    CPropertySheet sheet{"Print"};
};

}  // namespace

TEST_F(TabbedSheet, TabsSwitchPagesAndAPageMayRefuseToBeLeft) {
    ASSERT_TRUE(sheet.Create());
    // What an application's loop does with a modeless sheet's messages.
    drive.SetPreTranslate([&](MSG& msg) { return sheet.m_hWnd != nullptr && sheet.PreTranslateMessage(&msg); });
    drive.Idle();
    CTabCtrl* pTab = sheet.GetTabControl();
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(platform::testing::WindowText(sheet.m_hWnd), "Print");
    EXPECT_EQ(pTab->GetItemCount(), 2);
    EXPECT_EQ(TabText(pTab, 0), "General") << "a page without a caption of its own shows its template's";
    EXPECT_EQ(TabText(pTab, 1), "&Colours");
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(general.IsWindowVisible());
    EXPECT_FALSE(colours.IsWindowVisible());

    // The pages lie in the strip's display area, below the tabs.
    CRect rcTabs, rcItem, rcPage;
    pTab->GetWindowRect(&rcTabs);
    pTab->GetItemRect(0, &rcItem);
    // Tab rectangles are relative to the control, but window rectangles are in screen coordinates,
    // so this one is converted before comparing.
    pTab->ClientToScreen(&rcItem);
    general.GetWindowRect(&rcPage);
    EXPECT_GE(rcPage.top, rcItem.bottom);
    EXPECT_GT(rcPage.left, rcTabs.left);
    EXPECT_LT(rcPage.bottom, rcTabs.bottom);
    HWND hApply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
    ASSERT_NE(hApply, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(hApply)) << "nothing changed yet";
    EXPECT_NE(::GetDlgItem(sheet.m_hWnd, IDOK), nullptr);
    EXPECT_EQ(::GetDlgItem(sheet.m_hWnd, ID_WIZNEXT), nullptr);

    drive.Click(pTab->m_hWnd, TabCentre(pTab, 1));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(colours.IsWindowVisible());
    EXPECT_FALSE(general.IsWindowVisible());
    EXPECT_EQ(::GetFocus(), pTab->m_hWnd) << "a click leaves the keyboard on the tabs";
    drive.Key(VK_LEFT);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    drive.Key(VK_RIGHT);
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "arrows walk the tabs";
    drive.Click(pTab->m_hWnd, TabCentre(pTab, 0));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);

    // The number is taken beforehand, so the later check counts just the message the bad value
    // causes.
    const size_t nBoxes = drive.MessageBoxes().size();
    ::SetDlgItemTextA(general.m_hWnd, IDC_COPIES, "42");
    // Leaving the page reads its controls, and 42 is above the limit of 10, so the switch is
    // refused.
    drive.Click(pTab->m_hWnd, TabCentre(pTab, 1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0) << "a value out of range keeps the page";
    EXPECT_EQ(pTab->GetCurSel(), 0) << "and its tab";
    EXPECT_TRUE(general.IsWindowVisible());
    EXPECT_EQ(drive.MessageBoxes().size(), nBoxes + 1);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(general.m_hWnd, IDC_COPIES));

    ::SetDlgItemTextA(general.m_hWnd, IDC_COPIES, "3");
    drive.KeyWith(VK_CONTROL, VK_TAB);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(pTab->GetCurSel(), 1);
    // Leaving the page stored the new value without Apply having been pressed.
    EXPECT_EQ(general.m_nCopies, 3);
    // From index 1 of two pages the next one is index 0.
    drive.KeyWith(VK_CONTROL, VK_NEXT);
    EXPECT_EQ(sheet.GetActiveIndex(), 0) << "Ctrl+PgDn goes round";
    drive.KeyWith(VK_CONTROL, VK_PRIOR);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(sheet.SetActivePage(&general));
    EXPECT_EQ(pTab->GetCurSel(), 0);
    // There are two pages, so index 5 is refused and the active page stays.
    EXPECT_FALSE(sheet.SetActivePage(5));

    // Apply: enabled by a modified page, applies every page, stays open.
    general.SetModified();
    EXPECT_TRUE(::IsWindowEnabled(hApply));
    general.SetModified(FALSE);
    EXPECT_FALSE(::IsWindowEnabled(hApply));
    colours.SetModified();
    Press(sheet.m_hWnd, ID_APPLY_NOW);
    // Just the other page was marked as modified, yet this one is applied as well.
    EXPECT_EQ(general.m_nApplied, 1);
    EXPECT_EQ(colours.m_nApplied, 1);
    EXPECT_FALSE(::IsWindowEnabled(hApply));
    // This page's OnApply does not call the base class, so the flag is cleared by the sheet's side
    // of Apply.
    EXPECT_FALSE(colours.m_bModified);
    ASSERT_NE(sheet.m_hWnd, nullptr);
    Press(sheet.m_hWnd, ID_APPLY_NOW);
    EXPECT_EQ(general.m_nApplied, 1) << "a disabled Apply does nothing";

    // OK with a page that keeps its changes back: that page is shown.
    colours.m_bRefuseApply = TRUE;
    Press(sheet.m_hWnd, IDOK);
    ASSERT_NE(sheet.m_hWnd, nullptr);
    // The first page was active, and the refusal of the second brings that one to the front.
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    colours.m_bRefuseApply = FALSE;
    Press(sheet.m_hWnd, IDOK);
    EXPECT_EQ(sheet.m_hWnd, nullptr) << "a modeless sheet goes when OK is done";
    EXPECT_EQ(general.m_hWnd, nullptr);
    // Closing with OK does not reset the pages.
    EXPECT_EQ(general.m_nResets + colours.m_nResets, 0);
}

TEST_F(TabbedSheet, ModalOkWithoutApplyAndCancelToClose) {
    sheet.SetTitle("Printer", PSH_PROPTITLE);
    // The flag decides which buttons are created, so it is set before the sheet opens.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.SetActivePage(1);
    // DoModal blocks, so the steps are queued here and run from its message loop once the sheet
    // exists.
    drive.Later(0, [&] {
        HWND hSheet = sheet.m_hWnd;
        ASSERT_NE(hSheet, nullptr);
        EXPECT_EQ(platform::testing::WindowText(hSheet), "Printer Properties");
        EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page chosen before the sheet opened";
        EXPECT_EQ(::GetDlgItem(hSheet, ID_APPLY_NOW), nullptr);
        // For changes that can no longer be taken back: OK becomes Close and Cancel is disabled,
        // though OK still applies the pages.
        colours.CancelToClose();
        EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(hSheet, IDOK)), "Close");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hSheet, IDCANCEL)));
        ::CheckDlgButton(colours.m_hWnd, IDC_BOLD, BST_CHECKED);
        Press(hSheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The box was checked in the window alone. OK carried it into the member through
    // DoDataExchange.
    EXPECT_EQ(colours.m_bBold, 1);
    EXPECT_EQ(colours.m_nApplied, 1);
    EXPECT_EQ(general.m_nApplied, 1) << "every page made is applied";
    EXPECT_EQ(sheet.m_hWnd, nullptr);
}

TEST_F(TabbedSheet, CancelTakesEveryPageBack) {
    drive.Later(0, [&] {
        ::SetDlgItemTextA(general.m_hWnd, IDC_COPIES, "7");
        ::SendMessageA(sheet.m_hWnd, WM_CLOSE, 0, 0);
    });
    // Closing the window counts as Cancel, so the 7 typed above stays in the control and the
    // member keeps 1.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(general.m_nCopies, 1) << "nothing was read";
    EXPECT_EQ(general.m_nResets, 1);
    EXPECT_EQ(colours.m_nResets, 1);
    EXPECT_EQ(general.m_nApplied, 0);
}

TEST_F(TabbedSheet, PagesAddedAndRemovedWhileShown) {
    ASSERT_TRUE(sheet.Create());
    drive.Idle();
    // This page is destroyed when the test ends, before the fixture's sheet, so it is removed from
    // the sheet further down.
    CColoursPage extra;
    extra.m_strCaption = "Extra";
    sheet.AddPage(&extra);
    CTabCtrl* pTab = sheet.GetTabControl();
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(pTab->GetItemCount(), 3);
    EXPECT_EQ(TabText(pTab, 2), "Extra");
    EXPECT_TRUE(sheet.SetActivePage(2));
    sheet.RemovePage(2);
    EXPECT_EQ(pTab->GetItemCount(), 2);
    // Index 2 no longer exists, so the selection moves back to index 1.
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the last page left takes the removed one's place";
    EXPECT_TRUE(colours.IsWindowVisible());
    EXPECT_EQ(pTab->GetCurSel(), 1);
    sheet.RemovePage(0);
    // Removing the page in front shifts the active one from index 1 to 0, while the page shown
    // stays the same.
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.GetPage(0), &colours);
    EXPECT_EQ(TabText(pTab, 0), "&Colours");
    sheet.DestroyWindow();
}

TEST_F(TabbedSheet, EnterIsOkAndEscapeIsCancel) {
    ASSERT_TRUE(sheet.Create());
    CGeneralPage other;
    CPropertySheet second("Second");
    second.AddPage(&other);
    // Two modeless sheets share one loop, so each open one is offered the message until one takes
    // it. A closed sheet has no handle and is passed over.
    drive.SetPreTranslate([&](MSG& msg) {
        if (sheet.m_hWnd != nullptr && sheet.PreTranslateMessage(&msg)) return true;
        return second.m_hWnd != nullptr && second.PreTranslateMessage(&msg);
    });
    drive.Idle();
    HWND hCopies = ::GetDlgItem(general.m_hWnd, IDC_COPIES);
    EXPECT_EQ(::GetFocus(), hCopies);
    ::SendMessageA(hCopies, EM_SETSEL, 0, -1);
    // The text was selected just before, so the 4 replaces the 1 instead of joining it.
    drive.Type("4");
    drive.Key(VK_RETURN);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    EXPECT_EQ(general.m_nCopies, 4);
    EXPECT_EQ(general.m_nApplied, 1);

    ASSERT_TRUE(second.Create());
    drive.Idle();
    drive.Type("9");
    drive.Key(VK_ESCAPE);
    EXPECT_EQ(second.m_hWnd, nullptr);
    // Escape drops the typed 9 without reading the control, so the member keeps its starting
    // value.
    EXPECT_EQ(other.m_nCopies, 1);
    EXPECT_EQ(other.m_nResets, 1);
}
