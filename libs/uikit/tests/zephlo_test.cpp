// The internet-links menu in the engine: where the links library is told to
// put it, the items it adds to Help mirrored into every menu, the
// placeholder of the current copy, the stored place and the stock links.
#include "uikit_fixture.h"

#include <uikit/docktoolbar.h>
#include <uikit/zephlo.h>

#include <fstream>
#include <sstream>

using namespace uikittest;

namespace {

// A links library of the tests' own, calling back as the real one does:
// the Help menu, two items appended to it, two stock commands, then its
// menu (a text-less popup at the place given) announced, or "switched off".
struct FakeLinks {
    static inline tagZEPHLO_CREATESTRUCT last;
    static inline int creates = 0;
    static inline int destroys = 0;
    static inline DWORD destroyed = 0;
    static inline HMENU popup = nullptr;
    static inline INT_PTR helpAnswer = 0;

    static DWORD WINAPI Create(tagZEPHLO_CREATESTRUCT* cs) {
        last = *cs;
        ++creates;
        helpAnswer = cs->pfnMenu(ZEPHLO_MSG_HELPMENU, nullptr, 0, 0, 0, nullptr);
        HMENU hHelp = reinterpret_cast<HMENU>(helpAnswer);
        cs->pfnMenu(ZEPHLO_MSG_APPEND, hHelp, -1, MF_STRING, 10000, "Home page");
        cs->pfnMenu(ZEPHLO_MSG_APPEND, hHelp, -1, MF_STRING, 10001, "Support");
        cs->pfnMenu(ZEPHLO_MSG_STOCK, nullptr, 0, 0x101 | (1u << 28), 10000, nullptr);
        cs->pfnMenu(ZEPHLO_MSG_STOCK, nullptr, 0, 0x107, 10001, nullptr);
        if (cs->dwFlags & ZEPHLO_FLAG_REMOVED) {
            cs->pfnMenu(ZEPHLO_MSG_SWITCHEDOFF, nullptr, 0, 0, 0, nullptr);
        } else {
            popup = ::CreatePopupMenu();
            ::AppendMenuA(popup, MF_STRING, 10000, "Home page");
            HMENU hParent = cs->hParentMenu != nullptr ? cs->hParentMenu : ::GetMenu(cs->hFrame);
            if (cs->hParentMenu != nullptr)
                ::InsertMenuA(hParent, static_cast<UINT>(cs->nPosition), MF_BYPOSITION | MF_POPUP,
                              reinterpret_cast<UINT_PTR>(popup), "");
            else
                ::AppendMenuA(hParent, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "");
            cs->pfnMenu(ZEPHLO_MSG_ANNOUNCED, nullptr, 0, 0, 0, nullptr);
        }
        return 77;
    }
    static void WINAPI Destroy(DWORD h) {
        ++destroys;
        destroyed = h;
        if (popup != nullptr) ::DestroyMenu(popup);
        popup = nullptr;
    }
    static void Reset() {
        last = {};
        creates = destroys = 0;
        destroyed = 0;
        popup = nullptr;
        helpAnswer = 0;
    }
};

// A bar of seven popups, Help last: &A..&F each with one command.
HMENU SevenPopups() {
    HMENU hBar = ::CreateMenu();
    for (int i = 0; i < 6; ++i) {
        HMENU h = ::CreatePopupMenu();
        ::AppendMenuA(h, MF_STRING, static_cast<UINT_PTR>(500 + i), ("Item " + std::to_string(i)).c_str());
        ::AppendMenuA(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(h), ("&" + std::string(1, char('A' + i))).c_str());
    }
    HMENU hHelp = ::CreatePopupMenu();
    ::AppendMenuA(hHelp, MF_STRING, 301, "&About...");
    ::AppendMenuA(hBar, MF_POPUP, reinterpret_cast<UINT_PTR>(hHelp), "&Help");
    return hBar;
}

std::string RawProfileLine(const char* key) {
    std::ifstream in(platform::kernel::HostPath(kProfile));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(std::string(key) + "=", 0) == 0) return line.substr(std::strlen(key) + 1);
    }
    return "<none>";
}

class ZephloTest : public UikitTest {
protected:
    DWORD state = 0;
    tagZEPHLO_CREATESTRUCT create;

