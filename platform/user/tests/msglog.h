// A window class that records the messages its windows receive, for tests
// that check message order.
#pragma once

#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace usertest {

// One entry per message, appended as it arrives. lParam is kept as the bare value, so where it was
// a pointer (the CREATESTRUCT of WM_CREATE, say) it may dangle once the message returns; look at
// such data from a Handler, not from the log.
struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Per-window behaviour: return true (and set result) to answer a message
// instead of DefWindowProc.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// Being a static inside an inline function, the log is one object shared by every source file of
// the test binary that includes this header.
inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

inline std::map<HWND, Handler>& Handlers() {
    static std::map<HWND, Handler> h;
    return h;
}

// A one-shot handler for a window whose handle does not exist yet. The next LogProc window to get
// WM_NCCREATE takes it, so messages sent before that, such as WM_GETMINMAXINFO, are logged but do
// not reach it.
inline Handler& NextHandler() {
    static Handler h;
    return h;
}

inline LRESULT CALLBACK LogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Logged before any handler runs, so messages sent from inside a handler come after the one
    // that caused them.
    Log().push_back({hwnd, msg, wParam, lParam});
    if (msg == WM_NCCREATE && NextHandler()) {
        Handlers()[hwnd] = NextHandler();
        // Emptied at once, or a second window created later would take the same handler.
        NextHandler() = nullptr;
    }
    auto it = Handlers().find(hwnd);
    if (it != Handlers().end() && it->second) {
        LRESULT r = 0;
        // A copy is called because the handler may destroy its window or replace its own map
        // entry, which would delete the function while it runs.
        Handler h = it->second;
        if (h(hwnd, msg, wParam, lParam, r)) return r;
    }
    if (msg == WM_NCDESTROY) Handlers().erase(hwnd);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline const char* kLogClass = "LogWnd";
inline const char* kLogDblClass = "LogDblWnd";

// Messages of one window, in order, optionally only those in `only`.
inline std::vector<UINT> MessagesOf(HWND hwnd, const std::vector<UINT>& only = {}) {
    std::vector<UINT> out;
    for (auto& l : Log()) {
        if (hwnd && l.hwnd != hwnd) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), l.msg) == only.end()) continue;
        out.push_back(l.msg);
    }
    return out;
}

// (window, message) pairs in order for the given messages.
inline std::vector<std::pair<HWND, UINT>> Sequence(const std::vector<UINT>& only) {
    std::vector<std::pair<HWND, UINT>> out;
    for (auto& l : Log())
        if (std::find(only.begin(), only.end(), l.msg) != only.end()) out.emplace_back(l.hwnd, l.msg);
    return out;
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        Handlers().clear();
        NextHandler() = nullptr;
        platform::user::ClearRecordedMessageBoxes();
        platform::user::SetMessageBoxPolicy(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = LogProc;
        wc.lpszClassName = kLogClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
        // The same structure is registered again, so the two classes differ just in name and in
        // receiving double clicks.
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = kLogDblClass;
        RegisterClassA(&wc);
    }
    void TearDown() override {
        // Windows go first, since a class that still has windows cannot be unregistered. The test
        // body has returned by now, so a handler that captured its locals by reference must not
        // touch them for messages sent during destruction.
        drive.DestroyAll();
        UnregisterClassA(kLogClass, nullptr);
        UnregisterClassA(kLogDblClass, nullptr);
        Handlers().clear();
    }

    // The rectangle gives outer corners, not a size: {10, 10, 310, 210} makes a window of 300 by
    // 200.
    HWND Top(const char* title = "Top", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT r = {10, 10, 310, 210},
             const char* cls = kLogClass) {
        return CreateWindowExA(0, cls, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                               nullptr, nullptr, nullptr);
    }
    // The id travels in the menu argument, which is where CreateWindowEx expects it for a child
    // window.
    HWND Child(HWND parent, int id, RECT r = {10, 10, 110, 60}, DWORD style = WS_CHILD | WS_VISIBLE,
               const char* cls = kLogClass) {
        return CreateWindowExA(0, cls, "child", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    platform::testing::Driver drive;
};

}  // namespace usertest
