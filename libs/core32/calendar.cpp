// The date-entry control ("TVCalendar") and its month calendar ("TVCal"):
// an optional edit box and drop-down button over a grid of day cells.
#include "controlres.h"
#include "core32_internal.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace {

// Lets the user type a date or pick it from a month grid, both kept in one CalState. The
// TVCalendar window owns that state in its extra bytes, and its edit box and TVCal grid reach it
// through their parent, so it has to exist before they are created. The children report by
// WM_COMMAND with a code in the high word of lParam, and CLRWndProc answers by updating the text,
// moving the focus or toggling the drop-down. A date becomes the selected one first, and
// SetShownMonth then derives the grid's month from it. Callers set and read the date by messages,
// as a time value, broken-down fields or text.
struct CalDate {
    int32_t month, day, year, weekday;
};

// Made in Create and deleted at the control's WM_DESTROY. The edit box and the grid borrow it for
// single messages and must not keep it.
struct CalState {
    // The last accepted date. Paging through months leaves it as it is.
    CalDate selected;
    // The month on the grid. Its day is 0 while the selected date lies in another month, and then
    // no cell is marked.
    CalDate shown;
    // Both derive from the shown month and are set only by SetShownMonth. Weekdays count from
    // Sunday as 0.
    int32_t days, firstWeekday;
    int32_t cellWidth, cellHeight, gridTop, lineHeight, textX, textY;
    // The fields of the date text from left to right: 1 for month, 2 for day, 3 for year, 0 for no
    // further field.
    int32_t order[3];
    char separator[2];
    // Taken from the shared control resources, so it is given back by CORE_ReleaseControlResources
    // and never deleted here.
    HFONT font;
    // Used only with kRestack: the sibling the control stood behind before its drop-down raised
    // it.
    HWND previousSibling;
    WNDPROC editProc;  // the edit box's own procedure, called after ours
    // The calendar acts on a key's release, but only for a key pressed while
    // it had the focus: F4 pressed in the edit box opens the drop-down, and
    // its release must not close it again.
    WPARAM pressedKey;
};

// The C library's broken-down time as callers pass it: nine 32-bit fields.
struct CalTm {
    // Months count from 0 and years from 1900, as in the C library.
    int32_t sec, min, hour, mday, mon, year, wday, yday, isdst;
};
// Pointers from callers are cast to this type, so its layout must not change.
static_assert(sizeof(CalTm) == 36, "broken-down time is nine 32-bit fields");

constexpr UINT kSetDate = 1025, kGetDate = 1026, kSetFormat = 1027;
constexpr int kEditId = 1, kCalendarId = 2, kButtonId = 3;
// Both drop-down styles have an edit box and a button, and the read-only one refuses typed
// characters. kEditAbove keeps the grid visible below an edit box. kRestack brings the control to
// the top of its siblings while it is dropped.
constexpr DWORD kDropDown = 0x02, kDropDownReadOnly = 0x04, kEditAbove = 0x08, kRestack = 0x10;
// Styles of the grid: kCalReport tells the control about each chosen day, kCalClose marks a grid
// that closes again after a choice.
constexpr DWORD kCalReport = 0x01, kCalClose = 0x02;
// Months count from 1, so the titles run from 6820 to 6831.
constexpr UINT kMonthTitles = 6819, kWeekdayHeads = 6800;

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int month, int64_t year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}
// Gregorian weekday for any year, without the host's time conversion.
int Weekday(int64_t year, int month, int day) {
    static constexpr int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as part of the year before, which puts the leap day at the end of
    // a year. For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 is 5, a Friday.
    if (month < 3) --year;
    const int64_t w = (year + year / 4 - year / 100 + year / 400 + kOffset[month - 1] + day) % 7;
    return static_cast<int>(w);
}
// 1900 is the first year accepted; Parse and MoveMonth keep to the same limit.
bool Valid(const CalDate& d) {
    return d.year >= 1900 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysIn(d.month, d.year);
}

bool IsDropDown(HWND control) { return (GetWindowLongA(control, GWL_STYLE) & (kDropDown | kDropDownReadOnly)) != 0; }
bool HasEdit(HWND control) {
    return (GetWindowLongA(control, GWL_STYLE) & (kDropDown | kDropDownReadOnly | kEditAbove)) != 0;
}

// The class is checked first because the grid or the edit box could have some other parent, whose
// extra bytes would hold something else or not exist.
CalState* StateOf(HWND control) {
    char name[32] = "";
    if (!control || !GetClassNameA(control, name, sizeof name) || lstrcmpiA(name, "TVCalendar") != 0) return nullptr;
    return reinterpret_cast<CalState*>(GetWindowLongPtrA(control, 0));
}

