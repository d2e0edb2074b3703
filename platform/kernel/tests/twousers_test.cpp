// Two local users: what the first user's processes share (named objects,
// mapping memory, the window directory, the sockets between processes)
// cannot be read, written or answered for by the second, and a folder,
// segment or socket the second plants before the first starts is passed
// over. The test makes the two users when it runs as root (CI does) and is
// skipped otherwise. Each user's processes are this executable started again
// under that user's ids, with TV_TWOUSERS_HELPER naming what to do.
#include "kernel/userstate.h"

#include <platform/kernel.h>
#include <platform/sync.h>
#include <platform/user.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kMap[] = "TwoUsers.Map";
constexpr char kTitle[] = "TwoUsers.Window";

int Fail(const char* what) {
    std::fprintf(stderr, "two-users helper (uid %d): %s\n", static_cast<int>(getuid()), what);
    return 1;
}

// Waits until the test closes our standard input, answering messages.
void HoldUntilReleased() {
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char c;
            if (read(0, &c, 1) <= 0) return;
        }
    }
}

HWND MakeWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TwoUsersClass";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, kTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// A mapping named kMap holding `text`; null on failure.
HANDLE MakeMap(const char* text) {
    HANDLE map = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kMap);
    if (!map) return nullptr;
    void* view = MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) return nullptr;
    std::strcpy(static_cast<char*>(view), text);
    UnmapViewOfFile(view);
    return map;
}

int RunHelper(const std::string& action, const std::string& arg) {
    namespace userstate = platform::kernel::userstate;
    if (action == "plant") {
        // What another user can do in the shared folder before the first
        // user's first program: take the name of its folder, with a registry
        // and mapping memory of our making in it that anyone may write.
        const std::string ns = std::getenv("TARVIC_NAMESPACE");
        if (mkdir(arg.c_str(), 0777) != 0 || chmod(arg.c_str(), 0777) != 0) return Fail("cannot plant the folder");
        const std::string prefix = arg + "/tarvic-" + std::string(std::getenv("TV_TWOUSERS_VICTIM")) + "-" + ns;
        for (const std::string& name : {prefix + "-objects", prefix + "-m0.1"}) {
            const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd < 0 || write(fd, "planted", 7) != 7) return Fail("cannot plant a segment");
            fchmod(fd, 0666);
            close(fd);
        }
        return 0;
    }
    if (action == "serve") {
        // The first user's program: shared memory, a named mutex, a window.
        HANDLE map = MakeMap("victim");
        if (!map) return Fail("no mapping");
        if (!CreateMutex(nullptr, FALSE, "TwoUsers.Mutex")) return Fail("no mutex");
        if (!MakeWindow()) return Fail("no window");
        std::printf("%s\n", userstate::Folder().c_str());
        HoldUntilReleased();
        return 0;
    }
    if (action == "squat") {
        // The second user's program offers the same names.
        if (!MakeMap("attacker")) return Fail("no mapping of our own");
        if (!MakeWindow()) return Fail("no window of our own");
        HoldUntilReleased();
        return 0;
    }
    if (action == "probe") {
        // The second user looks for the first one's state, by name and in
        // its folder (`arg`), and tries its endpoint socket.
        int failed = 0;
        if (OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, kMap)) failed += Fail("opened the other user's mapping");
        if (OpenMutex(SYNCHRONIZE, FALSE, "TwoUsers.Mutex")) failed += Fail("opened the other user's mutex");
        if (FindWindowA(nullptr, kTitle)) failed += Fail("found the other user's window");
        const int fd = open(arg.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) failed += Fail("entered the other user's folder");
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(arg, ec)) {
            (void)e;
            failed += Fail("listed the other user's folder");
        }
        const std::string victimPid = std::getenv("TV_TWOUSERS_PID");
        const std::string socketPath = arg + "/tarvic-" + std::string(std::getenv("TV_TWOUSERS_VICTIM")) + "-" +
                                       std::getenv("TARVIC_NAMESPACE") + "-windows-" + victimPid;
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socketPath.c_str());
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) failed += Fail("reached the endpoint");
        close(s);
        return failed ? 1 : 0;
    }
    if (action == "check") {
        // The first user's second program sees the first one's state only.
        HANDLE map = OpenFileMapping(FILE_MAP_READ, FALSE, kMap);
        if (!map) return Fail("lost the mapping");
        const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0);
        if (!view || std::strcmp(static_cast<const char*>(view), "victim") != 0) return Fail("the mapping changed");
        HWND w = FindWindowA(nullptr, kTitle);
        DWORD pid = 0;
        if (!w || (GetWindowThreadProcessId(w, &pid), std::to_string(pid) != std::getenv("TV_TWOUSERS_PID")))
            return Fail("the window found is not the first program's");
        if (!SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr)) return Fail("the window does not answer");
        return 0;
    }
    return Fail("unknown action");
}

[[maybe_unused]] const bool g_helperRan = [] {
    if (const char* action = std::getenv("TV_TWOUSERS_HELPER")) {
        const char* arg = std::getenv("TV_TWOUSERS_ARG");
        _exit(RunHelper(action, arg ? arg : ""));
    }
    return false;
}();

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

