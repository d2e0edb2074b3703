// The SNA layer over the 802.2 stand-in in process: this test plays the
// 3270 engine side (the caller's window) and the host (units queued in
// tvllc, units it sent taken back), under the simulated clock.
#include "caller.h"
#include "tvllcsim.h"

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {

using snatest::Bytes;
using snatest::Piu;
using snatest::Reports;

constexpr std::uint8_t kLu = 0x02, kHost = 0x01;

// Twenty bytes with the LU type, 2, at offset 14. The tests send it whole, and once cut to 12
// bytes.
const Bytes kBindRu = {0x31, 0x01, 0x03, 0x03, 0xB1, 0x90, 0x30, 0x80, 0x00, 0x01,
                       0x85, 0x85, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};

// Everything runs on the test's thread: a unit is queued, the driver runs the messages it causes,
// and the replies are taken back. Start is not part of SetUp because some tests need another
// configuration or a prepared result first.
class Llc : public ::testing::Test {
protected:
    void SetUp() override {
        tvsnacoresim::Reset();
        tvllcsim::Reset();
        c_.linkType = 1;
        ASSERT_TRUE(c_.Load());
    }
    void TearDown() override { c_.Unload(); }

    void Start(WORD frameSize = 521) {
        const Bytes cfg = snatest::Config(1, 0, frameSize);
        ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 1, 0, 0,
                          cfg.data()),
                  1);
        ASSERT_EQ(c_.Call(SNA_START_LINK, 1), 1);
    }

    // The host sends a unit; every notification is answered.
    std::vector<Bytes> Host(std::uint8_t lu, const Bytes& piu) {
        tvllcsim::QueueUnit(lu, piu);
        // Runs the notification, the inbound pump it calls and any posts that follow, so the
        // replies are complete when they are taken.
        drive_.Idle();
        return tvllcsim::TakeSent();
    }
    Bytes One(std::uint8_t lu, const Bytes& piu) {
        // Taking empties the list of sent units, so a count of one also shows that no earlier
        // reply was left behind.
        auto sent = Host(lu, piu);
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? Bytes{} : sent[0];
    }
    std::vector<Bytes> Sent() {
        drive_.Idle();
        return tvllcsim::TakeSent();
    }

    // Activation and a bound, active session 0 on LU 2.
    void Bound() {
        Start();
        // The order matters: ACTPU to address 0, ACTLU to the LU, BIND from the primary LU, then
        // A0 to start data traffic.
        One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
        One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
        One(kLu, Piu(0x2D, kLu, kHost, 1, 0x6B, 0x80, 0, kBindRu));
        One(kLu, Piu(0x2D, kLu, kHost, 2, 0x6B, 0x80, 0, {0xA0}));
        // Forgets the reports of the activation, so a test counts its own.
        tvsnacoresim::Clear();
    }

    // A sent unit is one station address byte, six of TH, three of RH and the RU. Offset 1
    // therefore gives the PIU, 7 the RH onwards and 10 the RU; an offset past the end gives
    // nothing.
    static Bytes Tail(const Bytes& unit, std::size_t from) {
        return from <= unit.size() ? Bytes(unit.begin() + static_cast<std::ptrdiff_t>(from), unit.end()) : Bytes{};
    }

    platform::testing::Driver drive_;
    snatest::Caller c_;
};

TEST_F(Llc, ConfigurationReachesTheOpenBlock) {
    Start(1033);
    const Bytes block = tvllcsim::OpenBlock();
    ASSERT_EQ(block.size(), 156u);
    EXPECT_EQ(block[0x99], 8);
    // The frame size is the last word of the block, low byte first: 1033 is 09 04 at 0x9A and
    // 0x9B.
    EXPECT_EQ(block[0x9A] | block[0x9B] << 8, 1033);
    EXPECT_EQ(block[0x78], 2) << "a link value of 0 becomes 2";
    for (int i = 0; i < 13; ++i) EXPECT_EQ(block[0x8C + i], 0xA0 + i);
    EXPECT_EQ(c_.Call(SNA_NOP2), 0);
    // A code the layer does not know also answers 0.
    EXPECT_EQ(c_.Call(12345), 0);
}

