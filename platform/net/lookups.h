// The name service that host look-ups by name go through, replaceable so
// that tests can hold a look-up back or answer it themselves.
#pragma once

#include "host.h"

#include <platform/types.h>

#include <functional>
#include <string>

namespace platform::net {

// Returns 0 with the entry, or a WinSock error number.
using HostResolver = std::function<int(const std::string& name, host::HostEntry& out)>;

// Replaces the resolver of gethostbyname and WSAAsyncGetHostByName; an
// empty function restores the host's name service.
TV_INTERNAL void SetHostResolver(HostResolver resolver);

// Looks `name` up through the current resolver (any thread).
int ResolveHost(const std::string& name, host::HostEntry& out);

}  // namespace platform::net
