// "Change Icon": a strip of the icon folder's .bmp files that have the tool
// bar's image size, to give a button another image or its default one
// back. The folder is remembered in the menu profile.
#pragma once

#include "uikit_internal.h"

#include <framework/afxwin.h>
#include <framework/bitmapbutton.h>

#include <list>

class AFX_EXT_CLASS CIconFileEntry : public CObject {
public:
    ~CIconFileEntry() override;
    CString m_strPath;
    HBITMAP m_hImage = nullptr;
};

namespace uikit {
// Where an image of the tool bar's image size is drawn centred in a control.
AFX_EXT_CLASS CPoint GetImageOrigin(CWnd* pDlg, int nID);
// The tool bar's button-image size.
AFX_EXT_CLASS CSize ImageSize();
}  // namespace uikit

class AFX_EXT_CLASS CChangeIconDlg : public CDialog {
public:
    static constexpr int kCellPitch = 30;

    explicit CChangeIconDlg(CWnd* pParent = nullptr);
    ~CChangeIconDlg() override;

    UINT m_nBitmapId = 0;
    HINSTANCE m_hImageModule = nullptr;
    CBitmapButton m_btnBrowse;
    HBITMAP m_hCurrent = nullptr;
    HBITMAP m_hDefault = nullptr;
    CDC m_memDC;
    CString m_strChosenFile;
    char m_szDirectory[260] = {};
    BOOL m_bDefaultChosen = FALSE;
    std::list<CIconFileEntry*> m_entries;
    int m_nFirstVisible = 0;
    int m_nSelected = -1;
    int m_nVisibleCells = 0;

    void FillStrip();
    void ClearStrip();
    CRect GetItemClientRect(int nID);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnBrowse();
    void OnDefault();
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void ReleaseImages();
    void Repaint();
};
