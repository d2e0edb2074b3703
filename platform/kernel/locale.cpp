// Locale ids and locale information. The user and system locale come from
// the environment (TARVIC_LOCALE, TARVIC_SYSTEM_LOCALE), English (United
// States) by default, so that a test or a user can run the programs as on a
// German or Japanese system. The user's own settings under
// HKEY_CURRENT_USER\Control Panel\International override the user locale's
// formats, as on Windows.
#include <platform/kernel.h>
#include <platform/locale.h>
#include <platform/registry.h>

#include "kernel/locale_data.h"
#include "kernel/locale_internal.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::kernel {
namespace {

constexpr LCID kDefaultLocale = 0x0409;
// Zero means that no locale was set on this thread. SetThreadLocale never stores zero, so
// GetThreadLocale can use it as the sign to ask UserLocale instead.
thread_local LCID t_threadLocale = 0;

// Compares without regard to case. The casts to unsigned char are needed because toupper is
// undefined for negative char values, which bytes beyond ASCII can be.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// FindLocale also accepts a language without its country, so finding a row is not enough. 0x0007
// finds the row 0x0407, the ids differ, and the result is false. Zero finds no row, which lets the
// number parser below use it for failure.
bool Known(LCID lcid) {
    const LocaleData* l = FindLocale(LANGIDFROMLCID(lcid));
    return l && l->lcid == LANGIDFROMLCID(lcid);
}

// "0x0407", "0407" (four hex digits), "1031", "de-DE", "de_DE" or "DEU".
LCID ParseLocaleSetting(const char* text) {
    if (!text || !*text) return 0;
    std::string_view s(text);
    auto number = [](std::string_view digits, int base) -> LCID {
        // At most eight digits keep the value within 32 bits in either base. The whole text must
        // be used up, so "10x" gives 0.
        if (digits.empty() || digits.size() > 8) return 0;
        char* end = nullptr;
        const std::string copy(digits);
        unsigned long v = std::strtoul(copy.c_str(), &end, base);
        return *end == '\0' ? static_cast<LCID>(v) : 0;
    };
    // The prefix settles the matter: a hexadecimal number that matches no row fails here and is
    // not tried as a decimal or a name.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        LCID v = number(s.substr(2), 16);
        return Known(v) ? v : 0;
    }
    // Hexadecimal goes first for four characters, so "0407" is German. "1031" read as 0x1031
    // matches no row and falls through to decimal, where 1031 is 0x0407, German too.
    if (s.size() == 4) {
        LCID v = number(s, 16);
        if (Known(v)) return v;
    }
    if (LCID v = number(s, 10); Known(v)) return v;
    // The first matching row wins. Two rows spell "es-ES", so that text gives 0x040a, and 0x0c0a
    // has to be chosen by number or as "ESN". The three-letter name is compared with the whole
    // text, the other two spellings only with the part before a dot.
    for (const LocaleData& l : Locales()) {
        if (SameText(s, l.abbrevLang)) return l.lcid;
        const std::string dash = std::string(l.iso639) + "-" + l.iso3166;
        const std::string underscore = std::string(l.iso639) + "_" + l.iso3166;
        // "de_DE.UTF-8" as LANG spells it is accepted too.
        const std::string_view head = s.substr(0, s.find('.'));
        if (SameText(head, dash) || SameText(head, underscore)) return l.lcid;
    }
    return 0;
}

// Reads the environment at each call and caches nothing, so a changed variable takes effect at the
// next query. An unset or empty variable gives the fallback silently; an unknown name gives it
// with a warning.
LCID FromEnvironment(const char* name, LCID fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    LCID lcid = ParseLocaleSetting(text);
    if (!lcid) {
        // One flag serves both variables, so a process prints at most one such warning. The
        // exchange picks a single thread to print it.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true)) {
            std::fprintf(stderr, "tvplatform: %s=%s names no known locale; using %04x\n", name, text, fallback);
        }
        return fallback;
    }
    return lcid;
}

std::string Hex4(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04x", v & 0xffff);
    return buf;
}

// The separator of a format picture: its first character that is neither
// a picture letter nor quoted.
std::string SeparatorOf(const char* format) {
    // "dd.MM.yyyy" gives "." and "h:mm:ss tt" gives ":". A picture with nothing but letters,
    // quotes and spaces gives an empty string.
    for (const char* p = format; *p; ++p) {
        if (std::strchr("dMyghHmst' ", *p) == nullptr) return std::string(1, *p);
    }
    return "";
}