TEST_F(Llc, AFailingStartCommandLeavesItsCodeAndStopsTheLink) {
    tvllcsim::SetResult(26162, 1);
    const Bytes cfg = snatest::Config(1);
    ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 1, 0, 0,
                      cfg.data()),
              1);
    EXPECT_EQ(c_.Call(SNA_START_LINK, 1), 0);
    const unsigned char* sb = tvllcsim::StatusBlock();
    EXPECT_EQ(sb[2364] | sb[2365] << 8, 0x1682);
    auto commands = tvllcsim::Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), 26162) << "nothing after the failed start";
    drive_.Advance(1000);
    EXPECT_EQ(c_.Call(SNA_INBOUND_PUMP, 1), 0) << "stopped";
    // Neither a second of timer time nor the pump has issued another command.
    EXPECT_EQ(tvllcsim::Commands().back(), 26162);
}

TEST_F(Llc, ActivationBindAndDataFlowAnswerAsASecondaryLu) {
    Start();
    // ACTPU: 29 bytes ending in six zero bytes.
    Bytes r = One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
    // One station address byte and 29 of PIU: six TH, three RH and an RU of 20.
    ASSERT_EQ(r.size(), 30u);
    EXPECT_EQ(Tail(r, 1), (Bytes{0x2D, 0, 0, 0, 0, 1, 0xEB, 0x80, 0, 0x11, 0x12, 0x40, 0x40, 0x40, 0x40, 0x40,
                                 0x40, 0x40, 0x40, 0, 0, 7, 1, 0, 0, 0, 0, 0, 0}));
    // ACTLU: the session (send permission set at start) is reported.
    r = One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    // The reply keeps the request's sequence number and swaps its addresses, so the LU now stands
    // in the origin field.
    EXPECT_EQ(r, (Bytes{kLu, 0x2D, 0, 0, kLu, 0, 1, 0xEB, 0x80, 0, 0x0D, 0x02, 0x01, 0x00, 0x85, 0x00, 0x00, 0x00,
                        0x0C, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00}));
    ASSERT_EQ(Reports(SNACORE_SLOW_TIMER).size(), 1u);
    EXPECT_EQ(Reports(SNACORE_SLOW_TIMER)[0].a, 1u);
    // SIGNAL before the BIND is refused and queues nothing.
    EXPECT_EQ(c_.Call(SNA_SIGNAL, 0), -3);
    EXPECT_TRUE(Sent().empty());
    // A refused BID is answered with its sense.
    r = One(kLu, Piu(0x2C, kLu, kHost, 1, 0x6B, 0x80, 0, {0xC8}));
    // A refusal sets the response and sense bits in the request's first RH byte, 6B to EF, and
    // puts 90 in the second. The four sense bytes follow at once.
    EXPECT_EQ(Tail(r, 7), (Bytes{0xEF, 0x90, 0x00, 0x20, 0x05, 0x00, 0x00}));
    // BIND refused by the core at 9, a short BIND, then the BIND accepted.
    tvsnacoresim::SetBindRefusal(9);
    r = One(kLu, Piu(0x2D, kLu, kHost, 1, 0x6B, 0x80, 0, kBindRu));
    // The second half of the sense is the offset the core objected to, 9, and the request code 31
    // comes after it.
    EXPECT_EQ(Tail(r, 10), (Bytes{0x08, 0x35, 0x00, 0x09, 0x31}));
    EXPECT_EQ(r.size(), 15u);
    tvsnacoresim::SetBindRefusal(0);
    tvsnacoresim::Clear();
    r = One(kLu, Piu(0x2D, kLu, kHost, 1, 0x6B, 0x80, 0, Bytes(kBindRu.begin(), kBindRu.begin() + 12)));
    // Twelve bytes fill offsets 0 to 11, so the sense names 12, the first one missing.
    EXPECT_EQ(Tail(r, 10), (Bytes{0x08, 0x35, 0x00, 12, 0x31}));
    EXPECT_TRUE(Reports(SNACORE_BIND_CHECK).empty()) << "a short BIND never reaches the core";
    r = One(kLu, Piu(0x2D, kLu, kHost, 1, 0x6B, 0x80, 0, kBindRu));
    EXPECT_EQ(Tail(r, 1), (Bytes{0x2D, 0, kHost, kLu, 0, 1, 0xEB, 0x80, 0, 0x31}));
    ASSERT_EQ(Reports(SNACORE_BIND_CHECK).size(), 1u);
    EXPECT_EQ(Reports(SNACORE_BIND_CHECK)[0].c, kBindRu.size());
    EXPECT_EQ(Reports(SNACORE_BIND_CHECK)[0].bytes, kBindRu);
    r = One(kLu, Piu(0x2D, kLu, kHost, 2, 0x6B, 0x80, 0, {0xA0}));
    EXPECT_EQ(Tail(r, 7), (Bytes{0xEB, 0x80, 0x00, 0xA0}));

    // Three segments of one chain asking a definite response.
    tvsnacoresim::Clear();
    EXPECT_TRUE(Host(kLu, Piu(0x28, kLu, kHost, 1, 0x03, 0x80, 0x00, {0xF5, 0xC1})).empty());
    // Built by hand because Piu would insert an RH, which later segments of a request do not
    // carry.
    EXPECT_TRUE(Host(kLu, Bytes{0x20, 0, kLu, kHost, 0, 2, 0x11, 0x22, 0x33}).empty());
    r = One(kLu, Bytes{0x24, 0, kLu, kHost, 0, 3, 0x44});
    auto fmd = Reports(SNACORE_FMD);
    ASSERT_EQ(fmd.size(), 3u);
    EXPECT_EQ(fmd[0].a, 256u);
    EXPECT_EQ(fmd[1].a, 256u);
    EXPECT_EQ(fmd[2].a, 259u);
    EXPECT_EQ(fmd[0].bytes, (Bytes{0xF5, 0xC1}));
    EXPECT_EQ(fmd[1].bytes, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(fmd[2].b, 1u);
    // One response for all three segments, with the number of the last and a TH that marks it as a
    // whole unit.
    EXPECT_EQ(r, (Bytes{kLu, 0x2C, 0, kHost, kLu, 0, 3, 0x83, 0x80, 0x00}));

    // An unknown request is refused; the next chain still gets its response.
    r = One(kLu, Piu(0x2C, kLu, kHost, 4, 0x4B, 0x80, 0, {0x70}));
    // One address byte, nine of TH and RH and four of sense; the refused request code is not sent
    // back here.
    EXPECT_EQ(r.size(), 14u);
    EXPECT_EQ(Tail(r, 7), (Bytes{0xCF, 0x90, 0x00, 0x08, 0x4C, 0x00, 0x00}));
    r = One(kLu, Piu(0x2C, kLu, kHost, 5, 0x03, 0x80, 0x00, {0x7D}));
    EXPECT_EQ(Tail(r, 7), (Bytes{0x83, 0x80, 0x00}));

    // A response from the host is not taken for a request.
    tvsnacoresim::Clear();
    // The 80 bit in the first RH byte, 83 against 03, is what marks a response.
    EXPECT_TRUE(Host(kLu, Piu(0x2C, kLu, kHost, 1, 0x83, 0x80, 0x00)).empty());
    EXPECT_TRUE(Reports(SNACORE_FMD).empty());

    // The PIU trace: each unit in and out as its record, until switched off.
    tvsnacoresim::Clear();
    const Bytes chase = Piu(0x2C, kLu, kHost, 6, 0x4B, 0x80, 0, {0x84});
    r = One(kLu, chase);
    std::vector<tvsnacoresim::Call> traces;
    for (auto& call : tvsnacoresim::Calls()) {
        if (call.trace) traces.push_back(call);
    }
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].code, SNACORE_TRACE_IN);
    // A trace record puts five bytes before the PIU, so the ten-byte request is traced as 15.
    EXPECT_EQ(traces[0].c, chase.size() + 5);
    EXPECT_EQ(Tail(traces[0].bytes, 5), chase);
    EXPECT_EQ(traces[1].code, SNACORE_TRACE_OUT);
    // The record carries the PIU without the station address, hence offset 5 on one side and 1 on
    // the other.
    EXPECT_EQ(Tail(traces[1].bytes, 5), Tail(r, 1));
    EXPECT_EQ(c_.Call(SNA_PIU_TRACE, 0, 0, 0), 0);
    tvsnacoresim::Clear();
    One(kLu, chase);
    for (auto& call : tvsnacoresim::Calls()) EXPECT_FALSE(call.trace);

    // UNBIND, then DACTLU.
    r = One(kLu, Piu(0x2D, kLu, kHost, 3, 0x6B, 0x80, 0, {0x32, 0x01}));
    EXPECT_EQ(Tail(r, 7), (Bytes{0xEB, 0x80, 0x00, 0x32}));
    EXPECT_EQ(Reports(SNACORE_UNBIND).size(), 1u);
    r = One(kLu, Piu(0x2D, kLu, 0, 2, 0x6B, 0x80, 0, {0x0E}));
    EXPECT_EQ(Tail(r, 7), (Bytes{0xEB, 0x80, 0x00, 0x0E}));
}

