// The engine's part of the front end's frame: its customisable menu (bound
// to the frame's menu 128) and the Connect and Disconnect buttons on its
// tool bar. The bars and the menu stay the frame's.
#include "engine.h"

#include "res/engineres.h"

#include <uikit/custmenu.h>
#include <uikit/docktoolbar.h>

namespace hosteng {

void Engine::AttachBars(CFrameWnd* frame, CTVCustDockToolBar* toolBar, CTVCustStatusBar* statusBar,
                        CCustMenu* menu) {
    (void)statusBar;
    if (menu != nullptr && frame != nullptr) {
        // The menu's customisation is kept beside the configuration.
        std::string profile = view_.configFile != nullptr && view_.configFile[0] ? view_.configFile
                                                                                 : std::string(traits_.program) + ".ini";
        const BOOL bound = menu->InitCustMenu(::GetModuleHandleA(nullptr), frame, 128, 128,
                                              toolBar != nullptr ? toolBar->GetSafeHwnd() : nullptr, profile.c_str(), 0,
                                              frame, FALSE);
        Log(std::string("custom menu ") + (bound ? "bound" : "not bound"));
    }
    if (toolBar != nullptr && toolBar->GetSafeHwnd() != nullptr) {
        HMODULE self = ::GetModuleHandleA(traits_.name);
        toolBar->InsertButton(kCommandConnect, IDB_ENGINE_CONNECT, CString("Connect"), CString("Connect to the host"),
                              self, TBSTATE_ENABLED, nullptr, -1);
        toolBar->InsertButton(kCommandDisconnect, IDB_ENGINE_DISCONNECT, CString("Disconnect"),
                              CString("Disconnect from the host"), self, TBSTATE_ENABLED, nullptr, -1);
    }
}

}  // namespace hosteng
