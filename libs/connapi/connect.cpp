// Connecting and closing.
#include "records.h"

#include "texts.h"

#include <cstring>

namespace connapi {

namespace {

constexpr WORD kSelectBeforeConnect = FD_READ | FD_CONNECT | FD_CLOSE;
constexpr WORD kSelectAfterConnect = FD_READ | FD_CLOSE;

// A plain (non-Telnet) connection also hears urgent data: rlogin servers ask
// for the window size with it. A Telnet connection keeps its urgent byte in
// the stream (KeepUrgentInStream), where the Telnet layer expects it.
WORD SelectMask(WORD base, WORD socketFlags) {
    // FD_OOB is added only without CONNS_TELNET, matching KeepUrgentInStream, which puts the
    // urgent byte inline for exactly the other case.
    return (socketFlags & CONNS_TELNET) ? base : static_cast<WORD>(base | FD_OOB);
}
constexpr int kReservedPortLowest = 513;

// There is nothing to resolve or connect here, so the record goes through busy to idle in one call
// and the caller gets its id at once.
bool StartNoSocket(ControlBlock* r, CONNConnectionDataNoSocket* block) {
    SetState(r, kGeneralBusy, 2);
    block->id = r->id;
    SetState(r, kGeneralIdle, 1);
    return true;
}

void CloseSocketOn(SOCKET s) { closesocket(s); }

}  // namespace

void KeepUrgentInStream(SOCKET s, WORD socketFlags) {
    // A Telnet Synch is IAC DM under the urgent pointer, and servers put the
    // mark on the IAC, the DM or both. Taken out of the stream, that byte
    // would leave a lone DM to pass as data, or a lone IAC to swallow the
    // next data byte; in the stream the receive machine reads IAC DM whole.
    if (!(socketFlags & CONNS_TELNET)) return;
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&on), sizeof on);
}

// Returns a socket that is connected or, with CONNS_ASYNC_CONNECT, perhaps still connecting;
// `connectedNow` tells the two apart. `address` is already in network byte order, while `port` is
// in host order and converted here.
SOCKET OpenSocket(HWND window, DWORD address, WORD port, UINT message, WORD socketFlags, int type, int protocol,
                  int receiveSize, int sendSize, WORD* error, bool* connectedNow) {
    *connectedNow = false;
    SOCKET s = socket(AF_INET, type, protocol);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    // The error code is read as the argument, before closesocket can replace the thread's last
    // Winsock error.
    auto fail = [&](int e) {
        *error = static_cast<WORD>(e);
        CloseSocketOn(s);
        return INVALID_SOCKET;
    };
    int on = 1;
    // A refused keepalive or buffer size is noted in `*error` but does not stop the connection, so
    // a nonzero `*error` alone does not mean failure; the returned socket decides.
    if ((socketFlags & CONNS_KEEPALIVE) &&
        setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        *error = static_cast<WORD>(WSAGetLastError());
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveSize), sizeof receiveSize) != 0)
        *error = static_cast<WORD>(WSAGetLastError());
    if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendSize), sizeof sendSize) != 0)
        *error = static_cast<WORD>(WSAGetLastError());
    if (type == SOCK_STREAM) KeepUrgentInStream(s, socketFlags);

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = INADDR_ANY;
    if (!(socketFlags & CONNS_RESERVED_PORT)) {
        if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return fail(WSAGetLastError());
    } else {
        // The tick count picks a start between 515 and 1024, and the loop walks down to 513 at the
        // lowest. Only a port in use moves it on; other bind errors end the attempt. A tick count
        // of 1000 gives 1000 % 510 = 490 and starts at 534.
        int localPort = 1024 - static_cast<int>(GetTickCount() % 510);
        for (;; --localPort) {
            local.sin_port = htons(static_cast<WORD>(localPort));
            if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) break;
            int e = WSAGetLastError();
            if (e != WSAEADDRINUSE || localPort <= kReservedPortLowest) return fail(e);
        }
    }
    const bool async = socketFlags & CONNS_ASYNC_CONNECT;
    // WSAAsyncSelect also makes the socket non-blocking, so it has to precede connect here;
    // connect then normally answers WSAEWOULDBLOCK and FD_CONNECT brings the result. The
    // synchronous case selects only after connect, which therefore blocks until it is settled.
    if (async && WSAAsyncSelect(s, window, message, SelectMask(kSelectBeforeConnect, socketFlags)) != 0) return fail(WSAGetLastError());
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        int e = WSAGetLastError();
        if (async && e == WSAEWOULDBLOCK) return s;
        return fail(e);
    }
    *connectedNow = true;
    if (!async && WSAAsyncSelect(s, window, message, SelectMask(kSelectAfterConnect, socketFlags)) != 0) return fail(WSAGetLastError());
    return s;
}