// A separator of 0 and a null format each fall back to the user's international settings,
// independently of each other. Only the first character of the separator setting is used.
void ReadFormat(CalState& s, char separator, const char* format) {
    char text[64] = "";
    if (!separator) {
        GetProfileStringA("Intl", "sDate", "/", text, sizeof text);
        separator = text[0] ? text[0] : '/';
    }
    s.separator[0] = separator;
    s.separator[1] = 0;
    std::string upper = format ? format : "";
    if (!format) {
        GetProfileStringA("Intl", "sShortDate", "m/d/yy", text, sizeof text);
        upper = text;
    }
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.order[0] = s.order[1] = s.order[2] = 0;
    size_t start = 0;
    // The first letter of each piece decides its field, and whatever is neither M nor D counts as
    // the year. With a dot as separator "d.m.yyyy" gives 2, 1, 3. When the format ends early the
    // remaining fields stay 0.
    for (int field = 0; field < 3 && start <= upper.size(); ++field) {
        size_t end = upper.find(separator, start);
        if (end == std::string::npos) end = upper.size();
        const char first = start < end ? upper[start] : 0;
        s.order[field] = first == 'M' ? 1 : first == 'D' ? 2 : 3;
        if (end == upper.size()) break;
        start = end + 1;
    }
}

// Writes numbers without leading zeros, as in 3/7/2024, and stops at the first unused field.
std::string Format(const CalState& s, const CalDate& d) {
    std::string out;
    for (int field = 0; field < 3; ++field) {
        const int32_t code = s.order[field];
        if (!code) break;
        if (field) out += s.separator[0];
        out += std::to_string(code == 1 ? d.month : code == 2 ? d.day : d.year);
    }
    return out;
}

// Splits at the separator and assigns the pieces in the current order. Fields missing from the
// text stay 0. The result may be used only when this returns true, as a failure leaves it half
// filled.
bool Parse(const CalState& s, const char* text, CalDate& d) {
    d = CalDate{};
    const char* p = text;
    for (int field = 0; field < 3 && p; ++field) {
        const char* end = std::strchr(p, s.separator[0]);
        std::string piece = end ? std::string(p, end) : std::string(p);
        const LONG value = TVatol(piece.c_str());
        switch (s.order[field]) {
        case 1: d.month = value; break;
        case 2: d.day = value; break;
        case 3: d.year = value; break;
        default: break;
        }
        p = end ? end + 1 : nullptr;
    }
    // Years below 1900 count from 1900: 24 becomes 1924 and 124 becomes 2024. A missing year is 0
    // and so becomes 1900.
    if (d.year < 1900) d.year += 1900;
    if (!Valid(d)) return false;
    d.weekday = Weekday(d.year, d.month, d.day);
    return true;
}

// The selected date must be set before this call, since the marked day is taken from it. The
// windows are not resized here; FitHeight does that.
void SetShownMonth(CalState& s, int month, int year) {
    s.shown.month = month;
    s.shown.year = year;
    s.days = DaysIn(month, year);
    s.firstWeekday = Weekday(year, month, 1);
    s.shown.day = s.selected.month == month && s.selected.year == year ? s.selected.day : 0;
    s.shown.weekday = s.shown.day ? s.selected.weekday : 0;
}

void Today(CalDate& d) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    d.month = now.wMonth;
    d.day = now.wDay;
    d.year = now.wYear;
    d.weekday = Weekday(d.year, d.month, d.day);
}

std::string EditText(HWND edit) {
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    return text;
}

// ---- the month calendar -------------------------------------------------------------

void Notify(HWND calendar, WORD code, bool post) {
    HWND control = GetParent(calendar);
    // The low word carries the lower half of the window handle and the high word the code: 1 for a
    // chosen day, 2 for closing, 3 and 4 for Tab without and with Shift. Closing is posted,
    // because it destroys the grid, whose procedure must have returned by then.
    const LPARAM lParam = MAKELONG(static_cast<WORD>(reinterpret_cast<UINT_PTR>(calendar) & 0xFFFF), code);
    if (post)
        PostMessageA(control, WM_COMMAND, kCalendarId, lParam);
    else
        SendMessageA(control, WM_COMMAND, kCalendarId, lParam);
}

int Frame(int metric) { return GetSystemMetrics(metric); }

int CalendarHeight(const CalState& s) {
    // Rounds up to whole weeks. 31 days from a Friday need (31 + 5 + 6) / 7 = 6 rows, while 28
    // days from a Sunday need 34 / 7 = 4.
    const int weeks = (s.days + s.firstWeekday + 6) / 7;
    return Frame(SM_CYDLGFRAME) + weeks * s.cellHeight + s.gridTop;
}
int CalendarWidth(const CalState& s) { return 7 * s.cellWidth + 2 * Frame(SM_CXDLGFRAME) - 1; }

