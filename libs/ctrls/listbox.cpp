// "TVListBox": an owner-drawn list box whose rows hold text or icon cells
// in columns, sorted by a multi-key comparison of the cells' texts.
#include "listbox.h"

#include <algorithm>
#include <cstring>

namespace tvctrls {

// Keeps rows of text and icon cells in a superclassed system list box and sorts them by several
// columns. m_rows owns the row records, and each list item carries a raw pointer to its record.
// The flat functions turn a window handle into its object and forward to it; additions reach the
// system list box, whose comparison messages must come back from the owner so that Compare can
// place the row. Widths are indexed by column, and m_order maps visible positions to columns. The
// redraw flags, shared by the filling, sizing and redraw code, delay painting until the owner
// switches drawing back on.
WNDPROC CTVListBox::s_pfnSuper = nullptr;

BOOL RegisterListBox(LPCSTR name) {
    return RegisterSuperclass("LISTBOX", name, &ClassProc<CTVListBox>, &CTVListBox::s_pfnSuper);
}

namespace {

// Gives null for a window without a bound object or with an object of another type, so the flat
// functions can test one pointer.
CTVListBox* ListOf(HWND hWnd) { return dynamic_cast<CTVListBox*>(CWnd::FromHandlePermanent(hWnd)); }

// Byte-wise comparison of 8-bit texts; in code page 1252 a character is one unit.
int CompareText(const char* a, const char* b) {
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string Lower(const char* text) {
    std::string s(text);
    if (!s.empty()) ::CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

}  // namespace

// ---- Rows ----------------------------------------------------------------------------------

TVLBRow* CTVListBox::Row(int row) const {
    LRESULT data = ::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    // LB_ERR covers an index out of range, so callers may pass an unchecked row and test for null.
    if (data == LB_ERR || data == 0) return nullptr;
    return reinterpret_cast<TVLBRow*>(data);
}

// Runs work between two WM_SETREDRAW messages to avoid a repaint for each step. These messages
// pass through OnSetRedraw too, so m_drawingOff is also set while work runs. If the owner had
// already switched drawing off, only the change is recorded.
template <typename Work>
void CTVListBox::Quietly(Work work, bool header) {
    if (m_drawingOff) {
        // The owner is filling the list: every row it adds would otherwise
        // turn drawing back on and repaint the header.
        work();
        m_changedUnseen = true;
        return;
    }
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    work();
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
    if (header) ::SendMessageA(m_hWnd, WM_NCPAINT, 1, 0);
}

void CTVListBox::Empty() {
    // The items go before the records, since their data points into m_rows; the reverse order
    // would leave the list box with dangling pointers.
    Quietly([&] { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }, false);
    m_rows.clear();
}

int CTVListBox::SetCell(int row, int column, const char* text, UINT iconId, bool icon) {
    if (column < 0) return LB_ERR;
    auto col = static_cast<size_t>(column);
    int count = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
    // Shared by both paths below: Grow makes room for the column, then the cell's kind and content
    // are written.
    auto fill = [&](TVLBRow& r) {
        r.Grow(col);
        if (icon) {
            r.kinds[col] = TVLB_CELL_ICON;
            r.icons[col] = static_cast<WORD>(iconId);
        } else {
            // Compare looks at the number of texts first, so lengthening this vector can also
            // change the row's place in the order.
            if (r.texts.size() <= col) r.texts.resize(col + 1);
            r.texts[col] = text ? text : "";
            r.kinds[col] = TVLB_CELL_TEXT;
        }
    };
    // An existing index changes that row. Other values, including -1 and the current count, append
    // a new one.
    if (row >= 0 && row < count) {
        TVLBRow* r = Row(row);
        if (r == nullptr) return LB_ERR;
        fill(*r);
        Reposition(row);
        return row;
    }
    auto record = std::make_unique<TVLBRow>();
    fill(*record);
    // Taken before the move, which empties record. The object's address stays the same when m_rows
    // grows, so the pointer can serve as item data.
    TVLBRow* raw = record.get();
    m_rows.push_back(std::move(record));
    // In a sorted list this index is the place the comparisons chose, not necessarily the end.
    return static_cast<int>(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(raw)));
}

int CTVListBox::Compare(const TVLBRow* a, const TVLBRow* b) const {
    // A null row sorts after a real one, and two nulls are equal.
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a ? -1 : 1);
    if (b->texts.empty()) return -1;
    // Rows with more texts come first, in either sort direction. A row with only its first cell
    // filled therefore stands after rows with two until its second cell arrives.
    if (a->texts.size() < b->texts.size()) return 1;
    if (a->texts.size() > b->texts.size()) return -1;
    bool descending = (m_headerFlags & kDescending) != 0;
    // The first differing key decides. With keys {1, 0}, the rows ("Serial", "hostA") and
    // ("Modem", "hostA") tie on column 1; column 0 then gives 1 ascending and -1 descending.
    for (int key : m_sortKeys) {
        auto column = static_cast<size_t>(key);
        // An icon cell counts as empty text, so icon numbers do not influence the order.
        const char* ta = a->Kind(column) == TVLB_CELL_ICON ? "" : a->Text(column);
        const char* tb = b->Kind(column) == TVLB_CELL_ICON ? "" : b->Text(column);
        int r = CompareText(ta, tb);
        if (r == 0) continue;
        if (!descending) return r < 0 ? -1 : 1;
        return r > 0 ? -1 : 1;
    }
    return 0;
}

void CTVListBox::Resort(int position) {
    if (!(Style() & LBS_SORT)) return;
    if (position < 0 || position >= m_nColumns) return;
    int selected = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0));
    if (selected != LB_ERR) {
        // The index is about to lose its meaning, so the selected row is marked in its record,
        // which survives the rebuild.
        if (TVLBRow* r = Row(selected)) r->selectionMark = 1;
    }
    int primary = m_order[static_cast<size_t>(position)];
    // The chosen column moves to the front and the others keep their order: {0, 1, 2} sorted by
    // column 2 becomes {2, 0, 1}. Earlier choices thus settle ties.
    std::vector<int> keys{primary};
    for (int k : m_sortKeys)
        if (k != primary) keys.push_back(k);
    m_sortKeys = std::move(keys);

    int count = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
    Quietly(
        [&] {
            // The pointers must be collected before the reset. The records themselves stay in
            // m_rows, so the same pointers can be added again.
            std::vector<LPARAM> data;
            data.reserve(static_cast<size_t>(std::max(count, 0)));
            for (int i = 0; i < count; ++i) data.push_back(::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0);
            // Each addition makes the list box compare with the new keys, which is what sorts the
            // rows.
            for (LPARAM d : data) ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, d);
        },
        true);

    // Row 0 is selected when there was no selection.
    int select = 0;
    if (selected != LB_ERR) {
        for (int i = 0; i < count; ++i) {
            TVLBRow* r = Row(i);
            if (r != nullptr && r->selectionMark) {
                // Cleared once found, so a later sort cannot stop at an old mark.
                r->selectionMark = 0;
                select = i;
                break;
            }
        }
    }
    ::SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// A changed row under unchanged keys: the others are still in order, so
