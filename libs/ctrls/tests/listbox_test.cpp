#include "ctrls_fixture.h"

using namespace ctrlstest;

namespace {

TEST_F(CtrlsTest, TabbedTextGivesColumnsOfHalfTheCreationWidth) {
    auto* o = Object(list);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->m_nColumns, 2);
    EXPECT_EQ(o->m_titles[0], "Type");
    EXPECT_EQ(o->m_titles[1], "Name");
    EXPECT_EQ(::SendMessageA(list, tvctrls::TVLBM_GETTABSTOPCOUNT, 0, 0), 1);
    RECT rc{};
    ::GetWindowRect(list, &rc);
    int widths[2] = {};
    EXPECT_EQ(::SendMessageA(list, tvctrls::TVLBM_GETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(widths)), 2);
    EXPECT_EQ(widths[0], (rc.right - rc.left) / 2);
    // The first size change gives the last column the rest of the client.
    RECT client{};
    ::GetClientRect(list, &client);
    EXPECT_EQ(widths[0] + widths[1], client.right);
}

TEST_F(CtrlsTest, RowsSortByEveryKeyAndARowBeingFilledGoesLast) {
    AddRow(list, {"Telnet", "zeta"});
    AddRow(list, {"Serial", "beta"});
    AddRow(list, {"Telnet", "alpha"});
    // A row with its first cell only sorts after the complete ones.
    int row = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(TVLBAddString(list, row, 0, "Aardvark"), 3);
    EXPECT_EQ(Column(list, 0), "Serial,Telnet,Telnet,Aardvark");
    EXPECT_EQ(Column(list, 1), "beta,alpha,zeta,");
    // Completing it moves it among the others.
    EXPECT_EQ(TVLBAddString(list, 3, 1, "x"), 3);
    EXPECT_EQ(Column(list, 0), "Aardvark,Serial,Telnet,Telnet");

    auto* o = Object(list);
    tvctrls::TVLBRow a, b;
    a.texts = {"same", "same"};
    b.texts = {"same", "same"};
    EXPECT_EQ(o->Compare(&a, &b), 0);
}

TEST_F(CtrlsTest, ResortKeepsTheSelectedRowOrSelectsTheFirst) {
    AddRow(list, {"b", "1"});
    AddRow(list, {"a", "3"});
    AddRow(list, {"c", "2"});
    ASSERT_EQ(Column(list, 0), "a,b,c");
    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    TVLBResort(list, 0);
    EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    ::SendMessageA(list, LB_SETCURSEL, 2, 0);  // "c", "2"
    TVLBResort(list, 1);
    EXPECT_EQ(Column(list, 1), "1,2,3");
    int sel = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
    EXPECT_EQ(Cell(list, sel, 0), "c");
    EXPECT_EQ(sel, 1);
}

TEST_F(CtrlsTest, WithoutSortingRowsStayInInsertionOrder) {
    AddRow(plain, {"b", "1"});
    AddRow(plain, {"a", "2"});
    TVLBResort(plain, 1);
    EXPECT_EQ(Column(plain, 0), "b,a");
}

TEST_F(CtrlsTest, FindStringHonoursCaseAndWholeCellFlags) {
    AddRow(list, {"Telnet", "Hostess"});
    AddRow(list, {"Telnet", "Host1"});
    struct Case {
        const char* text;
        UINT flags;
        std::string found;
    } cases[] = {
        {"host1", 2, "Host1"}, {"host1", 3, ""}, {"Host1", 3, "Host1"}, {"host", 0, "Host1"},
        {"Hoste", 1, "Hostess"}, {"hoste", 1, ""}, {"hostess", 0, "Hostess"}, {"nothing", 0, ""},
    };
    for (const Case& c : cases) {
        int row = TVLBFindString(list, c.text, 0, 1, 0, c.flags);
        EXPECT_EQ(row < 0 ? std::string() : Cell(list, row, 1), c.found) << c.text << " flags " << c.flags;
    }
    // Starting past every match finds nothing.
    EXPECT_EQ(TVLBFindString(list, "host", 0, 1, 2, 0), -1);
}

TEST_F(CtrlsTest, IconCellsReportTheirIdAndUserDataStaysWithItsRow) {
    int row = TVLBAddString(list, 0, 0, "z");
    TVLBAddIcon(list, row, 1, 0x1234);
    UINT kind = 9, length = 0;
    TVLBGetCellInfo(list, 0, 1, &kind, &length);
    EXPECT_EQ(kind, static_cast<UINT>(TVLB_CELL_ICON));
    EXPECT_EQ(length, 4u);
    DWORD value = 0;
    EXPECT_EQ(TVLBGetCellData(list, 0, 1, &value), 1);
    EXPECT_EQ(value, 0x1234u);
    // A column beyond the row's cells reads as empty text.
    TVLBGetCellInfo(list, 0, 7, &kind, &length);
    EXPECT_EQ(kind, static_cast<UINT>(TVLB_CELL_TEXT));
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(TVLBSetUserData(list, 0, 77), 77u);
    AddRow(list, {"a", "b"});
    int z = TVLBFindString(list, "z", 0, 0, 0, 3);
    EXPECT_EQ(TVLBGetUserData(list, z), 77u);
    TVLBEmpty(list);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(CtrlsTest, AProgramsFontIsOwnedButTheDialogsFontStaysAlive) {
    auto dialogFont = reinterpret_cast<HFONT>(::SendMessageA(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(dialogFont, nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -20;
    lstrcpyA(lf.lfFaceName, "Arial");
    HFONT first = ::CreateFontIndirectA(&lf);
    HFONT second = ::CreateFontIndirectA(&lf);
    ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(first), 0);
    LOGFONTA out{};
    EXPECT_GT(::GetObjectA(dialogFont, sizeof out, &out), 0);
    ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(second), 0);
    EXPECT_EQ(::GetObjectA(first, sizeof out, &out), 0);  // deleted
    EXPECT_GT(::GetObjectA(dialogFont, sizeof out, &out), 0);
    HDC hdc = ::GetDC(list);
    HGDIOBJ old = ::SelectObject(hdc, second);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(hdc, &tm);
    ::SelectObject(hdc, old);
    ::ReleaseDC(list, hdc);
    EXPECT_EQ(::SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), tm.tmHeight + tm.tmExternalLeading);
}

TEST_F(CtrlsTest, DestroyingAListFreesItsRows) {
    for (int i = 0; i < 20; ++i) AddRow(list, {"t" + std::to_string(i), "n"});
    ::DestroyWindow(dlg);  // ASan reports any row left behind
    dlg = nullptr;
}

}  // namespace

