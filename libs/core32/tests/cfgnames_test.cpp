/*
 * Checks how the library finds, cuts and records the path of a program's configuration file, and
 * how its registry wrappers behave with missing keys, small buffers and root flags. The naming
 * tests store a default folder under the machine hive or an entry under the user hive, then ask
 * the library for a name and compare it. The helpers wrap those steps. Registry values outlive a
 * single test, so a test that depends on the machine's path sets or removes it first.
 */
#include <tvcore32.h>

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The same subkey is used under two roots: SetMachinePath writes the default folder under the
// local machine, and UserValue reads recorded names through TV_RegOpenKey.
constexpr char kSettingsKey[] = "Software\\Tarvic\\TCPIP";

std::string ProgramFolder() {
    char folder[MAX_PATH];
    const int n = TVGetSystemDir(nullptr, folder, sizeof folder);
    // The returned length must leave out the terminator. If it were counted, the string would end
    // in a zero byte and the backslash check below would fail.
    return std::string(folder, static_cast<size_t>(n));
}

// A fatal assertion here leaves this helper but not the test that called it. The test goes on with
// the old path, though the failure is still recorded.
void SetMachinePath(const char* path) {
    TVREGKEY key = TV_RegOpenKeyEx(TVREG_LOCAL_MACHINE, kSettingsKey);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(TV_RegSetStrValue(key, "Path", path, 0));
    TV_RegCloseKey(key);
}

std::string UserValue(const char* name) {
    char value[MAX_PATH] = "";
    TVREGKEY key = TV_RegOpenKey(kSettingsKey);
    // The empty default makes a missing entry come back as "", which cannot equal the paths the
    // callers expect.
    TV_RegGetStrValue(key, name, value, sizeof value, "", 0);
    TV_RegCloseKey(key);
    return value;
}

std::string CfgName(const char* module, const char* valueName, const char* file) {
    // The starting text shows up in the comparison if the call reports success without writing a
    // name.
    char path[MAX_PATH] = "unchanged";
    EXPECT_TRUE(TVCfgGetName(module, valueName, file, path, sizeof path));
    return path;
}

}  // namespace

TEST(CoreCfgNames, ProgramFolderEndsInABackslash) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(folder.find('/'), std::string::npos) << folder;
}

TEST(CoreCfgNames, NoEntryAndNoPathGiveTheProgramsFolder) {
    // Other tests of this process set the machine's path.
    HKEY machine = nullptr;
    // The raw API is used because the value has to be deleted, not set. If the key does not open
    // there is no path to remove, so that result is not an error.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_ALL_ACCESS, &machine) == ERROR_SUCCESS) {
        RegDeleteValueA(machine, "Path");
        RegCloseKey(machine);
    }
    // The two parts are joined without a separator because the program folder already ends in a
    // backslash.
    EXPECT_EQ(CfgName("TELNET.EXE", nullptr, "TELNET.CFG"), ProgramFolder() + "TELNET.CFG");
}

TEST(CoreCfgNames, ArgumentsAreChecked) {
    char path[16] = "unchanged";
    // Each call breaks one argument: no module, no file name, then a buffer size of zero. The
    // buffer check afterwards shows that a refused call writes nothing.
    EXPECT_FALSE(TVCfgGetName(nullptr, nullptr, "A.CFG", path, sizeof path));
    EXPECT_FALSE(TVCfgGetName("A.EXE", nullptr, nullptr, path, sizeof path));
    EXPECT_FALSE(TVCfgGetName("A.EXE", nullptr, "A.CFG", path, 0));
    EXPECT_STREQ(path, "unchanged");
    EXPECT_FALSE(TVCfgWriteName("A.EXE", nullptr, nullptr));
}

TEST(CoreCfgNames, DefaultPathFollowsTheFlag) {
    struct Case {
        const char* path;
        BOOL backslash;
        const char* expected;
    };
    // The flag asks for a trailing backslash or for none, whatever was stored: "C:\TARVI\" with
    // FALSE loses its backslash and returns 8. A drive root keeps its backslash either way, since
    // "C:" alone means the drive's current folder. An empty path stays empty even with TRUE.
    constexpr Case kCases[] = {
        {"C:\\", FALSE, "C:\\"},          {"C:\\", TRUE, "C:\\"},
        {"C:\\TARVI\\", FALSE, "C:\\TARVI"}, {"C:\\TARVI", TRUE, "C:\\TARVI\\"},
        {"C:\\TARVI", FALSE, "C:\\TARVI"},   {"", TRUE, ""},
    };
    for (const Case& c : kCases) {
        SetMachinePath(c.path);
        char buffer[MAX_PATH];
        const int n = TVCfgGetDefaultPath(nullptr, c.backslash, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.expected) << c.path;
        // The returned count is the length after the backslash was added or removed, without the
        // terminator.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected))) << c.path;
    }
}

