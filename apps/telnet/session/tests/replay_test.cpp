// The log replay: its line format, block by block through the send path, the
// end-of-file question, and a trace file rebuilding a screen in local mode.
#include "testframe.h"

#include "tndebug.h"
#include "tnreplay.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Feeds the lines to a fresh block parser and collects each piece it hands to the callback.
// Reading stops at the first end of block, so later lines are never seen. With endOfFile true,
// Flush then hands over what the block still holds, as when the file runs out; with false, only
// what AddLine itself gives out is returned.
std::vector<std::string> Parse(const std::vector<std::string>& lines, bool endOfFile = true) {
    std::vector<std::string> blocks;
    TnReplayBlock block([&](const BYTE* data, int length) {
        blocks.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    });
    block.Reset();
    for (const std::string& line : lines) {
        if (block.AddLine(line.c_str()) == TnReplayBlock::EndOfBlock) break;
    }
    if (endOfFile) block.Flush();
    return blocks;
}

// Each case pairs input lines with the pieces expected. In the odd digit case "<41 4" gives 0x41
// and leaves a 4 waiting, "<2 43" completes it to 0x42 and adds 0x43, so ABC comes out. The
// printable column case ends in AB on purpose: those are hex digits too, so reading the column
// would add a byte 0xAB.
TEST(ReplayLines, EachFormGivesItsBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> blocks;
    } cases[] = {
        {"hex pairs on two lines, ended by an empty line", {"<41 42 43", "<0D", "", "<44"}, {"ABC\r"}},
        {"literal text after <@", {"<@hello"}, {"hello"}},
        {"literal text after @ alone", {"  @a b"}, {"a b"}},
        {"a dump line's printable column is not read", {"<41 42                          AB"}, {"AB"}},
        {"an odd digit is completed by the next line", {"<41 4", "<2 43"}, {"ABC"}},
        {"comments and sent data never reach the block", {"; 41", "# 41", ">41", "  >41", "<42"}, {"B"}},
        {"keyboard dump lines are replayed", {"%41 0d"}, {"A\r"}},
        {"lower and upper case digits", {"<aB Cd"}, {"\xab\xcd"}},
        {"other characters are ignored", {"<4x1 zz42"}, {"AB"}},
        {"an empty line before any data adds nothing", {"", "<41", ""}, {"A"}},
        {"a file of nothing sends nothing", {";", ""}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.lines), c.blocks) << c.what;
}

// 20 lines of 30 pairs make 600 bytes, which must come out as 512 and then 88. Parse runs without
// the flush, so the last 88 bytes can only have been released by the empty line.
TEST(ReplayLines, ALongBlockGoesOutIn512BytePieces) {
    std::vector<std::string> lines;
    // 600 bytes as 20 lines of 30 pairs "41 41 ... 41".
    for (int i = 0; i < 20; ++i) {
        std::string line = "<";
        for (int j = 0; j < 30; ++j) line += j ? " 5A" : "5A";
        lines.push_back(line);
    }
    lines.push_back("");
    const std::vector<std::string> blocks = Parse(lines, false);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], std::string(512, 'Z'));
    EXPECT_EQ(blocks[1], std::string(88, 'Z'));
}

// A connection that keeps what is sent.
std::string& Sent() {
    // One string serves every test in the process, so SetUp has to clear it before a test compares
    // what was sent.
    static std::string s;
    return s;
}
// Stands in for the connection's write and leaves the count as it was. A call without data or
// count records nothing but still returns 1.
int RecordWrite(HWND, TNCONNECTION*, const BYTE* data, int* count) {
    if (data && count) Sent().append(reinterpret_cast<const char*>(data), static_cast<size_t>(*count));
    return 1;
}
// The connection is a member of the fixture and not a heap object, so there is nothing to release
// here.
int RecordFree(HWND, TNCONNECTION*, int) { return 1; }

