// Conversations against the scripted partner over each provider: connect,
// receive with every what-received code, send and turn around, errors and
// the end of a conversation.
#include "appcfixture.h"

#include <platform/testing/driver.h>

namespace {

using namespace appctest;
using appchost::EventKind;

std::vector<std::uint8_t> Ebcdic(const char* text, std::size_t width) {
    // Code page 037 of the letters, digits and blank the tests use.
    std::vector<std::uint8_t> out(width, 0x40);
    for (std::size_t i = 0; text[i] && i < width; ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'I') out[i] = static_cast<std::uint8_t>(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R') out[i] = static_cast<std::uint8_t>(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z') out[i] = static_cast<std::uint8_t>(0xE2 + (c - 'S'));
        else if (c >= '0' && c <= '9') out[i] = static_cast<std::uint8_t>(0xF0 + (c - '0'));
    }
    return out;
}

// Each TEST_P runs once per provider, with the provider number as parameter. Up is the usual
// start: host, session, connect. Open leaves out the host, so that a test can put several sessions
// on one that already runs.
class AppcConversation : public AppcTest, public ::testing::WithParamInterface<int> {
protected:
    int Provider() const { return GetParam(); }
    bool Router() const { return Provider() == APPC_PROVIDER_ROUTER; }
    void Up(const std::string& script, int n = 0) {
        StartHost(script);
        Activate(n, Provider());
        // The two providers read the host name from different record fields, so the filling
        // function must match the provider. Connect returns once the allocation came back, whether
        // it succeeded or not.
        Connect(n, Router() ? Display : WinAppcDisplay);
    }
    void Open(int n = 0) {
        Activate(n, Provider());
        Connect(n, Router() ? Display : WinAppcDisplay);
    }
};

// Checks what reaches the partner on a display connect, then the state left in the record. The
// program name and the startup data are the same for both providers; sign-on fields, mode and the
// started transaction program are checked for WinAppc alone.
TEST_P(AppcConversation, ConnectShowsTheHostAndAllocatesWithTheStartupRecord) {
    Up("allocate\n");
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Trying to connect to HOSTA");
    auto allocations = Of(EventKind::Allocate);
    ASSERT_EQ(allocations.size(), 1u);
    const auto& a = allocations[0].allocation;
    const std::uint8_t tp[4] = {0x30, 0xF0, 0xF0, 0xF5};
    EXPECT_EQ(std::memcmp(a.tp, tp, 4), 0);
    ASSERT_EQ(allocations[0].data.size(), 158u);
    // The startup record begins with its own length, high byte first: 0x009E is 158, the size
    // checked above.
    EXPECT_EQ(allocations[0].data[0], 0x00);
    EXPECT_EQ(allocations[0].data[1], 0x9E);
    if (Router()) {
        EXPECT_STREQ(a.system, "HOSTA");
    } else {
        EXPECT_EQ(std::vector<std::uint8_t>(a.mode, a.mode + 8), Ebcdic("QPCSUPP", 8));
        EXPECT_EQ(std::vector<std::uint8_t>(a.user, a.user + 10), Ebcdic("USER1", 10));
        EXPECT_EQ(std::vector<std::uint8_t>(a.password, a.password + 10), Ebcdic("SECRET9", 10));
        // The partner name stays in ASCII, blank-padded to 8, while mode, user and password arrive
        // in EBCDIC.
        EXPECT_EQ(std::string(a.partner, 8), "HOSTA   ");
        EXPECT_EQ(a.security, 2);
            auto started = Of(EventKind::TpStarted);
        ASSERT_EQ(started.size(), 1u);
        const auto& t = started[0].allocation;
        EXPECT_EQ(std::vector<std::uint8_t>(t.localTp, t.localTp + 6),
                  (std::vector<std::uint8_t>{0xE4, 0xD7, 0xD5, 0xC2, 0xE7, 0x40}));
        EXPECT_EQ(std::vector<std::uint8_t>(t.localLu, t.localLu + 8), std::vector<std::uint8_t>(8, 0))
            << "no local LU alias: eight zero bytes";
    }
    APPC_SESSION* r = tvds5250sim::Record(0);
    // The session starts out receiving: the host speaks first after the allocation.
    EXPECT_EQ(r->convState, APPC_STATE_RECEIVE);
    EXPECT_EQ(r->allocated, 1u);
    EXPECT_EQ(r->allocValue, 271);
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus"), 0) << "connected is told with the first data";
}

