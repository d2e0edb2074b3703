// Start-up makes the program's double-byte state from the system as it is
// when the program starts.
#include "../mainfrm.h"
#include "../tnapp.h"
#include "telnetprocess.h"

#include "view/dbcs.h"

#include <platform/internal/user_internal.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A state some earlier call made on first use (here on a single-byte
// system) gives way to the one start-up makes: a Japanese system then gives
// a Japanese program.
TEST(StartUp, MakesTheDoubleByteStateFromTheSystemAsItIsAtStart) {
    tntest::UseSandboxInstallFolder();
    int code = tvtest::RunInChild([] {
        platform::testing::Driver d;
        if (DBCS_GetState()->enabled) return 2;
        setenv("TARVIC_SYSTEM_LOCALE", "JPN", 1);
        WriteProfileStringA("intl", "sLanguage", "jpn");
        std::string line;
        CTnApp app;
        app.m_lpCmdLine = line.data();
        if (!app.InitInstance()) return 1;
        d.Idle();
        const DBCSSTATE* state = DBCS_GetState();
        const int result = state->enabled && state->language == DBCSLANG_JAPANESE ? 0 : 3;
        app.m_pMainWnd->DestroyWindow();
        d.Idle();
        MAINFRM_ReleaseCustMenu();
        return result;
    });
    EXPECT_EQ(code, 0) << "1: start-up failed, 2: a double-byte system at first, 3: the state start-up left is not Japanese";
}

// The main window's end unloads the double-byte support (the conversion
// library start-up loaded) and tells the help engine to quit the program's
// help file.
TEST(StartUp, TheMainWindowsEndReleasesDoubleByteSupportAndQuitsHelp) {
    tntest::UseSandboxInstallFolder();
    int code = tvtest::RunInChild([] {
        platform::testing::Driver d;
        std::string line;
        CTnApp app;
        app.m_lpCmdLine = line.data();
        if (!app.InitInstance()) return 1;
        d.Idle();
        if (!GetModuleHandleA("TVDBL.DLL")) return 2;
        platform::user::ClearRecordedMessageBoxes();
        app.m_pMainWnd->DestroyWindow();
        d.Idle();
        MAINFRM_ReleaseCustMenu();
        if (GetModuleHandleA("TVDBL.DLL")) return 3;
        for (const auto& h : platform::user::RecordedHelpRequests()) {
            const std::string file = h.file;
            if (h.command == HELP_QUIT && file.size() >= 10 && file.substr(file.size() - 10) == "TELNET.HLP") return 0;
        }
        return 4;
    });
    EXPECT_EQ(code, 0) << "1: start-up failed, 2: no conversion library after start-up, 3: still loaded at the end, "
                          "4: help was not told to quit";
}

}  // namespace
