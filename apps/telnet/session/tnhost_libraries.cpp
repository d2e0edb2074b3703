// The default services' library ids: the file names come from the shared
// utilities' id table, the one list of them in the suite.
#include "tnhost.h"

#include <platform/errors.h>
#include <platform/strings.h>

#include <tvtoolbox.h>

int TnHost::TVGetLibraryNameById(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    ::TVGetLibraryNameById(id, TVLIB_KIND_WIN32, buffer, size);
    return lstrlenA(buffer);
}

HMODULE TnHost::TVLoadLibraryById(int id, DWORD* error) {
    char name[80];
    // An id without a file name is not a library: never ask the loader for "".
    if (!TVGetLibraryNameById(id, name, sizeof name)) {
        if (error) *error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    DWORD failure = 0;
    HMODULE module = ::TVLoadLibraryById(id, TVLIB_KIND_WIN32, TRUE, &failure);
    if (error) *error = module ? 0 : failure;
    return module;
}
