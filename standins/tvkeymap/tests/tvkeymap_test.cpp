/*
 * Drives the key map library through its calls, with one map record carrying both input and
 * answer: a test sets fields such as the key code or macro, makes a call and reads the definition,
 * length and kind back from the same record. Lookups depend on the keyboard kind, group slots, map
 * file and host definitions set earlier in the test, so the order of steps matters. Other tests
 * check country lookups, the tables between host and Windows characters, and command names; where
 * they need a record, they make it with KM_Init and give it back with KM_Release.
 */
#include <tvkeymap.h>

#include "mapmodel.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts with the 'h' kind, no map file and all group slots at 0, so lookups are
// answered by the built-in rows until the test changes something.
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.tag = 0x70;
        map.keyboardKind = 'h';
        map.definition = definition;
        map.marker = 0xFF;
        // Makes the state that the later calls reach through the record, so a failure has to stop
        // the test here.
        ASSERT_EQ(KM_Init(&map), 1);
        // The result is not checked, because an empty mapFile gives 0 even though the kind has
        // been set and the file rows emptied.
        KM_LoadMap(&map);
    }
    void TearDown() override { KM_Release(&map); }

    // The answer for a key code, or "-" when the map does not know it.
    std::string Query(DWORD code) {
        map.keyCode = code;
        // A miss leaves the previous answer in the record, so the result must be looked at before
        // the definition is read.
        if (!KM_QryMapTermKey(&map)) return "-";
        // An empty string therefore means a row that matched and sends nothing, while "-" means
        // that nothing matched.
        return std::string(map.definition, map.definitionLength);
    }
    // The choice lasts until the same group is set again, so later queries in a test inherit it.
    void Slot(WORD group, BYTE slot) {
        map.group = group;
        map.slot = slot;
        KM_ChangeGroupSlot(&map);
    }

    KMMAP map{};
    // Has the size the library assumes when definitionSize is 0, as it is in this fixture.
    char definition[KM_DEFINITION_SIZE] = {};
};

constexpr DWORD kUp = 0xC8, kBackspace = 0x0E, kKp5 = 0x4C, kF1 = 0x3B, kF5 = 0x3F, kF6 = 0x40;

// The cases share one record and cannot be reordered freely: keypad 8 answers with "\033OA"
// because the second case put group 32 in slot 1 and no later case puts it back.
TEST_F(KeyMapTest, VtMapFollowsItsGroups) {
    const struct {
        WORD group;
        BYTE slot;
        DWORD code;
        const char* text;
    } cases[] = {
        {32, 0, kUp, "\033[A"},
        {32, 1, kUp, "\033OA"},
        {8, 0, kBackspace, "\x7f"},
        {8, 1, kBackspace, "\b"},
        {16, 0, kKp5 | KMKEY_NUMLOCK, "5"},
        {16, 1, kKp5, "\033Ou"},
        {16, 0, kKp5, "-"},  // Num Lock off: keypad 5 is nothing on a VT keypad
        {16, 0, 0x48, "\033OA"},  // keypad 8 without Num Lock is Up, here in application cursor mode
        {0, 0, kF1, "\033OP"},
        {0, 0, kF1 | KMKEY_LSHIFT, "\033[23~"},
        {0, 0, kF1 | KMKEY_RCTRL, ""},
        {0, 0, kF1 | KMKEY_LALT, "-"},
        {0, 0, 'a' | KMKEY_CHAR, "a"},
    };
    for (const auto& c : cases) {
        Slot(c.group, c.slot);
        // std::hex stays in force for the rest of the message, so group 32 is printed as 20.
        EXPECT_EQ(Query(c.code), c.text) << std::hex << c.code << " group " << c.group << "." << int(c.slot);
    }
}

TEST_F(KeyMapTest, EveryFamilyHasItsArrowsEnterAndBackspace) {
    const struct {
        WORD kind;
        const char* up;
        const char* down;
        const char* backspace;
    } cases[] = {{'h', "\033[A", "\033[B", "\x7f"}, {'j', "\033[A", "\033[B", "\x7f"},
                 {'k', "\x0b", "\n", "\b"},         {'i', "\x0b", "\x16", "\b"}};
    for (const auto& c : cases) {
        map.keyboardKind = c.kind;
        // Lookups use the kind kept in the state, which KM_LoadMap copies from the record; setting
        // keyboardKind alone would leave the previous built-in map in use.
        KM_LoadMap(&map);
        EXPECT_EQ(Query(kUp), c.up) << char(c.kind);
        EXPECT_EQ(Query(0xD0), c.down) << char(c.kind);
        EXPECT_EQ(Query(kBackspace), c.backspace) << char(c.kind);
        EXPECT_EQ(Query(0x1C), "\r") << char(c.kind);
    }
}

