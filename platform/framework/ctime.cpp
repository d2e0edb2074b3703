// Absolute times and spans: conversions, broken-down parts and formatting.
#include <framework/afx.h>

#include <cstring>
#include <string>

namespace {

// Converts between a time held as whole seconds since 1970 and calendar parts, DOS, system and
// file times, text and archives. Calendar input is read as local time and passes through mktime,
// which brings values out of range into order, such as a 32nd day into the next month; a time it
// cannot represent becomes 0. Reading goes the other way through the C library's local or UTC
// breakdown, from which the single parts and the formatted text are taken.
time_t MakeLocal(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    struct tm atm = {};
    atm.tm_sec = nSec;
    atm.tm_min = nMin;
    atm.tm_hour = nHour;
    atm.tm_mday = nDay;
    atm.tm_mon = nMonth - 1;
    atm.tm_year = nYear - 1900;
    atm.tm_isdst = nDST;
    time_t t = mktime(&atm);
    return t == static_cast<time_t>(-1) ? 0 : t;
}

// Windows file times count 100 ns steps from 1601.
constexpr LONGLONG kFileTimeTo1970 = 116444736000000000LL;

// A null ptm, as a failed breakdown delivers, gives an empty string, so callers can pass the
// result of GetLocalTm straight in.
CString FormatTm(const struct tm* ptm, LPCSTR pFormat) {
    if (ptm == nullptr || pFormat == nullptr) return CString();
    // "%#" (no leading zeros) is the Windows spelling of glibc's "%-".
    std::string fmt(pFormat);
    // The character after each percent sign is stepped over, so in "%%#" the second sign is not
    // taken for the start of a new specification.
    for (size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] == '%') {
            if (fmt[i + 1] == '#') fmt[i + 1] = '-';
            ++i;
        }
    }
    if (fmt.empty()) return CString();
    // strftime gives 0 both for a result that does not fit and for an empty
    // one: the buffer grows until the text fits or is plainly empty.
    std::string buf(256, '\0');
    for (;;) {
        size_t n = strftime(buf.data(), buf.size(), fmt.c_str(), ptm);
        // The size limit ends the loop for a result that really is empty. With a two-character
        // format it is 4224 bytes, so the buffer grows from 256 through 1024 and 4096 to 16384
        // before the empty text is accepted.
        if (n > 0 || buf.size() > 64 * fmt.size() + 4096) return CString(buf.data(), static_cast<int>(n));
        buf.resize(buf.size() * 4);
    }
}

}  // namespace

// Months count from 1. nDST goes to mktime as tm_isdst: positive means daylight time, zero
// standard time, and a negative value lets the library decide.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(MakeLocal(nYear, nMonth, nDay, nHour, nMin, nSec, nDST)) {}

