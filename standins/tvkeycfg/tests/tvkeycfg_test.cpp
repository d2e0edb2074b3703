/*
 * Loads the keyboard-configuration DLL at run time, binds its exports by name and drives its
 * mapping window and its two modal dialogs through window messages. The fixture gives each test a
 * main window, a loaded map and a driver that queues actions. A modal call blocks, so a test
 * queues its dialog action first, then makes the call, and checks the result and the buffers or
 * map record afterwards. Commands that reach the main window are collected in one global list.
 */
#include <tvkeycfg.h>

#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Nothing empties this between tests, so another test that closes a mapping window would upset a
// count of exactly one.
std::vector<std::pair<WPARAM, LPARAM>> gCommands;

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND) {
        gCommands.emplace_back(wp, lp);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class KeyConfig : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryA("TVKEYCFG.DLL");
        ASSERT_NE(module, nullptr);
        config = reinterpret_cast<PFN_KC_Config>(GetProcAddress(module, "KC_Config"));
        country = reinterpret_cast<PFN_INL_DlgGetCountry>(GetProcAddress(module, "INL_DlgGetCountry"));
        macro = reinterpret_cast<PFN_KC_BuildMacro>(GetProcAddress(module, "KC_BuildMacro"));
        ASSERT_TRUE(config && country && macro && GetProcAddress(module, "KC_Version"));
        WNDCLASSA wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "KeyConfigMain";
        RegisterClassA(&wc);
        main = CreateWindowExA(0, "KeyConfigMain", "Telnet", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
        map.definition = definition;
        // 'h' takes the default branch of FamilyOf, the VT map; the letter has to be in place
        // before KM_LoadMap, which picks the map by it.
        map.keyboardKind = 'h';
        KM_Init(&map);
        KM_LoadMap(&map);
    }
    // The library goes last: the mapping window's procedure lives in it, so no such window may
    // outlast FreeLibrary.
    void TearDown() override {
        KM_Release(&map);
        drive.DestroyAll();
        FreeLibrary(module);
    }
    // Runs `act` on the dialog titled `caption` once its modal loop runs.
    void OnDialog(const char* caption, std::function<void(HWND)> act) {
        drive.Later(10, [caption, act] {
            HWND dialog = FindWindowA(nullptr, caption);
            ASSERT_NE(dialog, nullptr) << caption;
            act(dialog);
        });
    }

    platform::testing::Driver drive;
    HMODULE module = nullptr;
    PFN_KC_Config config = nullptr;
    PFN_INL_DlgGetCountry country = nullptr;
    PFN_KC_BuildMacro macro = nullptr;
    HWND main = nullptr;
    KMMAP map{};
    char definition[KM_DEFINITION_SIZE] = {};
};

TEST_F(KeyConfig, TheMappingWindowListsTheMapAndReportsItsClosing) {
    KCCONFIG block{main, &map, 2601, 101, 8, 122, 0, 123};
    HWND window = config(&block);
    ASSERT_NE(window, nullptr);
    HWND list = FindWindowExA(window, nullptr, "LISTBOX", nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(SendMessageA(list, LB_GETCOUNT, 0, 0), 40);
    char first[128] = "";
    SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    // Make puts the keypad rows ahead of the family's own, so Num+Kp0 is expected as row 0.
    EXPECT_NE(std::string(first).find("Kp0"), std::string::npos) << first;
    SendMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(gCommands.size(), 1u);
    // Command in the low word, code in the high one: 101 * 65536 + 2601 = 6621737.
    EXPECT_EQ(gCommands[0].first, static_cast<WPARAM>(MAKEWPARAM(2601, 101)));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(KeyConfig, TheCountryDialogMakesTheChosenCountryCurrent) {
    INLCOUNTRY deu{};
    ASSERT_EQ(INL_GetCtyByAlias("deu", &deu), 1);
    // Position in the country table, used below as the list position too, because CountryProc adds
    // the names in table order.
    int index = 0;
    INLCOUNTRY c{};
    while (INL_GetCtyByIndex(index, &c) && c.id != deu.id) ++index;
    OnDialog("International Settings", [index](HWND dialog) {
        SendDlgItemMessageA(dialog, 100, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(country(main, &map, 8, 507), 1);
    EXPECT_EQ(map.country, 49);
    EXPECT_STREQ(map.countryAlias, "deu");

    // Row 0 is selected, but Cancel ends the dialog without INL_SetCurCty, so the earlier choice
    // has to survive.
    OnDialog("International Settings", [](HWND dialog) {
        SendDlgItemMessageA(dialog, 100, LB_SETCURSEL, 0, 0);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(country(main, &map, 8, 507), 0);
    EXPECT_STREQ(map.countryAlias, "deu");
}

TEST_F(KeyConfig, TheMacroBuilderEditsWithinTheBuffersSizes) {
    char name[8] = "old";
    char text[16] = "text";
    map.request = KMREQ_MACRO;
    map.nameBuffer = name;
    map.nameSize = sizeof name;
    map.macro = text;
    map.macroSize = sizeof text;
    OnDialog("Build Macro", [](HWND dialog) {
        EXPECT_EQ(GetDlgItemTextA(dialog, 101, std::vector<char>(32).data(), 32), 3);
        SetDlgItemTextA(dialog, 101, "a much longer name");
        SetDlgItemTextA(dialog, 102, "ls -l<CR> and far more than sixteen");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_NE(macro(nullptr, nullptr, &map, main, 8, 123), 0);
    // Seven characters and the zero fill the 8 bytes: "a much ". EM_LIMITTEXT does not hold back
    // text set from code, so the cut comes from GetWindowTextA in Store.
    EXPECT_EQ(std::string(name), std::string("a much longer name").substr(0, 7));
    EXPECT_EQ(std::string(text), std::string("ls -l<CR> and far").substr(0, 15));

    OnDialog("Build Macro", [](HWND dialog) {
        SetDlgItemTextA(dialog, 102, "changed");
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(macro(nullptr, nullptr, &map, main, 8, 123), 0);
    EXPECT_EQ(std::string(text), std::string("ls -l<CR> and far").substr(0, 15));
}

}  // namespace
