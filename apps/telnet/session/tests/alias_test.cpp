/*
 * Tests how connection profiles are stored as comma-separated lines in a configuration file, one
 * section per type, and read back into an ALIAS_PROFILE. Most tests write a raw line or a filled
 * record, read it through ALIAS_ReadProfile and compare the fields, with marker values set
 * beforehand to show what reading keeps or clears. Serial profiles also use shared dial and serial
 * blocks, so those must be filled before writing and cleared before reading back. The last test
 * covers the profile list and its selection through rows held by the test host.
 */
#include "alias.h"
#include "testhost.h"
#include "tvcode.h"

#include <cstring>
#include <string>

namespace {

// Gives each test a new file that holds a [TELNET] section but no profiles.
class Profiles : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UseConfigFile("PROFILES.CFG", "[TELNET]\r\nHost=x\r\n");
    }
    // Uses the program's own profile reader, so it sees the file as the code under test does. A
    // missing key gives "".
    static std::string Value(const char* section, const char* key) {
        char value[2048];
        PREFERIO_GetProfileString(section, key, "", value, sizeof value);
        return value;
    }
};

TEST_F(Profiles, TelnetLineReadsIntoItsFields) {
    // The Telnet order is host, port, emulation, reply name, user, password, login prompt,
    // password prompt, login script, logout script and title. Eleven fields need ten commas, even
    // when the last ones are empty.
    PREFERIO_WriteProfileString("Hosts", "Work", "host.example,23,VT220,,alice,,login:,Password:,,,");
    ALIAS_PROFILE r{};
    // A value the line does not contain, so the 23 below must have been read from the file.
    r.port = 99;
    ASSERT_EQ(ALIAS_ReadProfile("Work", &r, ALIAS_TELNET), 1);
    EXPECT_STREQ(r.name, "Work");
    EXPECT_STREQ(r.host, "host.example");
    EXPECT_EQ(r.port, 23);
    EXPECT_EQ(r.emulation, EMU_VT220);
    EXPECT_STREQ(r.replyAs, "");
    EXPECT_STREQ(r.user, "alice");
    EXPECT_STREQ(r.password, "");
    EXPECT_STREQ(r.loginPrompt, "login:");
    EXPECT_STREQ(r.passwordPrompt, "Password:");
    EXPECT_STREQ(r.title, "");

    PREFERIO_WriteProfileString("Hosts", "NoPort", "h,,VT100,,,,,,,,");
    r.port = 99;
    ASSERT_EQ(ALIAS_ReadProfile("NoPort", &r, ALIAS_TELNET), 1);
    EXPECT_EQ(r.port, 99) << "an empty port keeps the record's";
}

// Reading returns 0 for an unknown name and must not touch the record, so a caller can go on with
// what it had.
TEST_F(Profiles, MissingProfileLeavesTheRecord) {
    ALIAS_PROFILE r{};
    std::strcpy(r.name, "keep");
    EXPECT_EQ(ALIAS_ReadProfile("Nothing", &r, ALIAS_TELNET), 0);
    EXPECT_STREQ(r.name, "keep");
}

// One stored emulation field and the emulation index it must give. The type matters: "3" means
// EMU_VT320 for Telnet and serial but 6 for rlogin.
struct OldEmulation {
    int type;
    const char* field;
    int index;
};

// Old files stored the emulation as a number of an older, shorter list.
constexpr OldEmulation kOldEmulations[] = {
    {ALIAS_TELNET, "0", 0}, {ALIAS_TELNET, "1", 1}, {ALIAS_TELNET, "2", 5}, {ALIAS_TELNET, "3", EMU_VT320},
    {ALIAS_TELNET, "4", 7}, {ALIAS_TELNET, "5", 11}, {ALIAS_TELNET, "7", EMU_WYSE60}, {ALIAS_RLOGIN, "3", 6},
    {ALIAS_SERIAL, "1", 1}, {ALIAS_SERIAL, "3", EMU_VT320}, {ALIAS_SERIAL, "2", 5},
    {ALIAS_TELNET, "vt100", 4}, {ALIAS_TELNET, "", 4},
    // Numbers past any type leave the emulation as it was, however large.
    {ALIAS_TELNET, "2147483647", 4}, {ALIAS_SERIAL, "2147483647", 4}, {ALIAS_TELNET, "4294967297", 4},
};

