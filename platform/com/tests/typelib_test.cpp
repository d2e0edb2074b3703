// Type libraries: what tvodl made of the probe's description, read back
// through ITypeLib/ITypeInfo; the dispatch map checked against it; damaged
// blobs refused; registration of the library and its interfaces.
#include <sys/wait.h>

#include <tvtest/sandbox.h>

#include <cstdio>

#include "comtest.h"
#include "probe_odl.h"

using namespace comtest;

// A target whose map says otherwise than the probe's library (disagree.cpp).
CAutomationTarget* MakeDisagreeingTarget();

namespace {

// Holds the braced text form, 38 characters and the closing NUL, which is also the form the
// registry keys below are named with.
std::string Guid(REFGUID g) {
    char text[39];
    TvGuidToA(g, text);
    return text;
}

// Returns a counted reference that the caller must release. LoadTypeLib clears lib before it tries
// the file, so a failed load returns null, and the callers assert on that before using the
// pointer.
ITypeLib* LoadProbeLibrary() {
    std::u16string name = Wide("TVCOMPROBE.DLL");
    ITypeLib* lib = nullptr;
    EXPECT_EQ(S_OK, LoadTypeLib(W(name), &lib));
    return lib;
}

// Looks the type up by identity, not by position. The caller owns the reference; a GUID that the
// library lacks fails the expectation and returns null.
ITypeInfo* InfoOf(ITypeLib* lib, REFGUID guid) {
    ITypeInfo* info = nullptr;
    EXPECT_EQ(S_OK, lib->GetTypeInfoOfGuid(guid, &info));
    return info;
}

// Joins name and help string with a bar, so that one comparison covers both, as in "Count|A
// persistent count". MEMBERID_NIL asks for the type itself, and in an enumeration the id is the
// constant's value.
std::string Doc(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr, doc = nullptr;
    if (FAILED(info->GetDocumentation(id, &name, &doc, nullptr, nullptr))) {
        return "<none>";
    }
    std::string out = Text(name) + "|" + Text(doc);
    SysFreeString(name);
    SysFreeString(doc);
    return out;
}

// The probe module's blob, copied.
std::vector<BYTE> ProbeBlob() {
    HMODULE h = LoadLibraryExA("TVCOMPROBE.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC r = FindResourceA(h, MAKEINTRESOURCE(1), "TYPELIB");
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(h, r)));
    // The bytes must be copied before FreeLibrary, because the locked resource points into the
    // mapped module and is gone with it. The copy is also writable, which the damage test needs.
    std::vector<BYTE> blob(data, data + SizeofResource(h, r));
    FreeLibrary(h);
    return blob;
}

}  // namespace

