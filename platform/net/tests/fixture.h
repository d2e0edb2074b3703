// What the sockets tests share: WinSock started, a window that records the
// notifications it is posted, and a pump that waits on the loop's real
// poll() until a condition holds.
#pragma once

#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace nettest {

constexpr UINT kSelectMsg = WM_USER + 1;
constexpr UINT kLookupMsg = WM_USER + 4;

struct Note {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    int event() const { return WSAGETSELECTEVENT(lParam); }
    int error() const { return WSAGETSELECTERROR(lParam); }
};

inline std::vector<Note>& Notes() {
    static std::vector<Note> n;
    return n;
}

// Called for every recorded message before it is stored.
inline std::function<void(const Note&)>& OnNote() {
    static std::function<void(const Note&)> f;
    return f;
}

inline LRESULT CALLBACK NoteProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER) {
        Note n{msg, wParam, lParam};
        Notes().push_back(n);
        if (OnNote()) OnNote()(n);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = NoteProc;
        wc.lpszClassName = "NetTestWnd";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "NetTestWnd", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(wnd);
        Notes().clear();
        OnNote() = nullptr;
    }

    void TearDown() override {
        OnNote() = nullptr;
        DestroyWindow(wnd);
        drive.Idle();
        WSACleanup();
    }

    // Handles messages and waits for the loop's descriptors until `done`
    // holds; false after a generous bound, so a lost event fails the test
    // instead of hanging it.
    bool Pump(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            drive.Idle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(100);
        }
    }

    // Select notices of socket `s` in order, as (event, error).
    std::vector<std::pair<int, int>> EventsOf(SOCKET s) const {
        std::vector<std::pair<int, int>> out;
        for (auto& n : Notes())
            if (n.msg == kSelectMsg && n.wParam == s) out.emplace_back(n.event(), n.error());
        return out;
    }

    int CountOf(SOCKET s, int event) const {
        int c = 0;
        for (auto& e : EventsOf(s)) c += e.first == event;
        return c;
    }

    static sockaddr_in Loopback(WORD port) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(port);
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sin;
    }

    static int Connect(SOCKET s, WORD port) {
        sockaddr_in sin = Loopback(port);
        return connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    }

    platform::testing::Driver drive;
    HWND wnd = nullptr;
};

}  // namespace nettest
