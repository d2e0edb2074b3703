/*
 * Reads and writes helpdesk settings in the registry and in ini files, and packs several texts
 * into one comma list. Registry calls take a full path as text; SplitRootKey cuts off the hive
 * name and leaves the subkey path, which is then opened through a KeyHolder that closes it on
 * every return. Failures come back as FALSE, or as a null hive from SplitRootKey, and no error
 * code is kept. AppendListItem and ReadList are a pair and must agree on how a comma inside an
 * item is written.
 */
#include "store.h"

namespace helpdesk {
namespace {

struct RootName {
    const char* name;
    HKEY hive;
};

// Tried in this order, case-sensitively, at the very start of a path.
const RootName kRoots[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_USERS", HKEY_USERS},                 {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// Owns one registry handle for the length of a scope. The overloaded & lets the holder stand
// directly as the output argument of the open and create calls; a holder that was never filled
// stays null and closes nothing.
class KeyHolder {
public:
    ~KeyHolder() {
        if (m_hKey != nullptr) RegCloseKey(m_hKey);
    }
    HKEY* operator&() { return &m_hKey; }
    operator HKEY() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

// Deletes a key's subkeys depth first, then the key. A subkey that cannot be
// opened or deleted is skipped; the result says whether everything went.
BOOL DeleteTreeBelow(HKEY hParent, const CString& strSub) {
    BOOL bAll = TRUE;
    {
        // The inner block closes this handle before the key itself is deleted below.
        KeyHolder hKey;
        if (RegOpenKeyExA(hParent, strSub, 0, KEY_ALL_ACCESS, &hKey) == ERROR_SUCCESS) {
            // The index stays at 0 while deletions succeed, because the remaining subkeys move
            // down. With A, B and C where B cannot go, A is deleted at 0, B fails at 0 and raises
            // the index to 1, and C is then found at 1.
            DWORD nIndex = 0;
            for (;;) {
                char szName[261];
                DWORD cch = sizeof szName;
                if (RegEnumKeyExA(hKey, nIndex, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                // A subkey that stays would be found again at the same index.
                if (!DeleteTreeBelow(hKey, szName)) {
                    bAll = FALSE;
                    ++nIndex;
                }
            }
        }
    }
    // The delete stands first in the condition so that it is tried even when a subkey was left
    // behind.
    return RegDeleteKeyA(hParent, strSub) == ERROR_SUCCESS && bAll;
}

}  // namespace

// Changes its argument: "HKEY_LOCAL_MACHINE\SOFTWARE" matches 18 characters, Mid(19) skips the
// backslash too, and "SOFTWARE" remains. A bare hive name leaves an empty path. When no root
// matches, the result is null and the path is untouched.
HKEY SplitRootKey(CString& strPath) {
    for (const RootName& root : kRoots) {
        const int n = static_cast<int>(strlen(root.name));
        if (strPath.GetLength() >= n && strncmp(strPath, root.name, static_cast<size_t>(n)) == 0) {
            strPath = strPath.GetLength() > n ? strPath.Mid(n + 1) : CString();
            return root.hive;
        }
    }
    return nullptr;
}

// Creates the key if it is not there yet. An empty value name addresses the key's default value,
// here and in the read and delete functions.
BOOL WriteRegString(CString strKey, CString strValue, const CString& strText) {
    HKEY hive = SplitRootKey(strKey);
    if (hive == nullptr) return FALSE;
    KeyHolder hKey;
    DWORD disposition = 0;
    if (RegCreateKeyExA(hive, strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                        &disposition) != ERROR_SUCCESS)
        return FALSE;
    // The length counts the terminating zero, as REG_SZ data should include it.
    return RegSetValueExA(hKey, strValue.IsEmpty() ? nullptr : static_cast<LPCSTR>(strValue), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(strText)),
                          static_cast<DWORD>(strText.GetLength() + 1)) == ERROR_SUCCESS;
}

BOOL ReadRegString(CString strKey, CString strValue, CString& strOut) {
    HKEY hive = SplitRootKey(strKey);
    if (hive == nullptr) return FALSE;
    KeyHolder hKey;
    if (RegOpenKeyExA(hive, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
    LPCSTR name = strValue.IsEmpty() ? nullptr : static_cast<LPCSTR>(strValue);
    // The first query only asks for the size. The buffer gets one extra zero byte, so the text
    // ends properly even if the stored data has no terminator. strOut is changed only on success.
    DWORD cb = 0;
    if (RegQueryValueExA(hKey, name, nullptr, nullptr, nullptr, &cb) != ERROR_SUCCESS) return FALSE;
    std::vector<char> data(cb + 1, '\0');
    if (RegQueryValueExA(hKey, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &cb) != ERROR_SUCCESS)
        return FALSE;
    strOut = CString(data.data());
    return TRUE;
}

BOOL RegKeyExists(CString strKey) {
    HKEY hive = SplitRootKey(strKey);
    if (hive == nullptr) return FALSE;
    KeyHolder hKey;
    return RegOpenKeyExA(hive, strKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS;
}

BOOL DeleteRegValue(CString strKey, CString strValue) {
    // RegKeyExists takes its path by value, so strKey still carries the hive name for the split
    // that follows. Its success also proves that the hive is known.
    if (!RegKeyExists(strKey)) return FALSE;
    HKEY hive = SplitRootKey(strKey);
    KeyHolder hKey;
    if (RegOpenKeyExA(hive, strKey, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS) return FALSE;
    return RegDeleteValueA(hKey, strValue.IsEmpty() ? nullptr : static_cast<LPCSTR>(strValue)) == ERROR_SUCCESS;
}

BOOL DeleteKeyTree(CString strKey) {
    HKEY hive = SplitRootKey(strKey);
    // The hive itself is never deleted.
    if (hive == nullptr || strKey.IsEmpty()) return FALSE;
    return DeleteTreeBelow(hive, strKey);
}

// Appends to names without clearing it, so a caller may collect from several keys.
BOOL EnumSubkeys(CString strKey, std::vector<CString>& names) {
    HKEY hive = SplitRootKey(strKey);
    if (hive == nullptr) return FALSE;
    KeyHolder hKey;
    if (RegOpenKeyExA(hive, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return FALSE;
    DWORD cchMax = 0;
    if (RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, &cchMax, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The reported longest name does not count the terminator, hence the extra room.
    std::vector<char> name(cchMax + 2);
    for (DWORD i = 0;; ++i) {
        // The call overwrites cch with the length of the name found, so it is reset on each pass.
        DWORD cch = static_cast<DWORD>(name.size());
        LONG rc = RegEnumKeyExA(hKey, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || name[0] == '\0') {
            // A failed or empty entry is skipped rather than ending the list; this bound keeps an
            // error that repeats at every index from looping forever.
            if (i > 100000) break;
            continue;
        }
        names.emplace_back(name.data());
    }
    return TRUE;
}

CString JoinKey(const CString& a, const CString& b) { return a + "\\" + b; }

CString ReadIni(const CString& strFile, const CString& strSection, const CString& strEntry,
                const CString& strDefault) {
    // The floor reports a value that did not fit as size - 1 characters.
    for (DWORD nSize = 2048;; nSize *= 2) {
        std::vector<char> buffer(nSize, '\0');
        DWORD n = GetPrivateProfileStringA(strSection, strEntry, strDefault, buffer.data(), nSize, strFile);
        if (n < nSize - 1 || nSize >= (1u << 28)) return CString(buffer.data(), static_cast<int>(n));
    }
}

BOOL WriteIni(const CString& strFile, const CString& strSection, const CString& strEntry, const CString& strText) {
    // The text pointer is never null here, so an empty text writes an empty entry instead of
    // deleting it.
    return WritePrivateProfileStringA(strSection, strEntry, strText, strFile);
}

// Commas are doubled in a copy of the item before joining; doubling them in the joined list would
// also hit the separators. Adding "a,b" and then "c" gives "a,,b,c".
void AppendListItem(CString& strList, const CString& strItem) {
    CString item = strItem;
    item.Replace(",", ",,");
    if (!strList.IsEmpty()) strList += ",";
    strList += item;
}

// Undoes AppendListItem. For "a,,b,c" the first cut gives "a" and leaves ",b,c"; the leading comma
// shows that the cut fell on a doubled one, so a comma and the text up to the next one are added,
// giving "a,b". The rest, "c", becomes the second item.
std::vector<CString> ReadList(CString strList) {
    std::vector<CString> items;
    std::string rest(static_cast<LPCSTR>(strList), static_cast<size_t>(strList.GetLength()));
    while (!rest.empty()) {
        std::string item;
        size_t comma = rest.find(',');
        if (comma == std::string::npos) {
            item = rest;
            rest.clear();
        } else {
            item = rest.substr(0, comma);
            rest.erase(0, comma + 1);
        }
        while (!rest.empty() && rest[0] == ',') {
            item += ',';
            rest.erase(0, 1);
            size_t next = rest.find(',');
            if (next == std::string::npos) {
                item += rest;
                rest.clear();
            } else {
                item += rest.substr(0, next);
                rest.erase(0, next + 1);
            }
        }
        items.emplace_back(item.c_str(), static_cast<int>(item.size()));
    }
    return items;
}

BOOL IsKeyComponent(const CString& strName) {
    if (strName.IsEmpty() || strName.GetLength() > 255) return FALSE;
    for (int i = 0; i < strName.GetLength(); ++i) {
        // Made unsigned so that characters above 0x7f do not turn negative and fail the control
        // character test.
        const unsigned char c = static_cast<unsigned char>(strName[i]);
        if (c < 0x20 || c == 0x7f || c == '\\') return FALSE;
    }
    return TRUE;
}

// Unlike a key component, a section name may hold a backslash and has no length limit here; "]" is
// refused because it closes the section header.
BOOL IsSectionName(const CString& strName) {
    if (strName.IsEmpty()) return FALSE;
    for (int i = 0; i < strName.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(strName[i]);
        if (c < 0x20 || c == 0x7f || c == ']') return FALSE;
    }
    return TRUE;
}

}  // namespace helpdesk
