// The Telnet receive machine over host bytes cut into chunks, with its state
// carried from one chunk to the next as the data path does. The first byte
// picks the socket flags and the callbacks; each later byte below 8 ends a
// chunk.
#include "telnet_machine.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Link : connapi::TelnetLink {
    WORD socketFlags = CONNS_TELNET;
    WORD connectionFlags = 0;
    bool termType = false, windowSize = false;
    std::size_t sent = 0;
    WORD ConnectionFlags() const override { return connectionFlags; }
    WORD SocketFlags() const override { return socketFlags; }
    void Send(std::span<const BYTE> b) override { sent += b.size(); }
    void Post(WORD) override {}
    void Log(const std::string& line) override {
        if (line.size() > 119) std::abort();
    }
    bool HasTermType() const override { return termType; }
    void TermType(char* name, DWORD request) override { std::snprintf(name, 132, "VT%u 220", request); }
    bool HasWindowSize() const override { return windowSize; }
    void WindowSize(int* cr) override {
        cr[0] = 0xff;
        cr[1] = -3;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Link link;
    BYTE mode = data[0];
    if (mode & 0x01) link.socketFlags |= CONNS_BINARY;
    if (mode & 0x02) link.socketFlags |= CONNS_END_OF_RECORD;
    if (mode & 0x04) link.connectionFlags |= CONNF_LOG;
    if (mode & 0x08) link.connectionFlags |= CONNF_HOLD_ANSWERS;
    link.termType = mode & 0x10;
    link.windowSize = mode & 0x20;
    connapi::TelnetOptions options;
    connapi::TelnetMachine machine(options, link);
    std::vector<BYTE> out;
    std::size_t start = 1;
    for (std::size_t i = 1; i <= size; ++i) {
        if (i == size || data[i] < 8) {
            std::size_t before = out.size();
            std::span<const BYTE> chunk(data + start, i - start);
            machine.Receive(chunk, out);
            // Decoding never makes data out of nothing.
            if (out.size() - before > chunk.size()) std::abort();
            start = i + 1;
        }
    }
    return 0;
}