namespace {

// Rows filled with drawing switched off, as the dialogs fill their lists:
// drawing stays off while they go in (no row turns it back on), and once the
// owner switches it on the list shows what a list filled with drawing on
// throughout shows, rows, selection and header band alike.
TEST_F(CtrlsTest, RowsFilledWithDrawingOffShowTheSameOnceItIsBackOn) {
    const char* types[] = {"Telnet", "Serial", "Modem"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({types[i % 3], "host" + std::to_string((i * 17) % 40)});
    auto fill = [&](int first) {
        for (const auto& r : rows) AddRow(list, r);
        int widths[2] = {first, 300};
        ::SendMessageA(list, tvctrls::TVLBM_SETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(widths));
    };
    auto state = [&] {
        return Column(list, 0) + "|" + Column(list, 1) + "|" + std::to_string(::SendMessageA(list, LB_GETCURSEL, 0, 0)) +
               "|" + std::to_string(::SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    };
    auto drawingOn = [&] { return (::GetWindowLongA(list, GWL_STYLE) & WS_VISIBLE) != 0; };
    // On show, so that what is painted is what the paints left behind.
    ::ShowWindow(dlg, SW_SHOWNA);
    drive.Idle();
    ::SendMessageA(list, tvctrls::TVLBM_SHOWSORTARROW, 1, 0);
    fill(60);
    drive.Idle();
    const std::string shown = state();
    const auto expected = platform::testing::CapturePixels(list, false);
    ASSERT_GT(expected.height, 0);

    // Something else on show first (another row, another column border),
    // which a list not repainted would go on showing.
    TVLBEmpty(list);
    AddRow(list, {"Other", "row"});
    int other[2] = {120, 300};
    ::SendMessageA(list, tvctrls::TVLBM_SETCOLUMNWIDTHS, 2, reinterpret_cast<LPARAM>(other));
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    drive.Idle();
    ASSERT_NE(platform::testing::CapturePixels(list, false).pixels, expected.pixels);

    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    TVLBEmpty(list);
    EXPECT_FALSE(drawingOn()) << "emptying turned drawing back on";
    fill(60);
    EXPECT_FALSE(drawingOn()) << "adding rows turned drawing back on";
    TVLBResort(list, 0);
    EXPECT_FALSE(drawingOn()) << "a re-sort turned drawing back on";
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(drawingOn());
    drive.Idle();
    EXPECT_EQ(state(), shown);
    const auto shot = platform::testing::CapturePixels(list, false);
    ASSERT_EQ(shot.width, expected.width);
    ASSERT_EQ(shot.height, expected.height);
    size_t differing = 0;
    for (size_t i = 0; i < shot.pixels.size(); ++i) differing += (shot.pixels[i] & 0xFFFFFF) != (expected.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u) << "pixels unlike the list filled with drawing on";
}

}  // namespace

namespace {

// A changed cell moves its row; the selected row stays selected wherever
// the move takes the rows around it (or itself).
TEST_F(CtrlsTest, AMovedRowKeepsTheSelectionOnItsRow) {
    struct Case {
        const char* selected;
        const char* changed;
        const char* to;
        const char* order;
    };
    const Case cases[] = {
        {"c", "a", "e", "b,c,d,e"},  // from above the selection to below it
        {"b", "d", "a", "a,a,b,c"},  // from below to above
        {"a", "c", "b", "a,b,b,d"},  // both below it, no shift
        {"d", "a", "c", "b,c,c,d"},  // both above it
        {"b", "b", "z", "a,c,d,z"},  // the selected row itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " " + c.changed + "->" + c.to);
        TVLBEmpty(list);
        for (const char* t : {"d", "b", "a", "c"}) AddRow(list, {t, "x"});
        ASSERT_EQ(Column(list, 0), "a,b,c,d");
        TVLBSetUserData(list, TVLBFindString(list, c.selected, 0, 0, 0, 3), 7);
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(TVLBFindString(list, c.selected, 0, 0, 0, 3)), 0);
        TVLBAddString(list, TVLBFindString(list, c.changed, 0, 0, 0, 3), 0, c.to);
        EXPECT_EQ(Column(list, 0), c.order);
        int sel = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
        EXPECT_EQ(TVLBGetUserData(list, sel), 7u);
    }
}

}  // namespace
