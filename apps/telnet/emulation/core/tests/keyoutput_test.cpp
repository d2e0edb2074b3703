// Key output, text sending and the compose table.
#include <gtest/gtest.h>

#include <string>

#include "core/composekeyoutput.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

namespace {

class KeyOutput : public ::testing::Test {
protected:
    // The order matters: the doubles are reset first, the session is built on them, and the
    // operations its start-up posted are then dropped so that the tests see only their own.
    void SetUp() override {
        emutest::ResetNeighbours();
        session = std::make_unique<emutest::EmuSession>("VT100");
        e = session->emulator.get();
        session->window.ops.clear();
    }
    void TearDown() override { session.reset(); }

    // The length is passed along with the bytes, so codes above 0x7F go through as they are. The
    // key record is optional and tells keys apart that produce the same text.
    void Type(const std::string& text, const TVKEYRECORD* key = nullptr) {
        e->m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()), key,
                                     0, 0);
    }

    std::unique_ptr<emutest::EmuSession> session;
    // Borrowed from the session, so it is valid only until TearDown.
    CEmulator* e = nullptr;
};

// The carriage return is widened to CR LF for the host and for the echo alike, so the cursor ends
// at the start of row 1.
TEST_F(KeyOutput, NewLineModeSendsAndEchoesCrLf) {
    e->Modes(0) |= MODE_LNM;
    e->Modes(1) |= LMODE_LOCAL_ECHO;
    Type("ab\r");
    EXPECT_EQ(emutest::SentText(), "ab\r\n");
    EXPECT_EQ(emutest::RowText(*e, 0), "ab");
    EXPECT_EQ(e->CursorRow(), 1);
    EXPECT_EQ(e->CursorColumn(), 0);
}

// Local echo is not switched on here: block mode shows typed text on its own, while the host gets
// nothing.
TEST_F(KeyOutput, BlockModeEchoesButDoesNotSend) {
    e->Modes(0) |= MODE_BLOCK;
    Type("xy");
    EXPECT_EQ(emutest::SentText(), "");
    EXPECT_EQ(emutest::RowText(*e, 0), "xy");
}

TEST_F(KeyOutput, LocalOnlyShowsTheTextOnly) {
    e->Modes(1) |= LMODE_LOCAL_ONLY;
    Type("local");
    EXPECT_EQ(emutest::SentText(), "");
    EXPECT_EQ(emutest::RowText(*e, 0), "local");
}

TEST_F(KeyOutput, WithoutEchoTheScreenStaysAsItWas) {
    Type("sent");
    EXPECT_EQ(emutest::SentText(), "sent");
    EXPECT_EQ(emutest::RowText(*e, 0), "");
}

TEST_F(KeyOutput, TextThatIsNotSentEndsWithAFlush) {
    e->Modes(1) |= LMODE_LOCAL_ONLY;
    Type("z");
    // At least one flush is required and not an exact number, since painting may bring more.
    EXPECT_GE(session->window.Count(DOP_FLUSH), 1);
}

TEST_F(KeyOutput, BreakCodeSendsTheTextBeforeItThenTheBreakThenTheRest) {
    emutest::SetIntSetting(EMUSET_USE_8BIT_KEYBOARD, 1);
    // The literal is split because a hex escape takes in all hex digits that follow, and c and d
    // would become part of it.
    Type("ab\xFD" "cd");
    EXPECT_EQ(emutest::SentText(), "ab<break>cd");
}

// Same byte as in the test above but without the 8-bit keyboard setting, so it is sent unchanged.
TEST_F(KeyOutput, BreakCodeWithoutTheSettingIsAnOrdinaryByte) {
    Type("ab\xFD");
    EXPECT_EQ(emutest::SentText(), "ab\xFD");
}

TEST_F(KeyOutput, RefusedTypingBeepsAndSendsNothing) {
    // The connected bit stays on, so the beep and the missing output can come only from the
    // refusal.
    emutest::SetSessionState(TNSTATE_CONNECTED | TNSTATE_TYPING_REFUSED);
    Type("no");
    EXPECT_EQ(emutest::SentText(), "");
    EXPECT_EQ(emutest::TypingBeeps(), 1);
}

// The shift state lasts from one call to the next. SO, 0x0E, goes out before the katakana byte,
// and the B typed in a later call is preceded by SI, 0x0F, to return to the first set.
TEST_F(KeyOutput, JapaneseJisShiftsWithSoSi) {
    emutest::DbcsState() = DBCSSTATE{DBCSLANG_JAPANESE, 1, 1, 1};
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 1);
    emutest::SetIntSetting(EMUSET_JIS_SENDING, 1);
    Type("A\xB1");
    EXPECT_EQ(emutest::SentText(), "A\x0E\xB1");
    Type("B");
    EXPECT_EQ(emutest::SentText(), "A\x0E\xB1\x0F" "B");
}

TEST_F(KeyOutput, JapaneseJisShiftsWithEscapeSequences) {
    emutest::DbcsState() = DBCSSTATE{DBCSLANG_JAPANESE, 1, 1, 1};
    emutest::SetIntSetting(EMUSET_HOST_ENCODING, 2);
    Type("A\xB1");
    EXPECT_EQ(emutest::SentText(), "A\x1b(I\xB1");
    Type("\x88\x9F");
    EXPECT_EQ(emutest::SentText(), "A\x1b(I\xB1\x1b$B\x88\x9F");
}

