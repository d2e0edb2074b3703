// The stand-in against tools/tnhost's printer session over loopback: the
// TN3270E negotiation of an IBM-3287-1, BINDs of both LU types, SCS data
// whole and in pieces, 3270 buffer images, the responses the host asked
// for, PA keys, plain TN3270, a refused device and the simulated types.
#include <tvds3270.h>

#include "../printbuffer.h"

#include <tnhostproc.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

std::string Characters(const PRT_SESSION& s) {
    return std::string(reinterpret_cast<const char*>(s.printArea), static_cast<size_t>(s.lu3DataLength));
}

uint8_t Flags(const PRT_SESSION& s, int position) { return s.printArea[kLu3AttributeOffset + 4 * position + 1]; }

TEST(Tvds3270, PrinterNegotiatesReceivesScsWholeAndAnswersAfterPrinting) {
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
        ASSERT_EQ(DSOpenConn(s.get()), 1);
        ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->printDataReady != 0; }));

        EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3287-1 CONNECT PRT1"));
        EXPECT_TRUE(host.LogHas("FUNCTIONS 00 01 02 03"));
        EXPECT_TRUE(host.LogHas("agreed FUNCTIONS 00 01 02 03"));
        EXPECT_EQ(s->bound, 1);
        EXPECT_EQ(s->printState, 3);
        EXPECT_EQ(s->connSettings.luType, 1);
        EXPECT_EQ(s->connSettings.lu1BufferSize, 256u);
        EXPECT_STREQ(s->connSettings.tnResourceText1, "PRT1");

        std::string want = {'\x2B', '\xD2', '\x03'};
        for (int b = 0; b < 256; ++b) want.push_back(static_cast<char>(b));
        want += "\xD7\xC1\xC7\xC5\x40\xF1\x0D\x25\x0C";  // "PAGE 1" in EBCDIC, CR LF FF
        ASSERT_EQ(s->printData, s->printArea);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s->printData), s->printDataLength), want);

        // The answer waits for the program to say how the data printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(host.LogHas("response ")) << host.LogPath();
        s->printerStatus = c.printerStatus;
        DSSetPrinterStatus(s.get());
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
// handed on once the program has said how the last printed.
TEST(Tvds3270, SixtyFourKilobytesOfEveryByteArriveWholeOverSeveralUpdates) {
    // The host sends it from a file.
    const std::string file = "/tmp/tvds3270-64k-" + std::to_string(getpid());
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 65536; ++i) out.put(static_cast<char>(i % 256));
    }
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs <" + file + "\nresponse\n", {"--once"}));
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
            EXPECT_FALSE(host.LogHas("response ")) << "answered before the last piece";
            DSSetPrinterStatus(s.get());
        }
        return got.size() >= 65536;
    }));
    ASSERT_EQ(got.size(), 65536u);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(got[i]), i % 256) << i;
    EXPECT_GE(pieces, 4);
    EXPECT_TRUE(WaitLog(host, "response positive 0001"));
    DSCloseConn(s.get());
    std::remove(file.c_str());
}

// The program's own LU type 1 buffer (4 x the RU size): data goes in after
// the bytes the interpreter carried over, never past the buffer's end.
TEST(Tvds3270, ScsFillsTheProgramsBufferAfterTheCarriedBytes) {
    std::string items;
    for (int i = 0; i < 12; ++i) items += AllBytes();  // 3,072 bytes
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs " + items + "\nresponse\n", {"--once"}));
    auto s = Session(host.Port(), "PRT1");
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->bound != 0; }));
    ASSERT_EQ(s->connSettings.lu1BufferSize, 256u);
    std::vector<uint8_t> buffer(4 * 256 + 64, 0xEE);  // 64 guard bytes
    s->printData = buffer.data();

    std::string got;
    size_t carried = 0;
    ASSERT_TRUE(UpdateUntil(s.get(), [&] {
        if (s->printDataReady) {
            s->printDataReady = 0;
            EXPECT_EQ(s->printData, buffer.data() + carried);
            EXPECT_LE(carried + s->printDataLength, 1024u);
            got.append(reinterpret_cast<char*>(s->printData), s->printDataLength);
            // The interpreter keeps the last 10 bytes of each piece for the
            // next: they go to the buffer's start, the data after them.
            carried = 10;
            s->printData = buffer.data() + carried;
            DSSetPrinterStatus(s.get());
        }
        return got.size() >= 3072;
    }));
    ASSERT_EQ(got.size(), 3072u);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(got[i]), i % 256) << i;
    for (size_t i = 1024; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
    EXPECT_TRUE(WaitLog(host, "response positive 0001"));
    DSCloseConn(s.get());
}

