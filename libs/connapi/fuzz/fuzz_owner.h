// The owner side the connection library's fuzz targets share: the window
// the library tells its events, the loopback listener the host side sends
// from, and the loop run until nothing is left to do.
#pragma once

#include "connapi_read_peer.h"

#include <connapi/connapi.h>

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace fuzzowner {

struct Owner {
    HWND window = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
};

// Starts the library, makes the owner window of `proc` and listens on
// loopback; a null window or a listener of -1 when either failed.
inline Owner Start(const char* className, WNDPROC proc) {
    Owner o;
    HANDLE wsa = nullptr;
    CONNStartup(&wsa);
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    o.window = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    o.listener = fuzzpeer::Listen(&o.port);
    return o;
}

// Connects a client to the host side's listener, its events to `host`'s
// window as `message` (a receive size of 0 keeps the library's); the host
// side's end of the connection, or -1 when either end failed.
inline int Connect(const Owner& host, UINT message, WORD socketFlags, DWORD receiveSize, WORD* id) {
    CONNConnectionData b;
    CONNInitConnectionData(1, &b);
    std::strcpy(b.host, "127.0.0.1");
    b.port = host.port;
    b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(host.window));
    b.ownerMessage = message;
    b.socketFlags = socketFlags;
    if (receiveSize) b.receiveSize = receiveSize;
    if (CONNConnect(1, &b) != 1) return -1;
    *id = b.id;
    return fuzzpeer::Accept(host.listener);
}

// Runs the loop until it is idle: loopback bytes are readable as soon as
// send returns, so an idle loop has taken everything sent. What the library
// sent to the host side is read, so that no buffer fills, and kept in
// `sent` when one is given.
inline void Settle(int peer, std::string* sent = nullptr) {
    for (int idle = 0, turns = 0; idle < 2 && turns < 100000; ++turns) {
        MSG m;
        bool any = false;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
            any = true;
        }
        if (platform::loop::PollDescriptors(0) > 0) any = true;
        char b[4096];
        while (const std::size_t n = fuzzpeer::Take(peer, b, sizeof b)) {
            if (sent) sent->append(b, n);
            any = true;
        }
        if (fuzzpeer::InFlight(peer)) any = true;
        idle = any ? 0 : idle + 1;
    }
}

}  // namespace fuzzowner
