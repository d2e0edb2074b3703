#include "state.h"

#include "windowdir.h"

#include <platform/kernel.h>

#include <dlfcn.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::user {

void BigLock::lock() {
    const auto me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
        ++depth_;
        return;
    }
    mu_.lock();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
}

void BigLock::unlock() {
    if (--depth_ == 0) {
        owner_.store(std::thread::id{}, std::memory_order_relaxed);
        mu_.unlock();
    }
}

int BigLock::releaseAll() {
    if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || depth_ == 0) return 0;
    const int depth = depth_;
    depth_ = 0;
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mu_.unlock();
    return depth;
}

void BigLock::reacquire(int depth) {
    if (depth == 0) return;
    mu_.lock();
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = depth;
}

BigLock& Big() {
    static BigLock* lock = new BigLock;
    return *lock;
}

// ---- Thread queues --------------------------------------------------------------

namespace {

struct Queues {
    std::mutex mu;
    std::map<DWORD, std::shared_ptr<ThreadQueue>> byThread;
};

Queues& AllQueues() {
    static Queues* q = new Queues;
    return *q;
}

thread_local std::shared_ptr<ThreadQueue> t_queue;
// The same queue without the shared pointer's indirection, for the hot paths
// (every post and retrieval). The library may be loaded late by any program,
// so this is ordinary dynamic thread-local data, reached through a TLS
// descriptor: one call that answers a fixed offset once the block exists.
thread_local ThreadQueue* t_myQueue = nullptr;

}  // namespace

ThreadQueue::~ThreadQueue() {
    if (wakeFd >= 0) close(wakeFd);
}

ThreadQueue& MyQueue() {
    if (ThreadQueue* q = t_myQueue) return *q;
    if (!t_queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->thread = GetCurrentThreadId();
        q->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        std::lock_guard lk(AllQueues().mu);
        AllQueues().byThread[q->thread] = q;
        t_queue = q;
    }
    t_myQueue = t_queue.get();
    return *t_queue;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
    if (thread == GetCurrentThreadId()) {
        MyQueue();
        return t_queue;
    }
    std::lock_guard lk(AllQueues().mu);
    auto it = AllQueues().byThread.find(thread);
    return it == AllQueues().byThread.end() ? nullptr : it->second;
}

void WakeQueue(ThreadQueue& q) {
    // The thread's own posts (socket notices, the connection library's
    // events) would cost a write and a read of the wake-up descriptor each;
    // the thread is not waiting now, and its next wait looks at the queue.
    if (&q == t_myQueue) {
        q.selfWoken = true;
        return;
    }
    if (q.wakeFd >= 0) {
        std::uint64_t one = 1;
        ssize_t n = write(q.wakeFd, &one, sizeof one);
        (void)n;
    }
}

}  // namespace platform::user

namespace platform::loop {

void Wake(DWORD threadId) {
    using namespace platform::user;
    if (threadId != 0) {
        if (auto q = QueueOf(threadId)) WakeQueue(*q);
        return;
    }
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        std::lock_guard lk(AllQueues().mu);
        for (auto& [id, q] : AllQueues().byThread) all.push_back(q);
    }
    for (auto& q : all) WakeQueue(*q);
}

}  // namespace platform::loop

