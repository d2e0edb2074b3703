// Type libraries: the blob tvodl writes (typelib_format.h), checked whole
// when it is loaded and then read through ITypeLib and ITypeInfo.
#include <platform/com.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "typelib_format.h"

namespace {

struct Param {
    std::string name;
    VARTYPE vt;
};

// One record serves four kinds of member, and memid changes meaning with kind: the dispid of a
// property or method, the value of an enum constant, or, for a coclass entry, the index of the
// interface in Library::types. Code that searches by memid must therefore look at kind too.
struct Member {
    std::int32_t memid;
    std::string name, help;
    std::uint16_t kind;
    VARTYPE vt;
    std::uint32_t flags;
    std::vector<Param> params;
};

// The kind is later cast straight to TYPEKIND, so the numbers in the blob have to be those of that
// enumeration.
struct Type {
    std::uint32_t kind;
    GUID guid;
    std::string name, help;
    std::uint32_t flags;
    std::vector<Member> members;
};

// An owning copy of everything in the blob, with no pointers back into it. That is what lets
// LoadTypeLib unload the module as soon as the library has been built.
struct Library {
    GUID libid;
    WORD major, minor;
    LCID lcid;
    std::string name, help;
    std::vector<Type> types;
};

// Copies byte for byte, so the blob's GUID must have the size and layout of GUID.
GUID FromBlob(const tlb::Guid& g) {
    GUID out;
    std::memcpy(&out, &g, sizeof out);
    return out;
}

// Reads and checks the whole blob; false at the first thing out of place.
class Reader {
public:
    // Borrows the bytes, which must outlive the Reader; the strings and records that Read stores
    // are copies.
    Reader(const std::uint8_t* p, size_t n) : p_(p), n_(n) {}

