// The printer program's start-up pieces: command line, configuration file,
// connection block, and the program itself as a headless process.
#include "hostprint.h"
#include "prtinterp.h"

#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvcore32.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The PRT_ functions work on process globals such as g_session and g_settings, so each test gets a
// newly allocated session and zeroed settings. g_cmdConn is not reset here; a test that depends on
// its starting value must reset it itself.
struct Session : ::testing::Test {
    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use
        // g_session without a null check.
        ASSERT_NE(PRT_AllocSession(), nullptr);
        std::memset(&g_settings, 0, sizeof g_settings);
        g_mainDlg = nullptr;
        g_frame = nullptr;
        // The major version sits in the high byte and the minor in the low one: 4 * 256 is 4.0,
        // and 3 * 256 + 10 is 3.10. Setting it for each test also undoes the change made by the
        // older-system test.
        PRT_SetWindowsVersionForTest(4 * 256, 2);
        std::system(("mkdir -p '" + tvtest::DriveC() + "/HP'").c_str());
    }
    void TearDown() override {
        // devNames is a global memory handle owned by g_settings. The next SetUp zeroes the
        // structure, which would lose the handle if it were not freed here first.
        if (g_settings.devNames) GlobalFree(g_settings.devNames);
        g_settings.devNames = nullptr;
        PRT_FreeSession();
    }
    // Gives the host path of the file that the program knows as C:\HP\name, so a test can write or
    // read directly what the program opens through its drive path.
    static std::string Host(const std::string& name) { return tvtest::DriveC() + "/HP/" + name; }
    // Replaces A.CFG with the given text and loads it by way of configPath, which is where
    // PRT_LoadConfig takes its file name from. A second call in one test overwrites the file of
    // the first.
    void Load(const std::string& text) {
        tvtest::WriteHostFile(Host("A.CFG"), text);
        PRT_SetField(g_session->configPath, "C:\\HP\\A.CFG");
        PRT_LoadConfig();
    }
    // Looks through g_session at each call; the reference is good only until TearDown frees the
    // session.
    PRT_CONNSETTINGS& Conn() { return g_session->connSettings; }
};

// ---- command line ----

