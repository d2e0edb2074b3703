/*
 * Stands in for the program that drives the SNA layer. Load creates a window, enters it in a map
 * from handle to Caller and binds the layer's entry point by ordinal; the window procedure then
 * looks its Caller up and turns each pump notification into the matching call. The map holds plain
 * pointers, so Unload has to run before a Caller goes away. The remaining functions build
 * configuration blocks and PIUs byte by byte and pick reports out of the simulated core's calls.
 */
#include "caller.h"

#include <map>

namespace snatest {

namespace {

std::map<HWND, Caller*> g_callers;

LRESULT CALLBACK CallerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = g_callers.find(hwnd);
    if (it != g_callers.end()) {
        Caller& c = *it->second;
        if (msg == WM_SNA_INBOUND) {
            ++c.posts4106;
            // The pump runs inside the dispatch of the message; with answer false the post is
            // still counted, and a test calls the pump itself.
            if (c.answer) c.Call(SNA_INBOUND_PUMP, static_cast<DWORD>(c.linkType));
            return 0;
        }
        if (msg == WM_SNA_OUTBOUND) {
            ++c.posts4107;
            if (c.answer) c.Call(SNA_OUTBOUND_PUMP);
            return 0;
        }
        if (msg == WM_SNA_STATUS) {
            ++c.posts4100;
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool Caller::Load() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CallerProc;
    wc.lpszClassName = "SnaCaller";
    RegisterClassA(&wc);
    window = CreateWindowA("SnaCaller", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    g_callers[window] = this;
    library = LoadLibraryA("TVSNALINK.DLL");
    if (!library) return false;
    comm = reinterpret_cast<CommSna>(GetProcAddress(library, MAKEINTRESOURCE(2)));
    return comm != nullptr;
}

void Caller::Unload() {
    if (library) FreeLibrary(library);
    library = nullptr;
    if (window) {
        // Unmapped before it is destroyed, so messages sent during destruction go to
        // DefWindowProcA.
        g_callers.erase(window);
        DestroyWindow(window);
    }
    window = nullptr;
}

Bytes Config(int type, int kind, WORD frameSize, bool piuTrace, bool lowLevel) {
    Bytes c(SNACFG_SIZE, 0);
    c[SNACFG_KIND] = static_cast<std::uint8_t>(kind);
    c[SNACFG_PIU_TRACE] = piuTrace ? 1 : 0;
    c[SNACFG_LL_TRACE] = lowLevel ? 1 : 0;
    const WORD port = 0x2D0, segment = 0xCE00;
    std::memcpy(&c[SNACFG_PORT], &port, 2);
    std::memcpy(&c[SNACFG_SEGMENT], &segment, 2);
    for (int i = 0; i < 13; ++i) c[SNACFG_LLC_PARMS + i] = static_cast<std::uint8_t>(0xA0 + i);
    std::memcpy(&c[SNACFG_FRAME_SIZE], &frameSize, 2);
    c[SNACFG_LINK_TYPE] = static_cast<std::uint8_t>(type);
    return c;
}

Bytes Piu(std::uint8_t th0, std::uint8_t daf, std::uint8_t oaf, WORD seq, std::uint8_t rh0, std::uint8_t rh1,
          std::uint8_t rh2, const Bytes& ru) {
    // The sequence number goes high byte first: 0x0102 becomes 01 02.
    const std::uint8_t head[9] = {th0, 0, daf, oaf, static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq),
                                  rh0, rh1, rh2};
    Bytes p(9 + ru.size());
    std::memcpy(p.data(), head, 9);
    if (!ru.empty()) std::memcpy(p.data() + 9, ru.data(), ru.size());
    return p;
}

std::vector<tvsnacoresim::Call> Reports(int code) {
    std::vector<tvsnacoresim::Call> out;
    for (auto& c : tvsnacoresim::Calls()) {
        if (!c.trace && c.code == code) out.push_back(c);
    }
    return out;
}

}  // namespace snatest
