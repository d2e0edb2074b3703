// Poll passes over adapter windows of arbitrary events: codes, qualifiers,
// LT addresses, frame offsets, lengths, flags and frame bytes, then the
// SNA layer's reads. Whatever the adapter posts, the link must neither read
// nor write outside the window, the ring or the status block.
#include "../tests/linkup.h"

#include <algorithm>
#include <cstdlib>

namespace {

dfttest::Link& Up() {
    const WORD words[5] = {1, 0, 0, 2, 0};
    dfttest::Link& link = dfttest::Started(TV_DFT_DOUBLE, words);
    link.sb->acceptLtRequests = 1;
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& link = Up();
    tvhwsim::Hold(true);
    std::size_t at = 0;
    while (at + 9 <= size && tvhwsim::Pending() < 32) {
        tvhwsim::Event e;
        e.code = static_cast<std::uint8_t>(1 + data[at] % 11);
        e.lt = data[at + 1];
        e.qualifier = data[at + 2];
        e.offset = static_cast<std::uint16_t>(data[at + 3] << 8 | data[at + 4]);
        e.length = static_cast<std::uint16_t>(data[at + 5] << 8 | data[at + 6]);
        e.flag = data[at + 7];
        const std::size_t n = std::min<std::size_t>(data[at + 8], size - at - 9);
        e.data.assign(data + at + 9, data + at + 9 + n);
        e.check47 = n ? e.data[0] : 0;
        e.check48 = n > 1 ? e.data[1] : 0;
        tvhwsim::Queue(e);
        at += 9 + n;
    }
    tvhwsim::Hold(false);
    for (int i = 0; i < 4; ++i) {
        link.pass();
        while (link.Cmd(DL_READ) != 0) {
        }
        link.sb->checkPresent = 0;
        link.Cmd(DL_SEND);
    }
    int calls[64];
    while (link.take(calls, 64) > 0) {
    }
    return 0;
}
