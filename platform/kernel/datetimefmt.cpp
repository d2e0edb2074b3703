// GetDateFormat and GetTimeFormat: Windows format pictures on the locale's
// names and formats.
#include <platform/kernel.h>
#include <platform/locale.h>

#include "kernel/locale_internal.h"

#include <cstring>
#include <ctime>
#include <string>

using namespace platform::kernel;

namespace {

// Sets the last error and yields 0, so a failed check is a single return statement. The value
// cannot be mistaken for success, whose count includes the terminator and is at least 1.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; callers check it first.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// 0 Sunday ... 6 Saturday, as SYSTEMTIME counts.
int DayOfWeek(int y, int m, int d) {
    // January and February count as part of the previous year, so a leap day falls at the end of
    // it. For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a
    // Friday.
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

// Local time. One clock reading supplies both the seconds and the milliseconds, so the two cannot
// disagree.
SYSTEMTIME Now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t;
    localtime_r(&ts.tv_sec, &t);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
    return st;
}

// The width is a minimum and nothing is cut off: 7 at width 2 gives "07", 2024 at width 1 gives
// "2024".
std::string Number(int v, int width) {
    std::string s = std::to_string(v);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

// Only the LOCALE_NOUSEROVERRIDE bit is passed on; the callers' date and time flags would
// otherwise alter the type being asked for.
std::string Item(LCID lcid, LCTYPE type, DWORD flags) {
    std::string s;
    LocaleString(lcid, type | (flags & LOCALE_NOUSEROVERRIDE), s);
    return s;
}

// A size of 0 asks for the length needed and leaves the buffer alone. A buffer that is too small
// gets nothing, not a shortened text.
int Hand(std::string& text, LPSTR out, int cch) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (cch == 0) return needed;
    if (cch < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, text.c_str(), static_cast<std::size_t>(needed));
    return needed;
}

// Copies quoted text ('...', with '' for a quote) from `p`; returns the
// position after it.
const char* Quoted(const char* p, std::string& out) {
    ++p;
    while (*p) {
        if (*p == '\'') {
            // A doubled quote inside quoted text is one quote: 'o''clock' gives o'clock.
            if (p[1] == '\'') {
                out += '\'';
                p += 2;
                continue;
            }
            return p + 1;
        }
        out += *p++;
    }
    // Without a closing quote the rest of the picture is literal, and the returned position is the
    // terminator, which ends the caller's loop.
    return p;
}

}  // namespace

int GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr,
                   int cchDate) {
    constexpr DWORD kAllowed = LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE | DATE_LONGDATE | DATE_USE_ALT_CALENDAR;
    if (cchDate < 0 || (cchDate > 0 && !lpDateStr)) return Fail(ERROR_INVALID_PARAMETER);
    if (!ResolveLocale(Locale)) return Fail(ERROR_INVALID_PARAMETER);
    // These flags select or qualify the locale's own picture, so they contradict a picture given
    // by the caller.
    if ((dwFlags & ~kAllowed) || ((dwFlags & DATE_SHORTDATE) && (dwFlags & DATE_LONGDATE)) ||
        (lpFormat && (dwFlags & (DATE_SHORTDATE | DATE_LONGDATE | LOCALE_NOUSEROVERRIDE)))) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    const SYSTEMTIME date = lpDate ? *lpDate : Now();
    // The month is tested before DaysInMonth uses it as an index. The caller's wDayOfWeek is not
    // consulted; the weekday is worked out from the date.
    if (date.wYear < 1601 || date.wYear > 30827 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1 ||
        date.wDay > DaysInMonth(date.wYear, date.wMonth)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string picture =
        lpFormat ? lpFormat : Item(Locale, dwFlags & DATE_LONGDATE ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE, dwFlags);
    // Day names start on Monday in the locale, on Sunday in SYSTEMTIME.
    const int weekday = (DayOfWeek(date.wYear, date.wMonth, date.wDay) + 6) % 7;
    std::string text;
    for (const char* p = picture.c_str(); *p;) {
        const char c = *p;
        if (c == '\'') {
            p = Quoted(p, text);
            continue;
        }
        // The length of a run of one letter selects the form of the element. The scan stops at the
        // terminator because c is never zero here.
        int run = 0;
        while (p[run] == c) ++run;
        switch (c) {
            case 'd':
                // The day name constants are consecutive, so the weekday serves as an offset from
                // the first: a Friday, 5 in SYSTEMTIME, becomes (5 + 6) % 7 = 4.
                if (run == 1) text += Number(date.wDay, 1);
                else if (run == 2) text += Number(date.wDay, 2);
                else if (run == 3) text += Item(Locale, LOCALE_SABBREVDAYNAME1 + weekday, dwFlags);
                else text += Item(Locale, LOCALE_SDAYNAME1 + weekday, dwFlags);
                break;
            case 'M':
                if (run == 1) text += Number(date.wMonth, 1);
                else if (run == 2) text += Number(date.wMonth, 2);
                else if (run == 3) text += Item(Locale, LOCALE_SABBREVMONTHNAME1 + date.wMonth - 1, dwFlags);
                else text += Item(Locale, LOCALE_SMONTHNAME1 + date.wMonth - 1, dwFlags);
                break;
            case 'y':
                // For 2005, "y" gives 5, "yy" gives 05, and three or more give 2005.
                if (run == 1) text += Number(date.wYear % 100, 1);
                else if (run == 2) text += Number(date.wYear % 100, 2);
                else text += Number(date.wYear, 1);
                break;
            // A run of any length yields the era once.
            case 'g': text += "A.D."; break;
            default: text.append(static_cast<std::size_t>(run), c); break;
        }
        p += run;
    }
    return Hand(text, lpDateStr, cchDate);
}

int GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr,
                   int cchTime) {
    constexpr DWORD kAllowed = LOCALE_NOUSEROVERRIDE | TIME_NOMINUTESORSECONDS | TIME_NOSECONDS |
                               TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
    if (cchTime < 0 || (cchTime > 0 && !lpTimeStr)) return Fail(ERROR_INVALID_PARAMETER);
    if (!ResolveLocale(Locale)) return Fail(ERROR_INVALID_PARAMETER);
    // Unlike the date flags, the TIME_ flags also work on a picture given by the caller, because
    // they act while it is being expanded.
    if ((dwFlags & ~kAllowed) || (lpFormat && (dwFlags & LOCALE_NOUSEROVERRIDE))) return Fail(ERROR_INVALID_FLAGS);
    const SYSTEMTIME time = lpTime ? *lpTime : Now();
    // Only the time fields are checked; the date part may hold anything.
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string picture = lpFormat ? lpFormat : Item(Locale, LOCALE_STIMEFORMAT, dwFlags);
    const bool noMinutes = dwFlags & TIME_NOMINUTESORSECONDS;
    // Leaving out the minutes leaves out the seconds too.
    const bool noSeconds = noMinutes || (dwFlags & TIME_NOSECONDS);
    std::string text;
    // A left-out element takes the separator before it along, and a
    // left-out leading element the one after it.
    std::size_t keptEnd = 0;
    // keptEnd is the text length just after the last element written, and skipLiteral suppresses
    // literals between a dropped leading element and the first kept one.
    bool anyKept = false, skipLiteral = false;
    for (const char* p = picture.c_str(); *p;) {
        const char c = *p;
        if (c == '\'') {
            std::string literal;
            // Quoted runs even when its text is discarded, since it also moves p past the literal.
            p = Quoted(p, literal);
            if (!skipLiteral) text += literal;
            continue;
        }
        int run = 0;
        while (p[run] == c) ++run;
        p += run;
        const bool element = c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
        if (!element) {
            if (!skipLiteral) text.append(static_cast<std::size_t>(run), c);
            continue;
        }
        const bool drop = (c == 'm' && noMinutes) || (c == 's' && noSeconds) ||
                          (c == 't' && (dwFlags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)));
        if (drop) {
            if (anyKept) {
                // With "h:mm:ss" and TIME_NOSECONDS at 3:04, the text is "3:04:" when the seconds
                // come up; cutting back to keptEnd, 4, removes the colon.
                text.resize(keptEnd);
            } else {
                // With "tt h:mm" and TIME_FORCE24HOURFORMAT, the marker is dropped first, the
                // blank after it is skipped, and 15:04 comes out without a leading blank.
                text.clear();
                skipLiteral = true;
            }
            continue;
        }
        skipLiteral = false;
        const int width = run >= 2 ? 2 : 1;
        char kind = c;
        if (kind == 'h' && (dwFlags & TIME_FORCE24HOURFORMAT)) kind = 'H';
        switch (kind) {
            // Hours 0 and 12 both show as 12, and 15 shows as 3.
            case 'h': text += Number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, width); break;
            case 'H': text += Number(time.wHour, width); break;
            case 'm': text += Number(time.wMinute, width); break;
            case 's': text += Number(time.wSecond, width); break;
            case 't': {
                std::string marker = Item(Locale, time.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359, dwFlags);
                // A single "t" takes only the first character of the marker.
                if (run == 1 && marker.size() > 1) marker.resize(1);
                text += marker;
                break;
            }
            default: break;
        }
        // Recorded before any following literal is added, so that a dropped element can take that
        // literal away.
        keptEnd = text.size();
        anyKept = true;
    }
    return Hand(text, lpTimeStr, cchTime);
}
