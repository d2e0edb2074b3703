/*
 * Drives the user interface from a test under a simulated clock. Input helpers queue raw events
 * and then call Idle, which runs PumpOne until no message is left; each message passes the test's
 * own filter, then a running modal dialog, then normal dispatch. Time moves only when Advance or
 * Until steps the clock to the next due moment, so timers run without real waiting. The rest reads
 * results back as text, a window tree or pixels.
 */
#include <platform/testing/driver.h>

#include <platform/internal/loop.h>
#include <platform/kernel.h>

#include "../state.h"

#include <atomic>
#include <sstream>

namespace platform::testing {

using namespace platform::user;

Driver::Driver() {
    platform::loop::SetSimulatedClock(true);
    ResetInputState();
}

// Destroys the process's top-level windows, including ones that were not created through this
// driver.
Driver::~Driver() { DestroyAll(); }

namespace {

// Calls of Later running now, and whether one of them pumped messages.
thread_local int t_laterDepth = 0;
thread_local bool t_pumpedInLater = false;

}  // namespace

// Returns false only when nothing could be retrieved; a message taken by the filter or a dialog,
// and WM_QUIT too, counts as pumped.
bool Driver::PumpOne() {
    if (t_laterDepth > 0) t_pumpedInLater = true;
    MSG m;
    {
        // The lock covers retrieval only and is released before the filter and the window
        // procedures run.
        Locked lock;
        if (!RetrieveForDriver(m)) return false;
    }
    // WM_QUIT belongs to no window, so it is recorded instead of dispatched. Pumping may go on
    // afterwards.
    if (m.message == WM_QUIT) {
        quit_ = true;
        quitCode_ = static_cast<int>(m.wParam);
        return true;
    }
    if (pre_ && pre_(m)) return true;
    // Pumping from inside a modal dialog's loop (a scheduled call while the
    // dialog is up): that loop would have given the message to the dialog
    // first, so Tab, Enter and Escape work as from the dialog's own loop.
    if (ModalDialogTakes(m)) return true;
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return true;
}

// The limit keeps a window that reposts to itself forever from hanging the test.
int Driver::Idle() {
    int n = 0;
    while (n < kMaxMessages && PumpOne()) ++n;
    return n;
}

// Steps from one due time to the next, so each timer runs at its own moment. From 1000 with ms =
// 250 and work due at 1100 and 1300, the clock stops at 1100, then at 1250, and the later work
// stays pending.
int Driver::Advance(DWORD ms) {
    int n = Idle();
    DWORD end = platform::loop::TickCount() + ms;
    while (n < kMaxMessages) {
        DWORD due;
        bool any;
        {
            Locked lock;
            any = NextDueForDriver(due);
        }
        DWORD now = platform::loop::TickCount();
        // The signed difference keeps the order right when the tick count wraps: due 0x10 against
        // end 0xFFFFFFF0 gives +32, so due is later.
        if (!any || static_cast<LONG>(due - end) > 0) {
            if (static_cast<LONG>(end - now) > 0) platform::loop::AdvanceClock(end - now);
            n += Idle();
            break;
        }
        if (static_cast<LONG>(due - now) > 0) platform::loop::AdvanceClock(due - now);
        n += Idle();
    }
    return n;
}

// Checks the condition after each clock step, and once more at the end. With nothing due ahead it
// creeps on by 1 ms, so a condition that depends on the clock alone is still noticed.
bool Driver::Until(const std::function<bool()>& done, DWORD maxMs) {
    Idle();
    if (done()) return true;
    DWORD start = platform::loop::TickCount();
    while (platform::loop::TickCount() - start < maxMs) {
        DWORD due;
        bool any;
        {
            Locked lock;
            any = NextDueForDriver(due);
        }
        DWORD now = platform::loop::TickCount();
        DWORD step = any && static_cast<LONG>(due - now) > 0 ? due - now : 1;
        // Shortens the last step to the limit: with maxMs 100, 90 ms gone and work due in 30, the
        // step becomes 10.
        if (now + step - start > maxMs) step = maxMs - (now - start);
        if (step == 0) step = 1;
        platform::loop::AdvanceClock(step);
        Idle();
        if (done()) return true;
    }
    return done();
}

void Driver::KeyDown(UINT vk) {
    InjectKey(vk, true);
    Idle();
}

void Driver::KeyUp(UINT vk) {
    InjectKey(vk, false);
    Idle();
}

// Both events are queued before any pumping, so the release is already waiting while the press is
// handled. KeyDown followed by KeyUp pumps in between.
void Driver::Key(UINT vk) {
    InjectKey(vk, true);
    InjectKey(vk, false);
    Idle();
}

// The modifier goes down first and up last, so both events of the main key happen while it is
// held.
void Driver::KeyWith(UINT modifierVk, UINT vk) {
    InjectKey(modifierVk, true);
    InjectKey(vk, true);
    InjectKey(vk, false);
    InjectKey(modifierVk, false);
    Idle();
}

void Driver::Type(const std::string& text) {
    for (char c : text) {
        // The low byte is the key, 0x100 means Shift and 0x200 means Ctrl: 0x141 is Shift with key
        // 0x41. A character with no key (-1) is injected directly. Pumping after each character
        // lets a focus change take effect before the next one.
        SHORT k = KeyForChar(static_cast<BYTE>(c));
        if (k == -1) {
            InjectChar(static_cast<BYTE>(c));
            Idle();
            continue;
        }
        bool shift = (k & 0x100) != 0, ctrl = (k & 0x200) != 0;
        UINT vk = static_cast<UINT>(k & 0xff);
        if (ctrl) InjectKey(VK_CONTROL, true);
        if (shift) InjectKey(VK_SHIFT, true);
        InjectKey(vk, true);
        InjectKey(vk, false);
        if (shift) InjectKey(VK_SHIFT, false);
        if (ctrl) InjectKey(VK_CONTROL, false);
        Idle();
    }
}

void Driver::Char(BYTE ch) {
    InjectChar(ch);
    Idle();
}

namespace {

POINT ToScreen(HWND hwnd, POINT client) {
    ClientToScreen(hwnd, &client);
    return client;
}

}  // namespace

void Driver::MoveTo(HWND hwnd, POINT client) {
    InjectMouseMove(ToScreen(hwnd, client));
    Idle();
}

void Driver::Press(HWND hwnd, POINT client, int button) {
    POINT s = ToScreen(hwnd, client);
    InjectMouseMove(s);
    InjectMouseButton(button, true, s);
    Idle();
}

void Driver::Release(HWND hwnd, POINT client, int button) {
    InjectMouseButton(button, false, ToScreen(hwnd, client));
    Idle();
}

void Driver::Click(HWND hwnd, POINT client, int button) {
    // Converted once, before pumping, so a window that moves in answer to the press does not shift
    // the release point.
    POINT s = ToScreen(hwnd, client);
    InjectMouseMove(s);
    InjectMouseButton(button, true, s);
    InjectMouseButton(button, false, s);
    Idle();
}

void Driver::DoubleClick(HWND hwnd, POINT client, int button) {
    POINT s = ToScreen(hwnd, client);
    InjectMouseMove(s);
    InjectMouseButton(button, true, s);
    InjectMouseButton(button, false, s);
    // The driver does not advance the clock between the two presses, so they fall within the
    // double-click time.
    InjectMouseButton(button, true, s);
    InjectMouseButton(button, false, s);
    Idle();
}

void Driver::Drag(HWND hwnd, POINT from, POINT to, int button, int steps) {
    POINT a = ToScreen(hwnd, from), b = ToScreen(hwnd, to);
    InjectMouseMove(a);
    InjectMouseButton(button, true, a);
    Idle();
    // At least one step avoids a division by zero and ensures a move to the end point before the
    // release.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the end: from x = 10 to
        // 30 in 4 steps gives 15, 20, 25, 30.
        POINT p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
        InjectMouseMove(p);
        Idle();
    }
    InjectMouseButton(button, false, b);
    Idle();
}

