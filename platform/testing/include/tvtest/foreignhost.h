// A program that was not built with the suite as the host of its libraries:
// a Python script that loads them through ctypes, as any user may.
#pragma once

#include <tvtest/sandbox.h>

#include <cstdio>
#include <string>
#include <vector>

// The test target defines TV_SANITIZER_PRELOAD as the sanitizer runtime of a
// Debug build (CMake's TV_SANITIZER_RUNTIME): Python was not built with the
// sanitizers that the Debug libraries carry, so the runtime is loaded first.
#ifndef TV_SANITIZER_PRELOAD
#define TV_SANITIZER_PRELOAD ""
#endif

namespace tvtest {

struct HostRun {
    int status = -1;  // as pclose gives it: 0 when the script ended well
    std::string output;  // both streams
};

inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Writes `script` to the sandbox as `name` and runs it with python3 and
// `args`; leaks of the interpreter are not the suite's.
inline HostRun RunPythonHost(const std::string& name, const std::string& script,
                             const std::vector<std::string>& args) {
    const std::string path = SandboxDir() + "/" + name;
    WriteHostFile(path, script);
    const std::string preload = TV_SANITIZER_PRELOAD;
    std::string command;
    if (!preload.empty()) command = "env LD_PRELOAD=" + ShellQuoted(preload) + " ASAN_OPTIONS=detect_leaks=0 ";
    command += "python3 " + ShellQuoted(path);
    for (const std::string& a : args) command += " " + ShellQuoted(a);
    HostRun run;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
        run.status = ::pclose(p);
    }
    return run;
}

}  // namespace tvtest