// Needs `p->address` resolved. True means connected or under way; on false the socket is not
// stored in the record, and the caller does the failure handling.
bool StartConnect(ControlBlock* r, CONNConnectionData* block) {
    ProtocolBlock* p = r->proto.get();
    block->address = p->address;
    in_addr a{};
    a.s_addr = p->address;
    LogTimed(r, ConnFormat(ConnText(1501).c_str(), inet_ntoa(a), static_cast<unsigned>(block->port)));
    SetState(r, kGeneralBusy, CONN_STATE_CONNECTING);
    block->stepCode = CONN_STEP_CONNECT;
    SOCKET s = INVALID_SOCKET;
    bool connectedNow = false;
    // The socket's own buffers are given the sizes of the raw buffer and the send ring.
    const int receive = p->raw->capacity, send = p->sendRing->capacity;
    if (block->transport == CONN_TRANSPORT_UDP) {
        p->transport = CONN_TRANSPORT_UDP;
        s = OpenSocket(r->taskWindow, p->address, block->port, kTaskSelectMsg, p->socketFlags, SOCK_DGRAM,
                       IPPROTO_UDP, receive, send, &p->lastError, &connectedNow);
    } else {
        p->transport = CONN_TRANSPORT_TCP;
        if (p->socketFlags & CONNS_SOCKS) {
            // If the bind fails, `s` keeps INVALID_SOCKET and the common failure branch below logs
            // and returns.
            if (SocksBind(p, r->taskWindow))
                s = SocksOpenSocket(p->socks, r->taskWindow, p->address, block->port, kTaskSelectMsg, p->socketFlags,
                                    receive, send, &p->lastError, &connectedNow);
        } else {
            s = OpenSocket(r->taskWindow, p->address, block->port, kTaskSelectMsg, p->socketFlags, SOCK_STREAM,
                           IPPROTO_TCP, receive, send, &p->lastError, &connectedNow);
        }
    }
    if (s == INVALID_SOCKET) {
        LogWinsockError(r, p->lastError);
        return false;
    }
    p->socket = s;
    block->id = r->id;
    // A synchronous connect is finished here and reported by the return value, with no CONNECTED
    // event. An asynchronous one that is still pending stays in the connecting state until
    // OnConnectEvent.
    if (!(p->socketFlags & CONNS_ASYNC_CONNECT)) {
        SetState(r, kGeneralIdle, CONN_STATE_READY);
    } else if (connectedNow) {
        // A datagram socket is connected at once: no connect event follows.
        p->callerBlock = nullptr;
        SetState(r, kGeneralIdle, CONN_STATE_READY);
        PostEvent(r, CONN_NOTIFY_CONNECTED);
    }
    return true;
}