// 0 month-day-year, 1 day-month-year, 2 year-month-day.
int OrderOf(const char* format) {
    // Only the first place of each letter counts. In "yyyy-M-d" the y comes first, giving 2; in
    // "dd/MM/yyyy" d is at 0 and M at 3, giving 1; in "M/d/yyyy" d follows M, giving 0. A missing
    // letter does not stop y from being first, but 1 needs both d and M.
    const char* d = std::strchr(format, 'd');
    const char* m = std::strchr(format, 'M');
    const char* y = std::strchr(format, 'y');
    if (y && (!m || y < m) && (!d || y < d)) return 2;
    if (d && m && d < m) return 1;
    return 0;
}

bool HasRun(const char* format, char c, int n) {
    // A run of exactly n (for n 1 or 2) or at least n (for larger n) letters c.
    for (const char* p = format; *p;) {
        if (*p != c) {
            ++p;
            continue;
        }
        // Measures the whole run before judging it: "dd/MM/yyyy" has a run of two d, while "dddd"
        // has one of four and does not count as two.
        int run = 0;
        while (p[run] == c) ++run;
        if (n <= 2 ? run == n : run >= n) return true;
        // Steps over the entire run. Moving by one letter would find the last two letters of
        // "dddd" and take them for a run of two.
        p += run;
    }
    return false;
}

// The user's own setting for the user locale, where there is one.
struct Override {
    LCTYPE type;
    const char* value;
};
// Types not listed here come straight from the locale table. Each entry stands alone: a user's
// sShortDate does not alter LOCALE_SDATE or LOCALE_IDATE, which have the values sDate and iDate of
// their own.
constexpr Override kOverrides[] = {
    {LOCALE_SSHORTDATE, "sShortDate"}, {LOCALE_SLONGDATE, "sLongDate"}, {LOCALE_STIMEFORMAT, "sTimeFormat"},
    {LOCALE_SDATE, "sDate"},           {LOCALE_STIME, "sTime"},         {LOCALE_S1159, "s1159"},
    {LOCALE_S2359, "s2359"},           {LOCALE_SDECIMAL, "sDecimal"},   {LOCALE_STHOUSAND, "sThousand"},
    {LOCALE_SLIST, "sList"},           {LOCALE_SCURRENCY, "sCurrency"}, {LOCALE_IMEASURE, "iMeasure"},
    {LOCALE_ICOUNTRY, "iCountry"},     {LOCALE_IDATE, "iDate"},         {LOCALE_ITIME, "iTime"},
    {LOCALE_SCOUNTRY, "sCountry"},     {LOCALE_ICURRDIGITS, "iCurrDigits"},
};

// Writes `out` only on success. On every failure LocaleString can therefore go on to LocaleText as
// if the user had set nothing.
bool UserOverride(LCTYPE type, std::string& out) {
    const char* name = nullptr;
    for (const Override& o : kOverrides) {
        if (o.type == type) name = o.value;
    }
    if (!name) return false;
    HKEY key = nullptr;
    // The key is opened anew for each item, so an edited setting is seen at the next query.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    char buffer[256];
    DWORD size = sizeof buffer, kind = 0;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // Registry data of type REG_SZ need not end in a null, and `out` is assigned as a C string, so
    // the terminator is checked first. The test for size 0 must come before it, or the index would
    // wrap round.
    if (rc != ERROR_SUCCESS || kind != REG_SZ || size == 0 || buffer[size - 1] != '\0') return false;
    out = buffer;
    return true;
}

