// COleDispatchDriver: typed calls through IDispatch::Invoke.
#include <framework/afxdisp.h>

#include <cstdarg>
#include <vector>

// The old pointer goes first, so a failed creation leaves the driver empty. The new reference
// belongs to the driver.
BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid) {
    ReleaseDispatch();
    void* p = nullptr;
    m_hrLast = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &p);
    if (FAILED(m_hrLast)) {
        return FALSE;
    }
    m_lpDispatch = static_cast<LPDISPATCH>(p);
    m_bAutoRelease = TRUE;
    return TRUE;
}

// When the ProgID is not found the driver keeps what it held, since only the CLSID overload
// releases it.
BOOL COleDispatchDriver::CreateDispatch(LPCSTR lpszProgID) {
    BSTR wide = TvSysAllocStringA(lpszProgID);
    CLSID clsid{};
    m_hrLast = CLSIDFromProgID(wide, &clsid);
    SysFreeString(wide);
    return SUCCEEDED(m_hrLast) && CreateDispatch(clsid);
}

// No reference is added. With bAutoRelease set the driver takes over the caller's reference and
// gives it up in ReleaseDispatch; otherwise the caller still has to release it.
void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
    ReleaseDispatch();
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

// The pointer leaves with its reference, and the driver forgets it, so a later ReleaseDispatch has
// nothing to release.
LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH p = m_lpDispatch;
    m_lpDispatch = nullptr;
    return p;
}

void COleDispatchDriver::ReleaseDispatch() {
    if (m_lpDispatch != nullptr && m_bAutoRelease) {
        m_lpDispatch->Release();
    }
    m_lpDispatch = nullptr;
}

// DISPID_UNKNOWN stands for no object, no name and a failed lookup alike. Only the lookup itself
// sets m_hrLast, so after the first two it still tells of an earlier call.
DISPID COleDispatchDriver::GetDispID(LPCSTR lpszName) {
    if (m_lpDispatch == nullptr || lpszName == nullptr) {
        return DISPID_UNKNOWN;
    }
    BSTR wide = TvSysAllocStringA(lpszName);
    LPOLESTR names[1] = {wide};
    DISPID id = DISPID_UNKNOWN;
    m_hrLast = m_lpDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    SysFreeString(wide);
    return SUCCEEDED(m_hrLast) ? id : DISPID_UNKNOWN;
}

