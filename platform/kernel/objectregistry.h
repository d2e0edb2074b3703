// The registry of named kernel objects shared by every process of one user
// and namespace: a shared-memory segment holding the object slots (type,
// name, state), who holds a reference to each, which threads are waiting,
// and the global atom table. docs/named-objects.md explains the design.
//
// Everything in the segment is read and written with the registry lock held
// (a robust, process-shared mutex: a process that dies holding it does not
// block the others).
#pragma once

#include <platform/types.h>

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform::kernel::registry {

constexpr std::uint32_t kMaxObjects = 4096;
constexpr std::uint32_t kMaxHolders = 8192;
constexpr std::uint32_t kMaxWaiters = 512;
constexpr std::uint32_t kMaxWaitObjects = 64;
constexpr std::uint32_t kMaxNameLength = MAX_PATH;
constexpr std::uint32_t kAtomCount = 0x4000;  // string atoms 0xC000..0xFFFF
constexpr std::uint32_t kMaxAtomName = 255;

enum class ObjectType : std::uint8_t { Free = 0, Mutex, Semaphore, Event, Mapping };

// One process, told apart from a later one with the same number by its start
// time (clock ticks since boot).
struct ProcessId {
    std::int32_t pid;
    std::uint32_t reserved;
    std::uint64_t start;
};
static_assert(sizeof(ProcessId) == 16);

struct ObjectSlot {
    ObjectType type;
    std::uint8_t manualReset;  // events
    std::uint8_t signalled;    // events
    std::uint8_t abandoned;    // mutexes: the owner ended without releasing
    std::uint32_t generation;  // bumped when the slot is freed, so stale handles cannot reach a new object
    std::uint32_t refs;        // references from all processes (handles and mapped views)
    std::uint32_t protect;     // mappings: PAGE_*
    ProcessId owner;           // mutexes: owning process (pid 0 when free)
    std::int32_t ownerTid;     // mutexes: owning thread
    std::uint32_t recursion;   // mutexes
    std::int32_t count;        // semaphores
    std::int32_t maximum;      // semaphores
    std::uint32_t pulseSeq;    // events: bumped by PulseEvent
    std::uint32_t pulseTokens; // events: waiters the last pulse may still release
    std::uint64_t size;        // mappings
    char name[kMaxNameLength + 4];  // "" for unnamed objects
};
static_assert(sizeof(ObjectSlot) == 64 + kMaxNameLength + 4);

// What one process holds of one object: references, and for semaphores the
// count it took and has not given back.
struct HolderSlot {
    ProcessId process;
    std::uint32_t object;  // slot index + 1; 0 when free
    std::uint32_t generation;
    std::uint32_t refs;
    std::int32_t semaphoreHeld;
};
static_assert(sizeof(HolderSlot) == 32);

// A thread blocked in a wait, woken through its socket when one of its
// objects changes.
struct WaiterSlot {
    ProcessId process;  // pid 0 when free
    std::int32_t tid;
    std::uint32_t objectCount;  // 0: woken by every change
    std::uint16_t objects[kMaxWaitObjects];
};
static_assert(sizeof(WaiterSlot) == 24 + 2 * kMaxWaitObjects);

struct AtomSlot {
    std::uint16_t refs;  // 0 when free
    std::uint8_t length;
    char name[kMaxAtomName + 1];
};
static_assert(sizeof(AtomSlot) == 260);

struct Segment {
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t objectHigh;  // slots at and above are all free
    std::uint32_t atomHigh;    // atom slots at and above have never been used
    alignas(64) unsigned char lock[64];  // pthread_mutex_t, robust and process-shared
    ObjectSlot objects[kMaxObjects];
    HolderSlot holders[kMaxHolders];
    WaiterSlot waiters[kMaxWaiters];
    AtomSlot atoms[kAtomCount];
};

// Takes the registry lock for its lifetime. `Ok()` is false when the
// registry could not be set up (last error set then).
class TV_INTERNAL Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool Ok() const { return segment_ != nullptr; }
    // For waits: lets go of the lock while blocked, takes it again after.
    void Unlock();
    void Relock();
    Segment& operator*() const { return *segment_; }
    Segment* operator->() const { return segment_; }

private:
    Segment* segment_;
    bool held_ = false;
};

// The segment this process is attached to (null before the first Lock).
TV_INTERNAL Segment* Current();

// The calling process.
TV_INTERNAL const ProcessId& Self();
TV_INTERNAL bool SameProcess(const ProcessId& a, const ProcessId& b);
// False once the process ended (or is a zombie).
TV_INTERNAL bool ProcessAlive(const ProcessId& process);
TV_INTERNAL bool ThreadAlive(const ProcessId& process, std::int32_t tid);
TV_INTERNAL std::int32_t CurrentTid();

// The name as the registry stores it: "Global\" and "Local\" prefixes
// dropped. False (last error set) for names that are too long.
TV_INTERNAL bool NormaliseName(const char* name, std::string& out);

// Slot index of the named object, or -1.
TV_INTERNAL int FindNamed(Segment& s, const std::string& name);
// A free slot set to `type` with `name`, or -1 when the table is full.
TV_INTERNAL int AllocateSlot(Segment& s, ObjectType type, const std::string& name);

// Reference counting per process. Dropping the last reference in the system
// destroys the object (and removes a mapping's memory).
TV_INTERNAL bool AddRef(Segment& s, int slot);
TV_INTERNAL void Release(Segment& s, int slot, std::uint32_t generation, const ProcessId& process);
// Frees a slot whatever its references (a creation that failed half-way).
TV_INTERNAL void FreeSlot(Segment& s, int slot);
TV_INTERNAL HolderSlot* FindHolder(Segment& s, int slot, const ProcessId& process, bool create);

// Drops what ended processes and threads held of the object: references,
// mutex ownership (the mutex becomes abandoned), semaphore counts. The object
// may be gone afterwards.
TV_INTERNAL void SweepObject(Segment& s, int slot);
TV_INTERNAL void SweepAll(Segment& s);

// Called (registry lock held) when the calling thread comes to own a mutex:
// when the thread ends, the mutexes it still owns are abandoned there and
// then, as Windows does, rather than when a later sweep finds it gone (the
// system may list an ended thread for a while after it was joined).
TV_INTERNAL void NoteMutexOwner();

// Wakes the waiters of an object (slot -1: every waiter).
TV_INTERNAL void WakeWaiters(Segment& s, int slot);

// Waiting threads. Each thread has a datagram socket of its own (created on
// first use) that becomes readable when WakeWaiters names one of the objects
// it registered for; poll() can wait on it beside other descriptors.
TV_INTERNAL int ThreadWakeFd();
TV_INTERNAL void DrainThreadWakeFd();
// Registers the calling thread as waiting for `slots` (none: every change);
// the index of its waiter slot, or -1 when the table is full.
TV_INTERNAL int RegisterWaiter(Segment& s, const int* slots, std::uint32_t count);
TV_INTERNAL void UnregisterWaiter(Segment& s, int waiter);
// How many registered waiters wait for `slot`.
TV_INTERNAL std::uint32_t CountWaiters(Segment& s, int slot);

// Shared-memory name of a mapping's memory.
TV_INTERNAL std::string MappingMemoryName(int slot, std::uint32_t generation);
// The prefix of every host name of this user and namespace.
TV_INTERNAL const std::string& NamespacePrefix();

}  // namespace platform::kernel::registry
