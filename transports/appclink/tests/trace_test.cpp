// The connection trace: the bytes of its records, the start on a given path
// with its boxes, and a written trace played back step by step.
#include "../trace.h"

#include "tvds5250sim.h"

#include <tvtest/sandbox.h>

#include <platform/internal/user_internal.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace appclink::trace;

// A test program without resources starts the libraries it links at its
// first call into the platform; the trace's texts are asked for after that.
struct StartLibraries : ::testing::Environment {
    // The call does two jobs: it is the first one into the platform, which starts the linked
    // libraries, and it proves that the library is loaded under this name.
    void SetUp() override { ASSERT_NE(GetModuleHandleA("TVAPPCLINK.DLL"), nullptr); }
};
// Registered while statics are initialised, before the tests run, so its SetUp comes ahead of the
// first test. GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const kStarted = ::testing::AddGlobalTestEnvironment(new StartLibraries);

// Cuts by size and not at line ends, because a record may carry a line end inside it, as the
// routine's comment does. If the text is not a whole number of records, the last piece is shorter.
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size(); at += kRecordSize) out.push_back(text.substr(at, kRecordSize));
    return out;
}

std::string Trimmed(std::string line) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
    // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased and the result is empty.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// Every field starts at zero, so a test sets just what it depends on and can see which other
// fields the code changed.
std::unique_ptr<APPC_SESSION> NewRecord() {
    auto r = std::make_unique<APPC_SESSION>();
    std::memset(r.get(), 0, sizeof *r);
    return r;
}

TEST(TraceRecords, ALongTextBecomesCommentLinesOf64Characters) {
    // 130 characters and the blank that follows them make 131, which is 64, 64 and 3: three lines.
    const std::string text(130, 'x');
    const std::vector<std::string> lines = Records(CommentRecords(PlainText(text)));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        // "; ", 64 characters of text and CR LF.
        EXPECT_EQ(line.size(), 68u);
        EXPECT_EQ(line.substr(66), "\r\n");
    }
    EXPECT_EQ(Trimmed(lines[0]), "; " + std::string(64, 'x'));
    EXPECT_EQ(Trimmed(lines[1]), "; " + std::string(64, 'x'));
    EXPECT_EQ(lines[2].substr(0, 5), "; xx ");  // the last 2 and the blank of "%s "
    EXPECT_EQ(Trimmed(CommentRecords(PlainText(""))), ";");
    EXPECT_EQ(CommentRecords(PlainText("")).substr(0, 4), ";   ");  // "; " and the blank of "%s "
    // A text is never a format: a '%' stays itself.
    EXPECT_EQ(Trimmed(CommentRecords(TimedText("50% %s done", "10:11:12"))), "; 50% %s done at 10:11:12");
}