// Takes one of three routes to an address: a dotted literal, an asynchronous lookup finished by
// OnLookupDone, or a blocking gethostbyname. The first and last go straight on to StartConnect.
bool ResolveHost(ControlBlock* r, CONNConnectionData* block) {
    ProtocolBlock* p = r->proto.get();
    SetState(r, kGeneralBusy, CONN_STATE_RESOLVING);
    SetProgress(CONN_TYPE_SOCKET, r, block, 6);
    block->stepCode = CONN_STEP_RESOLVE;
    char host[257] = {};
    std::memcpy(host, block->host, sizeof block->host);
    ULONG dotted = inet_addr(host);
    // inet_addr returns INADDR_NONE both for text it can't parse and for the broadcast address,
    // whose value is the same. The string comparison keeps that one literal from being looked up
    // as a host name.
    if (dotted != INADDR_NONE || std::strcmp(host, "255.255.255.255") == 0) {
        p->address = dotted;
        return StartConnect(r, block);
    }
    LogTimed(r, ConnFormat(ConnText(1511).c_str(), host));
    const WORD both = CONNS_ASYNC_LOOKUP | CONNS_ASYNC_CONNECT;
    // Both flags are required: with CONNS_ASYNC_LOOKUP alone the lookup blocks as well, so a
    // synchronous connect is settled before the call returns.
    if ((p->socketFlags & both) == both) {
        p->lookupResult = static_cast<char*>(CONNMemAlloc(MAXGETHOSTSTRUCT));
        if (!p->lookupResult) {
            LogString(r, 1510, true);
            return false;
        }
        // The block is kept by pointer, not copied, so it must stay valid until the lookup message
        // arrives and OnLookupDone passes it to StartConnect.
        p->callerBlock = block;
        p->lookupKind = 1;
        p->lookupHandle =
            WSAAsyncGetHostByName(r->taskWindow, kTaskLookupMsg, host, p->lookupResult, MAXGETHOSTSTRUCT);
        // From here the pending request owns the use of `lookupResult`; it may be freed only after
        // the lookup has completed or been cancelled.
        if (p->lookupHandle) return true;
        p->lastError = static_cast<WORD>(WSAGetLastError());
        CONNMemFree(p->lookupResult);
        p->lookupResult = nullptr;
        LogWinsockError(r, p->lastError);
        return false;
    }
    hostent* he = gethostbyname(host);
    if (!he || !he->h_addr_list || !he->h_addr_list[0]) {
        p->lastError = static_cast<WORD>(WSAGetLastError());
        LogWinsockError(r, p->lastError);
        return false;
    }
    std::memcpy(&p->address, he->h_addr_list[0], sizeof p->address);
    return StartConnect(r, block);
}

void ConnectFailed(ControlBlock* r) {
    // The state changes before the event is posted. Failure uses the same CONNECTED notification
    // as success.
    SetState(r, kGeneralFailed, CONN_STATE_FAILED);
    PostEvent(r, CONN_NOTIFY_CONNECTED, 0);
    // Callers run under a guard: the close happens when it goes.
    r->closeDeferred = true;
    if (r->taskWindow) DestroyWindow(r->taskWindow);
    // With a guard active `busy` is above 0 and the close is left to it; otherwise the record is
    // closed here and `r` must not be used afterwards.
    if (r->busy == 0) CloseConnection(r, true);
}

void OnConnectEvent(ControlBlock* r, WORD error) {
    ProtocolBlock* p = r->proto.get();
    // CONNDisconnect during an asynchronous connect only marks the state as closing; the real
    // close happens here, whether the connect succeeded or not.
    if (p->state == CONN_STATE_CLOSING) {
        CloseConnection(r, true);
        return;
    }
    p->lastError = error;
    if (error == 0) {
        if (p->callerBlock) p->callerBlock->id = r->id;
        p->callerBlock = nullptr;
        SetState(r, kGeneralIdle, CONN_STATE_READY);
        PostEvent(r, CONN_NOTIFY_CONNECTED);
        return;
    }
    LogLine(r, ConnFormat(ConnText(1504).c_str(), static_cast<int>(error)));
    ConnectFailed(r);
}

void OnLookupDone(HANDLE handle, WORD error) {
    ControlBlock* r = FindByLookup(handle);
    if (!r) return;
    RecordGuard guard(r);
    ProtocolBlock* p = r->proto.get();
    // Cleared first, so that a close during the steps below does not try to cancel a request that
    // has already completed. On the error path the result buffer is left for CloseConnection to
    // free.
    p->lookupHandle = nullptr;
    if (error != 0) {
        p->lastError = error;
        LogWinsockError(r, error);
        ConnectFailed(r);
        return;
    }
    auto* he = reinterpret_cast<hostent*>(p->lookupResult);
    bool found = he && he->h_addr_list && he->h_addr_list[0];
    // The address list lies inside `lookupResult`, so the address is copied out before that buffer
    // is freed.
    if (found) std::memcpy(&p->address, he->h_addr_list[0], sizeof p->address);
    CONNMemFree(p->lookupResult);
    p->lookupResult = nullptr;
    CONNConnectionData* block = p->callerBlock;
    if (!found || !block || !StartConnect(r, block)) ConnectFailed(r);
}

// Only reports the host's close; the socket and the record remain until the connection is closed
// separately.
void OnCloseEvent(ControlBlock* r) {
    PostEvent(r, CONN_NOTIFY_HOST_CLOSED);
    LogString(r, 1503, true);
}

