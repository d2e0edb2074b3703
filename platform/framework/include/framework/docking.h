// Tool bars and docking: bars docked along the frame's edges in dock bars,
// floated in small frames of their own, and their places saved and
// restored as CControlBarInfo records.
#pragma once

#include <framework/docview.h>

#include <vector>

#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define CBRS_FLOATING 0x0001L

class CDockBar;

// The saved state of one bar.
struct AFX_EXPORT CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    CPoint m_pointPos;          // floating: the small frame's screen position
    UINT m_uMRUDockID = 0;      // the dock bar it was last docked in
    CRect m_rectMRUDockPos;     // its place there, in the dock bar's client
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

// A bar of command buttons; each button takes its state from its command's
// update handler.
class AFX_EXPORT CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void SetSizes(SIZE sizeButton) { m_sizeButton = sizeButton; }

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void DoPaint(CDC* pDC) override;
    void OnLButtonUp(UINT nFlags, CPoint point);

    static constexpr UINT TBBS_CHECKED = 0x0100;
    static constexpr UINT TBBS_DISABLED = 0x0400;
    static constexpr UINT TBBS_SEPARATOR = 0x0001;

protected:
    struct Button {
        UINT nID = 0;
        UINT nStyle = 0;
    };
    int ButtonExtent(const Button& b, BOOL bHorz) const;
    std::vector<Button> m_buttons;
    CSize m_sizeButton = CSize(23, 22);

    DECLARE_MESSAGE_MAP()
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
};

// Docking belongs to a frame: this helper keeps its dock bars and bars.
class AFX_EXPORT CDockSite {
public:
    explicit CDockSite(CFrameWnd* pFrame) : m_pFrame(pFrame) {}
    ~CDockSite();
    void EnableDocking(DWORD dwDockStyle);
    BOOL DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    BOOL FloatControlBar(CControlBar* pBar, CPoint point);
    void GetBarInfo(CControlBar* pBar, CControlBarInfo* pInfo) const;
    void SetBarInfo(CControlBar* pBar, const CControlBarInfo& info);
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    void DestroyDockBars();
    CDockBar* GetDockBar(UINT nDockBarID) const;
    void RegisterBar(CControlBar* pBar);

private:
    CFrameWnd* m_pFrame;
    std::vector<CDockBar*> m_dockBars;
    std::vector<CControlBar*> m_bars;
};
