// The process-wide table of WinSock sockets and the state that the
// asynchronous notifications keep per socket.
//
// A SOCKET is the host descriptor's number; only descriptors made by
// socket() and accept() are in the table, so any other number is refused
// with WSAENOTSOCK. One mutex guards the table and every Socket's fields; it
// is never held across a host call that may block, nor across a call that
// takes the user floor's big lock (the loop holds that lock around the
// callbacks that take this one). Posting a message takes neither.
#pragma once

#include <platform/kernel.h>
#include <platform/winsock.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform::net {

struct Socket {
    SOCKET id = INVALID_SOCKET;
    int fd = -1;
    int type = SOCK_STREAM;
    bool closed = false;
    bool nonBlocking = false;
    bool listening = false;
    bool connecting = false;  // a connect that went on in the background
    bool connected = false;
    bool oobInline = false;
    bool sendShut = false;
    // WSAAsyncSelect.
    HWND hwnd = nullptr;
    UINT msg = 0;
    LONG mask = 0;
    int reg = 0;            // the loop registration, on thread regThread
    DWORD regThread = 0;
    bool dirty = false;     // events to be recomputed on regThread
    bool readArmed = true;  // the re-enabling rules: one notice until the call
    bool oobArmed = true;
    bool acceptArmed = true;
    bool writeArmed = false;
    bool peerClosed = false;
    bool closeDone = false;
    bool stalled = false;   // nothing to say for a descriptor in error: wait for a call
    // SO_RCVBUF and SO_SNDBUF as the caller set them (-1: never set); a TCP
    // socket keeps at least the system's default buffers.
    int rcvBufSet = -1;
    int sndBufSet = -1;
};

using SocketPtr = std::shared_ptr<Socket>;

std::mutex& TableLock();
std::map<SOCKET, SocketPtr>& Table();

// The socket of `s` under the table lock held by the caller; null (last
// error WSAENOTSOCK) when it is none. The pointer is good while the lock is
// held; the shared one keeps the socket beyond.
Socket* FindInTable(SOCKET s);
SocketPtr FindLocked(SOCKET s);

// Fails with WSANOTINITIALISED when WSAStartup has not been called.
bool Started();

// The result of a failing call: stores `wsaError` as the last error.
int Failed(int wsaError);

// ---- The notification engine (asyncselect.cpp) ----------------------------------
// Recomputes what the loop waits for after a call changed the socket's state
// (under the table lock); done at once on the registering thread, else
// handed to it.
void Rearm(Socket& s);
// Ends the notifications of a socket that is being closed (under the table lock).
void StopNotifications(Socket& s);
// Gives an accepted socket the notifications of its listening socket.
int InheritNotifications(const SocketPtr& listener, const SocketPtr& accepted);
// A connect on a socket with notifications ended at once (its result is
// still told as FD_CONNECT); under the table lock.
void ConnectEndedAtOnce(Socket& s, int wsaError);

// Closes every socket and async request (the last WSACleanup).
void CloseAllSockets();
void CancelAllRequests();

}  // namespace platform::net
