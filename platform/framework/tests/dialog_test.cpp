// A dialog with data exchange: values move both ways; a failed range check
// keeps the dialog open with the focus on the field.
#include <framework/afxwin.h>
#include <framework/dialog.h>
#include <framework/dialogcolors.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {
// Tests dialogs from the outside: controls are set or read by ID, and the dialog's members are
// compared before and after. The order dialog lists its fields once in DoDataExchange, and that
// list serves both loading and saving. Modal tests queue their actions with the driver before
// DoModal, because that call blocks until the dialog closes. The colour tests repaint a dialog and
// sample one pixel from each kind of control, with the application's colours, a module's colours
// or neither in force. The last test exchanges an integer with a custom window that reports no
// text length.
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
    // The values here and below are what the controls must show at first, and what must survive a
    // cancel.
    CString m_strName = "Ann";
    int m_nCount = 5;
    int m_bGift = 1;
    // Zero-based position in the radio group, so 2 checks IDC_LARGE and 0 checks IDC_SMALL.
    int m_nSize = 2;
    CString m_strColor = "Green";
    int m_nList = 1;
    CComboBox m_wndColor;
    int m_nInits = 0;

    BOOL OnInitDialog() override {
        ++m_nInits;
        // m_wndColor is not attached yet, since the base call below does that, so the combo is
        // reached by its ID.
        CComboBox* pCombo = static_cast<CComboBox*>(GetDlgItem(IDC_COLOR));
        pCombo->AddString("Blue");
        pCombo->AddString("Green");
        pCombo->AddString("Red");
        ::SendDlgItemMessageA(m_hWnd, IDC_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
        ::SendDlgItemMessageA(m_hWnd, IDC_SIZES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));
        // Comes last because it runs the first exchange, which selects "Green" and list index 1.
        // With the lists still empty there would be nothing to select.
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_COLOR, m_wndColor);
        DDX_Text(pDX, IDC_NAME, m_strName);
        // Each check directly follows the exchange of its own field, because a failed check puts
        // the focus on the field exchanged last.
        DDV_MaxChars(pDX, m_strName, 8);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
        DDV_MinMaxInt(pDX, m_nCount, 1, 100);
        DDX_Check(pDX, IDC_GIFT, m_bGift);
        // Takes the first button of the group and exchanges the index of the checked one.
        DDX_Radio(pDX, IDC_SMALL, m_nSize);
        DDX_CBString(pDX, IDC_COLOR, m_strColor);
        DDX_LBIndex(pDX, IDC_SIZES, m_nList);
    }
};

namespace {
CString ItemText(HWND hDlg, int nID) {
    // Zeroed, so a control that gives no text yields an empty string; longer text is cut to 63
    // characters.
    char buf[64] = {};
    ::GetDlgItemTextA(hDlg, nID, buf, sizeof(buf));
    return buf;
}
}  // namespace

TEST(Dialog, DataExchangeMovesValuesBothWays) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    // An ASSERT inside the lambda leaves only the lambda, so this flag shows that it got through
    // all its checks.
    bool bChecked = false;
    // Queued before DoModal, which blocks; the action then runs inside the modal loop, when the
    // dialog's window exists.
    drive.Later(0, [&] {
        HWND h = dlg.m_hWnd;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(CWnd::FromHandlePermanent(h), &dlg);
        EXPECT_EQ(ItemText(h, IDC_NAME), "Ann");
        EXPECT_EQ(ItemText(h, IDC_COUNT), "5");
        EXPECT_EQ(::IsDlgButtonChecked(h, IDC_GIFT), 1u);
        EXPECT_EQ(::IsDlgButtonChecked(h, IDC_LARGE), 1u);
        // The items are Blue, Green, Red, so "Green" is index 1, and setting index 2 further down
        // brings back "Red".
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
    // The field held " 42 ": spaces around the number are accepted.
    EXPECT_EQ(dlg.m_nCount, 42);
    EXPECT_EQ(dlg.m_bGift, 0);
    EXPECT_EQ(dlg.m_nSize, 0);
    EXPECT_EQ(dlg.m_strColor, "Red");
    EXPECT_EQ(dlg.m_nList, 0);
    // The object outlives its window, so the members can be read although the handle is gone.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(Dialog, RangeFailureKeepsTheDialogOpenOnTheField) {
    platform::testing::Driver drive;
    COrderDlg dlg;
    bool bStayedOpen = false;
    // Counting from here keeps boxes recorded earlier out of the comparison.
    const size_t nBoxesBefore = drive.MessageBoxes().size();
    drive.Later(0, [&] {
        HWND h = dlg.m_hWnd;
        ::SetDlgItemTextA(h, IDC_COUNT, "500");
        ::SendMessageA(h, WM_COMMAND, IDOK, 0);
        // SendMessageA returns only after the OK command is fully handled, so the refusal is
        // complete at this point.
        bStayedOpen = ::IsWindow(h) && ::IsWindowVisible(h);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, IDC_COUNT));
        DWORD dwStart = 0, dwEnd = 0;
        ::SendDlgItemMessageA(h, IDC_COUNT, EM_GETSEL, reinterpret_cast<WPARAM>(&dwStart), reinterpret_cast<LPARAM>(&dwEnd));
        // The whole text is selected, 0 to 3 for "500", so that typing replaces it.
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
    // Two refusals, two boxes: 500 is a number but fails the range check, while "12x" already
    // fails the conversion and gets the other text. The final 50 adds none.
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
    // Cancel closes without saving from the controls, so the typed "Changed" never reaches the
    // member.
    EXPECT_EQ(dlg.m_strName, "Ann");

    COrderDlg modeless;
    ASSERT_TRUE(modeless.Create(IDD_ORDER));
    EXPECT_EQ(ItemText(modeless.m_hWnd, IDC_NAME), "Ann");
    ::SetDlgItemTextA(modeless.m_hWnd, IDC_NAME, "Way too long a name");
    // The text has 19 characters against a limit of 8.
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
    // The parameter is unsigned; TRUE makes the call treat the bits as signed, so "-12" is written
    // and not a huge positive number.
    dlg.SetDlgItemInt(IDC_COUNT, static_cast<UINT>(-12), TRUE);
    // A result of 0 can be a real value or a failure, and this flag tells them apart.
    BOOL bTranslated = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(IDC_COUNT, &bTranslated, TRUE)), -12);
    EXPECT_TRUE(bTranslated);
    dlg.SetDlgItemText(IDC_NAME, "Carla");
    char buf[4] = {};
    // Four bytes hold three characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME, buf, sizeof(buf)), 3);
    EXPECT_STREQ(buf, "Car") << "cut to the buffer";
    // Filled beforehand so that the checks prove the text is replaced, and emptied when no control
    // has the ID.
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

