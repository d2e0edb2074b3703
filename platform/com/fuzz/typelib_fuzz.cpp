// The type-library loader over any bytes: a module's file is outside input.
// What loads is read through every ITypeInfo call, so a blob that passes the
// loader's checks cannot make a reader step outside it.
#include <platform/com.h>

#include <cstddef>
#include <cstdint>

namespace {

// Loads a type library from the input bytes and walks whatever the loader accepts. The entry point
// goes through the types by index and hands each to ReadType, which reads its functions, variables
// and implemented types. Each descriptor, name and interface obtained is given back before the
// next one is asked for, so a leak or a bad read shows up as such.
void ReadType(ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) {
        return;
    }
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (SUCCEEDED(info->GetFuncDesc(i, &f))) {
            BSTR names[8] = {};
            UINT n = 0;
            if (SUCCEEDED(info->GetNames(f->memid, names, 8, &n))) {
                // The 8 passed to GetNames caps the array; only the n names reported are freed.
                for (UINT k = 0; k < n; ++k) {
                    SysFreeString(names[k]);
                }
            }
            info->ReleaseFuncDesc(f);
        }
    }
    for (UINT i = 0; i < attr->cVars; ++i) {
        VARDESC* v = nullptr;
        if (SUCCEEDED(info->GetVarDesc(i, &v))) {
            // Both start as null since the call's result is ignored, and SysFreeString accepts
            // null.
            BSTR name = nullptr, doc = nullptr;
            info->GetDocumentation(v->lpvarValue != nullptr ? v->lpvarValue->lVal : v->memid, &name, &doc, nullptr,
                                   nullptr);
            SysFreeString(name);
            SysFreeString(doc);
            info->ReleaseVarDesc(v);
        }
    }
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        HREFTYPE ref = 0;
        ITypeInfo* other = nullptr;
        // The referenced type is only opened and its attributes read. Without recursion, types
        // that refer to each other cannot keep the walk going.
        if (SUCCEEDED(info->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(info->GetRefTypeInfo(ref, &other))) {
            TYPEATTR* oa = nullptr;
            if (SUCCEEDED(other->GetTypeAttr(&oa))) {
                other->ReleaseTypeAttr(oa);
            }
            other->Release();
        }
    }
    // Released last, because the loops above take their counts from attr.
    info->ReleaseTypeAttr(attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ITypeLib* lib = nullptr;
    if (FAILED(TvLoadTypeLibFromMemory(data, size, &lib))) {
        if (lib != nullptr) {
            __builtin_trap();  // a refused blob hands out nothing
        }
        return 0;
    }
    BSTR name = nullptr, doc = nullptr;
    // Member id -1 asks for the documentation of the library itself.
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    SysFreeString(name);
    SysFreeString(doc);
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (SUCCEEDED(lib->GetTypeInfo(i, &info))) {
            ReadType(info);
            info->Release();
        }
    }
    lib->Release();
    return 0;
}
