/*
 * Tests the core library's window, number, dialog, timer and stock resource helpers through their
 * exported functions. Tests that need windows use a fixture that registers a plain window class,
 * owns a driver and destroys the windows after each test; the number parsers need none of this.
 * The driver also stands in for the user and the clock: it records message boxes and advances time
 * on request. Expected positions are worked out from the system metrics at run time, so they hold
 * for any reasonable screen size.
 */
#include <tvcore32.h>

#include <platform/testing/driver.h>
#include <platform/commdlg.h>

#include <thread>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kClass[] = "Core32TestWindow";

// Runs before each test, so the result is not checked: when the class already exists the call
// fails and the earlier registration serves.
void RegisterTestClass() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
}

class CoreWindows : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    void SetUp() override { RegisterTestClass(); }

    // A bare WS_POPUP window has no caption or border, so its client area equals its window
    // rectangle and the sizes below can be compared exactly.
    HWND Popup(int x, int y, int width, int height, HWND owner = nullptr) {
        return CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, x, y, width, height, owner, nullptr, nullptr,
                               nullptr);
    }
    static RECT Rect(HWND w) {
        RECT r{};
        GetWindowRect(w, &r);
        return r;
    }
    void TearDown() override { drive.DestroyAll(); }
};

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace

TEST_F(CoreWindows, CentresATopLevelWindowOnTheScreen) {
    HWND w = Popup(0, 0, 200, 100);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(TVCenterWindow(w, nullptr));
    const RECT r = Rect(w);
    // On a screen of 800 by 600, for example, the window would land at 300, 250.
    EXPECT_EQ(r.left, (ScreenWidth() - 200) / 2);
    EXPECT_EQ(r.top, (ScreenHeight() - 100) / 2);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(CoreWindows, AWindowHigherThanTheScreenEndsAtTheTop) {
    // Plain centring would put the top at -150, half of the surplus 300, and hide the upper part;
    // the top must stop at 0 instead.
    HWND w = Popup(0, 0, 100, ScreenHeight() + 300);
    ASSERT_TRUE(TVCenterWindow(w, nullptr));
    EXPECT_EQ(Rect(w).top, 0);
}

TEST_F(CoreWindows, CentringOnAReferenceIsKeptOnTheScreen) {
    // The centre of the reference is 50 from the right edge, so a window 300 wide would stick out
    // by 100. Vertically there is room, and the top becomes 200 + 150 = 350.
    HWND reference = Popup(ScreenWidth() - 100, 200, 100, 400);
    HWND w = Popup(0, 0, 300, 100);
    ASSERT_TRUE(TVCenterWindow(w, reference));
    const RECT r = Rect(w);
    EXPECT_EQ(r.right, ScreenWidth()) << "clamped to the right edge";
    EXPECT_EQ(r.top, 200 + (400 - 100) / 2);
}

TEST_F(CoreWindows, ATopTooHighMovesBelowTheReferencesCaption) {
    // Centring gives a top of 100 + (60 - 80) / 2 = 90, above the reference's own top. The window
    // is then put just below where the caption would end, even though this reference has none.
    HWND reference = Popup(100, 100, 400, 60);
    HWND w = Popup(0, 0, 100, 80);
    ASSERT_TRUE(TVCenterWindow(w, reference));
    EXPECT_EQ(Rect(w).top, 100 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER) + 1);
}

