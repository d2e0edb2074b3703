/*
 * Checks how the terminal's settings travel between a profile file and the settings record in
 * memory. A test names a file with UseConfigFile, lets a PREFERIO call read or write it, and then
 * looks at the record through PORTING calls or at the file through profile calls or its host path.
 * Naming a file does not load it, so a test can read one file and write the same settings to
 * another. The `host` object sets the conditions, such as a read-only file or the answer to a
 * question, and records the message boxes shown. The modified mark is checked along the way, since
 * it tells whether changes still wait to be saved.
 */
#include "testhost.h"

#include <platform/profile.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using Profile = std::map<std::string, std::map<std::string, std::string>>;

// Profile section and key names are matched without regard to case, so they are folded before
// files are compared; values keep their case. The cast to unsigned char is needed because toupper
// is undefined for negative values.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every section, key and value of a profile file, names in upper case.
Profile ReadProfile(const char* windowsPath) {
    Profile profile;
    std::string names(65536, '\0');
    // The names come back one after another, each ended by a NUL, with an empty name closing the
    // list: "A\0B\0\0" makes the loop run twice.
    GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), windowsPath);
    for (const char* section = names.c_str(); *section; section += std::strlen(section) + 1) {
        std::string entries(65536, '\0');
        GetPrivateProfileSectionA(section, entries.data(), static_cast<DWORD>(entries.size()), windowsPath);
        // Creates the entry even for a section without keys, so an empty section counts as a
        // difference when two profiles are compared.
        auto& keys = profile[Upper(section)];
        for (const char* entry = entries.c_str(); *entry; entry += std::strlen(entry) + 1) {
            const std::string line(entry);
            // Only the first equals sign splits the line: "A=b=c" gives key A with value "b=c". A
            // line without one becomes a key with an empty value, and of repeated keys the last
            // wins.
            const auto eq = line.find('=');
            keys[Upper(line.substr(0, eq))] = eq == std::string::npos ? "" : line.substr(eq + 1);
        }
    }
    return profile;
}

