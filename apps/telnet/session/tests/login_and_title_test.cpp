// Tables of the session layer's small decisions: the prompt matcher, the
// auto-login's start state, window titles and the command line.
#include "testframe.h"

#include <tvcore32.h>

namespace {

// One received chunk, the prompt looked for in it, and 1 or 0 for found or not.
struct PromptCase {
    const char* chunk;
    const char* prompt;
    int match;
};

TEST(PromptMatcher, MatchesAnywhereInTheFinalPrintableRun) {
    const PromptCase cases[] = {
        {"localhost login: ", "login:", 1},       // the prompt after the host's name
        {"\r\nLOGIN: ", "login:", 1},             // case does not matter, the blank is printable
        {"login: ", "LOGIN:", 1},
        {"Password: ", "password:", 1},
        {"login:\r\n", "login:", 0},              // a line end after it: not a prompt
        {"login: x", "login:", 1},                // printable bytes after it stay in the run
        {"log", "login:", 0},                     // cut by the chunk's end
        {"in: ", "login:", 0},                    // the first part was in another chunk
        {"llogin: ", "login:", 1},                // a first character seen twice
        {"login\r\nhost: ", "login", 0},          // only the final run counts
        {"", "login:", 0},
        {"login: ", "", 0},
    };
    // The run searched starts after the chunk's last unprintable byte and reaches to its end. In
    // "login\r\nhost: " that leaves "host: ", so "login" is not found, while "login: x" is one
    // unbroken run and matches. For "llogin: " the search has to start again at the second l after
    // the first attempt fails. An empty prompt matches nothing, although an empty string is
    // formally part of every text.
    for (const auto& c : cases) {
        EXPECT_EQ(TN_MatchPromptIn(reinterpret_cast<const BYTE*>(c.chunk), static_cast<int>(std::strlen(c.chunk)),
                                   c.prompt),
                  c.match)
            << '"' << c.chunk << "\" / \"" << c.prompt << '"';
    }
}

// The prompt is decided on first: once it is set, an empty user gives TNLOGIN_NONE even with a
// script present. The script counts only when there is no prompt, and then a user name does not
// stand in its way.
TEST(AutoLoginStart, StateFollowsPromptUserAndScript) {
    struct Case {
        const char* userPrompt;
        const char* user;
        const char* script;
        int state;
    } cases[] = {
        {"login:", "tester", "", TNLOGIN_USER},
        {"login:", "", "", TNLOGIN_NONE},           // a prompt without a user is never answered
        {"login:", "", "x.scr", TNLOGIN_NONE},
        {"", "tester", "x.scr", TNLOGIN_SCRIPT},
        {"", "", "", TNLOGIN_NONE},
    };
    for (const auto& c : cases) {
        // A zeroed record for each row, so no text of the previous row can influence the state.
        TNHOSTINFO host{};
        lstrcpynA(host.userPrompt, c.userPrompt, sizeof host.userPrompt);
        lstrcpynA(host.user, c.user, sizeof host.user);
        lstrcpynA(host.loginScript, c.script, sizeof host.loginScript);
        EXPECT_EQ(TN_StartLoginState(&host), c.state) << c.userPrompt << "/" << c.user << "/" << c.script;
    }
}

class Titles : public FrameTest {};

// Placeholders are recognised in upper and lower case. What %HOST% stands for depends on
// TNS_CONNECTED: the configuration file's full path while it is clear, the host setting once it is
// set. A percent sign that belongs to no placeholder disappears, so "100%" becomes "100".
TEST_F(Titles, TemplateExpandsSessionAndHostAndDropsOtherPercents) {
    lstrcpynA(TN_SessionShortName(), "AB", 80);
    SetText(TNSET_CONFIGFILE, "C:\\CFG\\TELNET.CFG");
    char out[260];
    TN_ExpandTitleTemplate("%SESSION% on %HOST%", out, sizeof out);
    EXPECT_STREQ(out, "AB on C:\\CFG\\TELNET.CFG") << "not connected: the configuration file";
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    SetText(TNSET_HOST, "myhost");
    TN_ExpandTitleTemplate("%session% on %host%", out, sizeof out);
    EXPECT_STREQ(out, "AB on myhost");
    TN_ExpandTitleTemplate("100%", out, sizeof out);
    EXPECT_STREQ(out, "100");
    // The size counts the terminator: 6 leaves room for five characters, so "AB on myhost" ends
    // after "AB on".
    TN_ExpandTitleTemplate("%SESSION% on %HOST%", out, 6);
    EXPECT_STREQ(out, "AB on");
    // Puts the connected flag and the short name back to unset, so that the test leaves neither
    // behind.
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED);
    TN_SessionShortName()[0] = '\0';
}

