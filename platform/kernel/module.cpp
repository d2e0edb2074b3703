// The module table: LoadLibrary, FreeLibrary, GetProcAddress,
// GetModuleHandle, GetModuleFileName and the entry routines.
//
// Every ELF object of the process is known by its link map. What a module
// declares (TvModuleDeclare, from static objects of the module) is kept per
// link map; the module records hand out the HMODULE tokens and count
// LoadLibrary references.
#include "kernel/module_internal.h"

#include "kernel/hostpath.h"

#include <platform/kernel.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

struct Declarations {
    TV_MODULE_ENTRY_PROC entry = nullptr;
    std::vector<std::pair<const TvModuleOrdinal*, std::size_t>> ordinals;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> blobs;
};

struct Module {
    std::uintptr_t token = 0;
    link_map* map = nullptr;
    void* dl = nullptr;  // handle for dlsym/dlclose
    std::string hostPath;
    int loadCount = 0;    // LoadLibrary references not yet freed
    bool pinned = false;  // loaded with the process: never unloaded
    bool attached = false;
    bool dataOnly = false;  // loaded for its resources only
    bool threadCalls = true;
    // A data file: its resource section read from the file, nothing of it
    // loaded (no map, no dl handle).
    bool fromFile = false;
    std::vector<std::uint8_t> section;
};

struct Loader {
    // Held across loads and entry routines, as the system's loader lock is,
    // so an entry routine may itself load modules.
    std::recursive_mutex loaderMu;
    // Guards the tables below; never held while foreign code runs.
    std::mutex tableMu;
    std::map<link_map*, Declarations> decls;
    std::vector<link_map*> pending;  // declared an entry routine, not yet looked at
    std::atomic<bool> hasPending{false};
    // A library the process came with failed its start-up routine.
    std::atomic<bool> startFailed{false};
    std::vector<std::unique_ptr<Module>> modules;
    std::vector<std::uintptr_t> attachOrder;
    std::uintptr_t nextToken = 0x10000000;
};

void* ProgramHandle() {
    static void* handle = dlopen(nullptr, RTLD_LAZY);
    return handle;
}

link_map* ProgramMap() {
    static link_map* map = [] {
        link_map* lm = nullptr;
        if (ProgramHandle()) dlinfo(ProgramHandle(), RTLD_DI_LINKMAP, &lm);
        return lm;
    }();
    return map;
}

// No dl* function is called while tableMu is held: the dynamic loader holds
// its own lock while it runs a module's constructors, which declare into
// the tables. Everything the tables need from the loader is had first.
Loader& L() {
    static Loader* loader = [] {
        ProgramMap();
        return new Loader;  // outlives every exit handler
    }();
    return *loader;
}

link_map* MapOf(const void* address) {
    Dl_info info{};
    link_map* lm = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP) == 0) return nullptr;
    return lm;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Table lookups: tableMu held.
Module* ByToken(Loader& l, std::uintptr_t token) {
    for (auto& m : l.modules)
        if (m->token == token) return m.get();
    return nullptr;
}

Module* ByMap(Loader& l, link_map* map) {
    for (auto& m : l.modules)
        if (map && m->map == map) return m.get();
    return nullptr;
}

Module* Program(Loader& l) {
    if (Module* m = ByToken(l, kProgramModule)) return m;
    auto m = std::make_unique<Module>();
    m->token = kProgramModule;
    m->map = ProgramMap();
    m->dl = ProgramHandle();
    m->hostPath = ProgramPath();
    m->pinned = true;
    l.modules.push_back(std::move(m));
    return l.modules.back().get();
}

