// Running the emulation tools (emu-pty, emu-replay) and other programs from
// a test: the tools are built beside the test executable.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace emutest {

inline std::string BesideTest(const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "./" + name;
    const std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// What the shell command writes on its standard output; its wait status in
// *status when given.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int s = pclose(p);
    if (status) *status = s;
    return out;
}

}  // namespace emutest