// A record of kind 1 differs from the display's kind 2 in the last byte of the program name, 0xF9
// against 0xF5, and in a startup record of 93 bytes instead of 158.
TEST_P(AppcConversation, APrinterSessionAsksForItsOwnProgram) {
    StartHost("allocate\n");
    Activate(0, Provider());
    Connect(0, [&](APPC_SESSION* r) {
        r->kind = 1;
        std::strcpy(Router() ? r->routerSystem : r->partner, "HOSTA");
    });
    auto allocations = Of(EventKind::Allocate);
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].allocation.tp[3], 0xF9);
    EXPECT_EQ(allocations[0].data.size(), 93u);
}

// The connect fills in only the kind, so the name shown must come from the provider: the router's
// default system or the first WinAppc partner. The script names both, so one script serves either
// run.
TEST_P(AppcConversation, WithoutAHostNameTheDefaultIsNamed) {
    StartHost("system HOSTZ\npartners PARTZ\nallocate\n");
    Activate(0, Provider());
    Connect(0, [](APPC_SESSION* r) { r->kind = 2; });
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Router() ? "Trying to connect to  default system (HOSTZ)"
                                      : "Trying to connect to  default system (PARTZ)");
}

// Plays the seven what-received codes in one conversation. Code 5 comes last, after 6, because it
// carries the deallocation that ends the conversation.
TEST_P(AppcConversation, EveryWhatReceivedCodeIsHandedOnWithItsIndicationAndConfirmed) {
    Up("allocate\nexpect-prepare\n"
       "data 01 what=0\ndata 02 what=1\ndata 03 what=2\ndata 04 what=3\ndata 05 what=4\n"
       "ask-to-send\nexpect-prepare\n"
       "data 07 what=6\nask-to-send\nexpect-prepare\n"
       "data 06 what=5\n");
    // The text built here is evaluated only when the wait fails; it lists the host's events and
    // the calls made, to show where the exchange stopped.
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 7; })) << [&] {
        std::string s;
        for (auto& e : host_->Events()) s += std::string(appchost::Name(e.kind)) + " ";
        for (auto& c : tvds5250sim::Calls()) s += c.function + "/" + std::to_string(c.code) + " ";
        return s;
    }();
    auto data = tvds5250sim::CallsOf("ProcessLuLuData");
    // Each row holds the data byte, the indication and the code expected. The script's "data 04
    // what=3" must arrive as {4, 4, 3}, and "data 07 what=6" as {7, 2, 3}, ahead of byte 06.
    const int want[7][3] = {{1, 3, 2}, {2, 3, 3}, {3, 3, 4}, {4, 4, 3}, {5, 5, 3}, {7, 2, 3}, {6, 6, 3}};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(data[i].data, std::vector<std::uint8_t>{static_cast<std::uint8_t>(want[i][0])}) << i;
        EXPECT_EQ(data[i].indication, want[i][1]) << i;
        EXPECT_EQ(data[i].code, want[i][2]) << i;
        EXPECT_EQ(data[i].length, 1) << i;
    }
    // Three of the seven deliveries, those with what 3, 4 and 5, ask for a confirmation.
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, EventKind::Confirmed) == 3;
    }));
    // Each confirmation follows the delivery it answers.
    auto events = host_->Events();
    // Counts deliveries up to each confirmation. The codes that need one are the 4th, 5th and 7th
    // deliveries, so a confirmation sent early or late meets another count.
    int delivered = 0;
    for (auto& e : events) {
        if (e.kind == EventKind::Delivered) ++delivered;
        if (e.kind == EventKind::Confirmed) {
            EXPECT_TRUE(delivered == 4 || delivered == 5 || delivered == 7) << delivered;
        }
    }
    // After the confirmed deallocation the partner is gone: the next
    // receive ends the session, and no poll touches the record after it.
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_RESET; }));
    EXPECT_EQ(tvds5250sim::Record(0)->what, 0) << "reset after the call";
    // Turned around twice on the host's asking, told each time.
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_TURNED), 2);
}