TEST(CoreCfgNames, PathGivesTheDefaultFolder) {
    // The folder is stored without a backslash, so the one before the file name in the result has
    // to come from the library.
    SetMachinePath("C:\\TARVIC");
    EXPECT_EQ(CfgName("TELNET.EXE", nullptr, "TELNET.CFG"), "C:\\TARVIC\\TELNET.CFG");
}

TEST(CoreCfgNames, ADefaultLongerThanTheBufferIsCut) {
    SetMachinePath("C:\\TARVIC");
    // Eight bytes hold seven characters and the terminator, so "C:\TARVIC\TELNET.CFG" is cut to
    // "C:\TARV". The call still returns TRUE, so success does not tell a caller that the name is
    // whole.
    char path[8];
    EXPECT_TRUE(TVCfgGetName("TELNET.EXE", nullptr, "TELNET.CFG", path, sizeof path));
    EXPECT_STREQ(path, "C:\\TARV");
}

TEST(CoreCfgNames, TheValueNameWinsOverTheFileDescription) {
    // Without a value name the entry goes under the module's file description, here "Core32 Sample
    // Program". With one it goes under that name, and the two entries stand side by side.
    EXPECT_TRUE(TVCfgWriteName("CORE32VER.DLL", nullptr, "C:\\D\\DESC.CFG"));
    EXPECT_EQ(UserValue("Core32 Sample Program"), "C:\\D\\DESC.CFG");
    EXPECT_TRUE(TVCfgWriteName("CORE32VER.DLL", "Mine", "C:\\D\\MINE.CFG"));
    // X.CFG is the fallback name. It must not appear in either answer, because a recorded entry
    // holds a full path that replaces both folder and file.
    EXPECT_EQ(CfgName("CORE32VER.DLL", "Mine", "X.CFG"), "C:\\D\\MINE.CFG");
    EXPECT_EQ(CfgName("CORE32VER.DLL", nullptr, "X.CFG"), "C:\\D\\DESC.CFG");
}

TEST(CoreCfgNames, AModuleWithoutAVersionBlockIsRecordedUnderItsFileName) {
    // There is no description to take the entry's name from, so the module name serves as it was
    // passed.
    EXPECT_TRUE(TVCfgWriteName("TVTELENU.DLL", nullptr, "C:\\E.CFG"));
    EXPECT_EQ(UserValue("TVTELENU.DLL"), "C:\\E.CFG");
}

TEST(CoreCfgNames, SilentSaveIsOffOnTheNtFamily) {
    TVREGKEY key = TV_RegOpenKey("Software\\Tarvic\\Generic");
    // Storing "1" first shows that the answer below is FALSE in spite of the setting, not for want
    // of it. A key that failed to open would also stop the test here, as writing to a null key
    // returns FALSE.
    ASSERT_TRUE(TV_RegSetStrValue(key, "SilentSave", "1", 0));
    TV_RegCloseKey(key);
    EXPECT_FALSE(TVSilentSave());
}

TEST(CoreRegistry, RootFlagsChooseTheHive) {
    // The value is written through flags 3 and read back through TV_RegOpenKey. Reading 1 and not
    // the default 7 proves that both calls reach the same key.
    TVREGKEY user = TV_RegOpenKeyEx(3, "Software\\Tarvic\\Flags");
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(TV_RegSetIntValue(user, "Where", 1, 0));
    TV_RegCloseKey(user);
    DWORD where = 0;
    TVREGKEY again = TV_RegOpenKey("Software\\Tarvic\\Flags");
    TV_RegGetIntValue(again, "Where", &where, 7);
    TV_RegCloseKey(again);
    EXPECT_EQ(where, 1u) << "flags 3 open under the current user";
    // Flags that name no root give a null key instead of falling back to one of the hives.
    EXPECT_EQ(TV_RegOpenKeyEx(8, "Software\\Tarvic\\Flags"), nullptr);
}