// BIND-IMAGE: the LU type from byte 14, the RU size (at least 256) from
// byte 11, an LU type 3 buffer's sizes and model from bytes 20-24.
TEST(Tvds3270, BindsGiveTheLuTypeRuSizeAndBufferShape) {
    struct Case {
        const char* bind;
        int luType;
        uint32_t ruSize;
        int rows, columns, model;
    };
    const Case cases[] = {
        {"31 01 03 03 A1 A1 30 80 00 01 86 86 00 00 01", 1, 512, 0, 0, 0},
        {"31 01 03 03 A1 A1 30 80 00 01 11 11 00 00 01", 1, 256, 0, 0, 0},
        {"31 01 03 03 B1 90 30 80 00 01 85 85 00 00 03 00 00 00 00 00 18 50 1B 84 7F 00", 3, 256, 24, 80, 3},
        {"31 01 03 03 B1 90 30 80 00 01 85 85 00 00 03 00 00 00 00 00 20 50 20 50 7E 00", 3, 256, 32, 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bind);
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", std::string("bind ") + c.bind + "\n", {"--once"}));
        auto s = Session(host.Port(), "PRT1");
        ASSERT_EQ(DSOpenConn(s.get()), 1);
        ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->bound != 0; }));
        EXPECT_EQ(s->connSettings.luType, c.luType);
        EXPECT_EQ(s->connSettings.lu1BufferSize, c.ruSize);
        EXPECT_EQ(s->bindChanged, 1);
        EXPECT_EQ(s->printStateChanged, 1);
        if (c.luType == 3) {
            EXPECT_EQ(s->lu3Rows, c.rows);
            EXPECT_EQ(s->lu3Columns, c.columns);
            EXPECT_EQ(s->lu3Model, c.model);
        }
        DSCloseConn(s.get());
    }
}

