// WinSock 1.1 in WinSock's shape, on the host's sockets.
//
// Most calls share their names with the C library's (socket, connect, send,
// gethostbyname, htons ...) but not their types or their error reporting, so
// those are C++ functions of namespace platform::winsock, exported under their
// own (mangled) link names, and brought into the global namespace here by
// using-declarations. The system's code calls them by their WinSock names;
// everything else in the process (the C library's users, the floor itself)
// keeps the C library's symbols, which are never interposed. The WSA* calls
// have no such twin and are plain exported C functions.
//
// A file that includes this header must not include the C library's socket
// headers (<sys/socket.h>, <netinet/in.h>, <arpa/inet.h>, <netdb.h>): the
// names would meet and the compiler says so. Some names cannot be taken over
// because the C library declares them in nearly every file: the fd_set type
// with its FD_* macros and struct timeval are the C library's (SOCKET values
// are small numbers, so FD_SET works on them), and select() is reached as
// platform::winsock::select. gethostname() is overloaded beside the C
// library's: an int length reaches WinSock's.
//
// Asynchronous notifications (WSAAsyncSelect) are driven by the message loop
// of the thread that asked for them; asynchronous look-ups run on worker
// threads and post their completion. docs/sockets.md has the details.
//
// A file that needs the C library's socket headers and the rest of
// <platform/win32.h> defines TV_NO_WINSOCK first: this header then declares
// nothing.
#pragma once

#ifndef TV_NO_WINSOCK

#include <platform/types.h>
#include <platform/winsock_errors.h>

#include <sys/select.h>

typedef UINT SOCKET;
typedef SOCKET* LPSOCKET;

#define INVALID_SOCKET (static_cast<SOCKET>(~0u))
#define SOCKET_ERROR (-1)

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// The 32-bit layout: callers keep a 400-byte block for it. The vendor-info
// pointer of WinSock 1.1 is not used by WinSock and stays a 32-bit zero here.
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    DWORD lpVendorInfo;
} WSADATA, *LPWSADATA;
static_assert(sizeof(WSADATA) == 400);

// ---- Addresses -------------------------------------------------------------------

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY static_cast<ULONG>(0x00000000u)
#define INADDR_LOOPBACK 0x7f000001u
#define INADDR_BROADCAST static_cast<ULONG>(0xffffffffu)
#define INADDR_NONE 0xffffffffu

struct in_addr {
    union {
        struct {
            BYTE s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            WORD s_w1, s_w2;
        } S_un_w;
        ULONG S_addr;
    } S_un;
};
#define s_addr S_un.S_addr
#define s_host S_un.S_un_b.s_b2
#define s_net S_un.S_un_b.s_b1
#define s_imp S_un.S_un_w.s_w2
#define s_impno S_un.S_un_b.s_b4
#define s_lh S_un.S_un_b.s_b3
typedef struct in_addr IN_ADDR, *PIN_ADDR, *LPIN_ADDR;

struct sockaddr {
    WORD sa_family;
    char sa_data[14];
};
typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

struct sockaddr_in {
    SHORT sin_family;
    WORD sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;
static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16 && sizeof(in_addr) == 4);

// ---- Database entries --------------------------------------------------------------

struct hostent {
    char* h_name;
    char** h_aliases;
    SHORT h_addrtype;
    SHORT h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef struct hostent HOSTENT, *PHOSTENT, *LPHOSTENT;

struct servent {
    char* s_name;
    char** s_aliases;
    SHORT s_port;  // network byte order
    char* s_proto;
};
typedef struct servent SERVENT, *PSERVENT, *LPSERVENT;

struct protoent {
    char* p_name;
    char** p_aliases;
    SHORT p_proto;
};
typedef struct protoent PROTOENT, *PPROTOENT, *LPPROTOENT;

// Room an asynchronous look-up needs at most for a host entry.
#define MAXGETHOSTSTRUCT 1024

// ---- Options -------------------------------------------------------------------------

#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_USELOOPBACK 0x0040
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_DONTLINGER static_cast<int>(~SO_LINGER)
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008

#define TCP_NODELAY 0x0001

struct linger {
    WORD l_onoff;
    WORD l_linger;
};
typedef struct linger LINGER, *PLINGER, *LPLINGER;

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SOMAXCONN 5

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// ioctlsocket commands (LONG, as WinSock's 32-bit long).
#define FIONREAD static_cast<LONG>(0x4004667Fu)
#define FIONBIO static_cast<LONG>(0x8004667Eu)
#define FIOASYNC static_cast<LONG>(0x8004667Du)
#define SIOCATMARK static_cast<LONG>(0x40047307u)

// ---- Asynchronous notifications ---------------------------------------------------

#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSAMAKEASYNCREPLY(buflen, error) MAKELONG(buflen, error)
#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// ---- Start and errors ----------------------------------------------------------
WINBASEAPI int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
WINBASEAPI int WSACleanup();
WINBASEAPI int WSAGetLastError();
WINBASEAPI void WSASetLastError(int iError);
// Calls block their thread without a blocking hook, so none is ever "in
// progress" for another handler to see.
WINBASEAPI BOOL WSAIsBlocking();
WINBASEAPI int WSACancelBlockingCall();

// ---- Asynchronous notifications and look-ups -------------------------------------
WINBASEAPI int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT wMsg, LONG lEvent);
WINBASEAPI HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen);
WINBASEAPI HANDLE WSAAsyncGetHostByAddr(HWND hWnd, UINT wMsg, const char* addr, int len, int type, char* buf,
                                        int buflen);
