// tvsetupreg: installers register it like a COM server. DllRegisterServer
// carries out the numbered actions of the setup scripts beside the library,
// DllUnregisterServer undoes them last first. No user interface: what went
// wrong is told only by the result, the first failure of the run.
#include <platform/com.h>
#include <platform/lateload.h>
#include <platform/win32.h>

#include "setupreg.h"
#include "setupreg_ids.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <new>

namespace {

HMODULE g_module = nullptr;
// Every thread gets a zeroed 256-byte block in this slot while the library
// is loaded; nothing else uses them. The blocks handed out are listed too,
// so that the unload frees those of threads that never said they ended
// (and, at the process's end, that of a thread whose slots went first).
DWORD g_threadSlot = TLS_OUT_OF_INDEXES;
constexpr std::size_t kThreadBlockSize = 256;
std::mutex g_blocksLock;
std::set<void*> g_blocks;

void GiveThreadBlock() {
    if (g_threadSlot == TLS_OUT_OF_INDEXES) return;
    void* block = std::calloc(1, kThreadBlockSize);
    if (!block) return;
    if (!TlsSetValue(g_threadSlot, block)) {
        std::free(block);
        return;
    }
    std::lock_guard<std::mutex> guard(g_blocksLock);
    g_blocks.insert(block);
}

void FreeThreadBlock() {
    if (g_threadSlot == TLS_OUT_OF_INDEXES) return;
    void* block = TlsGetValue(g_threadSlot);
    if (!block) return;
    TlsSetValue(g_threadSlot, nullptr);
    std::lock_guard<std::mutex> guard(g_blocksLock);
    if (g_blocks.erase(block)) std::free(block);
}

void FreeAllThreadBlocks() {
    std::lock_guard<std::mutex> guard(g_blocksLock);
    for (void* block : g_blocks) std::free(block);
    g_blocks.clear();
}

BOOL WINAPI SetupRegMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            g_module = instance;
            g_threadSlot = TlsAlloc();
            if (g_threadSlot == TLS_OUT_OF_INDEXES) return FALSE;
            GiveThreadBlock();
            return TRUE;
        case DLL_THREAD_ATTACH:
            GiveThreadBlock();
            return TRUE;
        case DLL_THREAD_DETACH:
            FreeThreadBlock();
            return TRUE;
        case DLL_PROCESS_DETACH:
            FreeThreadBlock();
            FreeAllThreadBlocks();
            if (g_threadSlot != TLS_OUT_OF_INDEXES) TlsFree(g_threadSlot);
            g_threadSlot = TLS_OUT_OF_INDEXES;
            return TRUE;
        default:
            return TRUE;
    }
}
TV_MODULE_ENTRY(SetupRegMain);

