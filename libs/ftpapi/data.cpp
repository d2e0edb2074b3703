// Data connections: the socket routines, active and passive connections,
// files and listings received, files sent through the process-wide queue of
// send jobs, and the text conversion of the FTP text type.
#include "ftp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ftp {

namespace {

constexpr int kWriteBlock = 4096;
// FD_CONNECT is not among them; ConnectNonBlocking adds it by itself.
constexpr long kDataEvents = FD_READ | FD_WRITE | FD_CLOSE;

// A size of 0 or less leaves the system's default. Callers set the sizes before connecting or
// listening, because TCP settles its window scaling while the connection is set up.
void SetBuffers(SOCKET sock, int sendBuffer, int receiveBuffer) {
    if (sendBuffer > 0) setsockopt(sock, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer), sizeof(int));
    if (receiveBuffer > 0)
        setsockopt(sock, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof(int));
}

// Folds the error into the socket value: error 10061 comes back as -10061, and callers test the
// value as an int below zero. The error is read before closesocket can replace it, and WSAEINVAL
// stands in for 0 so that a failure is never mistaken for a socket.
SOCKET Failed(SOCKET sock) {
    int error = WSAGetLastError();
    if (sock != INVALID_SOCKET) closesocket(sock);
    return static_cast<SOCKET>(-(error ? error : WSAEINVAL));
}

// The address is expected in network byte order already, while the port is in host order and is
// converted here.
sockaddr_in Address(ULONG address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(static_cast<u_short>(port));
    return a;
}

// A data record locked for one scope.
class DataLocked {
public:
    // A null handle or a failed lock gives an object that tests false; it must be tested before
    // its members are used.
    explicit DataLocked(HGLOBAL h) : h_(h), d_(h ? static_cast<FTP_DATA*>(GlobalLock(h)) : nullptr) {}
    ~DataLocked() { release(); }
    // Unlocks early, for callers about to free the record or pass control on; the destructor then
    // has nothing left to do.
    void release() {
        if (d_) GlobalUnlock(h_);
        d_ = nullptr;
    }
    FTP_DATA* operator->() const { return d_; }
    FTP_DATA* get() const { return d_; }
    explicit operator bool() const { return d_ != nullptr; }

private:
    HGLOBAL h_;
    FTP_DATA* d_;
};

struct SendQueue {
    std::vector<HGLOBAL> jobs;  // data records; new jobs at the front
    // The next job to try. Removed jobs can leave it past the end, so OnSendFileStep wraps it
    // before use.
    std::size_t cursor = 0;
    // True while a step message is under way, so that kicks from several places do not pile up
    // messages.
    bool posted = false;
};

SendQueue& Q() {
    static SendQueue q;
    return q;
}

}  // namespace

SOCKET ConnectControl(HWND window, UINT message, ULONG address, int port) {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) return Failed(sock);
    BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    // This also makes the socket non-blocking, so the connect below normally reports
    // WSAEWOULDBLOCK. That is a connection under way, and its outcome arrives later as FD_CONNECT.
    if (WSAAsyncSelect(sock, window, message, FD_CONNECT) != 0) return Failed(sock);
    sockaddr_in a = Address(address, port);
    if (connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
        return Failed(sock);
    return sock;
}

// Unlike ConnectControl, binds the near end first, so the data leaves from the given local
// address; local port 0 lets the system choose. FD_CONNECT is added to whatever events the caller
// asks for.
SOCKET ConnectNonBlocking(HWND window, UINT message, ULONG local, int localPort, ULONG peer, int peerPort,
                          int sendBuffer, int receiveBuffer, long events) {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) return Failed(sock);
    BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    SetBuffers(sock, sendBuffer, receiveBuffer);
    sockaddr_in self = Address(local, localPort);
    if (bind(sock, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) return Failed(sock);
    if (WSAAsyncSelect(sock, window, message, events | FD_CONNECT) != 0) return Failed(sock);
    sockaddr_in a = Address(peer, peerPort);
    if (connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && WSAGetLastError() != WSAEWOULDBLOCK)
        return Failed(sock);
    return sock;
}

// Reports failure as plain -1, without the error code that the connecting routines give. With port
// 0 the system picks one, which the caller has to read back. Accepted sockets take over the buffer
// sizes set on the listener.
SOCKET Listen(HWND window, UINT message, int port, ULONG local, int sendBuffer, int receiveBuffer) {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) return static_cast<SOCKET>(-1);
    SetBuffers(sock, sendBuffer, receiveBuffer);
    sockaddr_in a = Address(local, port);
    if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        WSAAsyncSelect(sock, window, message, FD_ACCEPT) != 0 || listen(sock, 5) != 0) {
        closesocket(sock);
        return static_cast<SOCKET>(-1);
    }
    return sock;
}

