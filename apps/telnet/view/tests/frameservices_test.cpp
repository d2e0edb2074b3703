// What the window asks of the frame around it: the host status-line bars,
// the soft-keys bar and its label lines, the frame's flag, and the font
// dialog; recorded by a test frame's services.
#include "view_fixture.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace viewtest {
// Defined by the tests' keyboard translation.
std::map<int, int>& GroupSlots();

namespace {

// Replaces the frame's services with a recorder and checks which calls reach it. A test sends a
// display operation through the split window's dispatcher, the window turns it into service calls,
// and each recorded call adds a line of text to a log that is compared in order. The font dialog
// and the soft-keys query answer from fields the test sets, so both outcomes can be played. The
// last test looks at the keyboard focus instead of the log.
class CFrameLog : public CRecordingFrameServices {
public:
    CPSMgr* ShowStatusLineBar(int bottom, int lines, bool show) override {
        log.push_back("bar " + std::to_string(bottom) + " " + std::to_string(lines) + (show ? " shown" : " hidden"));
        return nullptr;
    }
    void RemoveStatusLineBar(int bottom) override { log.push_back("remove " + std::to_string(bottom)); }
    void ShowSoftKeys(bool show) override { log.push_back(show ? "softkeys shown" : "softkeys hidden"); }
    bool HasSoftKeys() override { return softKeys; }
    void SetKeyLabel(int key, const char* text, int value) override {
        log.push_back("label " + std::to_string(key) + " " + text + " " + std::to_string(value));
    }
    void SelectGroup(int group) override { log.push_back("group " + std::to_string(group)); }
    void SetLabelLineMode(bool on) override { log.push_back(on ? "label lines" : "key buttons"); }
    void SetLabelLineText(int line, const char* text) override {
        log.push_back("line " + std::to_string(line) + " '" + text + "'");
    }
    void RepaintSoftKey(int index) override { log.push_back("repaint " + std::to_string(index)); }
    void SetFrameFlag(int value) override { log.push_back("flag " + std::to_string(value)); }
    // With no choice set this acts as a cancelled dialog: it returns 0 and leaves the font alone.
    // Otherwise it replaces the main face and returns 1.
    int ChooseFont(TNFONT* font, HWND) override {
        log.push_back("choose font");
        if (!choice) return 0;
        font->main = *choice;
        return 1;
    }
    std::vector<std::string> log;
    bool softKeys = true;
    // Not owned; the record it points to must live until the dialog has been asked.
    const LOGFONTA* choice = nullptr;
};

class FrameServices : public ViewFixture {
protected:
    CFrameLog frameLog;
    // Sets the recorder without opening a window, so each test decides when to open.
    void SetUp() override { PSMGR_SetFrameServices(&frameLog); }
    void OpenWithLog() {
        Open();
        // Set again so that the recorder is in place whatever Open installed, and cleared so that
        // calls made while opening do not count.
        PSMGR_SetFrameServices(&frameLog);
        frameLog.log.clear();
    }
    void Op(int code, int number = 0, const char* data = nullptr) {
        DISPLAYOP op;
        op.code = code;
        op.number = number;
        op.data = data;
        Split().Dispatch(&op);
    }
};

TEST_F(FrameServices, StatusLineBarsAndSoftKeysGoToTheFrame) {
    OpenWithLog();
    emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
    Op(DOP_STATUSLINE_BOTTOM_SHOW);
    Op(DOP_STATUSLINE_TOP_SHOW);
    Op(DOP_STATUSLINE_BOTTOM_REMOVE);
    Op(DOP_SOFTKEYS_SHOW);
    EXPECT_EQ(Split().m_partialPage, 1);
    Op(DOP_SOFTKEYS_HIDE);
    EXPECT_EQ(Split().m_partialPage, 0);
    Op(DOP_SOFTKEY_LABEL, 3, "Help");
    Op(DOP_SOFTKEY_GROUP, 1);
    Op(DOP_LABELLINES_CLEAR);
    Op(DOP_SOFTKEYS_KEYMODE);
    Op(DOP_FRAMEFLAG_ON);
    Op(DOP_FRAMEFLAG_OFF);
    Op(DOP_SOFTKEY_REPAINT, 7);
    // Leaves no entry in the expected log: index 7 is the last one repainted.
    Op(DOP_SOFTKEY_REPAINT, 8);
    Op(DOP_LABELLINE_TEXT, 1, "F1 Help");
    frameLog.softKeys = false;
    Op(DOP_LABELLINE_TEXT, 0, "ignored");
    // The group number is passed on one higher, 1 becoming 2. Clearing the label lines empties
    // both and then switches to label lines, and setting a line's text switches to them first. The
    // text sent without a soft-keys bar leaves nothing.
    const std::vector<std::string> expected = {
        "bar 1 1 shown", "bar 0 1 hidden", "remove 1", "softkeys shown", "softkeys hidden", "label 3 Help 2",
        "group 2",       "line 0 ''",      "line 1 ''", "label lines",   "key buttons",     "flag 1",
        "flag 0",        "repaint 7",      "label lines", "line 1 'F1 Help'",
    };
    EXPECT_EQ(frameLog.log, expected);
}

// A freshly loaded keyboard map brings the saved soft-key group back into
// key-group slot 2 and the pads show it again; without a group or a bar
// nothing changes.
TEST_F(FrameServices, TheSavedSoftKeyGroupComesBackWithTheKeyboardMap) {
    struct Case {
        const char* name;
        int group;
        bool bar;
        int slot;  // -1: slot 2 untouched
        size_t repaints;
    };
    // The stored group counts from 1 and the slot from 0, so 3 gives 2 and 1 gives 0; a stored 0
    // means no group.
    const Case cases[] = {
        {"group 3 with a bar", 3, true, 2, 8},
        {"group 1 with a bar", 1, true, 0, 8},
        {"no group", 0, true, -1, 0},
        {"no bar", 3, false, -1, 0},
    };
    OpenWithLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot map outlives a case, so an old entry would hide that nothing was written.
        GroupSlots().clear();
        frameLog.log.clear();
        frameLog.softKeys = c.bar;
        emutest::SetIntSetting(70, c.group);
        Op(DOP_SOFTKEY_GROUP_RESTORE);
        if (c.slot < 0) {
            // Uses count because indexing the map would create the slot it is looking for.
            EXPECT_EQ(GroupSlots().count(2), 0u);
        } else {
            ASSERT_EQ(GroupSlots().count(2), 1u);
            EXPECT_EQ(GroupSlots()[2], c.slot);
        }
        // Counts just the repaint entries, so other calls in the log do not matter here.
        const auto repaints = std::count_if(frameLog.log.begin(), frameLog.log.end(),
                                            [](const std::string& e) { return e.rfind("repaint ", 0) == 0; });
        EXPECT_EQ(static_cast<size_t>(repaints), c.repaints);
    }
}

