// Automation in the framework: dispatch maps, IDispatch over them, the
// errors a member raises, connection points, class factories and the
// registration helpers a server module's DllRegisterServer uses.
//
// A class takes part by deriving from CAutomationTarget beside its
// framework base (CCmdTarget, CWnd ...), declaring DECLARE_DISPATCH_MAP()
// and listing its members between BEGIN_DISPATCH_MAP and END_DISPATCH_MAP.
// Entries without an id of their own get (level << 16) | (index + 1): the
// class's own entries 1, 2 ..., its base class's 0x10001, 0x10002 ...
//
// No exceptions: ThrowError records the error on the call in progress and
// the member returns at once (`return ThrowError(1001, "text");`); Invoke
// then answers DISP_E_EXCEPTION with EXCEPINFO.scode the number as given.
#pragma once

#include <framework/afxwin.h>
#include <platform/com.h>

#include <cstdarg>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class CAutomationTarget;

// Parameter type strings: one byte per parameter, its VARTYPE.
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_SCODE "\x0A"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_UNKNOWN "\x0D"
#define VTS_UI1 "\x11"
#define VTS_COLOR VTS_I4

// Kinds of dispatch-map entries.
enum AFX_DISPMAP_FLAGS : UINT {
    afxDispMethod = 1,
    afxDispProperty = 2,   // get and set functions
    afxDispMember = 3,     // a member variable (with an optional notify function)
};

// A typed call: the arguments are in forward order and already of the
// entry's declared types; the result (when there is one) is written to
// `result` in the C++ return type's natural VARTYPE.
typedef HRESULT (*AFX_DISPTHUNK)(CAutomationTarget* self, VARIANT* args, UINT count, VARIANT* result);

struct AFX_DISPMAP_ENTRY {
    LPCSTR lpszName;          // null ends the map
    DISPID lDispID;           // DISPID_UNKNOWN: numbered by place
    LPCSTR lpszParams;        // VTS_ string of the parameters
    VARTYPE vt;               // the result's or property's type (VT_EMPTY: none)
    UINT nFlags;              // AFX_DISPMAP_FLAGS
    AFX_DISPTHUNK pfnGet;     // the method, the get function, or reads the member
    AFX_DISPTHUNK pfnSet;     // the set function, or writes the member (and notifies)
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* (*pfnGetBaseMap)();
    const AFX_DISPMAP_ENTRY* lpEntries;
};

// ---------------------------------------------------------------------------
// Moving values between VARIANTs and C++ arguments.