TEST_F(Session, CommandLinesFillTheSession) {
    // Type 255 stands for no connection given. Host, port and device are compared only for type 0
    // and lu only for type 2, so in other rows those columns are fillers. In "myhost 992 PRT1" the
    // words are host, port and device; with the host alone the port becomes 23. In "-t dft x" the
    // word is no number and lu stays -1.
    struct Case {
        const char* line;
        int ok, type, port;
        const char* host;
        const char* device;
        int lu;
        int connect;
    } cases[] = {
        {"myhost", 1, 0, 23, "myhost", "", -1, 1},
        {"myhost 992 PRT1", 1, 0, 992, "myhost", "PRT1", -1, 1},
        {"-t dft 2", 1, 2, 0, "", "", 2, 1},
        {"-T DFT x", 1, 2, 0, "", "", -1, 1},
        {"my-host -i", 0, 255, 0, "", "", -1, 0},
        {"   ", 0, 255, 0, "", "", -1, 0},
        {"-i -j", 1, 255, 0, "", "", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both targets are cleared for each row, so that a value left by the row before cannot
        // pass for a result of this one.
        std::memset(g_session, 0, sizeof *g_session);
        g_cmdConn = PRT_CMDCONN{};
        PRT_CMDARGS args;
        EXPECT_EQ(PRT_ParseCmdLine(c.line, &args), c.ok);
        EXPECT_EQ(g_cmdConn.type, c.type);
        if (c.type == 0) {
            EXPECT_EQ(g_cmdConn.port, c.port);
            EXPECT_EQ(g_cmdConn.host, c.host);
            EXPECT_EQ(g_cmdConn.device, c.device);
        }
        if (c.type == 2) {
            EXPECT_EQ(g_cmdConn.lu, c.lu);
        }
        // A successful parse does not by itself mean connecting: "-i -j" returns 1 and leaves this
        // at 0.
        EXPECT_EQ(g_session->connectAtStart, static_cast<uint32_t>(c.connect));
    }
}

TEST_F(Session, QuotedFileAndProfileSwitchesInEitherCase) {
    PRT_CMDARGS args;
    // The path follows -F without a space, and its quotes are removed while the blank inside them
    // is kept.
    ASSERT_EQ(PRT_ParseCmdLine("-F\"C:\\cfg\\a b.cfg\" -c prof", &args), 1);
    EXPECT_STREQ(g_session->configPath, "C:\\cfg\\a b.cfg");
    EXPECT_STREQ(g_session->startProfile, "prof");
    EXPECT_EQ(g_session->connectAtStart, 1u);
    // Compared for equality, not bit by bit, so an additional flag set by the parser fails the
    // test too.
    EXPECT_EQ(args.flags, static_cast<uint32_t>(PRT_CMD_CONFIG | PRT_CMD_PROFILE));
    ASSERT_EQ(PRT_ParseCmdLine("-f x.cfg -J -T NTSNA lu01", &args), 1);
    EXPECT_STREQ(args.configFile, "x.cfg");
    // The LU name is typed as lu01 and comes back in capitals.
    EXPECT_STREQ(args.ntSnaLu, "LU01");
    EXPECT_EQ(g_session->connSettings.dbcsEnabled, 1u);
}

TEST_F(Session, CommandLineConnectionGoesIntoTheBlock) {
    PRT_ResetConnSettings(&Conn());
    // These three values are planted as leftovers of an earlier connection. The checks below show
    // that the command line replaces them: the device name is emptied, useTn3270e goes back to 1
    // and connProfileUse to 0.
    PRT_SetField(Conn().deviceName, "OLDDEV");
    Conn().useTn3270e = 0;
    Conn().connProfileUse = 1;
    PRT_CMDARGS args;
    ASSERT_EQ(PRT_ParseCmdLine("-T TCPIP h 100 DEV", &args), 1);
    // Takes no arguments and works from what the parse left in the globals, so the parse has to
    // come first.
    PRT_ApplyCommandLine();
    EXPECT_EQ(Conn().connType, 0);
    EXPECT_STREQ(Conn().host, "h");
    EXPECT_EQ(Conn().port, 100);
    // The device word of the command line, DEV, lands in associateName and not in deviceName.
    EXPECT_STREQ(Conn().associateName, "DEV");
    EXPECT_STREQ(Conn().deviceName, "");
    EXPECT_EQ(Conn().useTn3270e, 1u);
    EXPECT_EQ(Conn().connProfileUse, 0);
}

// ---- connection block ----

TEST_F(Session, ResetGivesTheDefaultsAndKeepsTheLibrarysFields) {
    PRT_CONNSETTINGS b;
    // With the block filled with 0xAA, a byte that the reset leaves alone still shows the pattern,
    // and a default that happens to be zero is told apart from a field never written.
    std::memset(&b, 0xAA, sizeof b);
    b.connType = 0;
    PRT_ResetConnSettings(&b);
    // A byte view for the offset checks at the end. They look at the first byte of each listed
    // field; offsets 8 and 2200 are given as plain numbers.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&b);
    EXPECT_EQ(b.port, 23);
    EXPECT_EQ(b.useTn3270e, 1u);
    EXPECT_EQ(b.coaxIoPort, 0x02D0);
    EXPECT_EQ(b.coaxMemFrame, 0xCE00);
    EXPECT_EQ(b.saaLuType, 2);
    EXPECT_EQ(b.saaSessions, 1);
    EXPECT_EQ(b.ndsEnable, 1u);
    const uint8_t addr[6] = {0x42, 0, 0, 0, 0, 0}, xid[4] = {0x01, 0x70, 0, 0};
    EXPECT_EQ(std::memcmp(b.ticHostAddr, addr, 6), 0);
    EXPECT_EQ(std::memcmp(b.ticXid, xid, 4), 0);
    EXPECT_EQ(b.ticLocalSap, 0x04);
    EXPECT_EQ(b.ticRemoteSap, 0x04);
    EXPECT_EQ(b.ticMaxData, 265);
    EXPECT_STREQ(b.host, "");
    EXPECT_STREQ(b.connProfile, "");
    // kept: the library's own fields and the reserved bytes
    for (size_t off : {offsetof(PRT_CONNSETTINGS, reservedStart), offsetof(PRT_CONNSETTINGS, luType),
                       offsetof(PRT_CONNSETTINGS, hostCodePage), offsetof(PRT_CONNSETTINGS, tnResourceText1),
                       offsetof(PRT_CONNSETTINGS, saaModel), offsetof(PRT_CONNSETTINGS, coaxParam3),
                       offsetof(PRT_CONNSETTINGS, coaxAdapterReady), offsetof(PRT_CONNSETTINGS, snaReserved),
                       offsetof(PRT_CONNSETTINGS, ntSnaAnyLu), size_t{8}, size_t{2200}})
        EXPECT_EQ(raw[off], 0xAA) << off;
}

TEST_F(Session, ARefusedTypeKeepsTheOldAndCoaxWithCutOpenIsRefused) {
    g_session->attached = 1;
    Conn().connType = 0;
    EXPECT_EQ(PRT_SwitchConnType(nullptr, 3, 0), 0);  // NT Server not served here
    EXPECT_EQ(Conn().connType, 0);
    // A message box waits for its answer, so the driver and its reply must be in place before the
    // call that raises one.
    platform::testing::Driver driver;
    driver.AnswerMessageBoxesWith(IDOK);
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, sizeof win);
    std::string ini = std::string(win) + "\\TVDS3270.INI";
    // The number in the key is the connection type: Type2 offers type 2. With CutOpen at 1 the
    // switch is refused with a box and the type stays 0; with CutOpen at 0 the same call succeeds.
    WritePrivateProfileStringA("Attach", "Type2", "1", ini.c_str());
    WritePrivateProfileStringA("Coax", "CutOpen", "1", ini.c_str());
    EXPECT_EQ(PRT_SwitchConnType(nullptr, 2, 0), 0);
    EXPECT_EQ(Conn().connType, 0);
    // Taken before the second switch, so the count covers the refused attempt alone.
    auto boxes = driver.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Coax CUT connection is already open"), std::string::npos);
    WritePrivateProfileStringA("Coax", "CutOpen", "0", ini.c_str());
    EXPECT_EQ(PRT_SwitchConnType(nullptr, 2, 0), 1);
    EXPECT_EQ(Conn().connType, 2);
}

