// A library whose start-up fails: loading it must fail and unload it.
#include <platform/kernel.h>

#include <cstdlib>
#include <string>

namespace {

BOOL WINAPI FailMain(HINSTANCE, DWORD reason, LPVOID) {
    const char* old = std::getenv("TVSAMPLEFAIL_EVENTS");
    const std::string events = std::string(old ? old : "") + (reason == DLL_PROCESS_ATTACH ? "attach;" : "detach;");
    setenv("TVSAMPLEFAIL_EVENTS", events.c_str(), 1);
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}

}  // namespace

extern "C" TVAPI_EXPORT int SampleFailExport() { return 1; }

TV_MODULE_ENTRY(FailMain);