TEST_F(Llc, OutboundActions) {
    Bound();
    // Terminal data in two pieces: first, then last.
    tvsnacoresim::QueueData({0x7D, 0x40, 0x40, 0x11}, 2);
    tvsnacoresim::QueueData({0xC1, 0xC2}, 1);
    // With the answers off, each pump is called by hand and the state between the two pieces can
    // be checked.
    c_.answer = false;
    EXPECT_EQ(c_.Call(SNA_ENTER, 0, 5, 6), 0);
    c_.Call(SNA_OUTBOUND_PUMP);
    auto sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][7], 0x02) << "BCI";
    EXPECT_EQ(tvllcsim::StatusBlock()[4], 0x80);
    EXPECT_EQ(Tail(sent[0], 10), (Bytes{0x7D, 0x40, 0x40, 0x11}));
    const int before = c_.posts4107;
    drive_.Idle();
    EXPECT_GT(c_.posts4107, before) << "4107 for the next piece";
    c_.Call(SNA_OUTBOUND_PUMP);
    sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][7], 0x01) << "ECI";
    // The last piece also carries change direction, which hands the turn to the host.
    EXPECT_EQ(sent[0][9], 0x20);
    EXPECT_EQ(tvllcsim::StatusBlock()[4], 0x40);
    EXPECT_EQ(sent[0][5] << 8 | sent[0][6], (sent.empty() ? 0 : 2)) << "the next sequence number";
    c_.answer = true;
    // Lets posts still waiting be answered and throws away what they send, so the next counts
    // start from nothing.
    drive_.Idle();
    tvllcsim::TakeSent();

    // Structured-field data of 600 bytes: 255, 255, 90.
    Bytes sf = {0x02, 0x58};
    for (int i = 0; i < 600; ++i) sf.push_back(static_cast<std::uint8_t>(i));
    EXPECT_EQ(c_.Call(SNA_STRUCTURED, 0, 0, 0, 0, 0, sf.data()), 0);
    sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    const std::size_t sizes[] = {255, 255, 90};
    const std::uint8_t rh0[] = {0x02, 0x00, 0x01};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].size(), 1 + 9 + sizes[i]) << i;
        // First, middle and last of one chain. Unlike segments, each piece has an RH of its own,
        // which is why every size above includes nine header bytes.
        EXPECT_EQ(sent[i][7], rh0[i]) << i;
    }
    EXPECT_EQ(sent[2].back(), static_cast<std::uint8_t>(599));

    // SIGNAL on the bound session: expedited flow.
    EXPECT_EQ(c_.Call(SNA_SIGNAL, 0), 0);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The expedited flow numbers its units separately: five units have gone out on the normal
    // flow, and the SIGNAL still has number 1.
    EXPECT_EQ(Tail(sent[0], 1), (Bytes{0x2D, 0, kHost, kLu, 0, 1, 0x4B, 0x80, 0x00, 0xC9, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(c_.Call(SNA_SIGNAL, 0), -2) << "one outstanding";
    // Its response clears it.
    EXPECT_TRUE(Host(kLu, Piu(0x2D, kLu, kHost, 1, 0xCB, 0x80, 0x00, {0xC9})).empty());

    // SHUTD: +RSP, then SHUTC.
    sent = Host(kLu, Piu(0x2D, kLu, kHost, 4, 0x4B, 0x80, 0, {0xC0}));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Tail(sent[0], 7), (Bytes{0xCB, 0x80, 0x00, 0xC0}));
    EXPECT_EQ(sent[1].size(), 11u);
    EXPECT_EQ(Tail(sent[1], 7), (Bytes{0x4B, 0x80, 0x00, 0xC1}));
    // SHUTC travels on the expedited flow as well, as the 01 bit in its TH shows.
    EXPECT_EQ(sent[1][1], 0x2D);

    // The UNBIND-type request.
    EXPECT_EQ(c_.Call(SNA_UNBIND, 0), 0);
    // Taken without running the driver: the request leaves during the call itself.
    sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tail(sent[0], 1), (Bytes{0x2D, 0x00, kHost, kLu, 0x00, 0x00, 0x6B, 0x80, 0x00, 0x32, 0x0F}));
}