// Decides which items LOCALE_RETURN_NUMBER may be combined with. The comparison is exact, so the
// caller has to strip the modifier flags first. LOCALE_SGROUPING is absent because its text,
// "3;0", is not one number.
bool NumericType(LCTYPE type) {
    switch (type) {
        case LOCALE_ILANGUAGE: case LOCALE_ICOUNTRY: case LOCALE_IDEFAULTLANGUAGE: case LOCALE_IDEFAULTCOUNTRY:
        case LOCALE_IDEFAULTCODEPAGE: case LOCALE_IDEFAULTANSICODEPAGE: case LOCALE_IMEASURE: case LOCALE_IDIGITS:
        case LOCALE_ILZERO: case LOCALE_INEGNUMBER: case LOCALE_ICURRDIGITS: case LOCALE_IINTLCURRDIGITS:
        case LOCALE_ICURRENCY: case LOCALE_INEGCURR: case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME:
        case LOCALE_ITIMEMARKPOSN: case LOCALE_ICENTURY: case LOCALE_ITLZERO: case LOCALE_IDAYLZERO:
        case LOCALE_IMONLZERO: case LOCALE_ICALENDARTYPE: case LOCALE_IFIRSTDAYOFWEEK:
        case LOCALE_IFIRSTWEEKOFYEAR: return true;
        default: return false;
    }
}

// The text of one item; false when the type is unknown.
bool LocaleText(const LocaleData& l, LCTYPE type, std::string& out) {
    const CalendarNames& names = NamesOf(l);
    // Names index 0 alone does not mean English, since Spanish, Japanese and other rows share
    // those names; the language code decides.
    const bool english = l.names == 0 && l.iso639[0] == 'e' && l.iso639[1] == 'n';
    const bool asian = l.ansiCodePage == 932 || l.ansiCodePage == 936 || l.ansiCodePage == 949 ||
                       l.ansiCodePage == 950;
    // These four ranges rely on the type constants being consecutive, so that the difference from
    // the first one is the array index. Day arrays start with Monday, as LOCALE_SDAYNAME1 does.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        out = names.days[type - LOCALE_SDAYNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        out = names.abbrevDays[type - LOCALE_SABBREVDAYNAME1];
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        out = names.months[type - LOCALE_SMONTHNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        out = names.abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
        return true;
    }
    switch (type) {
        case LOCALE_ILANGUAGE: out = Hex4(l.lcid); return true;
        case LOCALE_SLANGUAGE: out = std::string(l.engLanguage) + " (" + l.engCountry + ")"; return true;
        case LOCALE_SENGLANGUAGE: out = l.engLanguage; return true;
        case LOCALE_SABBREVLANGNAME: out = l.abbrevLang; return true;
        case LOCALE_SNATIVELANGNAME: out = l.nativeLanguage; return true;
        case LOCALE_ICOUNTRY: out = std::to_string(l.countryCode); return true;
        case LOCALE_SCOUNTRY: out = l.engCountry; return true;
        case LOCALE_SENGCOUNTRY: out = l.engCountry; return true;
        case LOCALE_SABBREVCTRYNAME: out = l.abbrevCountry; return true;
        case LOCALE_SNATIVECTRYNAME: out = l.nativeCountry; return true;
        case LOCALE_IDEFAULTLANGUAGE: out = Hex4(l.lcid); return true;
        case LOCALE_IDEFAULTCOUNTRY: out = std::to_string(l.countryCode); return true;
        case LOCALE_IDEFAULTCODEPAGE: out = std::to_string(l.oemCodePage); return true;
        case LOCALE_IDEFAULTANSICODEPAGE: out = std::to_string(l.ansiCodePage); return true;
        case LOCALE_SLIST: out = l.list; return true;
        case LOCALE_IMEASURE: out = std::to_string(l.measure); return true;
        case LOCALE_SDECIMAL: case LOCALE_SMONDECIMALSEP: out = l.decimal; return true;
        case LOCALE_STHOUSAND: case LOCALE_SMONTHOUSANDSEP: out = l.thousand; return true;
        case LOCALE_SGROUPING: case LOCALE_SMONGROUPING: out = "3;0"; return true;
        case LOCALE_IDIGITS: out = "2"; return true;
        case LOCALE_ICURRDIGITS:
        case LOCALE_IINTLCURRDIGITS:
            // Yen and won have no smaller unit.
            out = l.ansiCodePage == 932 || l.ansiCodePage == 949 ? "0" : "2";
            return true;
        case LOCALE_ILZERO: out = "1"; return true;
        case LOCALE_INEGNUMBER: out = "1"; return true;
        case LOCALE_SNATIVEDIGITS: out = "0123456789"; return true;
        case LOCALE_SCURRENCY: out = l.currency; return true;
        case LOCALE_SINTLSYMBOL: out = l.intlSymbol; return true;
        case LOCALE_ICURRENCY: out = english || asian ? "0" : "3"; return true;
        case LOCALE_INEGCURR: out = english || asian ? "0" : "8"; return true;
        // The items from here to LOCALE_IMONLZERO that describe a picture are worked out from it,
        // so a changed table row cannot leave them out of step.
        case LOCALE_SDATE: out = SeparatorOf(l.shortDate); return true;
        case LOCALE_STIME: out = SeparatorOf(l.timeFormat); return true;
        case LOCALE_SSHORTDATE: out = l.shortDate; return true;
        case LOCALE_SLONGDATE: out = l.longDate; return true;
        case LOCALE_STIMEFORMAT: out = l.timeFormat; return true;
        case LOCALE_IDATE: out = std::to_string(OrderOf(l.shortDate)); return true;
        case LOCALE_ILDATE: out = std::to_string(OrderOf(l.longDate)); return true;
        case LOCALE_ITIME: out = std::strchr(l.timeFormat, 'H') ? "1" : "0"; return true;
        case LOCALE_ITIMEMARKPOSN: {
            // The marker leads only if it stands before the hour: "tt h:mm:ss" gives "1", "h:mm:ss
            // tt" gives "0", and so does "HH:mm:ss", which has no marker.
            const char* t = std::strchr(l.timeFormat, 't');
            const char* h = std::strpbrk(l.timeFormat, "hH");
            out = t && h && t < h ? "1" : "0";
            return true;
        }
        // Three or more y count as a year with its century: "yyyy" gives "1", "yy" gives "0".
        case LOCALE_ICENTURY: out = HasRun(l.shortDate, 'y', 3) ? "1" : "0"; return true;
        case LOCALE_ITLZERO:
            out = HasRun(l.timeFormat, 'h', 2) || HasRun(l.timeFormat, 'H', 2) ? "1" : "0";
            return true;
        case LOCALE_IDAYLZERO: out = HasRun(l.shortDate, 'd', 2) ? "1" : "0"; return true;
        case LOCALE_IMONLZERO: out = HasRun(l.shortDate, 'M', 2) ? "1" : "0"; return true;
        case LOCALE_S1159: out = l.am; return true;
        case LOCALE_S2359: out = l.pm; return true;
        case LOCALE_ICALENDARTYPE: out = "1"; return true;
        case LOCALE_IFIRSTDAYOFWEEK: out = std::to_string(l.firstDay); return true;
        case LOCALE_IFIRSTWEEKOFYEAR: out = "0"; return true;
        // An empty text with true is a valid answer, and GetLocaleInfoA then reports a length of 1
        // for the terminator.
        case LOCALE_SPOSITIVESIGN: out = ""; return true;
        case LOCALE_SNEGATIVESIGN: out = "-"; return true;
        case LOCALE_SISO639LANGNAME: out = l.iso639; return true;
        case LOCALE_SISO3166CTRYNAME: out = l.iso3166; return true;
        default: return false;
    }
}

}  // namespace

