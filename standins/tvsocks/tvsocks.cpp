// SOCKS5 client for the connection library.
#include <platform/win32.h>
#include <platform/winsock.h>

#include <map>
#include <mutex>

// Connects a socket to an IPv4 address through a SOCKS5 proxy while keeping the look of an
// asynchronous Winsock connect. WSCKSInit must run first, as it takes the proxy from the INI file
// and WSCKSConnect refuses to work without it. WSCKSAsyncSelect remembers the window wanted for a
// socket; WSCKSConnect suspends that selection, talks to the proxy with blocking calls, restores
// it and posts FD_CONNECT itself. The mutex guards the remembered selections and the proxy
// address.
#define TVSOCKSAPI TV_EXTERN_C TVAPI_EXPORT

namespace {

struct Selection {
    HWND window = nullptr;
    UINT message = 0;
    LONG events = 0;
};

struct State {
    std::mutex lock;
    std::map<SOCKET, Selection> selections;
    int lastError = 0;
    sockaddr_in proxy{};
    bool configured = false;
};

// Lives as long as the library: it is loaded and freed with each connection.
State& S() {
    static State s;
    return s;
}

// Takes no lock: WSCKSConnect calls it while holding the mutex, which cannot be locked twice by
// one thread.
int Fail(int error) {
    S().lastError = error;
    return SOCKET_ERROR;
}

bool SendAll(SOCKET s, const BYTE* data, int n) {
    while (n > 0) {
        int k = send(s, reinterpret_cast<const char*>(data), n, 0);
        if (k <= 0) return false;
        data += k;
        n -= k;
    }
    return true;
}

// Loops because recv may return part of what was asked. A close by the proxy (0) counts as failure
// just like an error.
bool RecvAll(SOCKET s, BYTE* data, int n) {
    while (n > 0) {
        int k = recv(s, reinterpret_cast<char*>(data), n, 0);
        if (k <= 0) return false;
        data += k;
        n -= k;
    }
    return true;
}

// Greeting, method "no authentication", CONNECT to an IPv4 address.
int Handshake(SOCKET s, const sockaddr_in& to) {
    // Version 5, one method offered, method 0.
    const BYTE hello[] = {5, 1, 0};
    BYTE answer[2];
    if (!SendAll(s, hello, 3) || !RecvAll(s, answer, 2)) return WSAECONNABORTED;
    if (answer[0] != 5 || answer[1] != 0) return WSAECONNREFUSED;
    // Version 5, command CONNECT, a reserved zero, address type IPv4. Address and port are copied
    // unchanged because sockaddr_in already holds them in network order.
    BYTE request[10] = {5, 1, 0, 1};
    std::memcpy(request + 4, &to.sin_addr.s_addr, 4);
    std::memcpy(request + 8, &to.sin_port, 2);
    BYTE reply[4];
    if (!SendAll(s, request, 10) || !RecvAll(s, reply, 4)) return WSAECONNABORTED;
    if (reply[0] != 5 || reply[1] != 0) return reply[1] == 5 ? WSAECONNREFUSED : WSAEHOSTUNREACH;
    // The bound address: IPv4, a domain name or IPv6, then the port.
    int rest = reply[3] == 1 ? 6 : reply[3] == 4 ? 18 : -1;
    // The longest tail is a domain name of 255 bytes plus the port, 257 in all.
    BYTE skip[262];
    if (reply[3] == 3) {
        BYTE len;
        if (!RecvAll(s, &len, 1)) return WSAECONNABORTED;
        rest = len + 2;
    }
    // The tail has to be read off although nobody uses it, or the caller would get it as the first
    // data of the connection. An unknown address type leaves rest at -1 and ends here.
    if (rest < 0 || !RecvAll(s, skip, rest)) return WSAECONNABORTED;
    return 0;
}

}  // namespace

TVSOCKSAPI int WINAPI WSCKSInit(HWND) {
    char server[64] = {};
    GetPrivateProfileStringA("SOCKS", "Server", "", server, sizeof server, "TVSOCKS.INI");
    UINT port = GetPrivateProfileIntA("SOCKS", "Port", 1080, "TVSOCKS.INI");
    ULONG address = inet_addr(server);
    std::lock_guard<std::mutex> guard(S().lock);
    // inet_addr takes dotted addresses, not host names, so a name leaves the library unconfigured.
    S().configured = server[0] && address != INADDR_NONE && port > 0 && port < 65536;
    S().proxy = {};
    S().proxy.sin_family = AF_INET;
    S().proxy.sin_port = htons(static_cast<WORD>(port));
    S().proxy.sin_addr.s_addr = address;
    return S().configured ? 1 : 0;
}

TVSOCKSAPI int WINAPI WSCKSCleanup() { return 0; }

TVSOCKSAPI int WINAPI WSCKSGetLastError() { return S().lastError; }

TVSOCKSAPI int WINAPI WSCKSAsyncSelect(SOCKET s, HWND window, UINT message, LONG events) {
    {
        std::lock_guard<std::mutex> guard(S().lock);
        S().selections[s] = Selection{window, message, events};
    }
    // The connect is the proxy's business: its end is posted by WSCKSConnect.
    if (WSAAsyncSelect(s, window, message, events & ~FD_CONNECT) != 0) return Fail(WSAGetLastError());
    return 0;
}

TVSOCKSAPI int WINAPI WSCKSConnect(SOCKET s, const sockaddr* name, int length) {
    if (!name || length < static_cast<int>(sizeof(sockaddr_in))) return Fail(WSAEFAULT);
    sockaddr_in to;
    std::memcpy(&to, name, sizeof to);
    Selection selection;
    sockaddr_in proxy;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        if (!S().configured) return Fail(WSAENETDOWN);
        proxy = S().proxy;
        if (auto it = S().selections.find(s); it != S().selections.end()) selection = it->second;
    }
    // The exchange with the proxy is blocking; the caller's selection comes
    // back afterwards.
    if (selection.window) WSAAsyncSelect(s, selection.window, 0, 0);
    ULONG blocking = 0;
    // This must follow the cancelled selection: Winsock refuses to make a socket blocking while
    // one is active.
    ioctlsocket(s, FIONBIO, &blocking);
    int error = 0;
    if (connect(s, reinterpret_cast<sockaddr*>(&proxy), sizeof proxy) != 0)
        error = WSAGetLastError();
    else
        error = Handshake(s, to);
    // Without a selection the caller gets a plain blocking result.
    if (!selection.window) return error ? Fail(error) : 0;
    WSAAsyncSelect(s, selection.window, selection.message, selection.events & ~FD_CONNECT);
    if (error) return Fail(error);
    if (selection.events & FD_CONNECT)
        PostMessageA(selection.window, selection.message, s, WSAMAKESELECTREPLY(FD_CONNECT, 0));
    // The connection already stands, but the caller is told to wait for the FD_CONNECT message, as
    // after a non-blocking connect. A failure is returned directly and posts nothing.
    return Fail(WSAEWOULDBLOCK);
}

TVSOCKSAPI int WINAPI WSCKSClose(SOCKET s) {
    {
        std::lock_guard<std::mutex> guard(S().lock);
        // Forgotten before the close, since the system may give the same handle to a new socket at
        // once.
        S().selections.erase(s);
    }
    if (closesocket(s) != 0) return Fail(WSAGetLastError());
    return 0;
}