// Listens on all local addresses. An accepted socket inherits the listener's event selection, so
// FD_READ and FD_CLOSE are asked for here as well.
SOCKET ListenAny(HWND window, UINT message, int port) {
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) return static_cast<SOCKET>(-1);
    BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a = Address(htonl(INADDR_ANY), port);
    if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        WSAAsyncSelect(sock, window, message, FD_READ | FD_ACCEPT | FD_CLOSE) != 0 || listen(sock, 5) != 0) {
        closesocket(sock);
        return static_cast<SOCKET>(-1);
    }
    return sock;
}

SOCKET Accept(HWND window, UINT message, SOCKET listener, bool keepAlive, ULONG* peer) {
    sockaddr_in from{};
    int len = sizeof from;
    SOCKET sock = accept(listener, reinterpret_cast<sockaddr*>(&from), &len);
    if (sock == INVALID_SOCKET) return Failed(sock);
    if (peer) *peer = from.sin_addr.s_addr;
    // Replaces the selection inherited from the listener, so the new socket reports data events
    // under its own message.
    if (WSAAsyncSelect(sock, window, message, kDataEvents) != 0) return Failed(sock);
    if (keepAlive) {
        BOOL on = TRUE;
        setsockopt(sock, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    }
    return sock;
}

// The extra byte leaves room for an ending zero even when the area is full. The caller owns the
// handle and must drop its send jobs before freeing it.
HGLOBAL NewData(int capacity) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT,
                            sizeof(FTP_DATA) + static_cast<std::size_t>(capacity) + 1);
    if (!h) return nullptr;
    DataLocked d(h);
    if (!d) {
        GlobalFree(h);
        return nullptr;
    }
    // The block arrives zeroed, which suits the counters and flags, but zero does not mark a
    // missing socket or file.
    d->socket = INVALID_SOCKET;
    d->file = INVALID_HANDLE_VALUE;
    d->capacity = capacity;
    return h;
}

// The queue holds bare handles, so this must run before a record is freed. It does nothing when
// the record has no job. The cursor is left alone, which can change whose turn is next but loses
// no job.
void DropJobsOf(HGLOBAL data) {
    auto& jobs = Q().jobs;
    jobs.erase(std::remove(jobs.begin(), jobs.end(), data), jobs.end());
}

