// Received chunks of 4 KiB through the terminal API's delivery: to no wait,
// one or ten waits of the terminal, and to a tap whose client reads each
// chunk inside its notification.
#include <tvasciiapi.h>
#include <tvipc.h>
#include <tvtoolbox.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr UINT kNotify = WM_USER + 70;

// Plays the terminal's side of the requests, with the toolbox's matcher behind the wait codes, so
// the timing includes real matching.
LRESULT CALLBACK TerminalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_ATAPI_REQUEST) return DefWindowProcA(h, msg, wp, lp);
    auto* b = reinterpret_cast<ATAPI_DATABLOCK*>(lp);
    switch (wp) {
    case ATAPI_REQ_WAITCREATE: return TVWaitDataCreate();
    // For this code lParam is the wait id itself and not a block, so b must not be dereferenced
    // here.
    case ATAPI_REQ_WAITEND: return TVWaitDataDestroy(static_cast<WORD>(lp));
    case ATAPI_REQ_WAITADDLINE: return TVWaitDataAddLine(static_cast<WORD>(b->id), b->data, 0);
    case ATAPI_REQ_WAITSENDDATA: return TVWaitDataSend(static_cast<WORD>(b->id), b->data, b->length);
    case ATAPI_REQ_DATAGET: {
        int got = 0;
        // The id field holds the bytes wanted for this code. The cap of 6999 keeps the last byte
        // of data free.
        const int r = ATAPITelnetDataGetInternal(h, b->data, std::min(b->id, ATAPI_TEXT_MAX - 1), &got, 1);
        b->length = got;
        return r;
    }
    default: return 0;
    }
}

LRESULT CALLBACK ClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNotify) {
        static char buffer[ATAPI_TEXT_MAX];
        int got = 0;
        // ATAPI_ERR_ARGUMENT also means that more data remains, so the client reads on until
        // another answer comes.
        while (ATAPITelnetDataGet(h, buffer, ATAPI_TEXT_MAX - 1, &got) == ATAPI_ERR_ARGUMENT) {
        }
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

HWND Make(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    // Each benchmark case calls this again with the same names. Registering an existing class
    // fails, and the window is then made from the first registration.
    RegisterClassA(&wc);
    return CreateWindowExA(0, name, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

void Incoming(benchmark::State& state) {
    const int waits = static_cast<int>(state.range(0));
    const bool tap = state.range(1) != 0;
    HWND terminal = Make("AtapiBenchTerminal", TerminalProc);
    HWND client = Make("AtapiBenchClient", ClientProc);
    RegisterClient(terminal);
    std::vector<int> handles;
    for (int i = 0; i < waits; ++i) {
        const int h = ATAPIWaitCreate(terminal);
        // Message 0 means no notification, so these cases measure the matching without a client
        // reading.
        ATAPITelnetDataRegister(terminal, client, 0, 0, 0, h);
        ATAPIWaitAddLine(h, "never arrives", 0);
        handles.push_back(h);
    }
    // Handle -1 registers the client for the data itself, with no wait attached.
    if (tap) ATAPITelnetDataRegister(terminal, client, kNotify, 0, 0, -1);
    std::string chunk(4096, 'x');
    // A newline every 61 bytes gives 68 in the chunk. It otherwise holds only x, so the waits'
    // text is never found and they stay pending for the whole run.
    for (std::size_t i = 0; i < chunk.size(); i += 61) chunk[i] = '\n';
    for (auto _ : state) benchmark::DoNotOptimize(ATAPIIncomingData(terminal, chunk.data(), 4096));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
    // The waits end while the terminal window still exists, because ending one is a request to
    // that window.
    for (int h : handles) {
        ATAPIWaitEnd(h);
        ATAPITelnetDataUnregister(client, h);
    }
    ATAPITelnetDataUnregister(client, -1);
    UnRegisterClient(terminal);
    DestroyWindow(client);
    DestroyWindow(terminal);
}

BENCHMARK(Incoming)->Args({0, 0})->Args({1, 0})->Args({10, 0})->Args({0, 1})->ArgNames({"waits", "tap"});

}  // namespace

BENCHMARK_MAIN();
