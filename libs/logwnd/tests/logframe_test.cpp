// The frame of the Log windows: its size and smallest size, the enable
// flags, the controls that follow a resize, the edit that takes only Enter,
// and Copy following the selection after a release in the edit.
#include "logframe.h"

#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

namespace {

using namespace logwnd;

// The tests create a dialog from template 1900 and check it through its controls, the messages it
// answers and the fields of g_frame. Proc offers each message to Common first and calls Open or
// Close only for what Common leaves. g_frame and g_trim carry the setup from Make into Proc,
// because WM_INITDIALOG arrives while CreateDialogParamA is still running. Make must therefore
// fill both before it creates the window.
Frame g_frame;
int g_trim = 0;

INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR answer = FALSE;
    if (Common(window, g_frame, message, wParam, lParam, answer)) return answer;
    switch (message) {
    case WM_INITDIALOG: Open(window, g_frame, GetModuleHandleA(nullptr), g_trim); return TRUE;
    case WM_DESTROY: Close(window); return FALSE;
    default: return FALSE;
    }
}

class LogFrame : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND window = nullptr;
    // The array reference fixes the count at seven flags, and the default turns all of them on.
    void Make(int trim, const BYTE (&enabled)[7] = {1, 1, 1, 1, 1, 1, 1}) {
        // The frame outlives a single test, so it is reset here. The flags follow the reset, which
        // would otherwise wipe them.
        g_frame = Frame{};
        for (int i = 0; i < 7; ++i) g_frame.enabled[i] = enabled[i];
        g_trim = trim;
        window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1900), nullptr, Proc, 0);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        drive.Idle();
    }
    // The window is null here when a test has already destroyed it, so it is not destroyed twice.
    void TearDown() override {
        if (window) DestroyWindow(window);
        drive.Idle();
    }
    HWND Item(UINT id) const { return GetDlgItem(window, static_cast<int>(id)); }
    bool On(UINT id) const { return IsWindowEnabled(Item(id)) != 0; }
    // GetWindowRect answers in screen coordinates. With the client area starting at screen y 100
    // and the edit at 130, the result is 30.
    int EditTop() const {
        RECT rc;
        GetWindowRect(Item(kText), &rc);
        POINT top{rc.left, rc.top};
        ScreenToClient(window, &top);
        return top.y;
    }
    // A client rectangle starts at 0, so its bottom is its height. A window 300 high with a client
    // area of 260 gives 40.
    int Chrome() const {
        RECT w, c;
        GetWindowRect(window, &w);
        GetClientRect(window, &c);
        return (w.bottom - w.top) - c.bottom;
    }
};

TEST_F(LogFrame, SizedToSixLinesDraggedNoSmallerThanTwoWithTheTextButtonsGrey) {
    for (int trim : {0, 1}) {
        SCOPED_TRACE(trim);
        Make(trim);
        HDC dc = GetDC(Item(kText));
        // A fresh DC carries the default font, so the edit's font is selected before measuring.
        SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ReleaseDC(Item(kText), dc);
        const int line = tm.tmHeight + tm.tmExternalLeading;
        EXPECT_EQ(g_frame.lineHeight, line);
        const int d = Chrome() - trim, f = GetSystemMetrics(SM_CYFRAME);
        RECT rc;
        GetWindowRect(window, &rc);
        EXPECT_EQ(rc.bottom - rc.top, d + EditTop() + 6 * line + 2 * f);
        MINMAXINFO info{};
        SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.y, d + EditTop() + 2 * line + 2 * f);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Item(kText), WM_GETFONT, 0, 0)),
                  static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)));
        // Every flag is 1 in this test, so these buttons are grey for want of text or selection,
        // not because of a flag.
        for (UINT id : {kClear, kSave, kPrint, kCopy}) EXPECT_FALSE(On(id)) << id;
        for (UINT id : {kStop, kClose}) EXPECT_TRUE(On(id)) << id;
        // The next turn of the loop makes its own window, and the null keeps TearDown off this
        // one.
        DestroyWindow(window);
        window = nullptr;
    }
}

