// Copies of the selection as text (Line and Block, history and screen) and
// blanks to tabs; the paste in paced pieces, its limits and its end on a
// disconnect; the clipboard closed while a paste runs.
#include "view_fixture.h"

#include <array>

#include "core/history.h"
#include "core/neighbours/session.h"
#include "selection.h"
#include "tnclpbrd.h"

#include <platform/internal/user_internal.h>

#include <cstring>

namespace viewtest {
// Runs copies and pastes against the real clipboard calls and checks the resulting text, the
// pieces sent to the host and the message boxes. A copy test makes a selection by Begin, Extend
// and StopTracking, or by a select-all command, then copies and reads the clipboard back. A paste
// test fills the clipboard, starts the paste and looks at the list of sent pieces, which SetUp
// empties because it outlives a test. The list is declared outside the unnamed namespace, since
// inside it the name would mean another function.
std::vector<std::string>& SentPieces();
namespace {

// Returns a marker when the clipboard cannot be opened, so a clipboard left open shows up as a
// failed comparison, and an empty string when it holds no text. The text is copied before the
// unlock, and the handle stays the clipboard's.
std::string ClipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<not open>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
}

// Emptying comes first, so that the old contents go and the new data can be set. The one byte more
// carries the terminating null that CF_TEXT needs. After SetClipboardData the memory belongs to
// the system and must not be freed here.
void SetClipboardText(const std::string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* p = static_cast<char*>(GlobalLock(mem));
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    SetClipboardData(CF_TEXT, mem);
    CloseClipboard();
}

class Clipboard : public ViewFixture {
protected:
    CSelection& Sel() { return *Split().m_pSelection; }
    void SetUp() override {
        SentPieces().clear();
        drive.AnswerMessageBoxesWith(IDOK);
        platform::user::ClearRecordedMessageBoxes();
    }
};

TEST_F(Clipboard, LineAndBlockCopiesOfADrag) {
    Open();
    Feed("row zero\r\nrow one\r\nab12345678\r\ncd12345678\r\nef12345678\r\n");
    struct Case {
        int mode;
        const char* text;
    };
    // The drag runs from column 5 down and left to column 3, and both modes take columns 3 and 5
    // as the edges. Line mode copies from column 3 of the first row through column 5 of the last,
    // with the middle row whole and no line end after it. Block mode takes columns 3 to 5 of each
    // row and ends every row with CR LF.
    for (const Case c : {Case{0, "2345678\r\ncd12345678\r\nef1234"}, Case{1, "234\r\n234\r\n234\r\n"}}) {
        emutest::SetIntSetting(24, c.mode);
        Sel().Begin(1, SELBAND_SCREEN, POINT{5, 2});
        Sel().Extend(1, SELBAND_SCREEN, POINT{3, 4});
        Sel().StopTracking(1, POINT{3, 4});
        TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
        EXPECT_EQ(ClipboardText(), c.text) << c.mode;
    }
}

TEST_F(Clipboard, BlanksBecomeTabsWhereEveryLineHasAGap) {
    // Columns 2 to 5 are blank in both lines, which makes a shared gap of four, the width asked
    // for, so each line's whole run of blanks becomes one tab.
    EXPECT_EQ(TNCLPBRD_BlanksToTabs("a     b\r\ncc    dd\r\n", 4), "a\tb\r\ncc\tdd\r\n");
    // A gap of three columns stays.
    EXPECT_EQ(TNCLPBRD_BlanksToTabs("a     b\r\ncc   dd\r\n", 4), "a     b\r\ncc   dd\r\n");
    // Each line is cut by itself, shorter ones stay as they are, and no line end is added after
    // the last.
    EXPECT_EQ(TNCLPBRD_CutLinesToWidth("abcdef\r\nab\r\nabcdefgh", 4), "abcd\r\nab\r\nabcd");
    // A tab becomes the full number of blanks wherever it stands; it does not run up to the next
    // tab stop, which would give two here.
    EXPECT_EQ(TNCLPBRD_ExpandTabs("a\tb", 3), "a   b");
    // The size of a huge expansion does not wrap.
    EXPECT_GT(TNCLPBRD_ExpandedLength(std::string(1000, '\t'), 0x7FFFFFFF), TNCLPBRD_MAX_PASTE);
}

TEST_F(Clipboard, ACopyOfHistoryAndScreenKeepsTheLinesInOrder) {
    Open();
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += std::to_string(i) + "\r\n";
    Feed(lines + "$ ");
    const int count = Split().History()->m_count;
    ASSERT_GT(count, 3);
    emutest::SetIntSetting(24, 0);
    // The selection starts two rows before the end of the history and ends on the last screen row,
    // so the copy has to cross from one to the other without losing a line or a line end.
    Sel().Begin(1, SELBAND_HISTORY, POINT{0, count - 2});
    Sel().Extend(1, SELBAND_SCREEN, POINT{2, 23});
    Sel().StopTracking(1, POINT{2, 23});
    TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
    const std::string text = ClipboardText();
    EXPECT_NE(text.find("39\r\n40\r\n$"), std::string::npos) << text;
    // Every line of the copy follows the one before.
    EXPECT_EQ(text.find("1516"), std::string::npos);
}

TEST_F(Clipboard, SelectAllBothCopiesTheHistoryThenTheScreenInOrder) {
    Open();
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += std::to_string(i) + "\r\n";
    Feed(lines + "$ ");
    emutest::SetIntSetting(24, 0);
    // Command 231 takes history and screen together, 229 below the screen alone. The 61 lines
    // leave 37 in the history of a 24-row screen, so the second copy starts with 38.
    TNCLPBRD_SelectAll(231);
    TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
    std::string expected;
    for (int i = 1; i <= 60; ++i) expected += std::to_string(i) + "\r\n";
    EXPECT_EQ(ClipboardText(), expected + "$ ") << ClipboardText();
    TNCLPBRD_SelectAll(229);
    TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
    EXPECT_EQ(ClipboardText().substr(0, 4), "38\r\n") << ClipboardText();
}

TEST_F(Clipboard, ALinePasteGoesIn512CharacterPiecesOnTimerTicks) {
    Open();
    SetClipboardText(std::string(1300, 'x'));
    TNCLPBRD_Paste(frame->m_hWnd);
    // The first piece goes out within the call itself; the others wait for the timer.
    ASSERT_EQ(SentPieces().size(), 1u);
    EXPECT_EQ(SentPieces()[0].size(), 512u);
    // The clipboard is free while the paste goes on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
    EXPECT_TRUE(TNCLPBRD_IsPasting());
    // Calls the timer's step by hand instead of waiting. 1300 characters make 512, 512 and 276,
    // and the paste ends with the last piece, without a further tick.
    TNCLPBRD_PasteStep(frame->m_hWnd, TNCLPBRD_PASTE_TIMER);
    TNCLPBRD_PasteStep(frame->m_hWnd, TNCLPBRD_PASTE_TIMER);
    ASSERT_EQ(SentPieces().size(), 3u);
    EXPECT_EQ(SentPieces()[1].size(), 512u);
    EXPECT_EQ(SentPieces()[2].size(), 276u);
    EXPECT_FALSE(TNCLPBRD_IsPasting());
}

TEST_F(Clipboard, ABlockPasteSendsLineByLineAndStopsOnADisconnect) {
    Open();
    emutest::SetIntSetting(37, 1);
    emutest::SetIntSetting(12, 10);
    SetClipboardText("one\r\ntwo\r\n" + std::string(140, 'y'));
    TNCLPBRD_Paste(frame->m_hWnd);
    // All four pieces are out when the call returns: two lines, and the 140 characters split into
    // 132 and 8.
    ASSERT_EQ(SentPieces().size(), 4u);
    EXPECT_EQ(SentPieces()[0], "one\r") << "a CR LF line end is typed as one Return";
    EXPECT_EQ(SentPieces()[2].size(), 132u);
    EXPECT_EQ(SentPieces()[3].size(), 8u);
    EXPECT_FALSE(TNCLPBRD_IsPasting());

    SentPieces().clear();
    SetClipboardText("a\r\nb\r\nc\r\n");
    // The disconnect is queued before the paste begins and runs while the paste waits between
    // lines. The first line has gone by then; the other two must not follow.
    drive.Later(0, [] { emutest::SetSessionState(0); });
    TNCLPBRD_Paste(frame->m_hWnd);
    EXPECT_EQ(SentPieces().size(), 1u);
    EXPECT_FALSE(TNCLPBRD_IsPasting());
}

TEST_F(Clipboard, TooMuchTextIsRefusedAndNothingStaysOpen) {
    Open();
    struct Case {
        std::string text;
        int flags, tab2blank;
    };
    // The first text is one character over 512 * 1024. The second is only ten tabs, but its size
    // after expansion counts, and that is far beyond 32 bits.
    const Case cases[] = {{std::string(524289, 'z'), 0, 4}, {std::string(10, '\t'), 2, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        emutest::SetIntSetting(34, c.flags);
        emutest::SetIntSetting(35, c.tab2blank);
        SetClipboardText(c.text);
        TNCLPBRD_Paste(frame->m_hWnd);
        EXPECT_TRUE(SentPieces().empty());
        EXPECT_FALSE(TNCLPBRD_IsPasting());
        // The refusal is told in a message box, and the clipboard must open again afterwards,
        // which shows that the refused paste closed it.
        const auto boxes = platform::user::RecordedMessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().text, "Too much data in the clipboard.");
        ASSERT_TRUE(OpenClipboard(nullptr));
        CloseClipboard();
    }
    // Not connected: nothing.
    emutest::SetIntSetting(34, 0);
    SetClipboardText("abc");
    emutest::SetSessionState(0);
    TNCLPBRD_Paste(frame->m_hWnd);
    EXPECT_TRUE(SentPieces().empty());
}

class ClipboardTables : public Clipboard {
protected:
    // Ends the tracking before the copy, as a released mouse button would.
    void CopyFirstThree() {
        Sel().Begin(1, SELBAND_SCREEN, POINT{0, 0});
        Sel().Extend(1, SELBAND_SCREEN, POINT{3, 0});
        Sel().StopTracking(1, POINT{3, 0});
        TNCLPBRD_Copy(Split().m_hWnd, frame->m_hWnd);
    }
};

TEST_F(ClipboardTables, TheKeyboardMapsTablesTranslateCopiesAndPastes) {
    Open();
    Feed("abc");
    std::array<BYTE, 256> toClipboard{}, toTerminal{};
    toClipboard['a'] = 'A';  // zero entries leave the character alone
    toTerminal['x'] = 'y';
    // "T2C" is used for copies and "C2T" for pastes. In "xox" only the x has an entry, so the o
    // goes through unchanged.
    frameServices.clipboardTables["T2C"] = toClipboard;
    frameServices.clipboardTables["C2T"] = toTerminal;
    // The tables come with the next emulator bound to the window.
    Split().AttachEmulator();
    CopyFirstThree();
    EXPECT_EQ(ClipboardText(), "Abc");
    SetClipboardText("xox");
    TNCLPBRD_Paste(frame->m_hWnd);
    ASSERT_FALSE(SentPieces().empty());
    EXPECT_EQ(SentPieces()[0], "yoy");
    // Without tables nothing is translated.
    frameServices.clipboardTables.clear();
    // Clearing the frame's tables does not reach those already loaded, so the emulator is attached
    // again to have them asked for anew.
    Split().AttachEmulator();
    CopyFirstThree();
    EXPECT_EQ(ClipboardText(), "abc");
}

}  // namespace
}  // namespace viewtest
