// The parser base: dispatch of complete sequences and its memory bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doubles/coreemulator.h"
#include "vt/termparser.h"
#include "vt/vtsequences.h"

namespace {

// Records each sequence operation with the parameters it would read.
class CRecordingSequences : public CVTSequences {
public:
    // Set by the fixture once the parser exists, since the parser itself takes this object's
    // address. It must be set before any byte is pushed, because Note() dereferences it.
    CTermParser* parser = nullptr;
    std::vector<std::string> calls;

    // Reads the buffer during the call, while it still holds this sequence's text as a terminated
    // string. Intermediates show up too, so ESC [1$} is recorded as "DECSASD[1$]", and a sequence
    // without parameters ends in "[]".
    void Note(const std::string& name) {
        calls.push_back(name + "[" + reinterpret_cast<const char*>(parser->Data()) + "]");
    }
    void SaveCursor() override { Note("DECSC"); }
    void RestoreCursor() override { Note("DECRC"); }
    void KeypadModeSeq(BYTE f) override { Note(std::string("keypad") + static_cast<char>(f)); }
    void IndexOrNextLine(bool index) override { Note(index ? "IND" : "NEL"); }
    void ReverseIndex() override { Note("RI"); }
    void InsertCharsSeq() override { Note("ICH"); }
    void CursorMoveSeq(BYTE f) override { Note(std::string("CU") + static_cast<char>(f)); }
    void CursorPositionSeq() override { Note("CUP"); }
    void EraseSeq(BYTE f) override { Note(std::string("E") + static_cast<char>(f)); }
    void InsertDeleteLinesSeq(BYTE f) override { Note(std::string("IL/DL") + static_cast<char>(f)); }
    void DeleteCharsSeq() override { Note("DCH"); }
    void EraseCharsSeq() override { Note("ECH"); }
    void DeviceReportSeq(BYTE f) override { Note(std::string("report") + static_cast<char>(f)); }
    void ClearTabsSeq() override { Note("TBC"); }
    // The final byte is appended directly to the name, so ESC [?25l is recorded as "model[?25]":
    // "mode" followed by 'l'.
    void SetResetModeSeq(BYTE f) override { Note(std::string("mode") + static_cast<char>(f)); }
    void MediaCopy() override { Note("MC"); }
    void SelectRendition() override { Note("SGR"); }
    void SetMarginsSeq() override { Note("DECSTBM"); }
    void SelectActiveStatusDisplay() override { Note("DECSASD"); }
    void SelectStatusDisplayType() override { Note("DECSSDT"); }
    void LineFeedWithCapture() override { Note("LF"); }
};

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        emutest::ResetNeighbours();
        session = std::make_unique<emutest::CoreSession>();
        // This parser is separate from the emulator's own. Its text still lands on the session
        // emulator's screen, while its sequence operations go to the recorder.
        parser = std::make_unique<CTermParser>(session->emulator.get(), &sequences);
        sequences.parser = parser.get();
    }
    void Push(const std::string& bytes) {
        for (char c : bytes) parser->PutByte(static_cast<BYTE>(c), 1);
    }

    std::unique_ptr<emutest::CoreSession> session;
    CRecordingSequences sequences;
    // Declared last, so it is destroyed first, while the emulator and the recorder it was given
    // still exist.
    std::unique_ptr<CTermParser> parser;
};

TEST_F(ParserTest, FinalBytesSelectTheOperationWithItsParameters) {
    struct Case {
        const char* bytes;
        const char* call;
    };
    const Case cases[] = {
        {"\x1b[1;2H", "CUP[1;2]"},    {"\x1b[5A", "CUA[5]"},     {"\x1b[?25l", "model[?25]"},
        {"\x1b[0;1m", "SGR[0;1]"},    {"\x1b[2J", "EJ[2]"},       {"\x1b[3;20r", "DECSTBM[3;20]"},
        {"\x1b[1$}", "DECSASD[1$]"},  {"\x1b[2$~", "DECSSDT[2$]"}, {"\x1b" "7", "DECSC[]"},
        {"\x1b" "D", "IND[]"},        {"\x1b" "E", "NEL[]"},      {"\x1b" "M", "RI[]"},
        {"\x1b=", "keypad=[]"},       {"\x1b[>c", "reportc[>]"},  {"\x1b[4i", "MC[4]"},
    };
    for (const Case& c : cases) {
        sequences.calls.clear();
        // Every case goes through the same parser, so a sequence left open by one would spoil the
        // next.
        Push(c.bytes);
        // Fatal, because the next line indexes the first call. The + 1 skips the ESC byte to keep
        // the message printable.
        ASSERT_EQ(sequences.calls.size(), 1u) << c.bytes + 1;
        EXPECT_EQ(sequences.calls[0], c.call);
        EXPECT_FALSE(parser->IsSequenceOpen());
    }
}

