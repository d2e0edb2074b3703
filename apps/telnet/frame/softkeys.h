// The soft-key bar: eight on-screen function keys at the bottom of the
// frame, labelled by the current key group, or two label lines the host
// writes.
#pragma once

#include <framework/afxwin.h>
#include <framework/docview.h>

constexpr UINT IDW_SOFTKEYBAR = 59408;
constexpr UINT IDC_SOFTKEY_FIRST = 40000;
constexpr int SOFTKEY_BAR_HEIGHT = 44;

class TV_INTERNAL CSoftKeyBar : public CControlBar {
public:
    CSoftKeyBar();
    ~CSoftKeyBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

    void SelectGroup(int group);
    void SetLabelLineMode(int mode);
    void SetKeyLabel(int key, const char* text, int unused);
    void SetLabelLineText(int line, const char* text);
    // The two lines key `key` (1-8) shows in the current group.
    void KeyLabel(int key, char line1[9], char line2[9]) const;

    WORD m_nGroup = 0;
    int m_nLabelMode = 0;
    CString m_strLine[2];
    CButton m_keys[8];
    HFONT m_hFont = nullptr;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnDrawItemMessage(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()
};

// The labels of group `group`, key `key` (1-8), line 0 or 1.
TV_INTERNAL const char* SOFTKEY_Label(int group, int key, int line);