// taking the row out and adding it again gives the order a whole re-sort
// gives, at the cost of one insertion instead of one per row (a dialog
// filling 1,000 rows cell by cell would otherwise re-sort 1,000 times).
// The selection follows the re-sort's rule.
void CTVListBox::Reposition(int row) {
    if (!(Style() & LBS_SORT)) return;
    TVLBRow* r = Row(row);
    if (r == nullptr) return;
    int selected = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0));
    // Kept as a pointer, because indices change when the row is taken out and put back.
    TVLBRow* keep = selected != LB_ERR ? Row(selected) : nullptr;
    int placed = LB_ERR;
    Quietly(
        [&] {
            ::SendMessageA(m_hWnd, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
            placed = static_cast<int>(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r)));
        },
        true);
    int select = 0;
    if (keep == r && placed != LB_ERR) {
        select = placed;
    } else if (keep != nullptr && placed != LB_ERR) {
        // The kept row moved up by one if the row went from above it, and
        // down by one if the row came back at or above it: no search of
        // every row (which made a fill of n rows cost n * n messages).
        select = selected - (row < selected ? 1 : 0);
        // Example: selected 5, row 2, placed 4. Removal lowers 5 to 4, and the insertion at 4
        // pushes the kept row back to 5.
        if (placed <= select) ++select;
    } else if (keep != nullptr) {
        // Without a valid new index the kept row is looked up by its pointer; if it is absent, row
        // 0 is selected.
        int count = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (Row(i) == keep) {
                select = i;
                break;
            }
    }
    ::SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

