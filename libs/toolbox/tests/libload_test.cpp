// Library ids, quiet loading and the wrappers around the common library
// (which is not installed in this build, so its paths report failure).
#include "tvtoolbox.h"

#include <platform/internal/user_internal.h>

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstring>
#include <string>

namespace {

struct NameCase {
    TVLIBID id;
    int kind;
    const char* name;
};

// Kind 1 is the plain name, 0 adds "16", 2 adds "16D" and 3 adds "D". Kinds outside 0 to 3, such
// as 7 and -1, give the same name as kind 0. Ids without a row, such as 52, give an empty string.
constexpr NameCase kNames[] = {
    {TVLIBID_CONNAPI, 1, "TVCONNAPI.DLL"},   {TVLIBID_CONNAPI, 0, "TVCONNAPI16.DLL"},
    {TVLIBID_CONNAPI, 2, "TVCONNAPI16D.DLL"}, {TVLIBID_CONNAPI, 3, "TVCONNAPID.DLL"},
    {TVLIBID_CONNAPI, 7, "TVCONNAPI16.DLL"},  {TVLIBID_CONNAPI, -1, "TVCONNAPI16.DLL"},
    {TVLIBID_FILEIO, 1, "TVFILEIO.DLL"},      {TVLIBID_TOOLBOX, 1, "TVTOOLBOX.DLL"},
    {TVLIBID_CORE32, 1, "TVCORE32.DLL"},      {TVLIBID_ASCIIXFER, 1, "TVASCIIXFER.DLL"},
    {TVLIBID_3270ENG, 1, "TV3270ENG.DLL"},    {TVLIBID_5250ENG, 1, "TV5250ENG.DLL"},
    {TVLIBID_SESSNAMES, 1, "TVSESSNAMES.DLL"}, {52, 1, ""},
    {52, 0, ""},                              {0, 1, ""},
    {233, 1, ""},
};

TEST(LibraryIds, NamesByKind) {
    for (const NameCase& c : kNames) {
        // Filled beforehand, so that the rows expecting an empty name prove the buffer is written
        // even when the id is unknown.
        char buffer[256] = "garbage";
        EXPECT_EQ(TVGetLibraryNameById(c.id, c.kind, buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, c.name) << "id " << c.id << " kind " << c.kind;
    }
}

TEST(LibraryIds, EveryIdOfTheTableHasARowOfEachKind) {
    int rows = 0;
    for (int id = 0; id <= 300; ++id) {
        // Counts the kinds that have a name for this id. An id with only some of its four names
        // would break callers that ask for another kind, so the count must be 0 or 4.
        int kinds = 0;
        for (int kind = 0; kind < 4; ++kind) {
            char buffer[256];
            TVGetLibraryNameById(id, kind, buffer, sizeof buffer);
            size_t length = std::strlen(buffer);
            if (length) {
                ++kinds;
                EXPECT_STREQ(buffer + length - 4, ".DLL") << id;
                // Names are bare file names, without folder or drive.
                EXPECT_EQ(std::strpbrk(buffer, "\\/:"), nullptr) << buffer;
            }
        }
        EXPECT_TRUE(kinds == 0 || kinds == 4) << id;
        rows += kinds ? 1 : 0;
    }
    // Counts ids, not names; adding or removing an id in the string table means changing this
    // number.
    EXPECT_EQ(rows, 77);
}

TEST(LibraryIds, ShortBufferIsCutByLoadStringRules) {
    // Five bytes hold four characters and the terminating null.
    char buffer[5];
    TVGetLibraryNameById(TVLIBID_CONNAPI, 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "TVCO");
}

class QuietLoad : public ::testing::Test {
protected:
    void SetUp() override { platform::user::ClearRecordedMessageBoxes(); }
};

TEST_F(QuietLoad, MissingIdFailsWithTheErrorAndRestoresTheMode) {
    // With a start value of 0 alone, a mode reset to 0 would look the same as a mode restored, so
    // a non-zero one is tried too.
    for (UINT before : {0u, static_cast<UINT>(SEM_FAILCRITICALERRORS)}) {
        SetErrorMode(before);
        DWORD error = 0;
        EXPECT_EQ(TVLoadLibraryById(52, 1, TRUE, &error), nullptr);
        EXPECT_NE(error, 0u);
        EXPECT_EQ(GetErrorMode(), before);
    }
    // The error mode belongs to the whole process, so it is put back for the tests that follow.
    SetErrorMode(0);
    EXPECT_TRUE(platform::user::RecordedMessageBoxes().empty());
}

TEST_F(QuietLoad, MissingLibraryGivesTheSystemError) {
    // Id 7 has a name, unlike id 52 above, so here it is the load itself that fails and the
    // system's code comes back.
    DWORD error = 0;
    EXPECT_EQ(TVLoadLibraryById(7, 1, TRUE, &error), nullptr);  // a row whose library is not installed
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(platform::user::RecordedMessageBoxes().empty());
}

TEST_F(QuietLoad, SuccessLeavesTheErrorArgumentAlone) {
    // An arbitrary non-zero value: if a successful load wrote to the argument, even a 0, the
    // checks below would notice.
    DWORD error = 12345;
    SetErrorMode(SEM_FAILCRITICALERRORS);
    HINSTANCE fileio = TVLoadLibraryById(TVLIBID_FILEIO, 1, TRUE, &error);
    ASSERT_NE(fileio, nullptr);
    EXPECT_EQ(error, 12345u);
    EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_FAILCRITICALERRORS));
    EXPECT_NE(GetProcAddress(fileio, "TV_GetFilePath"), nullptr);
    EXPECT_NE(GetProcAddress(fileio, MAKEINTRESOURCE(4)), nullptr);
    FreeLibrary(fileio);
    SetErrorMode(0);
    // The same rule for loading by file name with the quiet flag off.
    HINSTANCE again = TVLoadLibrary("TVFILEIO.DLL", FALSE, &error);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(error, 12345u);
    FreeLibrary(again);
}

