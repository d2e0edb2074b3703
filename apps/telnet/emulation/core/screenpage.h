// Pages of an emulator's screen memory: a row ring with the cursor, the
// scrolling region and the tab stops that belong to one page.
#pragma once

#include "rowring.h"
#include "tabstops.h"

// Right and bottom are exclusive: a region of 0 to 80 columns and 0 to 24 rows contains row 23,
// column 79, but not row 24 or column 80.
struct CScrollRegion {
    CScrollRegion(int l, int r, int t, int b, int fullB, int fullR)
        : left(l), right(r), top(t), bottom(b), fullBottom(fullB), fullRight(fullR) {}
    bool Contains(int row, int column) const {
        return row >= top && row < bottom && column >= left && column < right;
    }
    int left;
    int right;       // first column outside
    int top;
    int bottom;      // first row outside
    int fullBottom;  // the page's rows
    int fullRight;   // the page's columns
    int marginBell = 0;
};
static_assert(sizeof(CScrollRegion) == 28, "a region is seven 32-bit fields");

struct CURSORPOS {
    int row;
    int column;
};

// Owns its ring, region and tab stops and deletes them in the destructor; a copy would delete them
// twice, so copying is disabled. All three stay null until Configure has run. The context is only
// borrowed.
class CScreenPage {
public:
    CScreenPage() = default;
    virtual ~CScreenPage();
    CScreenPage(const CScreenPage&) = delete;
    CScreenPage& operator=(const CScreenPage&) = delete;

    virtual void Configure(const CScreenCell* blank, int shownRows, int rows, int columns, int capacity,
                           int tabInterval);
    void Clear();

    CScreenModelContext* m_pContext = nullptr;  // the owner's shared values; set before Configure
    CRowRing* m_pRing = nullptr;
    CURSORPOS m_cursor{0, 0};
    // Starts outside the page, at a position no real cursor can have.
    CURSORPOS m_saved{-1, -1};
    int m_highestRow = 0;
    int m_rows = 0;
    int m_columns = 0;
    CScrollRegion* m_pRegion = nullptr;
    CTabStops* m_pTabs = nullptr;
    int m_capacity = 0;
    // Kept as passed to Configure; only the region's bottom is clamped to the page's rows.
    int m_shownRows = 0;
    int m_erased = 0;
};

// One link of a null-terminated list that the CPageSet constructor reads but doesn't free.
struct PAGEDESC {
    int rows;
    int columns;
    int capacity;
    int tabInterval;
    PAGEDESC* next;
};

class CPageSet {
public:
    CPageSet(const CScreenCell* blank, int rows, int columns, int count, int capacity, int tabInterval,
             int shownRows, CScreenModelContext* context = nullptr);
    CPageSet(const CScreenCell* blank, const PAGEDESC* list, CScreenModelContext* context = nullptr);
    virtual ~CPageSet();
    CPageSet(const CPageSet&) = delete;
    CPageSet& operator=(const CPageSet&) = delete;

    virtual void AllocPages(int count);
    void ResetAll();
    void CopyRect(int srcPage, int dstPage, int left, int top, int right, int bottom, int dstLeft, int dstTop);
    CScreenPage* Current() const { return &m_pPages[m_current]; }
    // An index out of range falls back to the current page, so CopyRect with a bad page number
    // works on that page.
    CScreenPage* Page(int i) const { return (i >= 0 && i < m_count) ? &m_pPages[i] : Current(); }

    CScreenPage* m_pPages = nullptr;
    int m_current = 0;
    int m_count = 0;
    // Borrowed, and must outlive the pages; may be null.
    CScreenModelContext* m_pContext;
};
