// CTVScrollWnd: a plain child window that scrolls a logical drawing area
// with its own scroll bars. The owner states total, page and line sizes in
// a mapping mode; the window keeps bars and position consistent with its
// client size, prepares device contexts for logical drawing and scrolls by
// scroll-bar messages and keys.
#pragma once

#include <framework/afxwin.h>

class AFX_EXT_CLASS CTVScrollWnd : public CWnd {
    DECLARE_DYNCREATE(CTVScrollWnd)
public:
    CTVScrollWnd() = default;

    static const SIZE sizeDefault;

    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT logical);
    CPoint GetDeviceScrollPosition() const;
    void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;

    virtual void OnPrepareDC(CDC* dc);
    virtual BOOL OnScroll(UINT scrollCode, UINT position, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(CSize amount, BOOL doScroll = TRUE);

    void OnSize(UINT type, int cx, int cy);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnHScroll(UINT code, UINT position, HWND scrollBar);
    void OnVScroll(UINT code, UINT position, HWND scrollBar);

protected:
    void ScrollToDevicePosition(POINT device);
    void GetScrollBarSizes(CSize& bars) const;
    BOOL GetTrueClientSize(CSize& client, CSize& scrollBars) const;
    void GetScrollBarState(CSize client, CSize& needed, CSize& range, CPoint& move, BOOL insideClient) const;
    void UpdateBars(BOOL unused = TRUE);

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    BOOL m_bInsideUpdate = FALSE;

    DECLARE_MESSAGE_MAP()
};