// Returns 1 when closed, already closing or deferred, and 0 when the socket refused to close. Past
// the two early returns the record is released whatever the result, so callers must not touch `r`
// again.
int CloseConnection(ControlBlock* r, bool destroyWindow) {
    if (r->closing) return 1;
    if (r->busy > 0) {
        r->closeDeferred = true;
        return 1;
    }
    // Set before anything that can send messages or events, so a nested call returns at the first
    // check instead of releasing the record twice.
    r->closing = true;
    SetState(r, kGeneralClosing, CONN_STATE_CLOSING);
    int result = 1;
    if (r->type == CONN_TYPE_SOCKET) {
        ProtocolBlock* p = r->proto.get();
        // The lookup is cancelled before its result buffer is freed, since a live request could
        // still write into it.
        if (p->lookupHandle) {
            LogString(r, 1503, true);
            if (WSACancelAsyncRequest(p->lookupHandle) != 0) LogWinsockCall(r, WSAGetLastError(), 5016);
            p->lookupHandle = nullptr;
        }
        CONNMemFree(p->lookupResult);
        p->lookupResult = nullptr;
        if (p->socket != INVALID_SOCKET) {
            int rc = (p->socketFlags & CONNS_SOCKS) && p->socks.close ? p->socks.close(p->socket)
                                                                       : closesocket(p->socket);
            if (rc == 0)
                p->socket = INVALID_SOCKET;
            else
                result = 0;
        }
        // Unbinding follows the close, which may have gone through the function held in
        // `p->socks`.
        if (p->socketFlags & CONNS_SOCKS) SocksUnbind(p->socks);
    }
    if (destroyWindow && r->taskWindow) {
        HWND w = r->taskWindow;
        DestroyWindow(w);
        r->taskWindow = nullptr;
    }
    if (result == 1) SetState(r, kGeneralIdle, CONN_STATE_READY);
    ReleaseControlBlock(r);
    return result;
}

}  // namespace connapi

using namespace connapi;

// Returns 1 once the connection is made or, in the asynchronous cases, merely started; the outcome
// then comes as a CONNECTED event. Only the low byte of `typeArg` selects the type, so 0x0102 is
// type 2.
int CONNConnect(DWORD typeArg, void* block) {
    if (!block) return 0;
    const int type = LOBYTE(typeArg);
    SetProgress(type, nullptr, block, 4);
    ControlBlock* r = CreateControlBlock(type, block);
    if (!r) return 0;
    bool ok = true;
    {
        // The inner scope ends the guard before the return. A deferred close then runs and may
        // release the record, which is why only `ok` is read after it.
        RecordGuard guard(r);
        ApplyConnectionData(r, block);
        SetProgress(type, r, block, 5);
        if (type != CONN_TYPE_NOSOCKET && !CreateTaskWindow(r->owner, r)) ok = false;
        if (ok) {
            SendEvent(r, CONN_NOTIFY_STARTED, r->id);
            switch (type) {
            case CONN_TYPE_SOCKET: ok = ResolveHost(r, static_cast<CONNConnectionData*>(block)); break;
            case CONN_TYPE_NOSOCKET:
            case CONN_TYPE_NOSOCKET_WINDOW: ok = StartNoSocket(r, static_cast<CONNConnectionDataNoSocket*>(block)); break;
            default: break;
            }
        }
        // The owner may have disconnected from one of the events sent meanwhile.
        if (r->closeDeferred) ok = false;
        if (ok)
            SetProgress(type, r, block, 0);
        else
            r->closeDeferred = true;
    }
    return ok ? 1 : 0;
}

int CONNDisconnect(WORD* id) {
    if (!id) return 0;
    ControlBlock* r = FindByID(*id);
    if (!r) return 0;
    if (r->busy > 0) {
        // Asked from inside an event the library sent: carried out when the
        // library returns; the caller's id is dead from now on.
        r->closeDeferred = true;
        *id = 0;
        LogString(r, 1508, true);
        return 1;
    }
    LogString(r, 1508, true);
    // A connect under way with no lookup pending is only marked as closing; OnConnectEvent
    // completes the close when the result arrives.
    if (r->type == CONN_TYPE_SOCKET && r->proto->state == CONN_STATE_CONNECTING && !r->proto->lookupHandle &&
        (r->proto->socketFlags & CONNS_ASYNC_CONNECT)) {
        SetState(r, kGeneralClosing, CONN_STATE_CLOSING);
        return 1;
    }
    int result = CloseConnection(r, true);
    // The record is gone whatever the close gave: the id must not reach the
    // next connection that gets the same number.
    *id = 0;
    return result;
}