int CTVListBox::Find(const char* text, int column, int start, UINT flags) const {
    if (text == nullptr || column < 0) return -1;
    auto col = static_cast<size_t>(column);
    int count = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
    // Bit 1 of flags asks for exact case and bit 2 for the whole text. The lowered copy is needed
    // only by the default case, a prefix match that ignores case.
    std::string lowered = (flags & 1) ? std::string() : Lower(text);
    size_t length = std::strlen(text);
    // The start row itself is included, a negative start means 0, and the search does not wrap
    // round to the top.
    for (int i = std::max(start, 0); i < count; ++i) {
        TVLBRow* r = Row(i);
        if (r == nullptr) continue;
        const char* cell = r->Kind(col) == TVLB_CELL_ICON ? "" : r->Text(col);
        bool match;
        switch (flags & 3) {
            case 3: match = std::strcmp(cell, text) == 0; break;
            case 1: match = std::strncmp(cell, text, length) == 0; break;
            case 2: match = ::lstrcmpiA(cell, text) == 0; break;
            // A cell shorter than the searched text fails the comparison: "Host12" matches
            // "host1", but "Host" does not.
            default: match = Lower(cell).compare(0, lowered.size(), lowered) == 0; break;
        }
        if (match) return i;
    }
    return -1;
}

// ---- Geometry ------------------------------------------------------------------------------

int CTVListBox::LeftOf(int position) const {
    // Sums the widths in visible order. With widths {60, 100, 40} and order {2, 0, 1}, position 2
    // starts at 40 + 60 = 100. Passing m_nColumns gives the total width.
    int x = 0;
    for (int p = 0; p < position && p < m_nColumns; ++p) x += m_widths[static_cast<size_t>(m_order[static_cast<size_t>(p)])];
    return x;
}

int CTVListBox::PositionOfColumn(int column) const {
    for (int p = 0; p < m_nColumns; ++p)
        if (m_order[static_cast<size_t>(p)] == column) return p;
    // Position 0 also stands for a column that is not in the order.
    return 0;
}

int CTVListBox::PositionAt(int x) const {
    if (x < 0) return 0;
    int left = 0;
    for (int p = 0; p < m_nColumns; ++p) {
        int right = left + m_widths[static_cast<size_t>(m_order[static_cast<size_t>(p)])];
        // Both edges are excluded, so an x exactly on an inner border yields -1. A negative x
        // gives position 0, and an x at or beyond the total width gives the last position.
        if (x > left && x < right) return p;
        left = right;
    }
    return x >= left ? m_nColumns - 1 : -1;
}

int CTVListBox::AverageCharWidth() const {
    HDC hdc = ::GetDC(m_hWnd);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::ReleaseDC(m_hWnd, hdc);
    // At least 1, because TabStops divides by this value.
    return tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1;
}

int CTVListBox::TabStops(int capacity, int* out) const {
    int avg = AverageCharWidth();
    int sum = 0, n = 0;
    for (int p = 0; p < m_nColumns - 1 && p < capacity; ++p) {
        // List box tab stops count quarters of an average character and run from the left edge.
        // Widths 60 and 100 with an average of 7 give 240 / 7 = 34, then 34 + 57 = 91; each column
        // is rounded down separately.
        sum += m_widths[static_cast<size_t>(m_order[static_cast<size_t>(p)])] * 4 / avg;
        if (out) out[p] = sum;
        ++n;
    }
    return n;
}