TEST(TraceRecords, AVerbEntryWithATwentyBytePacket) {
    auto r = NewRecord();
    r->convState = APPC_STATE_SEND;
    r->rtsReceived = 1;
    // Bytes C1 to D4. Twenty of them fill one dump line of 16 and leave 4 for a second, shorter
    // one.
    for (int i = 0; i < 20; ++i) r->traceCopy[i] = static_cast<BYTE>(0xC1 + i);
    r->traceLength = 20;
    r->traceDirection = 1;
    const std::string entry = VerbEntry(*r, Verb::SendData, {}, "12:34:56");
    // Writing an entry also updates the record: the state is copied to traceState, and the serial
    // number goes up for a traced packet.
    EXPECT_EQ(r->traceState, APPC_STATE_SEND);
    EXPECT_EQ(r->serial, 1);
    EXPECT_EQ(entry.size() % 68, 0u);
    // The routine's comment carries its own line end: "; " then the text.
    EXPECT_EQ(entry.substr(0, 4), "; \r\n");
    const std::string routine = "; APPC Routine       : SendData";
    EXPECT_EQ(entry.substr(4, routine.size()), routine);
    const std::vector<std::string> lines = Records(entry);
    // Routine, state, RTS flag, packet header and two dump lines. The leading "; " line shares the
    // first record with the routine, so it does not count as a seventh.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Trimmed(lines[1]), "; Conversation State : SEND");
    EXPECT_EQ(Trimmed(lines[2]), "; Flag RTS           : Yes");
    EXPECT_EQ(Trimmed(lines[3]), "send(socket: 0, len: 20, time: 12:34:56, serial #: 1)");
    // Two groups of eight bytes at three characters each, with one more blank after each group,
    // make 50 columns. The text part starts there, and its 16 characters bring the line to 66
    // before the line end.
    EXPECT_EQ(lines[4].substr(0, 50), "C1 C2 C3 C4 C5 C6 C7 C8  C9 CA CB CC CD CE CF D0  ");
    EXPECT_EQ(Trimmed(lines[4].substr(50)), "ABCDEFGHI......}");
    // Four bytes take 11 characters, and 39 blanks bring the text to the same column 50 as on a
    // full line.
    EXPECT_EQ(lines[5].substr(0, 50), "D1 D2 D3 D4" + std::string(39, ' '));
    EXPECT_EQ(Trimmed(lines[5].substr(50)), "JKLM");
}

TEST(TraceRecords, WhatSystemAndReturnCodesByVerb) {
    auto r = NewRecord();
    // A state without a name, to reach the UNKNOWN text.
    r->convState = 9;
    r->code = 7;
    std::string lines = VerbEntry(*r, Verb::ReceiveImmediate, {}, "00:00:00");
    EXPECT_NE(lines.find("; Conversation State : UNKNOWN"), std::string::npos);
    EXPECT_NE(lines.find("; Flag RTS           : No"), std::string::npos);
    EXPECT_NE(lines.find("; What               : RECEIVEDSEND "), std::string::npos);
    lines = VerbEntry(*r, Verb::Allocate, {}, "00:00:00");
    EXPECT_NE(lines.find("; System Name        : Default "), std::string::npos);
    // The RTS flag belongs to the receive entry above and must not appear for an allocation.
    EXPECT_EQ(lines.find("Flag RTS"), std::string::npos);
    std::memcpy(r->routerSystem, "HOSTABCDEFGH", 12);  // a full field, no end
    ReturnCodes codes;
    codes.winAppc = true;
    // The bytes are printed in the order they are stored, so 00 03 reads 0003 and the four
    // secondary bytes read 00000004.
    codes.primary[0] = 0x00;
    codes.primary[1] = 0x03;
    const BYTE secondary[4] = {0x00, 0x00, 0x00, 0x04};
    std::memcpy(codes.secondary, secondary, 4);
    lines = VerbEntry(*r, Verb::Allocate, codes, "00:00:00");
    EXPECT_NE(lines.find("; System Name        : HOSTABCDEFGH "), std::string::npos);
    EXPECT_NE(lines.find("; Primary Return Code   : 0003 "), std::string::npos);
    EXPECT_NE(lines.find("; Secondary Return Code : 00000004 "), std::string::npos);
    // Not for the router, not for a verb without codes, not for code 0.
    codes.winAppc = false;
    EXPECT_EQ(VerbEntry(*r, Verb::Allocate, codes, "").find("Primary"), std::string::npos);
    codes.winAppc = true;
    EXPECT_EQ(VerbEntry(*r, Verb::Deallocate, codes, "").find("Primary"), std::string::npos);
    codes.primary[1] = 0;
    EXPECT_EQ(VerbEntry(*r, Verb::SendData, codes, "").find("Primary"), std::string::npos);
}