std::string Fixture() {
    // Binary mode keeps the CR LF line ends as they are in the file. A file that cannot be opened
    // yields an empty string, which shows up as failed value checks in the tests.
    std::ifstream in(std::string(TN_TEST_DATA) + "/TELNET.CFG", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keys the writer leaves alone: the user's own values stay in the file.
const std::set<std::string> kNeverWritten = {
    "TELNET/PASTESPEED", "TELNET/KEYBOARDTYPE", "TELNET/SCRIPTMENU", "TEKTRONIXMODES/CHARSIZE",
    "TEKTRONIXMODES/SCREENSIZE", "PRINTER OPTIONS/FONTNAME", "PRINTER OPTIONS/FONTSCRIPT",
    "CONNECTION/ENABLERLOGINCONNECTION", "CONNECTION/ENABLETELNETCONNECTION", "CONNECTION/ENABLEASYNCCONNECTION",
};

class SettingsFile : public SessionTest {
protected:
    void ReadAll() {
        // An answer of 0 means that no value had to be corrected; RecModeAndScrRunModeAreCorrected
        // shows the answer 1. A failed assert leaves only this helper, and the calling test goes
        // on.
        ASSERT_EQ(PREFERIO_ReadSettings(nullptr), 0);
        PREFERIO_ReadBarSettings(nullptr, nullptr);
    }
};

TEST_F(SettingsFile, FixtureReadsIntoTheExpectedSettings) {
    UseConfigFile("TELNET.CFG", Fixture().c_str());
    ReadAll();
    EXPECT_FALSE(Modified());

    struct Number {
        UINT id;
        DWORD value;
    };
    constexpr Number kNumbers[] = {
        {TNSET_ANSIBLACK, 0}, {TNSET_BUFFERLINES, 200}, {TNSET_CURSOR, 0x81}, {TNSET_EMULATION, EMU_VT420},
        {TNSET_ADJUSTFONT, 0}, {TNSET_BLINKINGCURSOR, 0}, {TNSET_MATCHFONT, 0}, {TNSET_STD80132, 0},
        {TNSET_USE8BITKEYS, 0}, {TNSET_PORT, 2323}, {TNSET_RECMODE, 2}, {TNSET_DEBUGMODE, 3},
        {TNSET_SCRRUNMODE, 2}, {TNSET_SCREENROWS, 36}, {TNSET_SCROLLMODE, 0}, {TNSET_PASTESPEED, 250},
        {TNSET_SCROLLBARS, 3}, {TNSET_KEYBOARDTYPE, 2}, {TNSET_ATTRSPACE, 0}, {TNSET_VTCOLORS, 0},
        {TNSET_VTFULL8BIT, 1}, {TNSET_IGNOREKBLOCK, 1}, {TNSET_SELECTIONMODE, 1}, {TNSET_PASTEMODE, 2},
        {TNSET_SAVERESTORECLEAN, 1}, {TNSET_COUNTRY, 44}, {TNSET_BACKSPACEMODE, 0}, {TNSET_CURSORMODE, 0},
        {TNSET_KEYPADMODE, 0}, {TNSET_TOPSTATUS, 1}, {TNSET_BOTSTATUS, 0}, {TNSET_TEKCHARSIZE, 2},
        {TNSET_TEKSCREENSIZE, 1}, {TNSET_PASSTHROUGH, 1}, {TNSET_USELINESINPAGE, 0}, {TNSET_PRINTERTIMEOUT, 30},
        {TNSET_DEFPRINTERFONT, 0}, {TNSET_LINESPERPAGE, 60}, {TNSET_PRINTERRANGE, 0}, {TNSET_FORMFEED, 1},
        {TNSET_PAPERSIZE, 9}, {TNSET_ORIENTATION, 2}, {TNSET_HISTORYSIZE, 500}, {TNSET_TAB2BLANK, 8},
        {TNSET_BLANK2TAB, 2}, {TNSET_COPYPASTEFLAGS, 5}, {TNSET_RLOGINENABLED, 0}, {TNSET_TELNETENABLED, 1},
        {TNSET_SERIALENABLED, 0}, {TNSET_CONNECTIONTYPE, 4}, {TNSET_SERIALSET, 1}, {TNSET_TXBUFFER, 1024},
        {TNSET_RXBUFFER, 4096}, {TNSET_HOSTXFERAVAIL, 0}, {TNSET_HOSTENCODING, 5}, {TNSET_JISSENDING, 0},
    };
    for (const auto& n : kNumbers) EXPECT_EQ(PORTING_GetInt(n.id), n.value) << "setting " << n.id;

    struct Text {
        UINT id;
        const char* value;
    };
    constexpr Text kTexts[] = {
        {TNSET_HOST, "host.example"}, {TNSET_TERMINALREPLY, "vt100"}, {TNSET_PROFILENAME, "Work"},
        {TNSET_USER, "alice"}, {TNSET_PASSWORD, "Qk7xZ%a"}, {TNSET_ANSWERBACK, "Answer text"},
        {TNSET_COUNTRYALIAS, "GER"}, {TNSET_PRINTERTABS, "4"}, {TNSET_PRINTERFONTNAME, "Courier"},
        {TNSET_PRINTERFONTSCRIPT, "Western"}, {TNSET_PRINTER, "LaserJet,winspool,LPT1:"},
        {TNSET_HISTORYDIR, "C:\\HIST"}, {TNSET_HISTORYFILE, "session.his"},
    };
    for (const auto& t : kTexts) EXPECT_STREQ(PORTING_SettingText(t.id), t.value) << "setting " << t.id;

    // The whole word is compared, so options that are not listed here, such as TNOPT_SOUND, have
    // to be off.
    const DWORD expectedOptions = TNOPT_COLUMNS132 | TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT | TNOPT_LOCALECHO |
                                  TNOPT_NRC | TNOPT_ALTKEYPAD | TNOPT_EXITONDISCONNECT | TNOPT_LINEMODE |
                                  TNOPT_BINARY | TNOPT_SMARTBUTTONS | TNOPT_SPLITHIST;
    EXPECT_EQ(PORTING_GetInt(TNSET_OPTIONS), expectedOptions);
    EXPECT_EQ(host.splitHistory, 1);

    const TNSETTINGS& r = PORTING_Record();
    EXPECT_STREQ(r.font.lfFaceName, "Lucida Console");
    EXPECT_EQ(r.font.lfHeight, 14);
    EXPECT_EQ(r.font.lfWeight, 700);
    EXPECT_EQ(r.font.lfPitchAndFamily, 49);
    EXPECT_EQ(r.serial.answerMode, 2);
    EXPECT_EQ(r.serial.port, 2);
    EXPECT_EQ(r.serial.speed, 192);
    EXPECT_EQ(r.serial.parity, 'E');
    EXPECT_EQ(r.serial.dataBits, 7);
    EXPECT_EQ(r.serial.flowControl, 1);
    EXPECT_EQ(r.serial.stopBits, 1);
    EXPECT_EQ(r.serial.flags, TNSERIAL_RTS);
    EXPECT_EQ(r.serial.rxBufK, 8);
    EXPECT_EQ(r.serial.txBufK, 2);
    EXPECT_STREQ(r.dial.number, "5551234");
    EXPECT_EQ(r.dial.flags, TNDIAL_PULSE);
    // The record counts in tenths of a second while the file has whole seconds: DialTimeOut=45 is
    // kept as 450.
    EXPECT_EQ(r.dial.timeoutTenths, 450);
    EXPECT_EQ(r.dial.redials, 5);
    EXPECT_STREQ(r.rlogin.host, "rhost.example");
    EXPECT_EQ(r.rlogin.port, 1513);
    EXPECT_EQ(r.rlogin.emulation, EMU_VT100);
    EXPECT_STREQ(r.rlogin.remoteUser, "bob");
    EXPECT_EQ(r.colorTemplate[0], 0x00C0C0C0u);
    EXPECT_EQ(r.colorTemplate[14], 0x00FFFFFFu);
    EXPECT_EQ(r.colorTemplate[15], 0u);
}

TEST_F(SettingsFile, FixtureWritesBackEquivalent) {
    const std::string fixture = Fixture();
    UseConfigFile("TELNET.CFG", fixture.c_str());
    ReadAll();
    const Profile original = ReadProfile("C:\\TEST\\TELNET.CFG");

    // Written over its own file, nothing changes and nothing is added.
    PREFERIO_SetOption(TNOPT_MODIFIED);
    // The modified mark was set by hand just above, so finding it gone afterwards shows that the
    // write cleared it.
    ASSERT_EQ(PREFERIO_WriteSettings(nullptr), 1);
    EXPECT_FALSE(Modified());
    // The comparison is on parsed maps, so the order of keys and the case of names may differ, but
    // no key or value may.
    EXPECT_EQ(ReadProfile("C:\\TEST\\TELNET.CFG"), original);
    EXPECT_EQ(host.registryWritten, "C:\\TEST\\TELNET.CFG");

    // Written to a new file, every key but the never-written ones comes back.
    UseConfigFile("FRESH.CFG");
    // The record still holds the fixture's values, and the new file starts without any, so what it
    // contains afterwards came from the writer alone.
    ASSERT_EQ(PREFERIO_WriteSettings(nullptr), 1);
    Profile fresh = ReadProfile("C:\\TEST\\FRESH.CFG");
    Profile expected = original;
    // Each name is split at the slash, so "PRINTER OPTIONS/FONTNAME" removes FONTNAME from the
    // section PRINTER OPTIONS. The names are in upper case to match what ReadProfile returns.
    for (const auto& name : kNeverWritten) {
        const auto slash = name.find('/');
        expected[name.substr(0, slash)].erase(name.substr(slash + 1));
    }
    // Removing keys can leave a section empty, and indexing creates one that was not there. The
    // writer makes no section without keys, so these must go before the comparison.
    std::erase_if(expected, [](const auto& section) { return section.second.empty(); });
    EXPECT_EQ(fresh, expected);
}

TEST_F(SettingsFile, NewConfigurationFileIsPrivate) {
    const std::string hostPath = UseConfigFile("PRIVATE.CFG");
    PORTING_SetSetting(TNSET_PASSWORD, "Qk7xZ%a");
    ASSERT_EQ(PREFERIO_WriteSettings(nullptr), 1);
    struct stat st {};
    ASSERT_EQ(stat(hostPath.c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be read and write for the owner only,
    // because the file holds the password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, ProfileWritesCreateAPrivateFileToo) {
    const std::string hostPath = UseConfigFile("KEYS.CFG");
    // Here a single profile write creates the file, not PREFERIO_WriteSettings, and the same
    // permissions have to result.
    ASSERT_TRUE(PREFERIO_WriteProfileString(nullptr, "Host", "a"));
    struct stat st {};
    ASSERT_EQ(stat(hostPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsFile, ReadOnlyFileGivesTheBoxAndStaysUnchanged) {
    const std::string hostPath = UseConfigFile("RO.CFG", "[TELNET]\r\nHost=keep\r\n");
    host.readOnly = true;
    PORTING_SetSetting(TNSET_HOST, "changed");
    EXPECT_EQ(PREFERIO_WriteSettings(nullptr), 0);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "You cannot save changes to the configuration file, check for write permission!");
    EXPECT_EQ(host.boxes[0].caption, "Telnet");
    EXPECT_EQ(tvtest::ReadHostFile(hostPath), "[TELNET]\r\nHost=keep\r\n");
    // The mark stays set after the refused write, so the change still counts as unsaved.
    EXPECT_TRUE(Modified());
}

TEST_F(SettingsFile, FileWithoutWritePermissionIsNotTouched) {
    const std::string hostPath = UseConfigFile("PERM.CFG", "[TELNET]\r\nHost=keep\r\n");
    // Here the refusal comes from the file's own mode rather than from host.readOnly. Root can
    // write to such a file in spite of its mode, so under root the test passes only if the mode
    // bits themselves are looked at.
    ASSERT_EQ(chmod(hostPath.c_str(), 0444), 0);
    PORTING_SetSetting(TNSET_HOST, "changed");
    EXPECT_EQ(PREFERIO_WriteSettings(nullptr), 0);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(tvtest::ReadHostFile(hostPath), "[TELNET]\r\nHost=keep\r\n");
}

TEST_F(SettingsFile, NoFileNamedWritesNothing) {
    PORTING_SetSetting(TNSET_HOST, "changed");
    // The answer is 0 as for a read-only file, but without a message box.
    EXPECT_EQ(PREFERIO_WriteSettings(nullptr), 0);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(Modified());
}

// One line of a profile file and the value it must leave in memory, compared after masking.
// Buffer=10 is raised to 24, and Country=300 gives 44, because 300 is 256 + 44 and only the low
// byte is kept. Rows with Host=x leave the key in question out to show its default, such as 23 for
// the port.
struct KeyCase {
    const char* name;
    const char* file;
    UINT id;       // a setting, or 0 for the option word
    DWORD mask;    // the bits looked at
    DWORD value;
};

// One key at a time: toggles change only on the exact other word, words
// compare with case, numbers are bounded and converted as stored.
const KeyCase kKeyCases[] = {
    {"crlf transmit only", "CRLF=Transmit", 0, TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT, TNOPT_CRLF_TRANSMIT},
    {"crlf in lower case", "CRLF=receive transmit", 0, TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT, 0},
    {"crlf with a comma", "CRLF=Transmit,Receive", 0, TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT,
     TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT},
    {"cursor line dim", "Cursor=Line Dim", TNSET_CURSOR, 0xFF, 0x81},
    {"cursor block dim", "Cursor=Block Dim", TNSET_CURSOR, 0xFF, 0x80},
    {"cursor full", "Cursor=Full", TNSET_CURSOR, 0xFF, 0},
    {"buffer below the floor", "Buffer=10", TNSET_BUFFERLINES, 0xFFFF, 24},
    {"emulation by name", "Emulation=WYSE60", TNSET_EMULATION, 0xFF, EMU_WYSE60},
    {"emulation unknown", "Emulation=vt100", TNSET_EMULATION, 0xFF, EMU_VT320},
    {"column 80", "Column=80", 0, TNOPT_COLUMNS132, 0},
    {"column 132", "Column=132", 0, TNOPT_COLUMNS132, TNOPT_COLUMNS132},
    {"echo lower case", "Echo=local", 0, TNOPT_LOCALECHO, 0},
    {"sound misspelt", "Sound=Of", 0, TNOPT_SOUND, TNOPT_SOUND},
    {"sound off any case", "Sound=OFF", 0, TNOPT_SOUND, 0},
    {"nrc absent", "Host=x", 0, TNOPT_NRC, 0},
    {"nrc on", "NRC=on", 0, TNOPT_NRC, TNOPT_NRC},
    {"yes-no kind 0 on no", "AdjustFontWin=no", TNSET_ADJUSTFONT, 1, 0},
    {"yes-no kind 0 on N", "AdjustFontWin=N", TNSET_ADJUSTFONT, 1, 1},
    {"yes-no kind 1 on maybe", "SaveRestoreClean=maybe", TNSET_SAVERESTORECLEAN, 1, 0},
    {"line wrap off", "LineWrap=Off", 0, TNOPT_LINEWRAP, 0},
    {"line wrap absent", "Host=x", 0, TNOPT_LINEWRAP, TNOPT_LINEWRAP},
    {"country low byte", "Country=300", TNSET_COUNTRY, 0xFFFF, 44},
    {"backspace word", "BackspaceMode=Delete", TNSET_BACKSPACEMODE, 1, 0},
    {"backspace absent", "Host=x", TNSET_BACKSPACEMODE, 1, 1},
    {"jis absent", "Host=x", TNSET_JISSENDING, 0xFFFFFFFF, 1},
    {"port absent", "Host=x", TNSET_PORT, 0xFFFF, 23},
};

class SettingsKeys : public SessionTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SettingsKeys, ReadAsStored) {
    const KeyCase& c = GetParam();
    // The JIS setting is read from a section of its own, so its row needs another section header
    // than the rest.
    const bool doubleByte = c.id == TNSET_JISSENDING;
    const std::string text = std::string(doubleByte ? "[Double Byte]\r\n" : "[TELNET]\r\n") + c.file + "\r\n";
    UseConfigFile("KEY.CFG", text.c_str());
    PREFERIO_ReadSettings(nullptr);
    const DWORD actual = c.id ? PORTING_GetInt(c.id) : PORTING_GetInt(TNSET_OPTIONS);
    EXPECT_EQ(actual & c.mask, c.value);
}

// Test names may hold only letters, digits and underscores, so "column 80" becomes column_80. Two
// case names must therefore differ in more than their punctuation, or the test names collide.
INSTANTIATE_TEST_SUITE_P(Keys, SettingsKeys, ::testing::ValuesIn(kKeyCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST_F(SettingsFile, RecModeAndScrRunModeAreCorrected) {
    UseConfigFile("REC.CFG", "[TELNET]\r\nRecMode=1\r\n");
    EXPECT_EQ(PREFERIO_ReadSettings(nullptr), 1);
    EXPECT_EQ(PORTING_GetInt(TNSET_RECMODE), 2u);

    // ScrRunMode counts only when the script player is there.
    UseConfigFile("SCR.CFG", "[TELNET]\r\nScrRunMode=0\r\n");
    // Without the player the value 0 is left uncorrected, and the answer is 0. The same file read
    // again with the player present answers 1 and ends up as 2.
    EXPECT_EQ(PREFERIO_ReadSettings(nullptr), 0);
    host.playerPresent = true;
    EXPECT_EQ(PREFERIO_ReadSettings(nullptr), 1);
    EXPECT_EQ(PORTING_GetInt(TNSET_SCRRUNMODE), 2u);
}

TEST_F(SettingsFile, WaitForCallSurvivesOnlyWhenSet) {
    UseConfigFile("W.CFG", "[TELNET]\r\nHost=x\r\n");
    // The file has no key for this value, so it is put in the record directly. Reading keeps
    // exactly 1 and turns another value, here 5, into 0.
    PORTING_Record().waitForCall = 1;
    PREFERIO_ReadSettings(nullptr);
    EXPECT_EQ(PORTING_GetInt(TNSET_WAITFORCALL), 1u);
    PORTING_Record().waitForCall = 5;
    PREFERIO_ReadSettings(nullptr);
    EXPECT_EQ(PORTING_GetInt(TNSET_WAITFORCALL), 0u);
}

TEST_F(SettingsFile, ConnectNowIsLeftAsItWas) {
    UseConfigFile("C.CFG", "[TELNET]\r\nHost=x\r\n");
    // Reading sets the option bits from the file and the defaults; this bit has to come through
    // that unchanged.
    PORTING_Record().options |= TNOPT_CONNECTNOW;
    PREFERIO_ReadSettings(nullptr);
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_CONNECTNOW));
}

TEST_F(SettingsFile, SerialKeys) {
    UseConfigFile("S.CFG",
                  "[A]\r\nStopBits=3\r\nDialTimeOut=45\r\nDialingMethod=pulse\r\nAnswerMode=callback\r\n"
                  "RxBuf=8\r\nTxBuf=2\r\n[B]\r\nCom=3\r\n");
    TNSERIALBLOCK serial{};
    TNDIALBLOCK dial{};
    // Both values are planted to tell a field that is left alone from one that is reset: after
    // reading, answerMode still has its 7, while lineState has gone from 0x55 to 0.
    serial.answerMode = 7;
    serial.lineState = 0x55;
    PREFERIO_ReadSerialSettings("A", &serial, &dial);
    // The stored code differs from the file's number: 3 is read as 1, and the write further down
    // turns 1 back into 3.
    EXPECT_EQ(serial.stopBits, 1);
    EXPECT_EQ(dial.timeoutTenths, 450);
    EXPECT_EQ(dial.flags & TNDIAL_PULSE, TNDIAL_PULSE);
    EXPECT_EQ(serial.answerMode, 7) << "an answer word of another case leaves the mode";
    EXPECT_EQ(serial.lineState, 0);
    EXPECT_EQ(serial.rxBufK, 8);
    EXPECT_EQ(serial.txBufK, 2);
    PREFERIO_ReadSerialSettings("B", &serial, &dial);
    // Section B has no TxBuf, so the default 1 replaces the 2 left from section A; a missing key
    // does not keep the earlier value.
    EXPECT_EQ(serial.txBufK, 1);
    EXPECT_EQ(serial.port, 3);

    // Section B has overwritten the blocks, so A is read again to have known values to write.
    PREFERIO_ReadSerialSettings("A", &serial, &dial);
    serial.answerMode = 7;
    PREFERIO_WriteSerialSettings(nullptr, "C", &serial, &dial);
    char value[16];
    // The empty default makes a missing key read as an empty string, which is what the AnswerMode
    // check at the end relies on.
    PREFERIO_GetProfileString("C", "StopBits", "", value, sizeof value);
    EXPECT_STREQ(value, "3");
    PREFERIO_GetProfileString("C", "DialTimeOut", "", value, sizeof value);
    EXPECT_STREQ(value, "45");
    PREFERIO_GetProfileString("C", "AnswerMode", "", value, sizeof value);
    EXPECT_STREQ(value, "") << "an answer mode without a word writes nothing";
}

TEST_F(SettingsFile, LineWrapWithOneBitIsWrittenOff) {
    UseConfigFile("LW.CFG");
    // Clears the whole mask and then sets 0x100 alone. Part of the mask is not enough for the line
    // wrap to be written as on.
    PORTING_Record().options = (PORTING_Record().options & ~TNOPT_LINEWRAP) | 0x100;
    ASSERT_EQ(PREFERIO_WriteSettings(nullptr), 1);
    char value[16];
    PREFERIO_GetProfileString(nullptr, "LineWrap", "", value, sizeof value);
    EXPECT_STREQ(value, "Off");
}

TEST_F(SettingsFile, OptionBitsReadAgainLeaveTheSettingsModified) {
    UseConfigFile("OB.CFG", "[TELNET]\r\nSound=Off\r\nScreenRows=30\r\n[Connection]\r\nSupNVT=No\r\n");
    PREFERIO_ReadOptionBits();
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_SOUND));
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_SUPNVT));
    EXPECT_EQ(PORTING_GetInt(TNSET_SCREENROWS), 30u);
    // This differs from PREFERIO_ReadSettings, after which the fixture test finds the mark clear.
    EXPECT_TRUE(Modified());
}