// Builds a line for each entry with only the emulation field varying. The largest number,
// 4294967297, is 2 to the power 32 plus 1: cut to 32 bits it would turn into 1 and wrongly pick an
// emulation.
TEST_F(Profiles, OldStyleEmulationNumbers) {
    for (const auto& c : kOldEmulations) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " field " + c.field);
        std::string line;
        // The commas complete each type's own number of fields: eight after the Telnet emulation,
        // five for rlogin and seven for serial. A serial line has no host or port and begins with
        // the emulation.
        if (c.type == ALIAS_TELNET) line = std::string("h,23,") + c.field + ",,,,,,,,";
        else if (c.type == ALIAS_RLOGIN) line = std::string("h,513,") + c.field + ",,,,,";
        else line = std::string(c.field) + ",,,,,,,";
        const char* section = c.type == ALIAS_TELNET ? "Hosts" : c.type == ALIAS_RLOGIN ? "Hosts_Rlogin" : "Serial_Hosts";
        PREFERIO_WriteProfileString(section, "P", line.c_str());
        ALIAS_PROFILE r{};
        // Set before reading, so an entry that must leave the emulation alone can be recognised by
        // its unchanged value.
        r.emulation = EMU_VT100;
        ASSERT_EQ(ALIAS_ReadProfile("P", &r, c.type), 1);
        EXPECT_EQ(r.emulation, c.index);
    }
}

// A password whose scrambled form holds a comma.
std::string PasswordWithCommaWhenScrambled() {
    // Searches pw0, pw1 and so on, because the scrambled form is not known in advance. An empty
    // result means that none of the candidates fits, and the caller checks for that.
    for (int i = 0; i < 100000; ++i) {
        const std::string candidate = "pw" + std::to_string(i);
        const std::string scrambled = tv_code(0, candidate.c_str());
        // Windows profile reading drops blanks around a value and a pair of quotes enclosing it.
        // Such characters at the ends are avoided so that the test depends on the comma alone.
        if (scrambled.find(',') != std::string::npos && scrambled.front() != ' ' && scrambled.back() != ' ' &&
            scrambled.front() != '"' && scrambled.front() != '\'') {
            return candidate;
        }
    }
    return {};
}

