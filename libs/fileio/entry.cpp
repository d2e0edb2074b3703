// tvfileio's load and unload, the stack-window check, and its ordinals.
#include "fileio_internal.h"

#include <tvstackcheck.h>

namespace tvfileio {
namespace {

// One checker serves the whole library: the load notice attaches it and the unload notice detaches
// it, both through the wrappers below, so the two calls work on the same state.
tvstack::StackWindowCheck gCheck;

// Only process attach and detach lead to any work; thread notices fall straight through to the
// return.
BOOL WINAPI FileioMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // The file functions work without the stack: a failed check does not
    // fail the load.
    if (reason == DLL_PROCESS_ATTACH) StackWindowAttach(instance);
    if (reason == DLL_PROCESS_DETACH) StackWindowDetach();
    return TRUE;
}

}  // namespace

// Hands back the checker's own result, which FileioMain drops.
bool StackWindowAttach(HINSTANCE instance) { return gCheck.Attach(instance); }

bool StackWindowDetach() { return gCheck.Detach(); }

}  // namespace tvfileio

TV_MODULE_ENTRY(tvfileio::FileioMain);
// These numbers must agree with the ones beside the declarations in tvfileio.h, since callers bind
// by them. They run from 2 to 45 without a gap, so a new function takes a new number at the end
// and no existing entry may be renumbered.
TV_MODULE_ORDINALS({2, "TV_GetFileDrive"}, {3, "TV_GetFileExtension"}, {4, "TV_GetFilePath"},
                   {5, "TV_GetFileName"}, {6, "TV_RemoveExtension"}, {7, "TV_IsAbsolutePath"},
                   {8, "TV_FileExists"}, {9, "TV_HasWildCard"}, {10, "TV_BuildFileName"},
                   {11, "TV_SizeOfFile"}, {12, "TV_DeleteFile"}, {13, "TV_BaseFileName"}, {14, "_hstrcpy"},
                   {15, "_hstrncpy"}, {16, "_hstrlen"}, {17, "_hstrcmp"}, {18, "_hstrncmp"}, {19, "_hstrcat"},
                   {20, "_hmemset"}, {21, "_hmemcpy"}, {22, "_hstrchr"}, {23, "_hstrstr"}, {24, "TV_Free"},
                   {25, "TV_Malloc"}, {26, "TV_ReAlloc"}, {27, "TV_GarbageCollect"}, {28, "TV_SizeOfMemory"},
                   {29, "TV_GetServerName"}, {30, "TV_RemoveServerName"}, {31, "TV_FindFirst"},
                   {32, "TV_FindNext"}, {33, "TV_IsWritable"}, {34, "TV_CopyFile"}, {35, "TV_OpenFileRead"},
                   {36, "TV_OpenFileWrite"}, {37, "TV_OpenFileAppend"}, {38, "TV_CloseFile"},
                   {39, "TV_WriteFile"}, {40, "TV_ReadFile"}, {41, "TV_GetDrive"}, {42, "TV_SetDrive"},
                   {43, "TV_FileSeek"}, {44, "TV_GetLastError"}, {45, "TV_FileLock"});