// The wait of 200 leaves time for the trace request to be handled between the connect and the
// first data. The connected status must survive that request and must not be repeated with the
// second data.
TEST_P(AppcConversation, ConnectedIsToldOnceWithTheFirstDataEvenPastATraceStart) {
    Up("allocate\nwait 200\ndata F1 what=1\ndata F2 what=1\n");
    // On a path, so that no dialog asks for the modes.
    tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) { std::strcpy(r->logPath, "C:\\CONN.LOG"); });
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 2; }));
    auto calls = tvds5250sim::Calls();
    ASSERT_EQ(Count(calls, "ProcessStatus", APPC_ST_CONNECTED), 1);
    // Walks the calls in order and stops at the first status, so data met before it fails the
    // test. That first status must be the connected one, with indication 10 and reason 0.
    for (auto& c : calls) {
        if (c.function == "ProcessLuLuData") FAIL() << "data before the connected status";
        if (c.function == "ProcessStatus") {
            EXPECT_EQ(c.indication, 10);
            EXPECT_EQ(c.reason, 0);
            break;
        }
    }
}

// A receive without bytes can still mark the end of a record, so it must be handed on and not
// skipped as nothing received. It carries code 3, as what=1 does with data.
TEST_P(AppcConversation, AnEmptyDataCompleteIsHandedOnWithLengthZero) {
    Up("allocate\ndata what=1\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    auto data = tvds5250sim::CallsOf("ProcessLuLuData");
    EXPECT_EQ(data[0].length, 0);
    EXPECT_EQ(data[0].code, 3);
}

// Follows the turn through a full exchange: the host gives it, the session sends, and the
// turn-around hands it back so that the host can send F1. Waiting for the send state first keeps
// the session from having to ask for the turn.
TEST_P(AppcConversation, SendWithTurnAroundSendsThenGivesTheTurnBack) {
    Up("allocate\ngive\nexpect-data\nexpect-prepare\ndata F1 what=1\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    std::vector<std::uint8_t> bytes(300);
    // The 300 bytes run from 0 to 255 and on to 43, so a length cut to one byte or a shifted copy
    // would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    Send(0, bytes, true);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 2; }));
    auto sends = Of(EventKind::Send);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].data, bytes);
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_TURNED), 1);
    APPC_SESSION* r = tvds5250sim::Record(0);
    EXPECT_EQ(r->convState, APPC_STATE_RECEIVE);
    // A finished send clears its length and turn-around flag in the record, and the last request
    // recorded is APPC_REQ_CONN_ACTIVE.
    EXPECT_EQ(r->sndLength, 0);
    EXPECT_EQ(r->turnAround, 0);
    EXPECT_EQ(r->lastRequest, APPC_REQ_CONN_ACTIVE);
    // The host notes a failure when a step differs from its script, so an empty list confirms the
    // order of send and prepare.
    EXPECT_TRUE(host_->Failures().empty());
}

// The host holds the turn when the send is posted. The session must ask for it once, keep the data
// until "give" arrives and then send it unchanged.
TEST_P(AppcConversation, SendInReceiveStateAsksForTheTurnFirst) {
    Up("allocate\ndata F1 what=1\nexpect-rts\ngive\nexpect-data F1F2\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    Send(0, {0xF1, 0xF2}, false);
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) { return CountEvents(e, EventKind::Send) == 1; }));
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::RequestToSend), 1);
    EXPECT_TRUE(host_->Failures().empty());
    // Without a turn-around the session keeps the turn after sending.
    EXPECT_EQ(tvds5250sim::Record(0)->convState, APPC_STATE_SEND) << "no turn-around asked";
}

// One send is empty, the other declares 9000 bytes. Both are fetched and dropped without reaching
// the host, and neither replaces the last request in the record.
TEST_P(AppcConversation, SendsOfNothingOrMoreThanTheBufferAreDropped) {
    Up("allocate\ngive\n");
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    Send(0, {}, true);
    Send(0, std::vector<std::uint8_t>(8200, 0x40), false, 9000);
    // One status fetch for the connect and one for each send: at three, both requests have been
    // picked up, so the absence of a Send event means something.
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessGetStatus") == 3; }));
    // A condition that never holds turns Pump into a fixed period of message handling, here 300 ms
    // in which a wrong send could still appear.
    Pump([] { return false; }, 300);
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::Send), 0);
    APPC_SESSION* r = tvds5250sim::Record(0);
    EXPECT_EQ(r->lastRequest, APPC_REQ_CONNECT) << "the last request stays";
    EXPECT_EQ(r->sendLen, 0);
}

