// The coax data link against the simulated adapter: this test plays the SNA
// layer (DLEntry's caller, Do_Int's receiver through the double).
#include "linkup.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Rec = tvhwsim::Rec;

// Port log entries are compared as offsets from this base, and it is the port where the open test
// finds an adapter.
constexpr DWORD kBase = 0x2D0;

// Byte i is seed + 7 * i modulo 256, so Bytes(3, 9) is 9, 16, 23. As 7 is odd, the pattern repeats
// after 256 bytes, and two different seeds differ at every position, so mixed-up or shifted frames
// show in a comparison.
std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

// Each test starts on a freshly reset simulated adapter and ends with the link unloaded. A test
// that needs another adapter configuration calls Reset again with it before Up, because the start
// already depends on it. TearDown also runs after tests that unloaded the link themselves or did
// not use link_, so Unload has to accept such a link.
class DftLink : public ::testing::Test {
protected:
    void SetUp() override { tvhwsim::Reset(); }

    // Takes the pointers anew on each call, as the close test loads and unloads the link once per
    // round.
    void Load() {
        ASSERT_TRUE(dfttest::Load(&link_, TV_DFT_DOUBLE)) << GetLastError();
        entry_ = link_.entry;
        take_ = link_.take;
        sb_ = link_.sb;
        tb_ = link_.tb;
    }

    // Open and start with the given LT configuration words; waits for the
    // link to be up when the adapter brings it up.
    void Up(const WORD (&words)[5] = {1, 0, 0, 2, 0}) {
        Load();
        ASSERT_EQ(dfttest::OpenAndStart(link_, words), 0);
        Settle();
    }

    void TearDown() override { dfttest::Unload(&link_); }

    WORD Cmd(int code, DWORD value = 0, void* pointer = nullptr) { return link_.Cmd(code, value, pointer); }

    // Until the adapter has nothing left to post and the pass that took the
    // last of it has ended (a command waits for the link lock).
    void Settle() {
        // Waits at most 500 * 5 ms, so an adapter that keeps events pending fails the test's
        // expectations instead of hanging the run.
        for (int i = 0; i < 500 && tvhwsim::Pending(); ++i) Sleep(5);
        // An empty queue only shows that the last event was taken; the pause and the no-op command
        // after it let its effects reach the status block and the log.
        Sleep(45);
        Cmd(DL_NOP);
    }

    // The double returns the number of calls made, which can exceed the 64 copied, hence the min.
    // Taking also clears the list, so tests call this once after Up to drop hand-offs made while
    // the link came up.
    std::vector<int> Calls() {
        int buf[64];
        const int n = take_(buf, 64);
        return std::vector<int>(buf, buf + std::min(n, 64));
    }

    // Copies the byte under the simulator's lock, since the poll thread may be working on the
    // window at the same time.
    std::uint8_t Win(std::size_t at) {
        tvhwsim::Lock();
        const std::uint8_t v = tvhwsim::Window()[at];
        tvhwsim::Unlock();
        return v;
    }

    // Keeps the log's order, so front() and back() are the first and last record of that kind
    // since the log was cleared.
    std::vector<tvhwsim::Record> Of(Rec kind) {
        std::vector<tvhwsim::Record> out;
        for (auto& r : tvhwsim::Log()) {
            if (r.kind == kind) out.push_back(r);
        }
        return out;
    }

    // Each poke is a window offset and the byte to place there, for events whose details the link
    // reads from the window.
    void Event(std::uint8_t code, std::uint8_t lt, std::uint8_t q,
               std::vector<std::pair<std::uint16_t, std::uint8_t>> pokes = {}) {
        tvhwsim::Event e;
        e.code = code;
        e.lt = lt;
        e.qualifier = q;
        e.pokes = std::move(pokes);
        tvhwsim::Queue(e);
    }

