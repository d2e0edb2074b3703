// Round trips of a 7024-byte request block through IPC_SendMessage to a
// window of another process (this program started again as the peer),
// beside plain SendMessage across processes and within one.
#include <tvipc.h>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr char kClass[] = "TvIpcBenchWindow";
constexpr UINT kTouch = WM_USER + 1;  // writes the block's second word, answers its size
constexpr std::uint32_t kBlock = 7024;

LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kTouch) {
        // The plain SendMessage runs pass no block, so they are answered here and measure the
        // message alone.
        if (!lp) return 1;
        auto* b = reinterpret_cast<std::uint32_t*>(lp);
        b[1] += 1;
        // The sender puts the block's size in the first word, so the answer for a full block is
        // 7024.
        return b[0];
    }
    return DefWindowProcA(h, msg, wp, lp);
}

HWND MakeWindow(const char* title) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    RegisterClient(h);
    return h;
}

int RunPeer() {
    // The window must exist before the event is set, because the parent looks it up by title as
    // soon as its wait ends.
    MakeWindow("peer");
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, "tvipc-bench-ready");
    if (!ready || !SetEvent(ready)) return 1;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    return 0;
}

HWND g_local = nullptr;
HWND g_remote = nullptr;

void IpcAcross(benchmark::State& state) {
    // 7024 bytes make 1756 words of four bytes.
    std::vector<std::uint32_t> block(kBlock / 4, 0);
    block[0] = kBlock;
    for (auto _ : state) {
        LRESULT r = 0;
        if (!IPC_SendMessage(g_remote, kTouch, 0, block.data(), &r)) state.SkipWithError("not delivered");
        benchmark::DoNotOptimize(r);
    }
    // Counts the block once in each direction, so an iteration stands for 14048 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock * 2);
}

void IpcWithin(benchmark::State& state) {
    std::vector<std::uint32_t> block(kBlock / 4, 0);
    block[0] = kBlock;
    for (auto _ : state) {
        LRESULT r = 0;
        IPC_SendMessage(g_local, kTouch, 0, block.data(), &r);
        benchmark::DoNotOptimize(r);
    }
}

void SendAcross(benchmark::State& state) {
    // Sends no block, which gives the base cost of crossing processes to set against IpcAcross.
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(g_remote, kTouch, 0, 0));
}

void SendWithin(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(g_local, kTouch, 0, 0));
}

BENCHMARK(IpcAcross)->Name("IPC_SendMessage/7024 bytes/other process");
BENCHMARK(SendAcross)->Name("SendMessage/other process");
BENCHMARK(IpcWithin)->Name("IPC_SendMessage/7024 bytes/same process");
BENCHMARK(SendWithin)->Name("SendMessage/same process");

}  // namespace

int main(int argc, char** argv) {
    // The same program plays both parts; this variable, set only around the spawn below, picks the
    // peer.
    if (std::getenv("TVIPC_BENCH_PEER")) return RunPeer();
    // Named objects and windows of a namespace of the benchmark's own.
    const std::string ns = "tvipc-bench-" + std::to_string(getpid());
    // Set before the event is made and the peer started, so both processes share one namespace and
    // parallel runs stay apart.
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    // Made before the peer starts, since the peer only opens it. Manual reset keeps it signalled
    // even if the peer is ready before the wait begins.
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, "tvipc-bench-ready");
    setenv("TVIPC_BENCH_PEER", "1", 1);
    char self[] = "/proc/self/exe";
    char* args[] = {self, nullptr};
    pid_t peer = -1;
    const bool started = posix_spawn(&peer, self, nullptr, nullptr, args, environ) == 0;
    // The peer already has its own copy of the environment, so removing the variable here does not
    // affect it.
    unsetenv("TVIPC_BENCH_PEER");
    // Gives up after 20 seconds if the peer never reports its window.
    if (!started || WaitForSingleObject(ready, 20000) != WAIT_OBJECT_0) return 1;
    g_local = MakeWindow("local");
    g_remote = FindWindowA(kClass, "peer");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The peer's message loop has no end of its own here, so it is killed and then reaped to leave
    // no zombie.
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    return 0;
}
