// The control's module: its class factories and registration, the
// property page, and the table of popup emulation windows that outlive
// their controls until the module goes.
#include "hostctl.h"
#include "res/resource.h"

// {3A7E2C40-9B15-4D21-8E6F-44A1C0D31004}
extern const CLSID kHostCtlPageClsid;
// The extern declaration above gives the constant external linkage; a const at namespace scope
// would otherwise be local to this file.
const CLSID kHostCtlPageClsid = {0x3A7E2C40, 0x9B15, 0x4D21, {0x8E, 0x6F, 0x44, 0xA1, 0xC0, 0xD3, 0x10, 0x04}};

namespace {

// Shared by the controls of this module through HostCtlPopupTable. The entries do not own their
// interfaces.
PopupEntry g_popups[kPopupTableSize];

// Set client site first, always run, activate when visible, inside-out,
// cannot link inside, recompose on resize.
constexpr DWORD kMiscStatus = 0x20991;

// Dialog template and caption come from the resources; the page adds no behaviour of its own.
class CTN32AtxPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CTN32AtxPropPage)
public:
    CTN32AtxPropPage() : COlePropertyPage(IDD_PROPPAGE_TVHOSTCTL, IDS_TVHOSTCTL_PPG_CAPTION) {}
};

}  // namespace

IMPLEMENT_DYNCREATE(CTN32AtxPropPage, COlePropertyPage)

PopupEntry* HostCtlPopupTable() { return g_popups; }

namespace {

class CControlFactory : public COleObjectFactory {
public:
    CControlFactory()
        : COleObjectFactory(CLSID_tvhostctl, RUNTIME_CLASS(CTN32AtxCtrl), TRUE, "tvhostctl.tvhostctlCtrl.1") {
        // These categories go with the factory's class; the control also answers IObjectSafety
        // through XSafety, so a container can ask either way.
        AddImplementedCategory(CATID_SafeForScripting, "Controls that are safely scriptable");
        AddImplementedCategory(CATID_SafeForInitializing, "Controls safely initializable from persistent data");
    }
    BOOL UpdateRegistry(BOOL bRegister) override {
        if (!bRegister) {
            return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
        }
        // The closing 1 and 0 are the type library's major and minor version and must match the
        // library that is registered.
        return AfxOleRegisterControlClass(AfxGetStaticModuleHandle(), m_clsid, m_lpszProgID, IDS_TVHOSTCTL,
                                          IDB_TVHOSTCTL, afxRegInsertable | afxRegApartmentThreading, kMiscStatus,
                                          LIBID_TVHOSTCTLLib, 1, 0);
    }
};
// Constructing the object enters the factory in the module's list, from which class lookup and
// registration work. Without it the class could not be created.
CControlFactory g_controlFactory;

class CPageFactory : public COleObjectFactory {
public:
    CPageFactory()
        : COleObjectFactory(kHostCtlPageClsid, RUNTIME_CLASS(CTN32AtxPropPage), TRUE,
                            "tvhostctl.tvhostctlPropPage.1") {}
    BOOL UpdateRegistry(BOOL bRegister) override {
        if (!bRegister) {
            // No ProgID is given, because registering a property page class writes none.
            return AfxOleUnregisterClass(m_clsid, nullptr);
        }
        return AfxOleRegisterPropertyPageClass(AfxGetStaticModuleHandle(), m_clsid, IDS_TVHOSTCTL_PPG,
                                               afxRegApartmentThreading);
    }
};
CPageFactory g_pageFactory;

class CHostCtlModule : public COleControlModule {
public:
    BOOL InitInstance() override {
        for (auto& entry : g_popups) {
            entry = {nullptr, nullptr};
        }
        return TRUE;
    }
    int ExitInstance() override {
        for (auto& entry : g_popups) {
            // A window may have been destroyed since its entry was made, so IsWindow is asked
            // before the engine is called.
            if (entry.display != nullptr && entry.window != nullptr && ::IsWindow(entry.window)) {
                entry.display->DestroyEmulationWindow();
            }
            entry = {nullptr, nullptr};
        }
        return 0;
    }
};
// The framework reaches InitInstance and ExitInstance through this single object.
CHostCtlModule g_module;

}  // namespace

TV_EXTERN_C TVAPI_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

// Answers S_OK only when no object or lock keeps the module in use.
TV_EXTERN_C TVAPI_EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }

TV_EXTERN_C TVAPI_EXPORT HRESULT DllRegisterServer() {
    // Switches to this module's state, so that names and bitmaps load from its resources and not
    // the host's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!AfxOleRegisterTypeLib(AfxGetStaticModuleHandle(), LIBID_TVHOSTCTLLib)) {
        return SELFREG_E_TYPELIB;
    }
    // Runs UpdateRegistry(TRUE) on the registered factories, control and page alike. A type
    // library failure above returns before any class is written.
    if (!AfxOleUpdateRegistryAll(TRUE)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

TV_EXTERN_C TVAPI_EXPORT HRESULT DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The library goes first here too; if that fails, the class entries stay registered.
    if (!AfxOleUnregisterTypeLib(LIBID_TVHOSTCTLLib)) {
        return SELFREG_E_TYPELIB;
    }
    if (!AfxOleUpdateRegistryAll(FALSE)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}
