// What the core asks of an engine's data-stream part: the screen model of a
// 3270 or 5250 display. The core owns the connection, the window and the
// configuration; the data-stream part never sees a socket or a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hosteng {

enum class KeyKind {
    Char,       // `ch`: a Latin-1 character typed
    Enter,
    Function,   // `number`: PF1-PF24 (3270), F1-F24 (5250)
    Attention,  // `number`: PA1-PA3 (3270)
    Clear,
    RollUp,
    RollDown,
    Tab,
    BackTab,
    Left,
    Right,
    Up,
    Down,
    Home,
    Newline,
    Backspace,
    Delete,
    EraseEof,
    Reset,
    FieldExit,
    Insert,  // insert mode on or off
};

struct KeyEvent {
    KeyKind kind = KeyKind::Char;
    int number = 0;
    uint8_t ch = 0;
};

// The look of one cell, for painting.
enum class CellLook : uint8_t { Normal, Intense, Input, Hidden };
// How a cell is highlighted besides its look (bits).
constexpr uint8_t kHighlightUnderline = 1, kHighlightReverse = 2;

class Terminal {
public:
    virtual ~Terminal() = default;
    // The model (3270: 2-5; 5250: 2) and the host code page; both reset the screen.
    virtual void Reset(int model, int codePage) = 0;
    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // One row as Latin-1 text, every cell one character.
    virtual std::string RowText(int row) const = 0;
    virtual CellLook Look(int row, int column) const = 0;
    // The host's colour of a cell (3270: 0xF1 blue ... 0xF7 white), 0 for
    // the look's own colour.
    virtual uint8_t HostColor(int row, int column) const {
        (void)row;
        (void)column;
        return 0;
    }
    // The cell's highlighting (kHighlight* bits); a hidden cell has none.
    virtual uint8_t Highlight(int row, int column) const {
        (void)row;
        (void)column;
        return 0;
    }
    virtual int CursorRow() const = 0;
    virtual int CursorColumn() const = 0;
    virtual void MoveCursor(int row, int column) = 0;
    // A record from the host; records to answer with are appended to `replies`.
    virtual void HostRecord(std::string_view record, std::vector<std::string>& replies) = 0;
    // A key; an attention key appends the record for the host to `out`.
    // Returns true when the screen or cursor changed.
    virtual bool Key(const KeyEvent& key, std::vector<std::string>& out) = 0;
    virtual bool KeyboardLocked() const = 0;
    // The operator information line (status, lock reason, cursor place).
    virtual std::string OperatorLine() const = 0;
    // The TERMINAL-TYPE this model answers.
    virtual std::string TerminalType(bool extended) const = 0;
};

}  // namespace hosteng
