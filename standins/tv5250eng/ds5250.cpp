/*
 * Keeps a 24 by 80 cell buffer and a list of input fields, which host records fill and the user's
 * keys edit. Host data goes from HostRecord, which checks the header, through Commands to
 * WriteToDisplay, while Key either changes cells and the cursor or builds a reply record from
 * them. Both sides share the cells, fields, cursor and two separate keyboard blocks: locked_,
 * which the host controls, and error_, which Reset or an unlocking write ends. Drawing calls such
 * as RowText and Look work everything out from that state on each call, so no second copy needs
 * updating.
 */
#include "ds5250.h"

#include <algorithm>
#include <cstdio>

namespace hosteng {

namespace {
constexpr uint8_t kEsc = 0x04;
// Commands after ESC.
enum : uint8_t {
    kClearUnit = 0x40, kClearUnitAlternate = 0x20, kClearFormatTable = 0x50, kWriteToDisplay = 0x11,
    kWriteErrorCode = 0x21, kReadInputFields = 0x42, kReadMdtFields = 0x52, kReadMdtAlternate = 0x82,
    kReadImmediate = 0x72, kReadScreen = 0x62, kSaveScreen = 0x02, kRestoreScreen = 0x12, kRoll = 0x23,
    kWriteStructuredField = 0xF3,
};
// Orders inside Write To Display.
enum : uint8_t { kSOH = 0x01, kRA = 0x02, kEA = 0x03, kTD = 0x10, kSBA = 0x11, kWEA = 0x12, kIC = 0x13, kMC = 0x14,
                 kWDSF = 0x15, kSF = 0x1D };
constexpr uint8_t kOpcodePutGet = 0x03, kOpcodeSaveScreen = 0x04, kOpcodeReadImmediate = 0x06;
// Positions are row-major and zero-based, 0 to 1919; the stream's own rows and columns count from
// 1.
constexpr int kSize = Ds5250::kRows * Ds5250::kColumns;

bool IsAttribute(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
// Row 6, column 53 gives 5 * 80 + 52 = 452. Check with ValidPlace first, since row 0 would give a
// negative index.
int Address(uint8_t row, uint8_t col) { return (row - 1) * Ds5250::kColumns + (col - 1); }
bool ValidPlace(uint8_t row, uint8_t col) {
    return row >= 1 && row <= Ds5250::kRows && col >= 1 && col <= Ds5250::kColumns;
}
}  // namespace

Ds5250::Ds5250() { Reset(2, 37); }

// The model is ignored because the screen size is fixed. The keyboard starts locked and waits for
// the host to open it.
void Ds5250::Reset(int, int codePage) {
    cp_ = ebcdic::CodePage(codePage);
    ClearUnit();
    locked_ = true;
    error_ = false;
    read_ = Read::MdtFields;
}

// Zero cells mean "nothing written", which field trimming and the end-of-field attribute rely on.
// The keyboard state and read mode are left as they are.
void Ds5250::ClearUnit() {
    cells_.assign(kSize, 0);
    fields_.clear();
    cursor_ = address_ = 0;
    pendingCursor_ = -1;
    errorText_.clear();
}

// F1 to F12 give 0x31 to 0x3C and F13 to F24 give 0xB1 to 0xBC. Other numbers give 0, which Key
// takes as "no AID".
uint8_t Ds5250::FunctionAid(int n) {
    if (n >= 1 && n <= 12) return static_cast<uint8_t>(0x30 + n);
    if (n >= 13 && n <= 24) return static_cast<uint8_t>(0xB0 + n - 12);
    return 0;
}

std::string Ds5250::Header(size_t dataLength, uint8_t opcode) {
    // The length covers the ten header bytes too: 12 bytes of data give 22, sent as 00 16. The 4
    // at offset 6 is the variable part's own length, which puts the opcode at offset 9, where
    // HostRecord looks for it.
    const size_t total = dataLength + 10;
    return std::string{static_cast<char>((total >> 8) & 0xFF), static_cast<char>(total & 0xFF), 0x12,
                       static_cast<char>(0xA0), 0, 0, 4, 0, 0, static_cast<char>(opcode)};
}

// A row off the screen gives an empty string; a valid one gives 80 characters.
std::string Ds5250::RowText(int row) const {
    std::string out;
    if (row < 0 || row >= kRows) return out;
    for (int col = 0; col < kColumns; ++col) {
        const uint8_t b = cells_[static_cast<size_t>(row * kColumns + col)];
        // Non-display cells (a password typed) show as blanks.
        const bool shown = b >= 0x40 && Look(row, col) != CellLook::Hidden;
        out.push_back(shown ? static_cast<char>(cp_.FromHost(b)) : ' ');
    }
    // The error text is laid over the last row of the result and never stored in cells_, so the
    // row underneath reappears once the text is cleared.
    if (row == kRows - 1 && !errorText_.empty()) {
        for (size_t i = 0; i < errorText_.size() && i < out.size(); ++i) out[i] = errorText_[i];
    }
    return out;
}

// An input field's own attribute, else the last display attribute before
// the cell on its row (the normal one when there is none).
uint8_t Ds5250::AttributeOf(int a) const {
    if (a < 0 || a >= kSize) return 0x20;
    const int field = FieldAt(a);
    if (field >= 0) return fields_[static_cast<size_t>(field)].attribute;
    // The search starts at the cell itself and stops at column 0 of its row, so an attribute does
    // not carry over to the next row. For cell 452 it runs back to 400.
    for (int i = a; i >= a - a % kColumns; --i) {
        const uint8_t b = cells_[static_cast<size_t>(i)];
        if (IsAttribute(b)) return b;
    }
    return 0x20;
}

CellLook Ds5250::Look(int row, int column) const {
    const int a = row * kColumns + column;
    if (a < 0 || a >= kSize) return CellLook::Normal;
    const uint8_t attribute = AttributeOf(a);
    // All three low bits set, as in 0x27, means non-display. This comes before the input test so
    // that a password field is reported as Hidden, not Input.
    if ((attribute & 0x07) == 0x07) return CellLook::Hidden;
    if (FieldAt(a) >= 0) return CellLook::Input;
    return (attribute & 0x02) ? CellLook::Intense : CellLook::Normal;
}

uint8_t Ds5250::Highlight(int row, int column) const {
    const int a = row * kColumns + column;
    if (a < 0 || a >= kSize || row < 0 || column < 0 || column >= kColumns) return 0;
    const uint8_t attribute = AttributeOf(a);
    // 0x27 also has the underline and reverse bits set, so hidden cells must leave before those
    // bits are read separately.
    if ((attribute & 0x07) == 0x07) return 0;
    return static_cast<uint8_t>(((attribute & 0x04) ? kHighlightUnderline : 0) |
                                ((attribute & 0x01) ? kHighlightReverse : 0));
}

void Ds5250::MoveCursor(int row, int column) {
    if (row >= 0 && row < kRows && column >= 0 && column < kColumns) cursor_ = row * kColumns + column;
}

// The range is half open: a field at 452 with length 10 holds 452 to 461. Bypass fields do not
// count, so typing and tabbing pass them by. The index is good only until fields_ changes.
int Ds5250::FieldAt(int address) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (f.input && !f.Bypass() && address >= f.start && address < f.start + f.length) return static_cast<int>(i);
    }
    return -1;
}

