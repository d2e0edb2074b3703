// The status bar: a row of panes along the frame's bottom edge, their text
// from string resources or update handlers, owner-drawn panes drawn by
// DrawItem.
#pragma once

#include <framework/docview.h>

#include <vector>

#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0
#endif
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class AFX_EXPORT CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    // Panes from ids: each takes the string of its id as its text and width;
    // a separator (0) is an empty pane that stretches.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);
    // The value DrawItem gets as itemData for an owner-drawn pane.
    void SetPaneItemData(int nIndex, ULONG_PTR dwData);

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void DoPaint(CDC* pDC) override;

    void OnSize(UINT nType, int cx, int cy);

protected:
    struct Pane {
        UINT nID = 0;
        UINT nStyle = 0;
        int cxText = 0;
        CString strText;
        ULONG_PTR dwData = 0;
    };
    void LayoutPanes() const;
    int TextWidth(LPCSTR lpszText) const;
    std::vector<Pane> m_panes;
    mutable std::vector<CRect> m_rects;
    int m_cxBorder = 2;
    int m_cyBorder = 2;

    DECLARE_MESSAGE_MAP()

private:
    // The window's own form of Create is not for this class's callers.
    using CWnd::Create;
};
