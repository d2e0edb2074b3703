// The Reg functions on the hive store. A key handle names a hive, the path
// of its key and the key's identity; every call finds the key afresh in the
// hive as its file now holds it, so changes of other processes are seen and a
// key deleted under an open handle reports ERROR_KEY_DELETED.
#include <platform/kernel.h>
#include <platform/registry.h>

#include "kernel/handles.h"
#include "kernel/registry_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::kernel;
using namespace platform::kernel::registry;

namespace {

// Implements the Reg calls over a tree of keys kept in each hive. A typical call resolves its
// handle to a KeyRef, checks arguments and the rights recorded in the handle, then runs a lambda
// through the hive's Read or Write. Inside it, Locate or LocateForWrite walks from the root to the
// key, and node pointers are not kept after the lambda ends. A Write lambda reports a modification
// through its changed flag and a failure through its return value. The simpler calls are built on
// the extended ones.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;

// Names a key without pointing into the tree, so it can outlive a single Read or Write. The id
// tells the key that was opened from another one found later at the same path.
struct KeyRef {
    std::shared_ptr<Hive> hive;
    std::vector<std::string> path;  // from the hive's root
    // 0 for a predefined key: its key always exists, and is made on the
    // first write below it when the hive does not have it yet.
    std::uint64_t id = 0;
    REGSAM access = 0;
};

// The object behind an opened key's handle. A separate type lets the lookup tell key handles from
// handles of other objects.
class RegKeyObject : public KernelObject {
public:
    explicit RegKeyObject(KeyRef r) : ref(std::move(r)) {}
    KeyRef ref;
};

struct Predefined {
    std::uint32_t value;
    HiveKind hive;
    std::vector<std::string> base;
};

// Classes live in the machine hive, and the current hardware profile too,
// as on Windows.
const std::vector<Predefined>& PredefinedKeys() {
    // Allocated once and not freed, so the list stays usable for calls made while static objects
    // are being destroyed.
    static const auto* keys = new std::vector<Predefined>{
        {0x80000000u, HiveKind::Machine, {"Software", "Classes"}},
        {0x80000001u, HiveKind::User, {}},
        {0x80000002u, HiveKind::Machine, {}},
        {0x80000003u, HiveKind::Users, {}},
        {0x80000005u, HiveKind::Machine, {"System", "CurrentControlSet", "Hardware Profiles", "Current"}},
    };
    return *keys;
}

// For example 0xffffffff80000002 becomes 0x80000002. Both halves are tested, so a value whose bit
// 31 is clear passes unchanged.
std::uintptr_t HandleValue(HKEY key) {
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(key);
    // Predefined keys may arrive sign-extended from a 32-bit LONG.
    if ((v >> 32) == 0xffffffffu && (v & 0x80000000u)) v &= 0xffffffffu;
    return v;
}

bool IsPredefined(HKEY key) {
    const std::uintptr_t v = HandleValue(key);
    // The range is wider than the table: 0x80000004 and 0x80000006 count as predefined but have no
    // entry there, so Resolve refuses them and RegCloseKey accepts them without doing anything.
    return v >= 0x80000000u && v <= 0x80000006u;
}

// Gives the caller its own copy of the handle's KeyRef, so a call under way does not depend on the
// handle staying open.
LONG Resolve(HKEY key, KeyRef& out) {
    const std::uintptr_t v = HandleValue(key);
    for (const Predefined& p : PredefinedKeys()) {
        if (p.value == v) {
            // Id 0 marks the key as predefined for the locate functions. An empty base path means
            // the hive's root itself.
            out = KeyRef{HiveFor(p.hive), p.base, 0, KEY_ALL_ACCESS};
            return ERROR_SUCCESS;
        }
    }
    if (IsPredefined(key)) return ERROR_INVALID_HANDLE;  // performance and dynamic data have no store
    auto object = LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(key));
    if (!object) return ERROR_INVALID_HANDLE;
    out = object->ref;
    return ERROR_SUCCESS;
}

