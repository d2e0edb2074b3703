// A 50 MB Zmodem receive through the whole path (telnetd on loopback, the
// connection library, the port, the bridge, rz) beside the same programs
// talking straight to each other on a socket pair: what the path costs.
// Ymodem and Xmodem, stop-and-wait, go the same path with the same file:
// each block waits for its answer, so they show what a round trip costs.
#include <tvasciixfer.h>

#include <connapi/connapi.h>
#include <peer/peers.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

// sz in `from` sending big.bin to rz in `to` on a socket pair (direct.cpp).
void RunSzToRz(const std::string& from, const std::string& to);

namespace {

// BENCH_ASCIIXFER_MB makes the file smaller, for a quick look.
const size_t kSize = [] {
    const char* mb = std::getenv("BENCH_ASCIIXFER_MB");
    const long n = mb ? std::atol(mb) : 0;
    return static_cast<size_t>(n > 0 && n <= 50 ? n : 50) * 1024 * 1024;
}();
constexpr UINT kOwnerMsg = 1047;

// A folder with out/big.bin (the host's file) and in/ (where it lands).
const std::string& Folder() {
    // Kept for the whole run: the clean-up at exit still needs it.
    static const std::string& folder = *new std::string([] {
        char name[] = "/tmp/bench-asciixfer-XXXXXX";
        std::string f = mkdtemp(name) ? name : "/tmp";
        mkdir((f + "/out").c_str(), 0755);
        mkdir((f + "/in").c_str(), 0755);
        std::mt19937 rng(5);
        std::string data(kSize, 0);
        for (char& c : data) c = static_cast<char>(rng());
        std::ofstream(f + "/out/big.bin", std::ios::binary).write(data.data(), static_cast<std::streamsize>(kSize));
        // 100 MB of files do not stay behind.
        std::atexit([] {
            for (const char* name : {"/out/big.bin", "/in/big.bin", "/login.sh", "/p.ini", "/out", "/in", ""})
                std::remove((Folder() + name).c_str());
        });
        return f;
    }());
    return folder;
}

off_t Received() {
    struct stat sb {};
    return stat((Folder() + "/in/big.bin").c_str(), &sb) == 0 ? sb.st_size : -1;
}

void Pump(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        platform::loop::PollDescriptors(20);
    }
}

// The host's sender of big.bin and our protocol.
struct Run {
    const char* sender;
    int protocol;
};

void OverTelnetd(benchmark::State& state, Run run) {
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AftBenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "AftBenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const std::string& f = Folder();
    std::string login = f + "/login.sh";
    std::ofstream(login) << "#!/bin/sh\nstty raw -echo\nhead -c 3 >/dev/null\ncd '" << f
                         << "/out' && " << run.sender << " big.bin; for i in 1 2 3 4 5 6; do sleep 0.5; printf OO; done\n";
    chmod(login.c_str(), 0755);
    for (auto _ : state) {
        state.PauseTiming();
        std::remove((f + "/in/big.bin").c_str());
        peers::TelnetServer server;
        server.Start(login);
        CONNConnectionData b;
        CONNInitConnectionData(1, &b);
        std::strcpy(b.host, "127.0.0.1");
        b.port = server.port();
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kOwnerMsg;
        b.socketFlags = CONNS_TELNET | CONNS_BINARY;
        CONNConnect(1, &b);
        WORD id = b.id;
        CONNTelnetCmdTransmitBinary(id, 1, 1);
        CONNTelnetCmdTransmitBinary(id, 0, 1);
        Pump(700);
        int n = 3;
        CONNWrite(id, "go\r", &n);
        AFT_INSTANCE* h = AFT_Create(nullptr);
        AFT_ReadConfig(h, (f + "/p.ini").c_str(), 1);
        // Xmodem names the file it writes; the others a folder.
        const bool named = run.protocol == AFT_PROTO_XMODEM || run.protocol == AFT_PROTO_XMODEM1K;
        std::strcpy(h->Blocks[run.protocol]->RFile, (f + (named ? "/in/big.bin" : "/in")).c_str());
        h->RProtocol = run.protocol;
        state.ResumeTiming();
        int result = AFT_ReceiveFiles(h, id);
        state.PauseTiming();
        if (result != 0 || Received() != static_cast<off_t>(kSize)) state.SkipWithError("the file did not come whole");
        AFT_Destroy(h);
        if (CONNIsValidID(id)) CONNDisconnect(&id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    DestroyWindow(owner);
    CONNShutdown(&wsa);
}

void SzToRzOnASocketPair(benchmark::State& state) {
    const std::string& f = Folder();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove((f + "/in/big.bin").c_str());
        state.ResumeTiming();
        RunSzToRz(f + "/out", f + "/in");
        state.PauseTiming();
        if (Received() != static_cast<off_t>(kSize)) state.SkipWithError("the file did not come whole");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

}  // namespace

BENCHMARK_CAPTURE(OverTelnetd, zmodem, Run{"/usr/bin/sz -b --", AFT_PROTO_ZMODEM})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// The host's sb sends 1 KB blocks only when told (-k); its own 128-byte
// blocks take eight times the round trips.
BENCHMARK_CAPTURE(OverTelnetd, ymodem, Run{"/usr/bin/sb -k -b --", AFT_PROTO_YMODEM})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(OverTelnetd, xmodem1k, Run{"/usr/bin/sx -b -k --", AFT_PROTO_XMODEM1K})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(SzToRzOnASocketPair)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
