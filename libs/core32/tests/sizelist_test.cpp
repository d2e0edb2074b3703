#include "control_fixture.h"

namespace {

class SizeList : public ControlTest {
protected:
    HWND list = nullptr;
    std::vector<Notification> notes;
    static inline std::vector<Notification>* sNotes = nullptr;

    static inline bool sWantDrag = false, sMouseDrag = false;
    static LRESULT CALLBACK Owner(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (sNotes && msg >= 1144 && msg <= 1152) sNotes->push_back({msg, wParam, lParam});
        if (msg == 1150 && sWantDrag) SetPropA(reinterpret_cast<HWND>(wParam), "WANTDRAG", reinterpret_cast<HANDLE>(1));
        if (msg == 1151 && sMouseDrag) SetPropA(reinterpret_cast<HWND>(wParam), "MOUSEDRAG", reinterpret_cast<HANDLE>(1));
        return DefWindowProcA(w, msg, wParam, lParam);
    }
    void SetUp() override {
        ControlTest::SetUp();
        sNotes = &notes;
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Owner));
        list = Child("TVSizeList", "Name\tSize\tDate", WS_BORDER | LBS_USETABSTOPS, 10, 10, 300, 120, 40);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        sNotes = nullptr;
        ControlTest::TearDown();
    }
    std::vector<int> Widths(int n) {
        std::vector<int> w(static_cast<size_t>(n));
        w.resize(static_cast<size_t>(SendMessageA(list, 1126, n, reinterpret_cast<LPARAM>(w.data()))));
        return w;
    }
    std::vector<int> Order(int n) {
        std::vector<int> o(static_cast<size_t>(n));
        o.resize(static_cast<size_t>(SendMessageA(list, 1128, n, reinterpret_cast<LPARAM>(o.data()))));
        return o;
    }
    LPARAM CaptionPoint(int x) {
        RECT window;
        GetWindowRect(list, &window);
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        return MAKELPARAM(window.left + 1 + x, (window.top + origin.y) / 2);
    }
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
    EXPECT_EQ(SendMessageA(list, 1124, 0, 0), 19) << "20 columns after creation";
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
    EXPECT_NEAR(back[4], 200, 4) << "cumulative right edges in dialog units";
}

TEST_F(SizeList, DraggingAnEdgeResizesWithinItsLimits) {
    const int widths[3] = {60, 80, 100};
    SendMessageA(list, 1127, 3, reinterpret_cast<LPARAM>(widths));
    notes.clear();
    Drag(60, 90);
    EXPECT_EQ(Widths(3), (std::vector<int>{90, 80, 100}));
    EXPECT_EQ(Count(1144), 1);
    Drag(90, 1);
    EXPECT_EQ(Widths(3)[0], 4) << "never narrower than 4 pixels";
    RECT client;
    GetClientRect(list, &client);
    Drag(4 + 80 + 100, 5000);
    EXPECT_EQ(Widths(3)[2], client.right - 3 - 84) << "ends at the client width less 3";
}

TEST_F(SizeList, MovedColumnsGoFirstOrLast) {
    const int widths[3] = {60, 80, 100};
    SendMessageA(list, 1127, 3, reinterpret_cast<LPARAM>(widths));
    Drag(150, -20);
    EXPECT_EQ(Order(3), (std::vector<int>{2, 0, 1}));
    Drag(10, 1000);
    EXPECT_EQ(Order(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Count(1145), 2);
    SendMessageA(list, 1131, 0, 0);
    Drag(150, -20);
    EXPECT_EQ(Order(3), (std::vector<int>{0, 1, 2})) << "moving forbidden";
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
    SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, CaptionPoint(70));
    ASSERT_EQ(Count(1146), 1);
    EXPECT_EQ(notes.back().lParam, 1) << "the second column's number";
    SendMessageA(list, 1132, 1, 0);
    SendMessageA(list, 1134, 1, 0);
    EXPECT_EQ(SendMessageA(list, 1133, 0, 0), 2);
    RECT client;
    GetClientRect(list, &client);
    SendMessageA(list, WM_NCLBUTTONDBLCLK, HTCAPTION, CaptionPoint(client.right - 2));
    ASSERT_EQ(Count(1147), 1);
    EXPECT_EQ(notes.back().wParam, 0u) << "the direction flipped to down";
    EXPECT_EQ(SendMessageA(list, 1133, 0, 0), 0);
}

TEST_F(SizeList, TheParentMayTakeAPressForItsOwnDrag) {
    for (const char* item : {"one", "two", "three"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    sWantDrag = true;
    sMouseDrag = true;
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 30));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the list never saw the press";
    EXPECT_EQ(Count(1150), 1);
    EXPECT_EQ(Count(1151), 1);

    sMouseDrag = false;
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR) << "held";
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "given to the list at the release";
    EXPECT_EQ(Count(1150), 2) << "the replay is not told again";
    sWantDrag = false;
    if (GetCapture()) ReleaseCapture();
}
