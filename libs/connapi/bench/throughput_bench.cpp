// Bytes per second from a loopback peer to the caller: through the
// connection library (socket, raw buffer, Telnet decoding, caller ring,
// event 16, CONNRead of 4 KiB) and through a plain WinSock read loop of
// 4 KiB in the same run; the ratio is printed at the end.
#include "sender.h"

#include <connapi/connapi.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <platform/winsock.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kTotal = 32u << 20;
constexpr UINT kMsg = 1047;
double g_library = 0, g_plain = 0;

struct Reader {
    WORD id = 0;
    std::size_t got = 0;
    bool closed = false;
};
Reader* g_reader = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kMsg) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (wParam == CONN_NOTIFY_DATA && g_reader) {
        char buf[4096];
        for (;;) {
            int n = sizeof buf;
            if (CONNRead(g_reader->id, buf, &n) != 1 || n <= 0) break;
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

void BM_ThroughConnectionLibrary(benchmark::State& state) {
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "BenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bench::Sender sender;
        if (!sender.Start(kTotal)) state.SkipWithError("no loopback peer");
        CONNConnectionData b;
        CONNInitConnectionData(1, &b);
        std::strcpy(b.host, "127.0.0.1");
        b.port = sender.port();
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kMsg;
        b.socketFlags = CONNS_TELNET;
        b.receiveSize = 4096;
        Reader reader;
        g_reader = &reader;
        if (CONNConnect(1, &b) != 1) state.SkipWithError("connect failed");
        reader.id = b.id;
        while (reader.got < kTotal && !(reader.closed && CONN_RXUsed(reader.id) == 0)) Pump();
        bytes += reader.got;
        WORD id = reader.id;
        CONNDisconnect(&id);
        g_reader = nullptr;
        sender.Join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    DestroyWindow(owner);
    CONNShutdown(&wsa);
}

void BM_PlainSocketLoop(benchmark::State& state) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bench::Sender sender;
        if (!sender.Start(kTotal)) state.SkipWithError("no loopback peer");
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(sender.port());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        char buf[4096];
        for (;;) {
            int k = recv(s, buf, sizeof buf, 0);
            if (k <= 0) break;
            bytes += static_cast<std::size_t>(k);
        }
        closesocket(s);
        sender.Join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    WSACleanup();
}

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            if (r.benchmark_name().find("Library") != std::string::npos) g_library = it->second;
            if (r.benchmark_name().find("Plain") != std::string::npos) g_plain = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_ThroughConnectionLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSocketLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_plain > 0)
        std::printf("connection library / plain socket loop: %.2f (%.1f MB/s vs %.1f MB/s)\n", g_library / g_plain,
                    g_library / 1e6, g_plain / 1e6);
    benchmark::Shutdown();
    return 0;
}
