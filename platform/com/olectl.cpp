// COleControl: the interfaces a container drives, over the control's window,
// its persistence and its ambient properties.
#include <framework/afxctl.h>

#include <cstring>

// Lets a container host a control: nested interface objects pass its calls to COleControl, which
// owns the window, the client site reference and the dirty flag. Properties travel through
// DoPropExchange, whose PX_ calls reach a CPropExchange bound to a property bag, a stream or
// nothing, the last giving defaults. Activation runs through OnDoVerb, which creates or reuses the
// window, and OnClose undoes it. Property pages follow the same pattern: a nested IPropertyPage
// drives a dialog and holds the dispatch objects being edited. Nested objects share their owner's
// reference count and die with it.
IMPLEMENT_DYNAMIC(COleControl, CWnd)

namespace {

// The caller owns the returned string; ExchangeProp frees it with SysFreeString on its way out.
BSTR WideName(LPCSTR name) { return TvSysAllocStringA(name); }

}  // namespace

// ---------------------------------------------------------------------------
// Property exchange.

namespace {

constexpr char kStreamMagic[4] = {'T', 'V', 'P', 'X'};
constexpr WORD kStreamVersion = 1;
constexpr DWORD kMaxStreamText = 1u << 20;  // bytes of one text property

// A write that succeeds but stores fewer than cb bytes becomes STG_E_MEDIUMFULL, so callers need
// to test nothing but the HRESULT.
HRESULT PutBytes(IStream* s, const void* data, ULONG cb) {
    ULONG put = 0;
    HRESULT hr = s->Write(data, cb, &put);
    return FAILED(hr) ? hr : put == cb ? S_OK : STG_E_MEDIUMFULL;
}

// IStream::Read may succeed with fewer bytes at the end of a stream. That short read becomes
// STG_E_READFAULT, so success here means the whole buffer was filled.
HRESULT GetBytes(IStream* s, void* data, ULONG cb) {
    ULONG got = 0;
    HRESULT hr = s->Read(data, cb, &got);
    return FAILED(hr) ? hr : got == cb ? S_OK : STG_E_READFAULT;
}

// Bytes go out low byte first whatever the host's order: 0x1234 is stored as 34 12. GetWord must
// mirror this.
HRESULT PutWord(IStream* s, WORD w) {
    BYTE b[2] = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
    return PutBytes(s, b, 2);
}

// w has meaning only when the result is a success; the callers check that before using it.
HRESULT GetWord(IStream* s, WORD& w) {
    BYTE b[2];
    HRESULT hr = GetBytes(s, b, 2);
    w = static_cast<WORD>(b[0] | (b[1] << 8));
    return hr;
}

// Same order as PutWord, low byte first: 0x01020304 is stored as 04 03 02 01.
HRESULT PutDword(IStream* s, DWORD d) {
    BYTE b[4] = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                 static_cast<BYTE>(d >> 24)};
    return PutBytes(s, b, 4);
}

HRESULT GetDword(IStream* s, DWORD& d) {
    BYTE b[4];
    HRESULT hr = GetBytes(s, b, 4);
    // Each byte is widened to DWORD before the shift. As a plain int, a top byte of 0x80 or more
    // shifted by 24 would run into the sign bit.
    d = static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8) | (static_cast<DWORD>(b[2]) << 16) |
        (static_cast<DWORD>(b[3]) << 24);
    return hr;
}

// What pvDefault points to depends on the type: a LONG for VT_I4, a BOOL for VT_BOOL, but for
// VT_BSTR the characters themselves, not a CString. Other types leave the property untouched.
void SetDefault(VARTYPE vtProp, void* pvProp, const void* pvDefault) {
    switch (vtProp) {
    case VT_I4: *static_cast<LONG*>(pvProp) = *static_cast<const LONG*>(pvDefault); break;
    case VT_BOOL: *static_cast<BOOL*>(pvProp) = *static_cast<const BOOL*>(pvDefault); break;
    case VT_BSTR: *static_cast<CString*>(pvProp) = static_cast<LPCSTR>(pvDefault); break;
    default: break;
    }
}

}  // namespace

// The six-byte header, four magic bytes and a version word, is written or checked right here,
// before any property. A constructor has no result, so failure is kept in m_hrStream, where later
// exchanges and GetStreamResult find it.
CPropExchange::CPropExchange(IStream* pStream, BOOL bLoading) : m_pStream(pStream), m_bLoading(bLoading) {
    if (m_pStream == nullptr) {
        m_hrStream = E_POINTER;
        return;
    }
    if (!m_bLoading) {
        m_hrStream = PutBytes(m_pStream, kStreamMagic, 4);
        if (SUCCEEDED(m_hrStream)) {
            m_hrStream = PutWord(m_pStream, kStreamVersion);
        }
        return;
    }
    char magic[4] = {};
    WORD version = 0;
    m_hrStream = GetBytes(m_pStream, magic, 4);
    if (SUCCEEDED(m_hrStream)) {
        m_hrStream = GetWord(m_pStream, version);
    }
    // A foreign header or another version is treated like a failed read: every property then takes
    // its default instead of being parsed from unknown data.
    if (SUCCEEDED(m_hrStream) && (std::memcmp(magic, kStreamMagic, 4) != 0 || version != kStreamVersion)) {
        m_hrStream = STG_E_READFAULT;
    }
}

