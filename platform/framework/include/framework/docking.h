// Tool bars, dialog bars and docking: bars docked along the frame's edges
// in dock bars, floated in small frames of their own, moved between them
// with the mouse, and their places saved and restored as CControlBarInfo
// records.
#pragma once

#include <framework/docview.h>

#include <platform/commctrl.h>

#include <vector>

#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F

class CDockBar;

// The saved state of one bar.
struct AFX_EXPORT CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    CPoint m_pointPos;          // floating: the small frame's screen position
    UINT m_uMRUDockID = 0;      // the dock bar it was last docked in
    CRect m_rectMRUDockPos;     // its place there, in the frame's client
    CPoint m_ptMRUFloatPos = CPoint(static_cast<LONG>(0x80000000), 0);  // x 0x80000000: never floated
};

class AFX_EXPORT CDockState : public CObject {
    DECLARE_SERIAL(CDockState)
public:
    ~CDockState() override;
    void Clear();
    void SaveState(LPCSTR lpszProfileName);
    void LoadState(LPCSTR lpszProfileName);
    void Serialize(CArchive& ar) override;
    std::vector<CControlBarInfo> m_arrBarInfo;
};

// Button styles as GetButtonStyle gives them: the control's button style in
// the low word, its state in the high word (TBBS_DISABLED inverted).
inline constexpr UINT TBBS_BUTTON = static_cast<UINT>(TBSTYLE_BUTTON) | (static_cast<UINT>(0) << 16);
inline constexpr UINT TBBS_SEPARATOR = static_cast<UINT>(TBSTYLE_SEP) | (static_cast<UINT>(0) << 16);
inline constexpr UINT TBBS_CHECKBOX = static_cast<UINT>(TBSTYLE_CHECK) | (static_cast<UINT>(0) << 16);
inline constexpr UINT TBBS_GROUP = static_cast<UINT>(TBSTYLE_GROUP) | (static_cast<UINT>(0) << 16);
inline constexpr UINT TBBS_CHECKGROUP = static_cast<UINT>(TBSTYLE_CHECKGROUP) | (static_cast<UINT>(0) << 16);
inline constexpr UINT TBBS_CHECKED = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_CHECKED) << 16);
inline constexpr UINT TBBS_PRESSED = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_PRESSED) << 16);
inline constexpr UINT TBBS_DISABLED = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_ENABLED) << 16);
inline constexpr UINT TBBS_HIDDEN = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_HIDDEN) << 16);
inline constexpr UINT TBBS_INDETERMINATE = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_INDETERMINATE) << 16);
inline constexpr UINT TBBS_WRAPPED = static_cast<UINT>(0) | (static_cast<UINT>(TBSTATE_WRAP) << 16);

// A bar of command buttons: the tool bar control ("ToolbarWindow32")
// itself, so that its messages (TB_*) work on the bar's window. Each
// button takes its state from its command's update handler; a click sends
// the command to the frame the bar was created in.
class AFX_EXPORT CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    // Buttons by command id, 0 (ID_SEPARATOR) for a separator; the n-th
    // command button shows the n-th image of the bitmap.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // One strip of images, each of the image size (SetSizes, 16 x 15 by
    // default); light grey (192, 192, 192) shows the button face.
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    // The bar takes the bitmap over and deletes it with itself.
    BOOL SetBitmap(HBITMAP hbmImageWell);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    int HitItem(CPoint point) const override;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    ~CToolBar() override;

    static constexpr UINT TBBS_CHECKED = ::TBBS_CHECKED;
    static constexpr UINT TBBS_DISABLED = ::TBBS_DISABLED;
    static constexpr UINT TBBS_SEPARATOR = ::TBBS_SEPARATOR;

    // The room around the buttons (the gripper of a CBRS_GRIPPER bar on
    // the left or top), outside the control's client area.
    int m_cxLeftBorder = 2;
    int m_cxRightBorder = 2;
    int m_cyTopBorder = 2;
    int m_cyBottomBorder = 2;

    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);

protected:
    CRect BorderRect() const;
    // A vertical bar stands its buttons in one column.
    void SetVertical(BOOL bVert);
    BOOL GetButton(int nIndex, TBBUTTON* pButton) const;
    void SetButton(int nIndex, const TBBUTTON& button);
    BOOL MakeImageList();
    // The status bar shows the first part of the string of the command
    // under the mouse (0: the idle message).
    void SetFlyby(UINT nID);
    BOOL m_bVertical = FALSE;
    CRect m_rcLastBorder;
    HBITMAP m_hbmImageWell = nullptr;
    HIMAGELIST m_hImageList = nullptr;
    CSize m_sizeImage = CSize(16, 15);
    CSize m_sizeButton = CSize(23, 22);
    UINT m_nFlybyID = 0;

    DECLARE_MESSAGE_MAP()
};

