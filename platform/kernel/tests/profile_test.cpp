#include <platform/kernel.h>

#include <tvtest/sandbox.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string WindowsFolder() { return tvtest::DriveC() + "/WINDOWS"; }

// Turns a zero-separated list into its items, for comparing list results.
std::vector<std::string> Items(const char* list, DWORD length) {
    std::vector<std::string> items;
    std::string cur;
    for (DWORD i = 0; i < length; ++i) {
        if (list[i] == '\0') {
            items.push_back(cur);
            cur.clear();
        } else {
            cur += list[i];
        }
    }
    return items;
}

// Built step by step: g++ 12 warns falsely on "literal" + std::string at -O3.
std::string Key(char prefix, std::size_t i) {
    std::string key(1, prefix);
    key += std::to_string(i);
    return key;
}

ino_t Inode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

class ProfileFile : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(WindowsFolder()); }
    // The file lies in the Windows folder, so the calls name it without a folder.
    void Write(const std::string& text) { tvtest::WriteHostFile(host_, text); }
    std::string Read() const { return tvtest::ReadHostFile(host_); }
    const char* Name() const { return name_.c_str(); }
    const std::string& Host() const { return host_; }

    std::string Get(const char* section, const char* key, const char* def = "DEF", DWORD size = 256) {
        std::vector<char> buffer(size + 1, '#');
        const DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, Name());
        return std::string(buffer.data(), n);
    }

    std::string name_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".INI";
    std::string host_ = WindowsFolder() + "/" + name_;
};

constexpr const char* kSample =
    "; settings of the sample\r\n"
    "orphan=before any section\r\n"
    "[Telnet]\r\n"
    "Host = example.org  \r\n"
    "Port=23\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "OneQuote=\"\r\n"
    "Bare line\r\n"
    ";Commented=1\r\n"
    "  ; indented comment=2\r\n"
    "Empty=\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "Equals=a=b\r\n"
    "\r\n"
    "[ Spaced Section ]\r\n"
    "\tk\t=\tv\t\r\n"
    "[telnet]\r\n"
    "Host=second\r\n"
    "Only=in the second section\r\n"
    "[\xDCmlaut]\r\n"
    "\xE4=lower\r\n"
    "[Open\r\n"
    "x=1\r\n";

TEST_F(ProfileFile, ReadsValuesByTheProfileRules) {
    Write(kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"Telnet", "Host", "DEF", "example.org"},          // blanks around key and value trimmed
        {"TELNET", "host", "DEF", "example.org"},          // names compare without case
        {"  telnet ", " PORT\t", "DEF", "23"},             // the caller's names are trimmed too
        {"Telnet", "Quoted", "DEF", "  spaced  "},         // quotes removed, blanks inside kept
        {"Telnet", "Single", "DEF", "x"},                  // single quotes as well
        {"Telnet", "Mismatch", "DEF", "\"abc'"},           // quotes of two kinds stay
        {"Telnet", "OneQuote", "DEF", "\""},               // a lone quote stays
        {"Telnet", "Bare line", "DEF", "DEF"},             // a line without '=' has no value
        {"Telnet", ";Commented", "DEF", "DEF"},            // comments are not keys
        {"Telnet", "; indented comment", "DEF", "DEF"},
        {"Telnet", "Empty", "DEF", ""},                    // an empty value is a value
        {"Telnet", "dup", "DEF", "first"},                 // the first key wins
        {"Telnet", "Equals", "DEF", "a=b"},                // the value runs from the first '='
        {"Telnet", "Only", "DEF", "DEF"},                  // a repeated section is never read
        {"Spaced Section", "K", "DEF", "v"},               // tabs trimmed like spaces
        {"\xFCMLAUT", "\xC4", "DEF", "lower"},             // case folding of code page 1252
        {"Open", "x", "DEF", "1"},                         // a header without ']' still names a section
        {"", "orphan", "DEF", "DEF"},                      // keys before the first section belong to none
        {"Telnet", "", "DEF", "DEF"},                      // an empty key name finds nothing
        {"Missing", "Host", "DEF", "DEF"},
        {"Telnet", "Missing", "with blanks   ", "with blanks"},  // trailing blanks of a default go
        {"Telnet", "Missing", "  lead", "  lead"},
        {"Telnet", "Missing", nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << "[" << c.section << "] " << c.key;
}

TEST_F(ProfileFile, NullSectionOrKeyListsNamesOnce) {
    Write(kSample);
    char buffer[512];
    DWORD n = GetPrivateProfileString(nullptr, "ignored", "DEF", buffer, sizeof buffer, Name());
    EXPECT_EQ(Items(buffer, n), (std::vector<std::string>{"Telnet", "Spaced Section", "\xDCmlaut", "Open"}));
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(GetPrivateProfileSectionNames(buffer, sizeof buffer, Name()), n);

    n = GetPrivateProfileString("TELNET", nullptr, "DEF", buffer, sizeof buffer, Name());
    EXPECT_EQ(Items(buffer, n), (std::vector<std::string>{"Host", "Port", "Quoted", "Single", "Mismatch", "OneQuote",
                                                          "Bare line", "Empty", "dup", "Equals"}));
    EXPECT_EQ(buffer[n], '\0');

    n = GetPrivateProfileString("Missing", nullptr, "DEF", buffer, sizeof buffer, Name());
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '\0');
}

