// Session requests against the test terminal in this process: what each
// call puts in its block, and how it reads the answers.
#include "testterminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using atapitest::Request;
using atapitest::TestTerminal;

namespace {

// Reads from the offset up to the first zero byte, so the text must be terminated inside the
// block. A match therefore also shows that a zero follows the expected characters.
std::string Text(const Request& r, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(r.bytes.data() + offset));
}

// Copies four bytes in the machine's own byte order. Nothing checks the bounds, so the block must
// reach offset + 4; a request sent without a block has no word to read.
std::uint32_t Word(const Request& r, std::size_t offset) {
    std::uint32_t v = 0;
    std::memcpy(&v, r.bytes.data() + offset, 4);
    return v;
}

TEST(SessionRequests, ConnectNamesTheRequestAndLaysTheBlockOut) {
    TestTerminal terminal("AA");
    // With AA taken by the terminal and AB held here, an empty name has to come out as AC, the
    // first free one. The "ab" case still goes out as AB: a name the caller gives is upper-cased,
    // not swapped for a free one.
    SNS_HANDLE other = nullptr;
    HWND holder = atapitest::PlainWindow();
    ASSERT_EQ(atapitest::HoldName(&other, holder, "AB"), SNS_STATUS_DONE);

    struct Case {
        const char* given;
        const char* sent;
    } cases[] = {{"", "AC"}, {"ab", "AB"}, {"xyzxyzxyz", "XYZXYZX"}};
    for (const Case& c : cases) {
        // A fresh zeroed block for each case, because the call writes the name back into it. The
        // zeros also terminate the shorter names copied in below.
        ATAPI_CONNECTBLOCK block{};
        // The block's name field is not terminated when it is full.
        std::memcpy(block.name, c.given, std::min(std::strlen(c.given), sizeof block.name));
        block.kind = ATAPI_KIND_TELNET;
        std::strcpy(block.host, "127.0.0.1");
        block.telnetPort = 2323;
        block.keepSettings = 0;
        terminal.requests.clear();
        ASSERT_EQ(ATAPIConnect(terminal.window(), &block), 0) << c.given;
        ASSERT_EQ(terminal.requests.size(), 1u);
        const Request& r = terminal.requests[0];
        EXPECT_EQ(r.message, static_cast<UINT>(WM_ATAPI_CONNECTION));
        EXPECT_EQ(r.code, static_cast<WPARAM>(ATAPI_CONN_CONNECT));
        // The port is the last word of the block: offset 100 plus its 4 bytes makes 104.
        EXPECT_EQ(r.size, 104u);
        EXPECT_EQ(Word(r, 4), 101u);
        // The nine letters of the last case come out as seven; with the terminator they fill the
        // eight bytes from offset 8 to the word at 16.
        EXPECT_EQ(Text(r, 8), c.sent);
        EXPECT_EQ(Word(r, 16), 0u);
        EXPECT_EQ(Text(r, 20), "127.0.0.1");
        EXPECT_EQ(Word(r, 100), 2323u);
        EXPECT_STREQ(block.name, c.sent) << "the caller's name is upper-cased in place";
    }
    EXPECT_EQ(ATAPIConnect(terminal.window(), nullptr), ATAPI_ERR_ARGUMENT);
    SNS_DllRelease(&other);
    DestroyWindow(holder);
}

