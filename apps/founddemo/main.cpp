// The demonstration program's entry: a desktop window through the presenter
// when there is a display, headless otherwise.
#include "founddemo.h"

#include <platform/present.h>

#include <string>

namespace {
CFoundDemoApp theApp;
}  // namespace

int main(int argc, char** argv) {
    platform::present::Start();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line.push_back(' ');
        line += argv[i];
    }
    int code = AfxWinMain(::GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    platform::present::Stop();
    return code;
}
