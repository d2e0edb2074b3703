// A second process for the common library's tests.
//   core32_probe hold         loads the library, prints its attach count,
//                             holds it until standard input closes, then
//                             unloads it and prints the count seen then
//   core32_probe mark FILE    writes FILE (stands in for the stack program)
#include <platform/win32.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "mark") == 0) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f) return 2;
        std::fputs("started\n", f);
        std::fclose(f);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "hold") == 0) {
        HMODULE core = LoadLibraryA("TVCORE32.DLL");
        if (!core) return 3;
        using RefCount = LONG (*)();
        auto count = reinterpret_cast<RefCount>(GetProcAddress(core, MAKEINTRESOURCE(5300)));
        if (!count) return 4;
        std::printf("%d\n", static_cast<int>(count()));
        std::fflush(stdout);
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        FreeLibrary(core);
        return 0;
    }
    return 1;
}