namespace afxdisp_detail {

template <class T>
struct Arg;

template <>
struct Arg<std::int32_t> {  // LONG, BOOL, OLE_COLOR
    std::int32_t value = 0;
    void Load(const VARIANT& v) {
        value = v.vt == VT_BOOL ? (v.boolVal != 0 ? TRUE : FALSE) : v.vt == VT_I2 ? v.iVal : v.lVal;
    }
    std::int32_t Get() const { return value; }
};
template <>
struct Arg<std::int16_t> {
    std::int16_t value = 0;
    void Load(const VARIANT& v) { value = v.vt == VT_BOOL ? (v.boolVal != 0 ? 1 : 0) : v.iVal; }
    std::int16_t Get() const { return value; }
};
template <>
struct Arg<BYTE> {
    BYTE value = 0;
    void Load(const VARIANT& v) { value = v.bVal; }
    BYTE Get() const { return value; }
};
template <>
struct Arg<double> {
    double value = 0;
    void Load(const VARIANT& v) { value = v.dblVal; }
    double Get() const { return value; }
};
template <>
struct Arg<LPCSTR> {
    std::string value;
    void Load(const VARIANT& v) {
        value.clear();
        if (v.vt == VT_BSTR && v.bstrVal != nullptr) {
            std::vector<char> buffer(SysStringLen(v.bstrVal) * 2 + 2);
            TvBstrToA(v.bstrVal, buffer.data(), static_cast<int>(buffer.size()));
            value = buffer.data();
        }
    }
    LPCSTR Get() const { return value.c_str(); }
};
template <>
struct Arg<const VARIANT&> {
    const VARIANT* value = nullptr;
    void Load(const VARIANT& v) { value = &v; }
    const VARIANT& Get() const { return *value; }
};
template <>
struct Arg<const VARIANT*> : Arg<const VARIANT&> {
    const VARIANT* Get() const { return value; }
};
template <>
struct Arg<IDispatch*> {
    IDispatch* value = nullptr;
    void Load(const VARIANT& v) { value = v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }
    IDispatch* Get() const { return value; }
};
template <>
struct Arg<IUnknown*> {
    IUnknown* value = nullptr;
    void Load(const VARIANT& v) { value = v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH ? v.punkVal : nullptr; }
    IUnknown* Get() const { return value; }
};

template <class T>
using ArgOf = Arg<std::conditional_t<std::is_same_v<std::decay_t<T>, VARIANT>, const VARIANT&, std::decay_t<T>>>;

inline void Store(VARIANT* r, std::int32_t v) { r->vt = VT_I4, r->lVal = v; }
inline void Store(VARIANT* r, std::int16_t v) { r->vt = VT_I2, r->iVal = v; }
inline void Store(VARIANT* r, BYTE v) { r->vt = VT_UI1, r->bVal = v; }
inline void Store(VARIANT* r, double v) { r->vt = VT_R8, r->dblVal = v; }
inline void Store(VARIANT* r, BSTR v) { r->vt = VT_BSTR, r->bstrVal = v; }          // handed over
inline void Store(VARIANT* r, IDispatch* v) { r->vt = VT_DISPATCH, r->pdispVal = v; }  // handed over
inline void Store(VARIANT* r, IUnknown* v) { r->vt = VT_UNKNOWN, r->punkVal = v; }    // handed over
inline void Store(VARIANT* r, const VARIANT& v) { VariantCopy(r, &v); }
inline void Store(VARIANT* r, const CString& v) { r->vt = VT_BSTR, r->bstrVal = TvSysAllocStringA(v); }

template <class C, class R, class... A, size_t... I>
HRESULT CallWith(C* self, R (C::*pmf)(A...), VARIANT* args, UINT count, VARIANT* result, std::index_sequence<I...>) {
    if (count < sizeof...(A)) {
        return DISP_E_BADPARAMCOUNT;
    }
    std::tuple<ArgOf<A>...> holders;
    (std::get<I>(holders).Load(args[I]), ...);
    if constexpr (std::is_void_v<R>) {
        (self->*pmf)(std::get<I>(holders).Get()...);
    } else {
        R value = (self->*pmf)(std::get<I>(holders).Get()...);
        if (result != nullptr) {
            Store(result, value);
        } else if constexpr (std::is_same_v<R, BSTR>) {
            SysFreeString(value);
        } else if constexpr (std::is_same_v<R, IDispatch*> || std::is_same_v<R, IUnknown*>) {
            if (value != nullptr) {
                value->Release();
            }
        }
    }
    return S_OK;
}

template <class C, class R, class... A>
HRESULT Call(CAutomationTarget* self, R (C::*pmf)(A...), VARIANT* args, UINT count, VARIANT* result) {
    return CallWith(static_cast<C*>(self), pmf, args, count, result, std::index_sequence_for<A...>{});
}

template <auto Pmf>
HRESULT MethodThunk(CAutomationTarget* self, VARIANT* args, UINT count, VARIANT* result) {
    return Call(self, Pmf, args, count, result);
}

template <class C, class M>
C MemberClass(M C::*);

template <auto Pm, auto NotifyPmf>
HRESULT MemberThunk(CAutomationTarget* self, VARIANT* args, UINT count, VARIANT* result) {
    using C = decltype(MemberClass(Pm));
    C* target = static_cast<C*>(self);
    using M = std::remove_reference_t<decltype(target->*Pm)>;
    if (args == nullptr) {  // a get
        if (result != nullptr) {
            if constexpr (std::is_same_v<M, CString>) {
                Store(result, target->*Pm);
            } else {
                Store(result, static_cast<M>(target->*Pm));
            }
        }
        return S_OK;
    }
    if (count < 1) {
        return DISP_E_BADPARAMCOUNT;
    }
    if constexpr (std::is_same_v<M, CString>) {
        Arg<LPCSTR> a;
        a.Load(args[0]);
        target->*Pm = a.Get();
    } else {
        ArgOf<M> a;
        a.Load(args[0]);
        target->*Pm = a.Get();
    }
    if constexpr (!std::is_same_v<decltype(NotifyPmf), std::nullptr_t>) {
        (target->*NotifyPmf)();
    }
    return S_OK;
}

}  // namespace afxdisp_detail

