// The user floor's process-wide tables: classes, windows, thread queues.
//
// One lock (the big lock) guards everything here. It is recursive and held
// while window procedures run, so a procedure may call back into the floor;
// it is released only while a loop waits in poll() or a thread waits for a
// reply to a cross-thread send. Posting does not take it: the posted-message
// queues and the handle-to-thread map have their own small locks, so any
// thread can post at any time.
//
// Never keep a Window* across a call that may run a window procedure: the
// procedure may destroy the window. Look the handle up again afterwards.
#pragma once

#include <platform/internal/loop.h>
#include <platform/internal/surface.h>
#include <platform/internal/user_internal.h>
#include <platform/user.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::user {

class TV_INTERNAL BigLock {
public:
    void lock();
    void unlock();
    // Lets go of every level held by this thread; returns how many.
    int releaseAll();
    void reacquire(int depth);

private:
    // A recursive lock of our own: a level taken again by its holder costs
    // no more than a compare, a first level one mutex lock. Only the holder
    // writes its own id, so a thread that reads its id here holds the lock.
    std::mutex mu_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // touched by the holder only
};

BigLock& Big();

struct Locked {
    Locked() { Big().lock(); }
    ~Locked() { Big().unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCSTR menuName = nullptr;  // resource id or points into menuNameText
    std::string menuNameText;
    bool global = false;
    bool system = false;
    std::vector<BYTE> extra;
    int windows = 0;
    bool unregistered = false;
};

struct ScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool shown = false;
    UINT arrowsDisabled = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD thread = 0;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    HMENU menu = nullptr;
    LONG_PTR userData = 0;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    RECT rect{};                 // window rectangle, parent client coordinates
    RECT client{};               // client rectangle, relative to rect's top-left
    std::string text;
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    std::vector<BYTE> extra;
    std::vector<std::pair<std::string, HANDLE>> props;
    // Painting.
    std::vector<RECT> update;  // client coordinates
    bool erase = false;
    bool internalPaint = false;
    bool ncPaint = false;
    bool painting = false;
    bool beganPaint = false;      // BeginPaint ran since WM_PAINT was sent
    bool caretHiddenByPaint = false;
    // State.
    ScrollBarState hbar;
    ScrollBarState vbar;
    RECT normalRect{};
    bool created = false;
    bool destroying = false;
    bool flashed = false;
    HWND lastActivePopup = nullptr;
    std::int64_t raised = 0;           // top-level windows: z-order stamp shared with other processes
    std::shared_ptr<Surface> surface;  // top-level windows only
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    std::function<void()> scheduled;  // internal one-shot work
    DWORD due = 0;
    std::uint64_t order = 0;
};

struct RawInput {
    enum Kind { Key, Mouse, Char } kind = Key;
    UINT vk = 0;
    UINT scan = 0;
    bool extended = false;
    bool down = false;
    bool prevDown = false;  // key: state before this event
    bool alt = false;       // modifier state at event time
    bool ctrl = false;
    bool shift = false;
    WORD buttons = 0;       // MK_* mouse buttons after the event
    int button = -1;        // mouse: -1 move
    POINT pt{};
    DWORD time = 0;
    BYTE ch = 0;
    bool cooked = false;
    std::uint64_t id = 0;
    MSG msg{};  // once cooked
};

struct SentMessage {
    MSG msg{};
    DWORD from = 0;  // the process that sent it, when another one
    LRESULT result = 0;
    bool done = false;
    bool notify = false;  // nobody waits
    std::condition_variable cv;
};

struct Caret {
    HWND owner = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{};
    int hideLevel = 1;
    bool on = false;
    DWORD nextToggle = 0;
};

// A posted message and the process that posted it (0: this one).
struct PostedMessage : MSG {
    DWORD from = 0;
    PostedMessage(const MSG& m, DWORD f = 0) : MSG(m), from(f) {}
};