// Each property is one record: name length as a word, name bytes, type word, value. A VT_I4 named
// "Size" holding 5 takes 2 + 4 + 2 + 4 = 12 bytes. Records carry no index, so loading must ask for
// properties in the order they were saved.
BOOL CPropExchange::ExchangeStream(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) {
    // Unsupported types are refused before the stream is touched, so no half record is left
    // behind.
    if (vtProp != VT_I4 && vtProp != VT_BOOL && vtProp != VT_BSTR) {
        return FALSE;
    }
    size_t nameLength = std::strlen(pszPropName);
    // The length field is one word, so 65535 bytes is the longest name a record can hold.
    if (nameLength > 0xFFFF) {
        return FALSE;
    }
    if (!m_bLoading) {
        // After one failed write nothing more is appended, as later records would follow a broken
        // one.
        if (FAILED(m_hrStream)) {
            return FALSE;
        }
        HRESULT hr = PutWord(m_pStream, static_cast<WORD>(nameLength));
        if (SUCCEEDED(hr)) hr = PutBytes(m_pStream, pszPropName, static_cast<ULONG>(nameLength));
        if (SUCCEEDED(hr)) hr = PutWord(m_pStream, vtProp);
        if (SUCCEEDED(hr)) {
            switch (vtProp) {
            case VT_I4: hr = PutDword(m_pStream, static_cast<DWORD>(*static_cast<LONG*>(pvProp))); break;
            // Any nonzero BOOL is stored as 0xFFFF, the bit pattern of VARIANT_TRUE; a value of 2
            // therefore comes back as TRUE, that is 1.
            case VT_BOOL: hr = PutWord(m_pStream, *static_cast<BOOL*>(pvProp) ? 0xFFFF : 0); break;
            default: {
                BSTR text = TvSysAllocStringA(*static_cast<CString*>(pvProp));
                // The prefix counts bytes, not characters. Three UTF-16 units give a prefix of 6,
                // and the loop below pushes two bytes for each unit, so le also holds 6.
                UINT bytes = SysStringByteLen(text);
                hr = PutDword(m_pStream, bytes);
                if (SUCCEEDED(hr)) {
                    std::vector<BYTE> le;
                    for (UINT i = 0; i < SysStringLen(text); ++i) {
                        le.push_back(static_cast<BYTE>(text[i]));
                        le.push_back(static_cast<BYTE>(text[i] >> 8));
                    }
                    hr = PutBytes(m_pStream, le.data(), static_cast<ULONG>(le.size()));
                }
                SysFreeString(text);
            }
            }
        }
        // The result is remembered for the whole stream, not just for this property; OnSaveStream
        // reads it once after DoPropExchange has finished.
        m_hrStream = hr;
        return SUCCEEDED(hr);
    }

    // The default goes in before anything is read, so each later exit leaves the property with a
    // defined value.
    SetDefault(vtProp, pvProp, pvDefault);
    if (FAILED(m_hrStream)) {
        return TRUE;  // the default stands, the fault is told once by the caller
    }
    WORD length = 0;
    WORD vt = 0;
    std::string name;
    HRESULT hr = GetWord(m_pStream, length);
    if (SUCCEEDED(hr)) {
        name.resize(length);
        hr = GetBytes(m_pStream, name.data(), length);
    }
    if (SUCCEEDED(hr)) hr = GetWord(m_pStream, vt);
    // A different name or type means the reader is no longer in step with the writer. It counts as
    // a read fault, because where the next record starts can't be trusted after that.
    if (SUCCEEDED(hr) && (name != pszPropName || vt != vtProp)) {
        hr = STG_E_READFAULT;
    }
    if (SUCCEEDED(hr)) {
        switch (vtProp) {
        case VT_I4: {
            DWORD d = 0;
            if (hr = GetDword(m_pStream, d); SUCCEEDED(hr)) *static_cast<LONG*>(pvProp) = static_cast<LONG>(d);
            break;
        }
        case VT_BOOL: {
            WORD w = 0;
            if (hr = GetWord(m_pStream, w); SUCCEEDED(hr)) *static_cast<BOOL*>(pvProp) = w != 0 ? TRUE : FALSE;
            break;
        }
        default: {
            DWORD bytes = 0;
            hr = GetDword(m_pStream, bytes);
            // Text is stored as two-byte units, so an odd length can't be valid. The largest
            // accepted length is 1048576 bytes, or 524288 units.
            if (SUCCEEDED(hr) && (bytes % 2 != 0 || bytes > kMaxStreamText)) {
                hr = STG_E_READFAULT;
            }
            std::vector<BYTE> le(bytes);
            if (SUCCEEDED(hr)) hr = GetBytes(m_pStream, le.data(), bytes);
            if (SUCCEEDED(hr)) {
                std::u16string wide;
                for (DWORD i = 0; i < bytes; i += 2) {
                    // Joins each pair low byte first, the reverse of the save loop: 41 00 becomes
                    // 0x0041.
                    wide += static_cast<char16_t>(le[i] | (le[i + 1] << 8));
                }
                BSTR text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
                std::vector<char> narrow(wide.size() * 2 + 2);
                TvBstrToA(text, narrow.data(), static_cast<int>(narrow.size()));
                SysFreeString(text);
                *static_cast<CString*>(pvProp) = narrow.data();
            }
        }
        }
    }
    if (FAILED(hr)) {
        SetDefault(vtProp, pvProp, pvDefault);
        // The first fault sticks, so the remaining properties take their defaults without reading
        // further.
        m_hrStream = hr;
    }
    // TRUE is returned even after a fault, since the property holds its default. OnLoadStream
    // learns of the fault from GetStreamResult.
    return TRUE;
}

