// The owner-drawn status bar: the panes' text is drawn here (shared pane
// drawing), the control itself draws only the borders.
#include <uikit/custstatusbar.h>

CTVCustStatusBar::CTVCustStatusBar()
    : panedraw::OwnerDrawnStatusBar(static_cast<HFONT>(::GetStockObject(ANSI_VAR_FONT))) {}