TEST(ComTypeLib, TheCompiledLibraryReadsBackAsTheDescriptionSays) {
    // The header tvodl wrote holds the same identities as the hand-made ones.
    EXPECT_TRUE(IsEqualGUID(LIBID_TvComProbeLib, LIBID_ComProbe));
    EXPECT_TRUE(IsEqualGUID(CLSID_ComProbeCtl, CLSID_ComProbe));
    EXPECT_TRUE(IsEqualGUID(DIID__DComProbeEvents, DIID_ComProbeEvents));
    // The generated dispid constant is compared with the hand-written one; clients compiled
    // against either header must call the same member.
    EXPECT_EQ(dispidAdd4, DISPID__DComProbe_Add4);
    EXPECT_EQ(16, probeBlue);

    ITypeLib* lib = LoadProbeLibrary();
    ASSERT_NE(nullptr, lib);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&la));
    EXPECT_TRUE(IsEqualGUID(la->guid, LIBID_ComProbe));
    EXPECT_EQ(1, la->wMajorVerNum);
    EXPECT_EQ(0, la->wMinorVerNum);
    // The attribute block was allocated by the library object, so it goes back to that object and
    // not to a general free function.
    lib->ReleaseTLibAttr(la);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 stands for the library itself; 0 and above would name one of its types.
    ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr));
    EXPECT_EQ("TvComProbeLib", Text(name));
    EXPECT_EQ("TvComProbe 1.0 Type Library", Text(doc));
    SysFreeString(name);
    SysFreeString(doc);
    ASSERT_EQ(6u, lib->GetTypeInfoCount());

    // Help strings and dispids by name.
    ITypeInfo* disp = InfoOf(lib, DIID__DComProbe);
    ASSERT_NE(nullptr, disp);
    EXPECT_EQ("_DComProbe|Dispatch interface for the probe control", Doc(disp, MEMBERID_NIL));
    EXPECT_EQ("Count|A persistent count", Doc(disp, 1));
    EXPECT_EQ("Add4|Four digits in one", Doc(disp, 4));
    struct {
        const char* name;
        MEMBERID id;
    } ids[] = {{"count", 1}, {"READONLY", 2}, {"Text", 3}, {"Add4", 4}, {"Raise", 5}, {"Fire", 6}, {"BaseValue", 0x10001}};
    // "count" and "READONLY" are deliberately spelt in another case than the description, because
    // lookup ignores case. BaseValue's id 0x10001 does not fit in 16 bits, so it would come back
    // changed if ids were narrowed on the way.
    for (auto& c : ids) {
        std::u16string w = Wide(c.name);
        LPOLESTR names[1] = {W(w)};
        MEMBERID id = 0;
        EXPECT_EQ(S_OK, disp->GetIDsOfNames(names, 1, &id)) << c.name;
        EXPECT_EQ(c.id, id) << c.name;
    }
    // A method's parameter names, and its types.
    BSTR pn[6] = {};
    UINT got = 0;
    // The member's own name comes first and its parameters follow in order, so Add4 fills 1 + 4 =
    // 5 slots. The array has room for six, so the count of five is not the result of clipping.
    ASSERT_EQ(S_OK, disp->GetNames(4, pn, 6, &got));
    ASSERT_EQ(5u, got);
    EXPECT_EQ("Add4", Text(pn[0]));
    EXPECT_EQ("d", Text(pn[4]));
    for (UINT i = 0; i < got; ++i) {
        SysFreeString(pn[i]);
    }
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(S_OK, disp->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_DISPATCH, ta->typekind);
    // Properties of a dispinterface are counted as variables and methods as functions, so the two
    // counts are separate index ranges for GetVarDesc and GetFuncDesc.
    EXPECT_EQ(6, ta->cVars);
    EXPECT_EQ(3, ta->cFuncs);
    EXPECT_NE(0, ta->wTypeFlags & TYPEFLAG_FHIDDEN);
    disp->ReleaseTypeAttr(ta);
    VARDESC* vd = nullptr;
    // The argument is a position among the variables, not a dispid: position 1 is the second
    // property, whose dispid is 2.
    ASSERT_EQ(S_OK, disp->GetVarDesc(1, &vd));
    EXPECT_EQ(2, vd->memid);
    EXPECT_NE(0, vd->wVarFlags & VARFLAG_FREADONLY);
    disp->ReleaseVarDesc(vd);
    disp->Release();

    // Enum constants by name.
    ITypeInfo* colours = nullptr;
    ASSERT_EQ(S_OK, lib->GetTypeInfo(0, &colours));
    ASSERT_EQ(S_OK, colours->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_ENUM, ta->typekind);
    ASSERT_EQ(3, ta->cVars);
    colours->ReleaseTypeAttr(ta);
    const char* names[] = {"probeRed", "probeGreen", "probeBlue"};
    // The values are not consecutive, so a reader that returned the position in place of the value
    // would pass for the first two and fail for probeBlue, at position 2 with value 16.
    const LONG values[] = {0, 1, 16};
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_EQ(S_OK, colours->GetVarDesc(i, &vd));
        EXPECT_EQ(VAR_CONST, vd->varkind);
        ASSERT_NE(nullptr, vd->lpvarValue);
        EXPECT_EQ(values[i], vd->lpvarValue->lVal);
        // Constants are looked up by value: asking for 16 must give text that starts with
        // "probeBlue". The comparison stops at the name's length, which leaves the help string
        // out; probeRed's is checked in full below.
        EXPECT_EQ(names[i], Doc(colours, values[i]).substr(0, std::strlen(names[i])));
        colours->ReleaseVarDesc(vd);
    }
    EXPECT_EQ("probeRed|Red as can be", Doc(colours, 0));
    colours->Release();

    // The coclass: its default interface and its default source.
    ITypeInfo* coclass = InfoOf(lib, CLSID_ComProbe);
    ASSERT_NE(nullptr, coclass);
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_COCLASS, ta->typekind);
    EXPECT_EQ(2, ta->cImplTypes);
    EXPECT_NE(0, ta->wTypeFlags & TYPEFLAG_FCONTROL);
    coclass->ReleaseTypeAttr(ta);
    INT flags = 0;
    HREFTYPE ref = 0;
    // Implementation index 1 is the event interface. Both flags must be set together, which is the
    // combination TvComDefaultSource searches for.
    ASSERT_EQ(S_OK, coclass->GetImplTypeFlags(1, &flags));
    EXPECT_EQ(IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE, flags);
    // Reaching the interface takes two steps: the index gives a reference, and GetRefTypeInfo
    // turns that into a type info with a reference count of its own, released separately below.
    ASSERT_EQ(S_OK, coclass->GetRefTypeOfImplType(1, &ref));
    ITypeInfo* events = nullptr;
    ASSERT_EQ(S_OK, coclass->GetRefTypeInfo(ref, &events));
    ASSERT_EQ(S_OK, events->GetTypeAttr(&ta));
    EXPECT_TRUE(IsEqualGUID(ta->guid, DIID_ComProbeEvents));
    events->ReleaseTypeAttr(ta);
    events->Release();
    coclass->Release();
    lib->Release();
}

