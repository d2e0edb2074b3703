// Registration of server and control classes in HKEY_CLASSES_ROOT.
#include <framework/afxdisp.h>

#include <cstdio>
#include <string>

namespace {

std::string Guid(REFGUID g) {
    // A GUID in braces takes 38 characters, and the last place is for the terminating NUL.
    char text[39];
    TvGuidToA(g, text);
    return text;
}

std::string ModulePath(HMODULE hModule) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(hModule, path, sizeof path);
    // A result as large as the buffer means the path was cut off. It is treated like a failure,
    // because a shortened path would register the wrong file; callers give up on the empty string.
    if (n == 0 || n >= sizeof path) {
        return {};
    }
    return path;
}

// Id 0 stands for no string. A missing resource gives an empty result too, and the caller decides
// on a substitute.
std::string ModuleString(HINSTANCE hInstance, UINT id) {
    char text[256];
    int n = id != 0 ? LoadStringA(hInstance, id, text, sizeof text) : 0;
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Reduces the HRESULT to a bool, so callers can chain writes with && and stop at the first
// failure.
bool Set(const std::string& key, const char* name, const std::string& value) {
    return SUCCEEDED(TvComSetKeyValue(key.c_str(), name, value.c_str()));
}

// For keys such as Control and Insertable, whose mere presence carries the meaning.
bool MakeKey(const std::string& key) { return SUCCEEDED(TvComSetKeyValue(key.c_str(), nullptr, nullptr)); }

// ProgIDs are key names of their own: nothing that would reach elsewhere.
bool SoundProgID(LPCSTR progid) {
    // A backslash separates registry keys, so a name like A\B would land in a subkey of A.
    return progid != nullptr && *progid != '\0' && std::string(progid).find('\\') == std::string::npos;
}

}  // namespace

AFX_EXPORT BOOL AfxOleRegisterServerClass(REFCLSID clsid, LPCSTR lpszClassName, LPCSTR lpszShortTypeName,
                                          LPCSTR, HMODULE hModule) {
    if (!SoundProgID(lpszClassName)) {
        return FALSE;
    }
    std::string path = ModulePath(hModule);
    if (path.empty()) {
        return FALSE;
    }
    std::string key = "CLSID\\" + Guid(clsid);
    std::string type = lpszShortTypeName != nullptr ? lpszShortTypeName : lpszClassName;
    // Links the two ways round: the class names its ProgID, and the ProgID's CLSID key leads back
    // to the class. Keys written before a failing step stay in place.
    return Set(key, nullptr, type) && Set(key + "\\InprocServer32", nullptr, path) &&
           Set(key + "\\ProgID", nullptr, lpszClassName) && Set(lpszClassName, nullptr, type) &&
           Set(std::string(lpszClassName) + "\\CLSID", nullptr, Guid(clsid));
}

