// The library's shared state over the lives of the programs that load it:
// once every program that had it loaded is gone, the next load starts from
// zeroed tables; a copy that failed to attach answers every call as
// undelivered, and a program that links it does not start (it says why and
// ends nonzero). Each case runs its programs (this test
// executable started again) in a namespace of named objects of its own, so
// that this process's own copy of the library is not one of them.
#include "testterminal.h"

#include <tvipc.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr char kHelperVariable[] = "ATAPI_LIFETIME_HELPER";

std::string MarkFile(const char* name) { return tvtest::SandboxDir() + "/lifetime-" + name; }

// The section as this process maps it; null when it cannot be opened.
struct SectionView {
    SectionView() {
        mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, ATAPI_SECTION_NAME);
        if (mapping)
            shared = static_cast<ATAPI_SHAREDDATA*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ATAPI_SHAREDDATA)));
    }
    ~SectionView() {
        if (shared) UnmapViewOfFile(shared);
        if (mapping) CloseHandle(mapping);
    }
    HANDLE mapping = nullptr;
    ATAPI_SHAREDDATA* shared = nullptr;
};

int Fail(const char* what) {
    std::fprintf(stderr, "lifetime helper: %s\n", what);
    return 1;
}

// fill-hold / fill-exit: a terminal and a client with a tap and two waits
// (the second pushes the handle counter on), then killed / ended normally,
// never unregistering. fresh: the tables must be all zeros and the first
// wait handle 1.
int RunHelper(const std::string& mode) {
    // Linked libraries attach at the latest at the first module call.
    if (!GetModuleHandleA("TVASCIIAPI.DLL")) return Fail("library not loaded");
    if (mode == "fill-hold" || mode == "fill-exit") {
        atapitest::TestTerminal terminal(mode == "fill-hold" ? "AA" : "AB");
        HWND client = atapitest::PlainWindow("client");
        if (!RegisterClient(client)) return Fail("client not registered");
        terminal.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 1);
        const int first = ATAPIWaitCreate(terminal.window());
        if (ATAPITelnetDataRegister(terminal.window(), client, WM_USER + 1, 0, 0, first) != 0)
            return Fail("tap not registered");
        const int second = ATAPIWaitCreate(terminal.window());
        if (ATAPITelnetDataRegister(terminal.window(), client, WM_USER + 1, 0, 0, second) != 0)
            return Fail("second wait not registered");
        SectionView view;
        if (!view.shared || view.shared->tapCount < 1 || view.shared->handleCounter == 0)
            return Fail("the tables do not show this program's tap");
        if (mode == "fill-exit") return 0;
        tvtest::WriteHostFile(MarkFile("held"), "1");
        for (;;) pause();
    }
    if (mode == "fresh") {
        SectionView view;
        if (!view.shared) return Fail("no section");
        const auto* bytes = reinterpret_cast<const unsigned char*>(view.shared);
        for (std::size_t i = 0; i < sizeof(ATAPI_SHAREDDATA); ++i)
            if (bytes[i]) return Fail("a byte of the section is not zero");
        atapitest::TestTerminal terminal("AA");
        terminal.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 1);
        if (ATAPIWaitCreate(terminal.window()) != 1) return Fail("the first handle is not 1");
        return 0;
    }
    return Fail("unknown mode");
}

[[maybe_unused]] const bool g_helperRan = [] {
    if (const char* mode = std::getenv(kHelperVariable)) _exit(RunHelper(mode));
    return false;
}();

// What a command prints on both streams, and its wait status.
std::string Output(const std::string& command, int* status) {
    std::string out;
    *status = -1;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        *status = pclose(p);
    }
    return out;
}

std::string PrivateNamespace(const char* tag) {
    const char* own = std::getenv("TARVIC_NAMESPACE");
    return std::string(own ? own : "t") + "." + tag;
}

// Starts a helper in namespace `ns`; its exit status (128 + signal when killed).
pid_t StartHelper(const std::string& ns, const std::string& mode) {
    return tvtest::StartSelf({"TARVIC_NAMESPACE=" + ns, std::string(kHelperVariable) + "=" + mode});
}

