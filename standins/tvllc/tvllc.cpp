// The 802.2 data-link stand-in: a DLEntry with the coax link's command
// numbering and a 2368-byte status block of its own. Units come from the
// scripted host (over the host socket that TVLLC.INI names, or from a test
// in process), are read in 1033-byte pieces, and each is handed to the SNA
// layer's Do_Int (1); a send goes to the host at once.
#include "tvllcsim.h"

#include "snahostwire.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr char kIni[] = "TVLLC.INI";
constexpr std::size_t kStatusBytes = 2368;
constexpr std::size_t kOut = 237, kIn = 1325, kPiece = 1033;
constexpr std::size_t kMaxUnit = 8192;

using DoIntProc = int (*)(int);

struct Unit {
    std::uint8_t lu = 0;
    std::vector<std::uint8_t> piu;
};

struct Llc {
    std::recursive_mutex lock;
    alignas(8) unsigned char sb[kStatusBytes] = {};
    std::deque<Unit> units;
    std::size_t done = 0;  // bytes of the front unit already read
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::uint8_t> openBlock;
    std::map<int, int> results;
    std::vector<int> commands;
    int fd = -1;
    std::thread reader;
    std::atomic<bool> run{false};
};

// Made at first use and freed when the library unloads: a caller that
// loads and frees the library for each use would otherwise leave one Llc
// (and its host socket and reader thread) behind each time.
Llc* g_llc = nullptr;
std::mutex g_llcMade;

Llc& G() {
    std::lock_guard g(g_llcMade);
    if (!g_llc) g_llc = new Llc;
    return *g_llc;
}

void HandOff() {
    HMODULE sna = GetModuleHandleA("TVSNALINK.DLL");
    auto proc = sna ? reinterpret_cast<DoIntProc>(GetProcAddress(sna, MAKEINTRESOURCE(4))) : nullptr;
    if (proc) proc(1);
}

void Push(Llc& l, std::uint8_t lu, std::vector<std::uint8_t> piu) {
    {
        std::lock_guard g(l.lock);
        if (piu.size() > kMaxUnit) piu.resize(kMaxUnit);
        l.units.push_back({lu, std::move(piu)});
    }
    HandOff();
}

// Given its Llc rather than asking G(): the unload joins this thread while
// holding G()'s lock.
void ReaderThread(Llc& l) {
    snawire::Reader reader;
    snawire::Message m;
    while (l.run.load()) {
        if (!reader.Fill(l.fd, 50)) break;
        while (reader.Next(&m)) {
            if (m.type == snawire::kFrame && m.bytes.size() >= 2) {
                Push(l, m.bytes[0], std::vector<std::uint8_t>(m.bytes.begin() + 2, m.bytes.end()));
            } else if (m.type == snawire::kResult && m.bytes.size() == 4) {
                std::lock_guard g(l.lock);
                l.results[m.bytes[0] << 8 | m.bytes[1]] = static_cast<std::int16_t>(m.bytes[2] << 8 | m.bytes[3]);
            }
        }
    }
}

void Disconnect(Llc& l) {
    l.run = false;
    if (l.reader.joinable()) l.reader.join();
    snawire::Close(l.fd);
    l.fd = -1;
}

// With a host socket named, the open connects to it (and fails without it).
bool Connect(Llc& l) {
    char path[MAX_PATH] = {};
    GetPrivateProfileStringA("Host", "Socket", "", path, sizeof path, kIni);
    if (!path[0]) return true;
    if (l.fd >= 0) return true;
    l.fd = snawire::Connect(path);
    if (l.fd < 0) return false;
    snawire::Send(l.fd, snawire::kHello, {1});
    // Results the script set before the open arrive before the hello's answer.
    snawire::Reader reader;
    snawire::Message m;
    for (int i = 0; i < 40; ++i) {
        if (!reader.Fill(l.fd, 50)) break;
        bool ready = false;
        while (reader.Next(&m)) {
            if (m.type == snawire::kHello) ready = true;
            if (m.type == snawire::kResult && m.bytes.size() == 4)
                l.results[m.bytes[0] << 8 | m.bytes[1]] = static_cast<std::int16_t>(m.bytes[2] << 8 | m.bytes[3]);
        }
        if (ready) break;
    }
    l.run = true;
    l.reader = std::thread(ReaderThread, std::ref(l));
    return true;
}