    void SetUp() override {
        UikitTest::SetUp();
        FakeLinks::Reset();
        uikit::ZephloLibrary lib;
        lib.pfnCreate = &FakeLinks::Create;
        lib.pfnDestroy = &FakeLinks::Destroy;
        uikit::SetZephloLibrary(lib);
        create.hModule = App();
        create.lpszAppName = "Uikit Test";
        create.hFrame = frame.m_hWnd;
        create.nFirstID = 10000;
        create.nLastID = 20000;
        create.dwFlags = 161;
    }
    void TearDown() override {
        if (engine) {
            // As the host does at its end: it frees the links menu itself.
            engine->UninitZephlo(FALSE, FALSE);
        }
        uikit::SetZephloLibrary({});
        UikitTest::TearDown();
    }

    // Binds a new engine with the links feature on (a host's order).
    void BindLinks(BOOL bRestore) {
        engine = std::make_unique<CCustMenu>();
        engine->InitZephlo(TRUE, &state, &create);
        ASSERT_TRUE(engine->InitCustMenu(App(), frame.m_hWnd, 100, 100, nullptr, kProfile, 1071, frame.m_hWnd,
                                         FALSE));
        if (bRestore) restored = engine->RestoreMenu(nullptr);
    }
    void UseSevenPopups() {
        HMENU hOld = ::GetMenu(frame.m_hWnd);
        ::SetMenu(frame.m_hWnd, SevenPopups());
        ::DestroyMenu(hOld);
    }
    // Seven popups on the bar, the links menu created at position 5.
    void LinksAtFiveOfSeven() {
        UseSevenPopups();
        BindLinks(FALSE);
        engine->m_zephloPath[0] = 5;
        engine->m_nZephloDepth = 1;
        engine->InitZephlo(FALSE);
    }
    // The item of a menu at a bar position, as "text#id" or ">text" for a popup.
    static std::string At(HMENU hMenu, int pos) {
        char sz[300] = {};
        ::GetMenuStringA(hMenu, static_cast<UINT>(pos), sz, sizeof sz, MF_BYPOSITION);
        if (::GetSubMenu(hMenu, pos) != nullptr) return std::string(">") + sz;
        return std::string(sz) + "#" + std::to_string(::GetMenuItemID(hMenu, pos));
    }
};

}  // namespace

TEST_F(ZephloTest, PlacedAtItsPositionStoredAndRestoredThere) {
    LinksAtFiveOfSeven();
    EXPECT_EQ(FakeLinks::creates, 1);
    EXPECT_EQ(state, 77u);
    // The record the library gets: the host's fields, the engine's place,
    // flags and callback.
    EXPECT_EQ(FakeLinks::last.hParentMenu, ::GetMenu(frame.m_hWnd));
    EXPECT_EQ(FakeLinks::last.nPosition, 5);
    EXPECT_EQ(FakeLinks::last.dwFlags, ZEPHLO_FLAG_AT_PATH | ZEPHLO_FLAG_FIXED);
    EXPECT_EQ(FakeLinks::last.nFirstID, 10000u);
    EXPECT_EQ(FakeLinks::last.nLastID, 20000u);
    EXPECT_STREQ(FakeLinks::last.lpszAppName, "Uikit Test");
    EXPECT_EQ(FakeLinks::last.pfnMenu, &ZephloMenuCallback);
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 5), ">");
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 6), ">&F");
    // The placeholder stands at the same place of the current copy.
    EXPECT_EQ(At(engine->m_menuCurrent.m_hMenu, 5).find("_Zephlo!#32798") != std::string::npos, true)
        << At(engine->m_menuCurrent.m_hMenu, 5);

    ASSERT_TRUE(engine->SaveMenu(nullptr));
    EXPECT_EQ(RawProfileLine("Zephlo! path"), "5 ");
    EXPECT_EQ(RawProfileLine("Zephlo! init"), "1");
    // No record for the placeholder.
    {
        std::ifstream in(platform::kernel::HostPath(kProfile));
        std::stringstream all;
        all << in.rdbuf();
        EXPECT_EQ(all.str().find("\"Zephlo!\""), std::string::npos);
        EXPECT_EQ(all.str().find("32798"), std::string::npos);
    }

    // Taken down as the host does, then a new start from the profile.
    engine->UninitZephlo(FALSE, FALSE);
    EXPECT_EQ(FakeLinks::destroys, 1);
    EXPECT_EQ(FakeLinks::destroyed, 77u);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 5), ">&F");
    EXPECT_EQ(Current().find("Zephlo!"), std::string::npos);
    engine.reset();
    UseSevenPopups();
    BindLinks(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_EQ(FakeLinks::creates, 2);
    EXPECT_EQ(FakeLinks::last.nPosition, 5);
    EXPECT_EQ(FakeLinks::last.dwFlags, ZEPHLO_FLAG_AT_PATH | ZEPHLO_FLAG_FIXED);
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 5), ">");
    EXPECT_NE(At(engine->m_menuCurrent.m_hMenu, 5).find("_Zephlo!#32798"), std::string::npos);
    EXPECT_EQ(engine->m_nZephloDepth, 1);
    EXPECT_EQ(engine->m_zephloPath[0], 5);
}

