/*
 * Feeds keyboard and mouse input to logging windows and checks which messages arrive, in what
 * order and with which parameters. The usual pattern is to create windows, let the driver pump the
 * leftovers, clear Log, act, and then compare what Log holds; without the clear, messages from
 * creation and activation would mix into the result. Where a value matters only while a message is
 * being handled, a test puts a closure into Handlers for that window. Time comes from a clock the
 * tests advance themselves, so double-click and caret timing do not depend on real waiting.
 */
#include "msglog.h"

#include <platform/internal/loop.h>

using namespace usertest;

namespace {

class Input : public UserTest {};

// Keeps the log order and returns whole records, for tests that look at wParam and lParam.
// MessagesOf is used where the message numbers are enough.
std::vector<Logged> Only(HWND w, std::vector<UINT> msgs) {
    std::vector<Logged> out;
    for (auto& l : Log())
        if (l.hwnd == w && std::find(msgs.begin(), msgs.end(), l.msg) != msgs.end()) out.push_back(l);
    return out;
}

TEST_F(Input, KeyMessagesCarryWindowsLParamBits) {
    HWND w = Top();
    SetFocus(w);
    drive.Idle();
    Log().clear();
    drive.KeyDown('A');
    drive.KeyDown('A');  // auto-repeat
    drive.KeyUp('A');
    auto keys = Only(w, {WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    // Two presses give WM_KEYDOWN and WM_CHAR each, and the release adds WM_KEYUP.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].msg, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('A'));
    // Repeat count 1 in the low word and scan code 0x1E for A in bits 16 to 23.
    EXPECT_EQ(static_cast<DWORD>(keys[0].lParam), 0x001E0001u);
    EXPECT_EQ(keys[1].msg, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>('a'));
    // Bit 30, 0x40000000, says that the key was already down.
    EXPECT_EQ(static_cast<DWORD>(keys[2].lParam), 0x401E0001u) << "previous state bit on repeat";
    EXPECT_EQ(keys[4].msg, static_cast<UINT>(WM_KEYUP));
    // On release bits 30 and 31 are both set, which turns the leading 0x00 into 0xC0.
    EXPECT_EQ(static_cast<DWORD>(keys[4].lParam), 0xC01E0001u);
    Log().clear();
    drive.Key(VK_RIGHT);
    auto ext = Only(w, {WM_KEYDOWN});
    ASSERT_EQ(ext.size(), 1u);
    // Scan code 0x4D with bit 24, 0x01000000, which tells the arrow key from the numeric pad key
    // that shares its scan code.
    EXPECT_EQ(static_cast<DWORD>(ext[0].lParam), 0x014D0001u) << "extended key";
}

TEST_F(Input, TypingProducesCharactersWithShiftAndCapsLock) {
    HWND w = Top();
    SetFocus(w);
    std::string typed;
    // Collects the characters as the window gets them, so the test compares text and not key
    // codes.
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_CHAR) typed += static_cast<char>(wp);
        return false;
    };
    drive.Type("Hi, World!\r");
    EXPECT_EQ(typed, "Hi, World!\r");
    typed.clear();
    drive.Key(VK_CAPITAL);
    // The low bit of the key state is the toggle; the high bit would say that the key is held.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    drive.Key('Q');
    // Shift reverses Caps Lock for letters, so these two keys give 'Q' and then 'q'. Ctrl+C
    // afterwards arrives as the control character 3.
    drive.KeyWith(VK_SHIFT, 'Q');
    drive.Key(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    drive.KeyWith(VK_CONTROL, 'C');
    EXPECT_EQ(typed, std::string("Qq\x03"));
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
}

TEST_F(Input, KeyStateFollowsRetrievedMessages) {
    HWND w = Top();
    SetFocus(w);
    drive.Idle();
    SHORT during = 0;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        // Sampled inside the handler because GetKeyState follows the messages already retrieved.
        // Once KeyWith has returned, Shift has been released and the state is gone.
        if (msg == WM_KEYDOWN && wp == 'X') during = GetKeyState(VK_SHIFT);
        return false;
    };
    drive.KeyWith(VK_SHIFT, 'X');
    EXPECT_TRUE(during & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    BYTE state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    // Reads the whole table, changes one entry and writes it back, since SetKeyboardState replaces
    // all 256 entries. The value 1 means toggled on but not held down.
    state[VK_NUMLOCK] = 1;
    SetKeyboardState(state);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK), 1);
}

