// The multi-column list box: creation from its title, cells and their text
// grammar, adding, searching, the rows' user-data words, sorting, and the
// header in the caption bar driven with the mouse (geometry, resizing,
// moving, sorting, the arrow box, the parent's notifications).
#include <foundation/tvlistbox.h>
#include <foundation/tvwinapp.h>

#include <tvtest/reference.h>

#include "widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts CTVListBox windows under a recording host and checks them through their methods, window
// messages and simulated mouse input. In the fixture tests Make creates the list, the driver sends
// it input, and Widths, Order and Column read its state back for comparison. Notifications collect
// in the host and comparisons in the list until a test clears them, so a test that checks several
// actions must reset both in between. Cells are also tested alone, without a window, and the last
// test puts this list beside a window of the control library's own class.
constexpr UINT kListId = 300;

// A host that records the list's notifications.
class NotifiedHost : public foundtest::HostWindow {
public:
    NotifiedHost() : HostWindow(500, 400) {}
    std::vector<std::pair<UINT, LPARAM>> notes;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The list's notifications are recognised as one run of message ids, from
        // WM_TVLB_COLWIDTHS to WM_TVLB_ARROWSTATE. They are swallowed here; other messages go on
        // to HostWindow.
        if (message >= WM_TVLB_COLWIDTHS && message <= WM_TVLB_ARROWSTATE) {
            // Up to WM_TVLB_COLORDER the LPARAM is recorded as 0, so tests compare just the
            // message. For the ids above it the value is kept, as in the pair
            // (WM_TVLB_COLSELECTED, 1).
            notes.emplace_back(message, message <= WM_TVLB_COLORDER ? 0 : lParam);
            return 0;
        }
        return HostWindow::WindowProc(message, wParam, lParam);
    }
};

// The list with its protected state in reach, counting its comparisons.
class ProbedList : public CTVListBox {
public:
    // Goes up with each comparison of two rows. A test sets it to 0 and finds it still 0 to prove
    // that a click did not sort.
    int compares = 0;
    CString Title(int i) const { return m_strTitles[i]; }
    HCURSOR ResizeCursor() const { return m_hResizeCursor; }
    int CompareItem(LPCOMPAREITEMSTRUCT p) override {
        ++compares;
        return CTVListBox::CompareItem(p);
    }
};

class ListBox : public ::testing::Test {
protected:
    // The members are destroyed in reverse order: the list before its parent host, and the driver
    // last.
    platform::testing::Driver drive;
    NotifiedHost host;
    ProbedList list;

    // The handle is checked because a test may work with lists of its own and never create this
    // one. The window is destroyed while the host still exists.
    void TearDown() override {
        if (list.m_hWnd != nullptr) list.DestroyWindow();
        foundtest::DeleteTempMaps();
    }

    // A list whose client area is `width` pixels wide.
    void Make(const char* title, DWORD style = 0, int width = 300, int height = 150) {
        // A failed assertion here only leaves Make; the calling test goes on with a list that has
        // no window.
        ASSERT_TRUE(list.Create(WS_VISIBLE | style, CRect(10, 10, 10 + width, 10 + height), &host, kListId, title));
        CRect window, client;
        list.GetWindowRect(&window);
        list.GetClientRect(&client);
        // Border and caption take their share of the rectangle given to Create, so the window
        // grows by exactly that share. For example, a 300 wide window with a 296 wide client is
        // moved to 304, which leaves 300 for the client.
        list.MoveWindow(10, 10, width + window.Width() - client.Width(), height + window.Height() - client.Height());
        drive.Idle();
    }
    std::vector<int> Widths() {
        // GetColumnWidth receives a bare pointer, so the buffer must already hold one int for each
        // column.
        std::vector<int> w(static_cast<std::size_t>(list.GetColumnCount()));
        list.GetColumnWidth(w.data());
        return w;
    }
    // The order in which the columns stand, a permutation of their indexes that starts as 0, 1, 2.
    // The column that the rows are sorted by is a different thing and comes from GetSortColumn.
    std::vector<int> Order() {
        std::vector<int> o(static_cast<std::size_t>(list.GetColumnCount()));
        list.GetColumnSort(o.data());
        return o;
    }
    // Reads one column from the top row down, so comparing the result checks the order of the rows
    // and their number at once.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetString(i, column));
        return out;
    }
    // A point in the caption bar, in client coordinates.
    static CPoint Header(int x) { return CPoint(x, -8); }
};

