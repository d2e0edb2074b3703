// A host window of the tests' own that records what the pad sends it
// (1071 with the text, WM_COMMAND 273), a key map for the aliases and the
// profile file of the sandbox.
#pragma once

#include "keypad_internal.h"
#include "tvkeymap.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keypadtest {

inline constexpr const char* kProfile = "C:\\TVTEST\\TELNET.CFG";

// The text is held as a copy, so it can be checked after the message has been handled.
struct Sent {
    UINT message;
    WPARAM wParam;
    std::string text;
};

// One list shared by the test sources that include this header; SetUp clears it for each test.
inline std::vector<Sent>& SentToHost() {
    static std::vector<Sent> sent;
    return sent;
}

// The run-macro message carries a zero-terminated string in lParam, which must not be null. Of the
// WM_COMMAND messages only those with IDM_BUTTON_PAD in the low word are recorded, with the whole
// wParam.
inline LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_BP_RUNMACRO) {
        SentToHost().push_back({m, w, reinterpret_cast<const char*>(l)});
        return 0;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDM_BUTTON_PAD) {
        SentToHost().push_back({m, w, ""});
        return 0;
    }
    return ::DefWindowProcA(h, m, w, l);
}

inline void Write(const char* section, const char* key, const std::string& value) {
    ::WritePrivateProfileStringA(section, key, value.c_str(), kProfile);
}

// A file that cannot be opened gives an empty string, and at most 65536 bytes are read. The "::"
// below selects the system call over this function of the same name.
inline std::string ReadFile(const char* path) {
    HANDLE h = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string out(65536, '\0');
    DWORD n = 0;
    ::ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
    ::CloseHandle(h);
    out.resize(n);
    return out;
}

// Refers to the live state, not a copy. The window must be a pad, as the result of the lookup is
// not checked.
inline tvkeypad::PadState& StateOf(HWND pad) { return *GetBPstructFromChild(pad)->state; }

inline std::vector<std::string> Texts(BPLIST* list) {
    std::vector<std::string> out;
    for (BPNODE* n = list->first; n; n = n->next) out.emplace_back(n->text);
    return out;
}

class KeypadTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND host = nullptr;
    HWND pad = nullptr;
    KMMAP map{};

    void SetUp() override {
        SentToHost().clear();
        ::CreateDirectoryA("C:\\TVTEST", nullptr);
        ::DeleteFileA(kProfile);
        // The window class outlives a single test, and registering the same name twice fails,
        // hence the static flag.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &HostProc;
            wc.hInstance = ::GetModuleHandleA(nullptr);
            wc.lpszClassName = "KeypadTestHost";
            registered = ::RegisterClassA(&wc) != 0;
        }
        host = ::CreateWindowExA(0, "KeypadTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1200, 200,
                                 nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(host, nullptr);
        KM_Init(&map);
        pad = BPCreateButtonPadWithMacroHelpId(host, 123, 0);
        ASSERT_NE(pad, nullptr);
        ASSERT_EQ(BPInitTables(pad, &map), 1);
    }
    void TearDown() override {
        // The pad goes before the host window that is its parent. Both checks matter when SetUp
        // stopped early, as TearDown still runs then.
        if (pad) BPDestroyButtonPad(pad);
        if (host) ::DestroyWindow(host);
        KM_Release(&map);
        drive.Idle();
    }

    // The two zeros ask for a load rather than a save, and do not force the pad to be shown.
    void Load(const char* suffix = "VT") { BPGetConfiguration(pad, kProfile, suffix, 0, 0); }
};

}  // namespace keypadtest