// One file, the user's answer and what must follow. Where `questions` is 0 the answer is still
// IDNO, so a question that should not appear would be declined instead of passing unnoticed.
struct CheckCase {
    const char* name;
    const char* file;  // null: the file does not exist
    int answer;
    int questions;
    const char* question;
    int result;
};

// Case matters for the product name but not for the section name: Product=telnet raises the
// question, while a key under [telnet] is enough for an unstamped file to be accepted.
const CheckCase kCheckCases[] = {
    {"stamped", "[Version]\r\nProduct=Telnet\r\n[TELNET]\r\nHost=a\r\n", IDNO, 0, nullptr, 1},
    {"unstamped with a key", "[telnet]\r\nHost=a\r\n", IDNO, 0, nullptr, 1},
    {"foreign accepted", "[Version]\r\nProduct=Other\r\n", IDYES, 1, "Configuration file doesn't belong", 1},
    {"lower case name refused", "[Version]\r\nProduct=telnet\r\n", IDNO, 1, "Configuration file doesn't belong",
     0},
    {"empty main section refused", "[Other]\r\nA=1\r\n", IDNO, 1, "You might have opened an invalid", 0},
    {"missing file", nullptr, IDNO, 0, nullptr, 1},
};

class CheckConfigFile : public SessionTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckConfigFile, AsksAndStamps) {
    const CheckCase& c = GetParam();
    // Gives the session a current file, so that a refusal can be seen to leave this name in place.
    UseConfigFile("KEPT.CFG");
    const std::string hostPath = tvtest::DriveC() + "/TEST/CHECK.CFG";
    if (c.file) {
        tvtest::WriteHostFile(hostPath, c.file);
    } else {
        std::filesystem::remove(hostPath);  // an earlier case of the same process wrote it
    }
    // Queued beforehand, since the question is asked and answered inside the call below.
    host.answers.push_back(c.answer);
    PORTING_SetSetting(TNSET_HOST, "dirty");
    EXPECT_EQ(PREFERIO_CheckConfigFile(nullptr, "C:\\TEST\\CHECK.CFG"), c.result);
    // This has to stop the test, because the checks below read boxes[0], which does not exist if
    // no box came up.
    ASSERT_EQ(static_cast<int>(host.boxes.size()), c.questions);
    if (c.question) {
        // Searching backwards from position 0 can match only at the start, so the table needs just
        // the opening words of each message.
        EXPECT_EQ(host.boxes[0].text.rfind(c.question, 0), 0u) << host.boxes[0].text;
        EXPECT_EQ(host.boxes[0].caption, "Telnet");
        // The low four bits of the type select the buttons; icon and default-button flags are
        // ignored.
        EXPECT_EQ(host.boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
    }
    if (c.result == 0) {
        EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\KEPT.CFG");
        // PORTING_SetSetting above had set the mark, so the check clears it even when the file is
        // refused.
        EXPECT_FALSE(Modified());
        // c.file is not null here: the row without a file expects the result 1 and takes the other
        // branch.
        EXPECT_EQ(tvtest::ReadHostFile(hostPath), c.file) << "a refused file is left as it was";
    } else {
        EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\TEST\\CHECK.CFG");
        char product[32];
        // An accepted file ends up stamped whatever it held before: Product=Other is replaced, and
        // the missing file is created with the stamp.
        PREFERIO_GetProfileString("Version", "Product", "", product, sizeof product);
        EXPECT_STREQ(product, "Telnet");
        EXPECT_EQ(PREFERIO_GetProfileInt("Version", "Id", 0), 470);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CheckConfigFile, ::testing::ValuesIn(kCheckCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

}  // namespace