    // Sets full last, because that byte marks the buffer as ready to send. The data must fit the
    // 267 bytes of DL_LT_BUFFER; the largest used here is 259.
    void Fill(int index, std::uint8_t lt, const std::vector<std::uint8_t>& data) {
        DL_LT_BUFFER& b = sb_->out[index];
        b.lt = lt;
        b.length = static_cast<WORD>(data.size());
        std::memcpy(b.data, data.data(), data.size());
        b.full = 1;
    }

    dfttest::Link link_;
    dfttest::Entry entry_ = nullptr;
    int (*take_)(int*, int) = nullptr;
    DL_STATUS_BLOCK* sb_ = nullptr;
    DL_TRACE_BLOCK* tb_ = nullptr;
};

TEST_F(DftLink, StartWritesTheResetSequenceAndTheLinkComesUp) {
    Up();
    std::vector<std::pair<DWORD, std::uint8_t>> outs;
    for (auto& r : Of(Rec::PortOut)) outs.push_back({r.port - kBase, r.value});
    // The start's own port writes, in order, up to the run.
    const std::vector<std::pair<DWORD, std::uint8_t>> want = {
        {7, 0xCE}, {4, 0x82}, {0, 0x00}, {6, 0xFE}, {7, 0xCE}, {4, 0x82}, {6, 0xFE}, {0, 0xFF}, {4, 0x83}};
    // Must stop the test when there are too few writes, as the next line reads want.size()
    // entries. Only that prefix is compared, since further port writes follow once the link is
    // running.
    ASSERT_GE(outs.size(), want.size());
    EXPECT_EQ(std::vector(outs.begin(), outs.begin() + want.size()), want);
    EXPECT_EQ(Win(0x10), 0x20) << "page read back equal";
    EXPECT_EQ(Win(0x0C), 2);
    EXPECT_EQ(Win(0x20), 0xFF);
    EXPECT_EQ(Win(0x80), 0) << "the reset clears the frame area after the terminal bytes";

    // Link up with addresses 02 03 FF 05 06 and words 1 0 0 2 0.
    auto cmds = Of(Rec::Command);
    ASSERT_FALSE(cmds.empty());
    const auto& c = cmds.front().bytes;  // 0x00 0x06 0x07 0x08 0x09 0x0A 0x0B
    // The fifth byte has one bit per LT, from 0x80 for LT 0 down. Of words 1 0 0 2 0, LT 3 is not
    // used and LT 2 has address FF, which leaves 0x80 + 0x40 + 0x08 = 0xC8. The sixth byte has the
    // same layout for kind 1, here LT 0 alone: 0x80.
    EXPECT_EQ(c, (std::vector<std::uint8_t>{1, 0xFF, 0x28, 1, 0xC8, 0x80, 0}));
    // The default Up therefore leaves a check report standing, and a test that expects a new one
    // has to clear checkPresent first.
    EXPECT_EQ(sb_->checkPresent, 1) << "LT 2 not present";
    EXPECT_EQ(sb_->checkClass, 0);
    BYTE addresses[5];
    Cmd(DL_GET_LT_ADDRESSES, 0, addresses);
    EXPECT_EQ(std::vector<BYTE>(addresses, addresses + 5), (std::vector<BYTE>{2, 3, 0xFF, 5, 6}));
    auto acks = Of(Rec::Ack);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks.front().bytes, (std::vector<std::uint8_t>{4, 0}));
}

// Start status 0x0211 closes the link as well as being reported, whereas 0x0300 in a later test is
// reported with the same class and leaves it open. A second DL_START works without another
// DL_OPEN.
TEST_F(DftLink, RefusedStartStatusIsReportedAndLeavesTheLinkClosed) {
    tvhwsim::LinkConfig config;
    config.startStatus = 0x0211;
    tvhwsim::Reset(config);
    Up();
    EXPECT_EQ(sb_->checkCode, 0x0211);
    EXPECT_EQ(sb_->checkPresent, 1);
    EXPECT_EQ(sb_->checkClass, 0x11);
    tvhwsim::ClearLog();
    Cmd(DL_CLOSE_IF_OPEN);
    EXPECT_TRUE(Of(Rec::Command).empty()) << "not open: no close command";
    // A new start runs again and the link comes up this time.
    sb_->checkPresent = 0;
    tvhwsim::SetLinkConfig(tvhwsim::LinkConfig{});
    Cmd(DL_START);
    Settle();
    EXPECT_FALSE(Of(Rec::Command).empty());
}