void Layout(HWND calendar, CalState& s) {
    HDC dc = GetDC(calendar);
    HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE number{};
    GetTextExtentPoint32A(dc, "30", 2, &number);
    if (old) SelectObject(dc, old);
    ReleaseDC(calendar, dc);
    s.lineHeight = tm.tmHeight + tm.tmExternalLeading;
    // The smallest cell still has room for a two-digit number. MakeCalendar creates the grid with
    // no size, so this minimum is what counts then.
    const int minimum = std::max<int>(4 * tm.tmAveCharWidth, 5 * s.lineHeight / 4);
    RECT rc{};
    GetClientRect(calendar, &rc);
    int w = minimum, h = minimum;
    if (rc.right > 0 && rc.bottom > 0) {
        // Cells are square and take the larger of a seventh of the width and a sixth of the
        // height, six being the most weeks a month can touch.
        w = h = std::max<int>(rc.right / 7, (rc.bottom - tm.tmAveCharWidth) / 6);
        w = h = std::max(w, minimum);
    }
    s.cellWidth = w;
    s.cellHeight = h;
    // Room above the cells for the title band and the weekday heads, one text line each, with
    // frame widths between them.
    s.gridTop = 3 * Frame(SM_CYDLGFRAME) + 2 * s.lineHeight;
    // All days share the offset that centres "30", so single digits begin at the same place in
    // their cells as longer numbers.
    s.textX = (s.cellWidth - number.cx) / 2;
    s.textY = (s.cellHeight - number.cy) / 2;
}

