/*
 * Tests process creation, command line parsing and process exit by starting real programs, among
 * them this test binary itself. A test that wants to see what a child received starts the binary
 * with the dump variable set. A static initializer in that child then writes its arguments,
 * command line, show command, folder and environment to a file as tagged lines and exits. The
 * parent waits for the child, through its handle or by polling for the file, and picks the lines
 * out by tag. The exit tests run their body in a child as well, because the calls under test end
 * the process.
 */
#include <platform/kernel.h>

#include "kernel/hostpath.h"
#include "kernel/process_internal.h"

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform::kernel;

namespace {

// This variable decides whether the binary acts as a child, so it must not be set when the tests
// themselves are run: the program would write a dump and exit without running one.
constexpr char kDumpVariable[] = "TV_PROCESS_TEST_DUMP";
constexpr char kExitVariable[] = "TV_PROCESS_TEST_EXIT";

// When this test program is started as a child by the tests below, it writes
// what it was started with to the file named by kDumpVariable and ends
// before the test framework starts.
const bool kRunAsChild = [] {
    const char* dump = std::getenv(kDumpVariable);
    if (!dump) return false;
    std::string text;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The arguments in cmdline each end in a NUL. An empty argument still yields an "arg:" line,
    // so the count of lines is the count of arguments.
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find('\0', start);
        text += "arg:" + all.substr(start, end - start) + "\n";
        start = end + 1;
    }
    text += std::string("cmd:") + GetCommandLine() + "\n";
    STARTUPINFO si;
    GetStartupInfo(&si);
    // wShowWindow has a meaning only when the flag is set. "none" keeps a missing show command
    // apart from a show command of 0.
    text += "show:" + ((si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : "none") + "\n";
    char cwd[4096] = {};
    text += std::string("cwd:") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    char foo[64] = {};
    text += std::string("foo:") + (GetEnvironmentVariable("TV_FOO", foo, sizeof foo) ? foo : "(none)") + "\n";
    // AwaitDump takes the existence of the file as the sign that it is complete. The text
    // therefore goes to another name first, and the rename makes it appear whole.
    std::string tmp = std::string(dump) + ".tmp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename.
    std::ofstream(tmp) << text;
    std::rename(tmp.c_str(), dump);
    const char* code = std::getenv(kExitVariable);
    // Leaves at once, without static destructors or exit handlers, while static initialization is
    // still under way. Without an exit variable the code is 0.
    _exit(code ? std::atoi(code) : 0);
}();

std::string SelfHostPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }
std::string SelfWindowsPath() { return WindowsPath(SelfHostPath()); }
// The quotes keep the path one argument even if it contains blanks.
std::string QuotedSelf() { return std::string(1, '"').append(SelfWindowsPath()).append(1, '"'); }

// Returns the rest of each line that starts with the tag, in order. With the tag "arg:", the text
// "arg:a\ncmd:x\narg:b\n" gives {"a", "b"}. Each line of the text must end in a newline, as those
// of the dump do.
std::vector<std::string> Lines(const std::string& text, const std::string& tag) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.rfind(tag, 0) == 0) out.push_back(line.substr(tag.size()));
        start = end + 1;
    }
    return out;
}