TEST_F(KeyOutput, KeyRecordSendsItsDefinition) {
    // The second field is the length of the text, 3 for this one.
    const TVKEYRECORD key{100, 3, "key"};
    e->m_pKeyOutput->SendKeyRecord(&key);
    EXPECT_EQ(emutest::SentText(), "key");
}

// Compose sequences: each step is one key text; the bytes sent at the end.
struct COMPOSECASE {
    const char* name;
    std::vector<std::string> keys;
    int terminalKeyOfSecond;  // terminal key of the second key text, 0 none
    // Everything sent over the whole sequence, including text that passes through after a
    // cancelled compose.
    std::string sent;
};

class Compose : public KeyOutput, public ::testing::WithParamInterface<COMPOSECASE> {};

TEST_P(Compose, SendsTheComposedByte) {
    const COMPOSECASE& c = GetParam();
    for (size_t i = 0; i < c.keys.size(); ++i) {
        const std::string& text = c.keys[i];
        TVKEYRECORD key{c.terminalKeyOfSecond, static_cast<BYTE>(text.size()), text.c_str()};
        // The record goes only with index 1. Index 0 is the compose request in the cases that use
        // one, so this is the first character of the pair.
        Type(text, (i == 1 && c.terminalKeyOfSecond) ? &key : nullptr);
    }
    EXPECT_EQ(emutest::SentText(), c.sent);
}

// These two bytes begin a compose sequence and are not sent to the host themselves.
const std::string kRequest = "\xF0\x01";

// Pairs that form no character can be read as two hex digits, where PF1, PF2 and PF3 stand for A,
// B and C, keypad minus for E and keypad comma for F: 4 then PF3 gives 0x4C. The same minus from
// another key forms no pair. A carriage return or a foreign keypad sequence cancels and is sent
// itself, while an unknown pair is swallowed and the next key is ordinary again.
INSTANTIATE_TEST_SUITE_P(
    Table, Compose,
    ::testing::Values(
        COMPOSECASE{"AGrave", {kRequest, "a", "`"}, 0, "\xE0"},
        COMPOSECASE{"GraveA", {kRequest, "`", "a"}, 0, "\xE0"},
        COMPOSECASE{"QuoteBlankFirstEntryWins", {kRequest, "\"", " "}, 0, "\""},
        COMPOSECASE{"Pf1Pf2Hex", {kRequest, "\x1bOP", "\x1bOQ"}, 0, "\xAB"},
        COMPOSECASE{"FourPf3Hex", {kRequest, "4", "\x1bOR"}, 0, "\x4C"},
        COMPOSECASE{"FourOneHex", {kRequest, "4", "1"}, 0, "\x41"},
        COMPOSECASE{"OneFourIsHexNotAFraction", {kRequest, "1", "4"}, 0, "\x14"},
        COMPOSECASE{"KeypadMinusFive", {kRequest, "-", "5"}, TERMKEY_KEYPAD_MINUS, "\xE5"},
        COMPOSECASE{"MainMinusFiveIsNoPair", {kRequest, "-", "5"}, 100, ""},
        COMPOSECASE{"KeypadCommaHex", {kRequest, ",", "1"}, TERMKEY_KEYPAD_COMMA, "\xF1"},
        COMPOSECASE{"CarriageReturnCancels", {kRequest, "a", "\r"}, 0, "\r"},
        COMPOSECASE{"UnknownPairSendsNothing", {kRequest, "x", "q", "z"}, 0, "z"},
        COMPOSECASE{"CapitalIWithTheBar", {kRequest, "|", "'"}, 0, "\xCD"},
        COMPOSECASE{"OneText", {"\xF0\x01" "e'" "x"}, 0, "\xE9x"},
        COMPOSECASE{"PlainTextPassesThrough", {"hello"}, 0, "hello"},
        COMPOSECASE{"OtherKeypadSequenceCancels", {kRequest, "\x1bOA"}, 0, "\x1bOA"}),
    [](const ::testing::TestParamInfo<COMPOSECASE>& info) { return std::string(info.param.name); });

TEST(ComposeTable, EveryPairIsFoundInEitherOrder) {
    // No emulator is given, since Lookup is exercised directly on the pending pair and the table.
    CComposeKeyOutput out(nullptr);
    int entries = 0;
    for (const COMPOSEENTRY* e = CComposeKeyOutput::LoadTable(); e->first && e->second; ++e) {
        ++entries;
        BYTE a = 0, b = 0;
        // Fills the pending pair by hand, skipping the key handling that normally collects it. The
        // table ends at an entry with a zero in either position.
        out.m_pending[0] = e->first;
        out.m_pending[1] = e->second;
        ASSERT_TRUE(out.Lookup(&a));
        out.m_pending[0] = e->second;
        out.m_pending[1] = e->first;
        ASSERT_TRUE(out.Lookup(&b));
        // Compares the two orders with each other and not with the entry's own byte, because an
        // earlier entry for the same pair may win.
        EXPECT_EQ(a, b) << std::hex << int(e->first) << " " << int(e->second);
    }
    // Guards against a table cut short by a stray zero; adding or removing an entry means changing
    // this number.
    EXPECT_EQ(entries, 141);
}

}  // namespace
