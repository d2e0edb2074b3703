// Clocks, the time zone and sleeping.
#include <platform/kernel.h>
#include <platform/internal/loop.h>

#include "kernel/process_internal.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <unistd.h>

namespace platform::kernel {
namespace {

// 10 MHz, as Windows uses: a caller that multiplies counts by 1000 before
// dividing stays far from overflow.
constexpr LONGLONG kPerformanceFrequency = 10'000'000;

std::mutex g_clockRequestLock;
std::optional<ClockRequest> g_clockRequest;

std::uint64_t Nanoseconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

void ToSystemTime(const std::tm& tm, long nanoseconds, LPSYSTEMTIME st) {
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);  // no leap seconds on Windows
    st->wMilliseconds = static_cast<WORD>(nanoseconds / 1'000'000);
}

void Now(LPSYSTEMTIME st, bool local) {
    if (!st) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (local) {
        localtime_r(&ts.tv_sec, &tm);
    } else {
        gmtime_r(&ts.tv_sec, &tm);
    }
    ToSystemTime(tm, ts.tv_nsec, st);
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool Valid(const SYSTEMTIME* st) {
    return st && st->wYear >= 1601 && st->wYear <= 30827 && st->wMonth >= 1 && st->wMonth <= 12 && st->wDay >= 1 &&
           st->wDay <= DaysInMonth(st->wYear, st->wMonth) && st->wHour < 24 && st->wMinute < 60 &&
           st->wSecond < 60 && st->wMilliseconds < 1000;
}

BOOL RefuseClock(const SYSTEMTIME* st, bool universal) {
    if (!Valid(st)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> guard(g_clockRequestLock);
        g_clockRequest = ClockRequest{*st, universal};
    }
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
}

struct Offset {
    long seconds;  // east of UTC
    bool daylight;
};

Offset OffsetAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

void CopyName(const char* name, WCHAR* out) {
    std::size_t k = 0;
    for (; name && name[k] && k < 31; ++k) out[k] = static_cast<BYTE>(name[k]);
    out[k] = 0;
}

// A change of rule as Windows states it: month, weekday, which such weekday
// of the month (5 = the last) and the wall time just before the change.
void RuleOf(std::time_t change, long offsetBefore, LPSYSTEMTIME rule) {
    std::time_t wall = change + offsetBefore;
    std::tm tm{};
    gmtime_r(&wall, &tm);
    std::memset(rule, 0, sizeof *rule);
    rule->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    rule->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    int week = (tm.tm_mday - 1) / 7 + 1;
    if (tm.tm_mday + 7 > DaysInMonth(tm.tm_year + 1900, tm.tm_mon + 1)) week = 5;
    rule->wDay = static_cast<WORD>(week);
    rule->wHour = static_cast<WORD>(tm.tm_hour);
    rule->wMinute = static_cast<WORD>(tm.tm_min);
}

// The first moment after `from` (within a year) at which daylight saving
// starts (`toDaylight`) or ends; 0 when it does not.
std::time_t NextChange(std::time_t from, bool toDaylight) {
    constexpr std::time_t kDay = 86400;
    for (std::time_t day = from; day < from + 370 * kDay; day += kDay) {
        if (OffsetAt(day + kDay).daylight != toDaylight) continue;
        if (OffsetAt(day).daylight == toDaylight) continue;
        std::time_t lo = day, hi = day + kDay;  // lo before, hi after
        while (hi - lo > 1) {
            std::time_t mid = lo + (hi - lo) / 2;
            (OffsetAt(mid).daylight == toDaylight ? hi : lo) = mid;
        }
        return hi;
    }
    return 0;
}

}  // namespace

std::optional<ClockRequest> LastClockRequest() {
    std::lock_guard<std::mutex> guard(g_clockRequestLock);
    return g_clockRequest;
}

}  // namespace platform::kernel

using namespace platform::kernel;

DWORD GetTickCount(void) {
    // Tests drive timers by a simulated clock; programs must see the same
    // time their timers follow.
    if (platform::loop::IsClockSimulated()) return platform::loop::TickCount();
    // Time since the machine started, sleep included; wraps after 49.7 days.
    return static_cast<DWORD>(Nanoseconds(CLOCK_BOOTTIME) / 1'000'000u);
}

DWORD GetCurrentTime(void) { return GetTickCount(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(Nanoseconds(CLOCK_MONOTONIC) / 100u);
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    lpFrequency->QuadPart = kPerformanceFrequency;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) { Now(lpSystemTime, true); }
void GetSystemTime(LPSYSTEMTIME lpSystemTime) { Now(lpSystemTime, false); }
BOOL SetLocalTime(const SYSTEMTIME* lpSystemTime) { return RefuseClock(lpSystemTime, false); }
BOOL SetSystemTime(const SYSTEMTIME* lpSystemTime) { return RefuseClock(lpSystemTime, true); }

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION tzi) {
    if (!tzi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    std::memset(tzi, 0, sizeof *tzi);
    tzset();
    const std::time_t now = std::time(nullptr);
    const Offset current = OffsetAt(now);
    const std::time_t toDaylight = NextChange(now, true);
    const std::time_t toStandard = NextChange(now, false);
    CopyName(tzname[0], tzi->StandardName);
    CopyName(tzname[1], tzi->DaylightName);
    if (!toDaylight || !toStandard) {
        tzi->Bias = static_cast<LONG>(-current.seconds / 60);
        return TIME_ZONE_ID_UNKNOWN;
    }
    // Offsets on either side of the changes.
    const long standard = OffsetAt(toStandard).seconds;
    const long daylight = OffsetAt(toDaylight).seconds;
    tzi->Bias = static_cast<LONG>(-standard / 60);
    tzi->StandardBias = 0;
    tzi->DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
    RuleOf(toDaylight, standard, &tzi->DaylightDate);
    RuleOf(toStandard, daylight, &tzi->StandardDate);
    return current.daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) pause();
    }
    timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1'000'000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

DWORD SleepEx(DWORD dwMilliseconds, BOOL) {
    // No asynchronous procedure calls are ever queued here, so an alertable
    // sleep always runs its full time.
    Sleep(dwMilliseconds);
    return 0;
}