TEST_F(ParserTest, UnknownOrIncompleteFinalsDoNothing) {
    // '}' and '~' do select operations, but only with a dollar before them; bare, they do nothing.
    Push("\x1b[}\x1b[~\x1b[5z\x1b" "Z");
    EXPECT_TRUE(sequences.calls.empty());
}

TEST_F(ParserTest, ControlsInsideASequenceRunAndTheSequenceCompletes) {
    // The bell rings at once and the digits collected around it survive, giving "1;2".
    Push("\x1b[1\x07;2H");
    ASSERT_EQ(sequences.calls.size(), 1u);
    EXPECT_EQ(sequences.calls[0], "CUP[1;2]");
    EXPECT_EQ(session->window.Count(DOP_BELL), 1);
    sequences.calls.clear();
    // CAN, unlike the bell, drops the sequence, so the bytes after it are ordinary text.
    Push("\x1b[1\x18;2H");
    EXPECT_TRUE(sequences.calls.empty());
    EXPECT_EQ(emutest::RowText(*session->emulator, 0), ";2H");
}

TEST_F(ParserTest, TheByte255FlushesAndNeverReachesTheScreen) {
    Push("ab");
    // Forgets what drawing "ab" recorded, so the two operations counted below come after that
    // text.
    session->window.ops.clear();
    EXPECT_EQ(parser->PutByte(255, 0), 1);
    EXPECT_EQ(emutest::RowText(*session->emulator, 0), "ab");
    ASSERT_EQ(session->window.ops.size(), 2u);
    EXPECT_EQ(session->window.ops[1].code, DOP_FLUSH);
}

TEST_F(ParserTest, AnUnterminatedControlSequenceIsAbandonedAtTheCap) {
    Push("\x1b[");
    // Ten rounds of 1,048,576 digits push over ten million bytes, while the buffer may hold no
    // more than twice the limit.
    const std::string digits(1 << 20, '7');
    for (int i = 0; i < 10; ++i) Push(digits);
    EXPECT_LE(parser->Capacity(), 2 * PARAM_LIMIT_SEQUENCE);
    // The 'm' still ends the abandoned sequence but selects no rendition and is not printed; text
    // resumes with "ok".
    Push("mok");
    EXPECT_TRUE(sequences.calls.empty());
    EXPECT_EQ(emutest::RowText(*session->emulator, 0), "ok");
    // The next sequence is collected again from an empty buffer.
    Push("\x1b[3C");
    ASSERT_EQ(sequences.calls.size(), 1u);
    EXPECT_EQ(sequences.calls[0], "CUC[3]");
}

TEST_F(ParserTest, InboundCrToCrLfUsesTheCapturingLineFeed) {
    session->emulator->Modes(1) |= LMODE_CR_LF_RECEIVE;
    Push("\r");
    ASSERT_EQ(sequences.calls.size(), 1u);
    // Compares the name only, as the parameter text in the brackets does not matter here.
    EXPECT_EQ(sequences.calls[0].substr(0, 2), "LF");
}

TEST_F(ParserTest, TheHostToWindowsTableReplacesPrintableBytes) {
    BYTE table[256] = {};
    table[static_cast<BYTE>('@')] = 0xA7;
    emutest::SetHostToWinTable(table);
    Push("@");
    EXPECT_EQ(session->emulator->Ring()->RowAt(0)->m_pCells[0].host, 0xA7);
    // The table is a local array, so it is withdrawn before the function returns.
    emutest::SetHostToWinTable(nullptr);
}

TEST_F(ParserTest, JapaneseHostAssemblesTwoByteCharacters) {
    emutest::DbcsState() = DBCSSTATE{DBCSLANG_JAPANESE, 1, 1, 1};
    emutest::SetIntSetting(73, 2);
    Push("\x1b$B");
    EXPECT_EQ(emutest::DbcsState().hostShift, 0);
    // The two bytes form one character that takes two cells. After the shift back, 'a' takes a
    // single cell, which brings the used count to 3.
    Push("\x30\x21");
    const CScreenRow* row = session->emulator->Ring()->RowAt(0);
    EXPECT_EQ(row->m_used, 2);
    Push("\x1b(B");
    EXPECT_EQ(emutest::DbcsState().hostShift, 1);
    Push("a");
    EXPECT_EQ(row->m_used, 3);
}

}  // namespace