// Finds the nearest start after `from` and wraps to the topmost field. With fields at 452 and 532,
// 452 leads to 532 and 532 back to 452. Passing -1 asks for the first field; a result of -1 means
// there is none.
int Ds5250::NextField(int from) const {
    int best = -1, first = -1;
    for (const Field& f : fields_) {
        if (!f.input || f.Bypass()) continue;
        if (first < 0 || f.start < first) first = f.start;
        if (f.start > from && (best < 0 || f.start < best)) best = f.start;
    }
    return best >= 0 ? best : first;
}

void Ds5250::HostRecord(std::string_view record, std::vector<std::string>& replies) {
    // Length, record type 12A0, reserved, then a variable header whose
    // first byte is its own length; its last byte is the opcode.
    if (record.size() < 10) return;
    if (static_cast<uint8_t>(record[2]) != 0x12 || static_cast<uint8_t>(record[3]) != 0xA0) return;
    const size_t varLength = static_cast<uint8_t>(record[6]);
    // At least four bytes are needed to reach the opcode, and the second test keeps a false length
    // from reading past the record.
    if (varLength < 4 || 6 + varLength > record.size()) return;
    const uint8_t opcode = static_cast<uint8_t>(record[6 + varLength - 1]);
    const std::string_view data = record.substr(6 + varLength);
    // These two opcodes are requests in themselves: the reply is made at once and any data behind
    // them is not parsed.
    if (opcode == kOpcodeSaveScreen) {
        replies.push_back(SaveScreen());
        return;
    }
    if (opcode == kOpcodeReadImmediate) {
        const std::string r = InputRecord(0, true);
        replies.push_back(Header(r.size(), kOpcodePutGet) + r);
        return;
    }
    Commands(data, replies);
}

