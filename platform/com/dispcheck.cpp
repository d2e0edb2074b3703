// The check that a dispatch map and its type library say the same.
#include <framework/afxdisp.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One member as the type library gives it, in the terms a dispatch map entry uses, so that the two
// can be compared field by field. A property leaves params empty. What still has matched false
// after the map has been walked is missing from the map.
struct Described {
    std::string name;
    DISPID id;
    bool method;
    VARTYPE vt;
    std::vector<VARTYPE> params;
    bool matched = false;
};

std::string Narrow(BSTR b) {
    char text[256];
    TvBstrToA(b, text, sizeof text);
    return text;
}

// Case is ignored and the locale is the invariant one, so the answer does not depend on the user's
// settings: "Count" equals "count" everywhere.
bool SameName(const std::string& a, LPCSTR b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b, -1) == CSTR_EQUAL;
}

std::vector<Described> Describe(ITypeInfo* info) {
    std::vector<Described> out;
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) {
        return out;
    }
    for (UINT i = 0; i < attr->cVars; ++i) {
        VARDESC* v = nullptr;
        // A member that cannot be read is left out of the list; if the map has it, it is then
        // reported as not in the type library.
        if (FAILED(info->GetVarDesc(i, &v))) {
            continue;
        }
        BSTR name = nullptr;
        info->GetDocumentation(v->memid, &name, nullptr, nullptr, nullptr);
        out.push_back({Narrow(name), v->memid, false, v->elemdescVar.tdesc.vt, {}});
        SysFreeString(name);
        info->ReleaseVarDesc(v);
    }
    for (UINT i = 0; i < attr->cFuncs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f))) {
            continue;
        }
        BSTR name = nullptr;
        info->GetDocumentation(f->memid, &name, nullptr, nullptr, nullptr);
        Described d{Narrow(name), f->memid, true, f->elemdescFunc.tdesc.vt, {}};
        // A type library writes VT_VOID for a method that returns nothing, and the map side is
        // compared as VT_EMPTY. Without this step such a method would be reported as a type
        // mismatch.
        if (d.vt == VT_VOID) {
            d.vt = VT_EMPTY;
        }
        for (SHORT k = 0; k < f->cParams; ++k) {
            d.params.push_back(f->lprgelemdescParam[k].tdesc.vt);
        }
        out.push_back(d);
        SysFreeString(name);
        info->ReleaseFuncDesc(f);
    }
    info->ReleaseTypeAttr(attr);
    return out;
}

// The enumeration passes its callback a single untyped pointer, so the list and the report travel
// together in one object.
struct Context {
    std::vector<Described>* described;
    std::string report;
};

// The format must take the name first and then at most two longs; formats that use only the name
// ignore the rest. A line is cut at 255 characters.
void Line(std::string* report, const char* format, const char* name, long a = 0, long b = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, name, a, b);
    *report += text;
    *report += '\n';
}

}  // namespace

// Works in two passes: the map's entries are looked up in the library's list, then the list is
// searched for members no entry claimed. TRUE means that neither pass wrote a line.
AFX_EXPORT BOOL AfxCheckDispatchMap(const CAutomationTarget* pTarget, ITypeInfo* pDispInterface, CString* pReport) {
    if (pTarget == nullptr || pDispInterface == nullptr) {
        if (pReport != nullptr) {
            *pReport = "nothing to check\n";
        }
        return FALSE;
    }
    std::vector<Described> described = Describe(pDispInterface);
    Context ctx{&described, {}};
    pTarget->EnumDispEntries(
        [](void* p, DISPID id, const AFX_DISPMAP_ENTRY& e) {
            auto* c = static_cast<Context*>(p);
            Described* d = nullptr;
            for (Described& x : *c->described) {
                if (SameName(x.name, e.lpszName)) {
                    d = &x;
                }
            }
            if (d == nullptr) {
                Line(&c->report, "%s: in the dispatch map, not in the type library", e.lpszName);
                return;
            }
            // Set before the finer checks, so that a member that differs is reported for its
            // difference and not also as missing.
            d->matched = true;
            if (d->id != id) {
                Line(&c->report, "%s: dispid %ld in the map, %ld in the type library", e.lpszName, id, d->id);
            }
            bool method = e.nFlags == afxDispMethod;
            // A method and a property have no comparable types or parameters, so the check of this
            // entry ends here.
            if (method != d->method) {
                Line(&c->report, method ? "%s: a method in the map, a property in the type library"
                                        : "%s: a property in the map, a method in the type library",
                     e.lpszName);
                return;
            }
            if (e.vt != d->vt) {
                Line(&c->report, "%s: type %ld in the map, %ld in the type library", e.lpszName, e.vt, d->vt);
            }
            if (method) {
                std::vector<VARTYPE> params;
                // Each byte of the string is one parameter's VARTYPE: VT_I2 followed by VT_BSTR
                // gives {2, 8}. The cast to BYTE keeps values above 127 from being sign-extended.
                for (const char* t = e.lpszParams; *t != '\0'; ++t) {
                    params.push_back(static_cast<BYTE>(*t));
                }
                if (params != d->params) {
                    Line(&c->report, "%s: %ld parameters in the map, %ld in the type library (or of other types)",
                         e.lpszName, static_cast<long>(params.size()), static_cast<long>(d->params.size()));
                }
            }
        },
        &ctx);
    for (const Described& d : described) {
        if (!d.matched) {
            Line(&ctx.report, "%s: in the type library, not in the dispatch map", d.name.c_str());
        }
    }
    if (pReport != nullptr) {
        *pReport = ctx.report.c_str();
    }
    return ctx.report.empty() ? TRUE : FALSE;
}