namespace {

void FreeData(FTP_SESSION* s) {
    if (!s->data) return;
    {
        // The inner scope ends the lock before the record is freed below.
        DataLocked d(s->data);
        if (d && d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
    }
    DropJobsOf(s->data);
    GlobalFree(s->data);
    s->data = nullptr;
    s->flags &= ~FTPF_SENDING;
}

}  // namespace

// May be called when nothing is open. It frees the record with its file, any send job and any
// gathered listing, so a caller must have let go of its own lock on the record and must not use
// pointers into it afterwards.
void CloseDataConnection(FTP_SESSION* s) {
    if (s->data) {
        s->dataPort = s->controlPort;
        // The session forgets the socket before it is closed, so an event still on its way no
        // longer matches dataSocket.
        SOCKET former = s->dataSocket;
        s->dataSocket = INVALID_SOCKET;
        s->flags &= ~FTPF_PRELIM;
        FreeData(s);
        if (former != INVALID_SOCKET) closesocket(former);
    } else if (s->dataSocket != INVALID_SOCKET) {
        closesocket(s->dataSocket);
        s->dataSocket = INVALID_SOCKET;
    }
    // The listening socket belongs to the task, not to the session, and is closed only on behalf
    // of a client session.
    if (s->task && (s->flags & FTPF_CLIENT) && s->task->listenSocket != INVALID_SOCKET) {
        closesocket(s->task->listenSocket);
        s->task->listenSocket = INVALID_SOCKET;
    }
}

// Keeps a record that is already there, with its contents, and makes one only when there is none.
int PrepareData(FTP_SESSION* s, UINT message) {
    if (!s->data) {
        s->data = NewData(kClientDataArea);
        if (!s->data) return FTPERR_HANDLE;
    }
    // A data socket that is already open is pointed at the new message, so that its events reach
    // the listing or the file handlers as this command needs.
    if (s->dataSocket != INVALID_SOCKET) WSAAsyncSelect(s->dataSocket, s->task->taskWindow, message, kDataEvents);
    return FTP_OK;
}

namespace {

// The send queue works from the record alone, so it gets its own copies. They also keep notices
// tied to the command that opened the connection after the session's current one has moved on.
void FillData(FTP_SESSION* s, FTP_DATA* d) {
    d->task = s->task;
    d->session = s->self;
    d->command = s->current;
    d->binary = s->binary;
}

bool IsUpload(int command) { return command == FTPC_APPE || command == FTPC_STOR || command == FTPC_STOU; }

}  // namespace

int OpenPassiveData(FTP_SESSION* s, UINT message) {
    DataLocked d(s->data);
    if (!d) return FTPERR_HANDLE;
    FillData(s, d.get());
    // Only the direction that carries the data gets the configured buffer size; the other keeps
    // the system's default.
    bool upload = IsUpload(s->current);
    // Not blocking: the connection is told open at its FD_CONNECT.
    SOCKET sock = ConnectNonBlocking(s->task->taskWindow, message, s->localAddress, 0, s->peerAddress, s->dataPort,
                                     upload ? s->dataSize : 0, upload ? 0 : s->dataSize, kDataEvents);
    if (static_cast<int>(sock) < 0) {
        s->task->listenSocket = INVALID_SOCKET;
        return FTPERR_CONNECT;
    }
    d->socket = sock;
    // Until FD_CONNECT sets this, Runnable holds back a file that is already queued for sending.
    d->connected = FALSE;
    s->dataSocket = sock;
    s->flags &= ~FTPF_DATADONE;
    return FTP_OK;
}

void FormatPortArg(char* buffer, ULONG address, int port) {
    const BYTE* b = reinterpret_cast<const BYTE*>(&address);
    std::snprintf(buffer, 24, "%d,%d,%d,%d,%d,%d", b[0], b[1], b[2], b[3], (port >> 8) & 0xFF, port & 0xFF);
}

// Takes the one connection a transfer needs, then closes the port. The listener must still be the
// task's current one, because a message for an earlier port may arrive late.
void OnDataAccept(SOCKET listener) {
    HGLOBAL h = FindBySocket(listener);
    if (!h) return;
    Locked s(h);
    if (!s || !s->task || s->task->listenSocket != listener) return;
    UINT message = (s->current == FTPC_LIST || s->current == FTPC_NLST) ? WM_FTP_DATALIST : WM_FTP_DATAFILE;
    if (!s->data && PrepareData(s.get(), message) < 0) return;
    DataLocked d(s->data);
    if (!d) return;
    FillData(s.get(), d.get());
    ULONG peer = 0;
    SOCKET sock = Accept(s->task->taskWindow, message, listener, true, &peer);
    if (static_cast<int>(sock) >= 0) {
        // Only the server we talk to may bring the data; anyone else is sent
        // away and the port stays open for it.
        if (peer != s->peerAddress) {
            closesocket(sock);
            return;
        }
        d->socket = sock;
        d->connected = TRUE;
        s->dataSocket = sock;
        s->flags &= ~FTPF_DATADONE;
        Notify(h, s->task, FTPEV_DATAOPEN, d->command);
        closesocket(listener);
        s->task->listenSocket = INVALID_SOCKET;
        // The file may have been queued before the server connected; its job can run from here on.
        KickSends();
        return;
    }
    // No connection was waiting after all, so the port stays open for the next event.
    if (-static_cast<int>(sock) == WSAEWOULDBLOCK) return;
    Notify(h, s->task, s->current, FTPERR_ACCEPT);
    closesocket(listener);
    s->task->listenSocket = INVALID_SOCKET;
    s->dataSocket = INVALID_SOCKET;
}

// ---- text conversion ----

int EncodeText(const BYTE* in, int inLength, BYTE* out, int outSize, BYTE* lastByte, int* taken) {
    // A CR not followed by LF is sent as CR and a zero byte, so the bytes a, CR, b become a, CR,
    // 0, b. The last byte is kept across calls, so a CR at the end of one chunk is still seen at
    // the start of the next.
    int o = 0;
    int i = 0;
    for (; i < inLength; ++i) {
        BYTE b = in[i];
        bool nul = *lastByte == '\r' && b != '\n';
        // The zero and its byte go out together or not at all. With room for 3 bytes the example
        // stops after CR with taken at 2, and the next call starts at b and adds the zero first.
        if (o + (nul ? 2 : 1) > outSize) break;
        if (nul) out[o++] = 0;
        out[o++] = b;
        *lastByte = b;
    }
    *taken = i;
    return o;
}

// Undoes EncodeText by dropping a zero that follows CR, even when the two arrive in different
// calls. The output is never longer than the input, so a buffer of count bytes is enough.
int DecodeText(const BYTE* in, int count, BYTE* out, BYTE* lastByte) {
    int o = 0;
    for (int i = 0; i < count; ++i) {
        BYTE b = in[i];
        if (!(b == 0 && *lastByte == '\r')) out[o++] = b;
        *lastByte = b;
    }
    return o;
}

int ReadText(HANDLE file, BYTE* area, int size, BYTE* lastByte, int dialect, DWORD fileSize) {
    std::vector<BYTE> temp(static_cast<std::size_t>(size));
    DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
    DWORD got = 0;
    if (!ReadFile(file, temp.data(), static_cast<DWORD>(size), &got, nullptr)) return -1;
    int taken = 0;
    int n = EncodeText(temp.data(), static_cast<int>(got), area, size, lastByte, &taken);
    // Added zeros can leave part of what was read unsent, so the file goes back to the first byte
    // not taken: 4096 read at offset 0 with 4090 taken continues at 4090.
    SetFilePointer(file, static_cast<LONG>(start + static_cast<DWORD>(taken)), nullptr, FILE_BEGIN);
    // The end-of-file mark of that host's text files is the file's last byte
    // only; the same byte inside the file is data.
    if (dialect == FTP_DIALECT_MVS && fileSize > 0 && taken > 0 && start + static_cast<DWORD>(taken) == fileSize &&
        temp[static_cast<std::size_t>(taken) - 1] == 0x1A && n > 0)
        --n;
    return n;
}

int WriteBinary(HANDLE file, const BYTE* area, int count) {
    if (count <= 0) return 0;
    DWORD written = 0;
    // A write that takes nothing counts as a failure, so a positive count never returns 0.
    if (!WriteFile(file, area, static_cast<DWORD>(count), &written, nullptr) || written == 0) return -1;
    return static_cast<int>(written);
}

int WriteText(HANDLE file, const BYTE* area, int count, BYTE* lastByte) {
    if (count <= 0) return 0;
    std::vector<BYTE> out(static_cast<std::size_t>(count));
    int n = DecodeText(area, count, out.data(), lastByte);
    // A block can hold nothing but the zero that follows an earlier CR; that leaves nothing to
    // write and is no error.
    if (n == 0) return 0;
    DWORD written = 0;
    if (!WriteFile(file, out.data(), static_cast<DWORD>(n), &written, nullptr) || written != static_cast<DWORD>(n))
        return -1;
    return n;
}

namespace {

int WriteBlock(FTP_DATA* d, const BYTE* p, int n) {
    // Data that arrives before a file is attached fails here once there is something to write.
    if (d->file == INVALID_HANDLE_VALUE) return -1;
    return d->binary ? WriteBinary(d->file, p, n) : WriteText(d->file, p, n, &d->lastByte);
}

// Writes whole 4096-byte blocks (or, with `all`, everything held) and keeps
// the rest at the start of the area. False when a write failed.
bool Flush(FTP_DATA* d, bool all) {
    // With 10000 bytes held, a normal call writes two blocks, 8192 bytes, and moves the other 1808
    // to the front. With all set, a third write takes those 1808 too and the area ends up empty.
    int done = 0;
    bool ok = true;
    while (ok && (d->count - done >= kWriteBlock || (all && d->count > done))) {
        int n = std::min(kWriteBlock, d->count - done);
        if (WriteBlock(d, d->Area() + done, n) < 0) ok = false;
        done += n;
    }
    // After a failed write everything held is discarded, so the area has room again and the same
    // bytes are not tried twice.
    if (!ok) done = d->count;
    std::memmove(d->Area(), d->Area() + done, static_cast<std::size_t>(d->count - done));
    d->count -= done;
    return ok;
}

void FileRead(HGLOBAL h, FTP_SESSION* s, SOCKET sock) {
    DataLocked d(s->data);
    if (!d || d->socket != sock) return;
    // New bytes go behind the incomplete block, at most 4095 bytes, that the last Flush left at
    // the start of the area.
    int n = recv(sock, reinterpret_cast<char*>(d->Area()) + d->count, d->capacity - d->count, 0);
    if (n == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Notify(h, s->task, d->command, -error);
        return;
    }
    // The end of the stream is left to FD_CLOSE, where FileClose writes the remainder.
    if (n <= 0) return;
    d->count += n;
    if (!Flush(d.get(), false)) {
        // The command is copied and the record unlocked first, because CloseDataConnection frees
        // the record.
        int command = d->command;
        d.release();
        Notify(h, s->task, command, FTPERR_FILE);
        CloseDataConnection(s);
        return;
    }
    Notify(h, s->task, FTPEV_PROGRESS, n);
}

// FD_CLOSE can arrive while received bytes still wait in the socket. They are read and written
// until recv has no more, and only then is the record freed and the end reported.
void FileClose(HGLOBAL h, FTP_SESSION* s, SOCKET sock, int error) {
    {
        DataLocked d(s->data);
        if (d && d->socket == sock) {
            for (;;) {
                // A full area would ask recv for 0 bytes, and its answer of 0 would look like the
                // end of the data.
                if (d->count >= d->capacity && !Flush(d.get(), true)) Notify(h, s->task, d->command, FTPERR_FILE);
                int n = recv(sock, reinterpret_cast<char*>(d->Area()) + d->count, d->capacity - d->count, 0);
                if (n <= 0) break;
                d->count += n;
                if (!Flush(d.get(), true))
                    Notify(h, s->task, d->command, FTPERR_FILE);
                else
                    Notify(h, s->task, FTPEV_PROGRESS, n);
            }
            if (!Flush(d.get(), true)) Notify(h, s->task, d->command, FTPERR_FILE);
        }
    }
    CloseDataConnection(s);
    // An error is told as its negative. Otherwise the final code is told only if the server's
    // reply has already come; while it is still due, nothing is reported here.
    if (error)
        Notify(h, s->task, s->current, -error);
    else if (!(s->flags & FTPF_REPLYDUE))
        Notify(h, s->task, s->current, s->pendingCode);
    s->flags |= FTPF_DATADONE;
}

void ListRead(HGLOBAL h, FTP_SESSION* s, SOCKET sock) {
    if (!s->data) return;
    int unit = s->dataSize > 0 ? s->dataSize : 4096;
    // The bytes are first read beside the record, because the record may have to grow, and so
    // move, before they can be added.
    std::vector<char> temp(static_cast<std::size_t>(unit), 0);
    int n = recv(sock, temp.data(), unit, 0);
    int command;
    {
        // The record is locked in short pieces, never across Notify or GlobalReAlloc; count and
        // capacity are therefore read again after the notice.
        DataLocked d(s->data);
        if (!d) return;
        command = d->command;
    }
    if (n == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Notify(h, s->task, command, -error);
        return;
    }
    if (n <= 0) return;
    Notify(h, s->task, FTPEV_PROGRESS, n);
    int count, capacity;
    {
        DataLocked d(s->data);
        count = d->count;
        capacity = d->capacity;
    }
    // With capacity 8192, 6000 bytes held and 4096 new ones, the total of 10096 makes the area
    // grow by 8192 to 16384. The growth is at least as large as one read, so growing once is
    // enough.
    if (count + n >= capacity) {
        int grow = s->dataSize > 8192 ? s->dataSize : 8192;
        HGLOBAL bigger = GlobalReAlloc(s->data, sizeof(FTP_DATA) + static_cast<std::size_t>(capacity + grow) + 1,
                                       GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!bigger) {
            // What came stays readable; the rest of the listing is refused.
            closesocket(sock);
            {
                DataLocked d(s->data);
                d->socket = INVALID_SOCKET;
            }
            s->dataSocket = INVALID_SOCKET;
            s->flags &= ~FTPF_PRELIM;
            s->flags |= FTPF_DATADONE;
            Notify(h, s->task, command, FTPERR_HANDLE);
            return;
        }
        // The handle may have changed, so the session must take the new one before anything locks
        // the record again.
        s->data = bigger;
        DataLocked d(s->data);
        d->capacity = capacity + grow;
    }
    DataLocked d(s->data);
    std::memcpy(d->Area() + d->count, temp.data(), static_cast<std::size_t>(n));
    d->count += n;
    // Keeps the listing a proper C string after each read, for callers who get it through
    // TVFTPDataLock.
    d->Area()[d->count] = 0;
}

// Unlike FileClose, leaves the record in place after a normal end, since it holds the listing the
// caller wants to read. After an error it is dropped together with the connection.
void ListClose(HGLOBAL h, FTP_SESSION* s, SOCKET sock, int error) {
    if (error) {
        CloseDataConnection(s);
        Notify(h, s->task, s->current, -error);
        return;
    }
    // Whatever is still waiting belongs to the listing.
    while (s->data && s->dataSocket == sock) {
        // Asks how much is waiting before each read. The loop condition is tested anew each time
        // because ListRead gives up the socket when the record cannot grow.
        ULONG waiting = 0;
        if (ioctlsocket(sock, FIONREAD, &waiting) != 0 || waiting == 0) break;
        ListRead(h, s, sock);
    }
    s->dataPort = s->controlPort;
    s->dataSocket = INVALID_SOCKET;
    if (s->data) {
        DataLocked d(s->data);
        if (d) d->socket = INVALID_SOCKET;
    }
    s->flags &= ~FTPF_PRELIM;
    s->flags |= FTPF_DATADONE;
    if (!(s->flags & FTPF_REPLYDUE)) Notify(h, s->task, s->current, s->pendingCode);
    closesocket(sock);
}

}  // namespace

// The socket comes in wParam, the event and its error in lParam. The session is found by the
// socket, and the message number tells whether the data is a listing or a file.
void OnDataEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SOCKET sock = static_cast<SOCKET>(wParam);
    int event = WSAGETSELECTEVENT(lParam);
    int error = WSAGETSELECTERROR(lParam);
    // While a blocking call is running, the read is put back in the message queue and handled on a
    // later turn.
    if ((event == FD_READ) && WSAIsBlocking()) {
        PostMessageA(window, message, wParam, WSAMAKESELECTREPLY(FD_READ, 0));
        return;
    }
    HGLOBAL h = FindBySocket(sock);
    if (!h) {
        // No session owns this socket any more, so nobody else would close it.
        if (event == FD_CLOSE) closesocket(sock);
        return;
    }
    Locked s(h);
    // Drops events of a socket the session has already replaced or closed.
    if (!s || s->dataSocket != sock) return;
    switch (event) {
    case FD_CONNECT: {
        int command;
        {
            DataLocked d(s->data);
            if (!d) return;
            command = d->command;
            // From here on Runnable lets a queued file go; the KickSends below starts it.
            if (!error) d->connected = TRUE;
        }
        if (error) {
            closesocket(sock);
            s->dataSocket = INVALID_SOCKET;
            DataLocked d(s->data);
            // The record stays after a failed connection and only loses its socket, so that a
            // queued job cannot use it.
            d->socket = INVALID_SOCKET;
            Notify(h, s->task, command, FTPERR_CONNECT);
            return;
        }
        Notify(h, s->task, FTPEV_DATAOPEN, command);
        KickSends();
        return;
    }
    case FD_WRITE: {
        DataLocked d(s->data);
        // Winsock also sends FD_WRITE right after connecting. Only a send that was refused earlier
        // needs a new kick.
        if (d && d->sendBlocked) {
            d->sendBlocked = FALSE;
            d.release();
            KickSends();
        }
        return;
    }
    case FD_READ:
        if (message == WM_FTP_DATALIST)
            ListRead(h, s.get(), sock);
        else
            FileRead(h, s.get(), sock);
        return;
    case FD_CLOSE:
        if (message == WM_FTP_DATALIST)
            ListClose(h, s.get(), sock, error);
        else
            FileClose(h, s.get(), sock, error);
        return;
    default:
        return;
    }
}

