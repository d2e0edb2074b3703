// How module names map to files: "TVCONNAPI.DLL" is libtvconnapi.so, found
// beside the program or in the folder of the floor's own library. The
// current folder is never searched, so a library dropped there cannot be
// loaded by name.
#include "kernel/module_internal.h"

#include "kernel/hostpath.h"

#include <platform/kernel.h>

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

// Turns a module name into the path of an existing host file in two steps: ModuleFileName rewrites
// the name without touching the disk, and ResolveModuleFile tries the result in each of the
// ModuleSearchFolders. TvResolveModulePath wraps this for callers with a plain buffer, handing
// back the Windows form of the path and reporting failure through the last error. No result is
// kept here between calls.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The size test must come first: without it the subtraction would wrap for a tail longer than the
// string.
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string_view BaseName(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProgramFile() {
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::string FloorLibraryFile() {
    Dl_info info{};
    // Asks the dynamic loader which file holds the code of ModuleSearchFolders; realpath then
    // resolves links, so the folder is that of the real file.
    if (dladdr(reinterpret_cast<const void*>(&ModuleSearchFolders), &info) == 0 || !info.dli_fname) return {};
    char buf[PATH_MAX];
    return realpath(info.dli_fname, buf) ? std::string(buf) : std::string();
}

}  // namespace

std::string ModuleFileName(std::string_view name) {
    const std::string base = Lower(BaseName(name));
    if (base.empty() || base == "." || base == "..") return {};
    // A host library name keeps its own case, since host file names are case-sensitive; only its
    // folder is dropped.
    if (EndsWith(base, ".so") || base.find(".so.") != std::string::npos) return std::string(BaseName(name));
    const auto dot = base.find_last_of('.');
    // Without an extension Windows takes ".DLL"; a trailing dot means none.
    const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
    // Only the last dot counts: "A.B.DLL" gives the stem "a.b" and "liba.b.so". An extension other
    // than "exe" is dropped in the same way.
    const std::string ext = dot == std::string::npos ? std::string("dll") : base.substr(dot + 1);
    if (stem.empty()) return {};
    if (ext == "exe") return stem;
    return "lib" + stem + ".so";
}

std::vector<std::string> ModuleSearchFolders() {
    std::vector<std::string> folders;
    // The program's folder comes first, so its copy of a library wins. A file that could not be
    // determined is an empty string and adds no folder.
    for (const std::string& file : {ProgramFile(), FloorLibraryFile()}) {
        const std::string folder = FolderOf(file);
        if (folder.empty()) continue;
        bool seen = false;
        for (const auto& f : folders) seen = seen || f == folder;
        if (!seen) folders.push_back(folder);
    }
    return folders;
}

std::string ResolveModuleFile(std::string_view name) {
    if (name.empty()) return {};
    if (IsAbsoluteWindowsPath(name)) {
        const std::string host = HostPath(name);
        if (!host.empty() && IsRegularFile(host)) return host;
        // A folder of the Windows layout that holds no such file: the
        // library is the suite's own and lies where its libraries lie.
    }
    const std::string file = ModuleFileName(name);
    if (file.empty()) return {};
    for (const auto& folder : ModuleSearchFolders()) {
        const std::string candidate = (folder == "/" ? folder : folder + "/") + file;
        if (IsRegularFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace platform::kernel

// Returns the length without the terminator when the path fits. A path of 20 characters needs
// nSize 21 and returns 20; with nSize 20 the buffer gets 19 characters and a terminator, and the
// result equals nSize.
DWORD TvResolveModulePath(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    const std::string host = lpName ? platform::kernel::ResolveModuleFile(lpName) : std::string();
    if (host.empty()) {
        SetLastError(lpName ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path = platform::kernel::WindowsPath(host);
    if (nSize == 0 || !lpBuffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize) {
        std::memcpy(lpBuffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(lpBuffer, path.data(), nSize - 1);
    lpBuffer[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