TEST_F(ListBox, TitleMakesColumnsCaptionAndTabStops) {
    struct Case {
        std::string title;
        int columns;
        bool caption;
        bool tabStops;
    };
    std::string many;
    // Gives T0 to T20, which is 21 titles and one more than the list takes. The tab stands before
    // each title but the first, so no empty title is added at the end.
    for (int i = 0; i < 21; ++i) many += (i ? "\t" : "") + std::string("T") + std::to_string(i);
    // A single title brings a caption but no tab stops, and an empty one brings neither, though
    // one column remains.
    const Case cases[] = {{"A\tB\tC", 3, true, true}, {"A", 1, true, false}, {"", 1, false, false}, {many, 20, true, true}};
    for (const Case& c : cases) {
        ProbedList l;
        ASSERT_TRUE(l.Create(WS_VISIBLE, CRect(0, 0, 200, 100), &host, kListId, c.title.c_str()));
        EXPECT_EQ(l.GetColumnCount(), c.columns) << c.title;
        EXPECT_EQ((l.GetStyle() & WS_CAPTION) == WS_CAPTION, c.caption) << c.title;
        EXPECT_EQ((l.GetStyle() & LBS_USETABSTOPS) != 0, c.tabStops) << c.title;
        EXPECT_TRUE(l.GetStyle() & LBS_OWNERDRAWVARIABLE);
        if (c.columns == 20) {
            // Splitting stops at the twentieth column, whose title keeps the rest of the text, tab
            // included.
            EXPECT_EQ(std::string(l.Title(19)), "T19\tT20");
        }
    }
}

TEST(ListBoxCell, TextGrammar) {
    struct Case {
        const char* text;
        UINT kind;
        const char* shown;
        LONG number;
    };
    // A known prefix sets the kind and is taken off the shown text. A percent sign further on, as
    // in 50%, is plain text.
    const Case cases[] = {
        {"%d42", TVLB_INTEGER, "42", 42}, {"%l-7", TVLB_LONG, "-7", -7}, {"%sabc", TVLB_TEXT, "abc", 0},
        {"%iIDI_LEAF", TVLB_ICON, "IDI_LEAF", 0}, {"50%", TVLB_TEXT, "50%", 0}, {"plain", TVLB_TEXT, "plain", 0},
    };
    for (const Case& c : cases) {
        CTVLBCell cell(c.text);
        EXPECT_EQ(cell.GetType(), c.kind) << c.text;
        EXPECT_EQ(std::string(cell.GetText()), c.shown) << c.text;
        // Relies on the two number kinds having the highest values. For the other kinds the number
        // in the table is only a filler.
        if (c.kind >= TVLB_INTEGER) {
            EXPECT_EQ(cell.GetNumber(), c.number) << c.text;
        }
    }
    CTVLBCell cell("before");
    // %x is no known prefix, so the call is refused as a whole and the cell keeps its earlier
    // text.
    cell.SetText("%x1");
    EXPECT_EQ(cell.GetType(), static_cast<UINT>(TVLB_TEXT));
    EXPECT_EQ(std::string(cell.GetText()), "before");
    // Texts longer than the cell's field keep their first 259 characters.
    const std::string longText(300, 'q');
    cell.SetText(longText.c_str());
    EXPECT_EQ(std::string(cell.GetText()), longText.substr(0, 259));
    EXPECT_EQ(std::string(cell.GetValue()), longText.substr(0, 259));
    CTVLBCell built(longText.c_str(), RGB(1, 2, 3));
    EXPECT_EQ(built.GetText().GetLength(), 259);
}