    // Checks each table before walking it, so the accessors further down can use indices and
    // counts without testing them again. On failure lib may be partly filled, and the caller has
    // to discard it.
    HRESULT Read(Library* lib) {
        tlb::Header h;
        if (!Get(0, &h) || std::memcmp(h.magic, tlb::kMagic, 4) != 0) {
            return TYPE_E_INVDATAREAD;
        }
        // Tested after the magic and before any offset is used: a blob of this format in another
        // version gets its own error code, and its remaining fields are not interpreted.
        if (h.version != tlb::kVersion) {
            return TYPE_E_UNSUPFORMAT;
        }
        // Span has to come first, since the second test reads the area's last byte. With offset
        // 400 and size 100 that is byte 499; as it is NUL, any string that starts inside the area
        // also ends inside it. An empty area is allowed, and then only absent strings are
        // accepted.
        if (!Span(h.stringsOffset, h.stringsSize, 1) || (h.stringsSize > 0 && p_[h.stringsOffset + h.stringsSize - 1] != 0)) {
            return TYPE_E_INVDATAREAD;
        }
        // Str depends on these two fields, so they are set before the first name is read.
        strings_ = h.stringsOffset;
        stringsSize_ = h.stringsSize;
        if (!Span(h.typesOffset, h.typeCount, sizeof(tlb::Type))) {
            return TYPE_E_INVDATAREAD;
        }
        lib->libid = FromBlob(h.libid);
        lib->major = h.major;
        lib->minor = h.minor;
        lib->lcid = h.lcid;
        if (!Str(h.name, &lib->name) || !Str(h.helpString, &lib->help)) {
            return TYPE_E_INVDATAREAD;
        }
        for (std::uint32_t i = 0; i < h.typeCount; ++i) {
            tlb::Type t{};
            // The result can be ignored because the Span call above covered the whole type table.
            // The record is copied out rather than pointed at, so the blob needs no particular
            // alignment.
            Get(h.typesOffset + static_cast<size_t>(i) * sizeof t, &t);
            Type out;
            out.kind = t.kind;
            out.guid = FromBlob(t.guid);
            out.flags = t.flags;
            // The limit of 0xFFFF members keeps the 16-bit counters filled in by GetTypeAttr from
            // wrapping. The member table's range is checked here, before the loop reads from it.
            if ((t.kind != tlb::kEnum && t.kind != tlb::kDispatch && t.kind != tlb::kCoclass) ||
                !Str(t.name, &out.name) || !Str(t.helpString, &out.help) ||
                !Span(t.membersOffset, t.memberCount, sizeof(tlb::Member)) || t.memberCount > 0xFFFF) {
                return TYPE_E_INVDATAREAD;
            }
            for (std::uint32_t k = 0; k < t.memberCount; ++k) {
                tlb::Member m{};
                Get(t.membersOffset + static_cast<size_t>(k) * sizeof m, &m);
                Member mo{m.memid, {}, {}, m.kind, m.vt, m.flags, {}};
                // Enumerations hold constants and coclasses hold interface entries, one kind each.
                // A dispinterface accepts two kinds, so it is tested separately and the 0 here is
                // not used.
                std::uint16_t expected = t.kind == tlb::kEnum ? tlb::kConst : t.kind == tlb::kCoclass ? tlb::kImpl : 0;
                bool kindOk = t.kind == tlb::kDispatch ? (m.kind == tlb::kProperty || m.kind == tlb::kMethod)
                                                       : m.kind == expected;
                // At most 0x7FFF parameters are let through because GetFuncDesc stores the count
                // in a SHORT, where a larger one would turn negative. Parameters on anything but a
                // method are refused.
                if (!kindOk || !Str(m.name, &mo.name) || !Str(m.helpString, &mo.help) ||
                    !Span(m.paramsOffset, m.paramCount, sizeof(tlb::Param)) || m.paramCount > 0x7FFF ||
                    (m.kind != tlb::kMethod && m.paramCount != 0)) {
                    return TYPE_E_INVDATAREAD;
                }
                // For a coclass entry memid is an index into the type table: with six types, 0 to
                // 5 pass. Negative values are refused before the cast to unsigned. The bound is
                // the header's count and not lib->types.size(), as the entry may refer to a type
                // that has not been read yet.
                if (m.kind == tlb::kImpl && (m.memid < 0 || static_cast<std::uint32_t>(m.memid) >= h.typeCount)) {
                    return TYPE_E_INVDATAREAD;
                }
                for (std::uint32_t q = 0; q < m.paramCount; ++q) {
                    tlb::Param pr{};
                    Get(m.paramsOffset + static_cast<size_t>(q) * sizeof pr, &pr);
                    Param po{{}, pr.vt};
                    if (!Str(pr.name, &po.name)) {
                        return TYPE_E_INVDATAREAD;
                    }
                    mo.params.push_back(po);
                }
                out.members.push_back(std::move(mo));
            }
            lib->types.push_back(std::move(out));
        }
        // A coclass names dispinterfaces only.
        for (const Type& t : lib->types) {
            for (const Member& m : t.members) {
                if (m.kind == tlb::kImpl && lib->types[static_cast<size_t>(m.memid)].kind != tlb::kDispatch) {
                    return TYPE_E_INVDATAREAD;
                }
            }
        }
        return S_OK;
    }

private:
    // Tells whether count records of size bytes fit from offset on. Dividing the remaining space
    // avoids a product that could overflow, and the first test keeps the subtraction from
    // wrapping. With 100 bytes, offset 60 and size 40, one record fits and two do not. A count of
    // 0 passes even at the very end; size must not be 0.
    bool Span(std::uint64_t offset, std::uint64_t count, std::uint64_t size) const {
        return offset <= n_ && count <= (n_ - offset) / size;
    }
    // Copies one record out, or leaves out untouched and returns false when it would reach past
    // the end. T has to be a plain struct that memcpy can fill.
    template <class T>
    bool Get(size_t offset, T* out) const {
        if (!Span(offset, 1, sizeof(T))) {
            return false;
        }
        std::memcpy(out, p_ + offset, sizeof(T));
        return true;
    }
    // Offsets count from the start of the string area, not of the blob. The marker kNoString
    // yields an empty string and succeeds; any other offset at or past the area's end is an error.
    bool Str(std::uint32_t offset, std::string* out) const {
        if (offset == tlb::kNoString) {
            out->clear();
            return true;
        }
        if (offset >= stringsSize_) {
            return false;
        }
        *out = reinterpret_cast<const char*>(p_ + strings_ + offset);  // the area ends in a NUL
        return true;
    }