// Keeps the calendar as high as the shown month needs, and its control with it.
void FitHeight(HWND calendar, CalState& s) {
    RECT rc{};
    GetWindowRect(calendar, &rc);
    // Going from five weeks to six adds one cell height to the grid, and the control around it
    // grows by the same amount.
    const int diff = CalendarHeight(s) - (rc.bottom - rc.top);
    if (diff) {
        SetWindowPos(calendar, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top + diff,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND control = GetParent(calendar);
        RECT pr{};
        GetWindowRect(control, &pr);
        SetWindowPos(control, nullptr, 0, 0, pr.right - pr.left, pr.bottom - pr.top + diff,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Needed even when the height stays the same, because the month on the grid may have changed.
    InvalidateRect(calendar, nullptr, TRUE);
}

RECT CellRect(const CalState& s, int day) {
    // The blank cells before day 1 are counted in. With a first weekday of 5, day 1 has index 5 in
    // the top row and day 3 has index 7, the first cell of the second row.
    const int index = day - 1 + s.firstWeekday;
    const int x = Frame(SM_CXDLGFRAME) + (index % 7) * s.cellWidth;
    const int y = s.gridTop + (index / 7) * s.cellHeight;
    return RECT{x, y, x + s.cellWidth, y + s.cellHeight};
}
RECT NavButton(const CalState& s, const RECT& client, int which) {
    const int fx = Frame(SM_CXDLGFRAME), y = Frame(SM_CYDLGFRAME), size = s.lineHeight;
    // Buttons 0 and 1 go a month back and forward at the left end of the band, 2 and 3 a year back
    // and forward at the right end. Painting and mouse clicks both rely on this numbering.
    const int x = which < 2 ? fx + which * size : client.right - fx - (4 - which) * size;
    return RECT{x, y, x + size, y + size};
}

void MoveMonth(HWND calendar, CalState& s, int months) {
    // Counting in months makes the year roll over by itself. One month back from January 2024 is
    // 24288 - 1 = 24287, which divides into year 2023 and remainder 11, so December. Moves to
    // before January 1900 are ignored.
    const int64_t index = int64_t{s.shown.year} * 12 + (s.shown.month - 1) + months;
    if (index < 1900 * 12) return;
    SetShownMonth(s, static_cast<int>(index % 12) + 1, static_cast<int>(index / 12));
    FitHeight(calendar, s);
}

void ChooseDay(HWND calendar, CalState& s, int day, bool absolute) {
    // Days outside the month are ignored, which stops the arrow keys at its first and last day
    // instead of paging on.
    if (day < 1 || day > s.days) return;
    s.shown.day = day;
    s.shown.weekday = Weekday(s.shown.year, s.shown.month, day);
    s.selected = s.shown;
    InvalidateRect(calendar, nullptr, FALSE);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(calendar, GWL_STYLE));
    // The choice is sent and the closing posted, so the edit box already shows the new date when
    // the drop-down goes. Arrow keys pass absolute as false and leave it open.
    if (style & kCalReport) Notify(calendar, 1, false);
    if (absolute && (style & kCalClose)) Notify(calendar, 2, true);
}

// The navigation buttons' glyphs: one arrow for a month, two for a year.
void DrawArrow(HDC dc, const RECT& button, bool forward, bool year) {
    const int height = std::max<int>(1, (button.bottom - button.top) / 4);
    const int cy = (button.top + button.bottom) / 2;
    const int count = year ? 2 : 1;
    const int width = height + 1;
    int x = (button.left + button.right) / 2 - (count * width) / 2;
    for (int n = 0; n < count; ++n, x += width) {
        // Draws one vertical line per column, each shorter than the last, ending in the tip. A
        // height of 4 gives lines of 7, 5, 3 and 1 pixels; LineTo leaves out its end point, hence
        // the + 1.
        for (int i = 0; i < height; ++i) {
            const int column = forward ? x + i : x + height - 1 - i;
            const int reach = height - 1 - i;
            MoveToEx(dc, column, cy - reach, nullptr);
            LineTo(dc, column, cy + reach + 1);
        }
    }
}

void PaintCalendar(HWND calendar, const CalState& s, HDC dc) {
    RECT client{};
    GetClientRect(calendar, &client);
    const int fx = Frame(SM_CXDLGFRAME), fy = Frame(SM_CYDLGFRAME);
    SetBkMode(dc, TRANSPARENT);
    RECT band{fx, fy, client.right - fx, fy + s.lineHeight};
    CORE_Draw3DEdge(dc, &band, CORE_EDGE_SUNKEN);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int i = 0; i < 4; ++i) {
        RECT b = NavButton(s, client, i);
        CORE_Draw3DEdge(dc, &b, CORE_EDGE_RAISED);
        DrawArrow(dc, b, i % 2 == 1, i >= 2);
    }
    for (int pair = 0; pair < 2; ++pair) {
        const RECT first = NavButton(s, client, 2 * pair), second = NavButton(s, client, 2 * pair + 1);
        RECT outline{first.left, first.top, second.right, second.bottom};
        FrameRect(dc, &outline, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        MoveToEx(dc, second.left, second.top, nullptr);
        LineTo(dc, second.left, second.bottom);
    }
    SelectObject(dc, oldPen);
    char title[64] = "";
    // The month title from the string table is itself the format and receives the year, so a
    // changed string must keep a matching placeholder.
    std::snprintf(title, sizeof title, CORE_String(kMonthTitles + static_cast<UINT>(s.shown.month)).c_str(),
                  s.shown.year);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // The blue title shows that the grid has the focus, which is why both focus messages repaint
    // it.
    SetTextColor(dc, GetFocus() == calendar ? RGB(0, 0, 255) : RGB(0, 0, 0));
    RECT titleRect{band.left + 2 * s.lineHeight, band.top, band.right - 2 * s.lineHeight, band.bottom};
    DrawTextA(dc, title, -1, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, s.font ? s.font : old);
    SetTextColor(dc, RGB(0, 0, 0));
    // One string holds all the heads, separated by tabs. A string with fewer than seven leaves the
    // last columns blank.
    const std::string heads = CORE_String(kWeekdayHeads);
    size_t start = 0;
    for (int c = 0; c < 7 && start <= heads.size(); ++c) {
        size_t end = heads.find('\t', start);
        if (end == std::string::npos) end = heads.size();
        RECT r{fx + c * s.cellWidth, 2 * fy + s.lineHeight, fx + (c + 1) * s.cellWidth, s.gridTop};
        DrawTextA(dc, heads.c_str() + start, static_cast<int>(end - start), &r, DT_CENTER | DT_SINGLELINE);
        start = end + 1;
    }
    for (int day = 1; day <= s.days; ++day) {
        RECT cell = CellRect(s, day);
        CORE_Draw3DEdge(dc, &cell, CORE_EDGE_RAISED);
        const std::string number = std::to_string(day);
        TextOutA(dc, cell.left + s.textX, cell.top + s.textY, number.c_str(), static_cast<int>(number.size()));
        // Never true while the shown day is 0, so a month without the selected date has no marked
        // cell.
        if (day == s.shown.day) FrameRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    SelectObject(dc, old);
    CORE_Draw3DEdge(dc, &client, CORE_EDGE_SUNKEN);
}

// ---- the date-entry control -----------------------------------------------------------

void ShowDate(HWND control, CalState& s) {
    if (HWND edit = CORE_ChildById(control, kEditId)) SetWindowTextA(edit, Format(s, s.selected).c_str());
}

void SetDate(HWND control, CalState& s, const CalDate& d) {
    // The selection goes first because SetShownMonth reads it. Callers have to pass a valid date
    // with its weekday filled in.
    s.selected = d;
    SetShownMonth(s, d.month, d.year);
    if (HWND calendar = CORE_ChildById(control, kCalendarId)) FitHeight(calendar, s);
    ShowDate(control, s);
}

// Uses the owner's font, the same one that Create then gives to the edit box. Without an owner to
// ask the height is 14.
int EditHeight(HWND control) {
    HWND owner = GetParent(control);
    HDC dc = owner ? GetDC(owner) : nullptr;
    if (!dc) return 14;
    HGDIOBJ old = nullptr;
    if (LRESULT font = SendMessageA(owner, WM_GETFONT, 0, 0)) old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(owner, dc);
    return tm.tmHeight + tm.tmExternalLeading;
}

HWND MakeCalendar(HWND control, int y, DWORD calStyle) {
    // Created with no size because its WM_CREATE handler computes one from the parent's state,
    // which therefore has to be stored already.
    return CreateWindowExA(0, "TVCal", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | calStyle, 0, y, 0, 0, control,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCalendarId)), CORE_Instance(), nullptr);
}

void PlaceEditAndButton(HWND control) {
    HWND edit = CORE_ChildById(control, kEditId);
    if (!edit) return;
    RECT rc{}, er{};
    GetClientRect(control, &rc);
    GetWindowRect(edit, &er);
    const int height = er.bottom - er.top;
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    // The edit box keeps a margin of 2 and leaves room for the button. In a control 120 wide with
    // an arrow 17 wide it gets 120 - 4 - 19 = 97, and the button starts at 103.
    int width = rc.right - 4;
    if (IsDropDown(control)) width -= arrow + 2;
    MoveWindow(edit, 2, 2, std::max(width, 1), height, TRUE);
    if (HWND button = CORE_ChildById(control, kButtonId)) MoveWindow(button, rc.right - arrow, 2, arrow, height, TRUE);
}

void ToggleDropDown(HWND control, CalState& s) {
    HWND edit = CORE_ChildById(control, kEditId);
    HWND button = CORE_ChildById(control, kButtonId);
    if (!edit || !button) return;
    // Off until the end, so the button cannot start another toggle while windows are being
    // created, moved or destroyed.
    EnableWindow(button, FALSE);
    const bool restack = (GetWindowLongA(control, GWL_STYLE) & kRestack) != 0;
    RECT cr{}, er{};
    GetWindowRect(control, &cr);
    GetWindowRect(edit, &er);
    HWND owner = GetParent(control);
    // SetWindowPos takes a child's position relative to its parent, so the screen rectangle is
    // converted first.
    MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&cr), 2);
    HWND calendar = CORE_ChildById(control, kCalendarId);
    if (!calendar) {
        CalDate d{};
        // A text that is no valid date opens the grid on today's date, which also becomes the
        // selected one.
        if (!Parse(s, EditText(edit).c_str(), d)) Today(d);
        s.selected = d;
        SetShownMonth(s, d.month, d.year);
        const int editBottom = 2 + (er.bottom - er.top);
        calendar = MakeCalendar(control, editBottom + 4, kCalReport | kCalClose);
        if (calendar) {
            SetWindowPos(calendar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            RECT kr{};
            GetWindowRect(calendar, &kr);
            const int calWidth = kr.right - kr.left;
            int left = cr.left, width = cr.right - cr.left;
            // A grid wider than the control widens it to the left and keeps the right edge in
            // place: a control from 100 to 200 with a grid of 160 then runs from 40 to 200.
            if (calWidth > width) {
                left = cr.right - calWidth;
                width = calWidth;
            }
            // Read before the control is raised below, as its former place is lost after that.
            if (restack) s.previousSibling = GetWindow(control, GW_HWNDPREV);
            SetWindowPos(control, restack ? HWND_TOP : nullptr, left, cr.top, width,
                         cr.bottom - cr.top + (kr.bottom - kr.top) + 2,
                         SWP_NOACTIVATE | (restack ? 0 : SWP_NOZORDER));
        }
    } else {
        DestroyWindow(calendar);
        calendar = nullptr;
        const int height = 4 + (er.bottom - er.top);
        // Puts the control back behind the sibling it had before. If none was remembered the order
        // stays as it is.
        SetWindowPos(control, restack && s.previousSibling ? s.previousSibling : nullptr, cr.left, cr.top,
                     cr.right - cr.left, height,
                     SWP_NOACTIVATE | (restack && s.previousSibling ? 0 : SWP_NOZORDER));
        s.previousSibling = nullptr;
    }
    PlaceEditAndButton(control);
    if (calendar) InvalidateRect(control, nullptr, TRUE);
    // An open grid takes the focus so that the keys reach it; after closing, typing goes on in the
    // edit box.
    SetFocus(calendar ? calendar : edit);
    EnableWindow(button, TRUE);
}

