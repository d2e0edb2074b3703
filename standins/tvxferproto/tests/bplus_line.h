// A socket pair standing in for a serial line, on the C library's own
// sockets (this header names no socket type, so it sits beside the
// platform's WinSock-shaped header).
#pragma once

#include <cstddef>

namespace bplusline {

// Both ends; false when the pair cannot be made.
bool Pair(int* ours, int* theirs);
// What waits now (no wait): the count, 0 when nothing waits, -1 once closed.
int ReadNow(int fd, void* buffer, int count);
// What the line takes now: the count, 0 when it is full, -1 once closed.
int WriteNow(int fd, const void* data, int count);
// One byte within `ms`: its value, -1 on silence or a closed line.
int ReadByte(int fd, int ms);
// Writes every byte (blocking).
void WriteAll(int fd, const char* data, std::size_t n);
void Close(int fd);

}  // namespace bplusline