// Each case must leave `i` behind its own parameters, because the loop then looks for the next
// escape from there. `i` may run past the end on a short record, which simply ends the loop.
void Ds5250::Commands(std::string_view data, std::vector<std::string>& replies) {
    size_t i = 0;
    while (i < data.size()) {
        if (static_cast<uint8_t>(data[i]) != kEsc || i + 1 >= data.size()) {
            ++i;  // not a command: skipped to the next escape
            continue;
        }
        const uint8_t command = static_cast<uint8_t>(data[i + 1]);
        i += 2;
        switch (command) {
        case kClearUnit: ClearUnit(); break;
        case kClearUnitAlternate:
            if (i < data.size()) ++i;
            ClearUnit();
            break;
        // Only the field list goes; the text and attributes stay on the screen.
        case kClearFormatTable: fields_.clear(); break;
        case kWriteToDisplay: i = WriteToDisplay(data, i, false); break;
        case kWriteErrorCode: i = WriteToDisplay(data, i, true); break;
        case kReadInputFields:
        case kReadMdtFields:
        case kReadMdtAlternate:
            // Nothing is sent now. The mode is kept for InputRecord, which uses it when an AID key
            // is pressed.
            read_ = command == kReadInputFields ? Read::InputFields : Read::MdtFields;
            i += 2;  // control characters
            // The host waits for input; an error line shown meanwhile still
            // holds the keyboard until Reset.
            locked_ = false;
            break;
        case kReadImmediate: {
            // AID 0 tells the host that no key was pressed. The keyboard state does not change,
            // and read_ still decides which fields are included.
            const std::string r = InputRecord(0, true);
            replies.push_back(Header(r.size(), kOpcodePutGet) + r);
            break;
        }
        case kReadScreen: {
            std::string r;
            // The cells go out raw, with nulls and attributes in place, so the reply has 1920
            // bytes behind its header.
            for (uint8_t b : cells_) r.push_back(static_cast<char>(b));
            replies.push_back(Header(r.size(), kOpcodePutGet) + r);
            break;
        }
        case kSaveScreen: replies.push_back(SaveScreen()); break;
        case kRestoreScreen: break;  // the saved stream that follows rebuilds the screen
        case kRoll:
            i += 3;
            break;
        case kWriteStructuredField:
            // Length-prefixed: skipped whole; no query reply is given.
            if (i + 2 <= data.size()) {
                // The length includes its own two bytes, so a smaller value is taken as 2 to get
                // past them.
                const size_t length = (static_cast<uint8_t>(data[i]) << 8) | static_cast<uint8_t>(data[i + 1]);
                i += length >= 2 ? length : 2;
            } else {
                i = data.size();
            }
            break;
        default: break;
        }
    }
}