void DrawButton(const DRAWITEMSTRUCT& item) {
    RECT rc = item.rcItem;
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(item.hDC, &rc, face);
    DeleteObject(face);
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    HGDIOBJ old = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
    // A downward arrow of four lines, 7, 5, 3 and 1 pixels long.
    for (int i = 0; i < 4; ++i) {
        MoveToEx(item.hDC, cx - 3 + i, cy - 1 + i, nullptr);
        LineTo(item.hDC, cx + 4 - i, cy - 1 + i);
    }
    SelectObject(item.hDC, old);
    // ToggleDropDown disables the button for a moment, and a selection change arriving then must
    // not redraw the edge.
    if ((item.itemState & ODS_DISABLED) && item.itemAction == ODA_SELECT) return;
    CORE_Draw3DEdge(item.hDC, &rc, (item.itemState & ODS_SELECTED) ? CORE_EDGE_SUNKEN : CORE_EDGE_RAISED);
}

LRESULT Create(HWND control, CREATESTRUCTA* cs) {
    auto* s = new (std::nothrow) CalState{};
    if (!s) return -1;
    // Stored before any child exists, because the edit procedure and the grid look their state up
    // through the control.
    SetWindowLongPtrA(control, 0, reinterpret_cast<LONG_PTR>(s));
    SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) & ~WS_BORDER);
    ReadFormat(*s, 0, nullptr);
    Today(s->selected);
    SetShownMonth(*s, s->selected.month, s->selected.year);
    // Acquired as soon as there is a state, ahead of the failure returns below, to match the
    // release that WM_DESTROY does whenever it finds a state.
    s->font = CORE_AcquireControlResources().fonts[3];
    const DWORD style = cs->style;
    const bool dropDown = (style & (kDropDown | kDropDownReadOnly)) != 0;
    const bool edit = dropDown || (style & kEditAbove);
    HINSTANCE instance = CORE_Instance();
    int editHeight = 0;
    if (edit) {
        editHeight = EditHeight(control);
        HWND box = CreateWindowExA(0, "edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_RIGHT | ES_MULTILINE, 2, 2,
                                   1, editHeight, control, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                                   instance, nullptr);
        if (!box) return -1;
        if (HWND owner = GetParent(control))
            if (LRESULT font = SendMessageA(owner, WM_GETFONT, 0, 0)) SendMessageA(box, WM_SETFONT, font, FALSE);
        // Ten characters are just enough for a full date such as 12/31/2024.
        SendMessageA(box, EM_LIMITTEXT, 10, 0);
        // Saved before the replacement, since CLREditWndProc passes on what it does not handle to
        // this procedure.
        s->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(box, GWLP_WNDPROC));
        SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CLREditWndProc));
        if (dropDown &&
            !CreateWindowExA(0, "button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 2,
                             GetSystemMetrics(SM_CXVSCROLL), editHeight, control,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), instance, nullptr))
            return -1;
    }
    // Made even for a closed drop-down, because its measured size supplies the control's default
    // width. Such a grid is destroyed again below, and ToggleDropDown makes a new one that also
    // closes itself.
    HWND calendar = MakeCalendar(control, edit ? editHeight + 4 : 0, kCalReport);
    ShowDate(control, *s);
    RECT kr{};
    if (calendar) GetWindowRect(calendar, &kr);
    int width = cs->cx, height = cs->cy;
    if (width == 0 || width == CW_USEDEFAULT) width = kr.right - kr.left;
    const bool calendarShown = calendar && !(dropDown && !(style & kEditAbove));
    if (calendar && !calendarShown) DestroyWindow(calendar);
    if (height == 0 || height == CW_USEDEFAULT) {
        // With an edit box 16 high a closed drop-down becomes 20 high. With a visible grid of 150
        // under the edit box it is 152 + 20 + 1 = 173.
        height = (calendarShown ? kr.bottom - kr.top + 2 : 0) + (edit ? editHeight + 4 : 0);
        if (calendarShown && edit) height += 1;
    }
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceEditAndButton(control);
    return 0;
}