// Runs the player against a connection that exists only as a struct with Write and Free filled in.
// The frame supplies the dialog and question answers, which a test sets before the call that will
// ask for them.
class Replay : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Sent().clear();
        line.Write = RecordWrite;
        line.Free = RecordFree;
        session->connection = &line;
        // No real connect takes place, so the flag is set by hand; without it TNPLAYER_PlayLog
        // returns 0 before it opens a dialog.
        TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
        tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/.folder", "");
    }
    // The player is stopped and its file closed while the connection is still in place. The
    // session's pointer is then taken back before the base teardown, because it points into this
    // fixture. TNS_LOCAL is cleared as well, for the test that replays in local mode.
    void TearDown() override {
        TNPLAYER_StopPlay(window);
        TNPLAYER_CloseFile();
        session->connection = nullptr;
        TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED | TNS_LOCAL);
        // Names are found whatever their case: a file left here would be
        // the one a later test of this process writes under its own name.
        for (const std::string& name : chosen) unlink((tvtest::DriveC() + "/TEST/" + name).c_str());
        FrameTest::TearDown();
    }
    // Writes the file and has the open dialog choose it.
    void Choose(const std::string& name, const std::string& text) {
        // The name is remembered so that TearDown can delete the file.
        chosen.push_back(name);
        tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/" + name, text);
        frame.openFileAnswer = "C:\\TEST\\" + name;
        frame.openFileChosen = 1;
    }
    // Sends command 1912 to the replay window through the handler the frame was given. A failed
    // assertion here leaves only this helper, not the calling test.
    void Press() {
        ASSERT_NE(frame.logCommand, nullptr);
        frame.logCommand(session->replayWindow, 1912);
    }

    TNCONNECTION line{};
    std::vector<std::string> chosen;
};

// The first block is 41 42 43 and 0D, 4 bytes, ended by the empty line. The second skips the ">"
// line and holds "hello", 5 bytes, ended by the end of the file. Only the press after that finds
// no data and asks the question, so the totals are 2 buffers and 9 bytes.
TEST_F(Replay, EachPressSendsOneBlockAndTheEndAsksToPlayAgain) {
    Choose("two.log", "; a trace\r\n<41 42 43\r\n<0D\r\n\r\n>78 79\r\n<@hello\r\n");
    ASSERT_EQ(TNPLAYER_PlayLog(window), 1);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_REPLAY), 1u);
    EXPECT_NE(frame.logText.find("[Opened Play File: C:\\TEST\\two.log]\r\n"), std::string::npos);

    Press();
    EXPECT_EQ(Sent(), "ABC\r");
    EXPECT_NE(frame.logText.find("<41 42 43\r\n<0D\r\n\r\n[Buf: 1, Len: 4]\r\n"), std::string::npos) << frame.logText;
    Press();
    EXPECT_EQ(Sent(), "ABC\rhello") << "the file's end sends what the block holds";
    EXPECT_NE(frame.logText.find("[Buf: 2, Len: 5]"), std::string::npos);
    EXPECT_TRUE(frame.questions.empty());

    // Emptied so that the exact comparison below sees only what this one press writes.
    frame.logText.clear();
    frame.questionAnswer = IDYES;
    Press();
    ASSERT_EQ(frame.questions.size(), 1u);
    EXPECT_EQ(frame.questions[0], "End of Data - Continue playing  this file?");
    EXPECT_EQ(frame.logText, "[Total Buffers: 2, Total Bytes: 9]\r\n\r\n[EOF: C:\\TEST\\two.log]\r\n");
    EXPECT_EQ(Sent(), "ABC\rhello") << "the question step sends nothing";

    frame.logText.clear();
    Press();
    EXPECT_EQ(Sent(), "ABC\rhelloABC\r") << "Yes starts again from the first line";
    EXPECT_NE(frame.logText.find("[Buf: 1, Len: 4]"), std::string::npos) << "with the counters at 0";

    // This press sends the second block again and reaches the end; the question comes with the
    // next one.
    Press();
    frame.questionAnswer = IDNO;
    // The dialog that follows the No is cancelled, so no new file takes the old one's place and
    // the name and the replay flag stay empty.
    frame.openFileChosen = 0;
    const int dialogs = frame.openDialogs;
    Press();
    EXPECT_EQ(frame.openDialogs, dialogs + 1) << "No closes the file and asks for the next";
    EXPECT_STREQ(TNPLAYER_FileName(), "");
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_REPLAY), 0u);
}

TEST_F(Replay, TheChosenNameKeepsItsCase) {
    Choose("Trace.LOG", "<41\r\n");
    ASSERT_EQ(TNPLAYER_PlayLog(window), 1) << "a lower-cased name would name no file here";
    EXPECT_STREQ(TNPLAYER_FileName(), "C:\\TEST\\Trace.LOG");
    Press();
    EXPECT_EQ(Sent(), "A");
}

