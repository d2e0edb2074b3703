// EBCDIC code pages of the host stand-ins (the terminal engines, the
// keyboard-map library, the 3270 printer's data-stream library): one source
// for every table. Host text becomes Latin-1 bytes, which the suite's code
// page 1252 shows alike for everything a host can display.
#pragma once

#include <cstdint>

namespace ebcdic {

struct CodePageTable {
    int number;           // 37, 273 ...
    const char* country;  // for logs and dialogs
    uint8_t toLatin1[256];
};

extern const CodePageTable kCodePageTables[];
extern const int kCodePageTableCount;

// A code page in both directions.
class CodePage {
public:
    // Code page 37 when `number` is none of the tables.
    explicit CodePage(int number = 37);
    int Number() const { return table_->number; }
    uint8_t ToHost(uint8_t latin1) const { return fromLatin1_[latin1]; }
    uint8_t FromHost(uint8_t ebcdic) const { return table_->toLatin1[ebcdic]; }
    static bool Known(int number);

private:
    const CodePageTable* table_;
    uint8_t fromLatin1_[256];
};

// The code page of a three-letter country alias ("USA", "GER", "UK" ...); 37
// for any other.
int CodePageOfCountry(const char* alias);

}  // namespace ebcdic
