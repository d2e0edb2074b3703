// A server module for the tests: a control-shaped automation class with a
// persistent and a read-only property, a method raising 1001, an event
// with a long and a text, and a base class whose map the control's extends.
#include <framework/afxctl.h>

#include "probe_ids.h"

// Builds the COM server that the tests load: an automation class on a base class with its own
// dispatch map, a hostable control, its property page, and the factories and exports that serve
// them. Calls from outside arrive through a dispatch map, which reads a member or runs a method;
// events go out through FireEvent. The global factories take part in registration and class lookup
// through the Dll entry points. The hosted control and its page share no C++ state: the page reads
// and writes Count through IDispatch. A global application object records the module's start and
// end.
class CProbeBase : public CCmdTarget, public CAutomationTarget {
    DECLARE_DYNAMIC(CProbeBase)
public:
    LONG m_baseValue = 40;
    CString GetBaseName() { return "base"; }
    void SetBaseName(LPCSTR) {}
    DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNAMIC(CProbeBase, CCmdTarget)

BEGIN_DISPATCH_MAP(CProbeBase, CAutomationTarget)
    DISP_PROPERTY(CProbeBase, "BaseValue", m_baseValue, VT_I4)
    DISP_PROPERTY_EX(CProbeBase, "BaseName", GetBaseName, SetNotSupported, VT_BSTR)
END_DISPATCH_MAP()

class CProbeCtrl : public CProbeBase {
    DECLARE_DYNCREATE(CProbeCtrl)
public:
    // Automation has to be enabled for the object to offer IDispatch, and the event interface has
    // to be set so that Fire has one to fire on.
    CProbeCtrl() {
        EnableAutomation();
        SetEventInterface(DIID_ComProbeEvents);
    }

    LONG m_count = 0;
    // Counts the notifications for Count. It starts at 0 and only goes up, and RaiseThenWork
    // relies on that.
    LONG m_changes = 0;
    // Stays 0 as long as RaiseThenWork leaves right after raising its error.
    LONG m_afterRaise = 0;
    BOOL m_flag = FALSE;
    CString m_text;

    void OnCountChanged() { ++m_changes; }
    // A fixed value; the map pairs it with SetNotSupported, so a client that tries to write the
    // property is refused.
    LONG GetReadOnly() { return 99; }
    CString GetText() { return m_text; }
    void SetText(LPCSTR text) { m_text = text; }
    // Each argument lands in its own decimal place, so a wrong order shows in the result: 1, 2, 3,
    // 4 gives 1000 + 200 + 30 + 4 = 1234.
    LONG Add4(LONG a, LONG b, LONG c, LONG d) { return a * 1000 + b * 100 + c * 10 + d; }
    void Raise() {
        ThrowError(1001, PROBE_RAISE_TEXT);
        return;
    }
    LONG RaiseThenWork() {
        ThrowError(1001, PROBE_RAISE_TEXT);
        // m_changes is never negative, so this branch is taken and the lines after it do not run.
        if (m_changes >= 0) {
            return 0;  // the member returns at once after raising
        }
        ++m_afterRaise;
        return 1;
    }
    void Fire() { FireEvent(eventidChanged, static_cast<LONG>(7), "x"); }

    DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CProbeCtrl, CProbeBase)

BEGIN_DISPATCH_MAP(CProbeCtrl, CProbeBase)
    DISP_PROPERTY_NOTIFY(CProbeCtrl, "Count", m_count, OnCountChanged, VT_I4)
    DISP_PROPERTY_EX(CProbeCtrl, "ReadOnly", GetReadOnly, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX(CProbeCtrl, "Text", GetText, SetText, VT_BSTR)
    DISP_FUNCTION(CProbeCtrl, "Add4", Add4, VT_I4, VTS_I4 VTS_I4 VTS_I4 VTS_I4)
    DISP_FUNCTION(CProbeCtrl, "Raise", RaiseThenWork, VT_I4, VTS_NONE)
    DISP_FUNCTION(CProbeCtrl, "Fire", Fire, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY(CProbeCtrl, "Flag", m_flag, VT_BOOL)
END_DISPATCH_MAP()

// A control to host: persistent properties through DoPropExchange, the
// ambient UserMode and BackColor, and the same event.
class CProbeHostCtrl : public COleControl {
    DECLARE_DYNCREATE(CProbeHostCtrl)
public:
    CProbeHostCtrl() { InitializeIIDs(&CLSID_ComProbeHost, &DIID_ComProbeEvents); }

    // The zero lasts only until the first property exchange, where the default is 3.
    LONG m_count = 0;
    BOOL m_flag = FALSE;
    CString m_caption;

    // Runs when a client puts Count. Without the flag, a close that saves only dirty controls
    // would drop the new value.
    void OnCountChanged() { SetModifiedFlag(); }
    BOOL GetUserMode() { return AmbientUserMode(); }
    void Fire() { FireEvent(eventidChanged, static_cast<LONG>(m_count), m_caption.GetString()); }

    // IObjectSafety through the interface hook: safe for scripting through
    // IDispatch, for initialising through the property bag.
    struct XSafety final : IObjectSafety {
        // Must be set before any method here runs, since the three IUnknown methods go through it;
        // GetInterfaceHook sets it before handing the interface out.
        CProbeHostCtrl* m_pThis = nullptr;
        // One set of bits serves both interfaces. They do not mix, because each interface supports
        // a different bit and a query masks with that interface's own.
        DWORD m_enabled = 0;
        // The struct is a member of the control and has no count of its own. Passing all three
        // calls to the control keeps one identity and one lifetime for the object.
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pThis->ExternalQueryInterface(riid, ppv); }
        ULONG AddRef() override { return m_pThis->ExternalAddRef(); }
        ULONG Release() override { return m_pThis->ExternalRelease(); }
        static DWORD Supported(REFIID riid) {
            if (IsEqualIID(riid, IID_IDispatch)) {
                return INTERFACESAFE_FOR_UNTRUSTED_CALLER;
            }
            if (IsEqualIID(riid, IID_IPersistPropertyBag)) {
                return INTERFACESAFE_FOR_UNTRUSTED_DATA;
            }
            return 0;
        }
        HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupported, DWORD* pdwEnabled) override {
            if (pdwSupported == nullptr || pdwEnabled == nullptr) {
                return E_POINTER;
            }
            *pdwSupported = Supported(riid);
            *pdwEnabled = m_enabled & *pdwSupported;
            // For an interface with no supported options both outputs have been set to zero by
            // now, and the result is E_NOINTERFACE.
            return *pdwSupported != 0 ? S_OK : E_NOINTERFACE;
        }
        HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD dwMask, DWORD dwEnabled) override {
            DWORD supported = Supported(riid);
            if (supported == 0) {
                return E_NOINTERFACE;
            }
            if ((dwMask & ~supported) != 0) {
                return E_FAIL;  // a promise the control cannot keep
            }
            // Bits outside the mask keep their value and bits inside take the new one. With the
            // caller bit as mask, passing that bit turns it on and passing 0 turns it off.
            m_enabled = (m_enabled & ~dwMask) | (dwEnabled & dwMask);
            return S_OK;
        }
    } m_xSafety;

    void* GetInterfaceHook(REFIID riid) override {
        if (IsEqualIID(riid, IID_IObjectSafety)) {
            // Set on every request, before the pointer leaves. The hook adds no reference itself.
            m_xSafety.m_pThis = this;
            return static_cast<IObjectSafety*>(&m_xSafety);
        }
        return COleControl::GetInterfaceHook(riid);
    }

    const CLSID* GetPropPageIDs(ULONG& cPropPages) override {
        // Static because the caller gets a pointer to the array and reads it after this method has
        // returned.
        static const CLSID pages[] = {CLSID_ComProbePage};
        cPropPages = 1;
        return pages;
    }

    // F2 counts up: a key the control takes before its container.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2) {
            ++m_count;
            // The key changes the member directly, not through the dispatch map, so OnCountChanged
            // does not run and the dirty flag must be set here.
            SetModifiedFlag();
            return TRUE;
        }
        return COleControl::PreTranslateMessage(pMsg);
    }

    // One list serves loading, saving and resetting to defaults. A stream holds the values in this
    // order without the last one being needed for the others: if it is cut short in Flag, Count
    // and Caption still load.
    void DoPropExchange(CPropExchange* pPX) override {
        PX_Long(pPX, "Count", m_count, 3);
        PX_String(pPX, "Caption", m_caption, "none");
        PX_Bool(pPX, "Flag", m_flag, FALSE);
    }
    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) override {
        // The ambient colour may be a system colour index, so it is translated to RGB before a
        // brush is made from it.
        CBrush brush(TranslateColor(AmbientBackColor()));
        pdc->FillRect(&rcBounds, &brush);
        ::FrameRect(pdc->m_hDC, &rcBounds, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::SetBkMode(pdc->m_hDC, TRANSPARENT);
        ::TextOutA(pdc->m_hDC, rcBounds.left + 4, rcBounds.top + 4, m_caption, m_caption.GetLength());
    }

    DECLARE_DISPATCH_MAP()
};