TEST(ListBoxCell, OrderByKindThenValue) {
    CTVLBCell text("zzz"), number("%d1"), lower("abc"), upper("ABD");
    EXPECT_TRUE(text < number);
    EXPECT_TRUE(number > text);
    // Case is ignored: abc and ABD differ first at c and d. Compared by character code, A (65)
    // would come before a (97) and the order would turn round.
    EXPECT_TRUE(lower < upper);
    // Both hold the number 1, but one is an integer and the other a long, and the kind is part of
    // equality.
    EXPECT_FALSE(CTVLBCell("%d1") == CTVLBCell("%l1"));
    EXPECT_TRUE(CTVLBCell("%d-3") < CTVLBCell("%d2"));
    CTVLBCell copy;
    // The temporary is gone at the end of this statement, so the number and the colour read below
    // must be the copy's own.
    copy = CTVLBCell("%d9", RGB(9, 9, 9));
    EXPECT_EQ(copy.GetNumber(), 9);
    EXPECT_EQ(copy.GetColorRef(), RGB(9, 9, 9));
}

TEST_F(ListBox, AddingFillsColumnsAndBadIndexesChangeNothing) {
    Make("A\tB\tC");
    EXPECT_EQ(list.AddString("a\tb", 0, 0), 0);
    EXPECT_EQ(Column(0), std::vector<std::string>{"a"});
    EXPECT_EQ(list.GetString(0, 1), "b");
    // There are two texts for three columns: the last text is repeated in the columns left over.
    EXPECT_EQ(list.GetString(0, 2), "b");
    // Column 3 is one past the last of the three, and row -1 lies before the first. Both calls
    // return -1, and the count below shows that no row was left behind.
    EXPECT_EQ(list.AddString("x", 0, 3, 0), -1);
    EXPECT_EQ(list.AddString("x", -1, 0, 0), -1);
    // GetCell answers a bad index with null, which a caller has to check, while GetString answers
    // it with an empty text.
    EXPECT_EQ(list.GetCell(0, 3), nullptr);
    EXPECT_EQ(list.GetCell(5, 0), nullptr);
    EXPECT_EQ(list.GetCell(-1, 0), nullptr);
    EXPECT_EQ(list.GetString(9, 9), "");
    EXPECT_EQ(list.GetCount(), 1);
    // An existing row takes the cell in place.
    EXPECT_EQ(list.AddString("%d5", 0, 2, 0), 0);
    // The cell held the text b before, so its kind is replaced along with its text.
    EXPECT_EQ(list.GetCell(0, 2)->GetType(), static_cast<UINT>(TVLB_INTEGER));
}

TEST_F(ListBox, SearchTheSortColumn) {
    Make("Name\tKind");
    EXPECT_EQ(list.SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("ell")), LB_ERR);
    EXPECT_EQ(list.SendMessage(LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("hello")), LB_ERR);
    // HELLO stands in column 1 of row 0 and in column 0 of row 1. Only column 0 is the sort
    // column, so a search has to pass over row 0 and find row 1.
    list.AddString("other\tHELLO", 0, 0);
    list.AddString("HELLO\tx", 1, 0);
    // A writable array instead of a literal, so that a search which altered the caller's text
    // would be noticed below.
    char text[] = "ell";
    // The text is found inside HELLO, whatever its case. The standard list box would match only at
    // the start of an item.
    EXPECT_EQ(list.SendMessage(LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(text)), 1);
    EXPECT_STREQ(text, "ell");  // the caller's text stays as it was
    EXPECT_EQ(list.SendMessage(LB_FINDSTRING, 2, reinterpret_cast<LPARAM>(text)), LB_ERR);  // no wrap-around
    // The exact search ignores case too but needs the whole text, so hell on the next line finds
    // nothing.
    EXPECT_EQ(list.SendMessage(LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("hello")), 1);
    EXPECT_EQ(list.SendMessage(LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("hell")), LB_ERR);
    EXPECT_EQ(list.SendMessage(LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("hel")), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    // The message reports a length of 0 although row 0 holds text; the tests read cells through
    // GetString.
    EXPECT_EQ(list.SendMessage(LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 0);
}

TEST_F(ListBox, ItemDataIsTheRowsUserWordAndSortingKeepsRows) {
    Make("Name\tSize", LBS_SORT);
    // Each call names the current count as its row, which adds a new one. With LBS_SORT the row
    // then moves to its sorted place, so the index passed is not where it ends up.
    list.AddString("b\t%d2", 0, 0);
    list.AddString("a\t%d1", 1, 0);
    list.AddString("%d0\tnumber", 2, 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "0"}));  // a text before any number
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.SetItemData(0, 7), 0);
    EXPECT_EQ(list.GetItemData(0), 7u);
    drive.Idle();  // drawn with the row behind the word
    list.SortByCol(1);
    EXPECT_EQ(list.GetSortColumn(), 1);
    // Column 1 holds the text "number" for row 0, the number 1 for a and 2 for b. The text comes
    // first, then the numbers ascend. Row a moves from index 0 to 1 and takes its user word 7
    // along.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"0", "a", "b"}));
    EXPECT_EQ(list.GetItemData(1), 7u);
    EXPECT_EQ(list.GetString(1, 1), "1");
}

