// Invoke with any DISPPARAMS over an automation object with a method of
// four longs, a text property, a BOOL member, a read-only property and a
// raising method: no crash, no leak, every answer a result code.
#include <framework/afxdisp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Turns raw bytes into a series of Invoke calls on one live automation object and traps when an
// answer breaks a rule. Each pass of the loop takes a member id, flags, arguments and named ids
// from the input through Reader, builds DISPPARAMS over local vectors and calls the target's
// IDispatch. The target stays the same through a run, so a property put by one call can be read by
// a later one. The vectors keep ownership of the argument storage until the call has returned.
class CFuzzTarget : public CCmdTarget, public CAutomationTarget {
public:
    CFuzzTarget() { EnableAutomation(); }
    LONG m_count = 0;
    BOOL m_flag = FALSE;
    CString m_text;
    // XOR is defined for all four values, where adding arbitrary longs could overflow.
    LONG Add4(LONG a, LONG b, LONG c, LONG d) { return a ^ b ^ c ^ d; }
    CString GetText() { return m_text; }
    void SetText(LPCSTR t) { m_text = t; }
    LONG GetReadOnly() { return 1; }
    void Raise() { ThrowError(1001, "raised"); }
    // Converts into a separate variant and leaves that uncleared, because its string becomes the
    // return value and belongs to the caller. A failed conversion returns a fresh string instead,
    // so the caller frees the result the same way in both cases.
    BSTR Echo(const VARIANT& v) {
        VARIANT t;
        VariantInit(&t);
        BSTR out = SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR)) ? t.bstrVal : TvSysAllocStringA("");
        return out;
    }
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(CFuzzTarget, CAutomationTarget)
    DISP_PROPERTY(CFuzzTarget, "Count", m_count, VT_I4)
    DISP_PROPERTY(CFuzzTarget, "Flag", m_flag, VT_BOOL)
    DISP_PROPERTY_EX(CFuzzTarget, "Text", GetText, SetText, VT_BSTR)
    DISP_PROPERTY_EX(CFuzzTarget, "ReadOnly", GetReadOnly, SetNotSupported, VT_I4)
    DISP_FUNCTION(CFuzzTarget, "Add4", Add4, VT_I4, VTS_I4 VTS_I4 VTS_I4 VTS_I4)
    DISP_FUNCTION(CFuzzTarget, "Raise", Raise, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION(CFuzzTarget, "Echo", Echo, VT_BSTR, VTS_VARIANT)
END_DISPATCH_MAP()

struct Reader {
    const uint8_t* p;
    size_t n;
    // Gives 0 once the input is used up, so a call begun on the last byte is still built
    // completely.
    uint8_t Byte() {
        if (n == 0) {
            return 0;
        }
        --n;
        return *p++;
    }
    // Takes the high byte first: 00 00 01 02 gives 258. The shift is done unsigned to keep the
    // sign bit out of it.
    LONG Long() {
        LONG v = 0;
        for (int i = 0; i < 4; ++i) {
            v = static_cast<LONG>((static_cast<ULONG>(v) << 8) | Byte());
        }
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_BOOL, VT_ERROR, VT_UI1,
                                     VT_DISPATCH, VT_UNKNOWN, VT_VARIANT, 0x7F};
    Reader in{data, size};
    auto* target = new CFuzzTarget;
    // FALSE asks for no extra reference, so disp is not released; the one from new goes at the
    // end.
    IDispatch* disp = target->GetIDispatch(FALSE);
    while (in.n > 0) {
        // Ids run from -1 to 8. The bit set below turns 3 into 0x10003 but leaves -1 as it is.
        DISPID id = static_cast<DISPID>(in.Byte() % 10) - 1;
        if (in.Byte() & 1) {
            id |= 0x10000;
        }
        WORD flags = in.Byte() & 0x0F;
        UINT cArgs = in.Byte() % 7;
        // The + 1 avoids a division by zero without arguments and keeps named arguments within the
        // total.
        UINT cNamed = in.Byte() % (cArgs + 1);
        std::vector<VARIANT> args(cArgs);
        std::vector<DISPID> named(cNamed);
        // Storage that by-reference arguments point at.
        std::vector<VARIANT> cells(cArgs);  // a union as large as any value
        std::vector<BSTR> texts(cArgs, nullptr);
        std::vector<VARIANT> inner(cArgs);
        for (UINT i = 0; i < cArgs; ++i) {
            VARIANT& v = args[i];
            VariantInit(&v);
            VariantInit(&inner[i]);
            uint8_t kind = in.Byte();
            // One byte picks both type and passing mode: 0x85 is 133, 133 % 13 is 3, so VT_I4, and
            // the high bit makes it by reference.
            VARTYPE vt = kTypes[kind % (sizeof kTypes / sizeof kTypes[0])];
            bool byref = (kind & 0x80) != 0;
            LONG value = in.Long();
            if (vt == VT_BSTR) {
                UINT len = in.Byte() % 12;
                texts[i] = SysAllocStringLen(nullptr, len);
                for (UINT k = 0; k < len; ++k) {
                    texts[i][k] = static_cast<OLECHAR>(in.Byte());
                }
            }
            if (byref) {
                v.vt = static_cast<VARTYPE>(vt | VT_BYREF);
                VariantInit(&cells[i]);
                cells[i].lVal = value;
                if (vt == VT_BSTR) {
                    v.pbstrVal = &texts[i];
                } else if (vt == VT_VARIANT) {
                    // The inner variant is a plain long, so a reference leads only one level down.
                    inner[i].vt = VT_I4;
                    inner[i].lVal = value;
                    v.pvarVal = &inner[i];
                } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
                    v.vt = VT_I4;  // no object pointers to point at
                    v.lVal = value;
                } else {
                    v.byref = &cells[i].lVal;
                }
            } else {
                v.vt = vt;
                if (vt == VT_BSTR) {
                    v.bstrVal = texts[i];
                } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
                    v.punkVal = nullptr;
                } else if (vt == VT_R8) {
                    v.dblVal = static_cast<double>(value) / 7.0;
                } else {
                    // Narrower types read part of this long, so a VT_BOOL may hold something other
                    // than 0 or -1.
                    v.lVal = value;
                }
            }
        }
        for (UINT i = 0; i < cNamed; ++i) {
            named[i] = (in.Byte() & 1) ? DISPID_PROPERTYPUT : static_cast<DISPID>(in.Byte());
        }
        DISPPARAMS params = {cArgs ? args.data() : nullptr, cNamed ? named.data() : nullptr, cArgs, cNamed};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        UINT argErr = 0;
        HRESULT hr = disp->Invoke(id, IID_NULL, 0, flags, &params, (in.Byte() & 1) ? &result : nullptr, &excep,
                                  &argErr);
        if (FAILED(hr) && result.vt != VT_EMPTY) {
            __builtin_trap();  // a failed call hands out nothing
        }
        // The reported index must name a passed argument. With no arguments even 0 fails, so a
        // call without any may not answer type mismatch.
        if (hr == DISP_E_TYPEMISMATCH && argErr >= cArgs) {
            __builtin_trap();
        }
        VariantClear(&result);
        TvClearExcepInfo(&excep);
        // The strings are freed here and not by clearing args, whose variants only borrow them.
        for (UINT i = 0; i < cArgs; ++i) {
            SysFreeString(texts[i]);
        }
    }
    target->ExternalRelease();
    return 0;
}
