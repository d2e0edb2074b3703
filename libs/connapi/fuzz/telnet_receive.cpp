// The Telnet machine over host bytes cut into chunks, with its state carried
// from one chunk to the next as the data path does, and the sending side
// (commands, binary mode, window size, terminal type) driven in between.
//
// The input is read as: a mode byte (socket flags and callbacks), a count of
// steps and two bytes per step, then the host bytes. A step either hands
// the machine the next chunk of host bytes (its length from the step, so
// every byte value can be data: options 0, 1 and 3, SEND ...) or makes a
// call of the sending side; host bytes left after the steps come as one
// last chunk.
#include "telnet_machine.h"

#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {

struct Link : connapi::TelnetLink {
    WORD socketFlags = CONNS_TELNET;
    WORD connectionFlags = 0;
    bool termType = false, windowSize = false;
    int columns = 80, rows = 24;
    std::size_t sent = 0;
    WORD ConnectionFlags() const override { return connectionFlags; }
    WORD SocketFlags() const override { return socketFlags; }
    void Send(std::span<const BYTE> b) override {
        // A quiet connection answers nothing, whatever asked for it.
        if (connectionFlags & CONNF_TELNET_QUIET) std::abort();
        if (b.size() < 2 || b[0] != connapi::kIAC) std::abort();
        sent += b.size();
    }
    void Post(WORD) override {}
    void Log(const std::string& line) override {
        if (!(connectionFlags & CONNF_LOG) || line.size() > 119) std::abort();
    }
    bool HasTermType() const override { return termType; }
    void TermType(char* name, DWORD request) override {
        std::snprintf(name, 132, "VT%u 220", static_cast<unsigned>(request));
    }
    bool HasWindowSize() const override { return windowSize; }
    void WindowSize(int* cr) override {
        cr[0] = columns;
        cr[1] = rows;
    }
};

// The connection flags a step may turn on or off.
constexpr WORD kFlagSteps[] = {CONNF_LOG, CONNF_HOLD_ANSWERS, CONNF_TELNET_QUIET};
// Window sizes the callback answers, with the ones that must be clamped.
constexpr int kSizes[][2] = {{80, 24}, {132, 255}, {0xff, -3}, {70000, 0x1ff}, {-1, 70000}};

// The link a mode byte describes (socket flags and callbacks).
Link LinkOf(BYTE mode) {
    Link link;
    if (mode & 0x01) link.socketFlags |= CONNS_BINARY;
    if (mode & 0x02) link.socketFlags |= CONNS_END_OF_RECORD;
    if (mode & 0x04) link.connectionFlags |= CONNF_LOG;
    if (mode & 0x08) link.connectionFlags |= CONNF_HOLD_ANSWERS;
    link.termType = mode & 0x10;
    link.windowSize = mode & 0x20;
    if (mode & 0x40) link.connectionFlags |= CONNF_TELNET_QUIET;
    if (mode & 0x80) link.socketFlags &= ~CONNS_TELNET;
    return link;
}

// The host bytes as one read, decoded in place by a fresh machine in every
// way of moving data runs the processor has: the data, the count of bytes
// sent and the state left are those of the same bytes fed one at a time.
void EveryWayDecodesAsTheBytePath(BYTE mode, const uint8_t* wire, std::size_t n) {
    Link byteLink = LinkOf(mode);
    connapi::TelnetOptions byteOptions;
    connapi::TelnetMachine bytewise(byteOptions, byteLink);
    std::vector<BYTE> expected;
    for (std::size_t i = 0; i < n; ++i) bytewise.Receive(std::span<const BYTE>(wire + i, 1), expected);
    const int best = connapi::UseDataRuns(connapi::kDataRunsCompress);
    for (int way = best; way >= connapi::kDataRunsBytes; --way) {
        if (connapi::UseDataRuns(way) != way && way != best) continue;
        Link link = LinkOf(mode);
        connapi::TelnetOptions options;
        connapi::TelnetMachine machine(options, link);
        std::vector<BYTE> got(wire, wire + n);
        got.resize(machine.Receive(std::span<const BYTE>(got.data(), n), got.data()));
        if (got != expected || link.sent != byteLink.sent || options.receiveState != byteOptions.receiveState)
            std::abort();
    }
    connapi::UseDataRuns(best);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const BYTE mode = data[0];
    Link link = LinkOf(mode);

    const std::size_t steps = data[1] % 32;
    std::size_t at = std::min(size, 2 + 2 * steps);
    EveryWayDecodesAsTheBytePath(mode, data + at, size - at);
    const uint8_t* step = data + 2;
    const std::size_t stepCount = (at - 2) / 2;

    connapi::TelnetOptions options;
    connapi::TelnetMachine machine(options, link);
    std::vector<BYTE> out;
    auto receive = [&](std::size_t n) {
        n = std::min(n, size - at);
        const std::size_t before = out.size();
        machine.Receive(std::span<const BYTE>(data + at, n), out);
        // Decoding never makes data out of nothing.
        if (out.size() - before > n) std::abort();
        at += n;
    };
    for (std::size_t s = 0; s < stepCount; ++s) {
        const BYTE kind = step[2 * s], arg = step[2 * s + 1];
        switch (kind % 8) {
        case 0:
        case 1:
        case 2: receive(1 + arg + 256 * (kind % 8)); break;
        case 3: machine.SendCommand(arg); break;
        case 4: (void)machine.TransmitBinary(arg & 1, arg & 2); break;
        case 5: {
            const auto& s2 = kSizes[arg % std::size(kSizes)];
            link.columns = s2[0];
            link.rows = s2[1];
            machine.SendWindowSize();
            break;
        }
        case 6: machine.SendTermType(); break;
        default: link.connectionFlags ^= kFlagSteps[arg % std::size(kFlagSteps)]; break;
        }
    }
    receive(size - at);
    return 0;
}
