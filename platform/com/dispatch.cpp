// IDispatch over dispatch maps, the errors members raise, and the object's
// connection point for its events.
#include <framework/afxdisp.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The member call in progress on this thread, for ThrowError.
struct CallError {
    bool raised = false;
    SCODE scode = 0;
    std::string description;
    UINT helpId = 0;
};
// Points at the innermost call. InvokeHelper saves and restores it, so a member that invokes
// another object does not mix up the two errors.
thread_local CallError* t_call = nullptr;

// Records the error and returns; no C++ exception is thrown. The member goes on after the raising
// line, so it must return by itself if the rest should not run. Whatever result it then gives is
// discarded by InvokeHelper.
void Raise(SCODE sc, LPCSTR text, UINT helpId) {
    if (t_call == nullptr || t_call->raised) {
        return;  // outside a call, or a second raise: the first one stands
    }
    t_call->raised = true;
    t_call->scode = sc;
    t_call->description = text != nullptr ? text : "";
    t_call->helpId = helpId;
}

bool SameName(LPCSTR a, LPCSTR b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

std::string NarrowName(LPCOLESTR text) {
    std::string out;
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        // Characters from 0x100 up become '?', one for one, so the length is kept. Lower ones keep
        // their value as a single byte. A null text gives an empty name.
        out += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

}  // namespace

AFX_EXPORT void AfxThrowOleDispatchException(WORD wCode, LPCSTR lpszDescription, UINT nHelpID) {
    // The 16-bit code goes into the scode field as it stands: 1001 reaches the caller as scode
    // 1001.
    Raise(wCode, lpszDescription, nHelpID);
}

AFX_EXPORT void AfxThrowOleException(SCODE sc) { Raise(sc, nullptr, 0); }

// ---------------------------------------------------------------------------
// Connection point: one per object, for its event interface.

struct CAutomationTarget::XConnPt final : IConnectionPoint {
    CAutomationTarget* m_pThis = nullptr;
    IID m_iid{};
    // Each entry pairs a cookie with one reference to the sink, released by Unadvise or by the
    // object's destructor.
    std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
    // Starts at 1 because Advise writes 0 to the cookie when no connection is made.
    DWORD m_nextCookie = 1;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        // IUnknown is answered with the connection point itself, not the object, so it has an
        // identity of its own even though the count is shared.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_pThis->ExternalAddRef(); }
    ULONG Release() override { return m_pThis->ExternalRelease(); }
    HRESULT GetConnectionInterface(IID* pIID) override {
        if (pIID == nullptr) {
            return E_POINTER;
        }
        *pIID = m_iid;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
        if (pUnkSink == nullptr || pdwCookie == nullptr) {
            return E_POINTER;
        }
        *pdwCookie = 0;
        void* p = nullptr;
        // A sink answers the event interface itself or plain IDispatch.
        if (FAILED(pUnkSink->QueryInterface(m_iid, &p)) && FAILED(pUnkSink->QueryInterface(IID_IDispatch, &p))) {
            return CONNECT_E_CANNOTCONNECT;
        }
        DWORD cookie = m_nextCookie++;
        // The reference from QueryInterface becomes the list's reference. The cast holds because
        // the event interface is taken to be a dispatch interface, so a pointer to it can be used
        // as IDispatch.
        m_sinks.emplace_back(cookie, static_cast<IDispatch*>(p));
        *pdwCookie = cookie;
        return S_OK;
    }
    HRESULT Unadvise(DWORD dwCookie) override {
        for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
            if (it->first == dwCookie) {
                IDispatch* sink = it->second;
                // The entry is erased first: releasing the sink may run code that comes back to
                // this list, and the iterator is not used after the erase.
                m_sinks.erase(it);
                sink->Release();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT EnumConnections(IEnumConnections** ppEnum) override {
        if (ppEnum != nullptr) {
            *ppEnum = nullptr;
        }
        return E_NOTIMPL;
    }
};

struct CAutomationTarget::XConnPtContainer final : IConnectionPointContainer {
    CAutomationTarget* m_pThis = nullptr;
    XConnPt m_point;

    // All three IUnknown methods go to the object, so the container is one more interface of it
    // and a client can get from either to the other.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pThis->ExternalQueryInterface(riid, ppv); }
    ULONG AddRef() override { return m_pThis->ExternalAddRef(); }
    ULONG Release() override { return m_pThis->ExternalRelease(); }
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        if (ppEnum != nullptr) {
            *ppEnum = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        if (ppCP == nullptr) {
            return E_POINTER;
        }
        *ppCP = nullptr;
        // There is a single point, so just the identifier given to SetEventInterface is found.
        // IUnknown or IDispatch is not accepted in its place.
        if (!IsEqualIID(riid, m_point.m_iid)) {
            return CONNECT_E_NOCONNECTION;
        }
        *ppCP = &m_point;
        m_point.AddRef();
        return S_OK;
    }
};

HRESULT CAutomationTarget::XConnPt::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr) {
        return E_POINTER;
    }
    *ppCPC = m_pThis->m_pConnPts;
    // Counts for the container pointer just handed out; connection point and container share the
    // object's count, so it does not matter which of them adds it.
    AddRef();
    return S_OK;
}

// ---------------------------------------------------------------------------
// The object.

CAutomationTarget::CAutomationTarget() { m_xDispatch.m_pThis = this; }

// Sinks still connected are let go here, so a client that never called Unadvise does not leak its
// sink. The module's object count drops last, when the connection data are already gone.
CAutomationTarget::~CAutomationTarget() {
    if (m_pConnPts != nullptr) {
        for (auto& sink : m_pConnPts->m_point.m_sinks) {
            sink.second->Release();
        }
        delete m_pConnPts;
    }
    if (m_pModuleObjectCount != nullptr) {
        --*m_pModuleObjectCount;
    }
}

void CAutomationTarget::EnableAutomation() {
    m_bAutomation = TRUE;
    // Binds the object to the calling thread: XDispatch::Invoke turns down calls from any other,
    // so call this on the thread that will serve the object.
    m_dwThreadId = GetCurrentThreadId();
}

LPDISPATCH CAutomationTarget::GetIDispatch(BOOL bAddRef) {
    if (!m_bAutomation) {
        return nullptr;
    }
    // With FALSE the pointer is borrowed and the caller must not release it.
    if (bAddRef) {
        ExternalAddRef();
    }
    return &m_xDispatch;
}

ULONG CAutomationTarget::ExternalAddRef() { return ++m_dwRef; }

ULONG CAutomationTarget::ExternalRelease() {
    // A release at zero is ignored rather than wrapping the count round to its largest value.
    if (m_dwRef == 0) {
        return 0;
    }
    // Kept in a local because OnFinalRelease deletes the object, after which no member may be
    // read.
    ULONG left = --m_dwRef;
    if (left == 0) {
        OnFinalRelease();
    }
    return left;
}

// The default requires an object made with new.
void CAutomationTarget::OnFinalRelease() { delete this; }

// An interface returned here must not be counted already: ExternalQueryInterface adds the
// reference for whatever pointer it gets.
void* CAutomationTarget::GetInterfaceHook(REFIID) { return nullptr; }

HRESULT CAutomationTarget::ExternalQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    void* p = nullptr;
    // IUnknown is answered even before EnableAutomation, and with the same pointer as IDispatch.
    // AfxGetAutomationTarget depends on this to find its way back to the object.
    if (IsEqualIID(riid, IID_IUnknown) || (m_bAutomation && IsEqualIID(riid, IID_IDispatch))) {
        p = &m_xDispatch;
    } else if (m_pConnPts != nullptr && IsEqualIID(riid, IID_IConnectionPointContainer)) {
        p = static_cast<IConnectionPointContainer*>(m_pConnPts);
    } else {
        p = GetInterfaceHook(riid);
    }
    *ppv = p;
    if (p == nullptr) {
        return E_NOINTERFACE;
    }
    ExternalAddRef();
    return S_OK;
}

