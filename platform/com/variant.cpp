// VARIANTs: clearing, copying and changing type among the kinds the
// suite's automation uses.
#include <platform/com.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Gives automation values one life cycle: they start zeroed, own their text or object reference,
// and are emptied again by VariantClear. VariantChangeTypeEx turns a by-reference source into a
// plain copy through VariantCopyInd, hands that to Convert, and replaces the destination only once
// the result is complete. Convert passes numbers through a double, with AsNumber reading the
// source and ToInteger or NumberText shaping the target. Functions that fill a destination build
// the new value first, so a failure leaves the old one in place.
STDAPI_(void) VariantInit(VARIANTARG* pvarg) {
    if (pvarg != nullptr) {
        std::memset(pvarg, 0, sizeof *pvarg);
    }
}

STDAPI VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    // A by-reference variant points at storage that belongs to someone else, so nothing is freed
    // or released and only the pointer is forgotten.
    if ((pvarg->vt & VT_BYREF) == 0) {
        switch (pvarg->vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_DISPATCH:
        // Both interface kinds keep their pointer in the same union slot, so one Release through
        // punkVal serves either.
        case VT_UNKNOWN:
            if (pvarg->punkVal != nullptr) {
                pvarg->punkVal->Release();
            }
            break;
        default:
            break;
        }
    }
    // Zeroing sets vt to VT_EMPTY, so a second clear finds nothing to free; otherwise the variant
    // would still name a freed string or a released object.
    std::memset(pvarg, 0, sizeof *pvarg);
    return S_OK;
}

STDAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if (pvargDest == pvargSrc) {
        return S_OK;
    }
    // The bitwise copy is enough for plain values and by-reference pointers; the switch then gives
    // the copy its own string or its own reference where the kind needs one.
    VARIANT copy = *pvargSrc;
    if ((copy.vt & VT_BYREF) == 0) {
        switch (copy.vt) {
        case VT_BSTR:
            if (pvargSrc->bstrVal != nullptr) {
                // Allocating by length keeps embedded NULs. A null BSTR stays null, which
                // automation treats as empty text.
                copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
                if (copy.bstrVal == nullptr) {
                    return E_OUTOFMEMORY;
                }
            }
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (copy.punkVal != nullptr) {
                copy.punkVal->AddRef();
            }
            break;
        default:
            break;
        }
    }
    // The old value goes only after the copy stands on its own, so a failed allocation leaves the
    // destination intact.
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

STDAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (pvarDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if ((pvargSrc->vt & VT_BYREF) == 0) {
        return VariantCopy(pvarDest, pvargSrc);
    }
    if (pvargSrc->byref == nullptr) {
        return E_INVALIDARG;
    }
    VARIANT value;
    VariantInit(&value);
    VARTYPE vt = static_cast<VARTYPE>(pvargSrc->vt & ~VT_BYREF);
    value.vt = vt;
    switch (vt) {
    case VT_I2:
        value.iVal = *pvargSrc->piVal;
        break;
    // These four kinds are 32 bits wide, so one signed read keeps the bits; vt still tells
    // AsNumber which of them to treat as unsigned.
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
        value.lVal = *pvargSrc->plVal;
        break;
    case VT_UI1:
        value.bVal = *pvargSrc->pbVal;
        break;
    case VT_R4:
        value.fltVal = *pvargSrc->pfltVal;
        break;
    case VT_R8:
    case VT_DATE:
        value.dblVal = *pvargSrc->pdblVal;
        break;
    case VT_BOOL:
        value.boolVal = *pvargSrc->pboolVal;
        break;
    case VT_ERROR:
        value.scode = *pvargSrc->pscode;
        break;
    case VT_BSTR:
        value.bstrVal = *pvargSrc->pbstrVal;
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        value.punkVal = *pvargSrc->ppunkVal;
        break;
    case VT_VARIANT:
        if ((pvargSrc->pvarVal->vt & VT_BYREF) != 0) {
            return E_INVALIDARG;  // one level only, so a loop cannot recurse
        }
        return VariantCopy(pvarDest, pvargSrc->pvarVal);
    default:
        return DISP_E_BADVARTYPE;
    }
    // `value` borrows the referenced text or object; VariantCopy makes the
    // destination's own.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = VariantCopy(&result, &value);
    if (FAILED(hr)) {
        return hr;
    }
    // Cleared late because the reference may lead to data that the destination itself keeps alive.
    VariantClear(pvarDest);
    *pvarDest = result;
    return S_OK;
}

