/*
 * Checks the calls that tell a program about its surroundings: clocks and time zone, environment
 * variables, computer and user name, reported system version, and debug output. Most tests change
 * something on the host side, such as TZ, PATH or the log setting, call the Win32-style function,
 * and compare its answer with the C library or a fixed value. These settings belong to the whole
 * process, so tests that change them put them back or remove them for the tests that follow.
 */
#include <platform/kernel.h>

#include "kernel/process_internal.h"

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

using namespace platform::kernel;

namespace {

// Sets TZ for the life of the scope.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", tz, 1);
        // The C library keeps the zone it last read, so it has to be told to read TZ again, both
        // here and after the old value is restored.
        tzset();
    }
    ~TimeZone() {
        if (saved_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", saved_.c_str(), 1);
        }
        tzset();
    }

private:
    std::string saved_;
};

// Keeps only the low byte of each character, which is enough for plain ASCII zone names such as
// EST.
std::string Narrow(const WCHAR* w) {
    std::string s;
    while (*w) s += static_cast<char>(*w++);
    return s;
}

}  // namespace

TEST(Time, TickCountAndPerformanceCounterMoveForward) {
    DWORD t1 = GetTickCount();
    LARGE_INTEGER c1, c2, f;
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    Sleep(20);
    DWORD t2 = GetTickCount();
    ASSERT_TRUE(QueryPerformanceCounter(&c2));
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 10000000);
    // The unsigned difference stays right even if the 32-bit tick count wraps between the two
    // calls. One millisecond less than the sleep is allowed, since both readings are whole
    // milliseconds.
    EXPECT_GE(static_cast<DWORD>(t2 - t1), 19u);
    // At 10,000,000 counts a second, a fiftieth is 200,000 counts, the 20 ms of the sleep.
    EXPECT_GE(c2.QuadPart - c1.QuadPart, f.QuadPart / 50);
    EXPECT_LE(static_cast<DWORD>(GetCurrentTime() - t2), 1000u);
    EXPECT_EQ(SleepEx(0, TRUE), 0u);
}

TEST(Time, SystemTimeIsTheUniversalClock) {
    TimeZone tz("UTC0");
    SYSTEMTIME utc, local;
    std::time_t before = std::time(nullptr);
    GetSystemTime(&utc);
    GetLocalTime(&local);
    std::tm tm{};
    gmtime_r(&before, &tm);
    EXPECT_EQ(utc.wYear, tm.tm_year + 1900);
    EXPECT_EQ(utc.wMonth, tm.tm_mon + 1);
    EXPECT_EQ(utc.wDayOfWeek, tm.tm_wday);
    EXPECT_LT(utc.wMilliseconds, 1000);
    EXPECT_EQ(local.wYear, utc.wYear);
    EXPECT_EQ(local.wHour, utc.wHour);
}

TEST(Time, LocalTimeFollowsTheTimeZone) {
    TimeZone tz("XYZ-5:30");  // 5.5 hours east
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    // In a POSIX TZ value a minus sign means east of Greenwich, so local time runs ahead by 5 * 60
    // + 30 = 330 minutes.
    int minutes = (local.wHour * 60 + local.wMinute) - (utc.wHour * 60 + utc.wMinute);
    // Brings the difference back into one day. With 20:00 universal and 01:30 local it is 90 -
    // 1200 = -1110, and adding 1440 gives 330.
    minutes = (minutes + 24 * 60) % (24 * 60);
    // The clocks are read one after the other, so a minute may turn between them and give 331.
    EXPECT_TRUE(minutes == 330 || minutes == 331) << minutes;
}

