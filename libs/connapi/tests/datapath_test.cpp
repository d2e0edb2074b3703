// The data path between two of the library's own connections on loopback:
// 0xFF doubling, end-of-record marks, decoding across reads, flow control
// and file-transfer mode.
#include "fixture.h"

using namespace conntest;

namespace {

class DataPath : public ConnTest {};

TEST_F(DataPath, IacIsDoubledOnlyWhenWeSendBinary) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0, CONNS_TELNET)));
    std::string seen;
    ASSERT_TRUE(Write(client, "\xff"));
    ASSERT_TRUE(ReadUntil(server, seen, "\xff"));
    EXPECT_EQ(CONNTelnetCmdTransmitBinary(client, 1, 1), 0);
    ReadAll(server, seen);  // the WILL 0 the client sent
    seen.clear();
    ASSERT_TRUE(Write(client, "\xff"));
    ASSERT_TRUE(ReadUntil(server, seen, "\xff\xff")) << seen.size();
    // Quiet Telnet output: no doubling either.
    CONNSetFlag(client, CONNF_TELNET_QUIET);
    seen.clear();
    ASSERT_TRUE(Write(client, "\xff" "Z"));
    ASSERT_TRUE(ReadUntil(server, seen, "Z"));
    EXPECT_EQ(seen, "\xff" "Z");
}

TEST_F(DataPath, ANegotiationRequestCountsOnlyWhenItGoesOut) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0, CONNS_TELNET)));
    std::string seen;
    DWORD count = 0;
    EXPECT_EQ(CONNTelnetCmdCmd(client, 253, 1, &count), 0);
    ASSERT_TRUE(ReadUntil(server, seen, "\xff\xfd\x01"));
    EXPECT_EQ(count, 1u);
    // Quiet negotiation sends nothing, so there is no reply to wait for.
    CONNSetFlag(client, CONNF_TELNET_QUIET);
    EXPECT_EQ(CONNTelnetCmdCmd(client, 254, 3, &count), 0);
    EXPECT_EQ(count, 1u);
}

TEST_F(DataPath, EndOfRecordModeMarksWritesAndKeepsDoubledIacBeforeEor) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0, CONNS_TELNET | CONNS_END_OF_RECORD)));
    std::string seen;
    // The host (server end, no Telnet layer) agrees end-of-record both ways.
    ASSERT_TRUE(Write(server, std::string("\xff\xfd\x19\xff\xfb\x19", 6)));
    ASSERT_TRUE(ReadUntil(server, seen, std::string("\xff\xfb\x19", 3)));
    ASSERT_TRUE(ReadUntil(server, seen, std::string("\xff\xfd\x19", 3)));
    EXPECT_EQ(CONNTelnetState(client) & 0x30, 0x30u);
    seen.clear();
    ASSERT_TRUE(Write(client, "ab"));
    ASSERT_TRUE(ReadUntil(server, seen, "ab\xff\xef"));
    EXPECT_EQ(seen, "ab\xff\xef");
    // A doubled 0xFF followed by a data byte 239 ending a read is data.
    std::string got;
    ASSERT_TRUE(Write(server, std::string("x\xff\xff\xef", 4)));
    ASSERT_TRUE(ReadUntil(client, got, "x\xff\xef"));
    ASSERT_TRUE(Write(server, std::string("y\xff\xef", 3)));
    ASSERT_TRUE(ReadUntil(client, got, "y"));
    EXPECT_EQ(got, "x\xff\xefy");
}

TEST_F(DataPath, ReadOfZeroReturns100AndPostsData) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0)));
    Events().clear();
    int n = 0;
    char buf[1];
    EXPECT_EQ(CONNRead(client, buf, &n), 100);
    drive.Idle();
    int told = 0;
    for (const Event& e : Events()) told += e.code == CONN_NOTIFY_DATA && e.lParam == client;
    EXPECT_EQ(told, 1);
}

