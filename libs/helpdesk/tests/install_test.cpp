// InstallQuorvisEx with real installers: a test installer that registers
// over a setup script, adds a desktop item and leaves a clean-up process
// behind, the 5250 control's setup program, and a window of the installer's
// class that belongs to nobody involved.
#include <gtest/gtest.h>
#include <helpdesk/helpdesk.h>
#include <platform/hostinfo.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <chrono>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

// Runs InstallQuorvisEx and InstallQuorvis on real programs and judges them by what they leave
// behind: registry values, a desktop entry, windows and the time the call took. SetupFolder
// prepares the input of the test installer, Win turns host paths into the Windows paths used on
// the command lines, and Text reads back the results. The tests share the setup folder and the
// window classes, so a test that starts the installer without waiting must see its windows gone
// before it ends.
std::string Win(const std::string& host) { return platform::hostinfo::WindowsPathOf(host); }

// Returns the value, or "(no key)" or "(no value)" instead of failing, so a failed comparison
// tells which step was missing and the polling loops can call it before the installer has written
// anything.
std::string Text(HKEY hive, const char* key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(hive, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "(no key)";
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    const LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? buffer : "(no value)";
}

// A folder with the setup-script library and one script beside it.
std::string SetupFolder() {
    const std::string folder = tvtest::SandboxDir() + "/setup";
    std::filesystem::create_directories(folder);
    // Overwriting is needed because more than one test calls this function, and the copy would
    // otherwise fail when the library is already there.
    std::filesystem::copy_file(TVSETUPREG_FILE, folder + "/libtvsetupreg.so",
                               std::filesystem::copy_options::overwrite_existing);
    // The script stores Version as 2.00 under Software\Tarvic\Installed, which the first test then
    // looks up in HKEY_LOCAL_MACHINE.
    tvtest::WriteHostFile(folder + "/vgsetup0.vgs",
                          "[ACTION_001]\r\nTYPE=STORE\r\nKEY=Software\\Tarvic\\Installed\r\nVALUE NAME=Version\r\n"
                          "VALUE TYPE=REG_SZ\r\nVALUE=2.00\r\n");
    return folder;
}

}  // namespace

TEST(HelpdeskInstall, TheWaitEndsOnlyWhenTheInstallerAndItsCleanUpAreGone) {
    const std::string folder = SetupFolder();
    // The program and its folder argument are quoted separately, so spaces in either path do not
    // split them.
    const std::string line = "\"" + Win(HELPDESK_TEST_INSTALLER) + "\" \"" + Win(folder) + "\"";
    const auto start = Clock::now();
    // The second argument 1 asks for the wait, and with 0 the call returns after the start.
    ASSERT_TRUE(InstallQuorvisEx(line.c_str(), 1));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(FindWindowA(kInstallerWindowClass, nullptr), nullptr);
    EXPECT_EQ(FindWindowA(kCleanupWindowClass, nullptr), nullptr);
    EXPECT_GE(waited, 500) << "the clean-up's window held the wait";
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Tarvic\\TestSetup", "Told"), "yes") << "WM_USER reached the installer";
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Tarvic\\TestSetup", "Registered"), "yes");
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Installed", "Version"), "2.00");
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Tarvic\\TestSetup", "Item"), "yes");
    // XDG_DATA_HOME must be set here, because a std::string cannot be made from a null pointer.
    const std::string entry = std::string(getenv("XDG_DATA_HOME")) + "/applications/Tarvic Test/Test Item.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string validate = tvtest::FindProgram("desktop-file-validate");
    // The skip comes after the other checks, so they still count where the validator is not
    // installed.
    if (validate.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    // Error output is merged in and the exit code is echoed, so the comparison demands both
    // success and no message at all. The quotes are needed for the spaces in the entry's path.
    EXPECT_EQ(tvtest::CommandOutput(validate + " '" + entry + "' 2>&1; echo rc=$?"), "rc=0\n");
}

TEST(HelpdeskInstall, WithoutTheWaitBitTheStartIsTheResult) {
    const std::string folder = SetupFolder();
    const std::string line = "\"" + Win(HELPDESK_TEST_INSTALLER) + "\" \"" + Win(folder) + "\"";
    EXPECT_TRUE(InstallQuorvisEx(line.c_str(), 0));
    // It still gets its message and finishes on its own.
    for (int i = 0; i < 200 && Text(HKEY_CURRENT_USER, "Software\\Tarvic\\TestSetup", "Item") != "yes"; ++i) Sleep(50);
    EXPECT_EQ(Text(HKEY_CURRENT_USER, "Software\\Tarvic\\TestSetup", "Told"), "yes");
    // The window must first be seen, for up to 2 seconds (200 times 10 ms), and then be gone, for
    // up to 10 seconds. Without the first loop the second could end before the window exists, and
    // the clean-up could reach into the next test.
    for (int i = 0; i < 200 && FindWindowA(kCleanupWindowClass, nullptr) == nullptr; ++i) Sleep(10);
    for (int i = 0; i < 200 && FindWindowA(kCleanupWindowClass, nullptr) != nullptr; ++i) Sleep(50);
}

TEST(HelpdeskInstall, TheShortFormStartsWithoutWaiting) {
    EXPECT_TRUE(InstallQuorvis("\"Z:\\bin\\true\""));
}

TEST(HelpdeskInstall, TheControlSetupProgramQuietly) {
    const std::string line = "\"" + Win(HELPDESK_CTLSETUP_PROGRAM) + "\" -h";
    ASSERT_TRUE(InstallQuorvisEx(line.c_str(), 1));
    HKEY key = nullptr;
    // The control's class under HKEY_CLASSES_ROOT is the proof that the setup program did its
    // registration.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "tvhostctl5250.tvhostctl5250Ctrl.1", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(HelpdeskInstall, AnUnrelatedInstallerWindowHoldsTheWait) {
    // Our own window of the installer's class, gone after 700 ms: the wait
    // keeps this thread's queue served, so the timer that ends it fires.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kInstallerWindowClass;
    RegisterClassA(&wc);
    // Static, because the timer callback must be a lambda without captures to convert to a plain
    // function pointer.
    static HWND window = nullptr;
    window = CreateWindowExA(0, kInstallerWindowClass, "Another set-up", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // With no window given, the system picks the timer's id and ignores the 7, so the callback
    // ends the timer by the id it receives.
    SetTimer(nullptr, 7, 700, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        DestroyWindow(window);
    });
    const auto start = Clock::now();
    ASSERT_TRUE(InstallQuorvisEx("\"Z:\\bin\\true\"", 1));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The program itself ends at once, so the time comes from the window. The limit is 50 ms below
    // the timer's 700 to allow for timer and clock differences, and the upper limit catches a wait
    // that goes on after the window is gone.
    EXPECT_GE(waited, 650);
    EXPECT_LT(waited, 5000);
    EXPECT_FALSE(IsWindow(window));
}