    const std::uint8_t* p_;
    size_t n_;
    size_t strings_ = 0;
    size_t stringsSize_ = 0;
};

// The caller owns the new string and frees it with SysFreeString.
BSTR Bstr(const std::string& s) { return TvSysAllocStringA(s.c_str()); }

// A null out pointer means that the caller does not want this string, so none is allocated for it.
void SetOut(BSTR* out, const std::string& s) {
    if (out != nullptr) {
        *out = Bstr(s);
    }
}

// Keeps the low byte of each code unit below 0x100 and puts '?' for the others, so the euro sign,
// 0x20AC, becomes '?'. A null pointer gives an empty string.
std::string Narrow(LPCOLESTR text) {
    std::string out;
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        out += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

// The invariant locale keeps the match the same whatever the user's language setting is; both
// lengths are -1, so the strings are read up to their NUL.
bool SameName(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

class TypeLib;

// A small view: a counted pointer to the library and an index into its types. GetTypeInfo makes a
// new one for each request, so two infos for the same type are different objects and pointers to
// them should not be compared.
class TypeInfo final : public ITypeInfo {
public:
    TypeInfo(TypeLib* lib, UINT index);

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeInfo)) {
            *ppv = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** pp) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC** pp) override;
    HRESULT GetVarDesc(UINT index, VARDESC** pp) override;
    HRESULT GetNames(MEMBERID memid, BSTR* names, UINT cMax, UINT* pc) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* p) override;
    HRESULT GetImplTypeFlags(UINT index, INT* p) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT cNames, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) override;
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** pp) override;
    HRESULT GetContainingTypeLib(ITypeLib** pp, UINT* index) override;
    void ReleaseTypeAttr(TYPEATTR* p) override { delete p; }
    // Undoes the two allocations of GetFuncDesc, the parameter array first, while the descriptor
    // that points to it still exists.
    void ReleaseFuncDesc(FUNCDESC* p) override {
        if (p != nullptr) {
            delete[] p->lprgelemdescParam;
            delete p;
        }
    }
    // The value pointer is null for properties, for which delete does nothing; for constants it is
    // the VARIANT made in GetVarDesc.
    void ReleaseVarDesc(VARDESC* p) override {
        if (p != nullptr) {
            delete p->lpvarValue;
            delete p;
        }
    }

private:
    const Type& T() const;
    // The n-th member of a kind (functions: methods; variables: properties
    // and constants).
    const Member* Nth(bool functions, UINT index) const {
        UINT seen = 0;
        for (const Member& m : T().members) {
            bool isFunc = m.kind == tlb::kMethod;
            bool isVar = m.kind == tlb::kProperty || m.kind == tlb::kConst;
            if ((functions ? isFunc : isVar) && seen++ == index) {
                return &m;
            }
        }
        return nullptr;
    }
    // Coclass entries are passed over because their memid is a type index and could equal a dispid
    // by chance. If an id occurs twice, the first member wins.
    const Member* ByMemid(MEMBERID memid) const {
        for (const Member& m : T().members) {
            if (m.kind != tlb::kImpl && m.memid == memid) {
                return &m;
            }
        }
        return nullptr;
    }
    // Returns the interface entry at a position among the coclass entries, or null past the end;
    // both reference methods below turn that null into TYPE_E_ELEMENTNOTFOUND.
    const Member* Impl(UINT index) const {
        UINT seen = 0;
        for (const Member& m : T().members) {
            if (m.kind == tlb::kImpl && seen++ == index) {
                return &m;
            }
        }
        return nullptr;
    }

    TypeLib* lib_;
    UINT index_;
    // Starts at 1: the new object's first reference belongs to whoever asked for it, so
    // GetTypeInfo does not call AddRef.
    ULONG refs_ = 1;
};

