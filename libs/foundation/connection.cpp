// Connection windows: the connection library's events as virtual handlers,
// received data queued as packets, and a server that keeps its callers.
#include <foundation/connection.h>

#include <connapi/connapi.h>

#include <cstring>

// Wraps connections of the connection library in windows, so that its events arrive as messages
// and end in virtual handlers. Connect or Listen fills a parameter block that names this window as
// receiver, and OnNetworkEvent then passes each event to its handler. Handlers ask the owner first
// through TellOwner, and a nonzero answer replaces the default handling. Received data waits as
// packets in a queue until Read hands them over. The server gets the events of its accepted
// callers too and finds the client object by connection id.
static_assert(sizeof(CONNConnectionData) <= 640, "the block kept in CTVConnection");

namespace {

CONNConnectionData& BlockOf(BYTE* bytes) { return *reinterpret_cast<CONNConnectionData*>(bytes); }

}  // namespace

// ---- packets -----------------------------------------------------------------

CPacket::CPacket(UINT size) : m_nSize(size), m_pBuffer(size != 0 ? new BYTE[size] : nullptr) {}

CPacket::~CPacket() { delete[] m_pBuffer; }

// The old buffer is freed first, so data must not point into it. Null data with a length only
// reserves the bytes without setting them, and length 0 leaves no buffer at all.
void CPacket::SetBuffer(const BYTE* data, UINT length) {
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_nSize = length;
    if (length != 0) {
        m_pBuffer = new BYTE[length];
        if (data != nullptr) std::memcpy(m_pBuffer, data, length);
    }
}

// ---- connections -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTVConnection, CWnd)

BEGIN_MESSAGE_MAP(CTVConnection, CWnd)
    ON_WM_DESTROY()
    ON_MESSAGE(TV_CONNECTION_MESSAGE, OnNetworkEvent)
END_MESSAGE_MAP()

CTVConnection::CTVConnection() : m_wConnID(static_cast<WORD>(CONNInvalidID())) {}

// Failure shows only in the state left behind: without the library or the window, Connect and
// Listen return FALSE.
CTVConnection::CTVConnection(CWnd* parent, BOOL notifyOwner, UINT message)
    : m_wConnID(static_cast<WORD>(CONNInvalidID())), m_bNotifyOwner(notifyOwner), m_nMessage(message) {
    if (!CONNStartup(&m_hStartup)) {
        m_hStartup = nullptr;
        return;
    }
    if (CWnd::Create(nullptr, "CTVConnection window", WS_CHILD, CRect(0, 0, 0, 0), parent, 1280)) {
        m_bWindowMade = TRUE;
    }
}

CTVConnection::~CTVConnection() {
    if (IsConnected() || CONNIsValidID(m_wPendingID)) CTVConnection::Disconnect();
    // Packets can remain although the connection is gone, because OnEventDisconnect leaves the
    // queue alone. The library is shut down last, after the connection has been closed.
    EmptyQueue();
    if (m_hStartup != nullptr) CONNShutdown(&m_hStartup);
}

// Only a window that the constructor made takes the object with it: the
// framework also calls this when the creation fails, and that object is
// the caller's to delete.
void CTVConnection::PostNcDestroy() {
    if (m_bWindowMade) delete this;
}

BOOL CTVConnection::IsConnected() const { return CONNIsValidID(m_wConnID) != 0; }

// The block is initialised anew for each connect or listen, so nothing from an earlier one carries
// over. The library's field for the window is a DWORD, which is enough because window handles use
// only 32 significant bits.
void CTVConnection::PrepareBlock() {
    CONNConnectionData& block = BlockOf(m_block);
    CONNInitConnectionData(1, &block);
    block.port = m_wPort;
    block.socketFlags = m_wSocketFlags;
    block.type = m_nType;
    block.receiveSize = static_cast<DWORD>(m_nReceiveSize);
    block.sendSize = static_cast<DWORD>(m_nSendSize);
    block.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(m_hWnd));
    block.ownerMessage = m_nMessage;
}

// TRUE means only that the attempt has begun: IsConnected stays false until OnEventConnect takes
// over the id. The settings are stored even when the call returns FALSE, and an earlier connection
// or attempt is closed first.
BOOL CTVConnection::Connect(WORD port, const char* host, WORD socketFlags, BYTE type, int receiveSize, int sendSize) {
    m_host = host != nullptr ? host : "";
    m_wPort = port;
    m_wSocketFlags = socketFlags;
    m_nType = type;
    m_nReceiveSize = receiveSize;
    m_nSendSize = sendSize;
    if (m_hWnd == nullptr || m_hStartup == nullptr) return FALSE;
    if (IsConnected() || CONNIsValidID(m_wPendingID)) Disconnect();
    PrepareBlock();
    CONNConnectionData& block = BlockOf(m_block);
    std::strncpy(block.host, m_host, sizeof block.host - 1);
    if (!CONNConnect(type, &block)) return FALSE;
    m_wPendingID = block.id;
    return TRUE;
}

