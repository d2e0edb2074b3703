// Path functions of the file library: tables of paths and their parts.
#include "tvfileio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using PathFn = LPSTR(WINAPI*)(LPCSTR, LPSTR);

// One row of a table: the path given to a function and the text expected in its output buffer.
// Check runs a whole table against one function, so a new case is usually one more row. Functions
// with other signatures or results have their own tests below, and the last two tests compare the
// same bytes under a double-byte and a single-byte code page.
struct PartCase {
    const char* path;
    const char* out;  // null: the function returns null
};

// A row that expects text also requires the function to return the out pointer itself. For rows
// that expect null, outEmptiedOnNull says whether out must have been cleared; when it is false,
// the content of out is not checked.
void Check(const char* name, PathFn fn, std::initializer_list<PartCase> cases, bool outEmptiedOnNull) {
    for (const PartCase& c : cases) {
        // The filler makes an untouched buffer differ from an emptied one.
        char out[MAX_PATH] = "junk";
        LPSTR result = fn(c.path, out);
        if (c.out) {
            EXPECT_EQ(result, out) << name << " " << (c.path ? c.path : "(null)");
            EXPECT_STREQ(out, c.out) << name << " " << (c.path ? c.path : "(null)");
        } else {
            EXPECT_EQ(result, nullptr) << name << " " << (c.path ? c.path : "(null)");
            if (outEmptiedOnNull) {
                EXPECT_STREQ(out, "") << name;
            }
        }
    }
}

// For a server path the drive includes the separator after the share, if there is one. A path with
// neither drive nor server comes back whole, and null gives an empty text, not null.
TEST(Paths, FileDrive) {
    Check("drive", TV_GetFileDrive,
          {{"D:\\X", "D:"},
           {"\\\\HOST\\SHARE\\DIR\\F", "\\\\HOST\\SHARE\\"},
           {"//HOST/SHARE/DIR/F", "//HOST/SHARE/"},
           {"\\\\HOST\\SHARE", "\\\\HOST\\SHARE"},
           {"A\\B", "A\\B"},
           {"", ""},
           {nullptr, ""}},
          false);
}

// Only a dot after the last separator counts, so C:\A.B\C has no extension, and of several dots
// the last one wins.
TEST(Paths, FileExtension) {
    Check("extension", TV_GetFileExtension,
          {{"C:\\A.B\\C", nullptr}, {"C:\\A\\B.TXT", "TXT"}, {"F.TAR.GZ", "GZ"}, {"NOEXT", nullptr},
           {"DIR/.rc", "rc"}, {"", nullptr}, {nullptr, nullptr}},
          true);
}

// The cut falls at the last separator of either kind, which is dropped unless it is the first
// character. A colon is no separator, so C:FILE has no path.
TEST(Paths, FilePath) {
    Check("path", TV_GetFilePath,
          {{"C:\\A\\B.TXT", "C:\\A"},
           {"B.TXT", nullptr},
           {"C:\\A/B", "C:\\A"},
           {"\\FILE", "\\"},  // the root, not the whole path
           {"/FILE", "/"},
           {"C:\\FILE", "C:"},
           {"C:FILE", nullptr},
           {"", nullptr},
           {nullptr, nullptr}},
          false);
    // Input and output may be the same buffer.
    char inPlace[MAX_PATH] = "C:\\DIR\\SUB\\F.TXT";
    EXPECT_EQ(TV_GetFilePath(inPlace, inPlace), inPlace);
    EXPECT_STREQ(inPlace, "C:\\DIR\\SUB");
}

TEST(Paths, FileName) {
    Check("name", TV_GetFileName,
          {{"C:\\A\\", nullptr}, {"C:\\A/B", "B"}, {"B.TXT", "B.TXT"}, {"C:B", "C:B"}, {"", nullptr},
           {nullptr, nullptr}},
          false);
}

// Here the last dot of the whole string counts, even one in a folder name, unlike in
// TV_GetFileExtension.
TEST(Paths, RemoveExtension) {
    Check("remove", TV_RemoveExtension,
          {{"C:\\A.B\\C", "C:\\A"}, {"F.TXT", "F"}, {"NOEXT", nullptr}, {"", nullptr}, {nullptr, nullptr}}, true);
}

// Unlike the drive above, the server name ends without a separator. A path without a server gives
// an empty text, but an empty path gives null.
TEST(Paths, ServerName) {
    Check("server", TV_GetServerName,
          {{"\\\\HOST\\SHARE\\DIR\\F", "\\\\HOST\\SHARE"},
           {"//HOST/SHARE/DIR", "//HOST/SHARE"},
           {"\\\\HOST\\SHARE", "\\\\HOST\\SHARE"},
           {"C:\\DIR", ""},
           {"", nullptr},
           {nullptr, nullptr}},
          false);
}

TEST(Paths, RemoveServerName) {
    char out[MAX_PATH] = {};
    EXPECT_EQ(TV_RemoveServerName("\\\\HOST\\SHARE\\DIR\\F", out), out);
    EXPECT_STREQ(out, "DIR\\F");
    // Repeated separators after the share are skipped together.
    EXPECT_EQ(TV_RemoveServerName("\\\\HOST\\SHARE\\\\DIR", out), out);
    EXPECT_STREQ(out, "DIR");
    EXPECT_EQ(TV_RemoveServerName("\\\\HOST\\SHARE", out), nullptr);
    EXPECT_EQ(TV_RemoveServerName("\\\\HOST\\SHARE\\", out), nullptr);
    const char* plain = "C:\\DIR\\F";
    // Without a server name the answer is the input pointer, not out, so callers must use the
    // returned pointer.
    EXPECT_EQ(TV_RemoveServerName(plain, out), plain);
    EXPECT_EQ(TV_RemoveServerName("", out), nullptr);
    EXPECT_EQ(TV_RemoveServerName(nullptr, out), nullptr);
    char inPlace[MAX_PATH] = "//H/S/X/Y";
    EXPECT_EQ(TV_RemoveServerName(inPlace, inPlace), inPlace);
    EXPECT_STREQ(inPlace, "X/Y");
}

