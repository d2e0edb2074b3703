/*
 * Drives a TVSizeList window, a list box with a caption of resizable and movable columns, through
 * window messages and checks its widths, order, notifications and pixels. The fixture replaces the
 * parent's window procedure with Owner, which records the list's messages in notes through a
 * static pointer. Tests set widths with message 1127, imitate the mouse in the caption, and read
 * the outcome back with Widths, Order and Count. SizeListPixels adds reading of the painted
 * window; there the caption must be repainted after a change before its pixels are compared.
 */
#include "control_fixture.h"

#include "../controlres.h"

namespace {

class SizeList : public ControlTest {
protected:
    HWND list = nullptr;
    std::vector<Notification> notes;
    // A window procedure has no object to work with, so it finds the running test's vector through
    // this pointer. It is null outside SetUp and TearDown, and Owner then records nothing.
    static inline std::vector<Notification>* sNotes = nullptr;

    // Being static, these keep their values from one test to the next, so a test that sets them
    // must clear them again.
    static inline bool sWantDrag = false, sMouseDrag = false;
    static LRESULT CALLBACK Owner(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (sNotes && msg >= 1144 && msg <= 1152) sNotes->push_back({msg, wParam, lParam});
        // The parent answers through a property set on the window named in wParam, not through the
        // message's result.
        if (msg == 1150 && sWantDrag) SetPropA(reinterpret_cast<HWND>(wParam), "WANTDRAG", reinterpret_cast<HANDLE>(1));
        if (msg == 1151 && sMouseDrag) SetPropA(reinterpret_cast<HWND>(wParam), "MOUSEDRAG", reinterpret_cast<HANDLE>(1));
        return DefWindowProcA(w, msg, wParam, lParam);
    }
    // The pointer is set before the list is created, so notifications sent during creation are
    // recorded as well.
    void SetUp() override {
        ControlTest::SetUp();
        sNotes = &notes;
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Owner));
        // The window text carries the column titles, separated by tabs.
        list = Child("TVSizeList", "Name\tSize\tDate", WS_BORDER | LBS_USETABSTOPS, 10, 10, 300, 120, 40);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        // Cleared before the base class takes the windows down, so late messages do not reach a
        // vector that is about to go.
        sNotes = nullptr;
        ControlTest::TearDown();
    }
    // Asks for at most n widths and cuts the vector to the count returned, so a list with fewer
    // columns gives a shorter result.
    std::vector<int> Widths(int n) {
        std::vector<int> w(static_cast<size_t>(n));
        w.resize(static_cast<size_t>(SendMessageA(list, 1126, n, reinterpret_cast<LPARAM>(w.data()))));
        return w;
    }
    // The result names the columns from left to right by their original numbers: {2, 0, 1} means
    // that the third column is shown first.
    std::vector<int> Order(int n) {
        std::vector<int> o(static_cast<size_t>(n));
        o.resize(static_cast<size_t>(SendMessageA(list, 1128, n, reinterpret_cast<LPARAM>(o.data()))));
        return o;
    }
    // Turns a client x into the screen point a nonclient message carries. The added 1 steps over
    // the border, and y lies halfway between the window's top and the client area's top, thus in
    // the caption: tops at 100 and 120 give 110.
    LPARAM CaptionPoint(int x) {
        RECT window;
        GetWindowRect(list, &window);
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        return MAKELPARAM(window.left + 1 + x, (window.top + origin.y) / 2);
    }
    // The press is a nonclient message with screen coordinates, while the move and release use
    // client coordinates. The cast to WORD lets a position left of the list through: -20 travels
    // as 65516 and reads as -20 again when taken as a signed 16-bit value.
    void Drag(int from, int to) {
        SendMessageA(list, WM_NCLBUTTONDOWN, HTCAPTION, CaptionPoint(from));
        SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(to), 5));
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(to), 5));
    }
    int Count(UINT msg) const {
        int n = 0;
        for (const Notification& e : notes) n += e.msg == msg;
        return n;
    }
};

}  // namespace

