// Helpers of the session-name tests: records, windows, list requests.
#pragma once

#include <tvsessnames.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace snstest {

// Shared by the session-name tests to build records, make windows and send list requests. Records
// carry window handles as 32-bit values, so Record narrows them and ToHwnd widens them again for
// comparison. Windows made here count change notices in one global, which grows only while
// messages are dispatched.
inline HWND ToHwnd(std::uint32_t v) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v)); }
inline std::uint32_t FromHwnd(HWND h) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)); }

// A null window becomes 0 in the record, and a name longer than the field is cut.
inline SNS_SESSION Record(int kind, const char* name, HWND window, std::int16_t secondId = 0) {
    SNS_SESSION s{};
    s.kind = static_cast<std::uint16_t>(kind);
    // The record is zeroed, so the name stays terminated.
    std::memcpy(s.shortName, name, std::min(std::strlen(name), sizeof s.shortName - 1));
    s.window = FromHwnd(window);
    s.secondId = secondId;
    return s;
}

// Counts WM_SNS_CHANGED.
inline int g_changes = 0;
inline LRESULT CALLBACK CountingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SNS_CHANGED) {
        ++g_changes;
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

inline HWND MakeWindow() {
    // The static initialiser registers the class on the first call only, since registering the
    // same name again would fail.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "SnsTestWindow";
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "SnsTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           nullptr);
}

// The counter is shared by the windows of this class, so a new counting window also restarts the
// count for those already open.
inline HWND MakeCountingWindow() {
    g_changes = 0;
    return MakeWindow();
}

// Handles what was posted; the number of WM_SNS_CHANGED seen so far.
inline int PumpCount(HWND) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return g_changes;
}

inline int List(SNS_HANDLE h, int kind, int code, void* answer) {
    SNS_LISTREQ r{};
    r.kind = static_cast<std::int16_t>(kind);
    r.request = static_cast<std::uint16_t>(code);
    r.answer = answer;
    // Preset to -1, so a request that is left unanswered does not read as status 0.
    r.status = -1;
    SNS_DllGetList(&r, h);
    return r.status;
}

// A text answer; "\x7f" when nothing was written.
inline std::string ListText(SNS_HANDLE h, int kind, int code) {
    char buf[32] = {'\x7f', 0};
    List(h, kind, code, buf);
    buf[sizeof buf - 1] = 0;
    return buf;
}

inline std::int16_t TerminalWord(SNS_HANDLE h, int index) {
    std::int16_t words[26];
    List(h, 0, 3, words);
    return words[index];
}

}  // namespace snstest
