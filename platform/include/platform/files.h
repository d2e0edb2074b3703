// Files, folders and paths in the shape of the Windows file API.
//
// Every path argument is a Windows path (drive letters, either separator, any
// case); the floor maps it onto the host's file system (docs/files.md).
// Functions taking text come in their ANSI form (CreateFileA ...) with the
// plain names as macros, as the system's code spells them.
#pragma once

#include <platform/types.h>
#include <platform/errors.h>
#include <platform/access.h>

// Access rights, sharing, creation.
#define FILE_READ_DATA 0x0001u
// Write and append are separate bits, so a handle can be granted appending without the right to
// overwrite existing data.
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u

// These bits state what other openers may do while the handle is open. A share mode of 0 refuses
// them all.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// These are consecutive numbers, not bits, so exactly one goes into dwCreationDisposition. OR-ing
// two gives another mode: CREATE_NEW | CREATE_ALWAYS is 3, which is OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
// Every bit is set here, so a failed lookup also passes a test such as `attributes &
// FILE_ATTRIBUTE_DIRECTORY`. Compare with this value before looking at single bits.
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// The flags share one CreateFileA argument with the attributes. They fit together because the
// lowest flag, 0x02000000, lies well above the highest attribute, 0x100.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// This is also a legal low half of a large position, for example 0x1FFFFFFFF. Callers that pass a
// high half must consult the last error to tell the two apart. The same holds for
// INVALID_FILE_SIZE.
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#define FILE_TYPE_UNKNOWN 0x0000u
#define FILE_TYPE_DISK 0x0001u
#define FILE_TYPE_CHAR 0x0002u
#define FILE_TYPE_PIPE 0x0003u

// The 64-bit file position is split in two: position 0x100000010 is Offset 0x10 and OffsetHigh 1.
// The union and its struct are named here, so code writes `ov.u.s.Offset` instead of `ov.Offset`.
typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        } s;
        PVOID Pointer;
    } u;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

#ifndef TV_HAVE_ULARGE_INTEGER
// The guard macro lets whichever header comes first define the union, so the type is not defined
// twice.
#define TV_HAVE_ULARGE_INTEGER 1
// Writing the halves and reading QuadPart relies on a little-endian host, where LowPart overlays
// the low 32 bits: LowPart 0 with HighPart 1 reads as 4294967296.
typedef union _ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;
#endif

// Failure is reported as INVALID_HANDLE_VALUE, not null, so a plain null test does not catch it.
WINBASEAPI HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                              LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                              DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// At the end of a disk file a synchronous read succeeds with a count of zero. Loops must therefore
// check the count as well as the result.
WINBASEAPI BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                         LPOVERLAPPED lpOverlapped);
WINBASEAPI BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                          LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// The distance is signed. With a null high pointer it spans about 2 GB either way; otherwise the
// high half is read from that pointer and the new position's high half is written back through it.
WINBASEAPI DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WINBASEAPI BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                 DWORD dwMoveMethod);
// The new end is the current file position, so the pointer has to be moved there first.
WINBASEAPI BOOL SetEndOfFile(HANDLE hFile);
WINBASEAPI BOOL FlushFileBuffers(HANDLE hFile);
WINBASEAPI DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WINBASEAPI BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
WINBASEAPI DWORD GetFileType(HANDLE hFile);
WINBASEAPI BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                            LPFILETIME lpLastWriteTime);
// A null pointer leaves the matching time as it is, so one time can be changed alone.
WINBASEAPI BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                            const FILETIME* lpLastWriteTime);

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    // The high half comes before the low half, so the pair cannot be read as one 64-bit number on
    // a little-endian host. Combine them as `(high << 32) | low` after widening the high half.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
// The sum is 4 for the attributes, 24 for three file times and 24 for six DWORDs. If FILETIME
// needed 8-byte alignment, padding after the attributes would raise it to 56 and break this check.
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);
WINBASEAPI BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

// Byte-range locks.
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001u
// Without this bit the lock is shared; without LOCKFILE_FAIL_IMMEDIATELY the call may wait for the
// range.
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002u
WINBASEAPI BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                         DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh);
WINBASEAPI BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                           DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh);
// No parameter carries the start of the range: it is taken from the offsets in lpOverlapped, which
// must be filled in even for a synchronous handle.
WINBASEAPI BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                           DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped);
WINBASEAPI BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                             DWORD nNumberOfBytesToUnlockHigh, LPOVERLAPPED lpOverlapped);

// OpenFile and the HFILE calls.
#define OFS_MAXPATHNAME 128
// The path field has room for 127 characters and the terminator, much less than MAX_PATH. The
// whole struct is 8 bytes of fields plus 128, the 136 checked below.
typedef struct _OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT, *POFSTRUCT;
static_assert(sizeof(OFSTRUCT) == 136);

// The low digit is a value from 0 to 2, not a bit set: OF_READ | OF_WRITE is 1, which means
// writing only. Sharing works likewise, since 0x10 | 0x20 gives OF_SHARE_DENY_READ. From OF_PARSE
// upwards each option is a bit of its own.
#define OF_READ 0x00000000u
#define OF_WRITE 0x00000001u
#define OF_READWRITE 0x00000002u
#define OF_SHARE_COMPAT 0x00000000u
#define OF_SHARE_EXCLUSIVE 0x00000010u
#define OF_SHARE_DENY_WRITE 0x00000020u
#define OF_SHARE_DENY_READ 0x00000030u
#define OF_SHARE_DENY_NONE 0x00000040u
#define OF_PARSE 0x00000100u
#define OF_DELETE 0x00000200u
#define OF_VERIFY 0x00000400u
#define OF_CANCEL 0x00000800u
#define OF_CREATE 0x00001000u
#define OF_PROMPT 0x00002000u
#define OF_EXIST 0x00004000u
#define OF_REOPEN 0x00008000u