// Calls Load rather than Up, which would already use the one successful open. A failed open maps
// nothing and does not count as that one.
TEST_F(DftLink, NoAdapterAtThePortFailsTheOpenAndALaterOpenWorks) {
    Load();
    DL_OPEN_PARMS p{};
    p.ioBase = 0x300;
    p.segment = 0xCE00;
    EXPECT_EQ(Cmd(DL_OPEN, 0, &p), 1);
    EXPECT_FALSE(tvhwsim::Mapped());
    p.ioBase = kBase;
    EXPECT_EQ(Cmd(DL_OPEN, 0, &p), 0);
    EXPECT_EQ(Cmd(DL_OPEN, 0, &p), 1) << "once per load";
}

// The rows run in order on one link and depend on it: the request to send for 5 stays outstanding
// because the adapter is held, so the one for 6 writes nothing. LT values outside 0 to 4 are
// ignored, including 0xFFFFFFFF.
TEST_F(DftLink, LtCommands) {
    Up();
    tb_->on = 1;
    tb_->start = 16;
    struct Case {
        int code;
        DWORD value;
        std::vector<std::uint8_t> command;  // empty: nothing written
        const char* marker;
    };
    const Case cases[] = {
        {DL_ACTIVATE_LT, 3, {1, 0xFF, 0x28, 1, 0x10, 0x00, 0}, "2222"},
        {DL_ACTIVATE_LT, 0, {1, 0xFF, 0x28, 1, 0x80, 0x80, 0}, "2222"},  // kind 1
        {DL_DEACTIVATE_LT, 0, {1, 0xFF, 0x28, 2, 0x80, 0x00, 0}, "3333"},
        {DL_ACTIVATE_LT, 5, {}, nullptr},
        {DL_ACTIVATE_LT, 0xFFFFFFFF, {}, nullptr},
        {DL_LT_ANSWER, 0x42, {1, 0xFF, 0x26, 2, 0x42, 0, 0}, "6666"},
        {DL_REQUEST_TO_SEND, 5, {1, 5, 0x22, 0, 0, 0, 0}, "5555"},
        {DL_REQUEST_TO_SEND, 6, {}, nullptr},  // one outstanding already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.value);
        tvhwsim::Hold(true);  // keeps the grant of the request to send back
        tvhwsim::ClearLog();
        // Clears the previous row's marker, which would otherwise hide a missing one.
        std::memset(tb_->buffer, 0, 4);
        // Set for each row, so that the answer command can be seen to clear it.
        sb_->ltRequest = 1;
        // Ignored commands return 0 too, so only the command log and the trace tell them apart.
        EXPECT_EQ(Cmd(c.code, c.value), 0);
        auto cmds = Of(Rec::Command);
        if (c.command.empty()) {
            EXPECT_TRUE(cmds.empty());
            EXPECT_EQ(tb_->buffer[0], 0);
        } else {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0].bytes, c.command);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(tb_->buffer), 4), c.marker);
            // Start offset 16 plus the 4 marker bytes. It is 20 in each row that writes, so a
            // marker goes to the start again and not behind the previous one.
            EXPECT_EQ(tb_->write, 20u);
        }
        if (c.code == DL_LT_ANSWER) {
            EXPECT_EQ(sb_->ltRequest, 0);
        }
    }
}