namespace {
constexpr UINT IDD_COLOURS = 2050;
constexpr int IDC_LABEL = 2051;
constexpr int IDC_CHECK = 2052;
constexpr int IDC_TYPED = 2053;
constexpr int IDC_SHOWN = 2054;

// The colour (a COLORREF) a window shows at a client point.
COLORREF PixelAt(HWND hWnd, int x, int y) {
    platform::Surface s = platform::testing::CapturePixels(hWnd);
    // A negative coordinate counts back from the far edge: in a surface 100 wide, -2 reads column
    // 98. The result is not checked further, so callers must stay inside the window.
    if (x < 0) x += s.width;
    if (y < 0) y += s.height;
    std::uint32_t px = s.pixels[static_cast<size_t>(y * s.stride + x)];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

// One sample for each kind of surface, so two paintings can be compared member by member.
struct ShownColours {
    COLORREF dialog, label, check, readOnly, typed;
};

ShownColours ColoursOf(CDialog& dlg, platform::testing::Driver& drive) {
    // Everything is erased and repainted at once, children included. Controls ask for their
    // colours only while painting, so without this a sample could show the previous ones.
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drive.Idle();
    auto item = [&](int nID) { return dlg.GetDlgItem(nID)->m_hWnd; };
    return {PixelAt(dlg.m_hWnd, 2, -2), PixelAt(item(IDC_LABEL), -2, -2), PixelAt(item(IDC_CHECK), -2, -2),
            PixelAt(item(IDC_SHOWN), -4, 5), PixelAt(item(IDC_TYPED), -4, 5)};
}
}  // namespace

// The application's dialog colours paint dialogs and their labels, check
// boxes and read-only fields; a field that takes typing keeps its own.
TEST(Dialog, TheApplicationsDialogColoursPaintTheDialogAndItsLabels) {
    platform::testing::Driver drive;
    // The colours under test belong to the application object, so one has to exist.
    CWinApp app("ColourApp");
    CDialog dlg(IDD_COLOURS);
    ASSERT_TRUE(dlg.Create(IDD_COLOURS));
    dlg.ShowWindow(SW_SHOW);
    const ShownColours before = ColoursOf(dlg, drive);
    constexpr COLORREF kBack = RGB(10, 120, 200);
    constexpr COLORREF kText = RGB(250, 250, 0);
    // If the dialog had this colour from the start, the equalities below would prove nothing.
    ASSERT_NE(before.dialog, kBack);

    // Set after the dialog was created: an open dialog takes up the new colours at its next
    // painting.
    app.SetDialogBkColor(kBack, kText);
    const ShownColours after = ColoursOf(dlg, drive);
    EXPECT_EQ(after.dialog, kBack);
    EXPECT_EQ(after.label, kBack);
    EXPECT_EQ(after.check, kBack);
    EXPECT_EQ(after.readOnly, kBack);
    EXPECT_EQ(after.typed, before.typed);
    EXPECT_NE(after.typed, kBack);

    // The text colours go into the control's DC with the brush.
    HDC hDC = ::CreateCompatibleDC(nullptr);
    HWND hLabel = dlg.GetDlgItem(IDC_LABEL)->m_hWnd;
    // Sends the message a label sends before painting. The answer is the background brush, and the
    // text and background colours are left in the DC, where they can be read back.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(dlg.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC),
                                                       reinterpret_cast<LPARAM>(hLabel))),
              app.m_hDialogBrush);
    EXPECT_EQ(::GetTextColor(hDC), kText);
    EXPECT_EQ(::GetBkColor(hDC), kBack);
    ::DeleteDC(hDC);

    dlg.DestroyWindow();
    app.ExitInstance();
    CWnd::DeleteTempMap();
}