TEST(Time, SettingTheClockIsRefusedButRecorded) {
    SYSTEMTIME st{1998, 1, 0, 15, 12, 0, 0, 0};
    SetLastError(0);
    EXPECT_FALSE(SetSystemTime(&st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    auto request = LastClockRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->universal);
    // The structure is eight 16-bit fields without gaps, so comparing its bytes compares exactly
    // its fields.
    EXPECT_EQ(std::memcmp(&request->time, &st, sizeof st), 0);

    EXPECT_FALSE(SetLocalTime(&st));
    EXPECT_FALSE(LastClockRequest()->universal);

    // 1999 was no leap year, so 29 February does not exist. The bad date is reported as such and
    // not as a missing privilege.
    SYSTEMTIME impossible{1999, 2, 0, 29, 0, 0, 0, 0};
    EXPECT_FALSE(SetLocalTime(&impossible));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetSystemTime(nullptr));
}

TEST(Time, TimeZoneInformationStatesTheRules) {
    {
        TimeZone tz("EST5EDT,M3.2.0,M11.1.0");
        TIME_ZONE_INFORMATION tzi;
        DWORD id = GetTimeZoneInformation(&tzi);
        // Which of the two comes back depends on the day the test is run; the rules checked below
        // do not.
        EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
        // The bias is what is added to local time to get universal time, in minutes: 5 hours west
        // is 300, and daylight time adds -60, making 240.
        EXPECT_EQ(tzi.Bias, 300);
        EXPECT_EQ(tzi.StandardBias, 0);
        EXPECT_EQ(tzi.DaylightBias, -60);
        EXPECT_EQ(Narrow(tzi.StandardName), "EST");
        EXPECT_EQ(Narrow(tzi.DaylightName), "EDT");
        // Second Sunday of March at 2:00, first Sunday of November at 2:00.
        EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
        // In these rules wDay is not a date but says which such weekday of the month is meant: 2
        // with day of week 0 is the second Sunday.
        EXPECT_EQ(tzi.DaylightDate.wDay, 2);
        EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0);
        EXPECT_EQ(tzi.DaylightDate.wHour, 2);
        EXPECT_EQ(tzi.StandardDate.wMonth, 11);
        EXPECT_EQ(tzi.StandardDate.wDay, 1);
        EXPECT_EQ(tzi.StandardDate.wHour, 2);
    }
    {
        TimeZone tz("UTC0");
        TIME_ZONE_INFORMATION tzi;
        EXPECT_EQ(GetTimeZoneInformation(&tzi), static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN));
        EXPECT_EQ(tzi.Bias, 0);
        // Month 0 marks a zone that has no changeover dates.
        EXPECT_EQ(tzi.StandardDate.wMonth, 0);
    }
}

