// The shared window directory as another process of the user could leave
// it: any bytes over its process table, tag history and window entries.
// Each input starts from the directory as this process attached to it,
// patches it, and then lists, finds, describes, raises and makes windows,
// so every reader of the entries and every sweep meets the patched bytes.
#include "fuzz_input.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using fuzzinput::Input;

struct Directory {
    std::uint8_t* bytes = nullptr;
    size_t size = 0;
    std::vector<std::uint8_t> clean;  // as attached
};

// The length of the mapping at `base`, as the system lists it.
size_t MappedLength(const void* base) {
    FILE* f = std::fopen("/proc/self/maps", "r");
    if (!f) return 0;
    size_t length = 0;
    unsigned long from = 0, to = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "%lx-%lx", &from, &to) == 2 && from == reinterpret_cast<unsigned long>(base)) {
            length = to - from;
            break;
        }
    std::fclose(f);
    return length;
}

Directory& Dir() {
    static Directory d = [] {
        Directory d;
        HWND w = CreateWindowExA(0, "STATIC", "first", WS_POPUP, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(w);
        HANDLE map = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "tv-window-directory-3");
        void* view = map ? MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
        if (!view) std::abort();  // the directory this target fuzzes is not there
        d.bytes = static_cast<std::uint8_t*>(view);
        d.size = MappedLength(view);
        if (!d.size) std::abort();
        d.clean.assign(d.bytes, d.bytes + d.size);
        return d;
    }();
    return d;
}

BOOL CALLBACK Describe(HWND hwnd, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char text[300];
    GetClassNameA(hwnd, text, sizeof text);
    IsWindowVisible(hwnd);
    GetWindowLongA(hwnd, GWL_HINSTANCE);
    return TRUE;
}

}  // namespace

// A namespace of the fuzzer's own: never the user's windows.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "fuzz-windir-" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Directory& d = Dir();
    std::memcpy(d.bytes, d.clean.data(), d.size);
    Input in{data, size};
    for (int patches = in.Byte() % 8; patches-- && in.n;) {
        // Mostly the first entries (process table, history, the first
        // windows), where a reader looks first.
        const size_t reach = in.Byte() & 1 ? 8192 : d.size;
        const size_t offset = in.Word() % std::min(reach, d.size);
        for (size_t len = std::min<size_t>(in.Byte(), d.size - offset), i = 0; i < len && in.n; ++i)
            d.bytes[offset + i] = in.Byte();
    }
    std::vector<HWND> mine;
    while (in.n) {
        const std::uint8_t op = in.Byte();
        const std::string text = in.Text(16);
        switch (op % 6) {
        case 0:
            if (HWND w = CreateWindowExA(0, "STATIC", text.c_str(), WS_POPUP | (op & 0x10 ? WS_VISIBLE : 0), 0, 0, 4, 4,
                                         nullptr, nullptr, nullptr, nullptr))
                mine.push_back(w);
            break;
        case 1: FindWindowA(nullptr, text.c_str()); break;
        case 2: FindWindowA(text.c_str(), nullptr); break;
        case 3: EnumWindows(Describe, 0); break;
        case 4: {
            // A handle of any process's tag, as a caller could name it.
            HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(in.Word() | (in.Byte() & 0x7f) << 24));
            IsWindow(h);
            Describe(h, 0);
            break;
        }
        default:
            if (!mine.empty())
                SetWindowPos(mine[op % mine.size()], op & 0x10 ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            break;
        }
        if (mine.size() > 8) break;
    }
    for (HWND w : mine) DestroyWindow(w);
    return 0;
}
