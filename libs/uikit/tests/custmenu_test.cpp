// The menu engine: unique ids and hidden texts, macros, attribute records,
// and the edits and searches that keep the window menu and the current
// copy in step.
#include "uikit_fixture.h"

#include <cstring>

using namespace uikittest;

TEST(CustMenuIds, HandedOutLowestFreeFirst) {
    UikitResetForTest();
    CCustMenu m;
    EXPECT_EQ(m.GetNextAvailableID(), 0);
    EXPECT_EQ(m.GetNextAvailableID(), 1);
    EXPECT_EQ(m.GetNextAvailableID(), 2);
    // The freed 1 is handed out again before the untouched 3.
    m.RemoveID(1);
    EXPECT_EQ(m.GetNextAvailableID(), 1);
    EXPECT_EQ(m.GetNextAvailableID(), 3);
    m.RemoveID(-1);
    EXPECT_EQ(m.GetNextAvailableID(), 4);
}

TEST(CustMenuIds, FullTableHandsOutNone) {
    UikitResetForTest();
    CCustMenu m;
    for (int i = 0; i < CUSTMENU_MAX_UID; ++i) ASSERT_EQ(m.GetNextAvailableID(), i);
    EXPECT_EQ(m.GetNextAvailableID(), -1);
    EXPECT_EQ(m.GetNextAvailableID(), -1);
    m.RemoveID(150);
    EXPECT_EQ(m.GetNextAvailableID(), 150);
    EXPECT_EQ(m.GetNextAvailableID(), -1);
}

TEST(CustMenuIds, HiddenTexts) {
    struct Case {
        const char* text;
        int uid;
        const char* name;
    };
    // The id is the number before the first underscore, so later underscores stay in the name. A
    // prefix without digits counts as id 0, while a text with no underscore gives -1 and is left
    // as it is.
    const Case cases[] = {{"12_&File", 12, "&File"}, {"&File", -1, "&File"}, {"x_y", 0, "y"},
                          {"12_Save_As", 12, "Save_As"}, {"0_", 0, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCustMenu::GetUniqueID(c.text), c.uid) << c.text;
        CString str(c.text);
        CCustMenu::GetName(str);
        EXPECT_STREQ(str, c.name) << c.text;
        char buf[64];
        std::strcpy(buf, c.text);
        CCustMenu::GetName(buf);
        EXPECT_STREQ(buf, c.name) << c.text;
    }
    // The name has an underscore of its own; since the id goes in front, GetName cuts at the id's
    // underscore and the name survives the round trip.
    CString str("Save_As");
    CCustMenu::AddIdBeforeName(str, 7);
    EXPECT_STREQ(str, "7_Save_As");
    CCustMenu::GetName(str);
    EXPECT_STREQ(str, "Save_As");
}

TEST(CustMenuMacros, IdsAndLookup) {
    UikitResetForTest();
    CCustMenu m;
    // A macro's command id is 10100 plus its index in m_macroStrings.
    EXPECT_EQ(m.AddMacroString("hello"), 10100u);
    EXPECT_EQ(m.AddMacroString("world"), 10101u);
    // An equal text keeps its id instead of growing the table.
    EXPECT_EQ(m.AddMacroString("hello"), 10100u);
    EXPECT_EQ(m.m_macroStrings.GetSize(), 2);
    char buf[32];
    EXPECT_TRUE(m.GetMacroString(10101, buf, sizeof buf));
    EXPECT_STREQ(buf, "world");
    // 10102 is the first index not in use, 10099 lies just below the range, and 101 is an ordinary
    // command.
    for (UINT id : {10102u, 11100u, 10099u, 101u}) EXPECT_FALSE(m.GetMacroString(id, buf, sizeof buf)) << id;
    EXPECT_FALSE(m.HandleMacroMessage(101));
}