TEST_F(ProfileFile, SectionListsEntriesTrimmedWithQuotesKept) {
    Write(kSample);
    char buffer[512];
    DWORD n = GetPrivateProfileSection("telnet", buffer, sizeof buffer, Name());
    EXPECT_EQ(Items(buffer, n),
              (std::vector<std::string>{"Host=example.org", "Port=23", "Quoted=\"  spaced  \"", "Single='x'",
                                        "Mismatch=\"abc'", "OneQuote=\"", "Bare line", "Empty=", "dup=first",
                                        "DUP=second", "Equals=a=b"}));
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(GetPrivateProfileSection("Missing", buffer, sizeof buffer, Name()), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ProfileFile, BufferTooSmallTruncatesAsWindowsDoes) {
    Write("[a]\r\nk=example.org\r\n[bb]\r\nlong=1\r\nx=2\r\n");
    struct Case {
        const char* section;  // null: section names
        const char* key;      // null: key names
        DWORD size;
        DWORD expectedReturn;
        std::string expectedBytes;  // what the call leaves in the buffer, terminators included
    } cases[] = {
        {"a", "k", 1, 0, std::string("\0", 1)},
        {"a", "k", 5, 4, std::string("exam\0", 5)},
        {"a", "k", 11, 10, std::string("example.or\0", 11)},
        {"a", "k", 12, 11, std::string("example.org\0", 12)},
        {"a", "missing", 3, 2, std::string("DE\0", 3)},  // a default is cut the same way
        {nullptr, nullptr, 1, 0, std::string("\0", 1)},
        {nullptr, nullptr, 2, 0, std::string("\0\0", 2)},
        {nullptr, nullptr, 3, 1, std::string("a\0\0", 3)},
        {nullptr, nullptr, 4, 2, std::string("a\0\0\0", 4)},
        {nullptr, nullptr, 5, 3, std::string("a\0b\0\0", 5)},  // the last name is cut
        {nullptr, nullptr, 6, 5, std::string("a\0bb\0\0", 6)},  // exactly fits
        {"bb", nullptr, 7, 5, std::string("long\0\0\0", 7)},
        {"bb", nullptr, 8, 7, std::string("long\0x\0\0", 8)},
    };
    for (const auto& c : cases) {
        std::string buffer(16, '#');
        const DWORD n = GetPrivateProfileString(c.section, c.key, "DEF", buffer.data(), c.size, Name());
        EXPECT_EQ(n, c.expectedReturn) << (c.section ? c.section : "(null)") << " size " << c.size;
        EXPECT_EQ(buffer.substr(0, c.expectedBytes.size()), c.expectedBytes)
            << (c.section ? c.section : "(null)") << " size " << c.size;
        EXPECT_EQ(buffer[std::max<std::size_t>(c.size, c.expectedBytes.size())], '#') << "wrote past the buffer";
    }
    // Size 0 writes nothing.
    char untouched[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPrivateProfileString("a", "k", "DEF", untouched, 0, Name()), 0u);
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "DEF", untouched, 0, Name()), 0u);
    EXPECT_EQ(untouched[0], '#');

    std::string section(16, '#');
    EXPECT_EQ(GetPrivateProfileSection("bb", section.data(), 8, Name()), 6u);
    EXPECT_EQ(section.substr(0, 8), std::string("long=1\0\0", 8));

    // At every size a list is the whole list cut as above, names given
    // twice (in any case) listed once.
    Write("[a]\r\nk1=1\r\nK1=2\r\nkey2=3\r\nk1=4\r\nk3\r\n[A]\r\nz=1\r\n[bb]\r\n[ccc]\r\n");
    for (const char* section : {static_cast<const char*>(nullptr), "a"}) {
        const std::string whole = section ? std::string("k1\0key2\0k3\0", 11) : std::string("a\0bb\0ccc\0", 9);
        for (DWORD size = 2; size <= whole.size() + 2; ++size) {
            std::string buffer(32, '#');
            const DWORD n = GetPrivateProfileString(section, nullptr, "DEF", buffer.data(), size, Name());
            const bool fits = whole.size() < size;
            const std::string expected = fits ? whole + '\0' : whole.substr(0, size - 2) + std::string(2, '\0');
            EXPECT_EQ(n, fits ? whole.size() : size - 2) << (section ? section : "(null)") << " size " << size;
            EXPECT_EQ(buffer.substr(0, expected.size()), expected) << (section ? section : "(null)") << " size " << size;
        }
    }
}

