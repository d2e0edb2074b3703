// What another process of the user may write to this process's endpoint for
// windows: any bytes. The first byte of an input chooses fix-ups so that
// requests also get past the first checks (the wire's mark, a known kind, a
// window of this process, WM_COPYDATA with its bytes, up to and just past
// the largest the wire takes); the rest is a run of requests. A thread
// writes them and reads the replies while this thread's loop serves them.
#include <platform/internal/loop.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The wire's request, as a writer outside the platform lays it out.
struct Request {
    std::uint32_t magic, kind, hwnd, msg;
    std::uint64_t wParam;
    std::int64_t lParam;
    std::uint64_t tag;
    std::uint32_t length, hasCopyData;
};
static_assert(sizeof(Request) == 48);
constexpr std::uint32_t kMark = 0x4D575654;
constexpr std::uint32_t kLargest = 16u << 20;

HWND g_window = nullptr;
sockaddr_un g_address{};
socklen_t g_addressLength = 0;

LRESULT CALLBACK Quiet(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE || msg == WM_CREATE) return DefWindowProcA(h, msg, wp, lp);
    if (msg == WM_COPYDATA && lp) {
        // Every byte handed over is readable.
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        unsigned sum = 0;
        for (DWORD i = 0; i < cds->cbData; ++i) sum += static_cast<const unsigned char*>(cds->lpData)[i];
        return static_cast<LRESULT>(sum);
    }
    return 0;
}

// This process's endpoint, wherever the platform put it: the socket whose
// name ends in "-windows-<pid>", abstract or in the file system.
bool FindEndpoint() {
    const std::string tail = "-windows-" + std::to_string(getpid());
    std::ifstream table("/proc/net/unix");
    for (std::string line; std::getline(table, line);) {
        const std::size_t at = line.rfind(' ');
        if (at == std::string::npos) continue;
        const std::string path = line.substr(at + 1);
        if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) continue;
        g_address = {};
        g_address.sun_family = AF_UNIX;
        if (path[0] == '@') {  // abstract: the name after a NUL
            std::memcpy(g_address.sun_path + 1, path.data() + 1, path.size() - 1);
            g_addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
        } else {
            std::memcpy(g_address.sun_path, path.data(), std::min(path.size(), sizeof g_address.sun_path - 1));
            g_addressLength = sizeof g_address;
        }
        return true;
    }
    return false;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "fuzz-wire-" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Quiet;
    wc.lpszClassName = "WireFuzzTarget";
    RegisterClassA(&wc);
    g_window = CreateWindowExA(0, wc.lpszClassName, "wire", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    for (int i = 0; i < 10 && g_window; ++i) Pump();
    // Another process's way in: a window looked up by name from outside is
    // what makes the endpoint listen, so the target asks as they do.
    if (!g_window || !FindWindowA("WireFuzzTarget", "wire")) std::abort();
    PostMessageA(g_window, WM_NULL, 0, 0);
    Pump();
    if (!FindEndpoint()) std::abort();  // a target that reaches nothing is no target
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t fix = data[0];
    std::vector<char> out;
    std::size_t at = 1;
    while (at < size) {
        Request r{};
        const std::size_t take = std::min(sizeof r, size - at);
        std::memcpy(&r, data + at, take);
        at += take;
        if (fix & 1) r.magic = kMark;
        if (fix & 2) r.kind = 1 + r.kind % 3;
        if (fix & 4) r.hwnd = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(g_window));
        std::vector<char> payload;
        if (fix & 8) {
            r.msg = WM_COPYDATA;
            r.kind = 2;
            r.hasCopyData = 1;
            if ((fix & 0xF8) == 0xF8) {
                // At the largest the wire takes and just past it, zero-filled:
                // seldom, as each costs megabytes through the socket.
                static constexpr std::uint32_t kEdges[] = {1u << 16, kLargest - 1, kLargest, kLargest + 1};
                r.length = kEdges[r.length % 4];
                payload.assign(r.length, 0);
            } else {
                const std::size_t rest = std::min<std::size_t>(r.length % 4096, size - at);
                payload.assign(data + at, data + at + rest);
                at += rest;
                r.length = static_cast<std::uint32_t>(rest);
            }
        }
        const char* p = reinterpret_cast<const char*>(&r);
        out.insert(out.end(), p, p + sizeof r);
        out.insert(out.end(), payload.begin(), payload.end());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&g_address), g_addressLength) != 0) std::abort();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::size_t sent = 0;
        while (sent < out.size()) {
            const ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        shutdown(fd, SHUT_WR);
        char reply[4096];
        while (recv(fd, reply, sizeof reply, 0) > 0) {
        }
        done = true;
    });
    while (!done) {
        Pump();
        platform::loop::PollDescriptors(1);
    }
    writer.join();
    close(fd);
    Pump();
    return 0;
}
