// The component category manager: category descriptions under
// "Component Categories\{catid}" and a class's categories under
// "CLSID\{clsid}\Implemented Categories" / "Required Categories".
#include <platform/com.h>

#include <cstdio>
#include <string>

#include "com_internal.h"

namespace {

// Copies up to max characters or to the terminator, whichever comes first, so the text need not be
// terminated. A code below 0x100 keeps its value as one byte; a higher one, such as 0x20AC,
// becomes '?'.
std::string Narrow(const OLECHAR* text, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && text[i] != 0; ++i) {
        out += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

std::string Guid(REFGUID g) {
    // Room for the 38 characters of a GUID in braces and the terminator.
    char text[39];
    TvGuidToA(g, text);
    return text;
}

// Makes one key per category, named by its GUID and without a value. The first failure ends the
// loop, and keys made before it stay. A null ids is accepted when count is 0.
HRESULT RegisterClassCategories(REFCLSID rclsid, const char* kind, ULONG count, const CATID* ids) {
    if (count > 0 && ids == nullptr) {
        return E_INVALIDARG;
    }
    for (ULONG i = 0; i < count; ++i) {
        std::string key = "CLSID\\" + Guid(rclsid) + "\\" + kind + "\\" + Guid(ids[i]);
        if (HRESULT hr = TvComSetKeyValue(key.c_str(), nullptr, nullptr); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// Deletes the categories one by one and stops at the first failure, leaving the remaining ones and
// the parent key in place.
HRESULT UnregisterClassCategories(REFCLSID rclsid, const char* kind, ULONG count, const CATID* ids) {
    if (count > 0 && ids == nullptr) {
        return E_INVALIDARG;
    }
    std::string parent = "CLSID\\" + Guid(rclsid) + "\\" + kind;
    for (ULONG i = 0; i < count; ++i) {
        if (HRESULT hr = TvComDeleteKeyTree((parent + "\\" + Guid(ids[i])).c_str()); FAILED(hr)) {
            return hr;
        }
    }
    // The kind's key goes with its last category.
    HKEY h = nullptr;
    // If the parent key cannot be opened, for instance because it never existed, there is nothing
    // to tidy and the result is still S_OK.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, parent.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
        char sub[64];
        // Asking for the first subkey is enough to tell whether any category is left; the handle
        // is closed before the key is deleted.
        bool empty = RegEnumKeyA(h, 0, sub, sizeof sub) != ERROR_SUCCESS;
        RegCloseKey(h);
        if (empty) {
            RegDeleteKeyA(HKEY_CLASSES_ROOT, parent.c_str());
        }
    }
    return S_OK;
}

class CategoryManager final : public ICatRegister {
public:
    // The object is not counted, so a pointer is given out without AddRef.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICatRegister)) {
            *ppv = static_cast<ICatRegister*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One object for the process: it holds nothing.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT RegisterCategories(ULONG count, CATEGORYINFO info[]) override {
        if (count > 0 && info == nullptr) {
            return E_INVALIDARG;
        }
        for (ULONG i = 0; i < count; ++i) {
            char locale[16];
            // The description is stored under the locale id in plain hexadecimal, so 0x409 gives
            // the value name "409". One category can thus carry a text for each language.
            std::snprintf(locale, sizeof locale, "%x", info[i].lcid);
            std::string key = "Component Categories\\" + Guid(info[i].catid);
            // 128 is the size of szDescription, so an unterminated description is not read past
            // its end.
            std::string text = Narrow(info[i].szDescription, 128);
            if (HRESULT hr = TvComSetKeyValue(key.c_str(), locale, text.c_str()); FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }
    // Removes each category's key with all its descriptions, whatever their locale. The entries of
    // classes under CLSID are not touched.
    HRESULT UnRegisterCategories(ULONG count, CATID ids[]) override {
        if (count > 0 && ids == nullptr) {
            return E_INVALIDARG;
        }
        for (ULONG i = 0; i < count; ++i) {
            if (HRESULT hr = TvComDeleteKeyTree(("Component Categories\\" + Guid(ids[i])).c_str()); FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }
    HRESULT RegisterClassImplCategories(REFCLSID rclsid, ULONG count, CATID ids[]) override {
        return RegisterClassCategories(rclsid, "Implemented Categories", count, ids);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID rclsid, ULONG count, CATID ids[]) override {
        return UnregisterClassCategories(rclsid, "Implemented Categories", count, ids);
    }
    HRESULT RegisterClassReqCategories(REFCLSID rclsid, ULONG count, CATID ids[]) override {
        return RegisterClassCategories(rclsid, "Required Categories", count, ids);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID rclsid, ULONG count, CATID ids[]) override {
        return UnregisterClassCategories(rclsid, "Required Categories", count, ids);
    }
};

// Gives out the one CategoryManager. Like the manager it is a static object, so its reference
// counts are fixed numbers and a Release destroys nothing.
class CategoryManagerFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        // A shared object cannot belong to an outer one, so aggregation is refused; *ppv is
        // already null by then.
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // Made on the first call; later calls hand out the same object.
        static CategoryManager manager;
        return manager.QueryInterface(riid, ppv);
    }
    // There is nothing to lock, as both objects stay until the process ends.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

namespace tvcom {

// Knows only the category manager's class. For another CLSID it answers REGDB_E_CLASSNOTREG and
// leaves *ppv as it was.
HRESULT BuiltInClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (IsEqualCLSID(rclsid, CLSID_StdComponentCategoriesMgr)) {
        static CategoryManagerFactory factory;
        return factory.QueryInterface(riid, ppv);
    }
    return REGDB_E_CLASSNOTREG;
}

}  // namespace tvcom
