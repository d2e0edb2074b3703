// A loopback peer written on the C library's own sockets, built as a
// library of its own: the WinSock layer's tests talk to it, and by being in
// the same process it shows that the C library's socket calls still reach
// the C library.
#pragma once

#include <cstddef>
#include <cstdint>

#define PEER_API __attribute__((visibility("default")))

extern "C" {
// A listening TCP socket on 127.0.0.1 and a free port (host order); -1 on failure.
PEER_API int PeerListen(std::uint16_t* port);
PEER_API int PeerAccept(int listener);
// A TCP connection to 127.0.0.1:port (host order); -1 on failure.
PEER_API int PeerConnect(std::uint16_t port);
// Whole sends and single receives; -1 on failure.
PEER_API long PeerSend(int fd, const void* data, std::size_t len);
PEER_API long PeerRecv(int fd, void* data, std::size_t len);
PEER_API long PeerSendUrgent(int fd, char byte);
PEER_API void PeerClose(int fd);
// Closes with a reset (linger 0) instead of a graceful end.
PEER_API void PeerAbort(int fd);
// A port on 127.0.0.1 that nothing listens on just now.
PEER_API std::uint16_t PeerClosedPort();
// The address the process's `socket` and `connect` symbols resolve to.
PEER_API void* PeerSocketSymbol();
PEER_API void* PeerConnectSymbol();
}
