// Database entries laid out in WinSock's shape in a caller's buffer: the
// entry first, then its pointer lists, its addresses and its texts, all
// inside the buffer, so the buffer may be copied or kept as one block.
#pragma once

#include "host.h"

namespace platform::net {

// Each returns the bytes the entry needs and writes it only when they fit
// in `buflen`.
int LayoutHost(const host::HostEntry& e, char* buf, int buflen);
int LayoutServ(const host::ServEntry& e, char* buf, int buflen);
int LayoutProto(const host::ProtoEntry& e, char* buf, int buflen);

}  // namespace platform::net