TEST_F(ProfileFile, IntegersParseLikeTheSystemReader) {
    struct Case {
        const char* value;  // null: key absent
        UINT expected;
    } cases[] = {
        {"23", 23},
        {"-5", static_cast<UINT>(-5)},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 77},          // an empty value reads as the default
        {"\"42\"", 42},    // quotes come off first
        {"0x1F", 31},
        {"0X1F", 0},       // only the lower-case prefixes are recognised
        {"0x", 0},
        {"0o17", 15},
        {"0b101", 5},
        {"-0x10", static_cast<UINT>(-16)},
        {"012", 12},       // a leading zero is not octal
        {"4294967297", 1}, // wraps modulo 2^32
        {"- 3", 0},
        {nullptr, 77},
    };
    std::string text = "[n]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (cases[i].value) text += Key('k', i) + "=" + cases[i].value + "\r\n";
    Write(text);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = Key('k', i);
        EXPECT_EQ(GetPrivateProfileInt("N", key.c_str(), 77, Name()), cases[i].expected)
            << (cases[i].value ? cases[i].value : "(absent)");
    }
    EXPECT_EQ(GetPrivateProfileInt("n", "k0", -1, "NOSUCH.INI"), static_cast<UINT>(-1));
}

TEST_F(ProfileFile, NewFileGetsCrLfLines) {
    ASSERT_TRUE(WritePrivateProfileString("Telnet", "Host", "example.org", Name()));
    ASSERT_TRUE(WritePrivateProfileString("Telnet", "Port", "23", Name()));
    ASSERT_TRUE(WritePrivateProfileString("Window", "Top", "10", Name()));
    EXPECT_EQ(Read(), "[Telnet]\r\nHost=example.org\r\nPort=23\r\n[Window]\r\nTop=10\r\n");
    EXPECT_EQ(Get("telnet", "HOST"), "example.org");
}

TEST_F(ProfileFile, WritesChangeOnlyTheirLines) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"replace in place, key spelling of the file kept", "; c\n[S]\n  Key = old ; note\nz=1\n", "s", "KEY",
         "new", "; c\n[S]\nKey=new\nz=1\n"},
        {"new key after the last key, before blank lines", "[S]\na=1\n; tail\n\n[T]\nb=2\n", "S", "n", "v",
         "[S]\na=1\nn=v\n; tail\n\n[T]\nb=2\n"},
        {"new key in an empty section", "[S]\n[T]\n", "S", "n", "v", "[S]\nn=v\n[T]\n"},
        {"new section at the end, line ends of the file", "[S]\na=1\n", "T", "n", "v", "[S]\na=1\n[T]\nn=v\n"},
        {"last line without a line end", "[S]\r\na=1", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        {"new section after a last line without end", "[S]\na=1", "T", "b", "2", "[S]\na=1\n[T]\nb=2\n"},
        {"first of two sections written", "[S]\na=1\n[s]\na=2\n", "S", "a", "3", "[S]\na=3\n[s]\na=2\n"},
        {"first of two keys written", "[S]\na=1\nA=2\n", "S", "a", "3", "[S]\na=3\nA=2\n"},
        {"line without '=' gets a value", "[S]\nbare\n", "S", "bare", "x", "[S]\nbare=x\n"},
        {"a value ends at its first line break", "[S]\n", "S", "k", "h,23,VT220\r\n", "[S]\nk=h,23,VT220\n"},
        {"a line break cannot smuggle in a section", "", "S", "k", "v\r\n[Evil]\r\nx=1", "[S]\r\nk=v\r\n"},
        {"delete a key (every copy in the section)", "[S]\na=1\nb=2\nA=3\n[T]\na=4\n", "S", "a", nullptr,
         "[S]\nb=2\n[T]\na=4\n"},
        {"delete a section (every copy)", "[S]\na=1\n\n[T]\nb=2\n[s]\nc=3\n", "S", nullptr, nullptr,
         "[T]\nb=2\n"},
        {"deleting what is not there changes nothing", "[S]\na=1\n", "T", "a", nullptr, "[S]\na=1\n"},
        {"garbage lines around kept byte for byte", std::string("\x01\x02garbage\0x\r\r", 13) + "[S]\na=1\n\xff\xfe\n",
         "S", "a", "2", std::string("\x01\x02garbage\0x\r\r", 13) + "[S]\na=2\n\xff\xfe\n"},
    };
    for (const auto& c : cases) {
        Write(c.before);
        EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, Name())) << c.name;
        EXPECT_EQ(Read(), c.after) << c.name;
    }
}

