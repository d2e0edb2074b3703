// Which actions run, in which order, and how a section's words are read.
#include "setuptest.h"

using namespace setuptest;

// Runs whole scripts through the library's two entries and checks which actions run, in which
// order, and how their words are read. The order tests give install and undo different probe
// entries, so the log shows both direction and sequence. The value tests put one action per case
// into script 0, register once and read the results back from the registry or the hive text.
TEST_F(SetupReg, ActionsRunUpToTheFirstMissingNumberAndUndoLastFirst) {
    // Number 3 is missing, so action 4 is never reached; its ProbeFail would show in both the log
    // and the result.
    Script(0, ProbeAction(1, "ProbeA", "ProbeB") + ProbeAction(2, "ProbeC", "ProbeD") +
                  ProbeAction(4, "ProbeFail", "ProbeFail"));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(TakeLog(), "ProbeA;ProbeC;");
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_EQ(TakeLog(), "ProbeD;ProbeB;");
}

TEST_F(SetupReg, ScriptsRunZeroToNineAndUndoNineToZero) {
    // Empty entry names fall back to DllRegisterServer and DllUnregisterServer, as the logs below
    // show. Unlike a missing action number, a missing script digit does not end the run: 0, 5 and
    // 9 all take part. The type word matches in any of the cases used here, "dll" and "Dll"
    // included.
    Script(9, ProbeAction(1, "", ""));
    Script(0, ProbeAction(1, "ProbeA", "ProbeB", "dll"));
    Script(5, ProbeAction(1, "ProbeC", "ProbeD", "Dll"));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(TakeLog(), "ProbeA;ProbeC;DllRegisterServer;");
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_EQ(TakeLog(), "DllUnregisterServer;ProbeD;ProbeB;");
}

TEST_F(SetupReg, ASectionWithoutKeysEndsTheScript) {
    // Section 2 holds just a comment, which counts as no section at all, so action 3 does not run.
    Script(0, ProbeAction(1, "ProbeA", "ProbeB") + "[ACTION_002]\r\n; nothing\r\n" + ProbeAction(3, "ProbeC", "ProbeD"));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(TakeLog(), "ProbeA;");
}

TEST_F(SetupReg, UnknownTypeIsStoreAndTheRootNameIsCaseSensitive) {
    // Actions 1 and 2 name no SECTION and land under HKEY_LOCAL_MACHINE. So does action 4, whose
    // lower-case root is not recognised; that is why the same key and value name hold "user" in
    // one hive and "machine" in the other.
    Script(0, Action(1, {{"TYPE", "FROB"}, {"KEY", "Software\\Frob"}, {"VALUE NAME", "v"}, {"VALUE", "stored"}}) +
                  Action(2, {{"KEY", "Software\\NoType"}, {"VALUE NAME", "v"}, {"VALUE", "also"}}) +
                  Action(3, {{"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Root"}, {"VALUE NAME", "v"},
                             {"VALUE", "user"}}) +
                  Action(4, {{"SECTION", "hkey_current_user"}, {"KEY", "Software\\Root"}, {"VALUE NAME", "v"},
                             {"VALUE", "machine"}}) +
                  Action(5, {{"SECTION", "HKEY_CLASSES_ROOT"}, {"KEY", "Root"}, {"VALUE NAME", "v"},
                             {"VALUE", "classes"}}) +
                  Action(6, {{"SECTION", "HKEY_USERS"}, {"KEY", ".Default\\Root"}, {"VALUE NAME", "v"},
                             {"VALUE", "users"}}));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Frob", "v"), "stored");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\NoType", "v"), "also");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Root", "v"), "user");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Root", "v"), "machine");
    // What was written through HKEY_CLASSES_ROOT is read back at its place in the machine hive.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Classes\\Root", "v"), "classes");
    EXPECT_EQ(Text(HKEY_USERS, ".Default\\Root", "v"), "users");
    EXPECT_NE(Hive("user").find("[Software\\Root]\n\"v\"=sz \"user\""), std::string::npos) << Hive("user");
}

