// WinSock's synchronous database calls: host, service and protocol entries
// in storage of the calling thread, and the local host name.
#include "entries.h"
#include "lookups.h"
#include "socktable.h"

#include <cstring>
#include <mutex>

namespace platform::net {

namespace {

// Answers blocking database calls: the entry is filled through the host layer, then laid out in a
// buffer of the calling thread, whose address is returned. Such a pointer is good only until that
// thread's next successful call of the same kind, and gethostbyname and gethostbyaddr share a
// kind. Look-ups by host name pass through ResolveHost, which prefers an installed resolver
// guarded by ResolverLock. Errors are handed to Failed.
std::mutex& ResolverLock() {
    static std::mutex mu;
    return mu;
}

HostResolver& Resolver() {
    static HostResolver r;
    return r;
}

// One buffer per thread and kind, as WinSock keeps them.
template <int Kind>
char* ThreadBuffer(int need) {
    // Each Kind is a separate instantiation with its own vector. The 8-byte elements align the
    // start for the structures that callers cast it to.
    thread_local std::vector<std::uint64_t> buf;
    // Rounds up to whole words: 20 bytes give (20 + 7) / 8 = 3. The buffer never shrinks, and
    // growing may move it.
    std::size_t words = (static_cast<std::size_t>(need) + 7) / 8;
    if (buf.size() < words) buf.resize(words);
    return reinterpret_cast<char*>(buf.data());
}

// Lays the entry out twice: with a null buffer to learn the size, then into storage of that size.
template <int Kind, class Entry, class Layout>
auto* Place(const Entry& e, Layout layout) {
    int need = layout(e, nullptr, 0);
    char* buf = ThreadBuffer<Kind>(need);
    layout(e, buf, need);
    return buf;
}

}  // namespace

// An empty resolver brings back host::HostByName.
void SetHostResolver(HostResolver resolver) {
    std::lock_guard lk(ResolverLock());
    Resolver() = std::move(resolver);
}

int ResolveHost(const std::string& name, host::HostEntry& out) {
    // An empty name is the local host, as in WinSock.
    if (name.empty()) {
        std::string local;
        if (int err = host::HostName(local)) return err;
        // The local name takes the same path, so an installed resolver sees it too.
        return ResolveHost(local, out);
    }
    HostResolver r;
    {
        // Copied under the lock but called outside it, so a slow look-up blocks nobody and a
        // resolver may itself call SetHostResolver. A replaced resolver may still be running, and
        // several threads may be in one at once.
        std::lock_guard lk(ResolverLock());
        r = Resolver();
    }
    return r ? r(name, out) : host::HostByName(name, out);
}

}  // namespace platform::net

namespace platform::winsock {

using namespace platform::net;

hostent* gethostbyname(const char* name) {
    if (!Started()) return nullptr;
    host::HostEntry e;
    if (int err = ResolveHost(name ? name : "", e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<hostent*>(Place<0>(e, LayoutHost));
}

hostent* gethostbyaddr(const char* addr, int len, int type) {
    if (!Started()) return nullptr;
    if (!addr || len != 4) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    if (type != AF_INET) {
        Failed(WSAEAFNOSUPPORT);
        return nullptr;
    }
    std::uint32_t a;
    std::memcpy(&a, addr, 4);
    host::HostEntry e;
    // Look-ups by address do not consult the installed resolver.
    if (int err = host::HostByAddr(a, e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<hostent*>(Place<0>(e, LayoutHost));
}

int gethostname(char* name, int namelen) {
    if (!Started()) return SOCKET_ERROR;
    if (!name || namelen <= 0) return Failed(WSAEFAULT);
    std::string n;
    if (int err = host::HostName(n)) return Failed(err);
    // The terminator must fit too: a 4-letter name needs a namelen of 5. A longer name is refused,
    // not cut.
    if (static_cast<int>(n.size()) + 1 > namelen) return Failed(WSAEFAULT);
    std::memcpy(name, n.c_str(), n.size() + 1);
    return 0;
}

servent* getservbyname(const char* name, const char* proto) {
    if (!Started()) return nullptr;
    if (!name) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    host::ServEntry e;
    if (int err = host::ServByName(name, proto, e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<servent*>(Place<1>(e, LayoutServ));
}

servent* getservbyport(int port, const char* proto) {
    if (!Started()) return nullptr;
    host::ServEntry e;
    // Only the low 16 bits of port count.
    if (int err = host::ServByPort(static_cast<std::uint16_t>(port), proto, e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<servent*>(Place<1>(e, LayoutServ));
}

protoent* getprotobyname(const char* name) {
    if (!Started()) return nullptr;
    if (!name) {
        Failed(WSAEFAULT);
        return nullptr;
    }
    host::ProtoEntry e;
    if (int err = host::ProtoByName(name, e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<protoent*>(Place<2>(e, LayoutProto));
}

protoent* getprotobynumber(int number) {
    if (!Started()) return nullptr;
    host::ProtoEntry e;
    if (int err = host::ProtoByNumber(number, e)) {
        Failed(err);
        return nullptr;
    }
    return reinterpret_cast<protoent*>(Place<2>(e, LayoutProto));
}

}  // namespace platform::winsock
