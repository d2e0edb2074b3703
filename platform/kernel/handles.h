// The process's table of kernel object handles (files, mappings, mutexes,
// semaphores, events, processes, find handles ...). Handle values are small,
// 4-aligned and below 2^32, as records that store them in a DWORD expect.
#pragma once

#include <platform/types.h>

#include <memory>

namespace platform::kernel {

class TV_INTERNAL KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called by CloseHandle before the table lets go of the object; a false
    // result makes CloseHandle fail with the last error the object set.
    virtual bool OnClose() { return true; }
};

// Registers `object` and returns its new handle (null when the table is full).
TV_INTERNAL HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind `handle`, or null (last error untouched).
TV_INTERNAL std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Drops the table's reference; false when the handle is not in the table.
TV_INTERNAL bool RemoveHandle(HANDLE handle);

}  // namespace platform::kernel