TEST_F(Llc, SessionOpenAndCloseSendNotify) {
    Start();
    One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
    One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    // An ACTLU for LU 3, which no session has yet: answered as none, LU 3 active.
    Bytes r = One(3, Piu(0x2D, 3, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    // Byte 14 is 85 when a session stands behind the LU and 00 when none does; byte 20 is 03 or 01
    // in the same way.
    EXPECT_EQ(r[14], 0x00);
    EXPECT_EQ(r[20], 0x01);
    const BYTE any = 0;
    // An address of 0 takes whichever active LU is free, here 3, as LU 2 belongs to session 0. The
    // result 2 goes with a NOTIFY having been sent.
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 1, 0, 1, 0, 1, &any), 2);
    auto sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{3, 0x2C, 0x00, 0x00, 0x03, 0x00, 0x00, 0x0B, 0x80, 0x00, 0x81, 0x06, 0x20, 0x0C, 0x06,
                              0x03, 0x00, 0x01, 0x00, 0x00, 0x00}));
    const BYTE three = 3;
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 2, 0, 1, 0, 1, &three), 1) << "LU 3 is in use";
    r = One(3, Piu(0x2D, 3, 0, 2, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    EXPECT_EQ(r[14], 0x85);
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 1, 0, 0, 0, 0, &any), 2);
    sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The same position held 03 when the session opened.
    EXPECT_EQ(sent[0][15], 0x01);

    // No active LU, timers stopped: 0, and the ten-second slow timer.
    EXPECT_EQ(c_.Call(SNA_STOP_TIMERS, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window))), 0);
    tvsnacoresim::Clear();
    const BYTE nine = 9;
    // LU 9 has had no ACTLU, so there is nobody to notify.
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 5, 0, 1, 0, 0, &nine), 0);
    EXPECT_TRUE(tvllcsim::TakeSent().empty());
    // Stops 100 ms short of ten seconds; the next step ends 100 ms past it.
    drive_.Advance(9900);
    EXPECT_TRUE(Reports(SNACORE_SLOW_TIMER).empty());
    drive_.Advance(200);
    auto slow = Reports(SNACORE_SLOW_TIMER);
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_EQ(slow[0].session, 5u);
    EXPECT_EQ(slow[0].a, 0u);

    // Session numbers index 20-entry arrays: 20 and above are refused.
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 20, 0, 1, 0, 0, &any), -1);
    // This call is refused by the session table's own limit, 256 contexts.
    EXPECT_EQ(c_.Call(SNA_ENTER, 300), -1);
}