#define DECLARE_DISPATCH_MAP()                          \
protected:                                              \
    static const AFX_DISPMAP* GetThisDispatchMap();     \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                               \
    const AFX_DISPMAP* theClass::GetDispatchMap() const { return GetThisDispatchMap(); }     \
    const AFX_DISPMAP* theClass::GetThisDispatchMap() {                                       \
        typedef theClass ThisClass;                                                           \
        typedef baseClass TheBaseClass;                                                       \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP()                                                                        \
    {nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, 0, nullptr, nullptr}};                          \
    static const AFX_DISPMAP dispatchMap = {&TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0]}; \
    return &dispatchMap;                                                                         \
    }

#define AFX_DISP_METHOD_THUNK(fn) (&::afxdisp_detail::MethodThunk<&ThisClass::fn>)

#define DISP_FUNCTION_ID(theClass, szName, dispid, pfnMember, vtRetVal, vtsParams) \
    {szName, dispid, vtsParams, vtRetVal, afxDispMethod, AFX_DISP_METHOD_THUNK(pfnMember), nullptr},
#define DISP_FUNCTION(theClass, szName, pfnMember, vtRetVal, vtsParams) \
    DISP_FUNCTION_ID(theClass, szName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)
#define DISP_PROPERTY_EX_ID(theClass, szName, dispid, pfnGet, pfnSet, vtPropType) \
    {szName, dispid, "", vtPropType, afxDispProperty, AFX_DISP_METHOD_THUNK(pfnGet), AFX_DISP_METHOD_THUNK(pfnSet)},
#define DISP_PROPERTY_EX(theClass, szName, pfnGet, pfnSet, vtPropType) \
    DISP_PROPERTY_EX_ID(theClass, szName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType)
#define DISP_PROPERTY_NOTIFY_ID(theClass, szName, dispid, memberName, pfnAfterSet, vtPropType)                  \
    {szName, dispid, "", vtPropType, afxDispMember,                                                               \
     &::afxdisp_detail::MemberThunk<&ThisClass::memberName, &ThisClass::pfnAfterSet>,                             \
     &::afxdisp_detail::MemberThunk<&ThisClass::memberName, &ThisClass::pfnAfterSet>},
#define DISP_PROPERTY_NOTIFY(theClass, szName, memberName, pfnAfterSet, vtPropType) \
    DISP_PROPERTY_NOTIFY_ID(theClass, szName, DISPID_UNKNOWN, memberName, pfnAfterSet, vtPropType)
#define DISP_PROPERTY_ID(theClass, szName, dispid, memberName, vtPropType)                                       \
    {szName, dispid, "", vtPropType, afxDispMember,                                                               \
     &::afxdisp_detail::MemberThunk<&ThisClass::memberName, nullptr>,                                              \
     &::afxdisp_detail::MemberThunk<&ThisClass::memberName, nullptr>},
#define DISP_PROPERTY(theClass, szName, memberName, vtPropType) \
    DISP_PROPERTY_ID(theClass, szName, DISPID_UNKNOWN, memberName, vtPropType)
#define DISP_DEFVALUE(theClass, szName)  // the value property is found by name when asked (DISPID_VALUE)

// ---------------------------------------------------------------------------
// The automation object.

class AFX_EXPORT CAutomationTarget {
public:
    CAutomationTarget();
    virtual ~CAutomationTarget();
    CAutomationTarget(const CAutomationTarget&) = delete;
    CAutomationTarget& operator=(const CAutomationTarget&) = delete;

    // Answers QueryInterface for IDispatch from now on; the object belongs to
    // the calling thread (Invoke from another gives RPC_E_WRONG_THREAD).
    void EnableAutomation();
    // The object's IDispatch (null before EnableAutomation).
    LPDISPATCH GetIDispatch(BOOL bAddRef);
    LPUNKNOWN GetControllingUnknown() { return static_cast<IDispatch*>(&m_xDispatch); }

    // Reference counting; the count starts at 1 (the creator's reference).
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    HRESULT ExternalQueryInterface(REFIID riid, void** ppv);
    ULONG GetRefCount() const { return m_dwRef; }
    // When the last reference goes: deletes the object.
    virtual void OnFinalRelease();

    // A further interface the object answers (interface maps): the pointer,
    // or null. The base knows IUnknown, IDispatch and, when an event
    // interface is set, IConnectionPointContainer.
    virtual void* GetInterfaceHook(REFIID riid);