TEST(CoreRegistry, NullKeysFail) {
    char buffer[8] = "x";
    DWORD number = 0;
    EXPECT_FALSE(TV_RegSetStrValue(nullptr, "a", "b", 0));
    EXPECT_FALSE(TV_RegSetIntValue(nullptr, "a", 1, 0));
    // The two readers differ on a null key: the integer read returns TRUE and the string read
    // FALSE, yet both hand out the default. The return value of the integer read therefore does
    // not tell a stored value from a default.
    EXPECT_TRUE(TV_RegGetIntValue(nullptr, "a", &number, 9));
    EXPECT_EQ(number, 9u);
    EXPECT_FALSE(TV_RegGetStrValue(nullptr, "a", buffer, sizeof buffer, "def", 0));
    EXPECT_STREQ(buffer, "def");
    // There is nothing to compare here; the check is that closing a null key comes back.
    TV_RegCloseKey(nullptr);
}

TEST(CoreRegistry, StringReadsAreBoundedByTheBuffer) {
    TVREGKEY key = TV_RegOpenKey("Software\\Tarvic\\Bounds");
    ASSERT_TRUE(TV_RegSetStrValue(key, "Long", "0123456789abcdef", 0));
    // Two char arrays have no padding between them, so the guard starts at the byte right after
    // the buffer. A write even one byte too long changes a '#'.
    struct Guarded {
        char buffer[8];
        char guard[8];
    } g;
    std::memset(&g, '#', sizeof g);
    EXPECT_FALSE(TV_RegGetStrValue(key, "Long", g.buffer, sizeof g.buffer, "a default far longer than eight", 0))
        << "a value that does not fit counts as missing";
    // Seven characters of the default and a terminator fill the eight bytes exactly.
    EXPECT_STREQ(g.buffer, "a defau") << "the default is cut to the buffer";
    EXPECT_EQ(std::string(g.guard, sizeof g.guard), "########");

    // Sixteen characters and the terminator need 17 bytes, the smallest buffer in which the value
    // counts as present.
    char fits[17];
    EXPECT_TRUE(TV_RegGetStrValue(key, "Long", fits, sizeof fits, "", 0));
    EXPECT_STREQ(fits, "0123456789abcdef");

    DWORD number = 0;
    // Four different bytes, so a swapped or shortened number would not compare equal.
    ASSERT_TRUE(TV_RegSetIntValue(key, "Number", 0x12345678, 0));
    EXPECT_TRUE(TV_RegGetIntValue(key, "Number", &number, 0));
    EXPECT_EQ(number, 0x12345678u);
    EXPECT_TRUE(TV_RegGetIntValue(key, "Long", &number, 5));
    EXPECT_EQ(number, 5u) << "longer than four bytes";
    TV_RegCloseKey(key);
}

TEST(CoreRegistry, EnumeratesSubkeysAndValues) {
    TVREGKEY key = TV_RegOpenKey("Software\\Tarvic\\Enum");
    // Opening is enough to create Child, which the enumeration below finds. The returned key is
    // closed at once because nothing is stored in it.
    TV_RegCloseKey(TV_RegOpenKey("Software\\Tarvic\\Enum\\Child"));
    TV_RegSetStrValue(key, "Name", "Data", 0);
    char name[64];
    DWORD nameSize = sizeof name;
    EXPECT_TRUE(TV_RegEnumSubkey(key, 0, name, &nameSize));
    EXPECT_STREQ(name, "Child");
    // The size is passed by pointer and may come back as the length of the name, so the full
    // buffer size is set again before each call.
    nameSize = sizeof name;
    EXPECT_FALSE(TV_RegEnumSubkey(key, 1, name, &nameSize));
    BYTE data[64];
    DWORD dataSize = sizeof data;
    nameSize = sizeof name;
    EXPECT_TRUE(TV_RegEnumSubkeyValues(key, 0, name, &nameSize, data, &dataSize));
    EXPECT_STREQ(name, "Name");
    EXPECT_STREQ(reinterpret_cast<char*>(data), "Data");
    EXPECT_TRUE(TV_RegDeleteAll(key));
    TV_RegCloseKey(key);
}
