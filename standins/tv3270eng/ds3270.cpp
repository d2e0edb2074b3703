/*
 * Keeps a 3270 screen buffer: host records change it, keys edit it, and replies to the host are
 * built from it. HostRecord passes each command to the method that carries it out; Key either
 * edits at the cursor or sends an AID, which locks the keyboard. The buffer is a flat array that
 * wraps at its end, and a field is an attribute cell that governs the cells after it up to the
 * next one. FieldOf caches that relation, so code that adds or removes an attribute cell must set
 * fieldsDirty_.
 */
#include "ds3270.h"

#include <cstdio>

namespace hosteng {

namespace {
// 3270 commands, with their SNA and local-channel forms.
enum : uint8_t {
    kW = 0xF1, kW2 = 0x01, kEW = 0xF5, kEW2 = 0x05, kEWA = 0x7E, kEWA2 = 0x0D, kEAU = 0x6F, kEAU2 = 0x0F,
    kRB = 0xF2, kRB2 = 0x02, kRM = 0xF6, kRM2 = 0x06, kRMA = 0x6E, kRMA2 = 0x0E, kWSF = 0xF3, kWSF2 = 0x11,
};
// Orders.
enum : uint8_t { kSF = 0x1D, kSFE = 0x29, kSBA = 0x11, kIC = 0x13, kPT = 0x05, kRA = 0x3C, kEUA = 0x12,
                 kSA = 0x28, kMF = 0x2C, kGE = 0x08 };
// WCC bits.
constexpr uint8_t kWccResetMdt = 0x01, kWccRestore = 0x02, kWccAlarm = 0x04;
// Field attribute bits.
constexpr uint8_t kFaProtected = 0x20, kFaDisplay = 0x0C, kFaMdt = 0x01;
// Hidden is both bits of kFaDisplay and intense just the upper one, so compare the masked value: a
// test of bit 0x08 alone would take hidden fields for intense.
constexpr uint8_t kFaIntense = 0x08, kFaHidden = 0x0C;

// The 6-bit values of 12-bit addresses, as bytes.
constexpr uint8_t kAddressCodes[64] = {
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
};

struct ModelSize {
    int model, rows, columns;
};
constexpr ModelSize kModels[] = {{2, 24, 80}, {3, 32, 80}, {4, 43, 80}, {5, 27, 132}};

// High byte first: 3564 gives 0D EC.
void Put16(std::string& out, int v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}
}  // namespace

Ds3270::Ds3270() { Reset(2, 37); }

// An unknown model falls back to model 2, 24 x 80, because these values are set before the search.
// The screen is emptied and the keyboard released.
void Ds3270::Reset(int model, int codePage) {
    model_ = 2;
    altRows_ = 24;
    altColumns_ = 80;
    for (const ModelSize& m : kModels)
        if (m.model == model) {
            model_ = m.model;
            altRows_ = m.rows;
            altColumns_ = m.columns;
        }
    cp_ = ebcdic::CodePage(codePage);
    // The display starts in its model's size; the host's EW switches to the
    // default 24 x 80, EWA back to this one.
    rows_ = altRows_;
    columns_ = altColumns_;
    // Fresh cells have no field attributes, so the cached field map must be rebuilt.
    cells_.assign(static_cast<size_t>(rows_ * columns_), Cell{});
    fieldsDirty_ = true;
    cursor_ = address_ = 0;
    aid_ = kAidNone;
    locked_ = Lock::None;
}

std::string Ds3270::TerminalType(bool extended) const {
    return "IBM-3278-" + std::to_string(model_) + (extended ? "-E" : "");
}

// A number outside 1 to 24 gives kAidNone, which Key takes as "not an AID key".
uint8_t Ds3270::PfAid(int n) {
    static constexpr uint8_t kPf[24] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C,
                                        0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C};
    return n >= 1 && n <= 24 ? kPf[n - 1] : kAidNone;
}

bool Ds3270::Formatted() const {
    for (const Cell& c : cells_)
        if (c.isField) return true;
    return false;
}

