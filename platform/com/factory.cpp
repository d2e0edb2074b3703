// Class factories of server modules, and the object and lock counts that
// DllCanUnloadNow answers from.
#include <framework/afxdisp.h>

#include <dlfcn.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com_internal.h"

namespace {

// What is kept for one loaded module. The address of counts is handed out and stored by factories
// and objects, so a record must not move or be erased.
struct ModuleRecord {
    LONG counts[2] = {0, 0};  // objects, locks
    std::vector<COleObjectFactory*> factories;
    COleControlModule* control = nullptr;
};

// Guards the map and the records' factories and control fields. It is not recursive, so RecordOf,
// which takes it, has to be called before a caller takes it too.
std::mutex g_lock;

// Keyed by the module's load address: a record outlives its module's
// unloading only as two counts and an empty list.
std::map<const void*, ModuleRecord>& Modules() {
    // Built at the first use, because static factories may register before this file's own statics
    // would be ready. A std::map also keeps its elements in place as others are added, which the
    // references given out depend on.
    static std::map<const void*, ModuleRecord> modules;
    return modules;
}

// Finds the module in which an address lies. Any address of the module will do as anchor; one that
// lies in none gives null, and all such anchors share one record.
const void* ModuleBase(const void* anchor) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

// Creates the record if there is none, so even a question about an unknown module leaves an entry,
// with zero counts. The reference stays good after the lock is let go.
ModuleRecord& RecordOf(const void* anchor) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Modules()[ModuleBase(anchor)];
}

}  // namespace

AFX_EXPORT LONG* AfxModuleCounts(const void* anchor) { return RecordOf(anchor).counts; }

// Looks the module up by file name without its directory: "/opt/app/libx.so" is asked for as
// "libx.so". If no module is known by that name, the handle of the main program is returned.
AFX_EXPORT HMODULE AfxModuleFromAddress(const void* anchor) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    HMODULE h = GetModuleHandleA(name.c_str());
    return h != nullptr ? h : GetModuleHandleA(nullptr);
}

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance), m_lpszProgID(lpszProgID) {
    m_xClassFactory.m_pThis = this;
    // The factory's own address is the anchor, so it must lie within the module it serves. One
    // created on the heap would not be found under that module.
    ModuleRecord& record = RecordOf(this);
    m_pModuleCounts = record.counts;
    std::lock_guard<std::mutex> hold(g_lock);
    record.factories.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Goes through all the records instead of looking up the address again, so nothing depends on
    // the lookup still working and no new record is made.
    for (auto& [base, record] : Modules()) {
        std::erase(record.factories, this);
    }
}

// The first factory registered for the class wins; null means the module has none.
COleObjectFactory* COleObjectFactory::Find(REFCLSID clsid, const void* anchor) {
    ModuleRecord& record = RecordOf(anchor);
    std::lock_guard<std::mutex> hold(g_lock);
    for (COleObjectFactory* f : record.factories) {
        if (IsEqualCLSID(f->m_clsid, clsid)) {
            return f;
        }
    }
    return nullptr;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister, const void* anchor) {
    CModuleStateScope state(AfxModuleFromAddress(anchor));
    ModuleRecord& record = RecordOf(anchor);
    std::vector<COleObjectFactory*> factories;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // The list is copied so that the lock is free during the registry calls. An override that
        // came back into Find or created a factory would otherwise block on it.
        factories = record.factories;
    }
    for (COleObjectFactory* f : factories) {
        // Categories are removed before the class and added after it, so they are only ever
        // written for a class that is registered. The first failure ends the loop, and the
        // factories already handled keep their new state.
        if (!bRegister && !f->UpdateCategories(FALSE)) {
            return FALSE;
        }
        if (!f->UpdateRegistry(bRegister)) {
            return FALSE;
        }
        if (bRegister && !f->UpdateCategories(TRUE)) {
            return FALSE;
        }
    }
    return TRUE;
}