TEST(Environment, GetSetAndDeleteWhateverTheCase) {
    ASSERT_TRUE(SetEnvironmentVariable("TV_Test_Var", "value"));
    char buffer[32];
    // On success the result is the length without the terminator, 5 for this value. When the
    // buffer is too small it is the size needed, 6, so a result below the buffer size means
    // success.
    EXPECT_EQ(GetEnvironmentVariable("tv_test_var", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "value");
    // Too small: the size needed, terminator included.
    EXPECT_EQ(GetEnvironmentVariable("TV_TEST_VAR", buffer, 5), 6u);
    EXPECT_EQ(GetEnvironmentVariable("TV_TEST_VAR", nullptr, 0), 6u);
    // Setting through another spelling keeps the existing name.
    ASSERT_TRUE(SetEnvironmentVariable("TV_TEST_VAR", "caf\xE9"));
    EXPECT_STREQ(std::getenv("TV_Test_Var"), "caf\xC3\xA9");  // the host holds UTF-8
    EXPECT_EQ(GetEnvironmentVariable("TV_TEST_VAR", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "caf\xE9");

    ASSERT_TRUE(SetEnvironmentVariable("tv_TEST_var", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariable("TV_Test_Var", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    // An equals sign separates name from value in the environment, so it cannot be part of a name.
    EXPECT_FALSE(SetEnvironmentVariable("A=B", "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEnvironmentVariable("", "x"));
}

TEST(Environment, PathIsAWindowsListForProgramsAndAHostListForTheHost) {
    const std::string saved = std::getenv("PATH");
    setenv("PATH", ("/usr/bin:/bin:" + tvtest::DriveC() + "/Tools").c_str(), 1);
    char buffer[4096];
    ASSERT_GT(GetEnvironmentVariable("Path", buffer, sizeof buffer), 0u);
    // Folders inside the sandbox's drive appear under C:, while other host folders appear under
    // Z:, which starts at the host's root. The separator changes from colon to semicolon.
    EXPECT_STREQ(buffer, "Z:\\usr\\bin;Z:\\bin;C:\\Tools");

    // A program puts its folder in front, as installers do. A folder that
    // no other test makes: an existing one would give its own spelling.
    const std::string value = std::string("C:\\PREPENDED\\;") + buffer;
    ASSERT_TRUE(SetEnvironmentVariable("PATH", value.c_str()));
    EXPECT_EQ(std::string(std::getenv("PATH")), tvtest::DriveC() + "/PREPENDED:/usr/bin:/bin:" + tvtest::DriveC() + "/Tools");
    char expanded[4096];
    ExpandEnvironmentStrings("%PATH%", expanded, sizeof expanded);
    // The trailing backslash given above is gone, because the value is rebuilt from the host's
    // list, which does not keep it.
    EXPECT_STREQ(expanded, "C:\\PREPENDED;Z:\\usr\\bin;Z:\\bin;C:\\Tools");

    // Programs are still found through the host's folders.
    PROCESS_INFORMATION pi;
    STARTUPINFO si{};
    si.cb = sizeof si;
    // A writable array, as CreateProcess may modify its command line. The name is in capitals with
    // an extension, yet has to lead to the host's own program.
    char line[] = "TRUE.EXE";
    EXPECT_TRUE(CreateProcess(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    setenv("PATH", saved.c_str(), 1);
}

TEST(Environment, ExpandsKnownVariablesOnly) {
    SetEnvironmentVariable("TV_EXPAND", "val");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%TV_EXPAND%\\a", "val\\a"},     {"%tv_expand%", "val"},
        {"%TV_NOPE%x", "%TV_NOPE%x"},     {"50%", "50%"},
        {"%TV_EXPAND%%TV_EXPAND%", "valval"}, {"%%", "%%"},
        {"a%TV_NOPE%%TV_EXPAND%", "a%TV_NOPE%val"}, {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[64];
        // The result counts the terminator: the first case expands to 5 characters and returns 6.
        // An unknown name stays as written, percent signs included, and a known one right after it
        // is still expanded.
        EXPECT_EQ(ExpandEnvironmentStrings(c.in, buffer, sizeof buffer), std::strlen(c.out) + 1) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
    char small[4] = "xyz";
    // The text val! needs 5 bytes and only 4 are there. The size needed is returned and the buffer
    // keeps its old content.
    EXPECT_EQ(ExpandEnvironmentStrings("%TV_EXPAND%!", small, sizeof small), 5u);
    EXPECT_STREQ(small, "xyz");
    SetEnvironmentVariable("TV_EXPAND", nullptr);
}

TEST(Names, ComputerAndUserName) {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    for (const char* p = name; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << name;
    DWORD tiny = 1;
    // A name of no characters would fit into one byte, so the failure can be expected only for a
    // longer one. The size then asked for includes the terminator, unlike the size reported on
    // success.
    if (size > 0) {
        EXPECT_FALSE(GetComputerName(name, &tiny));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(tiny, size + 1);
    }

    char user[1024];
    DWORD userSize = sizeof user;
    ASSERT_TRUE(GetUserName(user, &userSize));
    EXPECT_EQ(userSize, std::strlen(user) + 1);  // counts the terminator
    EXPECT_GT(std::strlen(user), 0u);
    DWORD one = 1;
    EXPECT_FALSE(GetUserName(user, &one));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(one, userSize);
}

TEST(Version, ReportsWindowsNt4Build1381) {
    DWORD v = GetVersion();
    // The low word holds the major version in its low byte and the minor in its high byte; the
    // high word holds the build. A clear top bit marks the NT family.
    EXPECT_EQ(LOBYTE(LOWORD(v)), 4);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 0);
    EXPECT_EQ(HIWORD(v), 1381);
    EXPECT_EQ(v & 0x80000000u, 0u);

    OSVERSIONINFO vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
    ASSERT_TRUE(GetVersionEx(&vi));
    EXPECT_EQ(vi.dwMajorVersion, 4u);
    EXPECT_EQ(vi.dwMinorVersion, 0u);
    EXPECT_EQ(vi.dwBuildNumber, 1381u);
    EXPECT_EQ(vi.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

    OSVERSIONINFOEX ex{};
    // The size field tells the call which structure it was given, so it must be set first. Only
    // the longer form has room for the service pack.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionEx(reinterpret_cast<LPOSVERSIONINFO>(&ex)));
    EXPECT_EQ(ex.wServicePackMajor, 6);

    OSVERSIONINFO bad{};
    bad.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionEx(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_EQ(si.dwProcessorType, static_cast<DWORD>(PROCESSOR_INTEL_PENTIUM));
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_GT(si.dwPageSize, 0u);
    EXPECT_EQ(si.dwAllocationGranularity, 0x10000u);
}

TEST(DebugOutput, OneLinePerCallWithTheProcessId) {
    const std::string log = tvtest::SandboxDir() + "/debug.log";
    setenv("TARVIC_DEBUG_LOG", log.c_str(), 1);
    SetLastError(1234);
    OutputDebugString("TVERR: ");
    // Expected as a line of its own: each call with text makes one line, even if the program meant
    // it as the rest of the line before.
    OutputDebugString("(File: x Line: 7)");
    OutputDebugString("\n");
    EXPECT_EQ(GetLastError(), 1234u);  // untouched
    // The line end at the very end is dropped, while the one inside is written as \x0A, so one
    // call cannot look like two. The call with only a line end and the one with null leave
    // nothing.
    OutputDebugString("two\nlines\r\n");
    OutputDebugString("\x1B[31mred caf\xE9");
    OutputDebugString(nullptr);
    int rc = tvtest::RunInChild([] {
        OutputDebugString("from the child");
        return 0;
    });
    EXPECT_EQ(rc, 0);
    unsetenv("TARVIC_DEBUG_LOG");

    const std::string me = "[" + std::to_string(getpid()) + " " + program_invocation_short_name + "] ";
    const std::string text = tvtest::ReadHostFile(log);
    const std::string expected = me + "TVERR: \n" + me + "(File: x Line: 7)\n" + me + "two\\x0Alines\n" + me +
                                 "\\x1B[31mred caf\xC3\xA9\n";
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    const std::string child = text.substr(expected.size());
    EXPECT_NE(child.find("from the child\n"), std::string::npos);
    // Neither half of the test may rely on order: the child's text must be there, and the parent's
    // prefix must not appear again after its own four lines.
    EXPECT_EQ(child.find(me), std::string::npos);  // the child's own pid
}

TEST(DebugOutput, DefaultsToTheRuntimeFolderOrStandardError) {
    unsetenv("TARVIC_DEBUG_LOG");
    OutputDebugString("to the default log");
    const std::string text = tvtest::ReadHostFile(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tarvic-debug.log");
    EXPECT_NE(text.find("] to the default log\n"), std::string::npos);

    // A single dash selects standard error instead of a file. The variable is removed again after
    // the capture, so later output goes to the default log.
    setenv("TARVIC_DEBUG_LOG", "-", 1);
    testing::internal::CaptureStderr();
    OutputDebugString("to stderr");
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("TARVIC_DEBUG_LOG");
    EXPECT_NE(err.find("] to stderr\n"), std::string::npos);
}
