// The setup program's dialogs: the main dialog, which registers the 5250
// control as it opens and shows how that went, and the About box.
#pragma once

#include <framework/afxwin.h>

// Loads "tvhostctl5250.ocx" and calls its DllRegisterServer once; true
// unless the file does not load, lacks the entry or the entry fails.
bool OCXSETUP_RegisterControl();

class COcxAboutDlg : public CDialog {
public:
    COcxAboutDlg();
};

class COcxSetupDlg : public CDialog {
public:
    explicit COcxSetupDlg(BOOL quiet, CWnd* pParent = nullptr);

    // How the registration went: unknown until the dialog opened.
    enum class Outcome { NotTried, Succeeded, Failed };
    Outcome GetOutcome() const { return m_outcome; }

    // The minimised dialog's picture: the background erased, the icon
    // centred in the client area.
    void DrawMinimizedIcon(CDC& dc);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    DECLARE_MESSAGE_MAP()

    CStatic m_status;
    HICON m_hIcon = nullptr;
    BOOL m_quiet;
    Outcome m_outcome = Outcome::NotTried;
};