LRESULT GetDate(HWND control, CalState& s, WPARAM kind, LPARAM lParam) {
    CalDate d = s.selected;
    std::string typed;
    bool valid = Valid(d);
    HWND edit = CORE_ChildById(control, kEditId);
    // In a drop-down the text in the edit box counts, not the stored selection, so an unfinished
    // entry is reported as invalid.
    if (IsDropDown(control) && edit) {
        typed = EditText(edit);
        valid = Parse(s, typed.c_str(), d);
    } else {
        typed = Format(s, d);
    }
    // Kind 1 writes a 32-bit time for local midnight, 2 the broken-down fields, 3 the text, and 4
    // only tells whether the date is valid. Nothing is written for an invalid date or a null
    // pointer.
    switch (kind) {
    case 1:
        if (valid && lParam) {
            std::tm t{};
            t.tm_mday = d.day;
            t.tm_mon = d.month - 1;
            t.tm_year = d.year - 1900;
            // Leaves it to mktime to find out whether daylight saving applies on that day.
            t.tm_isdst = -1;
            *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(std::mktime(&t));
        }
        break;
    case 2:
        if (valid && lParam) {
            CalTm t{};
            t.mday = d.day;
            t.mon = d.month - 1;
            t.year = d.year - 1900;
            t.wday = d.weekday;
            *reinterpret_cast<CalTm*>(lParam) = t;
        }
        break;
    case 3:
        // At most 60 bytes are written with the terminator, so the caller's buffer should have
        // that size.
        if (valid && lParam) lstrcpynA(reinterpret_cast<char*>(lParam), typed.c_str(), 60);
        break;
    case 4:
        break;
    default:
        return 0;
    }
    return valid ? 1 : 0;
}

