// File, string and memory functions of the file library.
#include "tvfileio.h"

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

namespace {

// Exercises the library through DOS paths on drive C, while fixtures are written and checked
// through the host folder behind that drive. This helper builds the host path, so "E/HERE.TXT"
// here is C:\E\HERE.TXT to the library. The string and memory tests need no files and pin down the
// answers for null, zero and negative arguments.
std::string C(const std::string& rest) { return tvtest::DriveC() + "/" + rest; }

TEST(Files, ExistsAndSizes) {
    tvtest::WriteHostFile(C("E/HERE.TXT"), "12345");
    // Lower case on purpose: the file was made in upper case, so the lookup must ignore case and
    // still leave the caller's spelling alone.
    char name[MAX_PATH] = "c:\\e\\here.txt";
    EXPECT_EQ(TV_FileExists(name, TRUE), 1);
    EXPECT_STREQ(name, "c:\\e\\here.txt");  // found by the open: the name stays
    char missing[MAX_PATH] = "C:\\E\\NONE.TXT";
    EXPECT_EQ(TV_FileExists(missing, TRUE), 0);
    EXPECT_STREQ(missing, "C:\\E\\NONE.TXT");
    EXPECT_EQ(TV_FileExists(nullptr, FALSE), 0);
    EXPECT_EQ(TV_SizeOfFile("C:\\E\\HERE.TXT"), 5);
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(TV_SizeOfFile("C:\\E\\NONE.TXT"), -1);
    EXPECT_EQ(TV_IsWritable("C:\\E\\HERE.TXT"), 1);
    EXPECT_EQ(TV_IsWritable("C:\\E\\NONE.TXT"), 0);
    EXPECT_TRUE(TV_DeleteFile("C:\\E\\HERE.TXT"));
    EXPECT_EQ(TV_FileExists(name, FALSE), 0);
}

TEST(Files, ExistsWhileAnotherHoldsItExclusively) {
    tvtest::WriteHostFile(C("E/BUSY.TXT"), "x");
    // Share mode 0 makes a second open fail while this handle lives, so existence has to be
    // reported even though the file cannot be opened.
    HANDLE busy = CreateFileA("C:\\E\\BUSY.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    char name[MAX_PATH] = "C:\\E\\BUSY.TXT";
    EXPECT_EQ(TV_FileExists(name, FALSE), 1);
    CloseHandle(busy);
}

TEST(Files, CopyWithoutOverwrite) {
    tvtest::WriteHostFile(C("CP/A.TXT"), "source");
    tvtest::WriteHostFile(C("CP/B.TXT"), "target");
    EXPECT_FALSE(TV_CopyFile("C:\\CP\\A.TXT", "C:\\CP\\B.TXT"));
    // The refused copy must also leave the target's content as it was.
    EXPECT_EQ(tvtest::ReadHostFile(C("CP/B.TXT")), "target");
    EXPECT_TRUE(TV_CopyFile("C:\\CP\\A.TXT", "C:\\CP\\C.TXT"));
    EXPECT_EQ(tvtest::ReadHostFile(C("CP/C.TXT")), "source");
}

TEST(Files, WriteAppendReadAndSeek) {
    HANDLE out = TV_OpenFileWrite("C:\\RW.BIN");
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TV_WriteFile(out, "hello", 5), 5u);
    // Closing answers INVALID_HANDLE_VALUE on success too, so the result cannot be used to detect
    // an error.
    EXPECT_EQ(TV_CloseFile(out), INVALID_HANDLE_VALUE);

    HANDLE append = TV_OpenFileAppend("C:\\RW.BIN");
    ASSERT_NE(append, INVALID_HANDLE_VALUE);
    // The last argument is the origin: 0 start, 1 current position, 2 end. The answer is the new
    // position from the start, here the 5 bytes of "hello".
    EXPECT_EQ(TV_FileSeek(append, 0, 2), 5u);
    EXPECT_EQ(TV_WriteFile(append, " world", 6), 6u);
    // The write ended at 11, so 5 back is 6, the "w" of "world".
    EXPECT_EQ(TV_FileSeek(append, -5, 1), 6u);
    char buffer[16] = {};
    // Asks for 16 bytes and gets the 5 that are left. The zeroed buffer supplies the terminator
    // for the comparison below.
    EXPECT_EQ(TV_ReadFile(append, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(TV_ReadFile(append, buffer, sizeof buffer), 0u);
    // A position before the start of the file is refused with 0xFFFFFFFF.
    EXPECT_EQ(TV_FileSeek(append, -100, 0), 0xFFFFFFFFu);
    TV_CloseFile(append);

    HANDLE in = TV_OpenFileRead("C:\\RW.BIN");
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TV_FileSeek(in, 6, 0), 6u);
    EXPECT_EQ(TV_ReadFile(in, buffer, 3), 3u);
    // Three bytes are compared by length, since the buffer still holds "world" from the earlier
    // read.
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(TV_WriteFile(in, "x", 1), 0u);  // opened for reading
    TV_CloseFile(in);
    EXPECT_EQ(TV_OpenFileRead("C:\\NONE.BIN"), INVALID_HANDLE_VALUE);
    EXPECT_NE(TV_GetLastError(), 0u);
    EXPECT_EQ(TV_CloseFile(INVALID_HANDLE_VALUE), INVALID_HANDLE_VALUE);

    // A new write truncates.
    out = TV_OpenFileWrite("C:\\RW.BIN");
    TV_CloseFile(out);
    EXPECT_EQ(TV_SizeOfFile("C:\\RW.BIN"), 0);
}

TEST(Files, ByteRangeLocksBetweenProcesses) {
    HANDLE file = TV_OpenFileAppend("C:\\LOCK.BIN");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    TV_WriteFile(file, "0123456789", 10);
    // The length comes before the offset: 4 bytes from offset 2, so bytes 2 to 5 are locked.
    EXPECT_EQ(TV_FileLock(file, TRUE, 4, 2, 0), 0);
    EXPECT_EQ(TV_FileLock(file, TRUE, 4, 2, 0), -1);  // already locked
    // A second process with its own handle tries bytes 4 to 5, which overlap the lock, and bytes 6
    // to 7, which do not. Both results are folded into one return value for the parent to check.
    int code = tvtest::RunInChild([] {
        HANDLE other = TV_OpenFileAppend("C:\\LOCK.BIN");
        int overlapping = TV_FileLock(other, TRUE, 2, 4, 0);
        int apart = TV_FileLock(other, TRUE, 2, 6, 0);
        TV_CloseFile(other);
        return overlapping == -1 && apart == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TV_FileLock(file, FALSE, 4, 2, 0), 0);
    // The range was released by the line above, so a second unlock fails.
    EXPECT_EQ(TV_FileLock(file, FALSE, 4, 2, 0), -1);
    TV_CloseFile(file);
}

// Collects names until a call answers nonzero. The set makes the comparisons independent of the
// order in which entries are found.
std::set<std::string> Find(const char* pattern, UINT filter) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data{};
    for (int r = TV_FindFirst(pattern, filter, &data); r == 0; r = TV_FindNext(&data)) names.insert(data.cFileName);
    return names;
}

TEST(Files, FindFilters) {
    tvtest::WriteHostFile(C("FIND/A.CFG"), "a");
    tvtest::WriteHostFile(C("FIND/B.CFG"), "b");
    // Writing X inside it makes SUB.CFG a directory whose name also matches the pattern.
    tvtest::WriteHostFile(C("FIND/SUB.CFG/X"), "x");
    tvtest::WriteHostFile(C("FIND/RO.CFG"), "r");
    SetFileAttributesA("C:\\FIND\\RO.CFG", FILE_ATTRIBUTE_READONLY);
    // Filter 0 lets everything through, the directory and the read-only file included.
    auto all = Find("C:\\FIND\\*.CFG", 0);
    EXPECT_EQ(all, (std::set<std::string>{"A.CFG", "B.CFG", "SUB.CFG", "RO.CFG"}));
    // 0x10 is the directory attribute and 0x01 below the read-only one; a nonzero filter leaves
    // out entries without it.
    EXPECT_EQ(Find("C:\\FIND\\*.CFG", 0x10), (std::set<std::string>{"SUB.CFG"}));
    auto readOnly = Find("C:\\FIND\\*.CFG", 0x01);
    EXPECT_TRUE(readOnly.count("RO.CFG"));
    EXPECT_FALSE(readOnly.count("SUB.CFG"));
    EXPECT_TRUE(Find("C:\\FIND\\*.CFG", 0x40).empty());
    EXPECT_TRUE(Find("C:\\FIND\\*.NONE", 0).empty());
    WIN32_FIND_DATAA data{};
    EXPECT_EQ(TV_FindNext(&data), -1);  // no search open
    SetFileAttributesA("C:\\FIND\\RO.CFG", FILE_ATTRIBUTE_NORMAL);
}

TEST(Files, Drives) {
    int drive = TV_GetDrive();
    EXPECT_GE(drive, 1);
    EXPECT_EQ(TV_SetDrive(drive), 1);
    // Drives count from 1, so 0 and 27 lie just outside A to Z. The refused calls must not change
    // the current drive, which the last line checks.
    EXPECT_EQ(TV_SetDrive(0), 0);
    EXPECT_EQ(TV_SetDrive(27), 0);
    EXPECT_EQ(TV_GetDrive(), drive);
}

TEST(Strings, NullSafeCopiesAndComparisons) {
    char out[16] = "xx";
    EXPECT_EQ(_hstrcpy(out, "abc"), out);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(_hstrcpy(nullptr, "abc"), nullptr);
    EXPECT_EQ(_hstrcpy(out, nullptr), nullptr);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(_hstrncpy(out, "abcdef", 0), nullptr);
    EXPECT_STREQ(out, "");
    // The filler shows that the copy writes zeros into bytes 2 and 3. The explicit length 4 keeps
    // those zeros in the compared strings.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(_hstrncpy(out, "ab", 4), out);
    EXPECT_EQ(std::string(out, 4), std::string("ab\0\0", 4));
    EXPECT_EQ(_hstrlen("abc"), 3);
    EXPECT_EQ(_hstrlen(nullptr), 0);
    EXPECT_LT(_hstrcmp("a", "b"), 0);
    // Null compares as equal, so a result of 0 does not prove that both strings exist.
    EXPECT_EQ(_hstrcmp("a", nullptr), 0);
    EXPECT_EQ(_hstrncmp("abcx", "abcy", 3), 0);
    EXPECT_NE(_hstrncmp("abcx", "abcy", 4), 0);
    EXPECT_EQ(_hstrncmp("a", "b", 0), 0);
    std::strcpy(out, "ab");
    EXPECT_EQ(_hstrcat(out, "cd"), out);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(_hstrcat(out, nullptr), nullptr);
    EXPECT_EQ(_hmemset(out, 'q', 3), out);
    // The fourth byte, the "d" of "abcd", shows that only three were set.
    EXPECT_EQ(std::string(out, 4), "qqqd");
    EXPECT_EQ(_hmemset(out, 'q', -1), nullptr);
    EXPECT_EQ(_hmemcpy(out, "12", 2), out);
    EXPECT_EQ(_hmemcpy(out, nullptr, 2), nullptr);
    // Comparing with a std::string compares text, so this checks where in the source the answer
    // points.
    EXPECT_EQ(_hstrchr("abc", 'b'), std::string("bc"));
    EXPECT_EQ(_hstrchr(nullptr, 'b'), nullptr);
    EXPECT_EQ(_hstrstr("abcabc", "ca"), std::string("cabc"));
    EXPECT_EQ(_hstrstr("abc", nullptr), nullptr);
}

TEST(Memory, OwnHeapBlocks) {
    auto* block = static_cast<BYTE*>(TV_Malloc(10));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::all_of(block, block + 10, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(TV_SizeOfMemory(block), 10u);
    std::memset(block, 7, 10);
    block = static_cast<BYTE*>(TV_ReAlloc(block, 100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TV_SizeOfMemory(block), 100u);
    // Byte 9 is the last of the old block and must survive; byte 10 is the first of the added part
    // and must be zero.
    EXPECT_EQ(block[9], 7);
    EXPECT_EQ(block[10], 0);
    TV_Free(block);
    // Resizing null allocates a new block, zeroed like any other.
    auto* fresh = static_cast<BYTE*>(TV_ReAlloc(nullptr, 8));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(std::all_of(fresh, fresh + 8, [](BYTE b) { return b == 0; }));
    TV_Free(fresh);
    TV_Free(nullptr);
    EXPECT_EQ(TV_GarbageCollect(), 0);
}

}  // namespace

namespace {

TEST(StackCheck, LoadsTheCommonLibraryWhenTheStackWindowIsMissing) {
    // Nothing here triggers the load: the module must already be in the process when the test
    // runs. The missing window is the precondition, without which the next check would say nothing
    // about this case.
    ASSERT_EQ(FindWindowA("ZarnClass", nullptr), nullptr);
    EXPECT_NE(GetModuleHandleA("TVCORE32.DLL"), nullptr);
}

}  // namespace
