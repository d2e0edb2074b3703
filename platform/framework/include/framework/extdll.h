// Extension libraries: a shared library that exports framework classes and
// resources joins the resource chain while it is loaded.
//
// In the library's entry routine:
//   static AFX_EXTENSION_MODULE extModule;
//   case DLL_PROCESS_ATTACH: AfxInitExtensionModule(extModule, hInstance);
//                            new CDynLinkLibrary(extModule); break;
//   case DLL_PROCESS_DETACH: AfxTermExtensionModule(extModule); break;
#pragma once

#include <framework/cmdtarget.h>

struct AFX_EXTENSION_MODULE {
    BOOL bInitialized = FALSE;
    HMODULE hModule = nullptr;
    HMODULE hResource = nullptr;
};

class AFX_EXPORT CDynLinkLibrary : public CCmdTarget {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
    CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
    ~CDynLinkLibrary() override;

    HMODULE m_hModule;
    HMODULE m_hResource;
};

AFX_EXPORT BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
// Deletes the module's CDynLinkLibrary objects, leaving the chain.
AFX_EXPORT void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);
