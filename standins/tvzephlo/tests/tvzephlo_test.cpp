// Ordinal 103 for a host without a menu engine (the printer's main dialog):
// registered with its named fields, a menu only when not switched off.
#include <tvzephlo.h>

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string CallLog() {
    char log[8192] = "";
    ZEPHLO_GetCallLog(log, sizeof log);
    return log;
}

HWND MakeWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZephloTestWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ZephloTestWindow", "host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

TEST(Tvzephlo, HostWithoutAMenuEngineIsRegisteredByItsNamedFields) {
    ZEPHLO_ResetForTest();
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    tagZEPHLO_CREATESTRUCT create;
    create.hModule = GetModuleHandleA(nullptr);
    create.lpszAppName = "HOSTPRINT";
    create.hFrame = window;
    create.nFirstID = 10000;
    create.nLastID = 12000;
    create.dwFlags = 1041;  // switched off
    const DWORD handle = ZEPHLO_Create(&create);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ZEPHLO_GetMenu(handle), nullptr);
    const std::string want = "103 app=HOSTPRINT module=" +
                             std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(create.hModule))) +
                             " frame=" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(window))) +
                             " ids=10000-12000 flags=1041 host=0 engine=0 handle=" + std::to_string(handle) +
                             " no menu\n";
    EXPECT_EQ(CallLog(), want);
    ZEPHLO_Destroy(handle);

    // Not switched off, and the window has a menu bar: the links go at its end.
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&File");
    SetMenu(window, bar);
    create.dwFlags = 1;
    const DWORD second = ZEPHLO_Create(&create);
    ASSERT_NE(second, 0u);
    HMENU popup = ZEPHLO_GetMenu(second);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetSubMenu(bar, 1), popup);
    EXPECT_EQ(GetMenuItemID(popup, 0), 10000u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 10001u);
    ZEPHLO_Destroy(second);
    EXPECT_EQ(GetMenuItemCount(bar), 1);

    // A record of another size is still refused.
    create.cbSize = 48;
    EXPECT_EQ(ZEPHLO_Create(&create), 0u);
    DestroyWindow(window);
}

}  // namespace
