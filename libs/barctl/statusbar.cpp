// The owner-drawn status bar of the foundation-class frames.
#include <barctl/tvbarctl.h>

IMPLEMENT_DYNAMIC(CTVStatusBar, CStatusBar)

// The font is taken as it is now: null until a tool bar of the process has
// made the library font, and then the device context's own font serves.
CTVStatusBar::CTVStatusBar()
    : panedraw::OwnerDrawnStatusBar(static_cast<HFONT>(CTVToolBar::GetMyFont()->GetSafeHandle())) {}

BOOL CTVStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (!panedraw::OwnerDrawnStatusBar::SetIndicators(lpIDArray, nIDCount)) return FALSE;
    // The bar measured each pane to its text; DrawPane writes it inside the
    // inner rectangle, which is narrower by its left and right margins.
    const RECT probe = {0, 0, 100, 100};
    const RECT inner = panedraw::InnerRect(probe);
    const int margins = (probe.right - probe.left) - (inner.right - inner.left);
    for (int i = 0; i < GetCount(); ++i) {
        UINT nID = 0, nStyle = 0;
        int cxWidth = 0;
        GetPaneInfo(i, nID, nStyle, cxWidth);
        if (cxWidth > 0) SetPaneInfo(i, nID, nStyle, cxWidth + margins);
    }
    return TRUE;
}
