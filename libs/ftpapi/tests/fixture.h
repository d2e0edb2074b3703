// What the FTP tests share: an owner window that records every notification,
// and a pump that runs the message loop on its real poll() until a
// condition holds.
#pragma once

#include "peer.h"

#include <ftpapi/tvftpapi.h>

#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ftptest {

// Lies between WM_USER (1024) and 0x7FFF, the range a window class may use for its own messages.
// The Python client repeats the number as NOTIFY.
constexpr UINT kOwnerMsg = 2047;

struct Event {
    int session;
    int code;
    int status;
    bool operator==(const Event& o) const { return session == o.session && code == o.code && status == o.status; }
};

// A static inside an inline function is one vector for the whole test program. It outlives a test,
// so SetUp empties it.
inline std::vector<Event>& Events() {
    static std::vector<Event> e;
    return e;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kOwnerMsg) {
        Events().push_back({static_cast<int>(wParam), FTP_EVCODE(lParam), FTP_EVSTATUS(lParam)});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class FtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "FtpTestOwner";
        // The result is not checked: from the second test in a process on, the class is already
        // registered. The window below is what must succeed.
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "FtpTestOwner", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        Events().clear();
    }

    void TearDown() override {
        // Sessions close while the window they notify still exists.
        for (int s : open) TVFTPClose(s);
        DestroyWindow(owner);
        drive.Idle();
    }

    bool Pump(const std::function<bool()>& done, int seconds = 30) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            // Messages are handled before the condition is tested, and the condition before the
            // clock, so done() runs at least once even with seconds = 0.
            drive.Idle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(20);
        }
    }

    // Pumps until an event with this code arrives after `from`; its status,
    // or -32768 after the time-out.
    int WaitFor(int code, std::size_t* from = nullptr, int seconds = 30) {
        // Events of all sessions count. A match at index 4 sets *from to 5, so the next call looks
        // only at later events; a time-out leaves *from alone. Without from, an event from earlier
        // in the test matches at once.
        std::size_t start = from ? *from : 0;
        int status = -32768;
        Pump([&] {
            for (std::size_t i = start; i < Events().size(); ++i) {
                if (Events()[i].code == code) {
                    status = Events()[i].status;
                    if (from) *from = i + 1;
                    return true;
                }
            }
            return false;
        }, seconds);
        return status;
    }

    // A final (not 1xx) reply to the command, or an error status.
    int WaitFinal(int code, std::size_t* from, int seconds = 30) {
        // from must not be null: it moves the search past a 1xx. With 150 then 226 queued, 150 is
        // skipped and 226 returned; negative errors and -32768 are below 100 and end the loop too.
        // Each round gets the full time-out.
        for (;;) {
            int status = WaitFor(code, from, seconds);
            if (status < 100 || status > 199) return status;
        }
    }

    int Open(int port, const char* host = "127.0.0.1") {
        int s = TVFTPOpenSender(owner, kOwnerMsg, host, port);
        if (s > 0) open.push_back(s);
        return s;
    }

    // For a session the test closed itself, so that TearDown does not close it again.
    void Forget(int s) { std::erase(open, s); }

    std::string Reply(int s) {
        std::string buffer(4096, '\0');
        int n = TVFTPReply(s, buffer.data());
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }

    std::vector<int> CodesOf(int session) const {
        std::vector<int> codes;
        for (const Event& e : Events())
            if (e.session == session) codes.push_back(e.code);
        return codes;
    }

    int CountOf(int session, int code) const {
        int n = 0;
        for (const Event& e : Events()) n += e.session == session && e.code == code;
        return n;
    }

    platform::testing::Driver drive;
    HWND owner = nullptr;
    std::vector<int> open;
};

}  // namespace ftptest