    // Records an error on the member call in progress; Invoke answers
    // DISP_E_EXCEPTION with scode `sc` and the text. The member returns at
    // once after it.
    void ThrowError(SCODE sc, LPCSTR lpszDescription = nullptr, UINT nHelpID = 0);
    // Members of read-only and write-only properties.
    void SetNotSupported();
    void GetNotSupported();

    // Events: the outgoing dispinterface's IID; sinks advise on its
    // connection point (found through IConnectionPointContainer).
    void SetEventInterface(REFIID iid);
    // Calls Invoke(dispid, DISPATCH_METHOD) on every advised sink with the
    // arguments given in order (they are passed in reverse, as Invoke takes
    // them).
    void FireEventV(DISPID dispid, const VARIANT* args, UINT count);
    template <class... A>
    void FireEvent(DISPID dispid, A... args) {
        VARIANT v[sizeof...(A) + 1];
        UINT n = 0;
        ((VariantInit(&v[n]), afxdisp_detail::Store(&v[n], ToEventArg(args)), ++n), ...);
        FireEventV(dispid, v, n);
        for (UINT i = 0; i < n; ++i) {
            VariantClear(&v[i]);
        }
    }
    int GetSinkCount() const;
    // The event interface, when there is one.
    BOOL HasEventInterface(IID* piid) const;

    // The object's dispatch map (chained to its base class's map).
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_DISPMAP* GetDispatchMap() const;

    // The entry for a dispid (with its level's numbering), or null.
    const AFX_DISPMAP_ENTRY* GetDispEntry(DISPID dispid) const;
    // The dispid of a name (any case), or DISPID_UNKNOWN.
    DISPID MemberIDFromName(LPCSTR lpszName) const;
    // Each entry with its dispid, in map order from the most derived class.
    void EnumDispEntries(void (*fn)(void* ctx, DISPID, const AFX_DISPMAP_ENTRY&), void* ctx) const;

    // The module object count this object holds, and the module it was made
    // by (both set by its class factory).
    LONG* m_pModuleObjectCount = nullptr;
    HMODULE m_hObjectModule = nullptr;

    // IDispatch::Invoke, for the interface and for callers inside the process.
    HRESULT InvokeHelper(DISPID dispid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                         EXCEPINFO* pExcepInfo, UINT* puArgErr);

private:
    static std::int32_t ToEventArg(std::int32_t v) { return v; }
    static std::int16_t ToEventArg(std::int16_t v) { return v; }
    static double ToEventArg(double v) { return v; }
    static CString ToEventArg(LPCSTR v) { return CString(v); }
    static const VARIANT& ToEventArg(const VARIANT& v) { return v; }

    struct XDispatch : IDispatch {
        CAutomationTarget* m_pThis = nullptr;
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetTypeInfoCount(UINT* pctinfo) override;
        HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
        HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
        HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                       VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    };
    struct XConnPtContainer;
    struct XConnPt;
    friend CAutomationTarget* AfxGetAutomationTarget(IUnknown*);
    friend struct XConnPtContainer;
    friend struct XConnPt;

    XDispatch m_xDispatch;
    XConnPtContainer* m_pConnPts = nullptr;
    ULONG m_dwRef = 1;
    BOOL m_bAutomation = FALSE;
    DWORD m_dwThreadId = 0;
};

// The object behind an IDispatch (or IUnknown) of a CAutomationTarget of
// this process, or null for any other object.
AFX_EXPORT CAutomationTarget* AfxGetAutomationTarget(IUnknown* pUnknown);

// While it lives, the given module's resources come first in the resource
// chain: an object's entries switch to the module that made it, so its
// strings and dialogs are its own. Null changes nothing.
class AFX_EXPORT CModuleStateScope {
public:
    explicit CModuleStateScope(HMODULE hModule);
    ~CModuleStateScope();
    CModuleStateScope(const CModuleStateScope&) = delete;
    CModuleStateScope& operator=(const CModuleStateScope&) = delete;

private:
    HMODULE m_hModule;
    HINSTANCE m_hPrevious = nullptr;
};

// ---------------------------------------------------------------------------
// Global error raising (for code outside a CAutomationTarget's members).

AFX_EXPORT void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID = 0);
AFX_EXPORT void AfxThrowOleException(SCODE sc);