// Chooses the carrier. With a stream, ExchangeStream does the work; a null stream given to the
// stream constructor has left E_POINTER in m_hrStream and yields FALSE. Otherwise the bag is used,
// and the bag may be null when loading defaults.
BOOL CPropExchange::ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault) {
    if (m_pStream != nullptr || FAILED(m_hrStream)) {
        return m_pStream != nullptr ? ExchangeStream(pszPropName, vtProp, pvProp, pvDefault) : FALSE;
    }
    BSTR name = WideName(pszPropName);
    VARIANT v;
    VariantInit(&v);
    BOOL ok = TRUE;
    if (m_bLoading) {
        // The type set here tells the bag which type is wanted. A bag may still answer with
        // another, so the value is converted below: a string "12" read for a VT_I4 property
        // becomes 12.
        v.vt = vtProp;
        // A null bag counts as a failed read, which sends each property down the default branch.
        // Both InitNew methods rely on this.
        HRESULT hr = m_pBag != nullptr ? m_pBag->Read(name, &v, nullptr) : E_FAIL;
        VARIANT typed;
        VariantInit(&typed);
        if (SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&typed, &v, 0, vtProp))) {
            switch (vtProp) {
            case VT_I4:
                *static_cast<LONG*>(pvProp) = typed.lVal;
                break;
            case VT_BOOL:
                *static_cast<BOOL*>(pvProp) = typed.boolVal != 0 ? TRUE : FALSE;
                break;
            case VT_BSTR: {
                std::vector<char> text(SysStringLen(typed.bstrVal) * 2 + 2);
                TvBstrToA(typed.bstrVal, text.data(), static_cast<int>(text.size()));
                *static_cast<CString*>(pvProp) = text.data();
                break;
            }
            default:
                ok = FALSE;
            }
        } else {
            // Not in the bag (or not of the type): the default stands.
            if (vtProp == VT_I4 || vtProp == VT_BOOL || vtProp == VT_BSTR) {
                SetDefault(vtProp, pvProp, pvDefault);
            } else {
                ok = FALSE;
            }
        }
        // typed has its own copy of any string, separate from the one in v, so both must be
        // cleared.
        VariantClear(&typed);
        VariantClear(&v);
    } else {
        switch (vtProp) {
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = *static_cast<LONG*>(pvProp);
            break;
        case VT_BOOL:
            v.vt = VT_BOOL;
            // VARIANT_TRUE is -1 while TRUE is 1, so the value is translated rather than copied.
            v.boolVal = *static_cast<BOOL*>(pvProp) ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR:
            v.vt = VT_BSTR;
            v.bstrVal = TvSysAllocStringA(*static_cast<CString*>(pvProp));
            break;
        default:
            ok = FALSE;
        }
        if (ok && m_pBag != nullptr) {
            ok = SUCCEEDED(m_pBag->Write(name, &v));
        }
        // Also frees the string allocated for VT_BSTR; the bag's Write does not take it over.
        VariantClear(&v);
    }
    SysFreeString(name);
    return ok;
}

// The PX_ functions pair a C++ type with its VARTYPE. ExchangeProp casts the untyped pointers by
// that tag alone, so a wrong pair would write through the wrong type.
AFX_EXPORT BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault) {
    return pPX->ExchangeProp(pszPropName, VT_I4, &lValue, &lDefault);
}

AFX_EXPORT BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault) {
    return pPX->ExchangeProp(pszPropName, VT_BOOL, &bValue, &bDefault);
}

// A null default becomes an empty string here, because SetDefault assigns the characters straight
// to the CString.
AFX_EXPORT BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault) {
    return pPX->ExchangeProp(pszPropName, VT_BSTR, &strValue, lpszDefault != nullptr ? lpszDefault : "");
}

// ---------------------------------------------------------------------------
// The interfaces: each forwards to the control.

#define TV_CTL_IUNKNOWN                                                                            \
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pThis->ExternalQueryInterface(riid, ppv); } \
    ULONG AddRef() override { return m_pThis->ExternalAddRef(); }                                  \
    ULONG Release() override { return m_pThis->ExternalRelease(); }

