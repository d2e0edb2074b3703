// The test plays the 5250 side that calls tvappclink: it activates
// sessions, fills their records through the data-stream stand-in and posts
// its requests to the session windows, against the scripted partner
// running in this process.
#pragma once

#include "host.h"
#include "tvappclink.h"
#include "tvds5250sim.h"

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace appctest {

using Calls = std::vector<tvds5250sim::Call>;

inline std::string SocketPath() {
    static int n = 0;
    return "/tmp/appc-test-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".sock";
}

// Names `socket` for both providers (and for the data-stream stand-in's
// log, when given).
inline void WriteIni(const std::string& socket, const std::string& log = "") {
    WritePrivateProfileStringA("Host", "Socket", socket.c_str(), "E32APPC.INI");
    WritePrivateProfileStringA("Host", "Socket", socket.c_str(), "WAPPC32.INI");
    if (!log.empty()) WritePrivateProfileStringA("Log", "File", log.c_str(), "TVDS5250.INI");
}

// Pumps this thread's messages until `done` holds; false after `ms`.
inline bool Pump(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline int Count(const Calls& calls, const std::string& function, int code = -1) {
    int n = 0;
    for (auto& c : calls) n += c.function == function && (code < 0 || c.code == code);
    return n;
}

inline int CountEvents(const std::vector<appchost::Event>& events, appchost::EventKind kind) {
    int n = 0;
    for (auto& e : events) n += e.kind == kind;
    return n;
}

// A display session of the router, host system HOSTA, device DSP01.
inline void Display(APPC_SESSION* r) {
    r->kind = 2;
    std::strcpy(r->routerSystem, "HOSTA");
    std::strcpy(r->routerDevice, "DSP01");
}

// The same display through the WinAppc provider, which signs on.
inline void WinAppcDisplay(APPC_SESSION* r) {
    r->kind = 2;
    std::strcpy(r->partner, "HOSTA");
    std::strcpy(r->wDevice, "DSP01");
    std::strcpy(r->userId, "USER1");
    std::strcpy(r->password, "SECRET9");
}

class AppcTest : public ::testing::Test {
protected:
    void SetUp() override {
        tvds5250sim::Reset();
        socket_ = SocketPath();
        WriteIni(socket_);
    }

    void TearDown() override {
        for (int i = 0; i < APPC_MAX_SESSIONS; ++i) {
            if (windows_[i]) {
                DWORD out = 1;
                DesactConnDll(i, &out);
            }
        }
        if (host_) host_->Stop();
    }

    void StartHost(const std::string& script) {
        host_ = std::make_unique<appchost::Host>(script);
        ASSERT_EQ(host_->Error(), "");
        ASSERT_TRUE(host_->Start(socket_));
    }

    HWND Activate(int n, int provider = APPC_PROVIDER_ROUTER) {
        DWORD out[2] = {};
        EXPECT_EQ(ActConnDll(n, out, provider), 1);
        windows_[n] = reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0]));
        return windows_[n];
    }

    void Deactivate(int n) {
        DWORD out = 1;
        EXPECT_EQ(DesactConnDll(n, &out), 1);
        windows_[n] = nullptr;
        tvds5250sim::Forget(n);
    }

    void Request(int n, int code) {
        tvds5250sim::QueueRequest(n, code);
        PostMessageA(windows_[n], WM_APPC_REQUEST + n, 0, 0);
    }

    void Send(int n, const std::vector<std::uint8_t>& data, bool turnAround, int length = -1) {
        tvds5250sim::QueueSend(n, data, turnAround, length);
        PostMessageA(windows_[n], WM_APPC_REQUEST + n, 0, 0);
    }

    // Asks for a connect with the record filled by `fill`; pumps until the
    // provider's allocation came back.
    void Connect(int n, const std::function<void(APPC_SESSION*)>& fill = Display) {
        tvds5250sim::QueueRequestWith(n, APPC_REQ_CONNECT, fill);
        PostMessageA(windows_[n], WM_APPC_REQUEST + n, 0, 0);
        ASSERT_TRUE(Pump([&] {
            APPC_SESSION* r = tvds5250sim::Record(n);
            return r && r->lastRequest == APPC_REQ_CONNECT;
        }));
    }

    bool PumpCalls(const std::function<bool(const Calls&)>& done, int ms = 5000) {
        return Pump([&] { return done(tvds5250sim::Calls()); }, ms);
    }

    bool PumpEvents(const std::function<bool(const std::vector<appchost::Event>&)>& done, int ms = 5000) {
        return Pump([&] { return done(host_->Events()); }, ms);
    }

    std::vector<appchost::Event> Of(appchost::EventKind kind) {
        std::vector<appchost::Event> out;
        for (auto& e : host_->Events()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }

    std::string socket_;
    std::unique_ptr<appchost::Host> host_;
    HWND windows_[APPC_MAX_SESSIONS] = {};
};

}  // namespace appctest