TEST_F(DftLink, LinkEvents) {
    Up();
    // Identify: the controller's bytes become the link data, the reply goes out.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> id;
    for (int i = 0; i < 10; ++i) id.push_back({static_cast<std::uint16_t>(0x82 + i), static_cast<std::uint8_t>(0xA0 + i)});
    Event(2, 0, 32, id);
    Settle();
    const std::uint8_t reply[] = {0x18, 1, 0, 2, 0xF6, 0xF6, 0xF5, 0xF0, 0x11};
    // The reply covers 0x80 to 0x97, over the identify bytes poked at 0x82 to 0x8B. The link has
    // to copy those before it writes the reply, or DL_GET_LINK_DATA would return parts of the
    // reply.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(Win(0x80 + i), i < 9 ? reply[i] : 0) << i;
    BYTE data[10];
    Cmd(DL_GET_LINK_DATA, 0, data);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(data[i], 0xA0 + i);

    // Check reports: the first waits for the reader, a second is not recorded.
    sb_->checkPresent = 0;
    Event(2, 0, 2, {{0x47, 0x05}, {0x48, 0x21}});
    Settle();
    // Bytes 0x05 and 0x21 give decimal 521: their hex digits are read as decimal digits, where a
    // plain 16-bit value would be 1313.
    EXPECT_EQ(sb_->checkCode, 521);
    EXPECT_EQ(sb_->checkClass, 0x10);
    // checkPresent is still set from the first report, so this one must leave code and class as
    // they are.
    Event(2, 0, 49, {});
    Settle();
    EXPECT_EQ(sb_->checkCode, 521);
    sb_->checkPresent = 0;
    Event(2, 0, 49, {});
    Settle();
    EXPECT_EQ(sb_->checkCode, 0);
    EXPECT_EQ(sb_->checkClass, 0x11);

    // Event 4: no acknowledgement, no attention.
    tvhwsim::ClearLog();
    Event(4, 0, 0);
    Settle();
    EXPECT_TRUE(Of(Rec::Ack).empty());
    for (auto& r : Of(Rec::PortOut)) EXPECT_FALSE(r.port == kBase + 4 && r.value == 0x93);
}

// Events carry the LT address while the status block is indexed by LT, so address 3 changes entry
// 1. Rows build on each other: state10 of LT 1 is set by 0xF6 and must still be set after 0xF2. In
// this table acknowledgement 6 goes with a status that changed an LT's bytes, and 4 with one that
// was ignored.
TEST_F(DftLink, LtStatusAndRequests) {
    Up();  // LT 0 (address 2) kind 1, LT 1 (address 3) ordinary
    Calls();
    struct Case {
        std::uint8_t lt, code;
        std::uint8_t ack;
        int index;            // LT index whose bytes change, -1 none
        std::uint8_t action;  // byte 34+i
        bool state10, seenF2;
    };
    const Case cases[] = {
        {2, 0xF6, 6, 0, 15, false, false},
        {3, 0xF6, 6, 1, 10, true, false},
        {3, 0xF2, 6, 1, 0, true, true},
        {9, 0xF6, 4, -1, 0, false, false},  // no LT has the address
        {2, 0x40, 4, -1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.lt) << " " << int(c.code));
        tvhwsim::ClearLog();
        // Snapshot for the ignored rows, which must leave the action bytes of every LT alone.
        DL_STATUS_BLOCK before = *sb_;
        tvhwsim::QueueLtStatus(c.lt, c.code);
        Settle();
        auto acks = Of(Rec::Ack);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].bytes[0], c.ack);
        EXPECT_EQ(acks[0].bytes[1], 0);
        if (c.index < 0) {
            EXPECT_EQ(std::memcmp(before.action, sb_->action, 20), 0);
            EXPECT_TRUE(Calls().empty());
            continue;
        }
        EXPECT_EQ(sb_->action[c.index], c.action);
        EXPECT_EQ(sb_->state10[c.index], c.state10 ? 1 : 0);
        EXPECT_EQ(sb_->seenF2[c.index], c.seenF2 ? 1 : 0);
        EXPECT_EQ(sb_->aid[c.index], 0x60);
        EXPECT_EQ(sb_->ltEvent, 1);
        EXPECT_EQ(Calls(), std::vector<int>{1}) << "handed off as an LT event";
    }
    // LT request on the kind-1 LT while requests may be accepted.
    sb_->acceptLtRequests = 1;
    tvhwsim::ClearLog();
    Event(7, 2, 0);
    Settle();
    auto acks = Of(Rec::Ack);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].bytes, (std::vector<std::uint8_t>{2, 1}));
    EXPECT_EQ(sb_->ltRequest, 1);
}

