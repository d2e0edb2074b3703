// WinSock's start and end in the process, and its last error (which is the
// thread's last error, as in Windows).
#include "socktable.h"

#include <atomic>
#include <cstring>

namespace platform::net {

namespace {

std::atomic<int> g_starts{0};

constexpr WORD kHighVersion = MAKEWORD(1, 1);
constexpr char kDescription[] = "WinSock 1.1 on host sockets";
constexpr char kStatus[] = "Running";

}  // namespace

std::mutex& TableLock() {
    static std::mutex mu;
    return mu;
}

std::map<SOCKET, SocketPtr>& Table() {
    static std::map<SOCKET, SocketPtr> table;
    return table;
}

namespace {

const SocketPtr* Lookup(SOCKET s) {
    auto& t = Table();
    auto it = t.find(s);
    if (it == t.end() || it->second->closed) {
        SetLastError(WSAENOTSOCK);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

Socket* FindInTable(SOCKET s) {
    const SocketPtr* p = Lookup(s);
    return p ? p->get() : nullptr;
}

SocketPtr FindLocked(SOCKET s) {
    const SocketPtr* p = Lookup(s);
    return p ? *p : nullptr;
}

bool Started() {
    if (g_starts.load() > 0) return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

int Failed(int wsaError) {
    SetLastError(static_cast<DWORD>(wsaError));
    return SOCKET_ERROR;
}

}  // namespace platform::net

using namespace platform::net;

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData) {
    BYTE major = LOBYTE(wVersionRequested), minor = HIBYTE(wVersionRequested);
    if (major == 0) return WSAVERNOTSUPPORTED;
    if (!lpWSAData) return WSAEFAULT;
    std::memset(lpWSAData, 0, sizeof *lpWSAData);
    // Any request from 1.0 up is served with the highest version not above it.
    lpWSAData->wVersion = (major > 1 || minor >= 1) ? kHighVersion : MAKEWORD(1, 0);
    lpWSAData->wHighVersion = kHighVersion;
    std::memcpy(lpWSAData->szDescription, kDescription, sizeof kDescription);
    std::memcpy(lpWSAData->szSystemStatus, kStatus, sizeof kStatus);
    lpWSAData->iMaxSockets = 32767;
    lpWSAData->iMaxUdpDg = 65467;
    ++g_starts;
    return 0;
}

int WSACleanup() {
    int n = g_starts.load();
    do {
        if (n <= 0) return Failed(WSANOTINITIALISED);
    } while (!g_starts.compare_exchange_weak(n, n - 1));
    if (n == 1) {
        // The last user is gone: its sockets and requests go with it.
        CancelAllRequests();
        CloseAllSockets();
    }
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }

void WSASetLastError(int iError) { SetLastError(static_cast<DWORD>(iError)); }

BOOL WSAIsBlocking() { return FALSE; }

int WSACancelBlockingCall() { return Failed(WSAEINVAL); }
