// Stand-in for the terminal view until it is in the tree: a dynamic
// splitter whose pane is a plain view painting the terminal's background.
// The frame calls the names the view gives them. Drop this file (and
// view_double.cpp) when the terminal view arrives.
#pragma once

#include <framework/afxwin.h>
#include <framework/docview.h>
#include <framework/splitter.h>

class CPSMgr : public CView {
    DECLARE_DYNCREATE(CPSMgr)
public:
    void OnDraw(CDC* pDC) override;
    void SetViewRole(int role) { m_nRole = role; }
    void CreatePanes(void*) {}
    int m_nRole = 0;
};

class CSplitWnd : public CSplitterWnd {
public:
    int CanResize() { return 1; }
    void ResetScrollPositions() {}
    void UpdateScreenSize() {}
    void UpdateCaret(int) {}
    void PushScreenToHistory(int) {}
    void OnMetricsChanged() {}
    int HistoryLines() const { return 0; }
    BOOL HasSelection() const { return FALSE; }

    int m_cxChar = 8;
    int m_cyChar = 16;
    BOOL m_bIdleRescan = FALSE;
};

inline void TNFONT_RemovePrivateFonts() {}
