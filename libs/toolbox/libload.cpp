// Library ids and library loading; the wrappers that reach tvcore32 and
// tvfileio for configuration names and paths.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <cstring>

using namespace tvtoolbox;

namespace {

// Turns library ids into file names, loads libraries and starts programs, and looks for files in
// several folders. The id and kind loaders narrow down to one function that does the actual load.
// Configuration names and default folders are not worked out here: the wrappers look up a function
// in another library and call it through a lambda, keeping a default result if the call never
// happens. The file search combines both halves, trying the program's folder and then the
// configuration folder.
constexpr UINT BaseOfKind(int kind) {
    switch (kind) {
    case TVLIB_KIND_WIN32: return IDS_LIBRARY_WIN32;
    case TVLIB_KIND_WIN16_DEBUG: return IDS_LIBRARY_WIN16_DEBUG;
    case TVLIB_KIND_WIN32_DEBUG: return IDS_LIBRARY_WIN32_DEBUG;
    default: return IDS_LIBRARY_WIN16;
    }
}

// The existence test that also gives the full path.
bool Exists(LPCSTR file, char (&path)[OFS_MAXPATHNAME]) {
    OFSTRUCT of{};
    of.cBytes = sizeof of;
    if (OpenFile(file, &of, OF_EXIST) == HFILE_ERROR) return false;
    std::memcpy(path, of.szPathName, sizeof path);
    path[sizeof path - 1] = '\0';
    return true;
}

// Adds the whole text or nothing. The terminator counts: in a 261-byte buffer holding 10
// characters, 250 more fit and 251 are refused with the buffer unchanged.
bool Append(char* buffer, size_t size, const char* text) {
    size_t used = std::strlen(buffer);
    size_t add = std::strlen(text);
    if (used + add + 1 > size) return false;
    std::memcpy(buffer + used, text, add + 1);
    return true;
}

using CfgGetNameFn = int(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPSTR, int);
using CfgWriteNameFn = int(WINAPI*)(LPCSTR, LPCSTR, LPCSTR);
using CfgGetDefaultPathFn = int(WINAPI*)(HINSTANCE, BOOL, LPSTR, int);
using GetFilePathFn = LPSTR(WINAPI*)(LPCSTR, LPSTR);

}  // namespace

LPSTR WINAPI TVGetLibraryNameById(TVLIBID id, int kind, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    // Cleared first so that an id without a string yields an empty name instead of old contents.
    buffer[0] = '\0';
    LoadStringA(Module(), BaseOfKind(kind) + static_cast<UINT>(id), buffer, size);
    return buffer;
}

HINSTANCE WINAPI TVLoadLibraryById(TVLIBID id, int kind, BOOL quiet, LPDWORD lastError) {
    return TVLoadLibraryByIdMem(id, kind, quiet, lastError, 1024);
}

HINSTANCE WINAPI TVLoadLibraryByIdMem(TVLIBID id, int kind, BOOL quiet, LPDWORD lastError, DWORD memory) {
    char name[256];
    TVGetLibraryNameById(id, kind, name, sizeof name);
    return TVLoadLibraryMem(name, quiet, lastError, memory);
}

HINSTANCE WINAPI TVLoadLibrary(LPCSTR file, BOOL quiet, LPDWORD lastError) {
    return TVLoadLibraryMem(file, quiet, lastError, 1024);
}

HINSTANCE WINAPI TVLoadLibraryMem(LPCSTR file, BOOL quiet, LPDWORD lastError, DWORD) {
    UINT previous = 0;
    if (quiet) previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // A null name becomes an empty one, so it takes the ordinary failure path with an error code.
    HINSTANCE library = LoadLibraryA(file ? file : "");
    // The error is read before the error mode is restored, so that no later call can replace it.
    if (!library && lastError) *lastError = GetLastError();
    if (quiet) SetErrorMode(previous);
    return library;
}

UINT WINAPI TVWinExecMem(LPCSTR commandLine, UINT show, BOOL quiet, LPDWORD lastError, DWORD) {
    UINT previous = 0;
    if (quiet) previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    UINT result = WinExec(commandLine, show);
    if (result == 0 && lastError) *lastError = GetLastError();
    if (quiet) SetErrorMode(previous);
    return result;
}