namespace {

std::string BstrText(BSTR b) {
    std::string s;
    UINT n = SysStringLen(b);
    for (UINT i = 0; i < n; ++i) {
        // Characters from 0x100 up become '?', which loses nothing AsNumber could use, as it
        // accepts none of them. A null BSTR has length 0 and gives an empty string.
        s += b[i] < 0x100 ? static_cast<char>(b[i]) : '?';
    }
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) {
        return {};
    }
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

bool SameText(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The number a value stands for; text must be a whole number or a decimal.
HRESULT AsNumber(const VARIANT& v, double* out) {
    switch (v.vt) {
    case VT_EMPTY:
        *out = 0;
        return S_OK;
    case VT_I2:
        *out = v.iVal;
        return S_OK;
    case VT_I4:
    case VT_INT:
        *out = v.lVal;
        return S_OK;
    // The cast keeps large values positive: stored bits that read as -1 come out as 4294967295.
    case VT_UI4:
    case VT_UINT:
        *out = static_cast<ULONG>(v.lVal);
        return S_OK;
    case VT_UI1:
        *out = v.bVal;
        return S_OK;
    case VT_R4:
        *out = v.fltVal;
        return S_OK;
    case VT_R8:
        *out = v.dblVal;
        return S_OK;
    // Any nonzero boolean counts as -1, the number behind VARIANT_TRUE. True therefore converts to
    // -1 as VT_I2 but overflows as VT_UI1.
    case VT_BOOL:
        *out = v.boolVal != 0 ? -1 : 0;
        return S_OK;
    case VT_BSTR: {
        std::string t = Trim(BstrText(v.bstrVal));
        if (SameText(t, "true") || SameText(t, "#true#")) {
            *out = -1;
            return S_OK;
        }
        if (SameText(t, "false") || SameText(t, "#false#")) {
            *out = 0;
            return S_OK;
        }
        if (t.empty()) {
            return DISP_E_TYPEMISMATCH;
        }
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // strtod takes "inf", "nan" and hex: a number for us is digits.
        bool digits = false;
        // This loop looks at the whole string, while strtod stops at the first character it cannot
        // use. "1e3" gives 1000 and "0x10" fails on the 'x'; "1-2" passes here but fails below,
        // where strtod has stopped at the '-'.
        for (char c : t) {
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
                  c == 'E')) {
                return DISP_E_TYPEMISMATCH;
            }
            digits = digits || std::isdigit(static_cast<unsigned char>(c));
        }
        // A lone "+" has no digit and "1e999" overflows to infinity, so both end as type
        // mismatches.
        if (!digits || end == nullptr || *end != '\0' || !std::isfinite(d)) {
            return DISP_E_TYPEMISMATCH;
        }
        *out = d;
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Rounds before testing the range, so for VT_I2 32767.4 gives 32767, while 32767.5 becomes 32768
// and overflows. Halves go to the even side: 2.5 gives 2 and 3.5 gives 4.
HRESULT ToInteger(double d, double lo, double hi, LONG* out) {
    double r = std::nearbyint(d);  // round half to even, as the system rounds
    // Written as a negated range so that NaN, which fails both comparisons, is refused before the
    // cast, where it would be undefined.
    if (!(r >= lo && r <= hi)) {
        return DISP_E_OVERFLOW;
    }
    *out = static_cast<LONG>(r);
    return S_OK;
}

BSTR TextOf(const std::string& s) { return TvSysAllocStringA(s.c_str()); }

std::string NumberText(double d) {
    char buffer[64];
    // Whole numbers below 1e15 print without an exponent, so 1000000 stays "1000000". The rest get
    // up to 15 significant digits, which yields "0.1" for 0.1 and "1e+15" for 1e15.
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        std::snprintf(buffer, sizeof buffer, "%.0f", d);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15g", d);
    }
    return buffer;
}

// Converts a plain (not by-reference) value into a fresh variant.
HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
    // The caller may pass an uninitialised variant; emptying it first lets VariantChangeTypeEx
    // clear it after a failure.
    VariantInit(out);
    // Requests for the same type end here, so the cases below need not handle text to text or
    // object to object.
    if (src.vt == vt) {
        return VariantCopy(out, &src);
    }
    if (vt == VT_EMPTY) {
        return S_OK;
    }
    // An object stands for its value property unless asked not to.
    if (src.vt == VT_DISPATCH && vt != VT_UNKNOWN) {
        if ((flags & VARIANT_NOVALUEPROP) != 0 || src.pdispVal == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = src.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                          nullptr);
        if (FAILED(hr)) {
            return DISP_E_TYPEMISMATCH;
        }
        if (value.vt == VT_DISPATCH) {
            VariantClear(&value);
            return DISP_E_TYPEMISMATCH;
        }
        // The added flag limits the value lookup to one step, so objects cannot lead to one
        // another without end. `value` belongs to this call and is cleared whatever the outcome.
        hr = Convert(value, static_cast<USHORT>(flags | VARIANT_NOVALUEPROP), vt, out);
        VariantClear(&value);
        return hr;
    }
    double d = 0;
    LONG l = 0;
    HRESULT hr;
    switch (vt) {
    case VT_I2:
        // The integer targets differ only in range: text "12.5" becomes 12 in each, while 40000
        // overflows VT_I2 yet fits VT_I4.
        if (FAILED(hr = AsNumber(src, &d)) || FAILED(hr = ToInteger(d, -32768, 32767, &l))) {
            return hr;
        }
        out->vt = VT_I2;
        out->iVal = static_cast<SHORT>(l);
        return S_OK;
    case VT_I4:
    case VT_INT:
        if (FAILED(hr = AsNumber(src, &d)) || FAILED(hr = ToInteger(d, -2147483648.0, 2147483647.0, &l))) {
            return hr;
        }
        out->vt = vt;
        out->lVal = l;
        return S_OK;
    case VT_UI1:
        if (FAILED(hr = AsNumber(src, &d)) || FAILED(hr = ToInteger(d, 0, 255, &l))) {
            return hr;
        }
        out->vt = VT_UI1;
        out->bVal = static_cast<BYTE>(l);
        return S_OK;
    case VT_R8:
    case VT_R4:
        if (FAILED(hr = AsNumber(src, &d))) {
            return hr;
        }
        out->vt = vt;
        if (vt == VT_R8) {
            out->dblVal = d;
        } else {
            out->fltVal = static_cast<FLOAT>(d);
        }
        return S_OK;
    case VT_BOOL:
        if (FAILED(hr = AsNumber(src, &d))) {
            return hr;
        }
        out->vt = VT_BOOL;
        out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_BSTR: {
        std::string text;
        if (src.vt == VT_BOOL) {
            // Booleans are kept apart from the other numbers because VARIANT_ALPHABOOL asks for
            // words instead of -1 and 0.
            text = (flags & VARIANT_ALPHABOOL) != 0 ? (src.boolVal ? "True" : "False") : (src.boolVal ? "-1" : "0");
        } else if (src.vt == VT_EMPTY) {
            text = "";
        } else if (src.vt == VT_ERROR || src.vt == VT_UNKNOWN || src.vt == VT_NULL) {
            return DISP_E_TYPEMISMATCH;
        } else {
            if (FAILED(hr = AsNumber(src, &d))) {
                return hr;
            }
            text = NumberText(d);
        }
        out->bstrVal = TextOf(text);
        if (out->bstrVal == nullptr) {
            return E_OUTOFMEMORY;
        }
        // vt is set only once the string exists, so a failed allocation leaves `out` empty.
        out->vt = VT_BSTR;
        return S_OK;
    }
    case VT_UNKNOWN:
        if (src.vt != VT_DISPATCH) {
            return DISP_E_TYPEMISMATCH;
        }
        out->vt = VT_UNKNOWN;
        out->punkVal = src.punkVal;
        if (out->punkVal != nullptr) {
            // The result needs its own reference, since the caller clears the source afterwards.
            out->punkVal->AddRef();
        }
        return S_OK;
    case VT_DISPATCH: {
        if (src.vt != VT_UNKNOWN) {
            return DISP_E_TYPEMISMATCH;
        }
        out->vt = VT_DISPATCH;
        if (src.punkVal == nullptr) {
            return S_OK;
        }
        void* p = nullptr;
        // QueryInterface returns a reference already counted, so the pointer moves into `out`
        // without an AddRef.
        if (FAILED(src.punkVal->QueryInterface(IID_IDispatch, &p))) {
            out->vt = VT_EMPTY;
            return E_NOINTERFACE;
        }
        out->pdispVal = static_cast<IDispatch*>(p);
        return S_OK;
    }
    case VT_ERROR:
        if (src.vt == VT_I4 || src.vt == VT_I2) {
            out->vt = VT_ERROR;
            out->scode = src.vt == VT_I4 ? src.lVal : src.iVal;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
}

}  // namespace

STDAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID, USHORT wFlags, VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr) {
        return E_INVALIDARG;
    }
    if ((vt & (VT_BYREF | VT_ARRAY)) != 0) {
        return DISP_E_BADVARTYPE;
    }
    VARIANT plain;
    VariantInit(&plain);
    // Dereferencing first means Convert never meets a VT_BYREF source, and `plain` owns what it
    // holds until it is cleared below.
    HRESULT hr = VariantCopyInd(&plain, pvarSrc);
    if (FAILED(hr)) {
        return hr;
    }
    VARIANT result;
    hr = Convert(plain, wFlags, vt, &result);
    VariantClear(&plain);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The destination may be the source itself: it is cleared only now.
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}

STDAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, 0, wFlags, vt);
}