// A record for an object that is in the process without LoadLibrary (linked
// at build time, or a dependency of a loaded library): it stays for good.
// Returns its token, 0 when the object is not loaded. tableMu not held.
std::uintptr_t AdoptLoaded(Loader& l, link_map* map, void* handle = nullptr) {
    auto existing = [&]() -> std::uintptr_t {
        if (map == ProgramMap()) return Program(l)->token;
        Module* m = ByMap(l, map);
        return m ? m->token : 0;
    };
    std::uintptr_t known = 0;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        known = existing();
    }
    if (known) {
        if (handle) dlclose(handle);
        return known;
    }
    void* dl = handle;
    if (!dl) {
        if (!map->l_name || !*map->l_name) return 0;
        dl = dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
        if (!dl) return 0;
    }
    const std::string path = RealPath(map->l_name ? map->l_name : "");
    std::uintptr_t token = 0;
    bool raced = false;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        token = existing();
        raced = token != 0;
        if (!raced) {
            auto m = std::make_unique<Module>();
            m->token = token = l.nextToken;
            l.nextToken += 0x10000;
            m->map = map;
            m->dl = dl;
            m->hostPath = path;
            m->pinned = true;
            l.modules.push_back(std::move(m));
        }
    }
    if (raced) dlclose(dl);
    return token;
}

Module* Find(Loader& l, HMODULE h) {
    return h ? ByToken(l, reinterpret_cast<std::uintptr_t>(h)) : Program(l);
}

TV_MODULE_ENTRY_PROC EntryOf(Loader& l, link_map* map) {
    auto it = l.decls.find(map);
    return it == l.decls.end() ? nullptr : it->second.entry;
}

HINSTANCE AsHandle(std::uintptr_t token) { return reinterpret_cast<HINSTANCE>(token); }

void* const kStaticLoad = reinterpret_cast<void*>(1);

void ExitDetachOne();

// Set once the process has begun detaching its modules at exit. From then on
// threads end without telling the modules, as a terminating process's
// threads do: a module's detach routine that waits for its own thread would
// otherwise wait for ever on the loader lock the exit holds.
std::atomic<bool> g_exiting{false};

// Runs a module's attach routine; loaderMu held, tableMu not.
bool Attach(Loader& l, std::uintptr_t token, TV_MODULE_ENTRY_PROC entry, void* reserved) {
    if (entry && !entry(AsHandle(token), DLL_PROCESS_ATTACH, reserved)) return false;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        if (Module* again = ByToken(l, token)) again->attached = true;
        if (entry) l.attachOrder.push_back(token);
    }
    // Modules still attached when the process ends are detached in the
    // reverse order of their attaching, before their own statics go: each
    // attach adds one exit handler, which runs before the handlers that the
    // module's static objects registered earlier.
    if (entry) std::atexit(ExitDetachOne);
    return true;
}

void Detach(Loader& l, std::uintptr_t token, TV_MODULE_ENTRY_PROC entry, void* reserved) {
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        auto& order = l.attachOrder;
        order.erase(std::remove(order.begin(), order.end(), token), order.end());
        if (Module* m = ByToken(l, token)) m->attached = false;
    }
    if (entry) entry(AsHandle(token), DLL_PROCESS_DETACH, reserved);
}

void ExitDetachOne() {
    g_exiting = true;
    Loader& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.loaderMu);
    std::uintptr_t token = 0;
    TV_MODULE_ENTRY_PROC entry = nullptr;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        if (l.attachOrder.empty()) return;
        token = l.attachOrder.back();
        Module* m = ByToken(l, token);
        if (m) entry = EntryOf(l, m->map);
    }
    Detach(l, token, entry, kStaticLoad);
}

// Attaches what declared an entry routine since the last call, in the
// order of declaration (a library's dependencies before the library).
// `target` is the module a LoadLibrary is loading: it and the dependencies
// it brought attach as a dynamic load, and its own result is returned.
// Without one, what attaches came with the process (a static load).
bool RunPending(Loader& l, link_map* target, bool* targetRan) {
    std::vector<link_map*> pending;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        pending.swap(l.pending);
        l.hasPending = false;
    }
    bool targetOk = true;
    for (link_map* map : pending) {
        TV_MODULE_ENTRY_PROC entry = nullptr;
        std::uintptr_t token = 0;
        {
            std::lock_guard<std::mutex> t(l.tableMu);
            entry = EntryOf(l, map);
            if (map == target)
                if (Module* m = ByMap(l, map)) token = m->token;
        }
        if (!entry || map == ProgramMap()) continue;  // programs have no entry routine
        if (map != target) token = AdoptLoaded(l, map);
        std::string path;
        {
            std::lock_guard<std::mutex> t(l.tableMu);
            Module* m = token ? ByToken(l, token) : nullptr;
            if (!m || m->attached || m->dataOnly) continue;
            path = m->hostPath;
        }
        if (map == target) {
            if (targetRan) *targetRan = true;
            targetOk = Attach(l, token, entry, nullptr);
        } else if (!Attach(l, token, entry, target ? nullptr : kStaticLoad)) {
            std::fprintf(stderr, "tvplatform: the start-up routine of %s failed (last error %lu)\n", path.c_str(),
                         static_cast<unsigned long>(GetLastError()));
            l.startFailed = true;
        }
    }
    return targetOk;
}

