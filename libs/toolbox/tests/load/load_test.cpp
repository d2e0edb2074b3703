// Loading tvtoolbox and tvfileio by file name, binding by name and by
// ordinal, and their start-up and shut-down.
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using WaitCreateFn = WORD(WINAPI*)();
using WaitDestroyFn = int(WINAPI*)(WORD);
using GetAppPathFn = LPSTR(WINAPI*)(LPSTR);
using LibraryNameFn = LPSTR(WINAPI*)(int, int, LPSTR, int);
using PathFn = LPSTR(WINAPI*)(LPCSTR, LPSTR);

// The name may also be an ordinal packed by MAKEINTRESOURCE, since GetProcAddress takes both
// through the same parameter. The result is null when the export is missing. The cast is
// unchecked, so Fn must match the export's real signature and calling convention.
template <typename Fn>
Fn Bind(HMODULE module, LPCSTR name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

TEST(LoadByName, ToolboxAttachesOnceAndDetachesWhenTheLastReferenceGoes) {
    // The test depends on being the first to load the library: a reference held elsewhere in the
    // process would keep the old instance alive and the handle numbers below would not start at 1.
    ASSERT_EQ(GetModuleHandleA("TVTOOLBOX.DLL"), nullptr);
    HMODULE first = LoadLibraryA("TVTOOLBOX.DLL");
    ASSERT_NE(first, nullptr);
    auto create = Bind<WaitCreateFn>(first, "TVWaitDataCreate");
    auto destroy = Bind<WaitDestroyFn>(first, "TVWaitDataDestroy");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    EXPECT_EQ(create(), 1);

    // A second load counts a reference: the slot table of the first attach stays.
    HMODULE second = LoadLibraryA("tvtoolbox.dll");
    EXPECT_EQ(second, first);
    EXPECT_EQ(create(), 2);
    EXPECT_TRUE(FreeLibrary(second));
    // Two loads need two frees; after the first one the module is still there and its functions
    // can still be called.
    EXPECT_EQ(GetModuleHandleA("TVTOOLBOX.DLL"), first);
    EXPECT_EQ(create(), 3);
    // Handles 1 to 3 are the ones handed out above, and 0 is the result for a handle that was in
    // use.
    for (WORD h = 1; h <= 3; ++h) EXPECT_EQ(destroy(h), 0);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleA("TVTOOLBOX.DLL"), nullptr);

    // Loaded anew it starts from a fresh instance.
    HMODULE again = LoadLibraryA("TVTOOLBOX.DLL");
    ASSERT_NE(again, nullptr);
    // Looked up again, because the pointers bound before belong to the unloaded instance and must
    // not be called.
    create = Bind<WaitCreateFn>(again, "TVWaitDataCreate");
    EXPECT_EQ(create(), 1);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST(LoadByName, ToolboxStringTableThroughItsOwnModule) {
    HMODULE toolbox = LoadLibraryA("TVTOOLBOX.DLL");
    ASSERT_NE(toolbox, nullptr);
    auto name = Bind<LibraryNameFn>(toolbox, "TVGetLibraryNameById");
    ASSERT_NE(name, nullptr);
    char buffer[64];
    // Called by number, since this program does not include the toolbox header: 41 is the file
    // library's id and 1 the plain name.
    EXPECT_STREQ(name(41, 1, buffer, sizeof buffer), "TVFILEIO.DLL");
    char text[64] = {};
    EXPECT_GT(LoadStringA(toolbox, 1200, text, sizeof text), 0);
    EXPECT_STREQ(text, "Tarvic Application Error");
    FreeLibrary(toolbox);
}

TEST(LoadByName, FileLibraryByOrdinalAndByName) {
    HMODULE fileio = LoadLibraryA("TVFILEIO.DLL");
    ASSERT_NE(fileio, nullptr);
    auto byOrdinal = Bind<PathFn>(fileio, MAKEINTRESOURCE(4));
    auto byName = Bind<PathFn>(fileio, "TV_GetFilePath");
    ASSERT_NE(byOrdinal, nullptr);
    // An export has one address, whichever way it is looked up.
    EXPECT_EQ(byOrdinal, byName);
    char out[MAX_PATH];
    EXPECT_STREQ(byOrdinal("C:\\A\\B.TXT", out), "C:\\A");
    struct Ordinal {
        WORD number;
        const char* name;
    };
    // Programs that import by ordinal depend on these pairs; renumbering an export would bind them
    // to another function without any error.
    const Ordinal ordinals[] = {{2, "TV_GetFileDrive"}, {8, "TV_FileExists"},  {14, "_hstrcpy"},
                                {25, "TV_Malloc"},      {30, "TV_RemoveServerName"}, {31, "TV_FindFirst"},
                                {38, "TV_CloseFile"},   {45, "TV_FileLock"}};
    for (const Ordinal& o : ordinals)
        EXPECT_EQ(GetProcAddress(fileio, MAKEINTRESOURCE(o.number)), GetProcAddress(fileio, o.name)) << o.name;
    // Cleared first, so that the code read below can only come from the failed lookup of ordinal
    // 1.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(fileio, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(fileio));
    EXPECT_EQ(GetModuleHandleA("TVFILEIO.DLL"), nullptr);
}

TEST(LoadByName, ToolboxBindsTheFileLibraryForOneCall) {
    HMODULE toolbox = LoadLibraryA("TVTOOLBOX.DLL");
    ASSERT_NE(toolbox, nullptr);
    auto appPath = Bind<GetAppPathFn>(toolbox, "TV_GetAppPath");
    char buffer[MAX_PATH] = {};
    ASSERT_EQ(appPath(buffer), buffer);
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    // Compares only as much of the program's path as the toolbox returned, so the folder must be
    // the start of that path.
    EXPECT_EQ(std::string(buffer), std::string(program).substr(0, std::strlen(buffer)));
    EXPECT_EQ(GetModuleHandleA("TVFILEIO.DLL"), nullptr);  // freed before the call returned
    FreeLibrary(toolbox);
}

}  // namespace
