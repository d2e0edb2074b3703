// The 3270 printer program's entry: a desktop window through the presenter
// when there is a display, headless otherwise.
#include "hostprint.h"

#include <platform/present.h>

#include <string>

int main(int argc, char** argv) {
    platform::present::Start();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line.push_back(' ');
        std::string arg = argv[i];
        // An argument holding blanks came quoted on the Windows command line.
        if (arg.find_first_of(" \t") != std::string::npos && arg.find('"') == std::string::npos) arg = '"' + arg + '"';
        line += arg;
    }
    int code = PRT_WinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    platform::present::Stop();
    return code;
}
