// Windows of other processes: the floor's own directory bridge.
//
// Every process with listed windows listens on one abstract Unix stream
// socket named after its namespace and pid. A connection carries requests in
// order: posted messages (no answer) and sent messages (the reply comes back
// on the same connection). Posts from one process to another share one
// connection, so they arrive in the order they were posted; each send has a
// connection of its own, so a receiver that dies closes it and the sender
// fails at once. Peers of another user are refused on both sides.
//
// Only integers cross: wParam and lParam are passed as they are, except that
// WM_COPYDATA's COPYDATASTRUCT and its bytes are copied and handed to the
// receiver as a structure of its own, valid during the call. Pointers in any
// other message are not marshalled and mean nothing in the receiver.
#include "kernel/objectregistry.h"
#include "kernel/userstate.h"
#include "state.h"
#include "windowdir.h"

#include <platform/kernel.h>

#include <platform/testing/remote.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::user {
namespace {

namespace registry = platform::kernel::registry;
namespace userstate = platform::kernel::userstate;

constexpr std::uint32_t kWireMagic = 0x4D575654;  // "TVWM"
constexpr std::uint32_t kMaxCopyData = 16u << 20;
enum : std::uint32_t { kPost = 1, kSend = 2, kPostThread = 3 };  // kPostThread: hwnd holds the thread

struct Request {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint32_t hwnd;
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint64_t copyDataTag;  // COPYDATASTRUCT::dwData
    std::uint32_t dataLength;   // bytes of WM_COPYDATA that follow
    std::uint32_t hasCopyData;  // WM_COPYDATA came with a structure (lParam not null)
};
static_assert(sizeof(Request) == 48);

struct Reply {
    std::uint32_t magic;
    std::uint32_t delivered;  // 0: no such window here
    std::int64_t result;
};
static_assert(sizeof(Reply) == 16);

std::string EndpointName(DWORD pid) { return registry::NamespacePrefix() + "-windows-" + std::to_string(pid); }

// A socket file in the user's own folder, so no other user can bind the
// name first; the peer's credentials are checked on every connection all
// the same.
socklen_t EndpointAddress(DWORD pid, sockaddr_un& a) { return userstate::SocketAddress(EndpointName(pid), a); }

using userstate::PeerIsSameUser;

// Standard messages whose parameters point at memory (text, structures,
// procedures) mean nothing in another process and must not be taken from
// one: the receiver would read or write wherever the number points.
bool CarriesPointer(UINT msg) {
    switch (msg) {
    case WM_CREATE: case WM_SETTEXT: case WM_GETTEXT: case 0x001A /* WM_WININICHANGE */:
    case 0x001B /* WM_DEVMODECHANGE */: case WM_GETMINMAXINFO: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_DELETEITEM: case WM_COMPAREITEM: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED:
    case 0x004E /* WM_NOTIFY */: case 0x0053 /* WM_HELP */: case 0x007C /* WM_STYLECHANGING */:
    case 0x007D /* WM_STYLECHANGED */: case WM_NCCREATE: case WM_NCCALCSIZE: case WM_GETDLGCODE:
    case WM_TIMER: case 0x0213 /* WM_NEXTMENU */: case 0x0214 /* WM_SIZING */: case 0x0216 /* WM_MOVING */:
    case 0x0220 /* WM_MDICREATE */: case 0x0229 /* WM_MDIGETACTIVE */: case 0x0233 /* WM_DROPFILES */:
    case 0x0309 /* WM_PAINTCLIPBOARD */: case 0x030B /* WM_SIZECLIPBOARD */: case 0x030C /* WM_ASKCBFORMATNAME */:
    // Edit, scroll bar, combo box and list box messages that take or fill a buffer or structure.
    case 0x00B0: case 0x00B2: case 0x00B3: case 0x00B4: case 0x00C2: case 0x00C4: case 0x00CB:
    case 0x00E3: case 0x00E9: case 0x00EA:
    case 0x0140: case 0x0143: case 0x0145: case 0x0148: case 0x014A: case 0x014C: case 0x014D: case 0x0152:
    case 0x0158:
    case 0x0180: case 0x0181: case 0x0189: case 0x018C: case 0x018D: case 0x018F: case 0x0191: case 0x0192:
    case 0x0198: case 0x01A2:
        return true;
    default:
        return false;
    }
}

// Connects to the endpoint of `pid`; -1 with the last error set.
int Connect(DWORD pid) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    sockaddr_un a;
    socklen_t len = EndpointAddress(pid, a);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || !PeerIsSameUser(fd)) {
        SetLastError(errno == EAGAIN ? ERROR_NOT_ENOUGH_QUOTA : ERROR_INVALID_WINDOW_HANDLE);
        close(fd);
        return -1;
    }
    return fd;
}