// Walks through the refusals in the order the player meets them: no connection, no chosen name, no
// file, no window. Each step leaves state that the next one relies on.
TEST_F(Replay, NothingIsPlayedWhenItCannotBe) {
    Choose("one.log", "<41\r\n");
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED);
    EXPECT_EQ(TNPLAYER_PlayLog(window), 0) << "not connected";
    EXPECT_EQ(frame.openDialogs, 0);
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);

    frame.openFileChosen = 0;
    EXPECT_EQ(TNPLAYER_PlayLog(window), 0) << "cancelled";
    frame.openFileChosen = 1;
    frame.openFileAnswer = "";
    EXPECT_EQ(TNPLAYER_PlayLog(window), 0) << "an empty name";

    frame.openFileAnswer = "C:\\TEST\\missing.log";
    EXPECT_EQ(TNPLAYER_PlayLog(window), 0) << "a file that cannot be opened";
    EXPECT_STREQ(TNPLAYER_FileName(), "C:\\TEST\\missing.log") << "the name is kept to try again";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_REPLAY), 0u);
    // The file now exists under the name the player kept, so the next call can open it without a
    // dialog.
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/missing.log", "<42\r\n");
    // Taken before the call, so that an unchanged count shows the kept name was used.
    const int dialogs = frame.openDialogs;
    frame.logWindowFails = true;
    EXPECT_EQ(TNPLAYER_PlayLog(window), 0) << "no replay window";
    EXPECT_EQ(frame.openDialogs, dialogs);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_REPLAY), 1u) << "the file stays open";
    frame.logWindowFails = false;
    // Goes on with the file left open by the failed window. The B sent below comes from
    // missing.log; one.log would have given A.
    ASSERT_EQ(TNPLAYER_PlayLog(window), 1);
    Press();
    EXPECT_EQ(Sent(), "B");

    TNPLAYER_StopPlay(window);
    EXPECT_EQ(frame.logDestroyed, 1);
    EXPECT_EQ(session->replayWindow, nullptr);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_REPLAY), 0u);
}

// Choose is not called, so the file can only come from the PlayFile setting.
TEST_F(Replay, TheSettingNamesTheFileWithoutADialog) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/set.log", "<43\r\n");
    UseConfigFile("PLAY.CFG", "[TELNET]\r\nPlayFile=C:\\TEST\\set.log\r\n");
    ASSERT_EQ(TNPLAYER_PlayLog(window), 1);
    EXPECT_EQ(frame.openDialogs, 0);
    Press();
    EXPECT_EQ(Sent(), "C");
}

}  // namespace

namespace {

// A trace of received screen data, written by the trace, replayed
// in local mode, draws that screen again without a host.
TEST_F(Replay, ATraceReplayedInLocalModeRebuildsTheScreen) {
    const int vt100 = EMU_VT100;
    PORTING_SetSetting(TNSET_EMULATION, &vt100);
    // The emulator is made anew after the setting is stored, so that it is a VT100 that reads the
    // recorded sequences.
    EMINIT_RecreateEmulator();
    ASSERT_TRUE(TNEMU_Exists());
    TN_SessionFlags(nullptr, TNSF_SET, TNS_LOCAL);

    // Clears the screen, homes the cursor and then mixes bold and reverse text, so a lost or
    // reordered byte would show in the rebuilt rows.
    const std::string screen = "\x1b[2J\x1b[H\x1b[1mFirst row\x1b[0m\r\nSecond \x1b[7mrow\x1b[0m of the recorded screen\r\n";
    // Recorded by the trace as a line's reads record it: received chunks
    // and a sent reply between them.
    TNDEBUG_StartTrace(window, "C:\\TEST\\screen.log");
    ASSERT_TRUE(session->traceWindow);
    // The 20 bytes are 4 for the clear, 3 for home, 4 for bold and 9 for "First row". The cut
    // therefore falls just before the sequence that ends bold, and the second chunk carries the
    // rest.
    TNDEBUG_TraceData(1, screen.data(), 20);
    TNDEBUG_TraceData(2, "\r", 1);
    TNDEBUG_TraceData(1, screen.data() + 20, static_cast<int>(screen.size() - 20));
    // The trace is ended before its file is read back.
    DestroyWindow(session->traceWindow);
    TNDEBUG_StopTrace(window);
    const std::string trace = tvtest::ReadHostFile(tvtest::DriveC() + "/TEST/screen.log");
    // These four bytes are ESC [ 2 J, the start of the recorded screen, written as a received
    // line.
    ASSERT_NE(trace.find("<1B 5B 32 4A"), std::string::npos) << trace;
    Choose("screen.log", trace);
    ASSERT_EQ(TNPLAYER_PlayLog(window), 1);
    // A single press has to rebuild the whole screen, so the sent reply between the two chunks
    // must not end the block.
    Press();
    EXPECT_TRUE(Sent().empty()) << "local mode: nothing reaches the host";
    EXPECT_TRUE(ScreenHas("First row")) << TNEMU_ScreenText();
    EXPECT_TRUE(ScreenHas("Second row of the recorded screen")) << TNEMU_ScreenText();
}

}  // namespace