TEST_F(KeyMapTest, FileRowsComeBeforeTheBuiltInMap) {
    const std::string path = tvtest::DriveC() + "/user.kbd";
    tvtest::WriteHostFile(path,
                          "; a user's map\n"
                          "F5 = \"hello<CR>\"\n"
                          "Ctrl+F12 = command Connect\n"
                          "Alt+F1 = script logon.scr\n"
                          "NumLock = \"<ESC>OP\" term PF1\n"
                          "this line is not a mapping\n"
                          "Up/32.0 = \"up!\"\n");
    // The file was written as user.kbd, so this load also needs the name to be found without
    // regard to case.
    lstrcpynA(map.mapFile, "C:\\USER.KBD", sizeof map.mapFile);
    // The line that is not a mapping does not fail the load: ParseMapText counts it, and the other
    // rows still take effect.
    ASSERT_EQ(KM_LoadMap(&map), 1);
    EXPECT_EQ(Query(kF5), "hello\r");
    EXPECT_EQ(Query(0xC5), "\033OP");
    // The row holds in slot 0 of group 32, where the group starts; with slot 1 chosen it would be
    // passed over and the built-in row would answer.
    EXPECT_EQ(Query(kUp), "up!");
    EXPECT_EQ(Query(kF1), "\033OP");  // the built-in rows stand where the file says nothing
    // Ctrl without a side in the row accepts the left Ctrl key.
    EXPECT_EQ(Query(0x58 | KMKEY_LCTRL), "Connect");
    EXPECT_EQ(map.kind, KMKIND_COMMAND);
    EXPECT_EQ(Query(kF1 | KMKEY_LALT), "logon.scr");
    EXPECT_EQ(map.kind, KMKIND_SCRIPT);

    // A missing file leaves only the built-in map.
    lstrcpynA(map.mapFile, "C:\\NONE.KBD", sizeof map.mapFile);
    // The old file rows are dropped before the new file is opened, so F5 loses its text even
    // though this load fails.
    EXPECT_EQ(KM_LoadMap(&map), 0);
    EXPECT_EQ(Query(kF5), "-");
}

TEST_F(KeyMapTest, AFileWithoutAFolderIsFoundBesideTheProgram) {
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    std::string folder = program;
    // Keeps the last separator, so that the file name can be appended as it is.
    folder.resize(folder.find_last_of("/\\") + 1);
    // The process number keeps test programs running at the same time from sharing one file.
    const std::string name = "BESIDE" + std::to_string(GetCurrentProcessId()) + ".kbd";
    HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const char text[] = "F5 = \"beside\"\n";
    DWORD written = 0;
    // The size leaves out the string's terminator, which would otherwise become part of the map
    // text.
    WriteFile(file, text, sizeof text - 1, &written, nullptr);
    CloseHandle(file);
    // With no separator or colon in the name, KM_LoadMap first tries it as it stands and then in
    // the program's folder.
    lstrcpynA(map.mapFile, name.c_str(), sizeof map.mapFile);
    // EXPECT rather than ASSERT lets a failing test still reach the deletion at the end.
    EXPECT_EQ(KM_LoadMap(&map), 1);
    EXPECT_EQ(Query(kF5), "beside");
    DeleteFileA((folder + name).c_str());
}

// The formatted text is compared with a second formatting, not with the input line, since
// FormatRow may spell the same row differently. What must hold is that parsing its output gives
// the same row again.
TEST_F(KeyMapTest, RowsSurviveFormattingAndParsing) {
    const char* lines[] = {
        "Shift+F5/32.1 = \"<ESC>[28~\\\"\\<x\" term F15",
        "LCtrl+RAlt+Char:64 = \"@\"",
        "Num+Kp5/16.0 = \"5\" term Kp5",
        "Scan:7F = command Paste",
        "F7 = script a b.scr",
    };
    for (const char* line : lines) {
        // Starts at a value that cannot be a count, so that a 0 afterwards shows that ParseMapText
        // set it.
        int bad = -1;
        tvkeymap::KeyMap parsed = tvkeymap::ParseMapText(line, &bad);
        ASSERT_EQ(bad, 0) << line;
        ASSERT_EQ(parsed.rows.size(), 1u) << line;
        const std::string again = tvkeymap::FormatRow(parsed.rows[0]);
        tvkeymap::KeyMap reparsed = tvkeymap::ParseMapText(again, &bad);
        ASSERT_EQ(reparsed.rows.size(), 1u) << again;
        EXPECT_EQ(tvkeymap::FormatRow(reparsed.rows[0]), again);
        EXPECT_EQ(reparsed.rows[0].text, parsed.rows[0].text) << line;
    }
}

