// The cost of tracing one packet: the verb entry of a received 256-byte
// packet formatted only (what an untraced session never pays), then written
// the way the trace writes it (the file opened, positioned at its end,
// written and closed per entry), and, beside it, written to a handle kept
// open, which is what keeping the file open would save; and the same entry
// appended to the trace window.
#include "../trace.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace appclink::trace;

void Sandbox() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/appctrace_bench.XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    setenv("TARVIC_DRIVE_C", (dir + "/c").c_str(), 1);
    setenv("TARVIC_NAMESPACE", ("appctrace-bench-" + std::to_string(getpid())).c_str(), 1);
    static std::string folder = dir;
    std::atexit([] {
        if (std::system(("rm -rf '" + folder + "'").c_str()) != 0) {
        }
    });
}

std::unique_ptr<APPC_SESSION> Received() {
    Sandbox();
    auto r = std::make_unique<APPC_SESSION>();
    std::memset(r.get(), 0, sizeof *r);
    for (int i = 0; i < 256; ++i) r->traceCopy[i] = static_cast<BYTE>(i);
    r->traceLength = 256;
    r->code = 3;
    r->convState = APPC_STATE_RECEIVE;
    std::strcpy(r->tracePath, "C:\\BENCH.LOG");
    r->traceDisk = 1;
    HANDLE f = CreateFileA(r->tracePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    return r;
}

void BM_TraceOff(benchmark::State& state) {
    auto r = Received();
    r->traceDisk = 0;
    for (auto _ : state) TraceVerb(*r, nullptr, Verb::ReceiveImmediate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceOff);

void BM_EntryFormatted(benchmark::State& state) {
    auto r = Received();
    for (auto _ : state) benchmark::DoNotOptimize(VerbEntry(*r, Verb::ReceiveImmediate, {}, "12:34:56"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntryFormatted);

void BM_OpenPerEntry(benchmark::State& state) {
    auto r = Received();
    for (auto _ : state) TraceVerb(*r, nullptr, Verb::ReceiveImmediate);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenPerEntry);

void BM_KeptHandle(benchmark::State& state) {
    auto r = Received();
    HANDLE f = CreateFileA(r->tracePath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    SetFilePointer(f, 0, nullptr, FILE_END);
    for (auto _ : state) {
        const std::string entry = VerbEntry(*r, Verb::ReceiveImmediate, {}, TimeNow());
        for (std::size_t at = 0; at < entry.size(); at += kRecordSize) {
            DWORD written = 0;
            WriteFile(f, entry.data() + at, static_cast<DWORD>(kRecordSize), &written, nullptr);
        }
    }
    CloseHandle(f);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeptHandle);

void BM_WindowTrace(benchmark::State& state) {
    auto r = Received();
    r->traceDisk = 0;
    // The link's resources hold the window: it is started by now.
    if (!GetModuleHandleA("TVAPPCLINK.DLL")) {
        state.SkipWithError("the link is not loaded");
        return;
    }
    HWND window = OpenTraceWindow(nullptr);
    if (!window) {
        state.SkipWithError("no trace window");
        return;
    }
    r->traceWindowOn = 1;
    r->traceWindow = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
    for (auto _ : state) TraceVerb(*r, nullptr, Verb::ReceiveImmediate);
    DestroyWindow(window);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindowTrace);

}  // namespace

BENCHMARK_MAIN();
