// File functions: opening, reading, writing, seeking, locking, searching.
#include "fileio_internal.h"

#include <cstring>

namespace {

// One search per process: a second TV_FindFirst replaces the first.
struct Search {
    // INVALID_HANDLE_VALUE means that no search is open; TV_FindNext and EndSearch both test for
    // it.
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Kept from TV_FindFirst, because TV_FindNext gets no filter of its own.
    UINT filter = 0;
};
Search g_search;

// A filter of 0 accepts every entry, and it is the only one that accepts an entry without
// attribute bits such as archive or directory. Otherwise one matching bit is enough: filter 0x10
// takes a directory (0x10) and rejects an archive file (0x20), while 0x11 takes both.
bool Passes(DWORD attributes, UINT filter) {
    if (filter == 0) return true;
    DWORD accepted = 0;
    if (filter & 0x01) accepted |= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    if (filter & 0x10) accepted |= FILE_ATTRIBUTE_DIRECTORY;
    if (filter & 0x20) accepted |= FILE_ATTRIBUTE_ARCHIVE;
    return (attributes & accepted) != 0;
}

void EndSearch() {
    if (g_search.handle != INVALID_HANDLE_VALUE) FindClose(g_search.handle);
    // Back to the "no search" state, so that a second call cannot close the same handle again.
    g_search = Search{};
}

HANDLE Open(LPCSTR name, DWORD access, DWORD share, DWORD disposition) {
    if (!name) return INVALID_HANDLE_VALUE;
    return CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int WINAPI TV_FileExists(LPSTR name, BOOL wantPath) {
    if (!name || !*name) return 0;
    // This fails for a directory, and for a file that exists but cannot be read or is held without
    // sharing, so a failure here does not settle the question.
    HANDLE file = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 1;
    }
    char copy[MAX_PATH] = {};
    lstrcpynA(copy, name, sizeof copy);
    // Works in place: a name without a server part, or with nothing after it, leaves the copy as
    // it was.
    TV_RemoveServerName(copy, copy);
    // Keeps Windows from showing a critical-error box, for example for a drive without a disk,
    // while OpenFile probes. The old mode is put back before returning.
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    OFSTRUCT of{};
    of.cBytes = sizeof of;
    int found = 0;
    if (OpenFile(copy, &of, OF_EXIST) != HFILE_ERROR) {
        found = 1;
    } else {
        DWORD error = GetLastError();
        // Both errors mean that somebody else holds the file, so it does exist.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) found = 1;
    }
    // The name changes only when the test found the file and gave its path.
    if (found && wantPath && of.szPathName[0]) std::strcpy(name, of.szPathName);
    SetErrorMode(mode);
    return found;
}

LONG WINAPI TV_SizeOfFile(LPCSTR name) {
    HANDLE file = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    return static_cast<LONG>(size);
}

BOOL WINAPI TV_DeleteFile(LPCSTR name) { return DeleteFileA(name); }

int WINAPI TV_FindFirst(LPCSTR pattern, UINT filter, LPWIN32_FIND_DATAA record) {
    // The previous search ends even when the new arguments are then refused.
    EndSearch();
    if (!pattern || !record) return -1;
    HANDLE handle = FindFirstFileA(pattern, record);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    // Handle and filter must be stored before TV_FindNext is called below, which reads them from
    // g_search. It takes over when the first entry does not pass the filter.
    g_search.handle = handle;
    g_search.filter = filter;
    if (Passes(record->dwFileAttributes, filter)) return 0;
    return TV_FindNext(record);
}

int WINAPI TV_FindNext(LPWIN32_FIND_DATAA record) {
    if (g_search.handle == INVALID_HANDLE_VALUE || !record) return -1;
    while (FindNextFileA(g_search.handle, record))
        if (Passes(record->dwFileAttributes, g_search.filter)) return 0;
    // Closing at the end of the listing makes further calls return -1 until the next TV_FindFirst.
    EndSearch();
    return -1;
}

int WINAPI TV_IsWritable(LPCSTR name) {
    // OPEN_EXISTING keeps the test from creating a missing file, and opening without writing
    // leaves the contents alone.
    HANDLE file = Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

BOOL WINAPI TV_CopyFile(LPCSTR existing, LPCSTR target) { return CopyFileA(existing, target, TRUE); }

// Sharing for reading only: the open fails while another handle has the file open for writing, and
// writers stay out as long as this one is open.
HANDLE WINAPI TV_OpenFileRead(LPCSTR name) { return Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING); }

HANDLE WINAPI TV_OpenFileWrite(LPCSTR name) {
    return Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

// OPEN_ALWAYS creates a missing file but keeps the contents of an existing one, where
// CREATE_ALWAYS in TV_OpenFileWrite empties it.
HANDLE WINAPI TV_OpenFileAppend(LPCSTR name) {
    return Open(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
}

HANDLE WINAPI TV_CloseFile(HANDLE file) {
    if (file != INVALID_HANDLE_VALUE && file) CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

DWORD WINAPI TV_WriteFile(HANDLE file, LPCVOID buffer, DWORD count) {
    DWORD written = 0;
    if (!WriteFile(file, buffer, count, &written, nullptr)) return 0;
    return written;
}

DWORD WINAPI TV_ReadFile(HANDLE file, LPVOID buffer, DWORD count) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, count, &got, nullptr)) return 0;
    return got;
}

int WINAPI TV_GetDrive(void) { return _getdrive(); }

// The drive is read back, so success means that it really is the current one.
int WINAPI TV_SetDrive(int drive) { return _chdrive(drive) == 0 && _getdrive() == drive ? 1 : 0; }

DWORD WINAPI TV_FileSeek(HANDLE file, LONG distance, int origin) {
    // An origin other than 1 or 2 counts from the start of the file.
    DWORD method = origin == 1 ? FILE_CURRENT : origin == 2 ? FILE_END : FILE_BEGIN;
    return SetFilePointer(file, static_cast<LONG>(distance), nullptr, method);
}

DWORD WINAPI TV_GetLastError(void) { return GetLastError(); }

int WINAPI TV_FileLock(HANDLE file, BOOL lock, DWORD length, DWORD offset, DWORD) {
    // The high halves of offset and length are 0. LockFile does not wait: a range already locked
    // by another handle fails at once. An unlock must name the same range as its lock.
    BOOL ok = lock ? LockFile(file, offset, 0, length, 0) : UnlockFile(file, offset, 0, length, 0);
    return ok ? 0 : -1;
}
