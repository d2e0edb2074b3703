// What each kind of action does and how its undo leaves the registry and
// the ini files.
#include "setuptest.h"

using namespace setuptest;

// Three cases side by side: a key that existed before, a key the registration makes, and a value
// in a key that the script names only together with that value.
TEST_F(SetupReg, StoreWithoutValueNameMakesTheKeyAndItsUndoDeletesOnlyWhatItMade) {
    // A key that was there before keeps its foreign subkeys and values.
    ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Other\\Deep", "kept", "yes"));
    ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, "Software\\Tarvic", "kept", "yes"));
    // Making Below also brings its parent Made into being, so action 3 finds Made already there.
    Script(0, Action(1, {{"KEY", "Software\\Tarvic"}}) + Action(2, {{"KEY", "Software\\Tarvic\\Made\\Below"}}) +
                  Action(3, {{"KEY", "Software\\Tarvic\\Made"}, {"VALUE NAME", "v"}, {"VALUE", "1"}}));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Made\\Below"));
    // A subkey written under the made key after registration goes with it.
    ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Made\\Below\\Later", "x", "y"));
    // The undo runs 3, 2, 1: first the value v goes, then Below with its tree, and action 1 finds
    // no record for Software\Tarvic and leaves it alone.
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Made\\Below"));
    // Made stays although it was absent before: the only action naming it has a value name, and
    // the undo of such an action takes just the value.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Made"));
    EXPECT_FALSE(Value(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Made", "v"));
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Other\\Deep", "kept"), "yes");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Tarvic", "kept"), "yes");
    // The library's record of what it made is gone with the undo.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\tvsetupreg"));
}

// Action 1 makes Fresh itself, so its undo may take the whole tree, including what action 2 and
// others put below it.
TEST_F(SetupReg, AKeyMadeByRegistrationGoesAsATreeOnUndo) {
    Script(0, Action(1, {{"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Fresh"}}) +
                  Action(2, {{"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Fresh\\Sub"}, {"VALUE NAME", "v"},
                             {"VALUE", "1"}}));
    EXPECT_EQ(Register(), S_OK);
    // Nothing in the script names this subkey. It can only vanish with the tree, not by the undo
    // of single values.
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, "Software\\Fresh\\Sub\\Other", "x", "y"));
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Fresh"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
}

// The four actions cover a value, a whole key, a missing key and a missing value. The second
// writes its type in lower case, since types are compared without regard to case, unlike the names
// of the roots.
TEST_F(SetupReg, DeleteRemovesAValueOrAWholeKeyAndIsNotUndone) {
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, "Software\\Old", "gone", "1"));
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, "Software\\Old", "stays", "1"));
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, "Software\\Older\\Deep\\Deeper", "x", "1"));
    Script(0, Action(1, {{"TYPE", "DELETE"}, {"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Old"},
                         {"VALUE NAME", "gone"}}) +
                  Action(2, {{"TYPE", "delete"}, {"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Older"}}) +
                  // Already gone: nothing to do.
                  Action(3, {{"TYPE", "DELETE"}, {"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Never"}}) +
                  Action(4, {{"TYPE", "DELETE"}, {"SECTION", "HKEY_CURRENT_USER"}, {"KEY", "Software\\Old"},
                             {"VALUE NAME", "never"}}));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_FALSE(Value(HKEY_CURRENT_USER, "Software\\Old", "gone"));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Old", "stays"), "1");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Older"));
    // Taken after registration and compared with the hive after the undo, so a change anywhere in
    // it would show, not only in the keys named here.
    const std::string before = Hive("user");
    EXPECT_EQ(Unregister(), S_OK);
    EXPECT_EQ(Hive("user"), before);
}

// A missing KEY reads as an empty text, and an empty subkey name stands for the root itself in the
// registry calls. The action must therefore fail before it deletes anything, and the run reports
// that failure.
TEST_F(SetupReg, DeleteWithoutKeyNeverTakesTheWholeRoot) {
    ASSERT_TRUE(SetText(HKEY_CURRENT_USER, "Software\\Kept", "v", "1"));
    Script(0, Action(1, {{"TYPE", "DELETE"}, {"SECTION", "HKEY_CURRENT_USER"}}));
    EXPECT_EQ(Register(), E_FAIL);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Kept", "v"), "1");
}