// ---------------------------------------------------------------------------
// Class factories and module counts.
//
// Each server module holds its factories as static objects; the factory
// finds its module from its own address. AfxDllGetClassObject and
// AfxDllCanUnloadNow answer for the module they are called from.

class AFX_EXPORT COleObjectFactory {
public:
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance, LPCSTR lpszProgID);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    REFCLSID GetClassID() const { return m_clsid; }
    LPCSTR GetProgID() const { return m_lpszProgID; }
    HMODULE GetModule() const { return m_hModule; }

    // Writes (TRUE) or removes (FALSE) the class's keys; the base registers
    // a plain automation server.
    virtual BOOL UpdateRegistry(BOOL bRegister);
    // Every factory of the module that `anchor` lies in.
    static BOOL UpdateRegistryAll(BOOL bRegister, const void* anchor);

    // Makes a new object (null when it cannot).
    virtual CAutomationTarget* OnCreateObject();

    // A component category the class implements, with its English
    // description. UpdateRegistryAll registers the category and the class's
    // "Implemented Categories" entry after the class's own keys, and takes
    // the class's entries away before removing them; the category's key
    // stays, as other classes may implement it.
    void AddImplementedCategory(REFCATID catid, LPCSTR lpszDescription);
    BOOL UpdateCategories(BOOL bRegister);

    IClassFactory* GetClassFactory() { return &m_xClassFactory; }

    // Finds the factory of a class in a module.
    static COleObjectFactory* Find(REFCLSID clsid, const void* anchor);

protected:
    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCSTR m_lpszProgID;
    HMODULE m_hModule = nullptr;
    LONG* m_pModuleCounts = nullptr;  // [0] objects, [1] locks
    std::vector<std::pair<CATID, CString>> m_categories;

private:
    struct XClassFactory : IClassFactory {
        COleObjectFactory* m_pThis = nullptr;
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
        HRESULT LockServer(BOOL fLock) override;
    };
    XClassFactory m_xClassFactory;
};
typedef COleObjectFactory COleObjectFactoryEx;

// The object and lock counts of the module `anchor` lies in (two LONGs).
AFX_EXPORT LONG* AfxModuleCounts(const void* anchor);
// The handle of the module `anchor` lies in.
AFX_EXPORT HMODULE AfxModuleFromAddress(const void* anchor);
AFX_EXPORT HRESULT AfxDllGetClassObjectIn(const void* anchor, REFCLSID rclsid, REFIID riid, LPVOID* ppv);
AFX_EXPORT HRESULT AfxDllCanUnloadNowIn(const void* anchor);

// One copy of each per translation unit, so its address lies in the module
// that calls it.
static inline HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AfxDllGetClassObjectIn(reinterpret_cast<const void*>(&AfxDllGetClassObject), rclsid, riid, ppv);
}
static inline HRESULT AfxDllCanUnloadNow() {
    return AfxDllCanUnloadNowIn(reinterpret_cast<const void*>(&AfxDllCanUnloadNow));
}
static inline HMODULE AfxGetStaticModuleHandle() {
    return AfxModuleFromAddress(reinterpret_cast<const void*>(&AfxGetStaticModuleHandle));
}
static inline BOOL AfxOleUpdateRegistryAll(BOOL bRegister) {
    return COleObjectFactory::UpdateRegistryAll(bRegister, reinterpret_cast<const void*>(&AfxOleUpdateRegistryAll));
}
static inline void AfxOleLockApp() { ++AfxModuleCounts(reinterpret_cast<const void*>(&AfxOleLockApp))[1]; }
static inline void AfxOleUnlockApp() { --AfxModuleCounts(reinterpret_cast<const void*>(&AfxOleUnlockApp))[1]; }