WINBASEAPI HFILE OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle);
WINBASEAPI HFILE _lopen(LPCSTR lpPathName, int iReadWrite);
WINBASEAPI HFILE _lcreat(LPCSTR lpPathName, int iAttribute);
// The count is unsigned, so the error value -1 arrives as 0xFFFFFFFF and a test for `< 0` cannot
// see it. _hread returns a signed LONG instead.
WINBASEAPI UINT _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
WINBASEAPI UINT _lwrite(HFILE hFile, LPCSTR lpBuffer, UINT uBytes);
WINBASEAPI LONG _hread(HFILE hFile, LPVOID lpBuffer, LONG lBytes);
WINBASEAPI LONG _hwrite(HFILE hFile, LPCSTR lpBuffer, LONG lBytes);
WINBASEAPI LONG _llseek(HFILE hFile, LONG lOffset, int iOrigin);
WINBASEAPI HFILE _lclose(HFILE hFile);

// Searching folders.
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    // An 8.3 name needs at most 12 characters and a terminator, which fits in these 14 bytes.
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
// The fields add up to 318 bytes with a MAX_PATH of 260; DWORD alignment pads the struct to 320.
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;
typedef PWIN32_FIND_DATAA PWIN32_FIND_DATA;

// The first match is delivered together with the search handle, so loops process it before calling
// FindNextFileA. The handle is released with FindClose, not CloseHandle.
WINBASEAPI HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
WINBASEAPI BOOL FindClose(HANDLE hFindFile);

// Files and folders by name.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

WINBASEAPI DWORD GetFileAttributesA(LPCSTR lpFileName);
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;
// These fields match the first 36 bytes of WIN32_FIND_DATAA in order and type.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);
// The output pointer is untyped. GetFileExInfoStandard calls for a WIN32_FILE_ATTRIBUTE_DATA,
// while GetFileExMaxInfoLevel only marks the end of the enumeration.
WINBASEAPI BOOL GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
WINBASEAPI BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
WINBASEAPI BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
WINBASEAPI BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
WINBASEAPI BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
WINBASEAPI BOOL DeleteFileA(LPCSTR lpFileName);
WINBASEAPI BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WINBASEAPI BOOL RemoveDirectoryA(LPCSTR lpPathName);

// Paths, folders and drives.
WINBASEAPI DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// No buffer size is passed, so lpTempFileName must have room for MAX_PATH characters. With uUnique
// 0 the file is also created, which reserves the name but leaves the caller to delete it.
WINBASEAPI UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName);
// A result that fits returns its length without the terminator; otherwise the needed size with it
// is returned. For `C:\A`, a buffer of 5 returns 4 and a buffer of 4 returns 5. lpFilePart points
// into lpBuffer and shares its lifetime.
WINBASEAPI DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
WINBASEAPI DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer);
WINBASEAPI DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer);
WINBASEAPI DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WINBASEAPI BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// The buffer comes before its size here and in GetSystemDirectoryA, the reverse of
// GetCurrentDirectoryA and GetTempPathA.
WINBASEAPI UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
WINBASEAPI UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
WINBASEAPI DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength,
                             LPSTR lpBuffer, LPSTR* lpFilePart);

// The C run time's drive calls: drives count from 1 (A). Each drive keeps
// the folder that was current on it when another drive was chosen.
PLATFORMAPI int _getdrive(void);
PLATFORMAPI int _chdrive(int drive);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
WINBASEAPI UINT GetDriveTypeA(LPCSTR lpRootPathName);
// Bit 0 stands for A, whereas _chdrive counts A as 1. Drive C is thus number 3 there but bit 2,
// value 4, here.
WINBASEAPI DWORD GetLogicalDrives(void);
// The names follow each other, each with its own terminator, and one more zero ends the list:
// `A:\` and `C:\` take 4 + 4 + 1 = 9 bytes.
WINBASEAPI DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);
// The byte count is the product of three DWORDs and needs 64 bits: 8 sectors of 512 bytes times
// 2,000,000 clusters is 8,192,000,000. Widen before multiplying.
WINBASEAPI BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                  LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
WINBASEAPI BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                    PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
WINBASEAPI BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                      LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                      LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                      DWORD nFileSystemNameSize);

// File times: 100-nanosecond intervals since 1 January 1601 (UTC).
WINBASEAPI BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
WINBASEAPI BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
WINBASEAPI BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
WINBASEAPI BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
WINBASEAPI LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);
// The DOS form packs the time in steps of two seconds, so a round trip loses precision. For
// example 12:30:10 becomes 12 << 11 | 30 << 5 | 5, or 0x63C5.
WINBASEAPI BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime);
WINBASEAPI BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime);

// These macros take no parameters, so they replace the bare word everywhere, including class
// members of the same name. Such members need this header included consistently wherever they are
// declared and called.
#define CreateFile CreateFileA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetFileAttributes GetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define SetFileAttributes SetFileAttributesA
#define CopyFile CopyFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define DeleteFile DeleteFileA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetFullPathName GetFullPathNameA
#define GetShortPathName GetShortPathNameA
#define GetLongPathName GetLongPathNameA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define SearchPath SearchPathA
#define GetDriveType GetDriveTypeA
#define GetLogicalDriveStrings GetLogicalDriveStringsA
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
#define GetVolumeInformation GetVolumeInformationA