TEST_F(CoreWindows, StrippedWindowText) {
    HWND w = Popup(0, 0, 10, 10);
    SetWindowTextA(w, "  abc   ");
    char buffer[32];
    EXPECT_EQ(TVGetStripWindowText(w, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    SetWindowTextA(w, "   ");
    EXPECT_EQ(TVGetStripWindowText(w, buffer, sizeof buffer), 0);
    SetWindowTextA(w, "a b ");
    // The limit applies before the stripping: size 3 reads "a ", whose trailing blank is then
    // removed, leaving one character.
    EXPECT_EQ(TVGetStripWindowText(w, buffer, 3), 1) << "only size - 1 characters are read";
    EXPECT_STREQ(buffer, "a");
}

TEST(CoreNumbers, Atol) {
    struct Case {
        const char* text;
        LONG value;
    };
    // Leading white space is skipped and parsing stops at the first character that is no digit. A
    // sign must touch its digits, so "- 5" gives 0. Values wrap at 32 bits: 4294967297 is 2^32 + 1
    // and gives 1.
    constexpr Case kCases[] = {
        {"  -42x", -42}, {"\t+17", 17}, {"", 0}, {"abc", 0}, {"4294967297", 1}, {"-2147483648", INT32_MIN},
        {"- 5", 0},
    };
    for (const Case& c : kCases) EXPECT_EQ(TVatol(c.text), c.value) << c.text;
    EXPECT_EQ(TVatol(nullptr), 0);
}

TEST(CoreNumbers, AtolH) {
    struct Case {
        const char* text;
        LONG value;
        int flag;
    };
    // The prefix is required and must be followed by a digit, so "0x" and "1F" both fail.
    // 0xFFFFFFFF fills all 32 bits and reads as -1 in a signed LONG.
    constexpr Case kCases[] = {
        {"0x1F", 31, 1},        {"0X1f", 31, 1},  {"  0xff", 255, 1}, {"0xFFFFFFFF", -1, 1},
        {"0x", 0, 0},           {"1F", 0, 0},     {"", 0, 0},
    };
    for (const Case& c : kCases) {
        // Starts at a value the function never reports here, so a flag left unwritten would show
        // up.
        int flag = -1;
        EXPECT_EQ(TVatolH(c.text, &flag), c.value) << c.text;
        EXPECT_EQ(flag, c.flag) << c.text;
    }
    int flag = -1;
    TVatolH("0x1G", &flag);
    EXPECT_EQ(flag, 0) << "not every character is a hex digit";
    // The limit counts the prefix and leading zeros too, so a text can be refused although its
    // value is only 1.
    TVatolH("0x0000000000000000000000000001", &flag);
    EXPECT_EQ(flag, 0) << "30 bytes are too long";
    EXPECT_EQ(TVatolH("0x000000000000000000000000001", &flag), 1);
    EXPECT_EQ(flag, 1) << "29 bytes are not";
    // A null text gives 0, and the flag pointer may be null as well.
    EXPECT_EQ(TVatolH(nullptr, nullptr), 0);
}

TEST_F(CoreWindows, ApplicationRectangles) {
    HWND w = Popup(0, 0, 300, 200);
    struct Case {
        BOOL frame;
        int toolBar;
        BOOL status;
        int width;
        int height;
        RECT expected;
    };
    // One tool bar moves the top to 27 and two move it to 39; the status bar takes 19 off the
    // bottom, and the frame adds 1 on each side. Nothing is clamped, so the third case has its top
    // below its bottom. A width of -1 takes the whole client area and ignores the given height:
    // 200 - 19 = 181.
    const Case kCases[] = {
        {FALSE, 0, FALSE, 100, 50, {0, 0, 100, 50}},   {FALSE, 1, FALSE, 100, 50, {0, 27, 100, 50}},
        {FALSE, 2, TRUE, 100, 50, {0, 39, 100, 31}},   {TRUE, 0, FALSE, 100, 50, {-1, -1, 101, 51}},
        {FALSE, 0, TRUE, -1, 10, {0, 0, 300, 181}},
    };
    for (const Case& c : kCases) {
        RECT r{};
        ASSERT_TRUE(TVGetAppRect(w, c.frame, c.toolBar, c.status, c.width, c.height, &r));
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    RECT r{};
    EXPECT_FALSE(TVGetAppRect(nullptr, FALSE, 0, FALSE, 1, 1, &r));
}

TEST_F(CoreWindows, HourglassRestoresTheFocus) {
    HWND frame = CreateWindowExA(0, kClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND child = CreateWindowExA(0, kClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, frame,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
    // The focus must be on the child beforehand, or its return at the end would prove nothing.
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    HCURSOR before = GetCursor();
    // The caller keeps the returned cursor and hands it back when the hourglass ends; the frame is
    // disabled in between.
    const HCURSOR previous = TVEnableHourglass(frame);
    EXPECT_EQ(previous, before);
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_TRUE(TVShowHourglass(frame));
    // Returns the window that got the focus back. Both window properties must be gone afterwards,
    // and from then on TVShowHourglass answers false for this frame.
    EXPECT_EQ(TVDisableHourglass(frame, previous), child);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(GetPropA(frame, "TVHourglass"), nullptr);
    EXPECT_EQ(GetPropA(frame, "TVHourFocus"), nullptr);
    EXPECT_FALSE(TVShowHourglass(frame));
    EXPECT_EQ(TVEnableHourglass(nullptr), nullptr);
    EXPECT_EQ(TVGetGrandChild(nullptr, 1, 2), nullptr);
}

// The search takes two steps, child 10 and then its child 20, and a miss at either step gives
// null. The children are not visible, which does not matter to a search by id.
TEST_F(CoreWindows, GrandChildren) {
    HWND dialog = Popup(0, 0, 300, 200);
    HWND child = CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 100, 50, dialog, reinterpret_cast<HMENU>(10),
                                 nullptr, nullptr);
    HWND grandchild = CreateWindowExA(0, kClass, "", WS_CHILD, 0, 0, 10, 10, child, reinterpret_cast<HMENU>(20),
                                      nullptr, nullptr);
    EXPECT_EQ(TVGetGrandChild(dialog, 10, 20), grandchild);
    EXPECT_EQ(TVGetGrandChild(dialog, 10, 21), nullptr);
    EXPECT_EQ(TVGetGrandChild(dialog, 11, 20), nullptr);
}

TEST_F(CoreWindows, ResourcesAreAlwaysEnough) {
    EXPECT_TRUE(TVEnufResources(4, 4, 4, TRUE, nullptr, 0));
    EXPECT_TRUE(drive.MessageBoxes().empty());
    // Zero for all three values brings up the warning, yet the answer is still true, so callers
    // carry on either way.
    EXPECT_TRUE(TVEnufResources(0, 0, 0, TRUE, nullptr, 0));
    const auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Extremely low on memory and/or resources.  Close an application and try again.");
    EXPECT_EQ(boxes[0].caption, "Kestrova");
}

TEST_F(CoreWindows, CommonDialogErrorsAreReportedButACancelIsNot) {
    // A dialog given a bad structure size fails with CDERR_STRUCTSIZE.
    OPENFILENAMEA bad{};
    // No valid structure is 3 bytes long, so the dialog fails before it opens and leaves an error
    // code behind.
    bad.lStructSize = 3;
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    // The report reads this stored code, so it has to be in place first. CDERR_STRUCTSIZE is 1,
    // hence the "0x1" in the box.
    ASSERT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(TVCDErrReport(nullptr), IDOK);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error Code: 0x1");
    EXPECT_EQ(boxes[0].caption, "Kestrova");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_TRUE(boxes[0].type & MB_ICONEXCLAMATION);
    // A thread whose last dialog was cancelled (or that had none) has error
    // 0, and nothing is shown.
    int quiet = -1;
    // The error code is kept per thread, so a new thread starts with 0. The join comes before
    // quiet is read, because the thread writes it by reference.
    std::thread([&] { quiet = TVCDErrReport(nullptr); }).join();
    EXPECT_EQ(quiet, 0);
    // The list still holds the box from the first report, so 1 means that no second one appeared.
    EXPECT_EQ(drive.MessageBoxes().size(), 1u);
}

TEST_F(CoreWindows, StockStringsAndTimers) {
    char text[32];
    EXPECT_EQ(TVGetStockString(6000, text, sizeof text), 8);
    EXPECT_STREQ(text, "Kestrova");
    EXPECT_EQ(TVGetStockString(6000, nullptr, 5), 0);
    EXPECT_EQ(TVGetStockBitmap(1), nullptr);
    EXPECT_EQ(TVGetStockIcon(1), nullptr);
    EXPECT_EQ(TMRInstall(0), 0);
    TMRUninstall();

    HWND w = Popup(0, 0, 10, 10);
    // A lambda that captures nothing can be passed as a plain function pointer, so the counter has
    // to be static. It is reset in case the test is repeated in one process.
    static int fired = 0;
    fired = 0;
    ASSERT_NE(TVSetTimer(w, 5, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++fired; }), 0u);
    // With a period of 100, an advance of 250 covers the ticks at 100 and 200. The same advance
    // after the kill must add none.
    drive.Advance(250);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(TVKillTimer(w, 5));
    drive.Advance(250);
    EXPECT_EQ(fired, 2);
}

TEST_F(CoreWindows, HitTestUpdatesTheStatusText) {
    HWND w = Popup(10, 10, 100, 100);
    HWND status = Popup(0, 0, 10, 10);
    SetWindowTextA(status, "old");
    // The point is in screen coordinates and lies inside the window, which covers 10 to 110 both
    // ways.
    TVNCHitTest(w, status, "new text", 0, MAKELPARAM(50, 50));
    char text[32];
    GetWindowTextA(status, text, sizeof text);
    EXPECT_STREQ(text, "new text");
}
