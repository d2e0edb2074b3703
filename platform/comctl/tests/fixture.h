// A host window that records the WM_NOTIFY and WM_COMMAND messages its
// controls send, for tests that check notification order.
#pragma once

#include <platform/commctrl.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace comctltest {

struct Note {
    HWND from;
    UINT code;
};

// Answers a notification (return true and set the result) or leaves it.
using NotifyHandler = std::function<bool(NMHDR*, LRESULT&)>;

inline std::vector<Note>& Notes() {
    static std::vector<Note> v;
    return v;
}
inline NotifyHandler& OnNotify() {
    static NotifyHandler h;
    return h;
}
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& OnMessage() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> h;
    return h;
}

inline LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (OnMessage()) {
        LRESULT r = 0;
        if (OnMessage()(h, msg, wParam, lParam, r)) return r;
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        Notes().push_back({hdr->hwndFrom, hdr->code});
        LRESULT r = 0;
        if (OnNotify() && OnNotify()(hdr, r)) return r;
        return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

class ComctlTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.lpszClassName = "ComctlHost";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        RegisterClassA(&wc);
        InitCommonControls();
        host = CreateWindowExA(0, "ComctlHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
        drive.Idle();
        Notes().clear();
    }
    void TearDown() override {
        OnNotify() = nullptr;
        OnMessage() = nullptr;
        drive.DestroyAll();
        Notes().clear();
        UnregisterClassA("ComctlHost", nullptr);
    }

    HWND Child(const char* cls, DWORD style, RECT r, int id, HWND parent = nullptr) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent ? parent : host, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               nullptr, nullptr);
    }

    // Codes seen from `from`, in order; only those listed when `only` is given.
    static std::vector<UINT> CodesFrom(HWND from, const std::vector<UINT>& only = {}) {
        std::vector<UINT> out;
        for (auto& n : Notes())
            if ((!from || n.from == from) &&
                (only.empty() || std::find(only.begin(), only.end(), n.code) != only.end()))
                out.push_back(n.code);
        return out;
    }

    platform::testing::Driver drive;
    HWND host = nullptr;
};

// A bitmap of `count` images of w x h, each filled with its colour; the
// pixel at (1,1) of each image is painted `key` (for masks).
inline HBITMAP Strip(int w, int h, const std::vector<COLORREF>& colours, COLORREF key = CLR_NONE) {
    HBITMAP bmp = CreateBitmap(w * static_cast<int>(colours.size()), h, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    for (size_t i = 0; i < colours.size(); ++i) {
        RECT r{static_cast<int>(i) * w, 0, static_cast<int>(i + 1) * w, h};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
        if (key != CLR_NONE) SetPixelV(dc, static_cast<int>(i) * w + 1, 1, key);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

}  // namespace comctltest