LCID UserLocale() { return FromEnvironment("TARVIC_LOCALE", kDefaultLocale); }

// The fallback is the user locale, so setting TARVIC_LOCALE alone moves both locales.
LCID SystemLocale() { return FromEnvironment("TARVIC_SYSTEM_LOCALE", UserLocale()); }

// Turns the symbolic ids into real ones before the lookup, as the table has no rows for them. A
// language without a country also resolves, so callers that need an exact id must compare the
// row's lcid themselves.
const LocaleData* ResolveLocale(LCID lcid) {
    switch (lcid) {
        case LOCALE_SYSTEM_DEFAULT: lcid = SystemLocale(); break;
        case LOCALE_USER_DEFAULT:
        case LOCALE_NEUTRAL: lcid = UserLocale(); break;
        case LOCALE_INVARIANT: lcid = kDefaultLocale; break;
        default: break;
    }
    // Only the default sort order is known and the reserved top bits must be clear. 0x00010407 has
    // sort id 1 and gives null, although its language part is German.
    if (SORTIDFROMLCID(lcid) != SORT_DEFAULT || (lcid >> 20) != 0) return nullptr;
    return FindLocale(LANGIDFROMLCID(lcid));
}

// A concrete id equal to the user's language id counts as well, so it receives the overrides. A
// bare language such as 0x0007 does not, even when the user locale is 0x0407.
bool IsUserLocale(LCID lcid) {
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_NEUTRAL) return true;
    return LANGIDFROMLCID(lcid) == LANGIDFROMLCID(UserLocale());
}

