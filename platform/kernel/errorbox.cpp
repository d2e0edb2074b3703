// The file-open error box and the error modes that suppress it. No box
// exists in the kernel: the windowing layer installs the hook that shows it.
#include "kernel/module_internal.h"

#include <platform/kernel.h>

#include <mutex>

namespace platform::kernel {
namespace {

std::mutex g_hookMu;

OpenFileErrorHook& Hook() {
    static OpenFileErrorHook* hook = new OpenFileErrorHook;
    return *hook;
}

}  // namespace

OpenFileErrorHook SetOpenFileErrorHook(OpenFileErrorHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMu);
    OpenFileErrorHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

void ReportOpenFileError(const std::string& fileName, DWORD error) {
    // Callers that must stay quiet set SEM_NOOPENFILEERRORBOX around the
    // call (and restore their previous mode); SEM_FAILCRITICALERRORS keeps
    // the system's boxes away altogether.
    if (GetErrorMode() & (SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS)) return;
    OpenFileErrorHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMu);
        hook = Hook();
    }
    if (hook) hook(fileName, error);
}

}  // namespace platform::kernel
