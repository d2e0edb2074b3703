// A frame of the tests' own (menu 100: &File, &Edit, &Help), the engine
// bound to it and the profile file of the sandbox.
#pragma once

#include <uikit/custmenu.h>
#include <uikit/docktoolbar.h>
#include <uikit/custstatusbar.h>

#include "uikit_internal.h"

#include <kernel/hostpath.h>
#include <platform/profile.h>
#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uikittest {

inline constexpr const char* kProfile = "C:\\TVTEST\\TELNET.MNU";
inline constexpr const char* kMnu = "MNU_Telnet";
inline constexpr const char* kTlb = "TLB_Telnet";

class CTestFrame : public CFrameWnd {
public:
    void PostNcDestroy() override {}
};

inline HINSTANCE App() { return ::GetModuleHandleA(nullptr); }

inline std::string Profile(const char* section, const char* key, const char* file = kProfile) {
    char buf[4096] = {};
    ::GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file);
    return buf;
}

inline void WriteProfile(const char* section, const char* key, const char* value, const char* file = kProfile) {
    ::WritePrivateProfileStringA(section, key, value, file);
}

// The menu as text: items by depth, "-" for separators, popups with ">".
inline std::string Dump(HMENU hMenu, int depth = 0) {
    std::string out;
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; ++i) {
        char sz[300] = {};
        ::GetMenuStringA(hMenu, static_cast<UINT>(i), sz, sizeof sz, MF_BYPOSITION);
        UINT st = ::GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION);
        HMENU hSub = ::GetSubMenu(hMenu, i);
        out += std::string(static_cast<size_t>(depth) * 2, ' ');
        if (!hSub && (st & MF_SEPARATOR)) {
            out += "-\n";
            continue;
        }
        out += hSub ? ">" : "";
        out += sz;
        if (!hSub) out += " #" + std::to_string(::GetMenuItemID(hMenu, i));
        out += "\n";
        if (hSub) out += Dump(hSub, depth + 1);
    }
    return out;
}

class UikitTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CTestFrame frame;
    std::unique_ptr<CCustMenu> engine;

    void SetUp() override {
        UikitResetForTest();
        ::CreateDirectoryA("C:\\TVTEST", nullptr);
        // Each test starts from no profile, however many ran before it in
        // this process.
        ::DeleteFileA(kProfile);
        CMT_SetCfgSectionName("Telnet");
        CMT_SetAppInstance(App(), 3);
        drive.AnswerMessageBoxesWith(IDOK);
        ASSERT_TRUE(frame.Create(nullptr, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 400)));
        ::SetMenu(frame.m_hWnd, ::LoadMenuA(App(), MAKEINTRESOURCE(100)));
    }

    void TearDown() override {
        engine.reset();
        if (frame.m_hWnd) frame.DestroyWindow();
        UikitResetForTest();
        // What idle time would clear.
        CMenu::DeleteTempMap();
        CWnd::DeleteTempMap();
        CGdiObject::DeleteTempMap();
        CDC::DeleteTempMap();
    }

    // Binds a new engine, restoring from the profile when asked.
    void Bind(BOOL bRestore, HWND hToolBar = nullptr) {
        engine = std::make_unique<CCustMenu>();
        ASSERT_TRUE(engine->InitCustMenu(App(), frame.m_hWnd, 100, 100, hToolBar, kProfile, 1071, frame.m_hWnd,
                                         FALSE));
        if (bRestore) restored = engine->RestoreMenu(nullptr);
    }

    std::string Window() { return Dump(::GetMenu(frame.m_hWnd)); }
    std::string Current() { return Dump(engine->m_menuCurrent.m_hMenu); }

    BOOL restored = TRUE;
};

}  // namespace uikittest
