/*
 * Tests what the common library does when it is loaded and unloaded: its attach count, its window
 * classes, the stack program it starts, its exports, its stack-window check and its WinSock probe.
 * Many tests repeat the load inside this process by calling CORE_ProcessDetach and then
 * CORE_ProcessAttach, while Holder supplies a second process that really loads the library. The
 * library's state and the registry are shared by the tests, so one that changes them must end with
 * the library attached and the StackProgram value deleted.
 */
#include "../core32_internal.h"

#include <tvtest/sandbox.h>

#include <platform/module.h>
#include <platform/winsock.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

extern char** environ;

namespace {

// readlink adds no terminator, so one byte is kept free and the zero is written at the returned
// length. On failure the length is -1, the path is empty and so is the result.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    path[n > 0 ? n : 0] = '\0';
    std::string s = path;
    return s.substr(0, s.rfind('/'));
}

// A second process holding the library: started with `core32_probe hold`,
// it reports the attach count it sees and keeps the library until its
// standard input closes.
class Holder {
public:
    // Connects two pipes to the probe's standard input and output. If a pipe cannot be made, the
    // members keep their empty defaults and CountSeen reports INT_MIN.
    Holder() {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the writing end of its own input: it would then not see the end
        // of input when this process closes its end, and Release would wait forever.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = ProgramFolder() + "/core32_probe";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("hold"), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // Once this process has given up the writing end, reading ends when the probe exits, even
        // if it printed nothing.
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = fdopen(out[0], "r");
    }
    ~Holder() { Release(); }

    // The count the holder saw after its load, or INT_MIN when it failed.
    int CountSeen() {
        // Reading blocks until the probe has printed, which it does after loading the library. A
        // caller who has this value can therefore count on the second process being attached.
        int value = INT_MIN;
        if (!fromChild_ || std::fscanf(fromChild_, "%d", &value) != 1) return INT_MIN;
        return value;
    }

    // Closing the probe's input ends its read loop, and waiting for its exit makes sure that the
    // library is unloaded there before the caller checks the count. Returns the exit code: 0 after
    // a normal run, 3 or 4 when the probe could not load the library or find the function, and -1
    // when it did not run or was released before.
    int Release() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
        if (fromChild_) std::fclose(fromChild_);
        fromChild_ = nullptr;
        int status = -1;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    FILE* fromChild_ = nullptr;
};

// GetModuleHandleA adds no reference, so the handle needs no FreeLibrary.
HINSTANCE CoreModule() { return GetModuleHandleA("TVCORE32.DLL"); }

}  // namespace

TEST(CoreStartup, ReportsTheNtFamily) { EXPECT_EQ(TVGetOS(), 1); }

// The count is one less than the number of processes holding the library: 0 for this one, 1 with
// the probe, -1 after the last detach.
TEST(CoreStartup, AttachCountFollowsTheProcessesThatHoldTheLibrary) {
    EXPECT_EQ(TV_GetRefCount(), 0) << "this process alone";
    {
        Holder second;
        // Must come before the next check, because reading the probe's line is what waits for its
        // load.
        EXPECT_EQ(second.CountSeen(), 1) << "as the second process sees it";
        EXPECT_EQ(TV_GetRefCount(), 1);
        EXPECT_EQ(second.Release(), 0);
    }
    EXPECT_EQ(TV_GetRefCount(), 0) << "the second process unloaded";
    CORE_ProcessDetach();
    EXPECT_EQ(TV_GetRefCount(), -1) << "no process holds the library";
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
    EXPECT_EQ(TV_GetRefCount(), 0) << "a new first load";
}

TEST(CoreStartup, LoadingAgainInTheSameProcessCountsNothingMore) {
    // The module is in the process already, so this raises its reference count without running the
    // attach code again, and FreeLibrary lowers it without a detach.
    HMODULE again = LoadLibraryA("TVCORE32.DLL");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TV_GetRefCount(), 0);
    FreeLibrary(again);
    EXPECT_EQ(TV_GetRefCount(), 0);
}

TEST(CoreStartup, ClassesRegisteredAlreadyDoNotFailTheLoad) {
    WNDCLASSA wc{};
    for (const char* name : {"TVMicroScrollBar", "TVButtonBar", "TVNUMBOXClass", "TVSizeList", "TV3DIMENSION",
                             "TVStatusBar", "TVCal", "TVCalendar"}) {
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name << " is a global class";
    }
    EXPECT_TRUE(GetClassInfoA(CoreModule(), "cboxctrl", &wc)) << "private to the library";
    CORE_ProcessDetach();
    EXPECT_TRUE(CORE_ProcessAttach(CoreModule()));
}

