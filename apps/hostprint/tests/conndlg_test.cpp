// "Connect To", "Connection Profile" and the advanced connection settings,
// run modally under the test driver against the data-stream stand-in, whose
// answers (directory services, coax sessions, the NT SNA LU list, the open
// 802.2 link) come from its INI file.
#include "conndlg.h"

#include <tvctrls.h>
#include <tvtest/sandbox.h>
#include <tvtoolbox.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::testing::Driver;
using platform::testing::WindowText;

// The buffer starts zeroed and the result ends at the first zero byte, so an empty log gives an
// empty string.
std::string DsLog() {
    std::vector<char> buf(70000);
    DSGetCallLog(buf.data(), static_cast<int>(buf.size()));
    return buf.data();
}

// Gives each test a new session in the global g_session, already attached as type 0, and an INI
// file path through which Stand sets the library's answers. Tests write a configuration with
// UseFile, open a dialog through Connect or Profiles, and act on it in a callback while the modal
// call is running. Values are checked inside the callback or, once the dialog has closed, in the
// session's settings and the file.
struct ConnDialogs : ::testing::Test {
    Driver drive;
    std::string ini;

    void SetUp() override {
        g_instance = GetModuleHandleA(nullptr);
        std::memset(&g_settings, 0, sizeof g_settings);
        g_mainDlg = nullptr;
        PRT_SetWindowsVersionForTest(4 * 256, 2);
        // A fatal check, because Conn() and the DSAttach call below go through g_session.
        ASSERT_NE(PRT_AllocSession(), nullptr);
        std::system(("mkdir -p '" + tvtest::DriveC() + "/HP'").c_str());
        char win[MAX_PATH];
        GetWindowsDirectoryA(win, sizeof win);
        ini = std::string(win) + "\\TVDS3270.INI";
        // The answers for the other four types must be in the INI file before a dialog tries to
        // attach them.
        for (const char* t : {"Type1", "Type2", "Type3", "Type4"}) Stand("Attach", t, "1");
        PRT_ResetConnSettings(&Conn());
        Conn().connType = 0;
        PRT_SetField(Conn().host, "127.0.0.1");
        DSAttach(g_session);
        g_session->attached = 1;
        // Boxes recorded by an earlier test would otherwise turn up in the exact comparisons made
        // with Boxes().
        platform::user::ClearRecordedMessageBoxes();
    }
    void TearDown() override {
        drive.AnswerMessageBoxes(nullptr);
        drive.DestroyAll();
        // The session is detached while it still exists; after PRT_FreeSession there would be
        // nothing valid to hand over.
        DSDetach(g_session);
        PRT_FreeSession();
    }
    // Writes straight to the INI file, so a test can change an answer between two dialogs.
    void Stand(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, ini.c_str());
    }
    static PRT_CONNSETTINGS& Conn() { return g_session->connSettings; }
    // Reads through the host path the same file that the session knows as C:\HP\P.CFG, so it sees
    // what really reached the disk.
    static std::string File() { return tvtest::ReadHostFile(tvtest::DriveC() + "/HP/P.CFG"); }
    void UseFile(const std::string& text) {
        tvtest::WriteHostFile(tvtest::DriveC() + "/HP/P.CFG", text);
        PRT_SetField(g_session->configPath, "C:\\HP\\P.CFG");
    }

    // Runs `open` with `act` inside the dialog titled `caption`.
    int Run(const char* caption, const std::function<void(HWND)>& act, const std::function<int()>& open) {
        bool found = false;
        // The callback is queued before the dialog opens because open() is modal and blocks until
        // it closes. So `act` has to close the dialog, by OK, Cancel or a double click, or Run
        // does not return. Capturing by reference is sound here since Run's locals outlive the
        // blocked call.
        drive.Later(10, [&] {
            HWND d = FindWindowA(nullptr, caption);
            found = d != nullptr;
            if (d) act(d);
        });
        int r = open();
        // Without this check a dialog that never appeared would skip every expectation inside
        // `act` and the test could still pass.
        EXPECT_TRUE(found) << caption;
        return r;
    }
    // The result is 1 when the dialog was accepted and 0 when it was cancelled.
    int Connect(const std::function<void(HWND)>& act) {
        return Run("Connect To", act, [] { return PRT_ConnectDialog(nullptr); });
    }
    int Profiles(const std::function<void(HWND)>& act) {
        return Run("Connection Profile", act, [] { return PRT_ProfileDialog(nullptr); });
    }
    // An advanced dialog opened from inside another, acted on, and its result.
    void Nested(const char* caption, std::function<void(HWND)> act) {
        // Must be called before the press that opens the inner dialog, since that press blocks.
        // The captures are copies because Nested has already returned when the callback runs.
        drive.Later(10, [this, caption, act] {
            HWND d = FindWindowA(nullptr, caption);
            ASSERT_NE(d, nullptr) << caption;
            act(d);
        });
    }
    static void Press(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
    // Sends the command straight to the dialog without touching the button, so the focus does not
    // move as it would with a real click.
    static void Command(HWND d, int id, int code = BN_CLICKED) {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // The two dialogs have their own page tables: `profile` picks the one for "Connection
    // Profile", otherwise the item is looked up in "Connect To".
    static HWND PageItem(HWND d, int type, int id, bool profile = false) {
        return PRT_PageItem(d, (profile ? PRT_AliasPages : PRT_ConnPages)[type], id);
    }
    // The tab message counts from 1 while connection types count from 0, so type 4 selects tab 5.
    static void Page(HWND d, int type) { SendMessageA(d, WM_TVTABSELECT, static_cast<WPARAM>(type + 1), 0); }
    // LB_SETCURSEL does not notify the parent, so the selection message is sent by hand; passing
    // LBN_DBLCLK turns it into a double click. A missing name ends only this helper, not the
    // callback that called it.
    static void PickRow(HWND d, int listId, const char* name, int code = LBN_SELCHANGE) {
        HWND list = GetDlgItem(d, listId);
        int row = PRT_FindProfileRow(list, name);
        ASSERT_GE(row, 0) << name;
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(listId, code), reinterpret_cast<LPARAM>(list));
    }
    static std::vector<std::string> Rows(HWND list) {
        std::vector<std::string> names;
        int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) names.push_back(PRT_ProfileRowName(list, i));
        return names;
    }
    // Texts come in the order in which the boxes were shown since the record was last cleared, so
    // a comparison also proves that no further box appeared.
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : drive.MessageBoxes()) texts.push_back(b.text);
        return texts;
    }
    static bool Enabled(HWND w) { return IsWindowEnabled(w) != FALSE; }
    static std::vector<std::string> ComboItems(HWND combo) {
        std::vector<std::string> items;
        int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // CB_GETLBTEXT does not know the size of the buffer, so the items listed here must
            // stay under 64 characters.
            char text[64] = "";
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
};