// A library's own dialog colours paint the dialogs made from its templates
// and no others: the program's application colours, or none, stay for the
// rest, and a library that goes leaves its dialogs as they were.
TEST(Dialog, ALibrarysDialogColoursPaintOnlyItsOwnDialogs) {
    platform::testing::Driver drive;
    CWinApp app("ModuleColourApp");
    constexpr COLORREF kAppBack = RGB(10, 120, 200);
    constexpr COLORREF kGrey = RGB(200, 60, 60);  // a library colour no dialog has of itself
    CDialog dlg(IDD_COLOURS);
    ASSERT_TRUE(dlg.Create(IDD_COLOURS));
    dlg.ShowWindow(SW_SHOW);
    const ShownColours plain = ColoursOf(dlg, drive);
    ASSERT_NE(plain.dialog, kGrey);
    // Colours are looked up by the module handle stored in the dialog's window.
    const auto own = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(dlg.m_hWnd, GWLP_HINSTANCE));
    ASSERT_NE(own, nullptr);
    // A made-up handle that differs from the dialog's own. It serves only as a key for the
    // colours.
    HINSTANCE other = reinterpret_cast<HINSTANCE>(reinterpret_cast<uintptr_t>(own) + 0x1000);

    struct Case {
        const char* what;
        HINSTANCE coloured;  // the module that set colours, or null
        bool appColours;
        // The colour expected for the dialog and its label.
        COLORREF dialog;
    };
    const Case cases[] = {
        {"the dialog's own module", own, false, kGrey},
        {"over the program's colours", own, true, kGrey},
        {"another module", other, false, plain.dialog},
        {"another module, the program's colours", other, true, kAppBack},
        {"none", nullptr, true, kAppBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.appColours) app.SetDialogBkColor(kAppBack, RGB(0, 0, 0));
        // Independent of the application's colours: for the dialog's own module these win, and for
        // another module the application's colour or the plain one stays.
        if (c.coloured) AfxSetModuleDialogColors(c.coloured, kGrey, RGB(0, 0, 0));
        const ShownColours shown = ColoursOf(dlg, drive);
        EXPECT_EQ(shown.dialog, c.dialog);
        EXPECT_EQ(shown.label, c.dialog);
        EXPECT_EQ(shown.typed, plain.typed);
        // Both settings are undone in every round. The third case expects the plain colour right
        // after one that set the application's, so a leftover would fail it.
        if (c.coloured) AfxClearModuleDialogColors(c.coloured);
        app.ExitInstance();
    }
    // Forgotten colours leave the dialog plain again.
    EXPECT_EQ(ColoursOf(dlg, drive).dialog, plain.dialog);
    // Null outputs ask only whether the module has colours.
    EXPECT_FALSE(AfxGetModuleDialogColors(own, nullptr, nullptr));

    dlg.DestroyWindow();
    CWnd::DeleteTempMap();
}

namespace {
// A field that passes its text on but answers its length with 0, as the
// common library's numeric box does.
LRESULT CALLBACK NoLengthFieldProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETTEXTLENGTH) return 0;
    if (msg == WM_GETTEXT) {
        const char digits[] = "2048";
        // wParam is the buffer size with the terminator. A size of 64 copies all four digits, 3
        // copies "20", and 0 gives -1, which returns before anything is written.
        const int n = static_cast<int>(wParam) - 1 < 4 ? static_cast<int>(wParam) - 1 : 4;
        if (n < 0) return 0;
        std::memcpy(reinterpret_cast<char*>(lParam), digits, static_cast<size_t>(n));
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return n;
    }
    return ::DefWindowProcA(hWnd, msg, wParam, lParam);
}
}  // namespace

TEST(Dialog, IntegerExchangeReadsAFieldThatGivesNoTextLength) {
    platform::testing::Driver drive;
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoLengthFieldProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "DdxNoLengthField";
    ::RegisterClassA(&wc);
    // A plain window serves as parent, since the exchange needs only a window with a child of the
    // right ID.
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND field = ::CreateWindowExA(0, "DdxNoLengthField", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_COUNT)), nullptr, nullptr);
    ASSERT_NE(field, nullptr);
    // Makes sure the window really gives the answer this test depends on.
    ASSERT_EQ(::GetWindowTextLengthA(field), 0);
    CWnd wnd;
    // The wrapper only borrows the window for the exchange; Detach below releases it before the
    // window is destroyed.
    wnd.Attach(parent);
    // TRUE sets the direction from the control to the variable.
    CDataExchange dx(&wnd, TRUE);
    int value = 0;
    // Reading the length first and trusting its 0 would yield an empty text and a failed
    // conversion, so the text itself has to be fetched.
    DDX_Text(&dx, IDC_COUNT, value);
    EXPECT_FALSE(dx.Failed());
    EXPECT_EQ(value, 2048);
    wnd.Detach();
    ::DestroyWindow(parent);
}
