/*
 * Keeps a 3270 printer's buffer as a vector of cells and turns host records into changes to it,
 * then into a printable image. Record picks out the command, erases if the command asks for it,
 * stores the WCC and hands the rest to Orders, which walks the bytes and moves a write address
 * through the cells. Protection and display come from field attributes stored in the cells
 * themselves, so a position's state is found by looking back to the nearest field. Addresses are
 * wrapped to the current size before they index a cell. Image only reads, so a later write without
 * an erase builds on the same contents.
 */
#include "printbuffer.h"

#include <ebcdic.h>

#include <algorithm>
#include <cstring>

namespace ds3270 {

namespace {
// Commands, in both their SNA and their local (channel) codes.
bool IsWrite(uint8_t c) { return c == 0xF1 || c == 0x01; }
bool IsEraseWrite(uint8_t c) { return c == 0xF5 || c == 0x05; }
bool IsEraseWriteAlternate(uint8_t c) { return c == 0x7E || c == 0x0D; }
bool IsEraseAllUnprotected(uint8_t c) { return c == 0x6F || c == 0x0F; }

constexpr uint8_t kSF = 0x1D, kSFE = 0x29, kSBA = 0x11, kSA = 0x28, kMF = 0x2C, kIC = 0x13, kPT = 0x05,
                  kRA = 0x3C, kEUA = 0x12, kGE = 0x08;
constexpr uint8_t kXaField = 0xC0, kXaHighlight = 0x41, kXaColor = 0x42, kXaReset = 0x00;

// Both bits must be set: 0x0C hides a field, while 0x08 or 0x04 alone leaves it visible.
bool NonDisplay(uint8_t fa) { return (fa & 0x0C) == 0x0C; }
}  // namespace

// Configure ends in Erase, which allocates the cells, so the size is nonzero before Wrap first
// divides by it.
PrintBuffer::PrintBuffer() {
    SetTable(nullptr);
    Configure(24, 80, 24, 80);
}

void PrintBuffer::Configure(int rows, int columns, int altRows, int altColumns) {
    auto fit = [](int& r, int& c) {
        // A shape that is not positive or has more than 3564 positions is replaced as a whole by
        // 24 x 80. 27 x 132 is exactly 3564 and stays.
        if (r <= 0 || c <= 0 || r * c > kMaxPositions) {
            r = 24;
            c = 80;
        }
    };
    fit(rows, columns);
    fit(altRows, altColumns);
    defRows_ = rows;
    defColumns_ = columns;
    altRows_ = altRows;
    altColumns_ = altColumns;
    // Contents are lost here, and the default size applies until an EWA selects the alternate one.
    Erase(false);
}

void PrintBuffer::SetTable(const uint8_t* internalToPc) {
    if (internalToPc) {
        std::memcpy(table_, internalToPc, sizeof table_);
        return;
    }
    const ebcdic::CodePage cp(37);
    table_[0] = ' ';
    for (int j = 1; j < 256; ++j) {
        // The inverse of InternalCode: entries 1 to 192 stand for host codes 64 to 255, and 193 to
        // 255 for 1 to 63. Host 0xC1 (193) has internal code 130, and 130 + 63 gives 193 again.
        const int host = j <= 192 ? j + 63 : j - 192;
        table_[j] = cp.FromHost(static_cast<uint8_t>(host));
    }
}

void PrintBuffer::Erase(bool alternate) {
    rows_ = alternate ? altRows_ : defRows_;
    columns_ = alternate ? altColumns_ : defColumns_;
    // This also changes Size(), on which address decoding depends, so an erase has to come before
    // the record's orders are read.
    cells_.assign(static_cast<size_t>(rows_ * columns_), Cell{});
    cursor_ = 0;
    saColor_ = saHighlight_ = 0;
}

int PrintBuffer::Wrap(int address) const {
    const int size = Size();
    // The second modulo handles negative input from FieldOf's backward walk: with 1920 positions,
    // -1 becomes 1919.
    return ((address % size) + size) % size;
}

// 12-bit addresses carry six bits in each byte; 14-bit ones (first byte's
// top bits clear) fourteen in the two.
int PrintBuffer::Decode(uint8_t b1, uint8_t b2) const {
    // C1 50 has top bits set, so it gives 1 * 64 + 16 = 80, the start of row 1 on an 80-column
    // buffer; 00 03 is read as 14 bits and gives 3.
    const int a = (b1 & 0xC0) == 0 ? ((b1 & 0x3F) << 8) | b2 : ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    return Wrap(a);
}

// Searches backwards from the address itself, around the buffer's start if needed, so a field
// position governs itself. -1 means the buffer holds no field at all, which Protected treats as
// unprotected.
int PrintBuffer::FieldOf(int address) const {
    const int size = Size();
    for (int i = 0; i < size; ++i) {
        const int a = Wrap(address - i);
        if (cells_[static_cast<size_t>(a)].isField) return a;
    }
    return -1;
}

bool PrintBuffer::Protected(int address) const {
    const int f = FieldOf(address);
    return f >= 0 && (cells_[static_cast<size_t>(f)].fa & 0x20) != 0;
}

// Unprotected characters from `from` up to (not including) `to` become
// nulls; all of them when the two are equal. The protection is followed
// along the way, so the walk stays linear.
void PrintBuffer::NullUnprotected(int from, int to) {
    // `to` must lie within the buffer, or the loop would never meet it; callers pass 0 or a
    // decoded address. Field attributes survive, and a cleared cell keeps its colour and
    // highlighting.
    bool protect = Protected(from);
    int a = from;
    do {
        Cell& c = cells_[static_cast<size_t>(a)];
        if (c.isField) protect = (c.fa & 0x20) != 0;
        else if (!protect) c.ch = 0;
        a = Wrap(a + 1);
    } while (a != to);
}

PrintBuffer::Result PrintBuffer::Record(std::string_view record) {
    if (record.empty()) return Result::Ignored;
    const uint8_t command = static_cast<uint8_t>(record[0]);
    if (IsEraseAllUnprotected(command)) {
        NullUnprotected(0, 0);
        cursor_ = 0;
        return Result::Written;
    }
    const bool erase = IsEraseWrite(command) || IsEraseWriteAlternate(command);
    if (!erase && !IsWrite(command)) return Result::Ignored;  // reads, WSF: nothing for a printer
    if (erase) Erase(IsEraseWriteAlternate(command));
    // An erase command without a WCC has still cleared the buffer by now; wcc_ keeps its earlier
    // value.
    if (record.size() < 2) return Result::Written;
    wcc_ = static_cast<uint8_t>(record[1]);
    Orders(record.substr(2));
    // Orders reports no failure, so a record that breaks off midway still starts the print with
    // what was written up to there.
    return (wcc_ & kWccStartPrint) ? Result::StartPrint : Result::Written;
}

void PrintBuffer::Orders(std::string_view d) {
    // The address is local: only IC saves it to cursor_, so a following W without SBA starts at
    // the last IC position, or at 0 after an erase.
    int address = cursor_;
    const size_t n = d.size();
    auto put = [&](uint8_t ch) {
        Cell& c = cells_[static_cast<size_t>(address)];
        c.ch = ch;
        // Data written over a field attribute removes that field, and the positions after it fall
        // to the field before.
        c.isField = false;
        c.color = saColor_;
        c.highlight = saHighlight_;
        address = Wrap(address + 1);
    };
    for (size_t i = 0; i < n;) {
        const uint8_t b = static_cast<uint8_t>(d[i]);
        switch (b) {
        case kSF: {
            if (i + 1 >= n) return;
            Cell& c = cells_[static_cast<size_t>(address)];
            c = Cell{};
            c.isField = true;
            c.fa = static_cast<uint8_t>(d[i + 1]);
            address = Wrap(address + 1);
            i += 2;
            break;
        }
        case kSFE:
        case kMF: {
            if (i + 1 >= n) return;
            const size_t pairs = static_cast<uint8_t>(d[i + 1]);
            // The whole list must be present before the cell is touched. With two pairs the order
            // takes 2 + 2 * 2 = 6 bytes.
            if (i + 2 + 2 * pairs > n) return;
            Cell& c = cells_[static_cast<size_t>(address)];
            if (b == kSFE) {
                c = Cell{};
                c.isField = true;
            }
            // MF changes just the attributes it names on an existing field. On any other position
            // its pairs are skipped, but the address still moves on.
            if (c.isField) {
                for (size_t p = 0; p < pairs; ++p) {
                    const uint8_t type = static_cast<uint8_t>(d[i + 2 + 2 * p]);
                    const uint8_t value = static_cast<uint8_t>(d[i + 3 + 2 * p]);
                    if (type == kXaField) c.fa = value;
                    else if (type == kXaHighlight) c.highlight = value;
                    else if (type == kXaColor) c.color = value;
                }
            }
            address = Wrap(address + 1);
            i += 2 + 2 * pairs;
            break;
        }
        case kSBA:
        case kEUA:
        case kRA: {
            if (i + 2 >= n) return;
            const int to = Decode(static_cast<uint8_t>(d[i + 1]), static_cast<uint8_t>(d[i + 2]));
            i += 3;
            if (b == kSBA) {
                address = to;
            } else if (b == kEUA) {
                NullUnprotected(address, to);
                address = to;
            } else {
                if (i >= n) return;
                uint8_t ch = static_cast<uint8_t>(d[i++]);
                if (ch == kGE) {
                    if (i >= n) return;
                    ch = static_cast<uint8_t>(d[i++]);
                }
                // Writing before comparing makes a stop address equal to the current one fill the
                // entire buffer. From 0 to 4 it writes positions 0 to 3.
                do put(ch);
                while (address != to);
            }
            break;
        }
        case kSA:
            if (i + 2 >= n) return;
            {
                const uint8_t type = static_cast<uint8_t>(d[i + 1]);
                const uint8_t value = static_cast<uint8_t>(d[i + 2]);
                if (type == kXaReset) saColor_ = saHighlight_ = 0;
                else if (type == kXaColor) saColor_ = value;
                else if (type == kXaHighlight) saHighlight_ = value;
            }
            i += 3;
            break;
        case kIC:
            cursor_ = address;
            ++i;
            break;
        case kPT: {
            // To the first position of the next unprotected field; to the
            // start of the buffer when there is none after this place.
            int to = 0;
            // The scan includes the current position and does not wrap. An unprotected attribute
            // in the last position is passed over, as no position follows it.
            for (int a = address; a < Size(); ++a) {
                const Cell& c = cells_[static_cast<size_t>(a)];
                if (c.isField && (c.fa & 0x20) == 0 && a + 1 < Size()) {
                    to = a + 1;
                    break;
                }
            }
            address = to;
            ++i;
            break;
        }
        case kGE:
            if (i + 1 >= n) return;
            put(static_cast<uint8_t>(d[i + 1]));
            i += 2;
            break;
        // Nulls and the print orders FF, CR, NL and EM also land here and take up a position each.
        default:
            put(b);
            ++i;
            break;
        }
    }
}

uint8_t PrintBuffer::ToPc(uint8_t host) const {
    // Translation would hide these four from the printer program, which looks for their host
    // codes.
    if (host == kFF || host == kCR || host == kNL || host == kEM) return host;
    return table_[InternalCode(host)];
}

PrintImage PrintBuffer::Image() const {
    PrintImage image;
    image.wcc = wcc_;
    int length = Size();
    while (length > 0) {
        const Cell& c = cells_[static_cast<size_t>(length - 1)];
        // Trailing nulls and field attributes are both cut, so A, null, B, null, null gives a
        // length of 3. Characters in a non-display field still count.
        if (!c.isField && c.ch != 0) break;
        --length;
    }
    image.characters.resize(static_cast<size_t>(length));
    image.attributes.resize(static_cast<size_t>(length) * 4);
    // The field governing the first position may start anywhere before it
    // (the buffer wraps); from there on it follows the positions.
    int field = FieldOf(0);
    for (int a = 0; a < length; ++a) {
        const Cell& c = cells_[static_cast<size_t>(a)];
        // Updated before the attribute is read, so a field position reports its own attribute.
        if (c.isField) field = a;
        const uint8_t fa = field >= 0 ? cells_[static_cast<size_t>(field)].fa : 0;
        const bool hidden = field >= 0 && NonDisplay(fa);
        uint8_t flags = 0;
        if (c.isField) flags |= kAttrFieldPosition | kAttrNotHonoured;
        if (hidden) flags |= kAttrNotHonoured;
        // A field attribute prints as a blank, and so does what a
        // non-display field holds.
        image.characters[static_cast<size_t>(a)] = static_cast<char>(c.isField || hidden ? table_[0] : ToPc(c.ch));
        char* at = &image.attributes[static_cast<size_t>(a) * 4];
        at[0] = static_cast<char>(fa);
        at[1] = static_cast<char>(flags);
        // A character's own colour and highlighting (SA) win over its field's.
        const bool own = c.isField || field < 0 || c.color != 0 || c.highlight != 0;
        // `own` is true whenever there is no field, which keeps -1 from being used as an index.
        const Cell& look = own ? c : cells_[static_cast<size_t>(field)];
        at[2] = static_cast<char>(look.color);
        at[3] = static_cast<char>(look.highlight);
    }
    return image;
}

}  // namespace ds3270