TEST_F(ZephloTest, HelpItemsMirroredIntoEveryMenuOnce) {
    BindLinks(TRUE);  // no saved menu: the links menu goes after the last popup
    EXPECT_EQ(FakeLinks::last.nPosition, 3);
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 3), ">");
    EXPECT_EQ(engine->m_zephloPath[0], 3);
    EXPECT_NE(At(engine->m_menuCurrent.m_hMenu, 3).find("_Zephlo!#32798"), std::string::npos);
    // The library's Help menu is the window menu's Help popup.
    EXPECT_EQ(reinterpret_cast<HMENU>(FakeLinks::helpAnswer), ::GetSubMenu(::GetMenu(frame.m_hWnd), 2));
    const std::string help = "  &About... #301\n  Home page #10000\n  Support #10001\n";
    EXPECT_NE(Window().find(">&Help\n" + help), std::string::npos) << Window();
    EXPECT_EQ(Dump(engine->m_hHelpStore), "&About... #301\nHome page #10000\nSupport #10001\n");
    std::string current = Current();
    EXPECT_NE(current.find("_Home page #10000"), std::string::npos) << current;
    EXPECT_NE(current.find("_Support #10001"), std::string::npos) << current;

    // Saved and restored: the Help popup is rebuilt and filled once more,
    // never twice.
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    engine->UninitZephlo(FALSE, FALSE);
    engine.reset();
    HMENU hBar = ::GetMenu(frame.m_hWnd);
    ::SetMenu(frame.m_hWnd, ::LoadMenuA(App(), MAKEINTRESOURCE(100)));
    ::DestroyMenu(hBar);
    BindLinks(TRUE);
    EXPECT_TRUE(restored);
    EXPECT_NE(Window().find(">&Help\n" + help), std::string::npos) << Window();
    EXPECT_EQ(Dump(engine->m_hHelpStore), "&About... #301\nHome page #10000\nSupport #10001\n");
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 3), ">");
}

TEST_F(ZephloTest, SwitchedOffInTheProfileCreatesWithoutPlaceholder) {
    Bind(FALSE);
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    engine.reset();
    WriteProfile(kMnu, "Zephlo! init", "0");
    BindLinks(TRUE);
    EXPECT_EQ(FakeLinks::creates, 1);
    EXPECT_TRUE(FakeLinks::last.dwFlags & ZEPHLO_FLAG_REMOVED);
    EXPECT_TRUE(engine->m_bZephloRemoved);
    EXPECT_EQ(Current().find("Zephlo!"), std::string::npos);
    EXPECT_EQ(Window().find(">\n"), std::string::npos) << Window();
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    EXPECT_EQ(Profile(kMnu, "Zephlo! init"), "0");

    // Written as "1" (or anything not starting with 0) it is on again; a
    // missing key counts as off.
    for (auto [value, on] : {std::pair{"1", TRUE}, {"yes", TRUE}, {"0x", FALSE}, {"", FALSE}}) {
        WriteProfile(kMnu, "Zephlo! init", value);
        EXPECT_EQ(engine->RestoreZephloPath(nullptr), on) << value;
    }
}

TEST_F(ZephloTest, StockCommandsFillTheirRows) {
    BindLinks(TRUE);
    CStockLinkTable* t = StockLinks(FALSE);
    ASSERT_NE(t, nullptr);
    // Kind 0x101 with bit 28 set fills the 0x101 row; 0x107 is the first row.
    EXPECT_EQ(t->GetKind(1), 0x101u);
    EXPECT_EQ(t->GetID(1), 10000u);
    EXPECT_EQ(t->GetKind(0), 0x107u);
    EXPECT_EQ(t->GetID(0), 10001u);
    for (int i = 2; i < CStockLinkTable::kRows; ++i) EXPECT_EQ(t->GetID(i), static_cast<UINT>(-1)) << i;
    EXPECT_EQ(t->GetBitmapID(7), 2024u);
    EXPECT_EQ(t->GetLabelID(7), 2025u);
    EXPECT_EQ(t->GetTipID(7), 2026u);
    EXPECT_EQ(t->GetKind(8), 65535u);
    EXPECT_EQ(t->GetID(-1), 65535u);
    TBUTTONINFO info;
    ASSERT_TRUE(t->FillButtonInfo(2, &info));
    EXPECT_EQ(info.nBitmapID, 2006u);
    EXPECT_EQ(info.nLabelID, 2007u);
    EXPECT_EQ(info.nTipID, 2008u);
    EXPECT_EQ(info.dwFlags, 4u);
    EXPECT_FALSE(t->FillButtonInfo(8, &info));
    // Unknown messages answer 0.
    EXPECT_EQ(ZephloMenuCallback(0x1FF, nullptr, 0, 0, 0, nullptr), 0);
}

