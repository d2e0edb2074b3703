// Threads made by CreateThread. Each runs on a host thread of its own; its
// handle is a waitable that becomes signalled when the thread has ended, so
// callers join it with WaitForSingleObject. An eventfd, written once at the
// end, wakes waiters that sleep in poll().
#include "kernel/module_internal.h"
#include "kernel/waitable.h"

#include <platform/kernel.h>
#include <platform/process.h>
#include <platform/thread.h>

#include <atomic>
#include <memory>
#include <thread>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

// What a thread handle refers to. The handle table and the running thread share ownership, so
// closing the handle early does not destroy the object under the thread. It goes from running to
// done once and never back.
class ThreadObject final : public Waitable {
public:
    ThreadObject() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ThreadObject() override {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    WaitState Probe(std::uint32_t) override {
        return done_.load(std::memory_order_acquire) ? WaitState::Signalled : WaitState::NotSignalled;
    }
    // A wait consumes nothing, so the object stays signalled and later waits succeed as well.
    void Acquire(std::uint32_t) override {}
    int PollFd() const override { return fd_; }

    // The order matters: the code is stored before the release of `done_`, so whoever sees `done_`
    // set also reads the final code. The eventfd is written last, so a waiter woken from poll()
    // finds Probe already signalled.
    void Finish(DWORD code) {
        exitCode_.store(code, std::memory_order_relaxed);
        done_.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
    }
    DWORD ExitCode() const { return done_.load(std::memory_order_acquire) ? exitCode_.load() : STILL_ACTIVE; }

    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    // STILL_ACTIVE here means ExitThread has not been called.
    std::atomic<DWORD> pendingExit{STILL_ACTIVE};

private:
    const int fd_;
    std::atomic<bool> done_{false};
    std::atomic<DWORD> exitCode_{STILL_ACTIVE};
};

// Null on threads that CreateThread did not make; the functions below tell the two kinds apart by
// it.
thread_local std::shared_ptr<ThreadObject> t_current;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;  // threads not made here
std::atomic<DWORD> g_nextId{0x1000};

// Ends the thread's life as the floor sees it, on return and on ExitThread
// (whose unwinding runs this destructor) alike.
struct EndOfThread {
    std::shared_ptr<ThreadObject> self;
    DWORD code = 0;
    ~EndOfThread() {
        // Modules hear of the detach before the handle is signalled, so a waiter that wakes knows
        // those notices are finished.
        NotifyModulesThreadDetach();
        const DWORD pending = self->pendingExit.load();
        t_current = nullptr;
        // A code given to ExitThread wins. After ExitThread(77) `code` is still 0 and 77 is
        // reported; after a plain return of 42 nothing is pending and 42 is reported.
        self->Finish(pending != STILL_ACTIVE ? pending : code);
    }
};

// The GetCurrentThread value stands for whichever thread is calling, so it is resolved through
// `t_current` and not looked up. The result is null on a thread not made here.
std::shared_ptr<ThreadObject> ObjectOf(HANDLE handle) {
    if (handle == GetCurrentThread()) {
        return t_current;
    }
    return LookupHandleAs<ThreadObject>(handle);
}

bool ValidPriority(int p) {
    return (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST) || p == THREAD_PRIORITY_IDLE ||
           p == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
    if (!start || (flags & CREATE_SUSPENDED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    if (!object->Ok()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The handle is made before the thread starts, so a failure here leaves no running thread
    // behind.
    HANDLE handle = InsertHandle(object);
    if (!handle) return nullptr;
    const DWORD id = g_nextId.fetch_add(1);
    try {
        std::thread([object, start, parameter] {
            t_current = object;
            // Declared ahead of the attach notice and the start routine, so its destructor runs
            // when either is unwound.
            EndOfThread end{object};
            NotifyModulesThreadAttach();
            end.code = start(parameter);
        }).detach();
    } catch (...) {
        // std::thread throws when the host cannot start a thread; the handle would otherwise stay
        // in the table and never be signalled.
        RemoveHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The new thread may already be running, or even have ended, before the caller's variable
    // receives the id.
    if (threadId) *threadId = id;
    return handle;
}

void ExitThread(DWORD code) {
    // A thread not made here has no object to hold the code, so it simply ends.
    if (t_current) t_current->pendingExit.store(code);
    // Unwinds the thread's stack, so EndOfThread signals the handle.
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD code) {
    auto object = ObjectOf(thread);
    if (!object || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *code = object->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (!ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (thread == GetCurrentThread() && !t_current) {
        t_priority = priority;
        return TRUE;
    }
    auto object = ObjectOf(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The value is only recorded for GetThreadPriority; the host thread's scheduling is not
    // changed here.
    object->priority.store(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    if (thread == GetCurrentThread() && !t_current) return t_priority;
    auto object = ObjectOf(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return object->priority.load();
}