TEST_F(ListBox, SortingWithoutTheSortStyleChangesNothing) {
    Make("Name\tSize");
    list.AddString("b\t%d1", 0, 0);
    list.AddString("a\t%d2", 1, 0);
    list.SortByCol(1);
    // The sort column staying at 0 shows that the call was ignored. The order b, a below also
    // shows that the rows were not sorted by their first column when added.
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a"}));
}

TEST_F(ListBox, WidthsFromTitlesThenTheLastColumnTakesTheRest) {
    Make("One\tTwo\tThree");
    std::vector<int> first = Widths();
    int sum = 0;
    for (int w : first) sum += w;
    EXPECT_GT(first[2], first[0]);  // a longer title, a wider column
    EXPECT_LE(sum, 300);
    const int a[] = {100, 100, 50};
    list.SetColumnWidth(a);
    // The last width asked for, 50, is not used: the first two take 200 of the 300 pixels and the
    // last column gets the remaining 100.
    EXPECT_EQ(Widths(), (std::vector<int>{100, 100, 100}));
    const int b[] = {150, 149, 50};
    list.SetColumnWidth(b);
    // 150 and 149 would leave one pixel, but the last column keeps at least 2, so the column
    // before it gives up one and becomes 148.
    EXPECT_EQ(Widths(), (std::vector<int>{150, 148, 2}));
    // Only the horizontal extent is filled in: 150 + 148 = 298 up to the client's right edge at
    // 300.
    EXPECT_EQ(list.GetColumnPos(2), CRect(298, 0, 300, 0));
    const int negative[] = {-10, 100, 100};
    // One negative width refuses the whole set, including the two valid values after it.
    list.SetColumnWidth(negative);
    EXPECT_EQ(Widths(), (std::vector<int>{150, 148, 2}));
    // Column 0 appears twice and column 2 not at all, so the order is refused and the old one
    // stays.
    const int notPermutation[] = {0, 0, 1};
    EXPECT_FALSE(list.SetColumnSort(notPermutation));
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ListBox, ResizingTheListScalesTheColumns) {
    Make("A\tB\tC", 0, 200);
    const int w[] = {20, 80, 100};
    list.SetColumnWidth(w);
    CRect window;
    list.GetWindowRect(&window);
    // What the border takes from the width. Adding it to each new size below makes the client
    // exactly 300, 60 and 30 wide.
    const int frame = window.Width() - 200;
    list.MoveWindow(10, 10, 300 + frame, window.Height());
    // From 200 to 300 the widths grow by half: 20 becomes 30, 80 becomes 120, and the last column
    // takes the remaining 150.
    EXPECT_EQ(Widths(), (std::vector<int>{30, 120, 150}));
    list.MoveWindow(10, 10, 60 + frame, window.Height());
    EXPECT_EQ(Widths(), (std::vector<int>{6, 24, 30}));
    list.MoveWindow(10, 10, 30 + frame, window.Height());
    // Halving from 60 to 30 would turn 6 into 3, but a column does not shrink below 5 here. 24
    // becomes 12, and the last column gets 30 - 5 - 12 = 13.
    EXPECT_EQ(Widths(), (std::vector<int>{5, 12, 13}));
}