void Driver::ClickScreen(POINT screen, int button) {
    InjectMouseMove(screen);
    InjectMouseButton(button, true, screen);
    InjectMouseButton(button, false, screen);
    Idle();
}

void Driver::Later(DWORD ms, std::function<void()> fn) {
    Schedule(ms, [fn = std::move(fn)] {
        // Saved and cleared so that this call sees only its own pumping. The two are merged at the
        // end, so when calls nest, an enclosing one also learns that messages were taken and posts
        // its own wake-up.
        const bool outer = t_pumpedInLater;
        t_pumpedInLater = false;
        ++t_laterDepth;
        fn();
        --t_laterDepth;
        // The call runs inside the loop that was waiting (a modal loop's
        // GetMessage): pumping from it may have taken the wake-up that loop
        // needs to see its end (EndDialog's and EndMenu's WM_NULL).
        if (t_pumpedInLater) PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        t_pumpedInLater = outer || t_pumpedInLater;
    });
}

void Driver::AnswerMessageBoxes(MessageBoxPolicy policy) { SetMessageBoxPolicy(std::move(policy)); }

void Driver::AnswerMessageBoxesWith(int id) {
    SetMessageBoxPolicy([id](const MessageBoxRecord&) { return id; });
}

std::vector<MessageBoxRecord> Driver::MessageBoxes() const { return RecordedMessageBoxes(); }

