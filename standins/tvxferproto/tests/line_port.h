// One end of a socket pair (bplus_line.h) as a transfer port.
#pragma once

#include "bplus_line.h"

#include <tvxferproto.h>

#include <cstdint>

namespace bplusline {

inline int PortFd(XFER_PORT* port) { return static_cast<int>(reinterpret_cast<intptr_t>(port->Impl)); }

inline int PortRead(XFER_PORT* port, void* buffer, int count) {
    const int n = ReadNow(PortFd(port), buffer, count);
    return n < 0 ? XFER_PORT_CLOSED : n;
}

inline int PortWrite(XFER_PORT* port, const void* data, int count) {
    if (!data || count <= 0) return 0;
    const int n = WriteNow(PortFd(port), data, count);
    return n < 0 ? XFER_PORT_CLOSED : n;
}

inline int PortPending(XFER_PORT*) { return 0; }
inline int PortSetLine(XFER_PORT*, DWORD, char, int, int) { return 0; }

// Makes `port` the line's end `fd`.
inline void AsPort(XFER_PORT* port, int fd) {
    port->Read = PortRead;
    port->Write = PortWrite;
    port->Pending = PortPending;
    port->SetLine = PortSetLine;
    port->Impl = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
}

}  // namespace bplusline