TEST(CoreStartup, DetachUnregistersTheClassesTheLoadRegisteredAndNoOthers) {
    // TVCal is left out because this test registers a class of that name itself further down.
    const char* const ours[] = {"TVMicroScrollBar", "TVButtonBar", "TVNUMBOXClass", "TVSizeList",
                                "TV3DIMENSION",     "TVStatusBar", "TVCalendar"};
    WNDCLASSA wc{};
    CORE_ProcessDetach();
    for (const char* name : ours) EXPECT_FALSE(GetClassInfoA(nullptr, name, &wc)) << name << " left registered";
    EXPECT_FALSE(GetClassInfoA(CoreModule(), "cboxctrl", &wc));

    // A class someone else registered before the load is theirs: kept.
    WNDCLASSA theirs{};
    theirs.lpfnWndProc = DefWindowProcA;
    theirs.style = CS_GLOBALCLASS;
    theirs.hInstance = GetModuleHandleA(nullptr);
    theirs.lpszClassName = "TVCal";
    // Made while the library is detached, so the name is free. The attach that follows must accept
    // the existing class and succeed all the same.
    ASSERT_TRUE(RegisterClassA(&theirs));
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
    for (const char* name : ours) EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
    CORE_ProcessDetach();
    ASSERT_TRUE(GetClassInfoA(nullptr, "TVCal", &wc));
    // The class still has this test's window procedure, so neither the attach nor the detach
    // replaced it.
    EXPECT_EQ(wc.lpfnWndProc, DefWindowProcA);
    EXPECT_TRUE(UnregisterClassA("TVCal", GetModuleHandleA(nullptr)));
    // With the test's own class gone, this load registers the library's TVCal again for the tests
    // that follow.
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
    EXPECT_TRUE(GetClassInfoA(nullptr, "TVCal", &wc));
}

// The debugger output of one new first load in the system, with the stack
// program the installation names (none: the default).
std::string FirstLoadOutput(const std::string& named) {
    HKEY hive = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hive,
                        nullptr) != ERROR_SUCCESS)
        return "no key";
    if (named.empty())
        RegDeleteValueA(hive, "StackProgram");
    else
        RegSetValueExA(hive, "StackProgram", 0, REG_SZ, reinterpret_cast<const BYTE*>(named.c_str()),
                       static_cast<DWORD>(named.size() + 1));
    const std::string log = tvtest::SandboxDir() + "/debug.log";
    // An old log is removed, so the text returned comes from this load alone.
    unlink(log.c_str());
    setenv("TARVIC_DEBUG_LOG", log.c_str(), 1);
    // No process holds the library after this, which makes the next attach a first load, the kind
    // that starts the stack program.
    CORE_ProcessDetach();
    const BOOL attached = CORE_ProcessAttach(CoreModule());
    unsetenv("TARVIC_DEBUG_LOG");
    // Removed whether or not the load succeeded, so later loads use the default program again. The
    // library itself is left attached.
    RegDeleteValueA(hive, "StackProgram");
    RegCloseKey(hive);
    return attached ? tvtest::ReadHostFile(log) : "load failed";
}

TEST(CoreStartup, TheFirstLoadTriesTheStackProgramWhichIsMissing) {
    EXPECT_EQ(CORE_LastStackCommand(), "Zarn32.EXE");
}

TEST(CoreStartup, OnlyAStartThatFailedIsReportedAsFailed) {
    // No stack program installed: the system's own stack serves, nothing
    // failed.
    EXPECT_EQ(FirstLoadOutput("").find("CreateProcess"), std::string::npos);
    // The command is remembered even though nothing was started and no failure was reported.
    EXPECT_EQ(CORE_LastStackCommand(), "Zarn32.EXE");
    // A program the installation names that is not there did fail.
    EXPECT_NE(FirstLoadOutput("no-such-stack-program").find("Zarn32:CreateProcess failed."), std::string::npos);
    const std::string mark = tvtest::SandboxDir() + "/stack-started-again";
    EXPECT_NE(FirstLoadOutput("core32_probe mark " + mark).find("Zarn32:CreateProcess succeeded."), std::string::npos);
    EXPECT_EQ(CORE_LastStackCommand(), "core32_probe mark " + mark);
    // The started program runs on its own, so its text is awaited for up to 500 times 10
    // milliseconds, about 5 seconds.
    for (int i = 0; i < 500 && tvtest::ReadHostFile(mark) != "started\n"; ++i) usleep(10000);
    // FirstLoadOutput has deleted the value, so one more load brings the default command back.
    CORE_ProcessDetach();
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
    EXPECT_EQ(CORE_LastStackCommand(), "Zarn32.EXE");
}

