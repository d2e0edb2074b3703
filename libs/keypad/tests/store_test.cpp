/*
 * Checks how the pad's lists travel between memory and the profile file. The fixture tests write
 * sections straight into the file, load them through BPGetConfiguration and look at the pad's
 * state; a call with 1 as fourth argument saves, after which the file is read back. Two plain
 * tests at the end of the first group use the list functions and the pair table without a window.
 * The list functions work on a current list, so switch_to_list has to come before them.
 */
#include "keypad_fixture.h"

#include <kernel/hostpath.h>

#include <cstdio>
#include <cstdlib>

using namespace keypadtest;

namespace {

// Produces N0=text0, N1=text1 and so on. It only adds keys, so names from an earlier, longer set
// stay unless the file is deleted first.
void WriteNames(int count, int columns, int show = 1) {
    Write("RowCol_VT", "NumColumns", std::to_string(columns));
    Write("RowCol_VT", "LastDescrListIndex", std::to_string(count));
    Write("RowCol_VT", "ShowButtonPad", std::to_string(show));
    for (int i = 0; i < count; ++i) Write("IndxName_VT", ("N" + std::to_string(i)).c_str(), "text" + std::to_string(i));
}

TEST_F(KeypadTest, RowsFollowTheNamesLoadedAndColumnsAreClamped) {
    struct Case {
        // Columns are limited to 1 to 15 and rows to 1 to 3. So 13 names on 4 columns need 4 rows
        // and get 3, 20 columns become 15, and 5 names on 0 columns become 1 column and 3 rows.
        int count, columns, rows, columnsRead;
    } cases[] = {{9, 4, 3, 4}, {13, 4, 3, 4}, {45, 15, 3, 15}, {3, 20, 1, 15}, {5, 0, 3, 1}, {0, 8, 1, 8}};
    for (const Case& c : cases) {
        ::DeleteFileA(kProfile);
        // The file was deleted just before, since the 45 names of one case would otherwise still
        // be there for the 3 of the next.
        WriteNames(c.count, c.columns);
        Load();
        auto& s = StateOf(pad);
        EXPECT_EQ(s.columns, c.columnsRead) << c.count << "/" << c.columns;
        EXPECT_EQ(s.rows, c.rows) << c.count << "/" << c.columns;
        EXPECT_EQ(s.descr.count, c.count);
        EXPECT_EQ(s.entryCount, c.count);
    }
}

// With no file at all the fallbacks apply: 8 columns, show flag 0, and a row count of 0 raised to
// 1.
TEST_F(KeypadTest, WithoutSectionsThePadHasEightColumnsOneRowAndStaysHidden) {
    Load();
    auto& s = StateOf(pad);
    EXPECT_EQ(s.columns, 8);
    EXPECT_EQ(s.rows, 1);
    EXPECT_EQ(s.showFlag, 0);
    EXPECT_EQ(BPButtonPadIsFlag(pad, 2), 0);
    EXPECT_FALSE(::IsWindowVisible(pad));
    EXPECT_EQ(s.descr.count, 0);
}

TEST_F(KeypadTest, SavingTwiceGivesTheSameFileAndRemovedNamesAreGone) {
    WriteNames(5, 4);
    Write("KeyName_VT", "A1", "N0");
    Write("KeyName_VT", "B2", "N4");
    Write("RowCol_VT", "LastDescrStr", "N2");
    Load();
    auto& s = StateOf(pad);
    // Saving writes LastDescrStr only from an entry with '=' and stores just the name, so "N2" is
    // expected in the file.
    s.currentName = "N2=text2";
    BPGetConfiguration(pad, kProfile, "VT", 1, 0);
    std::string first = ReadFile(kProfile);
    BPGetConfiguration(pad, kProfile, "VT", 1, 0);
    // Each save removes the sections and writes them anew; the same state must still give the same
    // bytes.
    EXPECT_EQ(ReadFile(kProfile), first);
    // Removing a name rewrites its section whole.
    switch_to_list(&s.descr);
    // Acts on the list selected above. Of five names four remain, the count checked below.
    delete_elem("N3");
    BPGetConfiguration(pad, kProfile, "VT", 1, 0);
    char value[64] = {};
    ::GetPrivateProfileStringA("IndxName_VT", "N3", "<none>", value, sizeof value, kProfile);
    EXPECT_STREQ(value, "<none>");
    ::GetPrivateProfileStringA("IndxName_VT", "N4", "<none>", value, sizeof value, kProfile);
    EXPECT_STREQ(value, "text4");
    // The default of -1 would show up if the key were missing.
    EXPECT_EQ(::GetPrivateProfileIntA("RowCol_VT", "LastDescrListIndex", -1, kProfile), 4u);
    ::GetPrivateProfileStringA("RowCol_VT", "LastDescrStr", "", value, sizeof value, kProfile);
    EXPECT_STREQ(value, "N2");
    // And it loads back as it was saved.
    Load();
    EXPECT_EQ(Texts(&StateOf(pad).pos), (std::vector<std::string>{"A1=N0", "B2=N4"}));
}

TEST_F(KeypadTest, LongEntriesAreKeptWhole) {
    // The longest sizes the loader's buffers hold: 511 characters of text in 512 bytes and a name
    // of 255 in 256, each with its closing zero.
    std::string text(511, 'x');
    std::string name(255, 'n');
    Write("IndxName_VT", name.c_str(), text);
    Write("RowCol_VT", "LastDescrStr", name);
    Load();
    auto& s = StateOf(pad);
    ASSERT_EQ(s.descr.count, 1);
    EXPECT_EQ(std::string(s.descr.first->text), name + "=" + text);
    EXPECT_EQ(s.currentName, name);
    BPGetConfiguration(pad, kProfile, "VT", 1, 0);
}

// The suffix is part of the section name, so a name stored for ANS must not appear when VT is
// loaded.
TEST_F(KeypadTest, FamiliesKeepPadsOfTheirOwn) {
    Write("IndxName_ANS", "Hello", "hi<Enter>");
    Load("VT");
    EXPECT_EQ(StateOf(pad).descr.count, 0);
    Load("ANS");
    EXPECT_EQ(StateOf(pad).descr.count, 1);
    EXPECT_STREQ(GetBPstructFromChild(pad)->descrSection, "IndxName_ANS");
}

// A null path empties the lists and sets the suffix to a single blank. The last argument then
// decides whether the empty pad is shown.
TEST_F(KeypadTest, ANullPathResetsAndShowsOnlyWhenAsked) {
    WriteNames(3, 4);
    Load();
    EXPECT_EQ(BPButtonPadIsFlag(pad, 2), 1);
    BPGetConfiguration(pad, nullptr, nullptr, 0, 0);
    EXPECT_EQ(BPButtonPadIsFlag(pad, 2), 0);
    EXPECT_EQ(StateOf(pad).descr.count, 0);
    EXPECT_STREQ(GetBPstructFromChild(pad)->suffix, " ");
    BPGetConfiguration(pad, nullptr, nullptr, 0, 1);
    EXPECT_EQ(BPButtonPadIsFlag(pad, 2), 1);
    EXPECT_TRUE(::IsWindowVisible(pad));
}

TEST_F(KeypadTest, AliasesAreReadOnceFromTheKeyMap) {
    auto& s = StateOf(pad);
    // Already filled by the BPInitTables call in SetUp.
    std::vector<std::string> aliases = Texts(&s.alias);
    ASSERT_FALSE(aliases.empty());
    EXPECT_NE(std::find(aliases.begin(), aliases.end(), "PF1"), aliases.end());
    // A second call does not read them again: a map that would answer
    // nothing leaves the list as it was.
    KMMAP empty{};
    EXPECT_EQ(BPInitTables(pad, &empty), 1);
    EXPECT_EQ(Texts(&s.alias), aliases);
    EXPECT_EQ(BPInitTables(pad, nullptr), 0);
    // The host window is not a pad, so the call fails even with a valid map.
    EXPECT_EQ(BPInitTables(host, &map), 0);
}

TEST(KeypadLists, NamesAreFoundAndDeletedExactly) {
    BPLIST list{};
    switch_to_list(&list);
    EXPECT_EQ(generate_unique_key(), 1);
    // The result runs against the name: 0 for an empty list, 1 once it has entries.
    EXPECT_EQ(is_list_empty(), 0);
    add_elem("abcd=x", 0, nullptr);
    add_elem("", 0, nullptr);
    add_elem("ABC=y", 0, nullptr);
    EXPECT_EQ(is_list_empty(), 1);
    // The whole name must match, without regard to case: "abc" passes over "abcd" and finds "ABC".
    // The match also becomes the current entry, which get_string returns.
    EXPECT_EQ(is_string_present("abc"), 1);
    EXPECT_STREQ(get_string(), "ABC=y");
    // An empty name is not found, although the list holds an empty entry.
    EXPECT_EQ(is_string_present(""), 0);
    EXPECT_EQ(is_string_present("ab"), 0);
    delete_elem("abc");
    EXPECT_EQ(Texts(&list), (std::vector<std::string>{"abcd=x", ""}));
    delete_elem("A");  // no entry is named "A"
    EXPECT_EQ(get_count(), 2);
    to_head();
    EXPECT_EQ(to_prev(), 0);
    // Moves from "abcd=x" to the empty entry, which is the one modify_string then replaces.
    EXPECT_EQ(to_next(), 1);
    modify_string(nullptr, "z=1");
    EXPECT_EQ(Texts(&list), (std::vector<std::string>{"abcd=x", "z=1"}));
    BPLIST copy{};
    ListDup(list.first, &copy, nullptr);
    // Equal texts in separate lists: the copy is deleted on its own before the original.
    EXPECT_EQ(Texts(&copy), Texts(&list));
    delete_list(&copy);
    delete_list(&list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(get_count(), 0);
    // With no entry left, get_string gives an empty string and not null.
    EXPECT_STREQ(get_string(), "");
}

// The table is shared by the process, so the count of 128 needs it to be empty at the start. Key 1
// goes with 5000, so looking up 5007 gives key 8; an unknown value gives 0.
TEST(KeypadTable, HoldsOneHundredTwentyEightPairs) {
    EXPECT_EQ(FindEntryInDllTable(999), 0u);
    int added = 0;
    while (AddEntryToTable(static_cast<DWORD>(added + 1), static_cast<DWORD>(5000 + added))) ++added;
    EXPECT_EQ(added, 128);
    EXPECT_EQ(FindEntryInDllTable(5007), 8u);
}

}  // namespace

namespace {

// Another reader of the same file: Python's configparser, with "=" as the
// only delimiter (names may hold ':'), sees the pad's sections as saved.
TEST_F(KeypadTest, AnotherIniReaderSeesTheSavedSections) {
    Write("IndxName_VT", "Hello", "hi<Enter>");
    Write("IndxName_VT", "A:B", "colon");
    Write("KeyName_VT", "A1", "Hello");
    Write("RowCol_VT", "NumColumns", "4");
    Load();
    BPGetConfiguration(pad, kProfile, "VT", 1, 0);
    // Python runs outside the emulated file system and needs the host's own path.
    std::string path = platform::kernel::HostPath(kProfile);
    std::string out = path + ".out";
    // By default configparser lower-cases the keys and expands '%'; both are turned off so that
    // names and texts are compared as saved.
    std::string command =
        "python3 -c \"import configparser,sys; c=configparser.ConfigParser(delimiters=('=',), interpolation=None); "
        "c.optionxform=str; c.read(sys.argv[1]); "
        "open(sys.argv[2],'w').write(c['IndxName_VT']['Hello']+'|'+c['IndxName_VT']['A:B']+'|'+c['KeyName_VT']['A1']+'|'+c['RowCol_VT']['NumColumns']+'|'+c['RowCol_VT']['LastDescrListIndex'])\" '" +
        path + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The closing 2 is LastDescrListIndex, which the test did not write: the save put it there
    // from the two names loaded.
    EXPECT_EQ(std::string(buf, n), "hi<Enter>|colon|Hello|4|2");
}

}  // namespace