TEST_F(Llc, ANotifyResponseForASessionClosedWhileAwaitingActluIsReported) {
    Start();
    One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
    One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));  // session 0 takes LU 2
    One(3, Piu(0x2D, 3, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));     // LU 3 active, no session
    const BYTE any = 0;
    ASSERT_EQ(c_.Call(SNA_LLC_SESSION, 1, 0, 1, 0, 1, &any), 2);
    auto sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0][0], 3) << "NOTIFY for LU 3";
    // Closed before the host's ACTLU came: no NOTIFY of the close.
    EXPECT_EQ(c_.Call(SNA_LLC_SESSION, 1, 0, 0, 0, 0, &any), 1);
    EXPECT_TRUE(tvllcsim::TakeSent().empty());

    // The host's +RSP to the NOTIFY: only the report, nothing answered.
    tvsnacoresim::Clear();
    // The report needs three things together: the response bit, an RU beginning 81 06 20 and an LU
    // whose session has been closed.
    EXPECT_TRUE(Host(3, Piu(0x2C, 3, 0, 1, 0x8B, 0x80, 0x00, {0x81, 0x06, 0x20})).empty());
    auto calls = tvsnacoresim::Calls();
    ASSERT_EQ(calls.size(), 1u) << "no trace, no data";
    EXPECT_FALSE(calls[0].trace);
    EXPECT_EQ(calls[0].code, SNACORE_NOTIFY_RESPONSE);
    EXPECT_EQ(calls[0].session, 1u);
    // A -RSP to it is a response to the NOTIFY too.
    tvsnacoresim::Clear();
    EXPECT_TRUE(Host(3, Piu(0x2C, 3, 0, 2, 0x8B, 0x90, 0x00, {0x81, 0x06, 0x20})).empty());
    EXPECT_EQ(Reports(SNACORE_NOTIFY_RESPONSE).size(), 1u);

    // What is not such a response is not reported so.
    const struct {
        const char* what;
        std::uint8_t lu;
        Bytes piu;
    } others[] = {
        {"a request with the NOTIFY's RU", 3, Piu(0x2C, 3, 0, 3, 0x0B, 0x80, 0x00, {0x81, 0x06, 0x20})},
        {"a response with another RU", 3, Piu(0x2C, 3, 0, 4, 0x8B, 0x80, 0x00, {0x81, 0x06, 0x21})},
        {"a response too short for the RU", 3, Piu(0x2C, 3, 0, 5, 0x8B, 0x80, 0x00, {0x81, 0x06})},
        {"a response without an RU", 3, Piu(0x2C, 3, 0, 6, 0x8B, 0x80, 0x00)},
        {"the same response for a session in use", kLu, Piu(0x2C, kLu, 0, 7, 0x8B, 0x80, 0x00, {0x81, 0x06, 0x20})},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        tvsnacoresim::Clear();
        // Each case breaks one of those conditions. What the layer answers is ignored; the absence
        // of the report is what counts.
        Host(o.lu, o.piu);
        EXPECT_TRUE(Reports(SNACORE_NOTIFY_RESPONSE).empty());
    }
}