// DL_READ returns 0 for an empty ring, 1 for a piece with more to follow and 2 for the last piece
// of a unit. A read holds at most 1033 bytes, so 2500 bytes need three reads, as two carry no more
// than 2066.
TEST_F(DftLink, ReceiveRingPiecesAndHandOffs) {
    Up();
    Calls();
    EXPECT_EQ(Cmd(DL_READ), 0) << "empty ring";
    // Holding the adapter while queuing makes the three events available together, so that one
    // pass can take them.
    tvhwsim::Hold(true);
    tvhwsim::QueueFrame(2, Bytes(2500));
    tvhwsim::QueueFrame(3, Bytes(10, 9));
    tvhwsim::QueueLtStatus(3, 0xF6);
    tvhwsim::Hold(false);
    Settle();
    // Each entry is status bit 0x40 as the double saw it: 0 for a received unit, 1 for an LT
    // event.
    EXPECT_EQ(Calls(), (std::vector<int>{0, 0, 1})) << "two units then the LT event, in one pass";
    const auto whole = Bytes(2500);
    std::vector<std::uint8_t> got;
    for (int want : {1, 1, 2}) {
        EXPECT_EQ(Cmd(DL_READ), want);
        EXPECT_EQ(sb_->in.lt, 2);
        got.insert(got.end(), sb_->in.data, sb_->in.data + sb_->in.length);
    }
    EXPECT_EQ(got, whole);
    EXPECT_EQ(Cmd(DL_READ), 2);
    EXPECT_EQ(sb_->in.length, 10);
    EXPECT_EQ(Cmd(DL_READ), 0);

    // A ring that cannot take the frame keeps it in the adapter.
    for (int i = 0; i < 4; ++i) tvhwsim::QueueFrame(2, Bytes(2800, i));
    Settle();
    for (int i = 0; i < 50 && !(sb_->status & 0x01); ++i) Sleep(10);
    EXPECT_TRUE(sb_->status & 0x01) << "receive pending";
    int units = 0;
    // Reading frees ring space, and the sleep on an empty ring gives a poll pass time to fetch the
    // frame still held. Only a result of 2 counts, as each 2800-byte frame takes at least three
    // reads.
    for (int round = 0; round < 100 && units < 4; ++round) {
        int r = Cmd(DL_READ);
        if (r == 2) ++units;
        if (r == 0) Sleep(25);
    }
    EXPECT_EQ(units, 4) << "the kept frame arrives on a later pass";
}

TEST_F(DftLink, BadFramesAreAcknowledgedAndDropped) {
    Up();
    struct Case {
        std::uint16_t offset, length;
    };
    // Two lengths are too short, one offset lies before 0x50, and the others run past the end:
    // 0x1F00 + 0x200 is 0x2100. In the last row 0x50 + 0xFFFF is 0x1004F, which would wrap to 0x4F
    // in 16 bits and look small.
    const Case cases[] = {{0x50, 3}, {0x50, 0}, {0x40, 20}, {0x1F00, 0x200}, {0x1FFF, 8}, {0x50, 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length);
        tvhwsim::ClearLog();
        tvhwsim::Event e;
        e.code = 3;
        e.lt = 2;
        e.offset = c.offset;
        e.length = c.length;
        e.data = Bytes(16);
        tvhwsim::Queue(e);
        Settle();
        auto acks = Of(Rec::Ack);
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].bytes[0], 4);
        EXPECT_EQ(Cmd(DL_READ), 0);
        // A bad frame is gone once acknowledged. Unlike a frame that finds the ring full, it must
        // not stay pending for a later pass.
        EXPECT_FALSE(sb_->status & 0x01);
    }
}