// ---- the send queue ----

namespace {

// A data record's job can take a step now: connected and not waiting for
// FD_WRITE, or its file was closed under it (the send then ends).
bool Runnable(HGLOBAL job) {
    DataLocked d(job);
    if (!d) return true;  // dropped at its step
    if (d->file == INVALID_HANDLE_VALUE) return true;
    return d->socket != INVALID_SOCKET && d->connected && !d->sendBlocked;
}

// Step still holds the record locked, so nothing is freed here: the job leaves the queue and a
// posted message leads to the closing. A client session gets WM_FTP_UPLOADDONE, any other an
// FD_CLOSE posted as if the socket had reported it.
void EndSend(HGLOBAL job, FTP_DATA* d) {
    DropJobsOf(job);
    Locked s(d->session);
    if (!s) return;
    s->flags &= ~FTPF_SENDING;
    if (s->flags & FTPF_CLIENT)
        PostMessageA(d->task->taskWindow, WM_FTP_UPLOADDONE, static_cast<WPARAM>(d->socket), 0);
    else
        PostMessageA(d->task->taskWindow, WM_FTPS_DATA, static_cast<WPARAM>(d->socket), WSAMAKESELECTREPLY(FD_CLOSE, 0));
}

// Returns 0 at the end of the file and -1 when reading fails; Step ends the job on both.
int ReadChunk(FTP_DATA* d, int dialect) {
    if (d->binary) {
        DWORD got = 0;
        if (!ReadFile(d->file, d->Area(), static_cast<DWORD>(d->capacity), &got, nullptr)) return -1;
        return static_cast<int>(got);
    }
    return ReadText(d->file, d->Area(), d->capacity, &d->lastByte, dialect, d->fileSize);
}

// Makes one send and, if the chunk is out, reads the next. For sending, length is the size of the
// chunk and count the part already sent: with 4096 held and 1460 taken, the next step sends the
// other 2636.
void Step(HGLOBAL job) {
    DataLocked d(job);
    if (!d) {
        DropJobsOf(job);
        return;
    }
    if (d->file == INVALID_HANDLE_VALUE) {
        EndSend(job, d.get());
        return;
    }
    HGLOBAL session = d->session;
    int n = send(d->socket, reinterpret_cast<char*>(d->Area()) + d->count, d->length - d->count, 0);
    if (n == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            // The job stays in the queue with its position kept; FD_WRITE clears the flag and
            // kicks the queue again.
            d->sendBlocked = TRUE;
            return;
        }
        int command = d->command;
        FTP_TASK* task = d->task;
        closesocket(d->socket);
        d->socket = INVALID_SOCKET;
        DropJobsOf(job);
        // The record and the session each hold the socket value, so both are cleared after the
        // close.
        if (Locked s(session); s) {
            s->dataSocket = INVALID_SOCKET;
            s->flags &= ~FTPF_SENDING;
        }
        Notify(session, task, command, -error);
        return;
    }
    if (Locked s(session); s && (s->flags & FTPF_CLIENT)) Notify(session, d->task, FTPEV_PROGRESS, n);
    d->count += n;
    if (d->count < d->length) return;
    int dialect = 0;
    if (Locked s(session); s) dialect = s->dialect;
    int length = ReadChunk(d.get(), dialect);
    d->count = 0;
    d->length = length > 0 ? length : 0;
    // An empty file gets here too: its first step sends 0 bytes, reads nothing and ends the job.
    if (length <= 0) {
        CloseHandle(d->file);
        d->file = INVALID_HANDLE_VALUE;
        EndSend(job, d.get());
    }
}

}  // namespace

