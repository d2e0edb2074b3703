// Bytes per second from a loopback peer to the caller: through the
// connection library (socket, Telnet decoding into the caller ring, event
// 16, CONNRead of 4 KiB) and through a plain WinSock read loop of 4 KiB at
// the kernel's default buffers, in the same run; the ratio of the medians is
// printed at the end. Both rates count the bytes on the wire.
//
// The payload holds a doubled IAC in every 64 bytes, which the library's
// receive machine must undouble. Each side's first transfer is a warm-up
// outside the timing; the library's is checked byte for byte, every timed
// transfer by its count. Every transfer has a deadline: a stalled one fails
// the bench (exit status 1) instead of hanging it.
#include "sender.h"

#include <connapi/connapi.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <platform/winsock.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kTotal = 32u << 20;
constexpr std::size_t kUnit = 64;  // 62 letters, then IAC IAC
constexpr std::size_t kBlock = 65536;
constexpr std::size_t kDecoded = kTotal / kUnit * (kUnit - 1);
constexpr int kDeadlineMs = 30000;
constexpr UINT kMsg = 1047;
double g_library = 0, g_plain = 0;
bool g_failed = false;

std::string Block() {
    std::string b;
    for (std::size_t i = 0; b.size() < kBlock; ++i) {
        b += static_cast<char>('a' + i % 26);
        if (b.size() % kUnit == kUnit - 2) b += "\xff\xff";
    }
    return b;
}

// The decoded stream: one block's units, 62 letters and one 0xFF each,
// over and over.
const std::string& DecodedBlock() {
    static const std::string d = [] {
        std::string b = Block(), out;
        for (std::size_t i = 0; i < b.size(); ++i) {
            out += b[i];
            if (b[i] == '\xff') ++i;
        }
        return out;
    }();
    return d;
}

// True when `n` bytes read at `at` of the decoded stream are the right ones.
bool Matches(const char* bytes, std::size_t n, std::size_t at) {
    const std::string& d = DecodedBlock();
    while (n > 0) {
        std::size_t off = at % d.size(), k = std::min(n, d.size() - off);
        if (std::memcmp(bytes, d.data() + off, k) != 0) return false;
        bytes += k;
        at += k;
        n -= k;
    }
    return true;
}

struct Reader {
    WORD id = 0;
    std::size_t got = 0;
    bool closed = false;
    bool check = false;
    bool wrong = false;
};
Reader* g_reader = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kMsg) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (wParam == CONN_NOTIFY_DATA && g_reader) {
        char buf[4096];
        for (;;) {
            int n = sizeof buf;
            if (CONNRead(g_reader->id, buf, &n) != 1 || n <= 0) break;
            if (g_reader->check && !Matches(buf, static_cast<std::size_t>(n), g_reader->got)) g_reader->wrong = true;
            g_reader->got += static_cast<std::size_t>(n);
        }
    } else if (wParam == CONN_NOTIFY_HOST_CLOSED && g_reader) {
        g_reader->closed = true;
    }
    return 0;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    platform::loop::PollDescriptors(10);
}

// One transfer through the library; an empty text when every byte came in
// time (and, when checked, right).
std::string LibraryTransfer(HWND owner, bool check) {
    bench::Sender sender;
    if (!sender.Start(kTotal, Block(), kDeadlineMs)) return "no loopback peer";
    CONNConnectionData b;
    CONNInitConnectionData(1, &b);
    std::strcpy(b.host, "127.0.0.1");
    b.port = sender.port();
    b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
    b.ownerMessage = kMsg;
    b.socketFlags = CONNS_TELNET;
    b.receiveSize = 4096;
    Reader reader;
    reader.check = check;
    g_reader = &reader;
    std::string error;
    if (CONNConnect(1, &b) != 1) {
        error = "connect failed";
    } else {
        reader.id = b.id;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (reader.got < kDecoded && !(reader.closed && CONN_RXUsed(reader.id) == 0)) {
            if (std::chrono::steady_clock::now() > end) {
                error = "deadline passed with " + std::to_string(reader.got) + " bytes read";
                break;
            }
            Pump();
        }
        if (error.empty() && reader.got != kDecoded)
            error = "read " + std::to_string(reader.got) + " bytes, not " + std::to_string(kDecoded);
        if (error.empty() && reader.wrong) error = "the decoded bytes differ from what was sent";
        WORD id = reader.id;
        CONNDisconnect(&id);
    }
    g_reader = nullptr;
    sender.Join();
    return error;
}

void BM_ThroughConnectionLibrary(benchmark::State& state) {
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "BenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    std::string error = LibraryTransfer(owner, true);
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (!error.empty()) break;
        error = LibraryTransfer(owner, false);
        bytes += kTotal;
    }
    if (!error.empty()) {
        g_failed = true;
        state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    DestroyWindow(owner);
    CONNShutdown(&wsa);
}

std::string PlainTransfer(std::size_t* bytes) {
    bench::Sender sender;
    if (!sender.Start(kTotal, Block(), kDeadlineMs)) return "no loopback peer";
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    DWORD wait = kDeadlineMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(sender.port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string error;
    std::size_t got = 0;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "connect failed";
    } else {
        char buf[4096];
        for (;;) {
            int k = recv(s, buf, sizeof buf, 0);
            if (k == SOCKET_ERROR && WSAGetLastError() == WSAETIMEDOUT) error = "deadline passed";
            if (k <= 0) break;
            got += static_cast<std::size_t>(k);
        }
        if (error.empty() && got != kTotal) error = "read " + std::to_string(got) + " bytes";
    }
    closesocket(s);
    sender.Join();
    *bytes += got;
    return error;
}

void BM_PlainSocketLoop(benchmark::State& state) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    std::size_t warm = 0, bytes = 0;
    std::string error = PlainTransfer(&warm);
    for (auto _ : state) {
        if (!error.empty()) break;
        error = PlainTransfer(&bytes);
    }
    if (!error.empty()) {
        g_failed = true;
        state.SkipWithError(error.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    WSACleanup();
}

// Keeps the median rate of each side (the plain rate when there are no
// repetitions).
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end() || r.error_occurred) continue;
            const bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            double& into = r.benchmark_name().find("Library") != std::string::npos ? g_library : g_plain;
            if (aggregate || !medians_) into = it->second;
            if (aggregate) medians_ = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    bool medians_ = false;
};

}  // namespace

BENCHMARK(BM_ThroughConnectionLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_PlainSocketLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_plain > 0 && g_library > 0)
        std::printf("connection library / plain socket loop: %.2f (%.1f MB/s vs %.1f MB/s on the wire, medians)\n",
                    g_library / g_plain, g_library / 1e6, g_plain / 1e6);
    benchmark::Shutdown();
    if (g_failed) std::printf("FAILED: a transfer did not complete in time or came wrong\n");
    return g_failed ? 1 : 0;
}