TEST_F(Llc, UnitsArriveInPiecesAndOverlongOnesAreDropped) {
    Bound();
    Bytes big = Piu(0x2C, kLu, kHost, 1, 0x03, 0x00, 0x00);
    // Stepping by three gives neighbouring pieces different contents, so a lost or misplaced piece
    // would show in the comparison.
    for (int i = 0; i < 2500; ++i) big.push_back(static_cast<std::uint8_t>(i * 3));
    tvsnacoresim::Clear();
    Host(kLu, big);
    auto fmd = Reports(SNACORE_FMD);
    ASSERT_EQ(fmd.size(), 1u);
    EXPECT_EQ(fmd[0].bytes, Tail(big, 9)) << "three pieces made whole";
    Bytes huge = Piu(0x2C, kLu, kHost, 2, 0x03, 0x00, 0x00);
    huge.resize(5000, 0x40);
    tvsnacoresim::Clear();
    EXPECT_TRUE(Host(kLu, huge).empty());
    EXPECT_TRUE(Reports(SNACORE_FMD).empty()) << "more than 4096 bytes: dropped";
    // Short units: no crash, no delivery.
    for (const Bytes& unit : {Bytes{0x2C}, Bytes{0x2C, 0, kLu, kHost, 0}, Bytes{0x2C, 0, kLu, kHost, 0, 1, 0x03}}) {
        // Lengths 1, 5 and 7 all fall short of the nine bytes that TH and RH take.
        EXPECT_TRUE(Host(kLu, unit).empty());
    }
    EXPECT_TRUE(Reports(SNACORE_FMD).empty());
}

}  // namespace

