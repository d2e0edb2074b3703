// Holds a named event under the name given until its standard input closes,
// printing "ready" once it does. A test starts it in a namespace of its own
// before a program that links the terminal API, so that the library finds its
// semaphore's name taken by another kind of object and its attach fails.
#include <platform/win32.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HANDLE held = CreateEvent(nullptr, TRUE, FALSE, argv[1]);
    if (!held) return 1;
    std::puts("ready");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    CloseHandle(held);
    return 0;
}