struct ThreadQueue {
    DWORD thread = 0;
    int wakeFd = -1;
    // Guarded by mu (any thread may post).
    std::mutex mu;
    std::deque<PostedMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    // Whether `sent` holds any, readable without the lock.
    std::atomic<bool> sentWaiting{false};
    std::deque<RawInput> input;
    bool quit = false;
    int quitCode = 0;
    std::uint64_t nextInputId = 1;
    std::uint64_t changes = 0;  // bumped by every post, send and input
    // The owning thread woke its own queue: its next wait does not wait.
    bool selfWoken = false;
    // Guarded by the big lock (the owning thread).
    std::vector<Timer> timers;
    std::uint64_t timerOrder = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    Caret caret;
    BYTE keys[256]{};
    MSG last{};
    DWORD lastFrom = 0;  // the process that posted the message retrieved last (0: this one)
    struct {
        int button = -1;
        HWND hwnd = nullptr;
        DWORD time = 0;
        POINT pt{};
        bool client = false;
    } lastClick;
    std::shared_ptr<SentMessage> inSend;  // cross-thread send being handled

    ~ThreadQueue();
};

// The queue of the calling thread (made on first use) and of another thread.
ThreadQueue& MyQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread);
void WakeQueue(ThreadQueue& q);

// ---- Windows --------------------------------------------------------------------
Window* Find(HWND hwnd);          // null (last error untouched) when not a window
Window* Need(HWND hwnd);          // null with ERROR_INVALID_WINDOW_HANDLE
HWND DesktopHandle();
Window* Desktop();
// Thread of a live window without the big lock (0 when none).
DWORD ThreadOfWindow(HWND hwnd);

HWND AllocHandle(std::unique_ptr<Window> w);
void FreeHandle(HWND hwnd);

bool IsTopLevel(const Window* w);       // parent is the desktop
HWND TopLevelOf(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);  // strict
POINT ClientOriginScreen(const Window* w);
POINT WindowOriginScreen(const Window* w);
RECT ScreenRectOf(const Window* w);
bool IsReallyVisible(const Window* w);  // it and all its ancestors

// Classes.
std::shared_ptr<WindowClass> FindClass(LPCSTR name, HINSTANCE instance);
void EnsureSystemClasses();

// WNDPROC values that fit a LONG.
LONG ProcToken(WNDPROC proc);
WNDPROC ProcFromValue(LONG_PTR value);

// Calls a window procedure (hooks of WH_CALLWNDPROC first).
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Non-client geometry.
RECT DefaultClientRect(HWND hwnd, const RECT& windowRect);  // relative to the window
RECT ScrollBarRect(const Window* w, int bar);                // window coordinates
LRESULT DefaultHitTest(Window* w, POINT screen);
void ApplyClientRect(HWND hwnd);

// Positions (windowpos.cpp).
void SizeAndMoveFromPos(HWND hwnd, const WINDOWPOS* wp);
bool SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
void ZOrderInsert(Window* parent, HWND child, HWND after);

// Painting (paint.cpp).
void InvalidateWindowArea(HWND hwnd, const RECT* clientRect, UINT rdwFlags);
void InvalidateParentArea(HWND hwnd, const RECT& parentRect);
void ResizeSurface(Window* w);
bool FindPaintWindow(ThreadQueue& q, HWND filter, HWND& out);
void DropDcsOf(HWND hwnd);
const PaintBridge* Painting();
void NotifySurface(HWND hwnd);  // tells the presenter a top-level window changed
bool SurfaceObserved();          // the presenter shows the process's windows

// Focus and activation (focus.cpp).
void ActivateWindow(HWND hwnd, int how);  // WA_ACTIVE / WA_CLICKACTIVE
void ActivateOther(HWND leaving);
void WindowGoingAway(HWND hwnd);

// Timers (messages.cpp).
void KillWindowTimers(HWND hwnd);