LRESULT SetDateMessage(HWND control, CalState& s, WPARAM kind, LPARAM lParam) {
    CalDate d{};
    std::tm t{};
    // Kind 1 carries the time in lParam itself, while 2 and 3 point to fields or text. Every path
    // ends in SetDate only with a date that passed the check.
    switch (kind) {
    case 1: {
        const std::time_t when = static_cast<std::time_t>(lParam);
        if (!localtime_r(&when, &t)) return 0;
        break;
    }
    case 2: {
        if (!lParam) return 0;
        auto* in = reinterpret_cast<CalTm*>(lParam);
        t.tm_sec = in->sec;
        t.tm_min = in->min;
        t.tm_hour = in->hour;
        t.tm_mday = in->mday;
        t.tm_mon = in->mon;
        t.tm_year = in->year;
        t.tm_isdst = in->isdst;
        // Apart from converting, mktime normalises the fields, and the caller's structure receives
        // the result: day 31 in month 3 (April) comes back as day 1 in month 4.
        if (std::mktime(&t) == static_cast<std::time_t>(-1) && t.tm_year < 0) return 0;
        *in = CalTm{t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
        break;
    }
    case 3:
        if (!lParam || !Parse(s, reinterpret_cast<const char*>(lParam), d)) return 0;
        SetDate(control, s, d);
        return 1;
    default:
        return 0;
    }
    d.month = t.tm_mon + 1;
    d.day = t.tm_mday;
    d.year = t.tm_year + 1900;
    if (!Valid(d)) return 0;
    d.weekday = Weekday(d.year, d.month, d.day);
    SetDate(control, s, d);
    return 1;
}

}  // namespace