TEST_F(SizeList, TabStopsMakeColumnsAndTheLastKeepsItsWidth) {
    // Message 1124 answers with the number of tab stops, one less than the number of columns.
    EXPECT_EQ(SendMessageA(list, 1124, 0, 0), 19) << "20 columns after creation";
    // The sixth column's width before the change. Five stops give right edges to the first five
    // columns, so the sixth has nothing to take a new width from.
    const int before = Widths(20).at(5);
    const int stops[5] = {40, 80, 100, 160, 200};
    SendMessageA(list, LB_SETTABSTOPS, 5, reinterpret_cast<LPARAM>(stops));
    EXPECT_EQ(SendMessageA(list, 1124, 0, 0), 5) << "6 columns";
    const std::vector<int> widths = Widths(6);
    ASSERT_EQ(widths.size(), 6u);
    EXPECT_EQ(widths[5], before);
    EXPECT_EQ(Count(1144), 1);
    int back[5] = {};
    EXPECT_EQ(SendMessageA(list, 1125, 5, reinterpret_cast<LPARAM>(back)), 5);
    // The stops are running totals, so the fifth is the right edge of the fifth column. The
    // tolerance of 4 allows for rounding between dialog units and pixels.
    EXPECT_NEAR(back[4], 200, 4) << "cumulative right edges in dialog units";
}

TEST_F(SizeList, DraggingAnEdgeResizesWithinItsLimits) {
    const int widths[3] = {60, 80, 100};
    SendMessageA(list, 1127, 3, reinterpret_cast<LPARAM>(widths));
    // Drops what was recorded so far, so the count below belongs to the drag.
    notes.clear();
    Drag(60, 90);
    EXPECT_EQ(Widths(3), (std::vector<int>{90, 80, 100}));
    EXPECT_EQ(Count(1144), 1);
    Drag(90, 1);
    EXPECT_EQ(Widths(3)[0], 4) << "never narrower than 4 pixels";
    RECT client;
    GetClientRect(list, &client);
    // The third column's edge is now at 4 + 80 + 100 = 184. Dragged far out it stops 3 pixels
    // before the client's right side, and the 84 pixels of the first two columns come off to give
    // its width.
    Drag(4 + 80 + 100, 5000);
    EXPECT_EQ(Widths(3)[2], client.right - 3 - 84) << "ends at the client width less 3";
}

TEST_F(SizeList, MovedColumnsGoFirstOrLast) {
    const int widths[3] = {60, 80, 100};
    SendMessageA(list, 1127, 3, reinterpret_cast<LPARAM>(widths));
    // With widths 60, 80 and 100, x 150 falls in the third column, which spans 140 to 240. Dropped
    // left of the list, it becomes the first.
    Drag(150, -20);
    EXPECT_EQ(Order(3), (std::vector<int>{2, 0, 1}));
    // The third column now covers 0 to 100, so x 10 picks it up again and the drop past the end
    // puts it last.
    Drag(10, 1000);
    EXPECT_EQ(Order(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Count(1145), 2);
    SendMessageA(list, 1131, 0, 0);
    Drag(150, -20);
    EXPECT_EQ(Order(3), (std::vector<int>{0, 1, 2})) << "moving forbidden";
    // Holds a left and a right edge for each of the three columns; extents[3] is the second
    // column's right edge, 60 + 80 = 140.
    int extents[6] = {};
    EXPECT_EQ(SendMessageA(list, 1130, 3, reinterpret_cast<LPARAM>(extents)), 3);
    RECT client;
    GetClientRect(list, &client);
    EXPECT_EQ(extents[0], 0);
    EXPECT_EQ(extents[3], 140);
    EXPECT_EQ(extents[5], client.right) << "the last column stretches to the client width";
}

TEST_F(SizeList, DoubleClicksAskForSortingAndFlipTheArrow) {
    const int widths[3] = {60, 80, 100};
    SendMessageA(list, 1127, 3, reinterpret_cast<LPARAM>(widths));
    // x 70 lies in the second column, which spans 60 to 140; columns are numbered from 0, so
    // lParam is 1.
    SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, CaptionPoint(70));
    ASSERT_EQ(Count(1146), 1);
    EXPECT_EQ(notes.back().lParam, 1) << "the second column's number";
    // 1132 shows the sort arrow and 1134 sets its direction; 1133 then reads 2 for up and 0 for
    // down.
    SendMessageA(list, 1132, 1, 0);
    SendMessageA(list, 1134, 1, 0);
    EXPECT_EQ(SendMessageA(list, 1133, 0, 0), 2);
    RECT client;
    GetClientRect(list, &client);
    // Two pixels from the end is over the arrow, so the double click sends 1147 with the new
    // direction and not 1146 with a column number.
    SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, CaptionPoint(client.right - 2));
    ASSERT_EQ(Count(1147), 1);
    EXPECT_EQ(notes.back().wParam, 0u) << "the direction flipped to down";
    EXPECT_EQ(SendMessageA(list, 1133, 0, 0), 0);
}