// Owns the decoded library, which does not change after construction. Type infos read it by
// reference, relying on that and on the reference each of them holds.
class TypeLib final : public ITypeLib {
public:
    explicit TypeLib(Library lib) : lib_(std::move(lib)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeLib)) {
            *ppv = static_cast<ITypeLib*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ may not be read once the object has been
        // deleted.
        ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    UINT GetTypeInfoCount() override { return static_cast<UINT>(lib_.types.size()); }
    // The one place where a TypeInfo is created. The range check here is what lets TypeInfo::T
    // index the vector without checking.
    HRESULT GetTypeInfo(UINT index, ITypeInfo** pp) override {
        if (pp == nullptr) {
            return E_INVALIDARG;
        }
        *pp = nullptr;
        if (index >= lib_.types.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *pp = new TypeInfo(this, index);
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* p) override {
        if (p == nullptr) {
            return E_INVALIDARG;
        }
        if (index >= lib_.types.size()) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *p = static_cast<TYPEKIND>(lib_.types[index].kind);
        return S_OK;
    }
    // Searches in table order and returns the first type with this GUID. The out pointer stays
    // null when there is none.
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** pp) override {
        if (pp == nullptr) {
            return E_INVALIDARG;
        }
        *pp = nullptr;
        for (UINT i = 0; i < lib_.types.size(); ++i) {
            if (IsEqualGUID(lib_.types[i].guid, guid)) {
                return GetTypeInfo(i, pp);
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** pp) override {
        if (pp == nullptr) {
            return E_INVALIDARG;
        }
        *pp = new TLIBATTR{lib_.libid, lib_.lcid, SYS_WIN32, lib_.major, lib_.minor, 0};
        return S_OK;
    }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) override {
        // The size is cast to INT so that the comparison is signed; as unsigned numbers, -1 would
        // be larger than any size and the library's own entry would be refused.
        if (index < -1 || index >= static_cast<INT>(lib_.types.size())) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        const std::string& n = index == -1 ? lib_.name : lib_.types[static_cast<size_t>(index)].name;
        const std::string& h = index == -1 ? lib_.help : lib_.types[static_cast<size_t>(index)].help;
        SetOut(name, n);
        SetOut(doc, h);
        if (ctx != nullptr) {
            *ctx = 0;
        }
        if (file != nullptr) {
            *file = nullptr;
        }
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* p) override { delete p; }

    const Library& Lib() const { return lib_; }

private:
    Library lib_;
    ULONG refs_ = 1;
};

// The reference taken here keeps the library alive after the caller has released its own, as
// TvComClassTypeInfo does before it returns the type info.
TypeInfo::TypeInfo(TypeLib* lib, UINT index) : lib_(lib), index_(index) { lib_->AddRef(); }

// A type info lives as long as its own references; it holds its library.
ULONG TypeInfo::AddRef() { return ++refs_; }
ULONG TypeInfo::Release() {
    ULONG left = --refs_;
    if (left == 0) {
        // This may destroy the library, so nothing after it may call T(). The count to return is
        // already in a local.
        lib_->Release();
        delete this;
    }
    return left;
}

// The reference stays valid for as long as this object lives, since lib_ is held and its vector of
// types is not modified.
const Type& TypeInfo::T() const { return lib_->Lib().types[index_]; }

HRESULT TypeInfo::GetTypeAttr(TYPEATTR** pp) {
    if (pp == nullptr) {
        return E_INVALIDARG;
    }
    const Type& t = T();
    auto* a = new TYPEATTR{};
    a->guid = t.guid;
    a->lcid = lib_->Lib().lcid;
    a->memidConstructor = MEMBERID_NIL;
    a->memidDestructor = MEMBERID_NIL;
    a->typekind = static_cast<TYPEKIND>(t.kind);
    // Sorts members into the same three groups as Nth and Impl, so each count is the upper bound
    // for the index of GetFuncDesc, GetVarDesc or GetImplTypeFlags. Anything that is neither a
    // method nor an interface entry counts as a variable.
    for (const Member& m : t.members) {
        if (m.kind == tlb::kMethod) {
            ++a->cFuncs;
        } else if (m.kind == tlb::kImpl) {
            ++a->cImplTypes;
        } else {
            ++a->cVars;
        }
    }
    // The flags are passed on without translation, so the bits in the blob have to be the
    // TYPEFLAG_ bits.
    a->wTypeFlags = static_cast<WORD>(t.flags);
    a->wMajorVerNum = lib_->Lib().major;
    a->wMinorVerNum = lib_->Lib().minor;
    *pp = a;
    return S_OK;
}

HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** pp) {
    if (pp == nullptr) {
        return E_INVALIDARG;
    }
    const Member* m = Nth(true, index);
    if (m == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    auto* f = new FUNCDESC{};
    f->memid = m->memid;
    f->funckind = FUNC_DISPATCH;
    f->invkind = INVOKE_FUNC;
    f->cParams = static_cast<SHORT>(m->params.size());
    // One element more than there are parameters, so a method without any still has an element to
    // point at. cParams holds the true count.
    f->lprgelemdescParam = new ELEMDESC[m->params.size() + 1]{};
    for (size_t i = 0; i < m->params.size(); ++i) {
        f->lprgelemdescParam[i].tdesc.vt = m->params[i].vt;
    }
    // A method stored with VT_EMPTY returns nothing, which a function descriptor expresses as
    // VT_VOID.
    f->elemdescFunc.tdesc.vt = m->vt == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : m->vt;
    f->wFuncFlags = static_cast<WORD>(m->flags & tlb::kHidden);
    *pp = f;
    return S_OK;
}

HRESULT TypeInfo::GetVarDesc(UINT index, VARDESC** pp) {
    if (pp == nullptr) {
        return E_INVALIDARG;
    }
    const Member* m = Nth(false, index);
    if (m == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    auto* v = new VARDESC{};
    v->memid = m->memid;
    v->elemdescVar.tdesc.vt = m->vt;
    v->wVarFlags = static_cast<WORD>(m->flags & (tlb::kReadOnly | tlb::kHidden));
    // For a constant the stored memid is really its value, so it moves into the VARIANT and the
    // descriptor's own id becomes MEMBERID_NIL. For probeBlue that gives lVal 16. To get its name
    // a caller passes the value, not the descriptor's memid, to GetDocumentation.
    if (m->kind == tlb::kConst) {
        v->varkind = VAR_CONST;
        v->lpvarValue = new VARIANT{};
        v->lpvarValue->vt = VT_I4;
        v->lpvarValue->lVal = m->memid;
        v->memid = MEMBERID_NIL;
    } else {
        v->varkind = VAR_DISPATCH;
    }
    *pp = v;
    return S_OK;
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR* names, UINT cMax, UINT* pc) {
    if (names == nullptr || pc == nullptr) {
        return E_INVALIDARG;
    }
    *pc = 0;
    const Member* m = ByMemid(memid);
    // Enumerations are refused because their memid is a value and not an id.
    if (m == nullptr || T().kind == tlb::kEnum) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    if (cMax == 0) {
        return S_OK;
    }
    // *pc is both the count returned and the next free slot. With cMax 3, Add4 and its first two
    // parameters are stored and the call still succeeds. The caller frees as many strings as *pc
    // says.
    names[(*pc)++] = Bstr(m->name);
    for (const Param& p : m->params) {
        if (*pc >= cMax) {
            break;
        }
        names[(*pc)++] = Bstr(p.name);
    }
    return S_OK;
}

// The reference handed out is simply the index of the interface in the library's type table,
// checked when the blob was read. It has a meaning only for GetRefTypeInfo in the same library.
HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* p) {
    if (p == nullptr) {
        return E_INVALIDARG;
    }
    const Member* m = Impl(index);
    if (m == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *p = static_cast<HREFTYPE>(m->memid);
    return S_OK;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT* p) {
    if (p == nullptr) {
        return E_INVALIDARG;
    }
    const Member* m = Impl(index);
    if (m == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *p = static_cast<INT>(m->flags & (tlb::kImplDefault | tlb::kImplSource));
    return S_OK;
}

// The first name is the member; the others are parameters of that member, and their ids are
// positions from 0. For "Add4" and "d" the result is 4 and 3, d being the fourth parameter.
HRESULT TypeInfo::GetIDsOfNames(LPOLESTR* names, UINT cNames, MEMBERID* ids) {
    if (names == nullptr || ids == nullptr || cNames == 0) {
        return E_INVALIDARG;
    }
    std::string wanted = Narrow(names[0]);
    const Member* found = nullptr;
    for (const Member& m : T().members) {
        // Enum constants are left out because their memid is a value, so a lookup in an
        // enumeration ends in DISP_E_UNKNOWNNAME.
        if (m.kind != tlb::kImpl && m.kind != tlb::kConst && SameName(m.name, wanted)) {
            found = &m;
            break;
        }
    }
    if (found == nullptr) {
        // With no member there is nothing to look the parameters up in, so each id is cleared and
        // the caller is left with no stale numbers.
        for (UINT i = 0; i < cNames; ++i) {
            ids[i] = MEMBERID_NIL;
        }
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = found->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < cNames; ++i) {
        ids[i] = MEMBERID_NIL;
        std::string pn = Narrow(names[i]);
        for (size_t k = 0; k < found->params.size(); ++k) {
            if (SameName(found->params[k].name, pn)) {
                ids[i] = static_cast<MEMBERID>(k);
            }
        }
        // An unknown parameter does not end the loop: its id stays MEMBERID_NIL, the others are
        // still resolved, and the call as a whole reports DISP_E_UNKNOWNNAME.
        if (ids[i] == MEMBERID_NIL) {
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

// Finds the two strings first and writes the outputs afterwards, so an unknown id leaves the
// caller's pointers untouched. MEMBERID_NIL is tested first and names the type itself. The help
// context is returned as 0 and the help file as null.
HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* ctx, BSTR* file) {
    const std::string* n = nullptr;
    const std::string* h = nullptr;
    if (memid == MEMBERID_NIL) {
        n = &T().name;
        h = &T().help;
    } else if (T().kind == tlb::kEnum) {
        // Enum constants are documented by value.
        for (const Member& m : T().members) {
            if (m.memid == memid) {
                n = &m.name;
                h = &m.help;
                break;
            }
        }
    } else if (const Member* m = ByMemid(memid)) {
        n = &m->name;
        h = &m->help;
    }
    if (n == nullptr) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    SetOut(name, *n);
    SetOut(doc, *h);
    if (ctx != nullptr) {
        *ctx = 0;
    }
    if (file != nullptr) {
        *file = nullptr;
    }
    return S_OK;
}

// The reference is a type index, so GetTypeInfo does the range check, and an invalid one gives
// TYPE_E_ELEMENTNOTFOUND.
HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** pp) { return lib_->GetTypeInfo(ref, pp); }

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** pp, UINT* index) {
    if (pp == nullptr) {
        return E_INVALIDARG;
    }
    *pp = lib_;
    // The caller receives its own reference to the library, besides the one this object holds.
    lib_->AddRef();
    if (index != nullptr) {
        *index = index_;
    }
    return S_OK;
}

std::string Guid(REFGUID g) {
    char text[39];
    TvGuidToA(g, text);
    return text;
}

// Reads the unnamed value of a key under HKEY_CLASSES_ROOT. A missing key, a missing value and one
// longer than MAX_PATH bytes all come back as an empty string, so callers cannot tell these cases
// apart.
std::string QueryDefault(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) {
        return {};
    }
    char buffer[MAX_PATH + 1] = {};
    // One byte less than the zeroed buffer, so the text is terminated even if the stored value
    // carries no NUL.
    DWORD cb = MAX_PATH;
    LONG rc = RegQueryValueExA(h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(buffer) : std::string();
}

std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
    char version[32];
    // Both numbers are written in hexadecimal: major 1 and minor 10 give "1.a". Registering,
    // loading and removing all build the key here, so they agree on its spelling.
    std::snprintf(version, sizeof version, "%x.%x", major, minor);
    return "TypeLib\\" + Guid(libid) + "\\" + version;
}

}  // namespace

TVCOM_API HRESULT TvLoadTypeLibFromMemory(const void* data, size_t size, ITypeLib** pptlib) {
    if (pptlib == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    if (data == nullptr) {
        return TYPE_E_INVDATAREAD;
    }
    // Filled on the side and moved into a TypeLib only after the whole blob has passed, so no
    // caller sees a partly read library. The caller's bytes are not needed after the return.
    Library lib;
    HRESULT hr = Reader(static_cast<const std::uint8_t*>(data), size).Read(&lib);
    if (FAILED(hr)) {
        return hr;
    }
    *pptlib = new TypeLib(std::move(lib));
    return S_OK;
}

STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    if (pptlib == nullptr || szFile == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    std::string file = Narrow(szFile);
    // Keeps Windows from showing a message box when the file is not found; the old mode is put
    // back straight after the load, whether or not it worked.
    UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // Mapped as data: the module's entry point does not run and its imports are not resolved,
    // since just a resource is wanted.
    HMODULE h = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SetErrorMode(oldMode);
    if (h == nullptr) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    // Stays in force when the module has no such resource; otherwise it is replaced by the result
    // of reading the blob.
    HRESULT hr = TYPE_E_CANTLOADLIBRARY;
    HRSRC found = FindResourceA(h, MAKEINTRESOURCE(1), "TYPELIB");
    if (found != nullptr) {
        const void* data = LockResource(LoadResource(h, found));
        hr = TvLoadTypeLibFromMemory(data, SizeofResource(h, found), pptlib);
    }
    // Can follow at once because the library has copied everything it needs out of the mapped
    // resource.
    FreeLibrary(h);
    return hr;
}

// The locale is ignored: the path is read from the subkey "0", the same one that RegisterTypeLib
// writes. The version must match exactly, as no search for a newer one is made.
STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID, ITypeLib** pptlib) {
    if (pptlib == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    std::string path = QueryDefault(VersionKey(rguid, wVerMajor, wVerMinor) + "\\0\\win32");
    if (path.empty()) {
        return TYPE_E_LIBNOTREGISTERED;
    }
    BSTR wide = TvSysAllocStringA(path.c_str());
    HRESULT hr = LoadTypeLib(wide, pptlib);
    SysFreeString(wide);
    return hr;
}

STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    if (ptlib == nullptr || szFullPath == nullptr) {
        return E_INVALIDARG;
    }
    TLIBATTR* attr = nullptr;
    if (FAILED(ptlib->GetLibAttr(&attr))) {
        return E_INVALIDARG;
    }
    // The key, version text and LIBID are copied out of attr before it is released; the registry
    // writes below work from these strings.
    std::string key = VersionKey(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum);
    char version[32];
    std::snprintf(version, sizeof version, "%x.%x", attr->wMajorVerNum, attr->wMinorVerNum);
    std::string libid = Guid(attr->guid);
    ptlib->ReleaseTLibAttr(attr);

    BSTR name = nullptr, doc = nullptr;
    ptlib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    char text[512];
    // The help string describes the library in the registry, and its name stands in when there is
    // none.
    TvBstrToA(SysStringLen(doc) > 0 ? doc : name, text, sizeof text);
    SysFreeString(name);
    SysFreeString(doc);
    std::string path = Narrow(szFullPath);
    // Without a given help directory, the path up to and including its last separator is used:
    // "C:\x\y.dll" gives "C:\x\". With no separator, npos + 1 wraps to 0 and the directory is
    // empty.
    std::string helpDir = szHelpDir != nullptr ? Narrow(szHelpDir) : path.substr(0, path.find_last_of("\\/") + 1);

    HRESULT hr = TvComSetKeyValue(key.c_str(), nullptr, text);
    // Each write runs only if the one before it succeeded, so hr keeps the first failure.
    // LoadRegTypeLib later finds the file through this key.
    if (SUCCEEDED(hr)) hr = TvComSetKeyValue((key + "\\0\\win32").c_str(), nullptr, path.c_str());
    if (SUCCEEDED(hr)) hr = TvComSetKeyValue((key + "\\FLAGS").c_str(), nullptr, "0");
    if (SUCCEEDED(hr)) hr = TvComSetKeyValue((key + "\\HELPDIR").c_str(), nullptr, helpDir.c_str());

    // Each dispinterface names the library it is described in.
    for (UINT i = 0; SUCCEEDED(hr) && i < ptlib->GetTypeInfoCount(); ++i) {
        TYPEKIND kind;
        if (FAILED(ptlib->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH) {
            continue;
        }
        ITypeInfo* info = nullptr;
        if (FAILED(ptlib->GetTypeInfo(i, &info))) {
            continue;
        }
        TYPEATTR* ta = nullptr;
        info->GetTypeAttr(&ta);
        BSTR iname = nullptr;
        info->GetDocumentation(MEMBERID_NIL, &iname, nullptr, nullptr, nullptr);
        char ntext[256];
        TvBstrToA(iname, ntext, sizeof ntext);
        SysFreeString(iname);
        // Built before ta is released, because the GUID lies inside that block.
        std::string ikey = "Interface\\" + Guid(ta->guid);
        info->ReleaseTypeAttr(ta);
        info->Release();
        hr = TvComSetKeyValue(ikey.c_str(), nullptr, ntext);
        if (SUCCEEDED(hr)) {
            // The standard dispatch proxy, by its well-known class.
            hr = TvComSetKeyValue((ikey + "\\ProxyStubClsid32").c_str(), nullptr,
                                  "{00020420-0000-0000-C000-000000000046}");
        }
        // The LIBID is the key's unnamed value and the version a named one beside it; both are
        // needed to form the key that LoadRegTypeLib looks up.
        if (SUCCEEDED(hr)) hr = TvComSetKeyValue((ikey + "\\TypeLib").c_str(), nullptr, libid.c_str());
        if (SUCCEEDED(hr)) hr = TvComSetKeyValue((ikey + "\\TypeLib").c_str(), "Version", version);
    }
    return SUCCEEDED(hr) ? S_OK : hr;
}

STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND) {
    std::string key = VersionKey(libID, wVerMajor, wVerMinor);
    // Either value is enough to count as registered, so an entry that has lost its path can still
    // be removed by way of its description.
    if (QueryDefault(key + "\\0\\win32").empty() && QueryDefault(key).empty()) {
        return TYPE_E_LIBNOTREGISTERED;
    }
    // The interfaces it described go with it (when it can still be read).
    ITypeLib* lib = nullptr;
    // Has to happen before the library's key is deleted, because loading finds the file through
    // that key. If the file is gone, this part is skipped and the library's own key is still
    // removed.
    if (SUCCEEDED(LoadRegTypeLib(libID, wVerMajor, wVerMinor, lcid, &lib))) {
        for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
            TYPEKIND kind;
            ITypeInfo* info = nullptr;
            if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH ||
                FAILED(lib->GetTypeInfo(i, &info))) {
                continue;
            }
            TYPEATTR* ta = nullptr;
            info->GetTypeAttr(&ta);
            TvComDeleteKeyTree(("Interface\\" + Guid(ta->guid)).c_str());
            info->ReleaseTypeAttr(ta);
            info->Release();
        }
        lib->Release();
    }
    HRESULT hr = TvComDeleteKeyTree(key.c_str());
    // The library's key goes with its last version.
    std::string parent = "TypeLib\\" + Guid(libID);
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, parent.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
        char sub[64];
        // If not even subkey 0 can be enumerated, no version is left. While another version
        // remains, the LIBID key has to stay for it.
        bool empty = RegEnumKeyA(h, 0, sub, sizeof sub) != ERROR_SUCCESS;
        RegCloseKey(h);
        if (empty) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, parent.c_str());
        }
    }
    // Reports how the version's own key was removed; the tidying of the parent key does not affect
    // the result.
    return hr;
}

