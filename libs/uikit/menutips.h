// The tips dialogs: "Menu Tips" (the Menu Customization dialog's features,
// with the "Don't show tip dialog" setting) and "Toolbar Tips" (the
// customisable tool bar's), each stepping through a fixed list of tips.
#pragma once

#include "uikit_internal.h"

#include <framework/afxwin.h>

// One tip: its title string and the first of the four strings of its text.
struct TipEntry {
    UINT nTitle;
    UINT nTextBase;
};

class AFX_EXT_CLASS CTipsDlgBase : public CDialog {
public:
    CTipsDlgBase(UINT nTemplate, const TipEntry* pTips, int nTips, CWnd* pParent);
    ~CTipsDlgBase() override;

    CDC m_memDC;
    HBITMAP m_hPicture = nullptr;
    int m_nTip = 0;

    // The title and joined text of a tip (missing strings add nothing).
    static CString TipTitle(const TipEntry& tip);
    static CString TipText(const TipEntry& tip);

protected:
    BOOL OnInitDialog() override;
    void ShowTip();
    void OnPaint();
    void OnNextTip();
    void OnPrevTip();
    DECLARE_MESSAGE_MAP()

private:
    const TipEntry* m_pTips;
    int m_nTips;
};

class AFX_EXT_CLASS CMenuTipsDlg : public CTipsDlgBase {
public:
    explicit CMenuTipsDlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class AFX_EXT_CLASS CToolBarTipsDlg : public CTipsDlgBase {
public:
    explicit CToolBarTipsDlg(CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
};
