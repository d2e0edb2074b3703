// The keys that registration made. A STORE without a value name names a
// whole key, and its undo deletes that key as a tree; a key that existed
// before registration (such as "Software\Tarvic", shared by every product)
// must keep what others put in it. So each key a STORE creates is noted
// under the library's own key, and the undo deletes only noted keys.
//
// Layout: HKEY_LOCAL_MACHINE\Software\Tarvic\tvsetupreg\Created Keys, one
// DWORD value 1 per key, named by the root and the key's path
// ("HKEY_CURRENT_USER\Software\Example").
#include <platform/win32.h>

#include "setupreg.h"
#include "setupreg_ids.h"

#include <cctype>
#include <string>
#include <vector>

namespace setupreg {
namespace {

constexpr const char* kOwnKey = "Software\\Tarvic\\tvsetupreg";
constexpr const char* kCreatedKey = "Software\\Tarvic\\tvsetupreg\\Created Keys";

std::string RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return Text(IDS_ROOT_CLASSES);
    if (root == HKEY_CURRENT_USER) return Text(IDS_ROOT_CURRENT_USER);
    if (root == HKEY_USERS) return Text(IDS_ROOT_USERS);
    return Text(IDS_ROOT_LOCAL_MACHINE);
}

// The key's path with single backslashes and none at either end, as the
// store names it.
std::string RecordName(HKEY root, const std::string& key) {
    std::string name = RootName(root);
    bool separate = true;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            separate = true;
            continue;
        }
        if (separate) name += '\\';
        separate = false;
        name += c;
    }
    return name;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool RecordCreatedKey(HKEY root, const std::string& key) {
    HKEY records = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCreatedKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &records, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD one = 1;
    const LONG rc = RegSetValueExA(records, RecordName(root, key).c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(records);
    return rc == ERROR_SUCCESS;
}

bool WasCreatedKey(HKEY root, const std::string& key) {
    HKEY records = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCreatedKey, 0, KEY_QUERY_VALUE, &records) != ERROR_SUCCESS) return false;
    const LONG rc = RegQueryValueExA(records, RecordName(root, key).c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(records);
    return rc == ERROR_SUCCESS;
}

void ForgetCreatedKeys(HKEY root, const std::string& key) {
    HKEY records = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCreatedKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &records) != ERROR_SUCCESS)
        return;
    // The key and every key below it went with the tree.
    const std::string gone = Upper(RecordName(root, key));
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[1024] = {};
        DWORD length = sizeof name;
        if (RegEnumValueA(records, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::string upper = Upper(name);
        if (upper == gone || upper.rfind(gone + "\\", 0) == 0) names.emplace_back(name);
    }
    for (const std::string& name : names) RegDeleteValueA(records, name.c_str());
    DWORD left = 0;
    RegQueryInfoKeyA(records, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &left, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(records);
    if (left == 0) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kCreatedKey);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kOwnKey);
    }
}

}  // namespace setupreg
