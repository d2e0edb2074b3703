/*
 * Drives the library's colour dialog from inside its own modal loop and checks what it writes back
 * to the caller's record. Each test hands Run a function that selects list items, presses boxes
 * and closes the dialog. Run schedules it, opens the dialog and returns the dialog's result. What
 * was seen on screen is copied to locals while the dialog is open and compared after it has
 * closed, together with the colour pairs and custom colours.
 */
#include "control_fixture.h"

#include <functional>

namespace {

// The order matters because a colour's index is its box's offset: foreground boxes start at ID 106
// and background boxes at 122. White has index 8, so it is box 114 or 130. A COLORREF keeps red in
// the lowest byte, so 0x000080 is dark red.
constexpr COLORREF kPalette[16] = {0x000000, 0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0x808080,
                                   0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xC0C0C0};

class ColorDialog : public ControlTest {
protected:
    // The second item's foreground, 0x123456, is left out of the palette on purpose, so that one
    // item matches no box.
    TVCOLORPAIR pairs[3] = {{0x000080, 0xFFFFFF}, {0x123456, 0x000000}, {0x008000, 0xFFFFFF}};
    // A high byte that is not zero refers to a system colour, which the dialog resolves when
    // Default is pressed; the others are plain colours.
    TVCOLORPAIR defaults[3] = {{0x15000000, 0x05000000}, {0x000080, 0x000000}, {0x008000, 0x000000}};
    TVCOLORDLGDATA data{};

