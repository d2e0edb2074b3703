// Descriptors watched by the message loop, and the tick clock.
#include "state.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include <atomic>
#include <cstring>

namespace platform::loop {

namespace {

std::atomic<bool> g_simulated{false};
std::atomic<DWORD> g_simulatedNow{0};

DWORD TicksOf(const timespec& ts) {
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

#if defined(__x86_64__)
// Every post stamps its message with the tick count, and a read of the
// system clock costs some tens of nanoseconds. Where the system clock itself
// runs on the processor's time-stamp counter (an invariant counter, the
// kernel's clock source), a thread keeps the millisecond it read last with
// the span of counter ticks within which that millisecond surely goes on,
// and answers from it, reading only the counter. The span is seven eighths
// of what was left of the millisecond, at a rate of the counter measured
// over the first 50 ms or more between two reads of the clock, so an answer
// is the millisecond the clock would have given.
struct TickCache {
    std::uint64_t from = 0;  // the counter just before the clock was read
    std::uint64_t span = 0;
    DWORD tick = 0;
};
[[gnu::tls_model("initial-exec")]] thread_local TickCache t_tickCache;

// Counter ticks per nanosecond, times 2^20; 0 while not known (or never,
// where the counter is not the clock's source).
std::atomic<std::uint64_t> g_countsPerNs{0};
std::atomic<bool> g_measuring{false};
std::uint64_t g_firstCount = 0;
std::uint64_t g_firstNs = 0;

bool CounterIsTheClock() {
    unsigned a, b, c, d;
    // An invariant counter (the same rate in every power state).
    if (!__get_cpuid(0x80000007, &a, &b, &c, &d) || !(d & (1u << 8))) return false;
    char source[32] = {};
    int fd = open("/sys/devices/system/clocksource/clocksource0/current_clocksource", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = read(fd, source, sizeof source - 1);
    close(fd);
    return n >= 3 && std::strncmp(source, "tsc", 3) == 0 && (source[3] == '\n' || source[3] == 0);
}

bool CounterUsable() {
    static const bool usable = CounterIsTheClock();
    return usable;
}

// Takes a first reading and, 50 ms to 10 s on, the rate (once per process;
// a later first reading replaces one too old to measure from).
void MeasureCounter(std::uint64_t count, const timespec& ts) {
    const std::uint64_t ns = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
    bool expected = false;
    if (!g_measuring.compare_exchange_strong(expected, true, std::memory_order_acquire)) return;
    const std::uint64_t since = ns - g_firstNs;
    if (g_firstNs == 0 || since > 10000000000u || count <= g_firstCount) {
        g_firstCount = count;
        g_firstNs = ns;
    } else if (since >= 50000000u) {
        g_countsPerNs.store(((count - g_firstCount) << 20) / since, std::memory_order_relaxed);
    }
    g_measuring.store(false, std::memory_order_release);
}

DWORD RealTicks() {
    TickCache& c = t_tickCache;
    timespec ts{};
    if (const std::uint64_t rate = g_countsPerNs.load(std::memory_order_relaxed)) {
        const std::uint64_t now = __rdtsc();
        if (now - c.from < c.span) return c.tick;
        clock_gettime(CLOCK_BOOTTIME, &ts);  // the clock GetTickCount reads
        const auto left = static_cast<std::uint64_t>(1000000 - ts.tv_nsec % 1000000);
        c.from = now;
        c.span = ((left - left / 8) * rate) >> 20;
        c.tick = TicksOf(ts);
        return c.tick;
    }
    const std::uint64_t now = CounterUsable() ? __rdtsc() : 0;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    if (now) MeasureCounter(now, ts);
    return TicksOf(ts);
}
#else
DWORD RealTicks() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);  // the clock GetTickCount reads
    return TicksOf(ts);
}
#endif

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
