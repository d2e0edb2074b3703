// Class objects from the registry store: HKCR\CLSID\{clsid}\InprocServer32
// names the module, which is loaded once and asked through its
// DllGetClassObject; CoFreeUnusedLibraries lets go of every module whose
// DllCanUnloadNow says S_OK.
#include <platform/com.h>

#include <mutex>
#include <string>
#include <vector>

#include "com_internal.h"

namespace {

// One loaded module. The entry owns the reference taken by LoadLibraryA until
// CoFreeUnusedLibraries erases it and frees the handle.
struct Server {
    std::string path;  // as registered, compared without regard to case
    HMODULE module;
    LPFNCANUNLOADNOW canUnloadNow;
};

// Guards the list behind Servers(). The accessor takes no lock itself, so callers hold this one
// first.
std::mutex g_lock;
std::vector<Server>& Servers() {
    static std::vector<Server> servers;
    return servers;
}

bool SamePath(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
                                       CSTR_EQUAL;
}

std::string ServerPath(REFCLSID rclsid) {
    // A GUID in braces is 38 characters, so 39 leaves room for the terminator.
    char text[39];
    TvGuidToA(rclsid, text);
    std::string key = std::string("CLSID\\") + text + "\\InprocServer32";
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) {
        return {};
    }
    char buffer[MAX_PATH + 1];
    // Registry strings need not be stored with a terminator, so one byte is held back: with
    // MAX_PATH at 260 the query may fill 260 bytes and buffer[260] still takes the zero. A longer
    // value fails the query and counts as unregistered.
    DWORD cb = sizeof buffer - 1;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    buffer[cb] = '\0';
    return buffer;
}

}  // namespace

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    if (!TvComIsInitialized()) {
        return CO_E_NOTINITIALIZED;
    }
    // Built-in classes come first, and any answer but REGDB_E_CLASSNOTREG is final: a built-in
    // class that refuses the interface does not fall through to the registry.
    if (HRESULT hr = tvcom::BuiltInClassObject(rclsid, riid, ppv); hr != REGDB_E_CLASSNOTREG) {
        return hr;
    }
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;  // nothing but in-process servers here
    }
    std::string path = ServerPath(rclsid);
    if (path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }

    LPFNGETCLASSOBJECT getClassObject = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        Server* known = nullptr;
        for (Server& s : Servers()) {
            if (SamePath(s.path, path)) {
                known = &s;
                break;
            }
        }
        if (known == nullptr) {
            // The error mode belongs to the whole process, so the previous value goes back
            // straight after the load, before the result is looked at.
            UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
            HMODULE module = LoadLibraryA(path.c_str());
            SetErrorMode(oldMode);
            if (module == nullptr) {
                return CO_E_DLLNOTFOUND;
            }
            auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
            // Later requests for this path reuse the entry, so the module is loaded once per entry
            // and one FreeLibrary balances it.
            Servers().push_back({path, module, canUnload});
            known = &Servers().back();
        }
        getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(known->module, "DllGetClassObject"));
    }
    if (getClassObject == nullptr) {
        return CO_E_ERRORINDLL;
    }
    // Called after the lock is released, so a server that asks for another class from inside
    // DllGetClassObject can take the lock again.
    return getClassObject(rclsid, riid, ppv);
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    void* p = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, &p);
    if (FAILED(hr)) {
        return hr;
    }
    auto* factory = static_cast<IClassFactory*>(p);
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory serves this one call. A created object carries its own reference, so the release
    // is due on success and failure alike.
    factory->Release();
    return hr;
}

STDAPI_(void) CoFreeUnusedLibraries() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto& servers = Servers();
        for (size_t i = 0; i < servers.size();) {
            // A module without DllCanUnloadNow is kept for the process's life.
            if (servers[i].canUnloadNow != nullptr && servers[i].canUnloadNow() == S_OK) {
                unload.push_back(servers[i].module);
                servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    // The entries are already gone from the list and the lock is free, so a request arriving now
    // loads the module again with a reference of its own.
    for (HMODULE m : unload) {
        FreeLibrary(m);
    }
}

TVCOM_API int TvComLoadedServerCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<int>(Servers().size());
}