// Writes what a server class needs and adds the entries control containers look for. Once ok is
// false the later writes are skipped, so the result tells whether the whole set was written.
AFX_EXPORT BOOL AfxOleRegisterControlClass(HINSTANCE hInstance, REFCLSID clsid, LPCSTR pszProgID, UINT idTypeName,
                                           UINT idBitmap, int nRegFlags, DWORD dwMiscStatus, REFGUID tlid,
                                           WORD wVerMajor, WORD wVerMinor) {
    if (!SoundProgID(pszProgID)) {
        return FALSE;
    }
    std::string path = ModulePath(hInstance);
    if (path.empty()) {
        return FALSE;
    }
    std::string type = ModuleString(hInstance, idTypeName);
    // A control without a type name resource is shown under its ProgID.
    if (type.empty()) {
        type = pszProgID;
    }
    std::string key = "CLSID\\" + Guid(clsid);
    char number[32];
    bool ok = Set(key, nullptr, type) && Set(key + "\\InprocServer32", nullptr, path);
    // Without this value COM treats the class as single-threaded and creates its objects in the
    // process's main apartment.
    if (ok && (nRegFlags & afxRegApartmentThreading) != 0) {
        ok = Set(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    }
    ok = ok && Set(key + "\\ProgID", nullptr, pszProgID) && MakeKey(key + "\\Control");
    if (ok && (nRegFlags & afxRegInsertable) != 0) {
        ok = MakeKey(key + "\\Insertable") && MakeKey(std::string(pszProgID) + "\\Insertable");
    }
    std::snprintf(number, sizeof number, "%u", dwMiscStatus);
    // The subkey 1 is the content aspect (DVASPECT_CONTENT); the plain key holds the status for
    // the other aspects, here 0.
    ok = ok && Set(key + "\\MiscStatus", nullptr, "0") && Set(key + "\\MiscStatus\\1", nullptr, number);
    // The value is the module path followed by the resource id: path C:\a.ocx and id 5 give
    // "C:\a.ocx, 5". The buffer is reused, so each number must be written before the next is
    // formatted.
    std::snprintf(number, sizeof number, ", %u", idBitmap);
    ok = ok && Set(key + "\\ToolboxBitmap32", nullptr, path + number);
    ok = ok && Set(key + "\\TypeLib", nullptr, Guid(tlid));
    std::snprintf(number, sizeof number, "%u.%u", wVerMajor, wVerMinor);
    ok = ok && Set(key + "\\Version", nullptr, number);
    ok = ok && Set(pszProgID, nullptr, type) && Set(std::string(pszProgID) + "\\CLSID", nullptr, Guid(clsid));
    return ok ? TRUE : FALSE;
}

// A property page is created by its CLSID alone, so no ProgID is written. An empty type name is
// accepted here.
AFX_EXPORT BOOL AfxOleRegisterPropertyPageClass(HINSTANCE hInstance, REFCLSID clsid, UINT idTypeName, int nRegFlags) {
    std::string path = ModulePath(hInstance);
    if (path.empty()) {
        return FALSE;
    }
    std::string key = "CLSID\\" + Guid(clsid);
    bool ok = Set(key, nullptr, ModuleString(hInstance, idTypeName)) && Set(key + "\\InprocServer32", nullptr, path);
    if (ok && (nRegFlags & afxRegApartmentThreading) != 0) {
        ok = Set(key + "\\InprocServer32", "ThreadingModel", "Apartment");
    }
    return ok ? TRUE : FALSE;
}

AFX_EXPORT BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID) {
    bool ok = SUCCEEDED(TvComDeleteKeyTree(("CLSID\\" + Guid(clsid)).c_str()));
    if (SoundProgID(pszProgID)) {
        // The deletion stands before && ok, so the ProgID's tree is removed even when the class's
        // could not be. A null or unsuitable ProgID is passed over.
        ok = SUCCEEDED(TvComDeleteKeyTree(pszProgID)) && ok;
    }
    return ok ? TRUE : FALSE;
}

AFX_EXPORT BOOL AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCSTR, WORD, WORD) {
    std::string path = ModulePath(hInstance);
    if (path.empty()) {
        return FALSE;
    }
    // The string serves both LoadTypeLib and RegisterTypeLib, so it is freed only at the end, on
    // success and failure alike.
    BSTR wide = TvSysAllocStringA(path.c_str());
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLib(wide, &lib);
    if (SUCCEEDED(hr)) {
        TLIBATTR* attr = nullptr;
        lib->GetLibAttr(&attr);
        // The module's library must be the one its classes name.
        hr = IsEqualGUID(attr->guid, tlid) ? RegisterTypeLib(lib, wide, nullptr) : TYPE_E_LIBNOTREGISTERED;
        // The attributes belong to the library, so they go back to it before it is released, and
        // after the GUID comparison has used them.
        lib->ReleaseTLibAttr(attr);
        lib->Release();
    }
    SysFreeString(wide);
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

AFX_EXPORT BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor) {
    HRESULT hr = UnRegisterTypeLib(tlid, wVerMajor, wVerMinor, 0, SYS_WIN32);
    // A library that is not registered counts as success, so unregistering can be repeated.
    return SUCCEEDED(hr) || hr == TYPE_E_LIBNOTREGISTERED ? TRUE : FALSE;
}
