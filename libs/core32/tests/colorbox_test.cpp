/*
 * Exercises the colour box control through its messages, window words and painted pixels, and the
 * storing of sixteen custom colours in a profile file. The fixture puts one box on the parent
 * window. The control tests then send messages or input to it and look at what it painted, what
 * state it keeps and what it told its parent. The profile test needs no window and works on a
 * plain array.
 */
#include "control_fixture.h"

#include <tvtest/sandbox.h>

namespace {

class ColorBox : public ControlTest {
protected:
    HWND box = nullptr;
    void SetUp() override {
        ControlTest::SetUp();
        // The positions tested below follow from the size of 24 by 20. A frame three pixels in has
        // its corners at (3, 3) and at (24-1-3, 20-1-3), which is (20, 16), and the bevel lies
        // just inside it. The ID 106 comes back in the parent's WM_COMMAND.
        box = CreateWindowExA(0, "cboxctrl", "", WS_CHILD | WS_VISIBLE, 10, 10, 24, 20, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(106)), GetModuleHandleA("TVCORE32.DLL"), nullptr);
        ASSERT_NE(box, nullptr) << "the class is the library's own";
        drive.Idle();
    }
    COLORREF Pixel(int x, int y) {
        // Any pending paint has to happen before the pixel is read, or the old picture would be
        // tested.
        UpdateWindow(box);
        HDC dc = GetDC(box);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(box, dc);
        return c;
    }
};

}  // namespace

TEST_F(ColorBox, PaintsItsColourInsideAFrameAndABevel) {
    // Message 1025 carries the colour in lParam and 1026 the selected state in wParam. Selecting
    // swaps the light and dark edges of the bevel.
    EXPECT_EQ(SendMessageA(box, 1025, 1, RGB(0, 128, 128)), 1);
    drive.Idle();
    EXPECT_EQ(Pixel(12, 10), RGB(0, 128, 128));
    EXPECT_EQ(Pixel(3, 3), RGB(0, 0, 0)) << "black frame three pixels in";
    EXPECT_EQ(Pixel(20, 16), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(4, 4), RGB(255, 255, 255)) << "raised: white top and left";
    EXPECT_EQ(Pixel(19, 15), RGB(128, 128, 128)) << "raised: two grey pixels at the bottom and right";
    EXPECT_EQ(Pixel(18, 14), RGB(128, 128, 128));
    SendMessageA(box, 1026, 1, 0);
    drive.Idle();
    EXPECT_EQ(Pixel(4, 4), RGB(128, 128, 128)) << "sunken when selected";
    EXPECT_EQ(Pixel(19, 15), RGB(255, 255, 255));
    SendMessageA(box, 1025, 0, RGB(255, 0, 0));
    // The colour is kept in the window's extra bytes at offset 0, where the colour dialog's tests
    // read it too.
    EXPECT_EQ(static_cast<COLORREF>(GetWindowLongA(box, 0)), RGB(255, 0, 0));
}

TEST_F(ColorBox, PressAndSpaceSelectAndTellTheParent) {
    drive.Click(box, {5, 5});
    ASSERT_EQ(Count(WM_COMMAND), 1);
    // The low word is the control's ID and the high word, the notification code, is zero, so the
    // whole wParam equals 106.
    EXPECT_EQ(log.back().wParam, 106u);
    EXPECT_EQ(log.back().lParam, reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(GetWindowWord(box, 6), 1);
    // Clearing the selection first means that the 1 read at the end must come from the Space key.
    // The count of 1 after 'A' also shows that this message does not notify the parent.
    SendMessageA(box, 1026, 0, 0);
    SetFocus(box);
    EXPECT_EQ(GetWindowWord(box, 4), 1);
    drive.Key('A');
    EXPECT_EQ(Count(WM_COMMAND), 1) << "only Space acts";
    drive.Key(VK_SPACE);
    EXPECT_EQ(Count(WM_COMMAND), 2);
    EXPECT_EQ(GetWindowWord(box, 6), 1);
}

TEST(ColorTemplate, CustomColoursRoundTripThroughTheProfile) {
    const std::string file = "C:\\colors.ini";
    COLORREF colours[16];
    // Each slot gets its own value, up to 0x00C0C0CF in the last, so colours stored under the
    // wrong key would be noticed.
    for (int i = 0; i < 16; ++i) colours[i] = static_cast<COLORREF>(0x00C0C0C0 + i);
    colours[3] = 0;
    // A set high byte must survive the text form as well, since the colour dialog keeps a system
    // colour's index there.
    colours[5] = 0x05000000;
    // FALSE writes the array to the file and TRUE reads it back. Both return the number of slots.
    EXPECT_EQ(TVGetPrivateProfileTemplate(file.c_str(), colours, FALSE), 16);
    char text[40] = "";
    GetPrivateProfileStringA("COLOR TEMPLATE", "BKG0", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "0X00C0C0C0");
    GetPrivateProfileStringA("COLOR TEMPLATE", "BKG5", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "0X05000000");
    COLORREF back[16] = {};
    EXPECT_EQ(TVGetPrivateProfileTemplate(file.c_str(), back, TRUE), 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], colours[i]) << i;

    // A null string deletes the key. Slot 7 still holds 0x00C0C0C7 from the read before, so the 0
    // below shows that a missing key overwrites the slot.
    WritePrivateProfileStringA("COLOR TEMPLATE", "BKG7", nullptr, file.c_str());
    EXPECT_EQ(TVGetPrivateProfileTemplate(file.c_str(), back, TRUE), 16);
    EXPECT_EQ(back[7], 0u) << "a missing key reads as 0";
}