TEST_F(ProfileFile, UnchangedValueLeavesTheFileAlone) {
    Write("[S]\nk = v\n");
    const ino_t before = Inode(Host());
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", Name()));
    EXPECT_EQ(Read(), "[S]\nk = v\n");
    EXPECT_EQ(Inode(Host()), before);
}

TEST_F(ProfileFile, DeletingFromAMissingFileCreatesNothing) {
    EXPECT_TRUE(WritePrivateProfileString("S", "k", nullptr, Name()));
    EXPECT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, Name()));
    EXPECT_FALSE(std::filesystem::exists(Host()));
}

TEST_F(ProfileFile, DeletedKeyAndSectionReadAsDefaults) {
    ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", Name()));
    ASSERT_TRUE(WritePrivateProfileString("S", "b", "2", Name()));
    ASSERT_TRUE(WritePrivateProfileString("S", "a", nullptr, Name()));
    EXPECT_EQ(Get("S", "a"), "DEF");
    EXPECT_EQ(Get("S", "b"), "2");
    ASSERT_TRUE(WritePrivateProfileString("s", nullptr, "ignored", Name()));
    EXPECT_EQ(Get("S", "b"), "DEF");
    EXPECT_EQ(Read(), "");
}

TEST_F(ProfileFile, WriteSectionReplacesItsEntries) {
    Write("[S]\na=1\n; note\nb=2\n\n[T]\nc=3\n");
    ASSERT_TRUE(WritePrivateProfileSection("s", "x=9\0y=8\0", Name()));
    EXPECT_EQ(Read(), "[S]\nx=9\ny=8\n\n[T]\nc=3\n");
    ASSERT_TRUE(WritePrivateProfileSection("New", "k=v\0", Name()));
    EXPECT_EQ(Read(), "[S]\nx=9\ny=8\n\n[T]\nc=3\n[New]\nk=v\n");
    ASSERT_TRUE(WritePrivateProfileSection("T", nullptr, Name()));
    EXPECT_EQ(Read(), "[S]\nx=9\ny=8\n\n[New]\nk=v\n");
    ASSERT_TRUE(WritePrivateProfileSection("S", "", Name()));
    EXPECT_EQ(Read(), "[S]\n\n[New]\nk=v\n");
}