TEST(CoreStartup, AConfiguredProgramStartsInPlaceOfTheStackProgram) {
    const std::string mark = tvtest::SandboxDir() + "/stack-started";
    TVREGKEY key = TV_RegOpenKeyEx(TVREG_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP");
    ASSERT_NE(key, nullptr);
    // The value holds a whole command line: the probe writes the mark file given as its last
    // argument, and that file proves that the program ran.
    ASSERT_TRUE(TV_RegSetStrValue(key, "StackProgram", ("core32_probe mark " + mark).c_str(), 0));
    TV_RegCloseKey(key);

    CORE_ProcessDetach();
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
    EXPECT_EQ(CORE_LastStackCommand(), "core32_probe mark " + mark);
    // The probe may have made the file and not yet written it: wait for the text.
    std::string text;
    for (int i = 0; i < 500 && (text = tvtest::ReadHostFile(mark)) != "started\n"; ++i) usleep(10000);
    EXPECT_EQ(text, "started\n");

    // The tests after this one expect the default stack program again.
    HKEY hive = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\TCPIP", 0, KEY_ALL_ACCESS, &hive), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(hive, "StackProgram"), ERROR_SUCCESS);
    RegCloseKey(hive);
    CORE_ProcessDetach();
    ASSERT_TRUE(CORE_ProcessAttach(CoreModule()));
}

TEST(CoreStartup, ASecondLoadInTheSystemStartsNothing) {
    Holder second;
    // A count of 1 shows that the probe was not the first to load the library, and that its load
    // is finished before the command is checked.
    EXPECT_EQ(second.CountSeen(), 1);
    EXPECT_EQ(CORE_LastStackCommand(), "Zarn32.EXE") << "only the first process starts it";
    second.Release();
}

TEST(CoreStartup, ExportsAreBoundByOrdinal) {
    HMODULE core = CoreModule();
    ASSERT_NE(core, nullptr);
    struct Export {
        int ordinal;
        const char* name;
    };
    // Callers may bind by number alone, so an ordinal must keep leading to the same function.
    // Looking up each entry by number and by name and comparing the addresses catches a number
    // that has moved.
    constexpr Export kExports[] = {{2, "tv_code"},           {3, "tv_checksum"},   {13, "WRITE_inistring"},
                                   {14, "GET_inistring"},    {15, "tv_escape"},    {16, "tv_unescape"},
                                   {19, "TV_gethostent"},    {25, "TV_getservent"}, {31, "tv_cfgcode"},
                                   {140, "TVGetGrandChild"}, {230, "TVGetOS"},     {231, "TVSilentSave"},
                                   {814, "INTGetLanguageID"}, {828, "TVstrpbrk"},  {4000, "TVEnableHourglass"},
                                   {5000, "TVCenterWindow"}, {5081, "TVCfgGetName"}, {5202, "TVINetDIsAppEnabled"},
                                   {5300, "TV_GetRefCount"}, {5334, "TV_RegOpenKeyEx"},
                                   {40, "TVGetSaveFileName"}, {41, "TVGetOpenFileName"}, {42, "FileCommonDlgHook"},
                                   {43, "TVGetSaveFileNameWrapper"}, {44, "TVGetOpenFileNameWrapper"},
                                   {45, "TVChooseFont"}, {46, "FontCommonDlgHook"}, {47, "TVGetSaveFileName2"},
                                   {48, "TVGetOpenFileName2"}, {900, "TVPrintSetup"},
                                   {901, "TVGetPrivateProfilePrintSetup"}};
    for (const Export& e : kExports) {
        // An ordinal is passed in place of the name pointer, as a small integer.
        FARPROC byOrdinal = GetProcAddress(core, MAKEINTRESOURCE(e.ordinal));
        EXPECT_NE(byOrdinal, nullptr) << e.ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(core, e.name)) << e.name;
    }
}

TEST(CoreStartup, StackWindowCheckWithoutTheStackWindow) {
    EXPECT_EQ(StackWindowFind(), nullptr) << "no instance remembered";
    EXPECT_FALSE(StackWindowAttach(nullptr));
    // Succeeds without a stack window because loading the library is enough, but it does not count
    // as attached, so the detach below returns false.
    EXPECT_TRUE(StackWindowAttach(CoreModule())) << "the library loads";
    EXPECT_EQ(StackWindowFind(), nullptr);
    EXPECT_FALSE(StackWindowDetach()) << "never attached: no stack window";
}

TEST(CoreStartup, StackWindowCheckFindsTheStackWindow) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ZarnClass";
    // The class may be left from an earlier test, so finding it registered is accepted.
    ASSERT_TRUE(RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    HWND stack = CreateWindowExA(0, "ZarnClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(StackWindowAttach(CoreModule()));
    EXPECT_EQ(StackWindowFind(), stack);
    // Once the window has been found, a second attach is refused until the detach.
    EXPECT_FALSE(StackWindowAttach(CoreModule())) << "attached already";
    EXPECT_TRUE(StackWindowDetach());
    DestroyWindow(stack);
    EXPECT_EQ(StackWindowFind(), nullptr) << "a window that went is forgotten";
    EXPECT_FALSE(StackWindowDetach());
}

TEST(CoreStartup, WinSockProbeFindsAnotherStackAndBalancesItsStart) {
    // The host's sockets are not the maker's stack: the older family would
    // start the stack program.
    WSADATA data{};
    // WinSock counts its starts per process, and each one needs its own cleanup. This start is the
    // test's own.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(CORE_ProbeWinSock(), 0);
    EXPECT_EQ(CORE_ProbeWinSock(), 0);
    // The probe's own starts were cleaned up: only this test's remains.
    EXPECT_EQ(WSACleanup(), 0);
    // Fails because the count is back at zero; a start left behind by the probe would let this
    // call succeed.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}
