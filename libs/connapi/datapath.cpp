// The data path: socket -> raw buffer -> Telnet machine -> caller ring, and
// caller data -> staging -> send ring -> socket.
#include "records.h"

#include "texts.h"

#include <vector>

namespace connapi {

namespace {

bool Logging(const ControlBlock* r) { return r->flags & CONNF_LOG; }

// How many reads in a row the library re-arms itself before it leaves the
// next one to the message loop's poll, which also serves the thread's other
// descriptors (input, other connections) meanwhile.
constexpr int kMaxDirectRearms = 64;

// The caller emptied the ring after a read event that stopped only because
// the ring was full: the socket most likely holds more, so the read is
// re-armed at once instead of waiting for the poll to say so. A socket that
// turns out empty gives one read of nothing, and the platform arms the poll
// again. Not while logging, where that read would add an empty packet.
void RearmDirect(ControlBlock* r) {
    ProtocolBlock* p = r->proto.get();
    if (!p->moreWaiting) return;
    p->moreWaiting = false;
    if (p->directRearmQueued || p->directRearms >= kMaxDirectRearms || !r->taskWindow || Logging(r) ||
        p->socket == INVALID_SOCKET)
        return;
    if (PostMessageA(r->taskWindow, kTaskSelectMsg, p->socket, WSAMAKESELECTREPLY(FD_READ, 0))) {
        p->directRearmQueued = true;
        ++p->directRearms;
    }
}

void LogHeld(ControlBlock* r, const std::vector<EchoHold::Packet>& packets) {
    for (const EchoHold::Packet& packet : packets)
        LogPacket(r, packet.data(), static_cast<int>(packet.size()), 2, 0, false);
}

void RearmRead(ControlBlock* r, int event) {
    if (!(r->eventBits & kEvPending)) return;
    if (r->eventBits & kEvData) {
        PostEvent(r, CONN_NOTIFY_DATA);
        return;
    }
    if (!r->taskWindow) return;
    MSG msg;
    if (PeekMessageA(&msg, r->taskWindow, kTaskSelectMsg, kTaskSelectMsg, PM_NOREMOVE)) return;
    if (PostMessageA(r->taskWindow, kTaskSelectMsg, r->proto->socket, WSAMAKESELECTREPLY(event, 0)))
        r->eventBits &= static_cast<WORD>(~kEvPending);
}

// Sends everything in the send ring; 1 when all went, 0 on an error (what
// the socket took is dropped, the rest stays queued).
int FlushSend(ControlBlock* r, int* sentCount) {
    *sentCount = 0;
    ProtocolBlock* p = r->proto.get();
    if (p->socket == INVALID_SOCKET) return 0;
    const int n = CBUF_Peek(p->sendRing, p->staging->data, p->sendRing->used);
    if (n <= 0) return 1;
    const char* bytes = reinterpret_cast<const char*>(p->staging->data);
    int sent = 0;
    bool ok = true;
    sockaddr_in peer{};
    int peerLen = sizeof peer;
    if (p->transport == CONN_TRANSPORT_UDP &&
        getpeername(p->socket, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
        sockaddr_in own{};
        int ownLen = sizeof own;
        getsockname(p->socket, reinterpret_cast<sockaddr*>(&own), &ownLen);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = own.sin_port;
        to.sin_addr.s_addr = INADDR_BROADCAST;
        int on = 1;
        setsockopt(p->socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
        if (sendto(p->socket, bytes, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == n)
            sent = n;
        else
            ok = false;
    } else {
        while (sent < n) {
            int k = send(p->socket, bytes + sent, n - sent, 0);
            if (k <= 0) {
                ok = false;
                break;
            }
            sent += k;
        }
    }
    if (sent > 0 && Logging(r)) {
        if (p->typedWrite && !p->secretWrite && (p->options.echo & kHosts))
            p->echoHold.Hold(p->staging->data, sent);
        else
            LogPacket(r, p->staging->data, sent, 2, 0, p->secretWrite);
    }
    CBUF_Skip(p->sendRing, sent);
    *sentCount = sent;
    if (!ok) p->lastError = static_cast<WORD>(WSAGetLastError());
    return ok ? 1 : 0;
}

// Sends all of a write at once (IAC doubled as asked), the send ring being
// empty; what the socket does not take waits in the send ring, as far as it
// holds whole bytes of the caller's. 1 when all went, 0 on an error, as
// FlushSend answers.
int SendWhole(ControlBlock* r, const BYTE* data, int* length, bool doubleIac) {
    ProtocolBlock* p = r->proto.get();
    std::vector<BYTE> out;
    out.reserve(static_cast<std::size_t>(*length) + 16);
    for (int i = 0; i < *length; ++i) {
        if (data[i] == kIAC && doubleIac) out.push_back(kIAC);
        out.push_back(data[i]);
    }
    const int n = static_cast<int>(out.size());
    int sent = 0;
    bool ok = true;
    while (sent < n) {
        const int k = send(p->socket, reinterpret_cast<const char*>(out.data()) + sent, n - sent, 0);
        if (k <= 0) {
            ok = false;
            break;
        }
        sent += k;
    }
    if (sent > 0 && Logging(r)) LogPacket(r, out.data(), sent, 2, 0, p->secretWrite);
    // The ring is empty, so it has room for the second byte of a doubled
    // IAC whose first went out: every byte sent belongs to a byte taken.
    const int limit = sent + CBUF_FreeSpace(p->sendRing);
    int taken = 0, end = 0;
    while (taken < *length) {
        const int width = data[taken] == kIAC && doubleIac ? 2 : 1;
        if (end + width > limit) break;
        end += width;
        ++taken;
    }
    if (end > sent) CBUF_Write(p->sendRing, out.data() + sent, end - sent);
    *length = taken;
    if (!ok) p->lastError = static_cast<WORD>(WSAGetLastError());
    return ok ? 1 : 0;
}

int ReadData(ControlBlock* r, BYTE* buffer, int* length) {
    if (r->type != CONN_TYPE_SOCKET) {
        *length = 0;
        return 0;
    }
    ProtocolBlock* p = r->proto.get();
    if (*length == 0) {
        PostEvent(r, CONN_NOTIFY_DATA);
        return 100;
    }
    if (*length < 0 || !(r->eventBits & kEvData)) {
        *length = 0;
        if (r->eventBits & kEvPending) RearmRead(r, FD_READ);
        return 0;
    }
    *length = CBUF_Read(p->callerRing, buffer, *length);
    if (CBUF_FreeSpace(p->callerRing) > 0) r->eventBits &= static_cast<WORD>(~kEvFull);
    if (CBUF_Used(p->callerRing) == 0) {
        r->eventBits &= static_cast<WORD>(~(kEvData | kEvHold));
        if (r->eventBits & kEvPending)
            RearmRead(r, FD_READ);
        else
            RearmDirect(r);
    } else if (!(r->eventBits & kEvTransfer)) {
        PostEvent(r, CONN_NOTIFY_DATA);
    }
    return 1;
}

}  // namespace

void OnUrgentEvent(ControlBlock* r) {
    ProtocolBlock* p = r->proto.get();
    if (!p || r->type != CONN_TYPE_SOCKET) return;
    char b = 0;
    if (recv(p->socket, &b, 1, MSG_OOB) != 1) return;
    p->urgent = static_cast<BYTE>(b);
    p->urgentWaiting = true;
    PostEvent(r, CONN_NOTIFY_URGENT);
}

void OnReadEvent(ControlBlock* r) {
    ProtocolBlock* p = r->proto.get();
    // A read event the library did not post itself came from the poll.
    if (!p->directRearmQueued) p->directRearms = 0;
    p->directRearmQueued = false;
    p->moreWaiting = false;
    r->eventBits |= kEvPending;
    if (r->eventBits & kEvHold) return;
    r->eventBits |= kEvHold;
    if (CBUF_Used(p->raw) > 0) {
        r->eventBits &= static_cast<WORD>(~kEvHold);
        PostEvent(r, CONN_NOTIFY_DATA);
        return;
    }
    CBUF* ring = p->callerRing;
    if (CBUF_FreeSpace(ring) == 0) {
        r->eventBits |= kEvFull;
        r->eventBits &= static_cast<WORD>(~kEvHold);
        PostEvent(r, CONN_NOTIFY_DATA);
        return;
    }
    // An empty ring starts again at its beginning, so that a read lands in
    // one piece.
    if (ring->used == 0) CBUF_Reset(ring);
    // A stream is read again while a whole read still fits in the caller
    // ring and the last one filled the raw buffer (more is likely waiting):
    // one read event and one event to the owner per burst. A datagram is
    // one read, of the raw buffer's size, so that none is cut short.
    const bool stream = p->transport != CONN_TRANSPORT_UDP;
    const int whole = p->raw->capacity;
    bool first = true, handed = false;
    for (;;) {
        const int room = CBUF_FreeSpace(ring);
        const int want = stream ? std::min(whole, room) : whole;
        int at = ring->readPos + ring->used;
        if (at >= ring->capacity) at -= ring->capacity;
        // The bytes are received and decoded where they are to stay when the
        // ring's free span there takes the whole read; otherwise in the raw
        // buffer, then copied.
        const bool inRing = std::min(room, ring->capacity - at) >= want;
        BYTE* to = inRing ? ring->data + at : p->raw->data;
        int got = recv(p->socket, reinterpret_cast<char*>(to), want, 0);
        if (first) r->eventBits &= static_cast<WORD>(~kEvPending);
        // A read of nothing is the host's orderly close and goes to the log
        // as an empty packet; a failed read (reset, nothing there) gives no
        // bytes and no packet.
        const bool failed = got < 0;
        if (failed) got = 0;
        // Typed bytes held for their echo are logged before the host's
        // packet that settles them, so the raw packet is kept for its own
        // line until the Telnet layer has decoded the data to compare.
        const bool logRead = Logging(r) && !failed && (first || got > 0);
        const bool settles = logRead && !p->echoHold.Empty();
        std::vector<BYTE> rawCopy;
        if (settles) {
            rawCopy.assign(to, to + got);
            if (got == 0) LogHeld(r, p->echoHold.Release());
        } else if (logRead) {
            LogPacket(r, to, got, 1, 0, false);
        }
        first = false;
        // In end-of-record mode IAC EOR is left to the receive machine, which
        // removes it: cutting it off here would break a doubled 0xFF followed
        // by a data byte 239.
        // While the machine works (its answers and log lines may run the
        // owner), the raw buffer counts as holding the read, so a nested read
        // event leaves the socket alone.
        p->raw->used = got;
        const int n = got > 0 ? TelnetReceive(r, to, got, to) : 0;
        CBUF_Reset(p->raw);
        if (settles) {
            LogHeld(r, p->echoHold.Resolve(std::span<const BYTE>(to, static_cast<std::size_t>(std::max(n, 0)))));
            LogPacket(r, rawCopy.data(), got, 1, 0, false);
        }
        if (n > 0) {
            if (inRing)
                ring->used += n;
            else
                CBUF_Write(ring, to, n);
            bool hadData = r->eventBits & kEvData;
            r->eventBits |= kEvData;
            if (!(r->eventBits & kEvTransfer) && !hadData) PostEvent(r, CONN_NOTIFY_DATA);
            handed = true;
        }
        const bool ended = r->closing || r->closeDeferred || p->socket == INVALID_SOCKET;
        if (!stream || got < want || ended) break;
        if (CBUF_FreeSpace(ring) < whole) {
            p->moreWaiting = n > 0;
            break;
        }
    }
    if (!handed) r->eventBits &= static_cast<WORD>(~kEvHold);
}

int WriteData(ControlBlock* r, const BYTE* data, int* length, bool escape) {
    if (r->type != CONN_TYPE_SOCKET) {
        *length = 0;
        return 0;
    }
    ProtocolBlock* p = r->proto.get();
    int sent = 0;
    if (*length == 0) {
        int rc = FlushSend(r, &sent);
        *length = rc;
        return rc;
    }
    const bool endOfRecord =
        escape && (p->socketFlags & CONNS_END_OF_RECORD) && (p->options.endOfRecord & kOurs);
    // Room for the end-of-record mark is kept beside the data, so a write
    // that cannot end with its mark is refused before anything is staged.
    const int reserve = endOfRecord ? 2 : 0;
    const int free = CBUF_FreeSpace(p->sendRing) - reserve;
    if (free < 1 || *length < 0) {
        if (*length > 0 && Logging(r)) LogString(r, 1509, true);
        *length = 0;
        return 0;
    }
    const bool doubleIac = escape && !(r->flags & CONNF_TELNET_QUIET) && (p->options.binary & kOurs);
    // During a file transfer a write is a protocol's block: it goes out in
    // one send, so that nothing of it waits for a later turn and the host's
    // server reads it whole.
    if ((r->eventBits & kEvTransfer) && !endOfRecord && p->sendRing->used == 0 &&
        p->transport != CONN_TRANSPORT_UDP)
        return SendWhole(r, data, length, doubleIac);
    int staged = 0, taken = 0;
    BYTE* stage = p->staging->data;
    const int room = std::min(free, p->staging->capacity);
    while (taken < *length && staged < room) {
        BYTE b = data[taken];
        if (b == kIAC && doubleIac) {
            if (room - staged < 2) break;
            stage[staged++] = b;
        }
        stage[staged++] = b;
        ++taken;
    }
    *length = taken;
    CBUF_Write(p->sendRing, stage, staged);
    if (endOfRecord) {
        static const BYTE eor[] = {kIAC, kEOR};
        CBUF_Write(p->sendRing, eor, 2);
    }
    return FlushSend(r, &sent);
}

}  // namespace connapi

using namespace connapi;

namespace {

// Runs `fn` on a live type-1 record under a guard; `fallback` otherwise.
template <typename Fn>
int OnRecord(DWORD id, int fallback, Fn fn) {
    ControlBlock* r = FindByID(id);
    if (!r) return fallback;
    RecordGuard guard(r);
    return fn(r);
}

int WriteOut(DWORD id, const void* data, int* length, bool secret) {
    if (!length) return 0;
    ControlBlock* r = FindByID(id);
    if (!r || (r->eventBits & kEvTransfer) || (!data && *length > 0)) {
        *length = 0;
        return 0;
    }
    RecordGuard guard(r);
    if (r->proto) {
        r->proto->secretWrite = secret;
        r->proto->typedWrite = true;
    }
    int rc = WriteData(r, static_cast<const BYTE*>(data), length, true);
    if (r->proto) r->proto->secretWrite = r->proto->typedWrite = false;
    return rc;
}

// Sends what the send ring still holds. A transfer's bytes that the socket
// would not take (its buffer was full) have no later write of the caller's
// to send them, and a full ring refuses every write until it is emptied: a
// transfer would stop for good.
void FlushQueued(ControlBlock* r) {
    if (r->type != CONN_TYPE_SOCKET || r->proto->sendRing->used == 0) return;
    int sent = 0;
    FlushSend(r, &sent);
}

// Hands the staging ring's bytes to the write core; bytes it could not take
// stay at the front of the staging ring, so no transfer data is lost.
int HandOver(ControlBlock* r, CBUF* staging) {
    int n = staging->used;
    if (n <= 0) return 1;
    std::vector<BYTE> bytes(static_cast<std::size_t>(n));
    CBUF_Peek(staging, bytes.data(), n);
    int taken = n;
    int rc = WriteData(r, bytes.data(), &taken, true);
    CBUF_Skip(staging, taken);
    if (staging->used == 0) CBUF_Reset(staging);
    return rc;
}

}  // namespace

int CONNRead(DWORD id, void* buffer, int* length) {
    if (!length) return 0;
    ControlBlock* r = FindByID(id);
    if (!r) {
        *length = 0;
        return 0;
    }
    RecordGuard guard(r);
    if (r->eventBits & kEvTransfer) {
        *length = 0;
        RearmRead(r, FD_READ);
        RearmRead(r, FD_WRITE);
        return 0;
    }
    return ReadData(r, static_cast<BYTE*>(buffer), length);
}

int CONNReadXFER(DWORD id, void* buffer, int* length, DWORD) {
    if (!length) return 0;
    ControlBlock* r = FindByID(id);
    if (!r) {
        *length = 0;
        return 0;
    }
    RecordGuard guard(r);
    return ReadData(r, static_cast<BYTE*>(buffer), length);
}

int CONNWrite(DWORD id, const void* data, int* length) { return WriteOut(id, data, length, false); }

int CONNReadUrgent(DWORD id, BYTE* urgent) {
    ControlBlock* r = FindByID(id);
    if (!r || r->type != CONN_TYPE_SOCKET || !r->proto->urgentWaiting) return 0;
    if (urgent) *urgent = r->proto->urgent;
    r->proto->urgentWaiting = false;
    return 1;
}

int CONNWriteSecret(DWORD id, const void* data, int* length) { return WriteOut(id, data, length, true); }

int CONNWriteXFER(DWORD id, const void* data, int* length, CBUF* staging) {
    if (!length) return 0;
    ControlBlock* r = FindByID(id);
    if (!r || (!data && *length > 0)) {
        *length = 0;
        return 0;
    }
    RecordGuard guard(r);
    const auto* bytes = static_cast<const BYTE*>(data);
    if (!staging || *length != 1) FlushQueued(r);
    if (!staging) return WriteData(r, bytes, length, true);
    if (*length == 1) {
        if (staging->used > 255 || CBUF_FreeSpace(staging) == 0) HandOver(r, staging);
        if (CBUF_FreeSpace(staging) == 0) {
            *length = 0;
            return 0;
        }
        CBUF_Write(staging, bytes, 1);
        return 1;
    }
    if (*length < 1) {
        HandOver(r, staging);
        return 1;
    }
    HandOver(r, staging);
    if (staging->used > 0) {
        // Older bytes still wait: the new ones must not overtake them.
        *length = 0;
        return 0;
    }
    return WriteData(r, bytes, length, true);
}

namespace {

// A transfer's blocks must not wait for the peer's delayed acknowledgement
// of the block before (Nagle's rule): the socket sends at once while the
// transfer runs, and gets its own setting back after it.
void HoldNoDelay(ControlBlock* r, bool transfer) {
    ProtocolBlock* p = r->type == CONN_TYPE_SOCKET ? r->proto.get() : nullptr;
    if (!p || p->socket == INVALID_SOCKET || p->transport == CONN_TRANSPORT_UDP) return;
    int on = 1;
    if (transfer) {
        int before = 0;
        int size = sizeof before;
        if (getsockopt(p->socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&before), &size) != 0) return;
        p->noDelayBefore = before != 0 ? 1 : 0;
    } else {
        if (p->noDelayBefore < 0) return;
        on = p->noDelayBefore;
        p->noDelayBefore = -1;
    }
    setsockopt(p->socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace

int CONNBeginXFER(DWORD id) {
    if (ControlBlock* r = FindByID(id)) {
        if (!(r->eventBits & kEvTransfer)) HoldNoDelay(r, true);
        r->eventBits |= kEvTransfer;
        PostEvent(r, CONN_NOTIFY_XFER_BEGIN);
    }
    return 1;
}

int CONNEndXFER(DWORD id) {
    if (ControlBlock* r = FindByID(id)) {
        if (r->eventBits & kEvTransfer) HoldNoDelay(r, false);
        r->eventBits &= static_cast<WORD>(~kEvTransfer);
        PostEvent(r, CONN_NOTIFY_XFER_END);
    }
    return 1;
}

int CONN_RXFree(DWORD id) {
    return OnRecord(id, 0, [](ControlBlock* r) { return r->proto ? CBUF_FreeSpace(r->proto->callerRing) : 0; });
}
int CONN_RXUsed(DWORD id) {
    return OnRecord(id, 0, [](ControlBlock* r) { return r->proto ? CBUF_Used(r->proto->callerRing) : 0; });
}
int CONN_TXFree(DWORD id) {
    return OnRecord(id, 0, [](ControlBlock* r) { return r->proto ? CBUF_FreeSpace(r->proto->sendRing) : 0; });
}
int CONN_TXUsed(DWORD id) {
    return OnRecord(id, 0, [](ControlBlock* r) { return r->proto ? CBUF_Used(r->proto->sendRing) : 0; });
}