// Gives one character per column, so positions in the text match screen columns. Attribute cells,
// codes below 0x40 and hidden fields become blanks; a row off the screen gives an empty string.
std::string Ds3270::RowText(int row) const {
    std::string out;
    if (row < 0 || row >= rows_) return out;
    out.reserve(static_cast<size_t>(columns_));
    for (int col = 0; col < columns_; ++col) {
        const int a = row * columns_ + col;
        const Cell& c = cells_[static_cast<size_t>(a)];
        if (c.isField || c.ch < 0x40) {
            out.push_back(' ');
            continue;
        }
        const int fa = FieldOf(a);
        if (fa >= 0 && (cells_[static_cast<size_t>(fa)].fa & kFaDisplay) == kFaHidden) {
            out.push_back(' ');
            continue;
        }
        out.push_back(static_cast<char>(cp_.FromHost(c.ch)));
    }
    return out;
}

// An attribute cell is its own field here. Display bits come before protection, so an intense
// input field is reported as Intense, not Input.
CellLook Ds3270::Look(int row, int column) const {
    const int a = row * columns_ + column;
    if (a < 0 || a >= Size()) return CellLook::Normal;
    const int fa = FieldOf(a);
    if (fa < 0) return CellLook::Normal;
    const uint8_t attr = cells_[static_cast<size_t>(fa)].fa;
    if ((attr & kFaDisplay) == kFaHidden) return CellLook::Hidden;
    if ((attr & kFaDisplay) == kFaIntense) return CellLook::Intense;
    return (attr & kFaProtected) ? CellLook::Normal : CellLook::Input;
}

// Returns F1 to F7 or 0 for no colour; another value in the cell counts as unset and falls through
// to the field's.
uint8_t Ds3270::HostColor(int row, int column) const {
    const int a = row * columns_ + column;
    if (a < 0 || a >= Size()) return 0;
    // The character's own colour (SA) first, then its field's (SFE, MF).
    const uint8_t own = cells_[static_cast<size_t>(a)].color;
    if (own >= 0xF1 && own <= 0xF7) return own;
    const int fa = FieldOf(a);
    const uint8_t field = fa >= 0 ? cells_[static_cast<size_t>(fa)].color : 0;
    return field >= 0xF1 && field <= 0xF7 ? field : 0;
}

uint8_t Ds3270::Highlight(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return 0;
    // A hidden cell gets no highlighting, whatever it or its field asks for.
    if (Look(row, column) == CellLook::Hidden) return 0;
    // The character's own highlighting (SA) first, then its field's (SFE).
    const int a = row * columns_ + column;
    uint8_t h = cells_[static_cast<size_t>(a)].highlight;
    // Only a zero defers to the field: a character with another value of its own keeps it, even if
    // that value maps to no highlighting below.
    if (h == 0) {
        const int fa = FieldOf(a);
        h = fa >= 0 ? cells_[static_cast<size_t>(fa)].highlight : 0;
    }
    return h == 0xF4 ? kHighlightUnderline : h == 0xF2 ? kHighlightReverse : 0;
}

// Positions off the screen are ignored. A protected position is allowed; typing there is what gets
// refused.
void Ds3270::MoveCursor(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
    cursor_ = row * columns_ + column;
}

// Returns the address of the governing attribute, or -1 on an unformatted screen. With fields at
// 10 and 50, cells 10 to 49 give 10, and cells from 50 to the end and 0 to 9 give 50. The map is
// rebuilt on the first call after a change, so a run of lookups costs one pass.
int Ds3270::FieldOf(int address) const {
    const int size = Size();
    if (fieldsDirty_ || static_cast<int>(fieldOf_.size()) != size) {
        fieldOf_.assign(static_cast<size_t>(size), -1);
        int current = -1;
        for (int a = size - 1; a >= 0 && current < 0; --a)
            if (cells_[static_cast<size_t>(a)].isField) current = a;  // the last one governs the wrap
        for (int a = 0; a < size; ++a) {
            if (cells_[static_cast<size_t>(a)].isField) current = a;
            fieldOf_[static_cast<size_t>(a)] = current;
        }
        fieldsDirty_ = false;
    }
    return fieldOf_[static_cast<size_t>(Wrap(address))];
}