bool LocaleString(LCID lcid, LCTYPE type, std::string& out) {
    const LocaleData* l = ResolveLocale(lcid);
    if (!l) return false;
    // Must be read before the next statement clears the flag. The types are compared exactly
    // further down, so a flag left in would match no item.
    const bool noOverride = type & LOCALE_NOUSEROVERRIDE;
    type &= ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    // The system default keeps the table's values even when it names the same locale as the
    // user's; only an explicit id or the user default takes overrides.
    if (!noOverride && lcid != LOCALE_SYSTEM_DEFAULT && IsUserLocale(lcid) && UserOverride(type, out)) return true;
    return LocaleText(*l, type, out);
}

}  // namespace platform::kernel

using namespace platform::kernel;

LANGID GetSystemDefaultLangID(void) { return LANGIDFROMLCID(SystemLocale()); }
LANGID GetUserDefaultLangID(void) { return LANGIDFROMLCID(UserLocale()); }
LCID GetSystemDefaultLCID(void) { return SystemLocale(); }
LCID GetUserDefaultLCID(void) { return UserLocale(); }

LCID GetThreadLocale(void) { return t_threadLocale ? t_threadLocale : UserLocale(); }

BOOL SetThreadLocale(LCID Locale) {
    // Stores the concrete id behind a default, so the thread keeps that locale if the environment
    // changes later.
    if (Locale == LOCALE_SYSTEM_DEFAULT || Locale == LOCALE_USER_DEFAULT) Locale = ConvertDefaultLocale(Locale);
    const LocaleData* l = ResolveLocale(Locale);
    // Rejects ids that resolve to a different row, such as 0x0007 or LOCALE_INVARIANT.
    // LOCALE_NEUTRAL fails here too, which keeps zero free to mean "not set".
    if (!l || l->lcid != LANGIDFROMLCID(Locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = Locale;
    return TRUE;
}

BOOL IsValidLocale(LCID Locale, DWORD dwFlags) {
    if (dwFlags & ~static_cast<DWORD>(LCID_INSTALLED | LCID_SUPPORTED)) return FALSE;
    const LocaleData* l = ResolveLocale(Locale);
    return l && l->lcid == LANGIDFROMLCID(Locale) ? TRUE : FALSE;
}

LCID ConvertDefaultLocale(LCID Locale) {
    switch (Locale) {
        case LOCALE_SYSTEM_DEFAULT: return SystemLocale();
        case LOCALE_USER_DEFAULT:
        case LOCALE_NEUTRAL: return UserLocale();
        default: break;
    }
    // A language without its country stands for its first country.
    if (SUBLANGID(LANGIDFROMLCID(Locale)) == SUBLANG_NEUTRAL) {
        // 0x0007 becomes 0x0407. A language the table lacks falls through and is returned
        // unchanged.
        if (const LocaleData* l = FindLocale(LANGIDFROMLCID(Locale))) return l->lcid;
    }
    return Locale;
}

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // LocaleString returns false for an unknown locale and an unknown type alike. Checking the
    // locale first lets the two be reported with different error codes.
    if (!ResolveLocale(Locale)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LCTYPE bare = LCType & ~static_cast<LCTYPE>(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    std::string text;
    if (!LocaleString(Locale, LCType, text)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (LCType & LOCALE_RETURN_NUMBER) {
        // The number itself, as a DWORD in the buffer.
        if (!NumericType(bare)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        constexpr int kSize = sizeof(DWORD);
        // A zero length asks only for the size needed and touches no buffer, here as in the text
        // case below.
        if (cchData == 0) return kSize;
        if (cchData < kSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // The language ids are stored as hexadecimal text: "0407" must be read in base 16 to give
        // 1031, where base 10 would give 407.
        const int base = bare == LOCALE_ILANGUAGE || bare == LOCALE_IDEFAULTLANGUAGE ? 16 : 10;
        const DWORD value = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, base));
        // Copied bytewise because a char buffer need not be aligned for a DWORD.
        std::memcpy(lpLCData, &value, sizeof value);
        return kSize;
    }
    // The count includes the terminator, so "German" needs 7. A buffer that is too small is left
    // unwritten.
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, text.c_str(), static_cast<std::size_t>(needed));
    return needed;
}