TEST(SessionRequests, ReadScreenAndCursor) {
    TestTerminal terminal;
    terminal.SetScreen(80, 24);
    terminal.SetRow(0, "first row");
    terminal.SetRow(1, "second");
    char buffer[200];
    // The filler makes a write past the requested 160 characters visible at buffer[160].
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(ATAPIScriptReadScreen(terminal.window(), 1, 1, buffer, 160), 0);
    // Two full rows of 80: 9 + 71 and 6 + 74. Rows are padded with blanks and follow each other
    // with no line break between them.
    const std::string expected = std::string("first row") + std::string(71, ' ') + "second" + std::string(74, ' ');
    EXPECT_EQ(std::string(buffer, 160), expected);
    EXPECT_EQ(buffer[160], '#') << "no terminator is added";
    const Request& r = terminal.requests.back();
    EXPECT_EQ(r.size, 7024u);
    // The caller counts from 1 and the block from 0, so the start 1, 1 travels as 0, 0.
    EXPECT_EQ(Word(r, 8), 0u);
    EXPECT_EQ(Word(r, 12), 0u);
    EXPECT_EQ(Word(r, 7020), 160u);

    // On an 80 by 24 screen these lie two past the last column, two past the last row, and below
    // the first column. Column 81 and row 25 are not pinned down here.
    struct Case {
        int column, row, answer;
    } cases[] = {{82, 1, ATAPI_ERR_COLUMN}, {1, 26, ATAPI_ERR_ROW}, {0, 1, ATAPI_ERR_COLUMN}};
    for (const Case& c : cases) EXPECT_EQ(ATAPIScriptReadScreen(terminal.window(), c.column, c.row, buffer, 5), c.answer);

    // Start values that no answer can have, so that an output left unwritten is noticed.
    int column = -1, row = -1;
    terminal.SetCursor(0, 0);
    ASSERT_EQ(ATAPIScriptReadCursor(terminal.window(), &column, &row), 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    terminal.SetCursor(79, 23);
    ASSERT_EQ(ATAPIScriptReadCursor(terminal.window(), &column, &row), 0);
    EXPECT_EQ(column, 80);
    EXPECT_EQ(row, 24);
    ASSERT_EQ(ATAPIScriptScreenSize(terminal.window(), &column, &row), 0);
    EXPECT_EQ(column, 80);
    EXPECT_EQ(row, 24);
}

TEST(SessionRequests, SearchScreen) {
    TestTerminal terminal;
    terminal.SetScreen(80, 24);
    terminal.SetRow(1, "abc at row two");
    terminal.SetRow(23, "login: ");
    // Column and row go in as the start and come out as the place found; on an error they keep
    // what the caller passed. The search does not wrap round: "abc" in row 2 is missed from row 3.
    // "row two" starts at column 8, after the seven characters of "abc at ".
    struct Case {
        int column, row;
        const char* text;
        int answer, foundColumn, foundRow;
    } cases[] = {
        {1, 1, "login:", 0, 1, 24},
        {10, 3, "abc", ATAPI_ERR_NOT_FOUND, 10, 3},  // stands before the start
        {1, 2, "row two", 0, 8, 2},
        {0, 1, "abc", ATAPI_ERR_COLUMN, 0, 1},
        {1, 0, "abc", ATAPI_ERR_ROW, 1, 0},
    };
    for (const Case& c : cases) {
        int column = c.column, row = c.row;
        EXPECT_EQ(ATAPIScriptSearchScreen(terminal.window(), &column, &row, c.text, static_cast<int>(std::strlen(c.text))),
                  c.answer)
            << c.text;
        EXPECT_EQ(column, c.foundColumn) << c.text;
        EXPECT_EQ(row, c.foundRow) << c.text;
    }
    int column = 1, row = 1;
    terminal.requests.clear();
    // An empty text counts as success and is settled without asking the terminal.
    EXPECT_EQ(ATAPIScriptSearchScreen(terminal.window(), &column, &row, "abc", 0), 0);
    EXPECT_TRUE(terminal.requests.empty());
    // The length counts: only "log" is searched.
    EXPECT_EQ(ATAPIScriptSearchScreen(terminal.window(), &column, &row, "logXX", 3), 0);
    EXPECT_EQ(row, 24);
}

// 132 x 60 is 7920 cells, more than the 7000 one read may ask for, so reaching the last row takes
// several reads. The 126 blanks put "prompt" in columns 127 to 132, the very end of the screen.
TEST(SessionRequests, SearchOnAScreenLargerThanABlockReachesTheLastRow) {
    TestTerminal terminal;
    terminal.SetScreen(132, 60);
    terminal.SetRow(59, std::string(126, ' ') + "prompt");
    int column = 1, row = 1;
    ASSERT_EQ(ATAPIScriptSearchScreen(terminal.window(), &column, &row, "prompt", 6), 0);
    EXPECT_EQ(column, 127);
    EXPECT_EQ(row, 60);
    // The first search left its find in these, and a search starts from them. The 53 rows before
    // row 54 take 6996 cells, which leaves 4 of the first 7000 for "spli".
    column = 1, row = 1;
    // The first read ends after column 4 of row 54: a text there lies across
    // two reads.
    terminal.SetRow(53, "split-here");
    ASSERT_EQ(ATAPIScriptSearchScreen(terminal.window(), &column, &row, "split-here", 10), 0);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 54);
    // Covers the reads of both searches, since the requests were not cleared in between.
    for (const Request& r : terminal.requests)
        if (r.code == ATAPI_REQ_READSCREEN) {
            EXPECT_LE(Word(r, 7020), 7000u);
        }
}

