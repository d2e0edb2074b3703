// Registration in the registry store and creation through the module
// loader: the probe control's keys, read from the hive file.
#include <tvtest/sandbox.h>

#include <thread>

#include "comtest.h"

using namespace comtest;

namespace {

// A braced GUID is 38 characters, so 39 leaves room for the terminator. The text has the form the
// registry uses, so callers join it straight into key paths.
std::string Guid(REFGUID g) {
    char text[39];
    TvGuidToA(g, text);
    return text;
}

// Reads one value below HKEY_CLASSES_ROOT; a null name means the key's default value. A missing
// key and a missing value give different marker texts, so a failed EXPECT_EQ shows which of the
// two was absent.
std::string QueryText(const std::string& key, const char* name = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
        return "<no key>";
    }
    char buffer[512] = {};
    // One byte is held back from the size passed in, so the zero-filled buffer stays terminated
    // even if the stored data brings no terminator. Data longer than 511 bytes makes the query
    // fail and reads as "<no value>".
    DWORD cb = sizeof buffer - 1;
    LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
}

// Opens the key and never creates it, so asking leaves the registry unchanged. Any failure to open
// counts as absent.
bool KeyExists(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(h);
    return true;
}

// Loads the module just long enough to ask for its full path. The FreeLibrary balances the load,
// so a module nobody else holds is gone again afterwards.
std::string ModulePath(const char* name) {
    HMODULE h = LoadLibraryA(name);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(h, path, sizeof path);
    FreeLibrary(h);
    return path;
}

}  // namespace

TEST(ComGuid, TextsRoundTripAndBadTextsAreRefused) {
    OLECHAR wide[39];
    ASSERT_EQ(39, StringFromGUID2(CLSID_ComProbe, wide, 39));
    // One character short of 39 gives 0, not a cut text.
    EXPECT_EQ(0, StringFromGUID2(CLSID_ComProbe, wide, 38));
    CLSID back{};
    ASSERT_EQ(S_OK, CLSIDFromString(wide, &back));
    EXPECT_TRUE(IsEqualCLSID(back, CLSID_ComProbe));
    EXPECT_EQ("{6B1D3A10-52C4-4E8A-9C11-2F704100A101}", Guid(CLSID_ComProbe));
    // The first four texts each break one rule: no braces, one digit short, an x where the first
    // hyphen belongs, and G as a hex digit.
    for (const char* bad : {"6B1D3A10-52C4-4E8A-9C11-2F704100A101", "{6B1D3A10-52C4-4E8A-9C11-2F704100A10}",
                            "{6B1D3A10x52C4-4E8A-9C11-2F704100A101}", "{6B1D3A1G-52C4-4E8A-9C11-2F704100A101}", ""}) {
        std::u16string w = Wide(bad);
        EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromString(W(w), &back)) << bad;
    }
}

TEST(ComBstr, CountedTextWithTerminator) {
    std::u16string w = u"a\0b";
    BSTR b = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), 3);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3u, SysStringLen(b));
    // Both lengths leave out the terminator: 3 characters of 2 bytes each are 6 bytes, and the
    // terminator sits behind them at b[3].
    EXPECT_EQ(6u, SysStringByteLen(b));
    EXPECT_EQ(0, b[3]);
    SysFreeString(b);
    // By COM convention a null BSTR stands for an empty string, so asking its length is allowed.
    EXPECT_EQ(0u, SysStringLen(nullptr));
    BSTR e = TvSysAllocStringA("\xe9t\xe9");  // code page 1252 in, UTF-16 out
    ASSERT_EQ(3u, SysStringLen(e));
    // Byte 0xE9 has the same number in code page 1252 and in Unicode, so it widens to the single
    // unit 0x00E9.
    EXPECT_EQ(0xE9, e[0]);
    char back[8];
    EXPECT_EQ(3, TvBstrToA(e, back, sizeof back));
    EXPECT_STREQ("\xe9t\xe9", back);
    char small[3];
    // Three bytes hold two characters and the terminator, and the result counts just the
    // characters.
    EXPECT_EQ(2, TvBstrToA(e, small, sizeof small)) << "cut to the buffer, keeping the start";
    EXPECT_STREQ("\xe9t", small);
    SysFreeString(e);
}