// ---- checks of the fields ----

TEST(ConnChecks, PortsHostAddressesExchangeIdsAndNames) {
    uint16_t port = 0;
    // Covers both values just outside the range, an empty text, trailing letters and a number too
    // large even for 64 bits.
    for (const char* bad : {"0", "65536", "", "12a", "99999999999999999999"}) EXPECT_EQ(PRT_ParsePort(bad, &port), 0) << bad;
    // every port the 16-bit field holds, 32000 and above too
    for (uint16_t good : {1, 32000, 32001, 40000, 65535}) {
        EXPECT_EQ(PRT_ParsePort(std::to_string(good).c_str(), &port), 1) << good;
        EXPECT_EQ(port, good);
    }
    uint8_t addr[6] = {};
    ASSERT_EQ(PRT_ParseHostAddress("4000ABCD", addr), 1);
    // Eight digits fill only four of the six bytes. They are aligned to the right, so the first
    // two bytes become 0.
    const uint8_t want[6] = {0, 0, 0x40, 0x00, 0xAB, 0xCD};
    EXPECT_EQ(std::memcmp(addr, want, 6), 0);
    // Small hex letters are refused, and so are 13 digits, one more than six bytes can hold.
    EXPECT_EQ(PRT_ParseHostAddress("4000abcd", addr), 0);
    EXPECT_EQ(PRT_ParseHostAddress("4000ABCD00001", addr), 0);
    uint8_t xid[4] = {};
    ASSERT_EQ(PRT_ParseXid("017", "00000", xid), 1);
    // The two parts are joined as hex digits: 017 and 00000 give 01700000, or the bytes 01 70 00
    // 00.
    const uint8_t wantXid[4] = {0x01, 0x70, 0, 0};
    EXPECT_EQ(std::memcmp(xid, wantXid, 4), 0);
    ASSERT_EQ(PRT_ParseXid("5", "A1", xid), 1);
    // Short parts are padded on the left before they are joined: 5 becomes 005 and A1 becomes
    // 000A1, which gives 005000A1.
    const uint8_t padded[4] = {0x00, 0x50, 0x00, 0xA1};
    EXPECT_EQ(std::memcmp(xid, padded, 4), 0);
    // In turn: a first part of four digits, a letter that is not hex, a second part of six digits,
    // and a small letter.
    for (auto bad : {std::pair{"0170", "0"}, {"01G", "0"}, {"017", "000000"}, {"017", "0000a"}})
        EXPECT_EQ(PRT_ParseXid(bad.first, bad.second, xid), 0) << bad.first << "/" << bad.second;
    // A refused name is cut at its first forbidden character. Brackets give message 30004, a quote
    // or a tab gives 30005, and 0 stands for an accepted name.
    struct {
        const char* typed;
        const char* kept;
        UINT message;
    } names[] = {{"ab[c", "ab", 30004}, {"abc]", "abc", 30004}, {"a\"b", "a", 30005}, {"a\tb", "a", 30005},
                 {"Main", "Main", 0}};
    for (const auto& n : names) {
        // The check shortens the name in place, so each round works on its own copy.
        std::string name = n.typed;
        UINT message = 0;
        EXPECT_EQ(PRT_CheckProfileName(name, &message), n.message ? 0 : 1) << n.typed;
        EXPECT_EQ(name, n.kept);
        EXPECT_EQ(message, n.message);
    }
}