// Posts at most one step message, for the first job able to run. The job only supplies the window;
// which one is stepped is decided by the cursor in OnSendFileStep. With no runnable job the queue
// rests until a connection, an FD_WRITE or a newly attached or closed file kicks it.
void KickSends() {
    SendQueue& q = Q();
    if (q.posted) return;
    for (HGLOBAL job : q.jobs) {
        if (!Runnable(job)) continue;
        DataLocked d(job);
        HWND window = d ? d->task->taskWindow : nullptr;
        if (window && PostMessageA(window, WM_FTP_SENDFILE, 0, reinterpret_cast<LPARAM>(job))) q.posted = true;
        return;
    }
}

void OnSendFileStep() {
    SendQueue& q = Q();
    // Must be cleared before the KickSends at the end, which would otherwise return without
    // posting the next step.
    q.posted = false;
    if (q.jobs.empty()) return;
    // The sends of all sessions take turns.
    for (std::size_t tried = 0; tried < q.jobs.size(); ++tried) {
        // With jobs A, B, C and the cursor at 1, B takes a step, then C, and then 3 wraps to 0 for
        // A. One step per message also lets other messages through between chunks.
        if (q.cursor >= q.jobs.size()) q.cursor = 0;
        HGLOBAL job = q.jobs[q.cursor];
        ++q.cursor;
        if (!Runnable(job)) continue;
        Step(job);
        break;
    }
    KickSends();
}

