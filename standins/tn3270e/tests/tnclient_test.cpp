/*
 * Plays the host's side against a Telnet client and compares what comes back, for TN3270E, plain
 * TN3270 and TN5250 sessions. A test builds a Harness from Settings, feeds host bytes through
 * Receive and reads the answers with Take, which empties the buffer so that the next check sees
 * only newer bytes. Records, other data types, log lines and the negotiated count gather in the
 * Harness. The order of the steps matters, since the client keeps its option flags, binding and
 * sequence number from one Receive to the next.
 */
#include <tnclient.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tnclient::telnet;

// Takes ints so that the Telnet constants and plain numbers mix in one list, and keeps zero bytes,
// at which a string made from a C literal would end.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// The callbacks reach the members below through this, so a Harness must stay where it was built.
// The client is declared first and so built before the members its callbacks fill; that works
// because its constructor calls none of them.
struct Harness {
    explicit Harness(tnclient::Settings settings)
        : client(std::move(settings), {[this](std::string_view b) { sent += b; },
                                       [this](std::string_view r) { records.emplace_back(r); },
                                       [this](uint8_t t, std::string_view) { others.push_back(t); },
                                       [this](const std::string& l) { log.push_back(l); },
                                       [this] { ++negotiated; }}) {}
    std::string Take() {
        std::string s;
        s.swap(sent);
        return s;
    }
    tnclient::Client client;
    std::string sent;
    std::vector<std::string> records;
    std::vector<uint8_t> others;
    std::vector<std::string> log;
    int negotiated = 0;
};

// With a device name the request carries CONNECT. The functions stay empty, so the FUNCTIONS
// REQUEST is expected without any codes.
tnclient::Settings Tn3270e() {
    tnclient::Settings s;
    s.terminalType = "IBM-3278-2-E";
    s.tn3270e = true;
    s.deviceType = "IBM-3278-2-E";
    s.deviceName = "LU1";
    return s;
}

TEST(TnClient, Tn3270eAsksForTheDeviceAndConnectsItsName) {
    Harness h(Tn3270e());
    h.client.Receive(B({IAC, DO, TN3270E}));
    EXPECT_EQ(h.Take(), B({IAC, WILL, TN3270E}));
    // 8, 2 is SEND DEVICE-TYPE; in the answer 2, 7 is DEVICE-TYPE REQUEST and the 1 before LU1 is
    // CONNECT.
    h.client.Receive(B({IAC, SB, TN3270E, 8, 2, IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, SB, TN3270E, 2, 7}) + "IBM-3278-2-E" + B({1}) + "LU1" + B({IAC, SE}));
    h.client.Receive(B({IAC, SB, TN3270E, 2, 4}) + "IBM-3278-2-E" + B({1}) + "LU1" + B({IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, SB, TN3270E, 3, 7, IAC, SE}));
    // The device alone does not bind the session; that waits for the FUNCTIONS answer below.
    EXPECT_EQ(h.negotiated, 0);
    h.client.Receive(B({IAC, SB, TN3270E, 3, 4, IAC, SE}));
    EXPECT_EQ(h.negotiated, 1);
    EXPECT_TRUE(h.client.Tn3270eBound());
    EXPECT_EQ(h.client.BoundDeviceName(), "LU1");

    // Records carry the header both ways; IAC is doubled and undoubled.
    h.client.Receive(B({0, 0, 0, 0, 1, 0xF5, 0xC3, IAC, IAC, IAC, EOR_MARK, 1, 0, 0, 0, 2, 0x40, IAC, EOR_MARK}));
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0], B({0xF5, 0xC3, 0xFF}));
    // The second record's type byte is 1 (SCS data), so it reaches `other` and not `record`.
    EXPECT_EQ(h.others, std::vector<uint8_t>{1});
    h.client.SendRecord(B({0x7D, 0xFF}));
    // The first record sent has sequence 0, hence five zero header bytes, then 7D and the doubled
    // FF.
    EXPECT_EQ(h.Take(), B({0, 0, 0, 0, 0, 0x7D, IAC, IAC, IAC, EOR_MARK}));
}

