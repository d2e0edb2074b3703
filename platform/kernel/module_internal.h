// Interfaces between the loader, the resource functions and the rest of the
// floor.
#pragma once

#include <platform/module.h>

#include "kernel/resource_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel {

// The token of the running program.
inline constexpr std::uintptr_t kProgramModule = 0x00400000;

// The host file that a module name stands for, searched the way LoadLibrary
// searches ("" when none exists). A full Windows path names that file; a
// bare "NAME.DLL" (any case, extension optional) is libname.so beside the
// program or in the folder of the floor's own library, never the current
// folder.
TV_INTERNAL std::string ResolveModuleFile(std::string_view name);

// The file name a module name maps to ("TVSAMPLE.DLL" -> "libtvsample.so",
// "TELNET.EXE" -> "telnet"); "" for a name that cannot be a module.
TV_INTERNAL std::string ModuleFileName(std::string_view name);

// The folders a bare module name is searched in, in order.
TV_INTERNAL std::vector<std::string> ModuleSearchFolders();

// The resource blobs a module declared, in declaration order; empty for an
// unknown module. A null module is the program. The views stay valid while
// the module stays loaded.
TV_INTERNAL std::vector<rsrc::BlobView> ModuleResources(HMODULE module);

// The declared blob that holds `address`, from any module of the process.
TV_INTERNAL std::optional<rsrc::BlobView> FindResourceBlob(const void* address);

// The resource section of a module file (empty for a module without
// resources); false with ERROR_FILE_NOT_FOUND, or ERROR_BAD_EXE_FORMAT for a
// file that is no module.
TV_INTERNAL bool ReadResourceSection(const std::string& hostPath, std::vector<std::uint8_t>* section);

// The blobs of a resource section, in order. The section must be 16-byte
// aligned (as a vector's storage is) and outlive the views.
TV_INTERNAL std::vector<rsrc::BlobView> SectionBlobs(std::span<const std::uint8_t> section);

// The VS_VERSIONINFO resource among the blobs of a resource section (as
// read from a file); false with the last error set when there is none.
TV_INTERNAL bool FindVersionResource(std::span<const std::uint8_t> section, std::vector<std::uint8_t>* raw);

// The block GetFileVersionInfo hands out for a VS_VERSIONINFO resource: the
// resource, then room for the 8-bit copies of its texts.
TV_INTERNAL std::vector<std::uint8_t> MakeVersionBlock(const std::vector<std::uint8_t>& raw);

// Runs the entry routines of modules that declared one since the last call
// (libraries linked at build time, dependencies of a loaded library). Every
// module function calls it; the program's start-up calls it once its own
// declarations are in. False once a library that came with the process
// (not through LoadLibrary) has failed its start-up routine, which is said
// on stderr; a program stops then, a host that loaded the library with
// dlopen carries on and the library answers as it does unattached.
TV_INTERNAL bool AttachPendingModules();

// Thread notifications for the entry routines (DLL_THREAD_ATTACH/DETACH):
// called by the thread functions of the floor on the new thread.
TV_INTERNAL void NotifyModulesThreadAttach();
TV_INTERNAL void NotifyModulesThreadDetach();

// What the system shows when a file cannot be opened and the error mode
// allows it (SEM_NOOPENFILEERRORBOX and SEM_FAILCRITICALERRORS clear). The
// windowing layer installs a hook that shows the box; without one nothing is
// shown. Returns the previous hook.
using OpenFileErrorHook = std::function<void(const std::string& fileName, DWORD error)>;
TV_INTERNAL OpenFileErrorHook SetOpenFileErrorHook(OpenFileErrorHook hook);

// Calls the hook when the current error mode allows the box.
TV_INTERNAL void ReportOpenFileError(const std::string& fileName, DWORD error);

}  // namespace platform::kernel