// Replaces the generic bits and MAXIMUM_ALLOWED by concrete key rights, so that later checks can
// test a single bit such as KEY_SET_VALUE. GENERIC_READ alone becomes KEY_READ, which allows
// queries and enumeration but not setting a value.
REGSAM GrantedAccess(REGSAM wanted) {
    REGSAM granted = wanted & 0x00ffffffu & ~static_cast<REGSAM>(MAXIMUM_ALLOWED);
    if (wanted & (MAXIMUM_ALLOWED | GENERIC_ALL)) granted |= KEY_ALL_ACCESS;
    if (wanted & GENERIC_READ) granted |= KEY_READ;
    if (wanted & GENERIC_WRITE) granted |= KEY_WRITE;
    if (wanted & GENERIC_EXECUTE) granted |= KEY_EXECUTE;
    return granted;
}

// Splits a subkey path. A trailing backslash is allowed; a leading one or an
// empty name inside is not.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& parts) {
    parts.clear();
    // A null or empty path succeeds with no parts, which callers take as the handle's own key.
    if (!subKey) return ERROR_SUCCESS;
    std::string_view s(subKey);
    // Tested before trailing backslashes are stripped; otherwise a lone backslash would shrink to
    // nothing and name the handle's own key.
    if (!s.empty() && s.front() == '\\') return ERROR_BAD_PATHNAME;
    while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
    while (!s.empty()) {
        std::size_t slash = s.find('\\');
        std::string_view part = s.substr(0, slash);
        if (part.empty()) return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
        // The last part has no backslash after it. Adding 1 to npos would wrap to 0, nothing would
        // be removed and the loop would not end.
        s.remove_prefix(slash == std::string_view::npos ? s.size() : slash + 1);
    }
    return ERROR_SUCCESS;
}

// Stands in for a predefined key that its hive does not hold yet, so reads find a key without
// values or subkeys instead of an error.
const RegNode& EmptyNode() {
    static const RegNode* empty = new RegNode;
    return *empty;
}

// The key of `ref` in the hive's tree for reading.
LONG Locate(const RegNode& root, const KeyRef& ref, const RegNode*& out) {
    const RegNode* node = &root;
    for (const std::string& name : ref.path) {
        node = node->Child(name);
        if (!node) break;
    }
    // A missing path is no error for a predefined key, which is why the walk above breaks instead
    // of returning.
    if (ref.id == 0) {
        out = node ? node : &EmptyNode();
        return ERROR_SUCCESS;
    }
    // A different id at the same path means the opened key is gone and another has taken its
    // place.
    if (!node || node->id != ref.id) return ERROR_KEY_DELETED;
    out = node;
    return ERROR_SUCCESS;
}

// The key of `ref` for changing; a predefined key missing from its hive is
// made here.
LONG LocateForWrite(RegNode& root, const KeyRef& ref, RegNode*& out, bool& changed) {
    RegNode* node = &root;
    for (const std::string& name : ref.path) {
        RegNode* child = node->Child(name);
        if (!child) {
            // Only the path of a predefined key may be completed. Remaking the path of an opened
            // key would bring back a key that was deleted.
            if (ref.id != 0) return ERROR_KEY_DELETED;
            child = &node->AddChild(name);
            changed = true;
        }
        node = child;
    }
    if (ref.id != 0 && node->id != ref.id) return ERROR_KEY_DELETED;
    out = node;
    return ERROR_SUCCESS;
}

LONG NewHandle(KeyRef ref, PHKEY result) {
    HANDLE h = InsertHandle(std::make_shared<RegKeyObject>(std::move(ref)));
    if (!h) return ERROR_NOT_ENOUGH_MEMORY;
    *result = reinterpret_cast<HKEY>(h);
    return ERROR_SUCCESS;
}

