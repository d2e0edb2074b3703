// The shared tables may hold anything: any process of the user can map the
// section and write it. The input fills the section byte for byte, then the
// calls on waits and taps run over it with handles from the rest.
#include <tvasciiapi.h>

#include <tvtoolbox.h>

#include <cstdint>
#include <cstring>

namespace {

int g_nextId = 1;

LRESULT CALLBACK TerminalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ATAPI_REQUEST) {
        switch (wp) {
        case ATAPI_REQ_WAITCREATE: return g_nextId;
        case ATAPI_REQ_DATAGET: {
            auto* b = reinterpret_cast<ATAPI_DATABLOCK*>(lp);
            int got = 0;
            const int r = ATAPITelnetDataGetInternal(h, b->data, 16, &got, 1);
            b->length = got;
            return r;
        }
        default: return 0;
        }
    }
    return DefWindowProcA(h, msg, wp, lp);
}

HWND Terminal() {
    static HWND w = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TerminalProc;
        wc.lpszClassName = "AtapiFuzzTerminal";
        RegisterClassA(&wc);
        return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return w;
}

ATAPI_SHAREDDATA* Section() {
    static ATAPI_SHAREDDATA* s = [] {
        HANDLE m = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, ATAPI_SECTION_NAME);
        return m ? static_cast<ATAPI_SHAREDDATA*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ATAPI_SHAREDDATA)))
                 : nullptr;
    }();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ATAPI_SHAREDDATA* s = Section();
    HWND t = Terminal();
    if (!s || !t) return 0;
    std::memset(s, 0, sizeof *s);
    const std::size_t n = std::min(size, sizeof *s);
    std::memcpy(s, data, n);
    // The windows in the records may be this terminal.
    for (auto& r : s->taps) {
        if (r.client & 1) r.client = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(t));
        if (r.terminal & 1) r.terminal = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(t));
    }
    const std::uint8_t* rest = data + n;
    const std::size_t left = size - n;
    auto handle = [&](std::size_t i) {
        return left > i ? static_cast<int>(rest[i]) - 8 : static_cast<int>(i);
    };
    g_nextId = handle(0) + 8;
    const int h = ATAPIWaitCreate(t);
    ATAPITelnetDataRegister(t, t, WM_USER + 1, 0, 0, handle(1));
    ATAPIWaitAddLine(handle(2), "login:", 0);
    ATAPIIncomingData(t, "host login: ", 12);
    ATAPIWaitForText(handle(3));
    ATAPIWaitSendData(h, "x\0y", 3);
    char buffer[32];
    int got = 0;
    ATAPITelnetDataGet(t, buffer, sizeof buffer - 1, &got);
    ATAPIWaitEnd(handle(4));
    ATAPITelnetDataUnregister(t, handle(5));
    ATAPITelnetDataUnregister(t, -1);
    return 0;
}