TEST_F(FrameServices, TheFontDialogsChoiceIsSelectedAndStored) {
    OpenWithLog();
    LOGFONTA chosen{};
    chosen.lfHeight = 20;
    chosen.lfWidth = 10;
    chosen.lfCharSet = OEM_CHARSET;
    std::strcpy(chosen.lfFaceName, "Zarn");
    // The first run is cancelled, so the cell keeps its default width of 9; the second run, with a
    // choice set, changes it.
    TNFONT_DoFontDialog(frame->m_hWnd);
    EXPECT_EQ(frameLog.log, std::vector<std::string>{"choose font"});
    EXPECT_EQ(Split().CellWidth(), 9);
    frameLog.choice = &chosen;
    TNFONT_DoFontDialog(frame->m_hWnd);
    EXPECT_EQ(Split().CellWidth(), 10);
    EXPECT_EQ(Split().CellHeight(), 20);
    EXPECT_EQ(g_tnFont.faceClass, 1);
}

// The keyboard focus follows the window's own choice of view only while the
// host writes a status line of its own; the indicator line or none leaves
// the focus where it was.
TEST_F(FrameServices, TheFocusFollowsOnlyWhileTheHostWritesTheStatusLine) {
    struct Case {
        const char* sequence;
        int kind;
        bool focusMoves;
    };
    // The number in the sequence is not the kind reported: 1 selects the indicator line and gives
    // kind 2, while 2 selects the host's own line and gives kind 1. The last case shows that
    // removing the host's line stops the focus from moving again.
    const Case cases[] = {
        {"", 0, false},
        {"\033[1$~", 2, false},
        {"\033[2$~", 1, true},
        {"\033[2$~\033[0$~", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        Open();
        emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
        Feed(c.sequence);
        ASSERT_NE(View()->Emulator(), nullptr);
        EXPECT_EQ(View()->Emulator()->GetStatusLineKind(), c.kind);
        ::SetFocus(nullptr);
        ASSERT_EQ(::GetFocus(), nullptr);
        // The focus was emptied just before, so a window holding it afterwards got it from this
        // call.
        Split().SetFocusView(1);
        EXPECT_EQ(::GetFocus() != nullptr, c.focusMoves);
        // Each case opens its own window, so it is closed by hand here. The framework calls
        // TearDown once more after the test, so it has to tolerate a repeated call.
        TearDown();
    }
}

}  // namespace
}  // namespace viewtest
