// An engine driven through its display interface, as a host program drives
// it, against tools/tnhost on loopback. The test links one engine.
#pragma once

#include "displayinterface.h"
#include "tnhostproc.h"

#include <platform/internal/loop.h>
#include <framework/afxwin.h>
#include <platform/testing/driver.h>
#include <platform/testing/remote.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

TV_EXTERN_C hosteng::DisplayInterface* GetDisplayInterface(HWND host);
TV_EXTERN_C void ClearDisplayInterface(int zero, hosteng::DisplayInterface* display);

namespace hosttest {

// Records every event in order, as text.
class RecordingSink : public hosteng::DisplayEventSink {
public:
    // Each event is kept as a word, and for some a space and the number, so a test looks for text
    // such as "state 3" and can also compare the order of the entries.
    void ConnectionStateChanged(int state) override { events.push_back("state " + std::to_string(state)); }
    void SelectionMade() override { events.push_back("selection"); }
    void Activate(BOOL withUi) override { events.push_back("activate " + std::to_string(withUi)); }
    // Status text stays out of `events`, where it would break up the order of the others; only the
    // latest text and a count are kept. The text is copied, so the pointer need not outlive the
    // call.
    void StatusLineText(const char* text) override {
        status = text;
        ++statusChanges;
    }
    void EmulationWindowDestroyed() override { events.push_back("destroyed"); }
    void Event5() override {}
    std::vector<std::string> events;
    std::string status;
    int statusChanges = 0;
    // The whole entry must match: "state 1" does not find "state 10".
    bool Has(const std::string& e) const {
        for (const std::string& x : events)
            if (x == e) return true;
        return false;
    }
};

// A loopback port nothing listens on now (the platform's sockets).
inline int FreeLoopbackPort() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(1, 1), &wsa);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The empty braces leave the port at 0, which makes bind pick a free one; getsockname then
    // reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    closesocket(s);
    WSACleanup();
    return ntohs(a.sin_port);
}

// `BlockT` must be the session data type of the linked engine and have a `connection` member: the
// cast in Block() is not checked at run time.
template <class BlockT>
class EngineTestOf : public ::testing::Test {
protected:
    void SetUp() override {
        display = GetDisplayInterface(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        // gtest calls TearDown even after the assertion in SetUp has failed, so `display` can
        // still be null here.
        if (display != nullptr) ClearDisplayInterface(0, display);
        drive.Idle();
    }

    BlockT* Block() { return static_cast<BlockT*>(display->GetSessionData()); }

    // Opens the engine with a top-level emulation window and the sink.
    void OpenEngine(const char* commandLine = "") {
        ASSERT_TRUE(display->Open(nullptr, commandLine, 1, 1));
        RECT r{0, 0, 800, 600};
        window = display->CreateEmulationWindow(nullptr, 1, &r);
        ASSERT_NE(window, nullptr);
        // The sink is set last, so `events` holds nothing from Open or from the creation of the
        // window.
        ASSERT_TRUE(display->SetEventSink(&sink));
        ::SetFocus(window->GetSafeHwnd());
    }

    void Connect(int port, bool tn3270e, int model = 2, const char* device = "LU1") {
        hosteng::ConnectionRecord& c = Block()->connection;
        std::strcpy(c.hostName, "127.0.0.1");
        c.port = static_cast<uint16_t>(port);
        c.model = static_cast<int16_t>(model);
        c.useTN3270E = tn3270e;
        std::strcpy(c.deviceName, device);
        ASSERT_TRUE(display->ConnectHost());
    }

    // `done` is tested after each Idle and before the deadline, so it runs at least once, even
    // with `seconds` at 0.
    bool Pump(const std::function<bool()>& done, int seconds = 20) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            drive.Idle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(50);
        }
    }

    std::string Screen() {
        // SendMessageA returns only after the window has handled the message, so `buffer` and
        // `answer.length` can be read straight after it.
        platform::testing::RemoteTextAnswer answer{buffer, sizeof buffer, 0};
        ::SendMessageA(window->GetSafeHwnd(), platform::testing::RemoteTextMessage(), 0,
                       reinterpret_cast<LPARAM>(&answer));
        return std::string(buffer, answer.length);
    }
    // Empty rows are kept, but a final newline adds none: "AB\n\nC\n" gives "AB", "" and "C".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        std::string s = Screen();
        size_t at = 0;
        while (at < s.size()) {
            size_t nl = s.find('\n', at);
            if (nl == std::string::npos) nl = s.size();
            rows.push_back(s.substr(at, nl - at));
            at = nl + 1;
        }
        return rows;
    }

    platform::testing::Driver drive;
    hosteng::DisplayInterface* display = nullptr;
    CWnd* window = nullptr;
    RecordingSink sink;
    TnHost host;
    char buffer[65536];
};

}  // namespace hosttest
