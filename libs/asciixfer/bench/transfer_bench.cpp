// File transfers of 8 MB through the connection library against telnetd on
// loopback running lrzsz (the connection, the port, the bridge, the local
// lrzsz program), each beside the same two programs joined straight to each
// other by socat, in one run: Zmodem, Ymodem and Xmodem-1K,
// each sent to the host and received from it, in rounds (3; the two sides
// of a transfer one after the other, the first side alternating). Every
// received file's SHA-256 is compared with the one sent. Prints each
// transfer's median time and rate over telnetd and direct, the ratio of the
// medians and the range of the rounds' ratios (a block the host's receiver
// throws away costs it seconds, so one round says little); a file that does
// not come whole fails the bench (exit status 1). BENCH_ASCIIXFER_MB gives
// another size, BENCH_ASCIIXFER_ROUNDS another count of rounds; an argument
// picks the transfers whose name holds it.
#include <tvasciixfer.h>

#include <connapi/connapi.h>
#include <peer/peers.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// `sender` and `receiver` joined by socat, run in `folder` (direct.cpp).
bool RunDirectPair(const std::string& sender, const std::string& receiver, const std::string& folder);

namespace {

// A whole number of 1 KB blocks, so that Xmodem pads nothing.
const size_t kSize = [] {
    const char* mb = std::getenv("BENCH_ASCIIXFER_MB");
    const long n = mb ? std::atol(mb) : 0;
    return static_cast<size_t>(n > 0 && n <= 50 ? n : 8) * 1024 * 1024;
}();
const int kRounds = [] {
    const char* r = std::getenv("BENCH_ASCIIXFER_ROUNDS");
    const int n = r ? std::atoi(r) : 0;
    return n > 0 && n <= 20 ? n : 3;
}();
constexpr UINT kOwnerMsg = 1047;

// A folder with out/big.bin (the file sent) and in/ (where it lands).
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
        std::atexit([] {
            for (const char* name : {"/out/big.bin", "/in/big.bin", "/login.sh", "/p.ini", "/out", "/in", ""})
                std::remove((Folder() + name).c_str());
        });
        return f;
    }());
    return folder;
}

