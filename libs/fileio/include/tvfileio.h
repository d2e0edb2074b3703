// tvfileio: file, path, string and memory functions. Callers bind them by
// ordinal (the numbers below are part of the interface); tvtoolbox binds
// TV_GetFilePath by name.
#pragma once

#include <platform/win32.h>

// Goes in front of each declaration below, so that linkage and export are set in one place.
#define TVFILEIOAPI TV_EXTERN_C TVAPI_EXPORT

// Paths.
TVFILEIOAPI LPSTR WINAPI TV_GetFileDrive(LPCSTR path, LPSTR out);                  // 2
// Gives the text after the last dot, without the dot, or null when the last component has none.
// `out` is emptied before `path` is read, so the two must be different buffers.
TVFILEIOAPI LPSTR WINAPI TV_GetFileExtension(LPCSTR path, LPSTR out);              // 3
// Null when the path has no separator; `out` is then left untouched.
TVFILEIOAPI LPSTR WINAPI TV_GetFilePath(LPCSTR path, LPSTR out);                   // 4
TVFILEIOAPI LPSTR WINAPI TV_GetFileName(LPCSTR path, LPSTR out);                   // 5
// Like TV_GetFileExtension, this empties `out` first and so cannot work in place. A path without a
// dot gives null and an empty `out`.
TVFILEIOAPI LPSTR WINAPI TV_RemoveExtension(LPCSTR path, LPSTR out);               // 6
TVFILEIOAPI int WINAPI TV_IsAbsolutePath(LPCSTR path);                             // 7
// Returns 1 or 0. `name` is both input and output when `wantPath` is set, so it must be a writable
// buffer with room for a full path, not a literal.
TVFILEIOAPI int WINAPI TV_FileExists(LPSTR name, BOOL wantPath);                   // 8
TVFILEIOAPI int WINAPI TV_HasWildCard(LPCSTR name);                                // 9
// `size` is the whole buffer, terminator included. Returns 1, or 0 with `out` unchanged when the
// result does not fit.
TVFILEIOAPI int WINAPI TV_BuildFileName(LPSTR out, LPCSTR folder, LPCSTR name, int size);  // 10
TVFILEIOAPI LONG WINAPI TV_SizeOfFile(LPCSTR name);                               // 11
TVFILEIOAPI BOOL WINAPI TV_DeleteFile(LPCSTR name);                                // 12
// The return value is always `path` itself; the base name is found in `out`, which is empty when
// the name has no extension.
TVFILEIOAPI LPCSTR WINAPI TV_BaseFileName(LPCSTR path, LPSTR out);                 // 13
TVFILEIOAPI LPSTR WINAPI TV_GetServerName(LPCSTR path, LPSTR out);                 // 29
// A path that is not UNC comes back as the `path` pointer with nothing written to `out`, so use
// the return value unless both are the same buffer.
TVFILEIOAPI LPSTR WINAPI TV_RemoveServerName(LPCSTR path, LPSTR out);              // 30

// Files.
TVFILEIOAPI int WINAPI TV_FindFirst(LPCSTR pattern, UINT filter, LPWIN32_FIND_DATAA record);  // 31
// Both search calls return 0 with `record` filled, or -1 when there is no further match.
TVFILEIOAPI int WINAPI TV_FindNext(LPWIN32_FIND_DATAA record);                     // 32
TVFILEIOAPI int WINAPI TV_IsWritable(LPCSTR name);                                 // 33
// Fails when the target already exists.
TVFILEIOAPI BOOL WINAPI TV_CopyFile(LPCSTR existing, LPCSTR target);               // 34
TVFILEIOAPI HANDLE WINAPI TV_OpenFileRead(LPCSTR name);                            // 35
TVFILEIOAPI HANDLE WINAPI TV_OpenFileWrite(LPCSTR name);                           // 36
TVFILEIOAPI HANDLE WINAPI TV_OpenFileAppend(LPCSTR name);                          // 37
// Always returns INVALID_HANDLE_VALUE, so that a caller can overwrite its variable with the
// result. Null and invalid handles are accepted and ignored.
TVFILEIOAPI HANDLE WINAPI TV_CloseFile(HANDLE file);                               // 38
TVFILEIOAPI DWORD WINAPI TV_WriteFile(HANDLE file, LPCVOID buffer, DWORD count);   // 39
// 0 stands for a failure as well as for the end of the file.
TVFILEIOAPI DWORD WINAPI TV_ReadFile(HANDLE file, LPVOID buffer, DWORD count);     // 40
// Drives count from 1 for A, so C is 3.
TVFILEIOAPI int WINAPI TV_GetDrive(void);                                          // 41
TVFILEIOAPI int WINAPI TV_SetDrive(int drive);                                     // 42
TVFILEIOAPI DWORD WINAPI TV_FileSeek(HANDLE file, LONG distance, int origin);     // 43
TVFILEIOAPI DWORD WINAPI TV_GetLastError(void);                                    // 44
// Returns 0 on success and -1 on failure, unlike the BOOL functions above. Length comes before
// offset.
TVFILEIOAPI int WINAPI TV_FileLock(HANDLE file, BOOL lock, DWORD length, DWORD offset, DWORD unused);  // 45

// Strings and memory.
TVFILEIOAPI LPSTR WINAPI _hstrcpy(LPSTR out, LPCSTR source);                       // 14
TVFILEIOAPI LPSTR WINAPI _hstrncpy(LPSTR out, LPCSTR source, int n);               // 15
TVFILEIOAPI int WINAPI _hstrlen(LPCSTR text);                                      // 16
TVFILEIOAPI int WINAPI _hstrcmp(LPCSTR a, LPCSTR b);                               // 17
TVFILEIOAPI int WINAPI _hstrncmp(LPCSTR a, LPCSTR b, int n);                       // 18
TVFILEIOAPI LPSTR WINAPI _hstrcat(LPSTR out, LPCSTR source);                       // 19
TVFILEIOAPI LPVOID WINAPI _hmemset(LPVOID buffer, int byte, int n);                // 20
TVFILEIOAPI LPVOID WINAPI _hmemcpy(LPVOID out, LPCVOID source, int n);             // 21
TVFILEIOAPI LPSTR WINAPI _hstrchr(LPCSTR text, int character);                     // 22
TVFILEIOAPI LPSTR WINAPI _hstrstr(LPCSTR text, LPCSTR pattern);                    // 23
TVFILEIOAPI void WINAPI TV_Free(LPVOID block);                                     // 24
TVFILEIOAPI LPVOID WINAPI TV_Malloc(DWORD size);                                   // 25
TVFILEIOAPI LPVOID WINAPI TV_ReAlloc(LPVOID block, DWORD size);                    // 26
TVFILEIOAPI int WINAPI TV_GarbageCollect(void);                                    // 27
TVFILEIOAPI DWORD WINAPI TV_SizeOfMemory(LPVOID block);                            // 28