TEST_F(Session, CoaxParametersComeFromTheAdapterOrStay) {
    std::string state = tvtest::DriveC() + "/HP/hw.state";
    // The words are hexadecimal: I/O port, memory address and a third parameter. The address is a
    // full one while the block holds a segment, so d0000 is read as 0xD000 and written back as
    // d0000, a factor of 16 each way.
    tvtest::WriteHostFile(state, "2f0 d0000 7\n");
    // The test adapter looks at its environment variables at each call, so a change made in the
    // middle of the test takes effect at once.
    setenv("HOSTPRINT_HW_STATE", state.c_str(), 1);
    PRT_ResetConnSettings(&Conn());
    EXPECT_EQ(PRT_GetCoaxParams(&Conn()), 1);
    EXPECT_EQ(Conn().coaxIoPort, 0x02F0);
    EXPECT_EQ(Conn().coaxMemFrame, 0xD000);
    EXPECT_EQ(Conn().coaxAdapterReady, 1u);
    Conn().coaxIoPort = 0x300;
    Conn().coaxParam3 = 9;
    EXPECT_EQ(PRT_SetCoaxParams(&Conn()), 1);
    EXPECT_EQ(tvtest::ReadHostFile(state), "300 d0000 9\n");
    // From here the adapter fails. The read must return 0 and leave the port at 0x310, but clear
    // coaxAdapterReady, which the earlier successful read had set to 1.
    setenv("HOSTPRINT_HW_FAIL", "1", 1);
    Conn().coaxIoPort = 0x310;
    EXPECT_EQ(PRT_GetCoaxParams(&Conn()), 0);
    EXPECT_EQ(Conn().coaxIoPort, 0x310);
    EXPECT_EQ(Conn().coaxAdapterReady, 0u);
    // The environment belongs to the process and outlives this test, so later tests would
    // otherwise meet a failing adapter.
    unsetenv("HOSTPRINT_HW_FAIL");
    unsetenv("HOSTPRINT_HW_STATE");
}

TEST_F(Session, TheAboutListNamesSixteenFilesInOrder) {
    char names[16][32];
    ASSERT_EQ(PRT_AboutNames(names), 16);
    EXPECT_STREQ(names[8], "DFTNODE.EXE");
    EXPECT_STREQ(names[11], "TVHWACCESS.DLL");
    EXPECT_STREQ(names[15], "WINSOCK.DLL");
    EXPECT_STREQ(names[1], "TVTCPCONN.DLL");
    for (auto& n : names) EXPECT_NE(n[0], '\0');
}

// ---- configuration file ----

