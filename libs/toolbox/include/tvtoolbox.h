// tvtoolbox: the shared utilities every program and library of the suite
// loads. Exports by name, C linkage; callers may also bind them with
// GetProcAddress.
#pragma once

#include <platform/win32.h>

// Declares the toolbox's C interface: numbers that select a library, a few shared record layouts,
// and the exported functions grouped by job. A library id and a name kind together pick a string
// resource, and that string is the file name the loading functions use. Several groups work
// through something the caller holds between calls: a wait handle, a command-line record or a
// sub-allocation heap, each with a function to obtain it and one to give it back. Failures mostly
// come back as return values, so a caller has to know each function's own codes.
#define TVTOOLBOXAPI TV_EXTERN_C TVAPI_EXPORT

// ---- Library ids --------------------------------------------------------------------------
typedef int TVLIBID;

// Each id is an offset into the string resources, added to the base of the chosen name kind. Id 32
// with the Win32 kind reads string IDS_LIBRARY_WIN32 + 32, so changing a number here means moving
// that string under every kind.
#define TVLIBID_ASCIIXFER 1
#define TVLIBID_ASCIIAPI 3
#define TVLIBID_KEYPAD 5
#define TVLIBID_DS3270 10
#define TVLIBID_DS5250 11
#define TVLIBID_FTPAPI 13
#define TVLIBID_XFERPROTO 16
#define TVLIBID_CONNAPI 18
#define TVLIBID_KEYCFG 21
#define TVLIBID_KEYMAP 22
#define TVLIBID_CTRLS 27
#define TVLIBID_SERIALDIAG 30
#define TVLIBID_FOUNDATION 31
#define TVLIBID_CORE32 32
#define TVLIBID_MODEM 33
#define TVLIBID_RECORDER 35
#define TVLIBID_FILEIO 41
#define TVLIBID_TOOLBOX 42
#define TVLIBID_SESSIONOBJ 49
#define TVLIBID_TCPCONN3270 51
#define TVLIBID_UIKIT 56
#define TVLIBID_SNACORE 101
#define TVLIBID_NTSNACONN 102
#define TVLIBID_DFTLINK 103
#define TVLIBID_SNALINK 104
#define TVLIBID_APPCLINK 107
#define TVLIBID_LLC 108
#define TVLIBID_SAACONN 110
#define TVLIBID_NODEDS 200
#define TVLIBID_DFTNODECONN 205
#define TVLIBID_HWACCESS 210
#define TVLIBID_SESSNAMES 227
#define TVLIBID_3270ENG 231
#define TVLIBID_5250ENG 232

// Name kinds of the library-id table.
#define TVLIB_KIND_WIN16 0
// A kind outside these four is treated as TVLIB_KIND_WIN16 when the name is looked up.
#define TVLIB_KIND_WIN32 1
#define TVLIB_KIND_WIN16_DEBUG 2
#define TVLIB_KIND_WIN32_DEBUG 3

// Returns the buffer it was given. An id with no string leaves the buffer empty; a null buffer or
// a size of 0 or less is returned untouched.
TVTOOLBOXAPI LPSTR WINAPI TVGetLibraryNameById(TVLIBID id, int kind, LPSTR buffer, int size);
// lastError may be null and is written only when the load fails, so set it to zero first if it is
// to be read after a success.
TVTOOLBOXAPI HINSTANCE WINAPI TVLoadLibraryById(TVLIBID id, int kind, BOOL quiet, LPDWORD lastError);
// The memory figure is accepted but has no effect on the load; TVLoadLibraryById passes 1024 for
// it.
TVTOOLBOXAPI HINSTANCE WINAPI TVLoadLibraryByIdMem(TVLIBID id, int kind, BOOL quiet, LPDWORD lastError,
                                                   DWORD memory);
TVTOOLBOXAPI HINSTANCE WINAPI TVLoadLibrary(LPCSTR file, BOOL quiet, LPDWORD lastError);
TVTOOLBOXAPI HINSTANCE WINAPI TVLoadLibraryMem(LPCSTR file, BOOL quiet, LPDWORD lastError, DWORD memory);
// Hands back the result of WinExec, where values above 31 mean success. lastError is written only
// for a result of 0, so the other failures show in the return value alone.
TVTOOLBOXAPI UINT WINAPI TVWinExecMem(LPCSTR commandLine, UINT show, BOOL quiet, LPDWORD lastError,
                                      DWORD memory);
