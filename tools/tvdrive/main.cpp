// tvdrive: drives a running program of the suite from a shell, as the
// cross-process test driver does (docs/windowing.md), for checks by hand.
//   tvdrive PID list                 the program's windows
//   tvdrive PID png [HWND] OUT.png   a window's pixels (the main window's)
//   tvdrive PID text [HWND]          a window's text (a terminal: its rows)
//   tvdrive PID type TEXT            each character by its key
//   tvdrive PID key VK               a key pressed and released
//   tvdrive PID click HWND           the left button at a window's middle
// Run it with the program's environment (XDG folders), so that it finds
// the program's windows.
#include <platform/testing/remote.h>
#include <platform/win32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tvdrive PID list|png [HWND] OUT|text [HWND]|type TEXT|key VK|click HWND\n");
    return 2;
}

HWND HandleOf(const char* text) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(text, nullptr, 0)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    platform::testing::RemoteProgram program(static_cast<DWORD>(std::atol(argv[1])));
    HWND main = program.WaitForMainWindow(5000);
    if (main == nullptr) {
        std::fprintf(stderr, "tvdrive: process %s has no visible window\n", argv[1]);
        return 1;
    }
    const std::string verb = argv[2];
    if (verb == "list") {
        for (const auto& w : program.ListWindows()) {
            std::printf("%#lx parent %#lx %s \"%s\" %d,%d-%d,%d%s\n",
                        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(w.hwnd)),
                        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(w.parent)), w.className.c_str(),
                        w.title.c_str(), w.rect.left, w.rect.top, w.rect.right, w.rect.bottom,
                        w.visible ? "" : " hidden");
        }
        return 0;
    }
    if (verb == "png" && (argc == 4 || argc == 5)) {
        HWND target = argc == 5 ? HandleOf(argv[3]) : main;
        return program.Png(target, argv[argc - 1], false) ? 0 : 1;
    }
    if (verb == "text" && argc <= 4) {
        std::fputs(program.Text(argc == 4 ? HandleOf(argv[3]) : main).c_str(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    if (verb == "type" && argc == 4) return program.Type(argv[3]) ? 0 : 1;
    if (verb == "key" && argc == 4) return program.KeyPress(static_cast<UINT>(std::strtoul(argv[3], nullptr, 0))) ? 0 : 1;
    if (verb == "click" && argc == 4) return program.Click(HandleOf(argv[3])) ? 0 : 1;
    return Usage();
}
