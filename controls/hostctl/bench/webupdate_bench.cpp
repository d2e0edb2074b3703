// CFGUpdateFromURL of a 1 MB configuration from a web server on loopback
// (the tests' webpeer.py): the whole update through the control, and the
// session's reads alone with their count. Peak memory is the process's
// largest resident size, in kilobytes.
#include <benchmark/benchmark.h>
#include <framework/afxctl.h>
#include <framework/afxinet.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tvcomtest/container.h>
#include <unistd.h>
#include <webpeer.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The web server and scratch folder that both benchmarks share. The file is written before the
// server starts, and the server stops before its folder is deleted.
struct Peer {
    hostctltest::WebPeer web;
    std::string folder;
    Peer() {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char made[] = "/tmp/hostctl-bench-XXXXXX";
        folder = mkdtemp(made);
        // The registry and drive C of the run are its own.
        setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        // Must be set before the first use of the registry or drive C; both benchmarks therefore
        // ask for ThePeer() before anything else.
        setenv("TARVIC_DRIVE_C", (folder + "/c").c_str(), 1);
        mkdir((folder + "/c").c_str(), 0700);
        // RemoteConfigVersion reads this mark as 2. The lines below avoid the words "error" and
        // "not found", which would make it take the file for an error page.
        std::string body = "; WWW_VERSION(2)\r\n";
        // Stops with the first line that reaches 1 MB, which makes the file 1048597 bytes, 21 more
        // than 1048576.
        for (int i = 0; body.size() < 1024 * 1024; ++i) body += "Key" + std::to_string(i) + "=a line of settings\r\n";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the server starts.
        std::ofstream(folder + "/big.cfg", std::ios::binary) << body;
        if (!web.Start(folder)) std::abort();
    }
    ~Peer() {
        web.Stop();
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string Url() const { return web.Url("/big.cfg"); }
};

// Built on the first call, which both benchmarks make outside their timed loops.
Peer& ThePeer() {
    static Peer peer;
    return peer;
}

// A high-water mark that never falls, so a benchmark's figure includes whatever ran before it in
// the same process.
long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_SessionReads(benchmark::State& state) {
    const std::string url = ThePeer().Url();
    std::unique_ptr<char[]> buffer(new char[64 * 1024]);
    long reads = 0;
    for (auto _ : state) {
        // A new session each round, so opening the connection is part of the time measured.
        CInternetSession session;
        std::unique_ptr<CInternetFile> file(session.OpenURL(url.c_str(), 1, INTERNET_FLAG_TRANSFER_BINARY));
        if (!file) {
            state.SkipWithError("no file");
            return;
        }
        size_t total = 0;
        // GetLength is asked before each read for the amount to fetch, and 0 ends the file. With
        // 64 KB at most per read, the file takes at least 17 reads.
        while (DWORD n = file->GetLength()) {
            UINT got = file->Read(buffer.get(), n < 64 * 1024 ? n : 64 * 1024);
            ++reads;
            total += got;
        }
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(total));
    }
    // kAvgIterations divides the total, so the counter shows reads per download.
    state.counters["reads"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
    state.counters["peak_kb"] = static_cast<double>(PeakKilobytes());
}
BENCHMARK(BM_SessionReads)->Unit(benchmark::kMillisecond);

void BM_UpdateThroughTheControl(benchmark::State& state) {
    const std::string url = ThePeer().Url();
    OleInitialize(nullptr);
    HMODULE module = LoadLibraryA("tvhostctl.ocx");
    // The run's registry starts empty, so the control must register itself before it can be
    // created by name.
    auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module, "DllRegisterServer"));
    if (reg == nullptr || reg() != S_OK) {
        state.SkipWithError("the control does not register");
        return;
    }
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\TCPIP", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The 4 counts the three characters of the path and the terminating zero.
    RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\"), 4);
    RegCloseKey(key);
    auto host = std::make_unique<tvcomtest::Container>();
    host->SetUserMode(FALSE);
    if (host->Create("tvhostctl.tvhostctlCtrl.1") != S_OK) {
        state.SkipWithError("no control");
        return;
    }
    // FALSE leaves the reference with the container, so the driver does not release the control
    // when it goes out of scope.
    COleDispatchDriver control(host->Dispatch(), FALSE);
    const DISPID update = control.GetDispID("CFGUpdateFromURL");
    for (auto _ : state) {
        // An older local copy each time, so that every round downloads.
        state.PauseTiming();
        // DeleteFileA refuses a read-only file, so the attributes are reset first. In the first
        // round there may be no file, and both calls fail without harm.
        SetFileAttributesA("C:\\bench.cfg", FILE_ATTRIBUTE_NORMAL);
        DeleteFileA("C:\\bench.cfg");
        state.ResumeTiming();
        if (FAILED(control.InvokeHelper(update, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_BSTR, url.c_str(),
                                        "bench.cfg"))) {
            state.SkipWithError(control.m_strLastDescription.GetString());
            // Leaves the loop instead of returning, so the clean-up below still runs.
            break;
        }
        state.SetBytesProcessed(state.bytes_processed() + 1024 * 1024);
    }
    state.counters["peak_kb"] = static_cast<double>(PeakKilobytes());
    SetFileAttributesA("C:\\bench.cfg", FILE_ATTRIBUTE_NORMAL);
    DeleteFileA("C:\\bench.cfg");
    // The control has to be gone before COM is shut down.
    host.reset();
    OleUninitialize();
}
BENCHMARK(BM_UpdateThroughTheControl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
