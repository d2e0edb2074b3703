// TCP connections as window objects over the connection library: a hidden
// child window takes the library's notifications (message 2024), turns them
// into virtual event handlers and queues what arrives as packets; a server
// listens, accepts callers and keeps one connection object per client.
// Connections with a window live on the heap and delete themselves when
// their window goes. A construction that fails leaves the object without a
// window (GetSafeHwnd null); Connect and Listen then answer FALSE and the
// caller deletes the object.
#pragma once

#include <framework/afxwin.h>

// The message every user passes: the connection library posts it to the
// hidden window, and the owner is told with it.
#define TV_CONNECTION_MESSAGE 2024

// Event codes of the connection windows (wParam of the message).
#define TVCONN_EVENT_CONNECT 4
#define TVCONN_EVENT_CLOSED 8
#define TVCONN_EVENT_READ 16
#define TVCONN_EVENT_CALLER 512
#define TVCONN_EVENT_ACCEPTED 513

class AFX_EXT_CLASS CPacket : public CObject {
public:
    explicit CPacket(UINT size = 0);
    ~CPacket() override;
    CPacket(const CPacket&) = delete;
    CPacket& operator=(const CPacket&) = delete;

    UINT GetSize() const { return m_nSize; }
    BYTE* GetBuffer() const { return m_pBuffer; }
    int GetID() const { return m_nID; }
    void SetID(int id) { m_nID = id; }
    void SetBuffer(const BYTE* data, UINT length);
    // The used length after a read (never more than the buffer holds).
    void SetUsed(UINT length) {
        if (length < m_nSize) m_nSize = length;
    }

private:
    UINT m_nSize = 0;
    BYTE* m_pBuffer = nullptr;
    int m_nID = -1;
};

class AFX_EXT_CLASS CTVConnection : public CWnd {
    DECLARE_DYNCREATE(CTVConnection)
public:
    CTVConnection();
    CTVConnection(CWnd* parent, BOOL notifyOwner, UINT message);
    ~CTVConnection() override;

    BOOL Connect(WORD port, const char* host, WORD socketFlags = 0x9000, BYTE type = 1, int receiveSize = 2048,
                 int sendSize = 2048);
    virtual void Disconnect();
    BOOL IsConnected() const;
    WORD GetConnID() const { return m_wConnID; }
    CString GetHost() const { return m_host; }
    WORD GetPort() const { return m_wPort; }
    // The port StartListening listens on.
    void SetPort(WORD port) { m_wPort = port; }
    CPacket* Read(UINT ignored = 0);
    int Write(CPacket& packet);
    UINT GetQueuedBytes() const { return m_nQueued; }
    int GetQueuedPackets() const { return static_cast<int>(m_queue.GetCount()); }
    void NotifyParentOnReadEvents(BOOL notify) { m_bNotifyOnReads = notify; }
    void SetReadEventNotificationsTrashold(int threshold) { m_nThreshold = static_cast<UINT>(threshold); }

    LRESULT OnNetworkEvent(WPARAM code, LPARAM lParam);
    void OnDestroy();

protected:
    friend class CTVConnectionServer;
    virtual LRESULT OnEventConnect();
    virtual LRESULT OnEventDisconnect();
    virtual LRESULT OnEventRead();
    void PostNcDestroy() override;

    // Sends the notification to the owner when the flag is on: nonzero
    // means the owner dealt with the event.
    LRESULT TellOwner(WPARAM code, LPARAM lParam);
    // The block's fields that Connect and Listen share.
    void PrepareBlock();
    void EmptyQueue();

    HANDLE m_hStartup = nullptr;
    BYTE m_block[640] = {};
    WORD m_wConnID = 0;
    // A connection started by Connect whose outcome has not come yet.
    WORD m_wPendingID = 0;
    CString m_host;
    WORD m_wPort = 0;
    WORD m_wSocketFlags = 0x9000;
    BYTE m_nType = 1;
    int m_nReceiveSize = 2048;
    int m_nSendSize = 2048;
    CPtrList m_queue{10};
    UINT m_nQueued = 0;
    BOOL m_bNotifyOwner = FALSE;
    UINT m_nMessage = TV_CONNECTION_MESSAGE;
    UINT m_nThreshold = 0;
    BOOL m_bNotifyOnReads = TRUE;
    BOOL m_bWindowMade = FALSE;

    DECLARE_MESSAGE_MAP()
};

class AFX_EXT_CLASS CTVConnectionServer : public CTVConnection {
    DECLARE_DYNCREATE(CTVConnectionServer)
public:
    CTVConnectionServer() = default;
    CTVConnectionServer(CWnd* parent, BOOL notifyOwner, UINT message);
    ~CTVConnectionServer() override;

    BOOL Listen(WORD port, WORD socketFlags = 0x9000, BYTE type = 1, int receiveSize = 2048, int sendSize = 2048);
    BOOL StartListening();
    void StopListening();
    void Disconnect() override;

    POSITION GetFirstClient() const { return m_clients.GetHeadPosition(); }
    CTVConnection* GetNextClient(POSITION& pos) const { return static_cast<CTVConnection*>(m_clients.GetNext(pos)); }
    int CountClients() const { return static_cast<int>(m_clients.GetCount()); }
    CTVConnection* ClientFromConnID(WORD id) const;
    void DisconnectClient(WORD id);
    CTVConnection* GetCurrentClient() const { return ClientFromConnID(GetCurrentClientConnID()); }

    LRESULT OnNetworkEvent(WPARAM code, LPARAM lParam);

protected:
    WORD GetCurrentClientConnID() const;
    LRESULT OnEventDisconnect() override;
    LRESULT OnEventRead() override;
    virtual LRESULT OnEventAccept();
    virtual LRESULT OnEventAccepted();

    CPtrList m_clients{10};
    // The lParam of the event being handled.
    LPARAM m_lCurrentParam = 0;

    DECLARE_MESSAGE_MAP()
};