TEST_F(ListBox, WithoutTabStopsNoColumnOperationsHappen) {
    Make("Only");  // a caption, no tab stops
    const int w[] = {80};
    list.SetColumnWidth(w);
    EXPECT_EQ(Widths(), std::vector<int>{0});
    EXPECT_EQ(list.GetColumnPos(0), CRect(0, 0, 0, 0));
    EXPECT_EQ(list.SendMessage(LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(w)), 0);
    list.AddString("hidden", 0, 0);
    // A drag through the caption must start nothing: the width stays 0 and the mouse is not
    // captured afterwards.
    drive.Press(list.m_hWnd, Header(40));
    drive.Release(list.m_hWnd, Header(60));
    EXPECT_EQ(Widths(), std::vector<int>{0});
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ListBox, OneColumnGetsTheWholeWidthAtItsFirstSize) {
    // Created without Make, whose later resizing would hide what the first size gives. The
    // tab-stop style is passed by hand because a single title does not bring it.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_USETABSTOPS, CRect(0, 0, 200, 100), &host, kListId, "Only"));
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(Widths(), std::vector<int>{client.Width()});
}

TEST_F(ListBox, DividerDragResizesDownToFourPixels) {
    Make("A\tB\tC", LBS_NOTIFY);
    const int w[] = {100, 100, 100};
    list.SetColumnWidth(w);
    // The divider between A and B is at 100, and a pointer one pixel beside it already counts as
    // on it.
    drive.MoveTo(list.m_hWnd, Header(101));
    EXPECT_EQ(::GetCursor(), list.ResizeCursor());
    drive.Press(list.m_hWnd, Header(101));
    drive.MoveTo(list.m_hWnd, Header(60));
    drive.MoveTo(list.m_hWnd, Header(1));
    drive.Release(list.m_hWnd, Header(1));
    drive.Idle();
    // The pointer ends at 1, but the column stops at 4. B keeps its 100 pixels and moves left, and
    // the last column takes 300 - 104 = 196.
    EXPECT_EQ(Widths(), (std::vector<int>{4, 100, 196}));
    // Two moves and a release make one notification, not one for each move.
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].first, static_cast<UINT>(WM_TVLB_COLWIDTHS));
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ListBox, TitleDroppedOnABoundaryGoesLast) {
    Make("A\tB\tC", LBS_NOTIFY);
    const int w[] = {100, 100, 100};
    list.SetColumnWidth(w);
    drive.Press(list.m_hWnd, Header(50));
    drive.MoveTo(list.m_hWnd, Header(120));
    drive.Release(list.m_hWnd, Header(200));
    drive.Idle();
    // A drop at 200, where B ends and C begins, counts as a drop on C. A and C exchange places and
    // B stays in the middle; a shift would have put B first.
    EXPECT_EQ(Order(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(list.GetColumnPos(0), CRect(200, 0, 300, 0));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0].first, static_cast<UINT>(WM_TVLB_COLORDER));
}

