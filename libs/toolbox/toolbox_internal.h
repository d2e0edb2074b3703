// What the parts of tvtoolbox share among themselves.
#pragma once

#include "tvtoolbox.h"

#include <cstddef>

namespace tvtoolbox {

// Per-process instance data, allocated at process attach.
struct InstanceData {
    HINSTANCE module;           // whose string table every LoadString of the library reads
    char defaultFolder[256];    // TVCFG_GetDefaultPath's result
    WORD waitSlotCount;         // 50 once the slot table exists
    void** waitSlots;           // the wait-for-text slot table
};

// The instance data of this process; null outside the attachment.
InstanceData* Instance();
// tvtoolbox's module handle (null when not attached).
HINSTANCE Module();

// Wait-for-text slot table, made at attach and freed at detach.
void CreateWaitSlots();
void FreeWaitSlots();

// TVGetName into a buffer of `size` bytes: a longer word is cut, always
// terminated.
LPSTR GetNameBounded(LPCSTR text, LPSTR word, size_t size);

// Binds `name` of the library with id `id` for one call: loads it (kind 1,
// quiet or not), hands the function to `call`, frees the library. Returns
// false when the library or the function is missing.
template <typename Fn, typename Call>
bool WithLibraryFunction(TVLIBID id, BOOL quiet, const char* name, Call&& call) {
    DWORD error = 0;
    HINSTANCE library = TVLoadLibraryById(id, TVLIB_KIND_WIN32, quiet, &error);
    if (!library) return false;
    FARPROC proc = GetProcAddress(library, name);
    if (proc) call(reinterpret_cast<Fn>(proc));
    FreeLibrary(library);
    return proc != nullptr;
}

}  // namespace tvtoolbox
