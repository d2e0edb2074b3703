// The stand-in against tools/tnhost's printer session over loopback: the
// TN3270E negotiation of an IBM-3287-1, a BIND, an SCS record whole and
// the response the host asked for.
#include <tvds3270.h>

#include <tnhostproc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

std::unique_ptr<PRT_SESSION> Session(int port, const char* device) {
    auto s = std::make_unique<PRT_SESSION>();
    std::memset(s.get(), 0, sizeof(PRT_SESSION));
    std::snprintf(s->connSettings.host, sizeof s->connSettings.host, "127.0.0.1");
    std::snprintf(s->connSettings.deviceName, sizeof s->connSettings.deviceName, "%s", device);
    s->connSettings.port = static_cast<uint16_t>(port);
    s->connSettings.useTn3270e = 1;
    s->printerStatus = 1;
    return s;
}

// Runs updates until `done` holds or five seconds pass.
template <typename F>
bool UpdateUntil(PRT_SESSION* s, F done) {
    for (int i = 0; i < 500; ++i) {
        DSGetUpdate(s);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool WaitLog(const hosttest::TnHost& host, const std::string& line) {
    for (int i = 0; i < 500; ++i) {
        if (host.LogHas(line)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Every byte value, IAC among them (doubled on the wire, single on arrival).
std::string AllBytes() {
    std::string items;
    char hex[4];
    for (int b = 0; b < 256; ++b) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        items += hex;
    }
    return items;
}

TEST(Tvds3270, PrinterNegotiatesReceivesScsWholeAndAnswersIt) {
    struct Case {
        uint16_t printerStatus;
        const char* answer;
    };
    for (const Case& c : {Case{1, "response positive 0001"}, Case{8, "response negative 0001 01"}}) {
        SCOPED_TRACE(c.answer);
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs 2B D2 03 " + AllBytes() + " \"PAGE 1\" 0D 25 0C\nresponse\nexpect 00\n",
                               {"--once"}));
        auto s = Session(host.Port(), "PRT1");
        s->printerStatus = c.printerStatus;
        ASSERT_EQ(DSOpenConn(s.get()), 1);
        ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->printDataReady != 0; }));

        EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3287-1 CONNECT PRT1"));
        EXPECT_TRUE(host.LogHas("FUNCTIONS 00 01 02 03"));
        EXPECT_TRUE(host.LogHas("agreed FUNCTIONS 00 01 02 03"));
        EXPECT_EQ(s->bound, 1);
        EXPECT_EQ(s->printState, 3);
        EXPECT_EQ(s->connSettings.luType, 1);
        EXPECT_EQ(s->connSettings.lu1BufferSize, 256u);

        std::string want = {'\x2B', '\xD2', '\x03'};
        for (int b = 0; b < 256; ++b) want.push_back(static_cast<char>(b));
        want += "\xD7\xC1\xC7\xC5\x40\xF1\x0D\x25\x0C";  // "PAGE 1" in EBCDIC, CR LF FF
        ASSERT_EQ(s->printData, s->printArea);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s->printData), s->printDataLength), want);

        EXPECT_TRUE(WaitLog(host, c.answer)) << host.LogPath();
        if (c.printerStatus == 8) {
            // The operator clears the printer: the host hears ERR-COND-CLEARED.
            s->printerStatus = 1;
            DSSetPrinterStatus(s.get());
            EXPECT_TRUE(WaitLog(host, "header 06 00 00 00 00"));
            EXPECT_TRUE(WaitLog(host, "expect ok"));
        }
        EXPECT_EQ(DSCloseConn(s.get()), 1);
        EXPECT_EQ(s->bound, 0);
    }
}

// A record longer than the print area comes over several updates, each
// handed on once the program has taken the last.
TEST(Tvds3270, SixtyFourKilobytesOfEveryByteArriveWholeOverSeveralUpdates) {
    std::string items;
    for (int i = 0; i < 256; ++i) items += AllBytes();
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs " + items + "\nresponse\n", {"--once"}));
    auto s = Session(host.Port(), "PRT1");
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    std::string got;
    int pieces = 0;
    ASSERT_TRUE(UpdateUntil(s.get(), [&] {
        if (s->printDataReady) {
            EXPECT_LE(s->printDataLength, sizeof s->printArea);
            got.append(reinterpret_cast<char*>(s->printData), s->printDataLength);
            s->printDataReady = 0;
            ++pieces;
        }
        return got.size() >= 65536;
    }));
    ASSERT_EQ(got.size(), 65536u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(got[i]), i % 256) << i;
    EXPECT_GE(pieces, 4);
    EXPECT_TRUE(WaitLog(host, "response positive 0001"));
    DSCloseConn(s.get());
}

// Without a device name the printer ASSOCIATEs with the terminal's.
TEST(Tvds3270, AssociateNameIsAskedForWhenNoDeviceIsNamed) {
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\n", {"--once"}));
    auto s = Session(host.Port(), "");
    std::snprintf(s->connSettings.associateName, sizeof s->connSettings.associateName, "TERM7");
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->bound != 0; }));
    EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3287-1 ASSOCIATE TERM7"));
    EXPECT_TRUE(host.LogHas("agreed FUNCTIONS 00 01 02 03"));
    DSCloseConn(s.get());
}

TEST(Tvds3270, HostThatRefusesTheDeviceOrIsNotThereLeavesTheSessionUnbound) {
    // Nobody listens: the open fails.
    auto s = Session(1, "PRT1");
    EXPECT_EQ(DSOpenConn(s.get()), 0);
    EXPECT_EQ(s->bound, 0);

    // The host goes after the bind: the session ends unbound.
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nclose\n", {"--once"}));
    auto t = Session(host.Port(), "PRT2");
    ASSERT_EQ(DSOpenConn(t.get()), 1);
    ASSERT_TRUE(UpdateUntil(t.get(), [&] { return t->closeReason == 1; }));
    EXPECT_EQ(t->bound, 0);
    EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3287-1 CONNECT PRT2"));
    DSCloseConn(t.get());
}

}  // namespace
