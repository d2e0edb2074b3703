// The list box's drag and drop and clipboard: nothing starts with the base
// class; a derived class's rows move between two lists by dragging (or are
// copied with Ctrl held), the drop marker follows the row under the
// pointer, Esc cancels; the cells' buffer format, also from buffers another
// program may have made.
#include <foundation/tvlistbox.h>

#include <framework/afxole.h>

#include "widgets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two lists side by side on one host window are driven with simulated mouse and keyboard input,
// and each records its callbacks in log so that a test can compare the whole order of events.
// CacheSelectedRows packs every cell as a 4-byte size followed by the cell's bytes, and OnDrop
// walks the same records back into rows. The records carry no column count, so both lists need the
// same columns. Steps over the target list are queued with drive.Later before the move that starts
// the drag, because they have to run while the drag is going on.
const CLIPFORMAT kRowsFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("TV list rows"));

// A list whose selected rows travel as cell buffers (and as text), and
// which takes rows dropped or pasted on it.
class TradingList : public CTVListBox {
public:
    std::vector<std::string> log;
    // Move one, move several, copy one, copy several.
    HCURSOR DragCursor(int i) const { return m_hDragCursors[i]; }

    // Builds both formats in one pass in row order, so the order in which rows were selected does
    // not matter. Gives the number of rows cached, or 0 with the source left empty when nothing is
    // selected.
    int CacheSelectedRows(COleDataSource* source, BOOL forDrag) override {
        std::vector<BYTE> bytes;
        std::string text;
        int rows = 0;
        for (int i = 0; i < GetCount(); ++i) {
            // GetSel gives a negative value on an error, which counts as not selected here.
            if (GetSel(i) <= 0) continue;
            ++rows;
            for (int c = 0; c < GetColumnCount(); ++c) {
                CTVLBCell* cell = GetCell(i, c);
                const int size = cell->GetDataSize();
                const std::size_t at = bytes.size();
                // The buffer grows before any address into it is taken, since resize may move it.
                // A 22-byte cell adds 26 bytes, so the next record starts at 26.
                bytes.resize(at + 4 + static_cast<std::size_t>(size));
                std::memcpy(&bytes[at], &size, 4);
                cell->SerializeToBuffer(&bytes[at + 4]);
                // GetText is the display text, so a cell added as "%d1" goes out as "1" and its
                // number type is lost in this format.
                text += (c ? "\t" : "") + std::string(cell->GetText());
            }
            text += "\r\n";
        }
        log.push_back("cache " + std::to_string(rows) + (forDrag ? " drag" : " clip"));
        // The log entry above is made first, so an attempt with no selection still shows as "cache
        // 0".
        if (rows == 0) return 0;
        source->CacheGlobalData(kRowsFormat, Block(bytes.data(), bytes.size()));
        // The extra byte is the terminating null, which tells readers of CF_TEXT where the text
        // ends.
        source->CacheGlobalData(CF_TEXT, Block(text.c_str(), text.size() + 1));
        return rows;
    }
    void DeleteSelectedRows() override {
        log.push_back("delete");
        // Runs from the last row up, because a deletion moves the later rows down by one. With
        // rows 0 and 1 selected, a forward loop would delete row 0 and then step over the old row
        // 1, now at 0.
        for (int i = GetCount() - 1; i >= 0; --i) {
            if (GetSel(i) > 0) DeleteString(static_cast<UINT>(i));
        }
    }
    void OnEndDragDrop(DWORD effect) override { log.push_back("end " + std::to_string(effect)); }
    // Appends the rows after the last one, wherever the pointer was. Without the private format it
    // gives FALSE and logs nothing.
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override {
        CTVListBox::OnDrop(data, effect, point);
        HGLOBAL h = data->GetGlobalData(kRowsFormat);
        if (h == nullptr) return FALSE;
        const auto* p = static_cast<const BYTE*>(::GlobalLock(h));
        const std::size_t size = ::GlobalSize(h);
        // GlobalSize may report more than was asked for, so spare bytes at the end can be read as
        // one more record. A record that does not parse ends the loop.
        for (std::size_t at = 0; at + 4 <= size;) {
            // Taken before the first cell goes in, so the row's other cells keep the same index
            // once the count has grown.
            const int row = GetCount();
            for (int c = 0; c < GetColumnCount() && at + 4 <= size; ++c) {
                int n = 0;
                std::memcpy(&n, p + at, 4);
                CTVLBCell cell;
                // The sign is tested first because the cast would make a negative size huge and
                // wrap the sum: n = -1 gives at + 3, which passes the comparison with size.
                if (n < 0 || at + 4 + static_cast<std::size_t>(n) > size || !cell.DeserializeFromBuffer(p + at + 4, n)) {
                    // The break leaves just the column loop; setting at to size ends the row loop
                    // too. Cells added before the bad record stay.
                    at = size;
                    break;
                }
                AddCell(row, c, cell);
                at += 4 + static_cast<std::size_t>(n);
            }
        }
        ::GlobalUnlock(h);
        ::GlobalFree(h);
        log.push_back("drop " + std::to_string(effect));
        return TRUE;
    }
    // Reads the plain text and not the private rows, so pasted numbers arrive without their "%d"
    // and become ordinary text cells.
    BOOL OnDataPaste(COleDataObject* data) override {
        HGLOBAL h = data->GetGlobalData(CF_TEXT);
        if (h == nullptr) return FALSE;
        std::string text = static_cast<const char*>(::GlobalLock(h));
        ::GlobalUnlock(h);
        ::GlobalFree(h);
        for (std::size_t start = 0; start < text.size();) {
            // Either character ends a line, so "\r\n" leaves an empty piece between the two, which
            // the length test below drops. In "one\t1\r\ntwo" the first line ends at 5, the empty
            // piece is at 6 and the next line starts at 7.
            std::size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            if (end > start) AddString(text.substr(start, end - start).c_str(), GetCount(), 0);
            start = end + 1;
        }
        log.push_back("paste");
        return TRUE;
    }
    // The clipboard needs movable global memory. The caller gets the handle and passes it on to
    // the data source.
    static HGLOBAL Block(const void* data, std::size_t size) {
        HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(::GlobalLock(h), data, size);
        ::GlobalUnlock(h);
        return h;
    }
};