WINBASEAPI HANDLE WSAAsyncGetServByName(HWND hWnd, UINT wMsg, const char* name, const char* proto, char* buf,
                                        int buflen);
WINBASEAPI HANDLE WSAAsyncGetServByPort(HWND hWnd, UINT wMsg, int port, const char* proto, char* buf, int buflen);
WINBASEAPI HANDLE WSAAsyncGetProtoByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen);
WINBASEAPI HANDLE WSAAsyncGetProtoByNumber(HWND hWnd, UINT wMsg, int number, char* buf, int buflen);
WINBASEAPI int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle);

// ---- The calls whose names the C library has too ---------------------------------
namespace platform::winsock {

// ---- Sockets -------------------------------------------------------------------------
TVAPI_EXPORT SOCKET socket(int af, int type, int protocol);
TVAPI_EXPORT int closesocket(SOCKET s);
TVAPI_EXPORT int bind(SOCKET s, const struct sockaddr* name, int namelen);
TVAPI_EXPORT int connect(SOCKET s, const struct sockaddr* name, int namelen);
TVAPI_EXPORT int listen(SOCKET s, int backlog);
TVAPI_EXPORT SOCKET accept(SOCKET s, struct sockaddr* addr, int* addrlen);
TVAPI_EXPORT int send(SOCKET s, const char* buf, int len, int flags);
TVAPI_EXPORT int recv(SOCKET s, char* buf, int len, int flags);
TVAPI_EXPORT int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen);
TVAPI_EXPORT int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen);
TVAPI_EXPORT int shutdown(SOCKET s, int how);
TVAPI_EXPORT int ioctlsocket(SOCKET s, LONG cmd, ULONG* argp);
TVAPI_EXPORT int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
TVAPI_EXPORT int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);
TVAPI_EXPORT int getsockname(SOCKET s, struct sockaddr* name, int* namelen);
TVAPI_EXPORT int getpeername(SOCKET s, struct sockaddr* name, int* namelen);
// nfds is ignored, as in WinSock; the sets are the C library's fd_set.
TVAPI_EXPORT int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const struct timeval* timeout);

// ioctlsocket with the host's 64-bit unsigned long, for code that declares
// its argument as u_long.
inline int ioctlsocket(SOCKET s, LONG cmd, unsigned long* argp) {
    if (!argp) return ioctlsocket(s, cmd, static_cast<ULONG*>(nullptr));
    ULONG v = static_cast<ULONG>(*argp);
    int r = ioctlsocket(s, cmd, &v);
    *argp = v;
    return r;
}

// ---- Addresses and byte order --------------------------------------------------
TVAPI_EXPORT ULONG inet_addr(const char* cp);
TVAPI_EXPORT char* inet_ntoa(struct in_addr in);

inline constexpr WORD htons(WORD v) { return static_cast<WORD>((v << 8) | (v >> 8)); }
inline constexpr WORD ntohs(WORD v) { return htons(v); }
inline constexpr ULONG htonl(ULONG v) {
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}
inline constexpr ULONG ntohl(ULONG v) { return htonl(v); }

// ---- Databases -------------------------------------------------------------------
// The entries live in storage of the calling thread until its next call of
// the same kind.
TVAPI_EXPORT struct hostent* gethostbyname(const char* name);
TVAPI_EXPORT struct hostent* gethostbyaddr(const char* addr, int len, int type);
TVAPI_EXPORT int gethostname(char* name, int namelen);
TVAPI_EXPORT struct servent* getservbyname(const char* name, const char* proto);
TVAPI_EXPORT struct servent* getservbyport(int port, const char* proto);
TVAPI_EXPORT struct protoent* getprotobyname(const char* name);
TVAPI_EXPORT struct protoent* getprotobynumber(int number);

}  // namespace platform::winsock

using platform::winsock::accept;
using platform::winsock::bind;
using platform::winsock::closesocket;
using platform::winsock::connect;
using platform::winsock::gethostbyaddr;
using platform::winsock::gethostbyname;
using platform::winsock::gethostname;
using platform::winsock::getpeername;
using platform::winsock::getprotobyname;
using platform::winsock::getprotobynumber;
using platform::winsock::getservbyname;
using platform::winsock::getservbyport;
using platform::winsock::getsockname;
using platform::winsock::getsockopt;
using platform::winsock::htonl;
using platform::winsock::htons;
using platform::winsock::inet_addr;
using platform::winsock::inet_ntoa;
using platform::winsock::ioctlsocket;
using platform::winsock::listen;
using platform::winsock::ntohl;
using platform::winsock::ntohs;
using platform::winsock::recv;
using platform::winsock::recvfrom;
using platform::winsock::send;
using platform::winsock::sendto;
using platform::winsock::setsockopt;
using platform::winsock::shutdown;
using platform::winsock::socket;

#endif  // TV_NO_WINSOCK
