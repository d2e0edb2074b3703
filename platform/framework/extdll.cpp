// Extension libraries in the resource chain.
#include <framework/extdll.h>

#include <mutex>
#include <vector>

// Keeps a locked, shared list of extension-library objects and adds their resource modules to the
// framework's search. Construction enters an object in both places and destruction takes it out of
// both. AfxTermExtensionModule looks up the objects that belong to one module and deletes them, so
// those objects must come from new.
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

namespace {
std::mutex g_libraryLock;
// The function-local static is built on first use, so a CDynLinkLibrary constructed during static
// initialisation still finds a ready list.
std::vector<CDynLinkLibrary*>& Libraries() {
    static std::vector<CDynLinkLibrary*> list;
    return list;
}
}  // namespace

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state) : CDynLinkLibrary(state.hModule, state.hResource) {}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource ? hResource : hModule) {
    {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        Libraries().push_back(this);
    }
    AfxAddResourceModule(m_hResource);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    AfxRemoveResourceModule(m_hResource);
    std::lock_guard<std::mutex> guard(g_libraryLock);
    auto& list = Libraries();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    if (state.bInitialized) return TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    state.bInitialized = TRUE;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    std::vector<CDynLinkLibrary*> victims;
    {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        for (CDynLinkLibrary* p : Libraries()) {
            if (p->m_hModule == state.hModule) victims.push_back(p);
        }
    }
    // Deletion waits until the lock is released: the destructor takes the same non-recursive mutex
    // and erases from the list walked above.
    for (CDynLinkLibrary* p : victims) delete p;
    state.bInitialized = FALSE;
}