// The IUnknown methods go to the control, so a reference on this interface keeps the whole control
// alive and QueryInterface reaches its other interfaces. The object has no count of its own; the
// control's destructor deletes it. The other nested types work the same way.
struct COleControl::XOleObject final : IOleObject {
    COleControl* m_pThis;
    explicit XOleObject(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT SetClientSite(IOleClientSite* pClientSite) override {
        m_pThis->OnSetClientSite(pClientSite);
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** pp) override {
        if (pp == nullptr) {
            return E_POINTER;
        }
        *pp = m_pThis->m_pClientSite;
        // The caller receives its own reference and must release it. With no site set, the answer
        // is S_OK with a null pointer.
        if (*pp != nullptr) {
            (*pp)->AddRef();
        }
        return S_OK;
    }
    HRESULT Close(DWORD dwSaveOption) override { return m_pThis->OnClose(dwSaveOption); }
    // The site passed with the verb is ignored; OnDoVerb works with the one stored by
    // SetClientSite.
    HRESULT DoVerb(LONG iVerb, MSG*, IOleClientSite*, LONG, HWND hwndParent, LPCRECT lprcPosRect) override {
        return m_pThis->OnDoVerb(iVerb, hwndParent, lprcPosRect);
    }
    HRESULT GetUserClassID(CLSID* pClsid) override {
        if (pClsid == nullptr) {
            return E_POINTER;
        }
        *pClsid = m_pThis->m_clsid;
        return S_OK;
    }
    HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override {
        if (psizel == nullptr || dwDrawAspect != DVASPECT_CONTENT) {
            return E_INVALIDARG;
        }
        // Only the stored size changes. The window is moved and sized separately, through
        // SetObjectRects.
        m_pThis->m_extent = *psizel;
        return S_OK;
    }
    HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override {
        if (psizel == nullptr || dwDrawAspect != DVASPECT_CONTENT) {
            return E_INVALIDARG;
        }
        *psizel = m_pThis->m_extent;
        return S_OK;
    }
    HRESULT GetMiscStatus(DWORD, DWORD* pdwStatus) override {
        if (pdwStatus == nullptr) {
            return E_POINTER;
        }
        *pdwStatus = m_pThis->m_dwMiscStatus;
        return S_OK;
    }
};

namespace {

// Both in-place interfaces answer the control's window the same way.
HRESULT ControlWindow(const COleControl* control, HWND* phwnd) {
    if (phwnd == nullptr) {
        return E_POINTER;
    }
    *phwnd = control->m_hWnd;
    // Before activation there is no window, so the caller gets a null handle together with E_FAIL.
    return control->m_hWnd != nullptr ? S_OK : E_FAIL;
}

}  // namespace

struct COleControl::XInPlaceObject final : IOleInPlaceObject {
    COleControl* m_pThis;
    explicit XInPlaceObject(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetWindow(HWND* phwnd) override { return ControlWindow(m_pThis, phwnd); }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // Ends the window but not the control: its properties stay, and a later OnDoVerb creates a new
    // window. Clearing the flag lets that activation be announced to the site again.
    HRESULT InPlaceDeactivate() override {
        if (m_pThis->m_hWnd != nullptr) {
            m_pThis->DestroyWindow();
        }
        m_pThis->m_bInPlaceActive = FALSE;
        return S_OK;
    }
    HRESULT UIDeactivate() override { return S_OK; }
    // The second rectangle, the clip, is not used; the window takes the full position rectangle.
    HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT) override { return m_pThis->OnSetObjectRects(lprcPosRect); }
};

struct COleControl::XOleControl final : IOleControl {
    COleControl* m_pThis;
    explicit XOleControl(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT OnAmbientPropertyChange(DISPID dispID) override {
        m_pThis->OnAmbientPropertyChange(dispID);
        return S_OK;
    }
    HRESULT FreezeEvents(BOOL) override { return S_OK; }
};

struct COleControl::XPersistBag final : IPersistPropertyBag {
    COleControl* m_pThis;
    explicit XPersistBag(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetClassID(CLSID* pClassID) override {
        if (pClassID == nullptr) {
            return E_POINTER;
        }
        *pClassID = m_pThis->m_clsid;
        return S_OK;
    }
    HRESULT InitNew() override {
        // The cast selects the property bag constructor; a bare nullptr would fit the stream one
        // equally well.
        CPropExchange px(static_cast<IPropertyBag*>(nullptr), TRUE);  // every property takes its default
        m_pThis->DoPropExchange(&px);
        // Taking defaults is not an edit, so the control starts clean even if an override marked
        // it modified while exchanging.
        m_pThis->m_bModified = FALSE;
        return S_OK;
    }
    HRESULT Load(IPropertyBag* pBag, IErrorLog*) override { return m_pThis->OnLoadBag(pBag); }
    HRESULT Save(IPropertyBag* pBag, BOOL fClearDirty, BOOL) override {
        return m_pThis->OnSaveBag(pBag, fClearDirty);
    }
};

struct COleControl::XPersistStream final : IPersistStreamInit {
    COleControl* m_pThis;
    explicit XPersistStream(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetClassID(CLSID* pClassID) override {
        if (pClassID == nullptr) {
            return E_POINTER;
        }
        *pClassID = m_pThis->m_clsid;
        return S_OK;
    }
    // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED would accept both
    // answers.
    HRESULT IsDirty() override { return m_pThis->m_bModified ? S_OK : S_FALSE; }
    HRESULT Load(LPSTREAM pStm) override { return m_pThis->OnLoadStream(pStm); }
    HRESULT Save(LPSTREAM pStm, BOOL fClearDirty) override { return m_pThis->OnSaveStream(pStm, fClearDirty); }
    HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) override {
        if (pCbSize == nullptr) {
            return E_POINTER;
        }
        // What a save would write now, measured by writing it.
        IStream* measure = nullptr;
        // TRUE makes the stream free its memory on the final Release, so the trial save leaves
        // nothing behind.
        if (HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &measure); FAILED(hr)) {
            return hr;
        }
        // The constructor writes the header too, so it is part of the size: a control that
        // exchanges no properties measures 6 bytes.
        CPropExchange px(measure, FALSE);
        m_pThis->DoPropExchange(&px);
        STATSTG st{};
        // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
        HRESULT hr = FAILED(px.GetStreamResult()) ? px.GetStreamResult() : measure->Stat(&st, STATFLAG_NONAME);
        measure->Release();
        pCbSize->QuadPart = st.cbSize.QuadPart;
        return hr;
    }
    HRESULT InitNew() override {
        CPropExchange px(static_cast<IPropertyBag*>(nullptr), TRUE);  // every property takes its default
        m_pThis->DoPropExchange(&px);
        m_pThis->m_bModified = FALSE;
        return S_OK;
    }
};

// Draws into a DC the container supplies, so it works without a control window. It shares OnDraw
// with WM_PAINT, which keeps both pictures the same.
struct COleControl::XViewObject final : IViewObject2 {
    COleControl* m_pThis;
    explicit XViewObject(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT Draw(DWORD dwDrawAspect, LONG, void*, void*, HDC, HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL,
                 BOOL (*)(ULONG_PTR), ULONG_PTR) override {
        if (dwDrawAspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (hdcDraw == nullptr || lprcBounds == nullptr) {
            return E_INVALIDARG;
        }
        // A wrapper for the call only: the container keeps its DC.
        CDC dc;
        dc.Attach(hdcDraw);
        CRect bounds(*lprcBounds);
        // What the control draws stays within its bounds.
        int saved = ::SaveDC(hdcDraw);
        ::IntersectClipRect(hdcDraw, bounds.left, bounds.top, bounds.right, bounds.bottom);
        // There is no update region here, so the full bounds also serve as the area to repaint.
        m_pThis->OnDraw(&dc, bounds, bounds);
        ::RestoreDC(hdcDraw, saved);
        dc.Detach();
        return S_OK;
    }
    HRESULT GetExtent(DWORD dwDrawAspect, LONG lindex, void*, SIZEL* lpsizel) override {
        if (lpsizel == nullptr) {
            return E_POINTER;
        }
        return m_pThis->OnGetViewExtent(dwDrawAspect, lindex, lpsizel) ? S_OK : E_FAIL;
    }
};

struct COleControl::XActiveObject final : IOleInPlaceActiveObject {
    COleControl* m_pThis;
    explicit XActiveObject(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetWindow(HWND* phwnd) override { return ControlWindow(m_pThis, phwnd); }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // The container offers its keys first to the control's own handling.
    HRESULT TranslateAccelerator(MSG* lpmsg) override {
        if (lpmsg == nullptr) {
            return E_INVALIDARG;
        }
        // S_OK tells the container the key was used up; S_FALSE hands it back for the container's
        // own handling.
        return m_pThis->PreTranslateMessage(lpmsg) ? S_OK : S_FALSE;
    }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT EnableModeless(BOOL) override { return S_OK; }
};

struct COleControl::XPages final : ISpecifyPropertyPages {
    COleControl* m_pThis;
    explicit XPages(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetPages(CAUUID* pPages) override {
        if (pPages == nullptr) {
            return E_POINTER;
        }
        ULONG n = 0;
        const CLSID* ids = m_pThis->GetPropPageIDs(n);
        // The result is set to an empty list first, so both a control without pages and a failed
        // allocation leave a count of 0 and a null pointer.
        pPages->cElems = 0;
        pPages->pElems = nullptr;
        if (n == 0 || ids == nullptr) {
            return S_OK;
        }
        // The caller frees this array, so it must come from the COM task allocator and can't be
        // the control's own table.
        pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(n * sizeof(GUID)));
        if (pPages->pElems == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(pPages->pElems, ids, n * sizeof(GUID));
        pPages->cElems = n;
        return S_OK;
    }
};

struct COleControl::XClassInfo final : IProvideClassInfo2 {
    COleControl* m_pThis;
    explicit XClassInfo(COleControl* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT GetClassInfo(ITypeInfo** ppTI) override { return TvComClassTypeInfo(m_pThis->m_clsid, ppTI); }
    HRESULT GetGUID(DWORD dwGuidKind, GUID* pGUID) override {
        if (pGUID == nullptr) {
            return E_POINTER;
        }
        if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
            return E_INVALIDARG;
        }
        // HasEventInterface is given the output pointer to fill. When it reports no event
        // interface, the output is set to GUID_NULL so the caller never sees a leftover value.
        if (!m_pThis->HasEventInterface(pGUID)) {
            *pGUID = GUID_NULL;
            return E_FAIL;
        }
        return S_OK;
    }
};

// ---------------------------------------------------------------------------
// The control.

COleControl::COleControl()
    : m_pXPages(new XPages(this)),
      m_pXView(new XViewObject(this)),
      m_pXActive(new XActiveObject(this)),
      m_pXClassInfo(new XClassInfo(this)),
      m_pXOleObject(new XOleObject(this)),
      m_pXInPlace(new XInPlaceObject(this)),
      m_pXOleControl(new XOleControl(this)),
      m_pXPersistBag(new XPersistBag(this)),
      m_pXPersistStream(new XPersistStream(this)) {
    EnableAutomation();
}

// Drops the site reference taken in OnSetClientSite, then deletes the nested objects directly,
// since their Release would go to the control.
COleControl::~COleControl() {
    if (m_pClientSite != nullptr) {
        m_pClientSite->Release();
    }
    delete m_pXPages;
    delete m_pXView;
    delete m_pXActive;
    delete m_pXClassInfo;
    delete m_pXOleObject;
    delete m_pXInPlace;
    delete m_pXOleControl;
    delete m_pXPersistBag;
    delete m_pXPersistStream;
}

// A null argument leaves the matching setting as it was, so class and event interface can be given
// separately.
void COleControl::InitializeIIDs(const CLSID* pClsid, const IID* piidEvents) {
    if (pClsid != nullptr) {
        m_clsid = *pClsid;
    }
    if (piidEvents != nullptr) {
        SetEventInterface(*piidEvents);
    }
}

// Overrides list their properties here with PX_ calls, and the same list serves loading, saving,
// defaults and size measuring. For streams the order, names and types must be the same on load and
// save.
void COleControl::DoPropExchange(CPropExchange*) {}

// Returns the pointer without adding a reference. Each cast names the exact interface, because the
// void* result is later used as that interface. A base interface shares its derived one's object,
// as with IViewObject and IViewObject2; anything unknown goes to CAutomationTarget.
void* COleControl::GetInterfaceHook(REFIID riid) {
    if (IsEqualIID(riid, IID_IOleObject)) {
        return static_cast<IOleObject*>(m_pXOleObject);
    }
    if (IsEqualIID(riid, IID_IOleInPlaceObject) || IsEqualIID(riid, IID_IOleWindow)) {
        return static_cast<IOleInPlaceObject*>(m_pXInPlace);
    }
    if (IsEqualIID(riid, IID_IOleControl)) {
        return static_cast<IOleControl*>(m_pXOleControl);
    }
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages)) {
        return static_cast<ISpecifyPropertyPages*>(m_pXPages);
    }
    if (IsEqualIID(riid, IID_IOleInPlaceActiveObject)) {
        return static_cast<IOleInPlaceActiveObject*>(m_pXActive);
    }
    if (IsEqualIID(riid, IID_IViewObject2) || IsEqualIID(riid, IID_IViewObject)) {
        return static_cast<IViewObject2*>(m_pXView);
    }
    if (IsEqualIID(riid, IID_IProvideClassInfo2) || IsEqualIID(riid, IID_IProvideClassInfo)) {
        return static_cast<IProvideClassInfo2*>(m_pXClassInfo);
    }
    if (IsEqualIID(riid, IID_IPersistPropertyBag)) {
        return static_cast<IPersistPropertyBag*>(m_pXPersistBag);
    }
    if (IsEqualIID(riid, IID_IPersistStreamInit)) {
        return static_cast<IPersistStreamInit*>(m_pXPersistStream);
    }
    return CAutomationTarget::GetInterfaceHook(riid);
}

// The window goes while the control is still whole, so messages sent during its destruction find a
// live object. Nothing may touch members after delete this.
void COleControl::OnFinalRelease() {
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    delete this;
}

void COleControl::OnSetClientSite(IOleClientSite* pSite) {
    // The new site is counted before the old one is released. If both are the same object and this
    // was its last reference, the other order would destroy it.
    if (pSite != nullptr) {
        pSite->AddRef();
    }
    if (m_pClientSite != nullptr) {
        m_pClientSite->Release();
    }
    m_pClientSite = pSite;
    if (pSite != nullptr) {
        OnAmbientPropertyChange(DISPID_UNKNOWN);  // every ambient may differ now
    }
}

// Asks the site's IDispatch for one ambient value. Only VT_BOOL and VT_I4 are supported, and a
// VT_BOOL caller must pass a BOOL, not a VARIANT_BOOL. On FALSE, *pvProp is unchanged, so callers
// can preset a fallback.
BOOL COleControl::GetAmbientProperty(DISPID dwDispid, VARTYPE vtProp, void* pvProp) {
    if (m_pClientSite == nullptr || pvProp == nullptr) {
        return FALSE;
    }
    void* p = nullptr;
    if (FAILED(m_pClientSite->QueryInterface(IID_IDispatch, &p))) {
        return FALSE;
    }
    auto* ambient = static_cast<IDispatch*>(p);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT value, typed;
    VariantInit(&value);
    VariantInit(&typed);
    HRESULT hr = ambient->Invoke(dwDispid, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    ambient->Release();
    BOOL ok = SUCCEEDED(hr) && SUCCEEDED(VariantChangeType(&typed, &value, 0, vtProp));
    if (ok) {
        switch (vtProp) {
        case VT_BOOL:
            *static_cast<BOOL*>(pvProp) = typed.boolVal != 0 ? TRUE : FALSE;
            break;
        case VT_I4:
            *static_cast<LONG*>(pvProp) = typed.lVal;
            break;
        default:
            ok = FALSE;
        }
    }
    VariantClear(&value);
    VariantClear(&typed);
    return ok;
}

BOOL COleControl::AmbientUserMode() {
    BOOL user = TRUE;  // without a site's word, the control runs
    return GetAmbientProperty(DISPID_AMBIENT_USERMODE, VT_BOOL, &user) ? user : TRUE;
}

OLE_COLOR COleControl::AmbientBackColor() {
    LONG color = 0;
    if (GetAmbientProperty(DISPID_AMBIENT_BACKCOLOR, VT_I4, &color)) {
        return color;
    }
    // The fallback is a system colour in OLE form: COLOR_WINDOW is 5, giving 0x80000005, which
    // TranslateColor resolves.
    return static_cast<OLE_COLOR>(0x80000000u | COLOR_WINDOW);
}

COLORREF COleControl::TranslateColor(OLE_COLOR clrColor, HPALETTE) {
    auto c = static_cast<DWORD>(clrColor);
    // A top byte of 0x80 marks a system colour index in the low byte: 0x80000005 becomes
    // GetSysColor(5). Any other value is taken as RGB with the top byte dropped, so 0x02FF8000
    // gives 0x00FF8000. The palette is not consulted.
    if ((c & 0xFF000000u) == 0x80000000u) {
        return GetSysColor(static_cast<int>(c & 0xFF));
    }
    return c & 0x00FFFFFFu;
}

// Overrides must accept DISPID_UNKNOWN as well as single ids; OnSetClientSite sends it, and then
// each cached ambient needs reading again.
void COleControl::OnAmbientPropertyChange(DISPID) {}

// An override returns its table and sets the count. GetPages copies the entries, so the table
// stays the control's property.
const CLSID* COleControl::GetPropPageIDs(ULONG& cPropPages) {
    cPropPages = 0;
    return nullptr;
}

// Called for WM_PAINT and for IViewObject2::Draw. An override must draw on the given DC within the
// given bounds, whose origin need not be 0,0, and can't count on a window being there.
void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

BOOL COleControl::OnGetViewExtent(DWORD dwDrawAspect, LONG, SIZEL* lpsizel) {
    if (dwDrawAspect != DVASPECT_CONTENT) {
        return FALSE;
    }
    *lpsizel = m_extent;
    return TRUE;
}

LRESULT COleControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // CPaintDC is needed even if OnDraw paints nothing: it validates the update region, and
        // without that Windows would keep sending WM_PAINT.
        CPaintDC dc(this);
        CRect bounds;
        GetClientRect(&bounds);
        OnDraw(&dc, bounds, CRect(dc.m_ps.rcPaint));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Brings the control in place. The steps are: find the site, ask its permission, settle parent and
// rectangle, create or reuse the window, then notify the site. A site found here is counted, so
// each return after that point must release it.
HRESULT COleControl::OnDoVerb(LONG iVerb, HWND hwndParent, LPCRECT lprcPosRect) {
    switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
        break;
    case OLEIVERB_HIDE:
        if (m_hWnd != nullptr) {
            ShowWindow(SW_HIDE);
        }
        return S_OK;
    default:
        return E_NOTIMPL;
    }
    // The window is a child of the site's, at the rectangle given (or the
    // one the site says).
    RECT pos{0, 0, 0, 0};
    IOleInPlaceSite* site = nullptr;
    if (m_pClientSite != nullptr) {
        void* p = nullptr;
        if (SUCCEEDED(m_pClientSite->QueryInterface(IID_IOleInPlaceSite, &p))) {
            site = static_cast<IOleInPlaceSite*>(p);
        }
    }
    // Asked before any window exists, so a refusal leaves nothing to undo.
    if (site != nullptr && site->CanInPlaceActivate() != S_OK) {
        site->Release();
        return E_FAIL;
    }
    // A parent handed in with the verb wins; the site's window is only the fallback. The rectangle
    // below follows the same rule.
    if (hwndParent == nullptr && site != nullptr) {
        site->GetWindow(&hwndParent);
    }
    if (lprcPosRect != nullptr) {
        pos = *lprcPosRect;
    } else if (site != nullptr) {
        RECT clip;
        site->GetWindowContext(&pos, &clip);
    }
    if (hwndParent == nullptr) {
        if (site != nullptr) {
            site->Release();
        }
        return E_INVALIDARG;
    }
    if (m_hWnd == nullptr) {
        // Converts edges to a size: left 10, top 20, right 110, bottom 70 give a window of 100 by
        // 50.
        if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos.left,
                      pos.top, pos.right - pos.left, pos.bottom - pos.top, hwndParent, nullptr)) {
            if (site != nullptr) {
                site->Release();
            }
            return E_FAIL;
        }
    } else {
        ::SetParent(m_hWnd, hwndParent);
        // An existing window is kept, so its state survives; this path also brings back a control
        // hidden by OLEIVERB_HIDE.
        OnSetObjectRects(&pos);
        ShowWindow(SW_SHOW);
    }
    // The flag limits OnInPlaceActivate to once per activation, however many show verbs follow.
    if (!m_bInPlaceActive) {
        m_bInPlaceActive = TRUE;
        if (site != nullptr) {
            site->OnInPlaceActivate();
        }
    }
    if (iVerb == OLEIVERB_UIACTIVATE && site != nullptr) {
        site->OnUIActivate();
    }
    if (site != nullptr) {
        site->Release();
    }
    return S_OK;
}

// The rectangle is not remembered: without a window the call succeeds and has no lasting effect,
// and OnDoVerb gets its position afresh.
HRESULT COleControl::OnSetObjectRects(LPCRECT lprcPosRect) {
    if (lprcPosRect == nullptr) {
        return E_INVALIDARG;
    }
    if (m_hWnd != nullptr) {
        ::MoveWindow(m_hWnd, lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
                     lprcPosRect->bottom - lprcPosRect->top, TRUE);
    }
    return S_OK;
}

HRESULT COleControl::OnClose(DWORD dwSaveOption) {
    // Saved by the site only when there is something to save.
    if (dwSaveOption == OLECLOSE_SAVEIFDIRTY && m_bModified && m_pClientSite != nullptr) {
        m_pClientSite->SaveObject();
    }
    // InPlaceDeactivate clears this flag, so a second close does not notify the site again. The
    // window is gone before the site hears of it.
    if (m_bInPlaceActive) {
        m_pXInPlace->InPlaceDeactivate();
        IOleInPlaceSite* site = nullptr;
        void* p = nullptr;
        if (m_pClientSite != nullptr && SUCCEEDED(m_pClientSite->QueryInterface(IID_IOleInPlaceSite, &p))) {
            site = static_cast<IOleInPlaceSite*>(p);
            site->OnInPlaceDeactivate();
            site->Release();
        }
    }
    return S_OK;
}

HRESULT COleControl::OnLoadBag(IPropertyBag* pBag) {
    if (pBag == nullptr) {
        return E_POINTER;
    }
    CPropExchange px(pBag, TRUE);
    DoPropExchange(&px);
    m_bModified = FALSE;
    // The loaded values may change the picture, so an existing window is told to repaint.
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return S_OK;
}

HRESULT COleControl::OnSaveBag(IPropertyBag* pBag, BOOL bClearDirty) {
    if (pBag == nullptr) {
        return E_POINTER;
    }
    CPropExchange px(pBag, FALSE);
    DoPropExchange(&px);
    if (bClearDirty) {
        m_bModified = FALSE;
    }
    return S_OK;
}

HRESULT COleControl::OnLoadStream(IStream* pStream) {
    if (pStream == nullptr) {
        return E_POINTER;
    }
    CPropExchange px(pStream, TRUE);
    DoPropExchange(&px);
    m_bModified = FALSE;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    // Even when this reports a fault, the properties hold usable values: those read before it, and
    // defaults from there on.
    return px.GetStreamResult();
}

HRESULT COleControl::OnSaveStream(IStream* pStream, BOOL bClearDirty) {
    if (pStream == nullptr) {
        return E_POINTER;
    }
    CPropExchange px(pStream, FALSE);
    DoPropExchange(&px);
    // Leaves before the dirty flag is cleared, so after a failed save the control still counts as
    // unsaved.
    if (FAILED(px.GetStreamResult())) {
        return px.GetStreamResult();
    }
    if (bClearDirty) {
        m_bModified = FALSE;
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Property pages.

IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

namespace {

// Returns text from the COM task allocator, which the receiver must free, or null if memory runs
// out.
LPOLESTR TaskText(const std::string& text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (out != nullptr) {
        for (size_t i = 0; i < text.size(); ++i) {
            // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9 instead
            // of 0xFFE9. Each byte maps to one character, with no code page conversion.
            out[i] = static_cast<unsigned char>(text[i]);
        }
        out[text.size()] = 0;
    }
    return out;
}

}  // namespace

// The container's view of a page. The expected course is SetPageSite and SetObjects, then Activate
// to create the dialog, Show, Apply when edits are to be kept, and Deactivate. State lives in the
// owning COlePropertyPage, so site and objects outlast the dialog window.
struct COlePropertyPage::XPropertyPage final : IPropertyPage {
    COlePropertyPage* m_pThis;
    explicit XPropertyPage(COlePropertyPage* p) : m_pThis(p) {}
    TV_CTL_IUNKNOWN
    HRESULT SetPageSite(IPropertyPageSite* pPageSite) override {
        if (pPageSite != nullptr) {
            pPageSite->AddRef();
        }
        if (m_pThis->m_pSite != nullptr) {
            m_pThis->m_pSite->Release();
        }
        m_pThis->m_pSite = pPageSite;
        return S_OK;
    }
    HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL) override {
        if (hWndParent == nullptr || pRect == nullptr) {
            return E_INVALIDARG;
        }
        // A page that already has its dialog is only moved; the parent given this time is not
        // looked at.
        if (m_pThis->m_hWnd != nullptr) {
            return Move(pRect);
        }
        // The template is the page's module's own.
        CModuleStateScope scope(m_pThis->m_hObjectModule);
        // The frame is the container's window: wrapped for the call only.
        CWnd parent;
        parent.Attach(hWndParent);
        BOOL made = m_pThis->Create(m_pThis->m_idTemplate, &parent);
        // Must run before parent goes out of scope and whether or not Create worked, so that the
        // wrapper no longer holds the container's handle when it is destroyed.
        parent.Detach();
        m_pThis->m_pParentWnd = nullptr;  // the wrapper is gone
        if (!made) {
            return E_FAIL;
        }
        ::SetWindowLongA(m_pThis->m_hWnd, GWL_STYLE,
                         (::GetWindowLongA(m_pThis->m_hWnd, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD);
        return Move(pRect);
    }
    HRESULT Deactivate() override {
        if (m_pThis->m_hWnd != nullptr) {
            m_pThis->DestroyWindow();
        }
        return S_OK;
    }
    // Before the page is shown its size is its template's, in pixels: a
    // hidden copy of the dialog is made and measured.
    SIZE TemplateSize() {
        // The hidden holder gives the dialog a parent, which a template with the WS_CHILD style
        // can't be created without.
        HWND holder = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // The dialog procedure handles nothing, so the page's own code never runs for this copy.
        // If creation fails, the size stays 0 by 0.
        HWND page = ::CreateDialogParamA(m_pThis->m_hObjectModule, MAKEINTRESOURCE(m_pThis->m_idTemplate), holder,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        SIZE size{0, 0};
        if (page != nullptr) {
            RECT r;
            ::GetWindowRect(page, &r);
            size = {r.right - r.left, r.bottom - r.top};
            ::DestroyWindow(page);
        }
        if (holder != nullptr) {
            ::DestroyWindow(holder);
        }
        return size;
    }
    HRESULT GetPageInfo(PROPPAGEINFO* info) override {
        if (info == nullptr) {
            return E_POINTER;
        }
        // Makes the page's own module current, so the caption and template ids are looked up in
        // its resources.
        CModuleStateScope scope(m_pThis->m_hObjectModule);
        char title[256] = {};
        if (AfxLoadString(m_pThis->m_idCaption, title, sizeof title) == 0) {
            title[0] = '\0';
        }
        info->cb = sizeof *info;
        // The container owns this string and frees it; a missing caption resource gives an empty
        // title, not a null one.
        info->pszTitle = TaskText(title);
        info->size = {0, 0};
        if (m_pThis->m_hWnd != nullptr) {
            RECT r;
            ::GetWindowRect(m_pThis->m_hWnd, &r);
            info->size = {r.right - r.left, r.bottom - r.top};
        } else {
            info->size = TemplateSize();
        }
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override {
        if (cObjects > 0 && ppUnk == nullptr) {
            return E_POINTER;
        }
        // The new set replaces the old, so the references held on the earlier objects are given
        // back first. Passing a count of 0 just empties the list.
        for (LPDISPATCH d : m_pThis->m_objects) {
            d->Release();
        }
        m_pThis->m_objects.clear();
        for (ULONG i = 0; i < cObjects; ++i) {
            void* p = nullptr;
            // QueryInterface returns a counted pointer, and the list keeps that reference. Null
            // entries and objects without IDispatch are skipped, so three objects of which one
            // lacks it leave two in the list.
            if (ppUnk[i] != nullptr && SUCCEEDED(ppUnk[i]->QueryInterface(IID_IDispatch, &p))) {
                m_pThis->m_objects.push_back(static_cast<LPDISPATCH>(p));
            }
        }
        return S_OK;
    }
    HRESULT Show(UINT nCmdShow) override {
        if (m_pThis->m_hWnd == nullptr) {
            return E_UNEXPECTED;
        }
        m_pThis->ShowWindow(static_cast<int>(nCmdShow));
        return S_OK;
    }
    HRESULT Move(LPCRECT pRect) override {
        if (pRect == nullptr) {
            return E_INVALIDARG;
        }
        if (m_pThis->m_hWnd != nullptr) {
            ::MoveWindow(m_pThis->m_hWnd, pRect->left, pRect->top, pRect->right - pRect->left,
                         pRect->bottom - pRect->top, TRUE);
        }
        return S_OK;
    }
    HRESULT IsPageDirty() override { return m_pThis->m_bDirty ? S_OK : S_FALSE; }
    HRESULT Apply() override {
        CModuleStateScope scope(m_pThis->m_hObjectModule);
        // When OnApply refuses, the dirty flag stays set and the container can try again after the
        // user corrects the input.
        if (!m_pThis->OnApply()) {
            return E_FAIL;
        }
        m_pThis->m_bDirty = FALSE;
        return S_OK;
    }
};

COlePropertyPage::COlePropertyPage(UINT idTemplate, UINT idCaption)
    : m_pXPage(new XPropertyPage(this)), m_idTemplate(idTemplate), m_idCaption(idCaption) {
    EnableAutomation();
}

// Releases what SetObjects and SetPageSite still hold; the nested interface object is deleted
// directly, having no count of its own.
COlePropertyPage::~COlePropertyPage() {
    for (LPDISPATCH d : m_objects) {
        d->Release();
    }
    if (m_pSite != nullptr) {
        m_pSite->Release();
    }
    delete m_pXPage;
}

// Gives direct access to the page's list without adding references. The array is valid until the
// next SetObjects; a caller keeping an object longer must AddRef it. An empty list returns null
// with a count of 0.
LPDISPATCH* COlePropertyPage::GetObjectArray(ULONG* pnObjects) {
    if (pnObjects != nullptr) {
        *pnObjects = static_cast<ULONG>(m_objects.size());
    }
    return m_objects.empty() ? nullptr : m_objects.data();
}

void COlePropertyPage::SetModifiedFlag(BOOL bModified) {
    // Set before the site is told, so a site that answers by calling IsPageDirty already gets the
    // new state.
    m_bDirty = bModified;
    if (m_pSite != nullptr) {
        m_pSite->OnStatusChange(bModified ? PROPPAGESTATUS_DIRTY : 0);
    }
}

// Overrides write the edited values to the objects from GetObjectArray and return FALSE to refuse,
// which Apply reports as E_FAIL.
BOOL COlePropertyPage::OnApply() { return TRUE; }

void* COlePropertyPage::GetInterfaceHook(REFIID riid) {
    if (IsEqualIID(riid, IID_IPropertyPage)) {
        return static_cast<IPropertyPage*>(m_pXPage);
    }
    return CAutomationTarget::GetInterfaceHook(riid);
}

// As with the control, the dialog is destroyed while the page is still whole, and delete this
// comes last.
void COlePropertyPage::OnFinalRelease() {
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    delete this;
}
