// String resources of the library.
#include "texts.h"

#include <platform/kernel.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace connapi {

namespace {
// Loads string-table texts from the library's module and formats text of any length. The module
// handle is cached, and is looked up by module name if SetConnInstance has not set it.
HINSTANCE g_instance = nullptr;
}

HINSTANCE ConnInstance() {
    if (!g_instance) g_instance = GetModuleHandleA("TVCONNAPI.DLL");
    return g_instance;
}

void SetConnInstance(HINSTANCE instance) { g_instance = instance; }

std::string ConnText(UINT id, std::size_t max) {
    std::vector<char> buffer(max + 1, '\0');
    int n = LoadStringA(ConnInstance(), id, buffer.data(), static_cast<int>(buffer.size()));
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string ConnFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures and uses up its argument list, so the second pass needs the
    // original.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // The extra byte holds the terminator and is trimmed afterwards.
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

}  // namespace connapi