TEST_F(SetupReg, ValueTypesWriteTheirFormsIntoTheHive) {
    const std::string long259(259, 'L');
    // The type word is case-sensitive: "reg_dword" stores text. A bad digit spoils the whole
    // value, so "0x1f" gives 0 and "0g" no bytes, while the odd last digit of "0a0B1" becomes the
    // byte 01.
    const struct {
        const char* name;
        const char* type;
        std::string value;
        const char* hive;  // the value's line in the machine hive
    } cases[] = {
        {"d1", "REG_DWORD", "1f", "\"d1\"=dword 0x0000001f"},
        {"d2", "REG_DWORD", "0x1f", "\"d2\"=dword 0x00000000"},
        {"d3", "REG_DWORD", "", "\"d3\"=dword 0x00000000"},
        {"d4", "reg_dword", "1f", "\"d4\"=sz \"1f\""},
        {"b1", "REG_BINARY", "0a0B1", "\"b1\"=binary hex:0a,0b,01"},
        {"b2", "REG_BINARY", "0g", "\"b2\"=binary hex:"},
        {"s1", "REG_SZ", "plain", "\"s1\"=sz \"plain\""},
        {"s2", "", "no type", "\"s2\"=sz \"no type\""},
        {"s3", "REG_SZ", long259, nullptr},
    };
    std::string script;
    int number = 1;
    for (const auto& c : cases) {
        // Numbers must run on from 1 without a gap, or the cases after the gap would not be
        // stored.
        script += Action(number++, {{"TYPE", "STORE"}, {"KEY", "Software\\Forms"}, {"VALUE NAME", c.name},
                                    {"VALUE TYPE", c.type}, {"VALUE", c.value}});
    }
    Script(0, script);
    EXPECT_EQ(Register(), S_OK);
    // Read before Unregister, which takes the values away again.
    const std::string hive = Hive("machine");
    for (const auto& c : cases) {
        // The long value has no hive line to compare; it is read back through the registry below.
        if (c.hive) {
            EXPECT_NE(hive.find(c.hive), std::string::npos) << c.hive << "\n" << hive;
        }
    }
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Forms", "s3"), long259);
    EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, "Software\\Forms", "d1"), 31u);
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, "Software\\Forms", "d1"));
}

TEST_F(SetupReg, MacrosInValuesExpandOrStayAsWritten) {
    // %trvc% takes its text from this registry value, so it must exist before Register.
    ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", "Path", "C:\\TARVIC"));
    // The name itself contains a percent sign, which the script writes doubled: %SETUP%%TEST%
    // looks up SETUP%TEST.
    setenv("SETUP%TEST", "percent", 1);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // HOME must be set, as a std::string cannot be built from a null pointer.
    const std::string home = std::getenv("HOME");
    const struct {
        const char* name;
        std::string value;
        std::string stored;
    } cases[] = {
        {"windows", "%WINDOWS%\\x", "C:\\WINDOWS\\x"},
        {"temp", "%TEMP%", temp},
        {"trvc", "%trvc%\\bin", "C:\\TARVIC\\bin"},
        {"home", "%HOME%", home},
        {"nope", "%NOPE%\\x", "%NOPE%\\x"},
        {"fifty", "50%", "50%"},
        {"toolong", "%WINDOWS%" + std::string(250, 'z'), "%WINDOWS%" + std::string(250, 'z')},
        {"percent", "%SETUP%%TEST%", "percent"},
    };
    std::string script;
    int number = 1;
    for (const auto& c : cases) {
        script += Action(number++, {{"KEY", "Software\\Macros"}, {"VALUE NAME", c.name}, {"VALUE", c.value}});
    }
    Script(0, script);
    EXPECT_EQ(Register(), S_OK);
    for (const auto& c : cases) {
        // In the "toolong" case C:\WINDOWS is 10 characters, and 10 + 250 = 260 is one too many,
        // so the text stays unexpanded.
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Macros", c.name), c.stored) << c.name;
    }
    EXPECT_EQ(temp[std::strlen(temp) - 1], '\\');
    EXPECT_EQ(std::string(temp).rfind("Z:", 0), 0u) << temp;
    unsetenv("SETUP%TEST");
}