// The providers number their answers differently, hence two scripts. Router codes 7 and 8, and
// WinAppc codes 0x02F0, 0x05F0 and 0x06F0, must leave the conversation running; the 9 that follows
// ends it and appears in the message as the reason.
TEST_P(AppcConversation, NothingToReceiveIsQuietAndAnyOtherCodeBreaksTheConversation) {
    const std::string script = Router() ? "allocate\nanswer receive 7\nanswer receive 8\nwait 300\nanswer receive 9\n"
                                        : "allocate\nanswer receive 0x02F0\nanswer receive 0x05F0\nanswer receive "
                                          "0x06F0\nwait 300\nanswer receive 9\n";
    Up(script);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    Pump([] { return false; }, 200);
    auto calls = tvds5250sim::Calls();
    // No data ever arrived, so no connected status was told either: the disconnect is the only
    // one.
    EXPECT_EQ(Count(calls, "ProcessStatus"), 1);
    EXPECT_EQ(Count(calls, "ProcessLuLuData"), 0);
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Disconnect from host . ReasonCode=9");
    EXPECT_EQ(tvds5250sim::Record(0)->convState, APPC_STATE_RESET);
}

// The connect request completes even though the allocation was answered with 3. The user sees a
// second message naming the host, and the status carries reason 31.
TEST_P(AppcConversation, AFailedAllocationIsReportedWithReason31) {
    Up("allocate answer=3\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Failed to connect to HOSTA");
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessStatus")[0].reason, 31);
}

// Active slots need not be adjacent: 1 and 2 stay empty between the two sessions. Each
// conversation plays the same script, so both must receive C1C2.
TEST_P(AppcConversation, SessionThreeBesideZeroGetsItsData) {
    StartHost("allocate\ndata C1C2 what=1\n");
    Open(0);
    Open(3);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 2; }));
    int sessions = 0;
    for (auto& c : tvds5250sim::CallsOf("ProcessLuLuData")) {
        // One bit per session: sessions 0 and 3 give 1 | 8 = 9. Two deliveries to the same session
        // would leave a bit unset.
        sessions |= 1 << c.session;
        EXPECT_EQ(c.data, (std::vector<std::uint8_t>{0xC1, 0xC2}));
    }
    EXPECT_EQ(sessions, 1 | 8);
}

// A disconnect can't deallocate while the host has the turn. The session asks for it and waits;
// during the host's wait of 300 it must not ask again, however often it polls.
TEST_P(AppcConversation, DisconnectInReceiveStateAsksOnceAndEndsWhenTheTurnComes) {
    Up("allocate\ndata F1 what=1\nexpect-rts\nwait 300\ngive\nexpect-deallocate\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    Request(0, APPC_REQ_DISCONNECT);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::RequestToSend), 1);
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, EventKind::Deallocate) == 1;
    }));
    // The deallocation came after the turn.
    auto events = host_->Events();
    // A delivery with what-received 0 stands for the "give" here, since the data came with 1. If
    // it were not found, the iterator would be the end and the comparison below would fail.
    auto give = std::find_if(events.begin(), events.end(),
                             [](auto& e) { return e.kind == EventKind::Delivered && e.delivered == 0; });
    auto end = std::find_if(events.begin(), events.end(), [](auto& e) { return e.kind == EventKind::Deallocate; });
    EXPECT_LT(give - events.begin(), end - events.begin());
    APPC_SESSION* r = tvds5250sim::Record(0);
    EXPECT_EQ(r->lastRequest, APPC_REQ_DISCONNECT);
    EXPECT_EQ(r->connectAllowed, 0u) << "the reconnect delay runs";
}

// The request is only queued and flagged in the record, with no message posted to the window, so
// the poll alone can find it. It must clear the flag and then go through the same ending as a
// posted disconnect.
TEST_P(AppcConversation, APendingDisconnectIsTakenUpByThePoll) {
    Up("allocate\ndata F1 what=1\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    tvds5250sim::QueueRequest(0, APPC_REQ_DISCONNECT);
    tvds5250sim::Record(0)->requestPending = 1;
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    EXPECT_EQ(tvds5250sim::Record(0)->requestPending, 0u);
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::RequestToSend), 1);
    EXPECT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, EventKind::Deallocate) == 1;
    }));
}

// A pending send differs from a posted one: it sends no request for the turn and stays in the
// record until the host gives the turn. The flag is cleared once the send is done.
TEST_P(AppcConversation, APendingSendWaitsForTheTurn) {
    Up("allocate\ndata F1 what=1\nwait 300\ngive\nexpect-data A1A2A3\n");
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    tvds5250sim::QueueSend(0, {0xA1, 0xA2, 0xA3}, false);
    tvds5250sim::Record(0)->requestPending = 1;
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) { return CountEvents(e, EventKind::Send) == 1; }));
    EXPECT_TRUE(host_->Failures().empty());
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::RequestToSend), 0) << "the turn came by itself";
    EXPECT_EQ(tvds5250sim::Record(0)->requestPending, 0u);
}

