// GUIDs and their texts, ProgIDs, and the registry helpers registration
// code shares.
#include <platform/com.h>

#include <cstdio>
#include <string>

namespace {

// Converts GUIDs to and from their braced text and looks up or writes class registration under
// HKEY_CLASSES_ROOT. The work is done on narrow strings: the wide entry points narrow their input,
// call TvGuidFromA or TvGuidToA, and widen the result into task memory where the caller is to own
// it. ProgID lookups read default values through QueryDefault, while the last functions create
// keys and delete whole trees.
int HexDigit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads `digits` hex digits from text[pos...].
bool ReadHex(const std::string& text, size_t pos, int digits, unsigned long long* out) {
    unsigned long long v = 0;
    for (int i = 0; i < digits; ++i) {
        // There is no bounds check here; callers must make sure that pos + digits lies within the
        // text, as the length test in TvGuidFromA does.
        int d = HexDigit(static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]));
        if (d < 0) {
            return false;
        }
        v = v * 16 + static_cast<unsigned>(d);
    }
    *out = v;
    return true;
}

// Anything beyond ASCII becomes '?', which is no hex digit, so such a character cannot slip into a
// GUID. Null gives an empty string.
std::string Narrow(LPCOLESTR text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (size_t i = 0; text[i] != 0; ++i) {
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

// The caller frees the result with CoTaskMemFree. Bytes are widened one to one, through unsigned
// char so that those from 0x80 up do not turn into sign-extended units.
LPOLESTR TaskWide(const std::string& text) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (out == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<unsigned char>(text[i]);
    }
    out[text.size()] = 0;
    return out;
}

// An empty string stands for every failure: no key, no default value, a type that is not text, or
// a value larger than the buffer.
std::string QueryDefault(const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) {
        return {};
    }
    char buffer[512];
    DWORD cb = sizeof buffer;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &cb);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || cb == 0) {
        return {};
    }
    // Registry text may be stored without its terminator, so the length is bounded by the bytes
    // read.
    return std::string(buffer, strnlen(buffer, cb));
}

}  // namespace

// The text is 38 characters, braces and dashes included, and the terminator makes 39.
TVCOM_API void TvGuidToA(REFGUID g, char text[39]) {
    std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

TVCOM_API BOOL TvGuidFromA(LPCSTR textIn, GUID* guid) {
    if (textIn == nullptr || guid == nullptr) {
        return FALSE;
    }
    std::string text(textIn);
    // The length is tested first, which makes the fixed positions after it valid to read.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-') {
        return FALSE;
    }
    unsigned long long v;
    GUID g{};
    if (!ReadHex(text, 1, 8, &v)) {
        return FALSE;
    }
    g.Data1 = static_cast<DWORD>(v);
    if (!ReadHex(text, 10, 4, &v)) {
        return FALSE;
    }
    g.Data2 = static_cast<WORD>(v);
    if (!ReadHex(text, 15, 4, &v)) {
        return FALSE;
    }
    g.Data3 = static_cast<WORD>(v);
    // Text offsets of the last eight bytes; the step from 22 to 25 passes over the dash at 24.
    static const size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytes[i], 2, &v)) {
            return FALSE;
        }
        g.Data4[i] = static_cast<BYTE>(v);
    }
    *guid = g;
    return TRUE;
}

// The count returned includes the terminator; a buffer under 39 units gets nothing and 0.
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    if (lpsz == nullptr || cchMax < 39) {
        return 0;
    }
    char text[39];
    TvGuidToA(rguid, text);
    for (int i = 0; i < 39; ++i) {
        lpsz[i] = static_cast<unsigned char>(text[i]);
    }
    return 39;
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (lplpsz == nullptr) {
        return E_INVALIDARG;
    }
    char text[39];
    TvGuidToA(rclsid, text);
    *lplpsz = TaskWide(text);
    return *lplpsz != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDAPI StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return StringFromCLSID(riid, lplpsz); }

// A null text is a success that gives GUID_NULL, while an empty one fails as malformed.
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (pclsid == nullptr) {
        return E_INVALIDARG;
    }
    if (lpsz == nullptr) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    return TvGuidFromA(Narrow(lpsz).c_str(), pclsid) ? S_OK : CO_E_CLASSSTRING;
}

// Same parsing, but malformed text is reported as E_INVALIDARG.
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    HRESULT hr = CLSIDFromString(lpsz, lpiid);
    return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (lpszProgID == nullptr || lpclsid == nullptr) {
        return E_INVALIDARG;
    }
    std::string progid = Narrow(lpszProgID);
    // A text that opens with a brace is parsed as a class id directly, without the registry.
    if (!progid.empty() && progid[0] == '{') {
        return TvGuidFromA(progid.c_str(), lpclsid) ? S_OK : CO_E_CLASSSTRING;
    }
    // A ProgID is a key name: a backslash would reach elsewhere in the hive.
    if (progid.empty() || progid.find('\\') != std::string::npos) {
        return CO_E_CLASSSTRING;
    }
    std::string text = QueryDefault(progid + "\\CLSID");
    if (text.empty() || !TvGuidFromA(text.c_str(), lpclsid)) {
        return CO_E_CLASSSTRING;
    }
    return S_OK;
}

STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (lplpszProgID == nullptr) {
        return E_INVALIDARG;
    }
    *lplpszProgID = nullptr;
    char text[39];
    TvGuidToA(clsid, text);
    std::string progid = QueryDefault(std::string("CLSID\\") + text + "\\ProgID");
    if (progid.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    *lplpszProgID = TaskWide(progid);
    return *lplpszProgID != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A null value only creates the key; a null valueName sets the key's default value.
TVCOM_API HRESULT TvComSetKeyValue(LPCSTR key, LPCSTR valueName, LPCSTR value) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) {
        return REGDB_E_WRITEREGDB;
    }
    LONG rc = ERROR_SUCCESS;
    if (value != nullptr) {
        rc = RegSetValueExA(h, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::strlen(value) + 1));
    }
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

namespace {

// Empties the key before deleting it, since RegDeleteKeyA refuses a key that still has subkeys.
LONG DeleteTree(HKEY parent, const std::string& name) {
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &h);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    for (;;) {
        char sub[256];
        // Index 0 is right each time: deleting a child moves the next one into its place.
        if (RegEnumKeyA(h, 0, sub, sizeof sub) != ERROR_SUCCESS) {
            break;
        }
        // Stopping here prevents an endless loop on a child that will not go; the delete below
        // then fails and reports it.
        if (DeleteTree(h, sub) != ERROR_SUCCESS) {
            break;
        }
    }
    RegCloseKey(h);
    return RegDeleteKeyA(parent, name.c_str());
}

}  // namespace

TVCOM_API HRESULT TvComDeleteKeyTree(LPCSTR key) {
    // An empty name would open the root itself, and the recursion would then clear all of
    // HKEY_CLASSES_ROOT.
    if (key == nullptr || *key == '\0') {
        return E_INVALIDARG;
    }
    LONG rc = DeleteTree(HKEY_CLASSES_ROOT, key);
    // A key that was not there counts as deleted, so unregistering twice succeeds.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : REGDB_E_WRITEREGDB;
}