// Returns the index where Commands goes on: the next escape, or the end of the data when an order
// is cut short. With `errorLine` set, the bytes become message text and neither cells nor fields
// are touched.
size_t Ds5250::WriteToDisplay(std::string_view data, size_t i, bool errorLine) {
    auto at = [&](size_t k) { return static_cast<uint8_t>(data[k]); };
    if (!errorLine) {
        if (i + 2 > data.size()) return data.size();
        const uint8_t cc1 = at(i), cc2 = at(i + 1);
        i += 2;
        // Any of the top three bits locks the keyboard; from 0x40 up the modified flags are
        // cleared as well. So 0x20 locks only.
        if (cc1 & 0xE0) {
            locked_ = true;
            if ((cc1 & 0xE0) >= 0x40)
                for (Field& f : fields_) f.modified = false;
        }
        // Tested after the first control byte, so a write that asks for both ends up unlocked. It
        // also ends an error without a Reset key.
        if (cc2 & 0x08) {
            locked_ = false;
            error_ = false;
            errorText_.clear();
        }
    } else {
        // The error line's text; the keyboard waits for Reset.
        errorText_.clear();
        while (i < data.size() && at(i) != kEsc) {
            const uint8_t b = at(i++);
            if (b >= 0x40) errorText_.push_back(static_cast<char>(cp_.FromHost(b)));
            else if (IsAttribute(b) || b == 0) errorText_.push_back(' ');
            else if (b == kIC && i + 2 <= data.size()) i += 2;
        }
        // Kept apart from locked_ so that a read command in the same record can clear the lock
        // while the error still blocks typing.
        error_ = true;
        return i;
    }
    // An IC position is held back until all the data is written, and the last one wins; MC moves
    // the cursor at once.
    pendingCursor_ = -1;
    while (i < data.size() && at(i) != kEsc) {
        const uint8_t b = at(i);
        switch (b) {
        case kSOH: {
            if (i + 1 >= data.size()) return data.size();
            i += 2 + at(i + 1);
            break;
        }
        case kSBA:
        case kIC:
        case kMC: {
            if (i + 2 >= data.size()) return data.size();
            const uint8_t row = at(i + 1), col = at(i + 2);
            // Advancing before the place is checked keeps the decoding in step when the address is
            // ignored.
            i += 3;
            if (!ValidPlace(row, col)) break;  // outside the screen: ignored
            if (b == kSBA) address_ = Address(row, col);
            else if (b == kIC) pendingCursor_ = Address(row, col);
            else cursor_ = Address(row, col);
            break;
        }
        case kRA: {
            if (i + 3 >= data.size()) return data.size();
            const uint8_t row = at(i + 1), col = at(i + 2), ch = at(i + 3);
            i += 4;
            if (!ValidPlace(row, col)) break;
            const int stop = Address(row, col);
            // The stop address is included. From row 2 column 1 to row 2 column 5 fills cells 80
            // to 84, and writing goes on at 85.
            for (int a = address_; a <= stop && a < kSize; ++a) cells_[static_cast<size_t>(a)] = ch;
            // A stop before the current address writes nothing and leaves it alone. After the last
            // cell, 1919, the address wraps to 0.
            if (stop >= address_) address_ = (stop + 1) % kSize;
            break;
        }
        case kEA: {
            if (i + 3 >= data.size()) return data.size();
            const uint8_t row = at(i + 1), col = at(i + 2), length = at(i + 3);
            // The length byte counts itself as well as the list behind it, so 0 is taken as 1.
            i += 3 + (length > 0 ? length : 1);
            if (!ValidPlace(row, col)) break;
            const int stop = Address(row, col);
            for (int a = address_; a <= stop && a < kSize; ++a) cells_[static_cast<size_t>(a)] = 0;
            if (stop >= address_) address_ = (stop + 1) % kSize;
            break;
        }
        case kTD: {
            if (i + 2 >= data.size()) return data.size();
            const size_t length = (at(i + 1) << 8) | at(i + 2);
            i += 3;
            // These bytes are copied as they are, so an escape or order code among them has no
            // effect. The second test covers a length larger than the data left.
            for (size_t k = 0; k < length && i < data.size(); ++k, ++i) {
                cells_[static_cast<size_t>(address_)] = at(i);
                address_ = (address_ + 1) % kSize;
            }
            break;
        }
        case kWEA:
            i += 3;
            break;
        case kWDSF: {
            if (i + 2 >= data.size()) return data.size();
            const size_t length = (at(i + 1) << 8) | at(i + 2);
            // The length includes its own two bytes but not the order byte, hence the extra 1.
            i += 1 + (length >= 2 ? length : 2);
            break;
        }
        case kSF: {
            ++i;
            Field f;
            // Top bits 01 mark a field format word and make this an input field. An attribute,
            // 0x20 to 0x3F, has top bits 00, so without the format word the order only sets an
            // attribute.
            if (i < data.size() && (at(i) & 0xC0) == 0x40) {
                if (i + 1 >= data.size()) return data.size();
                f.ffw1 = at(i);
                f.ffw2 = at(i + 1);
                f.input = true;
                i += 2;
                while (i + 1 < data.size() && (at(i) & 0xC0) == 0x80) i += 2;  // control words
            }
            if (i + 2 >= data.size()) return data.size();
            f.attribute = at(i);
            const int length = (at(i + 1) << 8) | at(i + 2);
            i += 3;
            // The attribute takes up the current cell and the data starts one further on: an order
            // at 451 gives a field that starts at 452.
            cells_[static_cast<size_t>(address_)] = IsAttribute(f.attribute) ? f.attribute : 0x20;
            f.start = (address_ + 1) % kSize;
            // Cut at the end of the screen, so loops over a field stay inside cells_. A length of
            // 65535 at start 1 becomes 1919.
            f.length = std::min(length, kSize - f.start);
            // The host can send a field as already modified; SaveScreen relies on this to bring
            // the flag back.
            f.modified = (f.ffw1 & 0x08) != 0;
            if (f.input && f.length > 0) {
                // A field defined again at the same place replaces the old one.
                std::erase_if(fields_, [&](const Field& old) { return old.start == f.start; });
                fields_.push_back(f);
                // Its end: the next position shows the normal attribute
                // unless the host writes one of its own.
                const int end = f.start + f.length;
                // Only an empty cell is changed, so text or an attribute the host put there
                // earlier survives.
                if (end < kSize && cells_[static_cast<size_t>(end)] == 0) cells_[static_cast<size_t>(end)] = 0x20;
            }
            address_ = f.start;
            break;
        }
        default:
            cells_[static_cast<size_t>(address_)] = b;
            address_ = (address_ + 1) % kSize;
            ++i;
            break;
        }
    }
    // Without an IC, a cursor outside the input fields goes to the first one, but only when the
    // keyboard is open.
    if (pendingCursor_ >= 0) cursor_ = pendingCursor_;
    else if (!locked_ && FieldAt(cursor_) < 0) {
        const int first = NextField(-1);
        if (first >= 0) cursor_ = first;
    }
    return i;
}