void CAutomationTarget::ThrowError(SCODE sc, LPCSTR lpszDescription, UINT nHelpID) {
    Raise(sc, lpszDescription, nHelpID);
}

void CAutomationTarget::SetNotSupported() { Raise(CTL_E_SETNOTSUPPORTED, "Property is read-only", 0); }

void CAutomationTarget::GetNotSupported() { Raise(CTL_E_GETNOTSUPPORTED, "Property is write-only", 0); }

void CAutomationTarget::SetEventInterface(REFIID iid) {
    // Both parts are made once. A later call changes just the identifier and leaves connected
    // sinks in the list.
    if (m_pConnPts == nullptr) {
        m_pConnPts = new XConnPtContainer;
        m_pConnPts->m_pThis = this;
        m_pConnPts->m_point.m_pThis = this;
    }
    m_pConnPts->m_point.m_iid = iid;
}

BOOL CAutomationTarget::HasEventInterface(IID* piid) const {
    if (m_pConnPts == nullptr) {
        return FALSE;
    }
    if (piid != nullptr) {
        *piid = m_pConnPts->m_point.m_iid;
    }
    return TRUE;
}

int CAutomationTarget::GetSinkCount() const {
    return m_pConnPts == nullptr ? 0 : static_cast<int>(m_pConnPts->m_point.m_sinks.size());
}