TEST_F(ListBox, ArrowBoxFlipsTheRowsAndTheSortTitleOnlyNotifies) {
    Make("Name\tSize", LBS_SORT | LBS_NOTIFY);
    for (const char* row : {"b\t%d2", "a\t%d3", "c\t%d1"}) list.AddString(row, list.GetCount(), 0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"a", "b", "c"}));
    // 298 lies in the arrow box at the right end of the 300 pixel wide caption.
    drive.DoubleClick(list.m_hWnd, Header(298));
    drive.Idle();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"c", "b", "a"}));
    ASSERT_EQ(host.notes.size(), 1u);
    // The value 0 goes with the descending order that the rows now have.
    EXPECT_EQ(host.notes[0], (std::pair<UINT, LPARAM>(WM_TVLB_ARROWSTATE, 0)));
    host.notes.clear();
    list.compares = 0;
    // Name is already the sort column, so the parent is told of the click but no two rows are
    // compared.
    drive.DoubleClick(list.m_hWnd, Header(40));
    drive.Idle();
    EXPECT_EQ(list.compares, 0);
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0], (std::pair<UINT, LPARAM>(WM_TVLB_COLSELECTED, 0)));
    // Another title sorts by its column.
    host.notes.clear();
    drive.DoubleClick(list.m_hWnd, Header(200));
    drive.Idle();
    EXPECT_EQ(list.GetSortColumn(), 1);
    // The new column is sorted in the direction the arrow box left behind, which is why 3 comes
    // first.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"3", "2", "1"}));
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0], (std::pair<UINT, LPARAM>(WM_TVLB_COLSELECTED, 1)));
}

TEST_F(ListBox, NoNotificationsWithoutTheNotifyStyle) {
    Make("Name\tSize", LBS_SORT);
    list.AddString("b\t1", 0, 0);
    list.AddString("a\t2", 1, 0);
    // These are mouse actions that notify the parent when LBS_NOTIFY is set. The list still
    // carries them out: the arrow box turns a, b into b, a, and only the messages are missing.
    drive.DoubleClick(list.m_hWnd, Header(298));
    drive.DoubleClick(list.m_hWnd, Header(40));
    drive.Press(list.m_hWnd, Header(40));
    drive.Release(list.m_hWnd, Header(250));
    drive.Idle();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(host.notes.empty());
}

// One character a pixel: '.' white, '#' black, 'S' the highlight, '-' the
// button face, '+' anything else.
std::string Picture(HWND hwnd) {
    platform::Surface shot = platform::testing::CapturePixels(hwnd, false);
    // A COLORREF has red in its lowest byte, while the captured pixels have it in the third. Red
    // and blue change places, so 0x0000FF becomes 0xFF0000.
    auto rgb = [](COLORREF c) -> std::uint32_t { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    const std::uint32_t hl = rgb(::GetSysColor(COLOR_HIGHLIGHT)), face = rgb(::GetSysColor(COLOR_BTNFACE));
    std::string out;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Rows lie stride pixels apart, which need not equal the width. The mask drops the top
            // byte, which is no part of the colour.
            const std::uint32_t p = shot.pixels[static_cast<size_t>(y * shot.stride + x)] & 0xFFFFFF;
            // White and black are tested first, so a system colour equal to either is drawn as '.'
            // or '#'.
            out += p == 0xFFFFFF ? '.' : p == 0 ? '#' : p == hl ? 'S' : p == face ? '-' : '+';
        }
        out += '\n';
    }
    return out;
}