TEST_F(Input, AltKeysAreSystemKeys) {
    HWND w = Top();
    SetFocus(w);
    drive.Idle();
    Log().clear();
    drive.KeyWith(VK_MENU, 'F');
    auto msgs = MessagesOf(w, {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_CHAR});
    // Alt itself, then F with its WM_SYSCHAR, then both releases. Every one is the system variant;
    // a WM_KEYDOWN or WM_CHAR would show up here, as the filter includes them.
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP}));
    // Bit 29 of lParam says that Alt was down.
    for (auto& l : Only(w, {WM_SYSKEYDOWN}))
        EXPECT_TRUE(l.lParam & (1 << 29)) << "context bit";
}

TEST_F(Input, KeyboardTablesMatchTheUsLayout) {
    EXPECT_EQ(VkKeyScanA('a'), 'A');
    // The high byte holds the shift state, where 1 means Shift, and the low byte the virtual key.
    EXPECT_EQ(VkKeyScanA('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScanA('!'), 0x100 | '1');
    EXPECT_EQ(VkKeyScanA('?'), 0x100 | VK_OEM_2);
    EXPECT_EQ(MapVirtualKeyA('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), static_cast<UINT>(','));
    // ToAscii works from the table passed to it, so the real state of the keyboard has no
    // influence on the result.
    BYTE state[256]{};
    WORD ch = 0;
    // The return value is the number of characters produced: none without Num Lock, one with it.
    EXPECT_EQ(ToAscii(VK_NUMPAD5, 0x4C, state, &ch, 0), 0) << "Num Lock off";
    state[VK_NUMLOCK] = 1;
    EXPECT_EQ(ToAscii(VK_NUMPAD5, 0x4C, state, &ch, 0), 1);
    EXPECT_EQ(ch, '5');
    char name[32];
    // The argument has the layout of a key message's lParam: scan code 0x1C in bits 16 to 23.
    EXPECT_GT(GetKeyNameTextA(0x1C0001, name, sizeof name), 0);
    EXPECT_STREQ(name, "Enter");
}

TEST_F(Input, FocusChangesSendKillFocusThenSetFocus) {
    HWND top = Top();
    HWND a = Child(top, 1);
    HWND b = Child(top, 2, {10, 70, 110, 90});
    SetFocus(a);
    Log().clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(b), a);
    auto seq = Sequence({WM_KILLFOCUS, WM_SETFOCUS});
    std::vector<std::pair<HWND, UINT>> want = {{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
    EXPECT_EQ(seq, want);
    // Each of the two messages names the other side: WM_KILLFOCUS the window that gains the focus,
    // WM_SETFOCUS the one that lost it.
    for (auto& l : Log()) {
        if (l.msg == WM_KILLFOCUS) {
            EXPECT_EQ(reinterpret_cast<HWND>(l.wParam), b);
        }
        if (l.msg == WM_SETFOCUS) {
            EXPECT_EQ(reinterpret_cast<HWND>(l.wParam), a);
        }
    }
    EXPECT_EQ(GetFocus(), b);
    DestroyWindow(b);
    // Destroying the focused child leaves the focus empty; it does not fall back to the sibling or
    // the parent.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Input, ActivationMessagesComeInWindowsOrder) {
    HWND one = Top("One");
    HWND two = Top("Two", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 350, 250});
    EXPECT_EQ(GetActiveWindow(), two);
    EXPECT_EQ(GetFocus(), two);
    Log().clear();
    SetActiveWindow(one);
    // WM_ACTIVATEAPP is in the filter although the expected list lacks it: switching between two
    // windows of the same application must not send it.
    auto seq = Sequence({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS, WM_ACTIVATEAPP});
    std::vector<std::pair<HWND, UINT>> want = {
        {two, WM_NCACTIVATE}, {two, WM_ACTIVATE}, {one, WM_NCACTIVATE},
        {one, WM_ACTIVATE},   {two, WM_KILLFOCUS}, {one, WM_SETFOCUS}};
    EXPECT_EQ(seq, want);
    for (auto& l : Log()) {
        if (l.msg == WM_ACTIVATE && l.hwnd == two) {
            EXPECT_EQ(LOWORD(l.wParam), WA_INACTIVE);
        }
        if (l.msg == WM_ACTIVATE && l.hwnd == one) {
            EXPECT_EQ(LOWORD(l.wParam), WA_ACTIVE);
        }
    }
    EXPECT_EQ(GetTopWindow(nullptr), one);
    EXPECT_EQ(GetForegroundWindow(), one);
    // Destroying the active window activates another.
    DestroyWindow(one);
    EXPECT_EQ(GetActiveWindow(), two);
}

TEST_F(Input, ClickingAnInactiveWindowActivatesIt) {
    HWND one = Top("One", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 200});
    HWND two = Top("Two", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {300, 0, 500, 200});
    HWND c = Child(one, 1);
    EXPECT_EQ(GetActiveWindow(), two);
    // Moving first puts the cursor over the child before the log is cleared.
    drive.MoveTo(c, {5, 5});
    Log().clear();
    drive.Press(c, {5, 5});
    EXPECT_EQ(GetActiveWindow(), one);
    auto seq = Sequence({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN});
    // The child passes WM_MOUSEACTIVATE and WM_SETCURSOR on to its parent
    // through DefWindowProc; the move before the press sets the cursor too.
    std::vector<std::pair<HWND, UINT>> want = {
        {c, WM_SETCURSOR},  {one, WM_SETCURSOR}, {c, WM_MOUSEACTIVATE}, {one, WM_MOUSEACTIVATE}, {two, WM_ACTIVATE},
        {one, WM_ACTIVATE}, {c, WM_SETCURSOR},   {one, WM_SETCURSOR},   {c, WM_LBUTTONDOWN}};
    EXPECT_EQ(seq, want);
    drive.Release(c, {5, 5});
    for (auto& l : Log())
        if (l.msg == WM_ACTIVATE && l.hwnd == one) {
            // Activation by a click is reported differently from SetActiveWindow, which gives
            // WA_ACTIVE.
            EXPECT_EQ(LOWORD(l.wParam), WA_CLICKACTIVE);
        }
}

TEST_F(Input, PressesOnAChildAreReportedToItsParent) {
    HWND w = Top();
    HWND c = Child(w, 4, {10, 10, 110, 60});
    HWND quiet = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kLogClass, "", WS_CHILD | WS_VISIBLE, 150, 10, 50, 50, w,
                                 nullptr, nullptr, nullptr);
    drive.Idle();
    Log().clear();
    drive.Click(c, {5, 6}, 1);
    // Button 1 is the right one. The child sits at 10, 10 in its parent, so a press at 5, 6 is
    // reported as 15, 16 in the parent's client coordinates.
    auto notes = Only(w, {WM_PARENTNOTIFY});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wParam, static_cast<WPARAM>(WM_RBUTTONDOWN));
    EXPECT_EQ(notes[0].lParam, MAKELPARAM(15, 16));
    Log().clear();
    // WS_EX_NOPARENTNOTIFY on the child suppresses the report.
    drive.Click(quiet, {5, 5});
    EXPECT_EQ(Only(w, {WM_PARENTNOTIFY}).size(), 0u);
}

TEST_F(Input, FilteredPeekTakesLaterInputThatMatches) {
    HWND w = Top();
    SetFocus(w);
    drive.Idle();
    POINT p{20, 20};
    ClientToScreen(w, &p);
    // The mouse press is queued ahead of the key. The filtered peek has to pass over it without
    // losing it, and the unfiltered one must then still find it.
    platform::user::InjectMouseButton(0, true, p);
    platform::user::InjectKey('K', true);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
    // Releases both again, so that no button or key stays down after the test.
    platform::user::InjectMouseButton(0, false, p);
    platform::user::InjectKey('K', false);
    drive.Idle();
}

TEST_F(Input, MessageTimeAndPositionComeFromTheLastMessage) {
    HWND w = Top();
    drive.Idle();
    SetCursorPos(33, 44);
    drive.Idle();
    // Moves the clock on after the last input, so that the posted message's time differs from that
    // of the mouse move.
    platform::loop::AdvanceClock(1234);
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(static_cast<DWORD>(GetMessageTime()), m.time);
    EXPECT_EQ(m.time, platform::loop::TickCount());
    // The position is the cursor's in screen coordinates, x in the low word and y in the high
    // word.
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELONG(33, 44)));
}

