// The tree and the connection windows at size: a tree of 10,000 expanded
// items (a paint, a click on the last row, Ctrl+End), and 200 MB from a
// socat sender through a connection whose reader takes every packet, beside
// a plain socket loop, and what the queue holds when the reader takes
// nothing for one second. Every transfer has a deadline.
#include "socatpeer.h"

#include <foundation/connection.h>
#include <foundation/hiertree.h>

#include <platform/internal/loop.h>
#include <platform/internal/user_internal.h>
#include <platform/winsock.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// Measures how a large tree window paints, takes clicks and answers keys, and how fast connection
// windows receive data from a local socat process. The tree runs share one lazily built tree, and
// the connection runs share one owner window, but each transfer starts its own sender and its own
// connection object. Window messages and socket events arrive only while Pump runs, so the
// connection runs call it in a loop until the data is complete or a deadline passes. main destroys
// the shared windows after the last run.
constexpr int kFolders = 100;
constexpr int kLeaves = 99;  // with the folders and the root: 10,000 items
constexpr std::size_t kTotal = 200u << 20;
constexpr int kDeadlineMs = 60000;

// Window messages are drained first, then the platform loop polls the sockets. Code that waits for
// a connection has to keep calling this, because nothing else here delivers its events.
void Pump() {
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
    platform::loop::PollDescriptors(5);
}

struct TreeSetup {
    CWnd host;
    CTVHierTree tree;
    CTVHierTreeItem* root = nullptr;
    TreeSetup() {
        host.CreateEx(0, AfxRegisterWndClass(0), "Bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr);
        tree.Create(nullptr, "tree", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 600), &host, 1);
        root = new CTVHierTreeItem(&tree, "root", TRUE);
        // An item that is still dirty would be sent through OnInitialUpdate by SetCurSel and left
        // busy, and Expand would only note the request. Clearing the flag first makes both act at
        // once.
        root->SetDirty(FALSE);
        // The root is attached and opened before the folders come, so AddItem finds an open parent
        // and counts each folder as shown.
        tree.AttachRoot(root);
        char name[32];
        for (int f = 0; f < kFolders; ++f) {
            // The zero padding makes the text order equal the numeric order, so folder099 sorts
            // last. Each round adds a folder and its 99 leaves, and 100 rounds put 10,000 items
            // under the root.
            std::snprintf(name, sizeof name, "folder%03d", f);
            auto* folder = new CTVHierTreeItem(&tree, name, TRUE);
            folder->SetDirty(FALSE);
            tree.AddItem(folder, root);
            for (int l = 0; l < kLeaves; ++l) {
                std::snprintf(name, sizeof name, "file%03d", l);
                auto* leaf = new CTVHierTreeItem(&tree, name, FALSE);
                leaf->SetDirty(FALSE);
                // Leaves go straight to the folder, which skips the scroll update and repaint that
                // AddItem does for each item. They enter the visible count when Expand opens the
                // folder below.
                folder->AddChild(leaf);
            }
            tree.Expand(folder, 1);
        }
        tree.SetFocus();
    }
};

// The tree is built on the first call and then shared. The benchmarks call this ahead of their
// timed loops, so the building is not measured.
TreeSetup& Tree() {
    static TreeSetup setup;
    return setup;
}

void BM_TreePaint(benchmark::State& state) {
    TreeSetup& t = Tree();
    for (auto _ : state) {
        t.tree.Invalidate();
        // UpdateWindow paints before it returns, so the whole repaint falls inside the iteration.
        t.tree.UpdateWindow();
    }
    state.counters["items"] = t.tree.GetVisibleCount();
}

void BM_TreeClickLastRow(benchmark::State& state) {
    TreeSetup& t = Tree();
    CRect client;
    t.tree.GetClientRect(&client);
    for (auto _ : state) {
        // The press lands 4 pixels above the lower edge of the window. After the first hit
        // SetCurSel finds the same item selected and returns early, so later rounds mostly time
        // the walk in HitDetect.
        t.tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, client.bottom - 4));
        t.tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, client.bottom - 4));
    }
}

void BM_TreeCtrlEnd(benchmark::State& state) {
    TreeSetup& t = Tree();
    platform::user::InjectKey(VK_CONTROL, true);
    // OnKeyDown asks GetKeyState for Ctrl, so the injected key has to be processed before the
    // first WM_KEYDOWN is sent.
    Pump();
    if (!(::GetKeyState(VK_CONTROL) & 0x8000)) state.SkipWithError("Ctrl is not down");
    // Starting from the root makes the check below meaningful: only a working Ctrl+End can move
    // the selection to the last leaf of the last folder.
    t.tree.SetCurSel(t.root);
    t.tree.SendMessage(WM_KEYDOWN, VK_END, 0);
    CTVHierTreeItem* last = t.root->GetTailChild()->GetTailChild();
    if (t.tree.GetCurSel() != last) state.SkipWithError("Ctrl+End did not select the last item");
    for (auto _ : state) {
        // From the root to the last item, and back with Ctrl+Home.
        t.tree.SendMessage(WM_KEYDOWN, VK_HOME, 0);
        t.tree.SendMessage(WM_KEYDOWN, VK_END, 0);
    }
    // This runs after a skip too, since SkipWithError does not return from the function. A key
    // left down would change what later key messages do.
    platform::user::InjectKey(VK_CONTROL, false);
    Pump();
}

// A socat that sends `total` zero bytes to each caller.
bool StartSender(foundtest::Socat& sender, WORD* port, std::size_t total) {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(1, 1), &data) == 0;
    }();
    if (!started) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    // Port 0 lets the system pick a free port, which getsockname reads back. The socket is closed
    // again because socat has to bind that port itself.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    *port = ntohs(a.sin_port);
    return sender.Start({"-u", "OPEN:/dev/zero,readbytes=" + std::to_string(total),
                         "TCP-LISTEN:" + std::to_string(*port) + ",bind=127.0.0.1,reuseaddr,fork"}) &&
           foundtest::WaitListening(*port);
}

// Takes every packet as it arrives.
class Reader : public CTVConnection {
public:
    using CTVConnection::CTVConnection;
    std::size_t got = 0;
    bool take = true;
    LRESULT OnEventRead() override {
        // The base handler moves one packet from the library into the queue. The loop then empties
        // the queue, and each packet that Read hands out is this class's to delete.
        const LRESULT r = CTVConnection::OnEventRead();
        while (take) {
            CPacket* p = Read();
            if (p == nullptr) break;
            got += p->GetSize();
            delete p;
        }
        return r;
    }
};

struct Host {
    CWnd wnd;
    Host() { wnd.CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
};

Host& Owner() {
    static Host host;
    return host;
}

void BM_ConnectionReadsEveryPacket(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        foundtest::Socat sender;
        WORD port = 0;
        if (!StartSender(sender, &port, kTotal)) {
            state.SkipWithError("no socat sender");
            break;
        }
        // The object is never deleted by name: destroying its window makes PostNcDestroy delete
        // it.
        auto* conn = new Reader(&Owner().wnd, FALSE, TV_CONNECTION_MESSAGE);
        conn->Connect(port, "127.0.0.1", 0x8000, 1, 65536, 2048);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (conn->got < kTotal && std::chrono::steady_clock::now() < end) Pump();
        bytes += conn->got;
        const bool complete = conn->got == kTotal;
        // The count is copied out because conn no longer exists after DestroyWindow.
        const std::size_t got = conn->got;
        conn->DestroyWindow();
        if (!complete) {
            const std::string error = "the transfer did not finish in time: " + std::to_string(got) + " bytes";
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_PlainSocketLoop(benchmark::State& state) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    std::size_t bytes = 0;
    for (auto _ : state) {
        foundtest::Socat sender;
        WORD port = 0;
        if (!StartSender(sender, &port, kTotal)) {
            state.SkipWithError("no socat sender");
            break;
        }
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        DWORD wait = kDeadlineMs;
        // Winsock reads this timeout as a DWORD of milliseconds. It limits the wait of each recv,
        // and a recv that runs out returns an error, which ends the loop below.
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::size_t got = 0;
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            static char buf[65536];
            // Zero means the sender closed and a negative value means an error. Both end the loop,
            // and the comparison with kTotal tells a full transfer from a broken one.
            for (int k; (k = recv(s, buf, sizeof buf, 0)) > 0;) got += static_cast<std::size_t>(k);
        }
        closesocket(s);
        bytes += got;
        if (got != kTotal) {
            const std::string error = "the plain transfer did not finish: " + std::to_string(got) + " bytes";
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    WSACleanup();
}

// The reader takes nothing for one second: what the queue then holds.
void BM_QueueWhileNothingIsTaken(benchmark::State& state) {
    for (auto _ : state) {
        foundtest::Socat sender;
        WORD port = 0;
        if (!StartSender(sender, &port, kTotal)) {
            state.SkipWithError("no socat sender");
            break;
        }
        auto* conn = new Reader(&Owner().wnd, FALSE, TV_CONNECTION_MESSAGE);
        conn->take = false;
        // With a receive size of 2048, each packet holds at most 2048 bytes, so the packet count
        // is much higher than 65536 would give.
        conn->Connect(port, "127.0.0.1", 0x8000, 1, 2048, 2048);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) Pump();
        state.counters["queued_bytes"] = static_cast<double>(conn->GetQueuedBytes());
        state.counters["packets"] = conn->GetQueuedPackets();
        // Each packet: its buffer, the object and a list node.
        state.counters["queue_memory"] = static_cast<double>(conn->GetQueuedBytes()) +
                                         conn->GetQueuedPackets() * static_cast<double>(sizeof(CPacket) + 3 * sizeof(void*));
        // OnDestroy disconnects, which also frees every packet still queued.
        conn->DestroyWindow();
    }
}

}  // namespace

BENCHMARK(BM_TreePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeClickLastRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeCtrlEnd)->Unit(benchmark::kMillisecond);
// The iteration count is fixed because each round moves 209,715,200 bytes.
BENCHMARK(BM_ConnectionReadsEveryPacket)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PlainSocketLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QueueWhileNothingIsTaken)->Unit(benchmark::kMillisecond)->Iterations(1);

// The windows go before the process's own teardown, while the loop that
// their sockets are registered with still exists.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The tree is a child of the host, so it goes first, and its OnDestroy deletes the items. If a
    // filter left out the tree runs, this call builds the tree before destroying it.
    Tree().tree.DestroyWindow();
    Tree().host.DestroyWindow();
    Owner().wnd.DestroyWindow();
    for (int i = 0; i < 10; ++i) Pump();
    return 0;
}