TEST_F(ConnDialogs, TheProgramItemStartsMinimisedWithTheFileAndProfile) {
    // The arguments are read back with the program's own command line parser, so both sides must
    // agree on quoting. The path contains a space to make that matter.
    std::string args = PRT_ProfileItemArguments("C:\\My Printers\\host-1.cfg", "Main");
    ASSERT_FALSE(args.empty());
    PRT_CMDARGS parsed;
    PRT_ParseCmdLine(args.c_str(), &parsed);
    EXPECT_STREQ(parsed.configFile, "C:\\My Printers\\host-1.cfg");
    EXPECT_STREQ(parsed.profile, "Main");
    EXPECT_TRUE(parsed.flags & PRT_CMD_MINIMISED);
    // A double quote in the name or the path gives no arguments at all. Otherwise the text behind
    // it, here -Fx, could be read as an argument of its own.
    EXPECT_EQ(PRT_ProfileItemArguments("C:\\a.cfg", "Ma\"in -Fx"), "");
    EXPECT_EQ(PRT_ProfileItemArguments("C:\\a\".cfg", "Main"), "");
}

// ---- the profiles of the file ----

TEST_F(ConnDialogs, OnlySectionsWithThePrefixAsWrittenAreProfiles) {
    // X is left out because its prefix is in small letters, the next section because its name is
    // empty, and C because its bracket does not start the line. D counts although it is indented
    // and loses its inner bracket, and E counts although the file ends before its closing bracket.
    // Line ends of both kinds are mixed on purpose.
    UseFile("[Version]\nId=1\n[_Alias_ A]\nHost=h\n[_alias_ X]\nHost=x\n[_Alias_ ]\nHost=y\r\n[_Alias_ B]\r\n"
            "Key=[_Alias_ C]\n  [_Alias_ D[x]\n[_Alias_ E");
    std::vector<char> buf(PRT_PROFILE_LIST_SIZE);
    int n = PRT_ListProfiles(buf.data(), static_cast<int>(buf.size()));
    std::string all(buf.data(), static_cast<size_t>(n));
    // The names are separated by zero bytes, so the length is given explicitly: 2 + 2 + 3 + 2 = 9.
    EXPECT_EQ(all, std::string("A\0B\0Dx\0E\0", 9));
    // A file that does not exist gives an empty list, not an error value.
    PRT_SetField(g_session->configPath, "C:\\HP\\NONE.CFG");
    EXPECT_EQ(PRT_ListProfiles(buf.data(), static_cast<int>(buf.size())), 0);
}

TEST_F(ConnDialogs, TheFilledListGivesEachRowTheTypeItsSectionHolds) {
    // The list reads the file once; each row's type must be what the profile
    // calls give for its section, however the file is spelt.
    const std::string text = std::string(
        "\xEF\xBB\xBF[Version]\nId=470\n"
        "[_Alias_ Plain]\nConnection Type=Coax\n"
        "[_Alias_ Quoted]\n  Connection Type = \"NT Server\" \n"
        "[_Alias_ Single]\nConnection Type='802.2'\n"
        "[_Alias_ Case]\nconnection TYPE=NW4SAA\n"
        "[_Alias_ Dft]\nConnection Type\t=\tDFT\n"
        "[_Alias_ Value case]\nConnection Type=coax\n"
        "[_Alias_ First key]\nHost=h\nConnection Type=NW4SAA\nConnection Type=Coax\n"
        "[_Alias_ Bare key]\nConnection Type\nConnection Type=Coax\n"
        "[_Alias_ Missing]\nHost=x\n; Connection Type=Coax\n"
        "[_Alias_ Twice]\nHost=a\n[_ALIAS_ twice]\nConnection Type=Coax\n[_Alias_ Twice]\nConnection Type=Coax\n"
        "[_Alias_  Padded ]\nConnection Type=802.2\n"
        "[_Alias_ \xC9t\xE9]\nConnection Type=Coax\n[_Alias_ \xE9T\xC9]\nConnection Type=NT Server\n"
        "[_Alias_ Cut") + std::string(1, '\0') + "x]\nConnection Type=NT Server\n"
        "  [_Alias_ Indented]\r\nConnection Type=NW4SAA\r\n"
        "[_Alias_ Last]\r\nConnection Type=802.2";
    UseFile(text);
    // The list needs a parent because PRT_FillProfileList finds it by dialog and control id, here
    // 116, the id of the list in "Connect To".
    HWND owner = CreateWindowA("STATIC", "owner", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, g_instance, nullptr);
    HWND list = CreateWindowA("TVListBox", "Type\tName", WS_CHILD | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_USETABSTOPS,
                              0, 0, 360, 200, owner, reinterpret_cast<HMENU>(116), g_instance, nullptr);
    ASSERT_NE(list, nullptr);
    PRT_FillProfileList(owner, 116);
    std::map<std::string, int> types;
    const int rows = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        const std::string name = PRT_ProfileRowName(list, row);
        const int type = static_cast<int>(TVLBGetUserData(list, row));
        char shown[64] = "";
        TVLBGetCellData(list, row, 0, shown);
        SCOPED_TRACE(name);
        // The type stored with the row is compared with what a separate read of that section
        // gives, so the quick single pass over the file cannot drift away from the profile calls.
        EXPECT_EQ(type, PRT_ConnTypeFromProfile(PRT_ProfileSection(name.c_str()).c_str()));
        // Column 0 shows the type as a string resource, 820 for type 0 up to 824 for type 4.
        EXPECT_EQ(shown, PRT_String(820 + static_cast<UINT>(type)));
        types[name] = type;
    }
    // Keys match in any case but values do not, so "Case" is 1 and "Value case" is 0. The first of
    // two keys counts, and a key without a value hides a later full one. Of sections with the same
    // name the first decides, even without a type, so "Twice" is 0. That comparison ignores case
    // for accented letters too, which is why the second such name gets 2 instead of 3. The name
    // "Cut" ends at the zero byte, and blanks beyond the first one after the prefix belong to the
    // name.
    const std::map<std::string, int> expected = {
        {"Plain", 2},      {"Quoted", 3},    {"Single", 4},     {"Case", 1},      {"Dft", 2},
        {"Value case", 0}, {"First key", 1}, {"Bare key", 0},   {"Missing", 0},   {"Twice", 0},
        {" Padded ", 4},   {"\xC9t\xE9", 2}, {"\xE9T\xC9", 2},  {"Cut", 3},       {"Indented", 1},
        {"Last", 4},
    };
    EXPECT_EQ(types, expected);
    DestroyWindow(owner);
}