void CAutomationTarget::FireEventV(DISPID dispid, const VARIANT* args, UINT count) {
    if (m_pConnPts == nullptr) {
        return;
    }
    std::vector<VARIANT> reversed(count);
    for (UINT i = 0; i < count; ++i) {
        // DISPPARAMS holds arguments last to first: for an event (a, b), slot 0 gets b and slot 1
        // gets a. The VARIANTs are copied bit by bit and not cleared here, as their contents still
        // belong to the caller.
        reversed[count - 1 - i] = args[i];  // borrowed: the sinks must not change them
    }
    // A sink may unadvise itself while it hears the event: walk a copy,
    // holding each sink for its call.
    std::vector<IDispatch*> sinks;
    for (auto& sink : m_pConnPts->m_point.m_sinks) {
        sink.second->AddRef();
        sinks.push_back(sink.second);
    }
    // A sink may drop the last outside reference to this object while handling the event; this one
    // keeps it alive until the loop is done.
    ExternalAddRef();
    for (IDispatch* sink : sinks) {
        DISPPARAMS params = {count > 0 ? reversed.data() : nullptr, nullptr, count, 0};
        // The result is ignored, so a failing sink does not keep the event from the others. One
        // that was unadvised by an earlier sink still gets this event, since the copy holds it.
        sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        sink->Release();
    }
    ExternalRelease();
}

const AFX_DISPMAP* CAutomationTarget::GetThisDispatchMap() {
    // The base of all maps: a lone entry with a null name, which is what ends a walk, and no base
    // map, which ends the chain.
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, DISPID_UNKNOWN, nullptr, VT_EMPTY, 0, nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_DISPMAP* CAutomationTarget::GetDispatchMap() const { return GetThisDispatchMap(); }

// Calls fn for each entry, from the most derived class down to the base. The walk cannot be
// stopped early, so lookups keep their first match, and a derived member hides a base member of
// the same name or id.
void CAutomationTarget::EnumDispEntries(void (*fn)(void*, DISPID, const AFX_DISPMAP_ENTRY&), void* ctx) const {
    DISPID level = 0;
    for (const AFX_DISPMAP* map = GetDispatchMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr, ++level) {
        DISPID index = 0;
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e->lpszName != nullptr; ++e, ++index) {
            // An entry without an id gets one from its place. The third entry of the most derived
            // map has level 0 and index 2, giving 3; the first entry one class down gives 0x10001,
            // or 65537. Entries with fixed ids count in the index too, so reordering a map or
            // inserting an entry shifts the automatic ids that clients may have stored.
            DISPID id = e->lDispID != DISPID_UNKNOWN ? e->lDispID : ((level << 16) | (index + 1));
            fn(ctx, id, *e);
        }
        if (map->pfnGetBaseMap == nullptr) {
            break;
        }
    }
}

const AFX_DISPMAP_ENTRY* CAutomationTarget::GetDispEntry(DISPID dispid) const {
    struct Find {
        DISPID id;
        const AFX_DISPMAP_ENTRY* found;
    } find{dispid, nullptr};
    EnumDispEntries(
        [](void* ctx, DISPID id, const AFX_DISPMAP_ENTRY& e) {
            auto* f = static_cast<Find*>(ctx);
            if (f->found == nullptr && id == f->id) {
                f->found = &e;
            }
        },
        &find);
    return find.found;
}

DISPID CAutomationTarget::MemberIDFromName(LPCSTR lpszName) const {
    struct Find {
        LPCSTR name;
        DISPID id;
    } find{lpszName, DISPID_UNKNOWN};
    EnumDispEntries(
        [](void* ctx, DISPID id, const AFX_DISPMAP_ENTRY& e) {
            auto* f = static_cast<Find*>(ctx);
            // If nothing matches, id stays DISPID_UNKNOWN, which callers take as not found.
            if (f->id == DISPID_UNKNOWN && SameName(e.lpszName, f->name)) {
                f->id = id;
            }
        },
        &find);
    return find.id;
}

