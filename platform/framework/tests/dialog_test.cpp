// A dialog with data exchange: values move both ways; a failed range check
// keeps the dialog open with the focus on the field.
#include <framework/afxwin.h>
#include <framework/dialog.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
constexpr UINT IDD_ORDER = 2000;
constexpr int IDC_NAME = 2001;
constexpr int IDC_COUNT = 2002;
constexpr int IDC_GIFT = 2003;
constexpr int IDC_SMALL = 2004;
constexpr int IDC_LARGE = 2006;
constexpr int IDC_COLOR = 2007;
constexpr int IDC_SIZES = 2008;
}  // namespace

class COrderDlg : public CDialog {
public:
    COrderDlg() : CDialog(IDD_ORDER) {}
    CString m_strName = "Ann";
    int m_nCount = 5;
    int m_bGift = 1;
    int m_nSize = 2;
    CString m_strColor = "Green";
    int m_nList = 1;
    CComboBox m_wndColor;
    int m_nInits = 0;

    BOOL OnInitDialog() override {
        ++m_nInits;
        CComboBox* pCombo = static_cast<CComboBox*>(GetDlgItem(IDC_COLOR));
        pCombo->AddString("Blue");
        pCombo->AddString("Green");
        pCombo->AddString("Red");
        ::SendDlgItemMessageA(m_hWnd, IDC_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
        ::SendDlgItemMessageA(m_hWnd, IDC_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_COLOR, m_wndColor);
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 8);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDV_MinMaxInt(pDX, m_nCount, 1, 100);
        DDX_Check(pDX, IDC_GIFT, m_bGift);
        DDX_Radio(pDX, IDC_SMALL, m_nSize);
        DDX_CBString(pDX, IDC_COLOR, m_strColor);
        DDX_LBIndex(pDX, IDC_SIZES, m_nList);
    }
};

namespace {
CString ItemText(HWND hDlg, int nID) {
    char buf[64] = {};
    ::GetDlgItemTextA(hDlg, nID, buf, sizeof(buf));
    return buf;
}
}  // namespace

TEST(Dialog, DataExchangeMovesValuesBothWays) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    bool bChecked = false;
    drive.Later(0, [&] {
        HWND h = dlg.m_hWnd;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(CWnd::FromHandlePermanent(h), &dlg);
        EXPECT_EQ(ItemText(h, IDC_NAME), "Ann");
        EXPECT_EQ(ItemText(h, IDC_COUNT), "5");
        EXPECT_EQ(::IsDlgButtonChecked(h, IDC_GIFT), 1u);
        EXPECT_EQ(::IsDlgButtonChecked(h, IDC_LARGE), 1u);
        EXPECT_EQ(dlg.m_wndColor.GetCurSel(), 1);
        EXPECT_EQ(::SendDlgItemMessageA(h, IDC_SIZES, LB_GETCURSEL, 0, 0), 1);
        ::SetDlgItemTextA(h, IDC_NAME, "Bob");
        ::SetDlgItemTextA(h, IDC_COUNT, " 42 ");
        ::CheckDlgButton(h, IDC_GIFT, BST_UNCHECKED);
        ::CheckRadioButton(h, IDC_SMALL, IDC_LARGE, IDC_SMALL);
        dlg.m_wndColor.SetCurSel(2);
        ::SendDlgItemMessageA(h, IDC_SIZES, LB_SETCURSEL, 0, 0);
        bChecked = true;
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bChecked);
    EXPECT_EQ(dlg.m_nInits, 1);
    EXPECT_EQ(dlg.m_strName, "Bob");
    EXPECT_EQ(dlg.m_nCount, 42);
    EXPECT_EQ(dlg.m_bGift, 0);
    EXPECT_EQ(dlg.m_nSize, 0);
    EXPECT_EQ(dlg.m_strColor, "Red");
    EXPECT_EQ(dlg.m_nList, 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, RangeFailureKeepsTheDialogOpenOnTheField) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    bool bStayedOpen = false;
    const size_t nBoxesBefore = drive.MessageBoxes().size();
    drive.Later(0, [&] {
        HWND h = dlg.m_hWnd;
        ::SetDlgItemTextA(h, IDC_COUNT, "500");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        bStayedOpen = ::IsWindow(h) && ::IsWindowVisible(h);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, IDC_COUNT));
        DWORD dwStart = 0, dwEnd = 0;
        ::SendDlgItemMessageA(h, IDC_COUNT, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        EXPECT_EQ(dwStart, 0u);
        EXPECT_EQ(dwEnd, 3u);
        // Not a number at all: refused the same way.
        ::SetDlgItemTextA(h, IDC_COUNT, "12x");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(::IsWindow(h));
        ::SetDlgItemTextA(h, IDC_COUNT, "50");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(bStayedOpen);
    EXPECT_EQ(dlg.m_nCount, 50);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), nBoxesBefore + 2);
    EXPECT_EQ(boxes[nBoxesBefore].text, "Please enter an integer between 1 and 100.");
    EXPECT_EQ(boxes[nBoxesBefore + 1].text, "Please enter an integer.");
}

TEST(Dialog, CancelLeavesTheValuesAndModelessDialogsWork) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    drive.Later(0, [&] {
        ::SetDlgItemTextA(dlg.m_hWnd, IDC_NAME, "Changed");
        ::SendMessageA(dlg.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_strName, "Ann");

    COrderDlg modeless;
    ASSERT_TRUE(modeless.Create(IDD_ORDER));
    EXPECT_EQ(ItemText(modeless.m_hWnd, IDC_NAME), "Ann");
    ::SetDlgItemTextA(modeless.m_hWnd, IDC_NAME, "Way too long a name");
    EXPECT_FALSE(modeless.UpdateData(TRUE));
    EXPECT_EQ(modeless.m_strName, "Way too long a name");  // exchanged, then refused by the check
    modeless.DestroyWindow();
    EXPECT_EQ(modeless.m_hWnd, nullptr);
}

// A dialog reaches its controls through the window's helpers, the buffer
// form of GetDlgItemText included.
TEST(Dialog, ItemHelpersOfTheWindowServeTheDialog) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_ORDER));
    dlg.SetDlgItemInt(IDC_COUNT, static_cast<UINT>(-12), TRUE);
    BOOL bTranslated = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(IDC_COUNT, &bTranslated, TRUE)), -12);
    EXPECT_TRUE(bTranslated);
    dlg.SetDlgItemText(IDC_NAME, "Carla");
    char buf[4] = {};
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME, buf, sizeof(buf)), 3);
    EXPECT_STREQ(buf, "Car") << "cut to the buffer";
    CString text("stale");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME, text), 5);
    EXPECT_EQ(text, "Carla");
    EXPECT_EQ(dlg.GetDlgItemText(9999, text), 0);
    EXPECT_EQ(text, "");
    dlg.CheckRadioButton(IDC_SMALL, IDC_LARGE, IDC_LARGE);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_SMALL, IDC_LARGE), IDC_LARGE);
    dlg.CheckDlgButton(IDC_GIFT, BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_GIFT), static_cast<UINT>(BST_UNCHECKED));
    dlg.DestroyWindow();
}