void CTVListBox::ApplyTabStops() {
    // At least one element, so a single-column list still has a valid array to pass with a count
    // of 0.
    std::vector<int> stops(static_cast<size_t>(std::max(m_nColumns - 1, 1)));
    int n = TabStops(m_nColumns - 1, stops.data());
    ::SendMessageA(m_hWnd, LB_SETTABSTOPS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(stops.data()));
}

bool CTVListBox::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!(Style() & LBS_NOTIFY)) return false;
    HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr) ::SendMessageA(parent, message, wParam, lParam);
    // The result tells whether notifications are enabled, not whether a parent received one.
    return true;
}

void CTVListBox::SetWidths(int count, const int* widths) {
    if (!(Style() & LBS_USETABSTOPS)) return;
    auto n = static_cast<size_t>(m_nColumns);
    // Counts 0 and 1 give each column the same width, 8 average characters or the given value, and
    // restore the original column order.
    if (count == 0 || count == 1) {
        int w = count == 0 ? 8 * AverageCharWidth() : (widths ? widths[0] : 0);
        std::fill(m_widths.begin(), m_widths.end(), w);
        for (size_t i = 0; i < n; ++i) m_order[i] = static_cast<int>(i);
    } else {
        // Any other count reads m_nColumns entries, so the caller's array must hold that many.
        for (size_t c = 0; c < n; ++c) m_widths[c] = widths[c];
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        int client = rc.right - rc.left;
        if (count * 2 < client) {
            int last = m_order[n - 1];
            int others = 0;
            for (size_t c = 0; c < n; ++c)
                if (static_cast<int>(c) != last) others += m_widths[c];
            // The last visible column takes what the others leave: a client width of 200 and
            // widths {150, 80} in natural order give it 50.
            int rest = client - others;
            if (rest < 2 && n >= 2) {
                int before = m_order[n - 2];
                // If less than 2 remains, the column before it gives up the difference. Widths
                // {210, 80} in a client of 200 leave -10, so the first becomes 210 - 12 = 198 and
                // the last 2.
                m_widths[static_cast<size_t>(before)] += rest - 2;
                rest = 2;
            }
            m_widths[static_cast<size_t>(last)] = rest;
        }
    }
    ApplyTabStops();
    Notify(TVLBN_WIDTHSCHANGED, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(LOWORD(::GetDlgCtrlID(m_hWnd))));
}

void CTVListBox::OnSize(int width, int height) {
    // A list sized to or from nothing keeps its widths: there is no ratio.
    if (m_lastClient.right - m_lastClient.left == 0) {
        // The first real size becomes its own reference, so the ratio below is 1 and the widths of
        // the scaled columns stay as they are.
        m_lastClient = RECT{0, 0, width, height};
        if (width == 0) return;
    }
    // Returns without touching m_lastClient, so a list that shrinks to nothing is later scaled
    // from its last nonzero width.
    if (width == 0) return;
    double ratio = static_cast<double>(width) / (m_lastClient.right - m_lastClient.left);
    std::vector<int> widths(m_widths);
    int others = 0;
    for (int c = 0; c < m_nColumns - 1; ++c) {
        auto i = static_cast<size_t>(c);
        // Growing from 200 to 300 gives the ratio 1.5, so a resizable column of 60 becomes 90. A
        // fixed column keeps its width, and the highest-numbered column takes the remainder, which
        // absorbs the rounding.
        if (m_resizable[i]) widths[i] = static_cast<int>(m_widths[i] * ratio);
        others += widths[i];
    }
    widths[static_cast<size_t>(m_nColumns - 1)] = width - others;
    m_lastClient = RECT{0, 0, width, height};
    if (m_nColumns >= 2) SetWidths(m_nColumns, widths.data());
    else if (Style() & LBS_USETABSTOPS) m_widths = widths;
}