    void SetUp() override {
        ControlTest::SetUp();
        // The count has to match both arrays and the range of name IDs, 71 to 73 inclusive. The
        // record points at the fixture's own arrays, so a confirmed dialog changes `pairs`
        // directly.
        data.count = 3;
        data.pairs = pairs;
        data.defaults = defaults;
        data.firstNameId = 71;  // three of the library's own strings serve as names
        data.lastNameId = 73;
        data.stringInstance = GetModuleHandleA("TVCORE32.DLL");
    }
    // The boxes lie inside group boxes, which the platform's hit testing
    // does not see through yet, so presses are sent to the box itself.
    static void Press(HWND dialog, int id) {
        SendDlgItemMessageA(dialog, id, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    }
    // The function must be scheduled before the dialog opens, because the call does not return
    // until the dialog closes. That also keeps the captured references alive while the function
    // runs. `act` has to end with OK or Cancel, or the call would not come back.
    int Run(const std::function<void(HWND)>& act, const DWORD* flags = nullptr) {
        drive.Later(10, [&] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        return flags ? TVColorDlgSingleColor(parent, &data, flags) : TVColorDlg(parent, &data);
    }
    static std::vector<int> Marked(HWND dialog, int first) {
        std::vector<int> marked;
        // The window word at offset 6 is a box's selected flag. The IDs are returned, not the
        // offsets, so foreground and background results cannot be confused.
        for (int id = first; id < first + 16; ++id)
            if (GetWindowWord(GetDlgItem(dialog, id), 6)) marked.push_back(id);
        return marked;
    }
    static void Select(HWND dialog, std::initializer_list<int> items) {
        // Index -1 with FALSE clears every item, so a selection does not depend on the one before.
        SendDlgItemMessageA(dialog, 102, LB_SETSEL, FALSE, -1);
        for (int item : items) SendDlgItemMessageA(dialog, 102, LB_SETSEL, TRUE, item);
        // A list box does not notify its parent when LB_SETSEL changes the selection, so the
        // message a user's click would cause is sent by hand. Without it the dialog would not
        // update its boxes.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, 102)));
    }
};

}  // namespace

TEST_F(ColorDialog, EmptyCustomColoursBecomeThePaletteAndTheFirstItemIsMarked) {
    std::vector<int> fore, back;
    int items = 0;
    ASSERT_EQ(Run([&](HWND dialog) {
                  items = static_cast<int>(SendDlgItemMessageA(dialog, 102, LB_GETCOUNT, 0, 0));
                  fore = Marked(dialog, 106);
                  back = Marked(dialog, 122);
                  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    EXPECT_EQ(items, 3);
    // The first item is 0x000080 on white: index 1 gives 106 + 1 = 107 and index 8 gives 122 + 8 =
    // 130.
    EXPECT_EQ(fore, std::vector<int>{107});
    EXPECT_EQ(back, std::vector<int>{130});
    // The record started with all custom colours zero, and OK writes the palette that took their
    // place back to it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data.custom[i], kPalette[i]) << i;
}

TEST_F(ColorDialog, MixedSelectionMarksNothingUntilABoxSetsThemAll) {
    std::vector<int> unmatched, mixed, pressed;
    COLORREF sampleText = 0;
    ASSERT_EQ(Run([&](HWND dialog) {
                  Select(dialog, {1});
                  unmatched = Marked(dialog, 106);
                  HWND sample = GetDlgItem(dialog, 103);
                  HDC dc = GetDC(sample);
                  // The dialog answers this message by setting the text colour of the given device
                  // context, so the colour can be read from it without looking at pixels. It must
                  // be read before the context is released.
                  SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(sample));
                  sampleText = GetTextColor(dc);
                  ReleaseDC(sample, dc);
                  // The two items have different foregrounds, 0x000080 and 0x123456, so no single
                  // box can stand for both.
                  Select(dialog, {0, 1});
                  mixed = Marked(dialog, 106);
                  // Box 109 is 106 + 3, so both selected items take kPalette[3], 0x800000.
                  Press(dialog, 109);
                  pressed = Marked(dialog, 106);
                  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    EXPECT_TRUE(unmatched.empty()) << "a colour no box shows marks no box";
    EXPECT_EQ(sampleText, 0x123456u) << "the sample takes the item's own colour";
    EXPECT_TRUE(mixed.empty());
    EXPECT_EQ(pressed, std::vector<int>{109});
    EXPECT_EQ(pairs[0].foreground, kPalette[3]);
    EXPECT_EQ(pairs[1].foreground, kPalette[3]);
    EXPECT_EQ(pairs[2].foreground, 0x008000u) << "an item not selected keeps its colour";
}

TEST_F(ColorDialog, DefaultResolvesSystemColoursKeepingTheIndex) {
    ASSERT_EQ(Run([&](HWND dialog) {
                  Select(dialog, {0});
                  SendMessageA(dialog, WM_COMMAND, 138, 0);
                  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
              }),
              1);
    // The low three bytes become the colour the system uses now, while the high byte keeps an
    // index: 8 is COLOR_WINDOWTEXT and 5 is COLOR_WINDOW. The default's 0x15 thus ends as 0x08 in
    // the foreground, and 0x05 stays 0x05 in the background.
    EXPECT_EQ(pairs[0].foreground, (GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF) | 0x08000000u);
    EXPECT_EQ(pairs[0].background, (GetSysColor(COLOR_WINDOW) & 0xFFFFFF) | 0x05000000u);
}

TEST_F(ColorDialog, CancelKeepsTheCallersRecord) {
    data.custom[0] = 0x123456;
    ASSERT_EQ(Run([&](HWND dialog) {
                  Select(dialog, {0});
                  // A real change is made before cancelling. Without it the test would also pass
                  // if the dialog wrote straight into the caller's arrays.
                  Press(dialog, 109);
                  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
              }),
              0);
    EXPECT_EQ(pairs[0].foreground, 0x000080u);
    EXPECT_EQ(data.custom[0], 0x123456u);
    // The remaining custom colours are still zero, so no palette was written back either.
    EXPECT_EQ(data.custom[1], 0u);
}

TEST_F(ColorDialog, SingleColourItemHidesTheForegroundGroup) {
    // One flag for each item: the first has a single colour, the others have two.
    const DWORD flags[3] = {1, 0, 0};
    bool hiddenAlone = false, shownTogether = false;
    std::string label;
    ASSERT_EQ(Run(
                  [&](HWND dialog) {
                      Select(dialog, {0});
                      hiddenAlone = !IsWindowVisible(GetDlgItem(dialog, 104));
                      label = platform::testing::WindowText(GetDlgItem(dialog, 105));
                      // Adding an item with two colours to the selection brings the foreground
                      // group back, even though the first item does not use it.
                      Select(dialog, {0, 1});
                      shownTogether = IsWindowVisible(GetDlgItem(dialog, 104));
                      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                  },
                  flags),
              1);
    EXPECT_TRUE(hiddenAlone);
    EXPECT_EQ(label, "&Color");
    EXPECT_TRUE(shownTogether);
    // The item came in as 0x000080 on white and no box was pressed, so the dialog itself must have
    // made the two equal.
    EXPECT_EQ(pairs[0].foreground, pairs[0].background) << "a single-colour item's foreground follows";
}

// Edit composes the current background box's colour in the system chooser;
// the box, its custom colour and the caret item take it (in single-colour
// mode the foreground box beside it and the item's foreground too).
TEST_F(ColorDialog, EditComposesTheCurrentBackgroundColour) {
    const DWORD single[3] = {1, 0, 0};
    // Three rounds: two colours confirmed, a single colour confirmed, and the chooser cancelled.
    const struct {
        const DWORD* flags;
        bool confirm;
    } cases[] = {{nullptr, true}, {single, true}, {nullptr, false}};
    for (const auto& c : cases) {
        // A confirmed round writes its results into the pairs and custom colours, so both are
        // restored before the next one.
        TVCOLORPAIR original[3] = {{0x000080, 0xFFFFFF}, {0x123456, 0x000000}, {0x008000, 0xFFFFFF}};
        std::copy(std::begin(original), std::end(original), pairs);
        std::copy(std::begin(kPalette), std::end(kPalette), data.custom);
        std::string caption;
        UINT startRed = 0;
        bool panesHidden = false;
        COLORREF shownBack = 0, shownFore = 0;
        ASSERT_EQ(Run(
                      [&](HWND dialog) {
                          Select(dialog, {0});
                          // The chooser is modal too: sending command 139 below does not return
                          // until it has closed. The function that fills it in must therefore be
                          // waiting beforehand.
                          drive.Later(10, [&] {
                              HWND chooser = GetActiveWindow();
                              ASSERT_NE(chooser, nullptr);
                              caption = platform::testing::WindowText(chooser);
                              startRed = GetDlgItemInt(chooser, COLOR_RED, nullptr, FALSE);
                              RECT visible, pane, solid;
                              GetWindowRect(chooser, &visible);
                              GetWindowRect(GetDlgItem(chooser, COLOR_BOX1), &pane);
                              GetWindowRect(GetDlgItem(chooser, COLOR_SOLID), &solid);
                              // The basic colour boxes and the solid colour pane still exist but
                              // lie outside the chooser's window, one to the left of it and one
                              // below it. Positions are compared because of that.
                              panesHidden = pane.right < visible.left && solid.top > visible.bottom;
                              SetDlgItemInt(chooser, COLOR_RED, 10, FALSE);
                              SetDlgItemInt(chooser, COLOR_GREEN, 20, FALSE);
                              SetDlgItemInt(chooser, COLOR_BLUE, 30, FALSE);
                              SendMessageA(chooser, WM_COMMAND, c.confirm ? IDOK : IDCANCEL, 0);
                          });
                          SendMessageA(dialog, WM_COMMAND, 139, 0);
                          // Boxes 130 and 114 are both at offset 8 in their rows. Offset 0 of the
                          // extra bytes holds the colour a box shows.
                          shownBack = static_cast<COLORREF>(GetWindowLongA(GetDlgItem(dialog, 130), 0));
                          shownFore = static_cast<COLORREF>(GetWindowLongA(GetDlgItem(dialog, 114), 0));
                          // The outer dialog is confirmed even when the chooser was cancelled, so
                          // Run returns 1 in all three rounds and only the chooser's answer
                          // differs.
                          SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                      },
                      c.flags),
                  1);
        EXPECT_EQ(caption, "Colors - Edit");
        EXPECT_EQ(startRed, 255u) << "the chooser starts from the current box's white";
        EXPECT_TRUE(panesHidden);
        const COLORREF edited = c.confirm ? RGB(10, 20, 30) : 0xFFFFFF;
        EXPECT_EQ(shownBack, edited);
        EXPECT_EQ(data.custom[8], edited);
        EXPECT_EQ(pairs[0].background, edited);
        EXPECT_EQ(pairs[2].background, 0xFFFFFFu) << "only the caret item";
        EXPECT_EQ(pairs[1].background, 0u);
        if (c.flags) {
            EXPECT_EQ(shownFore, edited) << "the foreground box in the same place";
            EXPECT_EQ(pairs[0].foreground, edited);
        } else {
            EXPECT_EQ(shownFore, kPalette[8]);
            EXPECT_EQ(pairs[0].foreground, 0x000080u);
        }
    }
    EXPECT_TRUE(drive.MessageBoxes().empty()) << "a cancelled chooser is silent";
}
