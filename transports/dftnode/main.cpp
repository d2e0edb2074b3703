// The node program's entry: the arguments joined into the one command line
// the program reads. It shows nothing, so it needs no presenter.
#include "dftnode.h"

#include <string>

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line.push_back(' ');
        line += argv[i];
    }
    return NODE_WinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_HIDE);
}