// Rows are written in the list's font and are tall enough for it: a row of
// underscores (in the font's descent) shows within its row, and a row is no
// taller than that font's line needs (the DC's own font is not the one used).
TEST_F(ListBox, RowsShowTheirTextWholeInTheListsFont) {
    Make("Name\tSize", 0, 150, 80);
    const int w[] = {110, 40};
    list.SetColumnWidth(w);
    list.AddString("__________\t%d1", 0, 0);
    list.AddString("__________\t%d2", 1, 0);
    drive.Idle();
    CRect first, second;
    ASSERT_NE(list.GetItemRect(0, &first), LB_ERR);
    ASSERT_NE(list.GetItemRect(1, &second), LB_ERR);
    HDC dc = ::GetDC(list.m_hWnd);
    // The expected width is measured in ANSI_VAR_FONT, not in the font the DC comes with. The old
    // font is selected again before the DC is released.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32A(dc, "__________", 10, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(list.m_hWnd, dc);
    const std::string picture = Picture(list.m_hWnd);
    const int width = static_cast<int>(picture.find('\n'));
    RECT wr;
    ::GetWindowRect(list.m_hWnd, &wr);
    POINT origin = {0, 0};
    ::ClientToScreen(list.m_hWnd, &origin);
    // The picture begins at the window's corner, with border and caption, but item rectangles
    // count from the client area. These offsets lead from one to the other.
    const int dx = origin.x - wr.left, dy = origin.y - wr.top;
    // Inked columns of each row's first cell, and how far right they reach.
    for (const CRect& row : {first, second}) {
        int ink = 0, right = 0;
        for (int y = row.top; y < row.bottom; ++y) {
            // Stays inside the first column, which is 110 wide, so that the digits of the second
            // cell are not counted as ink.
            for (int x = 4; x < 108; ++x) {
                // Each line of the picture ends with a newline, hence width + 1 characters to a
                // line.
                if (picture[static_cast<size_t>((y + dy) * (width + 1) + x + dx)] != '.') {
                    ++ink;
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_GE(ink, 20) << "the underscores show in row " << row.top;
        EXPECT_LE(right, 4 + extent.cx + 1) << "written in the list's font, not a wider one";
    }
}

TEST_F(ListBox, HeaderAndRowsAsDrawn) {
    Make("Name\tSize", LBS_SORT, 120, 40);
    const int w[] = {70, 50};
    list.SetColumnWidth(w);
    list.AddString("ab\t%d12", 0, 0);
    list.AddString("cd\t%d3", 1, 0);
    // Selecting a row brings the highlight colour into the reference picture.
    list.SetCurSel(1);
    drive.Idle();
    tvtest::ExpectReference(TV_FOUNDATION_REFERENCE_DIR, "listbox_header_rows", Picture(list.m_hWnd));
    // A divider dragged: the tracking line (shadow and highlight, XORed)
    // stands at the pointer, the divider's old place is clear again.
    drive.Press(list.m_hWnd, Header(71));
    drive.MoveTo(list.m_hWnd, Header(40));
    tvtest::ExpectReference(TV_FOUNDATION_REFERENCE_DIR, "listbox_header_resizing", Picture(list.m_hWnd));
    drive.Release(list.m_hWnd, Header(40));
    // The divider was at 70 and was grabbed at 71, yet it lands at 40, where the pointer was
    // released. The last column takes the other 80 of 120.
    EXPECT_EQ(Widths(), (std::vector<int>{40, 80}));
}

}  // namespace

// The control library's list box of the same class name lives beside this
// one in a process: each window keeps its own object and rows.
#include <tvctrls.h>

namespace {

TEST(ListBoxBesideTheControlLibrarys, BothInOneProcess) {
    platform::testing::Driver drive;
    foundtest::HostWindow host(500, 300);
    HWND other = ::CreateWindowExA(0, "TVListBox", "A\tB",
                                   WS_CHILD | WS_VISIBLE | WS_CAPTION | LBS_OWNERDRAWFIXED | LBS_SORT | LBS_USETABSTOPS, 0, 0,
                                   200, 150, host.m_hWnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // Both windows get a text in row 0, column 1, so shared rows would show up as one text in
    // place of the other.
    ASSERT_EQ(TVLBAddString(other, 0, 1, "theirs"), 0);
    CTVListBox mine;
    ASSERT_TRUE(mine.Create(WS_VISIBLE, CRect(250, 0, 450, 150), &host, 8, "A\tB"));
    mine.AddString("mine\tours", 0, 0);
    drive.Idle();
    CWnd* theirs = CWnd::FromHandlePermanent(other);
    // The foreign window may have no permanent object at all; if it has one, it must not be of
    // this library's class.
    EXPECT_TRUE(theirs == nullptr || !theirs->IsKindOf(RUNTIME_CLASS(CTVListBox)));
    EXPECT_EQ(CWnd::FromHandlePermanent(mine.m_hWnd), &mine);
    char buffer[32] = "";
    TVLBGetCellData(other, 0, 1, buffer);
    EXPECT_STREQ(buffer, "theirs");
    EXPECT_EQ(mine.GetString(0, 1), "ours");
    ::DestroyWindow(other);
    mine.DestroyWindow();
    foundtest::DeleteTempMaps();
}

}  // namespace