TEST(TraceRecords, EbcdicDumpIsCodePage037ButForFourBytes) {
    // pclose as the deleter closes the pipe on every way out of the test, also when an ASSERT
    // returns early. For a failed popen the pointer is null and the deleter is not run.
    std::unique_ptr<FILE, int (*)(FILE*)> python(
        popen("python3 -c \"import sys; sys.stdout.write(''.join((lambda c: c if 0x20 <= ord(c) < 0x7f else '.')"
              "(bytes([b]).decode('cp037')) for b in range(0x40, 0x100)))\"",
              "r"),
        pclose);
    ASSERT_NE(python, nullptr);
    char expected[256] = "";
    const std::size_t got = std::fread(expected, 1, sizeof expected, python.get());
    // One character for each byte from 0x40 to 0xFF, 256 - 64 = 192. A smaller count means that
    // python3 did not run properly.
    ASSERT_EQ(got, 192u);
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Codes below 0x40 are expected as dots and were not asked of Python, so the reference is
        // indexed from 0x40.
        char want = b < 0x40 ? '.' : expected[b - 0x40];
        // Here the dump differs from the code page on purpose: 0x6A shows as a bar, and the three
        // codes on the next line show as dots although the code page has printable characters for
        // them.
        if (b == 0x6A) want = '|';
        if (b == 0xB0 || b == 0xBA || b == 0xBB) want = '.';
        EXPECT_EQ(DumpChar(static_cast<unsigned char>(b), false), want);
        // With the second argument true the byte is taken as ASCII: 0x20 to 0x7E stand for
        // themselves, and the rest become dots.
        EXPECT_EQ(DumpChar(static_cast<unsigned char>(b), true), b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    }
}

// ---- start on a path ----

struct TraceStart : ::testing::Test {
    // The policy captures this fixture and answers every box with OK, so a refused start shows up
    // as an entry in `boxes` and does not block the test. TearDown must remove it before the
    // fixture goes away.
    void SetUp() override {
        platform::user::SetMessageBoxPolicy([this](const platform::user::MessageBoxRecord& box) {
            boxes.push_back(box);
            return IDOK;
        });
        r = NewRecord();
        // A display session; the report then begins its list of modules with the 5250 front end.
        r->kind = 2;
    }
    void TearDown() override { platform::user::SetMessageBoxPolicy(nullptr); }
    // Clears the field first and copies at most its size less one, so there is a closing zero
    // whatever the length of the path and nothing is left of an earlier one.
    void Path(const std::string& path) {
        std::memset(r->logPath, 0, sizeof r->logPath);
        std::memcpy(r->logPath, path.data(), std::min(path.size(), sizeof r->logPath - 1));
    }
    std::vector<platform::user::MessageBoxRecord> boxes;
    std::unique_ptr<APPC_SESSION> r;
};

TEST_F(TraceStart, CreatesTheFileWritesTheReportAndRefusesASecondStart) {
    // An existing file with other contents, so that the check below can tell a fresh start from
    // appending.
    tvtest::WriteHostFile(tvtest::DriveC() + "/T.LOG", "old contents\r\n");
    Path("C:\\T.LOG");
    EXPECT_EQ(StartOnPath(*r, nullptr), static_cast<UINT>(WM_APPC_LOGSTARTED));
    EXPECT_EQ(r->traceDisk, 1);
    EXPECT_STREQ(r->tracePath, "C:\\T.LOG");
    EXPECT_TRUE(boxes.empty());
    const std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/T.LOG");
    EXPECT_EQ(file.find("old contents"), std::string::npos);
    // The report is made of whole 68-byte records too, so later entries begin on a record
    // boundary.
    EXPECT_EQ(file.size() % 68, 0u);
    EXPECT_EQ(file.rfind("; Current date is (mm/dd/yy): ", 0), 0u) << file;
    EXPECT_NE(file.find("; Operation System      : Windows NT "), std::string::npos) << file;
    // The library's own module (id 107) reports its name and version.
    EXPECT_NE(file.find("; TVAPPCLINK.DLL"), std::string::npos) << file;
    // A display session names the 5250 front end first.
    EXPECT_NE(file.find("; TERM5250.EXE     "), std::string::npos) << file;

    // The refusal must leave the first trace running, which the last check on traceDisk confirms.
    EXPECT_EQ(StartOnPath(*r, nullptr), static_cast<UINT>(WM_APPC_LOGFAILED));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Log is already opened .\r\nPlease close Log first.");
    EXPECT_EQ(boxes[0].caption, "term5250");
    EXPECT_EQ(r->traceDisk, 1);
}