TEST_F(Session, AbsentKeysAndNewValuesDiffer) {
    // There are two sets of defaults. A new configuration gets 66 lines and a timeout of 30; a
    // file that lacks the keys gets 60 and 10, and zeros for the font fields. Loading therefore
    // does not keep the values set here for missing keys.
    PRT_DefaultConfig();
    EXPECT_EQ(g_settings.maxPresLine, 66);
    EXPECT_EQ(g_settings.timeout, 30);
    EXPECT_EQ(g_settings.fontKind, 1);
    EXPECT_EQ(g_settings.fontPointSize, 12u);
    EXPECT_EQ(g_settings.adjustFontToPage, 1u);
    // The [Version] section marks the file as the program's own, so the load asks nothing, and the
    // empty [Terminal] leaves its keys absent.
    Load("[Version]\nId=470\nProduct=HOSTPRINT\n[Terminal]\n");
    EXPECT_EQ(g_settings.maxPresLine, 60);
    EXPECT_EQ(g_settings.timeout, 10);
    EXPECT_EQ(g_settings.fontKind, 0);
    EXPECT_EQ(g_settings.fontPointSize, 0u);
    EXPECT_EQ(g_settings.adjustFontToPage, 0u);
}

TEST_F(Session, AnUnmarkedFileAsksAndNoRestoresThePath) {
    platform::testing::Driver driver;
    driver.AnswerMessageBoxesWith(IDNO);
    PRT_SetField(g_session->previousConfigPath, "C:\\HP\\OLD.CFG");
    Load("[Terminal]\nMaxPresLine=40\n");
    auto boxes = driver.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("invalid Printer configuration"), std::string::npos);
    EXPECT_STREQ(g_session->configPath, "C:\\HP\\OLD.CFG");
    // Neither the file's 40 nor the 60 of an absent key: after the answer No the settings are
    // those of a new configuration. SetUp left this field at 0, so the load itself put the 66
    // there.
    EXPECT_EQ(g_settings.maxPresLine, 66);
    // a plain "Printer" key marks the file as ours
    Load("[Terminal]\nPrinter=hpraw,cups,CUPS:\nMaxPresLine=40\n");
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(g_settings.maxPresLine, 40);
}

TEST_F(Session, ConnectionKeysFollowTheirRules) {
    // Each lambda has a type of its own; std::function lets them share one table.
    struct Case {
        const char* line;
        std::function<bool(const PRT_CONNSETTINGS&)> check;
    };
    // A refused value leaves the default instead of failing the load. The SAP rows fit a rule of
    // multiples of 4 from 04 to 9C: 06 is no multiple, A0 lies above and 00 below, while 9C is
    // taken. MAXDATA 300 falls back to 265, but 1033 is accepted.
    std::vector<Case> cases = {
        {"COAX I/O Port=FFFF", [](auto& b) { return b.coaxIoPort == 0x02D0; }},
        {"COAX I/O Port=2f0", [](auto& b) { return b.coaxIoPort == 0x02F0; }},
        {"COAX Memory Frame=zz", [](auto& b) { return b.coaxMemFrame == 0xCE00; }},
        {"TIC Host Addr=12345678",
         [](auto& b) {
             // Eight digits make four bytes, which are placed at the right end of the six with
             // zeros in front. The six digits of the next row are refused, and the default address
             // beginning with 0x42 stays.
             const uint8_t want[6] = {0, 0, 0x12, 0x34, 0x56, 0x78};
             return std::memcmp(b.ticHostAddr, want, 6) == 0;
         }},
        {"TIC Host Addr=abcdef", [](auto& b) { return b.ticHostAddr[0] == 0x42 && b.ticHostAddr[5] == 0; }},
        {"TIC Local SAP=06", [](auto& b) { return b.ticLocalSap == 0x04; }},
        {"TIC Local SAP=A0", [](auto& b) { return b.ticLocalSap == 0x04; }},
        {"TIC Local SAP=00", [](auto& b) { return b.ticLocalSap == 0x04; }},
        {"TIC Local SAP=9C", [](auto& b) { return b.ticLocalSap == 0x9C; }},
        {"TIC LU=1", [](auto& b) { return b.ticLu == 0; }},
        {"TIC LU=2", [](auto& b) { return b.ticLu == 2; }},
        {"TIC MAXDATA=300", [](auto& b) { return b.ticMaxData == 265; }},
        {"TIC MAXDATA=1033", [](auto& b) { return b.ticMaxData == 1033; }},
        {"Connection Type=DFT", [](auto& b) { return b.connType == 2; }},
        {"Connection Type=NT Server", [](auto& b) { return b.connType == 3; }},
        {"Connection Type=bogus", [](auto& b) { return b.connType == 0; }},
        {"SAA LuType=7", [](auto& b) { return b.saaLuType == 2; }},
        {"SAA User=joe", [](auto& b) { return std::strcmp(b.saaUser, "JOE") == 0; }},
        {"SAA Password=secret", [](auto& b) { return b.saaPassword[0] == '\0'; }},
        {"Port=992", [](auto& b) { return b.port == 992; }},
        {"SAA Transport=TCP/IP", [](auto& b) { return b.saaTransport == 1; }},
    };
    // The rows share one session, so they also show that each load starts from the defaults:
    // "bogus" must give type 0 although the row before it set type 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Load(std::string("[Version]\nId=470\nProduct=HOSTPRINT\n[Connection]\n") + c.line + "\n");
        EXPECT_TRUE(c.check(Conn()));
    }
}

