/*
 * Selects an EBCDIC table by number and derives the Latin-1 to host direction from it, so both
 * directions rest on the same data. A separate list turns country aliases into code page numbers
 * for the constructor to use.
 */
#include "ebcdic.h"

#include <cstring>
#include <strings.h>

namespace ebcdic {

namespace {
const CodePageTable* Lookup(int number) {
    for (int i = 0; i < kCodePageTableCount; ++i)
        if (kCodePageTables[i].number == number) return &kCodePageTables[i];
    return nullptr;
}

struct CountryRow {
    const char* alias;
    int codePage;
};
constexpr CountryRow kCountries[] = {
    {"USA", 37}, {"CAN", 37}, {"NLD", 37}, {"BRA", 37}, {"GER", 273}, {"AUT", 273}, {"DNK", 277},
    {"NOR", 277}, {"FIN", 278}, {"SWE", 278}, {"ITA", 280}, {"ESP", 284}, {"UK", 285}, {"GBR", 285},
    {"FRA", 297}, {"BEL", 500}, {"CHE", 500}, {"INT", 500}, {"ISL", 871},
};
}  // namespace

CodePage::CodePage(int number) : table_(Lookup(number)) {
    // The fallback relies on page 37 being among the tables, as table_ is used unchecked from here
    // on.
    if (table_ == nullptr) table_ = Lookup(37);
    // 0x40 is the EBCDIC space: a Latin-1 character the page lacks goes to the host as a blank.
    std::memset(fromLatin1_, 0x40, sizeof fromLatin1_);
    // If two host bytes share a Latin-1 value, the higher byte wins, since it is written last.
    for (int b = 0; b < 256; ++b) fromLatin1_[table_->toLatin1[b]] = static_cast<uint8_t>(b);
}

bool CodePage::Known(int number) { return Lookup(number) != nullptr; }

int CodePageOfCountry(const char* alias) {
    if (alias == nullptr) return 37;
    for (const CountryRow& row : kCountries)
        if (strcasecmp(row.alias, alias) == 0) return row.codePage;
    return 37;
}

}  // namespace ebcdic
