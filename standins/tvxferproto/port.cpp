// A port over a connection of the connection library: bytes come from
// CONNReadXFER and go out through the handle's transfer ring. Bytes the
// connection cannot take yet stay here, so neither side loses any.
#include "internal.h"

#include <connapi/connapi.h>
#include <tvasciixfer.h>

#include <new>

namespace {

// Bytes held for the connection before Write stops taking more.
constexpr size_t kUnsentLimit = 16384;

struct ConnPort {
    XFER_PORT port{};
    DWORD id = 0;
    std::vector<BYTE> unsent;
};

ConnPort* Of(XFER_PORT* p) { return static_cast<ConnPort*>(p->Impl); }

CBUF* Ring(XFER_PORT* p) {
    AFT_INSTANCE* h = xferproto::Owner(p);
    return h ? h->TransferRing : nullptr;
}

// Hands what waits to the connection; false when the connection is gone.
bool Flush(ConnPort* c) {
    if (!CONNIsValidID(c->id)) return false;
    CBUF* ring = Ring(&c->port);
    if (ring) {
        int none = 0;
        CONNWriteXFER(c->id, nullptr, &none, ring);
    }
    if (c->unsent.empty()) return true;
    int n = static_cast<int>(c->unsent.size());
    CONNWriteXFER(c->id, c->unsent.data(), &n, ring);
    if (n > 0) c->unsent.erase(c->unsent.begin(), c->unsent.begin() + n);
    return true;
}

int PortRead(XFER_PORT* p, void* buffer, int count) {
    ConnPort* c = Of(p);
    if (!Flush(c)) return XFER_PORT_CLOSED;
    int n = count;
    if (CONNReadXFER(c->id, buffer, &n, 0) != 1 || n < 0) n = 0;
    return n;
}

int PortWrite(XFER_PORT* p, const void* data, int count) {
    ConnPort* c = Of(p);
    if (!Flush(c)) return XFER_PORT_CLOSED;
    if (count <= 0 || c->unsent.size() >= kUnsentLimit) return 0;
    size_t take = std::min(static_cast<size_t>(count), kUnsentLimit - c->unsent.size());
    const auto* bytes = static_cast<const BYTE*>(data);
    c->unsent.insert(c->unsent.end(), bytes, bytes + take);
    Flush(c);
    return static_cast<int>(take);
}

int PortPending(XFER_PORT* p) {
    ConnPort* c = Of(p);
    CBUF* ring = Ring(p);
    return static_cast<int>(c->unsent.size()) + (ring ? ring->used : 0);
}

int PortSetLine(XFER_PORT* p, DWORD baud, char parity, int dataBits, int stopBits) {
    p->Baud = baud;
    p->Parity = parity;
    p->DataBits = dataBits;
    p->StopBits = stopBits;
    return 1;
}

void PortClose(XFER_PORT* p) {
    if (!p) return;
    ConnPort* c = Of(p);
    Flush(c);
    CONNEndXFER(c->id);
    delete c;
}

}  // namespace

XFER_PORT* PortOpenTVI(void* instance) {
    auto* h = static_cast<AFT_INSTANCE*>(instance);
    if (!h || !CONNIsValidID(h->ConnectionId)) return nullptr;
    auto* c = new (std::nothrow) ConnPort;
    if (!c) return nullptr;
    c->id = h->ConnectionId;
    XFER_PORT& p = c->port;
    p.Close = PortClose;
    p.SetLine = PortSetLine;
    p.Read = PortRead;
    p.Write = PortWrite;
    p.Pending = PortPending;
    p.Owner = h;
    p.Impl = c;
    p.Baud = static_cast<DWORD>(h->BaudRate);
    p.Parity = h->Parity;
    p.DataBits = h->Bits;
    p.StopBits = h->StopBits;
    CONNBeginXFER(c->id);
    return &p;
}