bool IsOurs(HWND hwnd) {
    auto v = reinterpret_cast<std::uintptr_t>(hwnd);
    return v && !(v & kRemoteWindowBit) && TagOf(hwnd) == ProcessTag();
}

// ---- The receiving side ----------------------------------------------------------------

struct Endpoint {
    std::mutex mu;
    pid_t owner = 0;
    int fd = -1;
};

Endpoint& Ep() {
    static auto* e = new Endpoint;
    return *e;
}

// The endpoint's file goes with the process that listens on it (a forked
// child that never bound one leaves its parent's alone).
void RemoveEndpointFile() {
    auto& e = Ep();
    if (e.fd >= 0 && e.owner == getpid()) userstate::Unlink(EndpointName(static_cast<DWORD>(e.owner)));
}

thread_local pid_t t_watching = 0;  // the process whose endpoint this thread's loop watches

struct Inbound {
    pid_t owner = getpid();  // a forked child's copy of the loop leaves the parent's callers alone
    pid_t peer = 0;          // the process at the other end
    int fd = -1;
    int id = 0;
    bool busy = false;  // a request is being handled (nested loops leave it alone)
    bool closed = false;
    std::vector<char> data;
};

Reply Deliver(const Request& r, const char* bytes, pid_t peer) {
    Reply reply{kWireMagic, 0, 0};
    if (CarriesPointer(r.msg)) return reply;
    const auto from = static_cast<DWORD>(peer);
    if (r.kind == kPostThread) {
        reply.delivered = PostThreadFrom(r.hwnd, r.msg, static_cast<WPARAM>(r.wParam), static_cast<LPARAM>(r.lParam),
                                         from);
        return reply;
    }
    HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(r.hwnd));
    if (!IsOurs(h)) return reply;
    if (r.kind == kPost) {
        reply.delivered = PostFrom(h, r.msg, static_cast<WPARAM>(r.wParam), static_cast<LPARAM>(r.lParam), from);
        return reply;
    }
    Locked lock;
    if (!Find(h)) return reply;
    COPYDATASTRUCT cds{};
    LPARAM lParam = static_cast<LPARAM>(r.lParam);
    if (r.msg == WM_COPYDATA) {
        cds.dwData = static_cast<ULONG_PTR>(r.copyDataTag);
        cds.cbData = r.dataLength;
        cds.lpData = r.dataLength ? const_cast<char*>(bytes) : nullptr;
        lParam = r.hasCopyData ? reinterpret_cast<LPARAM>(&cds) : 0;
        // A test driving this program from its own process: answered here,
        // the window never sees it.
        if (r.hasCopyData && cds.dwData == platform::testing::RemoteDriverMessage()) {
            reply.result = platform::testing::AnswerRemoteRequest(h, static_cast<const char*>(cds.lpData), cds.cbData);
            reply.delivered = 1;
            return reply;
        }
    }
    SendNextFrom(from);
    reply.result = SendMessageA(h, r.msg, static_cast<WPARAM>(r.wParam), lParam);
    reply.delivered = 1;
    return reply;
}

