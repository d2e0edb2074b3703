// The sample library of the loader tests: an entry routine that reports
// what it is called with, exports by name and by ordinal, and resources.
//
// Events go to the environment variable TVSAMPLE_EVENTS (it outlives the
// library's unloading) and, when TVSAMPLE_LOG names a file, to that file
// (it outlives the process).
#include <platform/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int SampleDepOnly();

namespace {

HINSTANCE g_instance = nullptr;

void Record(const char* event) {
    const char* old = std::getenv("TVSAMPLE_EVENTS");
    const std::string events = std::string(old ? old : "") + event + ";";
    setenv("TVSAMPLE_EVENTS", events.c_str(), 1);
    if (const char* log = std::getenv("TVSAMPLE_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s;", event);
            std::fclose(f);
        }
    }
}

BOOL WINAPI SampleMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH: {
            g_instance = instance;
            // The module's own strings and handle are there while it starts.
            char text[8];
            const bool own = LoadStringA(instance, 1, text, sizeof text) == 7 &&
                             GetModuleHandleA("TVSAMPLE.DLL") == instance;
            Record(!own ? "attach-alone" : reserved ? "attach-static" : "attach");
            break;
        }
        case DLL_PROCESS_DETACH:
            Record(reserved ? "detach-exit" : "detach");
            break;
        case DLL_THREAD_ATTACH:
            Record("thread-attach");
            break;
        case DLL_THREAD_DETACH:
            Record("thread-detach");
            break;
    }
    return TRUE;
}

}  // namespace

extern "C" TVAPI_EXPORT int SampleAdd(int a, int b) { return a + b; }
extern "C" TVAPI_EXPORT const char* SampleName() { return "tvsample"; }
extern "C" TVAPI_EXPORT HINSTANCE SampleInstance() { return g_instance; }
extern "C" TVAPI_EXPORT int SampleCallsDep() { return SampleDepOnly() + 1; }

TV_MODULE_ENTRY(SampleMain);
TV_MODULE_ORDINALS({1, "SampleAdd"}, {2, "SampleName"}, {5, "SampleInstance"}, {9, "SampleNoSuchExport"});
