// One row of a page: a lazily made array of cells plus its line size and the
// length written so far.
#pragma once

#include "screencell.h"

// Row flags.
constexpr BYTE ROW_BLINK = 0x01;
constexpr BYTE ROW_LOCKED = 0x02;
constexpr BYTE ROW_SIZE_MASK = 0xE0;
constexpr int ROW_SIZE_SHIFT = 5;

// Line sizes kept in the row flags.
constexpr int LINESIZE_SINGLE = 0;
constexpr int LINESIZE_DOUBLE_WIDTH = 1;
constexpr int LINESIZE_DOUBLE_BOTTOM = 2;
constexpr int LINESIZE_DOUBLE_TOP = 3;
constexpr int LINESIZE_4 = 4;
constexpr int LINESIZE_5 = 5;

// Erase flags.
constexpr int ERASE_SELECTIVE = 0x1;
constexpr int ERASE_FULL = 0x2;
constexpr int ERASE_LINESIZE = 0x4;
constexpr int ERASE_BEYOND_USED = 0x8;

class CScreenRow {
public:
    explicit CScreenRow(CScreenModelContext* context = nullptr) : m_pContext(context) {}
    virtual ~CScreenRow();
    CScreenRow(const CScreenRow&) = delete;
    CScreenRow& operator=(const CScreenRow&) = delete;

    void AllocCells() {
        if (!m_pCells) MakeCells();
    }
    // Gives the row its cell array: the spare one, blanked, or a new one.
    void MakeCells();
    // Back to the empty state: no cells, used length 0, flags 0.
    void Empty();
    void ShiftCells(int start, int count, int end, bool charsOnly);
    void EraseCell(int column, int eraseFlags);
    int GetText(char* dst, int start, int count, bool addCrLf) const;
    int GetPaddedText(char* dst, int start, int len, bool pad, bool hostChars) const;
    int GetAttrRun(char* dst, WORD* attr, int start, int count) const;
    int GetNextAttrRun(char* dst, WORD* attr, int* column, int count) const;
    int GetNextDbcsRun(char* dst, BYTE* half, int* column, int count) const;
    void SetCells(const CScreenCell* cells, int count);

    int LineSize() const { return (m_flags & ROW_SIZE_MASK) >> ROW_SIZE_SHIFT; }
    void SetLineSize(int size) {
        m_flags = static_cast<BYTE>((m_flags & ~ROW_SIZE_MASK) | ((size << ROW_SIZE_SHIFT) & ROW_SIZE_MASK));
    }
    bool IsLocked() const { return (m_flags & ROW_LOCKED) != 0; }
    // Cells allocated (or to be allocated) for this row.
    int Capacity() const;
    // The cell at a column, or none when the row has no cells or the column
    // lies outside the allocation.
    CScreenCell* CellAt(int column) const {
        return (m_pCells && column >= 0 && column < Capacity()) ? &m_pCells[column] : nullptr;
    }

    CScreenModelContext* m_pContext;
    CScreenCell* m_pCells = nullptr;
    // The cells of the row before it was emptied, kept so that a row that
    // scrolls off and is written again reuses them instead of allocating.
    CScreenCell* m_pSpare = nullptr;
    int m_spareSize = 0;
    BYTE m_flags = 0;
    int m_used = 0;
    int m_width = 0;
    int m_allocated = 0;  // cells in m_pCells
};