// A category added twice is kept once, with the later description. A null description is stored as
// an empty one.
void COleObjectFactory::AddImplementedCategory(REFCATID catid, LPCSTR lpszDescription) {
    for (auto& [id, description] : m_categories) {
        if (IsEqualGUID(id, catid)) {
            description = lpszDescription != nullptr ? lpszDescription : "";
            return;
        }
    }
    m_categories.emplace_back(catid, lpszDescription != nullptr ? lpszDescription : "");
}

// Straight to the built-in manager: a DllRegisterServer may run outside an
// apartment.
BOOL COleObjectFactory::UpdateCategories(BOOL bRegister) {
    if (m_categories.empty()) {
        return TRUE;
    }
    IClassFactory* factory = nullptr;
    if (FAILED(tvcom::BuiltInClassObject(CLSID_StdComponentCategoriesMgr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)))) {
        return FALSE;
    }
    ICatRegister* cats = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_ICatRegister, reinterpret_cast<void**>(&cats));
    factory->Release();
    if (FAILED(hr)) {
        return FALSE;
    }
    for (auto& [id, description] : m_categories) {
        CATID catid = id;
        if (bRegister) {
            CATEGORYINFO info{};
            info.catid = id;
            info.lcid = 0x409;
            BSTR wide = TvSysAllocStringA(description);
            // One place is kept back for the terminator, which is already there because info was
            // zeroed. A longer description is cut short.
            UINT n = std::min<UINT>(SysStringLen(wide), static_cast<UINT>(std::size(info.szDescription) - 1));
            for (UINT i = 0; i < n; ++i) {
                info.szDescription[i] = wide[i];
            }
            SysFreeString(wide);
            // The category itself is registered before the class is tied to it; if that fails, the
            // tie is not made.
            hr = cats->RegisterCategories(1, &info);
            if (SUCCEEDED(hr)) {
                hr = cats->RegisterClassImplCategories(m_clsid, 1, &catid);
            }
        } else {
            // Only the tie to this class is removed. The category stays registered, since other
            // classes may implement it.
            hr = cats->UnRegisterClassImplCategories(m_clsid, 1, &catid);
        }
        if (FAILED(hr)) {
            break;
        }
    }
    cats->Release();
    return SUCCEEDED(hr);
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) {
        return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    }
    // A class without a ProgID has nothing to register and counts as done. Unregistering has no
    // such exit and goes by the CLSID.
    if (m_lpszProgID == nullptr) {
        return TRUE;
    }
    if (m_hModule == nullptr) {
        m_hModule = AfxModuleFromAddress(this);
    }
    return AfxOleRegisterServerClass(m_clsid, m_lpszProgID, m_lpszProgID, m_lpszProgID, m_hModule);
}

// Returns null for a missing runtime class, a failed creation and an object that is no
// CAutomationTarget. In the last case the object is deleted here, since nobody else has it.
CAutomationTarget* COleObjectFactory::OnCreateObject() {
    if (m_pRuntimeClass == nullptr) {
        return nullptr;
    }
    CObject* object = m_pRuntimeClass->CreateObject();
    auto* target = dynamic_cast<CAutomationTarget*>(object);
    if (target == nullptr) {
        delete object;
    }
    return target;
}

HRESULT COleObjectFactory::XClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The factory is a static object of its module: a reference to it is a lock
// on the module.
ULONG COleObjectFactory::XClassFactory::AddRef() { return static_cast<ULONG>(++m_pThis->m_pModuleCounts[1]); }
// Nothing is deleted at zero. The value returned is the lock count of the whole module, shared
// with LockServer and the other factories, so it does not tell how many references this factory
// has.
ULONG COleObjectFactory::XClassFactory::Release() { return static_cast<ULONG>(--m_pThis->m_pModuleCounts[1]); }

