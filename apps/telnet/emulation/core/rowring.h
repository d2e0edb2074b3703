// The rows of one page kept as a ring: scrolling the whole page rotates the
// ring start instead of copying cells.
#pragma once

#include "screenrow.h"

class CRowRing {
public:
    // The context holds the values shared by every ring of one emulator;
    // without one the ring keeps a private context.
    CRowRing(const CScreenCell* blank, int rows, int width, int capacity, CScreenModelContext* context = nullptr);
    virtual ~CRowRing();
    CRowRing(const CRowRing&) = delete;
    CRowRing& operator=(const CRowRing&) = delete;

    virtual void AllocRows(int rows);

    CScreenRow* RowAt(int n) const {
        n = n < 0 ? 0 : (n > m_rowCount - 1 ? m_rowCount - 1 : n);
        return m_ppRows[Index(n)];
    }
    // Logical row without the clamp; the caller keeps n inside the page.
    CScreenRow* RowUnclamped(int n) const { return m_ppRows[Index(n)]; }

    void SetBlankCell(const CScreenCell* cell);
    void CopyFrom(const CRowRing& other);
    void SetCell(const CScreenCell& cell, int row, int column);
    void FillCells(int left, int top, int right, int bottom, const CScreenCell* cell);
    void InsertChars(int row, int column, int count, int end, const CScreenCell* cell);
    void DeleteChars(int row, int column, int count, int end, const CScreenCell* cell);
    void InsertLines(int top, int count, int end);
    void DeleteLines(int top, int count, int end);
    void ScrollUp(int count);
    void ScrollDown(int count);
    void CopyRect(int left, int top, int right, int bottom, int dstLeft, int dstTop);
    void ScrollRect(int left, int top, int right, int bottom, int direction, int count, const CScreenCell* cell);
    void SetColumns(int width, bool clip);
    void LockRows(int first, int count);
    void UnlockAllRows();
    int NextUnlockedRow(int n) const;
    int PrevUnlockedRow(int n) const;
    void InsertLinesKeepLocked(int row, int count);
    void DeleteLinesKeepLocked(int row, int count);
    void ScrollUpKeepLocked(int shift, int lines);
    void ScrollDownKeepLocked(int shift);
    void InsertCharAcrossRows(int row0, int col0, int row1, int col1, const CScreenCell& cell);
    void DeleteCharAcrossRows(int row0, int col0, int row1, int col1, const CScreenCell& cell);
    void ChangeAttributes(const CScreenCell& mask, const CScreenCell& value, bool withChars, int col0, int row0,
                          int col1, int row1, bool stream);

    // Copies whole cells between two rings with the destination clipped to
    // this ring's rows, width and capacity (also used by page-to-page copies).
    static void CopyRectBetween(const CRowRing& src, CRowRing& dst, int left, int top, int right, int bottom,
                                int dstLeft, int dstTop);

    CScreenModelContext* Context() const { return m_pContext; }
    int Index(int n) const {
        int i = (m_start + n) % m_rowCount;
        return i < 0 ? i + m_rowCount : i;
    }

    int m_start = 0;
    CScreenRow** m_ppRows = nullptr;
    const CScreenCell* m_pBlank = nullptr;
    int m_rowCount = 0;
    int m_width = 0;
    int m_capacity = 0;
    int m_lockedCount = 0;
    int m_blinkNote = 0;
    int m_fieldNote = 0;

private:
    const CScreenCell& DefaultFill() const;
    void MoveRows(int from, int to, int count);

    CScreenModelContext m_ownContext;
    CScreenModelContext* m_pContext;
};
