// The entry of term3270 and term5250 (TERM5250 defined for the second): a
// desktop window through the presenter when there is a display, headless
// otherwise, then the application's loop.
#include "hostterm.h"
#include "htapp.h"

#include <platform/present.h>

#include <string>

namespace {
CVelmarApp theApp;

// The words after the program's name as one line, a word with blanks in
// double quotes, as the engine reads its "-f file".
std::string LineOf(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (i > 1) line += ' ';
        line += word.find_first_of(" \t") == std::string::npos ? word : '"' + word + '"';
    }
    return line;
}
}  // namespace

int main(int argc, char** argv) {
#ifdef TERM5250
    HT_SetBuild(kTerm5250);
#else
    HT_SetBuild(kTerm3270);
#endif
    platform::present::Start();
    std::string line = LineOf(argc, argv);
    const int code = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    platform::present::Stop();
    return code;
}
