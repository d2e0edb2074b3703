// Units of arbitrary lengths, pieces, TH, RH and RU bytes through the SNA
// layer's inbound processing over the 802.2 stand-in, with sessions of both
// kinds bound first. Whatever the host sends, every reply must stay within
// its buffer and nothing may be read past a unit.
#include "tvllcsim.h"
#include "tvsnacoresim.h"
#include "tvsnalink.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using CommSna = SHORT (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, ULONG_PTR);

CommSna Up() {
    static CommSna comm = nullptr;
    if (comm) return comm;
    HMODULE lib = LoadLibraryA("TVSNALINK.DLL");
    comm = lib ? reinterpret_cast<CommSna>(GetProcAddress(lib, MAKEINTRESOURCE(2))) : nullptr;
    if (!comm) std::abort();
    std::vector<std::uint8_t> cfg(SNACFG_SIZE, 0);
    cfg[SNACFG_LINK_TYPE] = 1;
    cfg[SNACFG_KIND] = 1;
    const WORD frame = 1033;
    std::memcpy(&cfg[SNACFG_FRAME_SIZE], &frame, 2);
    if (comm(SNA_CONFIGURE, 0, 0, 1, 0, 0, reinterpret_cast<ULONG_PTR>(cfg.data())) != 1) std::abort();
    if (comm(SNA_START_LINK, 1, 0, 0, 0, 0, 0) != 1) std::abort();
    return comm;
}

void Check() {
    for (const auto& unit : tvllcsim::TakeSent()) {
        // The address byte and at most the 267 data bytes of an LT buffer.
        if (unit.size() > 1 + 267) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CommSna comm = Up();
    tvsnacoresim::SetBindRefusal(size % 3 == 0 ? static_cast<int>(size % 40) : 0);
    std::size_t at = 0;
    int units = 0;
    while (at + 3 <= size && units < 64) {
        const std::uint8_t lu = data[at];
        std::size_t n = static_cast<std::size_t>(data[at + 1] << 8 | data[at + 2]) % 5200;
        at += 3;
        n = std::min(n, size - at);
        tvllcsim::QueueUnit(lu, std::vector<std::uint8_t>(data + at, data + at + n));
        at += n;
        ++units;
        comm(SNA_INBOUND_PUMP, 1, 0, 0, 0, 0, 0);
        comm(SNA_OUTBOUND_PUMP, 0, 0, 0, 0, 0, 0);
        if (lu & 1) comm(SNA_RELEASE, 0, 0, lu >> 4, 0, 0, 0);
        Check();
    }
    // The held unit, if any, and what the host's units queued.
    for (int i = 0; i < 4; ++i) {
        comm(SNA_INBOUND_PUMP, 1, 0, 0, 0, 0, 0);
        comm(SNA_OUTBOUND_PUMP, 0, 0, 0, 0, 0, 0);
    }
    Check();
    tvsnacoresim::Clear();
    return 0;
}
