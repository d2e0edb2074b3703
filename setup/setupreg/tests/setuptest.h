// What the setup-registration tests share: a folder of their own holding a
// copy of the library beside the scripts a test writes, the library's two
// entries, the probe library's log, and registry read-back.
#pragma once

#include <platform/com.h>
#include <platform/win32.h>

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace setuptest {

using Entries = std::initializer_list<std::pair<const char*, std::string>>;

// "[ACTION_nnn]" with its keys, as a script's text.
inline std::string Action(int number, Entries keys) {
    char name[32];
    std::snprintf(name, sizeof name, "[ACTION_%03d]\r\n", number);
    std::string text = name;
    for (const auto& [key, value] : keys) text += std::string(key) + "=" + value + "\r\n";
    return text;
}

// The Windows form of a host path (drive Z: is the host's root).
inline std::string Win(const std::string& host) {
    std::string path = "Z:" + host;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

inline std::optional<std::vector<BYTE>> Value(HKEY root, const std::string& key, const char* name,
                                              DWORD* type = nullptr) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return std::nullopt;
    BYTE data[1024];
    DWORD size = sizeof data, t = 0;
    const LONG rc = RegQueryValueExA(h, name, nullptr, &t, data, &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return std::nullopt;
    if (type) *type = t;
    return std::vector<BYTE>(data, data + size);
}

inline std::optional<std::string> Text(HKEY root, const std::string& key, const char* name) {
    DWORD type = 0;
    auto bytes = Value(root, key, name, &type);
    if (!bytes || type != REG_SZ || bytes->empty() || bytes->back() != 0) return std::nullopt;
    return std::string(bytes->begin(), bytes->end() - 1);
}

inline std::optional<DWORD> Dword(HKEY root, const std::string& key, const char* name) {
    DWORD type = 0;
    auto bytes = Value(root, key, name, &type);
    if (!bytes || type != REG_DWORD || bytes->size() != 4) return std::nullopt;
    return static_cast<DWORD>((*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16 | static_cast<DWORD>((*bytes)[3]) << 24);
}

inline bool KeyExists(HKEY root, const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

inline bool SetText(HKEY root, const std::string& key, const char* name, const std::string& text) {
    HKEY h = nullptr;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// A hive file as the store wrote it ("machine", "user", "users").
inline std::string Hive(const char* name) {
    return tvtest::ReadHostFile(std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarvic/" + name + ".reg");
}

// The "[path]" key lines of a hive file.
inline std::set<std::string> HiveKeys(const char* name) {
    std::set<std::string> keys;
    const std::string text = Hive(name);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.size() > 1 && line[0] == '[') keys.insert(line.substr(1, line.find(']') - 1));
        at = end + 1;
    }
    return keys;
}

class SetupReg : public ::testing::Test {
public:
    void SetUp() override {
        folder_ = tvtest::SandboxDir() + "/install";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(TVSETUPREG_FILE, folder_ + "/libtvsetupreg.so",
                                   std::filesystem::copy_options::overwrite_existing);
        log_ = tvtest::SandboxDir() + "/probe.log";
        setenv("TVSETUPPROBE_LOG", log_.c_str(), 1);
        unsetenv("TVSETUPPROBE_REFUSE");
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }

    void Script(int digit, const std::string& text) {
        tvtest::WriteHostFile(folder_ + "/vgsetup" + std::to_string(digit) + ".vgs", text);
    }

    // The copy beside the scripts, loaded by its full path.
    HMODULE Load() {
        if (!module_) module_ = LoadLibraryA(Win(folder_ + "/libtvsetupreg.so").c_str());
        return module_;
    }
    HRESULT Call(const char* entry) {
        if (!Load()) return E_UNEXPECTED;
        auto fn = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, entry));
        return fn ? fn() : E_UNEXPECTED;
    }
    HRESULT Register() { return Call("DllRegisterServer"); }
    HRESULT Unregister() { return Call("DllUnregisterServer"); }

    // What the probe library logged since the last call.
    std::string TakeLog() {
        std::string text = tvtest::ReadHostFile(log_);
        std::filesystem::remove(log_);
        return text;
    }

    std::string folder_;
    std::string log_;
    HMODULE module_ = nullptr;
};

// A DLL action on the probe library, found as the suite's module of that
// name from the Windows folder.
inline std::string ProbeAction(int number, const std::string& ins, const std::string& unins,
                               const char* type = "DLL") {
    return Action(number, {{"TYPE", type},
                           {"FILE", "tvsetupprobe.dll"},
                           {"PATH TYPE", "WINDOWS"},
                           {"INS ENTRY", ins},
                           {"UNINS ENTRY", unins}});
}

}  // namespace setuptest
