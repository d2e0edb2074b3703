// Listening, accepting, datagram connections without a peer, and SOCKS.
#include "records.h"

#include "texts.h"

#include <cstring>

namespace connapi {

namespace {

// Opens sockets that wait for peers, takes connections from them, and reaches hosts through a
// SOCKS library loaded at run time. TCP and UDP listening share Listen, which makes a record,
// gives it a task window and binds a socket whose events go there. OnAcceptEvent tells the owner
// of a waiting peer, and CONNTCPAccept takes it into a record of its own. SocksBind must succeed
// before SocksOpenSocket, which calls through the bound pointers; SocksUnbind ends their use.
constexpr LONG kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// portNetwork is already in network byte order and is stored without htons. If bind, the event
// selection or listen fails, the socket is closed here, so the caller has nothing to release.
SOCKET OpenListenSocket(HWND window, WORD portNetwork, int type, int protocol, UINT message, int receiveSize,
                        int sendSize) {
    SOCKET s = socket(AF_INET, type, protocol);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    // Set before listen, so that accepted sockets inherit the sizes; a refusal is ignored.
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveSize), sizeof receiveSize);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendSize), sizeof sendSize);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = portNetwork;
    local.sin_addr.s_addr = INADDR_ANY;
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        WSAAsyncSelect(s, window, message, kAllEvents) != 0 || (type == SOCK_STREAM && listen(s, 5) != 0)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

SOCKET AcceptSocket(HWND window, SOCKET listening, UINT message, WORD socketFlags, sockaddr_in* peer) {
    int len = sizeof *peer;
    SOCKET s = accept(listening, reinterpret_cast<sockaddr*>(peer), &len);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    int on = 1;
    if (socketFlags & CONNS_KEEPALIVE)
        setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    KeepUrgentInStream(s, socketFlags);
    // An accepted socket inherits the listening socket's window, message and event mask; this call
    // points it at its own record's window and narrows the events.
    if (WSAAsyncSelect(s, window, message, FD_READ | FD_CLOSE) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// kind is 1 for TCP and 2 for UDP, and is stored as the transport. The block gets the new id on
// success and 0 once a record was made but the listen failed.
int Listen(int kind, CONNConnectionData* block) {
    if (!block) return 0;
    SetProgress(CONN_TYPE_SOCKET, nullptr, block, 4);
    ControlBlock* r = CreateControlBlock(CONN_TYPE_SOCKET, block);
    if (!r) return 0;
    bool ok = true;
    {
        RecordGuard guard(r);
        ApplyConnectionData(r, block);
        SetProgress(CONN_TYPE_SOCKET, r, block, 5);
        // The window has to exist before the socket, because WSAAsyncSelect needs it as a target.
        ok = CreateTaskWindow(r->owner, r);
        if (ok) {
            SendEvent(r, CONN_NOTIFY_STARTED, r->id);
            SetState(r, kGeneralBusy, CONN_STATE_CONNECTING);
            SetProgress(CONN_TYPE_SOCKET, r, block, 1);
            block->stepCode = CONN_STEP_LISTEN;
            // One byte longer than host, so a name filling all 256 bytes still ends in a zero.
            char service[257] = {};
            std::memcpy(service, block->host, sizeof block->host);
            // A known service name in host wins over the number, and an unknown one falls back to
            // it. Both are in network order: port 23 is held as 0x1700 on a little-endian machine.
            WORD port = htons(block->port);
            if (service[0]) {
                if (servent* se = getservbyname(service, kind == 1 ? "tcp" : "udp"))
                    port = static_cast<WORD>(se->s_port);
            }
            block->port = port;
            ProtocolBlock* p = r->proto.get();
            p->socket = OpenListenSocket(r->taskWindow, port, kind == 1 ? SOCK_STREAM : SOCK_DGRAM,
                                         kind == 1 ? IPPROTO_TCP : IPPROTO_UDP, kTaskSelectMsg, p->raw->capacity,
                                         p->sendRing->capacity);
            ok = p->socket != INVALID_SOCKET;
            if (ok) {
                p->transport = static_cast<WORD>(kind);
                SetProgress(CONN_TYPE_SOCKET, r, block, 0);
                block->stepCode = CONN_STEP_DONE;
                block->id = r->id;
                SetState(r, kGeneralIdle, CONN_STATE_READY);
                LogTimed(r, ConnFormat(ConnText(1506).c_str(), static_cast<unsigned>(ntohs(port))));
            }
        }
        // A set closeDeferred turns even a finished listen into a failure, and a failure sets it
        // in turn, so both leave the guard's scope marked alike.
        if (r->closeDeferred) ok = false;
        if (!ok) r->closeDeferred = true;
    }
    if (!ok) block->id = 0;
    return ok ? 1 : 0;
}

}  // namespace

// The peer stays in the listening socket's queue until CONNTCPAccept takes it.
void OnAcceptEvent(ControlBlock* r) {
    PostEvent(r, CONN_NOTIFY_CALLER);
    LogString(r, 1505, true);
}

bool SocksBind(ProtocolBlock* p, HWND taskWindow) {
    SocksBinding& b = p->socks;
    b.module = LoadLibraryA("tvsocks.DLL");
    if (!b.module) return false;
    b.init = reinterpret_cast<SocksInitProc>(GetProcAddress(b.module, "WSCKSInit"));
    b.cleanup = reinterpret_cast<SocksCleanupProc>(GetProcAddress(b.module, "WSCKSCleanup"));
    b.connect = reinterpret_cast<SocksConnectProc>(GetProcAddress(b.module, "WSCKSConnect"));
    b.close = reinterpret_cast<SocksCloseProc>(GetProcAddress(b.module, "WSCKSClose"));
    b.asyncSelect = reinterpret_cast<SocksAsyncSelectProc>(GetProcAddress(b.module, "WSCKSAsyncSelect"));
    b.lastError = reinterpret_cast<SocksLastErrorProc>(GetProcAddress(b.module, "WSCKSGetLastError"));
    // A library missing an entry point is not used at all.
    if (!b.init || !b.cleanup || !b.connect || !b.close || !b.asyncSelect || !b.lastError) {
        FreeLibrary(b.module);
        b = SocksBinding{};
        return false;
    }
    // When init answers 0, the module and pointers stay bound until SocksUnbind releases them.
    return b.init(taskWindow) != 0;
}

// A valid socket with connectedNow false means the connect is still under way and FD_CONNECT will
// report its end. address is in network order, port in host order. error is written only when a
// SOCKS library call fails, not when socket() does.
SOCKET SocksOpenSocket(SocksBinding& socks, HWND window, DWORD address, WORD port, UINT message, WORD socketFlags,
                       int receiveSize, int sendSize, WORD* error, bool* connectedNow) {
    *connectedNow = false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return INVALID_SOCKET;
    int on = 1;
    if (socketFlags & CONNS_KEEPALIVE)
        setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveSize), sizeof receiveSize);
    setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendSize), sizeof sendSize);
    KeepUrgentInStream(s, socketFlags);
    const bool async = socketFlags & CONNS_ASYNC_CONNECT;
    // Selecting events first makes the socket nonblocking, so connect need not wait; the
    // synchronous case selects only after connect has finished.
    if (async && socks.asyncSelect(s, window, message, FD_READ | FD_CONNECT | FD_CLOSE) == -1) {
        *error = static_cast<WORD>(socks.lastError());
        closesocket(s);
        return INVALID_SOCKET;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    if (socks.connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == -1) {
        int e = socks.lastError();
        if (async && e == WSAEWOULDBLOCK) return s;
        *error = static_cast<WORD>(e);
        socks.close(s);
        return INVALID_SOCKET;
    }
    *connectedNow = true;
    if (!async && socks.asyncSelect(s, window, message, FD_READ | FD_CLOSE) == -1) {
        *error = static_cast<WORD>(socks.lastError());
        socks.close(s);
        return INVALID_SOCKET;
    }
    return s;
}

