// Configuration file names: each program records the full path of its
// configuration file under the settings key, one value per program; the
// default folder is the installation's "Path", else the program's own folder.
#include "core32_internal.h"

#include <platform/module.h>

#include <cstdio>
#include <cstring>

namespace {

// The FileDescription text of a module's version block ("" without one).
std::string FileDescription(LPCSTR moduleName) {
    // An empty result is normal: ValueName then falls back to the module name. The block must
    // outlive every VerQueryValueA result, since those pointers point into it.
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(moduleName, &handle);
    if (size == 0) return std::string();
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(moduleName, 0, size, block.data())) return std::string();
    void* translation = nullptr;
    UINT length = 0;
    char query[64];
    // Two WORDs are read from the translation, hence the check for at least 4 bytes. Only the
    // first pair of a multi-language block is used.
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &translation, &length) && length >= 4) {
        const WORD* pair = static_cast<const WORD*>(translation);
        // Each half is padded to four hex digits, so the pair 0x0409, 0x04e4 gives the subblock
        // name 040904e4.
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileDescription", pair[0], pair[1]);
    } else {
        std::snprintf(query, sizeof query, "\\StringFileInfo\\040904e4\\FileDescription");
    }
    void* text = nullptr;
    if (!VerQueryValueA(block.data(), query, &text, &length) || !text || length == 0) return std::string();
    // The length bounds the scan, so text without a terminator cannot be read past its end.
    std::string description(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), length));
    if (description.size() > 79) description.resize(79);
    return description;
}

// The caller's name wins, then the module's description, then moduleName itself. TVCfgGetName and
// TVCfgWriteName both resolve names here, so a stored path is found again only when both get
// equivalent arguments.
std::string ValueName(LPCSTR moduleName, LPCSTR valueName) {
    if (valueName && *valueName) return valueName;
    std::string description = FileDescription(moduleName);
    return description.empty() ? std::string(moduleName) : description;
}

}  // namespace

int TVGetSystemDir(HMODULE module, LPSTR buffer, int size) {
    if (!buffer || size < 1) return 0;
    const DWORD n = GetModuleFileNameA(module, buffer, static_cast<DWORD>(size));
    // GetModuleFileNameA returns the buffer size when it had to truncate, so a cut path counts as
    // failure and yields an empty string.
    if (n == 0 || n >= static_cast<DWORD>(size)) {
        buffer[0] = '\0';
        return 0;
    }
    char* cut = nullptr;
    for (char* p = buffer; *p; p = CORE_CharNext(p)) {
        if (*p == '\\') cut = p + 1;
    }
    if (cut) *cut = '\0';
    return static_cast<int>(std::strlen(buffer));
}

int TVCfgGetDefaultPath(HMODULE module, BOOL trailingBackslash, LPSTR buffer, int size) {
    if (!buffer || size < 1) return 0;
    TVREGKEY key = TV_RegOpenKeyEx(TVREG_LOCAL_MACHINE, CORE_String(IDS_CORE_SETTINGS_KEY).c_str());
    const BOOL read = TV_RegGetStrValue(key, "Path", buffer, static_cast<DWORD>(size), "", 0);
    TV_RegCloseKey(key);
    // The fallback folder ends in a backslash while a stored one may not, so both go through the
    // adjustment below.
    if (!read) TVGetSystemDir(module, buffer, size);
    size_t length = std::strlen(buffer);
    if (length > 0) {
        const bool endsInBackslash = buffer[length - 1] == '\\';
        if (trailingBackslash) {
            // Room is needed for the backslash and the terminator; with length 6 the size must be
            // at least 8, otherwise the path stays as it is.
            if (!endsInBackslash && length + 1 < static_cast<size_t>(size)) {
                buffer[length++] = '\\';
                buffer[length] = '\0';
            }
        } else if (endsInBackslash && length != 3) {
            buffer[--length] = '\0';
        }
    }
    return static_cast<int>(length);
}

BOOL TVCfgGetName(LPCSTR moduleName, LPCSTR valueName, LPCSTR defaultFile, LPSTR buffer, int size) {
    if (!moduleName || !defaultFile || !buffer || size <= 0) return FALSE;
    const std::string name = ValueName(moduleName, valueName);
    TVREGKEY key = TV_RegOpenKey(CORE_String(IDS_CORE_SETTINGS_KEY).c_str());
    TV_RegGetStrValue(key, name.c_str(), buffer, static_cast<DWORD>(size), "", 0);
    TV_RegCloseKey(key);
    // A stored path is returned as it is. The default built below is not written back to the
    // settings.
    if (buffer[0]) return TRUE;

    char work[300];
    // The trailing backslash is requested because defaultFile is appended directly.
    TVCfgGetDefaultPath(GetModuleHandleA(moduleName), TRUE, work, sizeof work);
    std::string path = std::string(work) + defaultFile;
    const size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

BOOL TVCfgWriteName(LPCSTR moduleName, LPCSTR valueName, LPCSTR path) {
    if (!moduleName || !path) return FALSE;
    const std::string name = ValueName(moduleName, valueName);
    TVREGKEY key = TV_RegOpenKey(CORE_String(IDS_CORE_SETTINGS_KEY).c_str());
    TV_RegSetStrValue(key, name.c_str(), path, 0);
    TV_RegCloseKey(key);
    return TRUE;
}

BOOL TVSilentSave(void) {
    if (TVGetOS() == 1) return FALSE;
    char text[4] = "";
    TVREGKEY key = TV_RegOpenKey(CORE_String(IDS_CORE_GENERIC_KEY).c_str());
    TV_RegGetStrValue(key, CORE_String(IDS_CORE_SILENT_SAVE).c_str(), text, sizeof text, "", 0);
    TV_RegCloseKey(key);
    // Only the exact text "0" turns this off; empty text gives TRUE.
    return std::strcmp(text, "0") == 0 ? FALSE : TRUE;
}