namespace {

std::string g_received;
int g_sends = 0;

// Acts as the window that receives macro texts. The text is copied during the message, so the
// check does not depend on how long the sender's buffer lives.
LRESULT CALLBACK MacroProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == 1071) {
        ++g_sends;
        g_received = reinterpret_cast<const char*>(l);
        return 0;
    }
    return ::DefWindowProcA(h, msg, w, l);
}

}  // namespace

TEST(CustMenuMacros, MacroCommandSendsItsText) {
    UikitResetForTest();
    platform::testing::Driver drive;
    WNDCLASSA wc{};
    wc.lpfnWndProc = MacroProc;
    wc.lpszClassName = "MacroTarget";
    ::RegisterClassA(&wc);
    HWND h = ::CreateWindowExA(0, "MacroTarget", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CCustMenu m;
    m.m_nMacroMsg = 1071;
    m.m_hMacroWnd = h;
    UINT id = m.AddMacroString("ls -l\r");
    g_sends = 0;
    EXPECT_TRUE(m.HandleMacroMessage(id));
    // No message loop runs between the call and this check, so the text has to be sent, not
    // posted, for the count to be 1 already.
    EXPECT_EQ(g_sends, 1);
    EXPECT_EQ(g_received, "ls -l\r");
    EXPECT_FALSE(m.HandleMacroMessage(id + 1));
    EXPECT_EQ(g_sends, 1);
    ::DestroyWindow(h);
}

TEST(CustMenuAttributes, RecordsAndNames) {
    UikitResetForTest();
    CCustMenu m;
    m.DontSaveID(5);
    // Works on the record DontSaveID made for id 5 instead of adding another: the map holds one
    // entry, whose flags 10 are the bits 8 and 2.
    m.SetDefaultID(5, 6, "Six", 1, 2, 3);
    CMenuItemAttr* p = CCustMenu::FindAttrById(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_dwFlags, 10u);
    EXPECT_EQ(uikit::State().pAttrById->size(), 1u);
    m.SetConstPopupName("&Edit");
    for (const char* name : {"Edit", "EDIT", "&edit"}) EXPECT_TRUE(m.IsConstPopupName(name)) << name;
    EXPECT_FALSE(m.IsConstPopupName("File"));
    m.AddConstant(77);
    EXPECT_FALSE(m.IsConstant(77));
}

TEST(CustMenuPermissions, ListsKeepTheirCapacity) {
    UikitResetForTest();
    CCustMenu m;
    std::vector<UINT> ids(300);
    for (UINT i = 0; i < 300; ++i) ids[i] = 1000 + i;
    // Ids beyond the capacity are dropped and the first ones kept: 1000 gets in, 1299 does not.
    // The list is separate from the one behind IsNonRemovable.
    m.SetEditPermissions(ids.data(), 300);
    EXPECT_EQ(m.m_nNonEditable, CUSTMENU_LIST_SIZE);
    EXPECT_TRUE(m.IsNonEditable(1000));
    EXPECT_FALSE(m.IsNonEditable(1299));
    EXPECT_FALSE(m.IsNonRemovable(1000));
}

// --- edits and searches on a bound engine

TEST_F(UikitTest, CurrentCopyCarriesUniqueIds) {
    Bind(FALSE);
    // Ids are given depth first, a popup before its items, and separators get none: File is 0, its
    // items 1 and 2, Edit 3.
    EXPECT_EQ(Current(),
              ">0_&File\n  1_&Open... #101\n  -\n  2_Save &As...\tCtrl+S #102\n>3_&Edit\n  4_&Copy #201\n"
              "  5_&Paste #202\n>6_&Help\n  7_&About... #301\n");
    EXPECT_EQ(engine->m_hHelpStore, ::GetSubMenu(engine->m_menuDefault.m_hMenu, 2));
}

TEST_F(UikitTest, AddMenuItemGoesToTheSamePlaceInBothMenus) {
    Bind(FALSE);
    // A path holds one position for each level: menu bar entry 0, then position 2 inside that
    // popup.
    int path[] = {0, 2};
    int uid = engine->AddMenuItem(150, "&New", path, 2, FALSE, TRUE);
    EXPECT_EQ(uid, 8);
    HMENU hWinFile = ::GetSubMenu(::GetMenu(frame.m_hWnd), 0);
    HMENU hCurFile = ::GetSubMenu(engine->m_menuCurrent.m_hMenu, 0);
    char sz[64];
    ::GetMenuStringA(hWinFile, 2, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_STREQ(sz, "&New");
    ::GetMenuStringA(hCurFile, 2, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_STREQ(sz, "8_&New");
    EXPECT_EQ(::GetMenuItemID(hWinFile, 2), 150u);

    // A separator gets no id.
    EXPECT_EQ(engine->AddMenuItem(0, nullptr, path, 2, FALSE, TRUE), -1);
    EXPECT_TRUE(::GetMenuState(hWinFile, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_TRUE(::GetMenuState(hCurFile, 2, MF_BYPOSITION) & MF_SEPARATOR);

    // A path the window menu cannot follow changes nothing.
    int bad[] = {1, 0, 0};
    // Position 0 of Edit is &Copy, a plain item, so there is no third level to enter.
    std::string before = Window() + Current();
    EXPECT_EQ(engine->AddMenuItem(151, "X", bad, 3, FALSE, TRUE), -1);
    EXPECT_EQ(Window() + Current(), before);
}

TEST_F(UikitTest, FullIdTableRefusesNewItems) {
    Bind(FALSE);
    while (engine->GetNextAvailableID() >= 0) {
    }
    std::string before = Window() + Current();
    int path[] = {0, 0};
    EXPECT_EQ(engine->AddMenuItem(150, "&New", path, 2, FALSE, TRUE), -1);
    // A popup needs an id too, so it is refused in the same way.
    EXPECT_EQ(engine->AddPopupMenuRes(200, App(), path, 1, FALSE, TRUE), -1);
    EXPECT_EQ(Window() + Current(), before);
}

TEST_F(UikitTest, InsertingBeforeEveryOccurrenceVisitsEachOnce) {
    Bind(FALSE);
    int editPath[] = {1, 0};
    ASSERT_GE(engine->AddMenuItem(101, "&Open...", editPath, 2, FALSE, TRUE), 0);
    int path[CUSTMENU_MAX_DEPTH];
    int depth = 0;
    int visits = 0;
    // Each insertion moves the match down one position, so path no longer points at it. The search
    // continues from the unique id of the last match, which did not change, and so does not find
    // the same item again.
    for (int uid = engine->GetFirstPathByID(101, path, depth); uid >= 0;
         uid = engine->GetNextPathByID(101, path, depth, uid)) {
        ++visits;
        // Ends the test if the search keeps returning the item it was just on; otherwise the loop
        // would go on inserting.
        ASSERT_LT(visits, 5);
        engine->AddMenuItem(500, "Before", path, depth, FALSE, TRUE);
    }
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(Window(),
              ">&File\n  Before #500\n  &Open... #101\n  -\n  Save &As...\tCtrl+S #102\n>&Edit\n  Before #500\n"
              "  &Open... #101\n  &Copy #201\n  &Paste #202\n>&Help\n  &About... #301\n");
    EXPECT_EQ(engine->GetNextPathByID(101, path, depth, 250), -1);
    EXPECT_EQ(depth, 0);
}

TEST_F(UikitTest, SearchesByNameAndAcrossEmptyPopups) {
    Bind(FALSE);
    EXPECT_EQ(engine->FindPathByName("file", &engine->m_menuCurrent), 0);
    HMENU hEmpty = ::CreatePopupMenu();
    int bar[] = {0};
    // The popup goes in front of File, which shifts File to 1 and Help to 3. Its handle is
    // destroyed right after, so the searches below must not depend on it.
    int uid = engine->AddPopupMenu(hEmpty, "&Empty", bar, 1, FALSE, TRUE);
    ::DestroyMenu(hEmpty);
    ASSERT_EQ(uid, 8);
    int path[CUSTMENU_MAX_DEPTH];
    int depth = 0;
    EXPECT_EQ(engine->GetFirstPathByName("Open...", path, depth), 1);
    ASSERT_EQ(depth, 2);
    EXPECT_EQ(path[0], 1);
    EXPECT_EQ(path[1], 0);
    EXPECT_TRUE(engine->GetPathByUniqueID(7, path, depth));
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(path[0], 3);
    EXPECT_FALSE(engine->GetPathByUniqueID(99, path, depth));
}

TEST_F(UikitTest, DeletionsFreeIdsAndNeverDoubleSeparators) {
    Bind(FALSE);
    // &Open... goes: the separator after it stays single.
    int after[] = {0, 0};
    // &Open... now stands between two separators; its removal would leave them side by side, so
    // one goes with it.
    engine->AddMenuItem(0, nullptr, after, 2, FALSE, TRUE);
    EXPECT_TRUE(engine->DeleteMenuItem(1, TRUE));
    EXPECT_EQ(Dump(::GetSubMenu(::GetMenu(frame.m_hWnd), 0)), "-\nSave &As...\tCtrl+S #102\n");
    EXPECT_EQ(Dump(::GetSubMenu(engine->m_menuCurrent.m_hMenu, 0)), "-\n2_Save &As...\tCtrl+S #102\n");
    EXPECT_FALSE(engine->DeleteMenuItem(1, TRUE));

    // A popup's items give their ids back too.
    EXPECT_TRUE(engine->DeleteMenuItem(3, TRUE));
    // 1 came free with &Open..., 3 to 5 with the Edit popup and its two items. 2, 6 and 7 are
    // still in use, so 8 follows.
    EXPECT_EQ(engine->GetNextAvailableID(), 1);
    EXPECT_EQ(engine->GetNextAvailableID(), 3);
    EXPECT_EQ(engine->GetNextAvailableID(), 4);
    EXPECT_EQ(engine->GetNextAvailableID(), 5);
    EXPECT_EQ(engine->GetNextAvailableID(), 8);
}

TEST_F(UikitTest, RenamesAndSeparatorsAroundItems) {
    Bind(FALSE);
    // SetMenuString takes a unique id, which lets it rename a popup, as popups have no command id.
    // The two items below it stay.
    engine->SetMenuString(3, "&Change");
    char sz[64];
    ::GetMenuStringA(::GetMenu(frame.m_hWnd), 1, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_STREQ(sz, "&Change");
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(::GetMenu(frame.m_hWnd), 1)), 2);
    ::GetMenuStringA(engine->m_menuCurrent.m_hMenu, 1, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_STREQ(sz, "3_&Change");

    // ModifyMenuItem searches by command id. 0, which separators carry, is refused, and 999 is in
    // no menu.
    EXPECT_TRUE(engine->ModifyMenuItem(201, 211, "C&ut"));
    EXPECT_FALSE(engine->ModifyMenuItem(0, 1, "x"));
    EXPECT_FALSE(engine->ModifyMenuItem(999, 1, "x"));
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(::GetMenu(frame.m_hWnd), 1), 0), 211u);

    // The result is the position of the new separator: 1 behind the item at 0, then 0 in front of
    // it. The item kept unique id 4 when its command changed to 211.
    EXPECT_EQ(engine->AddSeparatorAfter(4), 1);
    EXPECT_EQ(engine->AddSeparatorBefore(4), 0);
    EXPECT_EQ(Dump(::GetSubMenu(::GetMenu(frame.m_hWnd), 1)), "-\nC&ut #211\n-\n&Paste #202\n");
    EXPECT_TRUE(engine->DeleteSeparatorAfter(4));
    EXPECT_TRUE(engine->DeleteSeparatorBefore(4));
    EXPECT_EQ(Dump(::GetSubMenu(engine->m_menuCurrent.m_hMenu, 1)), "4_C&ut #211\n5_&Paste #202\n");
    EXPECT_EQ(engine->AddSeparatorAfter(99), -1);

    engine->EnableMenuItem(202, FALSE);
    EXPECT_TRUE(::GetMenuState(::GetSubMenu(::GetMenu(frame.m_hWnd), 1), 1, MF_BYPOSITION) & MF_GRAYED);
}

TEST(UikitLibrary, ExportsByOrdinalAndJoinsTheResourceChain) {
    HMODULE hLib = ::GetModuleHandleA("TVUIKIT.DLL");
    ASSERT_NE(hLib, nullptr);
    EXPECT_EQ(uikit::State().hLibInstance, hLib);
    EXPECT_EQ(reinterpret_cast<void*>(::GetProcAddress(hLib, MAKEINTRESOURCE(2))),
              reinterpret_cast<void*>(&CMT_SetCfgSectionName));
    EXPECT_EQ(reinterpret_cast<void*>(::GetProcAddress(hLib, MAKEINTRESOURCE(4))),
              reinterpret_cast<void*>(&CMT_SetAppInstance));
    EXPECT_EQ(reinterpret_cast<void*>(::GetProcAddress(hLib, MAKEINTRESOURCE(5))),
              reinterpret_cast<void*>(&CMT_SetAppVersion));
    // AfxFindResourceHandle walks the module chain and returns the module that holds the resource;
    // getting hLib back shows the library is in that chain.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(129), RT_MENU), hLib);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(1086), RT_GROUP_CURSOR), hLib);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(183), RT_GROUP_ICON), hLib);
    CMT_SetCfgSectionName("Telnet");
    EXPECT_STREQ(uikit::State().szMnuSection, "MNU_Telnet");
    EXPECT_STREQ(uikit::State().szTlbSection, "TLB_Telnet");
    CMT_SetAppInstance(::GetModuleHandleA(nullptr), 3);
    EXPECT_STREQ(uikit::State().szAppName, "Uikit Test");
}

TEST_F(UikitTest, BindingTakesOverFrameAndToolBarWindows) {
    // A tool-bar window without an object of its own gets one made by the
    // library, and loses it with the library's state.
    HWND hBar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD, 0, 0, 10, 10, frame.m_hWnd, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(hBar, nullptr);
    Bind(FALSE, hBar);
    EXPECT_TRUE(uikit::State().bToolBarMade);
    ASSERT_NE(uikit::State().pToolBar, nullptr);
    EXPECT_EQ(uikit::State().pToolBar->m_hWnd, hBar);
    EXPECT_EQ(uikit::State().pFrame, &frame);
    // The frame already had an object, so the library uses that one and does not mark it as made
    // by itself.
    EXPECT_FALSE(uikit::State().bFrameMade);
    CMT_SetAppVersion("7.1");
    EXPECT_EQ(Profile(kMnu, "version"), "7.1");
    // The engine is released before the state is reset; after that the wrapper object is gone but
    // the window, which the test created, lives on.
    engine.reset();
    UikitResetForTest();
    EXPECT_EQ(uikit::State().pToolBar, nullptr);
    EXPECT_TRUE(::IsWindow(hBar));
}

TEST(UikitLibrary, NoProfileBeforeBinding) {
    UikitResetForTest();
    CMT_SetCfgSectionName("Telnet");
    CMT_SetAppVersion("7.1");
    CCustMenu m;
    EXPECT_EQ(m.ShowCustDialog(), 0);
    // With nothing bound, saving still reports success, while the dialog above returns 0.
    EXPECT_TRUE(m.SaveMenu(nullptr));
}
