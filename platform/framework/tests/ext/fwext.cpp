// An extension library the tests load: it exports a serialisable class and
// a string, and joins the resource chain while loaded.
#include <framework/afx.h>
#include <framework/extdll.h>

class AFX_EXT_CLASS CExtThing : public CObject {
    DECLARE_SERIAL(CExtThing)
public:
    int m_nValue = 7;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << m_nValue; else ar >> m_nValue;
    }
};
IMPLEMENT_SERIAL(CExtThing, CObject, 1)

namespace {

AFX_EXTENSION_MODULE g_extModule;

BOOL WINAPI ExtMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        AfxInitExtensionModule(g_extModule, hInstance);
        new CDynLinkLibrary(g_extModule);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(g_extModule);
    }
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(ExtMain);
