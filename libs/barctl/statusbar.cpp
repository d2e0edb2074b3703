// The owner-drawn status bar of the foundation-class frames.
#include <barctl/tvbarctl.h>

IMPLEMENT_DYNAMIC(CTVStatusBar, CStatusBar)

// The font is taken as it is now: null until a tool bar of the process has
// made the library font, and then the device context's own font serves.
CTVStatusBar::CTVStatusBar()
    : panedraw::OwnerDrawnStatusBar(static_cast<HFONT>(CTVToolBar::GetMyFont()->GetSafeHandle())) {}