std::string Ds5250::FieldData(bool modifiedOnly) const {
    std::string out;
    std::vector<const Field*> order;
    for (const Field& f : fields_)
        if (f.input && (!modifiedOnly || f.modified)) order.push_back(&f);
    // Fields are sent in screen order, whatever order the host defined them in.
    std::sort(order.begin(), order.end(), [](const Field* a, const Field* b) { return a->start < b->start; });
    for (const Field* f : order) {
        out.push_back(static_cast<char>(kSBA));
        out.push_back(static_cast<char>(f->start / kColumns + 1));
        out.push_back(static_cast<char>(f->start % kColumns + 1));
        // Trailing nulls are cut but inner ones stay. An empty field still sends its three address
        // bytes, as in 11 07 35.
        std::string text;
        for (int a = f->start; a < f->start + f->length; ++a) text.push_back(static_cast<char>(cells_[static_cast<size_t>(a)]));
        while (!text.empty() && text.back() == 0) text.pop_back();
        out += text;
    }
    return out;
}

// Begins with the cursor, counted from 1, and the AID: cursor 533 with Enter gives 07 36 F1.
std::string Ds5250::InputRecord(uint8_t aid, bool withFields) const {
    std::string r;
    r.push_back(static_cast<char>(cursor_ / kColumns + 1));
    r.push_back(static_cast<char>(cursor_ % kColumns + 1));
    r.push_back(static_cast<char>(aid));
    if (withFields) r += FieldData(read_ == Read::MdtFields);
    return r;
}

