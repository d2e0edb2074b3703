#include "helperprocess.h"
#include "kernel/objectregistry.h"
#include "kernel/userstate.h"

#include <platform/kernel.h>
#include <platform/sync.h>
#include <tvtest/sandbox.h>

#include <csignal>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ShmFile(const std::string& ns, const std::string& what) {
    return platform::kernel::userstate::Folder() + "/tarvic-" + std::to_string(getuid()) + "-" + ns + "-" + what;
}

void MakeFile(const std::string& path, time_t age) {
    std::ofstream(path) << "x";
    chmod(path.c_str(), 0600);
    const timespec when[2] = {{time(nullptr) - age, 0}, {time(nullptr) - age, 0}};
    utimensat(AT_FDCWD, path.c_str(), when, 0);
}

}  // namespace

TEST(ObjectRegistry, NamespacesLeftIdleAreRemovedByTheNextNewOne) {
    const std::string id = std::to_string(getpid());
    const std::string stale = "tvstale" + id, recent = "tvrecent" + id, helper = "tvsweep" + id;
    // Memory before its registry: any process starting meanwhile sweeps, and
    // one that found the registry before its memory existed would remove the
    // registry and leave the memory for good.
    MakeFile(ShmFile(stale, "m3.1"), 3600);
    MakeFile(ShmFile(stale, "w123-456"), 3600);  // a killed waiter's socket
    MakeFile(ShmFile(stale, "objects"), 3600);
    MakeFile(ShmFile(recent, "objects"), 0);

    const pid_t pid = synctest::StartHelper("attach", "TARVIC_NAMESPACE=" + helper);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_FALSE(std::filesystem::exists(ShmFile(stale, "objects")));
    EXPECT_FALSE(std::filesystem::exists(ShmFile(stale, "m3.1")));
    EXPECT_FALSE(std::filesystem::exists(ShmFile(stale, "w123-456")));
    // Unattached, but maybe about to be attached again: kept for now.
    EXPECT_TRUE(std::filesystem::exists(ShmFile(recent, "objects")));
    // The helper's own namespace ended with it: nothing was left in it.
    EXPECT_FALSE(std::filesystem::exists(ShmFile(helper, "objects")));
    std::filesystem::remove(ShmFile(recent, "objects"));
}

TEST(ObjectRegistry, AProcessKilledHoldingTheRegistryLockBlocksNobody) {
    HANDLE before = CreateEvent(nullptr, TRUE, FALSE, "Locked.Before");
    ASSERT_NE(before, nullptr);
    const int rc = tvtest::RunInChild([] {
        platform::kernel::registry::Lock lock;
        raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(rc, 128 + SIGKILL);
    HANDLE after = CreateEvent(nullptr, TRUE, FALSE, "Locked.Before");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(SetEvent(after));
    EXPECT_EQ(WaitForSingleObject(before, 0), WAIT_OBJECT_0);
    CloseHandle(after);
    CloseHandle(before);
}
