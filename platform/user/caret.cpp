// The system caret: one per thread, blinking from the loop.
#include "state.h"

#include <platform/kernel.h>

namespace platform::user {

namespace {

// Keeps one caret in each thread's queue and one blink time, in milliseconds, for the whole
// process; a blink time of -1 stops the blinking. CaretNextDue tells when the next toggle falls
// and CaretBlinkDue carries it out. A new caret has a hide level of 1 and shows only at 0, so
// ShowCaret must follow CreateCaret. Showing, hiding, moving and blinking paint through Draw,
// which remembers whether the caret is on the screen.
UINT g_blinkTime = 530;

RECT CaretRect(const Caret& c) { return {c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height}; }

void Draw(Caret& c, bool on) {
    // Painting the same state twice is avoided here, so callers need not check first. The state is
    // recorded even when there is nothing to paint with.
    if (c.on == on) return;
    c.on = on;
    const PaintBridge* p = Painting();
    if (p && p->paintCaret && Find(c.owner)) p->paintCaret(c.owner, CaretRect(c), c.bitmap, on);
}

void Restart(Caret& c) { c.nextToggle = platform::loop::TickCount() + g_blinkTime; }

}  // namespace

void CaretBlinkDue(ThreadQueue& q, DWORD now) {
    Caret& c = q.caret;
    if (!c.owner || c.hideLevel > 0 || g_blinkTime == static_cast<UINT>(-1)) return;
    // The signed difference survives the wrap of the tick count: now 0xFFFFFFF0 against a toggle
    // at 0x10 gives -32, not yet due.
    if (static_cast<LONG>(now - c.nextToggle) < 0) return;
    Draw(c, !c.on);
    // Counted from now and not from the missed time, so a late loop toggles once instead of
    // catching up.
    c.nextToggle = now + g_blinkTime;
}

bool CaretNextDue(ThreadQueue& q, DWORD& due) {
    Caret& c = q.caret;
    if (!c.owner || c.hideLevel > 0 || g_blinkTime == static_cast<UINT>(-1)) return false;
    due = c.nextToggle;
    return true;
}

void DestroyCaretOf(HWND hwnd) {
    auto& q = MyQueue();
    // Forgets the caret without painting it away, unlike DestroyCaret.
    if (q.caret.owner == hwnd) q.caret = Caret{};
}

CaretState GetCaretState() {
    Locked lock;
    const Caret& c = MyQueue().caret;
    CaretState s;
    s.owner = c.owner;
    s.bitmap = c.bitmap;
    s.width = c.width;
    s.height = c.height;
    s.pos = c.pos;
    s.hideLevel = c.owner ? c.hideLevel : 0;
    s.on = c.on;
    return s;
}

}  // namespace platform::user

using namespace platform::user;

BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    Locked lock;
    if (!Need(hWnd)) return FALSE;
    auto& q = MyQueue();
    // The old caret must be painted away while its position and size are still known.
    if (q.caret.owner) DestroyCaret();
    Caret& c = q.caret;
    c.owner = hWnd;
    // A null bitmap is a solid caret, (HBITMAP)1 a grey one; either takes
    // the border width when no size is given.
    c.bitmap = hBitmap;
    bool shape = hBitmap == nullptr || hBitmap == reinterpret_cast<HBITMAP>(1);
    c.width = shape && nWidth == 0 ? Metric(SM_CXBORDER) : nWidth;
    c.height = shape && nHeight == 0 ? Metric(SM_CYBORDER) : nHeight;
    c.pos = {0, 0};
    c.hideLevel = 1;
    c.on = false;
    Restart(c);
    return TRUE;
}

BOOL DestroyCaret(void) {
    Locked lock;
    auto& q = MyQueue();
    Caret& c = q.caret;
    if (!c.owner) return FALSE;
    Draw(c, false);
    c = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    Locked lock;
    Caret& c = MyQueue().caret;
    if (!c.owner || (hWnd && hWnd != c.owner)) return FALSE;
    // Hide calls add up: after two HideCaret calls only the second ShowCaret shows the caret, and
    // one more fails.
    if (c.hideLevel == 0) return FALSE;
    if (--c.hideLevel == 0) {
        Draw(c, true);
        Restart(c);
    }
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    Locked lock;
    Caret& c = MyQueue().caret;
    if (!c.owner || (hWnd && hWnd != c.owner)) return FALSE;
    if (c.hideLevel++ == 0) Draw(c, false);
    return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
    Locked lock;
    Caret& c = MyQueue().caret;
    if (!c.owner) return FALSE;
    // A move to the same place does not disturb the blink.
    if (c.pos.x == X && c.pos.y == Y) return TRUE;
    // Comes before the new position is stored, or the old image would be left on the screen.
    Draw(c, false);
    c.pos = {X, Y};
    // A moved caret shows at once and starts a new blink period.
    if (c.hideLevel == 0) {
        Draw(c, true);
        Restart(c);
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint) {
    Locked lock;
    Caret& c = MyQueue().caret;
    if (!c.owner || !lpPoint) return FALSE;
    *lpPoint = c.pos;
    return TRUE;
}

UINT GetCaretBlinkTime(void) {
    Locked lock;
    return g_blinkTime;
}

BOOL SetCaretBlinkTime(UINT uMSeconds) {
    Locked lock;
    g_blinkTime = uMSeconds;
    // Only the calling thread's caret starts a new period; carets of other threads take the new
    // time after their next toggle.
    Restart(MyQueue().caret);
    return TRUE;
}
