// The Telnet receive machine and option policy, bytes in -> data out, bytes
// sent and events, without sockets.
#include "telnet_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace connapi {
namespace {

using Bytes = std::vector<BYTE>;

struct RecordingLink : TelnetLink {
    WORD connectionFlags = 0;
    WORD socketFlags = CONNS_TELNET;
    Bytes sent;
    std::vector<WORD> events;
    std::vector<std::string> log;
    const char* termName = nullptr;
    std::vector<DWORD> termRequests;
    int columns = 0, rows = 0;
    bool windowSize = false;

    WORD ConnectionFlags() const override { return connectionFlags; }
    WORD SocketFlags() const override { return socketFlags; }
    void Send(std::span<const BYTE> b) override { sent.insert(sent.end(), b.begin(), b.end()); }
    void Post(WORD e) override { events.push_back(e); }
    void Log(const std::string& line) override { log.push_back(line); }
    bool HasTermType() const override { return termName != nullptr; }
    void TermType(char* name, DWORD request) override {
        termRequests.push_back(request);
        std::snprintf(name, 132, "%s", termName);
    }
    bool HasWindowSize() const override { return windowSize; }
    void WindowSize(int* cr) override {
        cr[0] = columns;
        cr[1] = rows;
    }
};

struct Case {
    const char* name;
    WORD socketFlags;
    bool termType;
    bool windowSize;
    std::vector<Bytes> chunks;  // each one read
    Bytes data;
    Bytes sent;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"doubled IAC is one data byte", CONNS_TELNET, false, false, {{65, 255, 255, 66}}, {65, 255, 66}, {}},
        {"IAC split across reads", CONNS_TELNET, true, false, {{65, 255}, {253, 24, 66}}, {65, 66}, {255, 251, 24}},
        {"verb split from its option", CONNS_TELNET, false, false, {{255, 251}, {1}}, {}, {255, 253, 1}},
        {"WILL ECHO twice answered once", CONNS_TELNET, false, false, {{255, 251, 1, 255, 251, 1}}, {}, {255, 253, 1}},
        {"DO ECHO refused", CONNS_TELNET, false, false, {{255, 253, 1}}, {}, {255, 252, 1}},
        {"DONT 32 three times, one WONT", CONNS_TELNET, false, false,
         {{255, 254, 32, 255, 254, 32, 255, 254, 32}}, {}, {255, 252, 32}},
        {"WILL 25 without end-of-record mode", CONNS_TELNET, false, false, {{255, 251, 25}}, {}, {255, 254, 25}},
        {"WILL 25 in end-of-record mode, twice", CONNS_TELNET | CONNS_END_OF_RECORD, false, false,
         {{255, 251, 25, 255, 251, 25}}, {}, {255, 253, 25}},
        {"DO 0 with binary allowed", CONNS_TELNET | CONNS_BINARY, false, false, {{255, 253, 0}}, {}, {255, 251, 0}},
        {"DO 0 without binary allowed", CONNS_TELNET, false, false, {{255, 253, 0}}, {}, {255, 252, 0}},
        {"DO 3 twice answered once", CONNS_TELNET, false, false, {{255, 253, 3, 255, 253, 3}}, {}, {255, 251, 3}},
        {"DONT and WONT on options already off", CONNS_TELNET, false, false,
         {{255, 254, 3, 255, 252, 1, 255, 252, 99, 255, 254, 24}}, {}, {}},
        {"DO 24 without callback", CONNS_TELNET, false, false, {{255, 253, 24}}, {}, {255, 252, 24}},
        {"terminal type up to the first blank", CONNS_TELNET, true, false,
         {{255, 250, 24, 1, 255, 240}}, {}, {255, 250, 24, 0, 'V', 'T', '2', '2', '0', 255, 240}},
        {"window size on request", CONNS_TELNET, false, true,
         {{255, 250, 31, 1, 255, 240}}, {}, {255, 250, 31, 0, 80, 0, 24, 255, 240}},
        {"window size right after agreeing", CONNS_TELNET, false, true,
         {{255, 253, 31}}, {}, {255, 251, 31, 255, 250, 31, 0, 80, 0, 24, 255, 240}},
        {"DO 31 without callback", CONNS_TELNET, false, false, {{255, 253, 31}}, {}, {255, 252, 31}},
        {"AO answered with DM", CONNS_TELNET, false, false, {{255, 245}}, {}, {255, 242}},
        {"AYT EC EL GA NOP ignored", CONNS_TELNET, false, false, {{1, 255, 246, 255, 247, 255, 248, 255, 249, 255, 241, 2}},
         {1, 2}, {}},
        {"unknown subnegotiation skipped", CONNS_TELNET, false, false,
         {{65, 255, 250, 99, 1, 2, 3, 255, 240, 66}}, {65, 66}, {}},
        {"doubled IAC inside a skipped subnegotiation", CONNS_TELNET, false, false,
         {{255, 250, 99, 255, 255, 24, 1, 255, 240, 67}}, {67}, {}},
        {"subnegotiation split across reads", CONNS_TELNET, true, false,
         {{255, 250}, {24}, {1, 255}, {240, 68}}, {68}, {255, 250, 24, 0, 'V', 'T', '2', '2', '0', 255, 240}},
        {"no Telnet processing without the flag", 0, true, false, {{255, 253, 24}}, {255, 253, 24}, {}},
    };
    return cases;
}

