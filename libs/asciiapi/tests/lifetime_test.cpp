// The library's shared state over the lives of the programs that load it:
// once every program that had it loaded is gone, the next load starts from
// zeroed tables; a program whose linked copy failed to attach still runs and
// every call answers as undelivered. Each case runs its programs (this test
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
// wait handle 1. unattached: every call answers -22 or null.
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
    if (mode == "unattached") {
        // The name is the blocker's event: the library could not make its semaphore.
        if (CreateSemaphore(nullptr, 1, 1, ATAPI_SEMAPHORE_NAME)) return Fail("the semaphore name was free");
        atapitest::TestTerminal terminal("AA");
        HWND t = terminal.window();
        HWND client = atapitest::PlainWindow("client");
        RegisterClient(client);
        ATAPI_CONNECTBLOCK connect{};
        connect.kind = 101;
        char buffer[64] = {};
        int a = 0, b = 0;
        char zmodem[] = "/zmodem";
        const struct {
            const char* name;
            int answer;
        } calls[] = {
            {"ATAPIConnect", ATAPIConnect(t, &connect)},
            {"ATAPIDial", ATAPIDial(t, &connect)},
            {"ATAPIDisconnect", ATAPIDisconnect(t, "AA", 1)},
            {"ATAPIHangup", ATAPIHangup(t)},
            {"ATAPIScriptSendKey", ATAPIScriptSendKey(t, "x", 1)},
            {"ATAPIScriptReadScreen", ATAPIScriptReadScreen(t, 1, 1, buffer, 10)},
            {"ATAPIScriptScreenSize", ATAPIScriptScreenSize(t, &a, &b)},
            {"ATAPIScriptReadCursor", ATAPIScriptReadCursor(t, &a, &b)},
            {"ATAPIScriptSearchScreen", ATAPIScriptSearchScreen(t, &a, &b, "x", 1)},
            {"ATAPIScriptCapture", ATAPIScriptCapture(t, "C:\\CAP.TXT", 1)},
            {"ATAPIChangeSessionName", ATAPIChangeSessionName(t, "title")},
            {"ATAPIWaitCreate", ATAPIWaitCreate(t)},
            {"ATAPIWaitEnd", ATAPIWaitEnd(1)},
            {"ATAPIWaitAddLine", ATAPIWaitAddLine(1, "login:", 0)},
            {"ATAPIWaitForText", ATAPIWaitForText(1)},
            {"ATAPIWaitSendData", ATAPIWaitSendData(1, "x", 1)},
            {"ATAPITelnetDataRegister", ATAPITelnetDataRegister(t, client, WM_USER + 1, 0, 0, -1)},
            {"ATAPITelnetDataUnregister", ATAPITelnetDataUnregister(client, -1)},
            {"ATAPITelnetDataGet", ATAPITelnetDataGet(client, buffer, 10, &a)},
            {"ATAPITelnetDataGetInternal", ATAPITelnetDataGetInternal(t, buffer, 10, &a, 1)},
            {"ATAPISendFile", ATAPISendFile(t, "host", "C:\\LOCAL", zmodem)},
            {"ATAPIReceiveFile", ATAPIReceiveFile(t, "host", "C:\\LOCAL", zmodem)},
        };
        int failed = 0;
        for (const auto& c : calls) {
            if (c.answer != ATAPI_ERR_UNDELIVERED) {
                std::fprintf(stderr, "lifetime helper: %s answered %d\n", c.name, c.answer);
                ++failed;
            }
        }
        if (ATAPISNAMEGetName(t) || ATAPISNAMEGetWindow("AA") || ATAPISNAMEGetFirstFreeSName(buffer) ||
            ATAPISNAMEGetFirstActiveSName(buffer) || ATAPIGetInstanceWindow(GetModuleHandleA(nullptr))) {
            ++failed;
            std::fprintf(stderr, "lifetime helper: a name call answered\n");
        }
        // The terminal's own feed is ignored, and nothing reached the terminal.
        if (ATAPIIncomingData(t, "login:", 6) != 0) ++failed;
        if (!terminal.requests.empty()) {
            ++failed;
            std::fprintf(stderr, "lifetime helper: %zu requests reached the terminal\n", terminal.requests.size());
        }
        return failed ? 1 : 0;
    }
    return Fail("unknown mode");
}

[[maybe_unused]] const bool g_helperRan = [] {
    if (const char* mode = std::getenv(kHelperVariable)) _exit(RunHelper(mode));
    return false;
}();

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

TEST(Lifetime, AFailedAttachLeavesTheProgramRunningAndEveryCallUndelivered) {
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

    EXPECT_EQ(RunHelperToEnd(ns, "unattached"), 0);

    close(toBlocker[1]);
    close(fromBlocker[0]);
    EXPECT_EQ(Reap(blocker), 0);
    // With the name free again the library attaches and works.
    EXPECT_EQ(RunHelperToEnd(ns, "fresh"), 0);
}

}  // namespace
