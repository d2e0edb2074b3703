// What an rlogin server sends: a plain connection's bytes in chunks, with
// urgent bytes among them (0x80 asks for the window size; the others flush
// or switch flow control). The owner does what the Telnet program's rlogin
// connection does: it reads the data as it comes and answers every urgent
// byte with 0x80 in it with the 12-byte window-size message. The server
// must get one such message per request it made, and nothing else.
//
// The input is read as: a count of chunks, one byte per chunk (its length,
// and with 0x80 the chunk ends in an urgent byte), then the stream.
#include "fuzz_owner.h"

#include <connapi/connapi.h>

#include <platform/win32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT kMsg = 1047;
constexpr BYTE kWindowSize[12] = {0xFF, 0xFF, 's', 's', 0, 24, 0, 80, 2, 128, 1, 128};

void Check(bool ok, int line = __builtin_LINE()) {
    if (!ok) {
        std::fprintf(stderr, "rlogin_urgent: check on line %d failed\n", line);
        std::abort();
    }
}

struct Owner {
    WORD id = 0;
    int asked = 0;  // urgent bytes with 0x80 the owner saw
    std::string got;
};
Owner* gOwner = nullptr;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != kMsg) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (!gOwner) return 0;
    if (wParam == CONN_NOTIFY_DATA) {
        char buf[512];
        int n = sizeof buf;
        if (CONNRead(gOwner->id, buf, &n) == 1 && n > 0) gOwner->got.append(buf, static_cast<std::size_t>(n));
    } else if (wParam == CONN_NOTIFY_URGENT) {
        BYTE urgent = 0;
        if (CONNReadUrgent(gOwner->id, &urgent) && (urgent & 0x80)) {
            ++gOwner->asked;
            int n = sizeof kWindowSize;
            CONNWrite(gOwner->id, kWindowSize, &n);
        }
    }
    return 0;
}

fuzzowner::Owner gHost;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gHost = fuzzowner::Start("FuzzRloginOwner", OwnerProc);
    Check(gHost.window != nullptr && gHost.listener >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t chunks = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* kinds = data + 1;
    const std::uint8_t* stream = kinds + chunks;
    const std::size_t streamSize = size - 1 - chunks;

    Owner owner;
    gOwner = &owner;
    const int peer = fuzzowner::Connect(gHost, kMsg, 0, 0, &owner.id);  // rlogin: no Telnet layer
    Check(peer >= 0);

    std::string answers;
    int requests = 0;
    std::size_t at = 0;
    for (std::size_t c = 0; c < chunks && at < streamSize; ++c) {
        const std::size_t n = std::min<std::size_t>(1 + (kinds[c] & 0x7F), streamSize - at);
        if (kinds[c] & 0x80) {
            // The chunk's last byte goes as urgent data; the server waits
            // for the client to take it before it sends more, as one that
            // waits for the window size does.
            if (n > 1) Check(fuzzpeer::Send(peer, stream + at, n - 1));
            Check(fuzzpeer::SendUrgent(peer, stream[at + n - 1]));
            if (stream[at + n - 1] & 0x80) ++requests;
        } else {
            Check(fuzzpeer::Send(peer, stream + at, n));
        }
        at += n;
        fuzzowner::Settle(peer, &answers);
    }
    if (at < streamSize) Check(fuzzpeer::Send(peer, stream + at, streamSize - at));
    fuzzowner::Settle(peer, &answers);

    // One window-size message per request the owner saw, and nothing else;
    // the owner never sees more requests than the server made.
    Check(owner.asked <= requests);
    Check(answers.size() == sizeof kWindowSize * static_cast<std::size_t>(owner.asked));
    for (std::size_t i = 0; i < answers.size(); i += sizeof kWindowSize)
        Check(std::memcmp(answers.data() + i, kWindowSize, sizeof kWindowSize) == 0);
    // The data never holds more than the server sent.
    Check(owner.got.size() <= streamSize);

    WORD id = owner.id;
    CONNDisconnect(&id);
    fuzzpeer::Close(peer);
    fuzzowner::Settle(-1);
    gOwner = nullptr;
    return 0;
}
