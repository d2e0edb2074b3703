// What the named object kinds (mutexes, semaphores, events, mappings) share:
// one reference on a registry slot per local object, and the Create/Open
// rules of Windows (ERROR_ALREADY_EXISTS, ERROR_FILE_NOT_FOUND,
// ERROR_INVALID_HANDLE for a name taken by another kind).
#pragma once

#include "kernel/handles.h"
#include "kernel/objectregistry.h"

#include <functional>
#include <memory>

namespace platform::kernel {

// One reference on a registry slot, dropped when the object dies. A forked
// child that inherited the object from its parent leaves the parent's
// reference alone.
class TV_INTERNAL RegistryRef {
public:
    RegistryRef(int slot, std::uint32_t generation);
    ~RegistryRef();
    RegistryRef(const RegistryRef&) = delete;
    RegistryRef& operator=(const RegistryRef&) = delete;

    int Slot() const { return slot_; }
    std::uint32_t Generation() const { return generation_; }
    // The slot, when it still holds this object (registry lock held).
    registry::ObjectSlot* Live(registry::Segment& s) const;

private:
    int slot_;
    std::uint32_t generation_;
    registry::ProcessId holder_;
};

struct CreateRequest {
    registry::ObjectType type;
    const char* name;
    // Sets up a new slot (registry lock held); false (last error set) fails
    // the creation.
    std::function<bool(registry::Segment&, int slot)> initialise;
    // Makes the local object once the reference is taken (lock not held).
    std::function<std::shared_ptr<KernelObject>(int slot, std::uint32_t generation)> make;
};

// CreateXxx: opens the named object when it exists (last error
// ERROR_ALREADY_EXISTS) or makes a new one (last error 0).
TV_INTERNAL HANDLE CreateShared(const CreateRequest& request);
// OpenXxx: only an existing named object.
TV_INTERNAL HANDLE OpenShared(const CreateRequest& request);

}  // namespace platform::kernel