// Follows the caption through its sources. Without a name from the caller it shows the
// configuration file without its directory, or "Untitled" if there is none. A name from the caller
// takes that place, and a short name follows in brackets. A session title setting replaces the
// whole caption, the "Telnet - " prefix included.
TEST_F(Titles, CaptionNamesTheProgramTheConnectionAndTheShortName) {
    char caption[260];
    SetText(TNSET_CONFIGFILE, "");
    TN_SetWindowTitle(window, nullptr);
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Telnet - Untitled");
    SetText(TNSET_CONFIGFILE, "C:\\CFG\\WORK.CFG");
    TN_SetWindowTitle(window, nullptr);
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Telnet - WORK.CFG");
    lstrcpynA(TN_SessionShortName(), "AC", 80);
    TN_SetWindowTitle(window, "host.example");
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "Telnet - host.example (AC)");
    // Room for one character and the terminator, so the short name "AC" comes back as "A".
    char name[2];
    EXPECT_EQ(TN_GetSessionName(name, sizeof name), 1);
    EXPECT_STREQ(name, "A") << "cut and terminated";
    // The session is not connected here, so %HOST% gives the full path of the configuration file
    // and not just WORK.CFG as in the caption above.
    SetText(TNSET_SESSIONTITLE, "%SESSION% on %HOST%");
    TN_SetWindowTitle(window, "ignored");
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "AC on C:\\CFG\\WORK.CFG");
    TN_SessionShortName()[0] = '\0';
}

// In these rows type 1 goes with a host name, 2 with the serial and dial switches, and 0 with a
// line that names neither. The connect flag is separate from the type: "-ASYNC" chooses type 2
// without connecting, while "-A" with a port line connects. In "-E 2323 myhost 99" the 2323 is the
// listening port and 99 is dropped, so port stays 0.
TEST(CommandLine, SwitchesAndBareWords) {
    struct Case {
        const char* line;
        const char* host;
        int port;
        int listenPort;
        int type;
        int connect;
    } cases[] = {
        {"myhost", "myhost", 0, 0, 1, 1},
        {"127.0.0.1 2323", "127.0.0.1", 2323, 0, 1, 1},
        {"-E 2323", "", 0, 2323, 0, 0},             // wait for a call: no connect
        {"-E 2323 myhost 99", "myhost", 0, 2323, 1, 1},  // a later word is no longer the port
        {"-ASYNC", "", 0, 0, 2, 0},
        {"-A COM2,96,8,N,1", "", 0, 0, 2, 1},
        {"-D direct", "", 0, 0, 2, 1},
        {"-i myhost", "myhost", 0, 0, 1, 1},        // -i takes no argument
        {"-f my.cfg", "", 0, 0, 0, 0},
        {"-C \"Work\"", "", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // The rows also compare the fields their line does not mention, so the parser's empty and
        // zero defaults are tested along with the parsed values.
        TNCOMMANDLINE p;
        TNINIT_ParseCommandLine(c.line, &p);
        EXPECT_STREQ(p.host, c.host) << c.line;
        EXPECT_EQ(p.port, c.port) << c.line;
        EXPECT_EQ(p.listenPort, c.listenPort) << c.line;
        EXPECT_EQ(p.connectionType, c.type) << c.line;
        EXPECT_EQ(p.connect, c.connect) << c.line;
    }
    TNCOMMANDLINE p;
    // Each switch here takes the next word as its value except -L, which stands alone and sets
    // reportUnknown. If -L took a word it would swallow -S, and the script check would fail.
    TNINIT_ParseCommandLine("-D 5551234 -T vt100 -N ZZ -L -S start.scr -K my.map", &p);
    EXPECT_STREQ(p.dialNumber, "5551234");
    EXPECT_EQ(p.emulation, 4) << "case-blind emulation name";
    EXPECT_STREQ(p.shortName, "ZZ");
    EXPECT_EQ(p.reportUnknown, 1);
    EXPECT_STREQ(p.script, "start.scr");
    EXPECT_STREQ(p.keyMap, "my.map");
    // Parses into the same record, which still holds emulation 4 from the line before. An unknown
    // name must therefore store -1 and not just leave the field as it was.
    TNINIT_ParseCommandLine("-T nosuch", &p);
    EXPECT_EQ(p.emulation, -1);
}

class StartSession : public FrameTest {};

// Follows the parsed words into the settings store: host, port and connection type 1 are read back
// from there. The start writes these settings itself, yet TNOPT_MODIFIED has to stay clear.
TEST_F(StartSession, HostAndPortOnTheCommandLineConnectAtOnce) {
    UseConfigFile("TELNET.CFG", "[TELNET]\r\n");
    EXPECT_EQ(TNINIT_StartSession(window, session, "127.0.0.1 2323"), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "127.0.0.1");
    EXPECT_EQ(PORTING_GetInt(TNSET_PORT), 2323u);
    EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 1u);
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_CONNECTNOW), 1);
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_MODIFIED), 0) << "nothing of the start counts as a change";
}