// An LU type 3 session: a write with "start print" hands over the buffer
// image, its attributes, its length and the WCC.
TEST(Tvds3270, EraseWriteWithStartPrintHandsOverTheBufferImage) {
    hosttest::TnHost host;
    // WCC 0x38: start print, 80-character lines. Row 1 holds a non-display
    // field (attribute 0x0C) whose form feed is not to be honoured.
    ASSERT_TRUE(host.Start(TNHOST, "3287",
                           "bind lu3\nlu3 F5 38 \"HELLO\" 15 @1,0 1D 0C \"PW\" 0C 1D 20 \"OK\" 19\nresponse\n"
                           "lu3 F1 30 @0,0 \"JELLO\"\nresponse\neoj\n",
                           {"--once"}));
    auto s = Session(host.Port(), "PRT3");
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->printDataReady != 0; }));
    EXPECT_EQ(s->connSettings.luType, 3);
    EXPECT_EQ(s->lu3Rows, 24);
    EXPECT_EQ(s->lu3Columns, 80);
    EXPECT_EQ(s->lu3Model, 0);
    EXPECT_EQ(s->wcc, 0x38);
    ASSERT_EQ(s->printData, s->printArea);
    ASSERT_EQ(s->lu3DataLength, 88);
    EXPECT_EQ(s->printDataLength, 88u);
    std::string want = "HELLO\x15" + std::string(74, ' ') + " " + "   " + " " + "OK\x19";
    EXPECT_EQ(Characters(*s), want);
    EXPECT_EQ(Flags(*s, 0), 0);
    EXPECT_EQ(Flags(*s, 80), DS_ATTR_FIELD | DS_ATTR_NOT_HONOURED);  // the field attribute
    EXPECT_EQ(Flags(*s, 83), DS_ATTR_NOT_HONOURED);                  // FF inside the non-display field
    EXPECT_EQ(s->printArea[kLu3AttributeOffset + 4 * 83], 0x0C);
    EXPECT_EQ(Flags(*s, 87), 0);                                     // EM after the next field
    EXPECT_EQ(s->printArea[87], 0x19);
    s->printDataReady = 0;
    DSSetPrinterStatus(s.get());
    EXPECT_TRUE(WaitLog(host, "response positive 0001"));

    // A write without start print changes the buffer but hands nothing
    // over; it is answered at once. The buffer keeps the rest.
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->endOfJob != 0; }));
    EXPECT_TRUE(WaitLog(host, "response positive 0002"));
    EXPECT_EQ(s->printDataReady, 0) << "nothing more was handed over";
    DSCloseConn(s.get());
}

// The buffer itself, by write and order.
TEST(Tvds3270, PrintBufferWritesAndOrders) {
    using ds3270::PrintBuffer;
    struct Case {
        const char* name;
        std::string record;
        PrintBuffer::Result result;
        std::string characters;
    };
    const std::string hello = "\xC8\xC5\xD3\xD3\xD6";  // "HELLO"
    const Case cases[] = {
        {"EW start print", "\xF5\x08" + hello, PrintBuffer::Result::StartPrint, "HELLO"},
        {"W without start print", std::string("\xF1\x00", 2) + hello, PrintBuffer::Result::Written, "HELLO"},
        {"read commands are ignored", std::string("\xF2\x08", 2), PrintBuffer::Result::Ignored, ""},
        {"SBA 12-bit to row 1", "\xF5\x08\x11\xC1\x50" + hello, PrintBuffer::Result::StartPrint,
         std::string(80, ' ') + "HELLO"},
        {"SBA 14-bit", std::string("\xF5\x08\x11\x00\x03", 5) + hello, PrintBuffer::Result::StartPrint, "   HELLO"},
        {"RA to address 4 with GE", std::string("\xF5\x08\x3C\x40\xC4\x08\xC1", 7), PrintBuffer::Result::StartPrint,
         "AAAA"},
        {"EUA clears the unprotected", "\xF5\x08" + hello + "\x11\x40\x40\x12\x40\xC2", PrintBuffer::Result::StartPrint,
         "  LLO"},
        {"null in the middle prints blank, trailing ones are cut", std::string("\xF5\x08\xC1\x00\xC2\x00\x00", 7),
         PrintBuffer::Result::StartPrint, "A B"},
        {"print orders keep their host codes", std::string("\xF5\x08\xC1\x0C\x0D\x15\x19", 7),
         PrintBuffer::Result::StartPrint, "A\x0C\x0D\x15\x19"},
        {"a broken order ends the record", std::string("\xF5\x08\xC1\x11\xC1", 5), PrintBuffer::Result::StartPrint,
         "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintBuffer b;
        EXPECT_EQ(b.Record(c.record), c.result);
        EXPECT_EQ(b.Image().characters, c.characters);
    }

    // EWA takes the alternate size; W keeps the buffer and writes where IC
    // left the cursor; EAU clears only unprotected fields.
    PrintBuffer b;
    b.Configure(24, 80, 27, 132);
    b.Record(std::string("\x7E\x00\x11\x40\xC1\x13", 6));  // EWA, SBA 0,1, IC
    EXPECT_EQ(b.Size(), 27 * 132);
    EXPECT_EQ(b.Columns(), 132);
    b.Record(std::string("\xF1\x00", 2) + hello);
    EXPECT_EQ(b.Image().characters, " HELLO");
    b.Record(std::string("\xF5\x00\x1D\x20\xC1\x1D\x40\xC2", 8));  // protected A, unprotected B
    b.Record(std::string("\x6F", 1));
    EXPECT_EQ(b.Image().characters, " A");

    // The program's table: internal code h - 63 from the blank up.
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>('a' + i % 26);
    b.SetTable(table);
    b.Record(std::string("\xF5\x08\x40\xFF\x01", 5));
    EXPECT_EQ(b.Image().characters, std::string({static_cast<char>(table[1]), static_cast<char>(table[192]),
                                                 static_cast<char>(table[193])}));
}

// Plain TN3270: no BIND, no header, no responses; 3270 data as for LU
// type 3, and the PA keys as bare AIDs.
TEST(Tvds3270, PlainTn3270PrinterTakes3270DataAndSendsPaKeys) {
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "plain\nlu3 F5 08 \"PLAIN\"\nexpect 6C\nexpect 6E\n", {"--once"}));
    auto s = Session(host.Port(), "PRT1");
    s->connSettings.useTn3270e = 0;
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->printDataReady != 0; }));
    EXPECT_TRUE(host.LogHas("TERMINAL-TYPE IBM-3287-1"));
    EXPECT_TRUE(host.LogHas("negotiated TN3287"));
    EXPECT_EQ(s->bound, 1);
    EXPECT_EQ(s->connSettings.luType, 3);
    EXPECT_EQ(Characters(*s), "PLAIN");
    DSSetPrinterStatus(s.get());
    EXPECT_EQ(DSSendPrinterKey(s.get(), DS_KEY_PA1), 1);
    EXPECT_EQ(DSSendPrinterKey(s.get(), DS_KEY_PA2), 1);
    EXPECT_EQ(DSSendPrinterKey(s.get(), 51), 0);
    EXPECT_TRUE(WaitLog(host, "aid PA2")) << host.LogPath();
    EXPECT_TRUE(host.LogHas("aid PA1"));
    const auto lines = host.Log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "expect ok"), 2);
    DSCloseConn(s.get());
}

