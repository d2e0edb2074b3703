// GlobalMemoryStatusEx: whole 64-bit counts from /proc, the address space
// left under a limit, and the commit limit's room without one.
#include <platform/memstatusex.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

TEST(MemoryStatusEx, CountsComeFromProcWithoutACap) {
    const char* meminfo =
        "MemTotal:       16318412 kB\nMemFree:          512000 kB\nMemAvailable:    8000000 kB\n"
        "CommitLimit:    20000000 kB\nCommitted_AS:   12000000 kB\n";
    const char* status = "Name:\tx\nVmSize:\t  300000 kB\n";
    // MemoryStatusFrom fills dwLength itself, so a zeroed structure will do here;
    // GlobalMemoryStatusEx below wants it set by the caller.
    MEMORYSTATUSEX s{};
    platform::kernel::MemoryStatusFrom(meminfo, status, 0, s);
    EXPECT_EQ(s.dwLength, sizeof s);
    EXPECT_EQ(s.ullTotalPhys, 16318412ull * 1024);
    EXPECT_EQ(s.ullAvailPhys, 8000000ull * 1024);
    // Used memory is 16318412 - 8000000 = 8318412 kB, about 50.98 percent; cutting off the
    // fraction would give 50.
    EXPECT_EQ(s.dwMemoryLoad, 51u);
    // CommitLimit less Committed_AS: 20000000 - 12000000 = 8000000 kB.
    EXPECT_EQ(s.ullAvailPageFile, 8000000ull * 1024);
    EXPECT_EQ(s.ullAvailVirtual, 8000000ull * 1024) << "no limit: what the commit limit leaves";
    EXPECT_EQ(s.ullTotalVirtual, 1ull << 47);
    platform::kernel::MemoryStatusFrom(meminfo, status, 1ull << 30, s);
    EXPECT_EQ(s.ullTotalVirtual, 1ull << 30);
    // The third argument is the address space limit in bytes, 0 for none. Here 1048576 kB less
    // VmSize 300000 kB leaves 748576 kB.
    EXPECT_EQ(s.ullAvailVirtual, (1ull << 30) - 300000ull * 1024);
    // An old kernel without the estimate, a status without VmSize.
    platform::kernel::MemoryStatusFrom("MemTotal: 1000 kB\nMemFree: 400 kB\n", "", 1ull << 30, s);
    // MemFree stands in when MemAvailable is absent. Without VmSize the room is reported as 0, not
    // as the full limit.
    EXPECT_EQ(s.ullAvailPhys, 400ull * 1024);
    EXPECT_EQ(s.ullAvailVirtual, 0u);

    MEMORYSTATUSEX real{};
    EXPECT_FALSE(GlobalMemoryStatusEx(&real)) << "dwLength must be set";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    real.dwLength = sizeof real;
    ASSERT_TRUE(GlobalMemoryStatusEx(&real));
    EXPECT_GT(real.ullTotalPhys, 0u);
    EXPECT_LE(real.ullAvailPhys, real.ullTotalPhys);
}
