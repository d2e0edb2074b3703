// A library and (built from the same file with SAMPLE_ORDER_DEP) its
// dependency, both with entry routines that log to $TVSAMPLE_LOG: the order
// in which the loader starts and ends them.
#include <platform/kernel.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef SAMPLE_ORDER_DEP
#define SAMPLE_ORDER_NAME "dep"
extern "C" TVAPI_EXPORT int SampleOrderDep() { return 1; }
#else
#define SAMPLE_ORDER_NAME "lib"
extern "C" int SampleOrderDep();
extern "C" TVAPI_EXPORT int SampleOrder() { return SampleOrderDep() + 1; }
#endif

namespace {

BOOL WINAPI OrderMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_PROCESS_DETACH) return TRUE;
    if (const char* log = std::getenv("TVSAMPLE_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s-%s%s;", SAMPLE_ORDER_NAME, reason == DLL_PROCESS_ATTACH ? "attach" : "detach",
                         reserved ? "-static" : "");
            std::fclose(f);
        }
    }
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(OrderMain);
