// Stand-in for the outside 5250 ActiveX control: it registers and
// unregisters its class, and nothing more (README.md).
#include <platform/com.h>
#include <platform/win32.h>

#include <string>

namespace {

// Registers a COM control class under HKEY_CLASSES_ROOT and removes it again. The entry point
// stores the module handle, from which registration later finds the DLL path to write. Two DWORD
// values under the current user's steering key can make loading fail or set the result that
// registration answers.
constexpr const char* kClsid = "{5250C7A1-0E5D-4B1A-9C35-52500000C711}";
constexpr const char* kProgId = "tvhostctl5250.tvhostctl5250Ctrl.1";
constexpr const char* kTypeName = "tvhostctl5250 Control";
constexpr const char* kSteering = "Software\\Tarvic\\Standins\\tvhostctl5250";

HMODULE g_module = nullptr;

// True only for a REG_DWORD of full size. The query may have written to the output even when this
// answers false, so callers test the result first.
bool SteeringValue(const char* name, DWORD* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSteering, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof *value;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

BOOL WINAPI HostCtl5250Main(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DWORD refuse = 0;
        // Answering FALSE on process attach makes the load of the DLL fail; only the value 1 does
        // so.
        if (SteeringValue("RefuseLoad", &refuse) && refuse == 1) return FALSE;
    }
    return TRUE;
}
TV_MODULE_ENTRY(HostCtl5250Main);

// A null name sets the key's default value. The size includes the terminating null, as REG_SZ data
// should.
bool SetText(const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// RegDeleteKeyA does not delete a key that still has subkeys, so the children go first,
// recursively.
LONG DeleteTree(HKEY parent, const char* path) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExA(parent, path, 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    char name[256];
    DWORD length = sizeof name;
    // The index stays 0 because each deletion moves the next subkey to the front. The length is
    // reset each time, as the call overwrites it with the length of the name found.
    while (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        // Going on after a failure would find the same subkey forever.
        if (DeleteTree(key, name) != ERROR_SUCCESS) break;
        length = sizeof name;
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, path);
}

}  // namespace

TV_EXTERN_C TVAPI_EXPORT HRESULT DllRegisterServer() {
    DWORD answer = 0;
    // A failing steering value is answered before anything is written; a succeeding one, such as 1
    // (S_FALSE), is answered only after the real registration.
    if (SteeringValue("RegisterResult", &answer) && FAILED(static_cast<HRESULT>(answer))) {
        return static_cast<HRESULT>(answer);
    }
    char file[MAX_PATH] = {};
    // A null module would name the host program's file instead of this DLL.
    GetModuleFileNameA(g_module, file, sizeof file);
    const std::string clsid = std::string("CLSID\\") + kClsid;
    const bool ok = SetText(clsid, nullptr, kTypeName) && SetText(clsid + "\\InprocServer32", nullptr, file) &&
                    SetText(clsid + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                    SetText(clsid + "\\ProgID", nullptr, kProgId) && SetText(kProgId, nullptr, kTypeName) &&
                    SetText(std::string(kProgId) + "\\CLSID", nullptr, kClsid);
    if (!ok) return SELFREG_E_CLASS;
    return SteeringValue("RegisterResult", &answer) ? static_cast<HRESULT>(answer) : S_OK;
}

TV_EXTERN_C TVAPI_EXPORT HRESULT DllUnregisterServer() {
    const std::string clsid = std::string("CLSID\\") + kClsid;
    // Both trees are tried before either result is judged, so a failure in the first does not
    // leave the second untouched.
    const LONG a = DeleteTree(HKEY_CLASSES_ROOT, clsid.c_str());
    const LONG b = DeleteTree(HKEY_CLASSES_ROOT, kProgId);
    // A key that is already absent counts as removed, so unregistering twice still answers S_OK.
    const auto gone = [](LONG rc) { return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND; };
    return gone(a) && gone(b) ? S_OK : SELFREG_E_CLASS;
}
