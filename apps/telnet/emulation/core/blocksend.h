// The block-send part of an emulator: the protection test every erase and
// insert uses, and the block-mode transmission of the VT340 (protect mask,
// selected and guarded areas, transfer modes, terminators). The root makes
// one whose flag word is 0, so a cell is protected exactly when its extended
// protected bit is set.
#pragma once

#include <string>

#include "screencell.h"
#include "screenpage.h"

class CEmulator;

// Protect mask bits of the flag word.
constexpr DWORD BLOCK_PROTECT_ALL = 0x1;
constexpr DWORD BLOCK_PROTECT_REVERSE = 0x2;
constexpr DWORD BLOCK_PROTECT_BOLD = 0x4;
constexpr DWORD BLOCK_PROTECT_BLINK = 0x8;
constexpr DWORD BLOCK_PROTECT_UNDERLINE = 0x10;
constexpr DWORD BLOCK_PROTECT_INVISIBLE = 0x20;
constexpr DWORD BLOCK_PROTECT_MASK = 0x3F;
// Transfer modes of the flag word.
constexpr DWORD BLOCK_LINE_TRANSMIT = 0x10000;
constexpr DWORD BLOCK_TTM = 0x20000;
constexpr DWORD BLOCK_FROM_LAST = 0x40000;
constexpr DWORD BLOCK_GATM = 0x80000;
constexpr DWORD BLOCK_SATM = 0x100000;
constexpr DWORD BLOCK_MATM = 0x200000;
constexpr DWORD BLOCK_COMPRESS = 0x400000;
constexpr DWORD BLOCK_TRANSMIT_REQUEST = 0x800000;

// Record separator: marks guarded runs in a transmission.
constexpr BYTE BLOCK_RS = 30;

class CBlockSend {
public:
    explicit CBlockSend(CEmulator* owner);
    virtual ~CBlockSend() = default;

    // Area marks, terminators and the last sent position back to their
    // first state; the flag word and the last transmission stay.
    void Reset();
    bool IsProtectedCell(const CScreenCell* cell) const;
    bool RowHasProtected(int row, int column) const;
    void SetProtectMask(unsigned code);
    // Entering block mode saves the rendition and clears it; leaving puts
    // it back.
    void SaveRendition(bool enter);
    // SSA, ESA, SPA, EPA.
    void MarkStart();
    void FlushStart();
    void MarkEnd();
    void FlushEnd();
    // Orders two positions as positions of the stream (row, then column):
    // afterwards `a` comes first.
    static void OrderPositions(CURSORPOS* a, CURSORPOS* b);
    // Builds one transmission for the transmit key (CR or LF; CR for the
    // host's ESC 5). The caller sends Length() bytes of Data().
    bool Send(BYTE key);
    const BYTE* Data() const { return reinterpret_cast<const BYTE*>(m_buffer.data()); }
    int Length() const { return static_cast<int>(m_buffer.size()); }

    DWORD m_flags = 0;
    CEmulator* m_pOwner;
    CURSORPOS m_guardedStart{0, 0};
    CURSORPOS m_selectedStart{0, 0};
    int m_guardedPending = 0;
    int m_selectedPending = 0;
    CURSORPOS m_lastSent{0, 0};
    // Appended once at the end of a multi-row transmission, and after
    // every row of one (at most 5 bytes each; the host sets them).
    std::string m_blockTerminator;
    std::string m_rowTerminator = "\r";
    CScreenCell m_savedRendition;
    // Set by the block-mode emulation when a transmit key is typed while
    // transmit request (?14) is on: the next Send asks first (ESC S).
    bool m_transmitRequest = false;

private:
    struct RANGE {
        int left, top, right, bottom;
    };
    RANGE ComputeRange();
    bool IsCursorInRange(const RANGE& range) const;
    void MoveToNextArea(int column, int row, int right, int bottom);
    int SendCursorArea(const RANGE& range);
    int SendCursorAreaGuarded(const RANGE& range);
    int SendSelectedAreas(const RANGE& range);
    int SendSelectedAreasGuarded(const RANGE& range);
    int SendAllUnguarded(const RANGE& range);
    int SendAll(const RANGE& range);

    // The cell of a row (clamped to the page); fresh cells where the row
    // has none.
    const CScreenCell* Cell(int row, int column) const;
    int UsedLength(int row) const;
    bool Compressing() const { return (m_flags & BLOCK_COMPRESS) != 0; }
    void AppendCell(const CScreenCell* cell);
    void AppendBlank() { m_buffer.push_back(' '); }
    // A byte or text that is no cell's character (RS, terminators).
    void AppendMark(const std::string& text);
    void DropTrailingBlanks();
    bool EndsWithRowTerminator() const;
    void Beep();

    std::string m_buffer;
    int m_blanks = 0;
};