// Attribute cells count as protected, and on an unformatted screen nothing is. The address is used
// as an index before any wrap, so it must already lie inside the buffer.
bool Ds3270::Protected(int address) const {
    if (cells_[static_cast<size_t>(address)].isField) return true;
    const int fa = FieldOf(address);
    return fa >= 0 && (cells_[static_cast<size_t>(fa)].fa & kFaProtected) != 0;
}

// Looks for the attribute from `from` on, around the buffer once, and returns the cell after it:
// an input attribute at 10 gives 11. A field with no data cell is passed over, and -1 means there
// is none to go to.
int Ds3270::NextUnprotected(int from) const {
    const int size = Size();
    for (int i = 0; i < size; ++i) {
        const int a = Wrap(from + i);
        const Cell& c = cells_[static_cast<size_t>(a)];
        if (c.isField && !(c.fa & kFaProtected)) {
            const int data = Wrap(a + 1);
            if (!cells_[static_cast<size_t>(data)].isField) return data;
        }
    }
    return -1;
}

// Returns the address of the next attribute, one past the field's last cell. When the field is
// alone, the search comes round to its own address.
int Ds3270::FieldEnd(int fieldAddress) const {
    const int size = Size();
    for (int i = 1; i <= size; ++i) {
        const int a = Wrap(fieldAddress + i);
        if (cells_[static_cast<size_t>(a)].isField) return a;
    }
    return fieldAddress;
}

// Two top bits of zero in the first byte mean a 14-bit address: 07 80 gives 1920. Otherwise each
// byte gives its low 6 bits: C1 50 gives 1 * 64 + 16 = 80. The result can lie beyond the screen,
// so callers compare it with the size.
int Ds3270::DecodeAddress(uint8_t b1, uint8_t b2) {
    if ((b1 & 0xC0) == 0) return ((b1 & 0x3F) << 8) | b2;  // 14-bit
    return ((b1 & 0x3F) << 6) | (b2 & 0x3F);
}

void Ds3270::PutAddress(std::string& out, int address) const {
    if (Size() > 4095) {
        Put16(out, address & 0x3FFF);
        return;
    }
    // Address 80 splits into 1 and 16, each sent as its code from the table; DecodeAddress masks
    // them back.
    out.push_back(static_cast<char>(kAddressCodes[(address >> 6) & 0x3F]));
    out.push_back(static_cast<char>(kAddressCodes[address & 0x3F]));
}

void Ds3270::Clear() {
    fieldsDirty_ = true;
    cells_.assign(static_cast<size_t>(Size()), Cell{});
    cursor_ = address_ = 0;
}

// Changing the size also erases, as the old cells would fall on other rows under a new width.
void Ds3270::ResizeFor(bool alternate) {
    rows_ = alternate ? altRows_ : 24;
    columns_ = alternate ? altColumns_ : 80;
    Clear();
}

void Ds3270::HostRecord(std::string_view record, std::vector<std::string>& replies) {
    if (record.empty()) return;
    const uint8_t command = static_cast<uint8_t>(record[0]);
    const std::string_view rest = record.substr(1);
    switch (command) {
    case kW: case kW2: Write(rest, false, false, replies); break;
    case kEW: case kEW2: Write(rest, true, false, replies); break;
    case kEWA: case kEWA2: Write(rest, true, true, replies); break;
    case kEAU: case kEAU2: EraseAllUnprotected(); break;
    case kRB: case kRB2: case kRM: case kRM2: case kRMA: case kRMA2: ReadReply(command, replies); break;
    case kWSF: case kWSF2: StructuredFields(rest, replies); break;
    default: break;  // not a command this display knows: the record is ignored
    }
}

void Ds3270::ReadReply(uint8_t command, std::vector<std::string>& replies) {
    if (command == kRB || command == kRB2) replies.push_back(ReadBuffer());
    else replies.push_back(ReadModified(command == kRMA || command == kRMA2));
}

