// Mutexes, semaphores and events: their state lives in the registry slot, so
// every process that opens the name sees the same object.
#include "kernel/sharedobject.h"
#include "kernel/waitable.h"

#include <platform/kernel.h>
#include <platform/sync.h>

namespace platform::kernel {
namespace {

using namespace registry;

// Base of the three kinds. Probe, Acquire and Snapshot work through Slot() and rely on the caller
// holding the registry lock, while Release and Change take the lock themselves. No state is cached
// in the local object, only the reference to the slot.
class SharedWaitable : public Waitable {
public:
    SharedWaitable(int slot, std::uint32_t generation) : ref_(slot, generation) {}
    int RegistrySlot() const override { return ref_.Slot(); }
    // Live is checked first, so a slot reused by another object is not swept on behalf of this
    // one.
    void CheckHolders() override {
        if (Segment* s = Current(); s && ref_.Live(*s)) SweepObject(*s, ref_.Slot());
    }

protected:
    // The slot (registry lock held); null when the object is gone.
    ObjectSlot* Slot() const {
        Segment* s = Current();
        return s ? ref_.Live(*s) : nullptr;
    }
    RegistryRef ref_;
};

class MutexObject : public SharedWaitable {
public:
    using SharedWaitable::SharedWaitable;
    // Only reports and changes nothing; Acquire does the taking. The owning thread finds its own
    // mutex signalled, so it can wait again without blocking itself.
    WaitState Probe(std::uint32_t) override {
        ObjectSlot* o = Slot();
        if (!o) return WaitState::NotSignalled;
        // The abandoned flag lasts until the next Acquire, so one acquirer learns that the former
        // owner left the mutex without releasing it.
        if (o->owner.pid == 0) return o->abandoned ? WaitState::Abandoned : WaitState::Signalled;
        return OwnedByCaller(*o) ? WaitState::Signalled : WaitState::NotSignalled;
    }
    // Call only after Probe has reported the mutex available, under the same lock: a mutex owned
    // by another thread is not refused here, its owner would be overwritten.
    void Acquire(std::uint32_t) override {
        ObjectSlot* o = Slot();
        if (!o) return;
        // Each further wait by the owner adds one level: after three waits recursion is 3, and it
        // takes three calls of Release to free the mutex.
        if (o->owner.pid != 0 && OwnedByCaller(*o)) {
            ++o->recursion;
            return;
        }
        o->owner = Self();
        o->ownerTid = CurrentTid();
        o->recursion = 1;
        o->abandoned = 0;
        NoteMutexOwner();
    }
    BOOL Release() {
        Lock lock;
        if (!lock.Ok()) return FALSE;
        ObjectSlot* o = ref_.Live(*lock);
        // A slot that is gone, a free mutex and one owned by another thread all end in
        // ERROR_NOT_OWNER.
        if (!o || o->owner.pid == 0 || !OwnedByCaller(*o)) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        // Inner releases only lower the level; waiters are woken when the last one clears the
        // owner, as before that they could not take the mutex.
        if (--o->recursion == 0) {
            o->owner = ProcessId{};
            o->ownerTid = 0;
            WakeWaiters(*lock, ref_.Slot());
        }
        return TRUE;
    }

private:
    // Ownership belongs to a thread, not a process: another thread with the same handle can
    // neither re-enter nor release the mutex.
    static bool OwnedByCaller(const ObjectSlot& o) {
        return SameProcess(o.owner, Self()) && o.ownerTid == CurrentTid();
    }
};

class SemaphoreObject : public SharedWaitable {
public:
    using SharedWaitable::SharedWaitable;
    WaitState Probe(std::uint32_t) override {
        ObjectSlot* o = Slot();
        return o && o->count > 0 ? WaitState::Signalled : WaitState::NotSignalled;
    }
    void Acquire(std::uint32_t) override {
        ObjectSlot* o = Slot();
        // Keeps the count from going below zero should Acquire be called with nothing left to
        // take.
        if (!o || o->count <= 0) return;
        --o->count;
        // Counted against this process, so that its end gives the count back.
        if (HolderSlot* h = FindHolder(*Current(), ref_.Slot(), Self(), true)) ++h->semaphoreHeld;
    }
    // All or nothing: with count 1 and maximum 3, releasing 3 would give 4, so it fails, the count
    // stays 1 and previous is not written.
    BOOL Release(LONG count, LPLONG previous) {
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        Lock lock;
        if (!lock.Ok()) return FALSE;
        ObjectSlot* o = ref_.Live(*lock);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Added in 64 bits, because two large LONG values would overflow before the comparison.
        if (static_cast<std::int64_t>(o->count) + count > o->maximum) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previous) *previous = o->count;
        o->count += count;
        if (HolderSlot* h = FindHolder(*lock, ref_.Slot(), Self(), false)) {
            // A process may release more than it took, as semaphores have no owner. One that holds
            // 1 and releases 3 ends at 0, not at -2.
            h->semaphoreHeld = h->semaphoreHeld > count ? h->semaphoreHeld - count : 0;
            // The record is cleared only when it carries neither references nor held counts;
            // either one still has to be settled for this process.
            if (h->refs == 0 && h->semaphoreHeld == 0) *h = HolderSlot{};
        }
        WakeWaiters(*lock, ref_.Slot());
        return TRUE;
    }
};

class EventObject : public SharedWaitable {
public:
    using SharedWaitable::SharedWaitable;
    // The pulse number a waiter compares against later; it must be read before the pulse that is
    // to release that waiter.
    std::uint32_t Snapshot() override {
        ObjectSlot* o = Slot();
        return o ? o->pulseSeq : 0;
    }
    WaitState Probe(std::uint32_t snapshot) override {
        ObjectSlot* o = Slot();
        if (!o) return WaitState::NotSignalled;
        // A pulse releases only waiters whose snapshot is older. With snapshot 7, a pulse makes
        // the number 8 and the waiter may take a token; one arriving afterwards snapshots 8 and
        // stays blocked even if tokens are left.
        if (o->signalled || (o->pulseSeq != snapshot && o->pulseTokens > 0)) return WaitState::Signalled;
        return WaitState::NotSignalled;
    }
    void Acquire(std::uint32_t) override {
        ObjectSlot* o = Slot();
        if (!o) return;
        // A set event is used before any token. Auto-reset clears it for the one waiter that got
        // through, manual-reset leaves it set for the others.
        if (o->signalled) {
            if (!o->manualReset) o->signalled = 0;
        } else if (o->pulseTokens > 0) {
            --o->pulseTokens;
        }
    }
    enum class Op { Set, Reset, Pulse };
    BOOL Change(Op op) {
        Lock lock;
        if (!lock.Ok()) return FALSE;
        ObjectSlot* o = ref_.Live(*lock);
        if (!o) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        switch (op) {
        case Op::Set:
            // Setting twice does not add up: an auto-reset event set two times before a wait still
            // releases one waiter.
            o->signalled = 1;
            break;
        case Op::Reset:
            o->signalled = 0;
            // Returns without waking anyone, since a reset gives no waiter anything to take.
            return TRUE;
        case Op::Pulse: {
            // Releases the threads waiting right now (one for an auto-reset
            // event) and leaves the event reset.
            const std::uint32_t waiting = CountWaiters(*lock, ref_.Slot());
            o->signalled = 0;
            // Assigned, not added, so tokens left from an earlier pulse are dropped. Three waiters
            // give 3 tokens for manual-reset and 1 for auto-reset; with none waiting the pulse has
            // no later effect.
            o->pulseTokens = o->manualReset ? waiting : std::min<std::uint32_t>(waiting, 1);
            // Advanced under the same lock as the tokens, so a waiter cannot see one without the
            // other.
            ++o->pulseSeq;
            break;
        }
        }
        WakeWaiters(*lock, ref_.Slot());
        return TRUE;
    }
};

// Fits CreateRequest::make. The new object takes over the reference that CreateShared or
// OpenShared has just counted, and its RegistryRef gives it back.
template <class T>
std::shared_ptr<KernelObject> Make(int slot, std::uint32_t generation) {
    return std::make_shared<T>(slot, generation);
}

// The shared pointer keeps the object alive for the whole call, even if another thread closes the
// handle meanwhile.
template <class T>
std::shared_ptr<T> Lookup(HANDLE h) {
    auto object = LookupHandleAs<T>(h);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace
}  // namespace platform::kernel

using namespace platform::kernel;
using platform::kernel::registry::ObjectType;
using platform::kernel::registry::Segment;

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
    CreateRequest request{ObjectType::Mutex, lpName,
                          [bInitialOwner](Segment& s, int slot) {
                              // Runs for a new mutex only. A caller that opens an existing one
                              // with bInitialOwner set does not own it and still has to wait for
                              // it.
                              if (bInitialOwner) {
                                  auto& o = s.objects[slot];
                                  o.owner = registry::Self();
                                  o.ownerTid = registry::CurrentTid();
                                  o.recursion = 1;
                                  registry::NoteMutexOwner();
                              }
                              return true;
                          },
                          Make<MutexObject>};
    return CreateShared(request);
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR lpName) {
    // No initialiser is needed, as OpenShared never sets up a slot.
    return OpenShared(CreateRequest{ObjectType::Mutex, lpName, nullptr, Make<MutexObject>});
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto m = Lookup<MutexObject>(hMutex);
    return m ? m->Release() : FALSE;
}

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
    // Checked before the registry is touched, so bad counts fail even when the name exists. An
    // initial count of 0 is valid; a maximum of 0 is not.
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CreateRequest request{ObjectType::Semaphore, lpName,
                          [=](Segment& s, int slot) {
                              s.objects[slot].count = lInitialCount;
                              s.objects[slot].maximum = lMaximumCount;
                              return true;
                          },
                          Make<SemaphoreObject>};
    return CreateShared(request);
}