TVTOOLBOXAPI LPSTR WINAPI TV_GetAppPath(LPSTR buffer);
// With wantPath set, file is also the output: the full path is copied over the name. Pass a
// writable buffer with room for OFS_MAXPATHNAME characters, never a literal.
TVTOOLBOXAPI int WINAPI TV_IsFileExistsEx(HINSTANCE instance, LPSTR file, BOOL wantPath);
// Tries the name once as given, without the extra folders that TV_IsFileExistsEx goes on to. The
// same buffer rule applies when wantPath is set.
TVTOOLBOXAPI int WINAPI TVFS_isexists(LPSTR file, BOOL wantPath);
TVTOOLBOXAPI int WINAPI TVCFG_getname(LPCSTR unused, LPCSTR module, LPCSTR defaultName, LPSTR buffer,
                                      int size);
TVTOOLBOXAPI int WINAPI TVCFG_setname(LPCSTR module, LPCSTR path);
// The result points into the per-process instance data. The caller must not free it, and the next
// call writes over it, so copy the text if it has to last. Null means there is no instance data.
TVTOOLBOXAPI LPSTR WINAPI TVCFG_GetDefaultPath(BOOL trailingSeparator);
TVTOOLBOXAPI void WINAPI tvtoolboxVersion(DWORD unused);

// ---- Error reporter -----------------------------------------------------------------------
TVTOOLBOXAPI int WINAPI TVERR_Register(LPCSTR module);
TVTOOLBOXAPI int WINAPI TVERR_UnRegister(void);
// Takes a variable argument list, so it stays on the default C convention: with WINAPI on 32-bit
// builds the callee removes the arguments and would have to know their size.
TVTOOLBOXAPI LPSTR _TVERR_CreateMsg(LPCSTR format, ...);
TVTOOLBOXAPI LPSTR _TVERR_CreateAssertMsg(LPCSTR format, ...);
TVTOOLBOXAPI LPSTR WINAPI _TVERR_InvalidObjMsg(int kind);
TVTOOLBOXAPI int WINAPI _TVERR_Full(int severity, LPCSTR file, int line, LPCSTR text);
TVTOOLBOXAPI int WINAPI _TVERR_Partial(int severity, LPCSTR file, int line);

// The exit code with which a report of severity -1 ends the process.
#define TVERR_FATAL_EXIT_CODE 3

// ---- Command lines ------------------------------------------------------------------------
#define TVCMD_NAME_SIZE 20
#define TVCMD_ARG_SIZE 60

#pragma pack(push, 1)
// The layout is fixed at 1 + 20 + 60 = 81 bytes, which the assertion below checks. Entries lie
// back to back, so entries[2] starts at byte 162; a changed size would shift every entry after the
// first for a caller built with the old layout.
typedef struct tagTVCmdEntry {
    char switchChar;
    char name[TVCMD_NAME_SIZE];
    char arg[TVCMD_ARG_SIZE];
} TVCmdEntry;
#pragma pack(pop)
static_assert(sizeof(TVCmdEntry) == 81);

// Declared after the packing is popped, so it has natural alignment: two 4-byte LONGs, then the
// pointer at offset 8.
typedef struct tagTVCmdLine {
    LONG count;
    LONG used;
    TVCmdEntry* entries;
} TVCmdLine;

TVTOOLBOXAPI TVCmdLine* WINAPI TVCmdLineAlloc(int entries);
// count is passed by address. The fuzz driver puts the same 8 in it that it gave TVCmdLineAlloc,
// and sets it again before each parse because the record is reused.
TVTOOLBOXAPI int WINAPI TVCmdLineParse(TVCmdLine* record, LPCSTR commandLine, int* count);
TVTOOLBOXAPI int WINAPI TVCmdLineFree(TVCmdLine* record);