TEST(TnClient, PlainTn3270WhenOptionFortyIsRefused) {
    tnclient::Settings s = Tn3270e();
    s.tn3270e = false;
    s.terminalType = "IBM-3278-2";
    Harness h(s);
    h.client.Receive(B({IAC, DO, TN3270E}));
    EXPECT_EQ(h.Take(), B({IAC, WONT, TN3270E}));
    h.client.Receive(B({IAC, DO, TTYPE, IAC, SB, TTYPE, 1, IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, WILL, TTYPE, IAC, SB, TTYPE, 0}) + "IBM-3278-2" + B({IAC, SE}));
    h.client.Receive(B({IAC, DO, EOR, IAC, WILL, EOR, IAC, DO, BINARY, IAC, WILL, BINARY}));
    EXPECT_EQ(h.Take(), B({IAC, WILL, EOR, IAC, DO, EOR, IAC, WILL, BINARY, IAC, DO, BINARY}));
    // The terminal type went out before, so the last of the four BINARY and EOR flags completes
    // the negotiation.
    EXPECT_EQ(h.negotiated, 1);
    // A repeated offer gets no answer, so two peers never loop.
    h.client.Receive(B({IAC, DO, BINARY, IAC, DO, 1}));
    EXPECT_EQ(h.Take(), B({IAC, WONT, 1}));
    h.client.Receive(B({0xF5, 0xC1, IAC, EOR_MARK}));
    ASSERT_EQ(h.records.size(), 1u);
    // Unbound, the record leaves without a header: just its byte and IAC EOR.
    h.client.SendRecord(B({0x7D}));
    EXPECT_EQ(h.Take(), B({0x7D, IAC, EOR_MARK}));
}

TEST(TnClient, RejectedDeviceFallsBackToTn3270) {
    Harness h(Tn3270e());
    h.client.Receive(B({IAC, DO, TN3270E, IAC, SB, TN3270E, 8, 2, IAC, SE}));
    h.Take();
    EXPECT_EQ(h.client.RejectReason(), -1);
    // 2, 6, 5, 3 reads as DEVICE-TYPE REJECT REASON 3.
    h.client.Receive(B({IAC, SB, TN3270E, 2, 6, 5, 3, IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, WONT, TN3270E}));
    EXPECT_EQ(h.client.RejectReason(), tnclient::tn3270e::RS_INV_NAME);
    // The refusal lasts: a new offer is turned down although the settings still allow TN3270E.
    h.client.Receive(B({IAC, DO, TN3270E}));
    EXPECT_EQ(h.Take(), B({IAC, WONT, TN3270E}));
    EXPECT_FALSE(h.client.Tn3270eBound());
}

TEST(TnClient, Tn5250AnswersTheDeviceName) {
    tnclient::Settings s;
    s.terminalType = "IBM-3179-2";
    s.newEnviron = true;
    s.devName = "QPADEV01";
    Harness h(s);
    // The host asks for USER and DEVNAME; the answer holds DEVNAME alone, as a USERVAR (3) with
    // its VALUE (1).
    h.client.Receive(B({IAC, DO, NEW_ENVIRON, IAC, SB, NEW_ENVIRON, 1, 0}) + "USER" + B({3}) + "DEVNAME" +
                     B({IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, WILL, NEW_ENVIRON, IAC, SB, NEW_ENVIRON, 0, 3}) + "DEVNAME" + B({1}) + "QPADEV01" +
                            B({IAC, SE}));
}