TEST_F(SizeList, TheParentMayTakeAPressForItsOwnDrag) {
    for (const char* item : {"one", "two", "three"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The first flag makes the parent ask for the press, the second makes it take over the drag
    // once the mouse has moved. With both set the list box gets no click and selects nothing.
    sWantDrag = true;
    sMouseDrag = true;
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 30));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the list never saw the press";
    EXPECT_EQ(Count(1150), 1);
    EXPECT_EQ(Count(1151), 1);

    // Now the parent asks for the press but starts no drag. The list holds the press back and
    // passes it on at the release, which selects the first item.
    sMouseDrag = false;
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR) << "held";
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "given to the list at the release";
    EXPECT_EQ(Count(1150), 2) << "the replay is not told again";
    sWantDrag = false;
    // A capture left over here would send the mouse messages of later tests to the wrong window.
    if (GetCapture()) ReleaseCapture();
}

namespace {

// The list's caption and drag marks, read from the window's own pixels.
class SizeListPixels : public SizeList {
protected:
    struct Geometry {
        RECT caption;  // window coordinates, as the list paints it
        int offset;    // window x of client x 0
        int clientTop;
    };
    // The caption lies inside the one-pixel border and ends one pixel above the client area. As
    // right and bottom are excluded, a client top of 20 gives caption rows 1 to 18.
    Geometry Geo() {
        RECT window;
        GetWindowRect(list, &window);
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        return {RECT{1, 1, window.right - window.left - 1, origin.y - window.top - 1}, origin.x - window.left,
                origin.y - window.top};
    }
    // Uses the window's device context because the caption and border lie outside the client area;
    // x and y therefore count from the window's corner.
    COLORREF At(int x, int y) {
        HDC dc = GetWindowDC(list);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(list, dc);
        return c;
    }
    // The end is excluded, so a row read from 0 can be indexed directly by window x.
    std::vector<COLORREF> Row(int y, int from, int to) {
        std::vector<COLORREF> row;
        for (int x = from; x < to; ++x) row.push_back(At(x, y));
        return row;
    }
    std::vector<COLORREF> Column(int x, int from, int to) {
        std::vector<COLORREF> column;
        for (int y = from; y < to; ++y) column.push_back(At(x, y));
        return column;
    }
    // Gives the colours expected where a drag mark is drawn by exclusive or. Applying the same
    // colour twice brings back the original, which is how a mark can be removed without a repaint.
    static std::vector<COLORREF> Xor(std::vector<COLORREF> v, COLORREF with) {
        for (auto& c : v) c ^= with;
        return v;
    }
    // Writes the pixels as text, one character each and one line per row, so pictures can be
    // compared as strings. A colour outside the key becomes a question mark; if two system colours
    // are equal, the map keeps the first.
    std::string Picture(const RECT& r) {
        const std::map<COLORREF, char> key = {{GetSysColor(COLOR_BTNFACE), '.'},
                                              {GetSysColor(COLOR_BTNSHADOW), 's'},
                                              {GetSysColor(COLOR_BTNHIGHLIGHT), 'h'},
                                              {RGB(0, 0, 0), '#'}};
        std::string out;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                auto it = key.find(At(x, y));
                out.push_back(it == key.end() ? '?' : it->second);
            }
            out.push_back('\n');
        }
        return out;
    }
    void PaintCaption() {
        // A wParam of 1 asks for the whole frame to be painted, not just a region of it.
        SendMessageA(list, WM_NCPAINT, 1, 0);
        drive.Idle();
    }
    void SetWidths(std::vector<int> widths) {
        SendMessageA(list, 1127, widths.size(), reinterpret_cast<LPARAM>(widths.data()));
        PaintCaption();
    }
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
};

}  // namespace