// Empties input cells but keeps the fields themselves, so the field map stays valid while
// Protected reads it.
void Ds3270::EraseAllUnprotected() {
    for (int a = 0; a < Size(); ++a) {
        Cell& c = cells_[static_cast<size_t>(a)];
        if (c.isField) c.fa &= static_cast<uint8_t>(~kFaMdt);
        else if (!Protected(a)) c.ch = 0;
    }
    // Without an input field the cursor goes to the top left.
    const int first = NextUnprotected(0);
    cursor_ = first < 0 ? 0 : first;
    aid_ = kAidNone;
    locked_ = Lock::None;
}

void Ds3270::Write(std::string_view data, bool erase, bool alternate, std::vector<std::string>& replies) {
    (void)replies;
    // Erases even when no WCC follows, since this comes before the check for empty data.
    if (erase) ResizeFor(alternate);
    if (data.empty()) return;
    const uint8_t wcc = static_cast<uint8_t>(data[0]);
    if (wcc & kWccResetMdt)
        for (Cell& c : cells_)
            if (c.isField) c.fa &= static_cast<uint8_t>(~kFaMdt);
    // A write without erase goes on at the cursor, unless its first order is an SBA.
    address_ = erase ? 0 : cursor_;
    // Colours and highlighting set by SA last for one write.
    saColor_ = saHighlight_ = 0;
    bool lastWasData = false;
    const size_t n = data.size();
    const int size = Size();
    auto at = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    // No step in the loop header: each order moves i by its own length. An order cut off by the
    // end of the data returns, which keeps the cells written so far.
    for (size_t i = 1; i < n;) {
        const uint8_t b = at(i);
        switch (b) {
        case kSF: {
            if (i + 1 >= n) return;
            Cell& c = cells_[static_cast<size_t>(address_)];
            c = Cell{};
            c.isField = true;
            fieldsDirty_ = true;
            c.fa = at(i + 1);
            address_ = Wrap(address_ + 1);
            i += 2;
            lastWasData = false;
            break;
        }
        case kSFE:
        case kMF: {
            // Attribute pairs: SFE starts a field with them, MF changes the
            // field attribute the buffer address is on.
            if (i + 1 >= n) return;
            const size_t pairs = at(i + 1);
            // Checked before the cell is touched, so an incomplete list changes nothing. Two pairs
            // need 2 + 2 * 2 = 6 bytes from the order on.
            if (i + 2 + 2 * pairs > n) return;
            Cell& c = cells_[static_cast<size_t>(address_)];
            if (b == kSFE) {
                c = Cell{};
                c.isField = true;
                fieldsDirty_ = true;
            }
            // MF acts only on an existing attribute; elsewhere its pairs are skipped and the
            // address stays. It creates no field, so it need not mark the map.
            if (c.isField) {
                for (size_t p = 0; p < pairs; ++p) {
                    const uint8_t type = at(i + 2 + 2 * p), value = at(i + 3 + 2 * p);
                    if (type == 0xC0) c.fa = value;
                    else if (type == 0x41) c.highlight = value;
                    else if (type == 0x42) c.color = value;
                }
                address_ = Wrap(address_ + 1);
            }
            i += 2 + 2 * pairs;
            lastWasData = false;
            break;
        }
        case kSBA: {
            if (i + 2 >= n) return;
            const int a = DecodeAddress(at(i + 1), at(i + 2));
            if (a >= size) return;  // outside the buffer: the rest of the write is not trusted
            address_ = a;
            i += 3;
            lastWasData = false;
            break;
        }
        case kIC:
            cursor_ = address_;
            ++i;
            break;
        case kPT: {
            // After data the rest of the field is cleared, as far as the next field.
            if (lastWasData) {
                int a = address_;
                while (!cells_[static_cast<size_t>(a)].isField) {
                    cells_[static_cast<size_t>(a)].ch = 0;
                    a = Wrap(a + 1);
                    if (a == 0) break;
                }
            }
            const int next = NextUnprotected(address_);
            address_ = next < 0 ? 0 : next;
            ++i;
            lastWasData = false;
            break;
        }
        case kRA: {
            if (i + 3 >= n) return;
            const int stop = DecodeAddress(at(i + 1), at(i + 2));
            if (stop >= size) return;
            size_t used = 4;
            uint8_t ch = at(i + 3);
            if (ch == kGE) {
                if (i + 4 >= n) return;
                ch = at(i + 4);
                used = 5;
            }
            int a = address_;
            // Tests at the end, so a stop address equal to the start fills the whole buffer
            // instead of nothing. From 10 to 15 it fills cells 10 to 14.
            do {
                Cell& c = cells_[static_cast<size_t>(a)];
                if (c.isField) fieldsDirty_ = true;
                c = Cell{};
                c.ch = ch;
                c.color = saColor_;
                c.highlight = saHighlight_;
                a = Wrap(a + 1);
            } while (a != stop);
            address_ = stop;
            i += used;
            lastWasData = true;
            break;
        }
        case kEUA: {
            if (i + 2 >= n) return;
            const int stop = DecodeAddress(at(i + 1), at(i + 2));
            if (stop >= size) return;
            int a = address_;
            // As in RA, equal addresses mean the whole buffer. Only characters are cleared, so no
            // attribute is lost and the map holds.
            do {
                if (!Protected(a)) cells_[static_cast<size_t>(a)].ch = 0;
                a = Wrap(a + 1);
            } while (a != stop);
            address_ = stop;
            i += 3;
            lastWasData = false;
            break;
        }
        case kSA: {
            if (i + 2 >= n) return;
            const uint8_t type = at(i + 1), value = at(i + 2);
            if (type == 0x00) saColor_ = saHighlight_ = 0;
            else if (type == 0x41) saHighlight_ = value;
            else if (type == 0x42) saColor_ = value;
            i += 3;
            break;
        }
        case kGE: {
            if (i + 1 >= n) return;
            Cell& c = cells_[static_cast<size_t>(address_)];
            if (c.isField) fieldsDirty_ = true;
            c = Cell{};
            c.ch = at(i + 1);
            address_ = Wrap(address_ + 1);
            i += 2;
            lastWasData = true;
            break;
        }
        default: {
            // Any byte that is not one of the orders above lands here as a character.
            Cell& c = cells_[static_cast<size_t>(address_)];
            // A character written over an attribute removes that field, and its cells pass to the
            // field before.
            if (c.isField) fieldsDirty_ = true;
            c = Cell{};
            c.ch = b;
            c.color = saColor_;
            c.highlight = saHighlight_;
            address_ = Wrap(address_ + 1);
            ++i;
            lastWasData = true;
            break;
        }
        }
    }
    // Alarm and release come after the orders, so a write that returned early reaches neither.
    if (wcc & kWccAlarm) alarm_ = true;
    if (wcc & kWccRestore) {
        locked_ = Lock::None;
        aid_ = kAidNone;
    }
}

