/*
 * Exercises per-thread errors, the error mode, the handle table and the translation between
 * Windows paths and host paths. The path tests lean on state of the whole process: drive folders
 * come from TARVIC_DRIVE_ variables and relative paths from the current directory, so a test that
 * changes either undoes it. Several create a file in one spelling and ask for it in another, since
 * the result takes the spelling found on disk.
 */
#include <platform/kernel.h>

#include "kernel/handles.h"
#include "kernel/hostpath.h"

#include <tvtest/sandbox.h>

#include <filesystem>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <thread>

using namespace platform::kernel;

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The new thread must start with ERROR_SUCCESS although its parent has just set an error.
    // Joining before the last check makes sure the thread's own error was set by then.
    std::thread other([] {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ErrorMode, ReturnsPreviousMode) {
    // Puts the mode at a known 0; what this call returns depends on earlier code and is not
    // checked.
    SetErrorMode(0);
    EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), 0u);
    EXPECT_EQ(SetErrorMode(0), static_cast<UINT>(SEM_NOOPENFILEERRORBOX));
}

namespace {
// Counts its destruction in an int the test owns, which shows when the last reference goes. The
// int must outlive the object.
struct Probe : KernelObject {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(Handles, CloseReleasesObjectAndRejectsStaleHandle) {
    int deaths = 0;
    HANDLE h = InsertHandle(std::make_shared<Probe>(&deaths));
    ASSERT_NE(h, nullptr);
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(h), 0xffffffffu);
    // The result is gone at the end of the statement. Kept in a variable, it could hold the Probe
    // alive past CloseHandle and leave deaths at 0.
    EXPECT_NE(LookupHandleAs<Probe>(h), nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(deaths, 1);
    // Cleared so that the error read below must come from the second close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(Handles, DuplicateKeepsObjectAliveUntilLastClose) {
    int deaths = 0;
    HANDLE h = InsertHandle(std::make_shared<Probe>(&deaths));
    HANDLE copy = nullptr;
    // The access argument of 0 is ignored because of DUPLICATE_SAME_ACCESS.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_EQ(deaths, 1);
}

TEST(HostPath, DriveLettersSeparatorsAndCase) {
    const std::string c = tvtest::DriveC();
    tvtest::WriteHostFile(c + "/Tarvic/TELNET.CFG", "x");
    struct Case {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\Tarvic\\TELNET.CFG", c + "/Tarvic/TELNET.CFG"},
        {"c:/tarvic/telnet.cfg", c + "/Tarvic/TELNET.CFG"},
        {"C:\\TARVIC\\new.cfg", c + "/Tarvic/new.cfg"},
        {"C:\\Tarvic\\..\\..\\..\\etc", c + "/etc"},
        {"Z:\\tmp", "/tmp"},
    };
    // Names that exist take their spelling from disk, while new.cfg keeps the caller's. The first
    // ".." leaves Tarvic and the other two stay at the drive's root, so the result is etc inside
    // drive C's folder, not the host's /etc.
    for (const auto& k : cases) EXPECT_EQ(HostPath(k.windows), k.host) << k.windows;
    // A drive without a folder and a network share both give an empty string.
    EXPECT_EQ(HostPath("Q:\\nothing"), "");
    EXPECT_EQ(HostPath("\\\\server\\share"), "");
}

// Drive folders are kept between calls, but follow their variables as
// they change; drive C's folder is made when it moves.
TEST(HostPath, DriveFoldersFollowTheirVariables) {
    const std::string c = tvtest::DriveC();
    const std::string other = tvtest::SandboxDir() + "/other drive";
    EXPECT_EQ(HostPath("D:\\x"), "");
    setenv("TARVIC_DRIVE_D", other.c_str(), 1);
    EXPECT_EQ(HostPath("D:\\x"), other + "/x");
    // The slash at the end must not be doubled, and the lower-case letter below reads the same
    // variable.
    setenv("TARVIC_DRIVE_D", (other + "2/").c_str(), 1);
    EXPECT_EQ(HostPath("d:\\x"), other + "2/x");
    unsetenv("TARVIC_DRIVE_D");
    EXPECT_EQ(HostPath("D:\\x"), "");

    const std::string moved = tvtest::SandboxDir() + "/moved c";
    setenv("TARVIC_DRIVE_C", moved.c_str(), 1);
    EXPECT_EQ(HostPath("C:\\A.CFG"), moved + "/A.CFG");
    EXPECT_TRUE(std::filesystem::is_directory(moved));
    EXPECT_EQ(WindowsDirectory(), "C:\\WINDOWS");
    EXPECT_TRUE(std::filesystem::is_directory(moved + "/WINDOWS"));
    unsetenv("TARVIC_DRIVE_C");
    EXPECT_EQ(HostPath("C:\\A.CFG"), c + "/A.CFG");
}

// Drive C holds stored passwords, traces and captures: the folders the
// suite makes for it are its user's alone, from its default place under
// XDG_DATA_HOME down to the Windows folder; a folder that exists is kept.
TEST(HostPath, DriveCFoldersTheSuiteMakesAreItsUsersAlone) {
    const std::string data = tvtest::SandboxDir() + "/data home";
    // Puts a variable back on any way out of the test, a failed ASSERT included. It records
    // whether the variable was set, because set but empty differs from unset.
    struct Saved {
        const char* name;
        bool set;
        std::string value;
        // Members are initialised in declaration order, so set is ready for value. The text is
        // copied because a later setenv may invalidate getenv's pointer.
        explicit Saved(const char* n) : name(n), set(std::getenv(n) != nullptr), value(set ? std::getenv(n) : "") {}
        ~Saved() { set ? setenv(name, value.c_str(), 1) : unsetenv(name); }
    } savedData("XDG_DATA_HOME"), savedDrive("TARVIC_DRIVE_C");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    unsetenv("TARVIC_DRIVE_C");
    // A failed stat gives 01000, which lies outside the 0777 mask and so matches no expected mode.
    auto mode = [](const std::string& path) {
        struct stat st{};
        return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 01000u;
    };
    EXPECT_EQ(HostPath("C:\\A.CFG"), data + "/tarvic/c/A.CFG");
    EXPECT_EQ(WindowsDirectory(), "C:\\WINDOWS");
    char system[MAX_PATH];
    EXPECT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    for (const std::string& folder : {data, data + "/tarvic", data + "/tarvic/c", data + "/tarvic/c/WINDOWS",
                                     data + "/tarvic/c/WINDOWS/SYSTEM32"})
        EXPECT_EQ(mode(folder), 0700u) << folder;
    // One made by someone else keeps its mode.
    const std::string other = tvtest::SandboxDir() + "/given c";
    // A umask of 022 leaves 0755 as it is, and it differs from 0700, so a tightened mode would
    // show.
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    setenv("TARVIC_DRIVE_C", other.c_str(), 1);
    EXPECT_EQ(HostPath("C:\\A.CFG"), other + "/A.CFG");
    EXPECT_EQ(mode(other), 0755u);
}

TEST(HostPath, WindowsFormOfHostPaths) {
    const std::string c = tvtest::DriveC();
    EXPECT_EQ(WindowsPath(c + "/Tarvic/A.CFG"), "C:\\Tarvic\\A.CFG");
    // The root keeps its backslash, since a bare "C:" means the current directory on that drive.
    EXPECT_EQ(WindowsPath(c), "C:\\");
    EXPECT_EQ(WindowsPath("/usr/lib"), "Z:\\usr\\lib");
    EXPECT_EQ(WindowsDirectory(), "C:\\WINDOWS");
    EXPECT_TRUE(std::filesystem::is_directory(c + "/WINDOWS"));
}

TEST(HostPath, RelativePathsFollowTheCurrentDirectory) {
    const std::string c = tvtest::DriveC();
    std::filesystem::create_directories(c + "/Work/Sub");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(c + "/Work");
    EXPECT_EQ(HostPath("sub\\file.txt"), c + "/Work/Sub/file.txt");
    // A leading backslash starts at the current drive's root, while "C:" without one continues
    // from the current directory.
    EXPECT_EQ(HostPath("\\root.txt"), c + "/root.txt");
    EXPECT_EQ(HostPath("C:file.txt"), c + "/Work/file.txt");
    // Relative paths stop at the drive's root as absolute ones do.
    EXPECT_EQ(HostPath("..\\..\\..\\up.txt"), c + "/up.txt");
    std::filesystem::current_path(saved);
}

TEST(HostPath, TrailingDotsAndBlanksAreNotPartOfNames) {
    const std::string c = tvtest::DriveC();
    tvtest::WriteHostFile(c + "/Dots/NAME", "x");
    EXPECT_EQ(HostPath("C:\\dots.\\name."), c + "/Dots/NAME");
    EXPECT_EQ(HostPath("C:\\Dots\\name. . "), c + "/Dots/NAME");
    EXPECT_EQ(HostPath("C:\\Dots\\..\\Dots\\.\\NAME"), c + "/Dots/NAME");
    // With the blanks and dots taken off, ".. " and "... " are empty and skipped. Were ".. " a
    // step up, the result would lose Dots.
    EXPECT_EQ(HostPath("C:\\Dots\\.. \\... \\NAME"), c + "/Dots/NAME");
}

TEST(HostPath, NamesAreCodePage1252OnTheWindowsSide) {
    const std::string c = tvtest::DriveC();
    tvtest::WriteHostFile(c + "/Names/M\xC3\xBCller.txt", "x");  // "Müller.txt" in UTF-8
    EXPECT_EQ(HostPath("C:\\Names\\M\xFCller.txt"), c + "/Names/M\xC3\xBCller.txt");
    EXPECT_EQ(HostPath("C:\\NAMES\\M\xDCLLER.TXT"), c + "/Names/M\xC3\xBCller.txt") << "case of \xFC";
    // No such file exists, so the name is only converted: byte 0x80 is U+20AC, three bytes in
    // UTF-8.
    EXPECT_EQ(HostPath("C:\\Names\\\x80.txt"), c + "/Names/\xE2\x82\xAC.txt") << "the euro sign";
    EXPECT_EQ(WindowsPath(c + "/Names/M\xC3\xBCller.txt"), "C:\\Names\\M\xFCller.txt");
    EXPECT_EQ(WindowsPath(c + "/Names/\xE6\x97\xA5.txt"), "C:\\Names\\?.txt") << "not in the code page";
}