TEST_F(ConnDialogs, NamesPastTheListSizeAreLeftOut) {
    std::string text;
    // With the four-digit number each name has 64 characters and takes 65 bytes with its zero. The
    // 600 names therefore need 39000 bytes, more than the list holds.
    const std::string name(60, 'n');
    for (int i = 0; i < 600; ++i) text += "[_Alias_ " + name + std::to_string(1000 + i) + "]\nHost=h\n";
    UseFile(text);
    std::vector<char> buf(PRT_PROFILE_LIST_SIZE);
    int n = PRT_ListProfiles(buf.data(), static_cast<int>(buf.size()));
    EXPECT_LE(n, PRT_PROFILE_LIST_SIZE - 1);
    EXPECT_EQ(n, 502 * 65);  // a 503rd name and the closing zero would not fit
    EXPECT_EQ(buf[static_cast<size_t>(n)], '\0');
    // Names are kept whole and in file order. Numbering starts at 1000, so the 502nd and last one
    // kept ends in 1501; its 64 characters start 65 bytes before the end.
    EXPECT_EQ(std::string(buf.data() + n - 65, 64), name + "1501");
}

TEST_F(ConnDialogs, AMissingProfileIsForgottenOnApply) {
    UseFile("[_Alias_ A]\nConnection Type=term3270\nHost=hostA\nPort=992\n");
    // The settings start out naming a profile that the file does not contain, so the failed call
    // has something to clear.
    Conn().connProfileUse = 1;
    PRT_SetField(Conn().connProfile, "Gone");
    EXPECT_EQ(PRT_ApplyProfile(nullptr, "Gone"), 0);
    EXPECT_EQ(Conn().connProfileUse, 0);
    EXPECT_STREQ(Conn().connProfile, "");
    // A successful apply does the reverse: it loads the section's values and also records the
    // profile's name and that it is in use.
    EXPECT_EQ(PRT_ApplyProfile(nullptr, "A"), 1);
    EXPECT_STREQ(Conn().host, "hostA");
    EXPECT_EQ(Conn().port, 992);
    EXPECT_STREQ(Conn().connProfile, "A");
    EXPECT_EQ(Conn().connProfileUse, 1);
}

// ---- "Connection Profile" ----

const char* kProfileFile =
    "[_Alias_ A]\nConnection Type=term3270\nHost=hostA\nPort=23\n"
    "[_Alias_ B]\nConnection Type=term3270\nHost=hostB\nPort=24\n"
    "[_alias_ X]\nHost=x\n[_Alias_ ]\nHost=y\n";

