// What another process may send a tvipc agent: any bytes by WM_COPYDATA.
// Half the inputs are pointed at this process's registered window and agent,
// so that requests and replies go past the first checks.
#include "tvipc.h"
#include "tvipc_wire.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The registered window is made as any window is, then answers everything
// the requests carry without acting on it: a creation message answered 0
// would leave no window, no agent and nothing past the first check.
LRESULT CALLBACK Quiet(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE || msg == WM_CREATE) return DefWindowProcA(h, msg, wp, lp);
    return 0;
}

HWND Target() {
    static HWND w = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Quiet;
        wc.lpszClassName = "TvIpcFuzzTarget";
        RegisterClassA(&wc);
        HWND h = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        RegisterClient(h);
        return h;
    }();
    return w;
}

}  // namespace

// Named objects of a namespace of the fuzzer's own: never the user's sessions.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "fuzz-tvipc-" + std::to_string(getpid());
    setenv("TARVIC_NAMESPACE", ns.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HWND target = Target();
    static HWND agent = FindWindowA("TvIpcAgent", std::to_string(GetCurrentProcessId()).c_str());
    if (!agent || size == 0) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) && bytes.size() >= sizeof(tvipc::Envelope)) {
        tvipc::Envelope e;
        std::memcpy(&e, bytes.data(), sizeof e);
        e.magic = tvipc::kMagic;
        e.target = tvipc::FromWindow(target);
        e.replyTo = tvipc::FromWindow(agent);
        if (data[0] & 2) e.blockSize = static_cast<std::uint32_t>(bytes.size() - sizeof e);
        // A well-formed block starts with its own size; set so that requests
        // with blocks reach the handler and the reply.
        const bool sized = (data[0] & 8) && e.blockSize >= sizeof(std::uint32_t) &&
                           e.blockSize == bytes.size() - sizeof e;
        if (sized) {
            e.hasBlock = 1;
            std::memcpy(bytes.data() + sizeof e, &e.blockSize, sizeof e.blockSize);
        }
        std::memcpy(bytes.data(), &e, sizeof e);
    }
    COPYDATASTRUCT cds{(data[0] & 4) ? 0 : tvipc::kMagic, static_cast<DWORD>(bytes.size()), bytes.data()};
    SendMessageA(agent, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    return 0;
}