HRESULT CAutomationTarget::InvokeHelper(DISPID dispid, WORD wFlags, DISPPARAMS* p, VARIANT* pVarResult,
                                        EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (p == nullptr) {
        return E_INVALIDARG;
    }
    if ((p->cArgs > 0 && p->rgvarg == nullptr) || (p->cNamedArgs > 0 && p->rgdispidNamedArgs == nullptr) ||
        p->cNamedArgs > p->cArgs) {
        return E_INVALIDARG;
    }
    if (dispid == DISPID_VALUE) {
        // The default member is found by name. Without a member called Value this gives
        // DISPID_UNKNOWN, no entry matches that, and the call ends in DISP_E_MEMBERNOTFOUND.
        dispid = MemberIDFromName("Value");
    }
    const AFX_DISPMAP_ENTRY* e = GetDispEntry(dispid);
    if (e == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (pVarResult != nullptr) {
        // Initialised, not cleared: the caller may pass an uninitialised VARIANT, whose contents
        // must not be freed.
        VariantInit(pVarResult);
    }

    bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    AFX_DISPTHUNK thunk = nullptr;
    std::vector<VARTYPE> types;
    if (e->nFlags == afxDispMethod) {
        // Callers often set the method and property-get flags together because they cannot tell
        // which is meant, so a method accepts either.
        if (put || (wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (p->cNamedArgs > 0) {
            return DISP_E_NONAMEDARGS;
        }
        for (const char* t = e->lpszParams; *t != '\0'; ++t) {
            // The parameter string holds one VARTYPE per byte, in declared order, and a zero byte
            // ends it. An empty string means no parameters.
            types.push_back(static_cast<BYTE>(*t));
        }
        thunk = e->pfnGet;
    } else if (put) {
        // A put names its value DISPID_PROPERTYPUT.
        if (p->cNamedArgs != 1 || p->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
            return DISP_E_PARAMNOTFOUND;
        }
        if (p->cArgs != 1) {
            return DISP_E_BADPARAMCOUNT;
        }
        types.push_back(e->vt);
        thunk = e->pfnSet;
    } else {
        if ((wFlags & DISPATCH_PROPERTYGET) == 0 && (wFlags & DISPATCH_METHOD) == 0) {
            return DISP_E_MEMBERNOTFOUND;
        }
        if (p->cNamedArgs > 0) {
            return DISP_E_NONAMEDARGS;
        }
        // types stays empty for a read, so the count check below turns down any argument given to
        // a property.
        thunk = e->pfnGet;
    }
    if (p->cArgs != types.size()) {
        return DISP_E_BADPARAMCOUNT;
    }

    // Coerce each argument (they come last to first) to its declared type.
    std::vector<VARIANT> args(types.size());
    // The conversions clear their destination first, so each slot must be a valid empty VARIANT.
    // It also lets clearArgs run when just some of them have been filled.
    for (auto& a : args) {
        VariantInit(&a);
    }
    auto clearArgs = [&args] {
        for (auto& a : args) {
            VariantClear(&a);
        }
    };
    for (size_t i = 0; i < types.size(); ++i) {
        // With three arguments, parameter 0 is taken from rgvarg[2] and parameter 2 from
        // rgvarg[0]. A failed conversion reports this index, the caller's own numbering, through
        // puArgErr.
        UINT from = p->cArgs - 1 - static_cast<UINT>(i);
        // A parameter declared as VARIANT keeps the type it came with; VariantCopyInd just follows
        // a by-reference argument to its value.
        HRESULT hr = types[i] == VT_VARIANT ? VariantCopyInd(&args[i], &p->rgvarg[from])
                                            : VariantChangeType(&args[i], &p->rgvarg[from], 0, types[i]);
        if (FAILED(hr)) {
            clearArgs();
            if (puArgErr != nullptr) {
                *puArgErr = from;
            }
            return hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
        }
    }

    CallError error;
    CallError* outer = t_call;
    t_call = &error;
    VARIANT result;
    VariantInit(&result);
    ExternalAddRef();  // the member may drop the caller's last reference
    bool isMember = e->nFlags == afxDispMember;
    // A plain member being read gets a null argument pointer, while a put passes its single
    // converted value. A put gets no place for a result.
    HRESULT hr = thunk(this, isMember && !put ? nullptr : args.data(), static_cast<UINT>(args.size()),
                       put ? nullptr : &result);
    // Restored before the arguments are cleared, since that may release objects whose code should
    // no longer report into this finished call.
    t_call = outer;
    clearArgs();

    // A raised error matters when the thunk itself succeeded; a failing HRESULT goes back as it
    // is.
    if (SUCCEEDED(hr) && error.raised) {
        VariantClear(&result);
        if (pExcepInfo != nullptr) {
            // Zeroed first, so wCode is 0 and the caller reads scode instead. The strings
            // allocated below become the caller's to free.
            std::memset(pExcepInfo, 0, sizeof *pExcepInfo);
            pExcepInfo->scode = error.scode;
            pExcepInfo->dwHelpContext = error.helpId;
            pExcepInfo->bstrDescription = TvSysAllocStringA(error.description.c_str());
            pExcepInfo->bstrSource = TvSysAllocStringA(AfxGetAppName() != nullptr ? AfxGetAppName() : "");
        }
        ExternalRelease();
        return DISP_E_EXCEPTION;
    }
    // Brings the result to the type the map declares. An empty result is left alone, so a member
    // that set nothing does not turn into a zero or an empty string.
    if (SUCCEEDED(hr) && !put && e->vt != VT_EMPTY && e->vt != VT_VARIANT && result.vt != e->vt &&
        result.vt != VT_EMPTY) {
        hr = VariantChangeType(&result, &result, 0, e->vt);
    }
    // The plain assignment moves ownership to the caller, so result is cleared just in the other
    // branch; doing both would free a string or object the caller now holds.
    if (SUCCEEDED(hr) && pVarResult != nullptr) {
        *pVarResult = result;
    } else {
        VariantClear(&result);
    }
    // May delete the object, so nothing after it touches a member.
    ExternalRelease();
    return hr;
}

// ---------------------------------------------------------------------------
// IDispatch.

HRESULT CAutomationTarget::XDispatch::QueryInterface(REFIID riid, void** ppv) {
    return m_pThis->ExternalQueryInterface(riid, ppv);
}
ULONG CAutomationTarget::XDispatch::AddRef() { return m_pThis->ExternalAddRef(); }
ULONG CAutomationTarget::XDispatch::Release() { return m_pThis->ExternalRelease(); }

HRESULT CAutomationTarget::XDispatch::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

HRESULT CAutomationTarget::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr) {
        return E_POINTER;
    }
    *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT CAutomationTarget::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                                    DISPID* rgDispId) {
    if (!IsEqualIID(riid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (cNames == 0 || rgszNames == nullptr || rgDispId == nullptr) {
        return E_INVALIDARG;
    }
    HRESULT hr = S_OK;
    // Just the first name is looked up. Asking for a known member together with one parameter name
    // fills in the member's id, gives DISPID_UNKNOWN for the parameter and returns
    // DISP_E_UNKNOWNNAME.
    rgDispId[0] = m_pThis->MemberIDFromName(NarrowName(rgszNames[0]).c_str());
    if (rgDispId[0] == DISPID_UNKNOWN) {
        hr = DISP_E_UNKNOWNNAME;
    }
    // Parameter names are not known without a type library.
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CAutomationTarget::XDispatch::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                             DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) {
    if (!IsEqualIID(riid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    // Apartment objects are called on their own thread only.
    if (GetCurrentThreadId() != m_pThis->m_dwThreadId) {
        return RPC_E_WRONG_THREAD;
    }
    // Makes the object's module the source of resources during the call. The scope keeps its own
    // copy of the handle, so it can restore the previous one even if the call destroyed the
    // object.
    CModuleStateScope scope(m_pThis->m_hObjectModule);
    return m_pThis->InvokeHelper(dispIdMember, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
}

AFX_EXPORT CAutomationTarget* AfxGetAutomationTarget(IUnknown* pUnknown) {
    if (pUnknown == nullptr) {
        return nullptr;
    }
    // Every CAutomationTarget answers IUnknown with its XDispatch.
    void* p = nullptr;
    if (FAILED(pUnknown->QueryInterface(IID_IUnknown, &p))) {
        return nullptr;
    }
    auto* unknown = static_cast<IUnknown*>(p);
    auto* dispatch = dynamic_cast<CAutomationTarget::XDispatch*>(unknown);
    CAutomationTarget* target = dispatch != nullptr ? dispatch->m_pThis : nullptr;
    // The query's reference is given back, so the result is borrowed: it stays valid while the
    // caller's own reference to pUnknown keeps the object alive.
    unknown->Release();
    return target;
}

CModuleStateScope::CModuleStateScope(HMODULE hModule) : m_hModule(hModule) {
    // A null module leaves the resource handle alone, and the destructor makes the same test.
    // Scopes nest: each puts back the handle it found, so they must end in reverse order, as
    // locals do.
    if (m_hModule != nullptr) {
        m_hPrevious = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hModule);
    }
}

CModuleStateScope::~CModuleStateScope() {
    if (m_hModule != nullptr) {
        AfxSetResourceHandle(m_hPrevious);
    }
}