// In stream mode the closing of the data connection is what tells the server that the file is
// complete, so it happens here, after the last bytes were handed to the socket.
void OnUploadDone(SOCKET sock) {
    HGLOBAL h = FindBySocket(sock);
    if (!h) {
        closesocket(sock);
        return;
    }
    Locked s(h);
    CloseDataConnection(s.get());
    s->flags |= FTPF_DATADONE;
    // A final reply that came while the data was still going is told now.
    if (!(s->flags & FTPF_REPLYDUE) && s->pendingCode >= 200) Notify(h, s->task, s->current, s->pendingCode);
}

}  // namespace ftp

using namespace ftp;

namespace {

// The data record of a session that is about to get a file, or null.
int AttachFailed(FTP_SESSION* s) {
    // The session must have a record, and the caller must have released its lock on it, because it
    // is freed here together with the data socket.
    s->dataPort = s->controlPort;
    if (s->dataSocket != INVALID_SOCKET) closesocket(s->dataSocket);
    s->dataSocket = INVALID_SOCKET;
    DropJobsOf(s->data);
    GlobalFree(s->data);
    s->data = nullptr;
    return FTPERR_FILE;
}

}  // namespace

// Opens the port for an active transfer but sends nothing: the text put in the buffer is the
// argument for a PORT command, which the caller sends. Port 0 lets the system choose, and the real
// number is read back. The buffer may be null; otherwise it needs 24 bytes.
FTPAPI int WINAPI TVFTPOpenPort(int session, int port, LPSTR buffer) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    CloseDataConnection(s.get());
    SOCKET sock = Listen(s->task->taskWindow, WM_FTP_DATALISTEN, port, s->localAddress, s->dataSize, s->dataSize);
    if (static_cast<int>(sock) < 0) return FTPERR_LISTEN;
    s->task->listenSocket = sock;
    sockaddr_in a{};
    int len = sizeof a;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return FTPERR_LISTEN;
    s->localAddress = a.sin_addr.s_addr;
    s->dataPort = ntohs(a.sin_port);
    if (buffer) FormatPortArg(buffer, s->localAddress, s->dataPort);
    return FTP_OK;
}

