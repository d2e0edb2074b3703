// The Telnet program's entry: a desktop window through the presenter when
// there is a display, headless otherwise, then the application's loop.
#include "tnapp.h"

#include <platform/present.h>
#include <platform/win32.h>

#include <cstdlib>
#include <string>

namespace {
CTnApp theApp;

// The words after the program name, quoted again where they hold blanks.
std::string CommandLineOf(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line.push_back(' ');
        std::string word = argv[i];
        if (word.find(' ') != std::string::npos) {
            line += '"' + word + '"';
        } else {
            line += word;
        }
    }
    return line;
}
}  // namespace

int main(int argc, char** argv) {
    platform::present::Start();
    std::string line = CommandLineOf(argc, argv);
    int code = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    platform::present::Stop();
    return code;
}