WORD Read(Llc& l) {
    if (l.units.empty()) return 0;
    Unit& u = l.units.front();
    unsigned char* in = l.sb + kIn;
    const std::size_t n = std::min(u.piu.size() - l.done, kPiece);
    in[0] = u.lu;
    in[1] = 0;
    in[2] = 1;
    const WORD len = static_cast<WORD>(n);
    std::memcpy(in + 3, &len, 2);
    if (n) std::memcpy(in + 5, u.piu.data() + l.done, n);
    l.done += n;
    if (l.done < u.piu.size()) return 1;
    l.units.pop_front();
    l.done = 0;
    return 2;
}

void SendUnit(Llc& l) {
    unsigned char* out = l.sb + kOut;
    WORD len;
    std::memcpy(&len, out + 3, 2);
    const std::size_t n = std::min<std::size_t>(len, 267);
    std::vector<std::uint8_t> unit(n + 1);
    unit[0] = out[0];
    std::memcpy(unit.data() + 1, out + 5, n);
    out[2] = 0;
    if (l.fd >= 0) snawire::Send(l.fd, snawire::kFrame, unit);
    if (l.sent.size() < 100000) l.sent.push_back(std::move(unit));
}

}  // namespace

TV_EXTERN_C TVAPI_EXPORT WORD DLEntry(DWORD code, DWORD, void* pointer, DWORD) {
    Llc& l = G();
    std::unique_lock g(l.lock);
    const int c = static_cast<std::int16_t>(code);
    if (l.commands.size() < 100000) l.commands.push_back(c);
    WORD result = 0;
    switch (c) {
    case 26117:
        if (pointer) *static_cast<void**>(pointer) = l.sb;
        break;
    case 26128: {
        if (pointer) {
            const auto* p = static_cast<const std::uint8_t*>(pointer);
            l.openBlock.assign(p, p + 156);
        }
        g.unlock();
        const bool ok = Connect(l);
        g.lock();
        if (!ok) return 1;
        break;
    }
    case 26130: {
        g.unlock();
        Disconnect(l);
        g.lock();
        break;
    }
    case 26131:
        l.units.clear();
        l.done = 0;
        break;
    case 26145: result = Read(l); break;
    case 26148: SendUnit(l); break;
    default: break;
    }
    auto it = l.results.find(c);
    if (it != l.results.end()) result = static_cast<WORD>(it->second);
    return result;
}

namespace {

BOOL WINAPI LlcMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        std::lock_guard g(g_llcMade);
        if (g_llc) Disconnect(*g_llc);
        delete g_llc;
        g_llc = nullptr;
    }
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(LlcMain);

namespace tvllcsim {

void Reset() {
    Llc& l = G();
    Disconnect(l);
    std::lock_guard g(l.lock);
    l.units.clear();
    l.done = 0;
    l.sent.clear();
    l.openBlock.clear();
    l.results.clear();
    l.commands.clear();
}

void QueueUnit(std::uint8_t lu, const std::vector<std::uint8_t>& piu) { Push(G(), lu, piu); }

std::vector<std::vector<std::uint8_t>> TakeSent() {
    Llc& l = G();
    std::lock_guard g(l.lock);
    auto out = std::move(l.sent);
    l.sent.clear();
    return out;
}

std::vector<std::uint8_t> OpenBlock() {
    Llc& l = G();
    std::lock_guard g(l.lock);
    return l.openBlock;
}

void SetResult(int code, int result) {
    Llc& l = G();
    std::lock_guard g(l.lock);
    l.results[code] = result;
}

std::vector<int> Commands() {
    Llc& l = G();
    std::lock_guard g(l.lock);
    return l.commands;
}

unsigned char* StatusBlock() { return G().sb; }

}  // namespace tvllcsim