// The date packs years since 1980, month and day into 7, 4 and 5 bits, the time hours, minutes and
// two-second steps into 5, 6 and 5. Thus 0x5A21 is 1 January 2025 and 0x6C2F is 13:33:30.
CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : m_time(MakeLocal((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0xF, wDosDate & 0x1F, wDosTime >> 11,
                       (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2, nDST)) {}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(MakeLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)) {}

// A file time is in UTC, so it is first turned into local parts, the form MakeLocal expects.
// Fractions of a second are dropped.
CTime::CTime(const FILETIME& ft, int nDST) {
    FILETIME local;
    SYSTEMTIME st;
    if (FileTimeToLocalFileTime(&ft, &local) && FileTimeToSystemTime(&local, &st)) {
        m_time = MakeLocal(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
    } else {
        // If the system calls fail, the seconds are computed directly: shift the start to 1970,
        // then divide by the ten million steps in a second. No time zone is involved, as both
        // counts are in UTC.
        LONGLONG t = (static_cast<LONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime);
        m_time = static_cast<time_t>((t - kFileTimeTo1970) / 10000000);
    }
}

CTime CTime::GetCurrentTime() { return CTime(::time(nullptr)); }

// The result is written to the caller's structure instead of a shared static one; null comes back
// for a null ptm or a failed conversion.
struct tm* CTime::GetLocalTm(struct tm* ptm) const {
    if (ptm == nullptr) return nullptr;
    return localtime_r(&m_time, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
    if (ptm == nullptr) return nullptr;
    return gmtime_r(&m_time, ptm);
}

// On failure st is left untouched. The weekday counts from Sunday as 0 here, whereas GetDayOfWeek
// starts at 1.
BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const {
    struct tm atm;
    if (GetLocalTm(&atm) == nullptr) return FALSE;
    st.wYear = static_cast<WORD>(atm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(atm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(atm.tm_wday);
    st.wDay = static_cast<WORD>(atm.tm_mday);
    st.wHour = static_cast<WORD>(atm.tm_hour);
    st.wMinute = static_cast<WORD>(atm.tm_min);
    st.wSecond = static_cast<WORD>(atm.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

namespace {
// The member pointer selects the part, and the offset turns the C library's base into the
// calendar's, such as 1900 for years and 1 for months. A failed conversion gives a plain 0 without
// the offset.
int LocalPart(time_t t, int tm::*field, int offset) {
    struct tm atm = {};
    if (localtime_r(&t, &atm) == nullptr) return 0;
    return atm.*field + offset;
}
}  // namespace

int CTime::GetYear() const { return LocalPart(m_time, &tm::tm_year, 1900); }
int CTime::GetMonth() const { return LocalPart(m_time, &tm::tm_mon, 1); }
int CTime::GetDay() const { return LocalPart(m_time, &tm::tm_mday, 0); }
int CTime::GetHour() const { return LocalPart(m_time, &tm::tm_hour, 0); }
int CTime::GetMinute() const { return LocalPart(m_time, &tm::tm_min, 0); }
int CTime::GetSecond() const { return LocalPart(m_time, &tm::tm_sec, 0); }
int CTime::GetDayOfWeek() const { return LocalPart(m_time, &tm::tm_wday, 1); }

CString CTime::Format(LPCSTR pFormat) const {
    struct tm atm;
    return FormatTm(GetLocalTm(&atm), pFormat);
}

CString CTime::FormatGmt(LPCSTR pFormat) const {
    struct tm atm;
    return FormatTm(GetGmtTm(&atm), pFormat);
}

// Days are printed without padding and the other parts with at least two digits. An unknown letter
// is copied together with its percent sign, and a lone percent sign at the end is kept.
CString CTimeSpan::Format(LPCSTR pFormat) const {
    CString out;
    if (pFormat == nullptr) return out;
    for (const char* p = pFormat; *p; ++p) {
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        CString part;
        switch (*++p) {
        // CString::Format turns %I64d into a 64-bit conversion, so GetDays must return a value of
        // that width.
        case 'D': part.Format("%I64d", GetDays()); break;
        case 'H': part.Format("%02d", GetHours()); break;
        case 'M': part.Format("%02d", GetMinutes()); break;
        case 'S': part.Format("%02d", GetSeconds()); break;
        case '%': part = "%"; break;
        default: part = CString('%') + *p; break;
        }
        out += part;
    }
    return out;
}

// Stored as a LONGLONG, so the archive layout does not depend on the width of time_t.
CArchive& operator<<(CArchive& ar, CTime time) { return ar << static_cast<LONGLONG>(time.GetTime()); }
CArchive& operator>>(CArchive& ar, CTime& rtime) {
    LONGLONG t = 0;
    ar >> t;
    rtime = CTime(static_cast<time_t>(t));
    return ar;
}
// The value is written in whatever type GetTimeSpan returns, which must stay a LONGLONG because
// the extraction operator reads one.
CArchive& operator<<(CArchive& ar, CTimeSpan timeSpan) { return ar << timeSpan.GetTimeSpan(); }
CArchive& operator>>(CArchive& ar, CTimeSpan& rtimeSpan) {
    LONGLONG t = 0;
    ar >> t;
    rtimeSpan = CTimeSpan(t);
    return ar;
}