// The cleanup code lives in the module, so it runs before FreeLibrary. Clearing the binding makes
// a second call return at once.
void SocksUnbind(SocksBinding& socks) {
    if (!socks.module) return;
    if (socks.cleanup) socks.cleanup();
    FreeLibrary(socks.module);
    socks = SocksBinding{};
}

}  // namespace connapi

using namespace connapi;

int CONNTCPListen(CONNConnectionData* block) { return Listen(1, block); }
int CONNUDPListen(CONNConnectionData* block) { return Listen(2, block); }

// On entry block->id names the listening connection; on success it becomes the new one's id, so a
// caller must put the listening id back before accepting with the same block again.
int CONNTCPAccept(CONNConnectionData* block) {
    if (!block) return 0;
    SetProgress(CONN_TYPE_SOCKET, nullptr, block, 3);
    ControlBlock* listening = FindByID(block->id);
    if (!listening || listening->type != CONN_TYPE_SOCKET) return 0;
    const SOCKET listenSocket = listening->proto->socket;
    SetProgress(CONN_TYPE_SOCKET, nullptr, block, 4);
    ControlBlock* r = CreateControlBlock(CONN_TYPE_SOCKET, block);
    if (!r) return 0;
    bool ok = true;
    {
        RecordGuard guard(r);
        ApplyConnectionData(r, block);
        SetProgress(CONN_TYPE_SOCKET, r, block, 5);
        ok = CreateTaskWindow(r->owner, r);
        if (ok) {
            SetState(r, kGeneralBusy, CONN_STATE_ACCEPTING);
            SetProgress(CONN_TYPE_SOCKET, r, block, 1);
            block->stepCode = CONN_STEP_ACCEPT;
            ProtocolBlock* p = r->proto.get();
            sockaddr_in peer{};
            p->socket = AcceptSocket(r->taskWindow, listenSocket, kTaskSelectMsg, p->socketFlags, &peer);
            ok = p->socket != INVALID_SOCKET;
            if (ok) {
                std::memset(block->host, 0, sizeof block->host);
                std::strncpy(block->host, inet_ntoa(peer.sin_addr), sizeof block->host - 1);
                p->address = peer.sin_addr.s_addr;
                p->transport = CONN_TRANSPORT_TCP;
                SetState(r, kGeneralIdle, CONN_STATE_READY);
                SetProgress(CONN_TYPE_SOCKET, r, block, 0);
                block->stepCode = CONN_STEP_DONE;
                block->id = r->id;
            }
        }
        if (r->closeDeferred) ok = false;
        if (!ok) r->closeDeferred = true;
    }
    return ok ? 1 : 0;
}