LRESULT CALLBACK CALWndProc(HWND calendar, UINT msg, WPARAM wParam, LPARAM lParam) {
    CalState* s = StateOf(GetParent(calendar));
    if (!s) return DefWindowProcA(calendar, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        // The cell sizes have to be known before the width and height can be computed from them.
        Layout(calendar, *s);
        SetWindowPos(calendar, nullptr, 0, 0, CalendarWidth(*s), CalendarHeight(*s),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(calendar, &ps);
        PaintCalendar(calendar, *s, dc);
        EndPaint(calendar, &ps);
        return 0;
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS;
        // Shift+Tab is taken from the dialog only if there is an edit box to go back to. Plain Tab
        // is left to the dialog's own handling.
        if (HasEdit(GetParent(calendar)) && GetKeyState(VK_SHIFT) < 0) code |= DLGC_WANTTAB;
        return code;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(calendar);
        const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        RECT client{};
        GetClientRect(calendar, &client);
        // In the order of the NavButton numbers: a month back and forward, then a year back and
        // forward.
        static constexpr int kMoves[] = {-1, 1, -12, 12};
        for (int i = 0; i < 4; ++i) {
            RECT b = NavButton(*s, client, i);
            if (PtInRect(&b, pt)) {
                MoveMonth(calendar, *s, kMoves[i]);
                return 0;
            }
        }
        for (int day = 1; day <= s->days; ++day) {
            RECT cell = CellRect(*s, day);
            if (PtInRect(&cell, pt)) {
                ChooseDay(calendar, *s, day, true);
                break;
            }
        }
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        Notify(calendar, 2, true);
        return 0;
    case WM_KEYDOWN:
        s->pressedKey = wParam;
        break;
    case WM_KEYUP: {
        // A release whose press went to another window gets the default handling.
        if (wParam != s->pressedKey) break;
        s->pressedKey = 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const int shownDay = s->shown.day;
        switch (wParam) {
        case VK_TAB: Notify(calendar, GetKeyState(VK_SHIFT) < 0 ? 4 : 3, true); return 0;
        case VK_SPACE:
            // While another month is shown, the selected day number is applied to it. If that is
            // 31 and the month has 30 days, ChooseDay ignores it.
            ChooseDay(calendar, *s, shownDay ? shownDay : s->selected.day, true);
            return 0;
        // Ctrl turns the step of one month into a whole year.
        case VK_PRIOR: MoveMonth(calendar, *s, control ? -12 : -1); return 0;
        case VK_NEXT: MoveMonth(calendar, *s, control ? 12 : 1); return 0;
        case VK_HOME: ChooseDay(calendar, *s, 1, true); return 0;
        case VK_END: ChooseDay(calendar, *s, s->days, true); return 0;
        // Arrow keys report the new day without closing. When no day is marked the shown day is 0,
        // so Right goes to 1 and Down to 7, while Left and Up do nothing.
        case VK_LEFT: ChooseDay(calendar, *s, shownDay - 1, false); return 0;
        case VK_UP: ChooseDay(calendar, *s, shownDay - 7, false); return 0;
        case VK_RIGHT: ChooseDay(calendar, *s, shownDay + 1, false); return 0;
        case VK_DOWN: ChooseDay(calendar, *s, shownDay + 7, false); return 0;
        case VK_F4:
            if (GetWindowLongA(calendar, GWL_STYLE) & kCalClose) Notify(calendar, 2, true);
            return 0;
        default: break;
        }
        break;
    }
    case WM_SETFOCUS:
        s->pressedKey = 0;
        InvalidateRect(calendar, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(calendar, nullptr, FALSE);
        // A drop-down closes when the focus leaves it, except when the control itself receives it.
        // A grid that is always visible lacks kCalClose and stays.
        if ((GetWindowLongA(calendar, GWL_STYLE) & kCalClose) && reinterpret_cast<HWND>(wParam) != GetParent(calendar))
            Notify(calendar, 2, true);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(calendar, msg, wParam, lParam);
}

LRESULT CALLBACK CLREditWndProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetParent(edit);
    CalState* s = StateOf(control);
    WNDPROC base = s && s->editProc ? s->editProc : DefWindowProcA;
    if (!s) return CallWindowProcA(base, edit, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProcA(base, edit, msg, wParam, lParam) | DLGC_WANTARROWS;
        // Tab is claimed only while there is a grid to move to, so otherwise it leaves the control
        // as in any dialog.
        if (CORE_ChildById(control, kCalendarId) && GetKeyState(VK_SHIFT) >= 0) code |= DLGC_WANTTAB;
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == VK_F4) {
            // Posted as if the button had been clicked, because opening moves the focus away from
            // this edit box, which should have finished the key first.
            PostMessageA(control, WM_COMMAND, kButtonId, 0);
            return 0;
        }
        if (wParam == VK_TAB && GetKeyState(VK_SHIFT) >= 0) {
            SendMessageA(control, WM_COMMAND, kEditId,
                         MAKELONG(static_cast<WORD>(reinterpret_cast<UINT_PTR>(edit) & 0xFFFF), 1));
            return 0;
        }
        break;
    case WM_CHAR: {
        // Drops every character including backspace, so in this style the date can change only
        // through the grid or by message.
        if (GetWindowLongA(control, GWL_STYLE) & kDropDownReadOnly) return 0;
        const char c = static_cast<char>(wParam);
        if (!((c >= '0' && c <= '9') || c == '\b' || c == s->separator[0] || c == '.')) return 0;
        // The edit box handles the character first, so that the text read back below contains it.
        const LRESULT result = CallWindowProcA(base, edit, msg, wParam, lParam);
        CalDate d{};
        // The selection follows the typing whenever the text is a date: "3/7/2" in month, day,
        // year order already counts as 1902. Otherwise the last date remains. The text is not
        // rewritten, which leaves the caret where it is.
        if (Parse(*s, EditText(edit).c_str(), d)) {
            s->selected = d;
            SetShownMonth(*s, d.month, d.year);
            if (HWND calendar = CORE_ChildById(control, kCalendarId)) FitHeight(calendar, *s);
        }
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(base, edit, msg, wParam, lParam);
}

LRESULT CALLBACK CLRWndProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    CalState* s = reinterpret_cast<CalState*>(GetWindowLongPtrA(control, 0));
    if (msg == WM_CREATE) return Create(control, reinterpret_cast<CREATESTRUCTA*>(lParam));
    // Reached without a state before WM_CREATE and after WM_DESTROY.
    if (!s) return DefWindowProcA(control, msg, wParam, lParam);
    switch (msg) {
    case kSetDate: return SetDateMessage(control, *s, wParam, lParam);
    case kGetDate: return GetDate(control, *s, wParam, lParam);
    case kSetFormat:
        // The separator comes in wParam and the format in lParam; zero in either selects the
        // user's setting. The selected date is then written out anew in the new order.
        ReadFormat(*s, static_cast<char>(wParam), reinterpret_cast<const char*>(lParam));
        ShowDate(control, *s);
        return 0;
    case WM_SETFOCUS: {
        HWND target = CORE_ChildById(control, kEditId);
        if (!target) target = CORE_ChildById(control, kCalendarId);
        if (target) SetFocus(target);
        return 0;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Other notifications of the edit box and the button have a code here and are skipped. A
        // button click is 0, and the control's own messages carry their code in lParam instead.
        if (HIWORD(wParam) != 0) return 0;
        const WORD code = HIWORD(lParam);
        if (id == kButtonId) {
            ToggleDropDown(control, *s);
        } else if (id == kCalendarId) {
            // Code 2 toggles only while a grid exists. A chosen day and the loss of focus can each
            // post one, and the second must not open the drop-down again.
            if (code == 1) ShowDate(control, *s);
            else if (code == 2 && CORE_ChildById(control, kButtonId) && CORE_ChildById(control, kCalendarId))
                ToggleDropDown(control, *s);
            else if (code == 4)
                if (HWND edit = CORE_ChildById(control, kEditId)) SetFocus(edit);
        } else if (id == kEditId && code == 1) {
            if (HWND calendar = CORE_ChildById(control, kCalendarId)) SetFocus(calendar);
        }
        return 0;
    }
    case WM_DRAWITEM:
        if (wParam == static_cast<WPARAM>(kButtonId) && lParam) DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_DESTROY:
        // The children are destroyed after this message, so the pointer is cleared first; StateOf
        // then gives them null and they use default handling. The font goes back once nothing can
        // refer to it through the state.
        SetWindowLongPtrA(control, 0, 0);
        delete s;
        CORE_ReleaseControlResources();
        return 0;
    default:
        return DefWindowProcA(control, msg, wParam, lParam);
    }
}