TEST_F(SizeListPixels, TheResizeLineFollowsTheMouseAndLeavesNothingBehind) {
    SetWidths({60, 80, 100});
    const Geometry g = Geo();
    RECT window;
    GetWindowRect(list, &window);
    const int height = window.bottom - window.top;
    auto line = [&](int x) { return Column(g.offset + x, 0, height); };
    // Taken before the press, these pixels are the base for the comparisons during and after the
    // drag.
    const auto at90 = line(90), at91 = line(91), at120 = line(120), at121 = line(121);

    SendMessageA(list, WM_NCLBUTTONDOWN, HTCAPTION, CaptionPoint(60));
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA("TVCORE32.DLL"), "SZH"));
    EXPECT_EQ(line(90), at90) << "nothing is drawn before the mouse moves";
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 5));
    // The line is two pixels wide: x is combined with the shadow colour and x + 1 with the
    // highlight colour.
    EXPECT_EQ(line(90), Xor(at90, shadow)) << "a shadow line inverted over the window's height";
    EXPECT_EQ(line(91), Xor(at91, highlight));
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 5));
    EXPECT_EQ(line(90), at90) << "the old line is taken away";
    EXPECT_EQ(line(91), at91);
    EXPECT_EQ(line(120), Xor(at120, shadow));
    EXPECT_EQ(line(121), Xor(at121, highlight));
    // Position 2 would make the first column narrower than its limit of 4, so the line is not
    // moved there.
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 5));
    EXPECT_EQ(line(120), Xor(at120, shadow)) << "at the column's left limit the line stays where it was";

    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(120, 5));
    drive.Idle();
    EXPECT_EQ(Widths(3), (std::vector<int>{120, 80, 100}));
    // A row well inside the client area, where the caption's new column edge cannot be mistaken
    // for a leftover line.
    const int inside = g.clientTop + 20;
    EXPECT_EQ(At(g.offset + 120, inside), at120[static_cast<size_t>(inside)]) << "no line left in the list";
    EXPECT_EQ(At(g.offset + 121, inside), at121[static_cast<size_t>(inside)]);
    const int middle = (g.caption.top + g.caption.bottom) / 2;
    EXPECT_EQ(At(g.offset + 120, middle), shadow) << "the caption shows the new column edge";
    EXPECT_EQ(At(g.offset + 121, middle), highlight);
}

TEST_F(SizeListPixels, AMovedColumnShowsItsOutlineAndWhereItWillGo) {
    SetWidths({60, 80, 100});
    const Geometry g = Geo();
    const int middle = (g.caption.top + g.caption.bottom) / 2;
    const auto captionRow = Row(middle, 0, g.caption.right);
    const auto topRow = Row(g.caption.top, 0, g.caption.right);

    SendMessageA(list, WM_NCLBUTTONDOWN, HTCAPTION, CaptionPoint(70));  // the second column, 70 from its end
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA("TVCORE32.DLL"), "SZCOL"));
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 5));
    // Moving right over the third column: the mark goes after it, at 240.
    for (int x = 239; x <= 241; ++x)
        EXPECT_EQ(At(g.offset + x, middle), captionRow[static_cast<size_t>(g.offset + x)] ^ highlight) << x;
    // The mark is narrow: three pixels from its centre the caption is unchanged.
    EXPECT_EQ(At(g.offset + 237, middle), captionRow[static_cast<size_t>(g.offset + 237)]);
    // The outline spans the column's 80 pixels, ending 70 right of the mouse.
    const auto outlined = Row(g.caption.top, 0, g.caption.right);
    // Counts the changed pixels along the caption's top row and checks that they stay within 190
    // to 270, that is from 200 + 70 - 80 to 200 + 70. Asking for at least 30 leaves the outline's
    // pattern open.
    int changed = 0;
    for (int x = 0; x < g.caption.right; ++x) {
        if (outlined[static_cast<size_t>(x)] == topRow[static_cast<size_t>(x)]) continue;
        ++changed;
        EXPECT_GE(x, g.offset + 190);
        EXPECT_LT(x, g.offset + 270);
    }
    EXPECT_GE(changed, 30);

    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
    EXPECT_EQ(At(g.offset + 240, middle), captionRow[static_cast<size_t>(g.offset + 240)])
        << "over its own place the column shows no mark";
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 5));
    EXPECT_EQ(At(g.offset + 1, middle), captionRow[static_cast<size_t>(g.offset + 1)] ^ highlight)
        << "moving left, the mark goes before the first column";
    // Released over its own place, the column stays put, and the marks must have been taken away
    // without a trace.
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    drive.Idle();
    EXPECT_EQ(Order(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Row(middle, 0, g.caption.right), captionRow) << "the caption is whole again";
    EXPECT_EQ(Row(g.caption.top, 0, g.caption.right), topRow);
}

