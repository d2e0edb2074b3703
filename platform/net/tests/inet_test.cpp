// Files by URL against a small HTTP peer on loopback (the C library's
// sockets, on a thread of its own): pages and error pages are files, a body
// cut short fails the read that reaches the cut, other schemes and
// redirects to them are refused.
#include <platform/win32.h>
#include <platform/wininet.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "peer/libcpeer.h"

namespace {

// Answers one request with `reply` (written as given, then closed) and
// keeps the request's text.
class OneReply {
public:
    explicit OneReply(std::string reply) : reply_(std::move(reply)) {
        listener_ = PeerListen(&port_);
        thread_ = std::thread([this] {
            int c = PeerAccept(listener_);
            if (c < 0) return;
            char buffer[4096];
            while (request_.find("\r\n\r\n") == std::string::npos) {
                long n = PeerRecv(c, buffer, sizeof buffer);
                if (n <= 0) break;
                request_.append(buffer, static_cast<size_t>(n));
            }
            PeerSend(c, reply_.data(), reply_.size());
            PeerClose(c);
        });
    }
    ~OneReply() {
        if (thread_.joinable()) {
            // A peer never asked still waits in accept: a connection ends it.
            if (request_.empty()) PeerClose(PeerConnect(port_));
            thread_.join();
        }
        PeerClose(listener_);
    }
    std::string Url(const std::string& path = "/file.cfg") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::string& Request() {
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    std::string reply_;
    std::string request_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

std::string Response(const char* status, const std::string& body, size_t announced) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(announced) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Everything the file gives, and whether the last read failed (with its
// error).
struct Read {
    std::string body;
    bool failed = false;
    DWORD error = 0;
};

Read ReadAll(HINTERNET file) {
    Read out;
    for (;;) {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(file, &available, 0, 0)) {
            out.failed = true;
            out.error = GetLastError();
            return out;
        }
        if (available == 0) return out;
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!InternetReadFile(file, chunk.data(), available, &got)) {
            out.failed = true;
            out.error = GetLastError();
            return out;
        }
        out.body.append(chunk.data(), got);
    }
}

}  // namespace

TEST(InternetFiles, APageAndAnErrorPageAreFilesAndTheRequestCarriesItsHeaders) {
    HINTERNET session = InternetOpenA("tvtest agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, session);
    {
        std::string big;
        while (big.size() < 700 * 1024) big += "line " + std::to_string(big.size()) + "\r\n";
        OneReply peer(Response("200 OK", big, big.size()));
        HINTERNET file = InternetOpenUrlA(session, peer.Url().c_str(), "X-Extra: 1\r\n", static_cast<DWORD>(-1),
                                          INTERNET_FLAG_RELOAD, 1);
        ASSERT_NE(nullptr, file) << GetLastError();
        Read r = ReadAll(file);
        EXPECT_FALSE(r.failed);
        EXPECT_TRUE(r.body == big) << r.body.size();
        // At the end a read gives nothing, and succeeds.
        char rest[8];
        DWORD got = 1;
        EXPECT_TRUE(InternetReadFile(file, rest, sizeof rest, &got));
        EXPECT_EQ(0u, got);
        EXPECT_TRUE(InternetCloseHandle(file));
        EXPECT_NE(std::string::npos, peer.Request().find("User-Agent: tvtest agent\r\n"));
        EXPECT_NE(std::string::npos, peer.Request().find("X-Extra: 1\r\n"));
    }
    {
        OneReply peer(Response("404 Not Found", "<h1>404 Not Found</h1>", 22));
        HINTERNET file = InternetOpenUrlA(session, peer.Url().c_str(), nullptr, 0, 0, 1);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ("<h1>404 Not Found</h1>", ReadAll(file).body);
        InternetCloseHandle(file);
    }
    EXPECT_TRUE(InternetCloseHandle(session));
}

TEST(InternetFiles, ABodyCutShortFailsTheReadThatReachesTheCut) {
    HINTERNET session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    OneReply peer(Response("200 OK", "only part", 1000));
    HINTERNET file = InternetOpenUrlA(session, peer.Url().c_str(), nullptr, 0, 0, 1);
    ASSERT_NE(nullptr, file);
    Read r = ReadAll(file);
    EXPECT_EQ("only part", r.body);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_CONNECTION_RESET), r.error);
    InternetCloseHandle(file);
    InternetCloseHandle(session);
}

TEST(InternetFiles, OnlyWebAndFtpAddressesAreOpened) {
    HINTERNET session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    for (const char* url : {"file:///etc/passwd", "gopher://127.0.0.1/", "", "no scheme at all"}) {
        SCOPED_TRACE(url);
        SetLastError(0);
        EXPECT_EQ(nullptr, InternetOpenUrlA(session, url, nullptr, 0, 0, 1));
        EXPECT_TRUE(GetLastError() == ERROR_INTERNET_UNRECOGNIZED_SCHEME ||
                    GetLastError() == ERROR_INTERNET_INVALID_URL)
            << GetLastError();
    }
    {
        // Nor does a redirect lead anywhere else.
        OneReply peer("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
        EXPECT_EQ(nullptr, InternetOpenUrlA(session, peer.Url().c_str(), nullptr, 0, 0, 1));
    }
    const std::string closed = "http://127.0.0.1:" + std::to_string(PeerClosedPort()) + "/x";
    EXPECT_EQ(nullptr, InternetOpenUrlA(session, closed.c_str(), nullptr, 0, 0, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT), GetLastError());
    // Handles are checked: a session is no file, nothing is no handle.
    DWORD available = 0;
    EXPECT_FALSE(InternetQueryDataAvailable(session, &available, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_FALSE(InternetCloseHandle(nullptr));
    EXPECT_EQ(nullptr, InternetOpenUrlA(nullptr, "http://127.0.0.1/", nullptr, 0, 0, 1));
    InternetCloseHandle(session);
}
