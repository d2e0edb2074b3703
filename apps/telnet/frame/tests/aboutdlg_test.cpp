#include "aboutdlg.h"

#include <platform/hostinfo.h>
#include <platform/shellicon.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The colour of the icon's pixel at (x, y), drawn on white.
COLORREF IconPixel(HICON icon, int x, int y) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 32, 32};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIcon(dc, 0, 0, icon);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return c;
}

// The program file shows the idle session's icon first and the connected
// session's second (the About box and the desktop take them by index); the
// session, the frame and the Log window load theirs by id.
TEST(ProgramIcons, TheIdleIconComesFirstAndTheConnectedOneSecond) {
    const std::string program = platform::hostinfo::WindowsPathOf(TN_TELNET_PROGRAM);
    EXPECT_GE(reinterpret_cast<UINT_PTR>(::ExtractIconA(nullptr, program.c_str(), static_cast<UINT>(-1))), 3u);
    HICON idle = ::ExtractIconA(nullptr, program.c_str(), 0);
    HICON connected = ::ExtractIconA(nullptr, program.c_str(), 1);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(connected, nullptr);
    // The screen: dark blue and empty while idle, lit with green text when connected.
    EXPECT_EQ(IconPixel(idle, 10, 8), RGB(0, 0, 96));
    EXPECT_EQ(IconPixel(connected, 10, 8), RGB(96, 255, 96));
    // Outside the picture the icon is clear.
    EXPECT_EQ(IconPixel(idle, 0, 0), RGB(255, 255, 255));
    ::DestroyIcon(idle);
    ::DestroyIcon(connected);
    HINSTANCE self = ::GetModuleHandleA(nullptr);
    for (int id : {100, 101, 1901}) EXPECT_NE(::LoadIconA(self, MAKEINTRESOURCE(id)), nullptr) << id;
}

TEST(VersionReport, SeventeenLinesOfPaddedColumnsAndTheConnectionFirst) {
    const std::vector<std::string> lines = ABOUT_ReportLines(nullptr, 0);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], std::string(59, '='));
    EXPECT_EQ(lines[1], "Programs:");
    EXPECT_EQ(lines[2], std::string(59, '-'));
    EXPECT_EQ(lines[16], std::string(59, '='));
    // Every row pads the name and the product version to 15 characters,
    // also a name of exactly 15 ("TVXFERPROTO.DLL") and a missing module.
    for (size_t i = 3; i < 16; ++i) {
        ASSERT_GE(lines[i].size(), 36u) << lines[i];
        EXPECT_EQ(lines[i].substr(15, 3), "   ") << lines[i];
        EXPECT_EQ(lines[i].substr(33, 3), "   ") << lines[i];
    }
    EXPECT_EQ(lines[3].substr(0, 15), "TELNET.EXE     ");
    EXPECT_EQ(lines[8].substr(0, 15), "TVXFERPROTO.DLL");

    const std::vector<std::string> connected = ABOUT_ReportLines("h", 23);
    ASSERT_EQ(connected.size(), 18u);
    EXPECT_EQ(connected[0], " Connected to h on port 23");
}

TEST(VersionReport, TheSupportLibraryGetsEveryLineAndNoConnectionLine) {
    HMODULE support = ::LoadLibraryA("tvsupporttest.dll");
    ASSERT_NE(support, nullptr);
    using Count = int (*)();
    using Line = const char* (*)(int);
    auto count = reinterpret_cast<Count>(::GetProcAddress(support, "TVSuppTestLineCount"));
    auto line = reinterpret_cast<Line>(::GetProcAddress(support, "TVSuppTestLine"));
    ASSERT_TRUE(count && line);
    const int before = count();
    ABOUT_ReportSystemInfo(nullptr, 0, support, 77);
    ASSERT_EQ(count() - before, 17);
    EXPECT_STREQ(line(before), ("77:" + std::string(59, '=')).c_str());
    EXPECT_STREQ(line(before + 1), "77:Programs:");
    ::FreeLibrary(support);
}

}  // namespace

#include "dialogtest.h"

namespace {

using tntest::DialogTest;

TEST_F(DialogTest, AboutBoxListsTheLibrariesAndCloses) {
    bool shown = false;
    WithDialog("About", [&](HWND dlg) {
        shown = true;
        const std::string libraries = DLG_GetText(dlg, 204, 4096) + DLG_GetText(dlg, 103, 4096);
        EXPECT_NE(libraries.find("TVCONNAPI"), std::string::npos) << libraries;
        Press(dlg, IDOK);
    }, [] {
        ABOUT_ShowAboutBox(nullptr, 7, 0);
        return 0;
    });
    EXPECT_TRUE(shown);
}

}  // namespace
