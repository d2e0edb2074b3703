// Descriptors watched by the message loop, and the tick clock.
#include "state.h"

#include <poll.h>
#include <time.h>

#include <atomic>

namespace platform::loop {

namespace {

std::atomic<bool> g_simulated{false};
std::atomic<DWORD> g_simulatedNow{0};

DWORD TicksOf(const timespec& ts) {
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

DWORD RealTicks() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);  // the clock GetTickCount reads
    return TicksOf(ts);
}

struct Registration {
    int id = 0;
    int fd = -1;
    short events = 0;
    FdCallback callback;
    bool dead = false;
    bool quiet = false;
};

struct Registry {
    std::vector<std::shared_ptr<Registration>> list;
};

thread_local Registry t_registry;
std::atomic<int> g_nextId{1};

}  // namespace

DWORD TickCount() { return g_simulated ? g_simulatedNow.load() : RealTicks(); }

void SetSimulatedClock(bool simulated) {
    if (simulated && !g_simulated) g_simulatedNow = RealTicks();
    g_simulated = simulated;
}

bool IsClockSimulated() { return g_simulated; }

void AdvanceClock(DWORD ms) {
    if (g_simulated) g_simulatedNow += ms;
}

namespace {

int Register(int fd, short events, FdCallback callback, bool quiet) {
    if (fd < 0 || !callback) return 0;
    auto r = std::make_shared<Registration>();
    r->id = g_nextId++;
    r->fd = fd;
    r->events = events;
    r->callback = std::move(callback);
    r->quiet = quiet;
    t_registry.list.push_back(r);
    return r->id;
}

}  // namespace

int RegisterFd(int fd, short events, FdCallback callback) { return Register(fd, events, std::move(callback), false); }

int RegisterQuietFd(int fd, short events, FdCallback callback) {
    return Register(fd, events, std::move(callback), true);
}

bool SetFdEvents(int id, short events) {
    for (auto& r : t_registry.list)
        if (r->id == id && !r->dead) {
            r->events = events;
            return true;
        }
    return false;
}

bool UnregisterFd(int id) {
    for (auto& r : t_registry.list)
        if (r->id == id && !r->dead) {
            r->dead = true;
            return true;
        }
    return false;
}

}  // namespace platform::loop

namespace platform::user {

namespace {

// The poll set of one WaitAndRunDescriptors call, kept between calls so a
// turn of the loop allocates nothing. A callback may run a nested loop (a
// modal dialog inside a sent event), which gets a set of its own.
struct PollSet {
    std::vector<pollfd> fds;
    std::vector<platform::loop::Registration*> regs;
};
thread_local std::vector<std::unique_ptr<PollSet>> t_pollSets;
thread_local std::size_t t_depth = 0;

}  // namespace

// Waits in one poll() on the thread's wake-up descriptor and the registered
// descriptors, at most `timeoutMs` (-1: no limit), then runs the callbacks
// of ready descriptors. Returns how many callbacks ran.
int WaitAndRunDescriptors(ThreadQueue& q, int timeoutMs) {
    using namespace platform::loop;
    auto& list = t_registry.list;
    // Ended registrations are dropped only by the outermost call: an outer
    // call of a nested loop still holds pointers to them.
    if (t_depth == 0) std::erase_if(list, [](const auto& r) { return r->dead; });
    if (t_pollSets.size() <= t_depth) t_pollSets.push_back(std::make_unique<PollSet>());
    PollSet& set = *t_pollSets[t_depth];
    auto& fds = set.fds;
    auto& regs = set.regs;
    fds.clear();
    regs.clear();
    fds.push_back({q.wakeFd, POLLIN, 0});
    for (auto& r : list)
        if (r->events) {
            fds.push_back({r->fd, r->events, 0});
            regs.push_back(r.get());
        }
    int depth = timeoutMs != 0 ? Big().releaseAll() : 0;
    // A post of this thread to its own queue wakes nothing (see WakeQueue):
    // the wait it would have cut short is not made.
    const int wait = q.selfWoken ? 0 : timeoutMs;
    q.selfWoken = false;
    int n = poll(fds.data(), fds.size(), wait);
    Big().reacquire(depth);
    if (n <= 0) return 0;
    if (fds[0].revents & POLLIN) {
        std::uint64_t value;
        ssize_t got = read(q.wakeFd, &value, sizeof value);
        (void)got;
    }
    int ran = 0;
    ++t_depth;
    for (std::size_t i = 1; i < fds.size(); ++i) {
        Registration* r = regs[i - 1];
        if (!fds[i].revents || r->dead) continue;
        r->callback(r->fd, fds[i].revents);
        ++ran;
    }
    --t_depth;
    return ran;
}

bool HasDescriptors() {
    for (auto& r : platform::loop::t_registry.list)
        if (!r->dead && r->events && !r->quiet) return true;
    return false;
}

}  // namespace platform::user

namespace platform::loop {

int PollDescriptors(int timeoutMs) {
    using namespace platform::user;
    Locked lock;
    return WaitAndRunDescriptors(MyQueue(), timeoutMs);
}

}  // namespace platform::loop