std::string Ds5250::SaveScreen() const {
    // The host gets a stream that rebuilds this screen when it sends it back
    // behind Restore Screen.
    std::string s = {static_cast<char>(kEsc), static_cast<char>(kRestoreScreen), static_cast<char>(kEsc),
                     static_cast<char>(kClearUnit), static_cast<char>(kEsc), static_cast<char>(kWriteToDisplay),
                     0, static_cast<char>(locked_ ? 0 : 0x08), static_cast<char>(kSBA), 1, 1};
    // Codes below 0x20 would be read as orders or an escape on the way back, so they are saved as
    // nulls. One byte per cell makes the address wrap to 0 at the end.
    for (uint8_t b : cells_) {
        if (b == kEsc) s.push_back(0);
        else if (b < 0x20 && b != 0) s.push_back(0);
        else s.push_back(static_cast<char>(b));
    }
    // Fields follow the cells because Clear Unit empties the list on restore. Each order is aimed
    // at the attribute cell just before the field, which for a field at 0 is 1919.
    for (const Field& f : fields_) {
        const int attr = (f.start + kSize - 1) % kSize;
        // The modified flag travels as bit 0x08 of the first format byte: 0x40 becomes 0x48 once
        // the field was typed into.
        s += {static_cast<char>(kSBA), static_cast<char>(attr / kColumns + 1), static_cast<char>(attr % kColumns + 1),
              static_cast<char>(kSF), static_cast<char>(f.ffw1 | (f.modified ? 0x08 : 0)), static_cast<char>(f.ffw2),
              static_cast<char>(f.attribute), static_cast<char>(f.length >> 8), static_cast<char>(f.length & 0xFF)};
    }
    s += {static_cast<char>(kIC), static_cast<char>(cursor_ / kColumns + 1), static_cast<char>(cursor_ % kColumns + 1)};
    // Sent under the put/get opcode, so when the record returns HostRecord passes it to Commands
    // like ordinary output.
    return Header(s.size(), kOpcodePutGet) + s;
}

bool Ds5250::Put(int address, uint8_t ch) {
    const int index = FieldAt(address);
    if (index < 0) {
        // A character outside an input field changes no cell but raises the error state, which
        // blocks further keys until it is cleared.
        error_ = true;
        errorText_ = "Cursor in protected area of display.";
        return true;
    }
    Field& f = fields_[static_cast<size_t>(index)];
    cells_[static_cast<size_t>(address)] = ch;
    f.modified = true;
    cursor_ = address + 1;
    // A full field passes the cursor on: after typing at 461 in the field from 452 it goes to the
    // next field, or back to 452 if there is no other.
    if (cursor_ >= f.start + f.length) {
        const int next = NextField(f.start);
        cursor_ = next >= 0 ? next : f.start + f.length - 1;
    }
    return true;
}

