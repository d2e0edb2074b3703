/*
 * Serves the old HFILE calls by passing them on to HANDLE calls such as CreateFileA, ReadFile and
 * SetFilePointer. OpenFile settles a full path, stores it in the caller's record and then parses,
 * deletes, tests or opens as the style bits say; _lopen and _lcreat hand their path straight to
 * CreateFileA. Handles travel as plain int values, so the later calls turn them back before use.
 * Failures come back as HFILE_ERROR.
 */
#include <platform/kernel.h>

#include "kernel/fileobject.h"
#include "kernel/hostpath.h"

#include <cstring>
#include <sys/stat.h>

using namespace platform::kernel;

namespace {

// Widens through unsigned so that a negative value is not sign-extended: -1 becomes 0xFFFFFFFF on
// a 64-bit host, not a pointer of all ones.
HANDLE HandleOf(HFILE f) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<unsigned>(f))); }

// Keeps the low 32 bits, so a handle survives the trip back through HandleOf only if its value
// fits in them.
HFILE HFileOf(HANDLE h) {
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(reinterpret_cast<std::uintptr_t>(h));
}

DWORD AccessOfStyle(UINT style) {
    switch (style & 3u) {
    case OF_WRITE:
        return GENERIC_WRITE;
    case OF_READWRITE:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD ShareOfStyle(UINT style) {
    // The style says what others are denied, the share mode what they are allowed, so the sense
    // flips: 0x22 (deny write, read-write) gives FILE_SHARE_READ.
    switch (style & 0x70u) {
    case OF_SHARE_EXCLUSIVE:
        return 0;
    case OF_SHARE_DENY_WRITE:
        return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ:
        return FILE_SHARE_WRITE;
    default:  // compatibility mode and deny-none share both ways
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

bool IsBareName(std::string_view name) { return name.find_first_of("\\/:") == std::string_view::npos; }

// The full path of an existing file spelt as it is on disk, else the
// path as given, made full.
std::string DiskSpelling(const std::string& full) {
    const std::string host = HostPath(full);
    struct stat st;
    if (!host.empty() && stat(host.c_str(), &st) == 0) {
        const std::string win = WindowsPath(host);
        if (!win.empty()) return win;
    }
    return full;
}

// Copies the last error into the record, so it must run before another call can change that error.
HFILE Fail(LPOFSTRUCT ofs) {
    ofs->nErrCode = static_cast<WORD>(GetLastError());
    return HFILE_ERROR;
}

}  // namespace

HFILE OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle) {
    if (!lpReOpenBuff) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    OFSTRUCT& ofs = *lpReOpenBuff;
    // A reopen takes its name from the record, copied here before the record is rewritten; strnlen
    // stops at the end of the field if it holds no terminator.
    std::string name = (uStyle & OF_REOPEN) ? std::string(ofs.szPathName, strnlen(ofs.szPathName, OFS_MAXPATHNAME))
                                            : std::string(lpFileName ? lpFileName : "");
    ofs.cBytes = sizeof(OFSTRUCT);
    ofs.fFixedDisk = 1;
    ofs.nErrCode = 0;
    if (name.empty()) {
        SetLastError(lpFileName || (uStyle & OF_REOPEN) ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return Fail(&ofs);
    }
    if (!ValidWindowsName(name)) return Fail(&ofs);

    // A bare name is looked for where Windows looks for it (the program's
    // folder, the current folder, the system and Windows folders, PATH);
    // created and parsed names stay in the current folder.
    std::string full = FullWindowsPath(name);
    const bool searches = IsBareName(name) && !(uStyle & (OF_CREATE | OF_PARSE));
    bool found = false;
    if (searches) {
        const std::string hit = FindInFolders(name, OpenFileSearchFolders());
        if (!hit.empty()) {
            full = hit;
            found = true;
        }
    } else if (!(uStyle & OF_PARSE)) {
        full = DiskSpelling(full);
    }
    // The record's path is a fixed field; a path that does not fit is
    // refused rather than cut, since callers open what it says.
    if (full.size() >= OFS_MAXPATHNAME) {
        // One byte stays free for the terminator: with a field of 128, 127 characters fit and 128
        // do not.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return Fail(&ofs);
    }
    std::memset(ofs.szPathName, 0, sizeof ofs.szPathName);
    std::memcpy(ofs.szPathName, full.c_str(), full.size());
    if (uStyle & OF_PARSE) return 0;
    // The record already holds the path in the current folder by now, so a caller can see which
    // name failed.
    if (searches && !found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Fail(&ofs);
    }
    // Deleting wins over creating when both bits are set, and 1 is a success mark, not a handle.
    if (uStyle & OF_DELETE) {
        if (!DeleteFileA(full.c_str())) return Fail(&ofs);
        return 1;
    }
    DWORD access = AccessOfStyle(uStyle);
    DWORD disposition = OPEN_EXISTING;
    if (uStyle & OF_CREATE) {
        access |= GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
    }
    if (uStyle & OF_EXIST) access = GENERIC_READ;
    HANDLE h = CreateFileA(full.c_str(), access, ShareOfStyle(uStyle), nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail(&ofs);
    const HFILE result = HFileOf(h);
    // An existence test returns the number of a handle already closed: it may be compared with
    // HFILE_ERROR but not used.
    if (uStyle & OF_EXIST) CloseHandle(h);
    // CREATE_ALWAYS can succeed and still leave ERROR_ALREADY_EXISTS as the last error, so it is
    // cleared.
    SetLastError(ERROR_SUCCESS);
    return result;
}

HFILE _lopen(LPCSTR lpPathName, int iReadWrite) {
    const UINT style = static_cast<UINT>(iReadWrite);
    return HFileOf(CreateFileA(lpPathName, AccessOfStyle(style), ShareOfStyle(style), nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

HFILE _lcreat(LPCSTR lpPathName, int iAttribute) {
    // Attribute 1 is read-only, 2 hidden, 4 system; only read-only has a
    // host form.
    const DWORD attrs = (iAttribute & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    return HFileOf(CreateFileA(lpPathName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               CREATE_ALWAYS, attrs, nullptr));
}

UINT _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
    DWORD done = 0;
    // Failure shows as 0xFFFFFFFF; a count below uBytes is still success, as at the end of the
    // file.
    if (!ReadFile(HandleOf(hFile), lpBuffer, uBytes, &done, nullptr)) return static_cast<UINT>(HFILE_ERROR);
    return done;
}

UINT _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes) {
    DWORD done = 0;
    if (!WriteFile(HandleOf(hFile), lpBuffer, uBytes, &done, nullptr)) return static_cast<UINT>(HFILE_ERROR);
    return done;
}

LONG _hread(HFILE hFile, LPVOID lpBuffer, LONG lBytes) {
    // A negative count would turn into a huge unsigned one in the cast below.
    if (lBytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(_lread(hFile, lpBuffer, static_cast<UINT>(lBytes)));
}

LONG _hwrite(HFILE hFile, LPCSTR lpBuffer, LONG lBytes) {
    if (lBytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(_lwrite(hFile, lpBuffer, static_cast<UINT>(lBytes)));
}

LONG _llseek(HFILE hFile, LONG lOffset, int iOrigin) {
    const DWORD pos = SetFilePointer(HandleOf(hFile), lOffset, nullptr, static_cast<DWORD>(iOrigin));
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return HFILE_ERROR;
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE hFile) { return CloseHandle(HandleOf(hFile)) ? 0 : HFILE_ERROR; }
