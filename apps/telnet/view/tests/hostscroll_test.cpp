// Scrolling past the rows a tall page shows: a VT420 with 72 lines per page
// in 24 rows. The scroll bar's arrows and pages and a mouse press hand the
// emulator a scroll request, which it passes to the host; the view moves
// its rows where it scrolls by itself.
#include "view_fixture.h"

#include "panes.h"
#include "vt/vt420emulator.h"

#include <vector>

namespace viewtest {
namespace {

// The VT420 as the factory makes it, keeping every request the view made.
class CRecordingVT420 : public CVT420Emulator {
public:
    void SendScrollRequest(const VT_SCROLL_REQUEST* request) override {
        Requests().push_back(*request);
        CVT420Emulator::SendScrollRequest(request);
    }
    static std::vector<VT_SCROLL_REQUEST>& Requests() {
        static std::vector<VT_SCROLL_REQUEST> requests;
        return requests;
    }
};

CEmulator* MakeRecordingVT420() { return new CRecordingVT420; }

class HostScroll : public ViewFixture {
protected:
    void SetUp() override {
        SessionSettings s;
        s.emulation = EMU_VT420;
        s.make = MakeRecordingVT420;
        Open(s);
        // The host asks for 72 lines per page, then marks page row 23 (the
        // last of the shown ones) in reverse video at column 5.
        Feed("\x1b[72t\x1b[24;6H\x1b[7mX\x1b[m\x1b[H");
        CRecordingVT420::Requests().clear();
        emutest::SentText().clear();
    }
    void Bar(UINT code) {
        View()->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
        drive.Idle();
    }
    int Position() { return View()->GetScrollPos(SB_VERT); }
};

struct BarCase {
    const char* name;
    UINT code;
    int startPosition;
    VT_SCROLL_REQUEST request;
    const char* host;
    int position;
};

TEST_F(HostScroll, TheBarAtTheShownWindowsEdgeAsksTheHostAndPagesMoveTheRows) {
    ASSERT_TRUE(Split().m_hostScroll);
    ASSERT_TRUE(Split().m_partialPage);
    int lo = 0, hi = 0;
    View()->GetScrollRange(SB_VERT, &lo, &hi);
    ASSERT_EQ(hi - lo, 72 - 24);
    const BarCase cases[] = {
        // A line below the window's bottom edge is the host's to scroll.
        {"line down", SB_LINEDOWN, 0, {1, 1, -1, -1, 0}, "\x1b[1T", 0},
        // A page moves the view and asks the host to move as far.
        {"page down", SB_PAGEDOWN, 0, {2, 23, -1, -1, 0}, "\x1b[23T", 23},
        {"page up", SB_PAGEUP, 23, {2, 23, -1, -1, 1}, "\x1b[23S", 0},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        View()->SetScrollPos(SB_VERT, c.startPosition, TRUE);
        View()->UpdateScrollRanges(2);
        CRecordingVT420::Requests().clear();
        emutest::SentText().clear();
        Bar(c.code);
        ASSERT_EQ(CRecordingVT420::Requests().size(), 1u);
        const VT_SCROLL_REQUEST& r = CRecordingVT420::Requests().front();
        EXPECT_EQ(r.kind, c.request.kind);
        EXPECT_EQ(r.count, c.request.count);
        EXPECT_EQ(r.row, -1);
        EXPECT_EQ(r.column, -1);
        EXPECT_EQ(r.direction, c.request.direction);
        EXPECT_EQ(emutest::SentText(), c.host);
        EXPECT_EQ(Position(), c.position);
    }
}

TEST_F(HostScroll, PageDownShowsTheRowsBelowTheWindow) {
    // Before: the mark is on the view's last row, the top row is plain.
    EXPECT_EQ(CellBackground(View(), 5, 0), CellBackground(View(), 6, 0));
    EXPECT_NE(CellBackground(View(), 5, 23), CellBackground(View(), 6, 23));
    Bar(SB_PAGEDOWN);
    EXPECT_EQ(View()->ScreenPane()->VisibleCells().top, 23);
    // Page row 23 is now the view's top row.
    EXPECT_NE(CellBackground(View(), 5, 0), CellBackground(View(), 6, 0));
}

TEST_F(HostScroll, AMousePressOnTheScreenHandsTheEmulatorItsCellAndTheHostNothing) {
    const POINT cell{5, 3};
    const LPARAM at = MAKELPARAM(cell.x * CW() + CW() / 2, cell.y * CH() + CH() / 2);
    View()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    View()->SendMessage(WM_LBUTTONUP, 0, at);
    drive.Idle();
    ASSERT_EQ(CRecordingVT420::Requests().size(), 1u);
    const VT_SCROLL_REQUEST& r = CRecordingVT420::Requests().front();
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.row, cell.y);
    EXPECT_EQ(r.column, cell.x);
    EXPECT_EQ(emutest::SentText(), "");
}

}  // namespace
}  // namespace viewtest