TEST_F(StartSession, ProfileGivesHostUserPasswordAndPrompts) {
    UseConfigFile("TELNET.CFG",
                  "[Hosts]\r\nWork=work.example,2424,VT100,vt100,tester,,login:,Password:,,,\r\n");
    ALIAS_PROFILE profile{};
    // Reads the profile directly first, so a malformed fixture line fails here and is not mistaken
    // for a fault in starting the session.
    ASSERT_EQ(ALIAS_ReadProfile("Work", &profile, ALIAS_TELNET), 1) << "the fixture's profile line";
    EXPECT_EQ(TNINIT_StartSession(window, session, "-C Work"), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "work.example");
    EXPECT_EQ(PORTING_GetInt(TNSET_PORT), 2424u);
    EXPECT_STREQ(PORTING_SettingText(TNSET_USER), "tester");
    EXPECT_STREQ(PORTING_ProfileTexts().loginPrompt, "login:");
    EXPECT_STREQ(PORTING_ProfileTexts().passwordPrompt, "Password:");
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "Work");
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_CONNECTNOW), 1);
}

// The parser alone sets the connect flag for -C, as the command line table shows. When the section
// holds no such profile, the start must not carry that flag over into TNOPT_CONNECTNOW, and the
// name that was not found must not be stored as the current profile.
TEST_F(StartSession, MissingProfileGoesThroughTheDialog) {
    UseConfigFile("TELNET.CFG", "[Hosts]\r\n");
    TNINIT_StartSession(window, session, "-C Nowhere");
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_CONNECTNOW), 0);
    EXPECT_STREQ(PORTING_SettingText(TNSET_PROFILENAME), "");
}

// Switch A's line is applied with switch D only, field by field; a field
// that is not recognised keeps the configured value.
TEST_F(StartSession, SerialLineOfSwitchAReplacesTheSerialSettingsWithSwitchD) {
    // Expected values are in stored form. Speed is kept in hundreds, so 19200 becomes 192 and
    // 115200 becomes 1152. Stop bits are codes: 0 for "1", 1 for "1.5" and 2 for two. Parity is
    // stored in upper case, so "e" gives 'E'. An empty or absent field keeps the configured value:
    // "COM1,,,N" changes port and parity but leaves 24, 7 and 2.
    struct Case {
        const char* line;
        WORD port, speed, bits;
        char parity;
        int stopBits;
    };
    // Configured: COM3, 2400, 7 bits, odd parity, two stop bits.
    const Case cases[] = {
        {"-A COM2,19200,8,e,1 -D direct", 2, 192, 8, 'E', 0},
        {"-A com4,9600,5,S,1.5 -D direct", 4, 96, 5, 'S', 1},
        {"-A COM1,115200 -D direct", 1, 1152, 7, 'O', 2},
        {"-A COM1,,,N -D direct", 1, 24, 7, 'N', 2},
        // Refused field by field: no such port, speeds and bits that are not
        // numbers, a parity letter and stop bits that do not exist.
        {"-A COM5,96OO,9,X,3 -D direct", 3, 24, 7, 'O', 2},
        {"-A LPT1,-9600,8x,NN,1.0 -D direct", 3, 24, 7, 'O', 2},
        {"-A COM,0,0,,, -D direct", 3, 24, 7, 'O', 2},
        // Without switch D the line only chooses the serial connection.
        {"-A COM2,19200,8,E,1", 3, 24, 7, 'O', 2},
    };
    for (const Case& c : cases) {
        // Every row starts from an empty store and reloads the configured line. Without this,
        // values accepted in one row would be the starting values of the next, and a refused field
        // could not be told from a kept one.
        PORTING_ResetStore();
        ASSERT_EQ(PORTING_InitAppName(nullptr), 1);
        UseConfigFile("TELNET.CFG",
                      "[Connection]\r\nCom=3\r\nBaud=24\r\nDataBits=7\r\nParity=O\r\nStopBits=2\r\n");
        EXPECT_EQ(TNINIT_StartSession(window, session, c.line), 1) << c.line;
        TNSERIALBLOCK serial{};
        PORTING_GetSetting(TNSET_SERIALBLOCK, &serial);
        EXPECT_EQ(serial.port, c.port) << c.line;
        EXPECT_EQ(serial.speed, c.speed) << c.line;
        EXPECT_EQ(serial.dataBits, c.bits) << c.line;
        EXPECT_EQ(serial.parity, c.parity) << c.line;
        EXPECT_EQ(serial.stopBits, c.stopBits) << c.line;
        // The connection type is 2 in every row, even where all fields were refused or switch D is
        // absent.
        EXPECT_EQ(PORTING_GetInt(TNSET_CONNECTIONTYPE), 2u) << c.line;
    }
}