// Each field starts with a 2-byte length that counts itself, then an id. 00 05 01 FF 02 is five
// bytes: id 01, Read Partition, type 02, which is answered with the query reply.
void Ds3270::StructuredFields(std::string_view data, std::vector<std::string>& replies) {
    size_t i = 0;
    while (i + 3 <= data.size()) {
        size_t length = (static_cast<uint8_t>(data[i]) << 8) | static_cast<uint8_t>(data[i + 1]);
        if (length == 0) length = data.size() - i;  // to the end of the record
        // Below 3 there would be no id byte to read; beyond the data the field is incomplete.
        // Either way the rest of the record is dropped.
        if (length < 3 || i + length > data.size()) return;
        const std::string_view field = data.substr(i + 2, length - 2);
        const uint8_t id = static_cast<uint8_t>(field[0]);
        if (id == 0x01 && field.size() >= 3) {  // Read Partition
            const uint8_t type = static_cast<uint8_t>(field[2]);
            if (type == 0x02 || type == 0x03) replies.push_back(QueryReply());
            else if (type == 0xF2) replies.push_back(ReadBuffer());
            else if (type == 0xF6) replies.push_back(ReadModified(false));
            else if (type == 0x6E) replies.push_back(ReadModified(true));
        } else if (id == 0x03 && field.size() >= 2) {  // Erase/Reset
            // The top bit of the second byte picks the alternate size, otherwise 24 x 80.
            ResizeFor((static_cast<uint8_t>(field[1]) & 0x80) != 0);
        } else if (id == 0x40 && field.size() >= 3) {  // Outbound 3270DS, partition 0
            // Skips the id and partition bytes; what follows is a whole command record of its own.
            HostRecord(field.substr(2), replies);
        }
        i += length;
    }
}