LRESULT CTVListBox::OnPrivate(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* array = reinterpret_cast<int*>(lParam);
    int capacity = static_cast<int>(wParam);
    // Limits the copies below to both the caller's capacity and the number of columns; a negative
    // capacity copies nothing.
    int n = std::min(m_nColumns, std::max(capacity, 0));
    switch (message) {
        case TVLBM_GETTABSTOPCOUNT: return m_nColumns - 1;
        case TVLBM_GETTABSTOPS: return array ? TabStops(capacity, array) : 0;
        case TVLBM_GETCOLUMNWIDTHS:
            if (!array) return 0;
            std::copy_n(m_widths.begin(), n, array);
            return n;
        case TVLBM_SETCOLUMNWIDTHS:
            // Only the counts the header itself uses: any other would read
            // past the caller's array or leave columns without a width.
            if (capacity == 0 || (capacity == 1 && array) || (capacity == m_nColumns && array)) {
                SetWidths(capacity, array);
                // The band's borders and the rows' cells move with the widths.
                ShowChanges();
            }
            return 0;
        case TVLBM_GETCOLUMNORDER:
            if (!array) return 0;
            std::copy_n(m_order.begin(), n, array);
            return n;
        case TVLBM_SETCOLUMNORDER: {
            if (!array || capacity != m_nColumns) return 0;
            std::vector<int> order(array, array + m_nColumns);
            // The order must contain each column exactly once, because its entries are used as
            // indices without further checks. {1, 0} sorts to {0, 1} and passes, while {1, 1} is
            // refused.
            std::vector<int> sorted(order);
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < m_nColumns; ++i)
                if (sorted[static_cast<size_t>(i)] != i) return 0;
            m_order = std::move(order);
            return 1;
        }
        case TVLBM_GETCOLUMNEXTENTS: {
            if (!array) return 0;
            // Writes a left and right edge for each column, indexed by column number, so the
            // caller's array needs two entries per column counted in wParam.
            for (int c = 0; c < n; ++c) {
                int left = LeftOf(PositionOfColumn(c));
                array[2 * c] = left;
                array[2 * c + 1] = left + m_widths[static_cast<size_t>(c)];
            }
            return n;
        }
        case TVLBM_ENABLECOLUMNMOVE:
            if (wParam) m_headerFlags &= ~kMoveDisabled;
            else m_headerFlags |= kMoveDisabled;
            return 1;
        case TVLBM_SHOWSORTARROW:
            if (wParam == 1) m_headerFlags |= kArrowShown;
            else m_headerFlags &= ~kArrowShown;
            return 1;
        case TVLBM_GETSORTDIRECTION: return m_headerFlags & kDescending;
        case TVLBM_SETSORTDIRECTION:
            if (wParam) m_headerFlags |= kDescending;
            else m_headerFlags &= ~kDescending;
            return 1;
        default: return 0;
    }
}

// ---- Messages ------------------------------------------------------------------------------

