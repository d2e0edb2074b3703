// The only door from the WinSock layer to the host's sockets and name
// service. The files behind it include the C library's socket headers; the
// files in front of it include <platform/winsock.h>; neither sees the other's
// names. Addresses are IPv4 in network byte order, ports in network byte
// order, and every failure comes back as a WinSock error number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::net::host {

struct Address {
    std::uint32_t addr = 0;  // network order
    std::uint16_t port = 0;  // network order
};

// Socket options, named apart from either side's numbers.
enum class Option {
    Debug,
    AcceptConn,
    ReuseAddr,
    KeepAlive,
    DontRoute,
    Broadcast,
    OobInline,
    SndBuf,
    RcvBuf,
    SndLowat,
    RcvLowat,
    SndTimeo,  // milliseconds
    RcvTimeo,  // milliseconds
    Error,     // the pending error, as a WinSock number
    Type,      // 1 stream, 2 datagram, 3 raw
    NoDelay,
};

// Results: >= 0 success, < 0 is minus a WinSock error number.
int Socket(int type, int protocol);           // type 1 stream, 2 datagram, 3 raw; returns the descriptor
int Close(int fd);
int SetNonBlocking(int fd, bool on);
int Bind(int fd, const Address& a);
int Connect(int fd, const Address& a);       // -WSAEWOULDBLOCK when it goes on
int Listen(int fd, int backlog);
int Accept(int fd, Address* peer);            // returns the new descriptor
long Send(int fd, const char* buf, std::size_t len, int flags);  // flags: 1 OOB, 4 don't route
// flags: 1 OOB, 2 peek. A datagram longer than `len` fills the buffer and
// gives -WSAEMSGSIZE; the rest of it is lost, as in WinSock.
long Recv(int fd, char* buf, std::size_t len, int flags, bool datagram);
long SendTo(int fd, const char* buf, std::size_t len, int flags, const Address& to);
long RecvFrom(int fd, char* buf, std::size_t len, int flags, bool datagram, Address* from);
int Shutdown(int fd, int how);                // 0 receive, 1 send, 2 both
int SetOption(int fd, Option o, int value);
int GetOption(int fd, Option o, int& value);
// The system's default buffer of a TCP socket in bytes (receive or send),
// read once from the kernel's TCP memory settings.
int DefaultTcpBuffer(bool receive);
int SetLinger(int fd, bool on, int seconds);
int GetLinger(int fd, bool& on, int& seconds);
int SockName(int fd, Address& a);
int PeerName(int fd, Address& a);
int BytesReadable(int fd, std::uint32_t& n);
// What a stream holds for its reader, looked at without taking it: normal
// data, its end, nothing yet, or (negative) the error that ended it.
enum { kStreamEnd = 0, kStreamData = 1, kStreamEmpty = 2 };
int PeekStream(int fd);
// True when no urgent byte waits outside the stream (WinSock's SIOCATMARK).
int AtMark(int fd, bool oobInline, bool& atMark);
int WinSockError(int err);                   // an errno value as a WinSock number

// Readiness without waiting, for select() and for the notification engine.
struct PollItem {
    int fd = -1;
    bool read = false, write = false, except = false;    // asked
    bool readable = false, writable = false, failed = false, urgent = false;  // got
};
int Poll(std::vector<PollItem>& items, int timeoutMs);  // ready count, or -error

// Events the notification engine waits for and gets, in the loop's terms.
short PollIn();
short PollOut();
short PollPri();
short PollRdHup();
short PollHup();
short PollErr();
short PollNval();

// A per-thread wake-up descriptor (eventfd).
int MakeWaker();
void Signal(int fd);
void Drain(int fd);

// ---- Names ---------------------------------------------------------------------
struct HostEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::uint32_t> addrs;  // network order
};
struct ServEntry {
    std::string name;
    std::vector<std::string> aliases;
    std::uint16_t port = 0;  // network order
    std::string proto;
};
struct ProtoEntry {
    std::string name;
    std::vector<std::string> aliases;
    int number = 0;
};

// Results: 0, or a WinSock error number (WSAHOST_NOT_FOUND ...).
int HostByName(const std::string& name, HostEntry& out);
int HostByAddr(std::uint32_t addr, HostEntry& out);
int ServByName(const std::string& name, const char* proto, ServEntry& out);
int ServByPort(std::uint16_t port, const char* proto, ServEntry& out);
int ProtoByName(const std::string& name, ProtoEntry& out);
int ProtoByNumber(int number, ProtoEntry& out);
int HostName(std::string& out);

}  // namespace platform::net::host
