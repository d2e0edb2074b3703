// Parses arbitrary bytes as a hive file; whatever parses must write back to
// text that parses to the same text again. Then the bytes are the user's
// hive, walked through the registry calls with buffers from none to enough
// (sub-keys, values, class names, the old value call that cuts its copy,
// sub-key paths split at their backslashes): every answer stays inside its
// buffer, whose size is exact so the sanitizer sees any step past it.
#include <platform/registry.h>

#include "kernel/registry_tree.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string gHive;
DWORD gSmall = 0;

// An exact heap block of n bytes (none for 0).
std::unique_ptr<char[]> Block(DWORD n) { return n ? std::make_unique<char[]>(n) : nullptr; }

void Walk(HKEY key, int depth) {
    DWORD subKeys = 0, values = 0, maxKey = 0, maxClass = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxKey, &maxClass, &values, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD v = 0; v < values && v < 16; ++v) {
        for (DWORD size : {gSmall, maxName + 1}) {
            auto name = Block(size);
            auto data = Block(gSmall);
            DWORD nameLen = size, dataLen = gSmall, type = 0;
            const LONG r = RegEnumValueA(key, v, name.get(), &nameLen, nullptr, &type,
                                         reinterpret_cast<LPBYTE>(data.get()), &dataLen);
            // Without a data buffer the length is the size the data needs.
            if (r == ERROR_SUCCESS) Check(nameLen < size && (!data || dataLen <= gSmall));
            // (A damaged hive may hold a name with a NUL inside: no call can name it.)
            if (r == ERROR_SUCCESS && size > maxName && std::strlen(name.get()) == nameLen) {
                auto value = Block(maxData);
                DWORD valueLen = maxData;
                Check(RegQueryValueExA(key, name.get(), nullptr, &type, reinterpret_cast<LPBYTE>(value.get()),
                                       &valueLen) == ERROR_SUCCESS &&
                      valueLen <= maxData);
            }
        }
    }
    for (DWORD k = 0; k < subKeys && k < 16; ++k) {
        auto small = Block(gSmall);
        (void)RegEnumKeyA(key, k, small.get(), gSmall);
        auto name = Block(maxKey + 1);
        auto cls = Block(gSmall);
        DWORD nameLen = maxKey + 1, classLen = gSmall;
        if (RegEnumKeyExA(key, k, name.get(), &nameLen, nullptr, cls.get(), &classLen, nullptr) != ERROR_SUCCESS)
            continue;
        Check(nameLen <= maxKey);
        auto value = Block(gSmall);
        LONG valueLen = static_cast<LONG>(gSmall);
        (void)RegQueryValueA(key, name.get(), value.get(), &valueLen);
        HKEY sub = nullptr;
        if (depth < 4 && RegOpenKeyExA(key, name.get(), 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Walk(sub, depth + 1);
            RegCloseKey(sub);
        }
    }
}

// The input's first line, as a path of sub-keys to open.
void OpenPath(const std::string& text) {
    const std::string path = text.substr(0, std::min(text.find_first_of(std::string("\r\n\0", 3)), std::size_t{200}));
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/fuzz_registry_hive.XXXXXX";
    Check(mkdtemp(pattern) != nullptr);
    setenv("TARVIC_REGISTRY_DIR", pattern, 1);
    gHive = std::string(pattern) + "/user.reg";
    static const std::string folder = pattern;
    std::atexit([] {
        std::remove(gHive.c_str());
        std::remove((gHive + ".lock").c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::kernel::registry;
    RegNode root;
    std::string error;
    if (!ParseHive(std::string_view(reinterpret_cast<const char*>(data), size), root, error)) return 0;
    const std::string text = SerializeHive(root);
    RegNode again;
    if (!ParseHive(text, again, error) || SerializeHive(again) != text) std::abort();

    // A new file each time (the hive notices the new inode), read through the calls.
    const std::string temporary = gHive + ".new";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    Check(f != nullptr);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    Check(std::rename(temporary.c_str(), gHive.c_str()) == 0);
    gSmall = size ? data[size - 1] % 24 : 0;
    Walk(HKEY_CURRENT_USER, 0);
    OpenPath(std::string(reinterpret_cast<const char*>(data), size).substr(std::min<std::size_t>(size, 18)));
    return 0;
}