void CloseInbound(Inbound& c) {
    if (c.closed) return;
    c.closed = true;
    platform::loop::UnregisterFd(c.id);
    close(c.fd);
}

// Reads what arrived and handles every complete request, in order.
void Progress(const std::shared_ptr<Inbound>& c) {
    if (c->owner != getpid()) {
        CloseInbound(*c);  // only this process's copy of the descriptor
        return;
    }
    if (c->busy || c->closed) return;
    char buf[16384];
    bool eof = false;
    for (;;) {
        ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            c->data.insert(c->data.end(), buf, buf + n);
            if (c->data.size() > sizeof(Request) + kMaxCopyData + sizeof(Request)) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        eof = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    while (c->data.size() >= sizeof(Request)) {
        Request r;
        std::memcpy(&r, c->data.data(), sizeof r);
        if (r.magic != kWireMagic || (r.kind != kPost && r.kind != kSend && r.kind != kPostThread) ||
            r.dataLength > kMaxCopyData || (r.kind != kSend && r.dataLength)) {
            CloseInbound(*c);  // not one of ours: nothing on it can be trusted
            return;
        }
        const std::size_t size = sizeof r + r.dataLength;
        if (c->data.size() < size) break;
        std::vector<char> bytes(c->data.begin() + sizeof r, c->data.begin() + static_cast<std::ptrdiff_t>(size));
        c->data.erase(c->data.begin(), c->data.begin() + static_cast<std::ptrdiff_t>(size));
        if (r.kind == kPost) {
            Deliver(r, nullptr, c->peer);
            continue;
        }
        c->busy = true;
        platform::loop::SetFdEvents(c->id, 0);
        Reply reply = Deliver(r, bytes.data(), c->peer);
        c->busy = false;
        if (c->closed) return;
        platform::loop::SetFdEvents(c->id, POLLIN);
        if (send(c->fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof reply)) {
            CloseInbound(*c);
            return;
        }
    }
    if (eof) CloseInbound(*c);
}

void Accept(int listener) {
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        pid_t peer = 0;
        if (!PeerIsSameUser(fd, &peer)) {
            close(fd);
            continue;
        }
        auto c = std::make_shared<Inbound>();
        c->fd = fd;
        c->peer = peer;
        // The registration keeps the connection alive until it is closed.
        c->id = platform::loop::RegisterQuietFd(fd, POLLIN, [c](int, short) { Progress(c); });
        Progress(c);
    }
}

// Listens for other processes (once per process) and watches the endpoint
// from the calling thread's loop (once per thread). A forked child is not
// in the directory and takes no part.
bool EnsureEndpoint() {
    if (!InDirectory()) return false;
    auto& e = Ep();
    const pid_t me = getpid();
    int fd;
    {
        std::lock_guard lk(e.mu);
        if (e.owner != me) {
            e.owner = me;
            e.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (e.fd >= 0 && (!userstate::Bind(e.fd, EndpointName(static_cast<DWORD>(me))) ||
                              listen(e.fd, SOMAXCONN) != 0)) {
                close(e.fd);
                e.fd = -1;
            } else if (e.fd >= 0) {
                static const bool hooked = std::atexit(RemoveEndpointFile) == 0;
                (void)hooked;
            }
        }
        fd = e.fd;
    }
    if (fd < 0) return false;
    if (t_watching != me) {
        t_watching = me;
        auto id = std::make_shared<int>(0);
        *id = platform::loop::RegisterQuietFd(fd, POLLIN, [id, me](int listener, short) {
            // A forked child's copy of the loop must not take the parent's callers.
            if (getpid() != me) {
                platform::loop::UnregisterFd(*id);
                return;
            }
            Accept(listener);
        });
    }
    return true;
}

// ---- The sending side ------------------------------------------------------------------

struct PostLinks {
    std::mutex mu;
    pid_t owner = 0;
    std::map<DWORD, int> fds;  // by receiving process
};

PostLinks& Links() {
    static auto* l = new PostLinks;
    return *l;
}