// Outside mode C0 each buffer becomes a frame of its own, in index order. The 4 header bytes count
// in the big-endian length, so 20 data bytes give 00 18. Differing lengths and seeds reveal a
// swapped buffer.
TEST_F(DftLink, SendingTakesTheBuffersInTurn) {
    Up();
    for (int i = 0; i < 4; ++i) Fill(i, 2, Bytes(20 + i, static_cast<std::uint8_t>(i)));
    sb_->status |= 0x02;
    Cmd(DL_SEND);
    Settle();
    auto frames = Of(Rec::FrameOut);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const auto want = Bytes(20 + i, static_cast<std::uint8_t>(i));
        const auto& f = frames[i].bytes;
        ASSERT_EQ(f.size(), want.size() + 4);
        EXPECT_EQ((f[0] << 8 | f[1]), static_cast<int>(want.size() + 4));
        EXPECT_EQ(f[2], 0xC0);
        EXPECT_EQ(f[3], 0);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), f.begin() + 4));
    }
    for (auto& b : sb_->out) EXPECT_EQ(b.full, 0);
    EXPECT_FALSE(sb_->status & 0x02);
}

TEST_F(DftLink, ModeC0PiecesStopAtTheFrameAreaEnd) {
    tvhwsim::LinkConfig config;
    config.mode = 0xC0;
    tvhwsim::Reset(config);
    Up();
    tb_->on = 1;
    tb_->start = 16;
    Cmd(DL_REQUEST_TO_SEND, 2);
    Settle();
    // The pieces below need the grant, which the adapter gives in answer to the request to send.
    ASSERT_EQ(sb_->grant, 1);
    // Pieces of 250 bytes after their 9 header bytes, far more than fit.
    const int pieces = 40;
    for (int i = 0; i < pieces; ++i) {
        // Reuses the four buffers in turn, so each must have been taken by its DL_SEND before it
        // comes round again.
        Fill(i % 4, 2, Bytes(259, static_cast<std::uint8_t>(i)));
        sb_->lastPiece = i == pieces - 1;
        Cmd(DL_SEND);
    }
    Settle();
    auto frames = Of(Rec::FrameOut);
    ASSERT_EQ(frames.size(), 1u);
    const auto& f = frames[0].bytes;
    // 0x1F60 is 8032 bytes, 4 of them header. The remaining 8028 hold 32 pieces of 250 and 28
    // bytes of the next, and the rest of the 10000 is dropped. The one frame goes out with the
    // last piece.
    EXPECT_EQ(f.size(), 0x1FB0u - 0x50u) << "the frame ends at the frame area's end";
    EXPECT_EQ(static_cast<std::size_t>(f[0] << 8 | f[1]), f.size());
    const auto first = Bytes(259, 0);
    EXPECT_TRUE(std::equal(first.begin() + 9, first.end(), f.begin() + 4)) << "after the 9 header bytes";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(tb_->buffer), 4), "4444");
    EXPECT_EQ(sb_->grant, 0);
    EXPECT_EQ(sb_->lastPiece, 0);
    EXPECT_EQ(sb_->ltEvent, 0);
}

// Linux lists one entry per thread in this directory; names starting with a dot are not threads.
// Returns 0 if it cannot be opened.
int ThreadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

