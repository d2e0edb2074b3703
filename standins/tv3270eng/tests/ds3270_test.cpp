// The 3270 data stream on its own: records in, rows, cursor and replies out.
#include "ds3270.h"

#include "records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hosteng {
namespace {

using hosttest::Hex;
using hosttest::R;

// The sign-on screen of the scripted host: USERID field at row 2, column 13.
const char kSignOn[] = "F5 C3 11 40 40 1D F8 'TITLE' 11 C2 60 1D F0 'USERID ===>' 1D 40 13 11 C2 F6 1D F0";

class Ds3270Test : public ::testing::Test {
protected:
    void Host(const std::string& spec) { ds.HostRecord(R(spec), replies); }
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
    Ds3270 ds;
    std::vector<std::string> replies, sent;
};

TEST_F(Ds3270Test, WriteOrdersPlaceTextFieldsAndCursor) {
    struct Case {
        const char* what;
        const char* record;
        int row;
        const char* text;  // at column 0 of `row`
        int cursorRow, cursorColumn;
    };
    const Case cases[] = {
        {"SBA and IC", "F5 C2 11 C1 50 'HI' 13", 1, "HI      ", 1, 2},
        {"14-bit address", "F5 C2 11 00 A0 'AB' 13", 2, "AB  ", 2, 2},
        {"RA up to an address", "F5 C2 11 40 40 3C 40 C5 5C 13", 0, "*****   ", 0, 5},
        {"RA with GE", "F5 C2 3C 40 C3 08 AD", 0, "\xDD\xDD\xDD ", 0, 0},
        {"SF shows as a blank", "F5 C2 1D F0 'X' 1D 40 'Y'", 0, " X Y", 0, 0},
        {"non-display field hides its text", "F5 C2 1D 4C 'SECRET' 1D F0", 0, "        ", 0, 0},
        {"SFE with a field attribute", "F5 C2 29 02 C0 F0 42 F2 'Z'", 0, " Z", 0, 0},
        {"SA then text", "F5 C2 28 42 F2 'Q'", 0, "Q ", 0, 0},
        {"unknown command ignored", "99 C2 'NO'", 0, "  ", 0, 0},
    };
    for (const Case& c : cases) {
        Ds3270 d;
        std::vector<std::string> r;
        d.HostRecord(R(c.record), r);
        EXPECT_EQ(d.RowText(c.row).substr(0, std::string(c.text).size()), c.text) << c.what;
        EXPECT_EQ(d.CursorRow(), c.cursorRow) << c.what;
        EXPECT_EQ(d.CursorColumn(), c.cursorColumn) << c.what;
    }
}

TEST_F(Ds3270Test, HostColoursOfFieldsAndCharacters) {
    // A red field (SFE), then a character set yellow (SA), then plain text.
    Host("F5 C3 29 02 C0 F0 42 F2 'R' 28 42 F6 'Y' 28 00 00 'N' 1D F0 'P'");
    EXPECT_EQ(ds.HostColor(0, 1), 0xF2);
    EXPECT_EQ(ds.HostColor(0, 2), 0xF6);
    EXPECT_EQ(ds.HostColor(0, 3), 0xF2);  // the field's colour again
    EXPECT_EQ(ds.HostColor(0, 5), 0);     // a field without colour
    EXPECT_EQ(ds.HostColor(30, 0), 0);
}

TEST_F(Ds3270Test, HighlightingOfFieldsAndCharacters) {
    // An underscored field (SFE), a reversed character (SA), a field without
    // highlighting and an underscored non-display field.
    Host("F5 C3 29 02 C0 40 41 F4 'U' 28 41 F2 'R' 28 00 00 'N' 1D 40 'P' 29 02 C0 4C 41 F4 'H'");
    EXPECT_EQ(ds.Highlight(0, 1), kHighlightUnderline);
    EXPECT_EQ(ds.Highlight(0, 2), kHighlightReverse);
    EXPECT_EQ(ds.Highlight(0, 3), kHighlightUnderline);  // the field's again
    EXPECT_EQ(ds.Highlight(0, 5), 0);
    EXPECT_EQ(ds.Highlight(0, 7), 0);  // nothing of a hidden field shows
    EXPECT_EQ(ds.Highlight(30, 0), 0);
}

TEST_F(Ds3270Test, TypedFieldGoesBackAsReadModified) {
    Host(kSignOn);
    EXPECT_EQ(ds.RowText(2).substr(0, 13), " USERID ===> ");
    Type("alice");
    Press(KeyKind::Enter);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0]), "7D C2 F2 11 C2 6D 81 93 89 83 85");
    // The host has the keyboard until it restores it.
    EXPECT_TRUE(ds.KeyboardLocked());
    Type("x");
    EXPECT_EQ(ds.RowText(2).substr(13, 6), "alice ");
    Host("F1 C2");
    EXPECT_FALSE(ds.KeyboardLocked());
}