TEST_F(LogFrame, AButtonWhoseFlagIsNotOneIsNeverEnabled) {
    Make(0, {1, 1, 0, 1, 1, 1, 1});  // Print's flag off
    TextAdded(window, g_frame);
    EXPECT_TRUE(On(kClear));
    EXPECT_TRUE(On(kSave));
    EXPECT_FALSE(On(kPrint));
    // Asking for the button directly must not get past its flag either.
    Enable(window, g_frame, kPrint, true);
    EXPECT_FALSE(On(kPrint));
    GreyTextButtons(window, g_frame);
    EXPECT_FALSE(On(kClear));
    EXPECT_FALSE(On(kSave));
}

TEST_F(LogFrame, RestoredOrMaximisedTheLabelFrameAndTextTakeTheClientArea) {
    Make(0);
    SetWindowPos(window, nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
    drive.Idle();
    RECT client;
    GetClientRect(window, &client);
    // Left edge plus width is the right edge in client coordinates: 10 + 680 = 690. Only the text
    // must also reach the bottom.
    for (UINT id : {kLabel, kFrame, kText}) {
        RECT rc;
        GetWindowRect(Item(id), &rc);
        POINT left{rc.left, rc.top};
        ScreenToClient(window, &left);
        EXPECT_EQ(left.x + (rc.right - rc.left), client.right) << id;
        if (id == kText) {
            EXPECT_EQ(left.y + (rc.bottom - rc.top), client.bottom);
        }
    }
    RECT text;
    GetClientRect(Item(kText), &text);
    // The frame keeps the edit's client size, so borders and scroll bars do not count.
    EXPECT_EQ(g_frame.editHeight, text.bottom);
    EXPECT_EQ(g_frame.editWidth, text.right);
}

TEST_F(LogFrame, TheEditTakesOnlyEnterAndNoCut) {
    Make(0);
    HWND edit = Item(kText);
    SetWindowTextA(edit, "abc");
    // The whole value is compared, so an extra flag fails too. DLGC_WANTALLKEYS is what brings
    // Enter to the edit instead of the dialog's default button.
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS | DLGC_WANTARROWS);
    SetFocus(edit);
    // The caret goes behind "abc", so accepted letters would show as "abcxy" and Enter adds its
    // line break at the end.
    SendMessageA(edit, EM_SETSEL, 3, 3);
    drive.Type("xy");
    EXPECT_EQ(platform::testing::WindowText(edit), "abc");
    drive.Key(VK_RETURN);
    EXPECT_EQ(platform::testing::WindowText(edit), "abc\r\n");
    SendMessageA(edit, EM_SETSEL, 0, 3);
    SendMessageA(edit, WM_CUT, 0, 0);
    EXPECT_EQ(platform::testing::WindowText(edit), "abc\r\n");
}

TEST_F(LogFrame, AReleaseInTheEditEnablesCopyOnlyWithAFocusedSelection) {
    Make(0);
    HWND edit = Item(kText);
    SetWindowTextA(edit, "first line of the log\r\nsecond line\r\n");
    // A drag across the text selects it; the release asks for the check.
    drive.Drag(edit, {2, 3}, {120, 3});
    drive.Idle();
    // Focus and a selection are preconditions of the Copy check. Asserting them keeps a failed
    // drag from looking like a fault of the button.
    ASSERT_EQ(GetFocus(), edit);
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ASSERT_GT(end, start);
    EXPECT_TRUE(On(kCopy));
    // A click leaves no selection: Copy greys again.
    drive.Click(edit, {30, 3});
    drive.Idle();
    EXPECT_FALSE(On(kCopy));
    // A selection without the focus does not count.
    SendMessageA(edit, EM_SETSEL, 0, 5);
    SetFocus(Item(kClose));
    // EM_SETSEL involves no mouse release, so the test posts the check itself.
    PostMessageA(window, kCopyCheck, 0, 0);
    drive.Idle();
    EXPECT_FALSE(On(kCopy));
}

}  // namespace
