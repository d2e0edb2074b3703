/*
 * Tests two custom window classes, the status bar and the 3D text frame, by sending them real
 * window messages and reading back texts, rectangles and pixels. The bar tests first call MakeBar,
 * which creates the bar under the fixture's parent, describes its panes in one message and then
 * triggers a layout. After that, panes are reached by child id, counted up from 201 in the order
 * of the widths given. Hovering is simulated by hit-test messages, so no real mouse is needed.
 */
#include "../controlres.h"
#include "control_fixture.h"

#include <cstring>

namespace {

// Gives the child's rectangle in the parent's client coordinates. A RECT is laid out as two
// POINTs, so both corners are mapped in one call with a count of 2; the null source window means
// screen coordinates.
RECT ChildRect(HWND parent, HWND child) {
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

class Frame3D : public ControlTest {};

class StatusBar : public ControlTest {
protected:
    HWND bar = nullptr;

    // Builds a bar with one pane per width, where 0 marks a stretching pane. It returns void
    // because the ASSERT macros need that; a failed one leaves this helper, not the calling test.
    void MakeBar(std::initializer_list<int> widths) {
        bar = CreateWindowExA(0, "TVStatusBar", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(200), nullptr, nullptr);
        ASSERT_NE(bar, nullptr);
        STBARDESC desc{};
        desc.module = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(GetModuleHandleA(nullptr)));
        desc.firstId = 201;
        // Width and count advance together from the zeroed descriptor, so {100, 0, 50} fills panes
        // 0 to 2, leaves count at 3 and yields the ids 201 to 203.
        for (int w : widths) desc.panes[desc.count++].width = w;
        ASSERT_EQ(SendMessageA(bar, WM_USER + 1, 0, reinterpret_cast<LPARAM>(&desc)), 1);
        // The numbers are deliberately not where the bar ends up: it docks itself to the bottom of
        // its parent. What matters is that the height is not 0, which would collapse it.
        SetWindowPos(bar, nullptr, 3, 3, 10, 1, SWP_NOZORDER);
        drive.Idle();
    }
    HWND Pane(int id) { return CORE_ChildById(bar, id); }
    std::string Text(int id) { return platform::testing::WindowText(Pane(id)); }
    // The window passed in only supplies the origin of the point. WM_NCHITTEST carries screen
    // coordinates, hence the conversion, and it is sent straight to the bar even when the point
    // lies over a pane.
    void HoverScreen(HWND over, POINT client) {
        ClientToScreen(over, &client);
        SendMessageA(bar, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
    }
};

}  // namespace

TEST_F(Frame3D, TextLivesInTheRecordAndItsLengthToo) {
    HWND frame = Child("TV3DIMENSION", "creation text", 0, 10, 10, 120, 20);
    ASSERT_NE(frame, nullptr);
    char buffer[10];
    EXPECT_EQ(GetWindowTextA(frame, buffer, sizeof buffer), 0) << "the creation text is not the frame's text";
    SetWindowTextA(frame, "abc");
    EXPECT_EQ(GetWindowTextA(frame, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetWindowTextLengthA(frame), 3) << "the current text's length, not the creation text's";
    // A size of 3 leaves room for two characters and the terminator, so "abc" is cut to "ab" and
    // the count excludes the terminator.
    EXPECT_EQ(GetWindowTextA(frame, buffer, 3), 2);
    EXPECT_STREQ(buffer, "ab");

    const std::string longest(79, 'x');
    SetWindowTextA(frame, longest.c_str());
    EXPECT_EQ(GetWindowTextLengthA(frame), 79);
    // An overlong text is dropped as a whole rather than cut, so the 79 characters set before must
    // still be there.
    SetWindowTextA(frame, std::string(80, 'y').c_str());
    EXPECT_EQ(platform::testing::WindowText(frame), longest) << "80 characters or more are ignored";

    // With wParam 1 the frame writes its height through the pointer and answers 1; with wParam 2
    // it answers 0.
    WORD height = 0;
    EXPECT_EQ(SendMessageA(frame, WM_USER + 1, 1, reinterpret_cast<LPARAM>(&height)), 1);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(SendMessageA(frame, WM_USER + 1, 2, reinterpret_cast<LPARAM>(&height)), 0);
}

TEST_F(Frame3D, Pictures) {
    HWND frame = Child("TV3DIMENSION", "", 0, 10, 10, 24, 8);
    const std::map<COLORREF, char> key = {
        {GetSysColor(COLOR_BTNFACE), '.'}, {RGB(128, 128, 128), 'g'}, {RGB(255, 255, 255), 'w'}};
    ExpectPicture("frame3d_empty", Picture(frame, key));

    HWND text = Child("TV3DIMENSION", "", 0, 10, 40, 120, 20, 8);
    SetWindowTextA(text, "Ready");
    drive.Idle();
    HDC dc = GetDC(text);
    // Pixels are counted by colour range instead of an exact value. The scan stays 2 or 3 pixels
    // inside the 120 by 20 window to keep the border out of the count.
    int blue = 0, leftOfIndent = 0;
    for (int y = 2; y < 18; ++y)
        for (int x = 3; x < 118; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            const bool bluish = GetBValue(c) > 200 && GetRValue(c) < 100 && GetGValue(c) < 100;
            blue += bluish;
            leftOfIndent += bluish && x < 6;
        }
    ReleaseDC(text, dc);
    EXPECT_GT(blue, 20) << "the text is drawn in blue";
    EXPECT_EQ(leftOfIndent, 0) << "the text starts at the indent";
}

TEST_F(StatusBar, OneStretchingPaneSpansTheClientWidthLessTwelve) {
    MakeBar({0});
    RECT client;
    GetClientRect(bar, &client);
    // The pane starts at 6 and is 12 narrower than the client area, which leaves 6 on either side.
    // The query with wParam 2 reports that same total of 12.
    const RECT pane = ChildRect(bar, Pane(201));
    EXPECT_EQ(pane.left, 6);
    EXPECT_EQ(pane.right - pane.left, client.right - 12);
    EXPECT_EQ(pane.bottom - pane.top, 18);
    WORD value = 0;
    SendMessageA(bar, WM_USER + 2, 2, reinterpret_cast<LPARAM>(&value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(IsWindowEnabled(Pane(201))) << "so that the mouse reaches the bar";
}

TEST_F(StatusBar, TheStretchingPaneGrowsAndLaterPanesKeepToTheRight) {
    MakeBar({100, 0, 50});
    RECT parentClient;
    GetClientRect(parent, &parentClient);
    // The bar reaches one pixel past the parent's client area on the left, right and bottom, so
    // its border falls outside there: in a client area 400 wide it would run from -1 to 401.
    RECT barRect = ChildRect(parent, bar);
    EXPECT_EQ(barRect.left, -1);
    EXPECT_EQ(barRect.right - barRect.left, parentClient.right + 2);
    EXPECT_EQ(barRect.bottom - barRect.top, 20) << "child and border styles give 20";
    EXPECT_EQ(barRect.bottom, parentClient.bottom + 1);

    RECT client;
    GetClientRect(bar, &client);
    // The distance is measured rather than written as a number, since the test only needs it to be
    // the same after the resize.
    const int gapBefore50 = client.right - ChildRect(bar, Pane(203)).right;
    EXPECT_EQ(ChildRect(bar, Pane(201)).left, 6);
    EXPECT_EQ(ChildRect(bar, Pane(202)).left, 106) << "the zero-width pane after the first gets no gap";

    SetWindowPos(parent, nullptr, 0, 0, 600, 200, SWP_NOMOVE | SWP_NOZORDER);
    // The bar is positioned again after its parent has grown, so that it lays itself out against
    // the new width; the coordinates passed are overridden as before.
    SetWindowPos(bar, nullptr, 3, 3, 10, 1, SWP_NOZORDER);
    drive.Idle();
    GetClientRect(bar, &client);
    EXPECT_EQ(client.right - ChildRect(bar, Pane(203)).right, gapBefore50);
    EXPECT_EQ(ChildRect(bar, Pane(203)).right - ChildRect(bar, Pane(203)).left, 50);
}

TEST_F(StatusBar, HeightZeroCollapsesTheBar) {
    MakeBar({0});
    // Zero is a height the bar takes as given. The 5 requested further down becomes the standard
    // 20, so a collapsed bar comes back with any such call.
    SetWindowPos(bar, nullptr, 0, 0, 10, 0, SWP_NOZORDER);
    RECT rc = ChildRect(parent, bar);
    EXPECT_EQ(rc.bottom - rc.top, 0);
    SetWindowPos(bar, nullptr, 0, 0, 10, 5, SWP_NOZORDER);
    rc = ChildRect(parent, bar);
    EXPECT_EQ(rc.bottom - rc.top, 20);
    WORD height = 0;
    SendMessageA(bar, WM_USER + 2, 1, reinterpret_cast<LPARAM>(&height));
    EXPECT_EQ(height, 20);
}

TEST_F(StatusBar, HelpTextsNeverReplaceTheSavedStatusText) {
    MakeBar({0, 80, 80});
    SetWindowTextA(Pane(201), "Connected");
    // wParam is the pane's index from 0, so 1 means the pane with id 202, and number 100 leads to
    // "Help for pane A".
    SendMessageA(bar, WM_USER + 3, 1, 100);
    SendMessageA(bar, WM_USER + 3, 2, 101);
    SendMessageA(bar, WM_USER + 3, 12, 101);  // outside the pane count: nothing

    HoverScreen(Pane(202), {5, 5});
    EXPECT_EQ(Text(201), "Help for pane A");
    HoverScreen(Pane(203), {5, 5});
    EXPECT_EQ(Text(201), "Help for pane B");
    // The first pane starts at 6, so the point 2,2 hits the bar itself and ends the help display.
    HoverScreen(bar, {2, 2});
    EXPECT_EQ(Text(201), "Connected") << "the status text comes back, not pane A's help";

    // A status text written while a help text shows is the owner's own.
    HoverScreen(Pane(202), {5, 5});
    SetWindowTextA(Pane(201), "Disconnected");
    HoverScreen(bar, {2, 2});
    EXPECT_EQ(Text(201), "Disconnected");
    // A second round of hovering shows that the text written during the help display has become
    // the saved one.
    HoverScreen(Pane(202), {5, 5});
    HoverScreen(bar, {2, 2});
    EXPECT_EQ(Text(201), "Disconnected");

    // An index of -1 sets all panes at once from an array with one entry per pane; 0 means no help
    // text.
    const DWORD none[3] = {0, 0, 0};
    SendMessageA(bar, WM_USER + 3, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(none));
    HoverScreen(Pane(202), {5, 5});
    EXPECT_EQ(Text(201), "Disconnected") << "no help texts present";
}

TEST_F(StatusBar, DestroyingTheBarReleasesTheSharedResources) {
    // Compared with the count at the start, as other holders may exist. The bar takes one
    // reference although it has two panes.
    const int before = CORE_PeekControlResources().references;
    MakeBar({0, 40});
    EXPECT_EQ(CORE_PeekControlResources().references, before + 1);
    DestroyWindow(bar);
    EXPECT_EQ(CORE_PeekControlResources().references, before);
}
