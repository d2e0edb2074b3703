// Kernel objects that WaitForSingleObject and WaitForMultipleObjects accept,
// and the wait engine they share.
//
// A waitable answers "would a wait by the calling thread be satisfied now?"
// and, when it would, "take it" (an auto-reset event resets, a semaphore
// count drops, a mutex gets its owner). Both questions are asked with the
// object registry's lock held, so a wait for all objects takes them at once.
//
// Waking: objects kept in the shared registry name their slot; their
// signallers wake the waiting threads through each thread's wake socket.
// Objects kept elsewhere (processes, say) give a descriptor that poll()
// reports readable when their state may have changed, or nothing, in which
// case the engine looks at them again every slice.
//
// The windowing layer waits for objects and its own descriptors in one call
// (MsgWaitForMultipleObjects): WaitForObjects takes extra descriptors and
// answers WAIT_OBJECT_0 + count when one of them is ready first.
#pragma once

#include "kernel/handles.h"

#include <poll.h>
#include <cstdint>

namespace platform::kernel {

enum class WaitState { NotSignalled, Signalled, Abandoned };

class TV_INTERNAL Waitable : public KernelObject {
public:
    // Per wait and object: taken when the wait starts, handed to Probe and
    // Acquire (events use it to see pulses that happened during the wait).
    virtual std::uint32_t Snapshot() { return 0; }
    virtual WaitState Probe(std::uint32_t snapshot) = 0;
    virtual void Acquire(std::uint32_t snapshot) = 0;
    // The registry slot whose changes wake waiters, or -1.
    virtual int RegistrySlot() const { return -1; }
    // For objects outside the registry: a descriptor to poll, or -1.
    virtual int PollFd() const { return -1; }
    // Called when a slice of a wait passed without news, to notice holders
    // that ended (registry lock held).
    virtual void CheckHolders() {}
};

// Waits as WaitForMultipleObjects does; `extra` descriptors (may be empty)
// end the wait with WAIT_OBJECT_0 + count when one polls ready (their revents
// are filled in), also in a wait for all objects. A count of 0 is allowed
// when descriptors are given.
TV_INTERNAL DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                                 pollfd* extra = nullptr, unsigned extraCount = 0);

// Wakes every thread of every process waiting in the registry, for objects
// outside the registry whose state changed within this process.
TV_INTERNAL void WakeAllWaiters();

}  // namespace platform::kernel
