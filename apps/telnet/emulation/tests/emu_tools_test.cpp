// emu-replay and emu-pty as a newcomer runs them: --text output is what
// later checks compare against (rows as lines, trailing blanks removed, then
// "cursor ROW COL"), and bad input of any kind ends with a message and an
// exit status, never a hang, a crash or memory that grows with the stream.
#include "doubles/toolrun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <tvtest/sandbox.h>

namespace {

using emutest::BesideTest;

std::string RunReplay(const std::string& args, int* status) {
    std::string out;
    FILE* p = popen((BesideTest("emu-replay") + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

struct ToolRun {
    int exitCode = -1;  // -1 when killed by a signal
    std::string output;  // standard output and error together
    double seconds = 0;
    long peakKb = 0;
};

// Runs a tool with `args`, standard input from `input` (or /dev/null).
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& input = "/dev/null") {
    const std::string outPath = tvtest::SandboxDir() + "/tool.out";
    const std::string path = BesideTest(tool);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[0], argv.data());
        _exit(126);
    }
    ToolRun run;
    int status = 0;
    struct rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* f = std::fopen(outPath.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.output.append(buf, n);
        std::fclose(f);
    }
    return run;
}

TEST(EmuReplay, TextIsTheReceivedRowsAndTheCursor) {
    const std::string file = tvtest::SandboxDir() + "/input.bin";
    tvtest::WriteHostFile(file, "ab  \r\n\033(0qx\033(B\r\n0123456789AB");
    int status = -1;
    const std::string out = RunReplay("--rows 4 --cols 10 --text " + file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ab\nqx\n0123456789\nAB\ncursor 3 2\n");
}

TEST(EmuReplay, NamesOfEmulationsNotBuiltAreReported) {
    int status = -1;
    // A type the help lists as not built yet, while there is one.
    const std::string help = RunReplay("--help", &status);
    const size_t list = help.find("not built yet:");
    std::string type;
    if (list != std::string::npos) {
        std::istringstream names(help.substr(list + 14, help.find('\n', list) - list - 14));
        names >> type;
    }
    if (!type.empty()) {
        const std::string out = RunReplay("--type " + type + " /dev/null", &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(out.find(type + " is not built yet"), std::string::npos) << out;
        EXPECT_NE(out.find("VT320"), std::string::npos) << out;
    }
    EXPECT_NE(RunReplay("--rows 0 /dev/null", &status).find("--rows"), std::string::npos);
    EXPECT_NE(status, 0);
}

struct BadInput {
    const char* name;
    const char* tool;
    std::vector<std::string> args;  // "@DIR" is the sandbox folder, "@SCRIPT" a script of `script`
    const char* script;
    int exitCode;
    const char* message;
    // The longest the tool may take. A program that ignores its hang-up sleeps
    // for a minute, so a few seconds of slack for a loaded machine still tells
    // an escalating tool from one that waits for the program.
    double seconds;
};

const BadInput kBadInputs[] = {
    {"replay of a directory", "emu-replay", {"@DIR"}, "", 2, "is a directory", 10},
    {"replay with a setting lacking its value", "emu-replay", {"--setting", "69", "/dev/null"}, "", 2,
     "--setting must be ID=VALUE", 10},
    {"pty with a setting that is no number", "emu-pty", {"--setting", "48=x", "--", "true"}, "", 2,
     "--setting must be ID=VALUE", 10},
    {"replay of a missing file", "emu-replay", {"@DIR/missing.bin"}, "", 2, "cannot read", 10},
    {"replay at a size VT100 lacks", "emu-replay", {"--type", "VT100", "--rows", "30", "--cols", "100", "/dev/null"},
     "", 2, "offers rows 24 25 36 48 72 144 and columns 80 132", 20},
    {"script with a bad escape", "emu-pty", {"--script", "@SCRIPT", "--", "true"}, "send \"\\xZZ\"\n", 2,
     "bad escape \\xZZ", 10},
    {"script that is a directory", "emu-pty", {"--script", "@DIR", "--", "true"}, "", 2, "is a directory", 10},
    {"program that does not exist", "emu-pty", {"--", "/nonexistent/program"}, "", 1,
     "cannot run /nonexistent/program", 10},
    {"program that fails", "emu-pty", {"--", "sh", "-c", "exit 3"}, "", 5, "exited with status 3", 10},
    {"program that ignores hang-up and terminate", "emu-pty",
     {"--timeout", "1", "--script", "@SCRIPT", "--", "sh", "-c", "trap '' HUP TERM; sleep 60"}, "wait \"never\"\n", 4,
     "timed out waiting for \"never\"", 6},
    {"end that times out", "emu-pty", {"--timeout", "1", "--script", "@SCRIPT", "--", "sleep", "60"}, "end\n", 4,
     "timed out waiting for the program to exit", 6},
    {"wait after the program exited", "emu-pty", {"--script", "@SCRIPT", "--", "true"}, "wait \"never\"\n", 4,
     "the program has exited", 10},
    {"pty at a size VT100 lacks", "emu-pty", {"--rows", "30", "--cols", "100", "--", "true"}, "", 2,
     "offers rows 24 25 36 48 72 144 and columns 80 132", 20},
};

TEST(EmuTools, BadInputEndsWithAMessageAndAnExitStatus) {
    const std::string script = tvtest::SandboxDir() + "/script.txt";
    for (const auto& c : kBadInputs) {
        SCOPED_TRACE(c.name);
        tvtest::WriteHostFile(script, c.script);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            if (a.rfind("@DIR", 0) == 0) a = tvtest::SandboxDir() + a.substr(4);
            if (a == "@SCRIPT") a = script;
            args.push_back(a);
        }
        const ToolRun run = RunTool(c.tool, args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_LT(run.seconds, c.seconds);
    }
}

// Display operations are kept only for --ops: a long scrolling stream needs
// no more memory than a short one. (The sanitizer's quarantine of freed
// blocks is kept small, or it alone would grow the peak.)
TEST(EmuReplay, MemoryStaysFlatOverALongStream) {
    setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1:quarantine_size_mb=1", 1);
    long peak[2] = {};
    const size_t lines[2] = {50000, 600000};
    for (int i = 0; i < 2; ++i) {
        const std::string file = tvtest::SandboxDir() + "/lines.txt";
        std::string text;
        for (size_t l = 0; l < lines[i]; ++l) text += "x\r\n";
        tvtest::WriteHostFile(file, text);
        const ToolRun run = RunTool("emu-replay", {file});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        peak[i] = run.peakKb;
    }
    EXPECT_LT(peak[1] - peak[0], 16 * 1024) << "peak " << peak[0] << " KB, then " << peak[1] << " KB";
}

}  // namespace