HRESULT COleObjectFactory::XClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (pUnkOuter != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    CAutomationTarget* object = m_pThis->OnCreateObject();
    if (object == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Counted before the object is given out, so the module already reports itself in use. The
    // object receives the address of the same count, since nothing in this function takes it down
    // again.
    ++m_pThis->m_pModuleCounts[0];
    object->m_pModuleObjectCount = &m_pThis->m_pModuleCounts[0];
    if (m_pThis->m_hModule == nullptr) {
        m_pThis->m_hModule = AfxModuleFromAddress(m_pThis);
    }
    object->m_hObjectModule = m_pThis->m_hModule;
    // The query has to come before the release. The other way round, the creator's reference would
    // be the last one and the object could be gone before it was asked.
    HRESULT hr = object->ExternalQueryInterface(riid, ppv);
    object->ExternalRelease();  // the creator's reference: the caller's is all that is left
    return hr;
}

HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        ++m_pThis->m_pModuleCounts[1];
    } else {
        --m_pThis->m_pModuleCounts[1];
    }
    return S_OK;
}

// The module's state is in force for the whole call, and the scope restores the previous one on
// each way out. A successful query adds a lock, which the caller's Release gives back.
AFX_EXPORT HRESULT AfxDllGetClassObjectIn(const void* anchor, REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    CModuleStateScope state(AfxModuleFromAddress(anchor));
    COleObjectFactory* factory = COleObjectFactory::Find(rclsid, anchor);
    if (factory == nullptr) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory->GetClassFactory()->QueryInterface(riid, ppv);
}

AFX_EXPORT HRESULT AfxDllCanUnloadNowIn(const void* anchor) {
    LONG* counts = AfxModuleCounts(anchor);
    // Both have to be zero: one living object and no locks, {1, 0}, is enough for S_FALSE.
    return counts[0] == 0 && counts[1] == 0 ? S_OK : S_FALSE;
}

COleControlModule::COleControlModule() {
    ModuleRecord& record = RecordOf(this);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // A module has one application object; a second one would take the place of the first in
        // the record. The braces end the lock before the entry routine is declared, as that
        // routine takes the same lock.
        record.control = this;
    }
    TvModuleDeclare(this, TV_MODULE_DECL_ENTRY,
                    reinterpret_cast<const void*>(static_cast<TV_MODULE_ENTRY_PROC>(&COleControlModule::ModuleEntry)),
                    0);
}

COleControlModule::~COleControlModule() {
    // Withdrawn with the same routine as was declared, and before the record is cleared, so the
    // declaration does not outlast the object.
    TvModuleWithdraw(this, TV_MODULE_DECL_ENTRY,
                     reinterpret_cast<const void*>(static_cast<TV_MODULE_ENTRY_PROC>(&COleControlModule::ModuleEntry)));
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto& [base, record] : Modules()) {
        if (record.control == this) {
            record.control = nullptr;
        }
    }
}

// One routine serves every module with an application object: the loader
// names the module, and its object is the one that lies in it.
BOOL WINAPI COleControlModule::ModuleEntry(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID) {
    // Thread notices are of no interest here and are answered with success.
    if (fdwReason != DLL_PROCESS_ATTACH && fdwReason != DLL_PROCESS_DETACH) {
        return TRUE;
    }
    std::vector<COleControlModule*> controls;
    {
        // Only the collecting is done under the lock. InitInstance and ExitInstance run without
        // it, because they may well ask for a factory or the control module, which takes it.
        std::lock_guard<std::mutex> hold(g_lock);
        for (auto& [base, record] : Modules()) {
            if (record.control != nullptr) {
                controls.push_back(record.control);
            }
        }
    }
    for (COleControlModule* control : controls) {
        if (AfxModuleFromAddress(control) != hinstDLL) {
            continue;
        }
        CModuleStateScope state(hinstDLL);
        if (fdwReason == DLL_PROCESS_ATTACH) {
            // Set before InitInstance, which can then use it. Its result is the answer to the
            // loader, while ExitInstance's is ignored.
            control->m_hInstance = hinstDLL;
            return control->InitInstance();
        }
        control->ExitInstance();
        return TRUE;
    }
    // No application object lies in this module, so there is nothing to start or stop and loading
    // goes on.
    return TRUE;
}

// Null when the module has no application object, or when it has already been destroyed.
AFX_EXPORT COleControlModule* AfxGetControlModuleIn(const void* anchor) {
    ModuleRecord& record = RecordOf(anchor);
    std::lock_guard<std::mutex> hold(g_lock);
    return record.control;
}