// Scroll bars (scrollbars.cpp).
void TrackScrollBar(HWND hwnd, int bar, POINT screen);
// Mouse input while a scroll bar press is tracked; true when it was used.
bool ScrollTrackingInput(const MSG& m);

// Caret (caret.cpp).
void CaretBlinkDue(ThreadQueue& q, DWORD now);
bool CaretNextDue(ThreadQueue& q, DWORD& due);
void DestroyCaretOf(HWND hwnd);

// Messages (messages.cpp).
int ProcessSentMessages(ThreadQueue& q);
// Posting on behalf of another process (`from`); PostThreadFrom posts only
// to this process's threads.
bool PostFrom(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD from);
bool PostThreadFrom(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam, DWORD from);
// The next Send on this thread delivers a message of process `from`.
void SendNextFrom(DWORD from);
bool RetrieveForDriver(MSG& out);
bool NextDueForDriver(DWORD& due);

// Dialogs (dialog.cpp). Whether the innermost modal dialog loop running on
// this thread takes `m` (its message filter, its keyboard handling), as that
// loop would before dispatching; false when none runs.
bool ModalDialogTakes(MSG& m);

// Input (input.cpp).
bool CookInput(ThreadQueue& q, RawInput& ev);
void KeyStateOnRetrieve(ThreadQueue& q, const MSG& msg);
void KeyStateOnDrop(ThreadQueue& q, const RawInput& ev);

// Clipboard (clipboard.cpp).
void ClipboardWindowDestroyed(HWND hwnd);

// What a loop under the simulated clock calls when nothing can ever wake it
// (testing/driver.cpp); null when nobody asked.
void (*StuckLoopHandler())();

// The loop (loop.cpp): waits on the wake-up and registered descriptors.
int WaitAndRunDescriptors(ThreadQueue& q, int timeoutMs);
bool HasDescriptors();

// The user atom table shared by class names, registered window messages
// and clipboard formats (0xC000..0xFFFF), names case-insensitive.
ATOM UserAtom(const std::string& name);
bool UserAtomName(ATOM atom, std::string& name);
ATOM FindUserAtom(const std::string& name);

// Windows of other processes.
const WindowDirectoryBridge* Directory();
const WindowDirectoryBridge& SharedDirectory();  // xprocess.cpp
bool IsRemoteHandle(HWND hwnd);
// Another process's window as the directory lists it (false for ours).
bool DescribeRemote(HWND hwnd, RemoteWindowInfo& out);
void TopLevelChanged(HWND hwnd, bool alive);
// Keeps the shared directory's visible flag current (other bridges are told
// only of titles).
void TopLevelShownOrHidden(HWND hwnd);

// Menus (messages to the menus part).
const MenuBridge* Menus();

// A forked child (fork.cpp). The child's only thread carries on the
// thread that forked: its queue, windows and hooks move to the child's
// thread id, with a wake-up descriptor of the child's own. The queues of the
// threads that did not come along are dropped, so that sending to their
// windows fails at once instead of waiting for a reply that never comes.
void LockQueuesForFork();
void UnlockQueuesForFork();
void RebindQueuesAfterFork(DWORD from, DWORD to);
void RebindHooksAfterFork(DWORD from, DWORD to);

// Hooks.
LRESULT RunHooks(int idHook, int code, WPARAM wParam, LPARAM lParam, bool* handled);
bool HasHooks(int idHook);

// Metrics.
int Metric(int index);

// Text helpers.
bool SameText(const char* a, const char* b);
std::string ClassNameOf(LPCSTR name);  // "#123" for atoms
// Copies as much of `text` as fits with its terminator; the length copied.
int CopyText(const std::string& text, LPSTR out, int max);

// The window under a screen point as the mouse finds it (HTTRANSPARENT
// windows pass the point on), with its hit-test code.
HWND MouseTarget(POINT pt, LRESULT& hit);

// Every process's top-level windows, topmost first (windows.cpp).
std::vector<HWND> TopLevelZOrder();

}  // namespace platform::user
