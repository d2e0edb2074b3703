/*
 * Runs a real pad window and checks what it shows and what it sends to its host. A test writes
 * names, places and column count with Names, which then loads the pad, and presses buttons by
 * sending WM_COMMAND with their ids. A click is held back until the double-click time has passed,
 * so most plain clicks are followed by Wait before SentToHost is read. Buttons are numbered from
 * 1224 row by row, so 1224 is place A1 and 1226 is A3.
 */
#include "keypad_fixture.h"

#include <algorithm>

using namespace keypadtest;

namespace {

RECT Rect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

class PadViewTest : public KeypadTest {
protected:
    // A pair in `names` is a name and its text, a pair in `places` is a position key and a name.
    // Everything is written before Load, so the pad finds it all at once.
    void Names(int columns, std::vector<std::pair<std::string, std::string>> names,
               std::vector<std::pair<std::string, std::string>> places) {
        Write("RowCol_VT", "NumColumns", std::to_string(columns));
        Write("RowCol_VT", "ShowButtonPad", "1");
        for (auto& [n, t] : names) Write("IndxName_VT", n.c_str(), t);
        for (auto& [k, n] : places) Write("KeyName_VT", k.c_str(), n);
        Load();
    }
    HWND Button(int id) { return ::GetDlgItem(pad, id); }
    void Command(int id) { ::SendMessageA(pad, WM_COMMAND, static_cast<WPARAM>(id), 0); }
    // Goes 50 past the double-click time, so that the timer started by the first click is due.
    void Wait() { drive.Advance(::GetDoubleClickTime() + 50); }
};

TEST_F(PadViewTest, EightColumnsInAWideBarAbutAtAnEighthOfTheWidthPlusOne) {
    Names(8, {{"Hello", "hi"}}, {{"A1", "Hello"}});
    ASSERT_TRUE(::IsWindowVisible(pad));
    auto& s = StateOf(pad);
    // The extra pixel makes up for the rounding down: at a width of 801, 801 / 8 + 1 is 101, and
    // eight buttons cover 808.
    int w = s.width / 8 + 1;
    for (int c = 0; c < 8; ++c) {
        RECT r = Rect(Button(1224 + c));
        EXPECT_EQ(r.right - r.left, w);
        // Measured from the first button and not from the pad, because the row starts at -1 when
        // created and at 0 when laid out again.
        EXPECT_EQ(r.left - Rect(Button(1224)).left, c * w);
    }
    EXPECT_EQ(::GetDlgItem(pad, 1125), nullptr);
    EXPECT_EQ(platform::testing::WindowText(Button(1224)), "Hello");
    EXPECT_EQ(platform::testing::WindowText(Button(1225)), "");
    int size[2] = {};
    BPGetButtonPadSize(pad, size);
    EXPECT_EQ(size[0], s.width);
    EXPECT_EQ(size[1], 22);
}

TEST_F(PadViewTest, AClickSendsTheTextAndADoubleClickOnAnEmptyButtonAsksForTheConfiguration) {
    // The names and places cover both mismatches: "Lost" has a text but no place, "Nobody" has a
    // place (A3) but no text.
    Names(8, {{"Hello", "hi<Enter>"}, {"Lost", "x"}}, {{"A1", "Hello"}, {"A3", "Nobody"}});
    Command(1224);
    EXPECT_TRUE(SentToHost().empty());  // waits for a second click
    Wait();
    ASSERT_EQ(SentToHost().size(), 1u);
    EXPECT_EQ(SentToHost()[0].message, static_cast<UINT>(WM_BP_RUNMACRO));
    EXPECT_EQ(SentToHost()[0].wParam, 1u);
    EXPECT_EQ(SentToHost()[0].text, "hi<Enter>");
    // A name without a description sends nothing.
    SentToHost().clear();
    Command(1226);
    Wait();
    EXPECT_TRUE(SentToHost().empty());
    // A double-click on an empty button asks for the configuration.
    Command(1225);
    // The second command finds the first still pending and acts at once, so no Wait is needed
    // here.
    Command(1225);
    ASSERT_EQ(SentToHost().size(), 1u);
    EXPECT_EQ(SentToHost()[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(LOWORD(SentToHost()[0].wParam), IDM_BUTTON_PAD);
    EXPECT_EQ(StateOf(pad).preselect, 0);
    // A double-click on a named one preselects its name.
    Command(1224);
    // The earlier double-click left nothing pending, so these two commands form a new pair.
    Command(1224);
    EXPECT_EQ(StateOf(pad).preselect, 1);
    EXPECT_EQ(StateOf(pad).preselectName, "Hello");
}

TEST_F(PadViewTest, AShiftClickOnAnEmptyButtonAsksForTheConfiguration) {
    Names(8, {}, {});
    drive.KeyDown(VK_SHIFT);
    Command(1225);
    // Shift stays down until after the wait, because the pad reads the keys when the timer fires
    // and not when the click arrives.
    Wait();
    drive.KeyUp(VK_SHIFT);
    ASSERT_EQ(SentToHost().size(), 1u);
    EXPECT_EQ(SentToHost()[0].message, static_cast<UINT>(WM_COMMAND));
}

// A Shift, Alt or double click on a named button opens the configuration
// and leaves neither key toggled; a plain click leaves the toggles alone.
TEST_F(PadViewTest, AModifiedClickOnANamedButtonClearsTheShiftAndAltToggles) {
    struct Case {
        const char* name;
        UINT key;  // held during the click, 0 none
        bool doubleClick;
        // Whether the low (toggle) bits of both Shift and Alt must be 0 afterwards, whichever key
        // was held.
        bool cleared;
    };
    const Case cases[] = {
        {"shift", VK_SHIFT, false, true},
        {"alt", VK_MENU, false, true},
        {"double", 0, true, true},
        {"plain", 0, false, false},
    };
    Names(8, {{"Hello", "hi"}}, {{"A1", "Hello"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pressing a key flips its toggle: the toggles are set after.
        if (c.key) drive.KeyDown(c.key);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        // Only the low bit is set. The high bit, which says that the key is down, stays as read,
        // so the held key still counts.
        keys[VK_SHIFT] |= 1;
        keys[VK_MENU] |= 1;
        ::SetKeyboardState(keys);
        Command(1224);
        if (c.doubleClick) Command(1224);
        Wait();
        // Released after the wait, since a single click looks at the keys only when its timer runs
        // out.
        if (c.key) drive.KeyUp(c.key);
        EXPECT_EQ((::GetKeyState(VK_SHIFT) & 1) == 0, c.cleared);
        EXPECT_EQ((::GetKeyState(VK_MENU) & 1) == 0, c.cleared);
    }
}

TEST_F(PadViewTest, AClickOnAnotherButtonWithinTheDoubleClickTimeDropsTheFirst) {
    Names(8, {{"One", "1"}, {"Two", "2"}}, {{"A1", "One"}, {"A2", "Two"}});
    Command(1224);
    Command(1225);
    // The second button acts without waiting, and the first one's text "1" is never sent.
    ASSERT_EQ(SentToHost().size(), 1u);
    EXPECT_EQ(SentToHost()[0].text, "2");
    Wait();
    // Still one message: the timer of the first click was stopped, so nothing comes late.
    EXPECT_EQ(SentToHost().size(), 1u);
}

TEST_F(PadViewTest, ALongNameShowsAtMostTwentyCharacters) {
    std::string name(25, 'i');
    // One column gives the widest button, and "i" is a narrow letter, so that the character limit
    // has a chance to cut before the width does.
    Names(1, {{name, "x"}}, {{"A1", name}});
    std::string shown = platform::testing::WindowText(Button(1224));
    // An upper bound and not an exact length, since the button's width may shorten the name
    // further.
    EXPECT_LE(shown.size(), 20u);
    EXPECT_EQ(shown, name.substr(0, shown.size()));
}

TEST_F(PadViewTest, ANarrowConfigurationPadScrollsFourColumnsAtATime) {
    BPDestroyButtonPad(pad);
    ::SetWindowPos(host, nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    pad = BPCreateButtonPad(host, 1);
    ASSERT_NE(pad, nullptr);
    BPShowButtonPad(pad, 1);
    RECT rc{};
    ::GetClientRect(host, &rc);
    BpView_OnSize(host, pad, 0, rc.right, 0);
    // Gives the visible columns as digits, so "1234" means that buttons 1224 to 1227 show and the
    // rest are hidden.
    auto visible = [&]() {
        std::string out;
        for (int c = 1; c <= 8; ++c)
            if (::IsWindowVisible(Button(1223 + c))) out += std::to_string(c);
        return out;
    };
    ASSERT_NE(::GetDlgItem(pad, 1125), nullptr);
    ASSERT_NE(::GetDlgItem(pad, 1126), nullptr);
    EXPECT_EQ(platform::testing::WindowText(::GetDlgItem(pad, 1125)), ">");
    EXPECT_EQ(visible(), "1234");
    for (int i = 0; i < 4; ++i) {
        // The scroll buttons go through the same double-click delay. Without the wait two presses
        // would count as one double-click and move one column only.
        Command(1125);
        Wait();
    }
    // Each press moves by one column, so four presses take the first visible column from 1 to 5,
    // the last start that still fills four places out of eight.
    EXPECT_EQ(visible(), "5678");
    Command(1126);
    Wait();
    EXPECT_EQ(visible(), "4567");
    BPShowButtonPad(pad, 0);
}

TEST_F(PadViewTest, AParentNarrowerThanTheNeededWidthGivesNoWidth) {
    Names(15, {}, {});
    ::SetWindowPos(host, nullptr, 0, 0, 60, 200, SWP_NOMOVE | SWP_NOZORDER);
    int size[2] = {};
    BPGetButtonPadSize(pad, size);
    EXPECT_EQ(size[0], -1);
}

TEST_F(PadViewTest, ShowButtonsShowsTheColumnsANarrowLayoutHid) {
    Names(15, {{"One", "1"}}, {{"A1", "One"}});
    BpView_OnSize(host, pad, 0, 40, 0);
    ASSERT_TRUE(StateOf(pad).narrow);
    // Button 1228 is column 5, the first one beyond the four that a narrow layout shows at the
    // start.
    ASSERT_FALSE(::IsWindowVisible(Button(1228)));
    BpView_ShowButtons(GetBPstructFromChild(pad));
    for (int c = 0; c < 15; ++c) EXPECT_TRUE(::IsWindowVisible(Button(1224 + c))) << c;
    BpView_ShowButtons(nullptr);  // no pad, nothing to do
}

TEST_F(PadViewTest, ModifyNamesPutsTheCurrentNameOnEveryOtherNamedButton) {
    Names(8, {{"One", "1"}, {"Two", "2"}, {"Three", "3"}},
          {{"A1", "One"}, {"A2", "Two"}, {"A4", "Ghost"}, {"A5", "Three"}});
    auto& s = StateOf(pad);
    BPstruct* bp = GetBPstructFromChild(pad);
    // Given as a whole entry: the part before "=" is the name that goes on the buttons.
    s.currentName = "Two=2";
    BpView_ModifyNamesInButtonPad(bp);
    EXPECT_EQ(platform::testing::WindowText(Button(1224)), "Two");
    EXPECT_EQ(platform::testing::WindowText(Button(1225)), "Two");
    EXPECT_EQ(platform::testing::WindowText(Button(1226)), "");  // empty stays empty
    EXPECT_EQ(platform::testing::WindowText(Button(1228)), "Two");
    // The places are rewritten, each key once; a place whose name has no
    // description is left alone.
    auto places = Texts(&s.pos);
    // Sorted because placing a name removes its entry and adds it anew, which may change the order
    // in the list.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"A1=Two", "A2=Two", "A4=Ghost", "A5=Two"}));
    // Without a current name nothing changes.
    s.currentName.clear();
    BpView_ModifyNamesInButtonPad(bp);
    EXPECT_EQ(Texts(&s.pos).size(), 4u);
    BpView_ModifyNamesInButtonPad(nullptr);
}

TEST(KeypadLists, APositionKeyIsRemovedWithoutItsLongerNeighbours) {
    BPLIST list{};
    // The calls below take no list, so the one they work on has to be chosen first.
    switch_to_list(&list);
    add_elem("A10=x", 0, nullptr);
    add_elem("A1=y", 0, nullptr);
    // The "=" belongs to the search text: "A1" alone would also be the beginning of "A10=x".
    delete_elem("A1=");
    EXPECT_EQ(Texts(&list), (std::vector<std::string>{"A10=x"}));
    delete_list(&list);
}

}  // namespace