TEST_F(DftLink, CloseDeactivatesAndRoundsLeaveNothingBehind) {
    int threads = -1;  // after the first round: the floor starts helpers of its own once
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        tvhwsim::Reset();
        Up();
        tvhwsim::ClearLog();
        Cmd(DL_CLOSE);
        auto cmds = Of(Rec::Command);
        ASSERT_EQ(cmds.size(), 1u);
        // The mask 0xC8 names the same LTs that were activated when the link came up.
        EXPECT_EQ(cmds[0].bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0x28, 2, 0xC8, 0, 0}));
        auto outs = Of(Rec::PortOut);
        ASSERT_GE(outs.size(), 2u);
        EXPECT_EQ(outs.back().value, 0x82);
        // Checked before Unload, so it is the close command itself that must release the window.
        EXPECT_FALSE(tvhwsim::Mapped());
        dfttest::Unload(&link_);
        // The host thread ends just after its handle is signalled.
        for (int i = 0; i < 100 && threads >= 0 && ThreadCount() != threads; ++i) Sleep(10);
        if (threads < 0) {
            // The first round only sets the baseline, after a pause for threads that are still
            // ending.
            Sleep(200);
            threads = ThreadCount();
        }
        EXPECT_EQ(ThreadCount(), threads) << "the poll thread has ended";
    }
}

TEST_F(DftLink, OtherStartStatusIsOnlyReported) {
    tvhwsim::LinkConfig config;
    config.startStatus = 0x0300;
    tvhwsim::Reset(config);
    Up();
    EXPECT_EQ(sb_->checkCode, 0x0300);
    EXPECT_EQ(sb_->checkPresent, 1);
    EXPECT_EQ(sb_->checkClass, 0x11);
    tvhwsim::ClearLog();
    Cmd(DL_CLOSE_IF_OPEN);
    EXPECT_EQ(Of(Rec::Command).size(), 1u) << "still open: the close goes out";
}

// With flag 0x80 the link puts the LT's last status byte, here 0xF2, before the data, so 6 bytes
// arrive as 7. The second frame, without the flag, shows that the byte is not added to each frame.
TEST_F(DftLink, ModeC0FrameFlagPutsTheLastLtStatusFirst) {
    tvhwsim::LinkConfig config;
    config.mode = 0xC0;
    tvhwsim::Reset(config);
    Up();
    tvhwsim::QueueLtStatus(3, 0xF2);
    tvhwsim::QueueFrame(3, Bytes(6), 0x80);
    tvhwsim::QueueFrame(3, Bytes(6), 0x00);
    Settle();
    ASSERT_EQ(Cmd(DL_READ), 2);
    ASSERT_EQ(sb_->in.length, 7);
    EXPECT_EQ(sb_->in.data[0], 0xF2);
    EXPECT_EQ(sb_->in.frameFlag, 0x80);
    EXPECT_TRUE(std::equal(sb_->in.data + 1, sb_->in.data + 7, Bytes(6).begin()));
    ASSERT_EQ(Cmd(DL_READ), 2);
    EXPECT_EQ(sb_->in.length, 6);
}

// The wait for the busy bit has to be bounded: a bit that stays set delays the command but does
// not stop it.
TEST_F(DftLink, AStuckBusyBitStillGetsTheAttention) {
    Up();
    tvhwsim::SetBusyStuck(true);
    tvhwsim::ClearLog();
    Cmd(DL_ACTIVATE_LT, 1);
    EXPECT_EQ(Of(Rec::Command).size(), 1u) << "the attention went out after the wait";
    tvhwsim::SetBusyStuck(false);
}

// Loads the link directly and first asserts that the SNA layer is absent, since one already loaded
// would prove nothing. GetModuleHandleA adds no reference, so these checks do not keep the module
// loaded.
TEST_F(DftLink, WithoutTheSnaLayerLoadedTheLinkLoadsItForDoInt) {
    ASSERT_EQ(GetModuleHandleA("TVSNALINK.DLL"), nullptr);
    HMODULE link = LoadLibraryA("TVDFTLINK.DLL");
    ASSERT_NE(link, nullptr);
    EXPECT_NE(GetModuleHandleA("TVSNALINK.DLL"), nullptr);
    FreeLibrary(link);
    EXPECT_EQ(GetModuleHandleA("TVSNALINK.DLL"), nullptr) << "freed with the link";
}

}  // namespace