TEST_F(SizeListPixels, TheCaptionFramesColumnsAndShowsTheSortArrow) {
    RECT client;
    GetClientRect(list, &client);
    const int nearBox = client.right - 8;  // within the arrow box's width of the caption's end
    // The third column's edge falls at 60 + 80 + (nearBox - 140) = nearBox, inside the arrow's
    // box, where no edge may be drawn even while the arrow is hidden.
    SetWidths({60, 80, nearBox - 140, 4});
    const Geometry g = Geo();
    const RECT& c = g.caption;
    const int middle = (c.top + c.bottom) / 2;
    EXPECT_EQ(At(c.left, middle), highlight);
    EXPECT_EQ(At(200, c.top), highlight);
    EXPECT_EQ(At(c.right - 1, middle), shadow);
    EXPECT_EQ(At(200, c.bottom - 1), shadow);
    EXPECT_EQ(At(g.offset + 60, middle), shadow) << "a column edge";
    EXPECT_EQ(At(g.offset + 61, middle), highlight);
    EXPECT_EQ(At(g.offset + nearBox, middle), GetSysColor(COLOR_BTNFACE)) << "no edge where the arrow's box would be";

    const int box = GetSystemMetrics(SM_CXHTHUMB);
    // The box has the width of a scroll bar thumb and lies just inside the caption's one-pixel
    // frame.
    const RECT boxRect{c.right - 1 - box, c.top + 1, c.right - 1, c.bottom - 1};
    const std::string hidden = Picture(boxRect);
    SendMessageA(list, 1132, 1, 0);
    SendMessageA(list, 1134, 1, 0);
    PaintCaption();
    const std::string up = Picture(boxRect);
    ExpectPicture("sizelist_sort_up", up);
    EXPECT_NE(up.find('#'), std::string::npos) << "the arrow is drawn";

    // CaptionPoint expects a client x, so the window offset is taken off the caption's right end.
    SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, CaptionPoint(g.caption.right - g.offset - 4));
    ASSERT_EQ(Count(1147), 1);
    EXPECT_EQ(notes.back().wParam, 0u);
    drive.Idle();
    PaintCaption();
    const std::string down = Picture(boxRect);
    ExpectPicture("sizelist_sort_down", down);
    EXPECT_NE(down, up);

    SendMessageA(list, 1132, 0, 0);
    PaintCaption();
    EXPECT_EQ(Picture(boxRect), hidden) << "a hidden arrow leaves the caption plain";
}

TEST_F(SizeListPixels, AnAmpersandTitleIsUnderlinedInsteadOfShown) {
    SetWidths({60, 80, 100});
    const Geometry g = Geo();
    const RECT& c = g.caption;
    const int underline = c.bottom - 3;
    // Ends above the underline's row and before the column edge at 60, so the two pictures compare
    // the letters alone.
    const RECT first{g.offset + 1, c.top + 1, g.offset + 59, underline};
    SetWindowTextA(list, "Name\tSize");
    PaintCaption();
    const std::string plain = Picture(first);
    const auto plainRow = Row(underline, g.offset + 5, g.offset + 59);
    SetWindowTextA(list, "&Name\tSize");
    PaintCaption();
    EXPECT_EQ(Picture(first), plain) << "the title is drawn without its ampersand";
    const auto row = Row(underline, g.offset + 5, g.offset + 59);
    SIZE extent{};
    HDC dc = GetWindowDC(list);
    // Measures the title in the control font; its width is the length the underline should have.
    HGDIOBJ old = SelectObject(dc, CORE_PeekControlResources().fonts[3]);
    GetTextExtentPoint32A(dc, "Name", 4, &extent);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    // With a width of zero the loop below would not check a single underlined pixel.
    ASSERT_GT(extent.cx, 10);
    for (int x = 0; x < 54; ++x) {
        if (x < extent.cx)
            EXPECT_EQ(row[static_cast<size_t>(x)], shadow) << x;
        else
            EXPECT_EQ(row[static_cast<size_t>(x)], plainRow[static_cast<size_t>(x)]) << x;
    }
}

TEST_F(SizeListPixels, TheSortArrowAnswersTheMouse) {
    SetWidths({60, 80, 100});
    const Geometry g = Geo();
    const int nearEnd = g.caption.right - g.offset - 4;
    SendMessageA(list, WM_NCMOUSEMOVE, HTCAPTION, CaptionPoint(nearEnd));
    EXPECT_EQ(Count(1148), 1);
    EXPECT_EQ(Count(1149), 0) << "no arrow shown";
    SendMessageA(list, 1132, 1, 0);
    SendMessageA(list, WM_NCMOUSEMOVE, HTCAPTION, CaptionPoint(nearEnd));
    EXPECT_EQ(Count(1149), 1);
    // The second column's edge is at 60 + 80 = 140, and one pixel beside it still counts as the
    // edge.
    SendMessageA(list, WM_NCMOUSEMOVE, HTCAPTION, CaptionPoint(141));
    EXPECT_EQ(GetCursor(), LoadCursorA(GetModuleHandleA("TVCORE32.DLL"), "SZH")) << "over a column edge";
    EXPECT_EQ(Count(1149), 1);
}