LRESULT CTVListBox::OnCreate(LPCREATESTRUCT cs) {
    LRESULT r = Super(WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
    // Creation has failed, so it stops before any brush is made.
    if (r == -1) return -1;
    m_textColour = ::GetSysColor(COLOR_WINDOWTEXT);
    m_windowColour = ::GetSysColor(COLOR_WINDOW);
    m_highlightBrush = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
    m_faceBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    m_hOwner = cs->hInstance;
    const char* text = cs->lpszName ? cs->lpszName : "";
    // The window text holds the titles separated by tabs: "Type\tName" gives two columns, and an
    // empty text gives one.
    m_nColumns = 1 + static_cast<int>(std::count(text, text + std::strlen(text), '\t'));
    auto n = static_cast<size_t>(m_nColumns);
    m_titles.assign(n, std::string());
    m_widths.assign(n, 0);
    m_order.assign(n, 0);
    m_sortKeys.assign(n, 0);
    m_resizable.assign(n, 1);
    m_movable.assign(n, 1);
    // Columns start in natural order, and the sort keys run from the first column to the last.
    for (size_t i = 0; i < n; ++i) {
        m_order[i] = static_cast<int>(i);
        m_sortKeys[i] = static_cast<int>(i);
    }
    if (cs->style & LBS_USETABSTOPS) {
        const char* p = text;
        for (size_t i = 0; i < n; ++i) {
            const char* tab = std::strchr(p, '\t');
            // A title ends at the next tab, and the last one takes the rest of the text. Each
            // column starts with an equal share of the window's width, such as 150 each for two
            // columns in 300.
            m_titles[i] = i + 1 < n && tab ? std::string(p, tab) : std::string(p);
            m_widths[i] = cs->cx / m_nColumns;
            if (tab) p = tab + 1;
        }
    } else {
        m_titles[0] = text;
    }
    return r;
}

void CTVListBox::OnDestroy() {
    Super(WM_DESTROY, 0, 0);
    // Frees the records while the object is still alive; the object itself ends later, with
    // WM_NCDESTROY.
    Empty();
    if (m_highlightBrush) ::DeleteObject(m_highlightBrush);
    if (m_faceBrush) ::DeleteObject(m_faceBrush);
    m_highlightBrush = m_faceBrush = nullptr;
}

LRESULT CTVListBox::OnSetFont(WPARAM wParam, LPARAM lParam) {
    // Read before the system procedure replaces it, since afterwards the old handle could no
    // longer be obtained from the control.
    auto previous = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    LRESULT r = Super(WM_SETFONT, wParam, lParam);
    // The list owns the fonts a program gives it, but the dialog's own font
    // (which the dialog hands every control) is shared and stays.
    HWND parent = ::GetParent(m_hWnd);
    auto dialogFont = parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
    // Setting the same font again must not delete it, and the two stock fonts are not the list's
    // to free.
    if (previous != nullptr && previous != dialogFont && previous != reinterpret_cast<HFONT>(wParam) &&
        previous != ::GetStockObject(SYSTEM_FONT) && previous != ::GetStockObject(DEFAULT_GUI_FONT))
        ::DeleteObject(previous);
    HDC hdc = ::GetDC(m_hWnd);
    // A fresh device context does not carry the control's font, so the new one is selected before
    // measuring the row height.
    HGDIOBJ old = wParam ? ::SelectObject(hdc, reinterpret_cast<HFONT>(wParam)) : nullptr;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    if (old) ::SelectObject(hdc, old);
    ::ReleaseDC(m_hWnd, hdc);
    ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, 0, tm.tmHeight + tm.tmExternalLeading);
    return r;
}

LRESULT CTVListBox::OnSetRedraw(WPARAM wParam, LPARAM lParam) {
    // Updated before the pending changes are shown; with the flag still set, ShowChanges would
    // only postpone them again.
    m_drawingOff = wParam == 0;
    LRESULT r = Super(WM_SETREDRAW, wParam, lParam);
    // What the owner changed while drawing was off, shown once: the rows
    // and the header band with them.
    if (wParam && m_changedUnseen) ShowChanges();
    return r;
}