// Goes from class to type info through the registry: the CLSID key names the library and version,
// LoadRegTypeLib opens it, and the coclass is found there by the same GUID. An unreadable LIBID is
// reported as an unregistered library.
TVCOM_API HRESULT TvComClassTypeInfo(REFCLSID clsid, ITypeInfo** ppTI) {
    if (ppTI == nullptr) {
        return E_POINTER;
    }
    *ppTI = nullptr;
    std::string key = "CLSID\\" + Guid(clsid);
    GUID libid{};
    if (!TvGuidFromA(QueryDefault(key + "\\TypeLib").c_str(), &libid)) {
        return TYPE_E_LIBNOTREGISTERED;
    }
    // Version 1.0 applies when the class names none. If the text gives a major number alone, as
    // "3" does, minor keeps its 0.
    unsigned major = 1, minor = 0;
    std::string version = QueryDefault(key + "\\Version");
    if (!version.empty() && std::sscanf(version.c_str(), "%u.%u", &major, &minor) < 1) {
        major = 1;
    }
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(libid, static_cast<WORD>(major), static_cast<WORD>(minor), 0, &lib);
    if (FAILED(hr)) {
        return hr;
    }
    hr = lib->GetTypeInfoOfGuid(clsid, ppTI);
    // The returned type info holds its own reference to the library, so it stays usable after this
    // release.
    lib->Release();
    return hr;
}