TEST_F(DataPath, FullCallerRingHoldsTheHostBackUntilRead) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0);
    b.receiveSize = 4096;
    ASSERT_TRUE(Pair(&client, &server, b));
    std::string big;
    for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + i % 23);
    big += "END";
    // The server's send ring is 512 bytes and the kernel's buffers are
    // small: the reader has to keep up, through the held-read re-arming.
    std::string seen;
    std::size_t at = 0;
    ASSERT_TRUE(Pump([&] {
        if (at < big.size()) {
            int n = static_cast<int>(std::min<std::size_t>(512, big.size() - at));
            CONNWrite(server, big.data() + at, &n);
            at += static_cast<std::size_t>(n);
            if (n == 0) {
                n = 0;
                CONNWrite(server, nullptr, &n);  // flush what is queued
            }
        }
        ReadAll(client, seen);
        return seen.size() >= big.size();
    }));
    EXPECT_EQ(seen, big);
}

// Reads smaller than the caller ring: one read event takes read after read
// while a whole one still fits, undoubling 0xFF across their boundaries,
// and the owner hears of the burst once.
TEST_F(DataPath, SmallReadsFillTheCallerRingInOneBurst) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0, CONNS_TELNET);
    b.receiveSize = 512;
    ASSERT_TRUE(Pair(&client, &server, b));
    std::string wire, data;
    for (int i = 0; data.size() < 6000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        wire += c;
        data += c;
        if (i % 37 == 36) {
            wire += "\xff\xff";
            data += '\xff';
        }
        if (i == 2000) wire += "\xff\xfd\x03";  // DO SUPPRESS-GO-AHEAD, answered
    }
    Events().clear();
    // The host's writes reach the loopback socket before the loop runs.
    for (std::size_t at = 0; at < wire.size();) {
        int n = static_cast<int>(std::min<std::size_t>(512, wire.size() - at));
        ASSERT_EQ(CONNWrite(server, wire.data() + at, &n), 1);
        at += static_cast<std::size_t>(n);
    }
    ASSERT_TRUE(Pump([&] { return CONN_RXUsed(client) > 0; }));
    drive.Idle();
    int told = 0;
    for (const Event& e : Events()) told += e.code == CONN_NOTIFY_DATA && e.lParam == client;
    EXPECT_EQ(told, 1);
    EXPECT_GT(CONN_RXUsed(client), 4096 - 512) << "the ring was filled while a whole read fitted";
    std::string got;
    ASSERT_TRUE(Pump([&] {
        ReadAll(client, got);
        return got.size() >= data.size();
    }));
    EXPECT_EQ(got, data);
    std::string answer;
    ASSERT_TRUE(ReadUntil(server, answer, "\xff\xfb\x03"));
}

// A reader that takes a few bytes at a time leaves the caller ring part
// full; what the socket then gives must still fit, wrapping round the ring,
// with nothing dropped.
TEST_F(DataPath, ReaderTakingOddAmountsLosesNothing) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0);
    b.receiveSize = 4096;
    ASSERT_TRUE(Pair(&client, &server, b));
    std::string big;
    for (int i = 0; i < 30000; ++i) big += static_cast<char>('a' + i % 23);
    big += "END";
    std::string seen;
    std::size_t at = 0;
    int odd = 0;
    ASSERT_TRUE(Pump([&] {
        while (at < big.size()) {
            int n = static_cast<int>(std::min<std::size_t>(512, big.size() - at));
            CONNWrite(server, big.data() + at, &n);
            at += static_cast<std::size_t>(n);
            if (n == 0) break;
        }
        int n = 0;
        CONNWrite(server, nullptr, &n);
        char buf[64];
        n = 1 + (odd++ % 61);
        if (CONNRead(client, buf, &n) == 1 && n > 0) seen.append(buf, static_cast<std::size_t>(n));
        return seen.size() >= big.size();
    }, 60));
    EXPECT_EQ(seen.size(), big.size());
    EXPECT_TRUE(seen == big);
}