class TelnetReceive : public ::testing::TestWithParam<Case> {};

TEST_P(TelnetReceive, DataAndAnswers) {
    const Case& c = GetParam();
    RecordingLink link;
    link.socketFlags = c.socketFlags;
    if (c.termType) link.termName = "VT220 and more";
    link.windowSize = c.windowSize;
    link.columns = 80;
    link.rows = 24;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    for (const Bytes& chunk : c.chunks) machine.Receive(chunk, data);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(link.sent, c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelnetReceive, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// One wire decoded in one read in place, in one read into a buffer apart,
// and a byte at a time: the data, what each machine sent back and where each
// was left.
struct ThreeWays {
    Bytes inPlace, elsewhere, bytewise;
    Bytes inPlaceSent, elsewhereSent, bytewiseSent;
    DWORD inPlaceState = 0, bytewiseState = 0;
};
ThreeWays DecodeThreeWays(const Bytes& wire) {
    RecordingLink inLink, apartLink, byteLink;
    TelnetOptions inOptions, apartOptions, byteOptions;
    TelnetMachine in(inOptions, inLink), apart(apartOptions, apartLink), bytes(byteOptions, byteLink);
    ThreeWays d;
    d.inPlace = wire;
    d.inPlace.resize(in.Receive(d.inPlace, d.inPlace.data()));
    d.elsewhere.resize(wire.size());
    d.elsewhere.resize(apart.Receive(wire, d.elsewhere.data()));
    for (BYTE b : wire) bytes.Receive(Bytes{b}, d.bytewise);
    d.inPlaceSent = inLink.sent;
    d.elsewhereSent = apartLink.sent;
    d.bytewiseSent = byteLink.sent;
    d.inPlaceState = inOptions.receiveState;
    d.bytewiseState = byteOptions.receiveState;
    return d;
}

// Every way of moving data runs the processor has, best first; the way in
// force is put back when the test ends.
struct EveryDataRunWay {
    const int best = UseDataRuns(kDataRunsCompress);
    ~EveryDataRunWay() { UseDataRuns(best); }
    std::vector<int> Ways() const {
        std::vector<int> ways;
        for (int way = best; way >= kDataRunsSse2; --way) ways.push_back(UseDataRuns(way));
        if (ways.empty()) ways.push_back(best);
        UseDataRuns(best);
        return ways;
    }
};

// Long runs decoded in one read, in place and into a buffer apart, give what
// the same stream gives fed a byte at a time: doubled IACs and commands at
// every offset of a 16-byte block, runs of 0xFF pairs, a command right at
// the end of the read, and reads long enough that the output in place falls
// many blocks behind its input. Every way of moving runs the processor has.
TEST(TelnetReceiveRuns, InPlaceDecodingOfLongRunsMatchesByteByByte) {
    EveryDataRunWay every;
    for (int way : every.Ways()) {
        UseDataRuns(way);
        SCOPED_TRACE(way);
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int round = 0; round < 300; ++round) {
            Bytes wire;
            const int pieces = 1 + static_cast<int>(next() % (round % 2 ? 12 : 120));
            for (int i = 0; i < pieces; ++i) {
                const int run = static_cast<int>(next() % 40);
                for (int k = 0; k < run; ++k) wire.push_back(static_cast<BYTE>('a' + next() % 26));
                switch (next() % 7) {
                case 0:
                case 1: wire.insert(wire.end(), {255, 255}); break;
                case 2: wire.insert(wire.end(), {255, 255, 255, 255, 255, 255}); break;
                case 3: wire.insert(wire.end(), {255, 253, 3}); break;  // answered once
                case 4: wire.insert(wire.end(), {255, 255, 255, 241}); break;  // a pair, then NOP
                case 5: wire.insert(wire.end(), {255, 255, 255, 255, 255, 241}); break;
                default: wire.insert(wire.end(), {255, 241}); break;  // NOP
                }
            }
            if (round % 3 == 0) wire.insert(wire.end(), {255});  // a command cut by the read's end
            SCOPED_TRACE(round);
            const ThreeWays d = DecodeThreeWays(wire);
            EXPECT_EQ(d.inPlace, d.bytewise);
            EXPECT_EQ(d.elsewhere, d.bytewise);
            EXPECT_EQ(d.inPlaceSent, d.bytewiseSent);
            EXPECT_EQ(d.elsewhereSent, d.bytewiseSent);
            EXPECT_EQ(d.inPlaceState, d.bytewiseState);
        }
    }
}

// Reads of several KiB with doubled IACs only, at every distance from one
// another: pairs at every offset of a 64-byte block and across blocks and
// across 4 KiB, runs of pairs, as one read decodes them in place and apart,
// in every way of moving runs.
TEST(TelnetReceiveRuns, LongReadsOfDoubledIacsMatchByteByByte) {
    EveryDataRunWay every;
    for (int way : every.Ways()) {
        UseDataRuns(way);
        SCOPED_TRACE(way);
        std::uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (int round = 0; round < 120; ++round) {
            SCOPED_TRACE(round);
            Bytes wire;
            const std::size_t size = 100 + next() % 9000;
            const int gapLimit = round % 3 == 0 ? 4 : round % 3 == 1 ? 70 : 300;
            while (wire.size() < size) {
                const int gap = static_cast<int>(next() % gapLimit);
                for (int k = 0; k < gap; ++k) wire.push_back(static_cast<BYTE>('a' + next() % 26));
                const int pairs = next() % 7 == 0 ? 2 + static_cast<int>(next() % 3) : 1;
                for (int k = 0; k < pairs; ++k) wire.insert(wire.end(), {255, 255});
            }
            if (round % 4 == 0) wire.insert(wire.end(), {255, 241, 'z'});  // a command at the end
            const ThreeWays d = DecodeThreeWays(wire);
            ASSERT_EQ(d.inPlace, d.bytewise);
            ASSERT_EQ(d.elsewhere, d.bytewise);
        }
    }
}

// Every byte position of a 64-byte block, and the block's edges, for a lone
// 0xFF (a command), a pair, and runs of three to five: each way of moving
// runs decodes them as the byte path does, in reads that end at every
// length around the block.
TEST(TelnetReceiveRuns, IacRunsAtEveryOffsetOfABlockMatchByteByByte) {
    EveryDataRunWay every;
    for (int way : every.Ways()) {
        UseDataRuns(way);
        SCOPED_TRACE(way);
        for (int run = 1; run <= 5; ++run)
            for (int offset = 0; offset < 130; ++offset)
                for (int tail : {0, 1, 2, 61, 70}) {
                    Bytes wire;
                    for (int k = 0; k < offset; ++k) wire.push_back(static_cast<BYTE>('a' + k % 26));
                    wire.insert(wire.end(), static_cast<std::size_t>(run), 255);
                    wire.push_back(241);  // NOP after an odd run, data after an even one
                    for (int k = 0; k < tail; ++k) wire.push_back(static_cast<BYTE>('A' + k % 26));
                    SCOPED_TRACE(testing::Message() << run << " at " << offset << " tail " << tail);
                    const ThreeWays d = DecodeThreeWays(wire);
                    ASSERT_EQ(d.inPlace, d.bytewise);
                    ASSERT_EQ(d.elsewhere, d.bytewise);
                    ASSERT_EQ(d.inPlaceState, d.bytewiseState);
                    // And the same read cut before the byte after the run.
                    Bytes cut(wire.begin(), wire.begin() + offset + run);
                    const ThreeWays c = DecodeThreeWays(cut);
                    ASSERT_EQ(c.inPlace, c.bytewise);
                    ASSERT_EQ(c.elsewhere, c.bytewise);
                    ASSERT_EQ(c.inPlaceState, c.bytewiseState);
                }
    }
}

TEST(TelnetPolicy, BinaryAgreedSetsOurBinaryBit) {
    RecordingLink link;
    link.socketFlags = CONNS_TELNET | CONNS_BINARY;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    machine.Receive(Bytes{255, 253, 0, 255, 251, 0}, data);
    EXPECT_EQ(options.binary, kOurs | kHosts);
    machine.Receive(Bytes{255, 254, 0}, data);
    EXPECT_EQ(options.binary, kHosts);
    EXPECT_EQ(link.sent, (Bytes{255, 251, 0, 255, 253, 0, 255, 252, 0}));
}

TEST(TelnetPolicy, TerminalTypeRequestsAreCounted) {
    RecordingLink link;
    link.termName = "VT220";
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    const Bytes ask = {255, 250, 24, 1, 255, 240};
    machine.Receive(ask, data);
    machine.Receive(ask, data);
    EXPECT_EQ(link.termRequests, (std::vector<DWORD>{0, 1}));
}

TEST(TelnetPolicy, WindowSizeBytesOf255AreDoubled) {
    RecordingLink link;
    link.windowSize = true;
    link.columns = 255;
    link.rows = 0x1ff;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    machine.SendWindowSize();
    EXPECT_EQ(link.sent, (Bytes{255, 250, 31, 0, 255, 255, 1, 255, 255, 255, 240}));
}

TEST(TelnetPolicy, AnswersHeldPostOneEventEachAndSendNothing) {
    RecordingLink link;
    link.connectionFlags = CONNF_HOLD_ANSWERS;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    machine.Receive(Bytes{255, 251, 1, 255, 253, 1}, data);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(link.events, (std::vector<WORD>{CONN_NOTIFY_HELD_ANSWER, CONN_NOTIFY_HELD_ANSWER}));
}

TEST(TelnetPolicy, QuietConnectionChangesStateAndNotifiesButSendsNothing) {
    RecordingLink link;
    link.connectionFlags = CONNF_TELNET_QUIET;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    machine.Receive(Bytes{255, 251, 1}, data);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(options.echo, kHosts);
    EXPECT_EQ(link.events, (std::vector<WORD>{CONN_NOTIFY_NEGOTIATION}));
}

TEST(TelnetPolicy, TransmitBinaryAnswersOnlyChanges) {
    RecordingLink link;
    TelnetOptions options;
    TelnetMachine machine(options, link);
    EXPECT_EQ(machine.TransmitBinary(true, true), 0);
    EXPECT_EQ(machine.TransmitBinary(true, true), 1);
    EXPECT_EQ(machine.TransmitBinary(false, false), 1);
    EXPECT_EQ(machine.TransmitBinary(false, true), 0);
    EXPECT_EQ(machine.TransmitBinary(true, false), 0);
    EXPECT_EQ(link.sent, (Bytes{255, 251, 0, 255, 253, 0, 255, 252, 0}));
}

TEST(TelnetLog, NegotiationLinesNameVerbAndOption) {
    RecordingLink link;
    link.connectionFlags = CONNF_LOG;
    link.termName = "VT100";
    TelnetOptions options;
    TelnetMachine machine(options, link);
    Bytes data;
    machine.Receive(Bytes{255, 253, 24, 255, 251, 0x63, 255, 0x99, 1}, data);
    ASSERT_GE(link.log.size(), 4u);
    EXPECT_EQ(link.log[0], "; Negotiation - Recv: DO Terminal Type");
    EXPECT_EQ(link.log[1], "; Negotiation - Send: WILL Terminal Type");
    EXPECT_EQ(link.log[2], "; Negotiation - Recv: WILL ; [Unknown Option (0x63)]");
    EXPECT_EQ(link.log[3], "; Negotiation - Send: DONT ; [Unknown Option (0x63)]");
    EXPECT_EQ(TelnetVerbName(0x99), "[Unknown Cmd (0x99)]");
}

}  // namespace
}  // namespace connapi