// Reads a dump once the child has written it (WinExec gives no handle to
// wait on).
std::string AwaitDump(const std::string& path) {
    // Waits at most about 15 seconds (3000 rounds of 5 ms), then reads the file whether or not it
    // has appeared.
    for (int k = 0; k < 3000 && !std::filesystem::exists(path); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return tvtest::ReadHostFile(path);
}

// An environment block (NAME=VALUE\0...\0) for CreateProcess.
std::string Block(const std::vector<std::string>& entries) {
    std::string block;
    for (const auto& e : entries) block += e + '\0';
    // The empty entry that ends the block: {"A=1", "B=2"} becomes A=1\0B=2\0\0.
    block += '\0';
    return block;
}

// Starts a program on construction and owns the two handles it gets. A failed start leaves started
// false, and the destructor then closes nothing. The destructor does not wait for the program, so
// tests that need its result call Finish.
struct Child {
    PROCESS_INFORMATION pi{};
    bool started = false;

    // The command line is taken by value because CreateProcess wants a writable buffer. An empty
    // one is passed as null, while one of blanks is passed as it is. A show value of 0xFFFF means
    // that no show command is given.
    Child(const char* application, std::string commandLine, const std::string* environment = nullptr,
          const char* folder = nullptr, WORD show = 0xFFFF) {
        STARTUPINFO si{};
        si.cb = sizeof si;
        if (show != 0xFFFF) {
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = show;
        }
        started = CreateProcess(application, commandLine.empty() ? nullptr : commandLine.data(), nullptr, nullptr,
                                FALSE, NORMAL_PRIORITY_CLASS,
                                environment ? const_cast<char*>(environment->data()) : nullptr, folder, &si, &pi);
    }
    ~Child() {
        if (started) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    // Blocks until the process has ended and returns its exit code, or 0xFFFFFFFF if the handle
    // leads to no process. Waiting first matters: the code of a running process reads as
    // STILL_ACTIVE.
    DWORD Finish() {
        auto process = ProcessOf(pi.hProcess);
        EXPECT_NE(process, nullptr);
        if (!process) return 0xFFFFFFFF;
        EXPECT_TRUE(process->Wait(INFINITE));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        return code;
    }
};

}  // namespace

// Backslashes are special only in front of a quote. There each pair gives one backslash, and an
// odd one left over makes the quote literal. Without the C++ escapes, a\\\\"b c" has four, so it
// gives two and the quote opens a quoted part: a\\b c. In a\\\"b there are three, which give one
// backslash and a literal quote: a\"b. A doubled quote inside quotes stands for one quote.
TEST(CommandLine, SplitsByTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog   x  ", {"prog", "x"}},
        {"\"C:\\Program Files\\x.exe\" \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
        {"C:\\dir\\p.exe a\\b", {"C:\\dir\\p.exe", "a\\b"}},
        {"p \"a\\\"b\"", {"p", "a\"b"}},
        {"p a\\\\\\\\\"b c\"", {"p", "a\\\\b c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p \"\"", {"p", ""}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p\ttab", {"p", "tab"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotingRoundTrips) {
    const std::string args[] = {"plain", "a b", "", "quote\"inside", "trail\\", "both \\\"", "\\\\server\\share", "x;y"};
    for (const auto& a : args) {
        // The leading word stands in for the program name, so the quoted argument must come back
        // as exactly the second item, even when it is empty or contains blanks.
        auto split = SplitCommandLine("p " + QuoteArgument(a));
        ASSERT_EQ(split.size(), 2u) << a;
        EXPECT_EQ(split[1], a);
    }
}

TEST(CommandLine, OfThisProcessQuotesItsArguments) {
    std::string line = GetCommandLine();
    EXPECT_FALSE(line.empty());
    auto split = SplitCommandLine(line);
    ASSERT_FALSE(split.empty());
    EXPECT_NE(split[0].find("platform_kernel_tests"), std::string::npos);
}

// The exit codes show which program ran: 0 for true and 1 for false. The names differ from those
// on the host in case, slashes or an added .EXE.
TEST(Processes, FindsProgramsByWindowsPathAndByName) {
    struct Case {
        const char* line;
        DWORD exitCode;
    } cases[] = {
        {"Z:\\bin\\true", 0},
        {"z:/bin/FALSE", 1},
        {"TRUE.EXE", 0},
        {"false.exe --ignored", 1},
    };
    for (const auto& c : cases) {
        Child child(nullptr, c.line);
        ASSERT_TRUE(child.started) << c.line << " error " << GetLastError();
        EXPECT_NE(child.pi.hProcess, child.pi.hThread);
        EXPECT_GT(child.pi.dwProcessId, 0u);
        EXPECT_EQ(child.Finish(), c.exitCode) << c.line;
    }
}

TEST(Processes, PassesArgumentsLiterallyWithoutAShell) {
    const std::string dump = tvtest::SandboxDir() + "/dump-args";
    // The exit code 7 can come only from this block, so it also proves that the environment
    // reached the child.
    const std::string env = Block({std::string(kDumpVariable) + "=" + dump, std::string(kExitVariable) + "=7"});
    const std::string line = QuotedSelf() +
                             " \"a b\" c;d \"$(touch pwned)\" 'x' \\\"q\\\" |more `id` > out.txt";
    Child child(nullptr, line, &env, nullptr, 3);
    ASSERT_TRUE(child.started) << GetLastError();
    EXPECT_EQ(child.Finish(), 7u);
    const std::string text = tvtest::ReadHostFile(dump);
    const std::vector<std::string> expected = {SelfHostPath(), "a b",  "c;d", "$(touch pwned)", "'x'", "\"q\"",
                                               "|more",        "`id`", ">",   "out.txt"};
    auto args = Lines(text, "arg:");
    ASSERT_EQ(args.size(), expected.size()) << text;
    // Starts at 1: the program name counts towards the size, but its text is not compared.
    for (std::size_t k = 1; k < args.size(); ++k) EXPECT_EQ(args[k], expected[k]);
    EXPECT_EQ(Lines(text, "cmd:"), std::vector<std::string>{line});
    EXPECT_EQ(Lines(text, "show:"), std::vector<std::string>{"3"});
    // A shell would have run the touch or opened the redirection, leaving these files in the
    // working directory, which the child shares because no folder was given.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

TEST(Processes, ApplicationNameFolderAndEnvironment) {
    const std::string dump = tvtest::SandboxDir() + "/dump-app";
    const std::string env = Block({std::string(kDumpVariable) + "=" + dump, "TV_FOO=bar"});
    std::filesystem::create_directories(tvtest::DriveC() + "/Work Folder");
    const std::string app = SelfWindowsPath();
    // The application name selects the program, while the child's first argument still comes from
    // the command line, here "tool". The folder is given in another case, and the child must
    // report it as spelled on disk.
    Child child(app.c_str(), "tool -x", &env, "c:\\WORK FOLDER");
    ASSERT_TRUE(child.started) << GetLastError();
    EXPECT_EQ(child.Finish(), 0u);
    const std::string text = tvtest::ReadHostFile(dump);
    EXPECT_EQ(Lines(text, "arg:"), (std::vector<std::string>{"tool", "-x"}));
    EXPECT_EQ(Lines(text, "cwd:"), std::vector<std::string>{tvtest::DriveC() + "/Work Folder"});
    EXPECT_EQ(Lines(text, "foo:"), std::vector<std::string>{"bar"});
    EXPECT_EQ(Lines(text, "show:"), std::vector<std::string>{"none"});

    // The same application started above, so this failure comes from the folder.
    Child badFolder(app.c_str(), "tool", &env, "C:\\no such folder");
    EXPECT_FALSE(badFolder.started);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(Processes, UnquotedPathWithBlanksIsTriedWordByWord) {
    const std::string folder = tvtest::DriveC() + "/Program Files";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(SelfHostPath(), folder + "/tool");
    const std::string dump = tvtest::SandboxDir() + "/dump-blanks";
    const std::string env = Block({std::string(kDumpVariable) + "=" + dump});
    // Split at blanks, the path would end at C:\Program. The search has to extend the name word by
    // word until a program matches, and the child then gets the whole matched path as its first
    // argument.
    Child child(nullptr, "C:\\Program Files\\TOOL.EXE one two", &env);
    ASSERT_TRUE(child.started) << GetLastError();
    EXPECT_EQ(child.Finish(), 0u);
    auto args = Lines(tvtest::ReadHostFile(dump), "arg:");
    EXPECT_EQ(args, (std::vector<std::string>{"C:\\Program Files\\TOOL.EXE", "one", "two"}));
}

TEST(Processes, FailuresGiveWindowsErrors) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/README.TXT", "not a program");
    struct Case {
        const char* line;
        DWORD error;
        // WinExec reports failure by a return value below 32. ERROR_BAD_EXE_FORMAT (193) would
        // look like success, so that case returns ERROR_BAD_FORMAT (11), while the last error
        // stays 193.
        UINT winExec;
    } cases[] = {
        {"NOSUCHPROGRAM.EXE", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"C:\\nowhere\\prog.exe", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
        {"C:\\nosuch.exe", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"C:\\README.TXT", ERROR_BAD_EXE_FORMAT, ERROR_BAD_FORMAT},
        {"   ", ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        Child child(nullptr, c.line);
        EXPECT_FALSE(child.started) << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
        EXPECT_EQ(WinExec(c.line, 1), c.winExec) << c.line;
        EXPECT_EQ(GetLastError(), c.error) << c.line;
    }
    PROCESS_INFORMATION pi;
    EXPECT_FALSE(CreateProcess(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Processes, ExitCodeTerminateAndHandles) {
    // The sleep must outlast the checks below, which expect a running process.
    Child child(nullptr, "SLEEP.EXE 60");
    ASSERT_TRUE(child.started) << GetLastError();
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(child.pi.hProcess, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    auto process = ProcessOf(child.pi.hProcess);
    ASSERT_NE(process, nullptr);
    EXPECT_FALSE(process->Wait(0));
    // Both handles lead to the same process object.
    EXPECT_EQ(ProcessOf(child.pi.hThread), process);
    EXPECT_TRUE(TerminateProcess(child.pi.hProcess, 77));
    EXPECT_EQ(child.Finish(), 77u);
    // Cleared so that the error checked below must come from the second TerminateProcess, which is
    // refused because the process has already ended.
    SetLastError(0);
    EXPECT_FALSE(TerminateProcess(child.pi.hProcess, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x4444), &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(TerminateProcess(nullptr, 0));
}

TEST(Processes, DeathBySignalShowsAsAFaultStatus) {
    Child child(nullptr, "SLEEP.EXE 60");
    ASSERT_TRUE(child.started);
    // The process id is used directly as the host's pid. The fatal signal must show up as the
    // access violation status.
    kill(static_cast<pid_t>(child.pi.dwProcessId), SIGSEGV);
    EXPECT_EQ(child.Finish(), 0xC0000005u);
}

TEST(Processes, WinExecStartsTheProgramWithItsCommandLineAndShowCommand) {
    const std::string dump = tvtest::SandboxDir() + "/dump-winexec";
    // WinExec takes no environment block, so the child has to inherit the variable from this
    // process. It is removed before the first assertion can leave the test, or later children of
    // this binary would dump too.
    setenv(kDumpVariable, dump.c_str(), 1);
    const std::string line = QuotedSelf() + " -f \"C:\\My Files\\a.cfg\" $HOME;ls";
    UINT rc = WinExec(line.c_str(), 6);
    unsetenv(kDumpVariable);
    // Values above 31 mean success.
    ASSERT_GT(rc, 31u);
    const std::string text = AwaitDump(dump);
    auto args = Lines(text, "arg:");
    ASSERT_EQ(args.size(), 4u) << text;
    EXPECT_EQ(args[1], "-f");
    EXPECT_EQ(args[2], "C:\\My Files\\a.cfg");
    EXPECT_EQ(args[3], "$HOME;ls");
    EXPECT_EQ(Lines(text, "cmd:"), std::vector<std::string>{line});
    EXPECT_EQ(Lines(text, "show:"), std::vector<std::string>{"6"});
}

TEST(ExitProcess, RunsTheExitHooksLastFirst) {
    const std::string file = tvtest::SandboxDir() + "/hooks";
    int rc = tvtest::RunInChild([&] {
        // Each hook opens the file for appending, so the text records the order in which they ran.
        // The file also carries the result out of the child process.
        AddProcessExitHook([&] { std::ofstream(file, std::ios::app) << "first"; });
        AddProcessExitHook([&] { std::ofstream(file, std::ios::app) << "second,"; });
        ExitProcess(5);
        return 0;
    });
    EXPECT_EQ(rc, 5);
    EXPECT_EQ(tvtest::ReadHostFile(file), "second,first");
}

TEST(ExitProcess, TerminatingItselfSkipsTheHooks) {
    const std::string file = tvtest::SandboxDir() + "/no-hooks";
    int rc = tvtest::RunInChild([&] {
        AddProcessExitHook([&] { std::ofstream(file) << "ran"; });
        // If this call returned, the child would end with 0 instead of 9.
        TerminateProcess(GetCurrentProcess(), 9);
        return 0;
    });
    EXPECT_EQ(rc, 9);
    EXPECT_FALSE(std::filesystem::exists(file));
}
