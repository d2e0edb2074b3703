// What the connection tests share: the library started, an owner window
// that records the events it is given, and a pump that waits on the loop's
// real poll() until a condition holds.
#pragma once

#include <connapi/connapi.h>

#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <platform/winsock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace conntest {

constexpr UINT kOwnerMsg = 1047;

struct Event {
    WPARAM code;
    LPARAM lParam;
    std::string text;  // of a log event
};

inline std::vector<Event>& Events() {
    static std::vector<Event> e;
    return e;
}

// Called for every event before it is stored (a sent one runs inside the library).
inline std::function<void(const Event&)>& OnEvent() {
    static std::function<void(const Event&)> f;
    return f;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kOwnerMsg) {
        Event e{wParam, lParam, {}};
        if (wParam == CONN_NOTIFY_LOG && lParam) e.text = reinterpret_cast<const char*>(lParam);
        Events().push_back(e);
        if (OnEvent()) OnEvent()(e);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CONNStartup(&wsa), 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "ConnTestOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "ConnTestOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        Events().clear();
        OnEvent() = nullptr;
    }

    void TearDown() override {
        OnEvent() = nullptr;
        for (WORD& id : open)
            if (id && CONNIsValidID(id)) CONNDisconnect(&id);
        DestroyWindow(owner);
        drive.Idle();
        CONNShutdown(&wsa);
    }

    CONNConnectionData Block(const char* host, WORD port, WORD socketFlags = 0, WORD connectionFlags = 0) {
        CONNConnectionData b;
        CONNInitConnectionData(1, &b);
        std::strncpy(b.host, host, sizeof b.host - 1);
        b.port = port;
        b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(owner));
        b.ownerMessage = kOwnerMsg;
        b.socketFlags = socketFlags;
        b.connectionFlags = connectionFlags;
        return b;
    }

    // Handles messages and waits for sockets until `done` holds; false after
    // a generous bound, so a lost event fails instead of hanging.
    bool Pump(const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            drive.Idle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(50);
        }
    }

    // Everything CONNRead gives, appended to `into`.
    static void ReadAll(WORD id, std::string& into) {
        char buf[4096];
        for (;;) {
            int n = sizeof buf;
            if (CONNRead(id, buf, &n) != 1 || n <= 0) return;
            into.append(buf, static_cast<std::size_t>(n));
        }
    }

    bool ReadUntil(WORD id, std::string& into, const std::string& needle, int seconds = 20) {
        return Pump([&] {
            ReadAll(id, into);
            return into.find(needle) != std::string::npos;
        }, seconds);
    }

    static bool Write(WORD id, const std::string& text) {
        int n = static_cast<int>(text.size());
        return CONNWrite(id, text.data(), &n) == 1 && n == static_cast<int>(text.size());
    }

    int CountOf(WPARAM code) const {
        int c = 0;
        for (const Event& e : Events()) c += e.code == code;
        return c;
    }

    const Event* Find(WPARAM code) const {
        for (const Event& e : Events())
            if (e.code == code) return &e;
        return nullptr;
    }

    static std::string ErrorText(DWORD code) {
        char text[128];
        CONNGetErrorStr(code, text, sizeof text);
        return text;
    }

    // A connection to a listening one on loopback and the accepted end:
    // both ends are the library's own.
    bool Pair(WORD* client, WORD* server, CONNConnectionData clientBlock, WORD serverSocketFlags = 0) {
        CONNConnectionData listen = Block("", 0);
        for (int tries = 0; tries < 5 && !listen.id; ++tries) {
            listen = Block("", ClosedPortOf());
            if (CONNTCPListen(&listen) != 1) listen.id = 0;
        }
        if (!listen.id) return false;
        open.push_back(listen.id);
        clientBlock.port = ntohs(listen.port);
        std::strcpy(clientBlock.host, "127.0.0.1");
        if (CONNConnect(1, &clientBlock) != 1) return false;
        *client = clientBlock.id;
        open.push_back(*client);
        if (!Pump([&] { return CountOf(CONN_NOTIFY_CALLER) > 0; })) return false;
        CONNConnectionData accept = Block("", 0, serverSocketFlags);
        accept.id = listen.id;
        if (CONNTCPAccept(&accept) != 1) return false;
        *server = accept.id;
        open.push_back(*server);
        return true;
    }

    // A port nothing listens on, from the library's own sockets.
    static WORD ClosedPortOf() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof a;
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        closesocket(s);
        return ntohs(a.sin_port);
    }

    platform::testing::Driver drive;
    HANDLE wsa = nullptr;
    HWND owner = nullptr;
    std::vector<WORD> open;
};

}  // namespace conntest