// Copies `text` and its terminating zero when `*cch` (in characters,
// terminator included) leaves room, and sets `*cch` to its length.
LONG CopyName(const std::string& text, LPSTR buffer, LPDWORD cch) {
    // On failure neither the buffer nor *cch is touched. "abc" needs *cch to be at least 4 and
    // leaves it at 3, so a caller that loops must set it again each time.
    if (text.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *cch = static_cast<DWORD>(text.size());
    return ERROR_SUCCESS;
}

// Hands out a value's data by the Windows rules: no buffer asks for the size
// only; a buffer too small gets nothing and ERROR_MORE_DATA with the size.
LONG CopyData(const RegValue& v, LPDWORD type, LPBYTE data, LPDWORD cbData) {
    // The type is reported even when the data does not fit.
    if (type) *type = v.type;
    const DWORD size = static_cast<DWORD>(v.data.size());
    if (!cbData) return ERROR_SUCCESS;
    if (!data) {
        *cbData = size;
        return ERROR_SUCCESS;
    }
    // A 10-byte value with a 4-byte buffer copies nothing and sets *cbData to 10.
    if (size > *cbData) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, v.data.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

// The index is a position in the present order of the subkeys. Deleting one moves those after it
// down, so a caller that deletes while enumerating must not simply count upwards.
const RegNode* NthChild(const RegNode& node, DWORD index) {
    if (index >= node.subkeys.size()) return nullptr;
    auto it = node.subkeys.begin();
    std::advance(it, index);
    return it->second.get();
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    std::vector<std::string> parts;
    if (LONG rc = SplitSubKey(lpSubKey, parts)) return rc;
    KeyRef opened;
    LONG rc = ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        // With no parts this is already the result: a second handle to the same key, which stays
        // predefined if the first was.
        opened = ref;
        for (const std::string& name : parts) {
            node = node->Child(name);
            if (!node) return ERROR_FILE_NOT_FOUND;
            // Keeps the name as the hive spells it, not as the caller typed it. After the loop the
            // id is that of the last key.
            opened.path.push_back(node->name);
            opened.id = node->id;
        }
        return ERROR_SUCCESS;
    });
    if (rc) return rc;
    // Replaces the rights copied from the parent handle with the ones asked for here.
    opened.access = GrantedAccess(samDesired);
    return NewHandle(std::move(opened), phkResult);
}

LONG RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        // The old form hands back the very handle it was given.
        KeyRef ref;
        // Resolved only to reject a bad handle. Since the result is hKey itself, closing the
        // result of an opened key closes the original too.
        if (LONG rc = Resolve(hKey, ref)) return rc;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    // MAXIMUM_ALLOWED becomes KEY_ALL_ACCESS in GrantedAccess.
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    std::vector<std::string> parts;
    if (LONG rc = SplitSubKey(lpSubKey, parts)) return rc;
    // SplitSubKey limits the subkey path alone; this limits the depth counted from the hive's
    // root.
    if (ref.path.size() + parts.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    KeyRef opened;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    // Tries to follow all parts and builds the result on the way. A missing name returns false
    // with the result half filled, so each run starts again from ref.
    auto walk = [&](const RegNode& start) {
        const RegNode* node = &start;
        opened = ref;
        for (const std::string& name : parts) {
            node = node->Child(name);
            if (!node) return false;
            opened.path.push_back(node->name);
            opened.id = node->id;
        }
        return true;
    };
    // An existing key opens without taking the store's lock, so a store
    // that cannot be written still opens.
    bool exists = false;
    LONG rc = ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        exists = walk(*node);
        return ERROR_SUCCESS;
    });
    if (rc) return rc;
    if (!exists) {
        // The tree may have changed since the read, so the key is located and walked again here.
        rc = ref.hive->Write([&](RegNode& root, bool& changed) -> LONG {
            RegNode* node = nullptr;
            if (LONG r = LocateForWrite(root, ref, node, changed)) return r;
            if (walk(*node)) return ERROR_SUCCESS;  // another process made it meanwhile
            // Checked only once something has to be made, so opening an existing key does not need
            // the right to create.
            if (!(ref.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            // Drops what the failed walk left behind.
            opened = ref;
            for (const std::string& name : parts) {
                // Existing keys on the way are reused and missing ones are made: with A present,
                // A\B\C makes B and C. One new key is enough to report REG_CREATED_NEW_KEY.
                RegNode* child = node->Child(name);
                if (!child) {
                    child = &node->AddChild(name);
                    changed = true;
                    disposition = REG_CREATED_NEW_KEY;
                    // Only the last key gets the class, and only when it is new. Comparing
                    // addresses finds the last part even when names repeat, as in A\A.
                    if (&name == &parts.back() && lpClass) child->keyClass = lpClass;
                }
                node = child;
                opened.path.push_back(node->name);
                opened.id = node->id;
            }
            return ERROR_SUCCESS;
        });
        if (rc) return rc;
    }
    opened.access = GrantedAccess(samDesired);
    if (LONG r = NewHandle(std::move(opened), phkResult)) return r;
    // Written only when the handle exists, so a failed call leaves the caller's variable alone.
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        KeyRef ref;
        // As in RegOpenKeyA, this only checks the handle, which is then handed back as the result.
        if (LONG rc = Resolve(hKey, ref)) return rc;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr,
                           phkResult, nullptr);
}