std::vector<std::string> Rows(CTVListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string row;
        for (int c = 0; c < list.GetColumnCount(); ++c) row += (c ? "|" : "") + std::string(list.GetString(i, c));
        out.push_back(row);
    }
    return out;
}

class DragDrop : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    foundtest::HostWindow host{600, 300};
    TradingList a, b;

    void SetUp() override {
        // The lists span 0 to 250 and 300 to 550 across, so a point in one never falls in the
        // other. Extended selection is what lets a test drag several rows at once.
        ASSERT_TRUE(a.Create(WS_VISIBLE | LBS_EXTENDEDSEL, CRect(0, 0, 250, 200), &host, 101, "Name\tSize"));
        ASSERT_TRUE(b.Create(WS_VISIBLE | LBS_EXTENDEDSEL, CRect(300, 0, 550, 200), &host, 102, "Name\tSize"));
        // The "%d" prefix makes the second cell an integer that shows without the prefix. List b
        // starts empty.
        for (const char* r : {"one\t%d1", "two\t%d2", "three\t%d3"}) a.AddString(r, a.GetCount(), 0);
        drive.Idle();
    }
    void TearDown() override {
        ::OleSetClipboard(nullptr);  // lets go of a source the clipboard holds
        a.DestroyWindow();
        b.DestroyWindow();
        foundtest::DeleteTempMaps();
    }
    // A point in the list's client coordinates at half the row's height, so that a move of a few
    // pixels stays near the same row.
    CPoint RowPoint(CTVListBox& list, int row) {
        CRect r;
        list.GetItemRect(row, &r);
        return CPoint(r.left + 20, r.top + r.Height() / 2);
    }
};

