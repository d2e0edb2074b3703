/*
 * Exercises shared memory mappings, mostly backed by the paging file: how long a name lives, what
 * other processes see, and which offsets, sizes and access rights are refused with which error.
 * The parent creates an object, and in several tests a child opens it by name. Named events order
 * the steps between processes, and a child reports failure through its exit code, which the parent
 * checks. Each test has its own object names, since creating a name that is still in use would
 * open the old object instead of a fresh one.
 */
#include <platform/kernel.h>
#include <platform/sync.h>

#include "children.h"
#include "helperprocess.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

using synctest::JoinChild;
using synctest::kPatience;
using synctest::StartChild;

namespace {

// An existing name yields a handle to that object with ERROR_ALREADY_EXISTS set, so callers that
// need a new one also check that GetLastError() is 0. A null name makes an unnamed mapping.
HANDLE MakeMapping(const char* name, DWORD size) {
    return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
}

}  // namespace

TEST(Mapping, CounterIncrementedByTwoProcessesLosesNoUpdate) {
    constexpr int kRounds = 20000;
    // Four bytes hold exactly one LONG, and a new mapping starts zeroed, so the count needs no
    // initialisation.
    HANDLE m = MakeMapping("Counter.Map", 4);
    ASSERT_NE(m, nullptr);
    auto* counter = static_cast<LONG*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(*counter, 0);
    // Manual reset: one SetEvent lets every waiter through and also one that arrives late. An
    // auto-reset event would release a single waiter.
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, "Counter.Go");
    // Two separately started processes, and a forked one, all at once.
    const std::string action = "count Counter.Map " + std::to_string(kRounds) + " Counter.Go";
    const pid_t a = synctest::StartHelper(action);
    const pid_t b = synctest::StartHelper(action);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The forked child opens both objects by name instead of using the inherited m and go, and
    // asks just for the rights it needs. Any failure to open, map or wait ends in exit code 1.
    const pid_t c = StartChild([] {
        HANDLE cm = OpenFileMapping(FILE_MAP_WRITE, FALSE, "Counter.Map");
        HANDLE cg = OpenEvent(SYNCHRONIZE, FALSE, "Counter.Go");
        auto* p = cm ? static_cast<LONG*>(MapViewOfFile(cm, FILE_MAP_WRITE, 0, 0, 4)) : nullptr;
        if (!p || !cg || WaitForSingleObject(cg, kPatience) != WAIT_OBJECT_0) return 1;
        // The increment must be interlocked: a plain ++ is a separate read and write, and two
        // processes could read the same value and lose a count.
        for (int i = 0; i < kRounds; ++i) InterlockedIncrement(p);
        return 0;
    });
    // Set after all three processes have been started, so that their loops overlap.
    SetEvent(go);
    EXPECT_EQ(JoinChild(a), 0);
    EXPECT_EQ(JoinChild(b), 0);
    EXPECT_EQ(JoinChild(c), 0);
    // Read after the joins, when nobody writes any more: 3 * 20000 = 60000.
    EXPECT_EQ(*counter, 3 * kRounds);
    EXPECT_TRUE(UnmapViewOfFile(counter));
    CloseHandle(m);
    CloseHandle(go);
}

TEST(Mapping, ViewsKeepTheMappingUntilTheLastIsGoneThenItComesBackZeroFilled) {
    HANDLE m = MakeMapping("Life.Map", 9012);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // 9012 is no multiple of a 4096-byte page: it ends 820 bytes into the third one. Checking byte
    // 9011 later covers that partly used page.
    std::memset(view, 0x5A, 9012);
    // The start address lies inside a page, which flushing accepts.
    EXPECT_TRUE(FlushViewOfFile(view + 100, 10));
    // From here on the view is the sole reference to the mapping.
    EXPECT_TRUE(CloseHandle(m));

    // The view holds the mapping: it can still be opened and shows the data.
    HANDLE again = OpenFileMapping(FILE_MAP_READ, FALSE, "Life.Map");
    ASSERT_NE(again, nullptr);
    auto* seen = static_cast<unsigned char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[9011], 0x5A);
    EXPECT_TRUE(UnmapViewOfFile(seen));
    EXPECT_TRUE(CloseHandle(again));
    // Drops the last reference. Were a view or handle left open, the name would still be found
    // below.
    EXPECT_TRUE(UnmapViewOfFile(view));

    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "Life.Map"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Error 0 shows that a new object was made rather than the old one reopened, so the zeros read
    // below belong to fresh memory.
    HANDLE fresh = MakeMapping("Life.Map", 9012);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    auto* zero = static_cast<unsigned char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(zero, nullptr);
    // ASSERT stops at the first wrong byte instead of reporting up to 9012 failures.
    for (int i = 0; i < 9012; ++i) ASSERT_EQ(zero[i], 0) << i;
    UnmapViewOfFile(zero);
    CloseHandle(fresh);
}