TEST_F(Ds3270Test, AttentionKeysAndTheirReads) {
    Host(kSignOn);
    Type("bob");
    Press(KeyKind::Attention, 1);
    Host("F1 C2");
    Press(KeyKind::Function, 13);
    Host("F1 C2");
    Press(KeyKind::Clear);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Hex(sent[0]), "6C");  // PA1: the short read
    EXPECT_EQ(Hex(sent[1]), "C1 C2 F0 11 C2 6D 82 96 82");
    EXPECT_EQ(Hex(sent[2]), "6D");
    EXPECT_EQ(ds.RowText(2), std::string(80, ' '));  // Clear clears the screen
}

TEST_F(Ds3270Test, ReadCommandsAnswerAtOnce) {
    Host("F5 C3 1D F0 'A' 1D 40 13 'B'");
    Host("F2");  // read buffer
    Host("F6");  // read modified: nothing modified
    ASSERT_EQ(replies.size(), 2u);
    const std::string rb = replies[0];
    EXPECT_EQ(Hex(rb.substr(0, 9)), "60 40 C3 1D F0 C1 1D 40 C2");
    EXPECT_EQ(rb.size(), 3u + 24u * 80u + 2u);  // two fields are two bytes each
    EXPECT_EQ(Hex(replies[1]), "60 40 C3");
    // Read modified all after a PA key sends the fields too.
    Type("Z");
    Press(KeyKind::Attention, 2);
    Host("6E");
    EXPECT_EQ(Hex(replies[2]), "6E 40 C4 11 40 C3 E9");
}

TEST_F(Ds3270Test, QueryReplyDescribesTheModel) {
    Ds3270 d;
    d.Reset(5, 37);
    std::vector<std::string> r;
    d.HostRecord(R("F3 00 05 01 FF 02"), r);
    ASSERT_EQ(r.size(), 1u);
    const std::string q = r[0];
    EXPECT_EQ(static_cast<uint8_t>(q[0]), 0x88);
    const std::string usable = Hex(q.substr(q.find(R("81 81")), 8));
    EXPECT_EQ(usable, "81 81 01 00 00 84 00 1B");  // 132 x 27
    // EW takes the default size, EWA the model's.
    d.HostRecord(R("F5 C3"), r);
    EXPECT_EQ(d.Rows(), 24);
    d.HostRecord(R("7E C3"), r);
    EXPECT_EQ(d.Rows(), 27);
    EXPECT_EQ(d.Columns(), 132);
    // Outbound 3270DS inside a structured field is a write.
    d.HostRecord(R("F3 00 08 40 00 F1 C2 'OK'"), r);
    EXPECT_EQ(d.RowText(0).substr(0, 2), "OK");
}

