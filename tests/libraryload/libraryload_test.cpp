// Every shared library of the suite loads late into a program that was not
// built with it: no library asks for static TLS (glibc keeps only a small
// surplus of it for libraries loaded after start-up), and a plain C program
// and Python each load them all, with every symbol bound.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Libraries() {
    std::vector<std::string> out;
    std::ifstream in(TV_LIBRARY_LIST);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a command prints on both streams, and its exit status.
std::string Shell(const std::string& command, int* status) {
    std::string out;
    *status = -1;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        *status = ::pclose(p);
    }
    return out;
}

// A program built without the sanitizers needs their runtime loaded first
// to load sanitized libraries; leaks of the host are not the suite's.
std::string HostEnvironment() {
    const std::string preload = TV_SANITIZER_PRELOAD;
    if (preload.empty()) return "";
    return "env LD_PRELOAD=" + Quoted(preload) + " ASAN_OPTIONS=detect_leaks=0 ";
}

TEST(LibraryLoad, TheListHoldsTheSuitesLibraries) {
    const auto libs = Libraries();
    ASSERT_GT(libs.size(), 10u);
    bool platform = false, terminalApi = false;
    for (const auto& l : libs) {
        platform = platform || l.ends_with("/libtvplatform.so");
        terminalApi = terminalApi || l.ends_with("/libtvasciiapi.so");
    }
    EXPECT_TRUE(platform && terminalApi);
}

TEST(LibraryLoad, NoLibraryAsksForStaticTls) {
    for (const auto& lib : Libraries()) {
        int status = -1;
        const std::string dynamic = Shell("readelf -d " + Quoted(lib), &status);
        ASSERT_EQ(status, 0) << dynamic;
        EXPECT_EQ(dynamic.find("STATIC_TLS"), std::string::npos) << lib;
    }
}

// Both hosts load every library into one process, so the libraries' thread-
// local data has to fit together, as in a program that uses several.
TEST(LibraryLoad, APlainCProgramAndPythonLoadEveryLibrary) {
    std::string args;
    for (const auto& lib : Libraries()) args += " " + Quoted(lib);
    const struct {
        const char* host;
        std::string command;
    } hosts[] = {
        {"dlopen", HostEnvironment() + TV_DLOPEN_PROBE + args},
        {"ctypes", HostEnvironment() +
                       "python3 -c 'import ctypes, sys\n"
                       "failed = 0\n"
                       "for p in sys.argv[1:]:\n"
                       "    try: ctypes.CDLL(p)\n"
                       "    except OSError as e: print(e); failed += 1\n"
                       "sys.exit(1 if failed else 0)'" +
                       args},
    };
    for (const auto& h : hosts) {
        int status = -1;
        const std::string out = Shell(h.command, &status);
        EXPECT_EQ(status, 0) << h.host << ":\n" << out;
    }
}

}  // namespace