// A bar made from a dialog template: its controls' commands go to the
// frame, and their update handlers enable them when idle.
class AFX_EXPORT CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    BOOL Create(CWnd* pParentWnd, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
        return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
    }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    CSize m_sizeDefault;
};

// Moves a bar with the mouse: a press on the bar's own surface (or on a
// floating bar's caption) starts tracking; an inverted rectangle shows
// where the bar would go; releasing docks it on the side whose dock bar the
// rectangle touches, or floats it there. Ctrl held keeps it floating.
class AFX_EXPORT CDockContext {
public:
    explicit CDockContext(CControlBar* pBar) : m_pBar(pBar) {}
    ~CDockContext();
    void StartDrag(CPoint ptScreen);
    void Move(CPoint ptScreen, BOOL bNoDock);
    void EndDrag(CPoint ptScreen, BOOL bNoDock);
    void CancelDrag();
    // Docked: floats at the last floating place; floating: docks where it
    // was last docked.
    void ToggleDocking();
    BOOL IsTracking() const { return m_bTracking; }

    CControlBar* m_pBar;

private:
    CFrameWnd* DockSite() const;
    void Track(CPoint ptScreen, BOOL bNoDock);
    void DrawTrackRect(BOOL bErase);
    BOOL m_bTracking = FALSE;
    BOOL m_bMoved = FALSE;
    BOOL m_bDrawn = FALSE;
    CPoint m_ptStart;
    CSize m_sizeBarOffset;      // the press point within the bar
    CRect m_rectDrawn;          // screen
    BOOL m_bDrawnThick = FALSE;
    UINT m_nTargetDockBar = 0;
    CRect m_rectTrack;          // screen: where the bar would go
};

// One edge's row of docked bars, laid out in order.
class AFX_EXPORT CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void DockBar(CControlBar* pBar, int nPos = -1);
    void RemoveBar(CControlBar* pBar);
    void LayoutBars();
    std::vector<CControlBar*> m_bars;
    void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// The small frame a floating bar lives in.
class AFX_EXPORT CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMiniDockFrameWnd)
public:
    CControlBar* m_pBar = nullptr;
    CFrameWnd* m_pDockSite = nullptr;
    void PostNcDestroy() override { delete this; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Dragging the caption moves the bar (and may dock it); a double click
    // on it docks the bar again.
    LRESULT OnNcLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    void OnClose();
    DECLARE_MESSAGE_MAP()
};

// Docking belongs to a frame: this helper keeps its dock bars and bars.
class AFX_EXPORT CDockSite {
public:
    explicit CDockSite(CFrameWnd* pFrame);
    ~CDockSite();
    // A bar going away: no frame's docking keeps it.
    static void ForgetBar(CControlBar* pBar);
    void EnableDocking(DWORD dwDockStyle);
    BOOL DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    BOOL FloatControlBar(CControlBar* pBar, CPoint point);
    void GetBarInfo(CControlBar* pBar, CControlBarInfo* pInfo) const;
    void SetBarInfo(CControlBar* pBar, const CControlBarInfo& info);
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    void DestroyDockBars();
    CDockBar* GetDockBar(UINT nDockBarID) const;
    // The dock bar a bar dragged by the mouse would go to: the first one
    // the bar allows that the bar's screen rectangle touches (rcHorz as it
    // would lie along the top or bottom, rcVert along a side).
    CDockBar* DockBarAt(CControlBar* pBar, const CRect& rcHorz, const CRect& rcVert) const;
    void RegisterBar(CControlBar* pBar);
    // The frame whose dock bars a bar goes to (through its small frame
    // while it floats); null when it has none.
    static CFrameWnd* SiteOf(const CControlBar* pBar);
    const std::vector<CControlBar*>& Bars() const { return m_bars; }

private:
    void RememberDockPlace(CControlBar* pBar, CDockBar* pDock) const;
    CFrameWnd* m_pFrame;
    std::vector<CDockBar*> m_dockBars;
    std::vector<CControlBar*> m_bars;
};