TEST_F(DragDrop, BaseClassStartsNoDragAndCopiesAnEmptySource) {
    CTVListBox plain;
    ASSERT_TRUE(plain.Create(WS_VISIBLE | LBS_EXTENDEDSEL, CRect(0, 210, 250, 290), &host, 103, "Name\tSize"));
    plain.AddString("x\t1", 0, 0);
    plain.AddString("y\t2", 1, 0);
    // Without drag and drop a sweep selects both rows.
    drive.Drag(plain.m_hWnd, RowPoint(plain, 0), RowPoint(plain, 1));
    EXPECT_EQ(plain.GetSelCount(), 2);
    EXPECT_TRUE(plain.EnableDragAndDrop());
    // With it, a press on the selection keeps it; moving with the button
    // down caches nothing, so no drag runs and nothing holds the mouse.
    drive.Drag(plain.m_hWnd, RowPoint(plain, 1), RowPoint(plain, 0));
    EXPECT_EQ(plain.GetSelCount(), 2);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(plain.GetGhostRow(), -1);
    // Keys go to the window with the focus, so the list needs it before Ctrl+C.
    plain.SetFocus();
    drive.KeyWith(VK_CONTROL, 'C');
    COleDataSource* owner = COleDataSource::GetClipboardOwner();
    // The base class does put a data source on the clipboard; it just holds no formats.
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->GetFormatCount(), 0);
    plain.DestroyWindow();
}

