// The SOCKS stand-in's handshake over a proxy's answers that may be
// anything: a loopback proxy of the fuzz target's own sends the input as its
// whole answer (method choice, connect reply, bound address) and closes.
// WSCKSConnect may fail, but never reads past what it was sent, and reports
// success only for a proxy that chose "no authentication" and granted the
// connect.
#include <platform/win32.h>
#include <platform/winsock.h>

#include "../../../platform/net/tests/peer/libcpeer.h"
#include "fuzz_drive.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
int WINAPI WSCKSInit(HWND);
int WINAPI WSCKSConnect(SOCKET s, const sockaddr* name, int length);
int WINAPI WSCKSClose(SOCKET s);
}

namespace {

std::mutex gLock;
std::condition_variable gReady;
std::string gAnswer;
bool gHaveAnswer = false;

// Accepts each connection, sends the input of the moment, ends its side
// and reads until the client closes.
void Proxy(int listener) {
    for (;;) {
        const int fd = PeerAccept(listener);
        if (fd < 0) continue;
        std::string answer;
        {
            std::unique_lock<std::mutex> lock(gLock);
            gReady.wait(lock, [] { return gHaveAnswer; });
            answer = gAnswer;
            gHaveAnswer = false;
        }
        if (!answer.empty()) PeerSend(fd, answer.data(), answer.size());
        PeerClose(fd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tvfuzz::MakeDriveC("fuzz_socks_reply");
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) std::abort();
    std::uint16_t port = 0;
    const int listener = PeerListen(&port);
    if (listener < 0) std::abort();
    if (!WritePrivateProfileStringA("SOCKS", "Server", "127.0.0.1", "TVSOCKS.INI") ||
        !WritePrivateProfileStringA("SOCKS", "Port", std::to_string(port).c_str(), "TVSOCKS.INI"))
        std::abort();
    if (WSCKSInit(nullptr) != 1) std::abort();
    std::thread(Proxy, listener).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        gAnswer.assign(reinterpret_cast<const char*>(data), size);
        gHaveAnswer = true;
    }
    gReady.notify_one();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) std::abort();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(23);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = WSCKSConnect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (result == 0 && !(size >= 4 && data[0] == 5 && data[1] == 0 && data[2] == 5 && data[3] == 0)) std::abort();
    WSCKSClose(s);
    // The proxy takes the answer only for its connection; none is left over.
    std::lock_guard<std::mutex> lock(gLock);
    gHaveAnswer = false;
    return 0;
}