// ---- Profile utilities --------------------------------------------------------------------
TVTOOLBOXAPI int WINAPI TVPREF_IsToggle(LPCSTR file, LPCSTR section, LPCSTR key, int defaultValue);
TVTOOLBOXAPI int WINAPI TVPREF_WriteToggle(LPCSTR file, LPCSTR section, LPCSTR key, int value, int style);
TVTOOLBOXAPI int WINAPI TVPREF_GetToggle(HINSTANCE module, LPCSTR file, int style, LPCSTR section, UINT keyId,
                                         UINT firstId, UINT secondId);
TVTOOLBOXAPI UINT WINAPI TVPREF_GetResourceId(LPCSTR text, HINSTANCE module, UINT firstId, UINT lastId);
TVTOOLBOXAPI int WINAPI TVPREF_CopySection(LPCSTR sourceFile, LPCSTR targetFile, LPCSTR sourceSection,
                                           LPCSTR targetSection);
TVTOOLBOXAPI int WINAPI TVPREF_LogFont2Str(LPSTR buffer, const LOGFONTA* font);
TVTOOLBOXAPI void WINAPI TVPREF_Str2LogFont(LPCSTR text, LOGFONTA* font);
TVTOOLBOXAPI BOOL WINAPI TVWritePrivateProfileInt(LPCSTR section, LPCSTR key, int value, LPCSTR file);
TVTOOLBOXAPI BOOL WINAPI TVSaveWindowPlacement(HWND window, LPCSTR section, LPCSTR file);
TVTOOLBOXAPI BOOL WINAPI TVRenewWindowPlacement(HWND window, LPCSTR section, LPCSTR file, BOOL useMinimised,
                                                int* showState);
// The position lives in the caller's next pointer, so separate strings can be cut up in turn.
// Passing next both as the string and by address, as the fuzz driver does, continues from the last
// token; a null result ends the loop. The string must be writable.
TVTOOLBOXAPI LPSTR WINAPI TVStrTokSafe(LPSTR string, LPCSTR delimiters, LPSTR* next);
TVTOOLBOXAPI LONG WINAPI TV_GetFunc(int slice);

// ---- Wait-for-text ------------------------------------------------------------------------
TVTOOLBOXAPI WORD WINAPI TVWaitDataCreate(void);
// A length of 0 has the library measure the text up to its terminator; an explicit length lets the
// target contain zero bytes. Returns 0 when added. A refused target takes no index, so later
// targets number on from the last one accepted.
TVTOOLBOXAPI int WINAPI TVWaitDataAddLine(WORD handle, LPCSTR text, int length);
TVTOOLBOXAPI int WINAPI TVWaitDataSend(WORD handle, LPCSTR data, int count);
// Returns the index of a matched target, counted from 0 in the order added, or -1 for no match. A
// target can be completed over several blocks: "ab" may arrive as "a" in one TVWaitDataSend and
// "b" in the next.
TVTOOLBOXAPI int WINAPI TVWaitDataCheckText(WORD handle);
// Returns 0 on success. After that the handle is dead, and sending to it gives TVWAIT_BAD_HANDLE.
TVTOOLBOXAPI int WINAPI TVWaitDataDestroy(WORD handle);

// The error codes start below -1, because -1 from TVWaitDataCheckText is the ordinary answer for
// no match.
#define TVWAIT_BAD_HANDLE (-2)
#define TVWAIT_BAD_TEXT (-4)

// ---- Packet dump and text utilities -------------------------------------------------------
TVTOOLBOXAPI LPCSTR WINAPI TV_PacketConvert(int kind, LPCSTR data, int count, int* converted, LPSTR out,
                                            int outSize, int mode);
TVTOOLBOXAPI UINT WINAPI TV_GetTempFileName(LPCSTR folder, int unused1, int unused2, LPSTR name);
TVTOOLBOXAPI int WINAPI TV_GetTextExtension(HDC dc, LPCSTR text, int length, LPSIZE size);
TVTOOLBOXAPI int WINAPI TV_GetCtlTextExtent(HWND control, LPCSTR text, int length, LPSIZE size);
TVTOOLBOXAPI int WINAPI TV_EditTextAdd(HWND edit, DWORD position, LPCSTR text);
TVTOOLBOXAPI int WINAPI TV_EditTextDelete(HWND edit, WORD start, WORD end);