// Writes all of `size` bytes, waiting for room a bounded time: a receiver
// that reads nothing for that long is treated as gone.
bool WriteAll(int fd, const char* p, std::size_t size) {
    while (size) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (poll(&pfd, 1, 5000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

Request MakeRequest(std::uint32_t kind, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Request r{};
    r.magic = kWireMagic;
    r.kind = kind;
    r.hwnd = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
    r.msg = msg;
    r.wParam = static_cast<std::uint64_t>(wParam);
    r.lParam = static_cast<std::int64_t>(lParam);
    return r;
}

bool RemotePost(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    ListedWindow target;
    if (!LookUpListed(h, target)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const Request r = MakeRequest(kPost, h, msg, wParam, lParam);
    auto& l = Links();
    std::lock_guard lk(l.mu);
    if (l.owner != getpid()) {
        l.fds.clear();  // a forked child leaves the parent's connections alone
        l.owner = getpid();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = l.fds.find(target.pid);
        if (it == l.fds.end()) {
            int fd = Connect(target.pid);
            if (fd < 0) return false;
            it = l.fds.emplace(target.pid, fd).first;
        }
        if (WriteAll(it->second, reinterpret_cast<const char*>(&r), sizeof r)) return true;
        // The receiver went away (or is a new process with that pid): try a fresh connection once.
        close(it->second);
        l.fds.erase(it);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

struct Outbound {
    std::vector<char> out;
    std::size_t written = 0;
    char reply[sizeof(Reply)]{};
    std::size_t got = 0;
    bool finished = false;
    int id = 0;
};

void OutboundProgress(Outbound& s, int fd, short events) {
    if (s.finished) return;
    if (s.written < s.out.size() && (events & POLLOUT)) {
        ssize_t n = send(fd, s.out.data() + s.written, s.out.size() - s.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) s.written += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) s.finished = true;
        if (s.written == s.out.size()) platform::loop::SetFdEvents(s.id, POLLIN);
    }
    if (events & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = recv(fd, s.reply + s.got, sizeof s.reply - s.got, MSG_DONTWAIT);
        if (n > 0) {
            s.got += static_cast<std::size_t>(n);
            if (s.got == sizeof s.reply) s.finished = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            s.finished = true;  // the receiver ended before it answered
        }
    }
}

std::uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// Sends one request on a connection of its own and waits for the reply,
// handling what others send to this thread meanwhile (from this process and
// from others), so two processes that send to each other at once do not wait
// for ever. timeoutMs < 0: no limit.
bool Exchange(DWORD pid, const Request& r, const char* bytes, int timeoutMs, Reply& reply, bool& timedOut) {
    timedOut = false;
    auto s = std::make_shared<Outbound>();
    s->out.resize(sizeof r + r.dataLength);
    std::memcpy(s->out.data(), &r, sizeof r);
    if (r.dataLength) std::memcpy(s->out.data() + sizeof r, bytes, r.dataLength);
    const int fd = Connect(pid);
    if (fd < 0) return false;

    Locked lock;
    EnsureEndpoint();
    s->id = platform::loop::RegisterQuietFd(fd, POLLIN | POLLOUT,
                                            [s](int f, short events) { OutboundProgress(*s, f, events); });
    auto& q = MyQueue();
    const std::uint64_t deadline = NowMs() + static_cast<std::uint64_t>(timeoutMs < 0 ? 0 : timeoutMs);
    while (!s->finished) {
        if (ProcessSentMessages(q) > 0) continue;
        int wait = -1;
        if (timeoutMs >= 0) {
            const std::uint64_t now = NowMs();
            if (now >= deadline) {
                timedOut = true;
                break;
            }
            wait = static_cast<int>(deadline - now);
        }
        WaitAndRunDescriptors(q, wait);
    }
    platform::loop::UnregisterFd(s->id);
    close(fd);
    if (timedOut) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    std::memcpy(&reply, s->reply, sizeof reply);
    return s->got == sizeof reply && reply.magic == kWireMagic;
}

bool RemoteSend(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT& result, bool& timedOut) {
    timedOut = false;
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    ListedWindow target;
    if (!LookUpListed(h, target)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Request r = MakeRequest(kSend, h, msg, wParam, lParam);
    const char* bytes = nullptr;
    if (msg == WM_COPYDATA && lParam) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds->cbData > kMaxCopyData || (cds->cbData && !cds->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        r.copyDataTag = cds->dwData;
        r.dataLength = cds->cbData;
        r.hasCopyData = 1;
        r.lParam = 0;
        bytes = static_cast<const char*>(cds->lpData);
    }
    Reply reply{};
    if (!Exchange(target.pid, r, bytes, timeoutMs, reply, timedOut)) {
        if (!timedOut) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (!reply.delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    result = static_cast<LRESULT>(reply.result);
    return true;
}

// A thread of another listed process: the post is answered, so a thread
// without a queue there fails the call as on Windows.
bool RemotePostThread(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (CarriesPointer(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    const DWORD pid = ListedProcessOfThread(thread);
    if (!pid || pid == GetCurrentProcessId()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    Request r{};
    r.magic = kWireMagic;
    r.kind = kPostThread;
    r.hwnd = thread;
    r.msg = msg;
    r.wParam = static_cast<std::uint64_t>(wParam);
    r.lParam = static_cast<std::int64_t>(lParam);
    Reply reply{};
    bool timedOut = false;
    if (!Exchange(pid, r, nullptr, 5000, reply, timedOut) || !reply.delivered) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return true;
}

// ---- The bridge -------------------------------------------------------------------------

void OnTopLevelChanged(HWND hwnd, bool alive, const char* className, const char* title) {
    if (!alive) {
        UnlistWindow(hwnd);
        return;
    }
    Window* w = Find(hwnd);
    if (!w || !EnsureEndpoint()) return;
    ListedWindow entry;
    entry.hwnd = hwnd;
    entry.pid = GetCurrentProcessId();
    entry.tid = w->thread ? w->thread : GetCurrentThreadId();
    entry.visible = (w->style & WS_VISIBLE) != 0;
    entry.instance = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w->instance));
    entry.raised = w->raised;
    entry.className = className ? className : "";
    entry.title = title ? title : "";
    ListWindow(entry);
}

bool OnSend(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool timedOut = false;
    return RemoteSend(h, msg, wParam, lParam, -1, result, timedOut);
}

bool OnSendTimeout(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT& result, bool& timedOut) {
    return RemoteSend(h, msg, wParam, lParam, static_cast<int>(std::min<UINT>(timeoutMs, 0x7fffffff)), result,
                      timedOut);
}

bool OnIsWindow(HWND h) {
    ListedWindow w;
    return LookUpListed(h, w);
}

bool OnDescribe(HWND h, RemoteWindowInfo& out) {
    ListedWindow w;
    if (!LookUpListed(h, w)) return false;
    out.processId = w.pid;
    out.threadId = w.tid;
    out.visible = w.visible;
    out.instance = w.instance;
    out.className = w.className;
    out.title = w.title;
    return true;
}

void OnBroadcast(UINT msg, WPARAM wParam, LPARAM lParam) {
    for (const ListedWindow& w : OtherProcessesWindows()) RemotePost(w.hwnd, msg, wParam, lParam);
}

}  // namespace

const WindowDirectoryBridge& SharedDirectory() {
    static const WindowDirectoryBridge bridge = [] {
        WindowDirectoryBridge b;
        b.topLevelChanged = OnTopLevelChanged;
        b.find = FindListed;
        b.post = RemotePost;
        b.send = OnSend;
        b.isWindow = OnIsWindow;
        b.describe = OnDescribe;
        b.sendTimeout = OnSendTimeout;
        b.broadcast = OnBroadcast;
        b.postThread = RemotePostThread;
        return b;
    }();
    return bridge;
}

}  // namespace platform::user