std::string Sha256(const std::string& path) {
    const std::string command = "/usr/bin/sha256sum '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    char buf[128] = {};
    const size_t n = fread(buf, 1, 64, p);
    pclose(p);
    return std::string(buf, n);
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct CASE {
    const char* name;
    int protocol;
    bool send;          // ours sends to the host's receiver
    const char* host;   // the host's program, run in out/ (sender) or in/ (receiver)
    const char* sender;    // the direct pair: the sending program, file appended
    const char* receiver;  // and the receiving one, run in in/
};

// Seconds of one transfer through telnetd; negative when it failed.
double OverTelnetd(HWND owner, const CASE& c) {
    const std::string& f = Folder();
    std::remove((f + "/in/big.bin").c_str());
    const std::string login = f + "/login.sh";
    // The host's programs run once we say "go", when binary mode is agreed
    // both ways. telnetd drops what a program wrote last when it flushes its
    // terminal as it ends (lrzsz's closing "OO"): the host says it again a
    // few times, and a receiver's shell stays a moment after it.
    std::ofstream(login) << "#!/bin/sh\nstty raw -echo\nhead -c 3 >/dev/null\ncd '" << f << (c.send ? "/in" : "/out")
                         << "' && " << c.host
                         << (c.send ? "\nsleep 2\n" : "; for i in 1 2 3 4 5 6; do sleep 0.5; printf OO; done\n");
    chmod(login.c_str(), 0755);
    peers::TelnetServer server;
    if (!server.Start(login)) return -1;
    CONNConnectionData b;
    CONNInitConnectionData(1, &b);
    std::strcpy(b.host, "127.0.0.1");
    b.port = server.port();
    b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
    b.ownerMessage = kOwnerMsg;
    b.socketFlags = CONNS_TELNET | CONNS_BINARY;
    // The Telnet program's buffer sizes (its receive and transmit buffer
    // settings' defaults).
    b.receiveSize = 2048;
    b.sendSize = 512;
    if (CONNConnect(1, &b) != 1) return -1;
    WORD id = b.id;
    CONNTelnetCmdTransmitBinary(id, 1, 1);
    CONNTelnetCmdTransmitBinary(id, 0, 1);
    Pump(700);
    int n = 3;
    CONNWrite(id, "go\r", &n);
    AFT_INSTANCE* h = AFT_Create(nullptr);
    AFT_ReadConfig(h, (f + "/p.ini").c_str(), 1);
    // Xmodem names the file it writes; the others a folder.
    const bool named = c.protocol == AFT_PROTO_XMODEM1K;
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    if (c.send) {
        std::strcpy(h->Blocks[c.protocol]->SFile, (f + "/out/big.bin").c_str());
        h->SProtocol = c.protocol;
        result = AFT_SendFiles(h, id);
        // The host's receiver writes its last block as it ends.
        for (int i = 0; i < 100 && Received() != static_cast<off_t>(kSize); ++i) Pump(50);
    } else {
        std::strcpy(h->Blocks[c.protocol]->RFile, (f + (named ? "/in/big.bin" : "/in")).c_str());
        h->RProtocol = c.protocol;
        result = AFT_ReceiveFiles(h, id);
    }
    const double seconds = Since(start);
    AFT_Destroy(h);
    if (CONNIsValidID(id)) CONNDisconnect(&id);
    return result == 0 && Received() == static_cast<off_t>(kSize) ? seconds : -1;
}

double Direct(const CASE& c) {
    const std::string& f = Folder();
    std::remove((f + "/in/big.bin").c_str());
    const auto start = std::chrono::steady_clock::now();
    const bool ended = RunDirectPair(std::string(c.sender) + " " + f + "/out/big.bin", c.receiver, f + "/in");
    const double seconds = Since(start);
    return ended && Received() == static_cast<off_t>(kSize) ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument picks the transfers whose name holds it (for profiling).
    const std::string only = argc > 1 ? argv[1] : "";
    const CASE cases[] = {
        {"Zmodem receive", AFT_PROTO_ZMODEM, false, "/usr/bin/sz -b -- big.bin", "/usr/bin/sz -b", "/usr/bin/rz -b"},
        {"Zmodem send", AFT_PROTO_ZMODEM, true, "/usr/bin/rz -b", "/usr/bin/sz -b", "/usr/bin/rz -b"},
        // lrzsz's sb sends Ymodem's 1 KB blocks only when told (-k), as ours
        // does.
        {"Ymodem receive", AFT_PROTO_YMODEM, false, "/usr/bin/sb -k -b -- big.bin", "/usr/bin/sb -k -b",
         "/usr/bin/rb -b"},
        {"Ymodem send", AFT_PROTO_YMODEM, true, "/usr/bin/rb -b", "/usr/bin/sb -k -b", "/usr/bin/rb -b"},
        {"Xmodem-1K receive", AFT_PROTO_XMODEM1K, false, "/usr/bin/sx -b -k -- big.bin", "/usr/bin/sx -b -k",
         "/usr/bin/rx -b big.bin"},
        {"Xmodem-1K send", AFT_PROTO_XMODEM1K, true, "/usr/bin/rx -b big.bin", "/usr/bin/sx -b -k",
         "/usr/bin/rx -b big.bin"},
    };
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) {
        std::printf("no Telnet server: %s is missing\n", peers::TelnetServer::kProgram);
        return 1;
    }
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AftBenchOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "AftBenchOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const std::string sent = Sha256(Folder() + "/out/big.bin");
    const double mb = static_cast<double>(kSize) / 1e6;
    std::printf("%zu MB a transfer; over telnetd (the connection library, the port, lrzsz) beside the same lrzsz "
                "programs joined by socat\n",
                kSize >> 20);
    std::printf("%-20s %18s %18s %8s %13s  %s\n", "", "telnetd s (MB/s)", "direct s (MB/s)", "ratio", "rounds",
                "SHA-256");
    bool ok = true;
    for (const CASE& c : cases) {
        if (!only.empty() && std::string(c.name).find(only) == std::string::npos) continue;
        std::vector<double> ours, direct, ratios;
        bool equal = true;
        for (int round = 0; round < kRounds && equal; ++round) {
            double o = -1, d = -1;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (round % 2 == 0)) {
                    o = OverTelnetd(owner, c);
                    equal = equal && o > 0 && Sha256(Folder() + "/in/big.bin") == sent;
                } else {
                    d = Direct(c);
                    equal = equal && d > 0 && Sha256(Folder() + "/in/big.bin") == sent;
                }
            }
            if (!equal) break;
            ours.push_back(o);
            direct.push_back(d);
            ratios.push_back(d / o);
        }
        ok = ok && equal;
        if (!equal) {
            std::printf("%-20s DIFFERS OR INCOMPLETE\n", c.name);
            std::fflush(stdout);
            continue;
        }
        const double mo = Median(ours), md = Median(direct);
        std::printf("%-20s %8.2f (%7.2f) %8.2f (%7.2f) %8.2f %6.2f-%-6.2f  equal\n", c.name, mo, mb / mo, md, mb / md,
                    md / mo, *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
        std::fflush(stdout);
    }
    std::printf("ratio: direct seconds / telnetd seconds of the medians (1 = as fast as the direct pair); rounds: "
                "the lowest and highest of the %d rounds' ratios\n",
                kRounds);
    DestroyWindow(owner);
    CONNShutdown(&wsa);
    return ok ? 0 : 1;
}
