// The library itself: it joins the loading program's resource chain as an
// extension module, and offers a second chain entry to a library that uses it.
#include <barctl/tvbarctl.h>

#include "barctl_internal.h"

#include <framework/extdll.h>
#include <platform/module.h>

namespace barctl {
namespace {

AFX_EXTENSION_MODULE g_extModule;
HINSTANCE g_hInstance = nullptr;

BOOL WINAPI BarCtlMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hInstance = hInstance;
        AfxInitExtensionModule(g_extModule, hInstance);
        new CDynLinkLibrary(g_extModule);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        if (CTVToolBar::m_font.GetSafeHandle() != nullptr) CTVToolBar::m_font.DeleteObject();
        AfxTermExtensionModule(g_extModule);
    }
    return TRUE;
}

}  // namespace

HINSTANCE LibInstance() { return g_hInstance; }

}  // namespace barctl

extern "C" {

// For a regular library that uses this one: its own entry in the chain.
BOOL WINAPI InitBarCtlDLL() {
    new CDynLinkLibrary(barctl::g_extModule);
    return TRUE;
}

BOOL WINAPI BarCtlOrdinal1() { return 1; }

}  // extern "C"

TV_MODULE_ENTRY(barctl::BarCtlMain);
TV_MODULE_ORDINALS({1, "BarCtlOrdinal1"}, {2, "InitBarCtlDLL"});
