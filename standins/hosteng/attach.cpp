// The engine's part of the front end's frame: its customisable menu and tool
// bar, which stay the frame's.
#include "engine.h"

namespace hosteng {

void Engine::AttachBars(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar,
                        CCustMenu* menu) {
    (void)frame;
    (void)toolBar;
    (void)statusBar;
    (void)menu;
}

}  // namespace hosteng