// Finds the interface on which a coclass fires its events by default. piid is written only on
// success.
TVCOM_API HRESULT TvComDefaultSource(ITypeInfo* pCoclass, IID* piid) {
    if (pCoclass == nullptr || piid == nullptr) {
        return E_POINTER;
    }
    TYPEATTR* attr = nullptr;
    HRESULT hr = pCoclass->GetTypeAttr(&attr);
    if (FAILED(hr)) {
        return hr;
    }
    // hr doubles as the loop's state: it starts as "not found", and the first match sets S_OK and
    // so ends the loop. A coclass without a match returns this code.
    hr = TYPE_E_ELEMENTNOTFOUND;
    for (UINT i = 0; i < attr->cImplTypes && FAILED(hr); ++i) {
        INT flags = 0;
        HREFTYPE ref = 0;
        ITypeInfo* impl = nullptr;
        // Both bits must be present: the default interface for calls carries just the default bit,
        // and further event interfaces just the source bit. In the probe's coclass the entry at
        // index 1 qualifies.
        if (SUCCEEDED(pCoclass->GetImplTypeFlags(i, &flags)) &&
            (flags & (IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FDEFAULT)) == (IMPLTYPEFLAG_FSOURCE | IMPLTYPEFLAG_FDEFAULT) &&
            SUCCEEDED(pCoclass->GetRefTypeOfImplType(i, &ref)) && SUCCEEDED(pCoclass->GetRefTypeInfo(ref, &impl))) {
            TYPEATTR* ia = nullptr;
            if (SUCCEEDED(impl->GetTypeAttr(&ia))) {
                *piid = ia->guid;
                impl->ReleaseTypeAttr(ia);
                hr = S_OK;
            }
            impl->Release();
        }
    }
    // Released after the loop because the loop condition reads attr->cImplTypes on each round.
    pCoclass->ReleaseTypeAttr(attr);
    return hr;
}
