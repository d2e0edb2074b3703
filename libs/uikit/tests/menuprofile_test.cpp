// The menu in its ".mnu" profile: the records written, read back, and what
// a damaged or edited file does.
#include "uikit_fixture.h"

#include <platform/registry.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace uikittest;

namespace {

// A bar with one popup, &File, holding &Open... (101) and a separator.
HMENU SmallMenu() {
    // The popup belongs to the bar once it is appended with MF_POPUP, so destroying the bar frees
    // both.
    HMENU hBar = ::CreateMenu();
    HMENU hFile = ::CreatePopupMenu();
    ::AppendMenuA(hFile, MF_STRING, 101, "&Open...");
    ::AppendMenuA(hFile, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(hFile), "&File");
    return hBar;
}

// The profile as Python's configparser reads it.
std::string Witness(const char* section) {
    std::string host = platform::kernel::HostPath(kProfile);
    std::string out = host + ".witness";
    // Interpolation is off so that a percent sign stays plain text, optionxform=str keeps the case
    // of the keys, and latin-1 accepts every byte value. Each entry is printed as key|value, so an
    // empty record shows as "menu_item4|".
    std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None,"
                      "strict=False); c.optionxform=str; c.read(sys.argv[1], encoding='latin-1'); "
                      "[print(k+'|'+v) for k,v in c[sys.argv[2]].items()]\" '" +
                      host + "' '" + section + "' > '" + out + "'";
    // A failed run gives a text that no expected listing equals, so the comparing test fails
    // instead of reading an old or empty output file.
    if (std::system(cmd.c_str()) != 0) return "<python failed>";
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(UikitTest, SavedRecordsAreExactAndReadBack) {
    // SetMenu does not free the menu it replaces, so the old handle is kept and destroyed once it
    // is no longer attached.
    HMENU hOld = ::GetMenu(frame.m_hWnd);
    ::SetMenu(frame.m_hWnd, SmallMenu());
    ::DestroyMenu(hOld);
    Bind(FALSE);
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    // The popup's state word is GetMenuState's: two items in the high byte,
    // the popup flag 16 in the low one.
    EXPECT_EQ(Profile(kMnu, "menu_item1"), "0 1 0 0 0 0 0 \"&File\" 528");
    EXPECT_EQ(Profile(kMnu, "menu_item2"), "1 0 101 0 0 0 0 \"&Open...\" 0");
    // A separator has no text of its own; the record carries the word "Separator", and the state
    // 2048 (MF_SEPARATOR) marks what it is.
    EXPECT_EQ(Profile(kMnu, "menu_item3"), "1 0 0 0 0 0 0 \"Separator\" 2048");
    // An empty record ends the list, and nothing is written after it.
    EXPECT_EQ(Profile(kMnu, "menu_item4"), "");
    EXPECT_EQ(Profile(kMnu, "menu_item5"), "<none>");
    EXPECT_EQ(Witness(kMnu),
              "menu_item1|0 1 0 0 0 0 0 \"&File\" 528\nmenu_item2|1 0 101 0 0 0 0 \"&Open...\" 0\n"
              "menu_item3|1 0 0 0 0 0 0 \"Separator\" 2048\nmenu_item4|\n");

    std::string window = Window();
    std::string current = Current();
    // The engine goes first, then the small menu is swapped for resource 100. The comparison below
    // can then succeed only if the menu was rebuilt from the records.
    engine.reset();
    HMENU hBar = ::GetMenu(frame.m_hWnd);
    ::SetMenu(frame.m_hWnd, ::LoadMenuA(App(), MAKEINTRESOURCE(100)));
    ::DestroyMenu(hBar);
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Window(), window);
    EXPECT_EQ(Current(), current);
}

TEST_F(UikitTest, SavingKeepsOtherKeysAndAppliesAttributes) {
    WriteProfile(kMnu, "Password", "secret-scrambled");
    WriteProfile(kMnu, "Don't show tip dialog", "1");
    // A leftover from a longer menu, far past the last record this save writes; it has to be gone
    // afterwards, while the two keys that are no records stay.
    WriteProfile(kMnu, "menu_item40", "stale");
    Bind(FALSE);
    int bar[] = {0, 0};
    // The path {0, 0} puts the item first in the first popup, so it becomes record 2, right after
    // &File.
    engine->AddMenuItem(251, "&Disconnect", bar, 2, FALSE, FALSE);
    // The item is shown as 251 "&Disconnect" but is to be stored as 250 "&Connect", which record 2
    // confirms below.
    engine->SetDefaultID(251, 250, "&Connect", 20, 8019, 8019);
    engine->DontSaveID(102);
    engine->SetDefaultID(102, 5, "x", 0, 0, 0);  // flags 10: no effect
    // The popup is named without the ampersand, although its menu text is "&Edit".
    engine->DontSavePopup("Edit");
    UINT nonEditable[] = {101};
    engine->SetEditPermissions(nonEditable, 1);
    engine->SaveMenu(nullptr);
    EXPECT_EQ(Profile(kMnu, "Password"), "secret-scrambled");
    EXPECT_EQ(Profile(kMnu, "Don't show tip dialog"), "1");
    EXPECT_EQ(Profile(kMnu, "menu_item40"), "<none>");
    EXPECT_EQ(Profile(kMnu, "menu_item2"), "1 0 250 0 0 0 0 \"&Connect\" 0");
    // The sixth field is 1 because 101 was listed as not editable; the same field is 0 in the
    // records around it.
    EXPECT_EQ(Profile(kMnu, "menu_item3"), "1 0 101 0 0 1 0 \"&Open...\" 0");
    // The separator takes record 4, so Save As is record 5, with its own id and text.
    EXPECT_EQ(Profile(kMnu, "menu_item5"), "1 0 102 0 0 0 0 \"Save &As...\tCtrl+S\" 0");
    // &Edit and its items are left out without a gap.
    EXPECT_EQ(Profile(kMnu, "menu_item6").substr(0, 13), "0 1 0 0 0 0 0");
    // With &Edit skipped, &Help follows as record 6 and its single item as record 7, which leaves
    // record 8 for the empty end mark.
    EXPECT_NE(Profile(kMnu, "menu_item6").find("&Help"), std::string::npos);
    EXPECT_EQ(Profile(kMnu, "menu_item8"), "");
}

TEST_F(UikitTest, DamagedRecordStopsWithOneMessage) {
    WriteProfile(kMnu, "menu_item1", "0 1 0 0 0 0 0 \"&File\" 528");
    WriteProfile(kMnu, "menu_item2", "1 0 101 0 0 0 0 \"&Open...\" 0");
    // This text does not start with a number, so it cannot be parsed. The record after it is well
    // formed on purpose: "Never" must not show up in the menu.
    WriteProfile(kMnu, "menu_item3", "garbage");
    WriteProfile(kMnu, "menu_item4", "1 0 102 0 0 0 0 \"Never\" 0");
    WriteProfile(kMnu, "menu_item5", "");
    Bind(TRUE);
    EXPECT_FALSE(restored);
    // What was read before the damage stays in the window's menu, even though restoring reports
    // failure.
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n");
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error during profile string parsing!");
    EXPECT_EQ(boxes[0].caption, "Uikit Test");
}

TEST_F(UikitTest, StoredStateGivesOnlyTheItemsLook) {
    // Popup (16) and bitmap (4) bits of an edited file would turn the id
    // or the text into a handle.
    WriteProfile(kMnu, "menu_item1", "0 1 0 0 0 0 0 \"&File\" 528");
    WriteProfile(kMnu, "menu_item2", "1 0 101 0 0 0 0 \"&Open...\" 16");
    WriteProfile(kMnu, "menu_item3", "1 0 102 0 0 0 0 \"&Save\" 4");
    // 3 is MF_GRAYED (1) plus MF_DISABLED (2), a look that may be taken over from the file, unlike
    // the bits in the two records above.
    WriteProfile(kMnu, "menu_item4", "1 0 103 0 0 0 0 \"&Grey\" 3");
    WriteProfile(kMnu, "menu_item5", "0 0 0 0 0 0 0 \"Separator\" 2048");
    WriteProfile(kMnu, "menu_item6", "");
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  &Save #102\n  &Grey #103\n-\n");
    HMENU hFile = ::GetSubMenu(::GetMenu(frame.m_hWnd), 0);
    // Zero shows that the stored 16 was dropped: the item is a plain command and keeps 101 as its
    // id.
    EXPECT_EQ(::GetMenuState(hFile, 0, MF_BYPOSITION), 0u);
    EXPECT_EQ(::GetMenuState(hFile, 1, MF_BYPOSITION), 0u);
    // A real popup still has the flag; it comes from the record's second field being 1.
    EXPECT_EQ(::GetMenuState(engine->m_menuCurrent.m_hMenu, 0, MF_BYPOSITION) & MF_POPUP, static_cast<UINT>(MF_POPUP));
    HMENU hCurFile = ::GetSubMenu(engine->m_menuCurrent.m_hMenu, 0);
    // The grey look is checked in the engine's current copy, where &Grey is the third item at
    // index 2.
    EXPECT_EQ(::GetMenuState(hCurFile, 2, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
}

TEST_F(UikitTest, MissingAndEmptyFirstRecord) {
    // Without any record, restoring counts as a success and the menu from the resource stays as it
    // was.
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Window(), ">&File\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n>&Edit\n  &Copy #201\n"
                        "  &Paste #202\n>&Help\n  &About... #301\n");
    engine.reset();
    // An empty first record is different from a missing one: it is the end mark of a list with no
    // items, so the result is a valid but empty menu.
    WriteProfile(kMnu, "menu_item1", "");
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(Window(), "");
    // An empty bar has no Help popup either, and the engine notes that.
    EXPECT_TRUE(engine->m_bHelpMissing);
}

TEST_F(UikitTest, LongMacroItemsRoundTrip) {
    std::string name(50, 'N');
    std::string macro(50, 'm');
    // A space and a quote inside the macro test the record's last field, which follows the quoted
    // text and the state and runs unquoted to the end of the record.
    macro[10] = ' ';
    macro[20] = '"';
    Bind(FALSE);
    UINT id = engine->AddMacroString(macro.c_str());
    int path[] = {0, 0};
    engine->AddMenuItem(id, name.c_str(), path, 2, FALSE, FALSE);
    engine->SaveMenu(nullptr);
    // 10100 is the id that AddMacroString gave to the first macro; the macro text follows the
    // state after one space.
    EXPECT_EQ(Profile(kMnu, "menu_item2"), "1 0 10100 0 0 0 0 \"" + name + "\" 0 " + macro);
    engine.reset();
    Bind(TRUE);
    ASSERT_TRUE(restored);
    HMENU hFile = ::GetSubMenu(::GetMenu(frame.m_hWnd), 0);
    char sz[128];
    ::GetMenuStringA(hFile, 0, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_EQ(std::string(sz), name);
    CString str;
    // The id is read from the restored menu, so the test does not rely on the macro having the
    // same id as before saving.
    ASSERT_TRUE(engine->GetMacroString(::GetMenuItemID(hFile, 0), str));
    EXPECT_EQ(std::string(str), macro);
}

TEST_F(UikitTest, WorkingCopyUndoesEdits) {
    Bind(FALSE);
    UINT id = engine->AddMacroString("echo hi");
    int path[] = {0, 0};
    engine->AddMenuItem(id, "&Macro", path, 2, FALSE, FALSE);
    const char* tmp = "C:\\TVTEST\\TELNET.LIA";
    ASSERT_TRUE(engine->SaveTmpMenu(tmp, engine->GetMainMenu()));
    // A null menu and a folder that does not exist are both reported as failure.
    EXPECT_FALSE(engine->SaveTmpMenu(tmp, nullptr));
    EXPECT_FALSE(engine->SaveTmpMenu("C:\\NOSUCHDIR\\X\\TELNET.LIA", engine->GetMainMenu()));
    std::string before = Window();
    // The count is kept because restoring also brings back macro strings; if each round added
    // another copy, twenty rounds would show it.
    INT_PTR macros = engine->m_macroStrings.GetSize();
    for (int i = 0; i < 20; ++i) {
        // The uid is looked up in every round, so the loop does not rely on uids surviving a
        // restore.
        int uid = engine->FindPathByID(101, &engine->m_menuCurrent);
        engine->DeleteMenuItem(uid, TRUE);
        ASSERT_TRUE(engine->RestoreTmpMenu(tmp));
    }
    EXPECT_EQ(Window(), before);
    EXPECT_EQ(engine->m_macroStrings.GetSize(), macros);

    // A file without records is no working copy: the edits stay.
    engine->DeleteMenuItem(engine->FindPathByID(101, &engine->m_menuCurrent), TRUE);
    std::string edited = Window();
    // The failed restore has to leave the menu alone, which is why the edited state is recorded
    // just before it.
    EXPECT_FALSE(engine->RestoreTmpMenu("C:\\TVTEST\\NONE.LIA"));
    EXPECT_EQ(Window(), edited);
}

TEST_F(UikitTest, PermissionRecordsBeyondCapacityAreIgnored) {
    // The state here is 16 without an item count in the high byte; the count is not needed for
    // reading the popup back.
    WriteProfile(kMnu, "menu_item1", "0 1 0 0 0 0 0 \"&Many\" 16");
    for (int i = 0; i < 280; ++i) {
        char key[32], value[64];
        // Record 1 is the popup, so i = 0 gives menu_item2 and i = 279 gives menu_item281; the
        // empty end mark therefore goes to menu_item282.
        std::snprintf(key, sizeof key, "menu_item%d", i + 2);
        // The three ones put each item on the non-editable, non-removable and non-insertable lists
        // at once, so all three are filled past their size by the same records.
        std::snprintf(value, sizeof value, "1 0 %d 1 1 1 0 \"Item\" 0", 1000 + i);
        WriteProfile(kMnu, key, value);
    }
    WriteProfile(kMnu, "menu_item282", "");
    Bind(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(engine->m_nNonEditable, CUSTMENU_LIST_SIZE);
    EXPECT_EQ(engine->m_nNonRemovable, CUSTMENU_LIST_SIZE);
    EXPECT_EQ(engine->m_nNonInsertable, CUSTMENU_LIST_SIZE);
    // The limit concerns the permission lists alone: all 280 items are still in the menu.
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(::GetMenu(frame.m_hWnd), 0)), 280);
}

TEST_F(UikitTest, RegistryNamesTheProfileOnlyAsAString) {
    HKEY hKey = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_USERS, ".Default\\Software\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The value exists but is a number, so it must be passed over and the usual profile used.
    DWORD dw = 7;
    ::RegSetValueExA(hKey, "Telnet.mnu", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
    Bind(FALSE);
    EXPECT_STREQ(uikit::State().strProfile, kProfile);
    engine.reset();
    const char* other = "C:\\TVTEST\\OTHER.MNU";
    ::RegSetValueExA(hKey, "Telnet.mnu", 0, REG_SZ, reinterpret_cast<const BYTE*>(other),
                     static_cast<DWORD>(std::strlen(other) + 1));
    Bind(FALSE);
    EXPECT_STREQ(uikit::State().strProfile, other);
    // The tests after this one in the process use the usual profile.
    ::RegDeleteValueA(hKey, "Telnet.mnu");
    ::RegCloseKey(hKey);
}

TEST(CustMenuRecords, ParseTable) {
    struct Case {
        const char* record;
        BOOL ok;
        int level;
        UINT id;
        const char* text;
        UINT state;
        // Null means that no macro is expected, which is different from an empty one.
        const char* macro;
    };
    // In the second row everything after the state 0 and one space is the macro, with its quotes
    // and trailing space. The seventh row shows that the four numbers between id and text may be
    // absent. Refused are a record that breaks off, a negative level, a state that is no number
    // and a text without its closing quote.
    const Case cases[] = {
        {"0 1 0 0 0 0 0 \"&File\" 528", TRUE, 0, 0, "&File", 528, nullptr},
        {"2 0 10100 0 0 0 0 \"Mac\" 0 ls -l \"x\" ", TRUE, 2, 10100, "Mac", 0, "ls -l \"x\" "},
        {"1", FALSE, 0, 0, "", 0, nullptr},
        {"x 0 0", FALSE, 0, 0, "", 0, nullptr},
        {"-1 0 5 0 0 0 0 \"A\" 0", FALSE, 0, 0, "", 0, nullptr},
        {"1 0 5 0 0 0 0 \"A\" x", FALSE, 0, 0, "", 0, nullptr},
        {"1 0 5 \"No numbers\" 3", TRUE, 1, 5, "No numbers", 3, nullptr},
        {"1 0 5 0 0 0 0 \"Unclosed 3", FALSE, 0, 0, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        MenuItemProfileRecord rec;
        ASSERT_EQ(rec.Parse(c.record), c.ok) << c.record;
        // The fields of a refused record are not compared, so those rows hold mere placeholders.
        if (!c.ok) continue;
        EXPECT_EQ(rec.nLevel, c.level) << c.record;
        EXPECT_EQ(rec.nID, c.id) << c.record;
        EXPECT_STREQ(rec.strText, c.text) << c.record;
        EXPECT_EQ(rec.nState, c.state) << c.record;
        EXPECT_EQ(rec.bHasMacro, c.macro != nullptr) << c.record;
        if (c.macro) {
            EXPECT_STREQ(rec.strMacro, c.macro) << c.record;
        }
    }
}
