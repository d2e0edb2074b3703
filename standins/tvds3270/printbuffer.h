// The buffer of a 3270 (LU type 3) printer: the writes W, EW, EWA and EAU
// with the orders SF, SFE, SBA, SA, MF, IC, PT, RA, EUA and GE build it, and
// a write whose WCC says "start print" hands it over as an image. The print
// orders FF, CR, NL and EM are buffer characters like any other; the printer
// program decides where they are honoured, from the attributes of their
// positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds3270 {

// The image handed over: one character a position (already in the program's
// code page, the print orders in their host codes) and four attribute bytes
// a position.
struct PrintImage {
    std::string characters;
    std::string attributes;
    uint8_t wcc = 0;
};

// Attribute bytes of a position: [0] the field attribute governing it,
// [1] these flags, [2] extended colour, [3] extended highlighting.
constexpr uint8_t kAttrNotHonoured = 0x10;  // an order here is printed as a blank
constexpr uint8_t kAttrFieldPosition = 0x20;  // the position holds a field attribute

// WCC bits.
constexpr uint8_t kWccStartPrint = 0x08, kWccAlarm = 0x04, kWccLineFormat = 0x30;

// The largest 3270 buffer (27 x 132).
constexpr int kMaxPositions = 3564;

// Host print orders kept in their host codes.
constexpr uint8_t kFF = 0x0C, kCR = 0x0D, kNL = 0x15, kEM = 0x19;

class PrintBuffer {
public:
    PrintBuffer();
    // The default and alternate sizes (EWA selects the alternate); sizes
    // beyond the largest buffer are cut to it.
    void Configure(int rows, int columns, int altRows, int altColumns);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int Size() const { return static_cast<int>(cells_.size()); }

    // The internal-code-to-PC table (256 bytes) the program gave; null
    // keeps the built-in one (code page 037 to Latin-1).
    void SetTable(const uint8_t* internalToPc);

    enum class Result { Ignored, Written, StartPrint };
    // One record from the host: a command byte, then (for writes) the WCC,
    // orders and data. Anything malformed ends the record where it breaks.
    Result Record(std::string_view record);
    uint8_t Wcc() const { return wcc_; }

    // The image of the buffer up to its last character that is not null.
    PrintImage Image() const;

private:
    struct Cell {
        uint8_t ch = 0;  // host code
        uint8_t fa = 0;
        bool isField = false;
        uint8_t color = 0;
        uint8_t highlight = 0;
    };
    void Erase(bool alternate);
    void Orders(std::string_view data);
    void NullUnprotected(int from, int to);
    int Decode(uint8_t b1, uint8_t b2) const;
    int Wrap(int address) const;
    int FieldOf(int address) const;
    bool Protected(int address) const;
    uint8_t ToPc(uint8_t host) const;

    int rows_ = 24, columns_ = 80, defRows_ = 24, defColumns_ = 80, altRows_ = 24, altColumns_ = 80;
    std::vector<Cell> cells_;
    int cursor_ = 0;
    uint8_t wcc_ = 0;
    uint8_t saColor_ = 0, saHighlight_ = 0;
    uint8_t table_[256];
};

// The internal code of a host byte: h - 63 from the blank up, h + 192 below
// it; 0 is the blank the null prints as.
inline uint8_t InternalCode(uint8_t host) {
    if (host == 0) return 0;
    return host >= 64 ? static_cast<uint8_t>(host - 63) : static_cast<uint8_t>(host + 192);
}

}  // namespace ds3270