TEST(SessionRequests, SendKey) {
    TestTerminal terminal;
    EXPECT_EQ(ATAPIScriptSendKey(terminal.window(), "x", 0), 0);
    EXPECT_TRUE(terminal.requests.empty());
    ASSERT_EQ(ATAPIScriptSendKey(terminal.window(), "echo hi\r", 8), 0);
    ASSERT_EQ(terminal.requests.size(), 1u);
    // Four bytes before the text, 7000 of text and the length word at 7004 make 7008.
    EXPECT_EQ(terminal.requests[0].size, 7008u);
    EXPECT_EQ(Text(terminal.requests[0], 4), "echo hi\r");
    EXPECT_EQ(Word(terminal.requests[0], 7004), 8u);

    // Longer than a block: several requests in order, stopping at an error.
    const std::string many(7500, 'k');
    terminal.requests.clear();
    ASSERT_EQ(ATAPIScriptSendKey(terminal.window(), many.data(), 7500), 0);
    ASSERT_EQ(terminal.requests.size(), 2u);
    EXPECT_EQ(Word(terminal.requests[0], 7004), 7000u);
    EXPECT_EQ(Word(terminal.requests[1], 7004), 500u);
    terminal.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_SENDKEY, ATAPI_ERR_NOT_CONNECTED);
    terminal.requests.clear();
    // The refusal of the first 7000 characters is returned as it is, and the remaining 500 are
    // never sent.
    EXPECT_EQ(ATAPIScriptSendKey(terminal.window(), many.data(), 7500), ATAPI_ERR_NOT_CONNECTED);
    EXPECT_EQ(terminal.requests.size(), 1u);
}

TEST(SessionRequests, DisconnectClosesOnlyAfterTheTerminalLetGo) {
    TestTerminal terminal;
    // When the terminal refuses, its answer goes back to the caller and no close request follows,
    // even though closing was asked for with the last argument.
    terminal.Answer(WM_ATAPI_CONNECTION, ATAPI_CONN_DISCONNECT, ATAPI_ERR_OTHER_CLIENT);
    EXPECT_EQ(ATAPIDisconnect(terminal.window(), "AC", 1), ATAPI_ERR_OTHER_CLIENT);
    ASSERT_EQ(terminal.requests.size(), 1u);
    EXPECT_EQ(Text(terminal.requests[0], 4), "AC");
    EXPECT_EQ(Word(terminal.requests[0], 7004), 1u);

    terminal.Answer(WM_ATAPI_CONNECTION, ATAPI_CONN_DISCONNECT, 0);
    terminal.requests.clear();
    EXPECT_EQ(ATAPIDisconnect(terminal.window(), "AC", 1), 0);
    ASSERT_EQ(terminal.requests.size(), 2u);
    EXPECT_EQ(terminal.requests[1].code, static_cast<WPARAM>(ATAPI_CONN_CLOSE));
    terminal.requests.clear();
    // With 0 as the last argument a successful disconnect is the whole job: one request, and the
    // terminal stays open.
    EXPECT_EQ(ATAPIDisconnect(terminal.window(), "AC", 0), 0);
    EXPECT_EQ(terminal.requests.size(), 1u);
}

