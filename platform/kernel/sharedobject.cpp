/*
 * Creates and opens named objects whose state lives in a registry shared by processes. Both entry
 * points do the name lookup, the type check and AddRef under the registry lock, then leave it
 * before the local object and its handle are made, because dropping a RegistryRef takes that lock
 * itself. The slot index travels with its generation, so a reference can tell its own object from
 * a later one in the same slot.
 */
#include "kernel/sharedobject.h"

#include <platform/kernel.h>
#include <platform/sync.h>

#include <unistd.h>

namespace platform::kernel {

using namespace registry;

// Records a reference that AddRef has already counted; it adds none of its own.
RegistryRef::RegistryRef(int slot, std::uint32_t generation)
    : slot_(slot), generation_(generation), holder_(Self()) {}

RegistryRef::~RegistryRef() {
    if (holder_.pid != getpid()) return;
    Lock lock;
    if (lock.Ok()) Release(*lock, slot_, generation_, holder_);
}

// The index alone is not enough: generation 5 held here against 6 in a reused slot gives null.
ObjectSlot* RegistryRef::Live(Segment& s) const {
    ObjectSlot& o = s.objects[slot_];
    return o.type != ObjectType::Free && o.generation == generation_ ? &o : nullptr;
}

namespace {

HANDLE Finish(const CreateRequest& request, int slot, std::uint32_t generation, DWORD lastError) {
    std::shared_ptr<KernelObject> object = request.make(slot, generation);
    if (!object) return nullptr;  // the maker set the last error; its reference went with it
    HANDLE h = InsertHandle(std::move(object));
    if (!h) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    // Written last, so that nothing make or InsertHandle did to the last error shows after a
    // success.
    SetLastError(lastError);
    return h;
}

// The named slot after dropping what ended processes left of it.
int FindLive(Segment& s, const std::string& name) {
    int slot = FindNamed(s, name);
    if (slot < 0) return -1;
    SweepObject(s, slot);
    // The sweep can free the slot, so the name is looked up again rather than reusing the first
    // index.
    return FindNamed(s, name);
}

}  // namespace

HANDLE CreateShared(const CreateRequest& request) {
    std::string name;
    if (!NormaliseName(request.name, name)) return nullptr;
    int slot;
    std::uint32_t generation;
    bool existed;
    {
        Lock lock;
        if (!lock.Ok()) return nullptr;
        slot = FindLive(*lock, name);
        existed = slot >= 0;
        // An existing object keeps its state: initialise runs for a new slot only, so the caller's
        // initial values are ignored here.
        if (existed) {
            if (lock->objects[slot].type != request.type) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
        } else {
            slot = AllocateSlot(*lock, request.type, name);
            if (slot < 0) {
                SetLastError(ERROR_NO_SYSTEM_RESOURCES);
                return nullptr;
            }
            if (request.initialise && !request.initialise(*lock, slot)) {
                // FreeSlot may change the last error, so the initialiser's reason is kept across
                // it.
                const DWORD error = GetLastError();
                FreeSlot(*lock, slot);
                SetLastError(error);
                return nullptr;
            }
        }
        if (!AddRef(*lock, slot)) {
            // Only a slot made by this call is freed; an existing one may still serve other
            // holders.
            if (!existed) FreeSlot(*lock, slot);
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
        generation = lock->objects[slot].generation;
    }
    return Finish(request, slot, generation, existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

HANDLE OpenShared(const CreateRequest& request) {
    if (!request.name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name;
    if (!NormaliseName(request.name, name)) return nullptr;
    int slot;
    std::uint32_t generation;
    {
        Lock lock;
        if (!lock.Ok()) return nullptr;
        slot = FindLive(*lock, name);
        if (slot < 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (lock->objects[slot].type != request.type) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        if (!AddRef(*lock, slot)) {
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
        generation = lock->objects[slot].generation;
    }
    return Finish(request, slot, generation, ERROR_SUCCESS);
}

}  // namespace platform::kernel