TEST_F(Session, DftIsSavedBackAsCoaxAndSaveLoadSaveIsStable) {
    Load("[Version]\nId=470\nProduct=HOSTPRINT\n[Terminal]\nHex Transp. Header=1b45\nInpInHex=Yes\n"
         "MargsCharsDef=1 2 3 4\nPrinter Font Type=2 10 1\n[Connection]\nConnection Type=DFT\nHost=h1\n");
    // Two hex digits make one byte, so 1b45 becomes 0x1B and 0x45 with length 2. It is saved again
    // in capitals, as 1B45.
    EXPECT_EQ(g_settings.headerLength, 2);
    EXPECT_EQ(g_settings.header[0], 0x1B);
    ASSERT_EQ(PRT_SaveConfig("C:\\HP\\B.CFG"), 1);
    std::string first = tvtest::ReadHostFile(Host("B.CFG"));
    // DFT was loaded as type 2, and the saved name for that type is Coax.
    EXPECT_NE(first.find("Connection Type=Coax"), std::string::npos);
    EXPECT_NE(first.find("Hex Transp. Header=1B45"), std::string::npos);
    EXPECT_NE(first.find("Printer1024="), std::string::npos);
    EXPECT_EQ(first.find("SAA Password"), std::string::npos);
    // The second round starts from the saved file, not from the handwritten one. The first save
    // may add keys and change spelling; only from then on must load and save reproduce the text
    // exactly.
    PRT_SetField(g_session->configPath, "C:\\HP\\B.CFG");
    PRT_LoadConfig();
    ASSERT_EQ(PRT_SaveConfig("C:\\HP\\C.CFG"), 1);
    EXPECT_EQ(tvtest::ReadHostFile(Host("C.CFG")), first);
    // Python's reader takes every key
    std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                      "c.optionxform=str; c.read(sys.argv[1]); "
                      "print(len(c['Connection']), len(c['Terminal']), c['Version']['Id'])\" '" +
                      Host("C.CFG") + "'";
    // Python's parser raises an error on a repeated section or key, in which case nothing is
    // printed and the read below fails. The expected line holds the key counts of [Connection] and
    // [Terminal] and the Id, so adding or dropping a saved key means changing 38 or 26.
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char out[128] = "";
    ASSERT_NE(fgets(out, sizeof out, p), nullptr);
    pclose(p);
    EXPECT_STREQ(out, "38 26 470\n");
}

TEST_F(Session, AnOlderSystemWritesThePlainPrinterKey) {
    PRT_SetWindowsVersionForTest(3 * 256 + 10, 0);
    PRT_DefaultConfig();
    ASSERT_EQ(PRT_SaveConfig("C:\\HP\\D.CFG"), 1);
    std::string text = tvtest::ReadHostFile(Host("D.CFG"));
    // The newline and the equals sign pin the match to a key named exactly Printer; "Printer Font
    // Type=" would not satisfy it.
    EXPECT_NE(text.find("\nPrinter="), std::string::npos);
    EXPECT_EQ(text.find("Printer1024"), std::string::npos);
}

TEST_F(Session, AReadOnlyFileIsNotWritten) {
    platform::testing::Driver driver;
    driver.AnswerMessageBoxesWith(IDOK);
    tvtest::WriteHostFile(Host("RO.CFG"), "[Terminal]\n");
    chmod(Host("RO.CFG").c_str(), 0444);
    // Permission bits do not stop root from writing, so the refusal could not be seen there.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    PRT_DefaultConfig();
    EXPECT_EQ(PRT_SaveConfig("C:\\HP\\RO.CFG"), 0);
    EXPECT_EQ(tvtest::ReadHostFile(Host("RO.CFG")), "[Terminal]\n");
    auto boxes = driver.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("write permission"), std::string::npos);
}

