// The stack-window check that the transport libraries carry: each copy keeps
// its own state, a missing common library fails the attach, and whatever the
// attach loaded is released at detach.
#include <tvstackcheck.h>

#include <platform/module.h>

#include <gtest/gtest.h>

namespace {

// Attach needs an instance that is not null, so a fixed value stands in when there is no module
// handle.
HINSTANCE SomeInstance() { return GetModuleHandleA(nullptr) ? GetModuleHandleA(nullptr) : HINSTANCE(0x00400000); }

// The result of registering is ignored: when the class exists already, the window is created from
// that one.
HWND MakeStackWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = tvstack::kStackWindowClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, tvstack::kStackWindowClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(StackWindowCheck, AMissingCommonLibraryFailsTheAttachQuietly) {
    // SetErrorMode returns the previous mode. Setting 0 first means that the second call below
    // returns 0 only if Attach put the mode back.
    SetErrorMode(0);
    tvstack::StackWindowCheck check("NOSUCHLIB.DLL");
    EXPECT_FALSE(check.Attach(SomeInstance()));
    EXPECT_FALSE(check.HoldsCommonLibrary());
    EXPECT_EQ(SetErrorMode(0), 0u) << "the error mode is restored";
    EXPECT_FALSE(check.Detach());
}

TEST(StackWindowCheck, WithoutTheWindowTheCommonLibraryIsHeldUntilDetach) {
    // With a stack window present, Attach would have no reason to load the common library, so this
    // test needs there to be none.
    ASSERT_EQ(FindWindowA(tvstack::kStackWindowClass, nullptr), nullptr);
    tvstack::StackWindowCheck check;
    ASSERT_TRUE(check.Attach(SomeInstance()));
    EXPECT_TRUE(check.HoldsCommonLibrary());
    EXPECT_EQ(check.Find(), nullptr);
    EXPECT_TRUE(check.Attach(SomeInstance())) << "not attached: looks again, and loads no second reference";
    EXPECT_FALSE(check.Detach()) << "no stack window";
    EXPECT_FALSE(check.HoldsCommonLibrary()) << "released though never attached";
}

TEST(StackWindowCheck, TwoCopiesKeepTheirOwnState) {
    HWND stack = MakeStackWindow();
    ASSERT_NE(stack, nullptr);
    tvstack::StackWindowCheck first;
    tvstack::StackWindowCheck second;
    EXPECT_TRUE(first.Attach(SomeInstance()));
    EXPECT_TRUE(second.Attach(SomeInstance())) << "one library's attach does not block another's";
    EXPECT_FALSE(first.HoldsCommonLibrary()) << "the window is there: nothing to load";
    EXPECT_EQ(second.Find(), stack);
    EXPECT_TRUE(first.Detach());
    EXPECT_EQ(second.Find(), stack) << "still attached";
    DestroyWindow(stack);
    // While attached, Find returns the remembered handle without looking again. Detach does look,
    // finds the window gone and returns false.
    EXPECT_EQ(second.Find(), stack) << "while attached the remembered window";
    EXPECT_FALSE(second.Detach());
}

}  // namespace
