/*
 * Converts between 64-bit file times in UTC, calendar fields, local file times and packed FAT
 * dates. A file time is joined into one tick count, split into whole days and a rest, and the day
 * number goes through a pair of inverse calendar functions that count from 1970. The FAT
 * conversions are built on the SYSTEMTIME ones, so range checks made there cover both. No state is
 * kept, though the local conversions read the clock and time zone at each call.
 */
#include <platform/kernel.h>

#include <ctime>

namespace {

// A tick is 100 nanoseconds, so a millisecond is 10000 ticks.
constexpr ULONGLONG kTicksPerSecond = 10000000ull;
constexpr ULONGLONG kTicksPerDay = kTicksPerSecond * 86400ull;
// Days from 1 January 1601 to 1 January 1970.
constexpr long long kDaysTo1970 = 134774;

// The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
ULONGLONG ToTicks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(ULONGLONG v) { return {static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)}; }

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so that a leap day falls at the end of its year: January 1601
    // belongs to year 1600.
    y -= m <= 2;
    // Rounds down for negative years too: -1 gives era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The month term gives the days before a month counted from March: 0, 31, 61 and so on. For 1
    // January 1601 it gives 306, era is 4, and the result is 4 * 146097 + 306 - 719468 = -134774,
    // which kDaysTo1970 brings to 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long* y, unsigned* m, unsigned* d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era. Day 0 becomes doe 135080, then yoe 369 and doy 306, which is 1 January 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must already be 1 to 12, as it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Seconds to add to universal time for local time now. Windows converts
// file times with the current bias, not the one in force at that time.
long long LocalBiasTicks() {
    // tm_gmtoff is in seconds east of UTC, so one hour ahead gives 36000000000 ticks and zones to
    // the west give a negative number.
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return static_cast<long long>(local.tm_gmtoff) * static_cast<long long>(kTicksPerSecond);
}

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // Values with the top bit set are refused, which keeps the tick count within the signed 64-bit
    // range.
    if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG ticks = ToTicks(*lpFileTime);
    const long long days = static_cast<long long>(ticks / kTicksPerDay);
    ULONGLONG rest = ticks % kTicksPerDay;
    long long y;
    unsigned m, d;
    CivilFromDays(days - kDaysTo1970, &y, &m, &d);
    lpSystemTime->wYear = static_cast<WORD>(y);
    lpSystemTime->wMonth = static_cast<WORD>(m);
    lpSystemTime->wDay = static_cast<WORD>(d);
    // 1 January 1601 was a Monday.
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    lpSystemTime->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    rest %= kTicksPerSecond * 3600;
    lpSystemTime->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60));
    rest %= kTicksPerSecond * 60;
    lpSystemTime->wSecond = static_cast<WORD>(rest / kTicksPerSecond);
    rest %= kTicksPerSecond;
    lpSystemTime->wMilliseconds = static_cast<WORD>(rest / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
    // The order matters: the month is checked before DaysInMonth uses it. wDayOfWeek is not looked
    // at.
    if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysTo1970;
    const ULONGLONG ticks = static_cast<ULONGLONG>(days) * kTicksPerDay +
                            (st->wHour * 3600ull + st->wMinute * 60ull + st->wSecond) * kTicksPerSecond +
                            st->wMilliseconds * 10000ull;
    *lpFileTime = FromTicks(ticks);
    return TRUE;
}

// A negative bias becomes a large unsigned number, and the wrapping addition then subtracts it
// correctly.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpLocalFileTime = FromTicks(ToTicks(*lpFileTime) + static_cast<ULONGLONG>(LocalBiasTicks()));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpFileTime || !lpLocalFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileTime = FromTicks(ToTicks(*lpLocalFileTime) - static_cast<ULONGLONG>(LocalBiasTicks()));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const ULONGLONG x = ToTicks(*a), y = ToTicks(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The year has seven bits counted from 1980, hence the limit of 2107. Seconds are kept in steps of
// two, so 59 is stored as 29 and reads back as 58. `st` is read only once the conversion has
// succeeded.
BOOL FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime) {
    SYSTEMTIME st;
    if (!lpFatDate || !lpFatTime || !FileTimeToSystemTime(lpFileTime, &st) || st.wYear < 1980 || st.wYear > 2107) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
    *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
    return TRUE;
}

// The bit fields can hold values that are no date, such as month 0 or second 62;
// SystemTimeToFileTime refuses those, and a null result pointer too.
BOOL DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
    st.wMonth = static_cast<WORD>((wFatDate >> 5) & 0x0f);
    st.wDay = static_cast<WORD>(wFatDate & 0x1f);
    st.wHour = static_cast<WORD>(wFatTime >> 11);
    st.wMinute = static_cast<WORD>((wFatTime >> 5) & 0x3f);
    st.wSecond = static_cast<WORD>((wFatTime & 0x1f) * 2);
    return SystemTimeToFileTime(&st, lpFileTime);
}