// A profile that stores the SAA password makes its file for its user alone;
// the file's text stays what it was.
TEST_F(Session, AFileMadeToHoldAPasswordIsItsUsersAlone) {
    PRT_CONNSETTINGS block;
    // The reset leaves some fields as they are, so without this they would hold whatever was on
    // the stack.
    std::memset(&block, 0, sizeof block);
    PRT_ResetConnSettings(&block);
    std::strcpy(block.saaUser, "JOE");
    std::strcpy(block.saaPassword, "SECRET");
    tvtest::WriteHostFile(tvtest::DriveC() + "/HP/.folder", "");
    PRT_SaveConnConfig("_Alias_ saa", &block, "C:\\HP\\PROFILES.CFG", 1);
    struct stat st{};
    ASSERT_EQ(::stat((tvtest::DriveC() + "/HP/PROFILES.CFG").c_str(), &st), 0);
    // The mask drops the file-type bits; 0600 is read and write for the owner and nothing for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char back[128];
    GetPrivateProfileStringA("_Alias_ saa", "SAA Password", "", back, sizeof back, "C:\\HP\\PROFILES.CFG");
    // The value is read raw from the file, and PRT_ReadPassword has to turn the stored form back
    // into the password.
    EXPECT_EQ(PRT_ReadPassword(back), "SECRET");
}

TEST_F(Session, PasswordsWithCommasAndBlanksRoundTrip) {
    // The two awkward cases are searched for, not written down: P0, P1 and so on are scrambled
    // until one result contains a comma and one begins or ends with a blank. Either search can
    // come up empty, hence the empty checks below.
    std::string withComma, withBlank;
    char plain[16] = "A";
    for (int i = 0; i < 20000 && (withComma.empty() || withBlank.empty()); ++i) {
        std::snprintf(plain, sizeof plain, "P%d", i);
        std::string scrambled = tv_code(0, plain);
        if (withComma.empty() && scrambled.find(',') != std::string::npos) withComma = plain;
        if (withBlank.empty() && !scrambled.empty() && (scrambled.front() == ' ' || scrambled.back() == ' '))
            withBlank = plain;
    }
    for (const std::string& p : {withComma, withBlank}) {
        if (p.empty()) continue;
        std::string stored = PRT_StorePassword(p.c_str());
        SCOPED_TRACE(stored);
        // Checked first without a file, so a failure here points to the encoding and one further
        // down to the trip through the profile file.
        EXPECT_EQ(PRT_ReadPassword(stored.c_str()), p);
        // through the file too, which trims blanks
        WritePrivateProfileStringA("S", "K", stored.c_str(), "C:\\HP\\PW.CFG");
        char back[128];
        GetPrivateProfileStringA("S", "K", "", back, sizeof back, "C:\\HP\\PW.CFG");
        EXPECT_EQ(PRT_ReadPassword(back), p);
    }
    if (!withComma.empty()) {
        // A comma in the scrambled text is stored as a backslash and a semicolon.
        EXPECT_NE(PRT_StorePassword(withComma.c_str()).find("\\;"), std::string::npos);
    }
    if (!withBlank.empty()) {
        // rfind with position 0 tests for a prefix. The backslash and colon stand at the front
        // even if the blank is at the end of the scrambled text.
        EXPECT_EQ(PRT_StorePassword(withBlank.c_str()).rfind("\\:", 0), 0u);
    }
}

TEST_F(Session, AnOldFileWithThreeHundredProfilesIsConvertedWhole) {
    std::string text = "[Version]\nProduct=HOSTPRINT\n[Connection]\nConnection Type=term3270\n"
                       "TCPIP Config=oldhost,3270,DEV1,,1\nDFT Config=0,0,3\n[Hosts]\n";
    // These lines come to 8,480 bytes, so a reader with a small fixed buffer would lose the last
    // ones; that is why profile299 is looked up below. The blank after the equals sign must not
    // disturb the type number.
    for (int i = 0; i < 300; ++i) text += "profile" + std::to_string(i) + "= 0,host" + std::to_string(i) + ",23,,,0\n";
    text += "saa=1,cfg,desc,0,user,,server,svc,lu,1,2,0,1\n";
    Load(text);
    EXPECT_STREQ(Conn().host, "oldhost");
    EXPECT_EQ(Conn().port, 3270);
    // The first two numbers of "DFT Config=0,0,3" are zero, and the port keeps its default; the 3
    // becomes coaxLogTerminal.
    EXPECT_EQ(Conn().coaxIoPort, 0x02D0);
    EXPECT_EQ(Conn().coaxLogTerminal, 3);
    // Nothing has been saved by the test yet: the load itself rewrote the file, replacing the old
    // lists with one section for each profile.
    std::string after = tvtest::ReadHostFile(Host("A.CFG"));
    EXPECT_EQ(after.find("[Hosts]"), std::string::npos);
    EXPECT_EQ(after.find("TCPIP Config"), std::string::npos);
    int sections = 0;
    // Searching on from at + 1 steps past the match just counted. The total is the 300 numbered
    // profiles and the one named saa.
    for (size_t at = after.find("[_Alias_ "); at != std::string::npos; at = after.find("[_Alias_ ", at + 1)) ++sections;
    EXPECT_EQ(sections, 301);
    char host[80];
    GetPrivateProfileStringA("_Alias_ profile299", "Host", "", host, sizeof host, g_session->configPath);
    EXPECT_STREQ(host, "host299");
    EXPECT_EQ(PRT_ConnTypeFromProfile("_Alias_ saa"), 1);
    ASSERT_EQ(PRT_SaveConfig(g_session->configPath), 1);
    char id[8];
    GetPrivateProfileStringA("Version", "Id", "", id, sizeof id, g_session->configPath);
    EXPECT_STREQ(id, "470");
}