TEST(Mapping, ProcessThatDiesHoldingTheOnlyHandleTakesItAlong) {
    // Created before the child starts, so the child's OpenEvent finds it.
    HANDLE written = CreateEvent(nullptr, TRUE, FALSE, "Orphan.Written");
    const pid_t child = StartChild([] {
        // 26 letters and the terminating null fill the 27 bytes exactly.
        HANDLE m = MakeMapping("Orphan.Map", 27);
        auto* p = m ? static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        if (!p) return 1;
        std::strcpy(p, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        HANDLE done = OpenEvent(EVENT_MODIFY_STATE, FALSE, "Orphan.Written");
        SetEvent(done);
        // Keeps the child's handle and view open until it is killed. SIGKILL can't be caught, so
        // no cleanup code of the child gets to run.
        pause();
        return 0;
    });
    synctest::ChildGuard guard{child};
    ASSERT_EQ(WaitForSingleObject(written, kPatience), WAIT_OBJECT_0);
    HANDLE seen = OpenFileMapping(FILE_MAP_READ, FALSE, "Orphan.Map");
    ASSERT_NE(seen, nullptr);
    auto* p = static_cast<char*>(MapViewOfFile(seen, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The parent must let go of its own view and handle first, or the mapping would outlive the
    // child and the create below would find it.
    UnmapViewOfFile(p);
    CloseHandle(seen);
    kill(child, SIGKILL);
    // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137. Joining
    // also makes sure the child is gone before the name is tried again.
    EXPECT_EQ(JoinChild(child), 128 + SIGKILL);

    HANDLE fresh = MakeMapping("Orphan.Map", 27);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    auto* q = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[0], 0);
    UnmapViewOfFile(q);
    CloseHandle(fresh);
    CloseHandle(written);
}

TEST(Mapping, OffsetsSizesAndAccess) {
    HANDLE m = MakeMapping(nullptr, 3 * 65536);
    ASSERT_NE(m, nullptr);
    auto* all = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(all, nullptr);
    all[65536 + 7] = 42;
    // Views start on multiples of 65536. Index 7 of this one is byte 65543 of the mapping, the
    // byte just written through the full view.
    auto* second = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 16));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[7], 42);
    EXPECT_TRUE(UnmapViewOfFile(second));

    // The mapping is 196608 bytes long. Offset 4096 is page aligned but no multiple of 65536;
    // 131072 + 65537 = 196609 is one byte too far; and size 0 means up to the end, which leaves
    // nothing at offset 196608.
    struct Case {
        const char* what;
        DWORD access, offset;
        SIZE_T size;
        DWORD error;
    } cases[] = {
        {"offset not on the allocation granularity", FILE_MAP_READ, 4096, 16, ERROR_MAPPED_ALIGNMENT},
        {"view beyond the end", FILE_MAP_READ, 2 * 65536, 65537, ERROR_ACCESS_DENIED},
        {"offset at the end", FILE_MAP_READ, 3 * 65536, 0, ERROR_ACCESS_DENIED},
        {"no access asked", 0, 0, 16, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Clears the code left by the previous case, so that a stale error can't pass for the
        // expected one.
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(m, c.access, 0, c.offset, c.size), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(reinterpret_cast<void*>(0x1000)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(UnmapViewOfFile(all));
    CloseHandle(m);
}

TEST(Mapping, ReadOnlyMappingsAndHandlesRefuseWriteViews) {
    HANDLE ro = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, "Access.Map");
    ASSERT_NE(ro, nullptr);
    // Here the mapping's own protection forbids writing. Further down the mapping is writable and
    // the rights of the opened handle forbid it.
    EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    void* r = MapViewOfFile(ro, FILE_MAP_READ, 0, 0, 0);
    EXPECT_NE(r, nullptr);
    UnmapViewOfFile(r);
    CloseHandle(ro);

    HANDLE rw = MakeMapping("Access.Map2", 4096);
    HANDLE reader = OpenFileMapping(FILE_MAP_READ, FALSE, "Access.Map2");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(MapViewOfFile(reader, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A copy-on-write view changes nothing for the others.
    auto* mine = static_cast<char*>(MapViewOfFile(reader, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(mine, nullptr);
    // The write lands in a private copy of the page, which is why a read-only handle is enough for
    // this view; the shared view still reads 0.
    mine[0] = 'x';
    auto* shared = static_cast<char*>(MapViewOfFile(rw, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(shared[0], 0);
    UnmapViewOfFile(mine);
    UnmapViewOfFile(shared);
    CloseHandle(reader);
    CloseHandle(rw);

    // Without a file there is no length to take over, so size 0 is an error here.
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect, size;
        DWORD error;
    } cases[] = {
        {"size 0 on the paging file", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"no protection", INVALID_HANDLE_VALUE, 0, 16, ERROR_INVALID_PARAMETER},
        {"not a file handle", reinterpret_cast<HANDLE>(0x1234), PAGE_READWRITE, 16, ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.size, nullptr), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(Mapping, SecondCreateSeesTheFirstOnesData) {
    HANDLE first = MakeMapping("Shared.Names", 676);
    auto* p = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // The data crosses in both directions: the parent marks the last byte of 676, and the child
    // answers in the first.
    p[675] = 0x40;
    const int rc = tvtest::RunInChild([] {
        HANDLE m = MakeMapping("Shared.Names", 676);
        // The last error must be read right after the create, before another call can replace it.
        // Codes 1 and 2 tell the parent whether the name or the data was wrong.
        if (!m || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
        auto* q = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!q || q[675] != 0x40) return 2;
        q[0] = 0x40;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(p[0], 0x40);
    UnmapViewOfFile(p);
    CloseHandle(first);
}
