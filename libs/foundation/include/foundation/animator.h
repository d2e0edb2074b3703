// CTVAnimator: a small child window that shows bitmaps or icons one after
// another on a timer (a busy mark in a dialog or a status area). Made on
// the heap: it deletes itself when its window is destroyed.
#pragma once

#include <framework/afxwin.h>

class AFX_EXT_CLASS CTVAnimator : public CWnd {
public:
    CTVAnimator() = default;
    ~CTVAnimator() override;

    // kind 0: bitmaps, 1: icons; a negative firstId takes the library's own
    // four bitmaps (108 to 111).
    BOOL Create(CWnd* parent, UINT id, CRect rect, int firstId, int count, UINT kind);
    UINT StartAnimate(UINT milliseconds);
    void StopAnimate();

    int GetCurrentFrame() const { return m_nCurrent; }
    int GetFrameCount() const { return m_nCount; }

    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnDestroy();

protected:
    BOOL AutoLoad(int firstId, int count);
    BOOL DrawBitmap(CDC* dc);
    BOOL DrawIcon(CDC* dc);
    void FreeFrames();
    void PostNcDestroy() override;

    UINT m_nKind = 0;
    int m_nCurrent = 0;
    int m_nCount = 0;
    UINT_PTR m_nTimer = 0;
    CBitmap* m_pBitmaps = nullptr;
    HICON* m_pIcons = nullptr;
    CDC* m_pDC = nullptr;
    BOOL m_bWindowMade = FALSE;

    DECLARE_MESSAGE_MAP()
};
