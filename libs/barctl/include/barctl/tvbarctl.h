// tvbarctl: a tool bar whose buttons are child windows laid out in rows
// (with separators, wrapping, labelled "smart" buttons, an idle status
// message and hover tips), and an owner-drawn status bar. One font serves
// all windows of the library.
#pragma once

#include <framework/afxwin.h>
#include <panedraw/ownerstatusbar.h>

class CTVToolBar;

// One button of a CTVToolBar: draws its frame, its image (embossed when
// disabled) and, as a smart button, its label under the image.
class AFX_EXT_CLASS CToolBarButton : public CButton {
    DECLARE_DYNAMIC(CToolBarButton)
public:
    CToolBarButton();
    ~CToolBarButton() override;

    // Loads what changed; 1 when everything loaded.
    BOOL SetButton(UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst, UINT nStyle,
                   BOOL bRepaint);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void UpdateFromCommand(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nCmdID = 0;
    CString m_strLabel;
    CString m_strTip;
    UINT m_nLabelID = 0;
    UINT m_nTipID = 0;
    CBitmap m_bitmap;
    UINT m_nBitmapID = 0;
    HINSTANCE m_hInst = nullptr;
    CSize m_sizeButton = CSize(24, 22);
    CSize m_sizeImage = CSize(16, 15);
    BOOL m_bPressed = FALSE;
    BOOL m_bSmart = FALSE;
    BOOL m_bDisabled = FALSE;

protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ToParent(UINT message, UINT nFlags);
    void DrawEmbossed(CDC* pDC, CPoint ptImage);
};

// The small yellow window that shows a button's tip.
class AFX_EXT_CLASS CTVToolTip : public CWnd {
public:
    BOOL Show(CWnd* pOwner, LPCSTR lpszText);

protected:
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CTVToolBar : public CControlBar {
    DECLARE_DYNAMIC(CTVToolBar)
public:
    static constexpr int kMaxItems = 50;

    CTVToolBar();
    ~CTVToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    static CFont* GetMyFont();
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // A command id of 0 inserts a separator; a negative index appends.
    BOOL InsertButton(UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst, UINT nStyle,
                      int nIndex);
    BOOL Remove(UINT nCmdID, BOOL bRedraw = TRUE);
    BOOL RemoveAt(int nIndex, BOOL bRedraw = TRUE);
    BOOL Replace(UINT nOldCmdID, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                 UINT nStyle, BOOL bRedraw = TRUE);
    BOOL ReplaceAt(int nIndex, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                   UINT nStyle, BOOL bRedraw = TRUE);
    CToolBarButton* GetButton(UINT nCmdID);
    CToolBarButton* GetButtonAt(int nIndex);
    int CommandToIndex(UINT nCmdID);
    int GetCount() const { return m_nCount; }
    void EnableWrapping(BOOL bOn);
    void SmartButtons(BOOL bOn);
    void SetImageSize(CSize size);
    SIZE GetSize();
    void SetIdleMsgID(UINT nID);
    void SetIdleMsg(LPCSTR lpszText);
    UINT GetIdleMsgID() const { return m_nIdleMsgID; }
    void GetIdleMsg(LPSTR lpszText);

    // Kept for the frames that call them; the library font and the tip's
    // look are fixed.
    void SetFont(CFont*) {}
    CFont* GetFont() { return nullptr; }
    void SetTextColor(COLORREF) {}
    COLORREF GetTextColor() { return 0; }
    void EnableToolTips(BOOL) {}
    void SetToolTipFont(CFont*) {}
    CFont* GetToolTipFont() { return nullptr; }
    void SetToolTipColors(COLORREF, COLORREF) {}
    void GetToolTipColors(COLORREF&, COLORREF&) {}
    void SetToolTipDelay(UINT) {}
    UINT GetToolTipDelay() { return 0; }

    int m_nFixedWidth = 0x7FFF;
    int m_nBarHeight = 28;
    CSize m_sizeButton = CSize(24, 22);
    CSize m_sizeImage = CSize(16, 15);
    int m_nGap = 4;
    int m_nMargin = 2;
    CPoint m_ptLayoutEnd = CPoint(4, 2);
    BOOL m_bSmart = FALSE;
    BOOL m_bWrapping = TRUE;
    UINT m_nIdleMsgID = 0;
    char m_szIdleMsg[260] = {};
    CObList m_buttons;
    int m_nKinds[kMaxItems];
    int m_nCount = 0;
    int m_nHoverItem = -1;
    BOOL m_bSyncResize = FALSE;

    static CFont m_font;
    static UINT_PTR m_nTimerID;
    static CTVToolTip* m_pToolTipControl;
    static HHOOK m_hKeyboardHook;
    static BOOL m_bKeyboardPressed;

protected:
    void DoPaint(CDC* pDC) override;
    void SetSizes(CSize sizeButton, CSize sizeImage);
    void SetDefaultGap(int nGap);
    void OnSize(UINT nType, int cx, int cy);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    static BOOL InitFont();
    void Layout(UINT nType, int cx, int cy);
    void Resize();
    int HitTest(CPoint point);
    // The list node of the button at item nIndex (null for a separator).
    POSITION ButtonPos(int nIndex);
    BOOL MakeButton(int nIndex, UINT nCmdID, UINT nBitmapID, UINT nLabelID, UINT nTipID, HINSTANCE hInst,
                    UINT nStyle);
    void PostIdleMessage();
    static void EndTip();
    BOOL HoverAllowed();
};

// The owner-drawn status bar of the foundation-class frames; its progress
// text is drawn in the library font.
class AFX_EXT_CLASS CTVStatusBar : public panedraw::OwnerDrawnStatusBar {
    DECLARE_DYNAMIC(CTVStatusBar)
public:
    CTVStatusBar();
    ~CTVStatusBar() override = default;
    // The panes as the bar makes them, each wider by the margins the pane
    // drawing leaves inside it, so that its text shows whole.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
};

extern "C" {
TVAPI_EXPORT BOOL WINAPI InitBarCtlDLL();
TVAPI_EXPORT BOOL WINAPI BarCtlOrdinal1();
}