std::string Ds3270::QueryReply() const {
    std::string r(1, static_cast<char>(kAidStructuredField));
    // Writes the length in front, counting its own two bytes: the 8-byte summary is sent with 00
    // 0A.
    auto field = [&r](std::initializer_list<int> bytes) {
        Put16(r, static_cast<int>(bytes.size()) + 2);
        for (int b : bytes) r.push_back(static_cast<char>(b));
    };
    field({0x81, 0x80, 0x80, 0x81, 0x86, 0x87, 0x88, 0xA6});  // summary
    // Usable area: 12/14-bit addressing, the alternate size, a nominal cell.
    const int w = altColumns_, h = altRows_, buffer = altColumns_ * altRows_;
    field({0x81, 0x81, 0x01, 0x00, w >> 8, w & 0xFF, h >> 8, h & 0xFF, 0x00, 0x00, 0x0A, 0x02, 0xE5, 0x00, 0x02,
           0x00, 0x6F, 0x09, 0x0C, buffer >> 8, buffer & 0xFF});
    field({0x81, 0x86, 0x00, 0x08, 0x00, 0xF4, 0xF1, 0xF1, 0xF2, 0xF2, 0xF3, 0xF3, 0xF4, 0xF4, 0xF5, 0xF5, 0xF6,
           0xF6, 0xF7, 0xF7});                                              // colour
    field({0x81, 0x87, 0x04, 0x00, 0xF0, 0xF1, 0xF1, 0xF2, 0xF2, 0xF4, 0xF4});  // highlighting
    field({0x81, 0x88, 0x00, 0x01, 0x02});                                    // reply modes
    field({0x81, 0xA6, 0x00, 0x00, 0x0B, 0x01, 0x00, 0x00, 0x50, 0x00, 0x18, w >> 8, w & 0xFF, h >> 8,
           h & 0xFF});  // implicit partition
    return r;
}

std::string Ds3270::ReadBuffer() const {
    std::string r(1, static_cast<char>(aid_));
    PutAddress(r, cursor_);
    // Nulls are kept so that the host can tell positions by counting. A field takes two bytes:
    // 1920 cells with 10 fields give 3 + 1920 + 10 = 1933 bytes.
    for (const Cell& c : cells_) {
        if (c.isField) {
            r.push_back(static_cast<char>(kSF));
            r.push_back(static_cast<char>(c.fa));
        } else {
            r.push_back(static_cast<char>(c.ch));
        }
    }
    return r;
}

// Sends the AID, the cursor and then the changed fields only, each as SBA, the address of its
// first data cell and its characters. Nulls are left out, so the text closes up.
std::string Ds3270::ReadModified(bool all) const {
    std::string r(1, static_cast<char>(aid_));
    // The short read of PA keys and Clear: the AID alone.
    if (!all && (aid_ == kAidClear || aid_ == kAidPA1 || aid_ == kAidPA2 || aid_ == kAidPA3)) return r;
    PutAddress(r, cursor_);
    // Without fields there is no MDT to go by, so every character but the nulls is sent, without
    // an SBA.
    if (!Formatted()) {
        for (const Cell& c : cells_)
            if (c.ch != 0) r.push_back(static_cast<char>(c.ch));
        return r;
    }
    for (int a = 0; a < Size(); ++a) {
        const Cell& c = cells_[static_cast<size_t>(a)];
        if (!c.isField || !(c.fa & kFaMdt)) continue;
        r.push_back(static_cast<char>(kSBA));
        const int start = Wrap(a + 1);
        PutAddress(r, start);
        for (int d = start; !cells_[static_cast<size_t>(d)].isField; d = Wrap(d + 1)) {
            const uint8_t ch = cells_[static_cast<size_t>(d)].ch;
            if (ch != 0) r.push_back(static_cast<char>(ch));
            if (Wrap(d + 1) == start) break;
        }
    }
    return r;
}

