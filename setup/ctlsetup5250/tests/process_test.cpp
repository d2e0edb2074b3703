// ctlsetup5250 as an installer runs it: a process of its own, headless,
// read and driven through the test driver across processes.
#include <gtest/gtest.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>

#include <chrono>
#include <thread>

#include "setuptest.h"

using ctlsetuptest::SetStandIn;
using Window = platform::testing::RemoteProgram::Window;

namespace {

constexpr const char* kSucceeded = "Registration succeeded!!";
constexpr const char* kFailed = "Error Registering the 5250 OCX";

// Runs the setup program as a separate process and polls its window list, since the test can't
// wait on another process's dialog directly. Each wait gives up after a fixed number of rounds and
// reports that through its return value, so a hung program fails the test and doesn't block it.
class SetupProgram : public tvtest::ProgramProcess {
public:
    SetupProgram() : ProgramProcess(CTLSETUP5250_PROGRAM) {}

    // The dialog's status text once it shows one of the two results.
    std::string Status() {
        // At most 200 rounds with 50 ms pauses, so about ten seconds plus the time the listing
        // takes; after that the text is empty and matches neither result.
        for (int i = 0; i < 200; ++i) {
            for (const Window& w : Remote().ListWindows()) {
                if (w.title == kSucceeded || w.title == kFailed) return w.title;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    HWND WaitForWindow(const std::string& title) {
        for (int i = 0; i < 200; ++i) {
            for (const Window& w : Remote().ListWindows()) {
                // Visibility is required too, so a window that exists but is not shown yet is not
                // returned. Null means that it never appeared in time.
                if (w.title == title && w.visible) return w.hwnd;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

    bool WaitGone(HWND hwnd) {
        // The shorter pause makes this limit about four seconds.
        for (int i = 0; i < 200; ++i) {
            bool listed = false;
            for (const Window& w : Remote().ListWindows()) listed = listed || w.hwnd == hwnd;
            if (!listed) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

}  // namespace

TEST(CtlSetup5250, QuietSuccessEndsByItselfWithExitZero) {
    // Only the second character decides: "/H" and "-Hush" are as quiet as "-h", and whatever
    // follows the letter is ignored.
    for (const char* flag : {"-h", "/H", "-Hush"}) {
        SetupProgram setup;
        ASSERT_TRUE(setup.Start({flag}));
        EXPECT_EQ(setup.WaitExit(), 0) << flag;
    }
    // The stand-in was registered.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "tvhostctl5250.tvhostctl5250Ctrl.1", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(CtlSetup5250, SFalseCountsAsSuccess) {
    // 1 is S_FALSE, a COM success code other than zero, so a test for zero alone would wrongly
    // report a failure.
    SetStandIn("RegisterResult", 1);
    SetupProgram setup;
    ASSERT_TRUE(setup.Start({"-h"}));
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(CtlSetup5250, WithoutTheDashItShowsSuccessAndWaits) {
    SetupProgram setup;
    // Here 'h' is the first character and the second is the terminating null, so the program is
    // not quiet.
    ASSERT_TRUE(setup.Start({"h"}));
    HWND dialog = setup.WaitForWindow("Mervalt");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(setup.Status(), kSucceeded);
    // -1 stands for a process still running after 300 ms.
    EXPECT_EQ(setup.WaitExit(300), -1) << "it did not wait for the user";
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST(CtlSetup5250, FailuresShowTheErrorEvenQuietlyAndExitWithOne) {
    const struct {
        const char* what;
        const char* name;
        DWORD value;
        const char* flag;
    } cases[] = {
        {"a failing registration", "RegisterResult", 0x80004005u, "-h"},
        {"a failing registration, not quiet", "RegisterResult", 0x80004005u, ""},
        {"a control that does not load", "RefuseLoad", 1, "-h"},
    };
    for (const auto& c : cases) {
        // Both settings are cleared first because they outlive a case: the failing result of the
        // second case would otherwise still be set when the third tests a refused load.
        SetStandIn("RegisterResult", 0);
        SetStandIn("RefuseLoad", 0);
        SetStandIn(c.name, c.value);
        SetupProgram setup;
        ASSERT_TRUE(setup.Start(c.flag[0] ? std::vector<std::string>{c.flag} : std::vector<std::string>{}));
        HWND dialog = setup.WaitForWindow("Mervalt");
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_EQ(setup.Status(), kFailed) << c.what;
        EXPECT_EQ(setup.WaitExit(300), -1) << c.what;
        ::PostMessageA(dialog, WM_CLOSE, 0, 0);
        // The exit code comes from the stored outcome, so closing the dialog does not turn the
        // failure into a success.
        EXPECT_EQ(setup.WaitExit(), 1) << c.what;
    }
}

TEST(CtlSetup5250, SystemCommandSixteenOpensTheAboutBoxWhateverItsLowBits) {
    SetupProgram setup;
    ASSERT_TRUE(setup.Start({}));
    HWND dialog = setup.WaitForWindow("Mervalt");
    ASSERT_NE(dialog, nullptr);
    // 0x13 differs from 0x10 only in the low four bits, which the dialog masks off before it
    // compares.
    for (WPARAM command : {WPARAM{0x10}, WPARAM{0x13}}) {
        ::PostMessageA(dialog, WM_SYSCOMMAND, command, 0);
        HWND about = setup.WaitForWindow("About Mervalt");
        ASSERT_NE(about, nullptr) << command;
        bool version = false;
        for (const Window& w : setup.Remote().ListWindows()) {
            version = version || (w.parent == about && w.title == "Mervalt Version 1.0");
        }
        EXPECT_TRUE(version);
        ::PostMessageA(about, WM_COMMAND, IDOK, 0);
        // The box has to be gone before the next round, or WaitForWindow could find the old one
        // and take it for the new.
        EXPECT_TRUE(setup.WaitGone(about));
    }
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    // Closing with WM_CLOSE still gives 0, since the registration itself succeeded.
    EXPECT_EQ(setup.WaitExit(), 0);
}
