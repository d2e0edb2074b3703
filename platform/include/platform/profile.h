// Private-profile files (the INI format) and the project's own WIN.INI.
//
// A file name without a folder lies in the Windows folder; a null file name
// is WIN.INI. Sections and keys compare without regard to case, and the first
// match wins. Writes replace the file atomically under a lock, so readers and
// other writers never see a half-written file. docs/profile-files.md holds
// the details.
#pragma once

#include <platform/types.h>

WINBASEAPI DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                         LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
WINBASEAPI UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
WINBASEAPI DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                          LPCSTR lpFileName);
WINBASEAPI DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
WINBASEAPI BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                          LPCSTR lpFileName);
WINBASEAPI BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

WINBASEAPI DWORD GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                  DWORD nSize);
WINBASEAPI UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
WINBASEAPI DWORD GetProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize);
WINBASEAPI BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
WINBASEAPI BOOL WriteProfileSection(LPCSTR lpAppName, LPCSTR lpString);

// The ANSI names, for code that spells them out.
WINBASEAPI DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                          LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
WINBASEAPI UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
WINBASEAPI DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                           LPCSTR lpFileName);
WINBASEAPI DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
WINBASEAPI BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                           LPCSTR lpFileName);
WINBASEAPI BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);
WINBASEAPI DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                   DWORD nSize);
WINBASEAPI UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
WINBASEAPI DWORD GetProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize);
WINBASEAPI BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
WINBASEAPI BOOL WriteProfileSectionA(LPCSTR lpAppName, LPCSTR lpString);

#include <span>
#include <utility>

namespace platform::kernel {
// Not a Win32 call. WritePrivateProfileString for several keys of one
// section, in order, as one rewrite of the file: the file ends as the calls
// one after another would leave it, and no reader sees it with only some of
// them done. A null value deletes its key. Fails, writing nothing, for a
// null key or a name WritePrivateProfileString refuses.
TV_INTERNAL BOOL WritePrivateProfileKeys(LPCSTR section, std::span<const std::pair<LPCSTR, LPCSTR>> keys,
                                         LPCSTR fileName);

// Not a Win32 call. While a thread holds a read batch, each profile file
// name it reads is looked up, and its file checked against the disk, at the
// name's first read in the batch only; its later reads are answered from the
// version that check found, until the outermost batch of the thread ends. A
// write through these calls by any thread of this process shows at once
// (every file of the batch is checked again at its next read). For code that
// reads many keys of one file as one act, such as a program loading its
// settings: its reads see one version of the file, as if it had been read
// once when the batch began, and a change another process makes meanwhile
// shows at the next batch.
class TV_INTERNAL ProfileReadBatch {
public:
    ProfileReadBatch();
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};
}  // namespace platform::kernel