// Needs the record that a transfer command or an accepted connection has made. An existing file is
// emptied unless append is set; with append, writing goes on at its end, and a missing file is
// created.
FTPAPI int WINAPI TVFTPRecvFile(int session, LPCSTR file, BOOL append) {
    Locked s(session);
    if (!s || !s->data) return FTPERR_HANDLE;
    DataLocked d(s->data);
    if (!d) return FTPERR_HANDLE;
    HANDLE f = INVALID_HANDLE_VALUE;
    if (file && file[0]) {
        if (append) {
            f = CreateFileA(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (f != INVALID_HANDLE_VALUE) SetFilePointer(f, 0, nullptr, FILE_END);
        }
        if (f == INVALID_HANDLE_VALUE)
            f = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (f == INVALID_HANDLE_VALUE) {
        d.release();
        return AttachFailed(s.get());
    }
    // A file attached earlier to the same record is closed rather than leaked.
    if (d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
    d->file = f;
    return FTP_OK;
}

// May be called before the data connection is open: the job then waits in the queue until the
// connection is reported.
FTPAPI int WINAPI TVFTPSendFile(int session, LPCSTR file) {
    Locked s(session);
    if (!s || !s->data) return FTPERR_HANDLE;
    DataLocked d(s->data);
    if (!d) return FTPERR_HANDLE;
    HANDLE f = file && file[0] ? CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr)
                               : INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE) {
        d.release();
        return AttachFailed(s.get());
    }
    if (d->file != INVALID_HANDLE_VALUE) CloseHandle(d->file);
    d->file = f;
    // ReadText compares its position with this size to recognise the last byte of the file.
    d->fileSize = GetFileSize(f, nullptr);
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    d->lastByte = 0;
    // The first chunk is read now because Step sends before it reads.
    int length = ReadChunk(d.get(), s->dialect);
    d->length = length > 0 ? length : 0;
    d->count = 0;
    s->flags |= FTPF_SENDING;
    HGLOBAL job = s->data;
    d.release();
    // A second call for the same session must not put its record in the queue twice.
    DropJobsOf(job);
    Q().jobs.insert(Q().jobs.begin(), job);
    KickSends();
    return FTP_OK;
}

// Closes the file but not the connection. A send in progress sees the missing file at its next
// step and ends there.
FTPAPI int WINAPI TVFTPCloseData(int session) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (s->data) {
        DataLocked d(s->data);
        if (d && d->file != INVALID_HANDLE_VALUE) {
            CloseHandle(d->file);
            d->file = INVALID_HANDLE_VALUE;
        }
        d.release();
        // A job that was waiting for FD_WRITE becomes runnable through the closed file, so the
        // queue has to be looked at again.
        KickSends();
    }
    return FTP_OK;
}