// A reader that empties the ring at each event while the host has sent many
// rings' worth: each full ring is followed by the next read at once, and a
// burst of exactly whole rings ends in a read of nothing that neither tells
// the owner of data nor stops later data from being seen.
TEST_F(DataPath, BurstOfWholeRingsThenMoreLaterArrivesWhole) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0, CONNS_TELNET);
    b.receiveSize = 4096;
    ASSERT_TRUE(Pair(&client, &server, b));
    std::string wire, data;
    for (int i = 0; wire.size() < 8 * 4096; ++i) {
        char c = static_cast<char>('a' + i % 26);
        wire += c;
        data += c;
        if (i % 61 == 60) {
            wire += "\xff\xff";
            data += '\xff';
        }
    }
    wire.resize(8 * 4096);
    data.clear();
    for (std::size_t i = 0; i < wire.size(); ++i) {
        data += wire[i];
        if (wire[i] == '\xff') ++i;
    }
    ASSERT_NE(wire.back(), '\xff') << "the burst must not end inside a doubled IAC";
    for (std::size_t at = 0; at < wire.size();) {
        int n = static_cast<int>(std::min<std::size_t>(512, wire.size() - at));
        if (CONNWrite(server, wire.data() + at, &n) != 1) {
            n = 0;
            CONNWrite(server, nullptr, &n);
            drive.Idle();
            continue;
        }
        at += static_cast<std::size_t>(n);
    }
    std::string got;
    ASSERT_TRUE(Pump([&] {
        ReadAll(client, got);
        return got.size() >= data.size();
    }));
    EXPECT_TRUE(got == data) << got.size() << " of " << data.size();
    drive.Idle();
    Events().clear();
    drive.Idle();
    int told = 0;
    for (const Event& e : Events()) told += e.code == CONN_NOTIFY_DATA && e.lParam == client;
    EXPECT_EQ(told, 0) << "a read of nothing at the burst's end told the owner of data";
    EXPECT_EQ(CONN_RXUsed(client), 0);
    std::string later;
    ASSERT_TRUE(Write(server, "later"));
    ASSERT_TRUE(ReadUntil(client, later, "later"));
    EXPECT_EQ(later, "later");
}

TEST_F(DataPath, TransferModeTakesOverTheDataPath) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0)));
    EXPECT_EQ(CONNBeginXFER(client), 1);
    int n = 2;
    EXPECT_EQ(CONNWrite(client, "no", &n), 0);
    EXPECT_EQ(n, 0);
    CBUF* staging = CBUF_Allocate(2048);
    ASSERT_TRUE(staging);
    for (int i = 0; i < 256; ++i) {
        char c = static_cast<char>('a' + i % 26);
        n = 1;
        ASSERT_EQ(CONNWriteXFER(client, &c, &n, staging), 1);
    }
    EXPECT_EQ(staging->used, 256) << "single bytes wait for a batch";
    n = 1;
    ASSERT_EQ(CONNWriteXFER(client, "!", &n, staging), 1);
    EXPECT_EQ(staging->used, 1) << "the 257th byte handed the first 256 over";
    n = 0;
    EXPECT_EQ(CONNWriteXFER(client, nullptr, &n, staging), 1);
    std::string seen;
    ASSERT_TRUE(ReadUntil(server, seen, "!"));
    EXPECT_EQ(seen.size(), 257u);
    EXPECT_EQ(CONNEndXFER(client), 1);
    EXPECT_EQ(CBUF_Free(staging), 0);
}

TEST_F(DataPath, HandOverKeepsWhatTheSendRingCouldNotTake) {
    WORD client = 0, server = 0;
    CONNConnectionData b = Block("", 0);
    b.sendSize = 16;
    ASSERT_TRUE(Pair(&client, &server, b));
    CBUF* staging = CBUF_Allocate(64);
    ASSERT_TRUE(staging);
    std::string sent;
    for (int i = 0; i < 65; ++i) {
        char c = static_cast<char>('A' + i % 26);
        int n = 1;
        ASSERT_EQ(CONNWriteXFER(client, &c, &n, staging), 1);
        if (n == 1) sent += c;
    }
    // The full staging ring was handed over; the 16-byte send ring took 16.
    EXPECT_EQ(staging->used, 64 - 16 + 1);
    for (int i = 0; i < 10 && staging->used > 0; ++i) {
        int n = 0;
        CONNWriteXFER(client, nullptr, &n, staging);
    }
    EXPECT_EQ(staging->used, 0);
    std::string seen;
    ASSERT_TRUE(Pump([&] {
        ReadAll(server, seen);
        return seen.size() >= sent.size();
    }));
    EXPECT_EQ(seen, sent) << "no transfer data lost or reordered";
    CBUF_Free(staging);
}

