/*
 * Checks bitmap buttons by the size they take and the colour they paint, and checks that class
 * registration can be repeated but refuses a name held by another procedure. To see a colour, a
 * test sends WM_DRAWITEM to the fixture's dialog, which forwards it to the button, and reads one
 * pixel back from a memory bitmap. TVBBAutoLoad has to run first, as the expected colours come
 * from the loaded set.
 */
#include "ctrls_fixture.h"

using namespace ctrlstest;

namespace {

// The colour the button draws at its centre in the given item state.
COLORREF DrawnColour(HWND button, UINT state) {
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a one-pixel monochrome bitmap, and a
    // target compatible with that could not tell red from blue.
    HBITMAP target = ::CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = ::SelectObject(mem, target);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 300;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = button;
    dis.hDC = mem;
    dis.rcItem = RECT{0, 0, 20, 18};
    ::SendMessageA(::GetParent(button), WM_DRAWITEM, 300, reinterpret_cast<LPARAM>(&dis));
    // The middle of the 20 by 18 item rectangle: 20 / 2 = 10, 18 / 2 = 9.
    COLORREF c = ::GetPixel(mem, 10, 9);
    ::SelectObject(mem, old);
    ::DeleteObject(target);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return c;
}

TEST_F(CtrlsTest, BitmapButtonTakesTheUpBitmapsSizeAndShowsDownOnlyWhilePressed) {
    HWND button = ::GetDlgItem(dlg, 300);
    EXPECT_EQ(TVBBAutoLoad(dlg, 300), 1);
    RECT rc{};
    ::GetWindowRect(button, &rc);
    EXPECT_EQ(rc.right - rc.left, 20);
    EXPECT_EQ(rc.bottom - rc.top, 18);
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    EXPECT_EQ(DrawnColour(button, 0), red);
    EXPECT_EQ(DrawnColour(button, ODS_SELECTED), blue);
    EXPECT_EQ(DrawnColour(button, ODS_FOCUS), red);
    EXPECT_EQ(DrawnColour(button, ODS_DISABLED), red);
    // Loading again replaces the set (the first is deleted, ASan sees leaks).
    EXPECT_EQ(TVBBAutoLoad(dlg, 300), 1);
    EXPECT_EQ(DrawnColour(button, ODS_SELECTED), blue);
}

TEST_F(CtrlsTest, BitmapButtonWithoutBitmapsOrOfAnotherClassIsLeftAlone) {
    HWND none = ::GetDlgItem(dlg, 301);
    RECT before{}, after{};
    ::GetWindowRect(none, &before);
    EXPECT_EQ(TVBBAutoLoad(dlg, 301), 0);
    ::GetWindowRect(none, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(TVBBAutoLoad(dlg, 1), 0);    // a plain button
    EXPECT_EQ(TVBBAutoLoad(dlg, 999), 0);  // no such control
}

LRESULT CALLBACK OtherProc(HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProcA(h, m, w, l); }

TEST(CtrlsRegistration, AcceptsItsOwnClassAndRefusesOneWithAnotherProcedure) {
    // The library registered both at start-up; doing it again is fine.
    EXPECT_TRUE(tvctrls::RegisterBitmapButton());
    EXPECT_TRUE(tvctrls::RegisterListBox());
    WNDCLASSA wc{};
    wc.lpfnWndProc = &OtherProc;
    // Classes are looked up per module, so the clashing one is registered under the library's
    // handle, where RegisterSuperclass searches.
    wc.hInstance = ::GetModuleHandleA("TVCTRLS.DLL");
    wc.lpszClassName = "TVOtherButton";
    ASSERT_NE(::RegisterClassA(&wc), 0);
    EXPECT_FALSE(tvctrls::RegisterBitmapButton("TVOtherButton"));
    ::UnregisterClassA("TVOtherButton", wc.hInstance);
}

}  // namespace