HANDLE OpenSemaphore(DWORD, BOOL, LPCSTR lpName) {
    return OpenShared(CreateRequest{ObjectType::Semaphore, lpName, nullptr, Make<SemaphoreObject>});
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto s = Lookup<SemaphoreObject>(hSemaphore);
    return s ? s->Release(lReleaseCount, lpPreviousCount) : FALSE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    CreateRequest request{ObjectType::Event, lpName,
                          [=](Segment& s, int slot) {
                              // Any nonzero BOOL is stored as 1. An event that already exists
                              // keeps its own reset mode and state.
                              s.objects[slot].manualReset = bManualReset ? 1 : 0;
                              s.objects[slot].signalled = bInitialState ? 1 : 0;
                              return true;
                          },
                          Make<EventObject>};
    return CreateShared(request);
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR lpName) {
    return OpenShared(CreateRequest{ObjectType::Event, lpName, nullptr, Make<EventObject>});
}

BOOL SetEvent(HANDLE hEvent) {
    auto e = Lookup<EventObject>(hEvent);
    return e ? e->Change(EventObject::Op::Set) : FALSE;
}

BOOL ResetEvent(HANDLE hEvent) {
    auto e = Lookup<EventObject>(hEvent);
    return e ? e->Change(EventObject::Op::Reset) : FALSE;
}

BOOL PulseEvent(HANDLE hEvent) {
    auto e = Lookup<EventObject>(hEvent);
    return e ? e->Change(EventObject::Op::Pulse) : FALSE;
}