LONG RegCloseKey(HKEY hKey) {
    // Predefined keys have no entry in the handle table, so there is nothing to remove.
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    // Makes sure the handle is a key before removing it, so that a handle of another kind is
    // refused and not closed.
    if (!LookupHandleAs<RegKeyObject>(reinterpret_cast<HANDLE>(hKey))) return ERROR_INVALID_HANDLE;
    return RemoveHandle(reinterpret_cast<HANDLE>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

void TvRegBeginBatch(void) { Hive::BeginBatch(); }

BOOL TvRegEndBatch(void) { return Hive::EndBatch() ? TRUE : FALSE; }

LONG RegFlushKey(HKEY hKey) {
    // Every change is on disk when its call returns.
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    // Nothing is written here; the read only reports a key that was deleted under the handle.
    return ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        return Locate(root, ref, node);
    });
}

LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    std::vector<std::string> parts;
    if (LONG rc = SplitSubKey(lpSubKey, parts)) return rc;
    if (parts.empty()) {
        // The key of the handle itself; predefined keys stay.
        if (ref.id == 0 || !(ref.access & DELETE)) return ERROR_ACCESS_DENIED;
        return ref.hive->Write([&](RegNode& root, bool& changed) -> LONG {
            RegNode* parent = &root;
            // Stops one level short, because erasing needs the parent's map. An id other than 0
            // implies at least one name in the path, so back() below has an element.
            for (std::size_t i = 0; i + 1 < ref.path.size(); ++i) {
                parent = parent->Child(ref.path[i]);
                if (!parent) return ERROR_KEY_DELETED;
            }
            auto it = parent->subkeys.find(FoldName(ref.path.back()));
            // The id is compared before erasing, so a new key made under the same name is not
            // deleted in place of the opened one.
            if (it == parent->subkeys.end() || it->second->id != ref.id) return ERROR_KEY_DELETED;
            if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
            parent->subkeys.erase(it);
            changed = true;
            return ERROR_SUCCESS;
        });
    }
    return ref.hive->Write([&](RegNode& root, bool& changed) -> LONG {
        RegNode* parent = nullptr;
        if (LONG r = LocateForWrite(root, ref, parent, changed)) return r;
        // All names but the last must exist already; a missing one is reported, not made.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = parent->Child(parts[i]);
            if (!parent) return ERROR_FILE_NOT_FOUND;
        }
        // Subkeys are stored under their folded names, so the lookup has to fold too.
        auto it = parent->subkeys.find(FoldName(parts.back()));
        if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
        // Windows NT deletes only a key without subkeys.
        if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // A null name and an empty one both select the value stored under the empty name.
    const std::string name = lpValueName ? lpValueName : "";
    return ref.hive->Write([&](RegNode& root, bool& changed) -> LONG {
        RegNode* node = nullptr;
        if (LONG r = LocateForWrite(root, ref, node, changed)) return r;
        if (!node->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                      LPDWORD lpcbData) {
    // A buffer without its size is refused here, because CopyData would have no limit to check.
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string name = lpValueName ? lpValueName : "";
    // Type, data and size may all be null; the call then only tells whether the value exists.
    return ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        const RegValue* v = node->FindValue(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        return CopyData(*v, lpType, lpData, lpcbData);
    });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Null data is accepted only with size 0, which stores an empty value.
    if (!lpData && cbData) return ERROR_NOACCESS;
    const std::string name = lpValueName ? lpValueName : "";
    if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
    // Built with an explicit length, so zero bytes inside binary data are kept. Text has a
    // terminator only if cbData counts it.
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    return ref.hive->Write([&](RegNode& root, bool& changed) -> LONG {
        RegNode* node = nullptr;
        if (LONG r = LocateForWrite(root, ref, node, changed)) return r;
        node->SetValue(name, dwType, data);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegSetValueA(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    // The size comes from the text, not from the caller's last argument: "abc" is stored as 4
    // bytes with its terminator.
    const DWORD size = static_cast<DWORD>(std::strlen(lpData) + 1);
    if (!lpSubKey || !*lpSubKey) {
        return RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData), size);
    }
    HKEY sub = nullptr;
    // Makes the subkey when it is missing. KEY_SET_VALUE is the only right the next call needs.
    if (LONG rc = RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                  &sub, nullptr)) {
        return rc;
    }
    LONG rc = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData), size);
    // Closed whether or not setting the value worked; its result is returned afterwards.
    RegCloseKey(sub);
    return rc;
}