// ---------------------------------------------------------------------------
// A server library's own application object. One static object per module:
// it declares the module's entry routine (so the module declares no other),
// InitInstance runs when the module attaches (FALSE fails the LoadLibrary)
// and ExitInstance when it detaches, both with the module's resources
// first. It is not the program's CWinApp: AfxGetApp stays the program's.
class AFX_EXPORT COleControlModule {
public:
    COleControlModule();
    virtual ~COleControlModule();
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // The module, set before InitInstance.
    HINSTANCE m_hInstance = nullptr;

private:
    static BOOL WINAPI ModuleEntry(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
};

// The application object of the module that holds `anchor`, or null.
AFX_EXPORT COleControlModule* AfxGetControlModuleIn(const void* anchor);
static inline COleControlModule* AfxGetControlModule() {
    return AfxGetControlModuleIn(reinterpret_cast<const void*>(&AfxGetControlModule));
}

// An exported function of a server module starts with
// AFX_MANAGE_STATE(AfxGetStaticModuleState()): until it returns, the
// module's resources come first. DllGetClassObject and
// AfxOleUpdateRegistryAll switch by themselves.
static inline HMODULE AfxGetStaticModuleState() {
    return AfxModuleFromAddress(reinterpret_cast<const void*>(&AfxGetStaticModuleState));
}
#define AFX_MANAGE_STATE(hModule) CModuleStateScope tv_afx_manage_state_scope_(hModule)

// ---------------------------------------------------------------------------
// Registration helpers.

enum AFX_REG_FLAGS : UINT {
    afxRegDefault = 0x0000,
    afxRegInsertable = 0x0001,
    afxRegApartmentThreading = 0x0002,
};

// A plain automation server: CLSID\{clsid} (InprocServer32, ProgID) and the
// ProgID's key.
AFX_EXPORT BOOL AfxOleRegisterServerClass(REFCLSID clsid, LPCSTR lpszClassName, LPCSTR lpszShortTypeName,
                                          LPCSTR lpszLongTypeName, HMODULE hModule);
// A control: also ThreadingModel, Control, Insertable, MiscStatus\1,
// ToolboxBitmap32, TypeLib and Version; the type name is string
// idTypeName of the module.
AFX_EXPORT BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                           UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid,
                                           WORD wVerMajor, WORD wVerMinor);
// A property page: CLSID\{clsid} with InprocServer32.
AFX_EXPORT BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName,
                                                int nRegFlags);
// Removes CLSID\{clsid} and, when given, the ProgID's key.
AFX_EXPORT BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID);

// The module's type library (its TYPELIB resource 1) with RegisterTypeLib:
// TypeLib\{tlid}\<major>.<minor> and its dispinterfaces' Interface keys.
// FALSE when the module holds no type library, or another one than tlid.
AFX_EXPORT BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR pszFileName = nullptr,
                                      WORD wVerMajor = 1, WORD wVerMinor = 0);
AFX_EXPORT BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor = 1, WORD wVerMinor = 0);

// Whether every entry of the object's dispatch map agrees with the
// dispinterface as its type library describes it (name in any case, dispid,
// property or method, type, parameter types) and every member of the
// dispinterface has an entry. The disagreements, one a line, go to pReport.
AFX_EXPORT BOOL AfxCheckDispatchMap(const CAutomationTarget* pTarget, ITypeInfo* pDispInterface, CString* pReport);

// ---------------------------------------------------------------------------
// Driving an automation object by dispid. No exceptions: each call answers
// its HRESULT and keeps the last failure (and an exception's scode and
// text) for the caller to read.
class AFX_EXPORT COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE)
        : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    BOOL CreateDispatch(REFCLSID clsid);
    BOOL CreateDispatch(LPCSTR lpszProgID);
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    LPDISPATCH DetachDispatch();
    void ReleaseDispatch();

    // pbParamInfo is a VTS_ string; the arguments follow in order, as
    // LONG (VTS_I4, VTS_I2, VTS_BOOL, VTS_SCODE), double (VTS_R8), LPCSTR
    // (VTS_BSTR), LPDISPATCH (VTS_DISPATCH), LPUNKNOWN (VTS_UNKNOWN), const
    // VARIANT* (VTS_VARIANT). The result goes to pvRet as vtRet says: LONG*,
    // SHORT*, BOOL*, double*, CString* (VT_BSTR), LPDISPATCH* (the caller's
    // reference), VARIANT*.
    HRESULT InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo, ...);
    HRESULT GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp);
    // vtProp is a VARTYPE; it is a UINT so that the arguments after it are
    // read soundly (a promoted type cannot start a variable argument list).
    HRESULT SetProperty(DISPID dwDispID, UINT vtProp, ...);
    // The dispid of a member's name, DISPID_UNKNOWN when it has none.
    DISPID GetDispID(LPCSTR lpszName);

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
    HRESULT m_hrLast = S_OK;
    SCODE m_scodeLast = 0;          // an exception's scode
    CString m_strLastDescription;   // and its text
    UINT m_nLastArgErr = 0;

private:
    HRESULT InvokeV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo, va_list args);
};