// Gets the running program's path, not this library's, and has the file library reduce it to the
// folder. The buffer's size is not passed on; TV_IsFileExistsEx supplies MAX_PATH + 1 characters.
LPSTR WINAPI TV_GetAppPath(LPSTR buffer) {
    if (!buffer) return nullptr;
    char program[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    // A length equal to the buffer size means the path was cut short, so it is rejected rather
    // than used.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    LPSTR result = nullptr;
    bool bound = WithLibraryFunction<GetFilePathFn>(TVLIBID_FILEIO, TRUE, "TV_GetFilePath",
                                                   [&](GetFilePathFn fn) { fn(program, buffer); });
    if (bound) result = buffer;
    return result;
}

int WINAPI TVFS_isexists(LPSTR file, BOOL wantPath) {
    if (!file) return 0;
    char path[OFS_MAXPATHNAME];
    if (!Exists(file, path)) return 0;
    if (wantPath) std::strcpy(file, path);
    return 1;
}

// Tries the name as given, then in the program's folder, then in the default configuration folder,
// stopping at the first hit. A candidate that would not fit is skipped. An empty name is never
// found.
int WINAPI TV_IsFileExistsEx(HINSTANCE instance, LPSTR file, BOOL wantPath) {
    if (!file || !*file) return 0;
    char path[OFS_MAXPATHNAME];
    bool found = Exists(file, path);
    if (!found) {
        char candidate[MAX_PATH + 1] = {};
        if (TV_GetAppPath(candidate) && Append(candidate, sizeof candidate, "\\") &&
            Append(candidate, sizeof candidate, file))
            found = Exists(candidate, path);
    }
    if (!found) {
        char candidate[MAX_PATH + 1] = {};
        bool bound = WithLibraryFunction<CfgGetDefaultPathFn>(
            TVLIBID_CORE32, TRUE, "TVCfgGetDefaultPath",
            [&](CfgGetDefaultPathFn fn) { fn(instance, TRUE, candidate, MAX_PATH); });
        // Without the configuration library there is no third folder to try, so the search ends as
        // not found.
        if (!bound) return 0;
        candidate[MAX_PATH] = '\0';
        // No backslash is added here, unlike in the program's folder, because the path was
        // requested with its trailing separator.
        if (Append(candidate, sizeof candidate, file)) found = Exists(candidate, path);
    }
    if (!found) return 0;
    if (wantPath) std::strcpy(file, path);
    return 1;
}

int WINAPI TVCFG_getname(LPCSTR, LPCSTR module, LPCSTR defaultName, LPSTR buffer, int size) {
    int result = 0;
    WithLibraryFunction<CfgGetNameFn>(TVLIBID_CORE32, FALSE, "TVCfgGetName", [&](CfgGetNameFn fn) {
        // The unnamed first parameter is dropped, and result stays 0 if the function cannot be
        // reached.
        result = fn(module, nullptr, defaultName, buffer, size);
    });
    return result;
}

int WINAPI TVCFG_setname(LPCSTR module, LPCSTR path) {
    int result = 0;
    WithLibraryFunction<CfgWriteNameFn>(TVLIBID_CORE32, FALSE, "TVCfgWriteName",
                                        [&](CfgWriteNameFn fn) { result = fn(module, nullptr, path); });
    return result;
}

LPSTR WINAPI TVCFG_GetDefaultPath(BOOL trailingSeparator) {
    InstanceData* data = Instance();
    if (!data) return nullptr;
    WithLibraryFunction<CfgGetDefaultPathFn>(
        TVLIBID_CORE32, FALSE, "TVCfgGetDefaultPath", [&](CfgGetDefaultPathFn fn) {
            fn(data->module, trailingSeparator, data->defaultFolder, sizeof data->defaultFolder);
        });
    // The buffer is shared by the whole process and reused by each call; ending it here keeps it a
    // valid string whatever the called function wrote. If that function was not reached, the text
    // from an earlier call, or the initial empty string, is returned.
    data->defaultFolder[sizeof data->defaultFolder - 1] = '\0';
    return data->defaultFolder;
}

void WINAPI tvtoolboxVersion(DWORD) {}
