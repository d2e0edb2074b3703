// The connection library's receive rings as its data path drives them:
// socket bytes into the raw ring, through the Telnet machine into the
// Telnet output ring, appended to the caller ring, and taken out by a reader
// in odd amounts (reads, peeks and skips), across every wrap-around of small
// rings. What the reader gets is exactly what the machine decoded, in order.
//
// The input is read as: the raw and caller ring sizes, the socket flags,
// then steps of one byte each (high bit: the reader takes that many bytes,
// else the socket gives that many of the bytes after the steps).
#include "cbuf.h"
#include "telnet_machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Link : connapi::TelnetLink {
    WORD socketFlags = CONNS_TELNET;
    WORD ConnectionFlags() const override { return 0; }
    WORD SocketFlags() const override { return socketFlags; }
    void Send(std::span<const BYTE>) override {}
    void Post(WORD) override {}
    void Log(const std::string&) override {}
    bool HasTermType() const override { return true; }
    void TermType(char* name, DWORD) override { std::strcpy(name, "VT100"); }
    bool HasWindowSize() const override { return true; }
    void WindowSize(int* cr) override {
        cr[0] = 80;
        cr[1] = 24;
    }
};

struct Rings {
    CBUF* raw;
    CBUF* telnetOut;
    CBUF* caller;
    ~Rings() {
        CBUF_Free(raw);
        CBUF_Free(telnetOut);
        CBUF_Free(caller);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int rawSize = 1 + data[0] % 64;
    // As the library makes them: the caller ring holds at least a whole read.
    const int callerSize = rawSize + data[1] % 64;
    Link link;
    if (data[2] & 1) link.socketFlags |= CONNS_BINARY;
    if (data[2] & 2) link.socketFlags |= CONNS_END_OF_RECORD;
    if (data[2] & 4) link.socketFlags &= ~CONNS_TELNET;
    const std::size_t steps = std::min<std::size_t>(data[3], size - 4);
    const uint8_t* step = data + 4;
    std::size_t at = 4 + steps;

    Rings r{CBUF_Allocate(rawSize), CBUF_Allocate(rawSize), CBUF_Allocate(callerSize)};
    Check(r.raw && r.telnetOut && r.caller);
    connapi::TelnetOptions options;
    connapi::TelnetMachine machine(options, link);
    std::vector<BYTE> decoded;
    std::string expected, got;

    // The socket gives at most a raw ring's worth, and only while the caller
    // ring has room for all of it: decoding never makes more bytes than it
    // takes, so nothing read is ever dropped.
    auto socketRead = [&](std::size_t n) {
        n = std::min({n, size - at, static_cast<std::size_t>(rawSize)});
        if (n == 0 || CBUF_FreeSpace(r.caller) < static_cast<int>(n)) return;
        CBUF_Reset(r.raw);
        Check(CBUF_Write(r.raw, data + at, static_cast<int>(n)) == static_cast<int>(n));
        at += n;
        BYTE linear[64];
        Check(CBUF_Peek(r.raw, linear, CBUF_Used(r.raw)) == static_cast<int>(n));
        decoded.clear();
        machine.Receive(std::span<const BYTE>(linear, n), decoded);
        Check(decoded.size() <= n);
        CBUF_Reset(r.telnetOut);
        Check(CBUF_Write(r.telnetOut, decoded.data(), static_cast<int>(decoded.size())) ==
              static_cast<int>(decoded.size()));
        CBUF_Reset(r.raw);
        const int used = CBUF_Used(r.telnetOut);
        Check(CBUF_Write(r.caller, r.telnetOut->data, used) == used);
        expected.append(reinterpret_cast<const char*>(decoded.data()), decoded.size());
    };
    auto reader = [&](int n, int how) {
        BYTE buf[128];
        const int before = CBUF_Used(r.caller);
        int took = 0;
        if (how == 0) {
            took = CBUF_Read(r.caller, buf, n);
        } else {
            took = CBUF_Peek(r.caller, buf, n);
            Check(CBUF_Skip(r.caller, took) == took);
        }
        Check(took == std::min(n, before) && CBUF_Used(r.caller) == before - took);
        got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(took));
    };

    for (std::size_t s = 0; s < steps; ++s) {
        if (step[s] & 0x80) reader(1 + (step[s] & 0x3f), (step[s] >> 6) & 1);
        else socketRead(1 + step[s]);
    }
    // The rest of the stream, then the reader drains the ring.
    while (at < size) {
        const std::size_t before = at;
        socketRead(static_cast<std::size_t>(rawSize));
        reader(127, 0);
        if (at == before && CBUF_Used(r.caller) == 0 && CBUF_FreeSpace(r.caller) < rawSize) break;
    }
    while (CBUF_Used(r.caller) > 0) reader(127, 1);
    Check(got == expected);
    return 0;
}