TEST_F(Ds3270Test, EditingOrdersAndErasing) {
    // PT after data clears the rest of its field and moves to the next input field.
    Host("F5 C3 1D 40 'ABCDEF' 1D F0 1D 40 11 40 40 1D 40 'XY' 05 'Z'");
    EXPECT_EQ(ds.RowText(0).substr(0, 10), " XY      Z");
    // EUA erases input fields only, up to the address.
    Host("F5 C3 1D F0 'KEEP' 1D 40 'GONE' 11 40 40 12 40 4A");
    EXPECT_EQ(ds.RowText(0).substr(0, 10), " KEEP     ");
    // MF makes the protected field an input field.
    Host("F5 C3 1D F0 'RO' 11 40 40 2C 01 C0 40 13");
    Type("W");
    EXPECT_FALSE(ds.KeyboardLocked());
    EXPECT_EQ(ds.RowText(0).substr(0, 3), " WO");
    // EAU empties input fields and unlocks.
    Host("F5 C3 1D 40 'IN' 1D F0 'OUT'");
    Press(KeyKind::Enter);
    Host("6F");
    EXPECT_FALSE(ds.KeyboardLocked());
    EXPECT_EQ(ds.RowText(0).substr(0, 7), "    OUT");
}

TEST_F(Ds3270Test, KeyboardRulesInFields) {
    Host(kSignOn);
    // Protected area: input inhibited until Reset.
    ds.MoveCursor(2, 3);
    Type("q");
    EXPECT_TRUE(ds.KeyboardLocked());
    EXPECT_NE(ds.OperatorLine().find("X PROT"), std::string::npos);
    Press(KeyKind::Reset);
    EXPECT_FALSE(ds.KeyboardLocked());
    Press(KeyKind::Home);
    EXPECT_EQ(ds.CursorColumn(), 13);
    Type("abc");
    Press(KeyKind::Left);
    Press(KeyKind::Backspace);
    EXPECT_EQ(ds.RowText(2).substr(13, 3), "ac ");
    Press(KeyKind::EraseEof);
    EXPECT_EQ(ds.RowText(2).substr(13, 3), "a  ");
    // A full field skips to the next input field (here: itself again).
    Press(KeyKind::Home);
    Type("123456789");
    EXPECT_EQ(ds.CursorColumn(), 13);
}

TEST_F(Ds3270Test, InsertModeShiftsTheFieldUntilItIsFull) {
    // An input field of five places at row 0, columns 1-5.
    Host("F5 C3 1D 40 13 11 40 46 1D F0");
    Type("ace");
    Press(KeyKind::Home);
    Press(KeyKind::Right);
    Press(KeyKind::Insert);
    Type("b");
    EXPECT_EQ(ds.RowText(0).substr(1, 5), "abce ");
    EXPECT_NE(ds.OperatorLine().find('^'), std::string::npos);
    Type("x");
    EXPECT_EQ(ds.RowText(0).substr(1, 5), "abxce");
    Type("y");  // no room: the keyboard says overflow
    EXPECT_TRUE(ds.KeyboardLocked());
    EXPECT_EQ(ds.RowText(0).substr(1, 5), "abxce");
    Press(KeyKind::Reset);
    EXPECT_FALSE(ds.InsertMode());
}

TEST_F(Ds3270Test, BrokenRecordsStopWithoutHarm) {
    const char* broken[] = {
        "F5 C3 11",           // SBA without its address
        "F5 C3 11 7F 7F 'X'", // SBA beyond the buffer
        "F5 C3 3C 40",        // RA cut short
        "F5 C3 29 05 C0",     // SFE with missing pairs
        "F5 C3 2C FF",        // MF cut short
        "F3 00 01",           // structured field length too small
        "F3 FF FF 01",        // structured field longer than the record
        "F1",                 // write without WCC
        "",
    };
    for (const char* b : broken) {
        Ds3270 d;
        std::vector<std::string> r;
        d.HostRecord(R(b), r);
        EXPECT_EQ(d.Rows(), 24) << b;
    }
}

}  // namespace
}  // namespace hosteng
