/*
 * Holds constant tables of locales and of day and month names, and answers lookups in them by
 * language id. Locales() hands out all rows, FindLocale picks one, and NamesOf follows that row's
 * `names` index to its calendar names. Row order carries meaning: a language given without a
 * country gets its first row, so a new country belongs after the row that is to remain the
 * default. The tables do not change while the program runs, so the pointers, references and span
 * returned stay valid and callers need neither lock nor free anything.
 */
#include "kernel/locale_data.h"

#include <platform/locale.h>

namespace platform::kernel {
namespace {

// Bytes beyond ASCII are in each locale's own ANSI code page.
constexpr LocaleData kLocales[] = {
    // lcid, abbrev, iso639, iso3166, abbrev country, English language, English country, native language,
    // native country, country code, ANSI, OEM, short date, long date, time, AM, PM, decimal, thousand,
    // list, currency, international symbol, measure, first day, names
    {0x0409, "ENU", "en", "US", "USA", "English", "United States", "English", "United States", 1, 1252, 437,
     "M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt", "AM", "PM", ".", ",", ",", "$", "USD", 1, 6, 0},
    {0x0809, "ENG", "en", "GB", "GBR", "English", "United Kingdom", "English", "United Kingdom", 44, 1252, 850,
     "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", "AM", "PM", ".", ",", ",", "\xa3", "GBP", 0, 0, 0},
    {0x0c09, "ENA", "en", "AU", "AUS", "English", "Australia", "English", "Australia", 61, 1252, 850,
     "d/MM/yyyy", "dddd, d MMMM yyyy", "h:mm:ss tt", "AM", "PM", ".", ",", ",", "$", "AUD", 0, 0, 0},
    {0x1009, "ENC", "en", "CA", "CAN", "English", "Canada", "English", "Canada", 2, 1252, 850,
     "dd/MM/yyyy", "MMMM d, yyyy", "h:mm:ss tt", "AM", "PM", ".", ",", ",", "$", "CAD", 0, 6, 0},
    {0x1409, "ENZ", "en", "NZ", "NZL", "English", "New Zealand", "English", "New Zealand", 64, 1252, 850,
     "d/MM/yyyy", "dddd, d MMMM yyyy", "h:mm:ss tt", "a.m.", "p.m.", ".", ",", ",", "$", "NZD", 0, 0, 0},
    {0x1809, "ENI", "en", "IE", "IRL", "English", "Ireland", "English", "Eire", 353, 1252, 850,
     "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", "", "", ".", ",", ",", "\x80", "EUR", 0, 0, 0},
    {0x0407, "DEU", "de", "DE", "DEU", "German", "Germany", "Deutsch", "Deutschland", 49, 1252, 850,
     "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 1},
    {0x0807, "DES", "de", "CH", "CHE", "German", "Switzerland", "Deutsch", "Schweiz", 41, 1252, 850,
     "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "", "", ".", "'", ";", "SFr.", "CHF", 0, 0, 1},
    {0x0c07, "DEA", "de", "AT", "AUT", "German", "Austria", "Deutsch", "\xd6sterreich", 43, 1252, 850,
     "dd.MM.yyyy", "dddd, dd. MMMM yyyy", "HH:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 1},
    {0x040c, "FRA", "fr", "FR", "FRA", "French", "France", "fran\xe7" "ais", "France", 33, 1252, 850,
     "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "\x80", "EUR", 0, 0, 2},
    {0x080c, "FRB", "fr", "BE", "BEL", "French", "Belgium", "fran\xe7" "ais", "Belgique", 32, 1252, 850,
     "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 2},
    {0x0c0c, "FRC", "fr", "CA", "CAN", "French", "Canada", "fran\xe7" "ais", "Canada", 2, 1252, 850,
     "yyyy-MM-dd", "d MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "$", "CAD", 0, 6, 2},
    {0x100c, "FRS", "fr", "CH", "CHE", "French", "Switzerland", "fran\xe7" "ais", "Suisse", 41, 1252, 850,
     "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "", "", ".", "'", ";", "SFr.", "CHF", 0, 0, 2},
    {0x040a, "ESP", "es", "ES", "ESP", "Spanish", "Spain", "espa\xf1" "ol", "Espa\xf1" "a", 34, 1252, 850,
     "dd/MM/yyyy", "dddd, dd' de 'MMMM' de 'yyyy", "H:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x080a, "ESM", "es", "MX", "MEX", "Spanish", "Mexico", "espa\xf1" "ol", "M\xe9" "xico", 52, 1252, 850,
     "dd/MM/yyyy", "dddd, dd' de 'MMMM' de 'yyyy", "hh:mm:ss tt", "a.m.", "p.m.", ".", ",", ",", "$", "MXN", 0,
     6, 0},
    {0x0c0a, "ESN", "es", "ES", "ESP", "Spanish", "Spain", "espa\xf1" "ol", "Espa\xf1" "a", 34, 1252, 850,
     "dd/MM/yyyy", "dddd, dd' de 'MMMM' de 'yyyy", "H:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x0410, "ITA", "it", "IT", "ITA", "Italian", "Italy", "italiano", "Italia", 39, 1252, 850,
     "dd/MM/yyyy", "dddd d MMMM yyyy", "H.mm.ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x0810, "ITS", "it", "CH", "CHE", "Italian", "Switzerland", "italiano", "Svizzera", 41, 1252, 850,
     "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "", "", ".", "'", ";", "SFr.", "CHF", 0, 0, 0},
    {0x0406, "DAN", "da", "DK", "DNK", "Danish", "Denmark", "dansk", "Danmark", 45, 1252, 850,
     "dd-MM-yyyy", "d. MMMM yyyy", "HH:mm:ss", "", "", ",", ".", ";", "kr", "DKK", 0, 0, 0},
    {0x0414, "NOR", "nb", "NO", "NOR", "Norwegian (Bokm\xe5l)", "Norway", "norsk (bokm\xe5l)", "Norge", 47, 1252,
     850, "dd.MM.yyyy", "d. MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "kr", "NOK", 0, 0, 0},
    {0x0814, "NON", "nn", "NO", "NOR", "Norwegian (Nynorsk)", "Norway", "norsk (nynorsk)", "Noreg", 47, 1252, 850,
     "dd.MM.yyyy", "d. MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "kr", "NOK", 0, 0, 0},
    {0x040b, "FIN", "fi", "FI", "FIN", "Finnish", "Finland", "suomi", "Suomi", 358, 1252, 850,
     "d.M.yyyy", "d. MMMM'ta 'yyyy", "H:mm:ss", "", "", ",", "\xa0", ";", "\x80", "EUR", 0, 0, 0},
    {0x0413, "NLD", "nl", "NL", "NLD", "Dutch", "Netherlands", "Nederlands", "Nederland", 31, 1252, 850,
     "d-M-yyyy", "dddd d MMMM yyyy", "H:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x0813, "NLB", "nl", "BE", "BEL", "Dutch", "Belgium", "Nederlands", "Belgi\xeb", 32, 1252, 850,
     "d/MM/yyyy", "dddd d MMMM yyyy", "H:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x0816, "PTG", "pt", "PT", "PRT", "Portuguese", "Portugal", "portugu\xea" "s", "Portugal", 351, 1252, 850,
     "dd-MM-yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss", "", "", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x0416, "PTB", "pt", "BR", "BRA", "Portuguese", "Brazil", "portugu\xea" "s", "Brasil", 55, 1252, 850,
     "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss", "", "", ",", ".", ";", "R$", "BRL", 0, 6, 0},
    {0x041d, "SVE", "sv", "SE", "SWE", "Swedish", "Sweden", "svenska", "Sverige", 46, 1252, 850,
     "yyyy-MM-dd", "'den 'd MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "kr", "SEK", 0, 0, 0},
    {0x0411, "JPN", "ja", "JP", "JPN", "Japanese", "Japan", "Japanese", "Japan", 81, 932, 932,
     "yyyy/MM/dd", "yyyy'\x94N'M'\x8c\x8e'd'\x93\xfa'", "H:mm:ss", "\x8c\xdf\x91O", "\x8c\xdf\x8c\xe3", ".", ",", ",",
     "\\", "JPY", 0, 6, 0},
    {0x0412, "KOR", "ko", "KR", "KOR", "Korean", "Korea", "Korean", "Korea", 82, 949, 949,
     "yyyy-MM-dd", "yyyy'\xb3\xe2' M'\xbf\xf9' d'\xc0\xcf' dddd", "tt h:mm:ss", "\xbf\xc0\xc0\xfc", "\xbf\xc0\xc8\xc4",
     ".", ",", ",", "\\", "KRW", 0, 6, 0},
    {0x0404, "CHT", "zh", "TW", "TWN", "Chinese", "Taiwan", "Chinese", "Taiwan", 886, 950, 950,
     "yyyy/M/d", "yyyy'\xa6~'M'\xa4\xeb'd'\xa4\xe9'", "tt hh:mm:ss", "\xa4W\xa4\xc8", "\xa4U\xa4\xc8", ".", ",", ",",
     "NT$", "TWD", 0, 6, 0},
    {0x0804, "CHS", "zh", "CN", "CHN", "Chinese", "People's Republic of China", "Chinese",
     "People's Republic of China", 86, 936, 936, "yyyy-M-d", "yyyy'\xc4\xea'M'\xd4\xc2'd'\xc8\xd5'", "H:mm:ss", "", "",
     ".", ",", ",", "\xa3\xa4", "CNY", 0, 6, 0},
    {0x040d, "HEB", "he", "IL", "ISR", "Hebrew", "Israel", "Hebrew", "Israel", 972, 1255, 862,
     "dd/MM/yyyy", "dddd dd MMMM yyyy", "HH:mm:ss", "AM", "PM", ".", ",", ",", "\xa4", "ILS", 0, 6, 0},
    {0x0419, "RUS", "ru", "RU", "RUS", "Russian", "Russia", "Russian", "Russia", 7, 1251, 866,
     "dd.MM.yyyy", "d MMMM yyyy '\xe3.'", "H:mm:ss", "", "", ",", "\xa0", ";", "\xf0.", "RUB", 0, 0, 0},
    {0x0422, "UKR", "uk", "UA", "UKR", "Ukrainian", "Ukraine", "Ukrainian", "Ukraine", 380, 1251, 866,
     "dd.MM.yyyy", "d MMMM yyyy' \xf0.'", "H:mm:ss", "", "", ",", "\xa0", ";", "\xe3\xf0\xed.", "UAH", 0, 0, 0},
    {0x0415, "PLK", "pl", "PL", "POL", "Polish", "Poland", "polski", "Polska", 48, 1250, 852,
     "yyyy-MM-dd", "d MMMM yyyy", "HH:mm:ss", "", "", ",", "\xa0", ";", "z\xb3", "PLN", 0, 0, 0},
    {0x0405, "CSY", "cs", "CZ", "CZE", "Czech", "Czech Republic", "\xe8" "e\xb9tina", "\xc8" "esk\xe1 republika",
     420, 1250, 852, "d.M.yyyy", "d. MMMM yyyy", "H:mm:ss", "", "", ",", "\xa0", ";", "K\xe8", "CZK", 0, 0, 0},
    {0x040e, "HUN", "hu", "HU", "HUN", "Hungarian", "Hungary", "magyar", "Magyarorsz\xe1g", 36, 1250, 852,
     "yyyy.MM.dd.", "yyyy. MMMM d.", "H:mm:ss", "", "", ",", "\xa0", ";", "Ft", "HUF", 0, 0, 0},
    {0x0408, "ELL", "el", "GR", "GRC", "Greek", "Greece", "Greek", "Greece", 30, 1253, 737,
     "d/M/yyyy", "dddd, d MMMM yyyy", "h:mm:ss tt", "\xf0\xec", "\xec\xec", ",", ".", ";", "\x80", "EUR", 0, 0, 0},
    {0x041f, "TRK", "tr", "TR", "TUR", "Turkish", "Turkey", "T\xfcrk\xe7" "e", "T\xfcrkiye", 90, 1254, 857,
     "dd.MM.yyyy", "dd MMMM yyyy dddd", "HH:mm:ss", "", "", ",", ".", ";", "TL", "TRY", 0, 0, 0},
    {0x041e, "THA", "th", "TH", "THA", "Thai", "Thailand", "Thai", "Thailand", 66, 874, 874,
     "d/M/yyyy", "d MMMM yyyy", "H:mm:ss", "AM", "PM", ".", ",", ",", "\xdf", "THB", 0, 0, 0},
    {0x0401, "ARA", "ar", "SA", "SAU", "Arabic", "Saudi Arabia", "Arabic", "Saudi Arabia", 966, 1256, 720,
     "dd/MM/yy", "dd/MMMM/yyyy", "hh:mm:ss tt", "\xd5", "\xe3", ".", ",", ";", "SR", "SAR", 0, 5, 0},
};

// The position of each set is the value that the rows hold in `names`: 0, 1 and 2 in this order. A
// further set also needs the bound in NamesOf raised, or index 3 would yield the English names.
// Within a set the order is fixed too, because LocaleText indexes by the distance from the first
// day or month constant. A literal is split after an escape where the next letter is a hexadecimal
// digit: in "d\xe9" "cembre" the c would otherwise become part of the escape.
constexpr CalendarNames kNames[] = {
    {{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"},
     {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"},
     {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
      "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}},
    {{"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"},
     {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"},
     {"Januar", "Februar", "M\xe4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
      "Dezember"},
     {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}},
    {{"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"},
     {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."},
     {"janvier", "f\xe9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xfbt", "septembre", "octobre",
      "novembre", "d\xe9" "cembre"},
     {"janv.", "f\xe9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xfbt", "sept.", "oct.", "nov.", "d\xe9" "c."}},
};

}  // namespace

// For searches by something other than the id, as ParseLocaleSetting does with the abbreviations
// and ISO codes. Such a search has to expect repeated values: two rows have "es" with "ES", and
// the one met first is 0x040a. The span refers to the table itself and copies no rows.
std::span<const LocaleData> Locales() { return kLocales; }

// Looks for the exact id first and only then for the language alone. 0x0807 finds the Swiss German
// row directly; 0x0007 matches no row exactly and takes the first German one, 0x0407. A country
// that is not in the table is not replaced by a neighbour: 0x1407 has a country part, so the
// second search is skipped and the result is null. Callers that must tell an exact match from a
// language match compare the row's lcid with the id they passed.
const LocaleData* FindLocale(LANGID lang) {
    for (const LocaleData& l : kLocales) {
        // A row's lcid is reduced to its language id so that both sides have the same 16 bits; the
        // sort order is not part of this lookup, and ResolveLocale has checked it before calling.
        if (LANGIDFROMLCID(l.lcid) == lang) return &l;
    }
    // A language without its country (SUBLANG_NEUTRAL) is its first country.
    if ((lang >> 10) == 0) {
        // Table order decides here. 0x0009 gives 0x0409, the first of the English rows, and 0x0004
        // gives 0x0404, which stands before 0x0804. Moving rows would change what
        // ConvertDefaultLocale and ResolveLocale return for such ids.
        for (const LocaleData& l : kLocales) {
            // The low ten bits are the primary language and the bits above them the country part.
            // 0x0c0c masked with 0x3ff is 0x000c, French, the same as for 0x040c.
            if ((l.lcid & 0x3ff) == lang) return &l;
        }
    }
    // Language id 0 ends here as well, since no row has primary language 0. LOCALE_NEUTRAL
    // therefore has to be turned into the user locale before the lookup, as ResolveLocale does,
    // and Known can treat a failed parse of 0 as an unknown locale.
    return nullptr;
}

const CalendarNames& NamesOf(const LocaleData& locale) {
    // An index outside 0 to 2 falls back to the English names, so a row with a wrong value cannot
    // read past the array. The Swiss French row holds 2 and gets "lundi"; the Spanish rows hold 0
    // and get "Monday". The result refers to the shared table, and rows with the same index share
    // one set.
    return kNames[locale.names >= 0 && locale.names < 3 ? locale.names : 0];
}

}  // namespace platform::kernel
