// A library the test program links at build time: its entry routine runs
// when the process starts.
#include <platform/kernel.h>

namespace {

int g_attached = 0;
bool g_static = false;
HINSTANCE g_instance = nullptr;

BOOL WINAPI LinkedMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++g_attached;
        g_static = reserved != nullptr;
        g_instance = instance;
    }
    return TRUE;
}

}  // namespace

extern "C" TVAPI_EXPORT int SampleLinkedAttachCount() { return g_attached; }
extern "C" TVAPI_EXPORT bool SampleLinkedAttachedStatically() { return g_static; }
extern "C" TVAPI_EXPORT HINSTANCE SampleLinkedInstance() { return g_instance; }

TV_MODULE_ENTRY(LinkedMain);