TEST_F(ZephloTest, StoredPlaceFollowsEditsBeforeIt) {
    LinksAtFiveOfSeven();
    // An item inserted at bar position 3 moves the links menu to 6; the
    // stored place follows, and the links menu is taken down from there.
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenuA(hPopup, MF_STRING, 700, "X");
    int at3[] = {3};
    ASSERT_GE(engine->AddPopupMenu(hPopup, "&New", at3, 1, FALSE, TRUE), 0);
    ::DestroyMenu(hPopup);
    EXPECT_EQ(engine->m_zephloPath[0], 6);
    EXPECT_EQ(At(::GetMenu(frame.m_hWnd), 6), ">");

    struct Case {
        int stored;
        std::vector<int> path;
        BOOL inserted;
        int expected;
    };
    const Case cases[] = {
        {5, {3}, TRUE, 6},  {5, {7}, FALSE, 5}, {5, {5}, TRUE, 6},
        {5, {2}, FALSE, 4}, {5, {5, 0}, TRUE, 5},  // inside, deeper than the stored place
        {5, {-1}, TRUE, 5},
    };
    int saved = engine->m_zephloPath[0];
    for (const Case& c : cases) {
        engine->m_zephloPath[0] = c.stored;
        engine->UpdateZephloPath(c.path.data(), static_cast<int>(c.path.size()), c.inserted);
        EXPECT_EQ(engine->m_zephloPath[0], c.expected) << c.path[0] << " " << c.inserted;
    }
    engine->m_zephloPath[0] = saved;
}

// The same cases with the links library the program loads (tvzephlo),
// bound by ordinal as the frame binds it.
class ZephloLibraryTest : public ZephloTest {
protected:
    using Create = DWORD(WINAPI*)(tagZEPHLO_CREATESTRUCT*);
    using Destroy = void(WINAPI*)(DWORD);
    using GetMenuOf = HMENU(WINAPI*)(DWORD);
    HMODULE hLib = nullptr;
    GetMenuOf getMenu = nullptr;

    void SetUp() override {
        ZephloTest::SetUp();
        hLib = ::LoadLibraryA("tvzephlo.dll");
        ASSERT_NE(hLib, nullptr);
        uikit::ZephloLibrary lib;
        lib.pfnCreate = reinterpret_cast<Create>(::GetProcAddress(hLib, MAKEINTRESOURCE(103)));
        lib.pfnDestroy = reinterpret_cast<Destroy>(::GetProcAddress(hLib, MAKEINTRESOURCE(104)));
        getMenu = reinterpret_cast<GetMenuOf>(::GetProcAddress(hLib, "ZEPHLO_GetMenu"));
        ASSERT_NE(lib.pfnCreate, nullptr);
        ASSERT_NE(lib.pfnDestroy, nullptr);
        ASSERT_NE(getMenu, nullptr);
        uikit::SetZephloLibrary(lib);
    }
    void TearDown() override {
        ZephloTest::TearDown();
        if (hLib != nullptr) ::FreeLibrary(hLib);
    }
};

