// "Insert New Menu Item" and "Insert Popup Menu": what a new item of the
// Current Menu List is, a macro (name and text, the keyboard library's
// builder helping) or one of the application's commands. The caller inserts
// it.
#pragma once

#include "uikit_internal.h"

#include <framework/afxwin.h>

#include <vector>

class AFX_EXT_CLASS CInsertItemDlg : public CDialog {
public:
    explicit CInsertItemDlg(CWnd* pParent = nullptr);

    CString m_strMacro;
    CString m_strItemName;
    int m_nKind = 1;  // 0 macro, 1 menu action
    int m_nAction = -1;
    CString m_strAction;
    std::vector<UINT> m_commandIds;

    void FillActionList(CMenu* pMenu);
    BOOL HasCommandId(UINT nID) const;

protected:
    CInsertItemDlg(UINT nTemplate, CWnd* pParent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // Checks what only the popup dialog asks; TRUE when it may close.
    virtual BOOL CheckMore() { return TRUE; }
    void OnBuild();
    void OnMenuAction();
    void OnMacro();
    void ShowKind();
    int Warn(UINT nID);
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CInsertPopupDlg : public CInsertItemDlg {
public:
    explicit CInsertPopupDlg(LPCSTR lpszPopupName, CWnd* pParent = nullptr);
    CString m_strPopupName;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL CheckMore() override;
};