// A name in angle brackets that is no key stays as typed, and a backslash stops a bracket from
// opening a name. The third case shows both escapes: its bracket is kept and \x41 becomes "A".
TEST_F(KeyMapTest, MacrosExpandKeyNamesAndNameScriptsAndCommands) {
    const struct {
        const char* macro;
        DWORD kind;
        const char* text;
    } cases[] = {
        {"ls -l<CR>", KMKIND_TEXT, "ls -l\r"},
        {"<PF1><Up>", KMKIND_TEXT, "\033OP\033[A"},
        {"a\\<CR>\\x41", KMKIND_TEXT, "a<CR>A"},
        {"<nothing>", KMKIND_TEXT, "<nothing>"},
        {"script:logon.scr", KMKIND_SCRIPT, "logon.scr"},
        {"command:Paste", KMKIND_COMMAND, "Paste"},
    };
    for (const auto& c : cases) {
        std::string macro = c.macro;
        // The record takes just the pointer, so the string has to outlive the call.
        map.macro = macro.data();
        ASSERT_EQ(KM_ParseMacro(&map), 1) << c.macro;
        EXPECT_EQ(map.kind, c.kind) << c.macro;
        EXPECT_EQ(std::string(map.definition, map.definitionLength), c.text) << c.macro;
    }
    std::string empty;
    map.macro = empty.data();
    // An empty macro is refused without touching the answer left by the last case.
    EXPECT_EQ(KM_ParseMacro(&map), 0);
}

TEST_F(KeyMapTest, HostDefinitionsReplaceTheKeysText) {
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 17), 6);
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 34), 20);
    // 16 and 35 lie just outside the DEC numbers, the other three in the gaps between them.
    for (int gap : {16, 22, 27, 30, 35}) EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, gap), KM_NOKEY) << gap;
    // The ANSI map also takes the PC numbers F6-F12 its emulations send.
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 6), KM_NOKEY);
    const WORD kind = map.keyboardKind;
    // KM_DECUDK_Fkey2Termkey reads this field of the record directly, so no load is needed, and
    // the queries further down still use the 'h' map held in the state.
    map.keyboardKind = 'j';
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 6), 6);
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 12), 12);
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 13), KM_NOKEY);
    // The DEC numbers go on working beside the PC numbers: 17 and 6 both name terminal key 6.
    EXPECT_EQ(KM_DECUDK_Fkey2Termkey(&map, 17), 6);
    map.keyboardKind = kind;
    EXPECT_EQ(KM_Fkey2Termkey(&map, 21), KM_NOKEY);
    // The editing keys are numbered on from the twenty function keys, so the first of them is 21.
    EXPECT_EQ(KM_Editkey2Termkey(&map, 1), 21);

    // KM_DefineTermkey takes its input from termKey and the definition buffer, the same fields
    // that answers are written to, so a query between these lines and the call would overwrite
    // them.
    map.termKey = 6;
    lstrcpynA(definition, "ABC", sizeof definition);
    ASSERT_EQ(KM_DefineTermkey(&map), 1);
    // The F6 row is still the one found; its terminal key 6 now has a host definition, which
    // replaces the row's text.
    EXPECT_EQ(Query(kF6), "ABC");
    std::string macro = "<F6>";
    map.macro = macro.data();
    // Key names in macros go through the same host definitions, so the name gives "ABC" and not
    // the built-in text.
    KM_ParseMacro(&map);
    EXPECT_EQ(std::string(map.definition, map.definitionLength), "ABC");

    KM_ClearTermkeysSlots(&map);
    EXPECT_EQ(Query(kF6), "\033[17~");
}

TEST_F(KeyMapTest, AnswersStayInsideASmallerDefinitionBuffer) {
    char small[8] = {};
    map.definition = small;
    map.definitionSize = sizeof small;
    // The text is five characters long and fits in the seven that the buffer holds before its
    // terminator.
    EXPECT_EQ(Query(kF6), "\033[17~");
    std::string macro(300, 'x');
    map.macro = macro.data();
    ASSERT_EQ(KM_ParseMacro(&map), 1);
    // Of the 300 characters, 8 - 1 = 7 are kept, and the terminator takes the last byte.
    EXPECT_EQ(map.definitionLength, 7);
    EXPECT_EQ(small[7], '\0');
}