bool Ds5250::Key(const KeyEvent& key, std::vector<std::string>& out) {
    // Handled before the lock test because it must work while an error blocks the keys. It ends
    // the error only; a host lock stays.
    if (key.kind == KeyKind::Reset) {
        if (!error_) return false;
        error_ = false;
        errorText_.clear();
        return true;
    }
    if (locked_ || error_) return false;
    uint8_t aid = 0;
    switch (key.kind) {
    case KeyKind::Enter: aid = kAidEnter; break;
    case KeyKind::Function: aid = FunctionAid(key.number); break;
    case KeyKind::RollUp: aid = kAidRollUp; break;
    case KeyKind::RollDown: aid = kAidRollDown; break;
    case KeyKind::Clear: aid = kAidClear; break;
    default: break;
    }
    if (aid != 0) {
        // Roll, Clear and the function keys without data still say where the cursor is.
        const std::string r = InputRecord(aid, aid == kAidEnter || aid == kAidRollUp || aid == kAidRollDown);
        out.push_back(Header(r.size(), kOpcodePutGet) + r);
        // Locked until the host sends a read command or an unlocking write, so no second AID can
        // go out in between.
        locked_ = true;
        return true;
    }
    switch (key.kind) {
    case KeyKind::Char: return Put(cursor_, cp_.ToHost(key.ch));
    case KeyKind::Tab:
    case KeyKind::Newline: {
        const int next = NextField(cursor_);
        if (next >= 0) cursor_ = next;
        return true;
    }
    case KeyKind::FieldExit: {
        const int index = FieldAt(cursor_);
        if (index >= 0) {
            Field& f = fields_[static_cast<size_t>(index)];
            // Everything from the cursor to the field's end is erased, then the cursor moves to
            // the next field.
            for (int a = cursor_; a < f.start + f.length; ++a) cells_[static_cast<size_t>(a)] = 0;
            f.modified = true;
            const int next = NextField(f.start);
            if (next >= 0) cursor_ = next;
        }
        return true;
    }
    case KeyKind::BackTab: {
        int best = -1;
        for (const Field& f : fields_)
            if (f.input && !f.Bypass() && f.start < cursor_ && f.start > best) best = f.start;
        if (best >= 0) cursor_ = best;
        return best >= 0;
    }
    case KeyKind::Home: {
        const int first = NextField(-1);
        if (first >= 0) cursor_ = first;
        return true;
    }
    // Adding kSize first keeps the remainder from going negative: left from 0 gives 1919, and up
    // from 0 gives 1840.
    case KeyKind::Left: cursor_ = (cursor_ + kSize - 1) % kSize; return true;
    case KeyKind::Right: cursor_ = (cursor_ + 1) % kSize; return true;
    case KeyKind::Up: cursor_ = (cursor_ + kSize - kColumns) % kSize; return true;
    case KeyKind::Down: cursor_ = (cursor_ + kColumns) % kSize; return true;
    case KeyKind::Backspace: {
        // The cell before the cursor must belong to an input field. It is blanked in place, and
        // the text after it does not move up.
        const int index = FieldAt(cursor_ - 1);
        if (cursor_ == 0 || index < 0) return false;
        --cursor_;
        cells_[static_cast<size_t>(cursor_)] = 0;
        fields_[static_cast<size_t>(index)].modified = true;
        return true;
    }
    case KeyKind::Delete:
    case KeyKind::EraseEof: {
        const int index = FieldAt(cursor_);
        if (index < 0) return false;
        Field& f = fields_[static_cast<size_t>(index)];
        const int end = f.start + f.length;
        if (key.kind == KeyKind::Delete) {
            // The rest of the field moves one cell left and the last cell becomes null: with the
            // cursor on b, "abcd" becomes "acd".
            for (int a = cursor_; a + 1 < end; ++a) cells_[static_cast<size_t>(a)] = cells_[static_cast<size_t>(a + 1)];
            cells_[static_cast<size_t>(end - 1)] = 0;
        } else {
            for (int a = cursor_; a < end; ++a) cells_[static_cast<size_t>(a)] = 0;
        }
        // Erasing counts as a change too, so a read of modified fields reports the field even when
        // it is now empty.
        f.modified = true;
        return true;
    }
    default: return false;
    }
}

std::string Ds5250::OperatorLine() const {
    char where[32];
    std::snprintf(where, sizeof where, "%02d/%03d", CursorRow() + 1, CursorColumn() + 1);
    // An error is shown ahead of a lock when both are set. The texts are all eight characters
    // wide, which keeps the position, such as 06/053, in the same columns.
    std::string line = error_ ? "X II    " : locked_ ? "X SYSTEM" : "        ";
    return line + "        " + where;
}

}  // namespace hosteng