TEST_F(Apartment, RegistrationWritesTheControlsKeysAndUnregisteringRemovesJustThose) {
    // Something of another class that must survive unregistering.
    ASSERT_EQ(S_OK, TvComSetKeyValue("CLSID\\{00000000-0000-0000-0000-0000000000AA}", nullptr, "Other"));

    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    std::string key = "CLSID\\" + Guid(CLSID_ComProbe);
    EXPECT_EQ("TvComProbe Control", QueryText(key));
    EXPECT_EQ(ModulePath("TVCOMPROBE.DLL"), QueryText(key + "\\InprocServer32"));
    // The second character is a drive's colon only in a path such as C:\..., which a host path
    // starting with a slash would not have.
    EXPECT_EQ(':', QueryText(key + "\\InprocServer32")[1]) << "a Windows path";
    EXPECT_EQ("Apartment", QueryText(key + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ(PROBE_PROGID, QueryText(key + "\\ProgID"));
    EXPECT_TRUE(KeyExists(key + "\\Control"));
    EXPECT_TRUE(KeyExists(key + "\\Insertable"));
    // The status bits are stored as decimal text, so 0x00020191 is expected as "131473".
    EXPECT_EQ(std::to_string(PROBE_MISCSTATUS), QueryText(key + "\\MiscStatus\\1"));
    // The toolbox bitmap is named by module path and resource id; 201 is IDB_PROBE from
    // probe_res.h.
    EXPECT_EQ(ModulePath("TVCOMPROBE.DLL") + ", 201", QueryText(key + "\\ToolboxBitmap32"));
    EXPECT_EQ(Guid(LIBID_ComProbe), QueryText(key + "\\TypeLib"));
    EXPECT_EQ("1.0", QueryText(key + "\\Version"));
    EXPECT_EQ(Guid(CLSID_ComProbe), QueryText(std::string(PROBE_PROGID) + "\\CLSID"));
    EXPECT_EQ(ModulePath("TVCOMPROBE.DLL"), QueryText("TypeLib\\" + Guid(LIBID_ComProbe) + "\\1.0\\0\\win32"));

    // The hive file itself holds them, and registering again changes nothing.
    std::string first = tvtest::ReadHostFile(HiveFile());
    EXPECT_NE(std::string::npos, first.find("InprocServer32")) << first;
    EXPECT_NE(std::string::npos, first.find("\"ThreadingModel\"=sz \"Apartment\""));
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    // The whole file is compared, so a second registration may not add, reorder or rewrite
    // anything.
    EXPECT_EQ(first, tvtest::ReadHostFile(HiveFile()));

    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", false));
    EXPECT_FALSE(KeyExists(key));
    EXPECT_FALSE(KeyExists(PROBE_PROGID));
    EXPECT_FALSE(KeyExists("TypeLib\\" + Guid(LIBID_ComProbe)));
    // The foreign class shares the CLSID parent key, so this fails if unregistering removes more
    // than the control's own subtree.
    EXPECT_EQ("Other", QueryText("CLSID\\{00000000-0000-0000-0000-0000000000AA}"));
}

TEST_F(Apartment, AControlsFactoryRegistersItsCategoriesAndUnregisteringLeavesTheCategories) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    std::string implemented = "CLSID\\" + Guid(CLSID_ComProbe) + "\\Implemented Categories\\";
    EXPECT_TRUE(KeyExists(implemented + Guid(CATID_Control)));
    EXPECT_TRUE(KeyExists(implemented + Guid(CATID_SafeForScripting)));
    // The control must list just the categories it claims; this one is not among them.
    EXPECT_FALSE(KeyExists(implemented + Guid(CATID_SafeForInitializing)));
    // The description is stored under a value named after the locale id in hex, 409 being US
    // English.
    EXPECT_EQ("Controls", QueryText("Component Categories\\" + Guid(CATID_Control), "409"));
    EXPECT_EQ("Controls safely scriptable!", QueryText("Component Categories\\" + Guid(CATID_SafeForScripting), "409"));
    // A class without categories gets no such key.
    EXPECT_FALSE(KeyExists("CLSID\\" + Guid(CLSID_ComProbePage) + "\\Implemented Categories"));

    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", false));
    EXPECT_FALSE(KeyExists("CLSID\\" + Guid(CLSID_ComProbe)));
    // Category descriptions are shared by every class in the category, so removing one class must
    // leave them in place.
    EXPECT_EQ("Controls", QueryText("Component Categories\\" + Guid(CATID_Control), "409"));
}

// The failure must leave nothing half registered: after the error neither the class key nor the
// ProgID may exist.
TEST_F(Apartment, AModuleWithoutTypeLibraryRegistersNoClass) {
    EXPECT_EQ(SELFREG_E_TYPELIB, SelfRegister("TVCOMPROBEBARE.DLL", true));
    EXPECT_FALSE(KeyExists("CLSID\\" + Guid(CLSID_ComProbeBare)));
    EXPECT_FALSE(KeyExists(PROBE_BARE_PROGID));
}

TEST_F(Apartment, CreationLoadsTheModuleAndTheLastReleaseLetsItGo) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    std::u16string progid = Wide(PROBE_PROGID);
    CLSID clsid{};
    ASSERT_EQ(S_OK, CLSIDFromProgID(W(progid), &clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ComProbe));
    LPOLESTR back = nullptr;
    ASSERT_EQ(S_OK, ProgIDFromCLSID(clsid, &back));
    EXPECT_EQ(progid, std::u16string(reinterpret_cast<char16_t*>(back)));
    // ProgIDFromCLSID hands over a string from the COM task allocator, which the caller frees.
    CoTaskMemFree(back);

    // Neither registering nor the ProgID lookups may leave the module loaded; otherwise the load
    // seen after CoCreateInstance would prove nothing.
    EXPECT_EQ(nullptr, GetModuleHandleA("TVCOMPROBE.DLL"));
    IDispatch* disp = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&disp)));
    // GetModuleHandleA adds no reference, so the test does not itself keep the module loaded. For
    // the same reason canUnload may be called only until the module is let go at the end.
    HMODULE module = GetModuleHandleA("TVCOMPROBE.DLL");
    ASSERT_NE(nullptr, module);
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(nullptr, canUnload);
    EXPECT_EQ(S_FALSE, canUnload());
    CoFreeUnusedLibraries();
    EXPECT_EQ(1, TvComLoadedServerCount()) << "kept while an object lives";

    // A second object shares the loaded module.
    IUnknown* second = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&second)));
    EXPECT_EQ(1, TvComLoadedServerCount());
    second->Release();
    EXPECT_EQ(S_FALSE, canUnload());

    // A class object held is a lock as well.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    // The last object goes here, so from now on the factory alone keeps the module in use.
    disp->Release();
    EXPECT_EQ(S_FALSE, canUnload());
    factory->Release();
    EXPECT_EQ(S_OK, canUnload());
    // An S_OK from DllCanUnloadNow only permits unloading; it is this call that asks the module
    // and drops it, taking the count from 1 to 0.
    CoFreeUnusedLibraries();
    EXPECT_EQ(0, TvComLoadedServerCount());
    EXPECT_EQ(nullptr, GetModuleHandleA("TVCOMPROBE.DLL"));
}

