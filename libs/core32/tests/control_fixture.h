// A visible top-level window that records the notifications its child
// controls send, and reference pictures kept as text beside the tests (one
// character per pixel, chosen by the caller's colour key).
// TV_REGENERATE=1 rewrites the references from what the code draws now.
#pragma once

#include "../core32_internal.h"

#include <platform/testing/driver.h>
#include <tvtest/reference.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Notification {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class ControlTest : public ::testing::Test {
protected:
    static inline std::vector<Notification>* sLog = nullptr;
    std::vector<Notification> log;
    platform::testing::Driver drive;
    HWND parent = nullptr;

    static LRESULT CALLBACK ParentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (sLog && (msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_COMMAND))
            sLog->push_back({msg, wParam, lParam});
        return DefWindowProcA(w, msg, wParam, lParam);
    }

    void SetUp() override {
        sLog = &log;
        // Each test sees only the message boxes it caused.
        platform::user::ClearRecordedMessageBoxes();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "Core32ControlParent";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        drive.Idle();
    }
    void TearDown() override {
        drive.DestroyAll();
        sLog = nullptr;
    }

    HWND Child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id = 7) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        drive.Idle();
        return c;
    }

    int Count(UINT msg) const {
        int n = 0;
        for (const Notification& e : log) n += e.msg == msg;
        return n;
    }

    // The window's pixels as text, each colour replaced by its key
    // character ('?' for a colour without one).
    static std::string Picture(HWND window, const std::map<COLORREF, char>& key) {
        RECT rc;
        GetClientRect(window, &rc);
        HDC dc = GetDC(window);
        std::string out;
        for (int y = 0; y < rc.bottom; ++y) {
            for (int x = 0; x < rc.right; ++x) {
                auto it = key.find(GetPixel(dc, x, y));
                out.push_back(it == key.end() ? '?' : it->second);
            }
            out.push_back('\n');
        }
        ReleaseDC(window, dc);
        return out;
    }
    static void ExpectPicture(const std::string& name, const std::string& actual) {
        tvtest::ExpectReference(TV_CORE32_REFERENCE_DIR, name, actual);
    }
};
