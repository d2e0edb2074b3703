#include <tvtest/sandbox.h>

#include "pertest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvtest {
namespace {

std::string MakeSandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tvtest.XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

std::string& Sandbox() {
    static std::string dir;
    return dir;
}

}  // namespace

const std::string& SandboxDir() { return Sandbox(); }

std::string DriveC() { return SandboxDir() + "/data/tarvic/c"; }

int RunInChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int rc = 1;
        rc = body();
        std::fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

pid_t StartSelf(const std::vector<std::string>& extraEnv) {
    auto replaced = [&](const char* entry) {
        for (const std::string& extra : extraEnv) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            if (!name.empty() && std::string(entry).rfind(name, 0) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (!replaced(*e)) env.emplace_back(*e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

void WriteHostFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteRenamedFont(const std::string& installed, const std::string& family, const std::string& renamed,
                      const std::string& hostPath) {
    std::string bytes = ReadHostFile(installed);
    if (bytes.empty()) return false;
    auto rename = [&](const std::string& from, const std::string& to) {
        for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
            bytes.replace(at, from.size(), to);
    };
    // The name table holds the family in 8-bit and in UTF-16 big-endian.
    rename(family, renamed);
    std::string wideFrom, wideTo;
    for (char ch : family) wideFrom += std::string(1, '\0') + ch;
    for (char ch : renamed) wideTo += std::string(1, '\0') + ch;
    rename(wideFrom, wideTo);
    WriteHostFile(hostPath, bytes);
    return true;
}

}  // namespace tvtest

namespace {

// The sandbox is made before any other static initialiser of the test
// program runs, since libraries linked into it may start (and read the
// environment) before main.
// A test program started by a test (a second process of a two-process test)
// joins its parent's sandbox and namespace instead of making its own.
bool g_ownsSandbox = false;

__attribute__((constructor(101))) void SetUpSandbox() {
    std::string& dir = tvtest::Sandbox();
    if (const char* inherited = std::getenv("TVTEST_SANDBOX"); inherited && *inherited) {
        dir = inherited;
        return;
    }
    dir = tvtest::MakeSandbox();
    g_ownsSandbox = true;
    setenv("TVTEST_SANDBOX", dir.c_str(), 1);
    const std::string data = dir + "/data", config = dir + "/config", run = dir + "/run";
    for (const auto& d : {data, config, run}) std::filesystem::create_directories(d);
    // A runtime folder is private to its user, or the suite passes it over.
    std::filesystem::permissions(run, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::filesystem::create_directories(tvtest::DriveC());
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    // Named objects (mappings, semaphores, atoms, window directory) are
    // machine-wide; a namespace per test process keeps parallel tests apart.
    const std::string ns = "tvtest" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    std::filesystem::create_directories(dir + "/tmp");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string& dir = tvtest::SandboxDir();
    testing::InitGoogleTest(&argc, argv);
    tvtest::ResetStateBeforeEachTest();
    tvtest::FailStuckLoops();
    const pid_t self = getpid();
    int rc = RUN_ALL_TESTS();
    if (g_ownsSandbox && getpid() == self && !std::getenv("TV_KEEP_SANDBOX")) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