// A missing file counts as nothing to do, not as an error. The actions try it with a path type,
// without one, and with no FILE at all; a missing path type is read as SETUP_PATH_OTHER.
TEST_F(SetupReg, DllWhoseFileIsMissingDoesNothingEitherWay) {
    Script(0, Action(1, {{"TYPE", "DLL"}, {"FILE", "nosuchlib.dll"}, {"PATH TYPE", "SYSTEM"}}) +
                  Action(2, {{"TYPE", "DLL"}, {"FILE", "nosuchlib.dll"}}) + Action(3, {{"TYPE", "DLL"}}));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(Unregister(), S_OK);
    // The empty log shows that no probe entry ran in either direction.
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SetupReg, DllBesideTheLibraryIsFoundInItsFolder) {
    // The copy gets a new name, so the probe under its usual name elsewhere cannot satisfy the
    // search.
    std::filesystem::copy_file(std::filesystem::path(TVSETUPREG_FILE).parent_path() / "libtvsetupprobe.so",
                               folder_ + "/ownprobe.dll");
    Script(0, Action(1, {{"TYPE", "DLL"}, {"FILE", "ownprobe.dll"}, {"PATH TYPE", "TRVC"}, {"INS ENTRY", "ProbeA"},
                         {"UNINS ENTRY", "ProbeB"}}));
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(Unregister(), S_OK);
    // Each entry ran once: INS ENTRY on registration, then UNINS ENTRY on the undo.
    EXPECT_EQ(TakeLog(), "ProbeA;ProbeB;");
}

TEST_F(SetupReg, IniActionsWriteTheirEntryAndTheUndoRemovesJustThat) {
    ASSERT_TRUE(SetText(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", "Path", "C:\\TARVIC"));
    // Writing an ini file creates the file but not its folder, so the folder has to exist first.
    ASSERT_TRUE(CreateDirectoryA("C:\\TARVIC", nullptr));
    // These entries share a section with the ones the script writes. An undo that removed the
    // whole section would lose them.
    ASSERT_TRUE(WriteProfileStringA("Suite", "Other", "kept"));
    ASSERT_TRUE(WritePrivateProfileStringA("Suite", "Other", "kept", "C:\\TARVIC\\suite.ini"));
    // Without FILE the entry goes to win.ini, which the GetProfileString calls below read. The
    // other two actions name a file, one in C:\TARVIC and one in the Windows folder.
    Script(0, Action(1, {{"TYPE", "INI"}, {"SECTION", "Suite"}, {"VALUE NAME", "Home"}, {"VALUE", "%WINDOWS%\\x"}}) +
                  Action(2, {{"TYPE", "ini"}, {"FILE", "suite.ini"}, {"PATH TYPE", "TRVC"}, {"SECTION", "Suite"},
                             {"VALUE NAME", "Where"}, {"VALUE", "trvc"}}) +
                  Action(3, {{"TYPE", "INI"}, {"FILE", "own.ini"}, {"PATH TYPE", "WINDOWS"}, {"SECTION", "Own"},
                             {"VALUE NAME", "Key"}, {"VALUE", "w"}}));
    EXPECT_EQ(Register(), S_OK);
    char text[64];
    GetProfileStringA("Suite", "Home", "", text, sizeof text);
    // %WINDOWS% was expanded when the section was read, so the file holds the finished path and
    // not the macro.
    EXPECT_STREQ(text, "C:\\WINDOWS\\x");
    GetPrivateProfileStringA("Suite", "Where", "", text, sizeof text, "C:\\TARVIC\\suite.ini");
    EXPECT_STREQ(text, "trvc");
    GetPrivateProfileStringA("Own", "Key", "", text, sizeof text, "C:\\WINDOWS\\own.ini");
    EXPECT_STREQ(text, "w");

    EXPECT_EQ(Unregister(), S_OK);
    // The default "none" is a text that no action wrote, so getting it back proves the entry is
    // absent and not merely empty.
    GetProfileStringA("Suite", "Home", "none", text, sizeof text);
    EXPECT_STREQ(text, "none");
    GetProfileStringA("Suite", "Other", "", text, sizeof text);
    EXPECT_STREQ(text, "kept");
    GetPrivateProfileStringA("Suite", "Where", "none", text, sizeof text, "C:\\TARVIC\\suite.ini");
    EXPECT_STREQ(text, "none");
    GetPrivateProfileStringA("Suite", "Other", "", text, sizeof text, "C:\\TARVIC\\suite.ini");
    EXPECT_STREQ(text, "kept");
    GetPrivateProfileStringA("Own", "Key", "none", text, sizeof text, "C:\\WINDOWS\\own.ini");
    EXPECT_STREQ(text, "none");
    // Undoing again finds nothing to remove.
    EXPECT_EQ(Unregister(), S_OK);
}
