// The host side of the connapi_read target, on the C library's sockets
// (kept apart from the WinSock names the library's headers bring).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzpeer {

int Listen(std::uint16_t* port);  // on 127.0.0.1; -1 on failure
int Accept(int listener);
bool Send(int peer, const void* bytes, std::size_t n);
void Drain(int peer);  // reads whatever the client sent, without waiting
bool InFlight(int peer);  // sent bytes the client's side has not yet taken in
void Close(int peer);

}  // namespace fuzzpeer
