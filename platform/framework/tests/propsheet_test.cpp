// A wizard: pages in order, a page that refuses to be left, Finish.
#include <framework/afxwin.h>
#include <framework/propsheet.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
constexpr int IDC_WIZ_NAME = 2110;
CString ItemText(HWND hDlg, int nID) {
    // Zero-filled, so a missing control reads as an empty string; text longer than 63 characters
    // is cut.
    char buf[64] = {};
    ::GetDlgItemTextA(hDlg, nID, buf, sizeof(buf));
    return buf;
}
}  // namespace

class CWelcomePage : public CPropertyPage {
public:
    CWelcomePage() : CPropertyPage(2100) {}
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
};

class CNamePage : public CPropertyPage {
public:
    CNamePage() : CPropertyPage(2101) {}
    CString m_strName;
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_WIZ_NAME, m_strName);
        // The exchange runs both ways. An empty name is refused only when saving, after DDX_Text
        // has copied the edit into m_strName; when the page is being filled it is normal.
        if (pDX->m_bSaveAndValidate && m_strName.IsEmpty()) {
            // The message goes first because Fail leaves the exchange by an exception.
            AfxMessageBox("Please enter a name.");
            pDX->Fail();
        }
    }
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
};

class CDonePage : public CPropertyPage {
public:
    CDonePage() : CPropertyPage(2102) {}
    int m_nFinished = 0;
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnWizardFinish() override {
        ++m_nFinished;
        return TRUE;
    }
};

TEST(PropertySheet, WizardWalksThePagesAndFinishes) {
    platform::testing::Driver drive;
    CPropertySheet sheet("Setup");
    CWelcomePage welcome;
    CNamePage name;
    CDonePage done;
    sheet.AddPage(&welcome);
    sheet.AddPage(&name);
    sheet.AddPage(&done);
    sheet.SetWizardMode();
    std::vector<int> pagesSeen;
    // Boxes are counted as a difference, so one recorded earlier by the driver would not matter.
    const size_t nBoxesBefore = drive.MessageBoxes().size();
    drive.Later(0, [&] {
        HWND hSheet = sheet.m_hWnd;
        ASSERT_NE(hSheet, nullptr);
        // SendMessage returns after the sheet has handled the click, so the active index can be
        // read on the next line.
        auto press = [&](UINT nID) { ::SendMessageA(hSheet, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0); };
        pagesSeen.push_back(sheet.GetActiveIndex());
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hSheet, ID_WIZBACK)));
        press(ID_WIZNEXT);
        pagesSeen.push_back(sheet.GetActiveIndex());
        press(ID_WIZNEXT);  // the name is empty: the page keeps the sheet
        pagesSeen.push_back(sheet.GetActiveIndex());
        ::SetDlgItemTextA(name.m_hWnd, IDC_WIZ_NAME, "Dora");
        press(ID_WIZNEXT);
        pagesSeen.push_back(sheet.GetActiveIndex());
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZFINISH)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZNEXT)));
        press(ID_WIZBACK);
        pagesSeen.push_back(sheet.GetActiveIndex());
        EXPECT_EQ(ItemText(name.m_hWnd, IDC_WIZ_NAME), "Dora");
        press(ID_WIZNEXT);
        press(ID_WIZFINISH);
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    // Start on 0, Next to 1, the refused Next stays on 1, Next with a name to 2, Back to 1. The
    // last Next, before Finish, is not recorded.
    EXPECT_EQ(pagesSeen, (std::vector<int>{0, 1, 1, 2, 1}));
    EXPECT_EQ(name.m_strName, "Dora");
    EXPECT_EQ(done.m_nFinished, 1);
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), nBoxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "Please enter a name.");
}

