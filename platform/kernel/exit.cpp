// The end of the process: ExitProcess and the work other parts of the floor
// hand in for that moment (as module detach routines run on Windows).
#include <platform/kernel.h>

#include "kernel/process_internal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::kernel {
namespace {

struct ExitHooks {
    std::mutex lock;
    std::vector<std::function<void()>> hooks;
    bool registered = false;
};

ExitHooks& Hooks() {
    static ExitHooks* hooks = new ExitHooks;  // must survive until the very end
    return *hooks;
}

std::atomic<bool> g_ran{false};

void RunExitHooks() {
    if (g_ran.exchange(true)) return;
    std::vector<std::function<void()>> hooks;
    {
        ExitHooks& h = Hooks();
        std::lock_guard<std::mutex> guard(h.lock);
        hooks.swap(h.hooks);
    }
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace

void AddProcessExitHook(std::function<void()> hook) {
    ExitHooks& h = Hooks();
    std::lock_guard<std::mutex> guard(h.lock);
    h.hooks.push_back(std::move(hook));
    // A program that returns from main ends as if it called ExitProcess.
    if (!h.registered) {
        h.registered = true;
        std::atexit(RunExitHooks);
    }
}

}  // namespace platform::kernel

void ExitProcess(UINT uExitCode) {
    platform::kernel::RunExitHooks();
    std::exit(static_cast<int>(uExitCode));
}