TEST(TnClient, BrokenInputIsDroppedNotFatal) {
    Harness h(Tn3270e());
    // An endless sub-negotiation is capped; a broken one ends as data.
    std::string longSb = B({IAC, SB, TTYPE}) + std::string(10000, 'x');
    h.client.Receive(longSb);
    // The byte after IAC is neither IAC nor SE, so the sub-negotiation ends there; 'q' is lost
    // with it and F5 starts a record.
    h.client.Receive(B({IAC, 'q', 0xF5, IAC, EOR_MARK}));
    ASSERT_EQ(h.records.size(), 1u);
    EXPECT_EQ(h.records[0], B({0xF5}));
    // A record without end is dropped whole; the next one comes through.
    Harness o(Tn3270e());
    o.client.Receive(std::string(tnclient::Client::kMaxRecord + 10, 'x') + B({IAC, EOR_MARK, 0xF5, IAC, EOR_MARK}));
    ASSERT_EQ(o.records.size(), 1u);
    EXPECT_EQ(o.records[0], B({0xF5}));
    // Before the binding the header is not stripped; a short bound record is dropped.
    Harness b(Tn3270e());
    // FUNCTIONS IS alone binds this client, so the two zero bytes are too few for the 5-byte
    // header.
    b.client.Receive(B({IAC, SB, TN3270E, 3, 4, IAC, SE, 0, 0, IAC, EOR_MARK}));
    EXPECT_TRUE(b.records.empty());
}

}  // namespace

namespace {

// A printer asks for its functions; the host may narrow the list with a
// counter-proposal, and only functions asked for are ever taken.
TEST(TnClient, PrinterFunctionsAreAskedForAndNarrowedByTheHost) {
    using namespace tnclient::tn3270e;
    tnclient::Settings s;
    s.tn3270e = true;
    s.deviceType = "IBM-3287-1";
    s.deviceName = "PRT1";
    s.functions = B({FN_BIND_IMAGE, FN_DATA_STREAM_CTL, FN_RESPONSES, FN_SCS_CTL_CODES});
    Harness h(s);
    h.client.Receive(B({IAC, DO, TN3270E}));
    h.client.Receive(B({IAC, SB, TN3270E, 8, 2, IAC, SE}));
    h.Take();
    h.client.Receive(B({IAC, SB, TN3270E, 2, 4}) + "IBM-3287-1" + B({1}) + "PRT1" + B({IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, SB, TN3270E, 3, 7, 0, 1, 2, 3, IAC, SE}));
    // Counter-proposal with one unknown function (SYSREQ) left out.
    h.client.Receive(B({IAC, SB, TN3270E, 3, 7, 0, 2, 3, 4, IAC, SE}));
    EXPECT_EQ(h.Take(), B({IAC, SB, TN3270E, 3, 4, 0, 2, 3, IAC, SE}));
    EXPECT_TRUE(h.client.HasFunction(FN_RESPONSES));
    // Asked for, but missing from the host's list.
    EXPECT_FALSE(h.client.HasFunction(FN_DATA_STREAM_CTL));
    EXPECT_FALSE(h.client.HasFunction(FN_SYSREQ));

    // The header reaches the caller; an SCS record goes to `other`.
    std::string header;
    tnclient::Settings s2 = s;
    Harness h2(s2);
    h2.client.Receive(B({IAC, DO, TN3270E, IAC, SB, TN3270E, 2, 4}) + "IBM-3287-1" + B({IAC, SE}));
    h2.client.Receive(B({IAC, SB, TN3270E, 3, 4, 0, 1, 2, 3, IAC, SE}));
    EXPECT_EQ(h2.client.AgreedFunctions(), B({0, 1, 2, 3}));
    h2.Take();
    // Sequence 0x01FF splits into 01 and FF, and the FF is doubled in the header just as it would
    // be in the data.
    h2.client.SendHeaderRecord(DT_RESPONSE, 0, RF_POSITIVE_RESPONSE, 0x01FF, B({0}));
    EXPECT_EQ(h2.Take(), B({2, 0, 0, 1, IAC, IAC, 0, IAC, EOR_MARK}));
}

}  // namespace