TEST_F(TraceStart, AMissingFolderOrAPathTooLongForTheTraceIsRefused) {
    Path("C:\\NOSUCH\\T.LOG");
    // A path left over from an earlier trace. The ten characters are copied without their zero,
    // which the cleared record supplies. A failed start must empty the field, or the record would
    // name a file that is not being written.
    std::memcpy(r->tracePath, "C:\\OLD.LOG", 10);
    EXPECT_EQ(StartOnPath(*r, nullptr), static_cast<UINT>(WM_APPC_LOGFAILED));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Log can not be created.\r\n Please check that the directory  C:\\NOSUCH\\T.LOG exists"),
              std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "term5250");
    EXPECT_EQ(r->tracePath[0], '\0');
    EXPECT_EQ(r->traceDisk, 0);

    // 200 characters: more than the trace path holds, so never cut short.
    const std::string longPath = "C:\\" + std::string(192, 'a') + ".LOG";
    ASSERT_EQ(longPath.size(), 199u);
    Path(longPath + "x");
    EXPECT_EQ(StartOnPath(*r, nullptr), static_cast<UINT>(WM_APPC_LOGFAILED));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(r->traceDisk, 0);
    EXPECT_EQ(r->serial, 0);  // what lies past the trace path is untouched
}

// ---- play back ----

struct Played {
    std::vector<std::string> listed;
    std::vector<std::vector<BYTE>> received;
    std::vector<WORD> codes, lengths;
    int resets = 0;
};

// The callbacks capture nothing and find their collector through `context`, so `p` must outlive
// the sink that is returned.
StepSink SinkFor(Played& p) {
    StepSink sink;
    sink.context = &p;
    sink.list = [](void* c, const std::string& line) { static_cast<Played*>(c)->listed.push_back(line); };
    sink.reset = [](void* c) { ++static_cast<Played*>(c)->resets; };
    sink.received = [](void* c, APPC_SESSION& r) {
        auto* p = static_cast<Played*>(c);
        // The bytes are copied because the next step fills the same receive buffer again.
        // luluLength gives the size here, and receiveLength is kept separately so a test can check
        // that it holds the same length.
        p->received.emplace_back(r.receiveBuffer, r.receiveBuffer + r.luluLength);
        p->codes.push_back(r.code);
        p->lengths.push_back(r.receiveLength);
    };
    return sink;
}

// A trace as the writer makes it: an allocation, a sent packet, two
// received ones with their "What" lines.
std::string WrittenTrace(APPC_SESSION& r) {
    std::string out = CommentRecords(TimedText("Current date is (mm/dd/yy): 01/02/03", "01:02:03"));
    out += VerbEntry(r, Verb::Allocate, {}, "01:02:03");
    // Sets up the record as after a verb that moved a packet, then appends its entry. The dump is
    // taken from traceCopy, so the bytes must be in place before VerbEntry is called. Direction 1
    // is sent and 0 received, and `code` becomes the "What" line of a receive. Values run up from
    // `first`: 16 bytes from 0xF0 end at 0xFF.
    auto packet = [&](Verb verb, BYTE direction, WORD code, std::size_t length, BYTE first) {
        for (std::size_t i = 0; i < length; ++i) r.traceCopy[i] = static_cast<BYTE>(first + i);
        r.traceLength = static_cast<WORD>(length);
        r.traceDirection = direction;
        r.code = code;
        out += VerbEntry(r, verb, {}, "01:02:04");
    };
    packet(Verb::SendData, 1, 0, 20, 0x10);
    packet(Verb::ReceiveImmediate, 0, 3, 37, 0x40);
    packet(Verb::ReceiveImmediate, 0, 7, 16, 0xF0);
    return out;
}

