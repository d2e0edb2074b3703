// A bar of host status lines beside the terminal window: a second terminal
// view sized to a few text lines, aligned to the frame's top or bottom edge.
#pragma once

#include "psmgr.h"

#include <framework/afxwin.h>
#include <framework/docview.h>

class TV_INTERNAL CStatusLineBar : public CControlBar {
public:
    CStatusLineBar();
    ~CStatusLineBar() override;

    // True only when both the bar and its view were made.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, int nLines);
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

    int m_nLines = 1;
    CPSMgr* m_pView = nullptr;
    CCreateContext m_context;
    // The cell height the bar sizes itself by; the frame's terminal window
    // gives it.
    static int CellHeight(CWnd* parent);

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
