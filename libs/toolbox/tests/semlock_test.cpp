// The named file lock, in one process and between two.
#include "tvtoolbox.h"

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <string>

namespace {

// Follows a lock whose whole state is a line of text in a file: the holder's name under DataFile
// in [Locks], or nothing when it is free. TV_SemLock gives 1 when it takes the lock, 2 when the
// caller has it already, 3 when someone else does and 4 when the file cannot be opened.
// TV_SemUnLock gives 1 when it releases, 2 when nobody held the lock, and 3 and 4 as before. Tests
// set up the file directly and compare its full text afterwards, so unwanted changes show too.
constexpr char kLock[] = "C:\\DATA.LCK";

std::string LockText() { return tvtest::ReadHostFile(tvtest::DriveC() + "/DATA.LCK"); }
void SetLockText(const std::string& text) { tvtest::WriteHostFile(tvtest::DriveC() + "/DATA.LCK", text); }

// Owners are compared without regard to case but over their whole length, so "ALICE" matches alice
// and "alicea" does not. Releasing empties the value and keeps the key. The holder text comes back
// empty when the lock was free, which is why it starts as "junk".
TEST(SemLock, StatesOfOneOwnerAndAnother) {
    DeleteFileA(kLock);
    char holder[128] = "junk";
    EXPECT_EQ(TV_SemLock(kLock, "alice", holder, sizeof holder), 1);
    EXPECT_STREQ(holder, "");
    EXPECT_EQ(LockText(), "[Locks]\r\nDataFile=alice");
    EXPECT_EQ(TV_SemLock(kLock, "ALICE", holder, sizeof holder), 2);
    EXPECT_STREQ(holder, "alice");
    EXPECT_EQ(TV_SemLock(kLock, "bob", holder, sizeof holder), 3);
    EXPECT_STREQ(holder, "alice");
    EXPECT_EQ(TV_SemUnLock(kLock, "bob", holder, 0), 3);
    EXPECT_STREQ(holder, "alice");
    EXPECT_EQ(LockText(), "[Locks]\r\nDataFile=alice");
    EXPECT_EQ(TV_SemUnLock(kLock, "alicea", holder, 0), 3);
    EXPECT_EQ(TV_SemUnLock(kLock, "Alice", holder, 0), 1);
    EXPECT_EQ(LockText(), "[Locks]\r\nDataFile=");
    EXPECT_EQ(TV_SemUnLock(kLock, "alice", holder, 0), 2);
    EXPECT_STREQ(holder, "");
    EXPECT_EQ(TV_SemLock(kLock, "bob", holder, sizeof holder), 1);
    EXPECT_EQ(LockText(), "[Locks]\r\nDataFile=bob");
}

// A missing key goes in behind the section's last key, a missing section at the end of the file.
// Blanks before a holder's name are skipped. Section names are matched with their case, so [locks]
// does not count and a second section is added.
TEST(SemLock, FileLayouts) {
    struct Case {
        std::string before;
        std::string after;  // after locking for "carol"
        int result;
    };
    const std::string tail(3000, 'x');
    const Case cases[] = {
        {"[Other]\r\nA=1\r\n[Locks]\r\nDataFile=\r\n[Next]\r\nB=2\r\n",
         "[Other]\r\nA=1\r\n[Locks]\r\nDataFile=carol\r\n[Next]\r\nB=2\r\n", 1},
        {"[Locks]\r\nOther=1\r\n[Next]\r\n", "[Locks]\r\nOther=1\r\nDataFile=carol\r\n[Next]\r\n", 1},
        {"[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Locks]\r\nDataFile=carol", 1},
        {"[Locks]\r\nDataFile=   alice\r\n", "[Locks]\r\nDataFile=   alice\r\n", 3},
        {"[locks]\r\nDataFile=alice\r\n", "[locks]\r\nDataFile=alice\r\n[Locks]\r\nDataFile=carol", 1},
        // A key of another section is not the lock's.
        {"[Locks]\r\n[Other]\r\nDataFile=alice\r\n", "[Locks]\r\nDataFile=carol\r\n[Other]\r\nDataFile=alice\r\n", 1},
        // Beyond the first kilobyte nothing is lost.
        {"[Locks]\r\nDataFile=\r\n;" + tail + "\r\n", "[Locks]\r\nDataFile=carol\r\n;" + tail + "\r\n", 1},
    };
    for (const Case& c : cases) {
        SetLockText(c.before);
        char holder[128];
        EXPECT_EQ(TV_SemLock(kLock, "carol", holder, sizeof holder), c.result) << c.before;
        EXPECT_EQ(LockText(), c.after) << c.before;
    }
}

// A name is cut to the buffer size less one for the null, 7 characters for 8 bytes, and never
// exceeds 127 even in a larger buffer. The unlock call passes 0 yet still writes 127 characters
// and a null, so its buffer needs 128 bytes.
TEST(SemLock, HolderNamesAreBounded) {
    std::string longName(300, 'n');
    SetLockText("[Locks]\r\nDataFile=" + longName + "\r\n");
    char small[8] = {};
    EXPECT_EQ(TV_SemLock(kLock, "carol", small, sizeof small), 3);
    EXPECT_STREQ(small, "nnnnnnn");
    char big[512];
    std::fill(big, big + sizeof big, '#');
    EXPECT_EQ(TV_SemLock(kLock, "carol", big, sizeof big), 3);
    EXPECT_EQ(std::string(big), std::string(127, 'n'));
    EXPECT_EQ(big[128], '#');
    EXPECT_EQ(TV_SemUnLock(kLock, "carol", big, 0), 3);
    EXPECT_EQ(std::string(big), std::string(127, 'n'));
}

TEST(SemLock, UnopenableFileGivesFour) {
    char holder[128];
    EXPECT_EQ(TV_SemLock("C:\\NO\\SUCH\\FOLDER\\X.LCK", "a", holder, sizeof holder), 4);
    EXPECT_EQ(TV_SemUnLock("C:\\NO\\SUCH\\FOLDER\\X.LCK", "a", holder, 0), 4);
}

TEST(SemLock, TwoOwnersInTwoProcesses) {
    DeleteFileA(kLock);
    char holder[128];
    ASSERT_EQ(TV_SemLock(kLock, "first", holder, sizeof holder), 1);
    int code = tvtest::RunInChild([] {
        char h[128] = {};
        int lock = TV_SemLock(kLock, "second", h, sizeof h);
        // Adding 10 keeps a wrong lock result apart from the unlock result: a lock wrongly granted
        // would come back as 11, not as 1.
        if (lock != 3 || std::string(h) != "first") return 10 + lock;
        return TV_SemUnLock(kLock, "second", h, 0);
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(TV_SemUnLock(kLock, "first", holder, 0), 1);
    code = tvtest::RunInChild([] {
        char h[128] = {};
        return TV_SemLock(kLock, "second", h, sizeof h);
    });
    EXPECT_EQ(code, 1);
    // The child has ended, yet its lock remains, because it lives in the file's text and not in an
    // open handle.
    EXPECT_EQ(TV_SemLock(kLock, "first", holder, sizeof holder), 3);
    EXPECT_STREQ(holder, "second");
}

TEST(SemLock, FileHeldOpenForWritingElsewhereGivesFour) {
    SetLockText("[Locks]\r\nDataFile=\r\n");
    // Sharing for reading only shuts out anyone who opens the file for writing. The lock itself is
    // free, so 4 rather than 3 shows that opening failed before a holder was considered.
    HANDLE other = CreateFileA(kLock, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    int code = tvtest::RunInChild([] {
        char h[128];
        return TV_SemLock(kLock, "x", h, sizeof h);
    });
    EXPECT_EQ(code, 4);
    CloseHandle(other);
}

}  // namespace