void Driver::DestroyAll() {
    std::vector<HWND> list;
    {
        Locked lock;
        // A copy, because destroying windows changes the desktop's list. One destruction can take
        // others along, such as owned windows, hence the IsWindow check for each.
        list = Desktop()->children;
    }
    for (HWND h : list)
        if (IsWindow(h)) DestroyWindow(h);
    Idle();
}

namespace {
std::atomic<StuckLoopHandler> g_stuckLoop{nullptr};
}  // namespace

void SetStuckLoopHandler(StuckLoopHandler handler) { g_stuckLoop = handler; }

std::string WindowText(HWND hwnd) {
    char buf[4096];
    int n = GetWindowTextA(hwnd, buf, sizeof buf);
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string ClassName(HWND hwnd) {
    char buf[256];
    int n = GetClassNameA(hwnd, buf, sizeof buf);
    return std::string(buf, static_cast<std::size_t>(n > 0 ? n : 0));
}

namespace {

void Dump(HWND hwnd, int depth, std::ostringstream& out) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    // GetParent returns the owner for a popup, so the style is checked first. Child positions are
    // printed relative to the parent's client area and do not change when the top-level window
    // moves; other windows keep screen coordinates.
    HWND parent = (style & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent) {
        POINT p{r.left, r.top};
        ScreenToClient(parent, &p);
        r = {p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    }
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << '"' << ClassName(hwnd) << "\" \""
        << WindowText(hwnd) << "\" (" << r.left << ',' << r.top << ' ' << (r.right - r.left) << 'x'
        << (r.bottom - r.top) << ')';
    if (style & WS_VISIBLE) out << " visible";
    if (style & WS_DISABLED) out << " disabled";
    if (style & WS_CHILD) out << " id=" << GetWindowLongA(hwnd, GWL_ID);
    if (GetFocus() == hwnd) out << " focus";
    out << '\n';
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Dump(c, depth + 1, out);
}

}  // namespace

// Returns a copy sized to the whole window or client area. Parts outside the top-level window's
// surface stay 0, and without a surface or root window the result is empty.
Surface CapturePixels(HWND hwnd, bool clientOnly) {
    Surface out;
    platform::ReadingSurface(hwnd);
    auto s = platform::GetWindowSurface(hwnd);
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!s || !top) return out;
    RECT r, topRect;
    GetWindowRect(top, &topRect);
    if (clientOnly) {
        GetClientRect(hwnd, &r);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetWindowRect(hwnd, &r);
    }
    // The surface starts at the top-level window's corner, so screen coordinates are shifted by
    // it: a left edge at 130 in a window at 100 becomes column 30.
    OffsetRect(&r, -topRect.left, -topRect.top);
    RECT bounds{0, 0, s->width, s->height};
    RECT visible;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.stride = out.width;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    if (!IntersectRect(&visible, &r, &bounds)) return out;
    for (int y = visible.top; y < visible.bottom; ++y)
        for (int x = visible.left; x < visible.right; ++x)
            out.pixels[static_cast<std::size_t>((y - r.top) * out.stride + (x - r.left))] =
                s->pixels[static_cast<std::size_t>(y * s->stride + x)];
    return out;
}

// A null root dumps the top-level windows one after another, topmost first.
std::string DumpWindowTree(HWND root) {
    std::ostringstream out;
    if (root) {
        Dump(root, 0, out);
    } else {
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) Dump(h, 0, out);
    }
    return out.str();
}

}  // namespace platform::testing

namespace platform::user {

// Hands the test's handler to the waiting loop; null until SetStuckLoopHandler has been called.
void (*StuckLoopHandler())() { return platform::testing::g_stuckLoop.load(); }

}  // namespace platform::user