// Writes `text` to the drive's folder and opens it for reading. The caller checks for
// INVALID_HANDLE_VALUE and closes the handle, since the tests call CloseHandle themselves after
// using a Reader on it.
HANDLE OpenTrace(const std::string& name, const std::string& text) {
    tvtest::WriteHostFile(tvtest::DriveC() + "/" + name, text);
    return CreateFileA(("C:\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(TracePlayBack, AWrittenTraceHandsOnItsReceivedPacketsInOrder) {
    auto writer = NewRecord();
    const std::string text = WrittenTrace(*writer);
    HANDLE file = OpenTrace("P.LOG", text);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Reader reader(file);
    // A record of its own, so that nothing the writer left in its fields can pass for a value read
    // from the file.
    auto r = NewRecord();
    Played p;
    const StepSink sink = SinkFor(p);
    // 60000 is the last serial number to play and lies above all those in the file, so it sets no
    // limit. One step reads on through the comments, the allocation and the sent packet until it
    // has a received packet to hand on.
    EXPECT_EQ(Step(reader, *r, 60000, sink), StepResult::Handed);
    EXPECT_EQ(p.resets, 1);  // the allocation's comment
    // The sent packet was listed, not handed on.
    ASSERT_EQ(p.received.size(), 1u);
    std::vector<BYTE> first(37);
    for (int i = 0; i < 37; ++i) first[i] = static_cast<BYTE>(0x40 + i);
    EXPECT_EQ(p.received[0], first);
    EXPECT_EQ(p.codes[0], 3);
    EXPECT_EQ(p.lengths[0], 37);
    bool sentListed = false;
    for (const std::string& line : p.listed) sentListed |= line.rfind("send(socket: 0, len: 20", 0) == 0;
    EXPECT_TRUE(sentListed);
    // Listed lines keep the full width of 66, with their padding but without the line end.
    for (const std::string& line : p.listed) EXPECT_EQ(line.size(), 66u);

    EXPECT_EQ(Step(reader, *r, 60000, sink), StepResult::Handed);
    ASSERT_EQ(p.received.size(), 2u);
    EXPECT_EQ(p.received[1].size(), 16u);
    EXPECT_EQ(p.received[1][15], 0xFF);
    EXPECT_EQ(p.codes[1], 7);
    EXPECT_EQ(Step(reader, *r, 60000, sink), StepResult::End);

    // Rewound, a last packet of 2 ends before the second received one.
    reader.Rewind();
    Played q;
    // With 2 as the last serial, the received packet numbered 2 is still handed on, and the one
    // numbered 3 lies past the interval and ends the play back.
    EXPECT_EQ(Step(reader, *r, 2, SinkFor(q)), StepResult::Handed);
    EXPECT_EQ(Step(reader, *r, 2, SinkFor(q)), StepResult::End);
    EXPECT_EQ(q.received.size(), 1u);
    CloseHandle(file);
}

// The play back starts at the first packet of its interval: from the file's
// start when that is the first packet there, else just after the packet
// before it, so the comments leading up to it (its "What") are read.
TEST(TracePlayBack, SeekingTheFirstPacketOfTheInterval) {
    auto writer = NewRecord();
    HANDLE file = OpenTrace("S.LOG", WrittenTrace(*writer));  // serials 1 sent, 2 and 3 received
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Reader reader(file);
    struct Case {
        DWORD first;
        bool found;
        int resets;            // the allocation's comment was read
        std::size_t handed;    // bytes of the first packet handed on
        WORD code;
    } cases[] = {{0, true, 1, 37, 3}, {1, true, 1, 37, 3}, {2, true, 0, 37, 3}, {3, true, 0, 16, 7}, {4, false, 0, 0, 0}};
    // Serial 1 is the sent packet, so 0 and 1 both start at the top of the file, read the
    // allocation and hand on the 37 bytes of packet 2. Starting at 2 skips the allocation and
    // gives the same packet; 3 gives the 16 bytes of the last one; 4 is past the end and is not
    // found. The single reader serves all cases, since each seek sets its position anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(SeekFirst(reader, c.first), c.found);
        if (!c.found) continue;
        auto r = NewRecord();
        Played p;
        ASSERT_EQ(Step(reader, *r, 60000, SinkFor(p)), StepResult::Handed);
        EXPECT_EQ(p.resets, c.resets);
        ASSERT_EQ(p.received.size(), 1u);
        EXPECT_EQ(p.received[0].size(), c.handed);
        EXPECT_EQ(p.codes[0], c.code);
        if (c.first >= 2) {
            // The first line read is a comment and not the packet's header. Without its "What"
            // comment the packet would be handed on without the right code.
            EXPECT_EQ(p.listed.front().substr(0, 2), "; ");
        }
    }
    CloseHandle(file);

    // Comments only, or nothing at all: nothing to play.
    for (const std::string& text : {CommentRecords("only a comment"), std::string()}) {
        HANDLE none = OpenTrace("N.LOG", text);
        ASSERT_NE(none, INVALID_HANDLE_VALUE);
        Reader empty(none);
        // The 0 asks for the earliest packet there is, so a refusal means that the file has none.
        EXPECT_FALSE(SeekFirst(empty, 0));
        CloseHandle(none);
    }
}

TEST(TracePlayBack, ACraftedDumpNeverWritesPastTheReceiveBuffer) {
    // A header of 8200 bytes, then dump lines of 25 pairs each: 8200 bytes
    // are reached long before the lines end.
    std::string text = Record("recv(socket: 0, len: 8200, time: 01:02:03, serial #: 1)");
    const std::string pairs(50, 'A');
    // At 25 bytes a line, 8200 bytes are reached after 328 lines; the 513 lines hold 12825, so the
    // dump goes on well past the length the header gives.
    for (int i = 0; i < 513; ++i) text += Record(pairs);
    text += Record("recv(socket: 0, len: 9000, time: 01:02:03, serial #: 2)");
    HANDLE file = OpenTrace("X.LOG", text);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Reader reader(file);
    auto r = NewRecord();
    // A known pattern in another buffer of the same record: a write that ran over into it would
    // change the pattern.
    std::memset(r->sendBuffer, 0x5C, sizeof r->sendBuffer);
    Played p;
    EXPECT_EQ(Step(reader, *r, 60000, SinkFor(p)), StepResult::End);
    EXPECT_TRUE(p.received.empty());
    // ASSERT and not EXPECT, so the loop stops at the first changed byte instead of reporting
    // thousands.
    for (BYTE b : r->sendBuffer) ASSERT_EQ(b, 0x5C);
    CloseHandle(file);

    // A length past the buffer is the end too.

    HANDLE big = OpenTrace("Y.LOG", Record("recv(socket: 0, len: 9000, time: 01:02:03, serial #: 1)") + Record(pairs));
    Reader bigReader(big);
    EXPECT_EQ(Step(bigReader, *r, 60000, SinkFor(p)), StepResult::End);
    EXPECT_TRUE(p.received.empty());
    CloseHandle(big);
}

TEST(TracePlayBack, LinesHeadersAndWhatNames) {
    // Control characters end lines and are skipped between them; a line is
    // cut at 68 and padded; a blank line ends the file.
    HANDLE file = OpenTrace("L.LOG", "\r\n\x01;a\r\n" + std::string(80, 'z') + "\n   \nafter\n");
    Reader reader(file);
    std::string line;
    ASSERT_TRUE(reader.Line(line));
    EXPECT_EQ(line, ";a" + std::string(66, ' '));
    ASSERT_TRUE(reader.Line(line));
    // Twelve of the 80 characters are dropped. They must not come back as a line of their own,
    // which the next call would show.
    EXPECT_EQ(line, std::string(68, 'z'));
    EXPECT_FALSE(reader.Line(line));
    // The end is lasting: a further call does not skip the blank line and reach "after".
    EXPECT_FALSE(reader.Line(line));
    CloseHandle(file);

    Packet packet;
    ASSERT_TRUE(ParseHeader("recv(socket: 3, len: 1234, time: 11:22:33, serial #: 65535)", packet));
    EXPECT_TRUE(packet.received);
    EXPECT_EQ(packet.socket, 3u);
    EXPECT_EQ(packet.length, 1234u);
    EXPECT_EQ(packet.time, "11:22:33");
    EXPECT_EQ(packet.serial, 65535u);
    // The socket number is too large for any integer here and the header breaks off after the
    // length. It is still accepted, and the oversized number must not disturb the length that
    // follows.
    ASSERT_TRUE(ParseHeader("send(socket: 99999999999999999999, len: 5", packet));
    EXPECT_FALSE(packet.received);
    EXPECT_EQ(packet.length, 5u);
    EXPECT_FALSE(ParseHeader("; a comment", packet));

    struct Case {
        const char* comment;
        WORD code;
    } cases[] = {{"; What               : DATA ", 2},
                 {"; What               : DATACOMPLETE ", 3},
                 {"; What               : DATAINCOMPLETE", 4},
                 {"; What               : RECEIVEDCONFIRM ", 1},
                 {"; What               : RECEIVEDCONFIRMSEND ", 8},
                 {"; What               : RECEIVEDCONFIRMDEALLOC ", 6},
                 {"; What               : RECEIVEDSEND ", 7},
                 {"; What               : ", 0},
                 {"; What", 0}};
    // Several names begin with another one, as DATACOMPLETE with DATA and RECEIVEDCONFIRMSEND with
    // RECEIVEDCONFIRM, so the whole word has to be compared. The blank after the name may be
    // missing, and a line without a name gives 0.
    for (const Case& c : cases) EXPECT_EQ(WhatCode(c.comment), c.code) << c.comment;
}

TEST(TracePlayBack, IntoTheDataStreamLibraryReceivedPacketsOnly) {
    // Clears the simulator's call log, so that the counts below belong to this test alone.
    tvds5250sim::Reset();
    auto writer = NewRecord();
    HANDLE file = OpenTrace("D.LOG", WrittenTrace(*writer));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    Reader reader(file);
    auto r = NewRecord();
    // NewRecord leaves this pointer null; the data-stream side is given the packet by address, so
    // it has to point at the record's own buffer.
    r->receiveAddress = r->receiveBuffer;
    Played p;
    const StepSink listing = SinkFor(p);
    EXPECT_EQ(PlayStep(reader, *r, 60000, listing), StepResult::Handed);
    EXPECT_EQ(PlayStep(reader, *r, 60000, listing), StepResult::Handed);
    EXPECT_EQ(PlayStep(reader, *r, 60000, listing), StepResult::End);
    CloseHandle(file);
    // The allocation's comment restarts the data-stream side once, where the collecting sink of
    // the earlier tests counted a reset.
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessDataInit").size(), 1u);
    const auto calls = tvds5250sim::CallsOf("ProcessLuLuData");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].length, 37);
    EXPECT_EQ(calls[0].code, 3);  // DATACOMPLETE
    EXPECT_EQ(calls[0].data.size(), 37u);
    EXPECT_EQ(calls[0].data[0], 0x40);
    EXPECT_EQ(calls[1].length, 16);
    EXPECT_EQ(calls[1].code, 7);  // RECEIVEDSEND
    EXPECT_EQ(calls[1].data[15], 0xFF);
    // The record still describes the last packet handed on; the step that found the end has not
    // changed the length.
    EXPECT_EQ(r->receiveLength, 16);
    EXPECT_TRUE(p.received.empty());  // the listing's own hand-off is not used
    EXPECT_FALSE(p.listed.empty());
}

}  // namespace