namespace platform::user {

// ---- The window table -----------------------------------------------------------
// A handle is (tag << 24) | (generation << 16) | slot, where the tag names
// this process in the shared window directory (windowdir.h), so no other
// process's handle ever matches one of ours. Slots are reused only after many
// others were freed, and each reuse bumps the generation, so a stale handle
// finds either nothing or a different generation: never another window.

namespace {

constexpr std::size_t kSlots = 0x10000;
constexpr std::size_t kReuseAfter = 4096;

struct Slot {
    std::uint16_t generation = 0;  // tag << 8 | the 8-bit generation; 0: never used
    unsigned advance = 0;          // reuses of the slot: the generation's distance from the epoch
    DWORD thread = 0;  // mirrored for posting without the big lock
    // generation << 32 | thread, for posters, who read it without a lock.
    std::atomic<std::uint64_t> posting{0};
    std::unique_ptr<Window> window;
};

// Under the table's threadsMu.
void MirrorForPosting(Slot& s) {
    s.posting.store(static_cast<std::uint64_t>(s.generation) << 32 | s.thread, std::memory_order_release);
}

// The slots come in pages made as handles reach them: a program holds a
// few hundred windows, so the whole table (two megabytes) would mostly be
// memory nobody uses. Pages are never freed or moved, so posters on other
// threads read a slot through its page without the big lock.
constexpr std::size_t kPageSlots = 256;
constexpr std::size_t kPages = kSlots / kPageSlots;

struct WindowTable {
    std::mutex threadsMu;  // guards changes of Slot::thread and Slot::posting
    std::atomic<Slot*> pages[kPages] = {};
    std::size_t next = 1;
    std::deque<std::size_t> freed;
    HWND desktop = nullptr;

    // The slot, or null where no handle ever reached its page.
    Slot* Existing(std::size_t slot) const {
        Slot* page = pages[slot / kPageSlots].load(std::memory_order_acquire);
        return page ? page + slot % kPageSlots : nullptr;
    }
    // Under the big lock: the slot, its page made when it is the first.
    Slot& Made(std::size_t slot) {
        std::atomic<Slot*>& page = pages[slot / kPageSlots];
        Slot* p = page.load(std::memory_order_acquire);
        if (!p) {
            p = new Slot[kPageSlots];
            page.store(p, std::memory_order_release);
        }
        return p[slot % kPageSlots];
    }
};

WindowTable& Table() {
    static WindowTable* t = new WindowTable;
    return *t;
}

bool Decode(HWND hwnd, std::size_t& slot, std::uint16_t& generation) {
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    if (value == 0 || value > 0xffffffffu) return false;
    slot = value & 0xffff;
    generation = static_cast<std::uint16_t>(value >> 16);
    return slot != 0 && generation != 0;
}

}  // namespace

HWND AllocHandle(std::unique_ptr<Window> w) {
    auto& t = Table();
    std::size_t slot = 0;
    if (t.next < kSlots) {
        slot = t.next++;
    } else if (t.freed.size() > kReuseAfter || (!t.freed.empty() && t.next >= kSlots)) {
        slot = t.freed.front();
        t.freed.pop_front();
    } else {
        return nullptr;
    }
    auto& s = t.Made(slot);
    // Generations start at the tag's epoch, past those of the tag's earlier
    // owners, so their handles stay dead in this process.
    const unsigned low = (TagEpoch() - 1 + s.advance) % 255 + 1;
    s.generation = static_cast<std::uint16_t>(ProcessTag() << 8 | low);
    auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(s.generation) << 16 | slot);
    w->hwnd = hwnd;
    {
        std::lock_guard lk(t.threadsMu);
        s.thread = w->thread;
        MirrorForPosting(s);
    }
    s.window = std::move(w);
    return hwnd;
}

void FreeHandle(HWND hwnd) {
    std::size_t slot;
    std::uint16_t gen;
    if (!Decode(hwnd, slot, gen)) return;
    auto& t = Table();
    Slot* found = t.Existing(slot);
    if (!found) return;
    auto& s = *found;
    if (s.generation != gen || !s.window) return;
    {
        std::lock_guard lk(t.threadsMu);
        s.thread = 0;
        // The generation takes the low 8 bits; the tag above it stays.
        ++s.advance;
        const unsigned next = (TagEpoch() - 1 + s.advance) % 255 + 1;
        s.generation = static_cast<std::uint16_t>((s.generation & 0xff00) | next);
        MirrorForPosting(s);
    }
    s.window.reset();
    t.freed.push_back(slot);
    NoteGenerationAdvance(s.advance);
}

