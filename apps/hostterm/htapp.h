// The application object of term3270 and term5250.
#pragma once

#include <framework/afxwin.h>

class CVelmarApp : public CWinApp {
public:
    CVelmarApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    bool m_bComInitialised = false;
    DECLARE_MESSAGE_MAP()
};