void CTVConnection::Disconnect() {
    if (IsConnected()) CONNDisconnect(&m_wConnID);
    // A connect whose outcome has not come yet is closed too, so the
    // library keeps no connection that no object knows.
    if (m_wPendingID != 0 && CONNIsValidID(m_wPendingID)) CONNDisconnect(&m_wPendingID);
    m_wPendingID = 0;
    m_wConnID = static_cast<WORD>(CONNInvalidID());
    EmptyQueue();
}

void CTVConnection::EmptyQueue() {
    while (!m_queue.IsEmpty()) delete static_cast<CPacket*>(m_queue.RemoveHead());
    m_nQueued = 0;
}

// Packets come out in the order they arrived, and the caller must delete them. The size taken off
// here has to equal the size added in OnEventRead, so a queued packet must not be resized.
CPacket* CTVConnection::Read(UINT) {
    if (m_queue.IsEmpty()) return nullptr;
    auto* packet = static_cast<CPacket*>(m_queue.RemoveHead());
    m_nQueued -= packet->GetSize();
    return packet;
}

// The library reports through length how much it took, and that is the result. A failed write, an
// empty packet or nothing taken all give -1.
int CTVConnection::Write(CPacket& packet) {
    int length = static_cast<int>(packet.GetSize());
    if (!CONNWrite(m_wConnID, packet.GetBuffer(), &length) || length == 0) return -1;
    return length;
}

// The message is sent, not posted, so the owner's answer is known before the handler goes on.
// Without notification or without an owner window the answer is 0, which means default handling.
LRESULT CTVConnection::TellOwner(WPARAM code, LPARAM lParam) {
    if (!m_bNotifyOwner) return 0;
    CWnd* owner = GetOwner();
    if (owner == nullptr || owner->m_hWnd == nullptr) return 0;
    return ::SendMessageA(owner->m_hWnd, m_nMessage, code, lParam);
}

LRESULT CTVConnection::OnNetworkEvent(WPARAM code, LPARAM) {
    switch (code) {
        case TVCONN_EVENT_CONNECT: return OnEventConnect();
        case TVCONN_EVENT_CLOSED: return OnEventDisconnect();
        case TVCONN_EVENT_READ: return OnEventRead();
        default: return 1;
    }
}

LRESULT CTVConnection::OnEventConnect() {
    if (TellOwner(TVCONN_EVENT_CONNECT, 0)) return 0;
    m_wConnID = BlockOf(m_block).id;
    m_wPendingID = 0;
    return 0;
}

// The queue is kept, so data that arrived before the close can still be read.
LRESULT CTVConnection::OnEventDisconnect() {
    if (TellOwner(TVCONN_EVENT_CLOSED, 0)) return 0;
    m_wConnID = static_cast<WORD>(CONNInvalidID());
    return 0;
}

LRESULT CTVConnection::OnEventRead() {
    // The threshold is compared with what is already queued, not with the data now arriving. With
    // a threshold of 4096 and 2048 bytes queued the owner is not told; at 4096 it is. A nonzero
    // answer leaves the new data unread here.
    if (m_bNotifyOwner && m_bNotifyOnReads && (m_nThreshold == 0 || m_nQueued >= m_nThreshold)) {
        if (TellOwner(TVCONN_EVENT_READ, 0)) return 0;
    }
    if (m_nReceiveSize <= 0) return -1;
    auto* packet = new CPacket(static_cast<UINT>(m_nReceiveSize));
    int length = m_nReceiveSize;
    if (!CONNRead(m_wConnID, packet->GetBuffer(), &length) || length <= 0) {
        delete packet;
        return -1;
    }
    // The packet was made at the full receive size. Trimming it to the received length, say 500 of
    // 2048, keeps m_nQueued a count of real data.
    packet->SetUsed(static_cast<UINT>(length));
    m_queue.AddTail(packet);
    m_nQueued += packet->GetSize();
    return static_cast<LRESULT>(packet->GetSize());
}

void CTVConnection::OnDestroy() {
    // The call is virtual, so a server closes its clients here. Windows destroys a parent before
    // its children, so those client objects still exist at this point.
    Disconnect();
    CWnd::OnDestroy();
}

// ---- the server --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTVConnectionServer, CTVConnection)

BEGIN_MESSAGE_MAP(CTVConnectionServer, CTVConnection)
    ON_MESSAGE(TV_CONNECTION_MESSAGE, OnNetworkEvent)
END_MESSAGE_MAP()

CTVConnectionServer::CTVConnectionServer(CWnd* parent, BOOL notifyOwner, UINT message)
    : CTVConnection(parent, notifyOwner, message) {}

CTVConnectionServer::~CTVConnectionServer() {
    // Clients with windows went with the server's window (its children).
    m_clients.RemoveAll();
}

