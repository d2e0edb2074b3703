/*
 * Registers the control while the dialog opens, then either closes at once or stays up to show the
 * result. The work happens in OnInitDialog, so creating the window is what triggers the
 * registration. The outcome is stored before the dialog can end, and the caller reads it once the
 * modal loop has returned. Painting is handled here only while the window is minimised; otherwise
 * the base class does it.
 */
#include "ocxsetupdlg.h"

#include "resource.h"

namespace {

constexpr const char* kControlFile = "tvhostctl5250.ocx";
constexpr const char* kSucceeded = "Registration succeeded!!";
constexpr const char* kFailed = "Error Registering the 5250 OCX";

}  // namespace

bool OCXSETUP_RegisterControl() {
    HMODULE control = ::LoadLibraryA(kControlFile);
    if (control == nullptr) return false;
    using Entry = LONG (*)();
    auto entry = reinterpret_cast<Entry>(::GetProcAddress(control, "DllRegisterServer"));
    if (entry == nullptr) {
        ::FreeLibrary(control);
        return false;
    }
    // A COM result: negative is a failure, S_FALSE and the like succeed.
    const LONG result = entry();
    ::FreeLibrary(control);
    // A result of 0x80004005 is negative as a LONG and so a failure, while 1 passes.
    return result >= 0;
}

COcxAboutDlg::COcxAboutDlg() : CDialog(IDD_ABOUTBOX) {}

COcxSetupDlg::COcxSetupDlg(BOOL quiet, CWnd* pParent) : CDialog(IDD_OCXSETUP_DIALOG, pParent), m_quiet(quiet) {
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

BEGIN_MESSAGE_MAP(COcxSetupDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

void COcxSetupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_status);
}

BOOL COcxSetupDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_status, so it has to come before the
    // SetWindowText calls below.
    CDialog::OnInitDialog();

    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
        // The menu's own handle: a wrapper object would wait for idle time
        // to go, and this program has none.
        if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
            ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    if (OCXSETUP_RegisterControl()) {
        m_outcome = Outcome::Succeeded;
        if (m_quiet) {
            // The outcome is already stored, so the caller reads Succeeded; no status text is
            // needed on this path.
            EndDialog(IDOK);
            return TRUE;
        }
        m_status.SetWindowText(kSucceeded);
    } else {
        // Shown in quiet mode too: the installer's user has to see it.
        m_outcome = Outcome::Failed;
        m_status.SetWindowText(kFailed);
    }
    return TRUE;
}

void COcxSetupDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The low four bits are masked off before comparing: 0x13 & 0xFFF0 is 0x10, which still opens
    // the About box.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        COcxAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void COcxSetupDlg::DrawMinimizedIcon(CDC& dc) {
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cxIcon = ::GetSystemMetrics(SM_CXICON);
    const int cyIcon = ::GetSystemMetrics(SM_CYICON);
    CRect rect;
    GetClientRect(&rect);
    // The added 1 rounds an odd leftover up: with a 32 pixel icon, a width of 37 gives (37 - 32 +
    // 1) / 2 = 3.
    const int x = (rect.Width() - cxIcon + 1) / 2;
    const int y = (rect.Height() - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

void COcxSetupDlg::OnPaint() {
    if (IsIconic()) {
        // Created only in this branch, because the base class's OnPaint does its own painting of
        // the same message.
        CPaintDC dc(this);
        DrawMinimizedIcon(dc);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR COcxSetupDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }
