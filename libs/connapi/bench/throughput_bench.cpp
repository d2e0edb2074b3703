// Bytes per second from a loopback peer to the caller: through the
// connection library (socket, Telnet decoding into the caller ring, event
// 16, CONNRead of 4 KiB) and through a plain WinSock read loop of 4 KiB at
// the kernel's default buffers that undoubles IAC itself, interleaved in one
// run (each round times one transfer of each, the side that goes first
// alternating), so that a change in the machine's load falls on both. Prints
// the median and range of each side's rate, the ratio of the medians, the
// median of the rounds' ratios, and the receiving thread's CPU time per
// transfer. Both rates count the bytes on the wire.
//
// The payload holds a doubled IAC in every 64 bytes. Both sides do the same
// work with what they receive: the decoded bytes go to one consumer, which
// checks every byte of every transfer (warm-ups and timed ones) against what
// was sent and counts them. Each side's first transfer is a warm-up outside
// the timing. Every transfer has a deadline: a stalled or wrong one fails
// the bench (exit status 1) instead of hanging it. The optional argument is
// the number of rounds.
#include "sender.h"

#include <connapi/connapi.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>
#include <platform/winsock.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

namespace {

constexpr std::size_t kTotal = 32u << 20;
constexpr std::size_t kUnit = 64;  // 62 letters, then IAC IAC
constexpr std::size_t kBlock = 65536;
constexpr std::size_t kDecoded = kTotal / kUnit * (kUnit - 1);
constexpr int kDeadlineMs = 30000;
constexpr UINT kMsg = 1047;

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

// Where both sides hand the decoded bytes: checks them against the stream
// sent and counts them.
struct Consumer {
    std::size_t got = 0;
    bool wrong = false;
    void Take(const char* bytes, std::size_t n) {
        if (!Matches(bytes, n, got)) wrong = true;
        got += n;
    }
};

struct Reader {
    WORD id = 0;
    Consumer consumer;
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
            g_reader->consumer.Take(buf, static_cast<std::size_t>(n));
        }
    } else if (wParam == CONN_NOTIFY_HOST_CLOSED && g_reader) {
        g_reader->closed = true;
    }
    return 0;
}

// Runs what is queued; only a turn that found nothing waits for the
// descriptors (at most 10 ms), as a GetMessage loop would. A wait after the
// message that completed the transfer would count an idle 10 ms against
// the library.
void Pump() {
    MSG m;
    bool ran = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        ran = true;
    }
    if (!ran) platform::loop::PollDescriptors(10);
}

// What a transfer's consumer says of it: empty when every byte came, right.
std::string Verdict(const Consumer& c) {
    if (c.got != kDecoded) return "read " + std::to_string(c.got) + " bytes, not " + std::to_string(kDecoded);
    if (c.wrong) return "the decoded bytes differ from what was sent";
    return "";
}

// One transfer through the library; an empty text when every byte came in
// time and right.
std::string LibraryTransfer(HWND owner) {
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
    g_reader = &reader;
    std::string error;
    if (CONNConnect(1, &b) != 1) {
        error = "connect failed";
    } else {
        reader.id = b.id;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (reader.consumer.got < kDecoded && !(reader.closed && CONN_RXUsed(reader.id) == 0)) {
            if (std::chrono::steady_clock::now() > end) {
                error = "deadline passed with " + std::to_string(reader.consumer.got) + " bytes read";
                break;
            }
            Pump();
        }
        if (error.empty()) error = Verdict(reader.consumer);
        WORD id = reader.id;
        CONNDisconnect(&id);
    }
    g_reader = nullptr;
    sender.Join();
    return error;
}

// Undoubles IAC in place in one read's bytes; `held` carries an IAC that
// ended the previous read. Answers the decoded length. The payload holds
// no Telnet command, so every IAC is one of a pair.
std::size_t Undouble(char* bytes, std::size_t n, bool* held) {
    std::size_t in = 0, out = 0;
    if (*held && n > 0) {
        *held = false;
        if (bytes[0] == '\xff') in = 1;
    }
    while (in < n) {
        const void* hit = std::memchr(bytes + in, 0xFF, n - in);
        const std::size_t end = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes) + 1 : n;
        if (out != in) std::memmove(bytes + out, bytes + in, end - in);
        out += end - in;
        in = end;
        if (!hit) break;
        if (in < n)
            ++in;  // the pair's second IAC
        else
            *held = true;
    }
    return out;
}

std::string PlainTransfer() {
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
    Consumer consumer;
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "connect failed";
    } else {
        char buf[4096];
        bool held = false;
        for (;;) {
            int k = recv(s, buf, sizeof buf, 0);
            if (k == SOCKET_ERROR && WSAGetLastError() == WSAETIMEDOUT) error = "deadline passed";
            if (k <= 0) break;
            consumer.Take(buf, Undouble(buf, static_cast<std::size_t>(k), &held));
        }
        if (error.empty()) error = Verdict(consumer);
    }
    closesocket(s);
    sender.Join();
    return error;
}

// One side's figures over the rounds.
struct Side {
    const char* name;
    std::vector<double> rates;  // MB/s on the wire
    std::vector<double> cpu;    // ms of the receiving thread per transfer
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Seconds(const timespec& a, const timespec& b) {
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
}

// Times one transfer: its wall time as a rate, the calling thread's CPU time.
template <typename Fn>
std::string Timed(Side& side, Fn transfer) {
    timespec wall0, cpu0, wall1, cpu1;
    clock_gettime(CLOCK_MONOTONIC, &wall0);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    std::string error = transfer();
    clock_gettime(CLOCK_MONOTONIC, &wall1);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    if (error.empty()) {
        side.rates.push_back(static_cast<double>(kTotal) / Seconds(wall0, wall1) / 1e6);
        side.cpu.push_back(Seconds(cpu0, cpu1) * 1e3);
    }
    return error;
}

void Print(const Side& s) {
    const auto [low, high] = std::minmax_element(s.rates.begin(), s.rates.end());
    std::printf("%-28s %8.1f (%6.1f-%6.1f) %10.1f\n", s.name, Median(s.rates), *low, *high, Median(s.cpu));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // A second argument, "library" or "plain", runs that side alone (for profiling).
    const std::string only = argc > 2 ? argv[2] : "";
    const bool runLibrary = only != "plain", runPlain = only != "library";
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "BenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "BenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Side library{"connection library", {}, {}}, plain{"plain socket loop", {}, {}};
    std::vector<double> ratios;
    // The warm-ups.
    std::string error = runLibrary ? LibraryTransfer(owner) : "";
    if (error.empty() && runPlain) error = PlainTransfer();
    for (int i = 0; i < rounds && error.empty(); ++i) {
        auto one = [&] { return runLibrary ? Timed(library, [&] { return LibraryTransfer(owner); }) : ""; };
        auto other = [&] { return runPlain ? Timed(plain, [] { return PlainTransfer(); }) : ""; };
        error = i % 2 == 0 ? one() : other();
        if (error.empty()) error = i % 2 == 0 ? other() : one();
        if (error.empty() && runLibrary && runPlain) ratios.push_back(library.rates.back() / plain.rates.back());
    }
    DestroyWindow(owner);
    WSACleanup();
    CONNShutdown(&wsa);
    std::printf("%d rounds, interleaved, of one %zu MB transfer a side, 4 KiB reads, a doubled IAC in every %zu bytes\n",
                rounds, kTotal >> 20, kUnit);
    std::printf("%-28s %24s %10s\n", "", "MB/s on the wire (range)", "CPU ms");
    if (!library.rates.empty()) Print(library);
    if (!plain.rates.empty()) Print(plain);
    if (!ratios.empty())
        std::printf("connection library / plain socket loop: %.2f (medians), %.2f (median of the rounds' ratios)\n",
                    Median(library.rates) / Median(plain.rates), Median(ratios));
    if (!error.empty()) {
        std::printf("FAILED: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