namespace {

TEST_F(Llc, HandOffsRepostsAndTimers) {
    Start();
    // Ordinal 4 is called directly, in the data link's place, so each hand-off happens exactly
    // when the test wants it.
    auto doInt = reinterpret_cast<int (*)(int)>(GetProcAddress(c_.library, MAKEINTRESOURCE(4)));
    ASSERT_NE(doInt, nullptr);
    unsigned char* sb = tvllcsim::StatusBlock();
    c_.answer = false;
    drive_.Idle();
    c_.posts4106 = c_.posts4107 = 0;

    // Bits 6 and 5: only 4107, bit 5 kept.
    sb[0] = 0x60;
    doInt(1);
    drive_.Idle();
    EXPECT_EQ(c_.posts4107, 1);
    EXPECT_EQ(c_.posts4106, 0);
    EXPECT_EQ(c_.posts4100, 0);
    // 0x60 is 0x40 and 0x20. The first call uses up 0x40 with a 4107; the second finds 0x20 alone,
    // posts the status message and clears it.
    EXPECT_EQ(sb[0], 0x20);
    doInt(1);
    drive_.Idle();
    EXPECT_EQ(c_.posts4100, 1);
    EXPECT_EQ(sb[0], 0x00);

    // Posts failing at the queue's quota are counted and posted by later ticks.
    for (int i = 0; i < 20000 && PostMessageA(c_.window, WM_USER + 1, 0, 0); ++i) {
    }
    // The status byte is 0 by now, so each call tries to post 4106, and the full queue refuses all
    // three.
    for (int i = 0; i < 3; ++i) doInt(1);
    drive_.Idle();
    EXPECT_EQ(c_.posts4106, 0);
    for (int tick = 1; tick <= 4; ++tick) {
        drive_.Advance(55);
        // Each 55 ms tick posts one of the counted notifications: 1, 2, 3, and still 3 after the
        // fourth.
        EXPECT_EQ(c_.posts4106, std::min(tick, 3)) << tick;
    }

    // A check report is reported once.
    tvsnacoresim::Clear();
    sb[2364] = 501 & 0xFF;
    sb[2365] = 501 >> 8;
    sb[2367] = 0x11;
    // The present mark is written last, when code and class are in place. 501 is 0x01F5, stored as
    // F5 01.
    sb[2366] = 1;
    // Long enough for two ticks, so a mark left standing would give a second report.
    drive_.Advance(120);
    auto checks = Reports(SNACORE_CHECK);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].session, 501u);
    EXPECT_EQ(checks[0].a, 0x11u);
    EXPECT_EQ(sb[2366], 0);

    // A close answering -1: a hundred tries, then 23108.
    tvllcsim::SetResult(26130, -1);
    tvsnacoresim::Clear();
    EXPECT_EQ(c_.Call(SNA_RESET, 1), 0);
    int closes = 0;
    for (int code : tvllcsim::Commands()) closes += code == 26130;
    // Counted as soon as the reset returns: the retries all happen inside that call, and the
    // failure is reported once after them.
    EXPECT_EQ(closes, 100);
    auto failed = Reports(SNACORE_LINK_FAILED);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].a, 225u);
    EXPECT_EQ(c_.Call(SNA_INBOUND_PUMP, 1), 0) << "stopped";
}

}  // namespace