// Goes through the registry all the way: the object is created by class and the library is found
// by its LIBID, so registration has to succeed before either step can work.
TEST_F(Apartment, EveryDispatchMapEntryAgreesWithTheTypeLibrary) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    IDispatch* disp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&disp)));
    // The target is not released here; it is used while disp is still held, and disp is let go
    // last.
    CAutomationTarget* target = AfxGetAutomationTarget(disp);
    ASSERT_NE(nullptr, target);
    ITypeLib* lib = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_ComProbe, 1, 0, 0, &lib));
    ITypeInfo* info = InfoOf(lib, DIID__DComProbe);
    CString report;
    // The report is streamed on failure, so a disagreement shows which member differs and how.
    EXPECT_TRUE(AfxCheckDispatchMap(target, info, &report)) << report.GetString();

    info->Release();
    lib->Release();
    disp->Release();
    EXPECT_EQ(nullptr, AfxGetAutomationTarget(nullptr));
}

TEST(ComTypeLib, AMapThatDisagreesIsReported) {
    ITypeLib* lib = LoadProbeLibrary();
    ASSERT_NE(nullptr, lib);
    ITypeInfo* info = InfoOf(lib, DIID__DComProbe);
    CAutomationTarget* wrong = MakeDisagreeingTarget();
    CString report;
    // One call has to report all the differences checked below: a wrong dispid, a wrong parameter
    // count, a member on one side alone, in both directions, and a property set against a method.
    // A check that stopped at the first would fail here.
    EXPECT_FALSE(AfxCheckDispatchMap(wrong, info, &report));
    std::string r = report.GetString();
    EXPECT_NE(std::string::npos, r.find("Count: dispid 2 in the map, 1 in the type library")) << r;
    EXPECT_NE(std::string::npos, r.find("Add4: 3 parameters in the map, 4 in the type library")) << r;
    EXPECT_NE(std::string::npos, r.find("Extra: in the dispatch map, not in the type library")) << r;
    EXPECT_NE(std::string::npos, r.find("Text: in the type library, not in the dispatch map")) << r;
    EXPECT_NE(std::string::npos, r.find("Fire: a property in the map, a method in the type library")) << r;
    // Gives back the reference that came with the new target, which no interface pointer in this
    // test holds.
    wrong->ExternalRelease();
    info->Release();
    lib->Release();
}

TEST(ComTypeLib, DamagedBlobsFailCleanly) {
    std::vector<BYTE> blob = ProbeBlob();
    ASSERT_GT(blob.size(), 56u);
    ITypeLib* lib = nullptr;
    // The untouched blob must load first; otherwise the refusals below could come from a bad
    // starting point and not from the damage.
    ASSERT_EQ(S_OK, TvLoadTypeLibFromMemory(blob.data(), blob.size(), &lib));
    lib->Release();
    // Every shorter prefix is refused: the string area must end in a NUL
    // and every table must lie inside the blob.
    for (size_t n = 0; n < blob.size(); ++n) {
        EXPECT_EQ(TYPE_E_INVDATAREAD, TvLoadTypeLibFromMemory(blob.data(), n, &lib)) << n;
        EXPECT_EQ(nullptr, lib);
    }
    // Each row overwrites four bytes at a fixed offset. The header takes 56 bytes and the first
    // type record follows it, hence 56 + 32 for a field inside that record. The huge counts and
    // offsets probe the range check: 0x40000000 records of any size divisible by four would come
    // to 0 in 32-bit arithmetic and seem to fit.
    struct Damage {
        const char* what;
        size_t offset;
        DWORD value;
        HRESULT expected;
    } damages[] = {
        {"magic", 0, 0x4C54565A, TYPE_E_INVDATAREAD},
        {"version", 4, 2, TYPE_E_UNSUPFORMAT},
        {"library name", 32, 0x7FFFFFF0, TYPE_E_INVDATAREAD},
        {"type count", 40, 0x40000000, TYPE_E_INVDATAREAD},
        {"types offset", 44, 0xFFFFFFF0, TYPE_E_INVDATAREAD},
        {"strings offset", 48, 0xFFFFFFFF, TYPE_E_INVDATAREAD},
        {"strings size", 52, 0xFFFFFFFF, TYPE_E_INVDATAREAD},
        {"first type's kind", 56, 9, TYPE_E_INVDATAREAD},
        {"first type's member count", 56 + 32, 0x10000000, TYPE_E_INVDATAREAD},
        {"first type's members offset", 56 + 36, 0xFFFFFF00, TYPE_E_INVDATAREAD},
    };
    for (const Damage& d : damages) {
        // A fresh copy for each row, so that one kind of damage cannot hide behind an earlier one.
        std::vector<BYTE> bad = blob;
        std::memcpy(bad.data() + d.offset, &d.value, sizeof d.value);
        EXPECT_EQ(d.expected, TvLoadTypeLibFromMemory(bad.data(), bad.size(), &lib)) << d.what;
        EXPECT_EQ(nullptr, lib) << d.what;
    }
    std::u16string missing = Wide("NOSUCHMODULE.DLL");
    // LoadTypeLib gives the same code for a file that cannot be loaded and for a module without a
    // TYPELIB resource numbered 1.
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(W(missing), &lib));
    std::u16string bare = Wide("TVCOMPROBEBARE.DLL");
    EXPECT_EQ(TYPE_E_CANTLOADLIBRARY, LoadTypeLib(W(bare), &lib));
}

