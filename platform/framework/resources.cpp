// The resource chain and the instance handle of the program.
#include <framework/afx.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct ResourceChain {
    std::mutex lock;
    HINSTANCE hInstance = nullptr;
    HINSTANCE hResource = nullptr;
    std::vector<HINSTANCE> extensions;  // oldest first; searched newest first
};

ResourceChain& Chain() {
    static ResourceChain chain;
    return chain;
}

// The program's own module, asked for outside the chain's lock: in a
// program whose linked libraries have not started yet, the first module call
// runs their entry routines, and an extension library's joins the chain.
HINSTANCE ProgramModule() { return GetModuleHandleA(nullptr); }

// The modules to search, in order: the resource module, then the program
// itself when that differs, then the extension libraries.
std::vector<HINSTANCE> SearchOrder() {
    const HINSTANCE program = ProgramModule();
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    std::vector<HINSTANCE> order;
    HINSTANCE hInstance = c.hInstance ? c.hInstance : program;
    HINSTANCE hResource = c.hResource ? c.hResource : hInstance;
    order.push_back(hResource);
    if (hInstance != hResource) order.push_back(hInstance);
    for (auto it = c.extensions.rbegin(); it != c.extensions.rend(); ++it) {
        if (std::find(order.begin(), order.end(), *it) == order.end()) order.push_back(*it);
    }
    return order;
}

}  // namespace

HINSTANCE AfxGetInstanceHandle() {
    const HINSTANCE program = ProgramModule();
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.hInstance ? c.hInstance : program;
}

void AfxSetInstanceHandle(HINSTANCE hInstance) {
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    c.hInstance = hInstance;
}

HINSTANCE AfxGetResourceHandle() {
    const HINSTANCE program = ProgramModule();
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.hResource) return c.hResource;
    return c.hInstance ? c.hInstance : program;
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    c.hResource = hInstResource;
}

void AfxAddResourceModule(HINSTANCE hModule) {
    if (hModule == nullptr) return;
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    c.extensions.push_back(hModule);
}

void AfxRemoveResourceModule(HINSTANCE hModule) {
    ResourceChain& c = Chain();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = std::find(c.extensions.rbegin(), c.extensions.rend(), hModule);
    if (it != c.extensions.rend()) c.extensions.erase(std::next(it).base());
}

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
    for (HINSTANCE h : SearchOrder()) {
        if (FindResourceA(h, lpszName, lpszType) != nullptr) return h;
    }
    return nullptr;
}

HINSTANCE AfxFindStringResourceHandle(UINT nID) {
    // String tables are resources of sixteen strings each; the block alone
    // does not say whether this string is in it, so each module is asked.
    char sz[2];
    for (HINSTANCE h : SearchOrder()) {
        if (LoadStringA(h, nID, sz, sizeof(sz)) > 0) return h;
    }
    return nullptr;
}

int AfxLoadString(UINT nID, LPSTR lpszBuf, UINT nMaxBuf) {
    if (lpszBuf == nullptr || nMaxBuf == 0) return 0;
    *lpszBuf = '\0';
    HINSTANCE h = AfxFindStringResourceHandle(nID);
    if (h == nullptr) return 0;
    return LoadStringA(h, nID, lpszBuf, static_cast<int>(nMaxBuf));
}
