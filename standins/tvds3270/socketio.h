// The few socket calls the term3270 connection needs, kept apart from the
// Windows-shaped headers (their socket names clash with the system's).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace dsnet {

constexpr int kConnectTimeoutMs = 10000;

// A connected, non-blocking TCP socket to host:port (each address tried for
// at most kConnectTimeoutMs, given up as soon as *cancel is set); -1 when
// none.
int Connect(const std::string& host, const std::string& port, const std::atomic<bool>* cancel = nullptr);
// Sends everything (waiting while the socket is full); false when it broke.
bool SendAll(int fd, std::string_view bytes);
// > 0 bytes read, 0 nothing waiting, -1 the peer went or the socket broke.
long Receive(int fd, char* buffer, size_t size);
// Whether bytes (or the peer's end) wait within `ms`.
bool Readable(int fd, int ms);
void Close(int fd);

}  // namespace dsnet