TEST_F(ConnDialogs, TheProfileListAndTheNameField) {
    UseFile(kProfileFile);
    std::vector<std::string> rows;
    std::string kept;
    bool modify = false, del = false, add = true;
    std::string hostShown;
    Profiles([&](HWND d) {
        rows = Rows(GetDlgItem(d, 254));
        // Setting the whole text at once skips the keystrokes, so the bracket can only be caught
        // when the field reports its change.
        SetDlgItemTextA(d, 255, "ab[c");  // pasted
        kept = WindowText(GetDlgItem(d, 255));
        SetDlgItemTextA(d, 255, "");
        SetFocus(GetDlgItem(d, 255));
        // One typed letter is enough to select the row "A", so the lookup ignores case. With an
        // existing name in the field, Modify and Delete are enabled and Add is not.
        drive.Type("a");
        HWND list = GetDlgItem(d, 254);
        LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
        EXPECT_EQ(PRT_ProfileRowName(list, static_cast<int>(row)), "A");
        modify = Enabled(GetDlgItem(d, 251));
        del = Enabled(GetDlgItem(d, 252));
        add = Enabled(GetDlgItem(d, 253));
        hostShown = WindowText(PageItem(d, 0, 105, true));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    // Neither the section with the small prefix nor the one with an empty name gets a row.
    EXPECT_EQ(rows, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(kept, "ab");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"You cannot include brackets [ ] in the connection profile name."});
    EXPECT_TRUE(modify);
    EXPECT_TRUE(del);
    EXPECT_FALSE(add);
    EXPECT_NE(hostShown, "hostA");  // typing a name does not load it
}

TEST_F(ConnDialogs, AddADuplicateBeepsAndAddANewOneWritesItsSection) {
    UseFile(kProfileFile);
    const std::string before = File();
    Profiles([&](HWND d) {
        PickRow(d, 254, "A");
        Press(d, 253);  // a picked row leaves Add disabled: nothing happens
        // Clears the selection and enables Add by hand while the name field still holds "A". The
        // press then gets as far as the duplicate check, which must leave the file as it was.
        SendMessageA(GetDlgItem(d, 254), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        EnableWindow(GetDlgItem(d, 253), TRUE);
        Press(d, 253);
        EXPECT_EQ(File(), before);
        SetFocus(GetDlgItem(d, 255));
        SetDlgItemTextA(d, 255, "");
        // The name is typed, not set, so the dialog sees it as the user's input. The host and port
        // then go into the visible page and are written by Add.
        drive.Type("C");
        SetWindowTextA(PageItem(d, 0, 105, true), "hostC");
        SetWindowTextA(PageItem(d, 0, 108, true), "2023");
        Press(d, 253);
        EXPECT_EQ(Rows(GetDlgItem(d, 254)), (std::vector<std::string>{"A", "B", "C"}));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    // Read back through the profile functions rather than the dialog, which proves that the
    // section is in the file under its full name.
    char host[80] = "";
    GetPrivateProfileStringA("_Alias_ C", "Host", "", host, sizeof host, g_session->configPath);
    EXPECT_STREQ(host, "hostC");
    EXPECT_EQ(GetPrivateProfileIntA("_Alias_ C", "Port", 0, g_session->configPath), 2023u);
}

TEST_F(ConnDialogs, DeleteAsksAndRemovesTheWholeSection) {
    UseFile(kProfileFile);
    // Without this prepared answer the confirmation box would not be answered with Yes, and the
    // section would stay.
    drive.AnswerMessageBoxesWith(IDYES);
    Profiles([&](HWND d) {
        PickRow(d, 254, "B");
        Press(d, 252);
        EXPECT_EQ(Rows(GetDlgItem(d, 254)), std::vector<std::string>{"A"});
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Are You Sure?"});
    // Both the heading and its keys must be gone. Keys left behind would fall into the section
    // before them.
    EXPECT_EQ(File().find("_Alias_ B"), std::string::npos);
    EXPECT_EQ(File().find("hostB"), std::string::npos);
    EXPECT_NE(File().find("hostA"), std::string::npos);
}

TEST_F(ConnDialogs, AReadOnlyFileRefusesChanges) {
    // File permissions do not bind root, so the refusal could not be provoked.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    UseFile(kProfileFile);
    const std::string path = tvtest::DriveC() + "/HP/P.CFG";
    std::system(("chmod a-w '" + path + "'").c_str());
    Profiles([&](HWND d) {
        PickRow(d, 254, "B");
        // The refusal comes before the confirmation: the only box recorded is the one about write
        // permission, and the list keeps both rows.
        Press(d, 252);
        EXPECT_EQ(Rows(GetDlgItem(d, 254)), (std::vector<std::string>{"A", "B"}));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    // Write permission is given back before the checks, so a failed expectation cannot leave the
    // file locked for later tests.
    std::system(("chmod u+w '" + path + "'").c_str());
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"You cannot save changes to the configuration file, check for write permission!"});
    EXPECT_NE(File().find("hostB"), std::string::npos);
}

TEST_F(ConnDialogs, CloseAndPickAskOnlyAfterAnEdit) {
    UseFile(kProfileFile);
    drive.AnswerMessageBoxesWith(IDNO);
    // Closing an untouched dialog gives 1 and asks nothing.
    int closed = Profiles([&](HWND d) { Press(d, IDOK); });
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(Boxes().empty());
    Profiles([&](HWND d) {
        PickRow(d, 254, "A");
        // This edit marks the profile as changed. From here on, both closing and picking another
        // row have to ask first.
        SetWindowTextA(PageItem(d, 0, 105, true), "elsewhere");
        Press(d, IDOK);  // answered No: stays open
        EXPECT_TRUE(IsWindow(d));
        // The answer No applies here too: the pick is dropped and the name field still shows "A".
        // Cancel afterwards asks nothing, since only two boxes are recorded.
        PickRow(d, 254, "B");
        EXPECT_EQ(WindowText(GetDlgItem(d, 255)), "A");
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Connection Profile \" A \" not saved.\nAre you sure you want to exit?",
                                                 "Connection Profile \" A \" was changed.\nDiscard changes?"}));
    platform::user::ClearRecordedMessageBoxes();
    Profiles([&](HWND d) {
        SetFocus(GetDlgItem(d, 255));
        drive.Type("Q");
        Press(d, IDOK);  // straight after opening: no question
    });
    EXPECT_TRUE(Boxes().empty());
    Profiles([&](HWND d) {
        PickRow(d, 254, "B");
        // With the name field empty the question leaves the name out, so its wording differs from
        // the one above.
        SetDlgItemTextA(d, 255, "");
        Press(d, IDOK);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Connection Profile not saved.\nAre you sure you want to exit?"});
}

TEST_F(ConnDialogs, PickingAProfileOfAnotherTypeShowsItsPage) {
    UseFile(std::string(kProfileFile) + "[_Alias_ N]\nConnection Type=NT Server\nNT SNA Lu=LUX\n");
    std::string lu;
    Profiles([&](HWND d) {
        PickRow(d, 254, "N");
        // The field is looked up on the page of type 3, so it shows "LUX" only if the profile was
        // loaded into the page for its own type.
        lu = WindowText(PageItem(d, 3, 200, true));
        // Button 115 opens the advanced settings, which are not offered for the NT Server type.
        EXPECT_FALSE(Enabled(GetDlgItem(d, 115)));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(lu, "LUX");
}

// ---- "Connect To" ----

TEST_F(ConnDialogs, TheTerm3270PageRefusesBadPortsAndAnEmptyHost) {
    // Each case has just one wrong field, so the single expected box shows which check refused it.
    struct Case {
        const char* host;
        const char* port;
        const char* message;
    } cases[] = {{"h", "", "Invalid port number"}, {"h", "x", "Invalid port number"}, {"", "23", "Invalid host name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        platform::user::ClearRecordedMessageBoxes();
        int r = Connect([&](HWND d) {
            SetWindowTextA(PageItem(d, 0, 105), c.host);
            SetWindowTextA(PageItem(d, 0, 108), c.port);
            Command(d, IDOK);  // Enter in the field: the number box is not left
            EXPECT_TRUE(IsWindow(d));
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    }
    // The number box itself keeps the port inside 1-65535 (0 and 65536 are
    // refused by the field check above, see ConnChecks).
    std::string low, high, above;
    // The box corrects a value as soon as it is set: 0 becomes 1, 65536 becomes 65535, and 40000
    // stays.
    Connect([&](HWND d) {
        SetWindowTextA(PageItem(d, 0, 108), "0");
        low = WindowText(PageItem(d, 0, 108));
        SetWindowTextA(PageItem(d, 0, 108), "40000");
        above = WindowText(PageItem(d, 0, 108));
        SetWindowTextA(PageItem(d, 0, 108), "65536");
        high = WindowText(PageItem(d, 0, 108));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(low, "1");
    EXPECT_EQ(above, "40000");
    EXPECT_EQ(high, "65535");
    // A port above 32000 in the block is shown and taken as it is.
    Conn().port = 40000;
    std::string shown;
    g_session->modified = 0;
    int r = Connect([&](HWND d) {
        shown = WindowText(PageItem(d, 0, 108));
        SetWindowTextA(PageItem(d, 0, 105), "host9");
        Press(d, IDOK);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(shown, "40000");
    // The port comes back unchanged although only the host was edited, so showing it in the box
    // loses nothing.
    EXPECT_EQ(Conn().port, 40000);
    EXPECT_STREQ(Conn().host, "host9");
}

TEST_F(ConnDialogs, The8022PageChecksAddressAndExchangeId) {
    Conn().connType = 4;
    // SetUp attached the session as type 0. After the type is changed it has to be attached again,
    // or the library would still be working with the old one.
    DSDetach(g_session);
    DSAttach(g_session);
    struct Case {
        const char* addr;
        const char* block;
        const char* pu;
        const char* message;
    } cases[] = {{"4000abcd", "017", "00000", "Invalid Host Address"}, {"4000ABCD", "01X", "00000", "Invalid Exchang ID"}};
    for (const auto& c : cases) {
        platform::user::ClearRecordedMessageBoxes();
        Connect([&](HWND d) {
            SetWindowTextA(PageItem(d, 4, 550), c.addr);
            SetWindowTextA(PageItem(d, 4, 552), c.block);
            SetWindowTextA(PageItem(d, 4, 553), c.pu);
            // OK is refused, so the dialog stays open and needs the Cancel that follows to let the
            // modal call return.
            Press(d, IDOK);
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(Connect([&](HWND d) {
                  SetWindowTextA(PageItem(d, 4, 550), "4000ABCD");
                  SetWindowTextA(PageItem(d, 4, 552), "017");
                  SetWindowTextA(PageItem(d, 4, 553), "00000");
                  Press(d, IDOK);
              }),
              1);
    // The values arrive in the session as raw bytes: the address is filled with zeros on the left,
    // and the two id parts are joined into four bytes.
    const uint8_t addr[6] = {0, 0, 0x40, 0, 0xAB, 0xCD}, xid[4] = {0x01, 0x70, 0, 0};
    EXPECT_EQ(std::memcmp(Conn().ticHostAddr, addr, 6), 0);
    EXPECT_EQ(std::memcmp(Conn().ticXid, xid, 4), 0);
}

TEST_F(ConnDialogs, CancelAfterSwitchingPagesAttachesTheStartingTypeAgain) {
    char discard[8];
    DSGetCallLog(discard, 0);
    // The length of the log so far serves as an offset, so that only the calls made by this dialog
    // are examined.
    const std::string before = DsLog();
    int r = Connect([&](HWND d) {
        Page(d, 1);
        // Each page attaches its own type as soon as it is shown, not when OK is pressed, which is
        // why Cancel has something to undo.
        Page(d, 4);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Conn().connType, 0);
    std::string log = DsLog().substr(before.size());
    EXPECT_NE(log.find("DSAttach type=1"), std::string::npos) << log;
    EXPECT_NE(log.find("DSAttach type=4"), std::string::npos) << log;
    // The last attach is the one in force after the dialog closes. The 15 characters are the 14 of
    // the search text and the type digit.
    const size_t last = log.rfind("DSAttach type=");
    EXPECT_EQ(log.substr(last, 15), "DSAttach type=0") << log;
}

// From whichever page the user came, a refused Coax page leads to the
// term3270 page, with no profile picked and the focus on the tabs.
TEST_F(ConnDialogs, CoaxWhileCutIsOpenIsRefusedAndTheTerm3270PageIsShown) {
    UseFile("[_Alias_ Near]\nConnection Type=NW4SAA\nServer=S1\n");
    Stand("Coax", "CutOpen", "1");
    for (int from : {0, 1}) {
        platform::user::ClearRecordedMessageBoxes();
        int r = Connect([&](HWND d) {
            // Picking a type 1 profile moves the dialog to that page and leaves a row selected, so
            // the second round also proves that the selection is cleared.
            if (from == 1) PickRow(d, 116, "Near");
            // Lets waiting messages run first, so the page change is complete before the type is
            // checked.
            drive.Idle();
            EXPECT_EQ(Conn().connType, from);
            Page(d, 2);
            drive.Idle();
            EXPECT_EQ(Conn().connType, 0) << "from " << from;
            EXPECT_EQ(SendMessageA(GetDlgItem(d, 116), LB_GETCURSEL, 0, 0), LB_ERR) << "from " << from;
            EXPECT_EQ(GetFocus(), GetDlgItem(d, 100)) << "from " << from;
            EXPECT_TRUE(IsWindowVisible(PageItem(d, 0, 105))) << "from " << from;
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{
                               "Cannot open another Coax connection\r\nwhen Coax CUT connection is already open"});
    }
    // The answer is put back so that a later coax attach is not refused because of it.
    Stand("Coax", "CutOpen", "0");
}

TEST_F(ConnDialogs, ADoubleClickedProfileActsAsOk) {
    UseFile("[_Alias_ Far]\nConnection Type=term3270\nHost=farhost\nPort=3287\n");
    g_session->modified = 0;
    // The callback presses no button: the double click alone must accept the dialog, otherwise the
    // modal call would not return 1.
    int r = Connect([&](HWND d) { PickRow(d, 116, "Far", LBN_DBLCLK); });
    EXPECT_EQ(r, 1);
    EXPECT_STREQ(Conn().host, "farhost");
    EXPECT_EQ(Conn().port, 3287);
    EXPECT_EQ(Conn().connProfileUse, 1);
    EXPECT_STREQ(Conn().connProfile, "Far");
    // The session was marked unmodified before the dialog, so the 1 comes from applying the
    // profile.
    EXPECT_EQ(g_session->modified, 1);
}

TEST_F(ConnDialogs, An8022ProfileAgainstAnotherOpenLinkIsNotApplied) {
    UseFile("[_Alias_ T]\nConnection Type=802.2\nTIC Host Addr=400000000001\nTIC XID=01700000\n"
            "TIC Local SAP=04\nTIC Remote SAP=04\n");
    Stand("802.2", "Open", "1");
    Stand("802.2", "HostAddr", "400000000001");
    Stand("802.2", "Xid", "01700000");
    // The open link has the profile's address and exchange id; only the two SAPs differ, 8 and 12
    // against 4 and 4. That difference alone must be enough to refuse the profile.
    Stand("802.2", "LocalSap", "8");
    Stand("802.2", "RemoteSap", "12");
    Connect([&](HWND d) {
        PickRow(d, 116, "T");
        EXPECT_EQ(SendMessageA(GetDlgItem(d, 116), LB_GETCURSEL, 0, 0), LB_ERR);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    Stand("802.2", "Open", "0");
    // Fatal, because the next line reads the first box and there must be one.
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes()[0].find("Cannot use this connection profile."), std::string::npos);
    EXPECT_EQ(Conn().connProfileUse, 0);
    // The settings show the values of the open link, not those of the refused profile.
    EXPECT_EQ(Conn().ticLocalSap, 8);
    EXPECT_EQ(Conn().ticRemoteSap, 12);
}

TEST_F(ConnDialogs, TheNtServerPageListsOnlyPrinterLus) {
    Stand("NTSNA", "LU1", "PRT1,4");
    // The entry with 2 behind its name must be missing from the list, while the two with 4 appear
    // in their order behind the fixed first item.
    Stand("NTSNA", "LU2", "TERM1,2");
    Stand("NTSNA", "LU3", "PRT2,4");
    std::vector<std::string> items;
    Connect([&](HWND d) {
        Page(d, 3);
        items = ComboItems(PageItem(d, 3, 200));
        EXPECT_FALSE(Enabled(GetDlgItem(d, 115)));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(items, (std::vector<std::string>{"Next Available", "PRT1", "PRT2"}));
}

// ---- Advanced Settings ----

TEST_F(ConnDialogs, TheCoaxRamFrameAndPortLists) {
    Conn().connType = 2;
    DSDetach(g_session);
    DSAttach(g_session);
    struct Case {
        int frameIndex;
        // Frames start at 0xC000 and go up by 0x200, so index 8 is 0xC000 + 8 * 0x200 = 0xD000.
        // With no selection the result is 0xCE00, the value of index 7.
        uint16_t frame;
    } cases[] = {{8, 0xD000}, {-1, 0xCE00}};
    for (const auto& c : cases) {
        Stand("Coax", "Sessions", "1");
        // Put back in each round, so the second one cannot pass on a value left by the first.
        Conn().coaxMemFrame = 0xC000;
        Connect([&](HWND d) {
            // Registered before button 115 is pressed, because that press does not return until
            // the inner dialog has closed.
            Nested("Advanced Settings", [&](HWND a) {
                EXPECT_EQ(ComboItems(GetDlgItem(a, 206)), (std::vector<std::string>{"02D0", "06D0", "0AD0", "0ED0"}));
                EXPECT_EQ(ComboItems(GetDlgItem(a, 207)).size(), 16u);
                SendDlgItemMessageA(a, 207, CB_SETCURSEL, static_cast<WPARAM>(c.frameIndex), 0);
                Press(a, IDOK);
            });
            Press(d, 115);
            Press(d, IDOK);
        });
        EXPECT_EQ(Conn().coaxMemFrame, c.frame);
    }
    // With a second session open, the port and the frame can no longer be changed from this one.
    Stand("Coax", "Sessions", "2");
    // They start as true, the opposite of what is expected, so a callback that never ran would
    // make the checks fail.
    bool portOn = true, frameOn = true;
    Connect([&](HWND d) {
        Nested("Advanced Settings", [&](HWND a) {
            portOn = Enabled(GetDlgItem(a, 206));
            frameOn = Enabled(GetDlgItem(a, 207));
            Press(a, IDCANCEL);
        });
        Press(d, 115);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    Stand("Coax", "Sessions", "0");
    EXPECT_FALSE(portOn);
    EXPECT_FALSE(frameOn);
}

TEST_F(ConnDialogs, TheLanLuListNeverOffersOne) {
    Conn().connType = 4;
    DSDetach(g_session);
    DSAttach(g_session);
    std::vector<std::string> lus;
    Connect([&](HWND d) {
        Nested("Advanced Settings", [&](HWND a) {
            lus = ComboItems(GetDlgItem(a, 555));
            // Index 1 is the first real number, so the stored LU has to be 2; index and LU differ
            // by one throughout the list.
            SendDlgItemMessageA(a, 555, CB_SETCURSEL, 1, 0);
            Press(a, IDOK);
        });
        Press(d, 115);
        Press(d, IDOK);
    });
    ASSERT_GE(lus.size(), 3u);
    EXPECT_EQ(lus[0], "Next Available");
    EXPECT_EQ(lus[1], "2");
    // "Next Available" and the numbers 2 to 254 make 1 + 253 = 254 items.
    EXPECT_EQ(lus.size(), 254u);
    EXPECT_EQ(Conn().ticLu, 2);
}

TEST_F(ConnDialogs, DirectoryServicesOverTcpIpAreOff) {
    Stand("SAA", "DirectoryServices", "1");
    Conn().connType = 1;
    // The setting is on in both rounds, so an unchecked box can only come from the transport.
    Conn().ndsEnable = 1;
    DSDetach(g_session);
    DSAttach(g_session);
    for (int transport : {1, 0}) {
        SCOPED_TRACE(transport);
        bool enabled = false, checked = true;
        Connect([&](HWND d) {
            // The controls on a tab page have ids of their own inside the dialog, so the
            // template's ids 501 and 502 are translated first.
            CheckRadioButton(d, TV_TabGetID(d, 501, "SAA_CONN_DLG"), TV_TabGetID(d, 502, "SAA_CONN_DLG"),
                             TV_TabGetID(d, transport ? 502 : 501, "SAA_CONN_DLG"));
            // CheckRadioButton does not notify the dialog, so the working copy is changed by hand
            // to match the button.
            g_connWork.saaTransport = static_cast<uint16_t>(transport);
            Nested("Advanced Settings", [&](HWND a) {
                enabled = Enabled(GetDlgItem(a, 188));
                checked = IsDlgButtonChecked(a, 188) == BST_CHECKED;
                Press(a, IDCANCEL);
            });
            Press(d, 115);
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        // With transport 0 the box is enabled and checked; with 1 it is neither, although the
        // setting itself is on.
        EXPECT_EQ(enabled, transport == 0);
        EXPECT_EQ(checked, transport == 0);
    }
}

TEST_F(ConnDialogs, TheTerm3270AdvancedSettingsAssociateAPrinter) {
    Conn().useTn3270e = 1;
    PRT_SetField(Conn().deviceName, "DEV1");
    Connect([&](HWND d) {
        Nested("Advanced Settings", [&](HWND a) {
            EXPECT_EQ(WindowText(GetDlgItem(a, 110)), "DEV1");
            // Field 110 serves two purposes. It opens with the device name, and after button 114
            // is pressed the text typed there is stored as the associated name.
            Press(a, 114);
            SetDlgItemTextA(a, 110, "TERM7");
            Press(a, IDOK);
        });
        Press(d, 115);
        Press(d, IDOK);
    });
    EXPECT_STREQ(Conn().associateName, "TERM7");
    // The two names exclude each other: accepting an association empties the device name that was
    // set before.
    EXPECT_STREQ(Conn().deviceName, "");
}

}  // namespace
