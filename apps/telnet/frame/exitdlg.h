// The Session Title, Disconnect and Retry Send dialogs.
#pragma once

#include <framework/afxwin.h>
#include <framework/dialog.h>

class TV_INTERNAL CSessionTitleDlg : public CDialog {
public:
    CSessionTitleDlg(const char* title, BOOL useDefault, CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnUseDefault();
    void OnHelp();

    CString m_strTitle;
    BOOL m_bUseDefault;
    CString m_strDefault;
    DECLARE_MESSAGE_MAP()

private:
    void EnableTitle(BOOL on);
};

// 1 disconnect, 0 cancel, -1 disconnect and exit. A dialog that cannot be
// opened cancels (0): nothing is ended that the user did not ask to end.
TV_INTERNAL int EXIT_ConfirmDisconnect(HWND window);
extern "C" TV_INTERNAL INT_PTR CALLBACK EXIT_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
extern "C" TV_INTERNAL INT_PTR CALLBACK EXIT_RetrySendDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                               LPARAM lParam);
// Command 340: the dialog over setting 205 and the caption.
TV_INTERNAL void EXIT_DoSessionTitle(CWnd* frame);
