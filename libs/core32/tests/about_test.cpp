/*
 * Checks the About boxes from inside their own modal loops: each test queues a callback, opens the
 * box, and lets the callback read the item texts, press buttons through WM_COMMAND and finally
 * close it. What the callback stored is compared only after the box has returned. The view, the
 * longer report behind it and the clipboard are checked against each other. The last two tests
 * need no window and call the version list and version query functions directly.
 */
#include "control_fixture.h"

#include <platform/module.h>

namespace {

// Supplies an owner window whose class and instance belong to a loaded module. The base SetUp runs
// first, since the tests also use its driver.
class About : public ControlTest {
protected:
    HWND owner = nullptr;
    HMODULE program = nullptr;

    void SetUp() override {
        ControlTest::SetUp();
        program = LoadLibraryA("CORE32VER.DLL");
        ASSERT_NE(program, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = program;
        wc.lpszClassName = "Core32AboutOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, wc.lpszClassName, "Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, program, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // The module is freed last, because the owner window and its class were made with its
        // handle.
        ControlTest::TearDown();
        FreeLibrary(program);
    }

    struct Seen {
        std::string caption, name, view, report;
        int heights[3] = {};
        std::string moreLabel;
        std::string clipboard;
    };
    // The buffer has room for the terminator, and the second resize cuts it off again: "5.0" needs
    // 4 bytes, and 3 are kept. A missing item gives an empty string.
    static std::string Text(HWND dialog, int id) {
        HWND item = GetDlgItem(dialog, id);
        std::string text(static_cast<size_t>(GetWindowTextLengthA(item)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static int Height(HWND w) {
        RECT rc;
        GetWindowRect(w, &rc);
        return rc.bottom - rc.top;
    }
    // Opens the box for the given names and returns what was seen in it. The callback holds seen
    // by reference, which works because TVAboutDlg does not return before the box is closed.
    template <typename... Names>
    Seen Show(Names... names) {
        Seen seen;
        drive.Later(10, [&] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            seen.caption = platform::testing::WindowText(dialog);
            seen.name = Text(dialog, 100);
            seen.view = Text(dialog, 204);
            seen.report = Text(dialog, 103);
            // The heights are taken at the start, after one press of button 301 and after a second
            // one, so elements 0 and 2 can show whether the box returns to its first size.
            seen.heights[0] = Height(dialog);
            SendMessageA(dialog, WM_COMMAND, 301, 0);
            seen.heights[1] = Height(dialog);
            seen.moreLabel = Text(dialog, 301);
            SendMessageA(dialog, WM_COMMAND, 301, 0);
            seen.heights[2] = Height(dialog);
            // Button 300 copies the report; the clipboard is read back while the box is still
            // open.
            SendMessageA(dialog, WM_COMMAND, 300, 0);
            if (OpenClipboard(nullptr)) {
                if (HANDLE data = GetClipboardData(CF_TEXT)) {
                    seen.clipboard = static_cast<const char*>(GlobalLock(data));
                    // The data belongs to the clipboard, so it is unlocked but not freed.
                    GlobalUnlock(data);
                }
                CloseClipboard();
            }
            // Without this the modal call below would not return.
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        // The null pointer after the names ends the list.
        EXPECT_EQ(TVAboutDlg(owner, nullptr, names..., static_cast<const char*>(nullptr)), 1);
        return seen;
    }
};

}  // namespace

TEST_F(About, ListsTheProgramTheLibrariesAndTheStack) {
    const Seen seen = Show("CORE32VER.DLL", "TVCORE.DLL", "TVIPCORE.DLL");
    EXPECT_EQ(seen.caption, "About Core32 Sample Program");
    EXPECT_EQ(seen.name, "Core32 Sample Program");
    // The listed TVCORE.DLL appears under the name TVCORE32.DLL, and a module without usable
    // version data still gets a line.
    EXPECT_EQ(seen.view,
              "CORE32VER.DLL\tError in version resource.\r\n"
              "TVCORE32.DLL\t5.0\r\n"
              "TVIPCORE.DLL\t1.0\r\n");
    // The report starts with the program's own line, and a library whose two versions differ has
    // both, as in 5.0 and 5.0.1.
    EXPECT_EQ(seen.report,
              "Core32 Sample Program\t\t\r\n"
              "CORE32VER.DLL\tError in version resource.\r\n"
              "TVCORE32.DLL\t5.0\t5.0.1\r\n"
              "TVIPCORE.DLL\t1.0\t1.0.1\r\n\r\n\r\n")
        << "file versions that differ go to the full report only";
    EXPECT_EQ(seen.clipboard, seen.report) << "Copy puts the whole report on the clipboard";
}

TEST_F(About, WinSockWinsOverTheStackAndMoreRestoresTheHeight) {
    // Both network libraries are named, yet only the WinSock line appears in the view.
    const Seen seen = Show("WINSOCK.DLL", "TVIPCORE.DLL");
    EXPECT_EQ(seen.view, "TVCORE32.DLL\t5.0\r\nWinSock 1.1 on host sockets\r\n")
        << "the floor's sockets layer is the WinSock, another vendor's: its description as one line";
    EXPECT_GT(seen.heights[1], seen.heights[0]);
    EXPECT_EQ(seen.moreLabel, "Collap&se<<");
    EXPECT_EQ(seen.heights[2], seen.heights[0]) << "the second press gives the first height back exactly";
}

TEST_F(About, TheListedLibrariesDecideTheNetworkLines) {
    struct Case {
        const char* names[3];
        const char* view;
    };
    // The cases show that upper and lower case do not matter, that the TVCORE32.DLL line appears
    // without being asked for, and that the order of the view does not follow the order of the
    // names: the last case names CORE32VER.DLL third and sees it first.
    const Case cases[] = {
        {{"CORE32VER.DLL", nullptr, nullptr}, "CORE32VER.DLL\tError in version resource.\r\nTVCORE32.DLL\t5.0\r\n"},
        {{"tvcore.dll", nullptr, nullptr}, "TVCORE32.DLL\t5.0\r\n"},
        {{"TVIPCORE.DLL", nullptr, nullptr}, "TVCORE32.DLL\t5.0\r\nTVIPCORE.DLL\t1.0\r\n"},
        {{"winsock.dll", nullptr, nullptr}, "TVCORE32.DLL\t5.0\r\nWinSock 1.1 on host sockets\r\n"},
        {{"tvipcore.dll", "WINSOCK.DLL", "CORE32VER.DLL"},
         "CORE32VER.DLL\tError in version resource.\r\nTVCORE32.DLL\t5.0\r\nWinSock 1.1 on host sockets\r\n"},
    };
    for (const Case& c : cases) {
        // Null entries simply end the list of names early.
        const Seen seen = Show(c.names[0], c.names[1], c.names[2]);
        EXPECT_EQ(seen.view, c.view) << c.names[0];
        EXPECT_EQ(seen.clipboard, seen.report);
        EXPECT_TRUE(seen.report.ends_with("\r\n\r\n\r\n")) << seen.report;
    }
    // WinSock counts starts and cleanups. After one start here, the first cleanup must bring the
    // count to zero and the second must fail; a start left over from a box would let the second
    // succeed.
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_NE(WSACleanup(), 0) << "every start the box made was cleaned up";
}

TEST_F(About, OlderBoxShowsTheCallersPairsAndTheExtraText) {
    std::string caption, name, version, view, report, clipboard;
    bool moreEnabled = true;
    drive.Later(10, [&] {
        HWND dialog = GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        caption = platform::testing::WindowText(dialog);
        name = Text(dialog, 100);
        version = Text(dialog, 102);
        view = Text(dialog, 204);
        report = Text(dialog, 103);
        // The report equals the view in this box, and its More button is disabled.
        moreEnabled = IsWindowEnabled(GetDlgItem(dialog, 301));
        SendMessageA(dialog, WM_COMMAND, 300, 0);
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                clipboard = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    // The first pair supplies the caption, name and version; the later ones become lines of the
    // view, up to the pair of nulls.
    const TVABOUTPAIR pairs[] = {{"Mail Reader", "2.1"}, {"MAILLIB.DLL", "2.0"}, {nullptr, nullptr}};
    // Of the extra text only the line with a tab survives, after the library's own line. Closing
    // with IDCANCEL still returns 1, as IDOK does below.
    EXPECT_EQ(TV_AboutDialog(owner, 0, pairs, "Tarvic Stack\r\nSecond line\r\nSTACK.DLL\t4.0\r\n"), 1);
    EXPECT_EQ(caption, "About Mail Reader");
    EXPECT_EQ(name, "Mail Reader");
    EXPECT_EQ(version, "2.1");
    EXPECT_EQ(view, "MAILLIB.DLL\t2.0\r\nTVCORE32.DLL\t5.0\r\nSTACK.DLL\t4.0\r\n")
        << "the maker's title lines are left out of the extra text";
    EXPECT_EQ(report, view);
    EXPECT_EQ(clipboard, report);
    EXPECT_FALSE(moreEnabled);

    drive.Later(10, [&] {
        view = Text(GetActiveWindow(), 204);
        SendMessageA(GetActiveWindow(), WM_COMMAND, IDOK, 0);
    });
    const TVABOUTPAIR alone[] = {{"Tool", "1"}, {nullptr, nullptr}};
    // Another vendor's text is shown whole although it has no tab and no line end.
    EXPECT_EQ(TV_AboutDialog(owner, 0, alone, "Other vendor stack 3.2"), 1);
    EXPECT_EQ(view, "TVCORE32.DLL\t5.0\r\nOther vendor stack 3.2");
}

TEST(AboutVersionList, FieldsAreBoundedAndTheListEndsCleanly) {
    std::string view, full;
    const std::string longName(40, 'N'), longVersion(100, 'v');
    // A name is cut to 19 characters and a version to 59. The line without a tab ends the list, so
    // B.DLL after it does not appear.
    CORE_AboutVersionList(longName + "\t" + longVersion + "\r\nA.DLL\t2.0\r\nno tab here\r\nB.DLL\t3.0\r\n", view,
                          full);
    EXPECT_EQ(view, std::string(19, 'N') + "\t" + std::string(59, 'v') + "\r\nA.DLL\t2.0\r\n");
    EXPECT_EQ(full, view);
    view.clear();
    full.clear();
    CORE_AboutVersionList("A.DLL\t2.0\r\nB.DLL\t3.0", view, full);
    EXPECT_EQ(view, "A.DLL\t2.0\r\n") << "a tab without a line end ends the list";
}

TEST(AboutVersionList, VersionTextsQueriedByItem) {
    char buffer[64];
    ASSERT_TRUE(TVVerQueryText("TVCORE32.DLL", 2, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "5.0");
    EXPECT_FALSE(TVVerQueryText("TVCORE32.DLL", 11, buffer, sizeof buffer));
    // A buffer too small for the text still counts as success: four bytes hold "Com" and the
    // terminator.
    char small[4];
    ASSERT_TRUE(TVVerQueryText("TVCORE32.DLL", 4, small, sizeof small));
    EXPECT_STREQ(small, "Com");
    EXPECT_FALSE(TVVerQueryText(nullptr, 4, buffer, sizeof buffer));
    EXPECT_FALSE(TVVerQueryText("CORE32VER.DLL", 2, buffer, sizeof buffer)) << "no product version";
}
