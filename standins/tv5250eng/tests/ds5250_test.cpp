// The 5250 data stream on its own: records with their header in, rows,
// cursor and replies out.
#include "ds5250.h"

#include "records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hosteng {
namespace {

using hosttest::Hex;
using hosttest::R;

// A record from the host: the header with `opcode`, then the data.
std::string Record(const std::string& data, uint8_t opcode = 3) {
    const std::string d = R(data);
    return Ds5250::Header(d.size(), opcode) + d;
}

// A screen with two input fields: row 6 column 53 (10 long), row 7 column 53.
const char kScreen[] =
    "04 40 04 11 00 18 11 06 11 'User' 11 06 34 1D 40 00 24 00 0A 11 07 34 1D 40 00 24 00 0A 13 06 35 04 52 00 00";

class Ds5250Test : public ::testing::Test {
protected:
    void Host(const std::string& data, uint8_t opcode = 3) { ds.HostRecord(Record(data, opcode), replies); }
    void Press(KeyKind kind, int number = 0) {
        KeyEvent k;
        k.kind = kind;
        k.number = number;
        ds.Key(k, sent);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            KeyEvent k;
            k.ch = static_cast<uint8_t>(c);
            ds.Key(k, sent);
        }
    }
    // The data of a record to the host, after its header.
    static std::string Data(const std::string& record) { return Hex(record.substr(10)); }
    Ds5250 ds;
    std::vector<std::string> replies, sent;
};

TEST_F(Ds5250Test, FieldsTypedAndSentWithTheAid) {
    Host(kScreen);
    EXPECT_EQ(ds.RowText(5).substr(16, 4), "User");
    EXPECT_EQ(ds.CursorRow(), 5);
    EXPECT_EQ(ds.CursorColumn(), 52);
    Type("al");
    Press(KeyKind::Tab);
    Type("x");
    Press(KeyKind::Enter);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0].substr(0, 10)), "00 16 12 A0 00 00 04 00 00 03");
    EXPECT_EQ(Data(sent[0]), "07 36 F1 11 06 35 81 93 11 07 35 A7");
    EXPECT_TRUE(ds.KeyboardLocked());
    Host("04 11 00 08");
    EXPECT_FALSE(ds.KeyboardLocked());
}

// A non-display field (attribute 27, a password's) shows nothing of what is
// typed into it, nor does non-display text; the host still gets the field.
TEST_F(Ds5250Test, NonDisplayFieldsAndTextShowBlanks) {
    Host("04 40 04 11 00 18 11 06 11 'Password' 11 06 34 1D 40 00 27 00 0A 11 09 02 27 'secret' 20 'shown' "
         "13 06 35 04 52 00 00");
    Type("pw");
    EXPECT_EQ(ds.RowText(5).substr(52, 4), "    ");
    EXPECT_EQ(ds.RowText(5).substr(16, 8), "Password");
    EXPECT_EQ(ds.Look(5, 52), CellLook::Hidden);
    EXPECT_EQ(ds.RowText(8).substr(2, 13), "       shown ");
    EXPECT_EQ(ds.Look(8, 3), CellLook::Hidden);
    EXPECT_EQ(ds.Look(8, 10), CellLook::Normal);
    Press(KeyKind::Enter);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Data(sent[0]), "06 37 F1 11 06 35 97 A6");
}

// Input fields show where they are (attribute 24 underlines, 21 reverses);
// a non-display field shows nothing.
TEST_F(Ds5250Test, UnderlinedAndReversedFieldsAndText) {
    Host("04 40 04 11 00 18 11 06 34 1D 40 00 24 00 0A 11 07 34 1D 40 00 27 00 0A 11 09 02 21 'rev' 20 'plain' "
         "13 06 35 04 52 00 00");
    EXPECT_EQ(ds.Highlight(5, 52), kHighlightUnderline);
    EXPECT_EQ(ds.Highlight(5, 61), kHighlightUnderline);
    EXPECT_EQ(ds.Highlight(5, 62), 0);  // past the field
    EXPECT_EQ(ds.Highlight(6, 52), 0);
    EXPECT_EQ(ds.Highlight(8, 3), kHighlightReverse);
    EXPECT_EQ(ds.Highlight(8, 8), 0);
}

