// Thin registry wrappers: keys are opaque handles, a null handle is a key
// that failed to open and makes every wrapper fail.
#include "core32_internal.h"

#include <cstring>

namespace {

HKEY Key(TVREGKEY key) { return static_cast<HKEY>(key); }

// Opening also creates: a missing key is made on the way. If creating is denied, an existing key
// is still tried with a plain open, and a null result stands for failure.
TVREGKEY OpenUnder(HKEY root, LPCSTR subkey) {
    if (!subkey) return nullptr;
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition);
    if (rc == ERROR_ACCESS_DENIED) rc = RegOpenKeyExA(root, subkey, 0, KEY_ALL_ACCESS, &key);
    return rc == ERROR_SUCCESS ? key : nullptr;
}

// Copies at most size - 1 bytes of `text` and terminates.
void CopyBounded(LPSTR buffer, DWORD size, LPCSTR text) {
    if (!buffer || size == 0) return;
    // One byte is kept for the terminator: "abcdef" in a buffer of 4 becomes "abc". A null text
    // gives an empty string.
    const size_t n = text ? std::min<size_t>(std::strlen(text), size - 1) : 0;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

}  // namespace

TVREGKEY TV_RegOpenKey(LPCSTR subkey) { return OpenUnder(HKEY_CURRENT_USER, subkey); }

TVREGKEY TV_RegOpenKeyEx(DWORD rootFlags, LPCSTR subkey) {
    // The first matching root wins, so flags naming both the current user and the local machine
    // open the user's key; flags naming none of the three give null.
    if (rootFlags & TVREG_CURRENT_USER) return OpenUnder(HKEY_CURRENT_USER, subkey);
    if (rootFlags & TVREG_LOCAL_MACHINE) return OpenUnder(HKEY_LOCAL_MACHINE, subkey);
    if (rootFlags & TVREG_USERS) return OpenUnder(HKEY_USERS, subkey);
    return nullptr;
}

void TV_RegCloseKey(TVREGKEY key) {
    // A null key is skipped, so callers can close the result of a failed open.
    if (key) RegCloseKey(Key(key));
}

BOOL TV_RegSetStrValue(TVREGKEY key, LPCSTR name, LPCSTR text, DWORD) {
    if (!key || !text) return FALSE;
    // The stored size counts the terminating zero, as REG_SZ data should; TV_RegGetStrValue looks
    // for it when reading.
    return RegSetValueExA(Key(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

BOOL TV_RegSetIntValue(TVREGKEY key, LPCSTR name, DWORD number, DWORD) {
    if (!key) return FALSE;
    return RegSetValueExA(Key(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
           ERROR_SUCCESS;
}

// The result is TRUE whether the value was found or the default used, so it does not tell the two
// apart.
BOOL TV_RegGetIntValue(TVREGKEY key, LPCSTR name, LPDWORD number, DWORD deflt) {
    if (!number) return TRUE;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    // A value longer than four bytes fails the query and yields the default, like a missing value
    // or a null key.
    if (key && RegQueryValueExA(Key(key), name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                   ERROR_SUCCESS) {
        *number = value;
    } else {
        *number = deflt;
    }
    return TRUE;
}

// TRUE means the buffer holds the stored text; FALSE means it holds the default, cut to fit, or
// that there was no buffer to fill.
BOOL TV_RegGetStrValue(TVREGKEY key, LPCSTR name, LPSTR buffer, DWORD size, LPCSTR deflt, DWORD) {
    if (!buffer || size == 0) return FALSE;
    buffer[0] = '\0';
    // Goes in as the capacity and comes back as the number of bytes stored.
    DWORD got = size;
    DWORD type = 0;
    if (key && RegQueryValueExA(Key(key), name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &got) ==
                   ERROR_SUCCESS) {
        // A stored text without its terminating zero fits only when there is
        // room left for one.
        if (got > 0 && buffer[got - 1] == '\0') return TRUE;
        // With a buffer of 4, an unterminated "abc" gets its zero at index 3, while an
        // unterminated "abcd" has no room and falls through to the default.
        if (got < size) {
            buffer[got] = '\0';
            return TRUE;
        }
    }
    // The default is bounded by the buffer like the value.
    CopyBounded(buffer, size, deflt);
    return FALSE;
}

BOOL TV_RegEnumSubkey(TVREGKEY key, DWORD index, LPSTR name, LPDWORD nameSize) {
    if (!key || !name || !nameSize) return FALSE;
    // `nameSize` is the capacity on entry and the name's length on return, so a caller walking the
    // indexes must set it again before each call. FALSE means the end of the list but also a name
    // that did not fit.
    return RegEnumKeyExA(Key(key), index, name, nameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

BOOL TV_RegEnumSubkeyValues(TVREGKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPBYTE data,
                            LPDWORD dataSize) {
    if (!key || !name || !nameSize) return FALSE;
    // The value's type is not passed back; `dataSize`, like `nameSize`, is overwritten and needs
    // setting before the next call.
    return RegEnumValueA(Key(key), index, name, nameSize, nullptr, nullptr, data, dataSize) == ERROR_SUCCESS;
}

BOOL TV_RegDeleteAll(TVREGKEY) { return TRUE; }