// Fills a record of each type, writes it, reads it into an empty one and compares. The values
// contain the separator and the escape character on purpose, as these are what could break a
// comma-separated line.
TEST_F(Profiles, AllThreeTypesRoundTrip) {
    const std::string password = PasswordWithCommaWhenScrambled();
    ASSERT_FALSE(password.empty());

    ALIAS_PROFILE telnet{};
    std::strcpy(telnet.name, "Work");
    std::strcpy(telnet.host, "a-rather-long-host-name-of-more-than-thirty-two.example.org");
    telnet.port = 2323;
    telnet.emulation = EMU_VT420;
    std::strcpy(telnet.replyAs, "vt100");
    std::strcpy(telnet.user, "alice");
    std::strcpy(telnet.password, password.c_str());
    // The commas here, in the logout script and in the title must not split the field, and the
    // backslashes in the next prompt and the paths must come back single.
    std::strcpy(telnet.loginPrompt, "login, please:");
    std::strcpy(telnet.passwordPrompt, "pass\\word:");
    std::strcpy(telnet.loginScript, "C:\\SCRIPTS\\IN.SCR");
    std::strcpy(telnet.logoutScript, "C:\\SCRIPTS\\OUT,1.SCR");
    std::strcpy(telnet.title, "Work, main host");
    ASSERT_EQ(ALIAS_WriteProfile(nullptr, &telnet, ALIAS_TELNET, 1), 1);

    const std::string stored = Value("Hosts", "Work");
    const std::string scrambled = tv_code(0, password.c_str());
    char escaped[128];
    // Repeats the escaping of the stored line: a comma inside a field is written as a backslash
    // and a semicolon, so each comma left in the line is a real separator.
    tv_escape(scrambled.c_str(), escaped, ',', ';');
    EXPECT_NE(stored.find(escaped), std::string::npos) << stored;
    EXPECT_NE(std::string(escaped).find("\\;"), std::string::npos);

    ALIAS_PROFILE back{};
    ASSERT_EQ(ALIAS_ReadProfile("Work", &back, ALIAS_TELNET), 1);
    EXPECT_STREQ(back.host, telnet.host);
    EXPECT_EQ(back.port, 2323);
    EXPECT_EQ(back.emulation, EMU_VT420);
    EXPECT_STREQ(back.replyAs, "vt100");
    EXPECT_STREQ(back.user, "alice");
    // The password is written in plain form but read back scrambled. A caller that needs the text
    // must run it through tv_code with 1, as the next check does.
    EXPECT_EQ(back.password, scrambled) << "the record keeps the scrambled form";
    EXPECT_EQ(std::string(tv_code(1, back.password)), password);
    EXPECT_STREQ(back.loginPrompt, "login, please:");
    EXPECT_STREQ(back.passwordPrompt, "pass\\word:");
    EXPECT_STREQ(back.loginScript, "C:\\SCRIPTS\\IN.SCR");
    EXPECT_STREQ(back.logoutScript, "C:\\SCRIPTS\\OUT,1.SCR");
    EXPECT_STREQ(back.title, "Work, main host");

    ALIAS_PROFILE serial{};
    std::strcpy(serial.name, "Modem");
    serial.emulation = EMU_TVI955;
    std::strcpy(serial.user, "bob");
    std::strcpy(serial.password, "secret");
    std::strcpy(serial.title, "Dial, up");
    // Dial and line settings are not part of ALIAS_PROFILE. ALIAS_WriteProfile takes them from
    // these shared blocks and stores them in a section of their own, "#SERIAL#Modem" here.
    ALIAS_ProfileDialBlock()->timeoutTenths = 300;
    std::strcpy(ALIAS_ProfileDialBlock()->number, "5551234");
    ALIAS_ProfileSerialBlock()->port = 2;
    ASSERT_EQ(ALIAS_WriteProfile(nullptr, &serial, ALIAS_SERIAL, 1), 1);
    EXPECT_EQ(Value("#SERIAL#Modem", "Dial"), "5551234");
    *ALIAS_ProfileDialBlock() = TNDIALBLOCK{};
    *ALIAS_ProfileSerialBlock() = TNSERIALBLOCK{};
    // Both blocks have just been cleared, so the number, timeout and port checked below can only
    // come from the file.
    ALIAS_PROFILE serialBack{};
    ASSERT_EQ(ALIAS_ReadProfile("Modem", &serialBack, ALIAS_SERIAL), 1);
    EXPECT_EQ(serialBack.emulation, EMU_TVI955);
    EXPECT_STREQ(serialBack.user, "bob");
    EXPECT_EQ(std::string(tv_code(1, serialBack.password)), "secret");
    EXPECT_STREQ(serialBack.title, "Dial, up");
    EXPECT_STREQ(ALIAS_ProfileDialBlock()->number, "5551234");
    EXPECT_EQ(ALIAS_ProfileDialBlock()->timeoutTenths, 300);
    EXPECT_EQ(ALIAS_ProfileSerialBlock()->port, 2);

    ALIAS_PROFILE rlogin{};
    std::strcpy(rlogin.name, "Unix");
    std::strcpy(rlogin.host, "unix.example");
    rlogin.port = 513;
    rlogin.emulation = EMU_VT100;
    std::strcpy(rlogin.rloginLocalUser, "me");
    std::strcpy(rlogin.rloginRemoteUser, "them");
    // An rlogin line has no login prompt, so this text is not stored.
    std::strcpy(rlogin.loginPrompt, "ignored");
    ASSERT_EQ(ALIAS_WriteProfile(nullptr, &rlogin, ALIAS_RLOGIN, 1), 1);
    ALIAS_PROFILE rloginBack{};
    // Old content of a field the type does not use must not survive: reading has to leave the
    // prompt empty.
    std::strcpy(rloginBack.loginPrompt, "stale");
    ASSERT_EQ(ALIAS_ReadProfile("Unix", &rloginBack, ALIAS_RLOGIN), 1);
    EXPECT_STREQ(rloginBack.host, "unix.example");
    EXPECT_EQ(rloginBack.port, 513);
    EXPECT_EQ(rloginBack.emulation, EMU_VT100);
    EXPECT_STREQ(rloginBack.rloginLocalUser, "me");
    EXPECT_STREQ(rloginBack.rloginRemoteUser, "them");
    EXPECT_STREQ(rloginBack.loginPrompt, "");

    // Deleting a serial profile has to remove its settings section along with its line, or the
    // dial number would stay behind.
    ASSERT_EQ(ALIAS_DeleteProfile("Modem", ALIAS_SERIAL), 1);
    EXPECT_EQ(Value("Serial_Hosts", "Modem"), "");
    EXPECT_EQ(Value("#SERIAL#Modem", "Dial"), "");
}