// Changes only how this side treats the bytes and sends nothing; the server is told with
// TVFTPType. Letter case is ignored, and an unknown name leaves the setting as it was. A record
// takes the setting over when its connection is opened or accepted.
FTPAPI int WINAPI TVFTPSetType(int session, LPCSTR name) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    if (!name) return FTPERR_TYPE;
    if (!lstrcmpiA(name, "A") || !lstrcmpiA(name, "A N"))
        s->binary = 0;
    else if (!lstrcmpiA(name, "I"))
        s->binary = 1;
    else
        return FTPERR_TYPE;
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPSetDataSize(int session, int size) {
    Locked s(session);
    if (!s) return FTPERR_HANDLE;
    // A size of 0 or less is ignored without an error. A new size affects buffers of sockets
    // opened later and the size of each listing read.
    if (size > 0) s->dataSize = size;
    return FTP_OK;
}

// The pointer stays good only while the lock is held, so each non-null result needs one
// TVFTPDataUnlock.
FTPAPI LPSTR WINAPI TVFTPDataLock(int session) {
    Locked s(session);
    if (!s || !s->data) return nullptr;
    auto* d = static_cast<FTP_DATA*>(GlobalLock(s->data));
    return d ? reinterpret_cast<LPSTR>(d->Area()) : nullptr;
}

FTPAPI int WINAPI TVFTPDataUnlock(int session) {
    Locked s(session);
    if (!s || !s->data) return FTPERR_HANDLE;
    GlobalUnlock(s->data);
    return FTP_OK;
}

FTPAPI int WINAPI TVFTPGetListSize(int session) {
    Locked s(session);
    if (!s || !s->data) return 0;
    DataLocked d(s->data);
    // Counts the bytes without the ending zero. A result of 0 can also mean that there is no
    // session or no record.
    return d ? d->count : 0;
}