Window* Find(HWND hwnd) {
    std::size_t slot;
    std::uint16_t gen;
    if (!Decode(hwnd, slot, gen)) return nullptr;
    Slot* found = Table().Existing(slot);
    if (!found) return nullptr;
    auto& s = *found;
    if (s.generation != gen) return nullptr;
    if (!s.window && hwnd == Table().desktop) return nullptr;
    return s.window.get();
}

Window* Need(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void LockQueuesForFork() {
    AllQueues().mu.lock();
    Table().threadsMu.lock();
}

void UnlockQueuesForFork() {
    Table().threadsMu.unlock();
    AllQueues().mu.unlock();
}

void RebindQueuesAfterFork(DWORD from, DWORD to) {
    auto& queues = AllQueues().byThread;
    std::shared_ptr<ThreadQueue> mine;
    if (auto it = queues.find(from); it != queues.end()) mine = it->second;
    queues.clear();
    if (mine) {
        mine->thread = to;
        // The parent's loop still waits on the inherited descriptor.
        if (mine->wakeFd >= 0) close(mine->wakeFd);
        mine->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        queues[to] = mine;
    }
    for (auto& page : Table().pages) {
        Slot* p = page.load(std::memory_order_acquire);
        for (std::size_t i = 0; p && i < kPageSlots; ++i) {
            Slot& s = p[i];
            if (s.thread == from) {
                s.thread = to;
                MirrorForPosting(s);
            }
            if (s.window && s.window->thread == from) s.window->thread = to;
        }
    }
}

DWORD ThreadOfWindow(HWND hwnd) {
    std::size_t slot;
    std::uint16_t gen;
    if (!Decode(hwnd, slot, gen)) return 0;
    const Slot* s = Table().Existing(slot);
    if (!s) return 0;
    const std::uint64_t v = s->posting.load(std::memory_order_acquire);
    return static_cast<std::uint16_t>(v >> 32) == gen ? static_cast<DWORD>(v) : 0;
}

HWND DesktopHandle() {
    auto& t = Table();
    if (!t.desktop) {
        auto w = std::make_unique<Window>();
        auto cls = std::make_shared<WindowClass>();
        cls->name = "#32769";
        cls->atom = 32769;
        cls->proc = DefWindowProcA;
        cls->system = true;
        cls->windows = 1;
        w->cls = cls;
        w->proc = DefWindowProcA;
        w->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP;
        w->rect = {0, 0, Metric(SM_CXSCREEN), Metric(SM_CYSCREEN)};
        w->client = w->rect;
        w->created = true;
        w->thread = 0;
        t.desktop = AllocHandle(std::move(w));
    }
    return t.desktop;
}

Window* Desktop() { return Find(DesktopHandle()); }

bool IsTopLevel(const Window* w) { return w->parent == DesktopHandle(); }

HWND TopLevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent && w->parent != DesktopHandle()) {
        hwnd = w->parent;
        w = Find(hwnd);
    }
    return w ? hwnd : nullptr;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent) {
        if (w->parent == ancestor) return true;
        w = Find(w->parent);
    }
    return false;
}