TEST_F(ProfileFile, BadArgumentsFailCleanly) {
    Write("[S]\na=1\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, "k", "v"}, {"", "k", "v"}, {"  ", "k", "v"}, {"S", "", "v"}, {"S\r\n[X]", "k", "v"},
        {"S", "k\nx", "v"},
        // Names that would not read back as themselves.
        {"S", "a=b", "v"}, {"S", "[k", "v"}, {"S", " ;k", "v"}, {"a]b", "k", "v"},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, Name()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_FALSE(WritePrivateProfileSection(nullptr, "a=1\0", Name()));
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=2\0 [T]\0b=1\0", Name()));
    // All three null flushes, which reports FALSE as the system does.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, Name()));
    EXPECT_EQ(Read(), "[S]\na=1\n");
    EXPECT_EQ(GetPrivateProfileString("S", "a", "DEF", nullptr, 10, Name()), 0u);
}

TEST(ProfilePaths, NamesResolveInTheWindowsFolderOrByWindowsPath) {
    tvtest::WriteHostFile(WindowsFolder() + "/Paths.ini", "[S]\nk=windows folder\n");
    tvtest::WriteHostFile(tvtest::DriveC() + "/Tarvic/TELNET.CFG", "[S]\nk=config\n");
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {
        {"Paths.ini", "windows folder"},
        {"PATHS.INI", "windows folder"},
        {"C:\\WINDOWS\\PATHS.INI", "windows folder"},
        {"c:/windows/paths.ini", "windows folder"},
        {"C:\\Tarvic\\telnet.cfg", "config"},
        {"c:\\TARVIC/Telnet.Cfg", "config"},
        {"TELNET.CFG", "DEF"},  // without a folder only the Windows folder counts
        {"Q:\\no\\drive.ini", "DEF"},
        {"", "DEF"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        GetPrivateProfileString("S", "k", "DEF", buffer, sizeof buffer, c.file);
        EXPECT_STREQ(buffer, c.expected) << c.file;
    }
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "changed", "c:/tarvic/TELNET.cfg"));
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/Tarvic/TELNET.CFG"), "[S]\nk=changed\n");

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", "C:\\No Such Folder\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(ProfilePaths, WinIniCallsUseTheWindowsFolder) {
    tvtest::WriteHostFile(WindowsFolder() + "/win.ini", "[intl]\nsLanguage=deu\n");
    char buffer[64];
    EXPECT_EQ(GetProfileString("Intl", "sLanguage", "enu", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "deu");
    GetProfileStringA("intl", "sCountry", "none", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "none");
    EXPECT_TRUE(WriteProfileString("TCPIP", "FUNC", "abcdef"));
    EXPECT_EQ(GetProfileInt("intl", "iCountry", 1), 1u);
    EXPECT_TRUE(WriteProfileSection("windows", "Spooler=yes\0"));
    EXPECT_EQ(GetProfileSection("WINDOWS", buffer, sizeof buffer), 12u);  // the terminator of the entry counts
    EXPECT_STREQ(buffer, "Spooler=yes");
    // A null file name of the private calls is WIN.INI too.
    GetPrivateProfileString("tcpip", "func", "", buffer, sizeof buffer, nullptr);
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_EQ(tvtest::ReadHostFile(WindowsFolder() + "/win.ini"),
              "[intl]\nsLanguage=deu\n[TCPIP]\nFUNC=abcdef\n[windows]\nSpooler=yes\n");
}

TEST_F(ProfileFile, MissingOrUnreadableFileReadsAsEmpty) {
    char buffer[16] = "xxxxxxxxxxxxxxx";
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "DEF", buffer, sizeof buffer, Name()), 3u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "DEF", buffer, sizeof buffer, Name()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 9, Name()), 9u);
    // A folder where the file should be reads as empty and cannot be written.
    std::filesystem::create_directories(Host());
    EXPECT_EQ(GetPrivateProfileString("S", "k", "DEF", buffer, sizeof buffer, Name()), 3u);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", Name()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ProfileFile, ReadOnlyFileIsNotReplaced) {
    Write("[S]\nk=1\n");
    chmod(Host().c_str(), 0444);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", Name()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Read(), "[S]\nk=1\n");
}