// The library's own folder, with its trailing backslash.
std::string OwnFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(g_module, path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Script 0..9: "vgsetup0.vgs" ... in the library's folder.
std::string ScriptFile(int digit) {
    // Without its own folder the library has no scripts: a bare name would
    // be looked for in the Windows folder.
    const std::string folder = OwnFolder();
    if (folder.empty()) return {};
    return folder + setupreg::Text(IDS_SCRIPT_BASE) + static_cast<char>('0' + digit) + "." +
           setupreg::Text(IDS_SCRIPT_EXT);
}

void Keep(HRESULT* first, HRESULT hr) {
    if (SUCCEEDED(*first) && FAILED(hr)) *first = hr;
}

std::string Read(const std::string& section, UINT key, const std::string& file) {
    char buffer[setupreg::kFieldSize] = {};
    GetPrivateProfileStringA(section.c_str(), setupreg::Text(key).c_str(), "", buffer, sizeof buffer, file.c_str());
    return buffer;
}

void Put(char (&field)[setupreg::kFieldSize], const std::string& text) {
    const std::size_t n = text.size() < sizeof field ? text.size() : sizeof field - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

bool SameUpper(const std::string& text, UINT id) {
    std::string a = text;
    for (char& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == setupreg::Text(id);
}

}  // namespace

namespace setupreg {

HMODULE Module() { return g_module; }

std::string Text(UINT id) {
    char buffer[kFieldSize] = {};
    LoadStringA(g_module, id, buffer, sizeof buffer);
    return buffer;
}

bool ReadAction(int number, SETUPACTION* action, const std::string& file, bool countOnly) {
    char name[32];
    wsprintfA(name, "%03d", number);
    const std::string section = Text(IDS_ACTION_PREFIX) + name;
    char keys[4] = {};
    if (GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, file.c_str()) == 0) return false;
    if (countOnly) return true;

    std::memset(action, 0, sizeof *action);
    const std::string type = Read(section, IDS_KEY_TYPE, file);
    action->actionType = SameUpper(type, IDS_TYPE_DLL)      ? SETUP_DLL
                         : SameUpper(type, IDS_TYPE_DELETE) ? SETUP_DELETE
                         : SameUpper(type, IDS_TYPE_INI)    ? SETUP_INI
                                                            : SETUP_STORE;
    action->registryFlag = action->actionType == SETUP_STORE ? 1 : action->actionType == SETUP_DELETE ? 2 : 0;
    Put(action->file, Read(section, IDS_KEY_FILE, file));
    const std::string pathType = Read(section, IDS_KEY_PATHTYPE, file);
    action->pathType = SameUpper(pathType, IDS_PATH_WINDOWS)  ? SETUP_PATH_WINDOWS
                       : SameUpper(pathType, IDS_PATH_SYSTEM) ? SETUP_PATH_SYSTEM
                                                              : SETUP_PATH_OTHER;
    const std::string root = Read(section, IDS_KEY_SECTION, file);
    Put(action->section, root);
    Put(action->key, Read(section, IDS_KEY_KEY, file));
    Put(action->valueName, Read(section, IDS_KEY_VALUENAME, file));
    const std::string value = Read(section, IDS_KEY_VALUE, file);
    std::string expanded;
    Put(action->value, ExpandMacros(value, &expanded, ResolveMacro) ? expanded : value);
    if (action->registryFlag != 0) {
        // The root's name is compared as written: "hkey_current_user" is
        // no name of a root, so it is the machine's.
        action->rootKey = root == Text(IDS_ROOT_CLASSES)        ? HKEY_CLASSES_ROOT
                          : root == Text(IDS_ROOT_CURRENT_USER) ? HKEY_CURRENT_USER
                          : root == Text(IDS_ROOT_USERS)        ? HKEY_USERS
                                                                : HKEY_LOCAL_MACHINE;
        const std::string valueType = Read(section, IDS_KEY_VALUETYPE, file);
        action->valueType = valueType == Text(IDS_REG_BINARY)  ? REG_BINARY
                            : valueType == Text(IDS_REG_DWORD) ? REG_DWORD
                                                               : REG_SZ;
    }
    if (action->actionType == SETUP_DLL) {
        Put(action->insEntry, Read(section, IDS_KEY_INSENTRY, file));
        Put(action->unInsEntry, Read(section, IDS_KEY_UNINSENTRY, file));
    }
    return true;
}

}  // namespace setupreg

// An installer of its own may have loaded the library without the loader
// (a plain dlopen): the entry routine, which learns the library's own folder,
// runs before the scripts there are looked for.
TV_EXTERN_C TVAPI_EXPORT HRESULT DllRegisterServer() {
    TvModuleAttachPending();
    std::unique_ptr<SETUPACTION> work(new (std::nothrow) SETUPACTION());
    if (!work) return E_OUTOFMEMORY;
    HRESULT first = S_OK;
    for (int digit = 0; digit <= 9; ++digit) {
        const std::string file = ScriptFile(digit);
        for (int number = 1; setupreg::ReadAction(number, work.get(), file, false); ++number) {
            Keep(&first, setupreg::CarryOut(*work));
        }
    }
    return first;
}

TV_EXTERN_C TVAPI_EXPORT HRESULT DllUnregisterServer() {
    TvModuleAttachPending();
    std::unique_ptr<SETUPACTION> work(new (std::nothrow) SETUPACTION());
    if (!work) return E_OUTOFMEMORY;
    HRESULT first = S_OK;
    for (int digit = 9; digit >= 0; --digit) {
        const std::string file = ScriptFile(digit);
        int count = 0;
        while (setupreg::ReadAction(count + 1, work.get(), file, true)) ++count;
        for (int number = count; number >= 1 && setupreg::ReadAction(number, work.get(), file, false); --number) {
            Keep(&first, setupreg::Undo(*work));
        }
    }
    return first;
}