TEST_F(Apartment, RegisteringTheLibraryWritesItsInterfaces) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    std::string key = "Interface\\" + Guid(DIID__DComProbe);
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\TypeLib").c_str(), 0, KEY_READ, &h));
    char text[64] = {};
    // One byte less than the buffer, which starts zeroed, so the text stays terminated whatever
    // length is stored.
    DWORD cb = sizeof text - 1;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb));
    EXPECT_EQ(Guid(LIBID_ComProbe), text);
    // The query before this one overwrote cb with the size it read, so the capacity has to be set
    // again.
    cb = sizeof text - 1;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(h, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb));
    EXPECT_STREQ("1.0", text);
    RegCloseKey(h);
    // Looks in the hive file itself, so the entry for the event interface must have reached the
    // file and not just the open registry.
    std::string hive = tvtest::ReadHostFile(HiveFile());
    EXPECT_NE(std::string::npos, hive.find(Guid(DIID__DComProbeEvents))) << "the event interface too";

    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", false));
    // Removing the library must take the whole interface key away, not just its TypeLib subkey.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h));
    ITypeLib* lib = nullptr;
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, LoadRegTypeLib(LIBID_ComProbe, 1, 0, 0, &lib));
}

TEST(ComTypeLib, TheCompilerNamesTheLineOfAnError) {
    // The expected number counts lines of the text from 1: in the first case one newline stands
    // before the dispinterface, so the message must say (2).
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[uuid(6B1D3A10-52C4-4E8A-9C11-2F704100A1AA)] library L {\n dispinterface D { properties: methods: };\n};",
         "(2): error: D has no uuid"},
        {"[uuid(6B1D3A10-52C4-4E8A-9C11-2F704100A1AA)] library L {\n[uuid(6B1D3A10-52C4-4E8A-9C11-2F704100A1AB)]\n"
         "dispinterface D { properties: [id(1)] long A; [id(1)] long B; methods: };\n};",
         "(3): error: B has the id of A"},
        {"[uuid(6B1D3A10-52C4-4E8A-9C11-2F704100A1AA)] library L {\n[uuid(6B1D3A10-52C4-4E8A-9C11-2F704100A1AB)]\n"
         "dispinterface D { properties: [id(1)] widget A; methods: };\n};",
         "(3): error: unknown type 'widget'"},
        {"[uuid(nonsense)] library L { };", "(1): error: 'nonsense' is no uuid"},
    };
    std::string dir = tvtest::SandboxDir();
    for (const Case& c : cases) {
        tvtest::WriteHostFile(dir + "/bad.odl", c.text);
        std::string command = std::string(TVODL_PATH) + " -o " + dir + "/bad.tlb -h " + dir + "/bad.h " + dir +
                              "/bad.odl 2>" + dir + "/bad.err";
        // The shell sends the compiler's messages to bad.err. Exit status 1 is demanded exactly,
        // so a crash or another status does not pass for a reported error.
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.text;
        std::string err = tvtest::ReadHostFile(dir + "/bad.err");
        EXPECT_NE(std::string::npos, err.find(c.expected)) << err;
        // The rounds share the name bad.tlb, so output left by an earlier round would show up here
        // as well.
        EXPECT_EQ("", tvtest::ReadHostFile(dir + "/bad.tlb")) << "nothing is written for a failed file";
    }
}
