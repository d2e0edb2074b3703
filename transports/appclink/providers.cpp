// The two provider libraries: each loaded once per process, with every
// function the conversation calls bound; a library that lacks one is not
// taken at all.
#include "internal.h"

#include "tvtoolbox.h"

namespace appclink {

namespace {

// T is deduced from the slot passed in, so each export takes the function type its slot declares;
// a missing export stores null and yields false.
template <typename T>
bool Bind(HMODULE module, const char* name, T& out) {
    out = reinterpret_cast<T>(GetProcAddress(module, name));
    return out != nullptr;
}

// The && chain stops at the first missing export and leaves later slots null, so a failed bind
// clears the whole table instead of keeping a half-filled one.
bool BindRouter(HMODULE m, Router& r) {
    r = Router{};
    bool ok = Bind(m, "EHNAPPC_Allocate", r.allocate) && Bind(m, "EHNAPPC_ReceiveImmediate", r.receiveImmediate) &&
              Bind(m, "EHNAPPC_SendData", r.sendData) && Bind(m, "EHNAPPC_Deallocate", r.deallocate) &&
              Bind(m, "EHNAPPC_PrepareToReceive", r.prepareToReceive) && Bind(m, "EHNAPPC_Confirmed", r.confirmed) &&
              Bind(m, "EHNAPPC_RqsToSend", r.rqsToSend) && Bind(m, "EHNAPPC_IsRouterLoaded", r.isRouterLoaded) &&
              Bind(m, "EHNAPPC_GetDefaultSystem", r.getDefaultSystem);
    // A router may lack the query of its systems; the list is then empty.
    Bind(m, "EHNAPPC_QuerySystems", r.querySystems);
    if (!ok) r = Router{};
    return ok;
}

bool BindWinAppc(HMODULE m, WinAppc& w) {
    w = WinAppc{};
    bool ok = Bind(m, "APPC", w.appc) && Bind(m, "WinAPPCCleanup", w.cleanup) &&
              Bind(m, "WinAPPCIsBlocking", w.isBlocking) && Bind(m, "WinAPPCStartup", w.startup) &&
              Bind(m, "GetAppcConfig", w.getConfig);
    if (!ok) w = WinAppc{};
    return ok;
}

}  // namespace

// Each success adds one user and needs one ReleaseProvider of the same kind. The module is stored
// only after binding succeeded, so a failure leaves the count and the handle as they were.
bool LoadProvider(int kind) {
    Library& l = L();
    const bool router = kind == APPC_PROVIDER_ROUTER;
    HMODULE& module = router ? l.routerModule : l.winAppcModule;
    int& users = router ? l.routerUsers : l.winAppcUsers;
    if (!module) {
        DWORD error = 0;
        HMODULE m = TVLoadLibraryMem(router ? "E32APPC.DLL" : "WAPPC32.DLL", TRUE, &error, 0);
        // By the old Windows convention a handle value below 32 is an error code; the test covers
        // null too.
        if (reinterpret_cast<UINT_PTR>(m) < 32) return false;
        if (!(router ? BindRouter(m, l.router) : BindWinAppc(m, l.winAppc))) {
            FreeLibrary(m);
            return false;
        }
        module = m;
    }
    ++users;
    return true;
}

void ReleaseProvider(int kind) {
    Library& l = L();
    const bool router = kind == APPC_PROVIDER_ROUTER;
    HMODULE& module = router ? l.routerModule : l.winAppcModule;
    int& users = router ? l.routerUsers : l.winAppcUsers;
    // The guard keeps the count from going negative when FreeProviders has already zeroed it.
    if (users > 0) --users;
    if (users == 0 && module) {
        FreeLibrary(module);
        module = nullptr;
        // The bound pointers lead into the unloaded library, so they go with it.
        if (router) l.router = Router{};
        else l.winAppc = WinAppc{};
    }
}

void FreeProviders() {
    Library& l = L();
    // Zeroed counts make the two releases unload whatever is still loaded, however many sessions
    // held it.
    l.routerUsers = l.winAppcUsers = 0;
    ReleaseProvider(APPC_PROVIDER_ROUTER);
    ReleaseProvider(APPC_PROVIDER_WINAPPC);
}

}  // namespace appclink
