/*
 * Tests the Win32 file calls on top of a host file system, mostly from two sides: a call is made
 * with a Windows path, and its effect is then looked up through the matching host path. The
 * fixture ties the two together by deriving both names from one folder per test, and it makes that
 * folder current so that relative names resolve there too. Tables of cases drive most tests, and
 * the last error is read straight after the call it belongs to, since a later call may change it.
 * Sharing and lock rules are checked between handles and again from child processes. The wildcard
 * and time conversion tests touch no files and do without the fixture.
 */
#include <platform/kernel.h>

#include "kernel/hostpath.h"
#include "kernel/wildcard.h"

#include <tvtest/sandbox.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform::kernel;

namespace {

// Each test works in a folder of its own on drive C and starts in it.
class Files : public ::testing::Test {
protected:
    // The folder name joins suite and test name, so two tests never meet in one folder, for
    // example FT_Files_CopyMoveDelete. The current folder belongs to the whole process, which is
    // why the old one is kept for TearDown.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::string("FT_") + info->test_suite_name() + "_" + info->name();
        // Googletest puts slashes into the names of parameterized tests; left in, they would make
        // nested folders, and the Windows and host names would no longer be one plain component.
        for (char& c : folder_) {
            if (c == '/') c = '_';
        }
        // The folder must exist before it can be made current, because current_path throws on a
        // missing one. A folder that is already there is accepted with its contents.
        std::filesystem::create_directories(Host(""));
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(Host(""));
    }
    // Goes back to the saved folder because tests move around with SetCurrentDirectoryA. The
    // test's folder and files are left in place.
    void TearDown() override { std::filesystem::current_path(saved_); }

    // Windows and host names of a file in the test's folder.
    std::string Win(const std::string& name) const { return "C:\\" + folder_ + (name.empty() ? "" : "\\" + name); }
    // An empty name gives the folder itself, without a trailing slash. The name goes in as it is,
    // so subfolders are written with a forward slash here and with a backslash in Win.
    std::string Host(const std::string& name) const {
        return tvtest::DriveC() + "/" + folder_ + (name.empty() ? "" : "/" + name);
    }
    // Writes through the host, not through the calls under test, so a test's starting state
    // doesn't depend on the code it checks.
    void Make(const std::string& name, const std::string& text) const { tvtest::WriteHostFile(Host(name), text); }

    // Fixes the arguments that most tests don't vary: default security, normal attributes and no
    // template. The caller closes the handle it gets; tests that need flags or other attributes
    // call CreateFileA themselves.
    static HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string folder_;
    std::filesystem::path saved_;
};

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Call this before anything else that may set the last error, including a CloseHandle in between.
DWORD Err() { return GetLastError(); }

}  // namespace

