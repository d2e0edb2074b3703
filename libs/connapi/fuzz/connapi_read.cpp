// The connection library's read event itself: a real connection over
// loopback, host bytes written by a peer in chunks of any size, each read
// event (socket -> caller ring through the Telnet machine, several reads per
// event while the ring has room) and the owner's CONNRead of odd amounts on
// event 16, and at the end, when asked, the host's close with bytes still
// waiting. What the owner reads is exactly what one Telnet machine makes of
// the whole stream; the library's answers reach the peer.
//
// The input is read as: a flags byte (binary, end of record, plain
// connection, host close at the end, receive size), a count of chunks, one
// length byte per chunk and one amount byte per chunk for the owner's
// reads, then the stream.
#include "fuzz_owner.h"
#include "telnet_machine.h"

#include <connapi/connapi.h>

#include <platform/win32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr UINT kMsg = 1047;

void Check(bool ok, int line = __builtin_LINE()) {
    if (!ok) {
        std::fprintf(stderr, "connapi_read: check on line %d failed\n", line);
        std::abort();
    }
}

struct Owner {
    WORD id = 0;
    int amount = 1;  // what each CONNRead asks for
    bool closed = false;
    std::string got;
};
Owner* gOwner = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kMsg) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (!gOwner) return 0;
    if (wParam == CONN_NOTIFY_DATA) {
        // One read per event: a partial read posts event 16 again.
        char buf[512];
        int n = gOwner->amount;
        if (CONNRead(gOwner->id, buf, &n) == 1) {
            Check(n > 0 && n <= gOwner->amount);
            gOwner->got.append(buf, static_cast<std::size_t>(n));
        }
    } else if (wParam == CONN_NOTIFY_HOST_CLOSED) {
        gOwner->closed = true;
    }
    return 0;
}

// The reference: one machine fed the whole stream at once, with the
// library's defaults (no terminal-type or window-size callbacks).
struct QuietLink : connapi::TelnetLink {
    WORD socketFlags = 0;
    WORD ConnectionFlags() const override { return 0; }
    WORD SocketFlags() const override { return socketFlags; }
    void Send(std::span<const BYTE>) override {}
    void Post(WORD) override {}
    void Log(const std::string&) override {}
    bool HasTermType() const override { return false; }
    void TermType(char*, DWORD) override {}
    bool HasWindowSize() const override { return false; }
    void WindowSize(int*) override {}
};

fuzzowner::Owner gHost;

void Settle(int peer) { fuzzowner::Settle(peer); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gHost = fuzzowner::Start("FuzzReadOwner", OwnerProc);
    Check(gHost.window != nullptr && gHost.listener >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t chunks = std::min<std::size_t>(data[1], (size - 2) / 2);
    const std::uint8_t* lengths = data + 2;
    const std::uint8_t* amounts = lengths + chunks;
    const std::uint8_t* stream = amounts + chunks;
    const std::size_t streamSize = size - 2 - 2 * chunks;

    WORD socketFlags = 0;
    if (!(flags & 4)) socketFlags |= CONNS_TELNET;
    if (flags & 1) socketFlags |= CONNS_BINARY;
    if (flags & 2) socketFlags |= CONNS_END_OF_RECORD;
    const bool hostCloses = flags & 8;
    // Small receive sizes read in many pieces; 4096 and up fill the ring
    // in one read.
    static const int kReceiveSizes[4] = {16, 100, 4096, 8192};
    const int receiveSize = kReceiveSizes[(flags >> 4) & 3];

    Owner owner;
    gOwner = &owner;
    const int peer = fuzzowner::Connect(gHost, kMsg, socketFlags, static_cast<DWORD>(receiveSize), &owner.id);
    Check(peer >= 0);

    std::size_t at = 0;
    for (std::size_t c = 0; c <= chunks && at < streamSize; ++c) {
        // The last chunk is the rest of the stream.
        const std::size_t n = c < chunks ? std::min<std::size_t>(1 + lengths[c], streamSize - at) : streamSize - at;
        owner.amount = 1 + (c < chunks ? amounts[c] : 255) % 512;
        Check(fuzzpeer::Send(peer, stream + at, n));
        at += n;
        Settle(peer);
    }
    if (hostCloses) {
        fuzzpeer::Close(peer);
        Settle(-1);
    }
    // Whatever is left waiting in the ring comes out in large reads.
    owner.amount = 512;
    for (int i = 0; i < 100000 && CONN_RXUsed(owner.id) > 0; ++i) {
        char buf[512];
        int n = sizeof buf;
        if (CONNRead(owner.id, buf, &n) != 1) break;
        owner.got.append(buf, static_cast<std::size_t>(n));
        Settle(hostCloses ? -1 : peer);
    }

    QuietLink link;
    link.socketFlags = socketFlags;
    connapi::TelnetOptions options;
    connapi::TelnetMachine machine(options, link);
    std::vector<BYTE> expected;
    if (streamSize > 0) machine.Receive(std::span<const BYTE>(stream, streamSize), expected);
    Check(owner.got == std::string(expected.begin(), expected.end()));
    if (hostCloses) Check(owner.closed);

    WORD id = owner.id;
    CONNDisconnect(&id);
    if (!hostCloses) fuzzpeer::Close(peer);
    Settle(-1);
    gOwner = nullptr;
    return 0;
}
