/*
 * Exercises the date control through its set, get and format messages and through keys and clicks
 * on its parts, the edit box with id 1 and the calendar with id 2. Most tests set a date as text,
 * act on the control and read the date back as text, so a refused action shows up as an unchanged
 * date. The style given to Make decides which parts exist: the calendar alone, an edit box with a
 * calendar, or an edit box whose calendar exists only while dropped down.
 */
#include "control_fixture.h"

#include <ctime>

namespace {

// WM_USER + 1 to + 3. For the first two, wParam selects the form of the date behind lParam: 1 a
// calendar time, 2 a BrokenDown, 3 text.
constexpr UINT kSetDate = 1025, kGetDate = 1026, kSetFormat = 1027;

// Has the fields of std::tm in fixed 32-bit form and counts like it: months from 0 and years from
// 1900, so December 1998 is mon 11 and year 98.
struct BrokenDown {
    int32_t sec, min, hour, mday, mon, year, wday, yday, isdst;
};

class Calendar : public ControlTest {
protected:
    HWND Make(DWORD style) {
        HWND c = Child("TVCalendar", "", style, 5, 5, 0, 0, 40);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // Returns the word "invalid" when the control has no valid date to give, so tests can compare
    // one string in either case.
    static std::string Get(HWND control) {
        char text[60] = "";
        if (!SendMessageA(control, kGetDate, 3, reinterpret_cast<LPARAM>(text))) return "invalid";
        return text;
    }
    static bool Set(HWND control, const char* text) {
        return SendMessageA(control, kSetDate, 3, reinterpret_cast<LPARAM>(text)) == 1;
    }
    // Sends keys to the calendar part, which must exist: a drop-down has to be open. Focus is set
    // first because keys go to the focused window, and the queue is emptied at the end so that the
    // results can be read at once.
    void Keys(HWND control, std::initializer_list<UINT> keys, UINT modifier = 0) {
        HWND calendar = CORE_ChildById(control, 2);
        ASSERT_NE(calendar, nullptr);
        SetFocus(calendar);
        for (UINT vk : keys) modifier ? drive.KeyWith(modifier, vk) : drive.Key(vk);
        drive.Idle();
    }
    static int Height(HWND w) {
        RECT rc;
        GetWindowRect(w, &rc);
        return rc.bottom - rc.top;
    }
};

}  // namespace

TEST_F(Calendar, DefaultFormatRefusesDaysPastTheMonth) {
    HWND control = Make(0);
    EXPECT_FALSE(Set(control, "2/30/1998"));
    // The two-digit year is read as 1998, as the text read back below confirms.
    ASSERT_TRUE(Set(control, "12/31/98"));
    BrokenDown t{};
    ASSERT_EQ(SendMessageA(control, kGetDate, 2, reinterpret_cast<LPARAM>(&t)), 1);
    EXPECT_EQ(t.mday, 31);
    EXPECT_EQ(t.mon, 11);
    EXPECT_EQ(t.year, 98);
    // Weekdays count from Sunday as 0, so 4 is Thursday.
    EXPECT_EQ(t.wday, 4);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(Get(control), "12/31/1998") << "the calendar alone answers with its selected date";
    EXPECT_FALSE(Set(control, "13/1/1998"));
    EXPECT_FALSE(Set(control, "abc"));
    EXPECT_EQ(Get(control), "12/31/1998") << "a refused text changes nothing";
    // Form 9 does not exist and must be refused by both messages.
    EXPECT_EQ(SendMessageA(control, kGetDate, 9, 0), 0);
    EXPECT_EQ(SendMessageA(control, kSetDate, 9, 0), 0);
}

TEST_F(Calendar, DottedSystemFormatFormatsAndParsesDayFirst) {
    WriteProfileStringA("Intl", "sDate", ".");
    WriteProfileStringA("Intl", "sShortDate", "d.M.yyyy");
    HWND control = Make(0x08);
    struct Case {
        const char* text;
        bool valid;
        const char* shown;
    };
    // The refused dates must leave the one before them in place, which is why 29.2.1996 is
    // expected three times. 1900 is no leap year, as a century must be divisible by 400; 2000 is.
    const Case cases[] = {{"5.3.1998", true, "5.3.1998"}, {"29.2.96", true, "29.2.1996"},
                          {"29.2.97", false, "29.2.1996"}, {"29.2.1900", false, "29.2.1996"},
                          {"29.2.2000", true, "29.2.2000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Set(control, c.text), c.valid) << c.text;
        EXPECT_EQ(Get(control), c.shown) << c.text;
        EXPECT_EQ(platform::testing::WindowText(CORE_ChildById(control, 1)), c.shown) << c.text;
    }
    // A null value deletes the entry, so that later tests do not inherit the dotted format.
    WriteProfileStringA("Intl", "sDate", nullptr);
    WriteProfileStringA("Intl", "sShortDate", nullptr);
}

TEST_F(Calendar, OwnerFormatReplacesTheSystemOne) {
    HWND control = Make(0);
    ASSERT_TRUE(Set(control, "3/5/1998"));
    // In this format yy gives four digits, and months and days have no leading zeros.
    EXPECT_EQ(SendMessageA(control, kSetFormat, '-', reinterpret_cast<LPARAM>("yy-mm-dd")), 0);
    EXPECT_EQ(Get(control), "1998-3-5");
    ASSERT_TRUE(Set(control, "2001-12-24"));
    // A null format takes the control back to the system's.
    EXPECT_EQ(SendMessageA(control, kSetFormat, 0, 0), 0);
    EXPECT_EQ(Get(control), "12/24/2001");
}

TEST_F(Calendar, PageKeysMoveTheShownMonthWithTheYearCarried) {
    HWND control = Make(0);
    ASSERT_TRUE(Set(control, "12/15/1998"));
    // Page Down only changes the month shown; Home then selects its first day, which makes the
    // move visible to Get. December 1998 runs over into January 1999.
    Keys(control, {VK_NEXT, VK_HOME});
    EXPECT_EQ(Get(control), "1/1/1999");
    Keys(control, {VK_PRIOR, VK_END});
    EXPECT_EQ(Get(control), "12/31/1998");
    // With Ctrl the page keys move by a year: December 1998 to December 1999.
    Keys(control, {VK_NEXT}, VK_CONTROL);
    Keys(control, {VK_HOME});
    EXPECT_EQ(Get(control), "12/1/1999");
    ASSERT_TRUE(Set(control, "1/10/1900"));
    // Both a year back and a month back would lead to 1899, so January 1900 stays on show and End
    // selects its 31st.
    Keys(control, {VK_PRIOR}, VK_CONTROL);
    Keys(control, {VK_PRIOR, VK_END});
    EXPECT_EQ(Get(control), "1/31/1900") << "no month before 1900";
}

TEST_F(Calendar, MovingThroughMonthsResizesTheCalendar) {
    HWND control = Make(0);
    HWND calendar = CORE_ChildById(control, 2);
    // 28 days starting on a Sunday fill exactly four rows. August 2015 starts in the seventh
    // column, so 6 empty cells and 31 days make 37, which needs six rows.
    ASSERT_TRUE(Set(control, "2/1/2015"));  // four weeks, Sunday the 1st
    const int four = Height(calendar), controlFour = Height(control);
    ASSERT_TRUE(Set(control, "8/1/2015"));  // six weeks, Saturday the 1st
    EXPECT_GT(Height(calendar), four);
    EXPECT_EQ(Height(control) - controlFour, Height(calendar) - four);
    // Six months back from August is February again, so the height must return to that of four
    // rows.
    Keys(control, {VK_PRIOR, VK_PRIOR, VK_PRIOR, VK_PRIOR, VK_PRIOR, VK_PRIOR});
    EXPECT_EQ(Height(calendar), four);
    EXPECT_EQ(Get(control), "8/1/2015") << "moving the shown month keeps the selected date";
}

TEST_F(Calendar, ArrowsStayInsideTheMonth) {
    HWND control = Make(0);
    struct Case {
        const char* start;
        UINT key;
        const char* result;
    };
    // Up and Down move seven days only if that day exists: the 24th goes to the 31st, but the 25th
    // would need a 32nd and stays. Left and Right stop at the month's ends in the same way.
    const Case cases[] = {{"3/1/1998", VK_LEFT, "3/1/1998"},   {"3/31/1998", VK_RIGHT, "3/31/1998"},
                          {"3/30/1998", VK_RIGHT, "3/31/1998"}, {"3/10/1998", VK_UP, "3/3/1998"},
                          {"3/3/1998", VK_UP, "3/3/1998"},      {"3/24/1998", VK_DOWN, "3/31/1998"},
                          {"3/25/1998", VK_DOWN, "3/25/1998"},  {"2/10/2000", VK_END, "2/29/2000"},
                          {"2/10/1900", VK_END, "2/28/1900"},   {"2/10/1900", VK_HOME, "2/1/1900"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Set(control, c.start));
        Keys(control, {c.key});
        EXPECT_EQ(Get(control), c.result) << c.start << " key " << c.key;
    }
}

TEST_F(Calendar, ChosenDaysReachTheEditBox) {
    HWND control = Make(0x08);
    HWND edit = CORE_ChildById(control, 1);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(Set(control, "6/15/2010"));
    Keys(control, {VK_RIGHT});
    EXPECT_EQ(platform::testing::WindowText(edit), "6/16/2010");
}

TEST_F(Calendar, DropDownRefusesLettersAndTakesTypedDatesAtOnce) {
    HWND control = Make(0x02);
    HWND edit = CORE_ChildById(control, 1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(CORE_ChildById(control, 2), nullptr) << "the calendar shows only when dropped down";
    ASSERT_TRUE(Set(control, "1/2/2003"));
    SetFocus(edit);
    // Everything is selected, so an accepted character would replace the whole date; the unchanged
    // text proves the refusal.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    drive.Type("x");
    EXPECT_EQ(platform::testing::WindowText(edit), "1/2/2003");
    SendMessageA(edit, EM_SETSEL, 0, -1);
    drive.Type("7/4/2001");
    EXPECT_EQ(Get(control), "7/4/2001");
    BrokenDown t{};
    ASSERT_EQ(SendMessageA(control, kGetDate, 2, reinterpret_cast<LPARAM>(&t)), 1);
    EXPECT_EQ(t.mday, 4);
    EXPECT_EQ(t.mon, 6);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Replaces the valid date, and the control must not fall back on it.
    drive.Type("7/44");
    EXPECT_EQ(Get(control), "invalid") << "the typed text counts, even when it is no date";
    EXPECT_EQ(SendMessageA(control, kGetDate, 4, 0), 0);
}

TEST_F(Calendar, ReadOnlyDropDownRefusesEveryCharacter) {
    HWND control = Make(0x04);
    HWND edit = CORE_ChildById(control, 1);
    ASSERT_TRUE(Set(control, "1/2/2003"));
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Digits are refused as well, though the editable drop-down takes them.
    drive.Type("12");
    EXPECT_EQ(platform::testing::WindowText(edit), "1/2/2003");
}

TEST_F(Calendar, DropDownOpensOverTheTypedDateAndCloses) {
    HWND control = Make(0x02);
    HWND edit = CORE_ChildById(control, 1);
    const int closed = Height(control);
    SetWindowTextA(edit, "not a date");
    // Command 3 opens the drop-down. The text was spoilt first so that the calendar cannot take
    // its month from it.
    SendMessageA(control, WM_COMMAND, 3, 0);
    HWND calendar = CORE_ChildById(control, 2);
    ASSERT_NE(calendar, nullptr);
    // The open control grows by the calendar's height and two pixels.
    EXPECT_EQ(Height(control), closed + Height(calendar) + 2);
    EXPECT_EQ(GetFocus(), calendar);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    Keys(control, {VK_HOME});
    EXPECT_EQ(Get(control), std::to_string(now.wMonth) + "/1/" + std::to_string(now.wYear))
        << "an invalid text opens on today's month";
    drive.Idle();
    EXPECT_EQ(CORE_ChildById(control, 2), nullptr) << "choosing a day closes the drop-down";
    EXPECT_EQ(Height(control), closed);
    EXPECT_EQ(GetFocus(), edit);

    SetFocus(edit);
    drive.Key(VK_F4);
    drive.Idle();
    calendar = CORE_ChildById(control, 2);
    ASSERT_NE(calendar, nullptr) << "F4 in the edit box opens";
    // Opening moved the focus, so this second F4 goes to the calendar, not the edit box.
    drive.Key(VK_F4);
    drive.Idle();
    EXPECT_EQ(CORE_ChildById(control, 2), nullptr) << "F4 in the calendar closes";
}

TEST_F(Calendar, CalendarTimesRoundTripAtLocalMidnight) {
    HWND control = Make(0);
    std::tm noon{};
    noon.tm_mday = 14;
    noon.tm_mon = 6;
    noon.tm_year = 105;
    noon.tm_hour = 12;
    // Leaves it to mktime to decide whether daylight saving time applies on 14 July 2005.
    noon.tm_isdst = -1;
    const std::time_t when = std::mktime(&noon);
    ASSERT_EQ(SendMessageA(control, kSetDate, 1, static_cast<LPARAM>(when)), 1);
    EXPECT_EQ(Get(control), "7/14/2005");
    int32_t midnight = 0;
    ASSERT_EQ(SendMessageA(control, kGetDate, 1, reinterpret_cast<LPARAM>(&midnight)), 1);
    // Only the day is kept: noon goes in and the midnight twelve hours earlier comes out, provided
    // the local clock does not change that morning.
    EXPECT_EQ(midnight, static_cast<int32_t>(when - 12 * 3600));

    BrokenDown t{0, 0, 0, 32, 0, 99, 0, 0, 0};  // 32 January: normalised to 1 February
    ASSERT_EQ(SendMessageA(control, kSetDate, 2, reinterpret_cast<LPARAM>(&t)), 1);
    // The control writes the normalised date back into the caller's structure.
    EXPECT_EQ(t.mday, 1);
    EXPECT_EQ(t.mon, 1);
    EXPECT_EQ(Get(control), "2/1/1999");
}

TEST_F(Calendar, CalendarOutsideADateControlDoesNothing) {
    // The calendar class is created directly in the test parent. Keys and clicks must then cause
    // no command, as there is no date control to tell.
    HWND lone = Child("TVCal", "", 0, 0, 0, 50, 50, 41);
    ASSERT_NE(lone, nullptr);
    SetFocus(lone);
    drive.Key(VK_NEXT);
    drive.Click(lone, {10, 10});
    drive.Idle();
    EXPECT_EQ(Count(WM_COMMAND), 0);
}

TEST_F(Calendar, ClicksOnTheButtonsMoveTheMonthAndOnACellChooseTheDay) {
    HWND control = Make(0x08);
    HWND calendar = CORE_ChildById(control, 2);
    // The points below are given from inside the calendar's frame, whose thickness depends on the
    // system.
    const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
    ASSERT_TRUE(Set(control, "2/10/2015"));  // four full weeks, the 28th a Saturday
    RECT rc;
    GetClientRect(calendar, &rc);
    // February 2015 fills its four rows, so the cell in the bottom right corner is the 28th.
    drive.Click(calendar, {rc.right - fx - 3, rc.bottom - fy - 3});
    EXPECT_EQ(Get(control), "2/28/2015");
    EXPECT_EQ(platform::testing::WindowText(CORE_ChildById(control, 1)), "2/28/2015");
    EXPECT_EQ(GetFocus(), calendar);
    drive.Click(calendar, {fx + 2, fy + 2});  // previous month
    // The rectangle is still the one for February, but only its right edge is used here, and a
    // change of month alters the height. The two clicks go from February to January 2015 and on to
    // January 2016.
    drive.Click(calendar, {rc.right - fx - 2, fy + 2});  // next year
    Keys(control, {VK_HOME});
    EXPECT_EQ(Get(control), "1/1/2016");
}
