// The locales the floor knows, as a table (docs/locale.md).
#pragma once

#include <platform/types.h>

#include <span>

namespace platform::kernel {

struct LocaleData {
    LCID lcid;
    const char* abbrevLang;     // LOCALE_SABBREVLANGNAME, three letters
    const char* iso639;
    const char* iso3166;
    const char* abbrevCountry;  // LOCALE_SABBREVCTRYNAME
    const char* engLanguage;
    const char* engCountry;
    const char* nativeLanguage;  // in the locale's ANSI code page
    const char* nativeCountry;
    int countryCode;  // LOCALE_ICOUNTRY: the international dialling code
    UINT ansiCodePage;
    UINT oemCodePage;
    const char* shortDate;
    const char* longDate;
    const char* timeFormat;
    const char* am;
    const char* pm;
    const char* decimal;
    const char* thousand;
    const char* list;
    const char* currency;
    const char* intlSymbol;
    int measure;   // 0 metric, 1 U.S.
    int firstDay;  // 0 Monday ... 6 Sunday
    int names;     // day and month names: 0 English, 1 German, 2 French
};

TV_INTERNAL std::span<const LocaleData> Locales();

// The locale of that language id, else the first of its primary language;
// null when the floor does not know the language.
TV_INTERNAL const LocaleData* FindLocale(LANGID lang);

// Day names from Monday, month names from January, full and abbreviated.
struct CalendarNames {
    const char* days[7];
    const char* abbrevDays[7];
    const char* months[12];
    const char* abbrevMonths[12];
};
TV_INTERNAL const CalendarNames& NamesOf(const LocaleData& locale);

}  // namespace platform::kernel
