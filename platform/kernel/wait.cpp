// The wait engine behind WaitForSingleObject and WaitForMultipleObjects.
//
// The objects are probed with the registry lock held; when none (or not all)
// are signalled the thread registers as a waiter, lets go of the lock and
// polls its wake socket, the descriptors of objects outside the registry and
// the caller's extra descriptors. Registration happens before the probe, under
// the same lock, so a signal between probe and poll is never missed. Waits
// are cut into slices so that a holder that died without a word (a killed
// mutex owner) is noticed: each quiet slice sweeps the objects' holders.
#include "kernel/waitable.h"

#include "kernel/objectregistry.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace platform::kernel {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kHolderCheck{100};
constexpr int kUnwatchedSlice = 10;  // ms, for objects with no way to wake us

DWORD Fail(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

}  // namespace

DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds, pollfd* extra,
                     unsigned extraCount) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && extraCount == 0) || (count > 0 && !handles)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::vector<std::shared_ptr<Waitable>> objects(count);
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = LookupHandleAs<Waitable>(handles[i]);
        if (!objects[i]) return Fail(ERROR_INVALID_HANDLE);
    }
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i) {
            for (DWORD k = i + 1; k < count; ++k) {
                const bool sameSlot =
                    objects[i]->RegistrySlot() >= 0 && objects[i]->RegistrySlot() == objects[k]->RegistrySlot();
                if (objects[i] == objects[k] || sameSlot) return Fail(ERROR_INVALID_PARAMETER);
            }
        }
    }
    std::vector<int> slots;
    bool unwatched = false;
    std::vector<pollfd> fds(1);
    for (auto& o : objects) {
        if (o->RegistrySlot() >= 0) {
            slots.push_back(o->RegistrySlot());
        } else if (o->PollFd() >= 0) {
            fds.push_back(pollfd{o->PollFd(), POLLIN, 0});
        } else {
            unwatched = true;
        }
    }
    const size_t extraAt = fds.size();
    for (unsigned i = 0; i < extraCount; ++i) fds.push_back(extra[i]);

    const bool forever = milliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    Clock::time_point lastCheck = Clock::now();

    std::vector<std::uint32_t> snapshots(count);
    registry::Lock lock;
    if (!lock.Ok()) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i) snapshots[i] = objects[i]->Snapshot();
    int waiter = -1;
    bool registered = false;
    bool checked = false;
    auto finish = [&](DWORD result) {
        if (waiter >= 0) registry::UnregisterWaiter(*lock, waiter);
        return result;
    };
    for (;;) {
        if (!waitAll) {
            for (DWORD i = 0; i < count; ++i) {
                const WaitState state = objects[i]->Probe(snapshots[i]);
                if (state == WaitState::NotSignalled) continue;
                objects[i]->Acquire(snapshots[i]);
                return finish((state == WaitState::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
            }
        } else if (count > 0) {
            bool all = true;
            DWORD abandoned = count;
            for (DWORD i = 0; i < count && all; ++i) {
                const WaitState state = objects[i]->Probe(snapshots[i]);
                all = state != WaitState::NotSignalled;
                if (state == WaitState::Abandoned && abandoned == count) abandoned = i;
            }
            if (all) {
                for (DWORD i = 0; i < count; ++i) objects[i]->Acquire(snapshots[i]);
                return finish(abandoned < count ? WAIT_ABANDONED_0 + abandoned : WAIT_OBJECT_0);
            }
        }
        const Clock::time_point now = Clock::now();
        if (!forever && now >= deadline) {
            if (!checked) {
                // Before answering a time-out, make sure no holder that ended
                // is what kept the objects from us.
                checked = true;
                for (auto& o : objects) o->CheckHolders();
                continue;
            }
            return finish(WAIT_TIMEOUT);
        }
        if (!registered && !slots.empty()) {
            // Register, then probe again under the same lock.
            registered = true;
            registry::DrainThreadWakeFd();
            waiter = registry::RegisterWaiter(*lock, slots.data(), static_cast<std::uint32_t>(slots.size()));
            continue;
        }
        long long slice = std::chrono::duration_cast<std::chrono::milliseconds>(kHolderCheck).count();
        if (unwatched || (!slots.empty() && waiter < 0)) slice = kUnwatchedSlice;
        if (!forever) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            slice = std::min<long long>(slice, left);
        }
        fds[0] = pollfd{waiter >= 0 ? registry::ThreadWakeFd() : -1, POLLIN, 0};
        for (auto& f : fds) f.revents = 0;
        lock.Unlock();
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(slice));
        if (waiter >= 0) registry::DrainThreadWakeFd();
        lock.Relock();
        if (ready > 0) {
            for (size_t i = extraAt; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                for (unsigned k = 0; k < extraCount; ++k) extra[k].revents = fds[extraAt + k].revents;
                return finish(WAIT_OBJECT_0 + count);
            }
        }
        if (Clock::now() - lastCheck >= kHolderCheck) {
            lastCheck = Clock::now();
            checked = true;
            for (auto& o : objects) o->CheckHolders();
        }
    }
}

void WakeAllWaiters() {
    registry::Lock lock;
    if (lock.Ok()) registry::WakeWaiters(*lock, -1);
}

}  // namespace platform::kernel

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return platform::kernel::WaitForObjects(1, &hHandle, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return platform::kernel::WaitForObjects(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}