POINT WindowOriginScreen(const Window* w) {
    POINT p{w->rect.left, w->rect.top};
    const Window* parent = w->parent ? Find(w->parent) : nullptr;
    if (parent && parent->parent) {
        POINT o = ClientOriginScreen(parent);
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

POINT ClientOriginScreen(const Window* w) {
    POINT p = WindowOriginScreen(w);
    p.x += w->client.left;
    p.y += w->client.top;
    return p;
}

RECT ScreenRectOf(const Window* w) {
    POINT o = WindowOriginScreen(w);
    return {o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
}

bool IsReallyVisible(const Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!w->parent) return true;
        w = Find(w->parent);
    }
    return false;
}

// ---- Windows of other processes ---------------------------------------------------

namespace {
const WindowDirectoryBridge* g_directory = nullptr;
}  // namespace

void SetWindowDirectoryBridge(const WindowDirectoryBridge* bridge) {
    Locked lock;
    g_directory = bridge;
}

const WindowDirectoryBridge* Directory() { return g_directory ? g_directory : &SharedDirectory(); }

bool IsRemoteHandle(HWND hwnd) {
    auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    if (v > 0xffffffffu || hwnd == HWND_BROADCAST) return false;
    if (v & kRemoteWindowBit) return true;
    return TagOf(hwnd) != 0 && TagOf(hwnd) != ProcessTag();
}

void TopLevelShownOrHidden(HWND hwnd) {
    if (Directory() != &SharedDirectory()) return;
    Window* w = Find(hwnd);
    if (!w || w->destroying || !IsTopLevel(w)) return;
    SharedDirectory().topLevelChanged(hwnd, true, w->cls ? w->cls->name.c_str() : "", w->text.c_str());
}

bool DescribeRemote(HWND hwnd, RemoteWindowInfo& out) {
    if (!IsRemoteHandle(hwnd)) return false;
    const WindowDirectoryBridge* d = Directory();
    return d->describe && d->describe(hwnd, out);
}

void TopLevelChanged(HWND hwnd, bool alive) {
    const WindowDirectoryBridge* d = Directory();
    if (!d->topLevelChanged) return;
    Window* w = Find(hwnd);
    if (!w || !IsTopLevel(w)) return;
    d->topLevelChanged(hwnd, alive, w->cls ? w->cls->name.c_str() : "", w->text.c_str());
}

// ---- Procedure tokens -------------------------------------------------------------
// GetWindowLong(GWL_WNDPROC) must give a LONG that SetWindowLong and
// CallWindowProc accept later. Procedures are 64-bit addresses, so the
// 32-bit forms trade in tokens 0xFFFF0000 + n that stand for them.

namespace {

constexpr std::uintptr_t kTokenBase = 0xffff0000u;

struct ProcTokens {
    std::vector<WNDPROC> procs;
    std::map<WNDPROC, std::size_t> index;
};

ProcTokens& Tokens() {
    static ProcTokens* t = new ProcTokens;
    return *t;
}

}  // namespace

LONG ProcToken(WNDPROC proc) {
    if (!proc) return 0;
    auto& t = Tokens();
    auto it = t.index.find(proc);
    std::size_t n;
    if (it != t.index.end()) {
        n = it->second;
    } else {
        if (t.procs.size() >= 0xffff) return 0;
        n = t.procs.size();
        t.procs.push_back(proc);
        t.index[proc] = n;
    }
    return static_cast<LONG>(static_cast<DWORD>(kTokenBase + n));
}

WNDPROC ProcFromValue(LONG_PTR value) {
    auto v = static_cast<std::uintptr_t>(value);
    // A token may arrive sign-extended (LONG) or zero-extended (DWORD).
    std::uintptr_t low = v & 0xffffffffu;
    bool signExtended = (v >> 32) == 0xffffffffu;
    if ((v >> 32) == 0 || signExtended) {
        if (low >= kTokenBase) {
            auto& t = Tokens();
            std::size_t n = low - kTokenBase;
            return n < t.procs.size() ? t.procs[n] : nullptr;
        }
        if (signExtended) return nullptr;
        // A small value is a procedure only if code really lies there (a
        // program loaded below 4 GB); a 64-bit address cut to 32 bits is not.
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(v), &info)) return nullptr;
    }
    return reinterpret_cast<WNDPROC>(v);
}

// ---- Text helpers --------------------------------------------------------------------

bool SameText(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return strcasecmp(a, b) == 0;
}

int CopyText(const std::string& text, LPSTR out, int max) {
    if (!out || max <= 0) return 0;
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return static_cast<int>(n);
}

std::string ClassNameOf(LPCSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) {
        std::string atom = std::to_string(reinterpret_cast<std::uintptr_t>(name));
        atom.insert(atom.begin(), '#');
        return atom;
    }
    return name;
}

}  // namespace platform::user
