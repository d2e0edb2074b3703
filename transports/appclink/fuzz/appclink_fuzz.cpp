// A session over a router whose every answer comes from the input: return
// codes, what-received values, request-to-send flags, lengths (also beyond
// the receive buffer) and counts of systems, between polls, sends and
// system queries. Whatever the router says, the link must neither read nor
// write outside its buffers and blocks, and the session must come back to
// the reset state.
#include "tvappclink.h"
#include "tvds5250sim.h"

#include "../../../fuzz/fuzz_drive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The router beside this program (tests/double/provider.cpp), which the
// link loads as "E32APPC.DLL" too.
void (*DoubleQueue)(LONG rc, BYTE what, BYTE rts, WORD length, DWORD count) = nullptr;
void (*DoubleClear)() = nullptr;

HWND g_window = nullptr;

HWND Window() {
    if (!g_window) {
        tvfuzz::MakeDriveC("appclink_fuzz");
        HMODULE router = LoadLibraryA("E32APPC.DLL");
        if (!router) std::abort();
        DoubleQueue = reinterpret_cast<decltype(DoubleQueue)>(GetProcAddress(router, "DoubleQueue"));
        DoubleClear = reinterpret_cast<decltype(DoubleClear)>(GetProcAddress(router, "DoubleClear"));
        if (!DoubleQueue || !DoubleClear) std::abort();
        DWORD out[2] = {};
        if (ActConnDll(0, out, APPC_PROVIDER_ROUTER) != 1) std::abort();
        g_window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0]));
    }
    return g_window;
}

LONG Code(std::uint8_t b) { return (b & 0x80) ? b & 0x1F : 0; }

void Poll(HWND w) { WndProc(w, WM_TIMER, 10, 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HWND w = Window();
    if (size < 1) return 0;
    tvds5250sim::Reset();
    DoubleClear();
    const std::uint8_t flags = data[0];
    // The connect: allocation and prepare-to-receive answer from the input too.
    DoubleQueue(flags & 0x40 ? 3 : 0, 0, 0, 0, 0);
    DoubleQueue(0, 0, 0, 0, 0);
    tvds5250sim::QueueRequestWith(0, APPC_REQ_CONNECT, [flags](APPC_SESSION* r) {
        r->kind = flags & 1 ? 2 : 1;
        r->extended = flags & 2;
        r->routerShort = flags & 4;
        r->modelCode = flags & 8 ? 3 : 2;
        r->routerPrinterType = static_cast<BYTE>(flags >> 4);
        std::strcpy(r->routerSystem, "HOSTA");
        std::memcpy(r->routerDevice, "DEVICENAMEXX", 12);
    });
    WndProc(w, WM_APPC_REQUEST, 0, 0);
    for (std::size_t at = 1; at + 7 <= size; at += 7) {
        const std::uint8_t* p = data + at;
        const WORD length = static_cast<WORD>(p[4] | p[5] << 8);
        switch (p[0] % 4) {
        case 0: DoubleQueue(Code(p[1]), p[2], p[3] & 1, length, p[6]); break;
        case 1: Poll(w); break;
        case 2:
            tvds5250sim::QueueSend(0, std::vector<std::uint8_t>(std::min<WORD>(length, 8200), 0x40), p[3] & 1, length);
            WndProc(w, WM_APPC_REQUEST, 0, 0);
            break;
        case 3: {
            DoubleQueue(Code(p[1]), 0, 0, 0, static_cast<DWORD>(p[6]) << (p[2] % 4));
            APPC_SPECIAL_REQUEST request{};
            request.kind = 1;
            SpecialFunction(&request);
            if (request.count > APPC_MAX_NAMES) std::abort();
            break;
        }
        }
    }
    // Back to the reset state: the turn is given back, then the
    // conversation breaks. The link's own poll thread may hold the session
    // now and then (and take an answer): the step is tried again.
    APPC_SESSION* r = tvds5250sim::Record(0);
    for (int i = 0; i < 400 && r && r->convState != APPC_STATE_RESET; ++i) {
        if (__atomic_load_n(&r->pollBusy, __ATOMIC_SEQ_CST)) {
            Sleep(1);
            continue;
        }
        DoubleClear();
        if (r->convState == APPC_STATE_SEND) {
            DoubleQueue(0, 0, 1, 0, 0);
            DoubleQueue(0, 0, 0, 0, 0);
        } else {
            DoubleQueue(9, 0, 0, 0, 0);
        }
        r->deallocPending = 0;
        r->sendLen = 0;
        Poll(w);
    }
    if (r && r->convState != APPC_STATE_RESET) {
        std::fprintf(stderr, "the session stayed in state %d\n", r->convState);
        std::abort();
    }
    return 0;
}
