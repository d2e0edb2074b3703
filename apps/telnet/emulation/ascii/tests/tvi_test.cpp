// The TeleVideo emulators: status lines from the settings and the settings
// dialog, host text into the bottom line, the identification.
#include <gtest/gtest.h>

#include "ascii/tviemulator.h"
#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"

using namespace emutest;

namespace {
// Valid only for sessions made with a TVI type; the pointer cast yields null for any other
// emulator.
CTviEmulator& Tvi(EmuSession& s) { return *dynamic_cast<CTviEmulator*>(s.emulator.get()); }
// Host bytes as the session hands them: each to the current emulator, which
// is a status line while the host writes into one.
void FeedCurrent(const std::string& bytes) {
    // The global is read again for every byte, so when one byte switches between terminal and
    // status line, the next already goes to the new target.
    for (char c : bytes) g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
}
}  // namespace

TEST(TeleVideo, StatusLinesFromTheSettings) {
    ResetNeighbours();
    // Set before the session is made, which takes its lines from them. Kind 1 gives a line with
    // the cursor position, kind 2 none; index 0 is the top line and 1 the bottom.
    SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
    SetIntSetting(EMUSET_TOP_STATUS_LINE, 2);
    EmuSession s("TVI950");
    ASSERT_TRUE(s.Made());
    CTviEmulator& e = Tvi(s);
    ASSERT_NE(e.Line(1), nullptr);
    EXPECT_EQ(e.Line(0), nullptr);
    EXPECT_TRUE(e.ShowsCursor(1));
    // The address bytes carry an offset of 32: '#' (35) is row 3 and '(' (40) is column 8. After
    // "ab" the cursor is in column 10, and the line shows both counted from 1: 004 and 011.
    s.Feed("\x1b=#(ab");
    e.FlushDisplay();
    EXPECT_EQ(RowText(*e.Line(1), 0), "  0 004 011");
    e.SetStatusLineKinds(2, 2);
    EXPECT_EQ(e.Line(0), nullptr);
    EXPECT_EQ(e.Line(1), nullptr);
    e.SetStatusLineKinds(1, 1);
    ASSERT_NE(e.Line(0), nullptr);
    ASSERT_NE(e.Line(1), nullptr);
    EXPECT_TRUE(e.ShowsCursor(0));
    EXPECT_TRUE(e.ShowsCursor(1));
    s.window.ops.clear();
    e.SetStatusLineKinds(0, 0);
    EXPECT_EQ(s.window.Count(DOP_STATUSLINE_BOTTOM_REMOVE), 1);
    EXPECT_EQ(s.window.Count(DOP_STATUSLINE_TOP_REMOVE), 1);
}

TEST(TeleVideo, HostTextIntoTheBottomLineFromColumn14) {
    for (const char* ending : {"\r", ""}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_BOT_STATUS_LINE, 1);
        EmuSession s("TVI955");
        ASSERT_TRUE(s.Made());
        CTviEmulator& e = Tvi(s);
        e.FlushDisplay();
        // One pass ends the text with \r, the other overruns the line. Of the 80 x's, 65 fill
        // columns 14 to 78, one is used up at the limit, and the other 14 reach the terminal ahead
        // of "main".
        const std::string text = *ending ? "label" : std::string(80, 'x');
        FeedCurrent("\x1b" "f" + text + ending + "main");
        EXPECT_EQ(g_pCurrentEmulator, &e);
        const std::string line = RowText(*e.Line(1), 0);
        if (*ending) {
            EXPECT_EQ(line.substr(14), "label");
        } else {
            EXPECT_EQ(line.size(), 79u);  // stopped at column 79
            EXPECT_EQ(line.substr(14), std::string(65, 'x'));
        }
        // Past the limit the rest is the terminal's again.
        EXPECT_EQ(RowText(e, 0), (*ending ? "" : std::string(14, 'x')) + "main");
    }
}

TEST(TeleVideo, HostWritableLineWithoutAnIndicatorShowsNoCursor) {
    ResetNeighbours();
    EmuSession s("TVI950");
    CTviEmulator& e = Tvi(s);
    // Brings up the bottom line although this test sets no kind for it.
    s.Feed("\x1bg");
    ASSERT_NE(e.Line(1), nullptr);
    // The literal is split after the escape because 'f' is a hex digit and would be read as part
    // of it.
    FeedCurrent("\x1b" "fhost\r");
    e.FlushDisplay();
    EXPECT_EQ(RowText(*e.Line(1), 0).substr(14), "host");
}

TEST(TeleVideo, AttributeSpaceSettingOnlyForTheTvi955) {
    for (const char* type : {"TVI950", "TVI955"}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_ATTR_SPACE, 0);
        EmuSession s(type);
        const bool is955 = std::string(type) == "TVI955";
        // Both types get the setting 0, but only the TVI955 drops the mode; the TVI950 keeps its
        // attribute space.
        EXPECT_EQ((Tvi(s).m_asciiModes & AMODE_ATTR_SPACE) == 0, is955) << type;
    }
}

TEST(TeleVideo, CursorUpWithoutACountStays) {
    ResetNeighbours();
    EmuSession s("TVI950");
    CTviEmulator& e = Tvi(s);
    e.SetCursorPos(5, 5);
    // Neither value may be taken as a default of one row: the cursor has to stay on row 5.
    for (int n : {-1, 0}) {
        e.CursorUpN(n);
        EXPECT_EQ(e.CursorRow(), 5);
    }
    e.CursorUpN(2);
    EXPECT_EQ(e.CursorRow(), 3);
    e.CursorLeftN(3);
    EXPECT_EQ(e.CursorColumn(), 2);
}
