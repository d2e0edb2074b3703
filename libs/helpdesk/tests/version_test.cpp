// The version reader: which files it takes, and that each reader keeps its
// own values.
#include <helpdesk/appdata.h>

#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

// Finds only modules already loaded into the process. For one that isn't, the null handle makes
// GetModuleFileNameA return the path of the test program itself.
CString ModulePath(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA(name), path, MAX_PATH);
    return path;
}

TEST(HelpdeskVersion, EachReaderKeepsItsOwnValues) {
    CVersionInfo helpdesk(ModulePath("TVHELPDESK.DLL"));
    CVersionInfo framework(ModulePath("TVFRAMEWORK.DLL"));
    CString a, b;
    ASSERT_TRUE(helpdesk.GetFileDescription(a));
    ASSERT_TRUE(framework.GetFileDescription(b));
    EXPECT_STREQ(a, "Support wizard library");
    EXPECT_STREQ(b, "Application framework");
    // The first reader is asked again after the second has answered; a buffer shared by both would
    // now give "Application framework".
    ASSERT_TRUE(helpdesk.GetFileDescription(a));
    EXPECT_STREQ(a, "Support wizard library");
    CString name;
    ASSERT_TRUE(helpdesk.GetOriginalFilename(name));
    EXPECT_STREQ(name, "TVHELPDESK.DLL");
    EXPECT_STREQ(HelpdeskOwnProductVersion(), [] {
        CString v;
        CVersionInfo(ModulePath("TVHELPDESK.DLL")).GetProductVersion(v);
        return v;
    }());
}

TEST(HelpdeskVersion, OnlyProgramAndLibraryFilesAreRead) {
    // The last extension decides, in either case: "name.part.EXE" is taken, while "x.exe.txt" is
    // refused although it contains ".exe".
    struct Case {
        const char* path;
        bool taken;
    } cases[] = {{"C:\\notes.txt", false}, {"C:\\name.part.EXE", true}, {"C:\\X.dll", true},
                 {"C:\\x.cpl", true},      {"C:\\x.OCX", true},         {"C:\\x.exe.txt", false}};
    for (const Case& c : cases) EXPECT_EQ(!CVersionInfo(c.path).GetFile().IsEmpty(), c.taken) << c.path;
    CVersionInfo text("C:\\notes.txt");
    CString out = "kept";
    EXPECT_FALSE(text.GetProductVersion(out));
    EXPECT_STREQ(out, "kept");
    // This name has an accepted extension, so the refusal comes from the file, not from its name.
    CVersionInfo missing("C:\\missing.dll");
    EXPECT_FALSE(missing.GetProductVersion(out));
}

}  // namespace
