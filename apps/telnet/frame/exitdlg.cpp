// Session Title, Disconnect and Retry Send dialogs.
#include "exitdlg.h"

#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"

#include <platform/win32.h>

// The buttons handled here act while the dialog stays open; OK and Cancel are left to CDialog.
BEGIN_MESSAGE_MAP(CSessionTitleDlg, CDialog)
    ON_BN_CLICKED(IDC_USE_DEFAULT, OnUseDefault)
    ON_BN_CLICKED(IDC_DLG_HELP, OnHelp)
END_MESSAGE_MAP()

CSessionTitleDlg::CSessionTitleDlg(const char* title, BOOL useDefault, CWnd* parent)
    : CDialog(IDD_SESSION_TITLE, parent), m_strTitle(title != nullptr ? title : ""), m_bUseDefault(useDefault) {
    m_strDefault.LoadString(IDS_DEFAULT_TITLE);
}

// Runs in both directions: members to controls when the dialog opens, controls to members on OK. A
// title over 32 characters fails the check on OK, and the dialog stays open.
void CSessionTitleDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TITLE_EDIT, m_strTitle);
    DDV_MaxChars(pDX, m_strTitle, 32);
    DDX_Check(pDX, IDC_USE_DEFAULT, m_bUseDefault);
}

void CSessionTitleDlg::EnableTitle(BOOL on) {
    if (CWnd* edit = GetDlgItem(IDC_TITLE_EDIT)) edit->EnableWindow(on);
    if (CWnd* label = GetDlgItem(IDC_TITLE_LABEL)) label->EnableWindow(on);
}

BOOL CSessionTitleDlg::OnInitDialog() {
    // The base call runs the data exchange, which writes m_strTitle into the edit, so the default
    // text has to be set after it.
    CDialog::OnInitDialog();
    if (m_bUseDefault) SetDlgItemText(IDC_TITLE_EDIT, m_strDefault);
    EnableTitle(!m_bUseDefault);
    return TRUE;
}

void CSessionTitleDlg::OnUseDefault() {
    // Asks the button itself, since m_bUseDefault changes only at the next data exchange.
    const BOOL checked = IsDlgButtonChecked(IDC_USE_DEFAULT) == BST_CHECKED;
    EnableTitle(!checked);
    if (checked) {
        SetDlgItemText(IDC_TITLE_EDIT, m_strDefault);
    } else if (CWnd* edit = GetDlgItem(IDC_TITLE_EDIT)) {
        // WM_NEXTDLGCTL moves the focus and keeps the dialog's default button state in step, which
        // a bare SetFocus would not.
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit->m_hWnd), TRUE);
    }
}

void CSessionTitleDlg::OnHelp() {
    char folder[MAX_PATH];
    TNAPP_InstallFolder(folder, sizeof folder);
    CString file = folder;
    CString name;
    name.LoadString(IDS_HELPFILE);
    file += name;
    ::WinHelpA(m_hWnd, file, HELP_CONTEXT, 20069);
}

void EXIT_DoSessionTitle(CWnd* frame) {
    const char* stored = PORTING_SettingText(205);
    CString title = stored != nullptr ? stored : "";
    // An empty or absent setting means the default title, so the box starts checked.
    CSessionTitleDlg dialog(title, title.IsEmpty(), frame);
    if (dialog.DoModal() != IDOK) return;
    // With the box checked the edit holds the default text, and so does m_strTitle after OK.
    // Storing an empty string instead keeps the setting meaning "default".
    CString result = dialog.m_bUseDefault ? CString() : dialog.m_strTitle;
    PORTING_SetSetting(205, static_cast<LPCSTR>(result));
    TN_SetWindowTitle(frame->m_hWnd, nullptr);
    // The links library keeps the caption it was given: it learns the new
    // one through a new registration.
    if (TN_SessionFlags(frame->m_hWnd, TNSF_TEST, TNS_CONNECTED)) {
        TN_UnregisterZephloSession(frame->m_hWnd);
        TN_RegisterZephloSession(frame->m_hWnd, static_cast<int>(PORTING_GetInt(38)));
    }
}

INT_PTR CALLBACK EXIT_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: ::EndDialog(dialog, 1); return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDC_DISCONNECT_EXIT: ::EndDialog(dialog, -1); return TRUE;
    default: return FALSE;
    }
}

// The caller passes the message text as lParam. Unlike EXIT_DlgProc, OK ends with 0 here and
// Cancel with 1; button 3 ends with 2.
INT_PTR CALLBACK EXIT_RetrySendDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetDlgItemTextA(dialog, IDC_DISCONNECT_TEXT, reinterpret_cast<const char*>(lParam));
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: ::EndDialog(dialog, 0); return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 1); return TRUE;
    case 3: ::EndDialog(dialog, 2); return TRUE;
    default: return FALSE;
    }
}

int EXIT_ConfirmDisconnect(HWND window) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(window, GWLP_HINSTANCE));
    if (module == nullptr) module = AfxGetResourceHandle();
    INT_PTR result = ::DialogBoxParamA(module, MAKEINTRESOURCE(IDD_DISCONNECT), window, EXIT_DlgProc, 0);
    // DialogBoxParamA also returns -1 on failure, the same value as "disconnect and exit". Looking
    // up the template tells a missing dialog from that choice.
    if (result == -1 && ::FindResourceA(module, MAKEINTRESOURCE(IDD_DISCONNECT), RT_DIALOG) == nullptr) {
        // No dialog was shown: nothing to confirm.
        return 0;
    }
    return static_cast<int>(result);
}