TEST_F(KeyMapTest, AliasesListTheTerminalKeysOneACall) {
    char name[16];
    map.request = KMREQ_MACRO;
    map.nameBuffer = name;
    map.nameSize = sizeof name;
    ASSERT_EQ(KM_InitAlias(&map), 1);
    // Each call writes into the same buffer, so a name must be copied before the next one is asked
    // for.
    std::vector<std::string> names;
    while (KM_NextAlias(&map)) names.push_back(name);
    KM_EndAlias(&map);
    // A lower bound, so that further terminal keys can be added without changing the test.
    ASSERT_GT(names.size(), 40u);
    EXPECT_EQ(names.front(), "F1");
    EXPECT_NE(std::find(names.begin(), names.end(), "PF1"), names.end());
}

TEST(Countries, AliasCodeAndIdFindTheSameCountry) {
    INLCOUNTRY byAlias{}, byCode{}, byId{};
    // The alias is found without regard to case, while the record gives it back in lower case.
    ASSERT_EQ(INL_GetCtyByAlias("DEU", &byAlias), 1);
    ASSERT_EQ(INL_GetCtyByCtyCode(49, &byCode), 1);
    ASSERT_EQ(INL_GetCtyById(byAlias.id, &byId), 1);
    EXPECT_STREQ(byCode.alias, "deu");
    EXPECT_EQ(byCode.id, byAlias.id);
    EXPECT_EQ(byId.code, 49);
    EXPECT_EQ(INL_GetCtyByAlias("xyz", &byAlias), 0);
    // 0 is no country code, so it must not match any country.
    EXPECT_EQ(INL_GetCtyByCtyCode(0, &byAlias), 0);
}

TEST(Countries, NationalTablesReplaceOnlyInNrcMode) {
    KMMAP map{};
    KM_Init(&map);
    INLCOUNTRY c{};
    ASSERT_EQ(INL_GetCtyByAlias("deu", &c), 1);
    ASSERT_EQ(INL_SetCurCty(&map, c.id), 1);
    EXPECT_EQ(map.country, 49);
    EXPECT_STREQ(map.countryAlias, "deu");
    BYTE w2h[256], h2w[256];
    EXPECT_EQ(KT_LoadTelnetWinHostTbl(&map, "H2W", h2w, 1, 200), h2w);
    EXPECT_EQ(KT_LoadTelnetWinHostTbl(&map, "W2H", w2h, 1, 200), w2h);
    // In the German set the code of "[" stands for the capital A umlaut, and the opposite table
    // leads back from 0xC4 to "[".
    EXPECT_EQ(h2w[0x5B], 0xC4);
    EXPECT_EQ(w2h[0xC4], '[');
    // A code without a replacement holds 0, not itself.
    EXPECT_EQ(h2w[0x41], 0);
    // Loading into the same buffer with the mode off must clear the replacement left there by the
    // first load.
    KT_LoadTelnetWinHostTbl(&map, "H2W", h2w, 0, 200);
    EXPECT_EQ(h2w[0x5B], 0);
    EXPECT_EQ(KT_LoadTelnetWinHostTbl(&map, "XYZ", h2w, 1, 200), nullptr);
    KM_Release(&map);
}

// The 3270 printer's kinds give EBCDIC tables, each the other's inverse
// wherever the host has the character.
TEST(Countries, ThePrinterKindsGiveEbcdicTables) {
    for (DWORD kind : {KMKIND_PRINTER_PAGE, KMKIND_PRINTER_RAW}) {
        KMMAP map{};
        // The printer tables are chosen by the record's kind, so it is set before
        // KT_CreateWinHostTbl.
        map.tag = 0x70;
        map.kind = kind;
        KM_Init(&map);
        ASSERT_EQ(KT_CreateWinHostTbl(&map), 1);
        ASSERT_TRUE(map.h2w && map.w2h);
        EXPECT_EQ(map.h2w[0x40], ' ');
        EXPECT_EQ(map.h2w[0xC1], 'A');
        EXPECT_EQ(map.h2w[0x81], 'a');
        EXPECT_EQ(map.h2w[0xF0], '0');
        EXPECT_EQ(map.h2w[0x4B], '.');
        EXPECT_EQ(map.w2h['A'], 0xC1);
        EXPECT_EQ(map.w2h[0xE9], 0x51);  // e acute
        for (int w = 32; w < 256; ++w) {
            // Many Windows characters share 0x3F, and one host code can lead back to just one of
            // them, so these are left out of the round trip.
            if (map.w2h[w] != 0x3F) {
                EXPECT_EQ(map.h2w[map.w2h[w]], w) << w;
            }
        }
        KM_Release(&map);
    }
    // Other kinds keep the national replacements.
    KMMAP map{};
    KM_Init(&map);
    KT_CreateWinHostTbl(&map);
    // The same code gave "A" under the printer kinds.
    EXPECT_EQ(map.h2w[0xC1], 0);
    KM_Release(&map);
}