void CTVListBox::ShowChanges() {
    if (m_drawingOff) {
        m_changedUnseen = true;
        return;
    }
    m_changedUnseen = false;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CTVListBox::OnMeasureItem(LPMEASUREITEMSTRUCT mis) {
    HDC hdc = ::GetDC(m_hWnd);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::ReleaseDC(m_hWnd, hdc);
    mis->itemHeight = static_cast<UINT>(tm.tmHeight + tm.tmExternalLeading);
}

void CTVListBox::OnDrawItem(LPDRAWITEMSTRUCT dis) {
    HDC hdc = dis->hDC;
    // RestoreDC brings back the colours, brush and background mode on both ways out, so nothing
    // leaks into the next item.
    int saved = ::SaveDC(hdc);
    ::SetTextColor(hdc, m_textColour);
    // An item number of -1 means the list is empty, and only the focus rectangle is drawn.
    if (dis->itemID == static_cast<UINT>(-1)) {
        ::DrawFocusRect(hdc, &dis->rcItem);
        ::RestoreDC(hdc, saved);
        return;
    }
    // A change of focus alone skips the row's contents and reaches just the focus rectangle at the
    // end, which is drawn by inversion and so toggles.
    if (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        if (dis->itemState & ODS_SELECTED) {
            ::SelectObject(hdc, m_highlightBrush);
            ::SetTextColor(hdc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            ::SetBkMode(hdc, TRANSPARENT);
        }
        const RECT& rc = dis->rcItem;
        ::PatBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, PATCOPY);
        auto* row = reinterpret_cast<TVLBRow*>(dis->itemData);
        if (row != nullptr) {
            // Bounded by the cells the row has as well, since a row may be filled only up to an
            // earlier column.
            for (int c = 0; c < m_nColumns && static_cast<size_t>(c) < row->kinds.size(); ++c) {
                int left = LeftOf(PositionOfColumn(c));
                // Contents begin 4 pixels inside the column: left 60 and width 100 give 64 to 160
                // from the row's edge.
                RECT cell{rc.left + left + 4, rc.top, rc.left + left + m_widths[static_cast<size_t>(c)], rc.bottom};
                if (row->Kind(static_cast<size_t>(c)) == TVLB_CELL_ICON) {
                    HICON icon = ::LoadIconA(m_hOwner, MAKEINTRESOURCE(row->icons[static_cast<size_t>(c)]));
                    if (icon) ::DrawIcon(hdc, cell.left, cell.top, icon);
                } else {
                    ::DrawTextA(hdc, row->Text(static_cast<size_t>(c)), -1, &cell,
                                DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER);
                }
            }
        }
    }
    if (dis->itemAction & ODA_FOCUS) ::DrawFocusRect(hdc, &dis->rcItem);
    ::RestoreDC(hdc, saved);
}

LRESULT CTVListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        case WM_DESTROY: OnDestroy(); return 0;
        case WM_SETFONT: return OnSetFont(wParam, lParam);
        case WM_SETREDRAW: return OnSetRedraw(wParam, lParam);
        case WM_MEASUREITEM: OnMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); return 1;
        case WM_COMPAREITEM: {
            // The owner passes this message back to the list, and the item data are the row
            // pointers given to LB_ADDSTRING.
            auto* cis = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
            return Compare(reinterpret_cast<TVLBRow*>(cis->itemData1), reinterpret_cast<TVLBRow*>(cis->itemData2));
        }
        case WM_DRAWITEM: OnDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); return 1;
        case WM_SIZE: {
            OnSize(LOWORD(lParam), HIWORD(lParam));
            return Super(message, wParam, lParam);
        }
        case WM_NCPAINT: {
            // The system paints its frame and caption first; in the other order it would cover the
            // header.
            LRESULT r = Super(message, wParam, lParam);
            PaintHeader();
            return r;
        }
        case WM_NCLBUTTONDOWN: return OnNcLButtonDown(wParam, lParam);
        case WM_NCLBUTTONDBLCLK: return OnNcLButtonDblClk(wParam, lParam);
        case WM_NCMOUSEMOVE: {
            LRESULT r = Super(message, wParam, lParam);
            Notify(TVLBN_HEADERMOUSEMOVE, 0, 0);
            if ((Style() & LBS_USETABSTOPS) && wParam == HTCAPTION) {
                int x = BandX(static_cast<short>(LOWORD(lParam)));
                for (int p = 0; p + 1 < m_nColumns; ++p) {
                    int border = LeftOf(p + 1);
                    // Uses the same three-pixel zone as a press, so the sizing cursor appears
                    // exactly where a resize can begin.
                    if (m_resizable[static_cast<size_t>(p)] && border - 2 < x && x < border + 2)
                        ::SetCursor(::LoadCursorA(Module(), "SZH"));
                }
            }
            return r;
        }
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<short>(LOWORD(lParam)));
            return Super(message, wParam, lParam);
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<short>(LOWORD(lParam)));
            return Super(message, wParam, lParam);
        case WM_SYSCOMMAND:
            // The system uses the low four bits of the command itself, so they are masked off.
            // Maximising is swallowed because the caption serves as the header.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
            return Super(message, wParam, lParam);
        case WM_MOUSEACTIVATE: return MA_ACTIVATE;
        default:
            // Relies on the private message numbers forming one range with these two names at its
            // ends; a message outside it would not reach OnPrivate.
            if (message >= TVLBM_GETTABSTOPCOUNT && message <= TVLBM_SETSORTDIRECTION)
                return OnPrivate(message, wParam, lParam);
            // The framework's own handling (WM_NCDESTROY ends the object).
            return CListBox::WindowProc(message, wParam, lParam);
    }
}

}  // namespace tvctrls