// The suffix in each test's name tells the two runs apart, so one provider can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Providers, AppcConversation, ::testing::Values(APPC_PROVIDER_ROUTER, APPC_PROVIDER_WINAPPC),
                         [](const auto& info) { return info.param == 1 ? "Router" : "WinAppc"; });

class AppcWinAppcOnly : public AppcTest {};

// The script's raw= passes a what-received value straight through. 0x0300 must be handed on as
// what=0 is in the full table: indication 3, code 2.
TEST_F(AppcWinAppcOnly, WhatReceivedValue0300IsData) {
    StartHost("allocate\ndata D1 raw=0x0300\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    auto data = tvds5250sim::CallsOf("ProcessLuLuData");
    EXPECT_EQ(data[0].code, 2);
    EXPECT_EQ(data[0].indication, 3);
}

// The allocation succeeds and the refusal comes only with the prepare-to-receive that follows it.
// This secondary code gets a message of its own, while the status keeps reason 31 like other
// failed connects.
TEST_F(AppcWinAppcOnly, ABadSecurityAnswerIsShown) {
    StartHost("allocate\nanswer prepare 0x0003 secondary=0x51600F08\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Failed to connect : invalid security parameters");
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessStatus")[0].reason, 31);
}

// The host compares the allocation with the values in the script. Session 0 signs on as USER1,
// which is E4E2C5D9F1 with five blanks up to 10 bytes, and matches. Session 1 signs on as OTHER,
// so one failure is noted, under the number of the second conversation.
TEST_F(AppcWinAppcOnly, TheScriptChecksTheAllocation) {
    StartHost("allocate tp=30F0F0F5 mode=D8D7C3E2E4D7D740 user=E4E2C5D9F14040404040\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    EXPECT_TRUE(host_->Failures().empty());
    Activate(1, APPC_PROVIDER_WINAPPC);
    Connect(1, [](APPC_SESSION* r) {
        WinAppcDisplay(r);
        std::strcpy(r->userId, "OTHER");
    });
    ASSERT_EQ(host_->Failures().size(), 1u);
    EXPECT_EQ(host_->Failures()[0], "conversation " + std::to_string(Of(EventKind::Allocate)[1].conversation) +
                                        ": allocation user differs");
}

// With WinAppc a transaction program is started before the allocation. If that start fails, no
// allocation may follow, and the user sees the same message as for a failed allocation.
TEST_F(AppcWinAppcOnly, AFailedTpStartIsAFailedConnect) {
    StartHost("answer tp_started 5\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    // Read without a further wait: the failure has to be reported by the time the connect request
    // is marked as done.
    auto shown = tvds5250sim::CallsOf("ProcessShowMess");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Failed to connect to HOSTA");
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::Allocate), 0);
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessStatus").at(0).reason, 31);
}

// Ending a WinAppc conversation takes two steps, the deallocation and the end of its transaction
// program. The session has the turn, so the deactivation need not wait for it.
TEST_F(AppcWinAppcOnly, AnEndedConversationEndsItsTransactionProgram) {
    StartHost("allocate\ngive\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    Deactivate(0);
    // Read straight after the deactivation without pumping, so both steps must have reached the
    // host before DesactConnDll returns.
    auto events = host_->Events();
    EXPECT_EQ(CountEvents(events, EventKind::Deallocate), 1);
    EXPECT_EQ(CountEvents(events, EventKind::TpEnded), 1);
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_DISCONNECTED), 1);
}