TEST_F(DragDrop, AMovedDragDeletesTheRowsAndClearsTheSelection) {
    ASSERT_TRUE(a.EnableDragAndDrop());
    ASSERT_TRUE(b.EnableDragAndDrop());
    a.SetSel(0, TRUE);
    a.SetSel(2, TRUE);
    // Starts at -2 so that a callback that never ran cannot pass for the -1 expected below.
    int ghostMid = -2;
    HCURSOR shown = nullptr;
    drive.Press(a.m_hWnd, RowPoint(a, 2));
    EXPECT_EQ(a.GetSelCount(), 2);  // a press on the selection keeps it
    // Queued before the move that starts the drag. The marker and cursor are read inside the
    // callback, since both have changed again by the time the drag is over.
    drive.Later(10, [&] {
        drive.MoveTo(b.m_hWnd, CPoint(30, 5));
        ghostMid = b.GetGhostRow();
        shown = ::GetCursor();
        drive.MoveTo(b.m_hWnd, CPoint(30, 150));
        drive.Release(b.m_hWnd, CPoint(30, 150));
    });
    drive.MoveTo(a.m_hWnd, RowPoint(a, 2) + CPoint(0, 3));
    drive.Idle();
    // Effect 2 is DROPEFFECT_MOVE. The source deletes its rows last, after the target has taken
    // them and the drag has ended.
    EXPECT_EQ(a.log, (std::vector<std::string>{"cache 2 drag", "end 2", "delete"}));
    EXPECT_EQ(Rows(a), std::vector<std::string>{"two|2"});
    EXPECT_EQ(a.GetSelCount(), 0);
    EXPECT_EQ(Rows(b), (std::vector<std::string>{"one|1", "three|3"}));
    EXPECT_EQ(b.log, std::vector<std::string>{"drop 2"});
    EXPECT_EQ(ghostMid, -1);  // an empty list: no row under the pointer
    ASSERT_NE(a.DragCursor(1), nullptr);
    EXPECT_EQ(shown, a.DragCursor(1));  // several rows moved
    EXPECT_EQ(b.GetGhostRow(), -1);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(DragDrop, CtrlCopiesAndEscCancels) {
    ASSERT_TRUE(a.EnableDragAndDrop());
    ASSERT_TRUE(b.EnableDragAndDrop());
    a.SetSel(1, TRUE);
    HCURSOR moving = nullptr, copying = nullptr;
    drive.Press(a.m_hWnd, RowPoint(a, 1));
    drive.Later(10, [&] {
        drive.MoveTo(b.m_hWnd, CPoint(30, 50));
        moving = ::GetCursor();
        drive.KeyDown(VK_CONTROL);
        // Read with no mouse move since the key went down, so the key alone has to change the
        // cursor.
        copying = ::GetCursor();
        // Ctrl is still down at the release, since its state at the drop decides between copy and
        // move.
        drive.Release(b.m_hWnd, CPoint(30, 50));
        drive.KeyUp(VK_CONTROL);
    });
    drive.MoveTo(a.m_hWnd, RowPoint(a, 1) + CPoint(0, 3));
    drive.Idle();
    // Effect 1 is DROPEFFECT_COPY, so no "delete" follows and the source keeps its three rows.
    EXPECT_EQ(a.log, (std::vector<std::string>{"cache 1 drag", "end 1"}));
    EXPECT_EQ(moving, a.DragCursor(0));
    EXPECT_EQ(copying, a.DragCursor(2));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(Rows(b), std::vector<std::string>{"two|2"});

    a.log.clear();
    a.SetSel(0, TRUE);
    drive.Press(a.m_hWnd, RowPoint(a, 0));
    drive.Later(10, [&] {
        drive.MoveTo(b.m_hWnd, CPoint(30, 50));
        drive.Key(VK_ESCAPE);
    });
    drive.MoveTo(a.m_hWnd, RowPoint(a, 0) + CPoint(0, 3));
    // Esc ended the drag with the button still down; this lets it go.
    drive.Release(a.m_hWnd, RowPoint(a, 0));
    drive.Idle();
    // One cached row shows that the first drag left row 1 unselected, or there would be two.
    // Effect 0 is DROPEFFECT_NONE, and nothing is deleted.
    EXPECT_EQ(a.log, (std::vector<std::string>{"cache 1 drag", "end 0"}));
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(b.GetGhostRow(), -1);
}

TEST_F(DragDrop, TheMarkerFollowsTheRowUnderThePointerInAScrolledList) {
    for (int i = 0; i < 30; ++i) b.AddString(("r" + std::to_string(i) + "\t1").c_str(), b.GetCount(), 0);
    b.SetTopIndex(5);
    ASSERT_EQ(b.GetTopIndex(), 5);
    ASSERT_TRUE(a.EnableDragAndDrop());
    ASSERT_TRUE(b.EnableDragAndDrop());
    a.SetSel(0, TRUE);
    CRect item;
    b.GetItemRect(5, &item);
    const int h = item.Height();
    std::vector<int> marks;
    drive.Press(a.m_hWnd, RowPoint(a, 0));
    drive.Later(10, [&] {
        drive.MoveTo(b.m_hWnd, CPoint(30, 2 * h + 1));  // entering
        // One pixel aside makes a second move over the same row, so the marker is read after a
        // move within the list and not just after entering it.
        drive.MoveTo(b.m_hWnd, CPoint(31, 2 * h + 1));
        marks.push_back(b.GetGhostRow());
        drive.MoveTo(b.m_hWnd, CPoint(30, 4 * h + 1));
        marks.push_back(b.GetGhostRow());
        drive.Key(VK_ESCAPE);
    });
    drive.MoveTo(a.m_hWnd, RowPoint(a, 0) + CPoint(0, 3));
    drive.Release(a.m_hWnd, RowPoint(a, 0));
    drive.Idle();
    // With row 5 on top, y = 2 * h + 1 lies one pixel into the third visible row, 5 + 2 = 7, and 4
    // * h + 1 gives 5 + 4 = 9. A marker that ignored scrolling would give 2 and 4.
    EXPECT_EQ(marks, (std::vector<int>{7, 9}));
    EXPECT_EQ(b.GetGhostRow(), -1);

    // Below the last row there is no row.
    b.SetTopIndex(0);
    TradingList shortList;
    ASSERT_TRUE(shortList.Create(WS_VISIBLE, CRect(0, 210, 250, 290), &host, 104, "Name\tSize"));
    shortList.AddString("only\t1", 0, 0);
    ASSERT_TRUE(shortList.EnableDragAndDrop());
    marks.clear();
    a.SetSel(0, TRUE);  // a drag leaves no selection behind
    drive.Press(a.m_hWnd, RowPoint(a, 0));
    drive.Later(10, [&] {
        drive.MoveTo(shortList.m_hWnd, CPoint(30, 1));
        drive.MoveTo(shortList.m_hWnd, CPoint(30, 2));
        marks.push_back(shortList.GetGhostRow());
        drive.MoveTo(shortList.m_hWnd, CPoint(30, 3 * h));
        marks.push_back(shortList.GetGhostRow());
        drive.Key(VK_ESCAPE);
    });
    drive.MoveTo(a.m_hWnd, RowPoint(a, 0) + CPoint(0, 3));
    drive.Release(a.m_hWnd, RowPoint(a, 0));
    drive.Idle();
    EXPECT_EQ(marks, (std::vector<int>{0, -1}));
    // TearDown destroys just a and b, so this local list has to go here.
    shortList.DestroyWindow();
}

// Drag and drop is not enabled on either list: the keys work without it.
TEST_F(DragDrop, CutAndPasteThroughTheClipboard) {
    a.SetSel(0, TRUE);
    a.SetSel(1, TRUE);
    a.SetFocus();
    drive.KeyWith(VK_CONTROL, 'X');
    EXPECT_EQ(Rows(a), std::vector<std::string>{"three|3"});
    b.SetFocus();
    drive.KeyWith(VK_CONTROL, 'V');
    EXPECT_EQ(Rows(b), (std::vector<std::string>{"one|1", "two|2"}));
    EXPECT_EQ(b.log, std::vector<std::string>{"paste"});
    // The text as any program reads it from the clipboard.
    ASSERT_TRUE(::OpenClipboard(host.m_hWnd));
    // The handle stays the clipboard's, so it is unlocked but not freed.
    HANDLE text = ::GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(::GlobalLock(text)), "one\t1\r\ntwo\t2\r\n");
    ::GlobalUnlock(text);
    ::CloseClipboard();
}