// Cuts the program's path before its last separator, so the result has no trailing backslash:
// "C:\A\B.EXE" gives "C:\A".
std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text = path;
    return text.substr(0, text.find_last_of("\\/"));
}

TEST(AppPath, IsTheProgramsFolderThroughTheFileLibrary) {
    char buffer[MAX_PATH] = "x";
    ASSERT_EQ(TV_GetAppPath(buffer), buffer);
    EXPECT_EQ(std::string(buffer), ProgramFolder());
}

// Returns void because the ASSERT macros leave the function with a plain return. The stored size
// counts the terminating null, as REG_SZ data requires.
void SetConfigurationFolder(const char* path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                             static_cast<DWORD>(std::strlen(path) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(CommonLibraryWrappers, ConfigurationNamesThroughTheCommonLibrary) {
    EXPECT_NE(TVCFG_setname("TELNET", "C:\\SOMEWHERE\\TELNET.CFG"), 0);
    char buffer[260] = {};
    EXPECT_NE(TVCFG_getname(nullptr, "TELNET", "TELNET.CFG", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "C:\\SOMEWHERE\\TELNET.CFG");
}

TEST(CommonLibraryWrappers, DefaultPathIsOneBufferOverwrittenByEachCall) {
    SetConfigurationFolder("C:\\CFGDIR");
    LPSTR first = TVCFG_GetDefaultPath(TRUE);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "C:\\CFGDIR\\");
    LPSTR second = TVCFG_GetDefaultPath(FALSE);
    // Both calls return the same buffer, so the first result changes under its holder: it read
    // "C:\CFGDIR\" and now lacks the backslash. A caller that needs the text later must copy it
    // before the next call.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first, "C:\\CFGDIR");
}

TEST(CommonLibraryWrappers, FileOnlyInTheConfigurationFolderIsFound) {
    SetConfigurationFolder("C:\\CFGDIR");
    tvtest::WriteHostFile(tvtest::DriveC() + "/CFGDIR/ONLYHERE.INI", "x");
    char name[OFS_MAXPATHNAME] = "ONLYHERE.INI";
    // The bare name is found through the configuration folder. The last argument decides whether
    // the caller's buffer is rewritten: FALSE leaves the name, TRUE replaces it with the full
    // path, so the buffer must have room for a path and not just for the name.
    EXPECT_EQ(TV_IsFileExistsEx(nullptr, name, FALSE), 1);
    EXPECT_STREQ(name, "ONLYHERE.INI");
    EXPECT_EQ(TV_IsFileExistsEx(nullptr, name, TRUE), 1);
    EXPECT_STREQ(name, "C:\\CFGDIR\\ONLYHERE.INI");
}

TEST(FileExists, SearchesTheNameThenTheProgramsFolder) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/HERE.TXT", "x");
    char name[OFS_MAXPATHNAME] = "C:\\here.txt";
    EXPECT_EQ(TV_IsFileExistsEx(nullptr, name, TRUE), 1);
    // The path comes back in capitals, whatever case the caller used.
    EXPECT_STREQ(name, "C:\\HERE.TXT");
    char missing[OFS_MAXPATHNAME] = "NOTHERE.TXT";
    EXPECT_EQ(TV_IsFileExistsEx(nullptr, missing, TRUE), 0);
    // A failed search leaves the name as it was, even when the full path was asked for.
    EXPECT_STREQ(missing, "NOTHERE.TXT");

    // A file beside the program is found by its bare name.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    // Takes what follows the last separator. With no separator, npos + 1 wraps to 0 and the whole
    // path is kept.
    std::string bare = std::string(program).substr(std::string(program).find_last_of("\\/") + 1);
    char own[OFS_MAXPATHNAME] = {};
    std::strcpy(own, bare.c_str());
    EXPECT_EQ(TV_IsFileExistsEx(nullptr, own, FALSE), 1);
    EXPECT_EQ(std::string(own), bare);
}

TEST(FileExists, ExistenceTestGivesTheFullPath) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/DIR/F.TXT", "x");
    char name[OFS_MAXPATHNAME] = "c:\\dir\\f.txt";
    // As with the search above, only TRUE rewrites the name, and then as a full path in capitals.
    EXPECT_EQ(TVFS_isexists(name, FALSE), 1);
    EXPECT_STREQ(name, "c:\\dir\\f.txt");
    EXPECT_EQ(TVFS_isexists(name, TRUE), 1);
    EXPECT_STREQ(name, "C:\\DIR\\F.TXT");
    char missing[OFS_MAXPATHNAME] = "c:\\dir\\none.txt";
    EXPECT_EQ(TVFS_isexists(missing, TRUE), 0);
}

}  // namespace

namespace {

// Loads the libraries for real, so a row whose name does not match a built library fails here. The
// checks are not fatal, so one run reports every bad id.
TEST(LibraryIds, RowsNameTheLibrariesOfThisBuild) {
    for (TVLIBID id : {TVLIBID_CORE32, TVLIBID_FILEIO, TVLIBID_TOOLBOX, TVLIBID_XFERPROTO, TVLIBID_SERIALDIAG,
                       TVLIBID_MODEM, TVLIBID_RECORDER}) {
        DWORD error = 0;
        HINSTANCE library = TVLoadLibraryById(id, TVLIB_KIND_WIN32, TRUE, &error);
        EXPECT_NE(library, nullptr) << id << " error " << error;
        if (library) FreeLibrary(library);
    }
}

}  // namespace