// Runs each disposition against a missing and an existing file. The two ALWAYS forms succeed on an
// existing file yet report ERROR_ALREADY_EXISTS, which is how a caller learns that the file was
// there before.
TEST_F(Files, CreateDispositions) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;  // last error after the call
        // Null means that the file must not exist after the call, while an empty string means that
        // it exists with no bytes.
        const char* contentAfter;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    int n = 0;
    for (const auto& k : cases) {
        // A fresh name for each row keeps a file made by one row from changing the "exists" state
        // of the next.
        const std::string name = "d" + std::to_string(n++) + ".txt";
        if (k.exists) Make(name, "old");
        // An unlikely value is planted so that the ERROR_SUCCESS rows prove the call itself resets
        // the last error instead of leaving an old one standing.
        SetLastError(12345);
        HANDLE h = Open(Win(name), kRW, 0, k.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, k.opens) << name;
        EXPECT_EQ(Err(), k.error) << name;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (k.contentAfter) {
            EXPECT_EQ(tvtest::ReadHostFile(Host(name)), k.contentAfter) << name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(Host(name))) << name;
        }
    }
    // Truncating needs write access.
    Make("ro.txt", "x");
    EXPECT_EQ(Open(Win("ro.txt"), GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // 9 is no disposition. The file is missing as well, so the expected error shows that the
    // argument is judged before the name is looked up.
    EXPECT_EQ(Open(Win("x.txt"), GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Only a missing last component counts as "file not found"; a missing folder, a file used as a
// folder, an unknown drive or an empty name count as "path not found". Opening, querying and
// deleting must agree on the error for each name.
TEST_F(Files, MissingFileAndMissingFolderGiveDifferentErrors) {
    Make("here.txt", "x");
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        {Win("missing.txt"), ERROR_FILE_NOT_FOUND},
        {Win("nodir\\missing.txt"), ERROR_PATH_NOT_FOUND},
        {Win("here.txt\\below.txt"), ERROR_PATH_NOT_FOUND},
        {"Q:\\nothing.txt", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {Win("bad|name.txt"), ERROR_INVALID_NAME},
        {Win("star*.txt"), ERROR_INVALID_NAME},
    };
    for (const auto& k : cases) {
        SetLastError(0);
        EXPECT_EQ(Open(k.path, GENERIC_READ, kShareRW, OPEN_EXISTING), INVALID_HANDLE_VALUE) << k.path;
        EXPECT_EQ(Err(), k.error) << "CreateFile " << k.path;
        EXPECT_EQ(GetFileAttributesA(k.path.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(Err(), k.error) << "GetFileAttributes " << k.path;
        EXPECT_FALSE(DeleteFileA(k.path.c_str()));
        EXPECT_EQ(Err(), k.error) << "DeleteFile " << k.path;
    }
    WIN32_FIND_DATAA fd;
    // The same split holds for searches: a missing folder is a path error, while a folder without
    // a match is a file error.
    EXPECT_EQ(FindFirstFileA(Win("nodir\\*.*").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Win("*.none").c_str(), &fd), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CreateDirectoryA(Win("nodir\\sub").c_str(), nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Changing to a missing folder gives the file error, since the folder is itself the last
    // component here. An existing file gives ERROR_DIRECTORY instead.
    EXPECT_FALSE(SetCurrentDirectoryA(Win("nodir").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA(Win("here.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_EQ(Open(Win(""), GENERIC_READ, kShareRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a folder is not a file";
}

TEST_F(Files, NamesAreFoundInAnyCaseAndWithEitherSeparator) {
    Make("Mixed.Txt", "content");
    // Differs from the name on disk in three ways at once: a lower-case drive letter, forward
    // slashes and capitals in the file name.
    const std::string spelt = "c:/" + folder_ + "/MIXED.TXT";
    HANDLE h = Open(spelt, GENERIC_READ, kShareRW, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    // The string is built from the count because ReadFile adds no terminator.
    EXPECT_EQ(std::string(buf, got), "content");
    CloseHandle(h);
    // Trailing dots and blanks are not part of a Windows name.
    EXPECT_NE(GetFileAttributesA((Win("mixed.txt. ")).c_str()), INVALID_FILE_ATTRIBUTES);
    // A relative name never climbs above its drive's root.
    EXPECT_EQ(HostPath("..\\..\\..\\..\\..\\x"), tvtest::DriveC() + "/x");
}

// Follows one handle through writes, seeks, truncation and reads at explicit offsets. The steps
// build on each other's position and file size, so they can't be reordered freely.
TEST_F(Files, ReadWriteAndFilePointer) {
    HANDLE h = Open(Win("rw.bin"), kRW, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    // The rows run in order on one handle. After -5 from the end of 11 bytes the position is 6,
    // and +2 makes it 8. Then -9 would give -1, so it is refused. Position 20 lies past the end
    // and is allowed.
    struct Seek {
        LONG distance;
        DWORD method;
        DWORD expect;
        DWORD error;
    } seeks[] = {
        {6, FILE_BEGIN, 6, 0},
        {-5, FILE_END, 6, 0},
        {2, FILE_CURRENT, 8, 0},
        {-9, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
        {20, FILE_BEGIN, 20, 0},
    };
    for (const auto& s : seeks) {
        SetLastError(0);
        EXPECT_EQ(SetFilePointer(h, s.distance, nullptr, s.method), s.expect) << s.distance;
        if (s.error) {
            EXPECT_EQ(Err(), s.error) << s.distance;
        }
    }
    // At the end a read succeeds with no bytes.
    char buf[32];
    // The position is 20, beyond the 11 bytes written. Seeking there alone must not have
    // lengthened the file, or this read would return bytes.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(done, 0u);
    SetFilePointer(h, 6, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, buf, 5, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "world");

    // A position past 4 GiB needs the high part.
    LONG high = 1;
    // The high part is both input and output: 1 and 16 together stand for 4294967296 + 16. The
    // return value carries only the low 32 bits.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Without a high part there is no place to return the upper half of the current position, so
    // even a query that moves nothing has to fail.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A low part of all ones is a position, told apart by the last error.
    high = 0;
    // The position asked for is 4294967295, whose low part equals the failure value. Planting 99
    // shows that success clears the last error, the one sign that tells the two apart.
    SetLastError(99);
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(Err(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(high, 0);

    // SetEndOfFile cuts at the current position, so moving to 5 first leaves "hello".
    SetFilePointer(h, 5, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    // Starts at 7 so that the zero checked below must have been written by the call.
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
    EXPECT_TRUE(FlushFileBuffers(h));

    // Overlapped offsets on a synchronous handle; the end reads as EOF.
    OVERLAPPED ov{};
    // The offset in the record overrides the file pointer: three bytes from offset 1 of "hello"
    // are "ell".
    ov.u.s.Offset = 1;
    EXPECT_TRUE(ReadFile(h, buf, 3, &done, &ov));
    EXPECT_EQ(std::string(buf, done), "ell");
    // With an OVERLAPPED record a read past the end fails with ERROR_HANDLE_EOF, whereas the plain
    // read at position 20 above succeeded with zero bytes.
    ov.u.s.Offset = 50;
    EXPECT_FALSE(ReadFile(h, buf, 3, &done, &ov));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(tvtest::ReadHostFile(Host("rw.bin")), "hello");
}

// Access is judged by what each handle was opened with, not by what the file allows: both handles
// name the same writable file.
TEST_F(Files, AccessRightsAndBadHandles) {
    Make("a.txt", "abc");
    HANDLE r = Open(Win("a.txt"), GENERIC_READ, kShareRW, OPEN_EXISTING);
    HANDLE w = Open(Win("a.txt"), GENERIC_WRITE, kShareRW, OPEN_EXISTING);
    ASSERT_NE(r, INVALID_HANDLE_VALUE);
    ASSERT_NE(w, INVALID_HANDLE_VALUE);
    char buf[4];
    // The count starts at 5 to show that a refused write sets it to zero rather than leaving the
    // caller's old value.
    DWORD done = 5;
    EXPECT_FALSE(WriteFile(r, "x", 1, &done, nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(ReadFile(w, buf, 1, &done, nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(r));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(r);
    CloseHandle(w);
    // Besides null and INVALID_HANDLE_VALUE this tries r, which was closed just above. No handle
    // is opened in between, so its value can't have been given out again.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), r, INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buf, 1, &done, nullptr));
        EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

// Two opens fit together only if each one's access is allowed by the other's share mode, so the
// check runs both ways. In the third row the first handle shares everything, yet the second fails
// because it won't share with the writer that is already there.
TEST_F(Files, SharingModesBetweenHandles) {
    // In the last row the first open asks for no access at all, so its share mode of 0 blocks
    // nobody.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool secondOpens;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareRW, false},
        {kRW, kShareRW, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_READ, 0, GENERIC_READ, kShareRW, false},
        {GENERIC_WRITE, kShareRW, GENERIC_WRITE, kShareRW, true},
        // The named-lock file: open for both, shared for reading only.
        {kRW, FILE_SHARE_READ, kRW, FILE_SHARE_READ, false},
        {kRW, FILE_SHARE_READ, GENERIC_READ, kShareRW, true},
        {0, 0, kRW, kShareRW, true},
    };
    Make("s.txt", "keep");
    for (const auto& k : cases) {
        HANDLE first = Open(Win("s.txt"), k.access1, k.share1, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(Win("s.txt"), k.access2, k.share2, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, k.secondOpens) << k.access1 << "/" << k.share1 << " then "
                                                                 << k.access2 << "/" << k.share2;
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        } else {
            // The second handle has to go before the child runs, so that the child is measured
            // against the first one alone.
            CloseHandle(second);
        }
        // And from another process just the same.
        const int child = tvtest::RunInChild([&] {
            // The child reports 0 for a sharing violation, 1 for a successful open and 2 for some
            // other error, so a failure for the wrong reason doesn't pass as a refusal.
            HANDLE h = Open(Win("s.txt"), k.access2, k.share2, OPEN_EXISTING);
            if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 2;
            CloseHandle(h);
            return 1;
        });
        EXPECT_EQ(child, k.secondOpens ? 1 : 0);
        CloseHandle(first);
    }
    // A refused CREATE_ALWAYS leaves the file as it was.
    HANDLE holder = Open(Win("s.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // The share check has to come before the truncation; otherwise a failed open would still empty
    // the file, and "keep" would be gone.
    EXPECT_EQ(Open(Win("s.txt"), GENERIC_WRITE, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(tvtest::ReadHostFile(Host("s.txt")), "keep");
    // Deleting and renaming need the holder to share deletion.
    EXPECT_FALSE(DeleteFileA(Win("s.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(Win("s.txt").c_str(), Win("t.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);
    // The holder now adds FILE_SHARE_DELETE, and the deletion that was refused above goes through
    // while the handle is still open.
    holder = Open(Win("s.txt"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
    EXPECT_TRUE(DeleteFileA(Win("s.txt").c_str()));
    CloseHandle(holder);
}

// Locks belong to the handle that took them, so two handles in one process exclude each other like
// two programs. LockFile takes offset low, offset high, length low and length high, and never
// waits.
TEST_F(Files, ByteRangeLocksBetweenHandles) {
    Make("l.bin", std::string(64, 'x'));
    HANDLE a = Open(Win("l.bin"), kRW, kShareRW, OPEN_EXISTING);
    HANDLE b = Open(Win("l.bin"), kRW, kShareRW, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Covers bytes 0 to 9. A request for 5 to 14 through b overlaps it and fails, while 10 to 14
    // only touches it and is granted.
    ASSERT_TRUE(LockFile(a, 0, 0, 10, 0));
    EXPECT_FALSE(LockFile(a, 5, 0, 2, 0)) << "an exclusive lock may not overlap the handle's own";
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFile(b, 5, 0, 10, 0));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(LockFile(b, 10, 0, 5, 0));
    char buf[4];
    DWORD done = 0;
    // Locks bind plain reads and writes too: b's file pointer is still at 0, inside the range a
    // has locked.
    EXPECT_FALSE(ReadFile(b, buf, 4, &done, nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(WriteFile(b, "y", 1, &done, nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(ReadFile(a, buf, 4, &done, nullptr)) << "the holder reads its own range";
    EXPECT_FALSE(UnlockFile(a, 0, 0, 5, 0)) << "only the exact range unlocks";
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(a, 0, 0, 10, 0));
    EXPECT_FALSE(UnlockFile(a, 0, 0, 10, 0));
    // Shows that a's range is really free after the exact unlock, and that the refused partial
    // unlock left nothing behind.
    EXPECT_TRUE(LockFile(b, 0, 0, 10, 0));
    EXPECT_TRUE(UnlockFile(b, 0, 0, 10, 0));
    EXPECT_TRUE(UnlockFile(b, 10, 0, 5, 0));

    // Shared locks: readers together, no writer, not even the holder.
    OVERLAPPED at{};
    // For the Ex calls the offset comes from this record, so both handles lock the same bytes from
    // 20 on.
    at.u.s.Offset = 20;
    ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 8, 0, &at));
    ASSERT_TRUE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY, 0, 8, 0, &at));
    EXPECT_FALSE(LockFileEx(b, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 4, 0, &at));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    OVERLAPPED write20{};
    write20.u.s.Offset = 20;
    // A shared lock refuses writes even through a handle that holds it; only reads stay possible,
    // as b shows next.
    EXPECT_FALSE(WriteFile(a, "z", 1, &done, &write20));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(ReadFile(b, buf, 1, &done, &write20));
    // Two shared locks on one range need two unlocks.
    ASSERT_TRUE(LockFileEx(a, LOCKFILE_FAIL_IMMEDIATELY, 0, 8, 0, &at));
    // Shared locks on 20 to 27 now stand at two for a and one for b. After one unlock each, a
    // still has one, which keeps out b's exclusive request until a unlocks again.
    EXPECT_TRUE(UnlockFileEx(a, 0, 8, 0, &at));
    EXPECT_TRUE(UnlockFileEx(b, 0, 8, 0, &at));
    EXPECT_FALSE(LockFile(b, 20, 0, 1, 0)) << "a's second shared lock still holds";
    EXPECT_TRUE(UnlockFileEx(a, 0, 8, 0, &at));
    EXPECT_TRUE(LockFile(b, 20, 0, 1, 0));
    EXPECT_FALSE(LockFileEx(a, 0, 1, 8, 0, &at)) << "reserved must be zero";
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Closing a handle lets go of its locks.
    ASSERT_TRUE(LockFile(a, 40, 0, 4, 0));
    CloseHandle(a);
    EXPECT_TRUE(LockFile(b, 40, 0, 4, 0));
    CloseHandle(b);
}

// Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the range. The outcome has to be the same
// whether the thread asks before or after the unlock: b ends up with the lock.
TEST_F(Files, WaitingLockIsGrantedOnceTheHolderUnlocks) {
    Make("w.bin", "0123456789");
    HANDLE a = Open(Win("w.bin"), kRW, kShareRW, OPEN_EXISTING);
    HANDLE b = Open(Win("w.bin"), kRW, kShareRW, OPEN_EXISTING);
    ASSERT_TRUE(LockFile(a, 0, 0, 4, 0));
    BOOL granted = FALSE;
    std::thread waiter([&] {
        OVERLAPPED at{};
        granted = LockFileEx(b, LOCKFILE_EXCLUSIVE_LOCK, 0, 4, 0, &at);
    });
    EXPECT_TRUE(UnlockFile(a, 0, 0, 4, 0));
    // The join must come before granted is read, since the other thread writes it without further
    // synchronization.
    waiter.join();
    EXPECT_TRUE(granted);
    // Now a is refused, which proves that b holds the range and didn't merely return from the wait
    // with success.
    EXPECT_FALSE(LockFile(a, 0, 0, 1, 0));
    CloseHandle(a);
    CloseHandle(b);
}

// The parent holds bytes 0 to 15. A child asking for 15 to 18 meets the last of them, and one
// asking for 16 to 19 meets none. Byte 100 lies past the 32-byte file and can still be locked.
TEST_F(Files, ByteRangeLocksBetweenProcesses) {
    Make("p.bin", std::string(32, 'x'));
    HANDLE h = Open(Win("p.bin"), kRW, kShareRW, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(LockFile(h, 0, 0, 16, 0));
    struct Case {
        DWORD offset, length;
        int expect;  // 0 locked, 1 refused with ERROR_LOCK_VIOLATION
    } cases[] = {{0, 1, 1}, {15, 4, 1}, {16, 4, 0}, {100, 1, 0}};
    for (const auto& k : cases) {
        // Codes 8 and 9 stand apart from the expected 0 and 1, so a failed open or an unexpected
        // error can't look like a result. A lock that a child gets ends with that child and
        // doesn't disturb the next row.
        const int rc = tvtest::RunInChild([&] {
            HANDLE c = Open(Win("p.bin"), kRW, kShareRW, OPEN_EXISTING);
            if (c == INVALID_HANDLE_VALUE) return 9;
            if (LockFile(c, k.offset, 0, k.length, 0)) return 0;
            return GetLastError() == ERROR_LOCK_VIOLATION ? 1 : 8;
        });
        EXPECT_EQ(rc, k.expect) << k.offset;
    }
    // A lock dies with the process that held it.
    ASSERT_EQ(tvtest::RunInChild([&] {
                  // The child leaves with the lock held and the handle open, so the release has to
                  // come from the end of the process.
                  HANDLE c = Open(Win("p.bin"), kRW, kShareRW, OPEN_EXISTING);
                  return LockFile(c, 20, 0, 4, 0) ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(LockFile(h, 20, 0, 4, 0));
    CloseHandle(h);
}

// The file is there while the handle is open and vanishes with CloseHandle, with no DeleteFileA
// involved.
TEST_F(Files, DeleteOnCloseAndTheNullDevice) {
    HANDLE h = CreateFileA(Win("gone.tmp").c_str(), kRW, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(std::filesystem::exists(Host("gone.tmp")));
    CloseHandle(h);
    EXPECT_FALSE(std::filesystem::exists(Host("gone.tmp")));
    // NUL needs no drive or folder, takes all bytes written and reports itself as a character
    // device, not a disk file.
    HANDLE nul = Open("NUL", kRW, kShareRW, OPEN_EXISTING);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(nul, "abc", 3, &done, nullptr));
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
    CloseHandle(nul);
}

TEST(Wildcard, WindowsRules) {
    // The rows with several stars need the matcher to try again: for "*b" against "bab", stopping
    // at the first b would leave "ab" unmatched. Control characters in a pattern stand only for
    // themselves and must not act as wildcards.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".profile", true},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"a?", "a", true},
        {"a?", "ab", true},
        {"a?", "abc", false},
        {"a??.cfg", "a.cfg", true},
        {"a??.cfg", "abc.cfg", true},
        {"*.tx?", "x.tx", true},
        {"*.tx?", "x.txt", true},
        {"tl*.tmp", "TL1A2B.TMP", true},
        {"tl*.tmp", "xtl1.tmp", false},
        {"TELNET.CFG", "telnet.cfg", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"*b", "bab", true},
        {"*a", "bab", false},
        {"\x03", "\x03", true},
        {"\x03", "a", false},
        {"x\x01", "xyz", false},
    };
    for (const auto& k : cases) EXPECT_EQ(MatchWildcard(k.pattern, k.name), k.match) << k.pattern << " " << k.name;
    EXPECT_TRUE(HasWildcard("a*"));
    EXPECT_FALSE(HasWildcard("a.b"));
}

TEST_F(Files, FindFirstAndNext) {
    Make("One.txt", "1");
    Make("two.TXT", "22");
    Make("three.cfg", "333");
    Make(".hidden", "");
    std::filesystem::create_directories(Host("Sub"));
    // Taking away the host's write permission is what makes the file show up as read-only in the
    // listing.
    chmod(Host("three.cfg").c_str(), 0444);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(Win("*.*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    std::map<std::string, WIN32_FIND_DATAA> byName;
    // FindFirstFileA has already filled in the first entry, so it must be used before
    // FindNextFileA overwrites the record.
    do {
        names.push_back(fd.cFileName);
        byName[fd.cFileName] = fd;
        EXPECT_STREQ(fd.cAlternateFileName, "");
    } while (FindNextFileA(h, &fd));
    // Has to follow the loop directly: the error tells a finished search from one that broke off.
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_FALSE(FindNextFileA(h, &fd));
    EXPECT_TRUE(FindClose(h));
    // A closed search handle is known to be closed, so the second close fails instead of doing
    // harm to another search.
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The vectors are compared in order, so the entries must come out sorted with the two dot
    // entries first, whatever order the host lists them in.
    const std::vector<std::string> expected = {".", "..", ".hidden", "One.txt", "Sub", "three.cfg", "two.TXT"};
    EXPECT_EQ(names, expected);
    // Compared for equality, not by bit: a folder doesn't carry the archive bit that ordinary
    // files have.
    EXPECT_EQ(byName["Sub"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(byName[".hidden"].dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(byName["three.cfg"].dwFileAttributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(byName["two.TXT"].nFileSizeLow, 2u);
    EXPECT_EQ(byName["two.TXT"].nFileSizeHigh, 0u);
    EXPECT_NE(byName["two.TXT"].ftLastWriteTime.dwHighDateTime, 0u);

    // A pattern in any case; a plain name finds that one file.
    h = FindFirstFileA(Win("*.TXT").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "One.txt");
    ASSERT_TRUE(FindNextFileA(h, &fd));
    EXPECT_STREQ(fd.cFileName, "two.TXT");
    EXPECT_FALSE(FindNextFileA(h, &fd));
    FindClose(h);
    h = FindFirstFileA(Win("THREE.CFG").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "three.cfg");
    FindClose(h);
    // Relative patterns search the current folder; a drive's root has no
    // "." or ".." entries.
    h = FindFirstFileA("*.cfg", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "three.cfg");
    FindClose(h);
    // The root listing is walked to its end, since a dot entry anywhere in it would be wrong.
    h = FindFirstFileA("C:\\*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        EXPECT_STRNE(fd.cFileName, ".");
        EXPECT_STRNE(fd.cFileName, "..");
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // Gives back write permission, as the fixture leaves the file behind and a read-only one could
    // not be rewritten if the same folder were used again.
    chmod(Host("three.cfg").c_str(), 0644);
}

// Host names are UTF-8, while the A calls use one byte per character. The two bytes C3 BC on disk
// therefore appear as the single byte FC, and names given by the caller are converted the other
// way.
TEST_F(Files, FindShowsHostNamesInTheCodePage) {
    Make("M\xC3\xBCller.txt", "x");
    Make("\xE6\x97\xA5.txt", "x");
    WIN32_FIND_DATAA fd;
    // DC is the capital of FC, so the match has to ignore case beyond plain ASCII letters as well.
    HANDLE h = FindFirstFileA(Win("m\xDC*.TXT").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "M\xFCller.txt");
    FindClose(h);
    // The second file's name is one character that the code page lacks. It is shown as a question
    // mark, and it counts as a single character for the pattern, not as its three UTF-8 bytes.
    h = FindFirstFileA(Win("?.txt").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "?.txt");
    FindClose(h);
    // A new file gets its name in the host's spelling.
    HANDLE f = Open(Win("caf\xE9.txt"), kRW, 0, CREATE_NEW);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_TRUE(std::filesystem::exists(Host("caf\xC3\xA9.txt")));
    // The source is found although E9 and C9 differ in case, and the target's capital is stored as
    // C3 89 on the host.
    EXPECT_TRUE(MoveFileA(Win("CAF\xC9.TXT").c_str(), Win("Caf\xC9.txt").c_str()));
    EXPECT_TRUE(std::filesystem::exists(Host("Caf\xC3\x89.txt")));
}

TEST_F(Files, AttributesAndReadOnlyFiles) {
    Make("f.txt", "x");
    Make(".dot", "x");
    // A file with nothing special set reports the archive bit rather than FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(GetFileAttributesA(Win("f.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA(Win("").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(GetFileAttributesA(Win(".dot").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // Setting read-only on a folder succeeds, but the attribute doesn't show afterwards. Files can
    // still be made in the folder, as the end of this test does.
    EXPECT_TRUE(SetFileAttributesA(Win("").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(Win("").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    ASSERT_TRUE(SetFileAttributesA(Win("f.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesA(Win("f.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(Win("f.txt"), GENERIC_WRITE, kShareRW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Only read access is asked for, but CREATE_ALWAYS would empty the file, so the read-only
    // attribute still refuses it.
    EXPECT_EQ(Open(Win("f.txt"), GENERIC_READ, kShareRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA(Win("f.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE r = Open(Win("f.txt"), GENERIC_READ, kShareRW, OPEN_EXISTING);
    EXPECT_NE(r, INVALID_HANDLE_VALUE);
    CloseHandle(r);
    // NORMAL means "no attributes": it takes read-only away again, which is what lets the deletion
    // below succeed.
    ASSERT_TRUE(SetFileAttributesA(Win("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(Win("f.txt").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileA(Win("f.txt").c_str()));
    EXPECT_FALSE(SetFileAttributesA(Win("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A new file asked to be read-only is writable through its own handle.
    HANDLE h = CreateFileA(Win("new.txt").c_str(), kRW, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "ok", 2, &done, nullptr));
    CloseHandle(h);
    // The attribute applies to later opens. The handle that created the file could write to it,
    // and the file shows as read-only afterwards.
    EXPECT_TRUE(GetFileAttributesA(Win("new.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(Win("new.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, CopyMoveDelete) {
    Make("src.txt", "data");
    // utimensat takes the access time first and the last-write time second. An old fixed time
    // can't be confused with the moment of the copy.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, Host("src.txt").c_str(), old, 0);
    EXPECT_TRUE(CopyFileA(Win("src.txt").c_str(), Win("dst.txt").c_str(), TRUE));
    EXPECT_EQ(tvtest::ReadHostFile(Host("dst.txt")), "data");
    struct stat st;
    ASSERT_EQ(stat(Host("dst.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << "the copy keeps the last-write time";
    // The target gets a text of its own, so a refused copy that had written anything would be
    // noticed.
    Make("dst.txt", "other");
    EXPECT_FALSE(CopyFileA(Win("src.txt").c_str(), Win("dst.txt").c_str(), TRUE));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(tvtest::ReadHostFile(Host("dst.txt")), "other");
    // The last argument FALSE allows overwriting. The new text must turn up in dst.txt, so the
    // different spelling has to find the existing file and not make a second one.
    EXPECT_TRUE(CopyFileA(Win("src.txt").c_str(), Win("DST.TXT").c_str(), FALSE));
    EXPECT_EQ(tvtest::ReadHostFile(Host("dst.txt")), "data");
    EXPECT_FALSE(CopyFileA(Win("none.txt").c_str(), Win("x.txt").c_str(), FALSE));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Both names lead to one file. Opening the target for writing would empty the source before it
    // was read, so the call has to notice this first; the contents are checked below.
    EXPECT_FALSE(CopyFileA(Win("src.txt").c_str(), Win("SRC.txt").c_str(), FALSE)) << "a file onto itself";
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(tvtest::ReadHostFile(Host("src.txt")), "data");
    HANDLE writer = Open(Win("src.txt"), GENERIC_WRITE, kShareRW, OPEN_EXISTING);
    EXPECT_TRUE(CopyFileA(Win("src.txt").c_str(), Win("copy2.txt").c_str(), TRUE)) << "a shared writer allows copies";
    CloseHandle(writer);

    EXPECT_FALSE(MoveFileA(Win("src.txt").c_str(), Win("dst.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The same move that was just refused succeeds once replacing is allowed, and the source name
    // is gone.
    EXPECT_TRUE(MoveFileExA(Win("src.txt").c_str(), Win("dst.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(std::filesystem::exists(Host("src.txt")));
    EXPECT_TRUE(MoveFileA(Win("dst.txt").c_str(), Win("Renamed.TXT").c_str()));
    // Looking up the new name in any case finds the source itself, which must not count as an
    // existing target.
    EXPECT_TRUE(MoveFileA(Win("renamed.txt").c_str(), Win("RENAMED.txt").c_str())) << "a change of case only";
    EXPECT_TRUE(std::filesystem::exists(Host("RENAMED.txt")));
    EXPECT_FALSE(std::filesystem::exists(Host("Renamed.TXT")));
    EXPECT_FALSE(MoveFileA(Win("none.txt").c_str(), Win("x.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(MoveFileA(Win("RENAMED.txt").c_str(), Win("nodir\\x.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(DeleteFileA(Win("renamed.TXT").c_str()));
    EXPECT_FALSE(DeleteFileA(Win("renamed.TXT").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, Directories) {
    EXPECT_TRUE(CreateDirectoryA(Win("D").c_str(), nullptr));
    // Names that differ only in case collide, so "d" can't be made beside "D".
    EXPECT_FALSE(CreateDirectoryA(Win("d").c_str(), nullptr));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    Make("D/f.txt", "x");
    EXPECT_FALSE(RemoveDirectoryA(Win("D").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA(Win("D\\f.txt").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIRECTORY));
    // Deleting a folder as a file is an access error, the same one that opening a folder gives,
    // while removing a file as a folder is ERROR_DIRECTORY.
    EXPECT_FALSE(DeleteFileA(Win("D").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileA(Win("D\\f.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(Win("d").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(Win("d").c_str()));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, TemporaryFiles) {
    char path[MAX_PATH];
    const DWORD len = GetTempPathA(MAX_PATH, path);
    ASSERT_GT(len, 0u);
    EXPECT_EQ(len, std::strlen(path));
    EXPECT_EQ(path[len - 1], '\\');
    // The folder comes from TMPDIR, turned into its Windows name with one backslash added, so the
    // variable has to be set when the test runs.
    EXPECT_EQ(std::string(path), WindowsPath(std::getenv("TMPDIR")) + "\\");
    char tiny[2] = {'?', '?'};
    // On success the length leaves out the terminator; when the buffer is too small the result is
    // the needed size with it, hence len + 1. The buffer must stay untouched.
    EXPECT_EQ(GetTempPathA(2, tiny), len + 1) << "too small: the size needed, terminator included";
    EXPECT_EQ(tiny[0], '?');

    // A set drops duplicates, so its size of 3 at the end proves that the three names differ.
    std::set<std::string> made;
    for (int i = 0; i < 3; ++i) {
        char name[MAX_PATH];
        // With 0 as the number the call picks one itself and creates the file, empty and
        // accessible to its owner only. The file name carries the returned number in capital hex
        // digits without padding.
        const UINT unique = GetTempFileNameA(path, "tll", 0, name);
        ASSERT_NE(unique, 0u);
        const std::string n(name);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", unique);
        EXPECT_EQ(n, std::string(path) + "tll" + hex + ".TMP");
        made.insert(n);
        struct stat st;
        ASSERT_EQ(stat(HostPath(n).c_str(), &st), 0) << n;
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
    }
    EXPECT_EQ(made.size(), 3u);
    for (const auto& n : made) EXPECT_TRUE(DeleteFileA(n.c_str()));

    // A given number names the file without making it; the prefix keeps
    // three characters at most.
    char name[MAX_PATH];
    // With a number given, it comes straight back: "prefix" is cut to "pre", and 0x1A2B makes
    // pre1A2B.TMP.
    EXPECT_EQ(GetTempFileNameA(Win("").c_str(), "prefix", 0x1A2B, name), 0x1A2Bu);
    EXPECT_EQ(std::string(name), Win("pre1A2B.TMP"));
    EXPECT_FALSE(std::filesystem::exists(Host("pre1A2B.TMP")));
    EXPECT_EQ(GetTempFileNameA(Win("nodir").c_str(), "tl", 0, name), 0u);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_DIRECTORY));
    // A taken number is skipped.
    EXPECT_NE(GetTempFileNameA(Win("").c_str(), "tl", 0, name), 0u);
    // A search from the end that may only start at 0 is a test for "begins with".
    EXPECT_EQ(std::string(name).rfind(Win("tl"), 0), 0u);
}

TEST_F(Files, FullPathNames) {
    std::filesystem::create_directories(Host("Sub"));
    ASSERT_TRUE(SetCurrentDirectoryA(Win("sub").c_str()));
    // The current folder was set as "sub", but results are expected with the spelling on disk,
    // "Sub".
    const std::string here = Win("Sub");
    // Names are worked out as text; apart from the current folder nothing in them has to exist.
    // Going up stops at the root, which is \\srv\share for a network name. A path with a trailing
    // backslash has no file part. Drive Q has no current folder, so "Q:rel" starts at its root.
    struct Case {
        const char* in;
        std::string out;
        const char* filePart;  // null: none
    } cases[] = {
        {"a.txt", here + "\\a.txt", "a.txt"},
        {"..\\b.txt", Win("b.txt"), "b.txt"},
        {".\\x\\..\\y", here + "\\y", "y"},
        {"\\x\\y", "C:\\x\\y", "y"},
        {"C:/a//b/./c", "C:\\a\\b\\c", "c"},
        {"c:\\..\\..", "C:\\", nullptr},
        {"C:\\dir\\", "C:\\dir\\", nullptr},
        {"name. ", here + "\\name", "name"},
        {"C:rel", here + "\\rel", "rel"},
        {"Q:rel", "Q:\\rel", "rel"},
        {"\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b", "b"},
    };
    for (const auto& k : cases) {
        char buf[MAX_PATH];
        // Starts as a non-null value that is never followed, so a null afterwards must have been
        // stored by the call.
        char* part = reinterpret_cast<char*>(1);
        const DWORD n = GetFullPathNameA(k.in, MAX_PATH, buf, &part);
        EXPECT_EQ(std::string(buf), k.out) << k.in;
        EXPECT_EQ(n, k.out.size()) << k.in;
        if (k.filePart) {
            EXPECT_STREQ(part, k.filePart) << k.in;
        } else {
            EXPECT_EQ(part, nullptr) << k.in;
        }
    }
    char small[4] = "old";
    // The size needed is the folder's length plus 7: six characters for the backslash and "a.txt",
    // and one for the terminator.
    EXPECT_EQ(GetFullPathNameA("a.txt", 4, small, nullptr), here.size() + 7);
    EXPECT_STREQ(small, "old");
    EXPECT_EQ(GetFullPathNameA("", MAX_PATH, small, nullptr), 0u);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(Files, CurrentWindowsAndSystemFolders) {
    ASSERT_TRUE(SetCurrentDirectoryA(Win("").c_str()));
    char buf[MAX_PATH];
    // A successful call returns the length without the terminator, a short buffer the size with
    // it. A null buffer of size 0 is therefore a way to ask how much room is needed.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), Win("").size());
    EXPECT_EQ(std::string(buf), Win(""));
    EXPECT_EQ(GetCurrentDirectoryA(3, buf), Win("").size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), Win("").size() + 1);
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\"));
    // The root keeps its backslash, unlike other folders, and the drive letter comes back as a
    // capital.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), 3u);
    EXPECT_STREQ(buf, "C:\\");

    EXPECT_EQ(GetWindowsDirectoryA(buf, MAX_PATH), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    // The path has exactly 10 characters, so a buffer of 10 lacks room for the terminator and the
    // call asks for 11.
    EXPECT_EQ(GetWindowsDirectoryA(buf, 10), 11u);
    EXPECT_EQ(GetSystemDirectoryA(buf, MAX_PATH), 19u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM32");
    EXPECT_TRUE(std::filesystem::is_directory(tvtest::DriveC() + "/WINDOWS/SYSTEM32"));
}

// Drives count from 1 for A, so 3 is C and 26 is Z. Leaving C and coming back must return to the
// folder C had, not to its root.
TEST_F(Files, DrivesKeepTheirCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryA(Win("").c_str()));
    EXPECT_EQ(_getdrive(), 3);
    ASSERT_EQ(_chdrive(26), 0);
    EXPECT_EQ(_getdrive(), 26);
    ASSERT_EQ(_chdrive(3), 0);
    char buf[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buf);
    EXPECT_EQ(std::string(buf), Win("")) << "back in the folder drive C had";
    // Drive 17, which is Q, doesn't exist, and 0 is below the range. Both are refused, and the
    // current drive stays C.
    EXPECT_EQ(_chdrive(17), -1);
    EXPECT_EQ(_chdrive(0), -1);
    EXPECT_EQ(_getdrive(), 3);
}

// There are no separate 8.3 names: a name with blanks and a four-letter extension comes back
// unchanged from both calls. The file still has to exist.
TEST_F(Files, ShortAndLongNamesAreTheNames) {
    Make("A Long Name.text", "x");
    char buf[MAX_PATH];
    const std::string name = Win("A Long Name.text");
    EXPECT_EQ(GetShortPathNameA(name.c_str(), buf, MAX_PATH), name.size());
    EXPECT_EQ(std::string(buf), name);
    EXPECT_EQ(GetLongPathNameA(name.c_str(), buf, MAX_PATH), name.size());
    EXPECT_EQ(GetLongPathNameA(name.c_str(), buf, 3), name.size() + 1);
    EXPECT_EQ(GetShortPathNameA(Win("none").c_str(), buf, MAX_PATH), 0u);
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, Drives) {
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("c:"), static_cast<UINT>(DRIVE_FIXED));
    // Null asks about the current drive, which is C because the fixture starts there.
    EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA("\\\\srv\\share\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    const DWORD drives = GetLogicalDrives();
    // Bit 0 is drive A, so bits 2, 25 and 16 are C, Z and Q.
    EXPECT_TRUE(drives & (1u << 2));
    EXPECT_TRUE(drives & (1u << 25));
    EXPECT_FALSE(drives & (1u << 16));
    char strings[128];
    const DWORD len = GetLogicalDriveStringsA(sizeof strings, strings);
    ASSERT_GT(len, 0u);
    // The buffer holds several strings one after another, each with its own terminator, so this
    // compares only the first.
    EXPECT_STREQ(strings, "C:\\");
    EXPECT_EQ(GetLogicalDriveStringsA(2, strings), len + 1);
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(bps, 512u);
    EXPECT_GT(total, 0u);
    ULARGE_INTEGER avail, totalBytes, freeBytes;
    EXPECT_TRUE(GetDiskFreeSpaceExA(Win("").c_str(), &avail, &totalBytes, &freeBytes));
    EXPECT_GE(totalBytes.QuadPart, freeBytes.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &avail, &totalBytes, &freeBytes));
    EXPECT_EQ(Err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    char fs[16];
    DWORD serial = 0, maxLen = 0, flags = 0;
    EXPECT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, &serial, &maxLen, &flags, fs, sizeof fs));
    EXPECT_EQ(maxLen, 255u);
    EXPECT_STREQ(fs, "NTFS");
}

// A FILETIME counts steps of 100 nanoseconds from the start of 1601, so 0 is 1 January 1601 and
// 10000 ticks make a millisecond. The rows include a leap day in 2000, a century year that is a
// leap year.
TEST(FileTime, ConversionsTable) {
    struct Case {
        ULONGLONG ticks;
        SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
        {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
        {133801632000000000ull, {2025, 1, 3, 1, 0, 0, 0, 0}},
    };
    for (const auto& k : cases) {
        // The braces fill the low half first, then the high half.
        FILETIME ft{static_cast<DWORD>(k.ticks), static_cast<DWORD>(k.ticks >> 32)};
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << k.ticks;
        // Comparing raw bytes works because the structure is eight 16-bit fields without padding.
        // It also checks the day of the week, where 0 is Sunday.
        EXPECT_EQ(std::memcmp(&st, &k.st, sizeof st), 0)
            << k.ticks << ": " << st.wYear << "-" << st.wMonth << "-" << st.wDay << " dow " << st.wDayOfWeek << " "
            << st.wHour << ":" << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds;
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&k.st, &back));
        EXPECT_EQ(CompareFileTime(&back, &ft), 0) << k.ticks;
    }
    // 2001 is no leap year, so 29 February has to be refused rather than carried over to 1 March.
    SYSTEMTIME bad = {2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The top bit makes the count negative when read as a signed number, and such times are
    // refused.
    FILETIME huge{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));

    // As numbers a is 1 and b is 4294967296, so the high half has to decide before the low one.
    FILETIME a{1, 0}, b{0, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    FILETIME local, utc;
    // Only the round trip is checked, because the local value depends on the time zone of the
    // machine.
    ASSERT_TRUE(FileTimeToLocalFileTime(&b, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    EXPECT_EQ(CompareFileTime(&utc, &b), 0);
}

TEST(FileTime, DosDateAndTime) {
    // The day of the week is left at 0 although that date wasn't a Sunday; the conversion to a
    // FILETIME ignores the field.
    SYSTEMTIME st = {2004, 7, 0, 15, 13, 45, 31, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
    // The year is stored as an offset from 1980, so 2004 becomes 24. Seconds are stored halved: 31
    // becomes 15, which reads back as 30.
    EXPECT_EQ(date, static_cast<WORD>((24 << 9) | (7 << 5) | 15));
    EXPECT_EQ(time, static_cast<WORD>((13 << 11) | (45 << 5) | 15)) << "two-second steps";
    FILETIME back;
    ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
    SYSTEMTIME got;
    FileTimeToSystemTime(&back, &got);
    EXPECT_EQ(got.wSecond, 30);
    EXPECT_EQ(got.wYear, 2004);
    // One day before the earliest DOS date, where the year offset would be negative.
    SYSTEMTIME early = {1979, 12, 0, 31, 0, 0, 0, 0};
    SystemTimeToFileTime(&early, &ft);
    EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
    EXPECT_FALSE(DosDateTimeToFileTime(0, 0, &back)) << "month 0 is no date";
}

TEST_F(Files, HandleFileTimes) {
    HANDLE h = Open(Win("t.txt"), kRW, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SYSTEMTIME st = {2001, 9, 0, 9, 8, 7, 6, 500};
    FILETIME when;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &when));
    // The two nulls leave creation and access time alone. The time set here, with its half second,
    // must come back unrounded through the handle, the file information, the attributes and a
    // search.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
    FILETIME created, accessed, written;
    ASSERT_TRUE(GetFileTime(h, &created, &accessed, &written));
    EXPECT_EQ(CompareFileTime(&written, &when), 0);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_EQ(CompareFileTime(&info.ftLastWriteTime, &when), 0);
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(Win("t.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &when), 0);
    EXPECT_FALSE(GetFileAttributesExA(Win("none").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    WIN32_FIND_DATAA fd;
    h = FindFirstFileA(Win("t.txt").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CompareFileTime(&fd.ftLastWriteTime, &when), 0);
    FindClose(h);
}

// OpenFile reports through the record: the full path on success and the error in nErrCode on
// failure. OF_EXIST only tests for the file and leaves nothing open, so the returned value is not
// closed.
TEST_F(Files, OpenFileExistAndSearchOrder) {
    Make("EXIST.CFG", "x");
    OFSTRUCT of;
    HFILE f = OpenFile("exist.cfg", &of, OF_EXIST);
    EXPECT_NE(f, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), Win("EXIST.CFG")) << "the full path, spelt as on disk";
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(of.nErrCode, 0);

    // A bare name is looked for in the Windows and system folders too; the
    // current folder comes before them.
    tvtest::WriteHostFile(tvtest::DriveC() + "/WINDOWS/ft_only_win.ini", "w");
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    tvtest::WriteHostFile(HostPath(sys) + "/ft_only_sys.ini", "s");
    tvtest::WriteHostFile(tvtest::DriveC() + "/WINDOWS/ft_both.ini", "w");
    // The same name lies in the Windows folder with other contents. The path in the record tells
    // which of the two was found.
    Make("ft_both.ini", "here");
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"FT_ONLY_WIN.INI", "C:\\WINDOWS\\ft_only_win.ini"},
        {"ft_only_sys.ini", std::string(sys) + "\\ft_only_sys.ini"},
        {"ft_both.ini", Win("ft_both.ini")},
    };
    for (const auto& k : cases) {
        EXPECT_NE(OpenFile(k.name, &of, OF_EXIST), HFILE_ERROR) << k.name;
        EXPECT_EQ(std::string(of.szPathName), k.path) << k.name;
    }
    EXPECT_EQ(OpenFile("nowhere.ini", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    // The missing folder shows up as a path error here, unlike the bare name above that was
    // searched for and not found.
    EXPECT_EQ(OpenFile(Win("nodir\\x.ini").c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
    // A name with a folder is not searched.
    EXPECT_EQ(OpenFile((Win("") + "\\ft_only_win.ini").c_str(), &of, OF_EXIST), HFILE_ERROR);

    // A file held exclusively exists, but the test reports the violation.
    HANDLE held = Open(Win("EXIST.CFG"), kRW, 0, OPEN_EXISTING);
    EXPECT_EQ(OpenFile(Win("exist.cfg").c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_SHARING_VIOLATION);
    CloseHandle(held);
}

TEST_F(Files, OpenFileModes) {
    OFSTRUCT of;
    // OF_PARSE only works out the full path into the record; it returns 0 and creates nothing.
    EXPECT_EQ(OpenFile("parsed.txt", &of, OF_PARSE), 0);
    EXPECT_EQ(std::string(of.szPathName), Win("parsed.txt"));
    EXPECT_FALSE(std::filesystem::exists(Host("parsed.txt")));

    HFILE f = OpenFile("made.txt", &of, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), Win("made.txt"));
    EXPECT_EQ(_lwrite(f, "abcdef", 6), 6u);
    // A second record keeps the refused open from touching the first one.
    OFSTRUCT other;
    EXPECT_EQ(OpenFile("made.txt", &other, OF_READ), HFILE_ERROR) << "held exclusively";
    EXPECT_EQ(other.nErrCode, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);

    f = OpenFile(Win("MADE.TXT").c_str(), &of, OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[8] = {};
    // From position 2 of "abcdef" only four bytes are left, so asking for 8 returns 4. The buffer
    // starts zeroed, which terminates the text.
    EXPECT_EQ(_llseek(f, 2, FILE_BEGIN), 2);
    EXPECT_EQ(_lread(f, buf, 8), 4u);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR)) << "opened for reading";
    EXPECT_EQ(_llseek(f, -1, FILE_BEGIN), HFILE_ERROR);
    _lclose(f);

    // OF_REOPEN takes the name from the record.
    f = OpenFile(nullptr, &of, OF_REOPEN | OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    _lclose(f);
    // Returns 1 for success, as there is no handle to give back. The reopened handle had to be
    // closed before this.
    EXPECT_EQ(OpenFile(Win("made.txt").c_str(), &of, OF_DELETE), 1);
    EXPECT_FALSE(std::filesystem::exists(Host("made.txt")));
    EXPECT_EQ(OpenFile(Win("made.txt").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFile("x", nullptr, OF_EXIST), HFILE_ERROR);
}

// These calls use HFILE values and return -1 on failure. After ten bytes, going back 4 from the
// end gives position 6, so a request for 8 bytes yields the last 4.
TEST_F(Files, LowLevelHFileCalls) {
    HFILE f = _lcreat(Win("l.txt").c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "0123456789", 10), 10);
    EXPECT_EQ(_llseek(f, 0, FILE_END), 10);
    EXPECT_EQ(_llseek(f, -4, FILE_CURRENT), 6);
    char buf[8] = {};
    EXPECT_EQ(_hread(f, buf, 8), 4);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(_lclose(f), 0);
    f = _lopen(Win("L.TXT").c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    _lclose(f);
    EXPECT_EQ(_lopen(Win("none.txt").c_str(), OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(_lread(HFILE_ERROR, buf, 1), static_cast<UINT>(HFILE_ERROR));
}

TEST_F(Files, SearchPathFindsFilesInGivenFolders) {
    Make("A/one.dat", "1");
    Make("B/two.dat", "2");
    const std::string folders = Win("A") + ";" + Win("B");
    char buf[MAX_PATH];
    char* part = nullptr;
    // The folders are tried in order, and A has no such file. The extension is added because "TWO"
    // has none, and the result takes its spelling from the disk; the returned length leaves out
    // the terminator.
    EXPECT_EQ(SearchPathA(folders.c_str(), "TWO", ".dat", MAX_PATH, buf, &part), Win("B\\two.dat").size());
    EXPECT_EQ(std::string(buf), Win("B\\two.dat"));
    EXPECT_STREQ(part, "two.dat");
    // The name already has an extension, so none is passed. When no folder has the file the result
    // is 0 and the reason is in the last error.
    EXPECT_EQ(SearchPathA(folders.c_str(), "three.dat", nullptr, MAX_PATH, buf, &part), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