TEST_F(ProfileFile, RewriteKeepsPermissionsAndSymbolicLinks) {
    const std::string target = tvtest::SandboxDir() + "/real.ini";
    tvtest::WriteHostFile(target, "[S]\nk=1\n");
    chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, Host());
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", Name()));
    EXPECT_TRUE(std::filesystem::is_symlink(Host()));
    EXPECT_EQ(tvtest::ReadHostFile(target), "[S]\nk=2\n");
    struct stat st {};
    stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProfileFile, DamagedFileReadsAsWellAsItCan) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const std::string longLine(1 << 20, 'L');
    const std::string damaged = garbage + "\n[Good]\r\n" + std::string("key=value\0tail\r\n", 16) + longLine +
                                "\n" + std::string("[Good2]\0junk\r", 13) + "lone=cr\r[Last]\nk=no line end";
    Write(damaged);
    EXPECT_EQ(Get("Good", "key"), "value");  // a value ends at a NUL
    EXPECT_EQ(Get("Good2", "lone"), "cr");   // so does a section name; a lone CR ends a line
    EXPECT_EQ(Get("Last", "k"), "no line end");
    EXPECT_EQ(GetPrivateProfileInt("Good", "missing", 4, Name()), 4u);
    std::vector<char> names(1 << 16);
    const auto listed = Items(names.data(), GetPrivateProfileSectionNames(names.data(), 1 << 16, Name()));
    for (const char* name : {"Good", "Good2", "Last"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    ASSERT_TRUE(WritePrivateProfileString("Good", "key", "new", Name()));
    const std::string after = Read();
    EXPECT_EQ(after, garbage + "\n[Good]\r\nkey=new\r\n" + damaged.substr(garbage.size() + 25));
    EXPECT_EQ(Get("Good", "key"), "new");
    EXPECT_EQ(Get("Last", "k"), "no line end");
}

TEST_F(ProfileFile, ReaderSeesChangesOfTheSameSizeAndTime) {
    Write("[S]\nk=1\n");
    EXPECT_EQ(Get("S", "k"), "1");
    struct stat st {};
    stat(Host().c_str(), &st);
    Write("[S]\nk=2\n");  // in place: same inode, same size
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, Host().c_str(), times, 0);
    EXPECT_EQ(Get("S", "k"), "2");
    // A write from another process is seen as well.
    EXPECT_EQ(tvtest::RunInChild([&] { return WritePrivateProfileString("S", "k", "3", Name()) ? 0 : 1; }), 0);
    EXPECT_EQ(Get("S", "k"), "3");
    // So is a change in place right after this process wrote the file.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "4", Name()));
    stat(Host().c_str(), &st);
    tvtest::WriteHostFile(Host(), std::string(Read()).replace(Read().find("k=4"), 3, "k=5"));
    const timespec written[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, Host().c_str(), written, 0);
    EXPECT_EQ(Get("S", "k"), "5");
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "6", Name()));
    EXPECT_EQ(Get("S", "k"), "6");
}

// A read tries the name as spelled before it matches case: a file spelled
// otherwise on disk is still found, and each change of which file answers
// (another spelling appearing, the file going) is seen at the next read.
TEST_F(ProfileFile, FileInAnotherCaseIsFoundAndItsChangesSeen) {
    const std::string lower = WindowsFolder() + "/spelled.ini";
    const std::string exact = WindowsFolder() + "/SPELLED.INI";
    // The folder as it is spelled on disk, and in another case.
    for (const char* name : {"C:\\WINDOWS\\SPELLED.INI", "C:\\windows\\SPELLED.INI"}) {
        SCOPED_TRACE(name);
        const auto get = [&] {
            char buffer[16] = {};
            GetPrivateProfileString("S", "k", "none", buffer, sizeof buffer, name);
            return std::string(buffer);
        };
        tvtest::WriteHostFile(lower, "[S]\nk=lower\n");
        EXPECT_EQ(get(), "lower");
        EXPECT_EQ(get(), "lower");  // now from the cache
        tvtest::WriteHostFile(exact, "[S]\nk=exact\n");
        EXPECT_EQ(get(), "exact");
        std::filesystem::remove(exact);
        EXPECT_EQ(get(), "lower");
        EXPECT_EQ(tvtest::RunInChild([&] { return std::filesystem::remove(lower) ? 0 : 1; }), 0);
        EXPECT_EQ(get(), "none");
    }
}

// Reads that alternate between names (bare, in the Windows folder, with a
// folder, with a drive) each get their own file: the thread's kept answer
// for the last name never answers for another.
TEST_F(ProfileFile, AlternatingNamesEachReadTheirOwnFile) {
    tvtest::WriteHostFile(WindowsFolder() + "/ALTA.INI", "[S]\nk=a\n");
    tvtest::WriteHostFile(WindowsFolder() + "/ALTB.INI", "[S]\nk=b\n");
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"ALTA.INI", "a"}, {"C:\\WINDOWS\\ALTB.INI", "b"}, {"C:\\WINDOWS\\ALTA.INI", "a"},
                 {"ALTB.INI", "b"}, {"C:/WINDOWS/ALTA.INI", "a"},          {"NOSUCH.INI", "none"},
                 {"ALTA.INI", "a"}};
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            char buffer[16] = {};
            GetPrivateProfileString("S", "k", "none", buffer, sizeof buffer, c.name);
            EXPECT_STREQ(buffer, c.value);
            EXPECT_EQ(GetPrivateProfileInt("S", "missing", 7, c.name), 7u);
        }
}