TEST_F(ZephloLibraryTest, LinksMenuAppearsKeepsItsPlaceAndGoesAway) {
    LinksAtFiveOfSeven();
    ASSERT_NE(state, 0u);
    HMENU hLinks = getMenu(state);
    ASSERT_NE(hLinks, nullptr);
    HMENU hBar = ::GetMenu(frame.m_hWnd);
    EXPECT_EQ(::GetSubMenu(hBar, 5), hLinks);
    EXPECT_EQ(At(hBar, 5), ">");
    EXPECT_EQ(At(hBar, 6), ">&F");
    EXPECT_EQ(At(hLinks, 0), "Links &Home Page#10000");
    EXPECT_NE(At(engine->m_menuCurrent.m_hMenu, 5).find("_Zephlo!#32798"), std::string::npos);
    // Its two links in Help, mirrored into the current copy, and their
    // stock rows.
    EXPECT_NE(Window().find("  Links &Home Page #10000\n  Links &Support #10001\n"), std::string::npos) << Window();
    EXPECT_NE(Current().find("_Links &Support #10001"), std::string::npos) << Current();
    ASSERT_NE(StockLinks(FALSE), nullptr);
    EXPECT_EQ(StockLinks(FALSE)->GetID(1), 10000u);
    EXPECT_EQ(StockLinks(FALSE)->GetID(0), 10001u);

    // An insertion before it moves it; the stored place follows and is saved.
    HMENU hPopup = ::CreatePopupMenu();
    ::AppendMenuA(hPopup, MF_STRING, 700, "X");
    int at3[] = {3};
    ASSERT_GE(engine->AddPopupMenu(hPopup, "&New", at3, 1, FALSE, TRUE), 0);
    ::DestroyMenu(hPopup);
    EXPECT_EQ(::GetSubMenu(hBar, 6), hLinks);
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    EXPECT_EQ(RawProfileLine("Zephlo! path"), "6 ");
    EXPECT_EQ(RawProfileLine("Zephlo! init"), "1");

    // Taken down as the host does: off the bar, its popup freed.
    const DWORD handle = state;
    engine->UninitZephlo(FALSE, FALSE);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(getMenu(handle), nullptr);
    EXPECT_FALSE(::IsMenu(hLinks));
    EXPECT_EQ(At(hBar, 5), ">&E");
    EXPECT_EQ(At(hBar, 6), ">&F");

    // A new start from the profile puts it back at 6.
    engine.reset();
    BindLinks(TRUE);
    EXPECT_TRUE(restored);
    ASSERT_NE(state, 0u);
    EXPECT_EQ(::GetSubMenu(::GetMenu(frame.m_hWnd), 6), getMenu(state));
}

TEST_F(ZephloLibraryTest, SwitchedOffMakesNoMenuAndIdsSkipTheReservedRange) {
    Bind(FALSE);
    ASSERT_TRUE(engine->SaveMenu(nullptr));
    engine.reset();
    WriteProfile(kMnu, "Zephlo! init", "0");
    create.nFirstID = 10099;
    BindLinks(TRUE);
    ASSERT_NE(state, 0u);
    EXPECT_EQ(getMenu(state), nullptr);
    EXPECT_TRUE(engine->m_bZephloRemoved);
    EXPECT_EQ(Current().find("Zephlo!"), std::string::npos);
    EXPECT_EQ(Window().find(">\n"), std::string::npos) << Window();
    // The Help links still come, the second after 10100-11099.
    EXPECT_NE(Window().find("Links &Home Page #10099\n  Links &Support #11100\n"), std::string::npos) << Window();

    // A range too small for two links is refused: no handle, no menu.
    engine->UninitZephlo(FALSE, FALSE);
    engine.reset();
    create.nFirstID = 20000;
    BindLinks(TRUE);
    EXPECT_EQ(state, 0u);
}

TEST(ZephloPath, TextForm) {
    CString str;
    int five[] = {5};
    CCustMenu::PathToString(str, five, 1);
    EXPECT_EQ(std::string(str), "5 ");
    int deep[] = {2, 0, 11};
    CCustMenu::PathToString(str, deep, 3);
    EXPECT_EQ(std::string(str), "2 0 11 ");

    struct Case {
        const char* text;
        std::vector<int> path;
    };
    const Case cases[] = {
        {"5 ", {5}},         {"5", {5}},     {"2 0 11 ", {2, 0, 11}}, {"", {}},
        {"  3  4 ", {3, 4}}, {"-7 x", {0, 0}}, {"99999999999999 ", {65535}},
        {"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ",
         std::vector<int>(20, 1)},
    };
    for (const Case& c : cases) {
        int path[20] = {};
        int depth = -1;
        CCustMenu::StringToPath(c.text, path, depth);
        EXPECT_EQ(std::vector<int>(path, path + depth), c.path) << c.text;
    }
}

TEST_F(UikitTest, WithoutACreateRecordTheLinksFeatureIsOff) {
    // As the terminal frame binds it: a state word, no record.
    DWORD word = 0;
    engine = std::make_unique<CCustMenu>();
    engine->InitZephlo(TRUE, &word, nullptr);
    EXPECT_EQ(engine->m_pZephloState, nullptr);
    ASSERT_TRUE(engine->InitCustMenu(App(), frame.m_hWnd, 100, 100, nullptr, kProfile, 1071, frame.m_hWnd, FALSE));
    engine->RestoreMenu(nullptr);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(Current().find("Zephlo!"), std::string::npos);
}
