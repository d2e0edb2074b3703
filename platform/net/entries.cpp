// Database entries in WinSock's layouts (see entries.h).
#include "entries.h"

#include <platform/winsock.h>

#include <cstring>

namespace platform::net {

namespace {

// Turns host, service and protocol records into one block of bytes: a fixed struct, then the
// pointer lists and texts it points to, each piece starting at a multiple of 8 from the block's
// start. Each layout is a callback that Lay runs once with a measuring Placer and, if the caller's
// buffer is big enough, again with a writing one. Both runs must reserve the same pieces in the
// same order, or the reported size and the written block would disagree.
constexpr std::size_t Align(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Places pieces one after another in the buffer. The buffer need not be
// aligned, so every store goes through memcpy.
class Placer {
public:
    Placer(char* buf, std::size_t cap, bool write) : buf_(buf), cap_(cap), write_(write) {}

    std::size_t Reserve(std::size_t n) {
        std::size_t at = used_;
        // The next free offset is rounded up, so 5 bytes reserved at offset 0 leave the next piece
        // at 8.
        used_ = Align(used_ + n);
        return at;
    }
    char* At(std::size_t off) const { return write_ ? buf_ + off : nullptr; }
    // A text; returns where it lies.
    char* Text(const std::string& s) {
        std::size_t at = Reserve(s.size() + 1);
        if (!write_) return nullptr;
        std::memcpy(buf_ + at, s.c_str(), s.size() + 1);
        return buf_ + at;
    }
    // A null-ended list of texts; returns where the list lies.
    char** List(const std::vector<std::string>& items) {
        // All slots are reserved before the first text, so the pointers stay side by side; the
        // extra slot holds the closing null.
        std::size_t at = Reserve((items.size() + 1) * sizeof(char*));
        for (std::size_t i = 0; i <= items.size(); ++i) {
            char* p = i < items.size() ? Text(items[i]) : nullptr;
            Store(at + i * sizeof(char*), p);
        }
        return write_ ? reinterpret_cast<char**>(buf_ + at) : nullptr;
    }
    template <class T>
    void Store(std::size_t off, const T& v) {
        if (write_) std::memcpy(buf_ + off, &v, sizeof v);
    }
    std::size_t Used() const { return used_; }
    bool Fits() const { return used_ <= cap_; }

private:
    char* buf_;
    std::size_t cap_;
    bool write_;
    std::size_t used_ = 0;
};

template <class Fn>
int Lay(char* buf, int buflen, Fn&& fill) {
    Placer measure(nullptr, 0, false);
    fill(measure);
    int need = static_cast<int>(measure.Used());
    // A null or short buffer is left untouched, and the caller still learns the size needed.
    if (buf && buflen >= need) {
        Placer place(buf, static_cast<std::size_t>(buflen), true);
        fill(place);
    }
    return need;
}

}  // namespace

int LayoutHost(const host::HostEntry& e, char* buf, int buflen) {
    return Lay(buf, buflen, [&](Placer& p) {
        // Reserved first so that the struct lies at the buffer's start, but stored last, when its
        // pointers are known.
        std::size_t at = p.Reserve(sizeof(hostent));
        hostent h{};
        h.h_addrtype = AF_INET;
        h.h_length = 4;
        h.h_name = p.Text(e.name);
        h.h_aliases = p.List(e.aliases);
        std::size_t list = p.Reserve((e.addrs.size() + 1) * sizeof(char*));
        for (std::size_t i = 0; i < e.addrs.size(); ++i) {
            std::size_t a = p.Reserve(4);
            p.Store(a, e.addrs[i]);
            p.Store(list + i * sizeof(char*), p.At(a));
        }
        p.Store(list + e.addrs.size() * sizeof(char*), static_cast<char*>(nullptr));
        h.h_addr_list = reinterpret_cast<char**>(p.At(list));
        p.Store(at, h);
    });
}

int LayoutServ(const host::ServEntry& e, char* buf, int buflen) {
    return Lay(buf, buflen, [&](Placer& p) {
        std::size_t at = p.Reserve(sizeof(servent));
        servent s{};
        s.s_name = p.Text(e.name);
        s.s_aliases = p.List(e.aliases);
        // Both sides hold the port in network order, so the bits pass unswapped.
        s.s_port = static_cast<SHORT>(e.port);
        s.s_proto = p.Text(e.proto);
        p.Store(at, s);
    });
}

int LayoutProto(const host::ProtoEntry& e, char* buf, int buflen) {
    return Lay(buf, buflen, [&](Placer& p) {
        std::size_t at = p.Reserve(sizeof(protoent));
        protoent pe{};
        pe.p_name = p.Text(e.name);
        pe.p_aliases = p.List(e.aliases);
        pe.p_proto = static_cast<SHORT>(e.number);
        p.Store(at, pe);
    });
}

}  // namespace platform::net
