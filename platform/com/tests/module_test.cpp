// A server module's own application object: started when the module
// attaches, ended when it detaches, its resources current in both and in
// the module's exported entries.
#include <tvtest/sandbox.h>

#include <cstdlib>

#include "comtest.h"

using namespace comtest;

namespace {

using ReportProc = int (*)(char*, int, char*, int);

}  // namespace

TEST(ComControlModule, StartsAtAttachEndsAtDetachWithItsOwnResources) {
    unsetenv("TVCOMPROBE_EXIT");
    unsetenv("TVCOMPROBE_REFUSE_INIT");
    HINSTANCE before = AfxGetResourceHandle();
    HMODULE h = LoadLibraryA("TVCOMPROBE.DLL");
    ASSERT_NE(nullptr, h);
    auto report = reinterpret_cast<ReportProc>(GetProcAddress(h, "ProbeModuleReport"));
    ASSERT_NE(nullptr, report);
    char atInit[64] = {};
    char now[64] = {};
    EXPECT_EQ(1, report(atInit, sizeof atInit, now, sizeof now));  // once, and the object knows its module
    EXPECT_STREQ("TvComProbe Control", atInit);
    EXPECT_STREQ("TvComProbe Control", now);
    EXPECT_EQ(before, AfxGetResourceHandle());  // the entry gave the chain back

    // A second load only counts: the object does not start again.
    HMODULE again = LoadLibraryA("TVCOMPROBE.DLL");
    EXPECT_EQ(h, again);
    EXPECT_EQ(1, report(atInit, sizeof atInit, now, sizeof now));
    FreeLibrary(again);
    EXPECT_EQ(nullptr, std::getenv("TVCOMPROBE_EXIT"));

    FreeLibrary(h);
    const char* exit = std::getenv("TVCOMPROBE_EXIT");
    ASSERT_NE(nullptr, exit);
    EXPECT_STREQ("TvComProbe Control", exit);
    EXPECT_EQ(before, AfxGetResourceHandle());
}

TEST(ComControlModule, AFailedStartFailsTheLoad) {
    setenv("TVCOMPROBE_REFUSE_INIT", "1", 1);
    SetLastError(0);
    HMODULE h = LoadLibraryA("TVCOMPROBEBARE.DLL");
    DWORD error = GetLastError();
    unsetenv("TVCOMPROBE_REFUSE_INIT");
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DLL_INIT_FAILED), error);
    // Nothing stays behind: the next load starts it afresh.
    h = LoadLibraryA("TVCOMPROBEBARE.DLL");
    ASSERT_NE(nullptr, h);
    auto report = reinterpret_cast<ReportProc>(GetProcAddress(h, "ProbeModuleReport"));
    ASSERT_NE(nullptr, report);
    char atInit[64] = {};
    char now[64] = {};
    EXPECT_EQ(1, report(atInit, sizeof atInit, now, sizeof now));
    FreeLibrary(h);
}

TEST_F(Apartment, ClassObjectsAreHandedOutWithTheModulesResourcesCurrent) {
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", true));
    HINSTANCE before = AfxGetResourceHandle();
    IDispatch* probe = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&probe)));
    EXPECT_EQ(before, AfxGetResourceHandle());
    probe->Release();
    CoFreeUnusedLibraries();
    ASSERT_EQ(S_OK, SelfRegister("TVCOMPROBE.DLL", false));
}