TEST_F(Ds5250Test, FunctionAndRollKeys) {
    struct Case {
        KeyKind kind;
        int number;
        uint8_t aid;
    };
    const Case cases[] = {{KeyKind::Function, 1, 0x31}, {KeyKind::Function, 12, 0x3C}, {KeyKind::Function, 13, 0xB1},
                          {KeyKind::Function, 24, 0xBC}, {KeyKind::RollUp, 0, 0xF5},    {KeyKind::RollDown, 0, 0xF4}};
    for (const Case& c : cases) {
        Ds5250 d;
        std::vector<std::string> r, out;
        d.HostRecord(Record(kScreen), r);
        KeyEvent k;
        k.kind = c.kind;
        k.number = c.number;
        d.Key(k, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(static_cast<uint8_t>(out[0][12]), c.aid);
    }
}

TEST_F(Ds5250Test, ReadsAnsweredAtOnce) {
    Host(kScreen);
    Type("q");
    Host("04 72");  // read immediate: every input field, no AID
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Data(replies[0]), "06 36 00 11 06 35 98");
    Host("04 42 00 00");  // read input fields: the next AID sends all fields
    Press(KeyKind::Enter);
    EXPECT_EQ(Data(sent.back()), "06 36 F1 11 06 35 98 11 07 35");
    Host("04 62");  // read screen: the cells
    EXPECT_EQ(replies.back().size(), 10u + 24u * 80u);
}

// The usual answer to a bad entry: the error line and a read in one record,
// after the Enter that locked the keyboard. Reset gives the keyboard back.
TEST_F(Ds5250Test, ErrorCodeWithAReadAfterAnAidUnlocksAtReset) {
    Host(kScreen);
    Type("al");
    Press(KeyKind::Enter);
    ASSERT_TRUE(ds.KeyboardLocked());
    Host("04 21 'Bad user' 04 52 00 00");
    EXPECT_TRUE(ds.KeyboardLocked());
    EXPECT_EQ(ds.OperatorLine().substr(0, 4), "X II");
    Press(KeyKind::Reset);
    EXPECT_FALSE(ds.KeyboardLocked());
    EXPECT_EQ(ds.RowText(23).substr(0, 8), "        ");
    Type("x");
    EXPECT_EQ(ds.RowText(5).substr(52, 3), "alx");
}

TEST_F(Ds5250Test, ErrorCodeLocksUntilReset) {
    Host(kScreen);
    Host("04 21 'Bad user'");
    EXPECT_TRUE(ds.KeyboardLocked());
    EXPECT_EQ(ds.RowText(23).substr(0, 8), "Bad user");
    Type("z");
    EXPECT_EQ(ds.RowText(5).substr(52, 1), " ");
    Press(KeyKind::Reset);
    EXPECT_FALSE(ds.KeyboardLocked());
    // Typing outside a field is an error of its own.
    ds.MoveCursor(0, 0);
    Type("z");
    EXPECT_TRUE(ds.KeyboardLocked());
}

TEST_F(Ds5250Test, SaveAndRestoreScreen) {
    Host(kScreen);
    Type("abc");
    Host("04 02");
    ASSERT_EQ(replies.size(), 1u);
    const std::string saved = replies[0];
    Host("04 40 04 11 00 08 'OTHER'");
    EXPECT_EQ(ds.RowText(0).substr(0, 5), "OTHER");
    // The host sends the saved stream back as it got it.
    std::vector<std::string> r;
    ds.HostRecord(saved, r);
    EXPECT_EQ(ds.RowText(5).substr(16, 4), "User");
    EXPECT_EQ(ds.RowText(5).substr(52, 3), "abc");
    EXPECT_EQ(ds.CursorColumn(), 55);
    Press(KeyKind::Enter);
    EXPECT_EQ(Data(sent.back()), "06 38 F1 11 06 35 81 82 83");
}

TEST_F(Ds5250Test, RepeatEraseAndBrokenRecords) {
    Host("04 40 04 11 00 08 11 02 01 02 02 05 5C 11 02 03 03 02 04 01 00");
    EXPECT_EQ(ds.RowText(1).substr(0, 6), "**    ");
    const char* broken[] = {"", "04", "04 11", "04 11 00 08 11 01", "04 11 00 08 11 FF FF 'X'", "04 11 00 08 1D 40",
                            "04 11 00 08 1D 40 00 24 FF FF", "04 11 00 08 02 19 51 40", "04 F3 FF FF", "04 21 13"};
    for (const char* b : broken) {
        Ds5250 d;
        std::vector<std::string> r, out;
        d.HostRecord(Record(b), r);
        d.HostRecord(R(b), r);  // without a header: not a record
        KeyEvent k;
        k.ch = 'a';
        d.Key(k, out);
        EXPECT_EQ(d.Rows(), 24) << b;
    }
}

}  // namespace
}  // namespace hosteng
