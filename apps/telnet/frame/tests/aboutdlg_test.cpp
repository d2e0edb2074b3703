#include "aboutdlg.h"

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