TEST_F(Apartment, UnknownClassesAndMissingModulesAreReported) {
    // Starting from a non-null value shows that a failed creation clears the out pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_ComProbeBare, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
    EXPECT_EQ(nullptr, p);
    std::u16string unknown = Wide("No.Such.Class");
    CLSID clsid{};
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(W(unknown), &clsid));
    // A ProgID names a key under HKEY_CLASSES_ROOT, so one containing path parts must be refused
    // as a bad class string and not looked up as a path.
    std::u16string escape = Wide("..\\CLSID");
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(W(escape), &clsid));

    std::string key = "CLSID\\" + Guid(CLSID_ComProbeBare) + "\\InprocServer32";
    // With the key written by hand the class counts as registered, so the error moves on from
    // REGDB_E_CLASSNOTREG to the missing file.
    ASSERT_EQ(S_OK, TvComSetKeyValue(key.c_str(), nullptr, "C:\\NOWHERE\\NOSUCH.DLL"));
    EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(CLSID_ComProbeBare, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
    // The module is there but does not serve the class.
    ASSERT_EQ(S_OK, TvComSetKeyValue(key.c_str(), nullptr, ModulePath("TVCOMPROBE.DLL").c_str()));
    // Here the module does load, and the refusal concerns the class it was asked for.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CoCreateInstance(CLSID_ComProbeBare, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
}

// Runs without the Apartment fixture, because the first call must come before any CoInitialize on
// this thread.
TEST(ComApartment, CallsNeedAnApartment) {
    void* p = nullptr;
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_ALL, IID_IUnknown, &p));
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // Two calls are needed: the S_FALSE initialization counted as well, while the refused change
    // of mode did not.
    CoUninitialize();
    CoUninitialize();
    EXPECT_FALSE(TvComIsInitialized());
    // The test hook fails the next call only, and counts nothing for it.
    TvComFailNextInitialize(E_OUTOFMEMORY);
    EXPECT_EQ(E_OUTOFMEMORY, CoInitialize(nullptr));
    EXPECT_FALSE(TvComIsInitialized());
    EXPECT_EQ(S_OK, CoInitialize(nullptr));
    CoUninitialize();
    EXPECT_FALSE(TvComIsInitialized());
}

TEST_F(Apartment, TheCategoryManagerWritesBothCategoryKeys) {
    ICatRegister* cats = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                     reinterpret_cast<void**>(&cats)));
    CATEGORYINFO info{};
    info.catid = CATID_SafeForScripting;
    info.lcid = 0x409;
    std::u16string d = u"Controls safely scriptable!";
    // The extra one copies the terminator too: 27 characters and the terminator make 56 bytes.
    std::memcpy(info.szDescription, d.c_str(), (d.size() + 1) * sizeof(OLECHAR));
    ASSERT_EQ(S_OK, cats->RegisterCategories(1, &info));
    CATID id = CATID_SafeForScripting;
    ASSERT_EQ(S_OK, cats->RegisterClassImplCategories(CLSID_ComProbe, 1, &id));
    EXPECT_EQ("Controls safely scriptable!",
              QueryText("Component Categories\\" + Guid(CATID_SafeForScripting), "409"));
    EXPECT_TRUE(
        KeyExists("CLSID\\" + Guid(CLSID_ComProbe) + "\\Implemented Categories\\" + Guid(CATID_SafeForScripting)));
    ASSERT_EQ(S_OK, cats->UnRegisterClassImplCategories(CLSID_ComProbe, 1, &id));
    // Removing the class's only category must also remove the parent key, not leave it empty.
    EXPECT_FALSE(KeyExists("CLSID\\" + Guid(CLSID_ComProbe) + "\\Implemented Categories"));
    cats->Release();
}