IMPLEMENT_DYNCREATE(CProbeHostCtrl, COleControl)

BEGIN_DISPATCH_MAP(CProbeHostCtrl, COleControl)
    DISP_PROPERTY_NOTIFY(CProbeHostCtrl, "Count", m_count, OnCountChanged, VT_I4)
    DISP_PROPERTY(CProbeHostCtrl, "Caption", m_caption, VT_BSTR)
    DISP_PROPERTY_EX(CProbeHostCtrl, "UserMode", GetUserMode, SetNotSupported, VT_BOOL)
    DISP_FUNCTION(CProbeHostCtrl, "Fire", Fire, VT_EMPTY, VTS_NONE)
    DISP_PROPERTY(CProbeHostCtrl, "Flag", m_flag, VT_BOOL)
END_DISPATCH_MAP()

// The hosted control's page: its Count in a field.
class CProbePage : public COlePropertyPage {
    DECLARE_DYNCREATE(CProbePage)
public:
    CProbePage() : COlePropertyPage(IDD_PROBE_PAGE, IDS_PROBE_PAGE) {}

    BOOL OnInitDialog() override {
        COlePropertyPage::OnInitDialog();
        ULONG n = 0;
        LPDISPATCH* objects = GetObjectArray(&n);
        if (n > 0) {
            // FALSE keeps the driver from releasing the pointer when it goes out of scope; the
            // array belongs to the page. With several objects, the field shows the first one's
            // value.
            COleDispatchDriver driver(objects[0], FALSE);
            LONG count = 0;
            driver.GetProperty(hostidCount, VT_I4, &count);
            SetDlgItemInt(IDC_PROBE_COUNT, static_cast<UINT>(count), TRUE);
        }
        // Filling the field can raise the same change notice as typing does, so the page is marked
        // clean after the fill, not before.
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    BOOL OnApply() override {
        ULONG n = 0;
        LPDISPATCH* objects = GetObjectArray(&n);
        BOOL ok = FALSE;
        int value = static_cast<int>(GetDlgItemInt(IDC_PROBE_COUNT, &ok, TRUE));
        // If the field does not hold a number, the page refuses to apply before any object has
        // been written.
        if (!ok) {
            return FALSE;
        }
        // Every object the page was given receives the same value, though only the first one's was
        // shown.
        for (ULONG i = 0; i < n; ++i) {
            COleDispatchDriver driver(objects[i], FALSE);
            driver.SetProperty(hostidCount, VT_I4, static_cast<LONG>(value));
        }
        return TRUE;
    }
    void OnCountChange() { SetModifiedFlag(); }

    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CProbePage, COlePropertyPage)

BEGIN_MESSAGE_MAP(CProbePage, COlePropertyPage)
    ON_EN_CHANGE(IDC_PROBE_COUNT, OnCountChange)
END_MESSAGE_MAP()

// The registration: the same module builds with and without its type
// library (PROBE_BARE), to show the refusal without one.
#ifdef PROBE_BARE
#define PROBE_CLSID CLSID_ComProbeBare
#define PROBE_ID PROBE_BARE_PROGID
#else
#define PROBE_CLSID CLSID_ComProbe
#define PROBE_ID PROBE_PROGID
#endif

class CProbeFactory : public COleObjectFactory {
public:
    // The class id and ProgID come from the macros above, so one factory class serves both builds.
    CProbeFactory() : COleObjectFactory(PROBE_CLSID, RUNTIME_CLASS(CProbeCtrl), TRUE, PROBE_ID) {
        AddImplementedCategory(CATID_Control, "Controls");
        AddImplementedCategory(CATID_SafeForScripting, "Controls safely scriptable!");
    }
    BOOL UpdateRegistry(BOOL bRegister) override {
        if (!bRegister) {
            return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
        }
        return AfxOleRegisterControlClass(AfxGetStaticModuleHandle(), m_clsid, m_lpszProgID, IDS_PROBE_TYPENAME,
                                          IDB_PROBE, afxRegInsertable | afxRegApartmentThreading,
                                          PROBE_MISCSTATUS, LIBID_ComProbe, 1, 0);
    }
};
// Constructing the global is what makes the factory known to the framework, which then finds it
// for registration and for class requests.
static CProbeFactory g_factory;

class CProbeHostFactory : public COleObjectFactory {
public:
    CProbeHostFactory() : COleObjectFactory(CLSID_ComProbeHost, RUNTIME_CLASS(CProbeHostCtrl), TRUE, PROBE_HOST_PROGID) {}
    BOOL UpdateRegistry(BOOL bRegister) override {
        if (!bRegister) {
            return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
        }
        return AfxOleRegisterControlClass(AfxGetStaticModuleHandle(), m_clsid, m_lpszProgID, IDS_PROBE_TYPENAME,
                                          IDB_PROBE, afxRegApartmentThreading, PROBE_MISCSTATUS, LIBID_ComProbe, 1, 0);
    }
};
class CProbePageFactory : public COleObjectFactory {
public:
    // The page has no ProgID, since it is created by class id alone; unregistering passes null to
    // match.
    CProbePageFactory() : COleObjectFactory(CLSID_ComProbePage, RUNTIME_CLASS(CProbePage), TRUE, nullptr) {}
    BOOL UpdateRegistry(BOOL bRegister) override {
        if (!bRegister) {
            return AfxOleUnregisterClass(m_clsid, nullptr);
        }
        return AfxOleRegisterPropertyPageClass(AfxGetStaticModuleHandle(), m_clsid, IDS_PROBE_PAGE,
                                               afxRegApartmentThreading);
    }
};
#ifndef PROBE_BARE
// The bare build leaves out the hosted control and its page, so its class id above is the only one
// it serves.
static CProbeHostFactory g_hostFactory;
static CProbePageFactory g_pageFactory;
#endif

TV_EXTERN_C TVAPI_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

TV_EXTERN_C TVAPI_EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }

TV_EXTERN_C TVAPI_EXPORT HRESULT DllRegisterServer() {
    // The type library comes first: a build without one stops here with SELFREG_E_TYPELIB and
    // writes no class entries.
    if (!AfxOleRegisterTypeLib(AfxGetStaticModuleHandle(), LIBID_ComProbe)) {
        return SELFREG_E_TYPELIB;
    }
    if (!AfxOleUpdateRegistryAll(TRUE)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

TV_EXTERN_C TVAPI_EXPORT HRESULT DllUnregisterServer() {
    if (!AfxOleUnregisterTypeLib(LIBID_ComProbe)) {
        return SELFREG_E_TYPELIB;
    }
    if (!AfxOleUpdateRegistryAll(FALSE)) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

// The module's own application object. Its start and end are told through
// the process environment, which outlives the module's unloading; the texts
// are the module's own strings, so they show its resources were current.
class CProbeModule : public COleControlModule {
public:
    BOOL InitInstance() override {
        // Counted before the start can be refused, so a refused start counts too.
        m_nInits++;
        char text[64] = {};
        LoadStringA(AfxGetResourceHandle(), IDS_PROBE_TYPENAME, text, sizeof text);
        m_strAtInit = text;
        const char* refuse = getenv("TVCOMPROBE_REFUSE_INIT");
        // An unset or empty variable lets the module start. Any other text, such as "1", returns
        // FALSE, which makes loading the module fail.
        return refuse == nullptr || *refuse == '\0';
    }
    int ExitInstance() override {
        char text[64] = {};
        LoadStringA(AfxGetResourceHandle(), IDS_PROBE_TYPENAME, text, sizeof text);
        setenv("TVCOMPROBE_EXIT", text, 1);
        return 0;
    }
    int m_nInits = 0;
    CString m_strAtInit;
};
// The framework takes this global as the module's application object; ProbeModuleReport checks
// that it did.
static CProbeModule g_probeModule;

// How often the module's application object started, the string it read
// then, and the same string read now from an exported entry.
TV_EXTERN_C TVAPI_EXPORT int ProbeModuleReport(char* atInit, int cchAtInit, char* now, int cchNow) {
    // Must stand before any use of the resource handle: an exported entry is called with the
    // caller's state current. The macro switches to this module's state and restores the caller's
    // when the function returns.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    lstrcpynA(atInit, g_probeModule.m_strAtInit, cchAtInit);
    // Leaves an empty string if the resource cannot be loaded.
    now[0] = '\0';
    LoadStringA(AfxGetResourceHandle(), IDS_PROBE_TYPENAME, now, cchNow);
    // The start count is given only if the framework knows this very object and the object holds
    // its own module's handle; otherwise -1, which no count can be.
    return AfxGetControlModule() == &g_probeModule && g_probeModule.m_hInstance == AfxGetStaticModuleHandle()
               ? g_probeModule.m_nInits
               : -1;
}
