// The internet-links menu of the frame: the links library bound by ordinal
// (103 create, 104 release) for the menu engine, and the create record the
// frame hands the engine before the menus are made.
#include "mainfrm.h"
#include "tnapp.h"

#include <platform/kernel.h>
#include <uikit/custmenu.h>
#include <uikit/zephlo.h>

namespace {

using ZephloCreate = DWORD(WINAPI*)(tagZEPHLO_CREATESTRUCT*);
using ZephloRelease = void(WINAPI*)(DWORD);
using ZephloOffer = LRESULT(WINAPI*)(DWORD, HWND, UINT, WPARAM, LPARAM, BOOL*);

ZephloRelease gRelease = nullptr;
ZephloOffer gOffer = nullptr;

int WINAPI ConfigPath(LPSTR buffer, int size) { return MAINFRM_GetConfigPathCallback(buffer, size); }

}  // namespace

void MAINFRM_InitZephloMenu(DWORD* cell, HWND frame) {
    // Without the library the links menu stays off: the engine gets no record.
    static HMODULE library = ::LoadLibraryA("tvzephlo.dll");
    uikit::ZephloLibrary lib;
    if (library != nullptr) {
        lib.pfnCreate = reinterpret_cast<ZephloCreate>(::GetProcAddress(library, MAKEINTRESOURCE(103)));
        lib.pfnDestroy = reinterpret_cast<ZephloRelease>(::GetProcAddress(library, MAKEINTRESOURCE(104)));
        gOffer = reinterpret_cast<ZephloOffer>(::GetProcAddress(library, MAKEINTRESOURCE(111)));
    }
    gRelease = lib.pfnDestroy;
    uikit::SetZephloLibrary(lib);
    if (lib.pfnCreate == nullptr) return;
    tagZEPHLO_CREATESTRUCT create;
    create.hModule = TNAPP_GetInstance();
    create.lpszAppName = "Telnet";
    create.hFrame = frame;
    create.nFirstID = 10000;
    create.nLastID = 20000;
    create.dwFlags = 161;
    create.pfnHost = ConfigPath;
    MAINFRM_CustMenu().InitZephlo(TRUE, cell, &create);
}

void TNAPP_ReleaseZephlo(DWORD handle) {
    if (gRelease != nullptr && handle != 0) gRelease(handle);
}

LRESULT TNAPP_OfferToZephlo(CWnd* frame, DWORD handle, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    *handled = FALSE;
    if (gOffer == nullptr || handle == 0) return 0;
    return gOffer(handle, frame != nullptr ? frame->m_hWnd : nullptr, message, wParam, lParam, handled);
}
