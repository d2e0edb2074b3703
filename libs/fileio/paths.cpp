// Path functions: both separators, UNC names, and double-byte characters
// whose second byte looks like a separator.
#include "fileio_internal.h"

#include <cstring>
#include <string>

namespace tvfileio {

using IsLangDbcsFn = int(WINAPI*)();

bool LanguageIsDbcs() {
    // GetModuleHandleA only finds a library that is already loaded, so asking never loads it.
    // Without the library or its ordinal 831 the code page decides.
    if (HMODULE core = GetModuleHandleA("TVCORE32.DLL")) {
        if (auto fn = reinterpret_cast<IsLangDbcsFn>(GetProcAddress(core, MAKEINTRESOURCE(831))))
            return fn() == 1;
    }
    CPINFO info{};
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

// Keeps the pointer, not a copy: the text must stay alive and unchanged while the object is in
// use. `path` must not be null.
Separators::Separators(const char* path) : path_(path), length_(std::strlen(path)), dbcs_(LanguageIsDbcs()) {}

bool Separators::At(size_t index) const {
    if (index >= length_) return false;
    char c = path_[index];
    if (c != '\\' && c != '/') return false;
    if (!dbcs_) return true;
    size_t i = 0;
    while (i < index) i += IsDBCSLeadByte(static_cast<BYTE>(path_[i])) && i + 1 < length_ ? 2 : 1;
    return i == index;
}

size_t Separators::Last(size_t end) const {
    // Looks at end - 1 first; an `end` of 0 ends the loop at once.
    for (size_t i = end; i-- > 0;)
        if (At(i)) return i;
    return std::string::npos;
}

}  // namespace tvfileio

using tvfileio::Separators;

namespace {

constexpr size_t npos = std::string::npos;

bool Empty(LPCSTR path) { return !path || !*path; }

// Copies `length` bytes of `from` into `out` (which may be `from` itself).
LPSTR Put(LPSTR out, const char* from, size_t length) {
    // memmove, since callers may shorten a path within its own buffer, where source and target
    // overlap. `out` needs length + 1 bytes.
    std::memmove(out, from, length);
    out[length] = '\0';
    return out;
}

// Reading path[1] is fine even for a one-character path, where it is the terminator. Any mix of
// the two separators counts.
bool IsUnc(LPCSTR path) {
    return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

}  // namespace

LPSTR WINAPI TV_GetFileDrive(LPCSTR path, LPSTR out) {
    if (!out) return nullptr;
    if (Empty(path)) {
        out[0] = '\0';
        return out;
    }
    // With a colon the drive runs up to and including it: "C:\dir" gives "C:".
    if (const char* colon = std::strchr(path, ':')) return Put(out, path, static_cast<size_t>(colon - path) + 1);
    Separators separators(path);
    size_t length = std::strlen(path);
    // Without a colon the text up to and including the fourth separator is taken: "\\srv\vol\dir"
    // gives "\\srv\vol\". With fewer than four the whole path is returned.
    int seen = 0;
    for (size_t i = 0; i < length; ++i)
        if (separators.At(i) && ++seen == 4) return Put(out, path, i + 1);
    return Put(out, path, length);
}

LPSTR WINAPI TV_GetFileExtension(LPCSTR path, LPSTR out) {
    if (out) out[0] = '\0';
    if (Empty(path) || !out) return nullptr;
    size_t length = std::strlen(path);
    size_t separator = Separators(path).Last(length);
    const char* dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    size_t at = static_cast<size_t>(dot - path);
    // A dot before the last separator belongs to a folder: "a.b\file" has no extension.
    if (separator != npos && at < separator) return nullptr;
    return Put(out, dot + 1, length - at - 1);
}

LPSTR WINAPI TV_GetFilePath(LPCSTR path, LPSTR out) {
    if (Empty(path) || !out) return nullptr;
    size_t separator = Separators(path).Last(std::strlen(path));
    if (separator == npos) return nullptr;
    // A path whose only separator leads it lies in the root: its folder is
    // the root itself.
    if (separator == 0) return Put(out, path, 1);
    return Put(out, path, separator);
}

LPSTR WINAPI TV_GetFileName(LPCSTR path, LPSTR out) {
    if (Empty(path) || !out) return nullptr;
    size_t length = std::strlen(path);
    size_t separator = Separators(path).Last(length);
    size_t start = separator == npos ? 0 : separator + 1;
    // A path ending in a separator has no file name.
    if (start >= length) return nullptr;
    return Put(out, path + start, length - start);
}

LPSTR WINAPI TV_RemoveExtension(LPCSTR path, LPSTR out) {
    if (out) out[0] = '\0';
    if (Empty(path) || !out) return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    return Put(out, path, static_cast<size_t>(dot - path));
}

int WINAPI TV_IsAbsolutePath(LPCSTR path) {
    if (Empty(path)) return 0;
    // No separator is needed after the colon, so "C:" alone counts.
    if (path[1] == ':') return 1;
    return Separators(path).At(0) ? 1 : 0;
}

int WINAPI TV_HasWildCard(LPCSTR name) {
    if (!name) return 0;
    return std::strpbrk(name, "*?") ? 1 : 0;
}

int WINAPI TV_BuildFileName(LPSTR out, LPCSTR folder, LPCSTR name, int size) {
    if (!out || size <= 0) return 0;
    std::string result = folder ? folder : "";
    std::string file = name ? name : "";
    // The drive and one leading separator are dropped so that the name lands below the folder:
    // "C:\tmp" with "D:\a.txt" gives "C:\tmp\a.txt", 12 characters, which needs a size of at least
    // 13.
    if (file.size() >= 2 && file[1] == ':' && IsCharAlphaA(file[0])) file.erase(0, 2);
    if (!file.empty() && (file[0] == '\\' || file[0] == '/')) file.erase(0, 1);
    if (!file.empty() && !result.empty()) {
        Separators separators(result.c_str());
        // A folder ending in a colon gets no backslash, so "C:" and "a.txt" join to "C:a.txt".
        // At() is asked instead of comparing the last byte, which may be the second half of a
        // double-byte character.
        bool ends = result.back() == ':' || separators.At(result.size() - 1);
        if (!ends) result += '\\';
    }
    result += file;
    if (result.size() >= static_cast<size_t>(size)) return 0;
    Put(out, result.c_str(), result.size());
    return 1;
}

LPCSTR WINAPI TV_BaseFileName(LPCSTR path, LPSTR out) {
    if (!out) return path;
    out[0] = '\0';
    if (Empty(path)) return path;
    char extension[MAX_PATH] = {};
    // The length test comes first because both local buffers hold MAX_PATH bytes, and no piece of
    // a shorter path can overrun them.
    if (std::strlen(path) >= MAX_PATH || !TV_GetFileExtension(path, extension)) return path;
    char name[MAX_PATH] = {};
    if (!TV_GetFileName(path, name)) return path;
    // Only the last dot is cut: "a.b.txt" gives "a.b".
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
    std::strcpy(out, name);
    return path;
}

LPSTR WINAPI TV_GetServerName(LPCSTR path, LPSTR out) {
    if (Empty(path)) return nullptr;
    if (!out) return nullptr;
    if (!IsUnc(path)) {
        out[0] = '\0';
        return out;
    }
    Separators separators(path);
    size_t length = std::strlen(path);
    // In "\\srv\vol\dir" the separators stand at 0, 1, 5 and 9, so the first 9 characters,
    // "\\srv\vol", are copied. TV_GetFileDrive keeps the closing separator, this function does
    // not.
    int seen = 0;
    for (size_t i = 0; i < length; ++i)
        if (separators.At(i) && ++seen == 4) return Put(out, path, i);  // the leading pair counts as two
    return Put(out, path, length);
}

LPSTR WINAPI TV_RemoveServerName(LPCSTR path, LPSTR out) {
    if (Empty(path)) return nullptr;
    if (!IsUnc(path)) return const_cast<LPSTR>(path);
    Separators separators(path);
    size_t length = std::strlen(path);
    int seen = 0;
    size_t i = 0;
    for (; i < length; ++i)
        if (separators.At(i) && ++seen == 4) break;
    // Fewer than four separators means that nothing follows the server and volume.
    if (i >= length) return nullptr;
    // For "\\srv\vol\dir\f.txt" the fourth separator is at 9, so the rest starts at 10:
    // "dir\f.txt". One doubled separator is skipped as well.
    size_t rest = i + 1;
    if (separators.At(rest)) ++rest;
    if (rest >= length || !out) return nullptr;
    return Put(out, path + rest, length - rest);
}