using tvctrls::ListOf;

void TVLBEmpty(HWND hWnd) {
    if (auto* list = ListOf(hWnd)) list->Empty();
}

int TVLBAddString(HWND hWnd, int nRow, int nColumn, LPCSTR lpszText) {
    auto* list = ListOf(hWnd);
    return list ? list->SetCell(nRow, nColumn, lpszText, 0, false) : LB_ERR;
}

int TVLBAddIcon(HWND hWnd, int nRow, int nColumn, UINT nIconId) {
    auto* list = ListOf(hWnd);
    return list ? list->SetCell(nRow, nColumn, nullptr, nIconId, true) : LB_ERR;
}

void TVLBSetColumnResizable(HWND hWnd, int nPosition, UINT bFlag) {
    auto* list = ListOf(hWnd);
    if (list && nPosition >= 0 && nPosition < list->m_nColumns) list->m_resizable[static_cast<size_t>(nPosition)] = static_cast<WORD>(bFlag);
}

void TVLBSetColumnMovable(HWND hWnd, int nPosition, UINT bFlag) {
    auto* list = ListOf(hWnd);
    if (list && nPosition >= 0 && nPosition < list->m_nColumns) list->m_movable[static_cast<size_t>(nPosition)] = static_cast<WORD>(bFlag);
}

DWORD TVLBGetUserData(HWND hWnd, int nRow) {
    auto* list = ListOf(hWnd);
    auto* row = list ? list->Row(nRow) : nullptr;
    // A missing row also gives 0, so a caller cannot tell it from a stored 0.
    return row ? row->userData : 0;
}

DWORD TVLBSetUserData(HWND hWnd, int nRow, DWORD dwValue) {
    auto* list = ListOf(hWnd);
    if (auto* row = list ? list->Row(nRow) : nullptr) row->userData = dwValue;
    // Returns the given value even when the row does not exist.
    return dwValue;
}

void TVLBGetCellInfo(HWND hWnd, int nRow, int nColumn, UINT* pKind, UINT* pLength) {
    auto* list = ListOf(hWnd);
    auto* row = list ? list->Row(nRow) : nullptr;
    // For a missing row or a negative column, neither output is written.
    if (row == nullptr || nColumn < 0) return;
    auto col = static_cast<size_t>(nColumn);
    bool icon = row->Kind(col) == TVLB_CELL_ICON;
    if (pKind) *pKind = icon ? TVLB_CELL_ICON : TVLB_CELL_TEXT;
    // The 4 is the size of the DWORD that TVLBGetCellData writes for an icon. A text length
    // excludes the terminator, so the buffer needs one byte more.
    if (pLength) *pLength = icon ? 4u : static_cast<UINT>(std::strlen(row->Text(col)));
}

int TVLBGetCellData(HWND hWnd, int nRow, int nColumn, void* pBuffer) {
    auto* list = ListOf(hWnd);
    auto* row = list ? list->Row(nRow) : nullptr;
    if (row == nullptr || nColumn < 0 || pBuffer == nullptr) return 0;
    auto col = static_cast<size_t>(nColumn);
    if (row->Kind(col) == TVLB_CELL_ICON) {
        // The stored WORD is widened first, so the caller receives four defined bytes.
        DWORD value = row->icons[col];
        std::memcpy(pBuffer, &value, sizeof value);
        return 1;
    }
    const char* text = row->Text(col);
    // Copies the terminator too. No size is passed in, so the caller must provide room for the
    // whole text.
    std::memcpy(pBuffer, text, std::strlen(text) + 1);
    return 1;
}

int TVLBFindString(HWND hWnd, LPCSTR lpszText, int, int nColumn, int nStartRow, UINT nFlags) {
    auto* list = ListOf(hWnd);
    // The length argument is ignored; the terminator of lpszText decides how much is compared.
    return list ? list->Find(lpszText, nColumn, nStartRow, nFlags) : -1;
}

void TVLBResort(HWND hWnd, int nPosition) {
    if (auto* list = ListOf(hWnd)) list->Resort(nPosition);
}