namespace {

TEST_F(Llc, AUnitWhileTheOutboundBufferIsFullWaitsForTheNextPump) {
    Bound();
    unsigned char* sb = tvllcsim::StatusBlock();
    // 237 is where the outbound buffer starts in the status block; a nonzero third byte means it
    // is occupied. Data asking for a response cannot be handled then, as the reply would have
    // nowhere to go.
    sb[237 + 2] = 1;  // the data link has not taken the last unit
    c_.answer = false;
    tvllcsim::QueueUnit(kLu, Piu(0x2C, kLu, kHost, 7, 0x03, 0x80, 0x00, {0x7D}));
    drive_.Idle();
    // Drops the post that announced the unit, so the next count shows the pump's own repost.
    c_.posts4106 = 0;
    c_.Call(SNA_INBOUND_PUMP, 1);
    EXPECT_TRUE(Reports(SNACORE_FMD).empty());
    drive_.Idle();
    EXPECT_EQ(c_.posts4106, 1) << "posted again";
    c_.Call(SNA_INBOUND_PUMP, 1);
    EXPECT_TRUE(Reports(SNACORE_FMD).empty()) << "still full";
    sb[237 + 2] = 0;
    c_.Call(SNA_INBOUND_PUMP, 1);
    // Two pumps found the buffer full, yet the unit is delivered once and then answered.
    ASSERT_EQ(Reports(SNACORE_FMD).size(), 1u) << "kept, not lost";
    auto sent = tvllcsim::TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tail(sent[0], 7), (Bytes{0x83, 0x80, 0x00}));
}

TEST_F(Llc, AKindOneSessionKeepsItsRepliesUntilReleased) {
    const Bytes cfg = snatest::Config(1, 1);
    ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 1, 0, 0,
                      cfg.data()),
              1);
    ASSERT_EQ(c_.Call(SNA_START_LINK, 1), 1);
    One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
    One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    Bytes r = One(kLu, Piu(0x2D, kLu, kHost, 1, 0x6B, 0x80, 0, kBindRu));
    EXPECT_EQ(r[8], 0x90) << "LU type 2 does not fit a kind-1 session";
    // The refused BIND does not keep data traffic from starting, which the units below depend on.
    One(kLu, Piu(0x2D, kLu, kHost, 2, 0x6B, 0x80, 0, {0xA0}));
    // Data asking a definite response: the reply is kept, nothing sent.
    EXPECT_TRUE(Host(kLu, Piu(0x2C, kLu, kHost, 1, 0x03, 0x80, 0x00, {0xF1, 0xC3})).empty());
    EXPECT_TRUE(Host(kLu, Piu(0x2C, kLu, kHost, 2, 0x03, 0x80, 0x00, {0xF1, 0xC3})).empty());
    // The third value is how many kept replies to let go. They leave oldest first: sequence number
    // 1 now, 2 on the next call.
    EXPECT_EQ(c_.Call(SNA_RELEASE, 0, 0, 1), 0);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Tail(sent[0], 1), (Bytes{0x2C, 0, kHost, kLu, 0, 1, 0x83, 0x80, 0x00}));
    EXPECT_EQ(c_.Call(SNA_RELEASE, 0, 0, 1), 0);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][6], 2) << "the second kept reply";
    // Releasing with nothing kept still answers 0.
    EXPECT_EQ(c_.Call(SNA_RELEASE, 0, 0, 1), 0);
    EXPECT_TRUE(Sent().empty()) << "none kept any more";
}

}  // namespace

#include "tvtest/sandbox.h"

namespace {

TEST_F(Llc, TheCoreRecordsEveryCallInTheFileItsIniNames) {
    const std::string file = tvtest::SandboxDir() + "/core.log";
    ASSERT_TRUE(WritePrivateProfileStringA("Record", "File", file.c_str(), "TVSNACORE.INI"));
    tvsnacoresim::Reset();
    Start();
    One(0, Piu(0x2D, 0, 0, 1, 0x6B, 0x80, 0, {0x11, 0x01, 0x01}));
    One(kLu, Piu(0x2D, kLu, 0, 1, 0x6B, 0x80, 0, {0x0D, 0x01, 0x01}));
    const std::string text = tvtest::ReadHostFile(file);
    // A report, and the ACTLU reply's trace: its record header, then the unit.
    EXPECT_NE(text.find("R 23124 0 1 1 0 \n"), std::string::npos) << text;
    // The record's length is 30: five header bytes and a PIU of 25. The header's 19 00 is that 25,
    // low byte first.
    EXPECT_NE(text.find("T 21536 0 30 02000119002D0000020001EB80000D020100850000000C06030001000000\n"),
              std::string::npos)
        << text;
}

}  // namespace