TEST(Tvds3270, PaKeysOnTn3270eGoAs3270DataRecords) {
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nexpect 6C\n", {"--once"}));
    auto s = Session(host.Port(), "PRT1");
    EXPECT_EQ(DSSendPrinterKey(s.get(), DS_KEY_PA1), 0);  // not connected
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->bound != 0; }));
    EXPECT_EQ(DSSendPrinterKey(s.get(), DS_KEY_PA1), 1);
    EXPECT_TRUE(WaitLog(host, "aid PA1"));
    EXPECT_TRUE(host.LogHas("header 00 00 00 00 00"));
    EXPECT_TRUE(host.LogHas("expect ok"));
    DSCloseConn(s.get());
}

TEST(Tvds3270, HostThatRefusesTheDeviceOrIsNotThereLeavesTheSessionUnbound) {
    // Nobody listens: the open fails, and says so as a change of the bind
    // state, so that the program stops connecting.
    auto s = Session(1, "PRT1");
    EXPECT_EQ(DSOpenConn(s.get()), 1) << "connecting goes on in the background";
    ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->statusCode != 0; }));
    EXPECT_EQ(s->bound, 0);
    EXPECT_EQ(s->bindChanged, 1);
    EXPECT_EQ(s->statusCode, DS_STATUS_CONNECT_FAILED);

    // The host goes before any bind: the same, with its own code.
    {
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "close\n", {"--once"}));
        auto t = Session(host.Port(), "PRT2");
        ASSERT_EQ(DSOpenConn(t.get()), 1);
        ASSERT_TRUE(UpdateUntil(t.get(), [&] { return t->closeReason == 1; }));
        EXPECT_EQ(t->bindChanged, 1);
        EXPECT_EQ(t->statusCode, DS_STATUS_HOST_CLOSED);
    }

    // The host goes after the bind: the session ends unbound.
    {
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nclose\n", {"--once"}));
        auto t = Session(host.Port(), "PRT2");
        ASSERT_EQ(DSOpenConn(t.get()), 1);
        ASSERT_TRUE(UpdateUntil(t.get(), [&] { return t->closeReason == 1; }));
        EXPECT_EQ(t->bound, 0);
        EXPECT_TRUE(host.LogHas("DEVICE-TYPE IBM-3287-1 CONNECT PRT2"));
        DSCloseConn(t.get());
    }

    // The host refuses the name: no session, the reason in the status code,
    // and the printer leaves rather than go on as a terminal.
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "reject INV-NAME\nbind\n", {"--once"}));
    auto r = Session(host.Port(), "NOSUCH");
    ASSERT_EQ(DSOpenConn(r.get()), 1);
    ASSERT_TRUE(UpdateUntil(r.get(), [&] { return r->statusCode != 0; }));
    EXPECT_EQ(r->statusCode, DS_STATUS_DEVICE_REJECTED + 3);
    EXPECT_EQ(r->bound, 0);
    EXPECT_EQ(r->bindChanged, 1);
    EXPECT_TRUE(WaitLog(host, "printer left")) << host.LogPath();
    EXPECT_TRUE(host.LogHas("DEVICE-TYPE rejected REASON 3"));
    EXPECT_FALSE(host.LogHas("TERMINAL-TYPE"));
    char log[65536];
    DSGetCallLog(log, sizeof log);
    EXPECT_NE(std::string(log).find("Device rejected by the host: INV-NAME"), std::string::npos);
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

