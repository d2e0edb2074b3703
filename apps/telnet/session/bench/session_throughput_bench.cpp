// Bytes per second of a 50 MB `cat` on a real Telnet server: through the
// whole session layer into the screen model of a VT100 emulator (event 16,
// message 1092, the Read callback, the emulator byte by byte), and through
// the connection library alone (CONNRead on every data event) in the same
// run; the ratio is printed at the end.
#include "peer/peers.h"

#include "ptrsdefs.h"
#include "porting.h"
#include "tnconn.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnsession.h"

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Measures two receive paths against the same server output. Each benchmark starts a server whose
// login program is a generated script, opens a window for the connection messages, and calls Pump
// until the host has closed and the buffered data is used up. FrameProc and OwnerProc report the
// close through g_closed, which is cleared before each connect. RateReporter copies the finished
// rates into g_session and g_library, from which main prints the ratio. The total is 50 * 2^20 =
// 52,428,800 bytes.
constexpr long long kTotal = 50ll << 20;
// Zero means not measured, as when a filter leaves a benchmark out or it ends with an error.
double g_session = 0, g_library = 0;
bool g_closed = false;

// The host "cats" kTotal bytes of text, then closes.
bool StartServer(peers::TelnetServer& server) {
    // Static, so the script is written once and both benchmarks run the same one.
    static std::string login;
    if (login.empty()) {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array.
        char folder[] = "/tmp/bench-telnet-XXXXXX";
        if (!mkdtemp(folder)) return false;
        login = std::string(folder) + "/cat.sh";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(login) << "#!/bin/sh\nyes 'The quick brown fox jumps over the lazy dog 0123456789' | head -c "
                             << kTotal << "\n";
        chmod(login.c_str(), 0755);
    }
    return peers::IsExecutable(peers::TelnetServer::kProgram) && server.Start(login);
}

LRESULT CALLBACK FrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TN_CONNECTION) {
        // The close is noted here and not passed to the session: the benchmark first drains the
        // remaining data and then disconnects by itself.
        if (wParam == CONN_NOTIFY_HOST_CLOSED) {
            g_closed = true;
            return 0;
        }
        return TN_OnConnectionMessage(window, wParam, lParam);
    }
    if (msg == WM_TN_IDLEWORK) {
        TN_OnIdleWork(window);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// One round only: dispatches the messages already waiting, then polls the descriptors. Callers
// repeat it until their own end condition holds.
void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    platform::loop::PollDescriptors(5);
}

// Each caller needs its own class name, because a name already registered keeps its first window
// procedure. The window is never made visible; it only receives messages.
HWND MakeWindow(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    return CreateWindowExA(0, name, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

void BM_SessionIntoScreenModel(benchmark::State& state) {
    PORTING_InitAppName(nullptr);
    TNSESSION* session = TNINIT_AllocSession(nullptr);
    TN_SetSession(session);
    HWND window = MakeWindow("BenchSessionFrame", FrameProc);
    TNINIT_SetFrameWindow(nullptr, window);
    long long bytes = 0;
    for (auto _ : state) {
        peers::TelnetServer server;
        if (!StartServer(server)) {
            state.SkipWithError("no Telnet server");
            break;
        }
        // The receive buffer is the same size as receiveSize in the library benchmark, so the two
        // rates can be compared.
        const DWORD type = 1, port = server.port(), rx = 4096;
        PORTING_SetSetting(TNSET_CONNECTIONTYPE, &type);
        PORTING_SetSetting(TNSET_HOST, "127.0.0.1");
        PORTING_SetSetting(TNSET_PORT, &port);
        PORTING_SetSetting(TNSET_RXBUFFER, &rx);
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
        g_closed = false;
        if (TN_Connect(window, 0) != 1) {
            state.SkipWithError("connect failed");
            break;
        }
        while (!g_closed || TN_SessionFlags(nullptr, TNSF_TEST, TNS_DATAWAITING)) Pump();
        // Idle work can be left after the last data message; it is run until it reports nothing
        // more, so the time covers all the emulator's work.
        while (TN_OnIdleWork(window)) {
        }
        // Counts what the script sends, not what was seen to arrive, unlike the library benchmark,
        // which adds up its reads.
        bytes += kTotal;
        TN_Disconnect(window, 0, 1);
    }
    state.SetBytesProcessed(bytes);
    PTRSDEFS_UnbindAll();
    DestroyWindow(window);
    // The session is taken out of use before it is freed, so the current session never points at
    // released memory.
    TN_SetSession(nullptr);
    TNINIT_FreeSession(session);
}

struct Reader {
    WORD id = 0;
    long long got = 0;
};
Reader* g_reader = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_TN_CONNECTION) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (wParam == CONN_NOTIFY_DATA && g_reader) {
        char buf[4096];
        for (;;) {
            // Buffer size on the way in and bytes read on the way out, so it is set again for each
            // read.
            int n = sizeof buf;
            if (CONNRead(g_reader->id, buf, &n) != 1 || n <= 0) break;
            g_reader->got += n;
        }
    } else if (wParam == CONN_NOTIFY_HOST_CLOSED) {
        g_closed = true;
    }
    return 0;
}

void BM_ConnectionLibraryAlone(benchmark::State& state) {
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    HWND owner = MakeWindow("BenchConnOwner", OwnerProc);
    long long bytes = 0;
    for (auto _ : state) {
        peers::TelnetServer server;
        if (!StartServer(server)) {
            state.SkipWithError("no Telnet server");
            break;
        }
        CONNConnectionData b;
        CONNInitConnectionData(1, &b);
        std::strcpy(b.host, "127.0.0.1");
        b.port = server.port();
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = WM_TN_CONNECTION;
        b.socketFlags = CONNS_TELNET;
        b.receiveSize = 4096;
        Reader reader;
        g_reader = &reader;
        g_closed = false;
        if (CONNConnect(1, &b) != 1) {
            state.SkipWithError("connect failed");
            break;
        }
        // Set before the first Pump, because OwnerProc reads through this id as soon as data
        // messages are dispatched.
        reader.id = b.id;
        while (!(g_closed && CONN_RXUsed(reader.id) == 0)) Pump();
        bytes += reader.got;
        CONNDisconnect(&reader.id);
        // The reader is local to this pass, so the pointer is cleared before it goes out of scope
        // and a late message finds nothing to write to.
        g_reader = nullptr;
    }
    state.SetBytesProcessed(bytes);
    DestroyWindow(owner);
    CONNShutdown(&wsa);
}

class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // SetBytesProcessed creates this counter; a run without it is passed over and leaves
            // its rate at zero.
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            // The runs are told apart by a word in the function name, so renaming a benchmark can
            // make its rate go missing.
            if (r.benchmark_name().find("Session") != std::string::npos) g_session = it->second;
            if (r.benchmark_name().find("Library") != std::string::npos) g_library = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// One pass is one full transfer. Real time is used because the server works in another process,
// whose share the CPU time of this one would leave out.
BENCHMARK(BM_SessionIntoScreenModel)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ConnectionLibraryAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both rates are needed for the ratio: 30 MB/s through the session against 120 MB/s alone
    // prints 25%.
    if (g_session > 0 && g_library > 0)
        std::printf("session into the screen model: %.1f MB/s, connection library alone: %.1f MB/s (%.0f%%)\n",
                    g_session / 1e6, g_library / 1e6, 100.0 * g_session / g_library);
    benchmark::Shutdown();
    return 0;
}