TEST(Paths, TestsOfNames) {
    EXPECT_EQ(TV_IsAbsolutePath("C:X"), 1);
    EXPECT_EQ(TV_IsAbsolutePath("\\X"), 1);
    EXPECT_EQ(TV_IsAbsolutePath("/X"), 1);
    EXPECT_EQ(TV_IsAbsolutePath("X\\Y"), 0);
    EXPECT_EQ(TV_IsAbsolutePath(""), 0);
    EXPECT_EQ(TV_IsAbsolutePath(nullptr), 0);
    EXPECT_EQ(TV_HasWildCard("*.CFG"), 1);
    EXPECT_EQ(TV_HasWildCard("A?.CFG"), 1);
    EXPECT_EQ(TV_HasWildCard("A.CFG"), 0);
    EXPECT_EQ(TV_HasWildCard(nullptr), 0);
}

TEST(Paths, BuildFileName) {
    struct Case {
        const char* folder;
        const char* name;
        int size;
        int result;
        const char* out;
    };
    // A separator is added unless the folder is empty or ends in one or in a colon; a leading
    // separator or drive in the name is dropped. The size counts the terminator: C:\DIR\F has 8
    // characters, so 9 is enough, while 8 fails and leaves out untouched.
    const Case cases[] = {
        {"C:\\DIR", "\\SUB\\F.TXT", 260, 1, "C:\\DIR\\SUB\\F.TXT"},
        {"C:", "F", 260, 1, "C:F"},
        {"C:\\DIR", "", 260, 1, "C:\\DIR"},
        {"C:\\DIR\\", "F", 260, 1, "C:\\DIR\\F"},
        {"C:\\DIR/", "F", 260, 1, "C:\\DIR/F"},
        {"C:\\DIR", "D:\\F", 260, 1, "C:\\DIR\\F"},
        {"C:\\DIR", "F", 9, 1, "C:\\DIR\\F"},
        {"C:\\DIR", "F", 8, 0, "junk"},
        {"", "F", 260, 1, "F"},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH] = "junk";
        EXPECT_EQ(TV_BuildFileName(out, c.folder, c.name, c.size), c.result) << c.folder << " + " << c.name;
        EXPECT_STREQ(out, c.out) << c.folder << " + " << c.name;
    }
}

TEST(Paths, BaseFileName) {
    char out[MAX_PATH] = "junk";
    const char* path = "C:\\DIR\\TELNET.CFG";
    // The answer is the path passed in; the base name goes to out, which is emptied when the name
    // has no extension.
    EXPECT_EQ(TV_BaseFileName(path, out), path);
    EXPECT_STREQ(out, "TELNET");
    EXPECT_EQ(TV_BaseFileName("C:\\DIR\\NOEXT", out), std::string("C:\\DIR\\NOEXT"));
    EXPECT_STREQ(out, "");
}

// A Japanese system: 0x95 0x5C is one character whose second byte is '\'.
class DoubleByte : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TARVIC_SYSTEM_LOCALE");
        // Copied because setenv may invalidate the pointer from getenv. had_ tells an unset
        // variable from an empty one, so TearDown can restore either.
        saved_ = old ? old : "";
        had_ = old != nullptr;
        setenv("TARVIC_SYSTEM_LOCALE", "0411", 1);
        CPINFO info{};
        ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
        // Stops the test if the locale did not take effect, as its paths mean something else under
        // a single-byte code page.
        ASSERT_EQ(info.MaxCharSize, 2u);
    }
    void TearDown() override {
        if (had_) setenv("TARVIC_SYSTEM_LOCALE", saved_.c_str(), 1);
        else unsetenv("TARVIC_SYSTEM_LOCALE");
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(DoubleByte, TrailByteIsNoSeparator) {
    const char* path = "C:\\DIR\\A\x95\x5C.TXT";
    char out[MAX_PATH];
    EXPECT_STREQ(TV_GetFileName(path, out), "A\x95\x5C.TXT");
    EXPECT_STREQ(TV_GetFilePath(path, out), "C:\\DIR");
    EXPECT_STREQ(TV_GetFileExtension(path, out), "TXT");
    // The folder's last byte is 0x5C but belongs to a character, so the join must still add a
    // separator.
    const char* folder = "C:\\\x95\x5C";
    EXPECT_EQ(TV_BuildFileName(out, folder, "F", sizeof out), 1);
    EXPECT_STREQ(out, "C:\\\x95\x5C\\F");
    EXPECT_STREQ(TV_GetFilePath("\x95\x5C", out), nullptr);
}

// The same bytes as in TrailByteIsNoSeparator: here 0x5C does separate, and the name starts after
// it. This relies on the fixture having restored the locale.
TEST(SingleByte, EveryBackslashIsASeparator) {
    char out[MAX_PATH];
    EXPECT_STREQ(TV_GetFileName("C:\\DIR\\A\x95\x5C.TXT", out), ".TXT");
}

}  // namespace
