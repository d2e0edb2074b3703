// SCS records a second from the test host through the printer's panel: each
// record arrives as message 1034, is taken with DSGetUpdate, handed to a
// formatter that does nothing and answered with a positive response, which
// the host waits for before it sends the next.
#include "hostprint.h"

#include <tnhostproc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

int gFormatted = 0;
int NullFormatter() {
    ++gFormatted;
    return 0;
}

// Messages handled; false when none waited.
bool Pump() {
    MSG m;
    bool any = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (g_mainDlg && IsDialogMessageA(g_mainDlg, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return any;
}

void ScsRecords(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    std::string script = "bind\n";
    for (int i = 0; i < records; ++i) script += "scs \"LINE OF PRINT DATA\" 0D 25\nresponse\n";
    g_instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameWndProc;
    wc.hInstance = g_instance;
    wc.lpszClassName = "hostprint_WINDOW";
    RegisterClassA(&wc);
    PRT_SetFormatJobForTest(NullFormatter);
    for (auto _ : state) {
        state.PauseTiming();
        hosttest::TnHost host;
        if (!host.Start(TNHOST, "3287", script, {"--once"})) {
            state.SkipWithError("no test host");
            break;
        }
        PRT_AllocSession();
        PRT_DefaultConfig();
        g_session->initialised = 1;
        PRT_SetField(g_session->connSettings.host, "127.0.0.1");
        PRT_SetField(g_session->connSettings.deviceName, "PRT1");
        g_session->connSettings.port = static_cast<uint16_t>(host.Port());
        g_frame = CreateWindowA("hostprint_WINDOW", "HOSTPRINT", WS_OVERLAPPEDWINDOW, -100, -100, 1, 1, nullptr,
                                nullptr, g_instance, nullptr);
        HWND dlg = CreateDialogParamA(g_instance, "PRINTMAINDLG", nullptr, EmuWndProc, 0);
        gFormatted = 0;
        state.ResumeTiming();
        DSOpenConn(g_session);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto lastMessage = std::chrono::steady_clock::now();
        while (gFormatted < records && std::chrono::steady_clock::now() < deadline) {
            auto now = std::chrono::steady_clock::now();
            if (Pump()) {
                lastMessage = now;
            } else if (now - lastMessage > std::chrono::milliseconds(2)) {
                // The stand-in hands on one record an update and tells the
                // window only when the socket has more; records that came
                // together wait for an update the bench gives in its place.
                PostMessageA(dlg, WM_DS_UPDATE, 0, 0);
                lastMessage = now;
            }
            std::this_thread::yield();
        }
        state.PauseTiming();
        const bool complete = gFormatted >= records;
        DSCloseConn(g_session);
        Pump();
        DestroyWindow(dlg);
        DestroyWindow(g_frame);
        Pump();
        PRT_ReleasePrintBuffer();
        PRT_FreeSession();
        g_mainDlg = nullptr;
        g_frame = nullptr;
        if (!complete) {
            state.SkipWithError(("only " + std::to_string(gFormatted) + " records arrived").c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
    PRT_SetFormatJobForTest(nullptr);
}

}  // namespace

BENCHMARK(ScsRecords)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