DWORD LoadErrorFromDlerror(const char* message) {
    const std::string text = message ? message : "";
    if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
    if (text.find("No such file") != std::string::npos || text.find("cannot open shared object") != std::string::npos)
        return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

// LoadLibraryEx for resources only: a module already loaded serves as it
// is; otherwise the file's resource section is read and nothing of the file
// runs (its constructors neither), as the system maps a data file.
// loaderMu held, so records cannot go away between the steps.
HMODULE LoadDataFile(Loader& l, const std::string& host) {
    Module* found = nullptr;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        for (auto& m : l.modules)
            if (m->hostPath == host && (!found || found->fromFile)) found = m.get();
    }
    if (found) {
        // Every reference of a loaded module holds one of the dynamic
        // loader's, which FreeLibrary gives back.
        if (found->dl && !dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard<std::mutex> t(l.tableMu);
        ++found->loadCount;
        return AsHandle(found->token);
    }
    auto rec = std::make_unique<Module>();
    if (!ReadResourceSection(host, &rec->section)) return nullptr;
    rec->hostPath = host;
    rec->dataOnly = true;
    rec->fromFile = true;
    rec->loadCount = 1;
    std::lock_guard<std::mutex> t(l.tableMu);
    rec->token = l.nextToken;
    l.nextToken += 0x10000;
    l.modules.push_back(std::move(rec));
    return AsHandle(l.modules.back()->token);
}

}  // namespace

bool AttachPendingModules() {
    Loader& l = L();
    if (l.hasPending.load()) {
        std::lock_guard<std::recursive_mutex> lock(l.loaderMu);
        RunPending(l, nullptr, nullptr);
    }
    return !l.startFailed.load();
}

std::vector<rsrc::BlobView> ModuleResources(HMODULE module) {
    AttachPendingModules();
    Loader& l = L();
    std::lock_guard<std::mutex> t(l.tableMu);
    std::vector<rsrc::BlobView> views;
    Module* m = Find(l, module);
    if (!m) return views;
    if (m->fromFile) return SectionBlobs(m->section);
    auto it = l.decls.find(m->map);
    if (it == l.decls.end()) return views;
    for (const auto& [data, size] : it->second.blobs)
        if (auto v = rsrc::BlobView::Parse({data, size})) views.push_back(*v);
    return views;
}

std::optional<rsrc::BlobView> FindResourceBlob(const void* address) {
    Loader& l = L();
    std::lock_guard<std::mutex> t(l.tableMu);
    for (const auto& [map, d] : l.decls)
        for (const auto& [data, size] : d.blobs)
            if (auto v = rsrc::BlobView::Parse({data, size}); v && v->Contains(address)) return v;
    for (const auto& m : l.modules)
        if (m->fromFile)
            for (const auto& v : SectionBlobs(m->section))
                if (v.Contains(address)) return v;
    return std::nullopt;
}

namespace {

void NotifyThreads(DWORD reason) {
    if (g_exiting) return;
    Loader& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.loaderMu);
    std::vector<std::pair<std::uintptr_t, TV_MODULE_ENTRY_PROC>> calls;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        for (std::uintptr_t token : l.attachOrder) {
            Module* m = ByToken(l, token);
            if (m && m->threadCalls) calls.emplace_back(token, EntryOf(l, m->map));
        }
    }
    for (auto [token, entry] : calls)
        if (entry) entry(AsHandle(token), reason, nullptr);
}

}  // namespace

void NotifyModulesThreadAttach() { NotifyThreads(DLL_THREAD_ATTACH); }

void NotifyModulesThreadDetach() { NotifyThreads(DLL_THREAD_DETACH); }

}  // namespace platform::kernel

using namespace platform::kernel;

