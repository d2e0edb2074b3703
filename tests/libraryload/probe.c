/* Loads each library named on the command line as any plain C program
   would, late and with every symbol bound at once, and says which fail. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!dlopen(argv[i], RTLD_NOW | RTLD_LOCAL)) {
            printf("%s\n", dlerror());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