// ---- Named file lock ----------------------------------------------------------------------
TVTOOLBOXAPI int WINAPI TV_SemLock(LPCSTR lockFile, LPCSTR owner, LPSTR holder, int holderSize);
TVTOOLBOXAPI int WINAPI TV_SemUnLock(LPCSTR lockFile, LPCSTR owner, LPSTR holder, int unused);

// ---- Program Manager ----------------------------------------------------------------------
TVTOOLBOXAPI int WINAPI TV_pmCreateGroup(LPCSTR group, LPCSTR groupFile);
TVTOOLBOXAPI int WINAPI TV_pmDeleteGroup(LPCSTR group);
TVTOOLBOXAPI int WINAPI TV_pmShowGroup(LPCSTR group, WORD show);
TVTOOLBOXAPI int WINAPI TV_pmAddItem(LPCSTR commandLine, LPCSTR item, LPCSTR iconFile, WORD iconIndex, int unused1,
                                     int unused2, int unused3);
TVTOOLBOXAPI int WINAPI TV_pmDeleteItem(LPCSTR item);
TVTOOLBOXAPI int WINAPI TV_pmReplaceItem(LPCSTR item);
TVTOOLBOXAPI int WINAPI TV_pmReload(LPCSTR group);
TVTOOLBOXAPI int WINAPI TV_pmExit(BOOL save);
TVTOOLBOXAPI int WINAPI TV_pmGetTopicInfo(LPCSTR item, LPSTR buffer);

// ---- Sub-allocation heap, parsing, window utilities ---------------------------------------
TVTOOLBOXAPI int WINAPI TVH_SubInitialize(DWORD* heap, DWORD size);
TVTOOLBOXAPI int WINAPI TVH_SubRelease(DWORD heap);
TVTOOLBOXAPI HGLOBAL WINAPI TVH_SubAlloc(DWORD heap, WORD flags, WORD size);
TVTOOLBOXAPI HGLOBAL WINAPI TVH_SubFree(HGLOBAL block);
TVTOOLBOXAPI LPVOID WINAPI TVH_SubLock(HGLOBAL block);
TVTOOLBOXAPI BOOL WINAPI TVH_SubUnlock(HGLOBAL block);
TVTOOLBOXAPI WORD WINAPI TVH_SubSize(HGLOBAL block);
TVTOOLBOXAPI int WINAPI TVH_Create(HWND window, int index, DWORD size);
TVTOOLBOXAPI int WINAPI TVH_Release(HWND window, int index);

TVTOOLBOXAPI LPSTR WINAPI TVSkipWhite(LPCSTR text);
TVTOOLBOXAPI LPSTR WINAPI TVGetNumber(LPCSTR text, int* value);
TVTOOLBOXAPI LPSTR WINAPI TVGetLong(LPCSTR text, LONG* value);
// The word is cut at 255 characters; the library's own callers use a form
// bounded by their buffer.
TVTOOLBOXAPI LPSTR WINAPI TVGetName(LPCSTR text, LPSTR word);
TVTOOLBOXAPI LPSTR WINAPI TVU_ultoa(DWORD value, LPSTR buffer, int size);

// The arguments follow the field order of SYSTEMTIME, with the day of the week between month and
// day: Wednesday 13 March is passed as month 3, dayOfWeek 3, day 13.
TVTOOLBOXAPI BOOL WINAPI TVSetSystemTime(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute,
                                         WORD second, WORD millisecond);
TVTOOLBOXAPI BOOL WINAPI TVSetLocalTime(WORD year, WORD month, WORD dayOfWeek, WORD day, WORD hour, WORD minute,
                                        WORD second, WORD millisecond);

TVTOOLBOXAPI int WINAPI SubclassListBox(HWND listBox);
TVTOOLBOXAPI int WINAPI SubclassButton(HWND button);
TVTOOLBOXAPI HWND WINAPI TVGetInstanceWindow(HINSTANCE instance);
TVTOOLBOXAPI HWND WINAPI TVGetClassWindow(LPCSTR className);