BOOL CTVConnectionServer::Listen(WORD port, WORD socketFlags, BYTE type, int receiveSize, int sendSize) {
    if (IsConnected()) {
        // A server already listening on this port is left as it is, and the other arguments are
        // ignored. For another port the clients are dropped first, because Disconnect does not
        // close the listening connection.
        if (port == m_wPort) return TRUE;
        Disconnect();
        StopListening();
    }
    m_wPort = port;
    m_wSocketFlags = socketFlags;
    m_nType = type;
    m_nReceiveSize = receiveSize;
    m_nSendSize = sendSize;
    if (m_hWnd == nullptr || m_hStartup == nullptr) return FALSE;
    PrepareBlock();
    CONNConnectionData& block = BlockOf(m_block);
    if (!CONNTCPListen(&block)) return FALSE;
    m_wConnID = block.id;
    return TRUE;
}

BOOL CTVConnectionServer::StartListening() { return Listen(m_wPort, 0x9000, 1, 2048, 2048); }

void CTVConnectionServer::StopListening() {
    if (IsConnected()) CONNDisconnect(&m_wConnID);
    m_wConnID = static_cast<WORD>(CONNInvalidID());
}

// Only the callers are cut off, and listening goes on. The client objects stay in the list until
// the server's window takes them with it.
void CTVConnectionServer::Disconnect() {
    for (POSITION pos = m_clients.GetHeadPosition(); pos != nullptr;) GetNextClient(pos)->Disconnect();
    EmptyQueue();
}

CTVConnection* CTVConnectionServer::ClientFromConnID(WORD id) const {
    for (POSITION pos = m_clients.GetHeadPosition(); pos != nullptr;) {
        CTVConnection* client = GetNextClient(pos);
        if (client->GetConnID() == id) return client;
    }
    return nullptr;
}

void CTVConnectionServer::DisconnectClient(WORD id) {
    if (CTVConnection* client = ClientFromConnID(id)) client->Disconnect();
}

// The id belongs to the event now being handled, so it means something only inside a handler that
// OnNetworkEvent called.
WORD CTVConnectionServer::GetCurrentClientConnID() const { return LOWORD(m_lCurrentParam); }

LRESULT CTVConnectionServer::OnNetworkEvent(WPARAM code, LPARAM lParam) {
    // Events arrive inside library calls too (sent): each handler sees its
    // own message's id.
    const LPARAM outer = m_lCurrentParam;
    m_lCurrentParam = lParam;
    const LRESULT result = code == TVCONN_EVENT_CALLER ? OnEventAccept() : CTVConnection::OnNetworkEvent(code, lParam);
    m_lCurrentParam = outer;
    return result;
}

LRESULT CTVConnectionServer::OnEventAccept() {
    // A nonzero answer refuses the caller before anything is accepted. The owner gets a second say
    // in OnEventAccepted, once the connection is open.
    if (TellOwner(TVCONN_EVENT_CALLER, 0)) return 0;
    CONNConnectionData& block = BlockOf(m_block);
    block.id = static_cast<WORD>(GetCurrentClientConnID());
    if (CONNTCPAccept(&block)) OnEventAccepted();
    return 0;
}

LRESULT CTVConnectionServer::OnEventAccepted() {
    CONNConnectionData& block = BlockOf(m_block);
    WORD id = block.id;
    if (TellOwner(TVCONN_EVENT_ACCEPTED, id)) {
        // Declined: the caller's connection is closed unless the owner
        // already did, so the peer is not left waiting on it.
        if (CONNIsValidID(id)) CONNDisconnect(&id);
        return 0;
    }
    // The client makes its own child window and queue, but the events of its connection still come
    // to the server, which routes them by id. The connection is open already, so the id is stored
    // directly, without the pending stage of Connect.
    auto* client = new CTVConnection(this, FALSE, TV_CONNECTION_MESSAGE);
    client->m_wConnID = id;
    client->m_host = block.host;
    client->m_wPort = block.port;
    client->m_wSocketFlags = m_wSocketFlags;
    client->m_nReceiveSize = m_nReceiveSize;
    client->m_nSendSize = m_nSendSize;
    m_clients.AddTail(client);
    return 0;
}

LRESULT CTVConnectionServer::OnEventDisconnect() {
    const WORD id = GetCurrentClientConnID();
    // An owner that wants a client's unread packets must take them while it handles this message:
    // DisconnectClient below empties the client's queue.
    if (TellOwner(TVCONN_EVENT_CLOSED, id)) return 0;
    if (id == m_wConnID) {
        Disconnect();
    } else {
        DisconnectClient(id);
    }
    return 0;
}

LRESULT CTVConnectionServer::OnEventRead() {
    CTVConnection* client = ClientFromConnID(GetCurrentClientConnID());
    return client != nullptr ? client->OnEventRead() : -1;
}
