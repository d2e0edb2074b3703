// The stored place of the links menu ("Zephlo! path"), as the engine reads
// it back: never more than 20 positions, and what is read writes and reads
// again as the same path.
#include <uikit/custmenu.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int path[20] = {};
    int depth = -1;
    CCustMenu::StringToPath(text.c_str(), path, depth);
    if (depth < 0 || depth > 20) __builtin_trap();
    CString written;
    CCustMenu::PathToString(written, path, depth);
    int again[20] = {};
    int depthAgain = -1;
    CCustMenu::StringToPath(written, again, depthAgain);
    if (depthAgain != depth) __builtin_trap();
    for (int i = 0; i < depth; ++i)
        if (again[i] != path[i]) __builtin_trap();
    return 0;
}