// ---- the program ----

std::string InstallProgram() {
    // Puts a copy of the built program on the test's C drive and returns its folder.
    // HOSTPRINT_PROGRAM has to be a string literal, because it is joined to its neighbours at
    // compile time.
    const std::string dir = tvtest::DriveC() + "/HPRINT";
    std::system(("mkdir -p '" + dir + "' && cp '" HOSTPRINT_PROGRAM "' '" + dir + "/hostprint'").c_str());
    return dir;
}

TEST(HostPrintProgram, ANormalStartShowsUntitledAndHidesTheFrame) {
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    ASSERT_TRUE(program.Start({}));
    ASSERT_NE(program.Remote().WaitForMainWindow(), nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());
    HWND frame = program.Remote().FindWindow("hostprint_WINDOW");
    ASSERT_NE(frame, nullptr);
    // Without this flag the test would pass if the frame were missing from the list, since the
    // checks inside the loop would not run.
    bool found = false;
    for (const auto& w : program.Remote().ListWindows()) {
        if (w.hwnd != frame) continue;
        found = true;
        EXPECT_EQ(w.title, "3270 Printer - Untitled");
        EXPECT_EQ(w.rect.left, -100);
        EXPECT_EQ(w.rect.top, -100);
        // asked for 1 x 1; an overlapped window keeps the system's minimum
        EXPECT_EQ(w.rect.right - w.rect.left, GetSystemMetrics(SM_CXMINTRACK));
        EXPECT_EQ(w.rect.bottom - w.rect.top, GetSystemMetrics(SM_CYMINTRACK));
        EXPECT_FALSE(w.visible);
    }
    EXPECT_TRUE(found);
}

TEST(HostPrintProgram, NoTypeAttachedAndExitChosenEndsTheProgram) {
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, sizeof win);
    // Written before the start because it decides the start-up: with type 0 not attached, the
    // first window is the interface chooser and the frame does not exist yet.
    WritePrivateProfileStringA("Attach", "Type0", "0", (std::string(win) + "\\TVDS3270.INI").c_str());
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    ASSERT_TRUE(program.Start({}));
    HWND dialog = program.Remote().WaitForMainWindow();
    ASSERT_NE(dialog, nullptr);
    bool chooser = false;
    for (const auto& w : program.Remote().ListWindows())
        if (w.hwnd == dialog) chooser = w.title == "Choose Interface Type";
    EXPECT_TRUE(chooser);
    EXPECT_EQ(program.Remote().FindWindow("hostprint_WINDOW"), nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());
    // Escape is Exit; the program may be gone before the key's release.
    ASSERT_TRUE(program.Remote().Key(VK_ESCAPE, true));
    program.Remote().Key(VK_ESCAPE, false);
    EXPECT_EQ(program.WaitExit(), 0);
}

// HP_WINMAIN_HELPER=CMDLINE: the program's start-up in this process, closed
// through its frame once it runs; the exit code tells whether the double-byte
// table it loaded was freed on the way out (0), never loaded (10) or kept (11).
bool gTableLoaded = false;

// Runs from the message loop inside PRT_WinMain. The timer has no window, so it is stopped by its
// id and would otherwise fire again.
void CALLBACK CloseTheFrame(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    // Noted before the close is posted, since it is the way out that frees the table; afterwards a
    // null pointer could not tell freed from never loaded.
    gTableLoaded = PRT_DoubleByteTable != nullptr;
    PostMessageA(FindWindowA("hostprint_WINDOW", nullptr), WM_CLOSE, 0, 0);
}