LONG RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    HKEY sub = nullptr;
    if (lpSubKey && *lpSubKey) {
        if (LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &sub)) return rc;
        key = sub;
    }
    DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(lpData),
                               lpcbData ? &size : nullptr);
    // A subkey that could not be opened has already returned above, so this error now means a key
    // without a default value.
    if (rc == ERROR_FILE_NOT_FOUND) {
        // A key without a default value reads as the empty text.
        size = 1;
        if (lpData && lpcbData && *lpcbData < 1) {
            rc = ERROR_MORE_DATA;
        } else {
            if (lpData) lpData[0] = '\0';
            rc = ERROR_SUCCESS;
        }
    }
    // The size is also handed back with ERROR_MORE_DATA, so the caller can enlarge its buffer and
    // ask again.
    if (lpcbData && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpcbData = static_cast<LONG>(size);
    if (sub) RegCloseKey(sub);
    return rc;
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                   LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    LONG rc = ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        const RegNode* child = NthChild(*node, dwIndex);
        if (!child) return ERROR_NO_MORE_ITEMS;
        // Checked before the name is copied, so a class that does not fit leaves both buffers and
        // both lengths untouched. It also means the later copy of the class cannot fail, and its
        // result is ignored.
        if (lpClass && child->keyClass.size() + 1 > *lpcchClass) return ERROR_MORE_DATA;
        if (LONG r = CopyName(child->name, lpName, lpcchName)) return r;
        if (lpClass) CopyName(child->keyClass, lpClass, lpcchClass);
        return ERROR_SUCCESS;
    });
    // The time belongs to the whole hive, so it is not specific to the subkey returned.
    if (rc == ERROR_SUCCESS && lpftLastWriteTime) *lpftLastWriteTime = ref.hive->LastWriteTime();
    return rc;
}

LONG RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // cchName is this function's own copy, so the caller does not get the length back.
    return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    return ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        if (dwIndex >= node->values.size()) return ERROR_NO_MORE_ITEMS;
        const RegValue& v = node->values[dwIndex];
        // The name is written before the data is checked. If the data then does not fit,
        // *lpcchValueName already holds the shorter length, and a caller that tries again must
        // reset it.
        if (LONG r = CopyName(v.name, lpValueName, lpcchValueName)) return r;
        return CopyData(v, lpType, lpData, lpcbData);
    });
}

LONG RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                      LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                      LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                      PFILETIME lpftLastWriteTime) {
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    KeyRef ref;
    if (LONG rc = Resolve(hKey, ref)) return rc;
    if (!(ref.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    LONG rc = ref.hive->Read([&](const RegNode& root) -> LONG {
        const RegNode* node = nullptr;
        if (LONG r = Locate(root, ref, node)) return r;
        // The longest name and class lengths leave out the terminator: subkeys "ab" and "abcd"
        // give 4, so a buffer for either needs 5 characters.
        DWORD maxSub = 0, maxClass = 0, maxName = 0, maxData = 0;
        for (const auto& [folded, child] : node->subkeys) {
            maxSub = std::max(maxSub, static_cast<DWORD>(child->name.size()));
            maxClass = std::max(maxClass, static_cast<DWORD>(child->keyClass.size()));
        }
        for (const RegValue& v : node->values) {
            maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
            maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
        }
        // A class that does not fit is remembered, not returned at once, so the counts and lengths
        // below are still filled in.
        LONG result = ERROR_SUCCESS;
        if (lpcchClass) {
            if (lpClass) {
                // A copy, because the caller's variable receives the full class length whether or
                // not the text fitted.
                DWORD room = *lpcchClass;
                result = CopyName(node->keyClass, lpClass, &room);
            }
            *lpcchClass = static_cast<DWORD>(node->keyClass.size());
        }
        if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(node->subkeys.size());
        if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
        if (lpcbMaxClassLen) *lpcbMaxClassLen = maxClass;
        if (lpcValues) *lpcValues = static_cast<DWORD>(node->values.size());
        if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
        if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
        if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
        return result;
    });
    // ERROR_MORE_DATA is included because it concerns the class text alone; the other results are
    // valid.
    if ((rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) && lpftLastWriteTime) {
        *lpftLastWriteTime = ref.hive->LastWriteTime();
    }
    return rc;
}
