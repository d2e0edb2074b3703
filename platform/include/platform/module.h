// Modules (the program and its shared libraries) and their resources.
//
// A module is any ELF object of the process: the program, a library linked
// at build time or one loaded with LoadLibrary. Its HMODULE is a small token
// (the program is 0x00400000, libraries count up from 0x10000000), so it
// fits in a DWORD. What a module declares about itself (its entry routine,
// its ordinal table, its compiled resources) it declares with the macros at
// the end of this header; see docs/modules.md.
#pragma once

#include <platform/types.h>
#include <platform/errors.h>

// Entry routine reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

typedef BOOL(WINAPI* TV_MODULE_ENTRY_PROC)(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved);
// void(*)() rather than the system's INT_PTR(*)(): the compiler takes it as
// the generic function pointer, so callers cast it to the function's type
// without a cast-function-type warning.
typedef void(WINAPI* FARPROC)();
typedef FARPROC PROC;

// LoadLibraryEx flags.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

WINBASEAPI HMODULE LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
WINBASEAPI BOOL FreeLibrary(HMODULE hLibModule);
WINBASEAPI FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WINBASEAPI HMODULE GetModuleHandleA(LPCSTR lpModuleName);
WINBASEAPI DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
WINBASEAPI BOOL DisableThreadLibraryCalls(HMODULE hLibModule);
// What LoadLibrary would load for a module name, in its Windows form: the
// file itself when a full path names one, else the suite's module of that
// name ("C:\WINDOWS\tvhostctl.ocx" -> "Z:\...\libtvhostctl.so"). Buffer and
// result as GetModuleFileName; 0 with ERROR_MOD_NOT_FOUND when nothing would
// load. Installers ask it where the system would test that a file exists.
PLATFORMAPI DWORD TvResolveModulePath(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA

// Resource types, at their Windows values.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINCLUDE MAKEINTRESOURCE(17)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

// Language ids of resources (the locale header has them all).
#if __has_include(<platform/locale.h>)
#include <platform/locale.h>
#endif
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_ENGLISH
#define LANG_ENGLISH 0x09
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SUBLANG_ENGLISH_US
#define SUBLANG_ENGLISH_US 0x01
#endif
#ifndef MAKELANGID
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#endif

WINBASEAPI HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
WINBASEAPI HRSRC FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
WINBASEAPI HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI LPVOID LockResource(HGLOBAL hResData);
WINBASEAPI DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
WINBASEAPI BOOL FreeResource(HGLOBAL hResData);
#define FindResource FindResourceA
#define FindResourceEx FindResourceExA

WINUSERAPI int LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);
WINUSERAPI int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
#define LoadString LoadStringA

// Version information.
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FF_DEBUG 0x00000001u
#define VS_FF_PRERELEASE 0x00000002u
#define VS_FF_PATCHED 0x00000004u
#define VS_FF_PRIVATEBUILD 0x00000008u
#define VS_FF_INFOINFERRED 0x00000010u
#define VS_FF_SPECIALBUILD 0x00000020u
#define VOS_UNKNOWN 0x00000000u
#define VOS_DOS 0x00010000u
#define VOS_NT 0x00040000u
#define VOS__WINDOWS32 0x00000004u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_UNKNOWN 0x00000000u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u
#define VFT_FONT 0x00000004u
#define VFT_STATIC_LIB 0x00000007u
#define VFT2_UNKNOWN 0x00000000u

typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

WINBASEAPI DWORD GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
WINBASEAPI BOOL GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
WINBASEAPI BOOL VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA

// ---------------------------------------------------------------------------
// How a module declares itself.
//
// Each declaration is a static object of the declaring module; its
// constructor hands the loader a pointer to data that lives in that module,
// and the loader finds the module from the object's own address. So only a
// module's own declarations count for it, and they vanish when it unloads.
//
//   TV_MODULE_ENTRY(MyDllMain);                 // BOOL WINAPI (HINSTANCE, DWORD, LPVOID)
//   TV_MODULE_ORDINALS({1, "MyFirst"}, {2, "MySecond"});
//
// Resources are declared by the source that the resource compiler (tvrc)
// writes for the module's .rc file (CMake: tv_resources(target file.rc)).

struct TvModuleOrdinal {
    WORD ordinal;
    const char* name;  // an exported symbol of the module
};

enum TvModuleDeclKind : int {
    TV_MODULE_DECL_ENTRY = 1,
    TV_MODULE_DECL_ORDINALS = 2,
    TV_MODULE_DECL_RESOURCES = 3,
};

// `anchor` is an address inside the declaring module; `data` is the entry
// routine, the first TvModuleOrdinal, or the resource blob; `count` is the
// number of ordinals or the blob's size in bytes.
PLATFORMAPI void TvModuleDeclare(const void* anchor, int kind, const void* data, size_t count);
PLATFORMAPI void TvModuleWithdraw(const void* anchor, int kind, const void* data);

#ifdef __cplusplus
namespace tvmodule_detail {
class Declaration {
public:
    Declaration(int kind, const void* data, size_t count) : kind_(kind), data_(data) {
        TvModuleDeclare(this, kind, data, count);
    }
    ~Declaration() { TvModuleWithdraw(this, kind_, data_); }
    Declaration(const Declaration&) = delete;
    Declaration& operator=(const Declaration&) = delete;

private:
    int kind_;
    const void* data_;
};
}  // namespace tvmodule_detail

#define TV_MODULE_ENTRY(fn)                                                                         \
    static ::tvmodule_detail::Declaration tv_module_entry_declaration_(                             \
        TV_MODULE_DECL_ENTRY, reinterpret_cast<const void*>(static_cast<TV_MODULE_ENTRY_PROC>(fn)), 0)

#define TV_MODULE_ORDINALS(...)                                                                     \
    static const ::TvModuleOrdinal tv_module_ordinal_table_[] = {__VA_ARGS__};                      \
    static ::tvmodule_detail::Declaration tv_module_ordinals_declaration_(                          \
        TV_MODULE_DECL_ORDINALS, tv_module_ordinal_table_,                                          \
        sizeof(tv_module_ordinal_table_) / sizeof(tv_module_ordinal_table_[0]))
#endif