TEST_F(Input, MouseMessagesUseClientCoordinatesAndButtonFlags) {
    HWND w = Top();
    drive.Idle();
    Log().clear();
    drive.Drag(w, {10, 20}, {40, 60}, 0, 2);
    auto moves = Only(w, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP});
    ASSERT_GE(moves.size(), 4u);
    // Entry 0 is the move to the starting point, so the press comes second.
    EXPECT_EQ(moves[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(moves[1].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(moves[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(moves[2].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(moves[2].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(moves.back().msg, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(moves.back().lParam, MAKELPARAM(40, 60));
    // The flags describe the buttons after the event, so the release no longer carries MK_LBUTTON.
    EXPECT_EQ(moves.back().wParam, 0u);
}

// One pair of clicks: the window class, the milliseconds and the horizontal distance between the
// two, and the message the second press must give.
struct ClickCase {
    const char* name;
    const char* cls;
    DWORD gap;
    int dx;
    UINT second;
};

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace) {
    const ClickCase cases[] = {
        {"dblclks class", kLogDblClass, 100, 0, WM_LBUTTONDBLCLK},
        {"plain class", kLogClass, 100, 0, WM_LBUTTONDOWN},
        {"too slow", kLogDblClass, 600, 0, WM_LBUTTONDOWN},
        {"too far", kLogDblClass, 100, 5, WM_LBUTTONDOWN},
        {"just within", kLogDblClass, 500, 2, WM_LBUTTONDBLCLK},
    };
    for (auto& c : cases) {
        HWND w = Top("D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200}, c.cls);
        drive.Idle();
        drive.Click(w, {20, 20});
        platform::loop::AdvanceClock(c.gap);
        // Clears the first click away, leaving exactly one press to check.
        Log().clear();
        drive.Click(w, {20 + c.dx, 20});
        auto msgs = MessagesOf(w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(msgs.size(), 1u) << c.name;
        EXPECT_EQ(msgs[0], c.second) << c.name;
        DestroyWindow(w);
        // Lets the double-click time run out, so that the first click of the next case cannot pair
        // with the last one here.
        platform::loop::AdvanceClock(1000);
    }
}

TEST_F(Input, CaptureTakesMouseMessagesOutsideTheWindow) {
    HWND a = Top("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 200});
    HWND b = Top("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {300, 0, 500, 200});
    drive.Idle();
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    Log().clear();
    drive.MoveTo(b, {10, 10});
    EXPECT_EQ(MessagesOf(b, {WM_MOUSEMOVE}).size(), 0u);
    auto moves = Only(a, {WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    // The cursor is over the other window, at more than 300 across, while the capturing window is
    // 200 wide. The cast to SHORT is needed because client coordinates are signed and can be
    // negative.
    EXPECT_GT(static_cast<SHORT>(LOWORD(moves[0].lParam)), 200) << "client coordinates of the capture window";
    Log().clear();
    ReleaseCapture();
    EXPECT_EQ(MessagesOf(a, {WM_CAPTURECHANGED}).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, DisabledWindowsGetNoInput) {
    HWND w = Top();
    HWND c = Child(w, 1, {10, 10, 110, 60});
    drive.Idle();
    Log().clear();
    // EnableWindow returns whether the window was disabled before, so FALSE here means it was
    // enabled; for the same reason the last call of the test returns TRUE.
    EXPECT_FALSE(EnableWindow(c, FALSE));
    EXPECT_EQ(MessagesOf(c, {WM_ENABLE}).size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(c));
    drive.Click(c, {5, 5});
    EXPECT_EQ(MessagesOf(c, {WM_LBUTTONDOWN}).size(), 0u);
    EXPECT_EQ(MessagesOf(w, {WM_LBUTTONDOWN}).size(), 1u) << "the parent gets the click";
    EnableWindow(w, FALSE);
    Log().clear();
    drive.Click(w, {150, 100});
    EXPECT_EQ(MessagesOf(w, {WM_LBUTTONDOWN}).size(), 0u);
    EXPECT_TRUE(EnableWindow(w, TRUE));
}

TEST_F(Input, CaretShowAndHideNestAndBlink) {
    HWND w = Top();
    drive.Idle();
    ASSERT_TRUE(CreateCaret(w, reinterpret_cast<HBITMAP>(1), 2, 14));
    auto s = platform::user::GetCaretState();
    EXPECT_EQ(s.owner, w);
    // The level counts hides not yet matched by a show, and the caret is drawn only at 0.
    EXPECT_EQ(s.hideLevel, 1) << "a new caret is hidden";
    EXPECT_EQ(s.bitmap, reinterpret_cast<HBITMAP>(1));
    EXPECT_TRUE(ShowCaret(w));
    s = platform::user::GetCaretState();
    EXPECT_EQ(s.hideLevel, 0);
    EXPECT_TRUE(s.on);
    // Every blink interval flips the caret: off after the first, on again after the second.
    drive.Advance(GetCaretBlinkTime());
    EXPECT_FALSE(platform::user::GetCaretState().on);
    drive.Advance(GetCaretBlinkTime());
    EXPECT_TRUE(platform::user::GetCaretState().on);
    HideCaret(w);
    HideCaret(w);
    // Two hides and one show leave the level at 1, so the caret stays hidden until the next show.
    ShowCaret(w);
    s = platform::user::GetCaretState();
    EXPECT_EQ(s.hideLevel, 1);
    EXPECT_FALSE(s.on);
    ShowCaret(w);
    EXPECT_EQ(platform::user::GetCaretState().hideLevel, 0);
    EXPECT_FALSE(ShowCaret(w)) << "showing a shown caret does not go below zero";
    EXPECT_TRUE(SetCaretPos(5, 6));
    POINT p;
    EXPECT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    SetCaretBlinkTime(200);
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    EXPECT_TRUE(DestroyCaret());
    // Without a caret there is no position to report.
    EXPECT_FALSE(GetCaretPos(&p));
}

TEST_F(Input, CursorPositionClipAndStandardCursors) {
    SetCursorPos(100, 120);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
    RECT clip{10, 10, 50, 50};
    ClipCursor(&clip);
    SetCursorPos(100, 120);
    drive.Idle();
    GetCursorPos(&p);
    // The right and bottom edges of the clip rectangle are exclusive, so 100, 120 is pulled back
    // to 49, 49.
    EXPECT_EQ(p.x, 49);
    EXPECT_EQ(p.y, 49);
    ClipCursor(nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_TRUE(arrow);
    // Standard cursors are shared: loading one again gives the same handle.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCE(1)), nullptr);
    SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
    // ShowCursor returns a counter that starts at 0, and the cursor shows while it is not
    // negative. The second call restores it for later tests.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

}  // namespace

namespace {

class DeadKeys : public UserTest {
protected:
    void TearDown() override {
        // The layout is a global setting, so it goes back to US here; otherwise tests that run
        // later would get dead keys.
        platform::user::SetKeyboardLayout(platform::user::KeyboardLayout::Us);
        UserTest::TearDown();
    }
};

// A dead key sends WM_DEADCHAR with its accent and waits for the next key. The acute accent 0xB4
// and e give 0xE9, and the diaeresis 0xA8 and U give 0xDC.
TEST_F(DeadKeys, DeadKeysComposeAccentedCharacters) {
    platform::user::SetKeyboardLayout(platform::user::KeyboardLayout::UsInternational);
    HWND w = Top();
    SetFocus(w);
    std::vector<std::pair<UINT, int>> got;
    Handlers()[w] = [&](HWND, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (msg == WM_CHAR || msg == WM_DEADCHAR) got.emplace_back(msg, static_cast<int>(wp));
        return false;
    };
    drive.Key(VK_OEM_7);  // ' is dead
    drive.Key('E');
    drive.KeyWith(VK_SHIFT, VK_OEM_7);  // " is dead
    drive.KeyWith(VK_SHIFT, 'U');
    drive.Key(VK_OEM_3);  // ` then a space gives the accent itself
    drive.Key(VK_SPACE);
    // When nothing combines, two WM_CHARs follow: the plain apostrophe, not the accent 0xB4 that
    // the dead character carried, and then the x.
    drive.Key(VK_OEM_7);  // nothing composes with x: both characters
    drive.Key('X');
    std::vector<std::pair<UINT, int>> want = {
        {WM_DEADCHAR, 0xB4}, {WM_CHAR, 0xE9}, {WM_DEADCHAR, 0xA8}, {WM_CHAR, 0xDC}, {WM_DEADCHAR, '`'},
        {WM_CHAR, '`'},      {WM_DEADCHAR, 0xB4}, {WM_CHAR, '\''}, {WM_CHAR, 'x'}};
    EXPECT_EQ(got, want);
}

}  // namespace