uint8_t Ds3270::AidKey(const KeyEvent& key) const {
    switch (key.kind) {
    case KeyKind::Enter: return kAidEnter;
    case KeyKind::Clear: return kAidClear;
    case KeyKind::Function: return PfAid(key.number);
    case KeyKind::Attention: return key.number == 1 ? kAidPA1 : key.number == 2 ? kAidPA2 : key.number == 3 ? kAidPA3 : kAidNone;
    default: return kAidNone;
    }
}

// aid_ is set first because ReadModified puts it at the head of the reply. Clear also returns the
// screen to 24 x 80 and empties it before the reply is built.
void Ds3270::SendAid(uint8_t aid, std::vector<std::string>& out) {
    aid_ = aid;
    if (aid == kAidClear) {
        rows_ = 24;
        columns_ = 80;
        Clear();
    }
    out.push_back(ReadModified(false));
    locked_ = Lock::System;
}

// Returns true even when the character is refused, because the lock has changed and the operator
// line with it.
bool Ds3270::TypeChar(uint8_t latin1) {
    if (Protected(cursor_)) {
        locked_ = Lock::Protected;
        return true;
    }
    const int fa = FieldOf(cursor_);
    if (insert_) {
        // The rest of the field moves right, when its last place is free.
        int last = cursor_;
        while (!cells_[static_cast<size_t>(Wrap(last + 1))].isField && Wrap(last + 1) != cursor_) last = Wrap(last + 1);
        if (cells_[static_cast<size_t>(last)].ch != 0 && last != cursor_) {
            locked_ = Lock::Overflow;
            return true;
        }
        // Runs from the end so that nothing is overwritten before it is copied. A B null with the
        // cursor on A becomes A A B, and the new character then replaces the first A.
        for (int a = last; a != cursor_; a = Wrap(a - 1))
            cells_[static_cast<size_t>(a)].ch = cells_[static_cast<size_t>(Wrap(a - 1))].ch;
    }
    // Marks the field as changed; without this ReadModified would leave it out.
    if (fa >= 0) cells_[static_cast<size_t>(fa)].fa |= kFaMdt;
    Cell& c = cells_[static_cast<size_t>(cursor_)];
    c.ch = cp_.ToHost(latin1);
    int next = Wrap(cursor_ + 1);
    if (cells_[static_cast<size_t>(next)].isField) {
        // The field is full: on to the next input field.
        const int skip = NextUnprotected(next);
        // With no input field to go to, the cursor rests on the attribute cell.
        if (skip >= 0) next = skip;
    }
    cursor_ = next;
    return true;
}