// WinAppcDisplay puts the password into the record; it must not turn up in the text of any call
// recorded on the 5250 side, such as a message shown to the user.
TEST_F(AppcWinAppcOnly, NoPasswordIsRecorded) {
    StartHost("allocate\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, WinAppcDisplay);
    for (auto& c : tvds5250sim::Calls()) EXPECT_EQ(c.text.find("SECRET9"), std::string::npos) << c.function;
}

class AppcEnding : public AppcTest {};

// After a disconnect the same session may not allocate again for five seconds. A connect requested
// meanwhile is not refused but held back and then carried out, so the host sees a second
// allocation.
TEST_F(AppcEnding, AConnectWithinFiveSecondsOfADisconnectWaitsForTheDelay) {
    StartHost("allocate\ngive\n");
    Activate(0);
    Connect(0);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    platform::testing::Driver drive;
    Request(0, APPC_REQ_DISCONNECT);
    drive.Idle();
    ASSERT_EQ(tvds5250sim::CallsOf("ProcessStatus").back().code, APPC_ST_DISCONNECTED);
    const DWORD disconnected = GetTickCount();
    tvds5250sim::QueueRequestWith(0, APPC_REQ_CONNECT, Display);
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    // The first allocation is that of the earlier Connect. The limit of 10000 ms leaves room
    // beyond the delay of 5000.
    ASSERT_TRUE(drive.Until([&] { return CountEvents(host_->Events(), EventKind::Allocate) == 2; }, 10000));
    EXPECT_GE(GetTickCount() - disconnected, 5000u);
    Deactivate(0);
}

// The caller ends the session from a message handled while a connect waits
// for the reconnect delay: the waiting request gives up, nothing is used
// after it is freed.
TEST_F(AppcEnding, ADeactivationWhileAConnectWaitsEndsBoth) {
    StartHost("allocate\ngive\n");
    Activate(0);
    Connect(0);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    Request(0, APPC_REQ_DISCONNECT);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessStatus", APPC_ST_DISCONNECTED) == 1; }));
    // A window procedure is a plain function pointer, so its lambda can't capture; a static is how
    // it reports back to the test.
    static int ended = 0;
    // The initializer of a static runs only once, so a repeated run in the same process needs this
    // reset.
    ended = 0;
    WNDCLASSA wc{};
    wc.lpszClassName = "AppcTestCaller";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1) {
            DWORD out = 1;
            // Becomes 1 only if the deactivation succeeded and also zeroed out, so the wait below
            // covers both.
            ended = DesactConnDll(0, &out) == 1 && out == 0;
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    };
    RegisterClassA(&wc);
    HWND caller = CreateWindowExA(0, "AppcTestCaller", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(caller);
    tvds5250sim::QueueRequestWith(0, APPC_REQ_CONNECT, Display);
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    // Posted after the connect request, so the connect is already waiting when this message is
    // handled. It can only be reached because that wait keeps dispatching messages, which puts the
    // deactivation inside the connect's own call.
    PostMessageA(caller, WM_USER + 1, 0, 0);
    ASSERT_TRUE(Pump([] { return ended != 0; }));
    // The session is already gone; a handle left here would make TearDown deactivate it a second
    // time.
    windows_[0] = nullptr;
    tvds5250sim::Forget(0);
    // Gives the interrupted connect time to do something wrong before the window and the
    // allocation count are checked.
    Pump([] { return false; }, 100);
    EXPECT_FALSE(FindWindowA("APPC5250Connection", nullptr));
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::Allocate), 1) << "the waiting connect gave up";
    DestroyWindow(caller);
}

// With "keep" the host never answers the request for the turn. The deactivation holds on for at
// least 30 seconds, then ends the session anyway: it returns 1, zeroes out and reports one
// disconnect, having asked for the turn once.
TEST_F(AppcEnding, AHostThatKeepsTheTurnIsLeftAfterThirtySeconds) {
    StartHost("allocate\nkeep\ndata F1 what=1\n");
    Activate(0);
    Connect(0);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    platform::testing::Driver drive;
    const DWORD start = GetTickCount();
    DWORD out = 1;
    EXPECT_EQ(DesactConnDll(0, &out), 1);
    windows_[0] = nullptr;
    EXPECT_GE(GetTickCount() - start, 30000u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_DISCONNECTED), 1);
    EXPECT_EQ(CountEvents(host_->Events(), EventKind::RequestToSend), 1);
}

// Request code 0 gets the session a record without a connect. The request and the deactivation
// together leave a single ProcessStatus call, with reason 0, and no disconnect is added for a
// conversation that never existed.
TEST_F(AppcEnding, DeactivatingANeverConnectedSessionReportsNothing) {
    StartHost("");
    Activate(0);
    Request(0, 0);
    // The record appears only once the window has handled the request, so the deactivation must
    // wait for it.
    Pump([] { return tvds5250sim::Record(0) != nullptr; });
    Deactivate(0);
    EXPECT_EQ(Count(tvds5250sim::Calls(), "ProcessStatus"), 1);
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessStatus")[0].reason, 0);
}

}  // namespace
