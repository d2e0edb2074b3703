// "Edit Properties" (a menu item's caption with its button's label and
// tip) and "Edit Button Properties" (a tool-bar button's label, tip and
// image). The callers fill the fields and read them back after OK.
#pragma once

#include "uikit_internal.h"

#include <framework/afxwin.h>

class AFX_EXT_CLASS CEditPropsDlg : public CDialog {
public:
    explicit CEditPropsDlg(CWnd* pParent = nullptr);

    CString m_strCaption;
    CString m_strTip;
    CString m_strLabel;
    HINSTANCE m_hImageModule;
    UINT m_nCommandId = 0;
    BOOL m_bButtonEditable = TRUE;
    BOOL m_bCaptionEditable = TRUE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class AFX_EXT_CLASS CButtonPropsDlg : public CDialog {
public:
    CButtonPropsDlg(LPCSTR lpszLabel, LPCSTR lpszTip, CWnd* pParent = nullptr);
    ~CButtonPropsDlg() override;

    CString m_strLabel;
    CString m_strTip;
    UINT m_nBitmapId = 187;
    HINSTANCE m_hImageModule;
    UINT m_nCommandId = 0;
    CDC m_memDC;
    BOOL m_bUseDefaultImage = FALSE;
    HBITMAP m_hPreview = nullptr;
    HBITMAP m_hResImage = nullptr;
    CString m_strImageFile;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnChangeIcon();
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void SetPreview(HBITMAP hImage);
};
