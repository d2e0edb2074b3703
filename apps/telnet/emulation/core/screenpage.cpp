/*
 * Builds, resets and frees the pages of an emulator's screen memory. A page set allocates its page
 * array, gives each page the shared context and then configures it, which creates the row ring,
 * scrolling region and tab stops that the page owns. Clearing and copying work on those objects,
 * so a page must be configured first.
 */
#include "screenpage.h"

#include <algorithm>

CScreenPage::~CScreenPage() {
    delete m_pRing;
    delete m_pTabs;
    delete m_pRegion;
}

// Keeps the ring, and so the text in it, when all four sizes match; blank is then ignored. Region,
// tab stops and cursor are always renewed, while m_saved is left alone.
void CScreenPage::Configure(const CScreenCell* blank, int shownRows, int rows, int columns, int capacity,
                            int tabInterval) {
    rows = std::max(rows, 1);
    capacity = std::max(capacity, 1);
    // Capacity is raised to 1 first, since std::clamp needs its upper bound no lower than 1. With
    // 132 columns and a capacity of 80, the page gets 80.
    columns = std::clamp(columns, 1, capacity);
    if (m_pRing && (shownRows != m_shownRows || rows != m_rows || columns != m_columns || capacity != m_capacity)) {
        delete m_pRing;
        m_pRing = nullptr;
    }
    if (!m_pRing) m_pRing = new CRowRing(blank, rows, columns, capacity, m_pContext);
    m_rows = rows;
    m_columns = columns;
    m_capacity = capacity;
    m_shownRows = shownRows;
    delete m_pRegion;
    m_pRegion = new CScrollRegion(0, columns, 0, std::clamp(shownRows, 1, rows), rows, columns);
    delete m_pTabs;
    m_pTabs = new CTabStops(tabInterval, columns);
    m_cursor = {0, 0};
}

void CScreenPage::Clear() {
    for (int i = 0; i < m_pRing->m_rowCount; ++i) m_pRing->m_ppRows[i]->Empty();
    m_pRegion->top = 0;
    m_pRegion->left = 0;
    // Opens the region to every row of the page: with 24 shown of 48 rows, Configure sets bottom
    // to 24 and this sets 48.
    m_pRegion->bottom = m_pRegion->fullBottom;
    m_pRegion->right = m_pRegion->fullRight;
    m_cursor = {0, 0};
}

CPageSet::CPageSet(const CScreenCell* blank, int rows, int columns, int count, int capacity, int tabInterval,
                   int shownRows, CScreenModelContext* context)
    : m_pContext(context) {
    AllocPages(std::max(count, 1));
    for (int i = 0; i < m_count; ++i) m_pPages[i].Configure(blank, shownRows, rows, columns, capacity, tabInterval);
}

CPageSet::CPageSet(const CScreenCell* blank, const PAGEDESC* list, CScreenModelContext* context)
    : m_pContext(context) {
    int count = 0;
    for (const PAGEDESC* p = list; p; p = p->next) ++count;
    AllocPages(std::max(count, 1));
    int i = 0;
    for (const PAGEDESC* p = list; p; p = p->next, ++i)
        m_pPages[i].Configure(blank, 24, p->rows, p->columns, p->capacity, p->tabInterval);
    // An empty list still gives one page, so Current() has something to return.
    if (count == 0) m_pPages[0].Configure(blank, 24, 24, 80, 132, 8);
}

CPageSet::~CPageSet() { delete[] m_pPages; }

void CPageSet::AllocPages(int count) {
    m_count = count;
    m_current = 0;
    m_pPages = new CScreenPage[count];
    for (int i = 0; i < count; ++i) m_pPages[i].m_pContext = m_pContext;
}

void CPageSet::ResetAll() {
    for (int i = 0; i < m_count; ++i) m_pPages[i].Clear();
    m_current = 0;
}

void CPageSet::CopyRect(int srcPage, int dstPage, int left, int top, int right, int bottom, int dstLeft,
                        int dstTop) {
    CScreenPage* src = Page(srcPage);
    CScreenPage* dst = Page(dstPage);
    CRowRing::CopyRectBetween(*src->m_pRing, *dst->m_pRing, left, top, right, bottom, dstLeft, dstTop);
}
