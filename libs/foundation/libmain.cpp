// The library itself: its extension-module record is made when it is
// loaded (a failure fails the load); CTVWinApp::InitInstance puts it into
// the application's resource chain.
#include "foundation_internal.h"

#include <framework/extdll.h>
#include <platform/module.h>

namespace foundation {
namespace {

HINSTANCE g_hInstance = nullptr;

BOOL WINAPI FoundationMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        g_hInstance = hInstance;
        if (!AfxInitExtensionModule(ExtensionModule(), hInstance)) return FALSE;
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(ExtensionModule());
    }
    return TRUE;
}

}  // namespace

AFX_EXTENSION_MODULE& ExtensionModule() {
    static AFX_EXTENSION_MODULE module;
    return module;
}

}  // namespace foundation

HINSTANCE FoundationModule() { return foundation::g_hInstance; }

TV_MODULE_ENTRY(foundation::FoundationMain);
