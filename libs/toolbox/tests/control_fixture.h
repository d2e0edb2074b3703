// A visible parent window for the controls under test, the headless
// driver, and pictures of what a control shows: one character per pixel
// for the colours the controls draw with, '?' for anything else.
// TV_REGENERATE=1 rewrites the references from what the code draws
// now (look at the diff before committing it).
#pragma once

#include "tvtoolbox.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>
#include <tvtest/reference.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace controltest {

// Gives the control tests a parent window that records the commands it receives, and turns a
// control's pixels into text that can be compared. SetUp empties the record, registers the parent
// class and creates the window; tests then add controls with Make and act on them through drive.
// ParentProc appends every WM_COMMAND to the list behind Commands. Picture and PixelAt capture a
// window and pass its pixels through ColourChar.
struct Command {
    WPARAM wParam;
    LPARAM lParam;
};

// A static inside an inline function gives one list for the whole test program, however many
// sources include this header. It outlives a single test, so SetUp has to clear it.
inline std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        Commands().push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline constexpr char kParentClass[] = "ControlTestParent";

// The top byte is masked off before the search, so 0xFFC0C0C0 and 0x00C0C0C0 both give '.'. A
// colour not in the table gives '?'.
inline char ColourChar(std::uint32_t rgb) {
    struct Entry {
        std::uint32_t rgb;
        char c;
    };
    // Stored reference pictures consist of these characters, so changing a letter makes them
    // stale. For red, green, yellow, cyan and magenta the small letter is the half-bright shade.
    static constexpr Entry kPalette[] = {
        {0xC0C0C0, '.'}, {0xFFFFFF, 'W'}, {0x000000, 'K'}, {0x808080, '8'}, {0xFF0000, 'R'}, {0x7F0000, 'r'},
        {0x00FF00, 'G'}, {0x007F00, 'g'}, {0xFFFF00, 'Y'}, {0x7F7F00, 'y'}, {0x00FFFF, 'C'}, {0x007F7F, 'c'},
        {0xFF00FF, 'M'}, {0x7F007F, 'm'}, {0x000080, 'B'}, {0x00A000, 'v'},
    };
    for (const Entry& e : kPalette)
        if (e.rgb == (rgb & 0xFFFFFF)) return e.c;
    return '?';
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Commands().clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = kParentClass;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&wc);
        // WS_CLIPCHILDREN keeps the parent's white background from being painted over the
        // controls.
        parent = CreateWindowExA(0, kParentClass, "Parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320, 120,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        drive.Idle();
    }
    void TearDown() override {
        // The windows have to go before the class, because UnregisterClassA fails while one of
        // them exists. The next SetUp can then register the class afresh.
        drive.DestroyAll();
        UnregisterClassA(kParentClass, GetModuleHandleA(nullptr));
    }

    // The rectangle holds edges, not a size: {30, 10, 40, 20} makes a window of 10 by 10 at 30,10.
    // For a child window the menu parameter carries the control id.
    HWND Make(LPCSTR cls, LPCSTR text, int id, RECT r, DWORD style = WS_CHILD | WS_VISIBLE) {
        return CreateWindowExA(0, cls, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    }

    static std::string Picture(HWND hwnd) {
        platform::Surface shot = platform::testing::CapturePixels(hwnd);
        std::string out;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x)
                out.push_back(ColourChar(shot.pixels[static_cast<std::size_t>(y * shot.stride + x)]));
            out.push_back('\n');
        }
        return out;
    }
    // x and y count from the top left corner of the captured window and must lie inside it.
    static char PixelAt(HWND hwnd, int x, int y) {
        platform::Surface shot = platform::testing::CapturePixels(hwnd);
        return ColourChar(shot.pixels[static_cast<std::size_t>(y * shot.stride + x)]);
    }
    static void ExpectPicture(HWND hwnd, const std::string& name) {
        tvtest::ExpectReference(TV_TOOLBOX_REFERENCE_DIR, name, Picture(hwnd));
    }

    platform::testing::Driver drive;
    HWND parent = nullptr;
};

}  // namespace controltest