TEST(ListBoxCellBuffer, LayoutAndBuffersFromElsewhere) {
    CTVLBCell ab("ab");
    // A 16-byte head, then the text and the value, each with its null: 16 + 3 + 3 = 22. The
    // strings therefore start at 16 and 19.
    ASSERT_EQ(ab.GetDataSize(), 22);
    BYTE buffer[64] = {};
    EXPECT_EQ(ab.SerializeToBuffer(buffer), 22);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 16)), "ab");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 19)), "ab");
    CTVLBCell back;
    ASSERT_TRUE(back.DeserializeFromBuffer(buffer, 22));
    EXPECT_TRUE(back == ab);
    EXPECT_EQ(std::string(back.GetText()), "ab");

    CTVLBCell number("%d-1234", RGB(4, 5, 6));
    std::vector<BYTE> nb(static_cast<std::size_t>(number.GetDataSize()));
    number.SerializeToBuffer(nb.data());
    ASSERT_TRUE(back.DeserializeFromBuffer(nb.data(), static_cast<int>(nb.size())));
    EXPECT_EQ(back.GetType(), static_cast<UINT>(TVLB_INTEGER));
    EXPECT_EQ(back.GetNumber(), -1234);
    EXPECT_EQ(back.GetColorRef(), RGB(4, 5, 6));

    // Too short, or a string without its end inside the buffer: refused,
    // the cell as it was.
    EXPECT_FALSE(back.DeserializeFromBuffer(buffer, 15));
    EXPECT_FALSE(back.DeserializeFromBuffer(buffer, 18));  // the value string is cut off
    EXPECT_FALSE(back.DeserializeFromBuffer(nullptr, 40));
    std::vector<BYTE> unterminated(40, 'z');
    EXPECT_FALSE(back.DeserializeFromBuffer(unterminated.data(), 40));
    // The number from the last good read is still there, so none of the four refused buffers
    // changed the cell.
    EXPECT_EQ(back.GetNumber(), -1234);
    // Overlong strings are cut at 259.
    std::vector<BYTE> longOne(16 + 301 + 401, 0);
    longOne[0] = 1;
    // The zero-filled vector supplies both terminators: the text fills 16 to 315 with its null at
    // 316, the value 317 to 716 with its null at 717.
    std::memset(&longOne[16], 't', 300);
    std::memset(&longOne[16 + 301], 'v', 400);
    ASSERT_TRUE(back.DeserializeFromBuffer(longOne.data(), static_cast<int>(longOne.size())));
    EXPECT_EQ(back.GetText().GetLength(), 259);
    EXPECT_EQ(back.GetValue().GetLength(), 259);
}

}  // namespace