TEST(SessionRequests, CaptureTitleDialAndHangup) {
    TestTerminal terminal;
    ASSERT_EQ(ATAPIScriptCapture(terminal.window(), "C:\\CAP.TXT", 1), 0);
    EXPECT_EQ(Text(terminal.requests.back(), 4), "C:\\CAP.TXT");
    EXPECT_EQ(Word(terminal.requests.back(), 7004), 1u);
    ASSERT_EQ(ATAPIScriptCapture(terminal.window(), "", 0), 0);
    EXPECT_EQ(terminal.requests.back().size, 0u) << "an empty name goes without a block";

    // A title is cut to 79 characters. The text starts at offset 8, so 79 and a terminator end the
    // block at 88; the word at 4 carries the cut length, not the original 100.
    const std::string title(100, 't');
    ASSERT_EQ(ATAPIChangeSessionName(terminal.window(), title.c_str()), 0);
    EXPECT_EQ(terminal.requests.back().size, 88u);
    EXPECT_EQ(Word(terminal.requests.back(), 4), 79u);
    EXPECT_EQ(Text(terminal.requests.back(), 8), std::string(79, 't'));
    ASSERT_EQ(ATAPIChangeSessionName(terminal.window(), nullptr), 0);
    EXPECT_EQ(terminal.requests.back().size, 0u);

    ATAPI_CONNECTBLOCK dial{};
    dial.kind = ATAPI_KIND_SERIAL;
    std::strcpy(dial.serial.phone, "5551234");
    dial.serial.redials = 3;
    ASSERT_EQ(ATAPIDial(terminal.window(), &dial), 0);
    EXPECT_EQ(terminal.requests.back().code, static_cast<WPARAM>(ATAPI_CONN_DIAL));
    // Pins the place of the phone number in the serial form of the block.
    EXPECT_EQ(Text(terminal.requests.back(), 31), "5551234");
    EXPECT_EQ(ATAPIDial(terminal.window(), nullptr), ATAPI_ERR_ARGUMENT);

    terminal.Answer(WM_ATAPI_CONNECTION, ATAPI_CONN_HANGUP, ATAPI_ERR_CONNECT);
    EXPECT_EQ(ATAPIHangup(terminal.window()), ATAPI_ERR_CONNECT);
}

TEST(SessionRequests, BadAndUnreachableWindows) {
    // The handle outlives its terminal, so it names a window that no longer exists. That is told
    // apart from the unregistered terminal below, whose window exists but cannot be sent a block:
    // the first gives ATAPI_ERR_WINDOW, the second ATAPI_ERR_UNDELIVERED.
    HWND gone;
    {
        TestTerminal terminal;
        gone = terminal.window();
    }
    TestTerminal unregistered("", false);
    ATAPI_CONNECTBLOCK block{};
    int column = 1, row = 1;
    char buffer[8];
    EXPECT_EQ(ATAPIConnect(gone, &block), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIScriptSendKey(gone, "x", 1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIScriptReadScreen(gone, 1, 1, buffer, 1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIScriptSearchScreen(gone, &column, &row, "x", 1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIDisconnect(gone, "AA", 1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIHangup(gone), ATAPI_ERR_WINDOW);

    EXPECT_EQ(ATAPIConnect(unregistered.window(), &block), ATAPI_ERR_UNDELIVERED);
    EXPECT_EQ(ATAPIScriptSendKey(unregistered.window(), "x", 1), ATAPI_ERR_UNDELIVERED);
    EXPECT_EQ(ATAPIScriptReadCursor(unregistered.window(), &column, &row), ATAPI_ERR_UNDELIVERED);
    // The error alone would not show that the terminal's handler stayed untouched; the empty list
    // does.
    EXPECT_TRUE(unregistered.requests.empty());
}

TEST(SessionRequests, NamesAndInstanceWindows) {
    TestTerminal aa("AA");
    TestTerminal ab("AB");
    EXPECT_STREQ(ATAPISNAMEGetName(aa.window()), "AA");
    EXPECT_EQ(ATAPISNAMEGetWindow("AB"), ab.window());
    EXPECT_EQ(ATAPISNAMEGetWindow("AC"), nullptr);
    // Room for a two-letter name and its terminator.
    char buffer[3] = {};
    ASSERT_NE(ATAPISNAMEGetFirstFreeSName(buffer), nullptr);
    EXPECT_STREQ(buffer, "AC");
    ASSERT_NE(ATAPISNAMEGetFirstActiveSName(buffer), nullptr);
    EXPECT_STREQ(buffer, "AA");

    const HINSTANCE program = GetModuleHandleA(nullptr);
    // Asserted first because the look-ups below depend on this instance value; a program loaded
    // elsewhere would make their failures misleading.
    ASSERT_EQ(reinterpret_cast<DWORD_PTR>(program), 0x00400000u);
    // Both terminals belong to this one program, so the instance alone does not decide between
    // them. The answer follows the stacking order: whichever was raised last is returned.
    BringWindowToTop(aa.window());
    EXPECT_EQ(ATAPIGetInstanceWindow(program), aa.window());
    BringWindowToTop(ab.window());
    EXPECT_EQ(ATAPIGetInstanceWindow(program), ab.window());
    // An instance that owns no terminal gives null rather than some other program's window.
    EXPECT_EQ(ATAPIGetInstanceWindow(reinterpret_cast<HINSTANCE>(0x7fff0000)), nullptr);
}

}  // namespace
