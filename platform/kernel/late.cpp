// Outside libraries loaded on first use (<platform/internal/late.h>).
#include <platform/internal/late.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>

namespace platform::late {

namespace {

// The run-time names of the libraries whose headers the floor is built
// against: each of them keeps this name across its compatible versions.
constexpr const char* kFiles[] = {"libcups.so.2", "libcairo.so.2", "libcurl.so.4"};

[[noreturn]] void Missing(const char* what, const char* name) {
    std::fprintf(stderr, "%s: %s\n", name, what);
    std::abort();
}

}  // namespace

void* Symbol(Library library, const char* name) {
    static void* handles[std::size(kFiles)] = {};
    static std::string errors[std::size(kFiles)];
    static std::once_flag once[std::size(kFiles)];
    const auto index = static_cast<std::size_t>(library);
    std::call_once(once[index], [index] {
        // Local: the floor alone calls them, through the pointers it asks for.
        handles[index] = dlopen(kFiles[index], RTLD_NOW | RTLD_LOCAL);
        if (!handles[index]) {
            const char* why = dlerror();
            errors[index] = why ? why : "cannot be loaded";
        }
    });
    if (!handles[index]) Missing(errors[index].c_str(), kFiles[index]);
    void* fn = dlsym(handles[index], name);
    if (!fn) Missing("missing from its library", name);
    return fn;
}

}  // namespace platform::late