TEST(PropertySheet, CancelEndsTheSheet) {
    platform::testing::Driver drive;
    CPropertySheet sheet("Setup");
    CWelcomePage welcome;
    sheet.AddPage(&welcome);
    sheet.SetWizardMode();
    drive.Later(0, [&] { ::SendMessageA(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// A page as the support wizard makes it: a template with a caption that
// starts disabled, a title of its own, and a finish text on the only page.
class CContactPage : public CPropertyPage {
public:
    CContactPage() : CPropertyPage(2103) {
        // Without PSP_USETITLE the sheet ignores pszTitle. The title is a literal, so the pointer
        // outlives the page.
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = "Contact details";
    }
    BOOL OnSetActive() override {
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        // The finish text overrides the Next just asked for: Finish appears and Back and Next are
        // hidden, as the test below checks.
        GetSheet()->SetFinishText("Se&nd");
        return CPropertyPage::OnSetActive();
    }
};

TEST(PropertySheet, WizardPageFromACaptionedTemplateWithItsOwnTitle) {
    platform::testing::Driver drive;
    CPropertySheet sheet("");
    CContactPage contact;
    sheet.AddPage(&contact);
    sheet.SetWizardMode();
    drive.Later(0, [&] {
        HWND hSheet = sheet.m_hWnd;
        ASSERT_NE(hSheet, nullptr);
        EXPECT_EQ(platform::testing::WindowText(hSheet), "Contact details");
        EXPECT_TRUE(contact.IsWindowEnabled()) << "the page takes input";
        EXPECT_EQ(contact.GetStyle() & WS_CAPTION, 0u) << "no caption bar inside the sheet";
        CRect rcWindow, rcClient;
        contact.GetWindowRect(&rcWindow);
        contact.GetClientRect(&rcClient);
        // Equal sizes mean that no border, caption or scroll bar takes room from the page.
        EXPECT_EQ(rcWindow.Size(), rcClient.Size());
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZBACK)));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hSheet, ID_WIZNEXT)));
        HWND hFinish = ::GetDlgItem(hSheet, ID_WIZFINISH);
        EXPECT_TRUE(::IsWindowVisible(hFinish));
        EXPECT_TRUE(::IsWindowEnabled(hFinish));
        EXPECT_EQ(platform::testing::WindowText(hFinish), "Se&nd");
        drive.Type("Bo");
        EXPECT_EQ(ItemText(contact.m_hWnd, 2112), "Bo");
        // Left for the sheet's own loop, which offers it to the sheet first.
        ::PostMessageA(::GetDlgItem(contact.m_hWnd, 2112), WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH) << "Enter presses Finish when Next is hidden";
}

// Around its pages and buttons a sheet shows the dialog colour (button
// face), as dialogs do, not the window colour.
TEST(PropertySheet, TheSheetHasTheDialogColourAroundItsPagesAndButtons) {
    platform::testing::Driver drive;
    for (bool wizard : {true, false}) {
        CPropertySheet sheet("Setup");
        CWelcomePage welcome;
        sheet.AddPage(&welcome);
        if (wizard) sheet.SetWizardMode();
        // Create is modeless: it returns at once, so the test can pump messages and read pixels
        // itself.
        ASSERT_TRUE(sheet.Create());
        drive.Idle();
        ::UpdateWindow(sheet.m_hWnd);
        const platform::Surface shot = platform::testing::CapturePixels(sheet.m_hWnd);
        std::vector<RECT> children;
        for (HWND h = ::GetWindow(sheet.m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(h)) continue;
            CRect rc;
            ::GetWindowRect(h, &rc);
            ::ScreenToClient(sheet.m_hWnd, &rc.TopLeft());
            ::ScreenToClient(sheet.m_hWnd, &rc.BottomRight());
            children.push_back(rc);
        }
        const COLORREF face = ::GetSysColor(COLOR_3DFACE);
        // COLORREF keeps red in the low byte and the surface keeps blue there, so the two are
        // swapped: RGB(1, 2, 3) is 0x030201 as a COLORREF and 0x010203 in want.
        const std::uint32_t want = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
        int around = 0, other = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                POINT p{x, y};
                bool covered = false;
                // PtInRect leaves out the right and bottom edges, so a pixel just past a child
                // counts as around it.
                for (const RECT& rc : children) covered = covered || ::PtInRect(&rc, p);
                if (covered) continue;
                ++around;
                if ((shot.pixels[static_cast<std::size_t>(y * shot.stride + x)] & 0xFFFFFF) != want) ++other;
            }
        }
        // Guards the next check, which an empty shot or children covering the whole sheet would
        // pass without testing anything.
        EXPECT_GT(around, 100) << wizard;
        EXPECT_EQ(other, 0) << (wizard ? "wizard" : "tabbed") << ": pixels around the pages that are not button face";
        // The sheet and its page are locals of the loop body, so the window has to go before they
        // do.
        sheet.DestroyWindow();
        drive.Idle();
    }
}
