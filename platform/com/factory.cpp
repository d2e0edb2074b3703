// Class factories of server modules, and the object and lock counts that
// DllCanUnloadNow answers from.
#include <framework/afxdisp.h>

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct ModuleRecord {
    LONG counts[2] = {0, 0};  // objects, locks
    std::vector<COleObjectFactory*> factories;
};

std::mutex g_lock;

// Keyed by the module's load address: a record outlives its module's
// unloading only as two counts and an empty list.
std::map<const void*, ModuleRecord>& Modules() {
    static std::map<const void*, ModuleRecord> modules;
    return modules;
}

const void* ModuleBase(const void* anchor) {
    Dl_info info{};
    if (dladdr(anchor, &info) == 0) {
        return nullptr;
    }
    return info.dli_fbase;
}

ModuleRecord& RecordOf(const void* anchor) {
    std::lock_guard<std::mutex> hold(g_lock);
    return Modules()[ModuleBase(anchor)];
}

}  // namespace

AFX_EXPORT LONG* AfxModuleCounts(const void* anchor) { return RecordOf(anchor).counts; }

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
    ModuleRecord& record = RecordOf(this);
    m_pModuleCounts = record.counts;
    std::lock_guard<std::mutex> hold(g_lock);
    record.factories.push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (auto& [base, record] : Modules()) {
        std::erase(record.factories, this);
    }
}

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
    ModuleRecord& record = RecordOf(anchor);
    std::vector<COleObjectFactory*> factories;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        factories = record.factories;
    }
    for (COleObjectFactory* f : factories) {
        if (!f->UpdateRegistry(bRegister)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    if (!bRegister) {
        return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
    }
    if (m_lpszProgID == nullptr) {
        return TRUE;
    }
    if (m_hModule == nullptr) {
        m_hModule = AfxModuleFromAddress(this);
    }
    return AfxOleRegisterServerClass(m_clsid, m_lpszProgID, m_lpszProgID, m_lpszProgID, m_hModule);
}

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
    ++m_pThis->m_pModuleCounts[0];
    object->m_pModuleObjectCount = &m_pThis->m_pModuleCounts[0];
    if (m_pThis->m_hModule == nullptr) {
        m_pThis->m_hModule = AfxModuleFromAddress(m_pThis);
    }
    object->m_hObjectModule = m_pThis->m_hModule;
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

AFX_EXPORT HRESULT AfxDllGetClassObjectIn(const void* anchor, REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    COleObjectFactory* factory = COleObjectFactory::Find(rclsid, anchor);
    if (factory == nullptr) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory->GetClassFactory()->QueryInterface(riid, ppv);
}

AFX_EXPORT HRESULT AfxDllCanUnloadNowIn(const void* anchor) {
    LONG* counts = AfxModuleCounts(anchor);
    return counts[0] == 0 && counts[1] == 0 ? S_OK : S_FALSE;
}