std::string IniFile() {
    char win[MAX_PATH] = "";
    GetWindowsDirectoryA(win, sizeof win);
    return std::string(win) + "\\TVDS3270.INI";
}

// Types 1-4 have no network here: the library's file allows them and names
// a TN3270E endpoint for each; the type's LU field becomes the device name.
TEST(Tvds3270, SimulatedTypesAttachAsTheFileSaysAndReachItsEndpoint) {
    const std::string ini = IniFile();
    struct Case {
        int16_t type;
        const char* section;
        const char* device;  // what the host must see
    };
    const Case cases[] = {{1, "SAA", "POOL1"}, {2, "Coax", "3"}, {3, "NTSNA", "NTLU7"}, {4, "802.2", "17"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        auto s = Session(0, "");
        s->connSettings.connType = c.type;
        std::snprintf(s->connSettings.saaLuName, sizeof s->connSettings.saaLuName, "POOL1");
        s->connSettings.coaxLogTerminal = 3;
        std::snprintf(s->connSettings.ntSnaLu, sizeof s->connSettings.ntSnaLu, "NTLU7");
        s->connSettings.ticLu = 17;
        EXPECT_EQ(DSAttach(s.get()), 0) << "not allowed by the file";

        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\n", {"--once"}));
        const std::string key = "Type" + std::to_string(c.type);
        WritePrivateProfileStringA("Attach", key.c_str(), "1", ini.c_str());
        WritePrivateProfileStringA(c.section, "Endpoint", ("127.0.0.1:" + std::to_string(host.Port())).c_str(),
                                   ini.c_str());
        WritePrivateProfileStringA(c.section, "HostCodePage", "10", ini.c_str());
        WritePrivateProfileStringA(c.section, "JapaneseHost", "1", ini.c_str());
        ASSERT_EQ(DSAttach(s.get()), 1);
        EXPECT_EQ(s->connSettings.hostCodePage, 10);
        EXPECT_EQ(s->connSettings.japaneseHost, 1);
        ASSERT_EQ(DSOpenConn(s.get()), 1);
        ASSERT_TRUE(UpdateUntil(s.get(), [&] { return s->bound != 0; }));
        EXPECT_TRUE(host.LogHas(std::string("DEVICE-TYPE IBM-3287-1 CONNECT ") + c.device)) << host.LogPath();
        DSCloseConn(s.get());
        DSDetach(s.get());
    }

    // No endpoint: the type attaches but cannot open.
    WritePrivateProfileStringA("802.2", "Endpoint", nullptr, ini.c_str());
    auto s = Session(0, "");
    s->connSettings.connType = 4;
    EXPECT_EQ(DSAttach(s.get()), 1);
    EXPECT_EQ(DSOpenConn(s.get()), 0);
}

// The Log command's file: what the library does from then on.
TEST(Tvds3270, OpenLogWritesTheCallsToItsFile) {
    auto s = Session(0, "");
    DSGetUpdate(s.get());
    ASSERT_EQ(DSOpenLog(s.get(), 8), 1);
    DSAttach(s.get());
    char win[MAX_PATH] = "";
    GetWindowsDirectoryA(win, sizeof win);
    HANDLE f = CreateFileA((std::string(win) + "\\TVDS3270.LOG").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char text[256] = "";
    DWORD got = 0;
    ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(text, got), "DSOpenLog type=0\r\nDSAttach type=0\r\n");
}

TEST(Tvds3270, ConnectionRecordsComeFromTheFile) {
    const std::string ini = IniFile().c_str();
    auto put = [&](const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, ini.c_str());
    };
    put("SAA", "DirectoryServices", "1");
    put("Coax", "Sessions", "2");
    put("Coax", "CutOpen", "1");
    put("NTSNA", "LU1", "PRT1,4");
    put("NTSNA", "LU2", "TERM1,1");
    put("802.2", "Open", "1");
    put("802.2", "HostAddr", "400012345678");
    put("802.2", "Xid", "01712345");
    put("802.2", "LocalSap", "8");
    put("802.2", "MaxData", "1033");
    PRT_CONNSETTINGS cs{};

    uint8_t saa[16] = {};
    cs.connType = 1;
    EXPECT_EQ(DSConnSpecial(&cs, saa), 1);
    EXPECT_EQ(saa[12], 1);

    uint8_t coax[12];
    std::memset(coax, 0xAA, sizeof coax);
    cs.connType = 2;
    EXPECT_EQ(DSConnSpecial(&cs, coax), 1);
    EXPECT_EQ(coax[0], 2);
    EXPECT_EQ(coax[8], 1);
    EXPECT_EQ(coax[4], 0);

    DS_NTSNA_LIST list{};
    list.capacity = 1;
    cs.connType = 3;
    EXPECT_EQ(DSConnSpecial(&cs, &list), 1);
    ASSERT_EQ(int16_t{list.count}, 1) << "the record's capacity holds";
    list.capacity = 0;
    EXPECT_EQ(DSConnSpecial(&cs, &list), 1);
    ASSERT_EQ(int16_t{list.count}, 2);
    EXPECT_STREQ(list.entries[0].name, "PRT1");
    EXPECT_EQ(uint16_t{list.entries[0].kind}, 4);
    EXPECT_STREQ(list.entries[1].name, "TERM1");
    EXPECT_EQ(uint16_t{list.entries[1].kind}, 1);

    uint8_t tic[28];
    cs.connType = 4;
    EXPECT_EQ(DSConnSpecial(&cs, tic), 1);
    EXPECT_EQ(tic[0], 1);
    EXPECT_EQ(std::vector<uint8_t>(tic + 12, tic + 22),
              (std::vector<uint8_t>{0x40, 0x00, 0x12, 0x34, 0x56, 0x78, 0x01, 0x71, 0x23, 0x45}));
    EXPECT_EQ(tic[22], 8);
    EXPECT_EQ(tic[23], 4);
    EXPECT_EQ(tic[26] | (tic[27] << 8), 1033);

    cs.connType = 0;
    EXPECT_EQ(DSConnSpecial(&cs, tic), 0);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Debian's own Telnet decoder reads the printer session off the loopback
// wire: the TN3270E negotiation and every data type both sides sent. It
// needs root (or capture rights) and tshark; without them the test skips.
TEST(Tvds3270, TsharkDecodesTheLoopbackPrinterSession) {
    if (geteuid() != 0 || !hosttest::OnPath("tshark")) GTEST_SKIP() << "needs root and tshark";
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287",
                           "bind lu3\nscs C8 C9 0D 25\nresponse\nlu3 F5 08 \"X\"\nresponse\neoj\nunbind\n", {"--once"}));
    const std::string base = "/tmp/tvds3270-tshark-" + std::to_string(getpid());
    const std::string capture = base + ".pcap", status = base + ".status", decoded = base + ".txt";
    const std::string port = std::to_string(host.Port());
    // Stopped as tshark wants (SIGINT: it ends its capture helper too), also
    // when the test ends early.
    struct Capture {
        pid_t pid;
        ~Capture() {
            if (pid <= 0) return;
            kill(pid, SIGINT);
            hosttest::WaitPeer(pid, 10000);
            hosttest::StopPeer(pid);
        }
    } running{hosttest::SpawnPeer({"tshark", "-i", "lo", "-f", "tcp port " + port, "-w", capture}, status)};
    pid_t& tshark = running.pid;
    bool capturing = false;
    for (int i = 0; i < 250 && !capturing; ++i) {
        capturing = ReadFile(status).find("Capturing on") != std::string::npos;
        if (!capturing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!capturing) GTEST_SKIP() << "cannot capture on lo: " << ReadFile(status);
    // tshark says so before its capture filter is in place.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    auto s = Session(host.Port(), "PRT1");
    ASSERT_EQ(DSOpenConn(s.get()), 1);
    ASSERT_TRUE(UpdateUntil(s.get(), [&] {
        if (s->printDataReady) {
            s->printDataReady = 0;
            DSSetPrinterStatus(s.get());
        }
        return s->endOfJob != 0 && s->bound == 0;
    }));
    ASSERT_TRUE(WaitLog(host, "response positive 0002"));
    DSSendPrinterKey(s.get(), DS_KEY_PA1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    DSCloseConn(s.get());
    kill(tshark, SIGINT);
    EXPECT_EQ(hosttest::WaitPeer(tshark, 10000), 0) << ReadFile(status);
    hosttest::StopPeer(tshark);

    pid_t reader = hosttest::SpawnPeer({"tshark", "-r", capture, "-d", "tcp.port==" + port + ",telnet", "-V"}, decoded);
    ASSERT_EQ(hosttest::WaitPeer(reader, 30000), 0);
    const std::string text = ReadFile(decoded);
    // As this tshark names them (PRINT-EOJ it knows only by its number).
    for (const char* want : {"Do TN3270E", "Will TN3270E", "Suboption: SEND (8)", "Request: IBM-3287-1\\001PRT1",
                             "Suboption: FUNCTIONS (3)", "Data Type: BIND_IMAGE (0x03)", "Data Type: SCS_DATA (0x01)",
                             "Response Flag: Always-Response (0x02)", "Data Type: RESPONSE (0x02)",
                             "Response Flag: Positive-Response (0x00)", "Data Type: 3270_DATA (0x00)",
                             "Command Code: Erase/Write (0xf5)", "WCC Start Printer: True", "Data Type: Unknown (0x08)",
                             "Data Type: UNBIND (0x04)", "Attention Identification: PA1 key (0x6c)"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " not decoded; see " << decoded;
    if (!::testing::Test::HasFailure()) {
        std::remove(capture.c_str());
        std::remove(status.c_str());
        std::remove(decoded.c_str());
    }
}

}  // namespace