int Reap(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunHelperToEnd(const std::string& ns, const std::string& mode) {
    const pid_t pid = StartHelper(ns, mode);
    return pid > 0 ? Reap(pid) : -1;
}

bool WaitForFile(const std::string& path, pid_t owner) {
    for (int i = 0; i < 2000; ++i) {
        if (!tvtest::ReadHostFile(path).empty()) return true;
        if (waitpid(owner, nullptr, WNOHANG) == owner) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Lifetime, AfterEveryProgramUnloadedANewLoadFindsZeros) {
    const std::string ns = PrivateNamespace("zeros");
    // One program holds a tap and waits while a second fills the tables too
    // and ends without cleaning up; then the first is killed.
    const pid_t holder = StartHelper(ns, "fill-hold");
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitForFile(MarkFile("held"), holder)) << "the holder did not fill the tables";
    EXPECT_EQ(RunHelperToEnd(ns, "fill-exit"), 0);
    kill(holder, SIGKILL);
    EXPECT_EQ(Reap(holder), 128 + SIGKILL);
    EXPECT_EQ(RunHelperToEnd(ns, "fresh"), 0) << "a load after all programs ended found the old tables";
    // A program that ends normally leaves nothing either.
    EXPECT_EQ(RunHelperToEnd(ns, "fill-exit"), 0);
    EXPECT_EQ(RunHelperToEnd(ns, "fresh"), 0);
}

TEST(Lifetime, AFailedAttachStopsTheProgramAndLeavesEveryCallUndelivered) {
    const std::string ns = PrivateNamespace("blocked");
    int toBlocker[2], fromBlocker[2];
    ASSERT_EQ(pipe(toBlocker), 0);
    ASSERT_EQ(pipe(fromBlocker), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toBlocker[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromBlocker[1], 1);
    posix_spawn_file_actions_addclose(&actions, toBlocker[1]);
    posix_spawn_file_actions_addclose(&actions, fromBlocker[0]);
    std::vector<std::string> env{"TARVIC_NAMESPACE=" + ns};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TARVIC_NAMESPACE=", 17) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char program[] = TN_NAME_BLOCKER;
    char name[] = ATAPI_SEMAPHORE_NAME;
    char* argv[] = {program, name, nullptr};
    pid_t blocker = -1;
    ASSERT_EQ(posix_spawn(&blocker, program, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(toBlocker[0]);
    close(fromBlocker[1]);
    char ready[8] = {};
    EXPECT_EQ(read(fromBlocker[0], ready, 6), 6);
    EXPECT_STREQ(ready, "ready\n");

    // A program that links the library (the telnet program) ends at start,
    // nonzero, naming the library whose start-up failed.
    int status = -1;
    const std::string said = Output("TARVIC_NAMESPACE=" + ns + " " + TN_TELNET_PROGRAM, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_NE(said.find("start-up routine of"), std::string::npos) << said;
    EXPECT_NE(said.find("tvasciiapi"), std::string::npos) << said;
    // A host that loaded the library itself carries on, and every call
    // answers as undelivered (names: null) without reaching anything.
    const std::string preload = TV_SANITIZER_PRELOAD;
    const std::string host = Output(
        "TARVIC_NAMESPACE=" + ns + " " +
            (preload.empty() ? "" : "LD_PRELOAD=" + preload + " ASAN_OPTIONS=detect_leaks=0 ") +
            "python3 -c 'import ctypes, sys\n"
            "api = ctypes.CDLL(sys.argv[1])\n"
            "api.ATAPISNAMEGetWindow.restype = ctypes.c_void_p\n"
            "api.ATAPISNAMEGetFirstFreeSName.restype = ctypes.c_void_p\n"
            "b = ctypes.create_string_buffer(64)\n"
            "print(api.ATAPIHangup(None), api.ATAPIScriptSendKey(None, b\"x\", 1), api.ATAPIWaitCreate(None),\n"
            "      api.ATAPIScriptReadScreen(None, 1, 1, b, 10), api.ATAPIWaitAddLine(1, b\"login:\", 0),\n"
            "      api.ATAPISNAMEGetWindow(b\"AA\"), api.ATAPISNAMEGetFirstFreeSName(b))' " TN_ASCIIAPI_LIBRARY,
        &status);
    EXPECT_EQ(status, 0) << host;
    EXPECT_TRUE(host.ends_with("\n-22 -22 -22 -22 -22 None None\n")) << host;
    EXPECT_NE(host.find("start-up routine of"), std::string::npos) << host;

    close(toBlocker[1]);
    close(fromBlocker[0]);
    EXPECT_EQ(Reap(blocker), 0);
    // With the name free again the library attaches and works.
    EXPECT_EQ(RunHelperToEnd(ns, "fresh"), 0);
}

}  // namespace