// The user `name`, made first when missing; uid 0 when it cannot be had.
User EnsureUser(const std::string& name) {
    if (!getpwnam(name.c_str())) {
        const std::string command = "useradd --system --no-create-home --shell /usr/sbin/nologin " + name + " 2>&1";
        if (std::system(command.c_str()) != 0) return {};
    }
    const passwd* pw = getpwnam(name.c_str());
    if (!pw) return {};
    User u{pw->pw_uid, pw->pw_gid, ""};
    char dir[] = "/tmp/tvtwousers.XXXXXX";
    if (!mkdtemp(dir) || chown(dir, u.uid, u.gid) != 0) return {};
    u.home = dir;
    return u;
}

// A helper process under `user`'s ids; its standard input and output are
// pipes the test holds (`in`, `out`).
struct Helper {
    pid_t pid = -1;
    int in = -1;
    int out = -1;

    Helper(const User& user, const std::string& action, const std::string& arg, std::vector<std::string> env) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        char exe[4096] = {};
        if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
        env.push_back("TV_TWOUSERS_HELPER=" + action);
        env.push_back("TV_TWOUSERS_ARG=" + arg);
        env.push_back("HOME=" + user.home);
        env.push_back("TMPDIR=" + user.home);
        env.push_back("TVTEST_SANDBOX=" + user.home);
        env.push_back("PATH=/usr/bin:/bin");
        if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0 || chdir("/") != 0) _exit(99);
            char* argv[] = {exe, nullptr};
            execve(exe, argv, envp.data());
            _exit(98);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = toChild[1];
        out = fromChild[0];
    }
    // The next line the helper prints ("" at its end).
    std::string Line() {
        std::string line;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    int Finish() {
        if (in >= 0) close(in);
        in = -1;
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
        if (out >= 0) close(out);
        out = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Helper() {
        if (pid > 0 && in >= 0) Finish();
    }
};

bool CanRunThisProgram(const User& user) {
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(2);
        _exit(access(exe, X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TwoUsers, AnotherUserNeitherReachesNorPlantsTheFirstUsersSharedState) {
    if (geteuid() != 0) GTEST_SKIP() << "making the two local users this test needs takes root";
    const User victim = EnsureUser("tvsharea"), other = EnsureUser("tvshareb");
    ASSERT_NE(victim.uid, 0u) << "could not make the user tvsharea";
    ASSERT_NE(other.uid, 0u) << "could not make the user tvshareb";
    // The two users run this test's own program: a checkout under a folder
    // only its owner may enter (a mktemp folder) keeps them out of it.
    for (const User* u : {&victim, &other})
        if (!CanRunThisProgram(*u)) GTEST_SKIP() << "the build folder is closed to other local users";
    const std::string ns = "tvtwo" + std::to_string(getpid());
    struct stat st{};
    const std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    const std::string usual = base + "/tarvic-" + std::to_string(victim.uid);
    std::error_code ec;
    for (int i = 0; i < 4; ++i)
        std::filesystem::remove_all(i ? usual + "." + std::to_string(i) : usual, ec);
    // A runtime folder of the other user's, as a variable kept across su
    // would name it: passed over too.
    const std::string foreignRun = other.home + "/run";
    ASSERT_EQ(mkdir(foreignRun.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreignRun.c_str(), other.uid, other.gid), 0);

    const std::vector<std::string> common{"TARVIC_NAMESPACE=" + ns, "TV_TWOUSERS_VICTIM=" + std::to_string(victim.uid)};
    {
        Helper plant(other, "plant", usual, common);
        EXPECT_EQ(plant.Finish(), 0);
    }
    std::vector<std::string> victimEnv = common;
    victimEnv.push_back("XDG_RUNTIME_DIR=" + foreignRun);
    Helper serve(victim, "serve", "", victimEnv);
    const std::string folder = serve.Line();
    ASSERT_EQ(serve.Line(), "ready") << "the first user's program did not start";
    EXPECT_EQ(folder, usual + ".1") << "the planted folder was not passed over";
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, victim.uid);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, victim.uid) << e.path();
        EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    }
    EXPECT_TRUE(std::filesystem::is_empty(foreignRun));
    const std::string planted = usual + "/tarvic-" + std::to_string(victim.uid) + "-" + ns + "-objects";
    EXPECT_EQ(std::filesystem::file_size(planted, ec), 7u) << "the planted segment was used";

    std::vector<std::string> withPid = common;
    withPid.push_back("TV_TWOUSERS_PID=" + std::to_string(serve.pid));
    {
        Helper probe(other, "probe", folder, withPid);
        EXPECT_EQ(probe.Finish(), 0) << "the other user reached the first user's state";
    }
    Helper squat(other, "squat", "", common);
    ASSERT_EQ(squat.Line(), "ready");
    {
        Helper check(victim, "check", "", withPid);
        EXPECT_EQ(check.Finish(), 0) << "the first user's second program did not find its own state";
    }
    EXPECT_EQ(squat.Finish(), 0);
    EXPECT_EQ(serve.Finish(), 0);
    for (const User& u : {victim, other}) std::filesystem::remove_all(u.home, ec);
    std::filesystem::remove_all(usual, ec);
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
