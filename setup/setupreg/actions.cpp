// What each kind of action does, forward and backward. Every action is
// carried out even after an earlier one failed; the result names the first
// failure so that an installer learns of it. Something that is not there
// (a script, a section, a library file, a key or value to delete) is
// nothing to do, not a failure.
#include <platform/com.h>
#include <platform/win32.h>

#include "setupreg.h"
#include "setupreg_ids.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace setupreg {
namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Calls one of the system's folder functions. They return the size needed when the buffer is too
// small, so a count that does not fit gives an empty string and not a cut-off path.
std::string Folder(UINT (*get)(LPSTR, UINT)) {
    char buffer[MAX_PATH] = {};
    const UINT n = get(buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string WindowsFolder() { return Folder(GetWindowsDirectoryA); }
std::string SystemFolder() { return Folder(GetSystemDirectoryA); }

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// The folder of FILE for its path type, then FILE.
std::string FilePath(const SETUPACTION& a) {
    std::string folder;
    switch (a.pathType) {
        case SETUP_PATH_WINDOWS: folder = WithBackslash(WindowsFolder()); break;
        case SETUP_PATH_SYSTEM: folder = WithBackslash(SystemFolder()); break;
        default: {
            char own[MAX_PATH] = {};
            const DWORD n = GetModuleFileNameA(Module(), own, sizeof own);
            const std::string path(own, n < sizeof own ? n : 0);
            // The last separator stays in the folder. If there is none, npos + 1 wraps to 0 and
            // the folder is empty, leaving FILE on its own.
            folder = path.substr(0, path.find_last_of("\\/") + 1);
            break;
        }
    }
    return folder + a.file;
}

// The file a DLL action names, as the loader would find it; "" when there
// is none, which leaves the action nothing to do. The script keeps Windows
// names: "tvhostctl.ocx" in the Windows folder is the suite's control.
std::string LibraryFile(const SETUPACTION& a) {
    if (a.file[0] == '\0') return {};
    char resolved[MAX_PATH] = {};
    const DWORD n = TvResolveModulePath(FilePath(a).c_str(), resolved, sizeof resolved);
    return n > 0 && n < sizeof resolved ? std::string(resolved, n) : std::string();
}

// Loads the action's library, calls one entry without arguments and unloads it again. Registration
// and its reversal differ only in the names passed in: the script's own entry name wins, and an
// empty one falls back to the string resource.
HRESULT CallEntry(const SETUPACTION& a, const char* named, UINT fallback) {
    const std::string file = LibraryFile(a);
    if (file.empty()) return S_OK;
    // Keeps the system from showing its own message box when the load fails. The mode applies to
    // the whole process, so the earlier one is put back right after the load.
    const UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    HMODULE library = LoadLibraryA(file.c_str());
    SetErrorMode(mode);
    if (!library) return E_FAIL;
    const std::string entry = named[0] != '\0' ? std::string(named) : Text(fallback);
    using Entry = HRESULT (*)();
    auto call = reinterpret_cast<Entry>(GetProcAddress(library, entry.c_str()));
    // A library without the entry is a failure, unlike a library file that is not there, which
    // returned S_OK above.
    const HRESULT hr = call ? call() : E_FAIL;
    FreeLibrary(library);
    // Other success codes such as S_FALSE become S_OK, so callers see either S_OK or the entry's
    // own failure code.
    return FAILED(hr) ? hr : S_OK;
}

// The ini file of an INI action; empty FILE is WIN.INI ("").
std::string IniFile(const SETUPACTION& a) {
    if (a.file[0] == '\0') return {};
    const UINT macro = a.pathType == SETUP_PATH_WINDOWS  ? IDS_MACRO_WINDOWS
                       : a.pathType == SETUP_PATH_SYSTEM ? IDS_MACRO_SYSTEM
                                                         : IDS_MACRO_TRVC;
    std::string folder;
    // The folder comes from the macro that belongs to the path type. If that does not expand,
    // FilePath picks the folder instead, which for the default type is this module's own.
    if (ExpandMacros(Text(macro), &folder, ResolveMacro)) return folder + "\\" + a.file;
    return FilePath(a);
}

// Writes one entry, or deletes it when value is null, which is how RemoveIni uses it. An empty
// file name goes through the profile functions that work on WIN.INI.
bool WriteIni(const SETUPACTION& a, const char* value) {
    const std::string file = IniFile(a);
    if (file.empty()) return WriteProfileStringA(a.section, a.valueName, value) != FALSE;
    return WritePrivateProfileStringA(a.section, a.valueName, value, file.c_str()) != FALSE;
}

bool IniEntryExists(const SETUPACTION& a) {
    const std::string file = IniFile(a);
    char probe[2][4] = {};
    // Two different defaults tell a missing key from any value it holds.
    for (int i = 0; i < 2; ++i) {
        const char* fallback = i == 0 ? "a" : "b";
        if (file.empty()) {
            GetProfileStringA(a.section, a.valueName, fallback, probe[i], sizeof probe[i]);
        } else {
            GetPrivateProfileStringA(a.section, a.valueName, fallback, probe[i], sizeof probe[i], file.c_str());
        }
    }
    // A missing key gives "a" and "b", which differ. A key holding "xyz123" gives "xyz" both
    // times, cut to the four byte buffer, and an empty value gives "" twice; both count as
    // existing.
    return std::strcmp(probe[0], probe[1]) == 0;
}

HRESULT RemoveIni(const SETUPACTION& a) {
    // A missing entry ends here as a success, without a write that could fail.
    if (!IniEntryExists(a)) return S_OK;
    return WriteIni(a, nullptr) ? S_OK : E_FAIL;
}

bool Missing(LONG rc) { return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND; }

// Deletes the key and everything below it, last subkey first.
LONG DeleteKeyTree(HKEY root, const char* path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    DWORD subkeys = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    // Counts down because deleting a subkey moves the later ones forward. With three subkeys the
    // order is 2, 1, 0, and the indexes still to come stay valid.
    for (DWORD i = subkeys; i-- > 0;) {
        char name[256] = {};
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        // The result is not needed here: a subkey that stays behind makes the RegDeleteKeyA call
        // below fail, as that function refuses a key that still has subkeys.
        DeleteKeyTree(key, name);
    }
    RegCloseKey(key);
    return RegDeleteKeyA(root, path);
}

HRESULT DeleteValue(const SETUPACTION& a) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(a.rootKey, a.key, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteValueA(key, a.valueName);
        RegCloseKey(key);
    }
    // A missing key and a missing value both count as done, so the same deletion can run twice
    // without an error.
    return rc == ERROR_SUCCESS || Missing(rc) ? S_OK : E_FAIL;
}

HRESULT DeleteTree(const SETUPACTION& a) {
    // An empty KEY would name the root itself: every product's keys would
    // go with it.
    if (a.key[0] == '\0') return E_FAIL;
    const LONG rc = DeleteKeyTree(a.rootKey, a.key);
    // The record is dropped only once the whole tree is gone. After a failed deletion it stays, so
    // a later Undo can still find the key marked as created and try again.
    if (rc == ERROR_SUCCESS) ForgetCreatedKeys(a.rootKey, a.key);
    return rc == ERROR_SUCCESS || Missing(rc) ? S_OK : E_FAIL;
}

HRESULT Store(const SETUPACTION& a) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(a.rootKey, a.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    // Only a key that this call created is recorded, because Undo deletes whole keys on the
    // strength of that record. If recording fails the action reports failure, but the value below
    // is still written.
    if (disposition == REG_CREATED_NEW_KEY && !RecordCreatedKey(a.rootKey, a.key)) hr = E_FAIL;
    // Without a value name the action only makes sure that the key exists.
    if (a.valueName[0] != '\0') {
        LONG rc;
        if (a.valueType == REG_DWORD) {
            const DWORD number = DwordValue(a.value);
            rc = RegSetValueExA(key, a.valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        } else if (a.valueType == REG_BINARY) {
            const std::vector<BYTE> bytes = BinaryValue(a.value);
            rc = RegSetValueExA(key, a.valueName, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        } else {
            // The size includes the terminating null, as REG_SZ data should: "abc" is stored as
            // four bytes.
            rc = RegSetValueExA(key, a.valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(a.value),
                                static_cast<DWORD>(std::strlen(a.value) + 1));
        }
        if (rc != ERROR_SUCCESS) hr = E_FAIL;
    }
    RegCloseKey(key);
    return hr;
}

}  // namespace

// Gives the text for one macro name, or false when there is none. The built-in names are compared
// in upper case and come first, so an environment variable of the same name can't replace them. On
// false, value may have been emptied.
bool ResolveMacro(const std::string& name, std::string* value) {
    const std::string upper = Upper(name);
    if (upper == Text(IDS_PATH_TRVC)) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, Text(IDS_TRVC_KEY).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        char path[kFieldSize] = {};
        // One byte is held back from the query. Registry strings need not end in a null, and the
        // zeroed last byte makes sure that path does.
        DWORD size = sizeof path - 1;
        DWORD type = 0;
        const LONG rc = RegQueryValueExA(key, Text(IDS_TRVC_VALUE).c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
        *value = path;
        return true;
    }
    if (upper == Text(IDS_PATH_WINDOWS)) *value = WindowsFolder();
    else if (upper == Text(IDS_PATH_SYSTEM)) *value = SystemFolder();
    else if (upper == Text(IDS_PATH_TEMP)) {
        char temp[MAX_PATH] = {};
        const DWORD n = GetTempPathA(sizeof temp, temp);
        *value = n < sizeof temp ? std::string(temp, n) : std::string();
    } else {
        // The first call returns the size with the terminating null, the second the length without
        // it: for "abc" these are 4 and 3. A second result of 4 or more means the variable grew in
        // between, and 0 means it is empty or gone; both count as unresolved.
        const DWORD needed = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
        if (needed == 0) return false;
        std::string text(needed, '\0');
        const DWORD n = GetEnvironmentVariableA(name.c_str(), text.data(), needed);
        if (n == 0 || n >= needed) return false;
        text.resize(n);
        *value = text;
        return true;
    }
    return !value->empty();
}

HRESULT CarryOut(const SETUPACTION& a) {
    switch (a.actionType) {
        case SETUP_DLL: return CallEntry(a, a.insEntry, IDS_ENTRY_REGISTER);
        // A value name limits the deletion to that one value; without it the key goes with
        // everything below it.
        case SETUP_DELETE: return a.valueName[0] != '\0' ? DeleteValue(a) : DeleteTree(a);
        case SETUP_INI: return WriteIni(a, a.value) ? S_OK : E_FAIL;
        default: return Store(a);
    }
}

HRESULT Undo(const SETUPACTION& a) {
    switch (a.actionType) {
        case SETUP_DLL: return CallEntry(a, a.unInsEntry, IDS_ENTRY_UNREGISTER);
        // CarryOut keeps no copy of what it deletes, so there is nothing to put back.
        case SETUP_DELETE: return S_OK;
        case SETUP_INI: return RemoveIni(a);
        default:
            // Only the value is removed here; its key stays, even if Store had created it.
            if (a.valueName[0] != '\0') return DeleteValue(a);
            // A key that was there before registration keeps everything in it.
            if (!WasCreatedKey(a.rootKey, a.key)) return S_OK;
            // Reached only for a key recorded as created by Store. The whole tree goes, including
            // anything added below it since then.
            return DeleteTree(a);
    }
}

}  // namespace setupreg
