// The History Settings and buffer-size dialogs.
#pragma once

#include <framework/afxwin.h>
#include <framework/dialog.h>

#include <platform/types.h>

struct PREFHIST_RECORD {
    int sizeK;          // 4000 means "Maximum"
    char folder[260];   // the dialog takes at most 64 characters
};
// 0 when either is missing, else 1 once closed.
TV_INTERNAL int PREFHIST_DoHistoryDialog(HWND owner, PREFHIST_RECORD* record);

class TV_INTERNAL CBufferSizeDlg : public CDialog {
public:
    explicit CBufferSizeDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnHelp();

    int m_nTxSize = 512;
    int m_nRxSize = 2048;
    BOOL m_bNvt = FALSE;
    DECLARE_MESSAGE_MAP()
};
// Commands 283 and 286 (viewcmds.cpp) run the dialogs through
// MAINFRM_RunHistoryDialog and MAINFRM_RunBufferSizeDialog.

