// What the user types while the host echoes (it said WILL ECHO) reaches the
// log only once the host's next data shows whether it echoed it. A host that
// stops echoing (the prompt for a password) shows the user nothing, and the
// log shows the same: those bytes are masked, as a secret write is.
#pragma once

#include <platform/types.h>

#include <deque>
#include <span>
#include <vector>

namespace connapi {

class TV_INTERNAL EchoHold {
public:
    using Packet = std::vector<BYTE>;

    // One packet of typed bytes as it went to the host.
    void Hold(const BYTE* data, int count);
    bool Empty() const { return packets_.empty(); }
    // The host's data (after the Telnet layer): the packets now known, in the
    // order sent, each with what the host did not echo masked. A packet whose
    // echo has only begun stays held for the rest of it.
    std::vector<Packet> Resolve(std::span<const BYTE> data);
    // Everything still held, masked: the host will never echo it now.
    std::vector<Packet> Release();

private:
    std::deque<Packet> packets_;
    std::size_t echoed_ = 0;  // bytes of the first packet echoed so far
    std::size_t held_ = 0;    // bytes held in all
};

}  // namespace connapi