// A transfer that outruns its host: once the socket stops taking bytes the
// send ring fills and refuses every write; what it holds must still go out
// when the host reads again and the transfer only asks to send what waits,
// as a port does on every turn.
TEST_F(DataPath, ATransferThatFillsTheSocketGoesOnWhenTheHostReads) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0)));
    ASSERT_EQ(CONNBeginXFER(client), 1);
    CBUF* staging = CBUF_Allocate(2048);
    ASSERT_TRUE(staging);
    std::string chunk(4096, 0);
    std::string taken;
    // The host reads nothing meanwhile: the loopback buffers fill within a
    // few megabytes.
    bool refused = false;
    for (int i = 0; i < 16384 && !refused; ++i) {
        for (size_t k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>('a' + (i + k) % 26);
        int n = static_cast<int>(chunk.size());
        CONNWriteXFER(client, chunk.data(), &n, staging);
        taken.append(chunk, 0, static_cast<size_t>(std::max(n, 0)));
        refused = n == 0;
    }
    ASSERT_TRUE(refused) << "the socket took " << taken.size() << " bytes without a stop";
    std::string seen;
    ASSERT_TRUE(Pump([&] {
        int none = 0;
        CONNWriteXFER(client, nullptr, &none, staging);
        ReadAll(server, seen);
        return seen.size() >= taken.size();
    }));
    EXPECT_TRUE(seen == taken) << seen.size() << " of " << taken.size() << " bytes came";
    // And the connection takes the next write.
    int n = 3;
    EXPECT_EQ(CONNWriteXFER(client, "end", &n, staging), 1);
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(ReadUntil(server, seen, "end"));
    EXPECT_EQ(CONNEndXFER(client), 1);
    CBUF_Free(staging);
}

}  // namespace

namespace {

TEST_F(DataPath, TelnetCommandsGoOutAsTheirBytes) {
    WORD client = 0, server = 0;
    ASSERT_TRUE(Pair(&client, &server, Block("", 0, CONNS_TELNET)));
    EXPECT_EQ(CONNTelnetCmdAO(client), 0);
    EXPECT_EQ(CONNTelnetCmdAYT(client), 0);
    EXPECT_EQ(CONNTelnetCmdBreak(client), 0);
    DWORD count = 0;
    EXPECT_EQ(CONNTelnetCmdCmd(client, 253, 1, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(CONNTelnetCmdCommand(client, 251, 3), 0);
    EXPECT_EQ(CONNTelnetCmdWindowSize(client), 1) << "window size never agreed";
    std::string seen;
    const std::string expected("\xff\xf5\xff\xf6\xff\xf3\xff\xfd\x01\xff\xfb\x03", 12);
    ASSERT_TRUE(ReadUntil(server, seen, expected));
    EXPECT_EQ(seen, expected);
    // Answers held: the host's WILL ECHO is reported, not answered.
    CONNSetFlag(client, CONNF_HOLD_ANSWERS);
    Events().clear();
    ASSERT_TRUE(Write(server, std::string("\xff\xfb\x01" "after", 8)));
    std::string got;
    ASSERT_TRUE(ReadUntil(client, got, "after"));
    drive.Idle();
    EXPECT_EQ(CountOf(CONN_NOTIFY_HELD_ANSWER), 1);
    EXPECT_EQ(CountOf(CONN_NOTIFY_NEGOTIATION), 0);
}

}  // namespace