// Turns the C arguments into VARIANTs, invokes, and converts the result to the C type that vtRet
// names. pvRet must point to that type: LONG for VT_I4, BOOL for VT_BOOL, CString for VT_BSTR. It
// is written only on success.
HRESULT COleDispatchDriver::InvokeV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo,
                                    va_list args) {
    // Cleared first, so that the exception details of an earlier call are not taken for this
    // one's.
    m_scodeLast = 0;
    m_strLastDescription.Empty();
    if (m_lpDispatch == nullptr) {
        return m_hrLast = E_POINTER;
    }
    // The arguments in order, then reversed for Invoke.
    std::vector<VARIANT> given;
    // Each byte decides how the next argument is read from the list, so the string and the
    // arguments must agree in number, order and type. A null string means no arguments.
    for (const char* t = pbParamInfo != nullptr ? pbParamInfo : ""; *t != '\0'; ++t) {
        VARIANT v;
        VariantInit(&v);
        switch (static_cast<BYTE>(*t)) {
        case VT_I2:
            v.vt = VT_I2;
            // A short passed through an ellipsis arrives promoted to int and has to be read as
            // one.
            v.iVal = static_cast<SHORT>(va_arg(args, int));
            break;
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = va_arg(args, LONG);
            break;
        case VT_BOOL:
            v.vt = VT_BOOL;
            // Automation's true is -1, not 1, so a BOOL of 1 is translated rather than copied.
            v.boolVal = va_arg(args, int) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_ERROR:
            v.vt = VT_ERROR;
            v.scode = va_arg(args, LONG);
            break;
        case VT_R8:
            v.vt = VT_R8;
            v.dblVal = va_arg(args, double);
            break;
        case VT_BSTR:
            v.vt = VT_BSTR;
            v.bstrVal = TvSysAllocStringA(va_arg(args, LPCSTR));
            break;
        case VT_DISPATCH:
            v.vt = VT_DISPATCH;
            v.pdispVal = va_arg(args, LPDISPATCH);
            // The VARIANT gets a reference of its own, which the VariantClear after the call gives
            // back; the caller's is left as it was.
            if (v.pdispVal != nullptr) {
                v.pdispVal->AddRef();
            }
            break;
        case VT_UNKNOWN:
            v.vt = VT_UNKNOWN;
            v.punkVal = va_arg(args, LPUNKNOWN);
            if (v.punkVal != nullptr) {
                v.punkVal->AddRef();
            }
            break;
        case VT_VARIANT:
            // A null source still takes its place in the list, as VT_EMPTY, so the other arguments
            // keep their positions.
            if (const VARIANT* src = va_arg(args, const VARIANT*); src != nullptr) {
                VariantCopy(&v, src);
            }
            break;
        default:
            // The arguments converted so far own strings and references, which are freed before
            // leaving. The object has not been called.
            for (auto& g : given) {
                VariantClear(&g);
            }
            return m_hrLast = DISP_E_BADVARTYPE;
        }
        given.push_back(v);
    }
    // Invoke wants the last argument first: (1, 2, 3) becomes {3, 2, 1}. The elements are plain
    // copies that share their strings and pointers with given, so only given may be cleared.
    std::vector<VARIANT> reversed(given.rbegin(), given.rend());
    // A property's new value has to be a named argument, and named arguments lead the array. The
    // reversal puts the last argument there: index 4 and value 9 become {9, 4}, with 9 the one
    // that is named.
    DISPID put = DISPID_PROPERTYPUT;
    bool isPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr,
                         static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    m_hrLast = m_lpDispatch->Invoke(dwDispID, IID_NULL, 0, wFlags, &params,
                                    vtRet != VT_EMPTY ? &result : nullptr, &excep, &argErr);
    for (auto& g : given) {
        VariantClear(&g);
    }
    if (m_hrLast == DISP_E_EXCEPTION) {
        m_scodeLast = excep.scode;
        char text[512];
        TvBstrToA(excep.bstrDescription, text, sizeof text);
        m_strLastDescription = text;
    }
    m_nLastArgErr = argErr;
    TvClearExcepInfo(&excep);
    if (FAILED(m_hrLast) || vtRet == VT_EMPTY || pvRet == nullptr) {
        VariantClear(&result);
        return m_hrLast;
    }
    if (vtRet == VT_VARIANT) {
        *static_cast<VARIANT*>(pvRet) = result;  // handed over
        return m_hrLast;
    }
    VARIANT typed;
    VariantInit(&typed);
    // The object may answer in another type than the one asked for: a VT_I2 of 5 is turned into a
    // VT_I4 of 5 here. A value that cannot be converted fails the call, although the object has
    // already acted on it.
    m_hrLast = VariantChangeType(&typed, &result, 0, vtRet);
    VariantClear(&result);
    if (FAILED(m_hrLast)) {
        return m_hrLast;
    }
    switch (vtRet) {
    case VT_I2:
        *static_cast<SHORT*>(pvRet) = typed.iVal;
        break;
    case VT_I4:
        *static_cast<LONG*>(pvRet) = typed.lVal;
        break;
    case VT_BOOL:
        *static_cast<BOOL*>(pvRet) = typed.boolVal != 0 ? TRUE : FALSE;
        break;
    case VT_R8:
        *static_cast<double*>(pvRet) = typed.dblVal;
        break;
    case VT_BSTR: {
        std::vector<char> text(SysStringLen(typed.bstrVal) * 2 + 2);
        TvBstrToA(typed.bstrVal, text.data(), static_cast<int>(text.size()));
        *static_cast<CString*>(pvRet) = text.data();
        break;
    }
    case VT_DISPATCH:
        *static_cast<LPDISPATCH*>(pvRet) = typed.pdispVal;
        typed.pdispVal = nullptr;  // the caller's reference now
        typed.vt = VT_EMPTY;
        break;
    default:
        // Reached for a return type without a case above, such as VT_UNKNOWN; the converted value
        // is dropped and pvRet stays as it was.
        m_hrLast = DISP_E_BADVARTYPE;
    }
    VariantClear(&typed);
    return m_hrLast;
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, LPCSTR pbParamInfo,
                                         ...) {
    va_list args;
    va_start(args, pbParamInfo);
    HRESULT hr = InvokeV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo, args);
    va_end(args);
    return hr;
}

HRESULT COleDispatchDriver::GetProperty(DISPID dwDispID, VARTYPE vtProp, void* pvProp) {
    return InvokeHelper(dwDispID, DISPATCH_PROPERTYGET, vtProp, pvProp, VTS_NONE);
}

// The type becomes a parameter string of one character for InvokeV, so vtProp must fit in a byte.
// The value follows as the only variable argument, in the form InvokeV reads for that type.
HRESULT COleDispatchDriver::SetProperty(DISPID dwDispID, UINT vtProp, ...) {
    char info[2] = {static_cast<char>(vtProp), '\0'};
    va_list args;
    va_start(args, vtProp);
    HRESULT hr = InvokeV(dwDispID, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, info, args);
    va_end(args);
    return hr;
}