// Run once every static object of the program is there.
class WinMainHelper : public ::testing::Environment {
public:
    void SetUp() override {
        const char* line = std::getenv("HP_WINMAIN_HELPER");
        // In an ordinary run the variable is not set and the tests go on as usual; only the helper
        // process gets past this line.
        if (!line) return;
        // Has to be set before PRT_WinMain, which does not return until the program ends.
        SetTimer(nullptr, 0, 1500, CloseTheFrame);
        // A copy, because the command line is handed over as writable text and the string from
        // getenv must not be changed.
        std::string text = line;
        PRT_WinMain(GetModuleHandleA(nullptr), nullptr, text.data(), SW_SHOWNORMAL);
        // Leaves at once with the result, so the helper never goes on to run the tests itself.
        _exit(!gTableLoaded ? 10 : PRT_DoubleByteTable ? 11 : 0);
    }
};
// Initialising this global registers the environment before main runs. GoogleTest takes ownership
// of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kWinMainHelper = ::testing::AddGlobalTestEnvironment(new WinMainHelper);

// A double-byte host's code-page table goes with the program.
TEST(HostPrintProgram, TheDoubleByteTableIsFreedWhenTheProgramEnds) {
    char win[MAX_PATH];
    GetWindowsDirectoryA(win, sizeof win);
    const std::string ini = std::string(win) + "\\TVDS3270.INI";
    WritePrivateProfileStringA("Attach", "Type1", "1", ini.c_str());
    WritePrivateProfileStringA("SAA", "HostCodePage", "10", ini.c_str());
    // Starts this test binary again with the variable set, so that WinMainHelper runs the program
    // in it; -J turns on double-byte support.
    pid_t helper = tvtest::StartSelf({"HP_WINMAIN_HELPER=-J -T NWSAA GATEWAY"});
    ASSERT_GT(helper, 0);
    int status = 0;
    for (int i = 0; i < 1500 && waitpid(helper, &status, WNOHANG) == 0; ++i) usleep(20000);
    // A null value deletes the key. This is done before the assertions, so a failing one cannot
    // leave the settings behind for other tests.
    WritePrivateProfileStringA("SAA", "HostCodePage", nullptr, ini.c_str());
    WritePrivateProfileStringA("Attach", "Type1", nullptr, ini.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Session, TheFrameRegistersAsAClientWithoutAType) {
    ASSERT_EQ(PRT_BindSessionNames(), 1);
    EXPECT_EQ(PRT_RegisterShortName(), 0);
    g_session->bound = 1;
    EXPECT_EQ(PRT_RegisterShortName(), 0);
    // Once the names are released the same call returns 2 where it returned 0 before, even though
    // bound was set to 1 by hand.
    PRT_ReleaseSessionNames();
    EXPECT_EQ(PRT_RegisterShortName(), 2);
}

int gStuckCalls = 0;
SNS_SESSION gLastEntry;
// Stands in for the session name service: the call itself returns 0, but the entry always comes
// back with status 3. The copy is taken before the status is written, so it shows the entry as the
// caller passed it.
int WINAPI StuckService(SNS_SESSION* entry, SNS_HANDLE) {
    ++gStuckCalls;
    gLastEntry = *entry;
    entry->status = 3;
    return 0;
}

TEST_F(Session, AServiceStuckAtRepeatIsAskedTenTimes) {
    int handle = 0;
    // No real window; the value only has to turn up again in the entry handed to the service.
    g_frame = reinterpret_cast<HWND>(uintptr_t{0x1234});
    PRT_SetSessionNamesForTest(StuckService, reinterpret_cast<SNS_HANDLE>(&handle));
    EXPECT_EQ(PRT_RegisterShortName(), 3);
    // The repeats are bounded: after ten calls the registration gives up and returns the last
    // status, 3.
    EXPECT_EQ(gStuckCalls, 10);
    EXPECT_EQ(gLastEntry.kind, 4);
    EXPECT_EQ(gLastEntry.window, 0x1234u);
    // The cast makes the check hold whether the field is signed or not, as -1 in 16 bits is 65535.
    EXPECT_EQ(static_cast<uint16_t>(gLastEntry.secondId), 65535);
    // The handle points to a local variable, so the service must be taken out before the test
    // returns.
    PRT_SetSessionNamesForTest(nullptr, nullptr);
    g_frame = nullptr;
}

}  // namespace
