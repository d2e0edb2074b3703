// The sub-allocation heap, text parsers, the clock setters, subclassing and
// window lookups.
#include "tvtoolbox.h"

#include "kernel/process_internal.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SubHeap, BlocksAreGlobalMemory) {
    DWORD heap = 0;
    EXPECT_EQ(TVH_SubInitialize(&heap, 4096), 1);
    EXPECT_EQ(heap, 1u);
    // The heap value came back as 1, while the block is an ordinary global handle, allocated with
    // the usual GMEM flags.
    HGLOBAL block = TVH_SubAlloc(heap, GMEM_MOVEABLE | GMEM_ZEROINIT, 300);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TVH_SubSize(block), 300);
    auto* bytes = static_cast<BYTE*>(TVH_SubLock(block));
    ASSERT_NE(bytes, nullptr);
    // Index 299 is the last of the 300 bytes, so zeroing reaches the end of the block.
    EXPECT_EQ(bytes[299], 0);
    TVH_SubUnlock(block);
    // As with GlobalFree, null means success. Null is also accepted as a block, by the free and by
    // the size call.
    EXPECT_EQ(TVH_SubFree(block), nullptr);
    EXPECT_EQ(TVH_SubFree(nullptr), nullptr);
    EXPECT_EQ(TVH_SubSize(nullptr), 0);
    EXPECT_EQ(TVH_SubRelease(heap), 1);
}

struct NumberCase {
    const char* text;
    int value;
    int stop;  // offset of the position returned; -1 for null
};

// In "  , -  42x" the parser skips the blanks and the comma, takes the sign, skips the blanks
// after it and reads 42, stopping at the x at offset 9. It returns null when the text runs out
// before a digit, but "abc" gives 0 and the start of the text, as something is still there.
// 2147483648 wraps to the smallest int.
TEST(TextParse, Numbers) {
    const NumberCase cases[] = {
        {"  , -  42x", -42, 9}, {"   ", 0, -1}, {"abc", 0, 0},   {"12,34", 12, 2}, {",", 0, -1},
        {"-", 0, -1},           {"\t7", 7, 2},  {"- 3", -3, 3},  {"", 0, -1},      {"2147483648", -2147483647 - 1, 10},
    };
    for (const NumberCase& c : cases) {
        // Starts at 99 so that the rows expecting 0 prove the value is stored even when the result
        // is null.
        int value = 99;
        LPSTR p = TVGetNumber(c.text, &value);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(p ? static_cast<int>(p - c.text) : -1, c.stop) << c.text;
        LONG longValue = 99;
        // The long version must agree with the int version in both value and stop position.
        EXPECT_EQ(TVGetLong(c.text, &longValue), p);
        EXPECT_EQ(longValue, c.value);
    }
}

TEST(TextParse, NamesAndBlanks) {
    const char* text = "  Courier New , 10";
    char word[64];
    // Blanks around the name are dropped and the one inside it is kept. The result points at the
    // comma, offset 14, not behind it.
    LPSTR p = TVGetName(text, word);
    EXPECT_STREQ(word, "Courier New");
    EXPECT_EQ(p, text + 14);
    // Null means that no comma follows, not that there was no name: "Arial" is still stored.
    EXPECT_EQ(TVGetName("  Arial", word), nullptr);
    EXPECT_STREQ(word, "Arial");
    EXPECT_EQ(TVGetName("   ", word), nullptr);
    const char* blanks = " \tx";
    EXPECT_EQ(TVSkipWhite(blanks), blanks + 2);
    EXPECT_EQ(TVSkipWhite(" \t "), nullptr);
}

TEST(TextParse, Decimal) {
    struct Case {
        DWORD value;
        int size;
        const char* expected;
    };
    // The size counts the terminating null, so 12345 needs 6; with 5 the result is "0" and not a
    // cut number. A size of 1 leaves the buffer alone.
    const Case cases[] = {{12345, 5, "0"}, {12345, 6, "12345"}, {0, 2, "0"}, {4294967295u, 11, "4294967295"},
                          {7, 1, "untouched"}};
    for (const Case& c : cases) {
        char buffer[16] = "untouched";
        EXPECT_EQ(TVU_ultoa(c.value, buffer, c.size), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.value << "/" << c.size;
    }
}

// Years count from 1900 and months from 0, so 98 and 0 become January 1998, and 126 and 11 become
// December 2026. The day is the fourth argument and is passed on unchanged.
TEST(Clock, RequestsUniversalTimeAndIsRefused) {
    EXPECT_FALSE(TVSetSystemTime(98, 0, 0, 15, 12, 0, 0, 0));
    auto request = platform::kernel::LastClockRequest();
    // The request is recorded although the call returned FALSE, which lets the test see the
    // converted fields without changing a clock.
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->universal);
    EXPECT_EQ(request->time.wYear, 1998);
    EXPECT_EQ(request->time.wMonth, 1);
    EXPECT_EQ(request->time.wDay, 15);
    EXPECT_EQ(request->time.wHour, 12);
    EXPECT_FALSE(TVSetLocalTime(126, 11, 1, 21, 8, 30, 5, 250));
    request = platform::kernel::LastClockRequest();
    ASSERT_TRUE(request.has_value());
    // Only this flag tells the local setter's request from the one for universal time.
    EXPECT_FALSE(request->universal);
    EXPECT_EQ(request->time.wYear, 2026);
    EXPECT_EQ(request->time.wMonth, 12);
    EXPECT_EQ(request->time.wMilliseconds, 250);
}

