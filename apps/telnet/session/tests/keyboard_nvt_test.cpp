// NVT line mode: typed text is edited and echoed locally and goes to the
// host a line at a time.
#include "keyboardtest.h"

#include "core/rowring.h"
#include "core/screenrow.h"

#include <platform/win32.h>

namespace kbtest {
namespace {

class NvtMode : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        // Needs the session the base class has set up. Each test thus starts in NVT mode, and
        // those that want another state leave it first.
        KEYBOARD_EnterNvtMode(mainWindow);
    }
    std::string Row0() {
        CScreenRow* r = g_pCurrentEmulator->Ring()->RowAt(0);
        std::string buf(static_cast<size_t>(r->Capacity()) + 2, ' ');
        // The text is cut to the length GetPaddedText reports, then trailing blanks are dropped.
        // An empty row gives "", and blanks typed at the end of a line do not show in a
        // comparison.
        buf.resize(static_cast<size_t>(r->GetPaddedText(buf.data(), 0, r->Capacity(), false, true)));
        while (!buf.empty() && buf.back() == ' ') buf.pop_back();
        return buf;
    }
};

TEST_F(NvtMode, ALineIsEchoedAndSentWhenItEnds) {
    EXPECT_TRUE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE));
    EXPECT_EQ(TerminalType(), "NVT");
    drive.Type("ls");
    EXPECT_EQ(peer.Received(), "");
    EXPECT_EQ(Row0(), "ls");
    SetSetting(39, 1);  // Backspace sends BS, which the line takes as its own
    KEYBOARD_ApplyKeyModes(mainWindow);
    Press(VK_BACK);
    drive.Type("x\r");
    std::vector<size_t> chunks;
    // "ls" loses its 's' to Backspace and gains 'x', and Enter goes out as CR LF. The single chunk
    // of 4 bytes shows that the line left in one send.
    EXPECT_EQ(peer.Received(&chunks), "lx\r\n");
    EXPECT_EQ(chunks, std::vector<size_t>{4});
}

TEST_F(NvtMode, ALongTypedLineIsEchoedEditedAndSentWholeWithItsEnd) {
    FromHost("\033[?7h");  // the echo wraps, so its length shows in the cursor
    std::string line;
    for (int i = 0; i < 511; ++i) line += static_cast<char>('a' + i % 26);
    drive.Type(line);
    // On 80 columns the 511 characters end in row 6, column 31: 6 * 80 + 31 = 511.
    EXPECT_EQ(g_pCurrentEmulator->CursorRow() * 80 + g_pCurrentEmulator->CursorColumn(), 511);
    EXPECT_EQ(peer.Received(), "") << "nothing goes out before the line ends";
    // Backspace reaches back past the first few hundred characters.
    SetSetting(39, 1);
    KEYBOARD_ApplyKeyModes(mainWindow);
    Press(VK_BACK);
    drive.Type("!\r");
    std::vector<size_t> chunks;
    // Backspace takes the last of the 511 characters and '!' replaces it: 510 + 1 + CR LF makes
    // the 513 bytes of the one chunk.
    EXPECT_EQ(peer.Received(&chunks), line.substr(0, 510) + "!\r\n");
    EXPECT_EQ(chunks, std::vector<size_t>{513});
}

TEST_F(NvtMode, ALineBeyondWhatIsHeldGoesOutInPiecesWithNothingLost) {
    std::string line;
    // Twice the line size plus 5 overfills the held line more than once and leaves a rest that
    // does not fill it. The call still reports every character as taken, and the line feed sends
    // what is left.
    for (int i = 0; i < KEYBOARD_NVT_LINE * 2 + 5; ++i) line += static_cast<char>('0' + i % 10);
    EXPECT_EQ(KEYBOARD_NvtLineInput(line.data(), static_cast<int>(line.size())), static_cast<int>(line.size()));
    KEYBOARD_NvtLineInput("\n", 1);
    EXPECT_EQ(peer.Received(), line + "\n");
}

TEST_F(NvtMode, BackspaceOnAnEmptyLineStillEchoesBackspaceSpaceBackspace) {
    FromHost("xy");
    // The line is empty, so the 'y' erased on the screen is the host's own text. The later line
    // feed arrives alone, which shows that the backspace was not queued for sending.
    KEYBOARD_NvtLineInput("\b", 1);
    EXPECT_EQ(Row0(), "x");
    EXPECT_EQ(g_pCurrentEmulator->CursorColumn(), 1);
    KEYBOARD_NvtLineInput("\n", 1);
    EXPECT_EQ(peer.Received(), "\n");
}

TEST_F(NvtMode, LeavingFreesTheLineAndShowsTheEmulation) {
    KEYBOARD_NvtLineInput("abc", 3);
    KEYBOARD_LeaveNvtMode(mainWindow);
    EXPECT_FALSE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE));
    EXPECT_EQ(TerminalType(), "VT100");
    drive.Type("d");
    // "abc" was still unsent when the mode ended. It is dropped, not flushed, so 'd' arrives by
    // itself and at once, without a line end.
    EXPECT_EQ(peer.Received(), "d");
}

TEST_F(NvtMode, NvtDisplayAloneGetsALineWhenTypedInto) {
    // Leaves the mode that SetUp entered, so that the line is created by the typing and not left
    // over.
    KEYBOARD_LeaveNvtMode(mainWindow);
    KEYBOARD_ShowNvtMode(mainWindow);
    drive.Type("hi\r");
    EXPECT_EQ(peer.Received(), "hi\r\n");
    KEYBOARD_HideNvtMode(mainWindow);
    EXPECT_FALSE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE));
}

TEST_F(NvtMode, WaitingForACallKeepsNvtModeOff) {
    KEYBOARD_LeaveNvtMode(mainWindow);
    SetSetting(45, 1);
    KEYBOARD_EnterNvtMode(mainWindow);
    EXPECT_FALSE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE));
}

TEST_F(NvtMode, LineModeShowsItselfAndItsMenuItemIsUncheckedOnLeaving) {
    HMENU menu = CreateMenu();
    // The item starts out checked by the test itself; otherwise the final check would pass even if
    // leaving line mode did not touch the menu.
    AppendMenuA(menu, MF_STRING | MF_CHECKED, IDM_TELNET_OPTION, "Line mode");
    SetMenu(mainWindow, menu);
    KEYBOARD_EnterLineMode(mainWindow);
    EXPECT_EQ(TerminalType(), "LMODE");
    KEYBOARD_LeaveNvtMode(mainWindow);
    KEYBOARD_LeaveLineMode(mainWindow);
    EXPECT_EQ(GetMenuState(menu, IDM_TELNET_OPTION, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(TerminalType(), "VT100");
}

}  // namespace
}  // namespace kbtest
