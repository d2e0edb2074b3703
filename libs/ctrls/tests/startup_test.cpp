// The library's start-up: the light grey dialog colours belong to the
// library's own dialogs; the program that loaded it keeps its own.
#include "ctrls_fixture.h"

#include <framework/afxwin.h>
#include <framework/dialogcolors.h>

namespace {

TEST(CtrlsStartup, TheLibrarysDialogsAreLightGreyWithBlackTextAndTheProgramsAreNot) {
    HINSTANCE library = ::GetModuleHandleA("TVCTRLS.DLL");
    ASSERT_NE(library, nullptr);
    COLORREF back = CLR_INVALID;
    COLORREF text = CLR_INVALID;
    ASSERT_TRUE(AfxGetModuleDialogColors(library, &back, &text));
    EXPECT_EQ(back, RGB(192, 192, 192));
    EXPECT_EQ(text, RGB(0, 0, 0));
    EXPECT_FALSE(AfxGetModuleDialogColors(::GetModuleHandleA(nullptr), &back, &text));
    EXPECT_EQ(AfxGetApp() ? AfxGetApp()->m_hDialogBrush : nullptr, nullptr);
}

}  // namespace