// A read batch checks each file once: its reads see the version its first
// read found, even when another process changes the file meanwhile, and that
// change shows once the outermost batch ends. Writes of this process, from
// any thread, show at once, as does a file this process creates; after such
// a write every file is checked again.
TEST_F(ProfileFile, ReadBatchSeesOneVersionAndThisProcesssWrites) {
    Write("[S]\nk=1\nn=5\n");
    const auto otherProcessWrites = [&](const char* value) {
        EXPECT_EQ(tvtest::RunInChild([&] { return WritePrivateProfileString("S", "k", value, Name()) ? 0 : 1; }), 0);
    };
    {
        platform::kernel::ProfileReadBatch batch;
        EXPECT_EQ(Get("S", "k"), "1");
        otherProcessWrites("2");
        EXPECT_EQ(Get("S", "k"), "1");
        EXPECT_EQ(GetPrivateProfileInt("S", "n", 0, Name()), 5u);
        {
            platform::kernel::ProfileReadBatch inner;
            EXPECT_EQ(Get("S", "k"), "1");
        }
        EXPECT_EQ(Get("S", "k"), "1");  // the inner batch's end is not the batch's
    }
    EXPECT_EQ(Get("S", "k"), "2");
    {
        platform::kernel::ProfileReadBatch batch;
        EXPECT_EQ(Get("S", "k"), "2");
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", Name()));
        EXPECT_EQ(Get("S", "k"), "3");
        std::thread([&] { EXPECT_TRUE(WritePrivateProfileString("S", "k", "4", Name())); }).join();
        EXPECT_EQ(Get("S", "k"), "4");
        // Another thread has no batch: it sees the disk.
        otherProcessWrites("5");
        EXPECT_EQ(Get("S", "k"), "4");
        std::thread([&] { EXPECT_EQ(Get("S", "k"), "5"); }).join();
        // A file missing at its first read, then made by this process; the
        // write has every file checked again.
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 7, "BATCHNEW.INI"), 7u);
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "8", "BATCHNEW.INI"));
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 7, "BATCHNEW.INI"), 8u);
        EXPECT_EQ(Get("S", "k"), "5");
    }
    otherProcessWrites("6");
    EXPECT_EQ(Get("S", "k"), "6");
}

// A write edits the parse this process keeps of the file, taken from the
// cache when no reader holds it and copied when one does; either way what
// is read afterwards is the file's bytes, and a write that changes nothing
// leaves the kept parse in place.
TEST_F(ProfileFile, WritesOnTheKeptParseReadAsTheFile) {
    Write("[S]\r\nk=1\r\n");
    EXPECT_EQ(Get("S", "k"), "1");
    ASSERT_TRUE(WritePrivateProfileString("S", "a", "2", Name()));
    ASSERT_TRUE(WritePrivateProfileString("S", "a", "2", Name()));  // changes nothing
    EXPECT_EQ(Get("S", "a"), "2");
    ASSERT_TRUE(WritePrivateProfileString("S", "b", "3", Name()));
    EXPECT_EQ(Get("S", "b"), "3");
    {
        platform::kernel::ProfileReadBatch batch;  // holds the kept parse
        EXPECT_EQ(Get("S", "k"), "1");
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "4", Name()));
        ASSERT_TRUE(WritePrivateProfileString("S", "k", "4", Name()));
        EXPECT_EQ(Get("S", "k"), "4");
        ASSERT_TRUE(WritePrivateProfileString("T", "c", "5", Name()));
        EXPECT_EQ(Get("T", "c"), "5");
        EXPECT_EQ(Get("S", "a"), "2");
    }
    ASSERT_TRUE(WritePrivateProfileString("S", "a", nullptr, Name()));
    EXPECT_EQ(Get("S", "a", "gone"), "gone");
    EXPECT_EQ(Read(), "[S]\r\nk=4\r\nb=3\r\n[T]\r\nc=5\r\n");
}

