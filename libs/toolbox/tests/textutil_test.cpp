// Text extents and edit-control helpers, against a small edit control of the
// test that keeps its text and selection.
#include "tvtoolbox.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The same numbers as the fallback definitions in textutil.cpp. The fake control sees the
// library's calls only if both sides agree on them.
constexpr UINT kSetSel = 0x00B1;
constexpr UINT kReplaceSel = 0x00C2;

struct FakeEdit {
    std::string text;
    int start = 0, end = 0;
    HFONT font = nullptr;
};
// The window procedure has no other place for its state, so there can be one edit control at a
// time. SetUp resets it for each test.
FakeEdit g_edit;

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(g_edit.text.size());
    case kSetSel:
        g_edit.start = static_cast<int>(wParam);
        g_edit.end = static_cast<int>(lParam);
        return 0;
    case kReplaceSel: {
        int size = static_cast<int>(g_edit.text.size());
        // Clamps the selection to the text and treats a reversed one as empty: with ten
        // characters, 8 to 2 becomes 8 to 8 and removes nothing. The library therefore has to
        // split such a range itself.
        int s = std::min(g_edit.start, size), e = std::min(std::max(g_edit.end, s), size);
        g_edit.text.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), reinterpret_cast<const char*>(lParam));
        return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(g_edit.font);
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

class EditText : public ::testing::Test {
protected:
    void SetUp() override {
        g_edit = FakeEdit{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = EditProc;
        wc.lpszClassName = "TVFakeEdit";
        RegisterClassA(&wc);
        edit_ = CreateWindowExA(0, "TVFakeEdit", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(edit_, nullptr);
    }
    void TearDown() override {
        // The windows go before the font, which EditProc hands out for as long as the control
        // exists.
        drive_.DestroyAll();
        if (g_edit.font) DeleteObject(g_edit.font);
    }
    platform::testing::Driver drive_;
    HWND edit_ = nullptr;
};

TEST_F(EditText, AddAtPositionsAndAtTheEnd) {
    EXPECT_EQ(TV_EditTextAdd(edit_, 0xFFFF, "hello"), 0);
    // Only the low word of the position counts, so 0x1234FFFF still means the end of the text.
    EXPECT_EQ(TV_EditTextAdd(edit_, 0x12340000 | 0xFFFF, " world"), 0);
    EXPECT_EQ(TV_EditTextAdd(edit_, 5, ","), 0);
    EXPECT_EQ(g_edit.text, "hello, world");
}

TEST_F(EditText, AddRefusesTextReachingTheLimit) {
    g_edit.text.assign(65530, 'x');
    // 65530 + 5 reaches 65535 and is refused with the text unchanged; four characters give 65534
    // and still fit.
    EXPECT_EQ(TV_EditTextAdd(edit_, 0xFFFF, "12345"), 2);
    EXPECT_EQ(g_edit.text.size(), 65530u);
    EXPECT_EQ(TV_EditTextAdd(edit_, 0xFFFF, "1234"), 0);
}

TEST_F(EditText, DeleteRanges) {
    struct Case {
        WORD start, end;
        const char* expected;
    };
    // The end is exclusive, so 2 to 4 removes "cd" and 3 to 3 nothing. From 8 to 2 the range wraps
    // around: "ij" and "ab" go, and the middle stays.
    const Case cases[] = {{2, 4, "ab" "efghij"}, {0, 0xFFFF, ""}, {8, 2, "cdefgh"}, {3, 3, "abcdefghij"}};
    for (const Case& c : cases) {
        g_edit.text = "abcdefghij";
        EXPECT_EQ(TV_EditTextDelete(edit_, c.start, c.end), 0);
        EXPECT_EQ(g_edit.text, c.expected) << c.start << "-" << c.end;
    }
}

TEST_F(EditText, GoneWindowGivesOne) {
    DestroyWindow(edit_);
    EXPECT_EQ(TV_EditTextAdd(edit_, 0, "x"), 1);
    EXPECT_EQ(TV_EditTextDelete(edit_, 0, 1), 1);
}

TEST_F(EditText, ControlExtentNeedsAFont) {
    SIZE size{};
    // The control reports no font yet, and the width is then 0 without any measuring.
    EXPECT_EQ(TV_GetCtlTextExtent(edit_, "Hello", 5, &size), 0);
    g_edit.font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
    ASSERT_NE(g_edit.font, nullptr);
    EXPECT_EQ(TV_GetCtlTextExtent(edit_, "Hello", 5, nullptr), 0);
    int width = TV_GetCtlTextExtent(edit_, "Hello", 5, &size);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, size.cx);
    SIZE one{};
    EXPECT_EQ(TV_GetCtlTextExtent(edit_, "H", 1, &one) * 5, width);  // a fixed-pitch face
    HDC dc = GetDC(edit_);
    HGDIOBJ old = SelectObject(dc, g_edit.font);
    SIZE direct{};
    // With the control's font selected by hand, the plain measurement must give the same width as
    // the one that fetches the font itself.
    EXPECT_EQ(TV_GetTextExtension(dc, "Hello", 5, &direct), width);
    EXPECT_EQ(TV_GetTextExtension(dc, "Hello", 5, nullptr), 0);
    // The font must be out of the device context before TearDown deletes it.
    SelectObject(dc, old);
    ReleaseDC(edit_, dc);
}

}  // namespace