void TvModuleDeclare(const void* anchor, int kind, const void* data, size_t count) {
    link_map* map = MapOf(anchor);
    if (!map || !data) return;
    Loader& l = L();
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        Declarations& d = l.decls[map];
        switch (kind) {
            case TV_MODULE_DECL_ENTRY:
                if (d.entry) return;  // one entry routine per module
                d.entry = reinterpret_cast<TV_MODULE_ENTRY_PROC>(const_cast<void*>(data));
                l.pending.push_back(map);
                l.hasPending = true;
                break;
            case TV_MODULE_DECL_ORDINALS:
                d.ordinals.emplace_back(static_cast<const TvModuleOrdinal*>(data), count);
                break;
            case TV_MODULE_DECL_RESOURCES:
                d.blobs.emplace_back(static_cast<const std::uint8_t*>(data), count);
                break;
            default:
                break;
        }
    }
    // The program's static objects are built after those of every library
    // it was linked with: a declaration of the program's own means the
    // process is starting, so the linked libraries attach now.
    if (map == ProgramMap()) AttachPendingModules();
}

void TvModuleWithdraw(const void* anchor, int kind, const void* data) {
    link_map* map = MapOf(anchor);
    if (!map) return;
    Loader& l = L();
    std::lock_guard<std::mutex> t(l.tableMu);
    auto it = l.decls.find(map);
    if (it == l.decls.end()) return;
    Declarations& d = it->second;
    switch (kind) {
        case TV_MODULE_DECL_ENTRY:
            if (reinterpret_cast<const void*>(d.entry) == data) d.entry = nullptr;
            l.pending.erase(std::remove(l.pending.begin(), l.pending.end(), map), l.pending.end());
            break;
        case TV_MODULE_DECL_ORDINALS:
            std::erase_if(d.ordinals, [&](const auto& o) { return o.first == data; });
            break;
        case TV_MODULE_DECL_RESOURCES:
            std::erase_if(d.blobs, [&](const auto& b) { return b.first == data; });
            break;
        default:
            break;
    }
    if (!d.entry && d.ordinals.empty() && d.blobs.empty()) l.decls.erase(it);
}

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE, DWORD dwFlags) {
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    AttachPendingModules();
    Loader& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.loaderMu);
    const std::string path = ResolveModuleFile(lpLibFileName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        ReportOpenFileError(lpLibFileName, ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string real = RealPath(path);
    if (real == RealPath(ProgramPath())) return AsHandle(kProgramModule);
    if (dwFlags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE))
        return LoadDataFile(l, real);

    dlerror();
    void* dl = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        const DWORD error = LoadErrorFromDlerror(dlerror());
        SetLastError(error);
        if (error == ERROR_MOD_NOT_FOUND) ReportOpenFileError(lpLibFileName, error);
        return nullptr;
    }
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        dlclose(dl);
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    const bool asData = (dwFlags & DONT_RESOLVE_DLL_REFERENCES) != 0;
    std::uintptr_t token = 0;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        Module* m = ByMap(l, map);
        if (!m) {
            auto rec = std::make_unique<Module>();
            rec->token = l.nextToken;
            l.nextToken += 0x10000;
            rec->map = map;
            rec->dl = dl;
            rec->hostPath = real;
            rec->dataOnly = asData;
            l.modules.push_back(std::move(rec));
            m = l.modules.back().get();
        } else if (!asData) {
            m->dataOnly = false;
        }
        ++m->loadCount;
        token = m->token;
    }
    if (!asData) {
        bool ran = false;
        bool ok = RunPending(l, map, &ran);
        TV_MODULE_ENTRY_PROC entry = nullptr;
        Module* m = nullptr;
        {
            std::lock_guard<std::mutex> t(l.tableMu);
            m = ByToken(l, token);
            entry = EntryOf(l, map);
        }
        // Loaded for its resources before, or a library whose declarations
        // came in earlier: it attaches on its first real load.
        if (!ran && m && !m->attached) ok = Attach(l, token, entry, nullptr);
        if (!ok) {
            // The system lets a library that refused to start clean up and
            // unloads it.
            if (entry) entry(AsHandle(token), DLL_PROCESS_DETACH, nullptr);
            {
                std::lock_guard<std::mutex> t(l.tableMu);
                m = ByToken(l, token);
                if (m && --m->loadCount == 0 && !m->pinned)
                    std::erase_if(l.modules, [&](const auto& p) { return p->token == token; });
            }
            dlclose(dl);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    }
    return AsHandle(token);
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE hLibModule) {
    Loader& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.loaderMu);
    const auto token = reinterpret_cast<std::uintptr_t>(hLibModule);
    void* dl = nullptr;
    bool unload = false;
    TV_MODULE_ENTRY_PROC entry = nullptr;
    bool attached = false;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        Module* m = hLibModule ? ByToken(l, token) : nullptr;
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        if (m->loadCount == 0) return TRUE;  // loaded with the process: stays
        dl = m->dl;
        unload = --m->loadCount == 0 && !m->pinned;
        entry = EntryOf(l, m->map);
        attached = m->attached;
    }
    if (unload) {
        if (attached) Detach(l, token, entry, nullptr);
        std::lock_guard<std::mutex> t(l.tableMu);
        std::erase_if(l.modules, [&](const auto& p) { return p->token == token; });
    }
    if (dl) dlclose(dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    AttachPendingModules();
    Loader& l = L();
    std::string symbol;
    void* dl = nullptr;
    link_map* map = nullptr;
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        Module* m = Find(l, hModule);
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        dl = m->dl;
        map = m->map;
        if (!lpProcName) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        if (IS_INTRESOURCE(lpProcName)) {
            const WORD ordinal = LOWORD(reinterpret_cast<ULONG_PTR>(lpProcName));
            auto it = l.decls.find(map);
            if (it != l.decls.end())
                for (const auto& [table, n] : it->second.ordinals)
                    for (std::size_t i = 0; i < n && symbol.empty(); ++i)
                        if (table[i].ordinal == ordinal && table[i].name) symbol = table[i].name;
            if (symbol.empty()) {
                SetLastError(ERROR_PROC_NOT_FOUND);
                return nullptr;
            }
        } else {
            symbol = lpProcName;
        }
    }
    void* p = dl && !symbol.empty() ? dlsym(dl, symbol.c_str()) : nullptr;
    // dlsym also searches the module's dependencies; the system binds only
    // what the module itself exports.
    if (!p || MapOf(p) != map) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
    AttachPendingModules();
    Loader& l = L();
    if (!lpModuleName) {
        std::lock_guard<std::mutex> t(l.tableMu);
        return AsHandle(Program(l)->token);
    }
    const std::string file = ModuleFileName(lpModuleName);
    std::string host;
    if (IsAbsoluteWindowsPath(lpModuleName)) {
        host = HostPath(lpModuleName);
        if (!host.empty()) host = RealPath(host);
    }
    if (file.empty() && host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> t(l.tableMu);
        Program(l);
        for (auto& m : l.modules) {
            if (m->dataOnly) continue;
            if ((!host.empty() && m->hostPath == host) || (!file.empty() && Lower(BaseName(m->hostPath)) == Lower(file)))
                return AsHandle(m->token);
        }
    }
    // Loaded without LoadLibrary (linked at build time, or a dependency):
    // the dynamic loader knows it by its file name.
    void* dl = dlopen(host.empty() ? file.c_str() : host.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    link_map* map = nullptr;
    if (dl && dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map) {
        if (std::uintptr_t token = AdoptLoaded(l, map, dl)) {
            std::lock_guard<std::mutex> t(l.tableMu);
            Module* m = ByToken(l, token);
            if (m && !m->dataOnly) return AsHandle(token);
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    } else if (dl) {
        dlclose(dl);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string path;
    {
        Loader& l = L();
        std::lock_guard<std::mutex> t(l.tableMu);
        Module* m = Find(l, hModule);
        if (!m) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = m->hostPath;
    }
    path = WindowsPath(path);
    if (nSize == 0 || !lpFilename) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize) {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    // Too small: as much as fits, terminated, and the buffer's size.
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

BOOL DisableThreadLibraryCalls(HMODULE hLibModule) {
    Loader& l = L();
    std::lock_guard<std::mutex> t(l.tableMu);
    Module* m = hLibModule ? ByToken(l, reinterpret_cast<std::uintptr_t>(hLibModule)) : nullptr;
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m->threadCalls = false;
    return TRUE;
}