TEST_F(StartSession, ConvertedScriptSettingsAreToldOnceAfterTheLoad) {
    UseConfigFile("TELNET.CFG", "[TELNET]\r\nRecMode=1\r\n");
    TNINIT_StartSession(window, session, "");
    // Stops the test if there is no box, since the next lines index the first one.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Scripts are now VBA scripts. The configuration file was updated accordingly.");
    EXPECT_EQ(host.boxes[0].caption, "Telnet");
    // Empties the list so that the second start is judged only by its own boxes. RecMode=1 is the
    // form that gets converted and announced, RecMode=2 the one that stays silent.
    host.boxes.clear();
    UseConfigFile("TELNET.CFG", "[TELNET]\r\nRecMode=2\r\n");
    TNINIT_StartSession(window, session, "");
    EXPECT_TRUE(host.boxes.empty()) << "settings already in the current form are not news";
}

// Each flag is set alone, so connecting and a transfer are both shown to block the close without
// the other. Only the third call, with both cleared, may go on to the end of the session.
TEST_F(StartSession, CloseIsRefusedWhileConnectingAndAllowedIdle) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTING);
    EXPECT_EQ(TN_QueryClose(window), 0);
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTING);
    TN_SessionFlags(nullptr, TNSF_SET, TNS_TRANSFER);
    EXPECT_EQ(TN_QueryClose(window), 0);
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_TRANSFER);
    EXPECT_EQ(TN_QueryClose(window), 1);
    // One question over three calls: the refused closes must not ask about saving.
    EXPECT_EQ(frame.saveQuestions, 1);
    TN_CreateSessionMenus();  // the end destroyed them; the fixture frees them again
}

}  // namespace

namespace {

class RecorderMenu : public FrameTest {};

// Plays recorder events against one menu. Event 1 turns item 314 into the stop command and adds
// 315 and 317. Event 3 removes 317 and makes 315 the resume command, and event 4 brings 317 back.
// Event 2 removes both extra items and gives 314 its start text again. Event 6 greys the command
// that runs a script.
TEST_F(RecorderMenu, RecordingEventsChangeTheScriptMenu) {
    HMENU scripts = CreatePopupMenu();
    for (UINT id : {310u, 311u, 312u, 313u, 314u}) AppendMenuA(scripts, MF_STRING, id, "item");
    // The handler gets only the window, so the popup has to hang in that window's menu to be
    // found. From then on the menu bar owns it, and the test does not destroy it.
    InsertMenuA(GetMenu(window), 3, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(scripts), "&Script");
    EXPECT_EQ(TN_OnRecorderEvent(window, 1, 0), 1);
    EXPECT_EQ(Items(scripts), (std::vector<UINT>{310, 311, 312, 313, 314, 315, 317}));
    char text[40] = "";
    GetMenuStringA(scripts, 314, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Stop Recording");
    TN_OnRecorderEvent(window, 3, 0);
    EXPECT_EQ(Items(scripts), (std::vector<UINT>{310, 311, 312, 313, 314, 315}));
    GetMenuStringA(scripts, 315, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Resume");
    TN_OnRecorderEvent(window, 4, 0);
    EXPECT_EQ(Items(scripts), (std::vector<UINT>{310, 311, 312, 313, 314, 315, 317}));
    TN_OnRecorderEvent(window, 2, 0);
    EXPECT_EQ(Items(scripts), (std::vector<UINT>{310, 311, 312, 313, 314}));
    GetMenuStringA(scripts, 314, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Start Recording...");
    TN_OnRecorderEvent(window, 6, 0);
    EXPECT_TRUE(GetMenuState(GetMenu(window), IDM_RUN_SCRIPT, MF_BYCOMMAND) & MF_GRAYED);
}

}  // namespace
