// The library's start-up: the light grey dialog colours for the dialogs it
// runs, and its two window classes for the process. It runs in the attach
// routine rather than in an application object, because the framework keeps
// one application per process and the program's own must stay: the colours
// therefore belong to this module's dialogs alone.
#include "ctrls_internal.h"

#include <framework/dialogcolors.h>

#include <platform/kernel.h>

namespace tvctrls {

namespace {

HINSTANCE g_hModule = nullptr;

BOOL WINAPI CtrlsMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = instance;
        AfxSetModuleDialogColors(instance, RGB(192, 192, 192), RGB(0, 0, 0));
        // A class that cannot be registered only leaves its templates
        // without it; the library still loads.
        RegisterListBox();
        RegisterBitmapButton();
    } else if (reason == DLL_PROCESS_DETACH) {
        AfxClearModuleDialogColors(instance);
        g_hModule = nullptr;
    }
    return TRUE;
}

}  // namespace

HINSTANCE Module() { return g_hModule; }

BOOL RegisterSuperclass(LPCSTR system, LPCSTR name, WNDPROC classProc, WNDPROC* super) {
    WNDCLASSA wc{};
    if (!::GetClassInfoA(nullptr, system, &wc)) return FALSE;
    *super = wc.lpfnWndProc;
    WNDCLASSA existing{};
    if (::GetClassInfoA(g_hModule, name, &existing)) return existing.lpfnWndProc == classProc;
    wc.hInstance = g_hModule;
    wc.lpfnWndProc = classProc;
    wc.style |= CS_GLOBALCLASS;
    wc.lpszClassName = name;
    return ::RegisterClassA(&wc) != 0;
}

}  // namespace tvctrls

TV_MODULE_ENTRY(tvctrls::CtrlsMain);
