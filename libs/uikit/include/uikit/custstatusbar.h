// The status bar of the terminal frames: every pane drawn by the bar itself,
// blue text on the button face, and one pane at a time a progress meter.
#pragma once

#include <framework/afxwin.h>
#include <panedraw/ownerstatusbar.h>

class AFX_EXT_CLASS CTVCustStatusBar : public panedraw::OwnerDrawnStatusBar {
public:
    // The progress text is drawn in the stock variable-pitch font.
    CTVCustStatusBar();
    ~CTVCustStatusBar() override = default;
};