TEST_F(Profiles, OldLinesWithBackslashPathsReadAsBefore) {
    PREFERIO_WriteProfileString("Hosts", "Old", "h,23,VT100,,u,,,,C:\\SCR\\IN.SCR,C:\\SCR\\OUT.SCR,Old title");
    ALIAS_PROFILE r{};
    ASSERT_EQ(ALIAS_ReadProfile("Old", &r, ALIAS_TELNET), 1);
    EXPECT_STREQ(r.loginScript, "C:\\SCR\\IN.SCR");
    EXPECT_STREQ(r.logoutScript, "C:\\SCR\\OUT.SCR");
    EXPECT_STREQ(r.title, "Old title");
}

TEST_F(Profiles, OverlongFieldsAreCutToTheirWidth) {
    const std::string title(600, 't');
    // Eight commas after the emulation put the 600 characters into the title, the last field.
    const std::string line = "h,23,VT100,,,,,,,," + title;
    PREFERIO_WriteProfileString("Hosts", "Long", line.c_str());
    ALIAS_PROFILE r{};
    ASSERT_EQ(ALIAS_ReadProfile("Long", &r, ALIAS_TELNET), 1);
    // The text fills the field up to its last byte, which stays free for the terminator.
    EXPECT_EQ(std::strlen(r.title), sizeof r.title - 1);
}

// "Both" exists as a Telnet and as a serial profile and must be listed twice, which makes five
// rows from four names.
TEST_F(Profiles, ListShowsEnabledTypesAndSelectionGivesTheType) {
    PREFERIO_WriteProfileString("Hosts", "Work", "h,23,VT100,,,,,,,,");
    PREFERIO_WriteProfileString("Hosts", "Both", "h,23,VT100,,,,,,,,");
    PREFERIO_WriteProfileString("Serial_Hosts", "Modem", "VT100,,,,,,,");
    PREFERIO_WriteProfileString("Serial_Hosts", "Both", "VT100,,,,,,,");
    PREFERIO_WriteProfileString("Hosts_Rlogin", "Unix", "h,513,VT100,,,,,");

    ALIAS_FillProfileList(nullptr);
    ASSERT_EQ(host.rows.size(), 5u);
    // Serial rows are labelled "Async" and come first; Telnet rows come last.
    EXPECT_EQ(host.rows[0][0], "Async");
    EXPECT_EQ(host.rows[4][0], "Telnet");

    host.rows.clear();
    // With Telnet and rlogin switched off, the two serial profiles remain, although the file still
    // holds all five.
    PORTING_Record().telnetEnabled = 0;
    PORTING_Record().rloginEnabled = 0;
    ALIAS_FillProfileList(nullptr);
    ASSERT_EQ(host.rows.size(), 2u);
    for (const auto& row : host.rows) EXPECT_EQ(row.at(0), "Async");

    char name[64];
    // A value that is no result of the call, to show that type is set to 0 even when no row is
    // selected. The name is emptied as well.
    int type = -5;
    EXPECT_EQ(ALIAS_GetSelectedProfile(nullptr, name, &type), -1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(type, 0);
    // The type is found from the text in column 0, without regard to case: "TELNET" must match
    // although the list itself shows "Telnet". Column 1 gives the name.
    host.rows = {{{0, "rlogin"}, {1, "Unix"}}, {{0, "TELNET"}, {1, "Work"}}, {{0, "Async"}, {1, "Modem"}}};
    const int expected[] = {ALIAS_RLOGIN, ALIAS_TELNET, ALIAS_SERIAL};
    for (int row = 0; row < 3; ++row) {
        host.selection = row;
        // The return value is the selected row's index, so 0 is a valid selection and -1 means
        // none.
        EXPECT_EQ(ALIAS_GetSelectedProfile(nullptr, name, &type), row);
        EXPECT_EQ(type, expected[row]);
    }
    EXPECT_STREQ(name, "Modem");
}

}  // namespace