// Returns whether the key did anything. Reset is looked at first, as it is the way out of an input
// error, but it cannot lift the lock that follows an AID.
bool Ds3270::Key(const KeyEvent& key, std::vector<std::string>& out) {
    if (key.kind == KeyKind::Reset) {
        if (locked_ == Lock::System) return false;
        locked_ = Lock::None;
        insert_ = false;
        return true;
    }
    if (locked_ == Lock::System) return false;  // the host has the keyboard
    if (locked_ != Lock::None) return false;    // an input error waits for Reset
    // AID keys come before the editing keys; their reply goes into out for the caller to send.
    const uint8_t aid = AidKey(key);
    if (aid != kAidNone) {
        SendAid(aid, out);
        return true;
    }
    const int size = Size();
    switch (key.kind) {
    case KeyKind::Char: return TypeChar(key.ch);
    case KeyKind::Insert:
        insert_ = !insert_;
        return true;
    case KeyKind::Tab: {
        // Starts one past the cursor. With a single input field the search wraps and returns to
        // that field's start.
        const int next = NextUnprotected(Wrap(cursor_ + 1));
        cursor_ = next < 0 ? 0 : next;
        return true;
    }
    case KeyKind::BackTab: {
        // The start of this field when inside it, else of the one before.
        for (int i = 1; i <= size; ++i) {
            const int a = Wrap(cursor_ - i);
            const int prev = Wrap(a - 1);
            const Cell& f = cells_[static_cast<size_t>(prev)];
            if (f.isField && !(f.fa & kFaProtected) && !cells_[static_cast<size_t>(a)].isField) {
                cursor_ = a;
                return true;
            }
        }
        return false;
    }
    case KeyKind::Home: {
        const int first = NextUnprotected(0);
        cursor_ = first < 0 ? 0 : first;
        return true;
    }
    case KeyKind::Newline: {
        // From the last row the remainder wraps to the top: on 24 x 80, cursor 1900 gives 24 * 80
        // % 1920 = 0.
        const int next = NextUnprotected((cursor_ / columns_ + 1) * columns_ % size);
        cursor_ = next < 0 ? (cursor_ / columns_ + 1) * columns_ % size : next;
        return true;
    }
    case KeyKind::Left: cursor_ = Wrap(cursor_ - 1); return true;
    case KeyKind::Right: cursor_ = Wrap(cursor_ + 1); return true;
    case KeyKind::Up: cursor_ = Wrap(cursor_ - columns_); return true;
    case KeyKind::Down: cursor_ = Wrap(cursor_ + columns_); return true;
    case KeyKind::Backspace:
    case KeyKind::Delete: {
        int at = cursor_;
        if (key.kind == KeyKind::Backspace) {
            at = Wrap(cursor_ - 1);
            // At the start of a field there is nothing to delete; the key is ignored without
            // locking.
            if (cells_[static_cast<size_t>(at)].isField) return false;
        }
        if (Protected(at)) {
            locked_ = Lock::Protected;
            return true;
        }
        // The rest of the field moves one to the left.
        int a = at;
        for (int next = Wrap(a + 1); !cells_[static_cast<size_t>(next)].isField && next != at; next = Wrap(next + 1)) {
            cells_[static_cast<size_t>(a)].ch = cells_[static_cast<size_t>(next)].ch;
            a = next;
        }
        cells_[static_cast<size_t>(a)].ch = 0;
        const int fa = FieldOf(at);
        if (fa >= 0) cells_[static_cast<size_t>(fa)].fa |= kFaMdt;
        cursor_ = at;
        return true;
    }
    case KeyKind::EraseEof: {
        if (Protected(cursor_)) {
            locked_ = Lock::Protected;
            return true;
        }
        for (int a = cursor_; !cells_[static_cast<size_t>(a)].isField; a = Wrap(a + 1)) {
            cells_[static_cast<size_t>(a)].ch = 0;
            // One full turn is enough when no attribute stops the loop.
            if (Wrap(a + 1) == cursor_) break;
        }
        const int fa = FieldOf(cursor_);
        if (fa >= 0) cells_[static_cast<size_t>(fa)].fa |= kFaMdt;
        return true;
    }
    default: return false;
    }
}

// The lock texts and the insert mark are padded to eight characters, so the cursor position stays
// in the same column. It is shown counted from 1: the top left is 001/001.
std::string Ds3270::OperatorLine() const {
    std::string line = "4A  ";
    switch (locked_) {
    case Lock::System: line += "X SYSTEM"; break;
    case Lock::Protected: line += "X PROT  "; break;
    case Lock::Overflow: line += "X >     "; break;
    case Lock::None: line += "        "; break;
    }
    char where[32];
    std::snprintf(where, sizeof where, "%03d/%03d", CursorRow() + 1, CursorColumn() + 1);
    line += insert_ ? "  ^     " : "        ";
    line += where;
    return line;
}

}  // namespace hosteng