// Several keys written as one rewrite leave the file as the single writes
// one after another do, whatever it held; a bad name writes nothing.
TEST_F(ProfileFile, KeysWrittenTogetherEndAsWrittenOneByOne) {
    const std::pair<LPCSTR, LPCSTR> keys[] = {{"Product", "Telnet"}, {"Id", "470"}, {"Gone", nullptr}};
    const char* starts[] = {
        nullptr,  // no file
        "",
        "[Telnet]\nHost=x",
        "[Version]\r\nId=1\r\n\r\n[Other]\r\nk=v\r\n",
        "[version]\nGone=1\nProduct=Telnet\nId=470\n",
        "[Version]\r\nProduct=Other\r\n;note\r\n[Version]\r\nId=2\r\n",
        "[Version]\r\nProduct=Telnet\r\nId=470\r\n",
    };
    for (const char* start : starts) {
        SCOPED_TRACE(start ? start : "(no file)");
        const auto reset = [&] {
            std::filesystem::remove(Host());
            WritePrivateProfileString(nullptr, nullptr, nullptr, Name());
            if (start) Write(start);
        };
        reset();
        for (const auto& [key, value] : keys) WritePrivateProfileString("Version", key, value, Name());
        const bool existed = std::filesystem::exists(Host());
        const std::string oneByOne = existed ? Read() : "";
        reset();
        const ino_t before = Inode(Host());
        ASSERT_TRUE(platform::kernel::WritePrivateProfileKeys("Version", keys, Name()));
        ASSERT_EQ(std::filesystem::exists(Host()), existed);
        if (existed) {
            EXPECT_EQ(Read(), oneByOne);
        }
        if (start && oneByOne == start) {
            EXPECT_EQ(Inode(Host()), before) << "unchanged: not rewritten";
        }
        EXPECT_EQ(Get("version", "product"), "Telnet");
    }
    Write("[Version]\r\nId=1\r\n");
    const std::pair<LPCSTR, LPCSTR> bad[] = {{"Id", "2"}, {"[x", "1"}};
    EXPECT_FALSE(platform::kernel::WritePrivateProfileKeys("Version", bad, Name()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    const std::pair<LPCSTR, LPCSTR> nullKey[] = {{nullptr, "2"}};
    EXPECT_FALSE(platform::kernel::WritePrivateProfileKeys("Version", nullKey, Name()));
    EXPECT_FALSE(platform::kernel::WritePrivateProfileKeys("Bad]", keys, Name()));
    EXPECT_EQ(Read(), "[Version]\r\nId=1\r\n");
}

// Writers of different keys of one file, at the same time, lose nothing.
pid_t Spawn(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ProfileFile, ConcurrentWritersInTwoProcessesKeepEveryKey) {
    constexpr int kKeys = 100;
    ASSERT_TRUE(WritePrivateProfileString("Sentinel", "k", "present", Name()));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const auto writer = [&](char who) {
        return [&, who] {
            close(gate[1]);
            char go;
            if (read(gate[0], &go, 1) < 0) return 2;
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = Key(who, i);
                const std::string section = i % 2 ? "Odd" : "Even";
                if (!WritePrivateProfileString(section.c_str(), key.c_str(), key.c_str(), Name())) return 1;
            }
            return 0;
        };
    };
    // A reader that must never see a torn or half-written file.
    const auto reader = [&] {
        close(gate[1]);
        char go;
        if (read(gate[0], &go, 1) < 0) return 2;
        for (int i = 0; i < 400; ++i) {
            char buffer[16];
            GetPrivateProfileString("Sentinel", "k", "", buffer, sizeof buffer, Name());
            if (std::strcmp(buffer, "present") != 0) return 1;
        }
        return 0;
    };
    const pid_t a = Spawn(writer('a'));
    const pid_t b = Spawn(writer('b'));
    const pid_t r = Spawn(reader);
    close(gate[0]);
    close(gate[1]);  // opens the gate for all three
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    EXPECT_EQ(Wait(r), 0);
    for (char who : {'a', 'b'}) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = Key(who, i);
            EXPECT_EQ(Get(i % 2 ? "Odd" : "Even", key.c_str()), key);
        }
    }
    EXPECT_EQ(Get("Sentinel", "k"), "present");
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(WindowsFolder()))
        if (e.path().filename().string().find(name_) != std::string::npos) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfileFile, ConcurrentWritersInTwoThreadsKeepEveryKey) {
    constexpr int kKeys = 60;
    const auto writer = [&](char who) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = Key(who, i);
            EXPECT_TRUE(WritePrivateProfileString("S", key.c_str(), "v", Name()));
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    char buffer[4096];
    const DWORD n = GetPrivateProfileString("S", nullptr, "", buffer, sizeof buffer, Name());
    EXPECT_EQ(Items(buffer, n).size(), 2u * kKeys);
}

}  // namespace