// Opens a visible parent with one child and logs the messages that reach their own procedures. The
// log is static because window procedures are static functions with no access to the fixture
// object.
class Windows : public ::testing::Test {
protected:
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_LBUTTONDOWN || msg == WM_SETFOCUS) seen_.push_back(std::to_string(msg));
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_LBUTTONDOWN) seen_.push_back("child");
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    void SetUp() override {
        seen_.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "TVUtilParent";
        // A made-up instance value that no real module supplies here; the lookup by instance finds
        // the parent through it.
        wc.hInstance = reinterpret_cast<HINSTANCE>(0x12340000);
        RegisterClassA(&wc);
        wc.lpfnWndProc = ChildProc;
        wc.lpszClassName = "TVUtilChild";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "TVUtilParent", "p", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                  nullptr, reinterpret_cast<HINSTANCE>(0x12340000), nullptr);
        child_ = CreateWindowExA(0, "TVUtilChild", "c", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent_, nullptr,
                                 nullptr, nullptr);
        drive_.Idle();
        // Drops what creating and showing the windows logged, so that a test sees only its own
        // messages.
        seen_.clear();
    }
    void TearDown() override { drive_.DestroyAll(); }
    static inline std::vector<std::string> seen_;
    platform::testing::Driver drive_;
    HWND parent_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(Windows, SubclassedListBoxPostsTheClickToItsParentFirst) {
    EXPECT_EQ(SubclassListBox(child_), 1);
    SendMessageA(child_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    drive_.Idle();
    // The entry "child" would appear if the click had reached the child's own procedure; only the
    // parent has seen it.
    EXPECT_EQ(seen_, (std::vector<std::string>{std::to_string(WM_LBUTTONDOWN)}));
}

TEST_F(Windows, SubclassedButtonTellsItsParentAboutFocus) {
    EXPECT_EQ(SubclassButton(child_), 1);
    SendMessageA(child_, WM_SETFOCUS, reinterpret_cast<WPARAM>(parent_), 0);
    SendMessageA(child_, WM_KILLFOCUS, reinterpret_cast<WPARAM>(parent_), 0);
    SendMessageA(child_, WM_KILLFOCUS, 0, 0);
    // Three messages give two entries. The parent's procedure does not log WM_KILLFOCUS, so both
    // are WM_SETFOCUS messages, though only one of the three sent was.
    EXPECT_EQ(seen_, (std::vector<std::string>{std::to_string(WM_SETFOCUS), std::to_string(WM_SETFOCUS)}));
}

TEST_F(Windows, LookupsByInstanceAndClass) {
    EXPECT_EQ(TVGetInstanceWindow(reinterpret_cast<HINSTANCE>(0x12340000)), parent_);
    EXPECT_EQ(TVGetInstanceWindow(reinterpret_cast<HINSTANCE>(0x55550000)), nullptr);
    // Class names are matched without regard to case.
    EXPECT_EQ(TVGetClassWindow("tvutilparent"), parent_);
    EXPECT_EQ(TVGetClassWindow("TVUtilChild"), nullptr);  // not a top-level window
    EXPECT_EQ(TVGetClassWindow(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(WinExecMem, QuietStartRestoresTheErrorMode) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    DWORD error = 7;
    UINT result = TVWinExecMem("C:\\NO\\SUCH\\PROGRAM.EXE", SW_SHOWNORMAL, TRUE, &error, 1024);
    // As with WinExec, results up to 31 are errors and larger ones mean that the program started.
    EXPECT_LE(result, 31u);
    EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_FAILCRITICALERRORS));
    SetErrorMode(0);
}

}  // namespace

namespace {

TEST(SubHeap, HandleInWindowExtraData) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbWndExtra = 8;
    wc.lpszClassName = "TVHeapOwner";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "TVHeapOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // The heap value is kept in the window's extra bytes at offset 4. It takes four bytes, so it
    // just fits the eight reserved by cbWndExtra.
    EXPECT_EQ(TVH_Create(w, 4, 4096), 1);
    EXPECT_EQ(GetWindowLongA(w, 4), 1);
    // Released while the window still exists, since the value is read from its extra bytes.
    EXPECT_EQ(TVH_Release(w, 4), 1);
    DestroyWindow(w);
}

}  // namespace