// The printer kinds' tables byte for byte as they were first generated
// (host to Windows: C1 controls as 0; Windows to host: 0x3F where the host
// has no character), whatever they are now built from.
TEST(Countries, ThePrinterKindsTablesKeepEveryByte) {
    // Indexed by host code, sixteen to a line: 0xC1 is the second value of the thirteenth line,
    // 0x41.
    static constexpr unsigned char kHostToWindows[256] = {
        0x00, 0x01, 0x02, 0x03, 0x00, 0x09, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x00, 0x00, 0x08, 0x00, 0x18, 0x19, 0x00, 0x00, 0x1C, 0x1D, 0x1E, 0x1F,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x17, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0x07,
        0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x14, 0x15, 0x00, 0x1A,
        0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
        0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
        0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
        0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
        0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
        0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
        0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,
        0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8, 0xB4, 0xD7,
        0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
        0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
        0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
        0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x00,
    };
    // Indexed by Windows code, so 0x41 leads back to 0xC1.
    static constexpr unsigned char kWindowsToHost[256] = {
        0x04, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
        0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
        0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
        0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
        0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
        0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
        0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,
        0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
        0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
        0x41, 0xAA, 0x4A, 0xB1, 0x9F, 0xB2, 0x6A, 0xB5, 0xBD, 0xB4, 0x9A, 0x8A, 0x5F, 0xCA, 0xAF, 0xBC,
        0x90, 0x8F, 0xEA, 0xFA, 0xBE, 0xA0, 0xB6, 0xB3, 0x9D, 0xDA, 0x9B, 0x8B, 0xB7, 0xB8, 0xB9, 0xAB,
        0x64, 0x65, 0x62, 0x66, 0x63, 0x67, 0x9E, 0x68, 0x74, 0x71, 0x72, 0x73, 0x78, 0x75, 0x76, 0x77,
        0xAC, 0x69, 0xED, 0xEE, 0xEB, 0xEF, 0xEC, 0xBF, 0x80, 0xFD, 0xFE, 0xFB, 0xFC, 0xAD, 0xAE, 0x59,
        0x44, 0x45, 0x42, 0x46, 0x43, 0x47, 0x9C, 0x48, 0x54, 0x51, 0x52, 0x53, 0x58, 0x55, 0x56, 0x57,
        0x8C, 0x49, 0xCD, 0xCE, 0xCB, 0xCF, 0xCC, 0xE1, 0x70, 0xDD, 0xDE, 0xDB, 0xDC, 0x8D, 0x8E, 0xDF,
    };
    for (DWORD kind : {KMKIND_PRINTER_PAGE, KMKIND_PRINTER_RAW}) {
        KMMAP map{};
        map.tag = 0x70;
        map.kind = kind;
        KM_Init(&map);
        ASSERT_EQ(KT_CreateWinHostTbl(&map), 1);
        // The counter is an int because a byte would wrap to 0 before reaching 256.
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(map.h2w[b], kHostToWindows[b]) << "host " << b;
            EXPECT_EQ(map.w2h[b], kWindowsToHost[b]) << "Windows " << b;
        }
        KM_Release(&map);
    }
}

TEST(Commands, NamesComeFromTheProgramsStringTable) {
    KMMAP map{};
    KM_Init(&map);
    KMCMDENTRY entries[] = {{250, 8115, 1}, {221, 8106, 0}, {999, 1, 1}};
    KMCMDTABLE table{3, entries};
    // The result counts the entries taken, two of the three here.
    EXPECT_EQ(KMCMD_DefineCmdTable(nullptr, &map, &table, 9000), 2);
    // A command is the given offset plus the entry's first number: 9000 + 250.
    EXPECT_EQ(KMCMD_GetCmdFromID(&map, "Connect"), 9250);
    EXPECT_EQ(KMCMD_GetCmdFromID(&map, "paste"), 9221);
    EXPECT_EQ(KMCMD_GetCmdFromID(&map, "Nothing"), 0);
    // Drops the names but not the record's state, which KM_Release still has to free.
    KCMD_Release(nullptr, &map);
    EXPECT_EQ(KMCMD_GetCmdFromID(&map, "Connect"), 0);
    KM_Release(&map);
}

}  // namespace
