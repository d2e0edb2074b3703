// A library the setup tests name in their DLL actions: each entry it is
// called through appends its name and ";" to the file TVSETUPPROBE_LOG
// names, so a test sees which entries ran and in what order.
// TVSETUPPROBE_REFUSE set makes its entry routine refuse the load.
#include <platform/com.h>
#include <platform/win32.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Log(const char* name) {
    const char* path = std::getenv("TVSETUPPROBE_LOG");
    if (path == nullptr) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s;", name);
        std::fclose(f);
    }
}

BOOL WINAPI ProbeMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && std::getenv("TVSETUPPROBE_REFUSE") != nullptr) return FALSE;
    return TRUE;
}
TV_MODULE_ENTRY(ProbeMain);

}  // namespace

#define PROBE_ENTRY(name, result)                               \
    TV_EXTERN_C TVAPI_EXPORT HRESULT name() {                   \
        Log(#name);                                             \
        return result;                                          \
    }

PROBE_ENTRY(DllRegisterServer, S_OK)
PROBE_ENTRY(DllUnregisterServer, S_OK)
PROBE_ENTRY(ProbeA, S_OK)
PROBE_ENTRY(ProbeB, S_OK)
PROBE_ENTRY(ProbeC, S_OK)
PROBE_ENTRY(ProbeD, S_OK)
PROBE_ENTRY(ProbeFalse, S_FALSE)
PROBE_ENTRY(ProbeDenied, E_ACCESSDENIED)
PROBE_ENTRY(ProbeFail, E_FAIL)
